#pragma once

#include "pageboxes.h"
#include "pagewatch.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace platform {

// An embedded web browser that shows local HTML files given by path.
//
// The control keeps its place in the window whatever it shows; its own
// visibility (SetVisible/Visible) shows or hides the page inside it, apart
// from the widget's visibility in the window. The engine starts with the
// first navigation.
//
// Pages are the files of one folder (SetPageFolder) and its subfolders,
// served read-only through a URL scheme of their own: whatever a page,
// frame, script or worker of any kind asks for, it gets a file of that
// folder or nothing; no other file, and nothing that is not data held by the
// page, so nothing leaves the machine either. Scripts run; a page's alerts,
// confirmations and prompts are boxes of the program's (TPageBoxes), shown
// while the page is in sight and never holding the window. A page that stops
// answering (an endless script) does not hold the browser: a navigation that
// meets it replaces it (see TPageWatch for how long it may work).
class TWebBrowser : public QWidget {
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget* parent = nullptr);
    ~TWebBrowser() override;

    // The folder that pages are shown from and may load files of; before it
    // is set, none.
    void SetPageFolder(const QString& folder);
    QString PageFolder() const { return m_folder; }

    // Shows the local file at an absolute path. Does not wait for the load;
    // a missing file shows the engine's own error page. Raises
    // platform::Exception for an empty path, one that is not an absolute
    // local path, or one outside the page folder, and then navigates nowhere.
    void Navigate(const QString& path);

    void SetVisible(bool visible);
    bool Visible() const { return m_visible; }

    // The student has left the page on display without a navigation (the
    // window shows something else in its place): its box closes, and its
    // later boxes are answered at once, until the next navigation.
    void LeavePage();

    // The local file of the last accepted navigation (empty before the first).
    QUrl Url() const { return m_url; }
    // The page view, once the first navigation has created it.
    QWebEngineView* View() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createView();
    QWebEnginePage* createPage();
    void loadEnded(const QWebEngineLoadingInfo& loading);
    void replaceStuckPage();
    void replacePage();

    bool m_visible = true;
    QString m_folder;
    QUrl m_url;      // the file, as the caller named it
    QUrl m_pageUrl;  // the same file, as the page scheme serves it
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QPointer<QWebEnginePage> m_page;
    TPageBoxes* m_boxes;
    TPageWatch m_watch;  // while a navigation of the caller's has not ended
};

// Whether the local file lies inside the folder or one of its subfolders,
// by its name and, when it exists, by where its links lead: "..", links and
// the folder itself all count as outside.
bool InsideFolder(const QString& folder, const QString& path);

}  // namespace platform
