// Autosave and recovery for real: the window's program is killed with
// SIGKILL after an autosave and started again, killed at random moments
// while it autosaves, and asked to end as a shutdown or a closed terminal
// asks.

#include "app/Unit1.h"
#include "document/Autosave.h"
#include "document/TDocument.h"
#include "xml/SimpleXML.h"
#include "tests/support/SignalProcess.h"
#include "tests/files/SmallDisk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A recovery's NAME as a window names its files.
QString NewRecoveryName() {
    return u"chart-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A copy of the example chart in dir, older than any autosave that follows;
// empty when it cannot be made.
QString OldChartIn(const QTemporaryDir& dir) {
    const QString chart = dir.filePath(u"square.rer"_s);
    if (!QFile::copy(ExampleChart, chart))
        return {};
    // Only an open file takes a time.
    QFile file(chart);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime))
        return {};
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
    const QString dead = NewRecoveryName(), live = NewRecoveryName(), cut = NewRecoveryName();
    // A dead program's lock, alone.
    QProcess* deadOne = StartVictim(folder.path(), {u"--lock"_s, folder.filePath(dead + u".lock"_s)}, &owner);
    ASSERT_TRUE(deadOne->waitForReadyRead(30000));
    Kill(deadOne);
    // A live window's lock, alone: it is about to write its name.
    QProcess* liveOne = StartVictim(folder.path(), {u"--lock"_s, folder.filePath(live + u".lock"_s)}, &owner);
    ASSERT_TRUE(liveOne->waitForReadyRead(30000));
    // A whole recovery whose lock lost its content.
    write(cut + u".lock"_s, {});
    write(cut + u".info"_s, {});
    write(cut + u".rer"_s, Bytes(ExampleChart));

    const std::vector<TRecovery> offered = TAutosave::Orphans(folder.path());
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(QFileInfo(offered[0].ChartPath).fileName(), cut + u".rer"_s);
    TAutosave::Remove(offered[0]);
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{live + u".lock"_s});
    Kill(liveOne);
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

// What the files of a recovery folder are made of in the tests below.
void WriteFile(const QString& path, const QByteArray& bytes, int ageSeconds = 0) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
    // Only an open file takes a time.
    if (ageSeconds > 0) {
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
    }
}

