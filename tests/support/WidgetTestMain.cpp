// The main of the tests that need widgets and an event loop: the offscreen
// platform unless another is asked for (test discovery runs the executable
// without the tests' environment), and the settings and recovery files the
// windows keep in folders of this run, never the user's.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("DEDEVAV_RECOVERY_DIR", QFile::encodeName(home.filePath(QStringLiteral("recovery"))));
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
