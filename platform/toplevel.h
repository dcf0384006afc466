#pragma once

// Top-level windows on the desktop: the title that the window system shows,
// the window manager's frame, known before a window is first shown so that
// its first placement is as right as the later ones, a size that dragging
// does not change, and the keys that press a window's buttons.

#include <QMargins>
#include <QPoint>

class QWidget;

namespace platform {

// Keeps the window system's title of the window empty while its caption is
// empty, also across a new native window: Qt would put the program's name
// there. Does nothing where the window system shows the empty caption as it is.
void KeepEmptyCaption(QWidget* window);

// The margins that the window manager's frame adds around the window: as
// the window system reports them, or, before the window is first shown, as
// the window manager estimates them (its native window is made for that).
// None where there is no frame or no estimate.
QMargins FrameMargins(QWidget* window);

// Moves the window so that its frame, of the given margins, has its
// top-left corner at the point.
void MoveFrameTo(QWidget* window, const QPoint& topLeft, const QMargins& frame);

// Centres the window with its frame on the primary screen.
void CentreOnPrimaryScreen(QWidget* window);

// Keeps a window that is shown maximized from changing its size by a drag
// of its frame. A window manager maximizes only a window whose size hints
// leave room to resize it, so the size stays free while the window is
// maximized (its frame has no edge to drag then). As soon as the window
// manager takes the window out of the maximized state (through its menu or
// keys, or at the start of a drag with its resize binding) the size is fixed
// at the size that the window had while maximized, and given back to it if
// the drag has already changed it, however late the window hears of the
// change. The program's own changes of the window's state leave the size
// free.
void FixSizeOutsideMaximized(QWidget* window);

// Enter and keypad Enter press the push or tool button of the window that
// has the keyboard focus, as Space does: the button goes down with the key
// and clicks when the key is let go, once however long the key is held.
void EnterPressesFocusedButton(QWidget* window);

}  // namespace platform
