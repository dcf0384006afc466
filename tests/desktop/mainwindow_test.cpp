// The lab shell's main window on a real desktop: a window manager frames it
// and maximizes it, and no drag of the pointer gives it another size, while
// it is maximized or after the window manager has restored it, however late
// the program hears of what the window manager did.

#include "testfiles.h"
#include "uMenuForm.h"
#include "xserver.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

using testing_support::RuntimeFolder;
using testing_support::WaitFor;
using testing_support::XServerView;
using testing_support::Xdotool;

// Geometry as the window system has it, for the failure messages (defined
// with the web view's window tests).
void PrintTo(const QRect& r, std::ostream* out);

namespace {

std::string Described(const QRect& r)
{
    std::ostringstream out;
    PrintTo(r, &out);
    return out.str();
}

enum class Drag { Corner, AltRightButton };

QStringList At(const QPoint& p) { return {QString::number(p.x()), QString::number(p.y())}; }

// Drags the window as a student's hands do, while the program takes none of
// its events, so that it hears of the drag only later: presses a button,
// moves the pointer by half the offset (the window manager starts its drag
// there) and then by the whole offset, and lets the button go. The corner
// drag takes the frame's bottom-right corner with the left button; the other
// takes the window anywhere with Alt and the right button, openbox's binding
// for resizing. Each step waits until the window manager has taken the one
// before: it merges a movement with later ones that it has already received
// (even across the press). beforeRelease runs between the last movement and
// the release.
void DragWindow(XServerView& x, WId window, Drag kind, const QPoint& offset,
                const std::function<void()>& beforeRelease = {})
{
    const QRect frame = x.Frame(window);
    const bool corner = kind == Drag::Corner;
    const QPoint from =
        corner ? frame.bottomRight() - QPoint(1, 1) : frame.center() + QPoint(frame.width() / 4, frame.height() / 4);
    const QString button = corner ? QStringLiteral("1") : QStringLiteral("3");
    QStringList press;
    if (!corner) press += {"keydown", "alt"};
    press += QStringList{"mousedown", button, "mousemove"} + At(from + offset / 2);
    QStringList release{"mouseup", button};
    if (!corner) release += {"keyup", "alt"};

    ASSERT_TRUE(Xdotool(QStringList{"mousemove"} + At(from)));
    ASSERT_TRUE(x.WaitForWindowManager());
    ASSERT_TRUE(Xdotool(press));
    ASSERT_TRUE(x.WaitForWindowManager());
    ASSERT_TRUE(Xdotool(QStringList{"mousemove"} + At(from + offset)));
    ASSERT_TRUE(x.WaitForWindowManager());
    if (beforeRelease) beforeRelease();
    ASSERT_TRUE(Xdotool(release));
    ASSERT_TRUE(x.WaitForWindowManager());
}

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// When the program hears of what the window manager did: of its taking the
// window out of the maximized state before the drag, between the drag's
// movement and its release, or after the whole drag.
enum class Answer { BeforeTheDrag, BeforeTheRelease, AfterTheDrag };

class DesktopMainWindow : public ::testing::Test {
protected:
    // Starts on the demo lab and waits until the window manager has
    // maximized the window and the program has seen it so.
    void SetUp() override
    {
        platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral(DEMO_LAB_PACKAGE)});
        ASSERT_TRUE(form->StartedUp());
        form->show();
        window = form->winId();
        ASSERT_TRUE(WaitFor([&] { return form->isMaximized() && form->frameGeometry() == Available() && SeenAsItIs(); }))
            << "frame " << Described(form->frameGeometry());
        maximized = form->size();
    }

    // The program's window has the place and size that the X server has.
    bool SeenAsItIs() { return form->geometry() == x.ClientArea(window); }

    // The program has fixed the size that the window had while maximized
    // and has that size.
    bool SizeFixedAtTheMaximizedSize()
    {
        return x.FixedSize(window) == maximized && x.ClientArea(window).size() == maximized && SeenAsItIs();
    }

    RuntimeFolder runtime;
    XServerView x;
    std::unique_ptr<TMainForm> form;
    WId window = 0;
    QSize maximized;
};

}  // namespace

TEST_F(DesktopMainWindow, StartsMaximizedOnTheScreen)
{
    EXPECT_TRUE(form->isMaximized());
    EXPECT_EQ(form->frameGeometry(), Available());
}