void MakeLink(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

void MakeFifo(const QString& path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// One environment variable set (or unset, for a null value) while it lives.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const QString& value)
        : Name(name), Had(qEnvironmentVariableIsSet(name)), Old(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~TScopedEnv() {
        if (Had)
            qputenv(Name, Old);
        else
            qunsetenv(Name);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* Name;
    bool Had;
    QByteArray Old;
};

// What `autosave_victim --offer` saw at its start, when it ended by itself
// within half a minute (it would not, blocked on a pipe).
struct TStart {
    QStringList Offered; // "FILE HOST"
    QString Note;
    bool Explained = false;
};
std::optional<TStart> StartAndOffer(const QProcessEnvironment& env) {
    QProcess victim;
    victim.setProcessEnvironment(env);
    // A runaway read (of /dev/zero) fails in the child, not on the machine.
    victim.setChildProcessModifier([] {
        const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    victim.start(QStringLiteral(DD_AUTOSAVE_VICTIM), {u"--offer"_s});
    if (!victim.waitForFinished(30000)) {
        SignalProcess(victim, SIGKILL);
        victim.waitForFinished(30000);
        ADD_FAILURE() << "the start did not end within 30 s";
        return std::nullopt;
    }
    EXPECT_EQ(victim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(victim.exitCode(), 0) << victim.readAllStandardError().toStdString();
    TStart start;
    for (const QString& line : QString::fromUtf8(victim.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(u"offered "_s))
            start.Offered << line.mid(8).trimmed();
        else if (line.startsWith(u"note "_s))
            start.Note = line.mid(5);
        else if (line.startsWith(u"explained "_s))
            start.Explained = line.mid(10) == u"1"_s;
    }
    return start;
}

QProcessEnvironment EnvWith(const QString& name, const QString& value) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(name, value);
    return env;
}

// The note in the window's status line, empty when none is shown.
QString NoteOf(const TForm1& form) {
    return form.SafetyNote && !form.SafetyNote->isHidden() ? form.SafetyNote->text() : QString();
}

// .info and .lock files that no window wrote (a pipe, links to a pipe and to
// an endless device, a file of 5 MB) are never read at the start: it ends at
// once, offers only the whole recovery beside them and removes none of them.
TEST(Recovery, InfoAndLockFilesAreReadOnlyAsSmallRegularFiles) {
    QTemporaryDir dir;
    const QDir folder(dir.filePath(u"recovery"_s));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QString pipe = dir.filePath(u"pipe"_s);
    MakeFifo(pipe);
    const QByteArray chart = Bytes(ExampleChart);
    const QString whole = NewRecoveryName();
    WriteFile(folder.filePath(whole + u".info"_s), {});
    WriteFile(folder.filePath(whole + u".rer"_s), chart);
    struct TCase {
        const char* What;
        std::function<void(const QString& name)> Make;
    };
    const std::vector<TCase> cases = {
        {".info links to a pipe", [&](const QString& name) { MakeLink(pipe, folder.filePath(name + u".info"_s)); }},
        {".info links to /dev/zero",
         [&](const QString& name) { MakeLink(u"/dev/zero"_s, folder.filePath(name + u".info"_s)); }},
        {".info of 5 MB",
         [&](const QString& name) { WriteFile(folder.filePath(name + u".info"_s), QByteArray(5 << 20, 'a')); }},
        {".info is a pipe", [&](const QString& name) { MakeFifo(folder.filePath(name + u".info"_s)); }},
        {".lock links to a pipe",
         [&](const QString& name) {
             WriteFile(folder.filePath(name + u".info"_s), {});
             MakeLink(pipe, folder.filePath(name + u".lock"_s));
         }},
        {".lock is a pipe",
         [&](const QString& name) {
             WriteFile(folder.filePath(name + u".info"_s), {});
             MakeFifo(folder.filePath(name + u".lock"_s));
         }},
        {".lock links to /dev/zero",
         [&](const QString& name) {
             WriteFile(folder.filePath(name + u".info"_s), {});
             MakeLink(u"/dev/zero"_s, folder.filePath(name + u".lock"_s));
         }},
    };
    for (const TCase& c : cases) {
        const QString name = NewRecoveryName();
        c.Make(name);
        WriteFile(folder.filePath(name + u".rer"_s), chart);
    }
    const QStringList before = folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    const std::optional<TStart> start = StartAndOffer(EnvWith(u"DEDEVAV_RECOVERY_DIR"_s, folder.path()));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->Offered, QStringList{whole + u".rer"_s});
    EXPECT_EQ(start->Note, QString());
    QStringList after = folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    // The whole recovery's lock was taken and given back.
    EXPECT_EQ(after, before);
}

// The name in a recovery's .info is only a suggestion: Save after 恢复 asks
// where to write, offering that name with the chart's suffix, and writes only
// the file the user confirmed. The file the .info names stays as it was.
TEST(Recovery, ARestoredChartIsSavedOnlyWhereTheUserConfirms) {
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        QTemporaryDir dir;
        const QDir folder(dir.filePath(u"recovery"_s));
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        const QString victim = dir.filePath(u"victim.sh"_s);
        const QByteArray script = "#!/bin/sh\necho the pupil's own script\n";
        WriteFile(victim, script, 600);
        const QString name = NewRecoveryName();
        WriteFile(folder.filePath(name + u".info"_s), victim.toUtf8());
        WriteFile(folder.filePath(name + u".rer"_s), Bytes(ExampleChart));
        const TScopedEnv recoveryDir("DEDEVAV_RECOVERY_DIR", folder.path());

        TForm1 form;
        form.AskRecovery = [](const TRecovery&) { return 0; };
        ASSERT_TRUE(form.OfferRecoveries());
        EXPECT_EQ(form.DocumentName(), victim);

        const QString suggested = dir.filePath(u"victim.rer"_s);
        QStringList offered;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            offered = dialog->selectedFiles();
            if (confirm)
                static_cast<QDialog*>(dialog)->accept(); // as OK does
            else
                dialog->reject();
        });
        answer.start();
        form.SpeedButton3Click(); // Save, Ctrl+S
        answer.stop();

        EXPECT_EQ(offered, QStringList{suggested});
        EXPECT_EQ(Bytes(victim), script);
        EXPECT_EQ(QFileInfo::exists(suggested), confirm);
        EXPECT_EQ(form.Document()->IsModified(), !confirm);
        if (!confirm)
            continue;
        EXPECT_EQ(Bytes(suggested), QByteArray(form.Document()->FileText().c_str()));
        EXPECT_EQ(form.DocumentName(), suggested);
        // Confirmed once, the chart is saved there without asking again.
        EXPECT_FALSE(form.Document()->NeedsSaveLocation());
    }
}

// A recovery folder that is a link, reached through a link, or another
// user's is not used at all: nothing in it is offered or removed, nothing is
// written there, and the window says why.
TEST(Recovery, AFolderThatIsNotTheUsersOwnIsRefusedAndTheUserIsTold) {
    struct TCase {
        const char* What;
        const char* Told;
    };
    const TCase cases[] = {
        {"the recovery folder is a link to the pupil's lessons", "符号链接"},
        {"the folder's path passes through a link", "符号链接"},
        {"the folder belongs to another user", "不属于当前用户"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].What);
        QTemporaryDir dir;
        const QDir lessons(dir.filePath(u"lessons"_s));
        ASSERT_TRUE(QDir().mkpath(lessons.path()));
        QString recoveryDir;
        QDir holding = lessons; // where the files lie
        if (i == 0) {
            recoveryDir = dir.filePath(u"recovery"_s);
            MakeLink(lessons.path(), recoveryDir);
        } else if (i == 1) {
            ASSERT_TRUE(QDir().mkpath(lessons.filePath(u"recovery"_s)));
            MakeLink(lessons.path(), dir.filePath(u"link"_s));
            recoveryDir = dir.filePath(u"link/recovery"_s);
            holding = QDir(lessons.filePath(u"recovery"_s));
        } else {
            recoveryDir = lessons.path();
            if (::chown(QFile::encodeName(recoveryDir).constData(), ::geteuid() + 1, ::getegid()) != 0)
                GTEST_SKIP() << "cannot give the folder to another user (needs root)";
        }
        // The pupil's own files, and a recovery as the program names them.
        const QString recovery = NewRecoveryName();
        WriteFile(holding.filePath(u"lesson2.rer"_s), Bytes(ExampleChart), 600);
        WriteFile(holding.filePath(u"lesson2.info"_s), "notes for lesson 2", 600);
        WriteFile(holding.filePath(recovery + u".info"_s), {}, 600);
        WriteFile(holding.filePath(recovery + u".rer"_s), Bytes(ExampleChart), 600);
        const QStringList before = holding.entryList(QDir::Files | QDir::Hidden | QDir::System);
        const TScopedEnv recoveryEnv("DEDEVAV_RECOVERY_DIR", recoveryDir);

        {
            TForm1 form;
            int asked = 0;
            form.AskRecovery = [&](const TRecovery&) {
                ++asked;
                return 1; // discard: the worst that could happen to them
            };
            EXPECT_FALSE(form.OfferRecoveries());
            EXPECT_EQ(asked, 0);
            EXPECT_TRUE(TAutosave::Orphans(recoveryDir).empty());
            form.NavBar1ItemClick(1);
            ASSERT_TRUE(form.Document()->IsModified());
            form.Autosave()->SaveNow();
            const QString note = NoteOf(form);
            EXPECT_TRUE(note.contains(u"未保存的修改无法自动保护"_s)) << note.toStdString();
            EXPECT_TRUE(note.contains(QString::fromUtf8(cases[i].Told))) << note.toStdString();
        } // and the window ends, discarding what it would have written
        EXPECT_EQ(holding.entryList(QDir::Files | QDir::Hidden | QDir::System), before);
        EXPECT_EQ(Bytes(holding.filePath(u"lesson2.info"_s)), "notes for lesson 2");
    }
}

