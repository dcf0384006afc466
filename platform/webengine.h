#pragma once

#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

class QWidget;

namespace platform {

// Prepares Qt WebEngine before the application object is made: registers
// the "lab" URL scheme that serves lab pages, shares OpenGL contexts, and
// runs Chromium without its sandbox when the program runs as root (where the
// sandbox cannot start).
void PrepareWebEngine();

// Makes the window that the widget belongs to (now or once it is shown)
// draw itself ready for web views from its first show on. Qt chooses how a
// window draws once, when it makes the native window, and a web view's page
// widget (drawn into a texture) only appears with its first page; found then
// in a window that draws plainly, it makes Qt destroy and re-create the
// native window, which flashes, and loses the maximized state under a
// window manager. A hidden OpenGL widget, never shown and so never
// initialised, tells Qt from the start.
void ReserveWebViewDrawing(QWidget* widget);

// The scheme through which the HTML view serves lab pages and files.
constexpr const char* LabScheme = "lab";

// Lets through only requests whose URL scheme is one of the given ones, so
// that no request of a page leaves the machine.
class SchemeInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    SchemeInterceptor(QStringList allowedSchemes, QObject* parent);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QStringList m_allowed;
};

}  // namespace platform
