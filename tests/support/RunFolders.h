#pragma once

// For the mains of tests and benchmarks that make windows: the offscreen
// platform unless another is asked for (test discovery runs the executable
// without the tests' environment), and the settings and recovery files the
// windows keep in folders of this run (inside home), never the user's. Call
// before the application object is made.

#include <QFile>
#include <QTemporaryDir>

inline void UseFoldersOfThisRun(const QTemporaryDir& home) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
#ifdef Q_OS_WIN
    // On Windows the settings live in the registry, which no folder of the
    // run holds: an ini file of the run stands in for them.
    qputenv("DEDEVAV_SETTINGS_FILE",
            QFile::encodeName(home.filePath(QStringLiteral("config/dedevav-flow.ini"))));
#endif
    qputenv("DEDEVAV_RECOVERY_DIR", QFile::encodeName(home.filePath(QStringLiteral("recovery"))));
}