// Where unsaved work cannot be kept (no home folder, so the folder would be
// at the root of the disk; a folder that cannot be made; a read-only disk),
// the window says so in its status line, without a box, and the edits go on.
TEST(Recovery, WhenUnsavedWorkCannotBeProtectedTheWindowSaysWhy) {
    QTemporaryDir dir;
    WriteFile(dir.filePath(u"file"_s), "not a folder");
    QTemporaryDir readOnly;
    const bool mounted = ::mount("tmpfs", QFile::encodeName(readOnly.path()).constData(), "tmpfs",
                                 MS_RDONLY, "size=16k") == 0;
    struct TUnmount {
        bool Mounted;
        QString Path;
        ~TUnmount() {
            if (Mounted)
                ::umount2(QFile::encodeName(Path).constData(), MNT_DETACH);
        }
    } unmount{mounted, readOnly.path()};
    struct TCase {
        const char* What;
        QString RecoveryDir; // null: unset, and HOME with it
        const char* Told;
    };
    std::vector<TCase> cases = {
        {"HOME is not set", QString(), "HOME"},
        {"the folder cannot be made", dir.filePath(u"file/recovery"_s), "不是文件夹"},
    };
    if (mounted) {
        cases.push_back({"the folder is on a read-only disk", readOnly.path(), "只读"});
        cases.push_back({"the folder cannot be made on a read-only disk",
                         readOnly.filePath(u"recovery"_s), "无法创建"});
    }
    else
        std::printf("read-only case skipped: cannot mount a tmpfs here (needs root)\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TScopedEnv recoveryEnv("DEDEVAV_RECOVERY_DIR", c.RecoveryDir);
        const TScopedEnv dataEnv("XDG_DATA_HOME", QString());
        const TScopedEnv homeEnv("HOME", c.RecoveryDir.isNull() ? QString() : qEnvironmentVariable("HOME"));
        TForm1 form;
        int boxes = 0;
        form.ShowWarning = [&](const QString&) { ++boxes; };
        form.AskRecovery = [&](const TRecovery&) { return 2; };
        EXPECT_FALSE(form.OfferRecoveries());
        const QString note = NoteOf(form);
        EXPECT_TRUE(note.contains(u"未保存的修改无法自动保护"_s)) << note.toStdString();
        EXPECT_TRUE(note.contains(QString::fromUtf8(c.Told))) << note.toStdString();
        for (int kind : {1, 2, 3}) {
            form.NavBar1ItemClick(kind);
            form.Autosave()->SaveNow();
        }
        EXPECT_EQ(form.Document()->Program().Count(), 3u);
        EXPECT_EQ(NoteOf(form), note);
        EXPECT_EQ(boxes, 0);
        EXPECT_EQ(form.findChildren<QLabel*>(u"SafetyNote"_s).size(), 1);
        form.Document()->NewDocument();
    }
    // Where it can, nothing is said.
    TForm1 form;
    EXPECT_EQ(NoteOf(form), QString());
}