TEST_F(DesktopMainWindow, MinimizedAndBroughtBackItIsMaximizedAgain)
{
    const QString id = QString::number(window);
    ASSERT_TRUE(Xdotool({QStringLiteral("windowminimize"), id}));
    ASSERT_TRUE(WaitFor([&] { return form->isMinimized(); }));
    ASSERT_TRUE(Xdotool({QStringLiteral("windowactivate"), id}));
    ASSERT_TRUE(WaitFor([&] { return !form->isMinimized() && form->isMaximized(); }));
    EXPECT_TRUE(WaitFor([&] { return form->frameGeometry() == Available(); }));
}

struct DragCase {
    const char* label;
    bool restoredFirst;  // the window manager has taken the window out of the maximized state
    Drag kind;
    QPoint offset;
    Answer answer;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.label; }

class DesktopMainWindowDrag : public DesktopMainWindow, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DesktopMainWindowDrag, KeepsItsSize)
{
    const DragCase& c = GetParam();
    if (c.restoredFirst) {
        x.AskToLeaveMaximized(window);
        ASSERT_TRUE(x.WaitForWindowManager());
        if (c.answer == Answer::BeforeTheDrag) {
            ASSERT_TRUE(WaitFor([&] { return !form->isMaximized() && SizeFixedAtTheMaximizedSize(); }))
                << "client " << Described(x.ClientArea(window));
        }
    }

    DragWindow(x, window, c.kind, c.offset, [&] {
        if (c.answer == Answer::BeforeTheRelease) {
            ASSERT_TRUE(WaitFor([&] { return SizeFixedAtTheMaximizedSize(); }));
        }
    });
    // A drag that starts on a maximized window takes it out of that state,
    // and the window manager draws its frame's border then: the client area
    // keeps its size, and the frame still covers the work area.
    EXPECT_TRUE(WaitFor([&] {
        return x.ClientArea(window).size() == maximized && SeenAsItIs() && form->frameGeometry().contains(Available());
    })) << "client " << Described(x.ClientArea(window)) << ", frame " << Described(form->frameGeometry());
}

INSTANTIATE_TEST_SUITE_P(
    Drags, DesktopMainWindowDrag,
    ::testing::Values(
        DragCase{"maximizedCornerInwards", false, Drag::Corner, QPoint(-120, -120), Answer::AfterTheDrag},
        DragCase{"maximizedWithAltInwards", false, Drag::AltRightButton, QPoint(-120, -120), Answer::AfterTheDrag},
        DragCase{"maximizedWithAltInwardsAnsweredBeforeTheRelease", false, Drag::AltRightButton, QPoint(-120, -120),
                 Answer::BeforeTheRelease},
        DragCase{"restoredCornerOutwards", true, Drag::Corner, QPoint(120, 120), Answer::BeforeTheDrag},
        DragCase{"restoredCornerInwards", true, Drag::Corner, QPoint(-80, -80), Answer::BeforeTheDrag},
        DragCase{"restoredWithAltInwards", true, Drag::AltRightButton, QPoint(-80, -80), Answer::BeforeTheDrag},
        DragCase{"restoredWithAltInwardsAnsweredAfterTheDrag", true, Drag::AltRightButton, QPoint(-80, -80),
                 Answer::AfterTheDrag}),
    [](const auto& info) { return std::string(info.param.label); });

// The same drags give an ordinary window of the lab shell's design size a
// new size: they reach the window manager as the student's would.
TEST(DesktopDrag, ResizesAnOrdinaryWindow)
{
    XServerView x;
    QWidget window;
    window.resize(793, 601);
    window.show();
    ASSERT_TRUE(WaitFor([&] {
        return window.isVisible() && x.Frame(window.winId()).size() != window.size() &&
               window.geometry() == x.ClientArea(window.winId());
    }));
    DragWindow(x, window.winId(), Drag::Corner, QPoint(120, 120));
    EXPECT_TRUE(WaitFor([&] { return window.size() == QSize(913, 721); })) << window.width() << "x" << window.height();
    DragWindow(x, window.winId(), Drag::AltRightButton, QPoint(-80, -80));
    EXPECT_TRUE(WaitFor([&] { return window.size() == QSize(833, 641); })) << window.width() << "x" << window.height();
}
