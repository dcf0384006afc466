/*
 * Builds mouse events at a point in widget coordinates, with the matching global position, and
 * delivers them at once through sendEvent, so no turn of the event loop is needed.
 */
#include "mouseevents.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace testing_support {

void SendMove(QWidget* widget, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void SendClick(QWidget* widget)
{
    const QPoint at(2, 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press reports the left button as held; the release reports none held.
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

}  // namespace testing_support
