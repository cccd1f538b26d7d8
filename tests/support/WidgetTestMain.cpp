// The main of the tests that need widgets and an event loop, in folders of
// this run (RunFolders.h).

#include "tests/support/RunFolders.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const QTemporaryDir home;
    UseFoldersOfThisRun(home);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
