/*
 * Drives the desktop under test through xdotool and reads the X server through a private xcb
 * connection that XServerView owns. The constructor opens that connection, finds the root of the
 * screen DISPLAY names and creates an unmapped probe window. Each query is a blocking request and
 * reply pair, with the reply freed through Own. A wait for the window manager deletes the probe's
 * frame-extents property, asks the window manager for an estimate for the probe, then drains this
 * connection's events until the property is written again. When no display is reachable, the
 * constructor adds a test failure and leaves root and probe unset.
 */
#include "xserver.h"

#include "testfiles.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMargins>
#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <initializer_list>

namespace testing_support {

bool Xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // On timeout the child is killed and waited for again, so it ends before the QProcess does.
    // ADD_FAILURE marks the test failed without stopping it.
    if (!process.waitForFinished(GenerousWaitMs)) {
        ADD_FAILURE() << "xdotool did not end: " << arguments.join(u' ').toStdString();
        process.kill();
        process.waitForFinished();
        return false;
    }
    // A crash and a nonzero exit code both count as failure, and xdotool's standard error goes
    // into the test's message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "xdotool " << arguments.join(u' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// "xdotool key" takes each later argument as one key or chord, so {"alt+F4"} runs "xdotool key
// alt+F4".
bool Type(const QStringList& keys) { return Xdotool(QStringList{QStringLiteral("key")} + keys); }

bool ClickOn(const QWidget& widget, const QPoint& point)
{
    // xdotool's mousemove expects global coordinates, so the widget-local point is mapped first.
    // The move and the click run in one xdotool call.
    const QPoint at = widget.mapToGlobal(point);
    return Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// For a 100x40 widget, rect() is (0,0,100,40) with right 99 and bottom 39, so the click lands at
// (49,19).
bool ClickOn(const QWidget& widget) { return ClickOn(widget, widget.rect().center()); }

namespace {

// libxcb allocates replies and events with malloc, so they are released with free when they go out
// of scope. A null reply from a failed request holds nothing.
template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
Owned<Reply> Own(Reply* reply)
{
    return Owned<Reply>(reply, &std::free);
}

}  // namespace

struct XServerView::Connection {
    xcb_connection_t* x = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_window_t probe = XCB_WINDOW_NONE;  // never mapped: only asks for frame estimates

    // The message goes to the root with the substructure masks, the form in which EWMH requests
    // reach the window manager. Unused data slots stay zero from the memset. The flush sends it at
    // once instead of leaving it in xcb's buffer.
    void SendToWindowManager(xcb_window_t window, const char* type, std::initializer_list<uint32_t> data)
    {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = Atom(type);
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x);
    }

    // only_if_exists is 0, so a missing atom is created. Each call costs a server round trip and
    // nothing is cached. A failed reply yields XCB_ATOM_NONE.
    xcb_atom_t Atom(const char* name)
    {
        const auto reply =
            Own(xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Takes this connection's events until one satisfies the test or the
    // generous limit is over.
    bool WaitForEvent(const std::function<bool(const xcb_generic_event_t&)>& wanted)
    {
        // Queued events are drained first. If none matches, poll sleeps on the connection's socket
        // for up to 100 ms, so the deadline is checked at least that often. A broken connection
        // ends the wait at once with false.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < GenerousWaitMs) {
            // Each event is freed at the end of its turn. Events the test rejects are discarded
            // and are gone for any later wait.
            while (auto event = Own(xcb_poll_for_event(x)))
                if (wanted(*event)) return true;
            if (xcb_connection_has_error(x)) return false;
            pollfd descriptor{xcb_get_file_descriptor(x), POLLIN, 0};
            ::poll(&descriptor, 1, 100);
        }
        return false;
    }
};

XServerView::XServerView() : m_x(std::make_unique<Connection>())
{
    int screenNumber = 0;
    // With a null display name, xcb_connect uses DISPLAY and stores its screen number, which picks
    // the root below. Errors are reported through xcb_connection_has_error, not a null pointer.
    m_x->x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_x->x)) {
        ADD_FAILURE() << "no X display";
        return;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(m_x->x));
    // Steps the roots iterator once for each screen before the one DISPLAY named; ":0.1" takes one
    // step.
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screen);
    m_x->root = screen.data->root;
    // The probe is a 1x1 window on the root and listens only for property changes. When the window
    // manager writes the probe's frame extents, an event therefore arrives on this connection.
    m_x->probe = xcb_generate_id(m_x->x);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_x->x, XCB_COPY_FROM_PARENT, m_x->probe, m_x->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_x->x);
}

