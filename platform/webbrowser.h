#pragma once

#include <QUrl>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

namespace platform {

// An embedded web browser that shows local HTML files given by path.
//
// The control keeps its place in the window whatever it shows; its own
// visibility (SetVisible/Visible) shows or hides the page inside it, apart
// from the widget's visibility in the window. The engine starts with the
// first navigation. Pages are files only: every request that is not for a
// local file is blocked, so nothing leaves the machine.
class TWebBrowser : public QWidget {
    Q_OBJECT

public:
    explicit TWebBrowser(QWidget* parent = nullptr);
    ~TWebBrowser() override;

    // Shows the local file at an absolute path. Does not wait for the load;
    // a missing file shows the engine's own error page. Raises
    // platform::Exception for an empty path or one that is not an absolute
    // local path, and then navigates nowhere.
    void Navigate(const QString& path);

    void SetVisible(bool visible);
    bool Visible() const { return m_visible; }

    // The URL of the last accepted navigation (empty before the first).
    QUrl Url() const { return m_url; }
    // The page view, once the first navigation has created it.
    QWebEngineView* View() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createView();

    bool m_visible = true;
    QUrl m_url;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
};

}  // namespace platform
