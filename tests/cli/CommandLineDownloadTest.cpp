// The command line's downloads, to robot emulators on pseudo-terminals: one
// robot, a class of eight at once, silent ones among them, the progress on a
// pipe and on a terminal.

#include "tests/cli/ProgramRun.h"
#include "tests/download/TransferCases.h"
#include "tests/download_desktop/PtyRobot.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <pty.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the robot's logged image, a std::vector of bytes, into a QByteArray so it compares
// directly with the golden .bin from ReadBytes; the size is cast because the vector's size is
// size_t and QByteArray takes qsizetype.
QByteArray ImageOf(const TPtyRobot& robot) {
    const Bytes& image = robot.Log().Image;
    return QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
}

// With one port named, stdout is a single line with no device-path prefix: the golden image's byte
// count and the success text. The robot's log must show a completed transfer holding exactly the
// bytes of every_kind.bin.
TEST(CommandLineDownload, DownloadSendsTheImageToTheRobot) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"every_kind.txt"_s);
    WriteBytes(listing, GoldenListing());
    const QByteArray image = ReadBytes(DataDir + u"/every_kind.bin"_s);

    TPtyRobot robot;
    const TRun run = RunProgram({u"download"_s, listing, u"--port"_s, robot.DevicePath()});
    // The robot is finished only after RunProgram has returned and before any Log() is read; every
    // check on the log below relies on that order.
    robot.Finish();
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(QString::fromUtf8(run.Out), QString::number(image.size()) + u"字节数据发送成功\n"_s);
    EXPECT_TRUE(robot.Log().Completed);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(robot.Log().Image.data()),
                         qsizetype(robot.Log().Image.size())),
              image);
}

// Three failing runs, each exiting 1: a robot that never answers, a port number outside 1 to 8,
// and a path to a regular file in place of a serial device.
TEST(CommandLineDownload, DownloadFailuresExitWithOne) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"l.txt"_s);
    // This two-line listing gives the 32-byte image that the failure line below expects, as do the
    // other small-listing tests here.
    WriteBytes(listing, "10 REM \"DEDEVAV\"\r\n20 REM \"FD 100\"\r\n");

    TRobotScript silent;
    silent.Silent = true;
    const TRobotAnswerWait robotsOwnWait;
    TPtyRobot robot(silent);
    // The --port=PATH spelling is used here while the other tests pass the path as a separate
    // argument, so both forms are exercised.
    TRun run = RunProgram({u"download"_s, listing, u"--port="_s + robot.DevicePath()});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Out.isEmpty());
    // The completion text, then the reason with its stage and code.
    EXPECT_EQ(QString::fromUtf8(run.Err).section(u'\n', 0, 0), u"32字节数据发送失败"_s)
        << run.Err.toStdString();
    // Line index 1 of stderr is the reason; it must open with the no-answer sentence and end with
    // the bracketed stage code.
    const QString reason = QString::fromUtf8(run.Err).section(u'\n', 1, 1);
    EXPECT_TRUE(reason.startsWith(u"原因: 连接机器人时机器人没有应答。"_s)) << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(u" [no-answer]"_s)) << reason.toStdString();
    // Exactly two newlines: the failure line and the reason each end in one, and nothing else
    // reaches stderr.
    EXPECT_EQ(run.Err.count('\n'), 2);

    // "9" is a port number beyond 8, so the message names the accepted range together with the
    // cannot-open code.
    run = RunProgram({u"download"_s, listing, u"--port"_s, u"9"_s});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(run.Err).contains(u"请选择 1 到 8 [cannot-open]"_s))
        << run.Err.toStdString();

    // A path that is no serial device is called that, not "串口号 0".
    run = RunProgram({u"download"_s, listing, u"--port"_s, listing});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(run.Err).contains(u"这不是串口设备"_s)) << run.Err.toStdString();
    // A Chinese full stop followed by an ASCII period would mean a system message's own period had
    // been appended after the sentence.
    EXPECT_FALSE(run.Err.contains("。.")) << run.Err.toStdString();
}


