// The main block of the tests that need a real X display with a window
// manager (scripts/desktop.sh provides both): one QApplication on xcb.

#include "fonts.h"
#include "testfiles.h"
#include "webengine.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    testing_support::UseOwnTempFolder(argv[0]);
    ::testing::InitGoogleTest(&argc, argv);
    // The build lists the tests where there may be no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    qputenv("QT_QPA_PLATFORM", "xcb");
    platform::PrepareWebEngine();
    QApplication app(argc, argv);
    platform::InstallFontSubstitutes();
    return RUN_ALL_TESTS();
}
