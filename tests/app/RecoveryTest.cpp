// Autosave and recovery for real: the window's program is killed with
// SIGKILL after an autosave and started again, killed at random moments
// while it autosaves, and asked to end as a shutdown or a closed terminal
// asks.

#include "app/Unit1.h"
#include "document/Autosave.h"
#include "document/TDocument.h"
#include "xml/SimpleXML.h"
#include "tests/support/SignalProcess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

using namespace Qt::StringLiterals;

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ignoreHangUp: the victim starts with SIGHUP ignored, as under nohup.
QProcess* StartVictim(const QString& folder, const QStringList& args, QObject* parent,
                      bool ignoreHangUp = false) {
    auto* victim = new QProcess(parent);
    if (ignoreHangUp)
        victim->setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DEDEVAV_RECOVERY_DIR"_s, folder);
    victim->setProcessEnvironment(env);
    victim->start(QStringLiteral(DD_AUTOSAVE_VICTIM), args);
    return victim;
}

void Kill(QProcess* victim) {
    SignalProcess(*victim, SIGKILL);
    ASSERT_TRUE(victim->waitForFinished(30000));
}

const QString ExampleChart = QStringLiteral(DD_SOURCE_DIR "/docs/examples/square.rer");

// A copy of the example chart in dir, older than any autosave that follows;
// empty when it cannot be made.
QString OldChartIn(const QTemporaryDir& dir) {
    const QString chart = dir.filePath(u"square.rer"_s);
    if (!QFile::copy(ExampleChart, chart))
        return {};
    QFile(chart).setFileTime(QDateTime::currentDateTime().addSecs(-60),
                             QFileDevice::FileModificationTime);
    return chart;
}

TEST(Recovery, AKilledWindowsChartIsOfferedAndRestoredAsItWas) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"recovery"_s);
    const QString chart = OldChartIn(dir);
    ASSERT_FALSE(chart.isEmpty());
    const QString expected = dir.filePath(u"expected.rer"_s);
    QObject owner;
    QProcess* victim = StartVictim(folder, {u"--once"_s, chart, expected}, &owner);
    ASSERT_TRUE(victim->waitForReadyRead(30000));
    EXPECT_EQ(victim->readLine().trimmed(), "saved");
    qputenv("DEDEVAV_RECOVERY_DIR", folder.toLocal8Bit());
    EXPECT_TRUE(TAutosave::Orphans(folder).empty()) << "a running window's recovery is its own";
    Kill(victim);

    TForm1 form;
    std::vector<QString> asked;
    form.AskRecovery = [&](const TRecovery& r) {
        asked.push_back(r.OriginalName);
        return 0;
    };
    ASSERT_TRUE(form.OfferRecoveries());
    EXPECT_EQ(asked, std::vector<QString>{chart});
    EXPECT_EQ(form.DocumentName(), chart);
    EXPECT_TRUE(form.Document()->IsModified());
    EXPECT_TRUE(form.isWindowModified());
    const QString saved = dir.filePath(u"saved.rer"_s);
    form.Document()->SaveDocument(saved);
    EXPECT_EQ(Bytes(saved), Bytes(expected));
    EXPECT_FALSE(form.Document()->IsModified());
    // Restored and saved: nothing is left to offer.
    EXPECT_TRUE(TAutosave::Orphans(folder).empty());
    EXPECT_TRUE(QDir(folder).entryList({u"*.rer"_s}, QDir::Files).isEmpty());
}

// A shutdown or a closed terminal asks the program to end with a signal and
// nobody to answer a question: the unsaved chart is kept as a recovery at
// once, not lost with the minute since the last autosave, and the program
// ends, a box open or not.
TEST(Recovery, AProgramAskedToEndKeepsItsUnsavedChartAndEnds) {
    const struct {
        const char* Name;
        int Signal;
        bool Edited;
        bool Box;
        bool StartedUnderNohup; // a SIGHUP first, which it ignores
    } cases[] = {
        {"SIGTERM, edited", SIGTERM, true, false, false},
        {"SIGHUP with a box open, edited", SIGHUP, true, true, false},
        {"SIGINT, unchanged", SIGINT, false, false, false},
        {"SIGHUP ignored under nohup, then SIGTERM", SIGTERM, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"recovery"_s);
        const QString chart = OldChartIn(dir);
        ASSERT_FALSE(chart.isEmpty());
        const QString expected = dir.filePath(u"expected.rer"_s);
        QStringList args = {u"--asked-to-end"_s, chart, c.Edited ? expected : u"-"_s};
        if (c.Box)
            args << u"--box"_s;
        QObject owner;
        QProcess* victim = StartVictim(folder, args, &owner, c.StartedUnderNohup);
        ASSERT_TRUE(victim->waitForReadyRead(30000));
        EXPECT_EQ(victim->readLine().trimmed(), "ready");
        QThread::msleep(100); // the box, when asked for, is open
        if (c.StartedUnderNohup) {
            SignalProcess(*victim, SIGHUP);
            EXPECT_FALSE(victim->waitForFinished(500)) << "a closed terminal ended it";
        }
        SignalProcess(*victim, c.Signal);
        ASSERT_TRUE(victim->waitForFinished(30000));
        EXPECT_EQ(victim->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(victim->exitCode(), 0);
        const std::vector<TRecovery> left = TAutosave::Orphans(folder);
        if (!c.Edited) {
            EXPECT_TRUE(left.empty());
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].OriginalName, chart);
        EXPECT_EQ(Bytes(left[0].ChartPath), Bytes(expected));
    }
}

