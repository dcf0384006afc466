// The lab shell's main window on a real desktop: a window manager frames it
// and maximizes it, and no drag of the pointer gives it another size, while
// it is maximized or after the window manager has restored it.

#include "testfiles.h"
#include "xdotool.h"
#include "uMenuForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

using testing_support::RuntimeFolder;
using desktop_testing::Xdotool;
using testing_support::WaitFor;

// Geometry as the window system has it, for the failure messages (defined
// with the web view's window tests).
void PrintTo(const QRect& r, std::ostream* out);

namespace {

// Gives the window manager and the window the time to answer what was sent.
void Settle() { WaitFor([] { return false; }, 700); }

enum class Drag { Corner, AltRightButton };

// Presses a button at a point, moves the pointer by the offset in two steps
// and lets the button go. The corner drag takes the frame's bottom-right
// corner with the left button; the other takes the window anywhere with
// Alt and the right button, openbox's binding for resizing.
void DragWindow(QWidget& window, Drag kind, const QPoint& offset)
{
    const QRect frame = window.frameGeometry();
    const bool corner = kind == Drag::Corner;
    const QPoint from = corner ? frame.bottomRight() - QPoint(1, 1) : frame.center() + QPoint(frame.width() / 4, frame.height() / 4);
    const QPoint half = from + offset / 2, to = from + offset;
    const QString button = corner ? QStringLiteral("1") : QStringLiteral("3");
    const auto at = [](const QPoint& p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    const QString pause = QStringLiteral("0.2");
    QStringList steps = QStringList{"mousemove"} + at(from) + QStringList{"sleep", pause};
    if (!corner) steps += {"keydown", "alt"};
    steps += QStringList{"mousedown", button, "sleep", pause, "mousemove"} + at(half) + QStringList{"sleep", pause};
    steps += QStringList{"mousemove"} + at(to) + QStringList{"sleep", pause, "mouseup", button};
    if (!corner) steps += {"keyup", "alt"};
    Xdotool(steps);
    Settle();
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Asks the window manager to take the window out of the maximized state, as
// its window menu or a pager does: a _NET_WM_STATE message to the root
// window that removes both maximized states.
void AskToLeaveMaximized(QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = Atom(connection, "_NET_WM_STATE");
    message.data.data32[0] = 0;  // remove
    message.data.data32[1] = Atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[2] = Atom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[3] = 1;  // from an application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

class DesktopMainWindow : public ::testing::Test {
protected:
    // Starts on the demo lab and waits until the window manager has
    // maximized the window.
    void SetUp() override
    {
        platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral(DEMO_LAB_PACKAGE)});
        ASSERT_TRUE(form->StartedUp());
        form->show();
        ASSERT_TRUE(WaitFor([&] { return form->frameGeometry().size() == Available().size(); }))
            << "frame " << form->frameGeometry().width() << "x" << form->frameGeometry().height();
        Settle();
    }

    RuntimeFolder runtime;
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(DesktopMainWindow, StartsMaximizedOnTheScreen)
{
    EXPECT_TRUE(form->isMaximized());
    EXPECT_EQ(form->frameGeometry(), Available());
}

TEST_F(DesktopMainWindow, MinimizedAndBroughtBackItIsMaximizedAgain)
{
    const QString window = QString::number(form->winId());
    Xdotool({QStringLiteral("windowminimize"), window});
    ASSERT_TRUE(WaitFor([&] { return form->isMinimized(); }));
    Xdotool({QStringLiteral("windowactivate"), window});
    ASSERT_TRUE(WaitFor([&] { return !form->isMinimized() && form->isMaximized(); }));
    EXPECT_TRUE(WaitFor([&] { return form->frameGeometry() == Available(); }));
}

struct DragCase {
    const char* label;
    bool restoredFirst;  // the window manager has taken the window out of the maximized state
    Drag kind;
    QPoint offset;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.label; }

class DesktopMainWindowDrag : public DesktopMainWindow, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DesktopMainWindowDrag, KeepsItsSize)
{
    const DragCase& c = GetParam();
    if (c.restoredFirst) {
        AskToLeaveMaximized(*form);
        ASSERT_TRUE(WaitFor([&] { return !form->isMaximized(); }));
        Settle();
    }
    const QRect client = form->geometry();
    const QRect frame = form->frameGeometry();

    DragWindow(*form, c.kind, c.offset);
    EXPECT_EQ(form->geometry().size(), client.size());
    // A drag that starts on a maximized window takes it out of that state,
    // and the window manager draws its frame's border then: only the client
    // area stays as it was.
    if (c.restoredFirst) {
        EXPECT_EQ(form->frameGeometry(), frame);
    } else {
        EXPECT_EQ(frame, Available());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drags, DesktopMainWindowDrag,
    ::testing::Values(DragCase{"maximizedCornerInwards", false, Drag::Corner, QPoint(-120, -120)},
                      DragCase{"maximizedWithAltInwards", false, Drag::AltRightButton, QPoint(-120, -120)},
                      DragCase{"restoredCornerOutwards", true, Drag::Corner, QPoint(120, 120)},
                      DragCase{"restoredCornerInwards", true, Drag::Corner, QPoint(-80, -80)},
                      DragCase{"restoredWithAltInwards", true, Drag::AltRightButton, QPoint(-80, -80)}),
    [](const auto& info) { return std::string(info.param.label); });

// The same drags give an ordinary window of the lab shell's design size a
// new size: they reach the window manager as the student's would.
TEST(DesktopDrag, ResizesAnOrdinaryWindow)
{
    QWidget window;
    window.resize(793, 601);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return window.isVisible() && window.frameGeometry().size() != window.size(); }));
    Settle();
    DragWindow(window, Drag::Corner, QPoint(120, 120));
    EXPECT_EQ(window.size(), QSize(913, 721));
    DragWindow(window, Drag::AltRightButton, QPoint(-80, -80));
    EXPECT_EQ(window.size(), QSize(833, 641));
}