// A write that fails later (the disk filled up) is told in the same line,
// and the line goes once a write succeeds again.
TEST(Recovery, AnAutosaveThatFailsIsToldUntilOneSucceeds) {
    TSmallDisk disk(64);
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Why.toStdString();
    const TScopedEnv recoveryEnv("DEDEVAV_RECOVERY_DIR", disk.FilePath(u"recovery"_s));
    TForm1 form;
    form.NavBar1ItemClick(1);
    form.Autosave()->SaveNow();
    ASSERT_EQ(NoteOf(form), QString());
    disk.Fill();
    for (int i = 0; i < 40; ++i)
        form.NavBar1ItemClick(1 + i % 6);
    form.Autosave()->SaveNow();
    EXPECT_TRUE(NoteOf(form).contains(u"磁盘已满"_s)) << NoteOf(form).toStdString();
    ASSERT_TRUE(QFile::remove(disk.FilePath(u".ballast"_s)));
    QSignalSpy saved(form.Autosave(), &TAutosave::Saved);
    form.Autosave()->SaveNow();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(NoteOf(form), QString());
    form.Document()->NewDocument();
}

// The first change of a chart is written a few seconds after it, not at
// the next minute, and again only at the minute after that; a save starts
// the count again.
TEST(Recovery, TheFirstChangeIsWrittenSoonAfterIt) {
    QTemporaryDir dir;
    const TScopedEnv recoveryEnv("DEDEVAV_RECOVERY_DIR", dir.filePath(u"recovery"_s));
    TForm1 form;
    form.Autosave()->SetFirstChangeDelay(100);
    QSignalSpy saved(form.Autosave(), &TAutosave::Saved);
    QTest::qWait(300);
    EXPECT_EQ(saved.count(), 0) << "nothing to keep before the first change";
    form.NavBar1ItemClick(1);
    EXPECT_TRUE(saved.wait(2000));
    EXPECT_TRUE(QFileInfo::exists(form.Autosave()->ChartPath()));
    form.NavBar1ItemClick(2);
    QTest::qWait(300);
    EXPECT_EQ(saved.count(), 1) << "later changes wait for the minute";
    form.Document()->SaveDocument(dir.filePath(u"a.rer"_s));
    EXPECT_FALSE(QFileInfo::exists(form.Autosave()->ChartPath()));
    form.NavBar1ItemClick(3);
    EXPECT_TRUE(saved.wait(2000));
    EXPECT_EQ(saved.count(), 2);
    form.Document()->NewDocument();
}

