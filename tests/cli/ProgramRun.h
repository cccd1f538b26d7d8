#pragma once

// Runs the program itself as a user would, for the command line's tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

inline const QString DataDir = QStringLiteral(DD_TEST_DATA_DIR);

struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

inline TRun RunProgram(const QStringList& args, const QString& workingDir = QString()) {
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    // No display: the commands must not need one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(DD_PROGRAM), args);
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The compile's golden listing, one line per line, each ending in CR LF.
inline QByteArray GoldenListing() {
    QByteArray text =
        ReadBytes(QStringLiteral(DD_SOURCE_DIR "/tests/codegen/data/every_kind.listing"));
    if (text.endsWith('\n'))
        text.chop(1);
    return text.replace('\n', "\r\n") + "\r\n";
}

