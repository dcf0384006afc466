/*
 * Runs the tests under one QApplication, in this run's own temporary folder.
 */
#include "testfiles.h"
#include "webengine.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    testing_support::UseOwnTempFolder(argv[0]);
    // Set before the QApplication exists, since it picks its platform when it is made.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::PrepareWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
