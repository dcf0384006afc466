// The lab shell's main window on a real desktop: a window manager frames it
// and maximizes it.

#include "testfiles.h"
#include "uMenuForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

using testing_support::RuntimeFolder;
using testing_support::WaitFor;

TEST(DesktopMainWindow, StartsMaximizedOnTheScreen)
{
    RuntimeFolder runtime;
    platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));
    auto form = std::make_unique<TMainForm>(QStringList{QStringLiteral(DEMO_LAB_PACKAGE)});
    ASSERT_TRUE(form->StartedUp());
    form->show();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(WaitFor([&] { return form->frameGeometry().size() == available.size(); }))
        << "frame " << form->frameGeometry().width() << "x" << form->frameGeometry().height();
    EXPECT_TRUE(form->isMaximized());
}
