#pragma once

#include <QByteArray>
#include <QColor>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace platform {

class FormSubmitBridge;
class LabSchemeHandler;

// The HTML view of the lab shell: shows pages that the program builds,
// resolves their references against the current directory, scrolls with the
// keyboard and reports form submissions. Pages never run scripts of their
// own, and no request of a page leaves the machine.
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

    QWebEngineView* View() const;  // for tests and focus

signals:
    // Raised after the click has been handled (queued), with the form's action
    // attribute exactly as written and the submitted fields as name=value lines.
    void FormSubmit(const QString& action, const QString& target, const QString& encType, const QString& method,
                    const QStringList& results);
    void PageLoaded(bool ok);  // the page shown by the last LoadFromString finished loading

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setUpPage();
    void reportLoad(bool ok);

    QWebEngineProfile* m_profile;
    LabSchemeHandler* m_scheme;
    FormSubmitBridge* m_bridge;
    QWebChannel* m_channel;
    QWebEnginePage* m_page;
    QWebEngineView* m_view;
    TBorderStyle m_borderStyle = htNone;
    QUrl m_pageUrl;
};

}  // namespace platform