// A recovery whose lock names another computer (a home folder on the
// network) is offered once that program has not written it for a while,
// saying which computer it came from; one written a moment ago is not. A
// lock of this computer is still the live process's, however old the chart.
TEST(Recovery, AnOtherComputersRecoveryIsOfferedOnceItHasGoneQuiet) {
    QTemporaryDir dir;
    const QDir folder(dir.filePath(u"recovery"_s));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QByteArray chart = Bytes(ExampleChart);
    const QByteArray otherLock = "4242\ndedevav-flow\npc-07\n0123456789abcdef\nfedcba9876543210\n";
    const auto recovery = [&](const QString& name, const QByteArray& lock, int ageSeconds) {
        if (!lock.isEmpty())
            WriteFile(folder.filePath(name + u".lock"_s), lock, ageSeconds);
        WriteFile(folder.filePath(name + u".info"_s), {}, ageSeconds);
        WriteFile(folder.filePath(name + u".rer"_s), chart, ageSeconds);
    };
    const QString quiet = NewRecoveryName(), busy = NewRecoveryName(), live = NewRecoveryName();
    recovery(quiet, otherLock, 5 * 60);
    recovery(busy, otherLock, 30);
    QObject owner;
    QProcess* holder = StartVictim(folder.path(), {u"--lock"_s, folder.filePath(live + u".lock"_s)}, &owner);
    ASSERT_TRUE(holder->waitForReadyRead(30000));
    recovery(live, {}, 10 * 60);
    const TScopedEnv recoveryEnv("DEDEVAV_RECOVERY_DIR", folder.path());

    const std::vector<TRecovery> found = TAutosave::Orphans(folder.path());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(QFileInfo(found[0].ChartPath).fileName(), quiet + u".rer"_s);
    EXPECT_EQ(found[0].Host, u"pc-07"_s);

    // The question the window asks names the computer.
    TForm1 form;
    QStringList questions;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        questions << box->informativeText();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == u"以后再说"_s)
                button->click();
    });
    answer.start();
    EXPECT_FALSE(form.OfferRecoveries());
    answer.stop();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(u"计算机“pc-07”"_s)) << questions[0].toStdString();
    // Kept for later, and the other computers' files are all still there.
    for (const QString& name : {quiet, busy})
        for (const QString& suffix : {u".lock"_s, u".info"_s, u".rer"_s})
            EXPECT_TRUE(QFileInfo::exists(folder.filePath(name + suffix))) << (name + suffix).toStdString();
    Kill(holder);
}

// A pipe where the settings file should be (the one DEDEVAV_SETTINGS_FILE
// names, or the toolkit's own) does not hold up the start: the program
// starts with its defaults and says that it did.
TEST(Recovery, ASettingsFileThatIsAPipeIsNotRead) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "DEDEVAV_SETTINGS_FILE" : "the default settings file");
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DEDEVAV_RECOVERY_DIR"_s, dir.filePath(u"recovery"_s));
        QString pipe;
        if (named) {
            pipe = dir.filePath(u"settings.ini"_s);
            env.insert(u"DEDEVAV_SETTINGS_FILE"_s, pipe);
        } else {
            ASSERT_TRUE(QDir().mkpath(dir.filePath(u"config/dedevav"_s)));
            pipe = dir.filePath(u"config/dedevav/dedevav-flow.conf"_s);
            env.remove(u"DEDEVAV_SETTINGS_FILE"_s);
            env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        }
        MakeFifo(pipe);
        const std::optional<TStart> start = StartAndOffer(env);
        ASSERT_TRUE(start);
        EXPECT_TRUE(start->Explained) << "the explained look is on by default";
        EXPECT_TRUE(start->Note.contains(u"设置文件"_s)) << start->Note.toStdString();
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
    }
}

} // namespace