// A teacher's class: one command, eight robots, each on its own port.
class CommandLineClass : public ::testing::Test {
protected:
    // Downloads the golden listing to eight robots, those in silent saying
    // nothing.
    TRun DownloadToEight(const std::set<int>& silent) {
        // Every robot is created before the single run, so all eight device paths go on one
        // command line in index order; Line later matches output to robots by that same index.
        WriteBytes(Listing, GoldenListing());
        QStringList args = {u"download"_s, Listing};
        for (int i = 0; i < 8; ++i) {
            TRobotScript script;
            // The set becomes a per-index flag: {2, 5} makes robots 2 and 5 silent and the other
            // six answer.
            script.Silent = silent.count(i) > 0;
            Robots.push_back(std::make_unique<TPtyRobot>(script));
            args << u"--port"_s << Robots.back()->DevicePath();
        }
        const TRun run = RunProgram(args);
        // All eight robots are finished after the run, silent or not, so every log is complete
        // before the tests read it.
        for (const auto& robot : Robots)
            robot->Finish();
        return run;
    }

    // With several ports, each output line is "device path: text"; for example Line(3, Success)
    // gives robot 3's path, ": ", then the byte count and the success text.
    QString Line(int robot, const QString& text) const {
        return Robots[std::size_t(robot)]->DevicePath() + u": "_s + text;
    }

    // Dir must stay declared before Listing: members are initialized in declaration order, and
    // Listing's initializer calls Dir.filePath.
    QTemporaryDir Dir;
    const QString Listing = Dir.filePath(u"every_kind.txt"_s);
    const QByteArray Image = ReadBytes(DataDir + u"/every_kind.bin"_s);
    // Success and Failure take the byte count from the golden image, so the expected lines follow
    // the data file when it changes.
    const QString Success = QString::number(Image.size()) + u"字节数据发送成功"_s;
    const QString Failure = QString::number(Image.size()) + u"字节数据发送失败"_s;
    std::vector<std::unique_ptr<TPtyRobot>> Robots;
};

TEST_F(CommandLineClass, EightRobotsAtOnceEachReceiveExactlyTheImage) {
    // An empty set: no robot is silent.
    const TRun run = DownloadToEight({});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QString expected;
    for (int i = 0; i < 8; ++i)
        expected += Line(i, Success) + u'\n';
    EXPECT_EQ(QString::fromUtf8(run.Out), expected);
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    for (const auto& robot : Robots) {
        EXPECT_TRUE(robot->Log().Completed);
        // Each robot must have seen exactly one opening frame, so a port is opened once per run
        // even with eight transfers at the same time.
        EXPECT_EQ(robot->Log().OpeningFrames, 1);
        EXPECT_EQ(ImageOf(*robot), Image);
    }
}

TEST_F(CommandLineClass, TwoSilentRobotsReportNoAnswerAndTheOtherSixSucceed) {
    const TRun run = DownloadToEight({2, 5});
    EXPECT_EQ(run.ExitCode, 1);
    QString expected;
    // The six success lines skip robots 2 and 5 but keep port order.
    for (int i : {0, 1, 3, 4, 6, 7})
        expected += Line(i, Success) + u'\n';
    EXPECT_EQ(QString::fromUtf8(run.Out), expected);
    const QStringList err = QString::fromUtf8(run.Err).split(u'\n');
    // Splitting "a\nb\nc\nd\n" on '\n' gives five parts with an empty last one: robot 2's failure
    // and reason, then robot 5's.
    ASSERT_EQ(err.size(), 5) << run.Err.toStdString(); // two pairs and the end
    for (int pair = 0; pair < 2; ++pair) {
        SCOPED_TRACE(pair);
        // err[0] and err[2] are the failure lines of robots 2 and 5; err[1] and err[3] are their
        // reasons.
        EXPECT_EQ(err[2 * pair], Line(pair == 0 ? 2 : 5, Failure));
        EXPECT_TRUE(err[2 * pair + 1].startsWith(u"原因: 连接机器人时机器人没有应答"_s));
        EXPECT_TRUE(err[2 * pair + 1].endsWith(u" [no-answer]"_s));
    }
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const bool silent = i == 2 || i == 5;
        EXPECT_EQ(Robots[std::size_t(i)]->Log().Completed, !silent);
        // A silent robot must neither complete nor log a single byte of the image.
        EXPECT_EQ(ImageOf(*Robots[std::size_t(i)]), silent ? QByteArray() : Image);
    }
}

