#include "toplevel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QThread>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#ifdef PLATFORM_X11
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#endif

namespace platform {

namespace {

#ifdef PLATFORM_X11

// How long the window manager may take to answer a frame estimate.
constexpr int FrameEstimateTimeoutMs = 1000;

template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
XcbReply<Reply> Owned(Reply* reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const auto reply = Owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The native window of a top-level widget, or none while it has none.
xcb_window_t NativeWindow(const QWidget* window) { return xcb_window_t(window->internalWinId()); }

void ClearTitle(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_NAME"),
                        Atom(connection, "UTF8_STRING"), 8, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const auto geometry = Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
}

bool WindowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature)
{
    const auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == feature) return true;
    return false;
}

// _NET_FRAME_EXTENTS: left, right, top, bottom.
std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents)
{
    const auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL ||
        xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* side = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(int(side[0]), int(side[2]), int(side[1]), int(side[3]));
}

// Asks the window manager to estimate the frame of a window that is not yet
// mapped (it writes _NET_FRAME_EXTENTS on the window), and waits for it.
std::optional<QMargins> EstimatedFrame(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    if (auto known = FrameExtents(connection, window, extents)) return known;
    const xcb_window_t root = RootOf(connection, window);
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || !WindowManagerSupports(connection, root, request)) return std::nullopt;

    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // Qt's event thread takes the property notification, so the answer is
    // read back until it is there.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < FrameEstimateTimeoutMs) {
        if (auto estimate = FrameExtents(connection, window, extents)) return estimate;
        QThread::msleep(1);
    }
    return std::nullopt;
}

#endif  // PLATFORM_X11

// Writes the empty title again whenever Qt may have written one: after a new
// native window, a caption change, and before every showing.
class TEmptyCaptionKeeper : public QObject {
public:
    explicit TEmptyCaptionKeeper(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        Apply();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::WinIdChange || type == QEvent::WindowTitleChange || type == QEvent::Show) Apply();
        return false;
    }

private:
    void Apply() const
    {
#ifdef PLATFORM_X11
        xcb_connection_t* connection = X11Connection();
        const xcb_window_t window = NativeWindow(m_window);
        if (connection && window != XCB_WINDOW_NONE && m_window->windowTitle().isEmpty())
            ClearTitle(connection, window);
#endif
    }

    QWidget* m_window;
};

// Fixes the window's size when the window system leaves it neither
// maximized nor minimized (a minimized window keeps its maximized state for
// its return), at the size that it had while maximized, and gives it that
// size back: the window manager may apply a drag's first movements before
// the window hears that it left the maximized state, and a size fixed only
// then would keep them. A size counts as the maximized one while the frame
// is as large as the screen's work area, as a maximized frame is, so that a
// drag's size that reaches the window before the state change is never
// taken for it. The program's own changes of the window's state come as
// events of the program, not of the window system, and change nothing here.
class TSizeFixer : public QObject {
public:
    explicit TSizeFixer(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && m_window->isMaximized() && !m_window->isMinimized() && FrameAsLargeAsWorkArea())
            m_maximizedSize = m_window->size();
        if (event->type() == QEvent::WindowStateChange && event->spontaneous() &&
            m_window->windowState() == Qt::WindowNoState)
            m_window->setFixedSize(m_maximizedSize.isValid() ? m_maximizedSize : m_window->size());
        return false;
    }

private:
    // By size: the window's place may come after its size.
    bool FrameAsLargeAsWorkArea() const
    {
        const QScreen* screen = m_window->screen();
        if (!screen) return false;
        const QSize frame = m_window->frameGeometry().size(), workArea = screen->availableGeometry().size();
        return frame.width() >= workArea.width() && frame.height() >= workArea.height();
    }

    QWidget* m_window;
    QSize m_maximizedSize;
};

bool IsEnter(const QKeyEvent& key) { return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter; }

// Hands Enter, pressed or let go on a push or tool button of the window, to
// that button as Space, so that it takes the key as Space. Application-wide,
// since a key goes to the focused control and not to its window; only the
// focused control is looked at, never the other receivers of events, some of
// which (the web view's own items) cannot be examined safely.
class TEnterAsSpace : public QObject {
public:
    explicit TEnterAsSpace(QWidget* window) : QObject(window), m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        QWidget* focused = m_window->focusWidget();
        if (!focused || watched != focused) return false;
        const auto& key = *static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(focused);
        if (!IsEnter(key) || !button) return false;
        if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button)) return false;
        QKeyEvent space(type, Qt::Key_Space, key.modifiers() & ~Qt::KeypadModifier, QStringLiteral(" "),
                        key.isAutoRepeat(), key.count());
        QCoreApplication::sendEvent(button, &space);
        return true;
    }

private:
    QWidget* m_window;
};

}  // namespace

void KeepEmptyCaption(QWidget* window) { new TEmptyCaptionKeeper(window); }

void FixSizeOutsideMaximized(QWidget* window) { new TSizeFixer(window); }

void EnterPressesFocusedButton(QWidget* window) { new TEnterAsSpace(window); }

QMargins FrameMargins(QWidget* window)
{
    window->winId();
    const QMargins reported = window->windowHandle()->frameMargins();
    if (!reported.isNull()) return reported;
#ifdef PLATFORM_X11
    if (xcb_connection_t* connection = X11Connection())
        if (auto estimate = EstimatedFrame(connection, NativeWindow(window))) return *estimate;
#endif
    return reported;
}

void MoveFrameTo(QWidget* window, const QPoint& topLeft, const QMargins& frame)
{
    // The client area's place, which a window manager keeps as it is given
    // (Qt asks for static gravity for it), so there is no jump when it maps.
    window->setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), window->size()));
}

void CentreOnPrimaryScreen(QWidget* window)
{
    const QMargins frame = FrameMargins(window);
    QRect outer(QPoint(0, 0), window->size().grownBy(frame));
    outer.moveCenter(QGuiApplication::primaryScreen()->geometry().center());
    MoveFrameTo(window, outer.topLeft(), frame);
}

}  // namespace platform
