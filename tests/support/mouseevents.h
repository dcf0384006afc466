#pragma once

// Mouse events sent straight to a widget, as the window system would deliver
// them, at a point inside it.

#include <QPoint>

class QWidget;

namespace testing_support {

// A move of the mouse, no button held.
void SendMove(QWidget* widget, const QPoint& at = QPoint(2, 2));
// A press and release of the left button.
void SendClick(QWidget* widget);

}  // namespace testing_support