// A device that does not exist sits beside a working robot: the robot still gets its image, yet
// the run exits 1 because one port failed.
TEST(CommandLineDownload, APortThatCannotBeOpenedFailsAloneAmongOthers) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"l.txt"_s);
    WriteBytes(listing, "10 REM \"DEDEVAV\"\r\n20 REM \"FD 100\"\r\n");
    TPtyRobot robot;
    const TRun run = RunProgram({u"download"_s, listing, u"--port"_s, u"/dev/ttyNoSuchPort"_s,
                                 u"--port"_s, robot.DevicePath()});
    robot.Finish();
    EXPECT_EQ(run.ExitCode, 1);
    // With two ports named, even the one success line carries its device-path prefix.
    EXPECT_EQ(QString::fromUtf8(run.Out), robot.DevicePath() + u": 32字节数据发送成功\n"_s);
    EXPECT_EQ(QString::fromUtf8(run.Err),
              u"/dev/ttyNoSuchPort: 32字节数据发送失败\n"
              u"原因: 无法打开串口 /dev/ttyNoSuchPort：设备不存在 [cannot-open]\n"_s);
    EXPECT_TRUE(robot.Log().Completed);
}

TEST(CommandLineDownload, SkippedListingLinesAreNamedOnStderr) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"l.txt"_s);
    WriteBytes(listing, "10 REM \"DEDEVAV\"\r\nFD 100\r\n20 REM \"REM \xB1\xEA\xBA\xC5\"\r\n"
                        "30 rem \"FD\"\r\n40 REM \"FD 100\"\r\n");
    TPtyRobot robot;
    TRun run = RunProgram({u"download"_s, listing, u"--port"_s, robot.DevicePath()});
    robot.Finish();
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(QString::fromUtf8(run.Err), u"第2、4行不是程序行，已跳过\n"_s);
    // The image command reads listings the same way and reports the same skipped lines in the same
    // words.
    run = RunProgram({u"image"_s, listing, dir.filePath(u"l.bin"_s)});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(QString::fromUtf8(run.Err), u"第2、4行不是程序行，已跳过\n"_s);
}

TEST(CommandLineDownload, ProgressOnAPipeIsOneLinePerAcknowledgedPacket) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"every_kind.txt"_s);
    WriteBytes(listing, GoldenListing());
    const std::size_t size = std::size_t(ReadBytes(DataDir + u"/every_kind.bin"_s).size());
    TPtyRobot robot;
    const TRun run =
        RunProgram({u"download"_s, listing, u"--port"_s, robot.DevicePath(), u"--progress"_s});
    robot.Finish();
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // One stderr line per acknowledged packet, from 1 to the packet total of InitialProgress, each
    // giving the bytes covered so far by BytesInPackets and the whole size.
    const std::size_t total = InitialProgress(size).PacketsTotal;
    QString expected;
    for (std::size_t done = 1; done <= total; ++done)
        expected += u"进度 %1/%2 包，%3/%4 字节\n"_s.arg(done).arg(total).arg(
            BytesInPackets(done, size)).arg(size);
    EXPECT_EQ(QString::fromUtf8(run.Err), expected);
}

TEST(CommandLineDownload, ProgressOnATerminalIsOneBarRedrawnInPlace) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"l.txt"_s);
    WriteBytes(listing, "10 REM \"DEDEVAV\"\r\n20 REM \"FD 100\"\r\n");
    int master = -1, slave = -1;
    char name[256] = {};
    // openpty gives a master and slave pair; the program's stderr is then opened on the slave's
    // name, so it sees a terminal while stdout stays a pipe that QProcess reads.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    TPtyRobot robot;
    QProcess process;
    process.setStandardErrorFile(QString::fromLocal8Bit(name), QIODevice::Append);
    process.start(QStringLiteral(DD_PROGRAM),
                  {u"download"_s, listing, u"--port"_s, robot.DevicePath(), u"--progress"_s});
    ASSERT_TRUE(process.waitForFinished(60000));
    robot.Finish();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), "32字节数据发送成功\n");
    ::close(slave);
    QByteArray terminal;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        terminal.append(buffer, n);
    ::close(master);
    const QString text = QString::fromUtf8(terminal);
    // Five packets: five redraws of one line, ended once.
    EXPECT_EQ(text.count(u'\r') - text.count(u"\r\n"_s), 5) << terminal.toStdString();
    // The last redraw is the full bar of 30 '#' with every packet and byte done.
    EXPECT_TRUE(text.contains(u"\r["_s + QString(30, u'#') + u"] 5/5 包 32/32 字节"_s))
        << terminal.toStdString();
    // A single newline: the bar line is ended once, after its last redraw.
    EXPECT_EQ(text.count(u'\n'), 1) << terminal.toStdString();
}

} // namespace
