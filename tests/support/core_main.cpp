/*
 * Runs the tests under a QCoreApplication, in this run's own temporary folder.
 */
#include "testfiles.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    testing_support::UseOwnTempFolder(argv[0]);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
