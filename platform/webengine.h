#pragma once

#include <QByteArray>
#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>
#include <optional>

class QWebEngineSettings;
class QWidget;

namespace platform {

// Prepares Qt WebEngine before the application object is made: registers
// the URL schemes that serve lab pages and page folders, keeps every page,
// frame and worker of the engine on the machine (ContainedChromiumFlags),
// shares OpenGL contexts, and runs Chromium without its sandbox when the
// program runs as root (where the sandbox cannot start).
void PrepareWebEngine();

// The Chromium command line that the engine is started with: the switches
// that no page can get around, whatever the flags given ask, and after them
// the flags given (those of the environment):
// - no host name or address resolves, so no connection and no DNS query
//   leaves the engine (pages, frames, workers, WebSocket, WebTransport,
//   WebRTC over TCP, DNS prefetching and preconnections);
// - WebRTC sends no UDP (no STUN, no TURN or ICE over UDP);
// - pages have no WebTransport and no shared workers.
// The flags are split as the engine splits them (SplitChromiumFlags); a
// switch of ours that they name keeps our value (their copies go), and the
// blink features that they turn off are turned off with ours. Flags that
// cannot be split (a quote without its pair) are left out, with a warning
// on standard error, and the defaults stand in their place. The result is
// quoted so that the engine splits it into these arguments again.
QByteArray ContainedChromiumFlags(const QByteArray& flags);

// The arguments of a command line as Qt WebEngine splits its flags: blanks
// separate arguments, a double quote opens or closes a part in which blanks
// belong to the argument, and the quotes themselves are left out. None when
// a quote has no pair, where the engine would take the rest of the line for
// one argument.
std::optional<QStringList> SplitChromiumFlags(const QString& flags);

// What every profile of the programs sets: no DNS prefetching, and no local
// page that reaches remote URLs.
void ContainSettings(QWebEngineSettings* settings);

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

// The scheme through which the web browser serves the files of its page
// folder. It reaches no other scheme's resources: a page served through it
// loads no local file and, with the engine contained, nothing remote.
constexpr const char* PageScheme = "page";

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
