#pragma once

// The student's hands on a real desktop: xdotool hands pointer and key
// events to the X server's test extension, and the window manager sees them
// as it sees a real keyboard and mouse.

#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

namespace desktop_testing {

inline void Xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(20000)) << "xdotool " << arguments.join(u' ').toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Types keys, each pressed and let go ("Return", "KP_Enter", "Tab", "3", "alt+F4").
inline void Type(const QStringList& keys) { Xdotool(QStringList{QStringLiteral("key")} + keys); }

// Clicks the left button on a shown widget, in its middle or at a point of its own.
inline void ClickOn(const QWidget& widget, const QPoint& point)
{
    const QPoint at = widget.mapToGlobal(point);
    Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("1")});
}

inline void ClickOn(const QWidget& widget) { ClickOn(widget, widget.rect().center()); }

}  // namespace desktop_testing