// Asked to end while the start-up's recovery question is open, before the
// main loop runs: the program still ends, and the recovery is offered again
// next time.
TEST(Recovery, AProgramAskedToEndDuringTheRecoveryQuestionEndsAndKeepsIt) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"recovery"_s);
    const QString chart = OldChartIn(dir);
    ASSERT_FALSE(chart.isEmpty());
    QObject owner;
    QProcess* first =
        StartVictim(folder, {u"--asked-to-end"_s, chart, dir.filePath(u"expected.rer"_s)}, &owner);
    ASSERT_TRUE(first->waitForReadyRead(30000));
    SignalProcess(*first, SIGTERM);
    ASSERT_TRUE(first->waitForFinished(30000));
    ASSERT_EQ(TAutosave::Orphans(folder).size(), 1u);

    QProcess* second = StartVictim(folder, {u"--start"_s}, &owner);
    ASSERT_TRUE(second->waitForReadyRead(30000));
    EXPECT_EQ(second->readLine().trimmed(), "ready");
    SignalProcess(*second, SIGTERM);
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    const std::vector<TRecovery> left = TAutosave::Orphans(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Bytes(left[0].ChartPath), Bytes(dir.filePath(u"expected.rer"_s)));
}

// What a program that died half way through its first autosave left: a
// lock of a dead program and nothing else is cleaned up; a lock whose content
// never reached the disk (a power cut) does not hide the chart; a live
// window's lock is left alone.
TEST(Recovery, WhatADeadProgramLeftHalfWayIsCleanedUpOrOffered) {
    QTemporaryDir dir;
    const QDir folder(dir.filePath(u"recovery"_s));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    QObject owner;
    // A dead program's lock, alone.
    QProcess* dead = StartVictim(folder.path(), {u"--lock"_s, folder.filePath(u"dead.lock"_s)}, &owner);
    ASSERT_TRUE(dead->waitForReadyRead(30000));
    Kill(dead);
    // A live window's lock, alone: it is about to write its name.
    QProcess* live = StartVictim(folder.path(), {u"--lock"_s, folder.filePath(u"live.lock"_s)}, &owner);
    ASSERT_TRUE(live->waitForReadyRead(30000));
    // A whole recovery whose lock lost its content.
    write(u"cut.lock"_s, {});
    write(u"cut.info"_s, {});
    write(u"cut.rer"_s, Bytes(ExampleChart));

    const std::vector<TRecovery> offered = TAutosave::Orphans(folder.path());
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(QFileInfo(offered[0].ChartPath).fileName(), u"cut.rer"_s);
    TAutosave::Remove(offered[0]);
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{u"live.lock"_s});
    Kill(live);
}

TEST(Recovery, KilledAtRandomTheRecoveryIsAWholeChartOrAbsent) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"recovery"_s);
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> delay(0, 40);
    int whole = 0;
    QObject owner;
    for (int i = 0; i < 50; ++i) {
        QProcess* victim = StartVictim(folder, {u"--loop"_s}, &owner);
        ASSERT_TRUE(victim->waitForReadyRead(30000));
        QThread::msleep(delay(random));
        Kill(victim);
        for (const QString& name : QDir(folder).entryList({u"*.rer"_s}, QDir::Files)) {
            const QByteArray bytes = Bytes(QDir(folder).filePath(name));
            TSimpleXML doc;
            ASSERT_NO_THROW(doc.ReadText(std::string(bytes.constData(), size_t(bytes.size()))))
                << "kill " << i;
            ASSERT_TRUE(doc.HadRootElement()) << "kill " << i;
            ASSERT_FALSE(doc.InputEndedInside()) << "kill " << i << ": " << bytes.size() << " bytes";
            ++whole;
        }
        // What the dead program left is offered once, then gone.
        for (const TRecovery& r : TAutosave::Orphans(folder))
            TAutosave::Remove(r);
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        ASSERT_TRUE(left.isEmpty()) << "kill " << i << " left " << left.join(u' ').toStdString();
        delete victim;
    }
    EXPECT_GT(whole, 40);
    std::printf("%d of 50 kills left a whole chart to recover\n", whole);
}

} // namespace
