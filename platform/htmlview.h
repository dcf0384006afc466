#pragma once

#include <QByteArray>
#include <QColor>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "pagewatch.h"

class QWebChannel;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace platform {

class FormSubmitBridge;
class LabPage;
class LabSchemeHandler;

// The HTML view of the lab shell: shows pages that the program builds,
// resolves their references against the current directory, scrolls with the
// keyboard and reports form submissions. Pages never run scripts of their
// own, no request of a page leaves the machine, and a page is never replaced
// by a navigation of its own (a link, a refresh, the history): only the next
// page given to the view replaces it; links to anchors of the page still
// scroll it.
//
// A page whose renderer ends or stops answering (see TPageWatch) while the
// view is shown does not hold the view: the view reports it and holds no
// page from then on; the next page given shows in a fresh renderer.
//
// The page renderer starts with the first page, or earlier through
// StartRenderer(). The view makes the window that it is in draw ready for
// web pages (see ReserveWebViewDrawing), so it must be made before that
// window's native window is.
class THTMLViewer : public QWidget {
    Q_OBJECT
public:
    enum TBorderStyle { htNone, htSingle };

    explicit THTMLViewer(QWidget* parent = nullptr);
    ~THTMLViewer() override;

    // The colour behind a page that sets no background of its own.
    void SetDefBackground(const QColor& colour);
    void SetBorderStyle(TBorderStyle style);

    // Shows a page given as bytes (Windows-1251 unless the page declares its own
    // charset), replacing the page before and starting at its top. Relative
    // references resolve against the current directory at request time.
    void LoadFromString(const QByteArray& html);

    // Starts the page renderer with an empty page, so that the first page
    // given later shows as fast as any other. Does nothing once started.
    void StartRenderer();
    // Starts the page renderer once the given widget has first been painted,
    // so that the start does not hold back what the window shows first.
    void StartRendererAfterPaintOf(QWidget* widget);

    // Calls done once the view, shown, has drawn the page that it holds, or
    // after limitMs at the latest; soon, from the event loop, when the view
    // has no page yet. Nothing is called once context is gone.
    void WhenPageDrawn(QObject* context, std::function<void()> done, int limitMs);

    // The page view, once the renderer has started (for tests and focus).
    QWebEngineView* View() const;

signals:
    // Raised after the click has been handled (queued), with the form's action
    // attribute exactly as written and the submitted fields as name=value lines.
    void FormSubmit(const QString& action, const QString& target, const QString& encType, const QString& method,
                    const QStringList& results);
    void PageLoaded(bool ok);  // the page shown by the last LoadFromString finished loading
    // The renderer started by StartRenderer() has shown its empty page.
    void RendererStarted();
    // The renderer of the page given last ended or stopped answering while
    // the view was shown; the page is gone.
    void RendererFailed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createRenderer();
    void createPage();
    void setUpPage();
    void reportLoad(const QWebEngineLoadingInfo& loading);
    void dropFailedPage();

    QWebEngineProfile* m_profile = nullptr;
    LabSchemeHandler* m_scheme = nullptr;
    FormSubmitBridge* m_bridge;
    QWebChannel* m_channel;
    LabPage* m_page = nullptr;
    QWebEngineView* m_view = nullptr;
    TBorderStyle m_borderStyle = htNone;
    QColor m_background;
    QUrl m_pageUrl;   // the page given last, until its load has ended
    QUrl m_startUrl;  // the empty page of StartRenderer(), until it has loaded
    bool m_holdsGivenPage = false;  // the page holds a page given by LoadFromString
    TPageWatch* m_watch;            // while the view is shown with a given page
};

}  // namespace platform
