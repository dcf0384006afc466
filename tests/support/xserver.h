#pragma once

// The desktop tests' own look at the X server, through a connection apart
// from the toolkit's: what it reads and waits for takes no event of the
// program's windows, so a test can hold the program back (process none of its
// events) while the window manager works, and see what the window manager
// did before the program answers. Needs the X display that DISPLAY names.

#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <optional>

namespace testing_support {

// Runs xdotool, which hands pointer and key events to the X server's test
// extension: the window manager sees them as it sees the student's hands.
// Whether it ran to its end with success (the failure is added to the test).
bool Xdotool(const QStringList& arguments);
// Types keys, each pressed and let go ("Return", "KP_Enter", "Tab", "3", "alt+F4").
bool Type(const QStringList& keys);
// Clicks the left button on a shown widget, in its middle or at a point of its own.
bool ClickOn(const QWidget& widget, const QPoint& point);
bool ClickOn(const QWidget& widget);

class XServerView {
public:
    XServerView();
    ~XServerView();
    XServerView(const XServerView&) = delete;
    XServerView& operator=(const XServerView&) = delete;

    // Returns once the window manager has taken every event that the X
    // server had for it when the call began (what a tool such as xdotool
    // sent before it ended included): it answers a frame estimate for a
    // window of this connection, and it takes its events in order. Whether
    // the answer came.
    bool WaitForWindowManager();
    // The same, after the X server has taken what the program itself has
    // asked for through the toolkit's connection until now.
    bool WaitForWindowManagerAfterTheProgram();

    // A window's client area on the screen, as the X server has it now
    // (empty when there is no such window), and its frame: the client area
    // grown by the frame extents that the window manager wrote on it.
    QRect ClientArea(WId window);
    QRect Frame(WId window);
    // The size that the window's size hints fix (the same least and
    // greatest size), if they fix one.
    std::optional<QSize> FixedSize(WId window);

    // Asks the window manager to take the window out of the maximized state,
    // as its window menu or a pager does.
    void AskToLeaveMaximized(WId window);

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

}  // namespace testing_support