// The probe goes with the connection, since the X server frees a client's resources when the
// client disconnects.
XServerView::~XServerView() { xcb_disconnect(m_x->x); }

bool XServerView::WaitForWindowManager()
{
    xcb_connection_t* x = m_x->x;
    const xcb_atom_t extents = m_x->Atom("_NET_FRAME_EXTENTS");
    xcb_delete_property(x, m_x->probe, extents);
    m_x->SendToWindowManager(m_x->probe, "_NET_REQUEST_FRAME_EXTENTS", {});
    return m_x->WaitForEvent([&](const xcb_generic_event_t& event) {
        // The 0x80 bit of response_type marks events sent through SendEvent. Masking it off
        // matches a property notification whatever its origin.
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return property.window == m_x->probe && property.atom == extents && property.state == XCB_PROPERTY_NEW_VALUE;
    });
}

bool XServerView::WaitForWindowManagerAfterTheProgram()
{
    // Without a QGuiApplication, or when it does not run on X11, this returns false without
    // waiting.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return false;
    xcb_connection_t* toolkit = x11->connection();
    // The flush hands the program's queued requests to the server. The reply round trip after it
    // makes sure the server has processed them before the probe request leaves on the other
    // connection.
    xcb_flush(toolkit);
    // A request with an answer: the X server takes a connection's requests in order.
    Own(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
    return WaitForWindowManager();
}

QRect XServerView::ClientArea(WId window)
{
    xcb_connection_t* x = m_x->x;
    // get_geometry places a window relative to its parent, often a frame of the window manager. So
    // only its size is used, and the position comes from translating (0,0) to root coordinates. If
    // either reply is missing, the result is an empty QRect.
    const auto geometry = Own(xcb_get_geometry_reply(x, xcb_get_geometry(x, xcb_window_t(window)), nullptr));
    if (!geometry) return {};
    const auto place = Own(xcb_translate_coordinates_reply(
        x, xcb_translate_coordinates(x, xcb_window_t(window), m_x->root, 0, 0), nullptr));
    if (!place) return {};
    return QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
}

QRect XServerView::Frame(WId window)
{
    xcb_connection_t* x = m_x->x;
    const QRect client = ClientArea(window);
    const auto reply = Own(xcb_get_property_reply(
        x, xcb_get_property(x, 0, xcb_window_t(window), m_x->Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    // Without four 32-bit extents, for example under a window manager that draws no frame, the
    // frame is the client area itself.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != int(4 * sizeof(uint32_t)))
        return client;
    const auto* side = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));  // left, right, top, bottom
    // QMargins takes left, top, right, bottom, hence the indices 0, 2, 1, 3. Extents {4,4,24,4}
    // around a client at (100,100,640,480) give a frame of (96,76,648,508).
    return client.marginsAdded(QMargins(int(side[0]), int(side[2]), int(side[1]), int(side[3])));
}

std::optional<QSize> XServerView::FixedSize(WId window)
{
    xcb_connection_t* x = m_x->x;
    // WM_NORMAL_HINTS: flags, four obsolete fields, the least size, the
    // greatest size, ...; the flags say which of them are set.
    constexpr uint32_t LeastSize = 1u << 4, GreatestSize = 1u << 5;
    // Asks for up to 18 longs, the whole WM_SIZE_HINTS. At least 9 are needed to reach the
    // greatest size at hints[7] and hints[8].
    const auto reply = Own(xcb_get_property_reply(
        x, xcb_get_property(x, 0, xcb_window_t(window), XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < int(9 * sizeof(uint32_t)))
        return std::nullopt;
    const auto* hints = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // Both bits must be set: flags 0x30 go on, while 0x10 alone means no fixed size.
    if ((hints[0] & (LeastSize | GreatestSize)) != (LeastSize | GreatestSize)) return std::nullopt;
    const QSize least{int(hints[5]), int(hints[6])}, greatest{int(hints[7]), int(hints[8])};
    // Least and greatest both 400x300 fix the size at 400x300. Any difference leaves the window
    // resizable.
    if (least != greatest) return std::nullopt;
    return least;
}

void XServerView::AskToLeaveMaximized(WId window)
{
    // The _NET_WM_STATE data holds the action (0 removes), two state atoms and the source
    // indication (1 for an ordinary application). Naming both maximized atoms clears the vertical
    // and the horizontal state in one message.
    constexpr uint32_t Remove = 0, FromAnApplication = 1;
    m_x->SendToWindowManager(xcb_window_t(window), "_NET_WM_STATE",
                             {Remove, m_x->Atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                              m_x->Atom("_NET_WM_STATE_MAXIMIZED_HORZ"), FromAnApplication});
}

}  // namespace testing_support

