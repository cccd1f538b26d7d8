// The command line, run as a user runs it: the program started with a
// command, its output, messages and exit code checked against golden files
// and the main window's own compile. Downloads to robot emulators are in
// CommandLineDownloadTest.cpp.

#include "app/Application.h"
#include "app/Unit1.h"
#include "gbk/GbkText.h"
#include "tests/cli/ProgramRun.h"
#include "tests/files/SmallDisk.h"
#include "xml/SimpleXML.h"
#include "tests/support/SignalProcess.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The error box's text for the error the parser raises on these bytes.
QString ParseErrorText(const QByteArray& bytes) {
    // The bytes are parsed with TSimpleXML; the exception's text is passed through
    // ExceptionMessageText and ErrorMessageText, the error box's wording. Bytes that parse fail
    // the test and give an empty string.
    TSimpleXML doc;
    try {
        doc.ReadText(std::string(bytes.constData(), size_t(bytes.size())));
    } catch (const std::exception& e) {
        return ErrorMessageText(ExceptionMessageText(e.what()));
    }
    ADD_FAILURE() << "the bytes parsed";
    return QString();
}

// Compile writes the golden listing to stdout and still exits 0, while the record that makes no
// block is reported on stderr.
TEST(CommandLine, CompilePrintsTheGoldenListing) {
    const TRun run = RunProgram({u"compile"_s, DataDir + u"/every_kind.rer"_s});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, GoldenListing());
    // The chart holds a record of a palette kind that makes no block.
    EXPECT_TRUE(QString::fromUtf8(run.Err).contains(u"有 1 个模块记录无法载入"_s))
        << run.Err.toStdString();
}

// The chart is opened in the main window, its compile is run into Memo1, and the pane is rebuilt
// as bytes to compare with the command line's stdout.
TEST(CommandLine, CompilePrintsWhatTheWindowsCompilePutsInThePane) {
    const QString chart = DataDir + u"/every_kind.rer"_s;
    TForm1 form;
    QStringList warnings;
    form.ShowWarning = [&](const QString& text) { warnings << text; };
    form.OpenChart(chart);
    // OpenChart reports the one unloadable record through ShowWarning exactly once.
    EXPECT_EQ(warnings.size(), 1);
    form.SpeedButton7Click();
    QByteArray pane;
    for (const QString& line : form.Memo1->toPlainText().split(u'\n')) {
        const auto bytes = GbkEncode(line);
        ASSERT_TRUE(bytes);
        // Each piece of the pane's text is GBK-encoded and gets "\r\n", the last piece included; a
        // line that cannot be encoded stops the test.
        pane += QByteArray::fromStdString(*bytes) + "\r\n";
    }
    EXPECT_EQ(RunProgram({u"compile"_s, chart}).Out, pane);
}

// Relative file arguments resolve against the directory given as RunProgram's second argument, for
// reading the chart and for writing the image.
TEST(CommandLine, FileArgumentsAreTakenFromTheStartDirectory) {
    EXPECT_EQ(RunProgram({u"compile"_s, u"every_kind.rer"_s}, DataDir).Out, GoldenListing());
    QTemporaryDir dir;
    WriteBytes(dir.filePath(u"p.txt"_s), GoldenListing());
    const TRun run = RunProgram({u"image"_s, u"p.txt"_s, u"p.bin"_s}, dir.path());
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(ReadBytes(dir.filePath(u"p.bin"_s)), ReadBytes(DataDir + u"/every_kind.bin"_s));
}

// A chart file of these records (CtrlNode elements).
QByteArray ChartOf(const QList<QByteArray>& records) {
    // The records are pasted in unescaped, so callers pass ready XML; the iso-8859-1 declaration
    // governs how the character references in the records are read.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><VAZIREZA>";
    for (const QByteArray& record : records)
        text += "<record>" + record + "</record>";
    return text + "</VAZIREZA>";
}

TEST(CommandLine, CheckPrintsOneLinePerProblemAndFailsOnAnError) {
    QTemporaryDir dir;
    // A jump to an undefined label, a label defined twice (前进), a loop head
    // never closed.
    WriteBytes(dir.filePath(u"p.rer"_s),
               ChartOf({"<CtrlNode type=\"12\"><label>X</label></CtrlNode>",
                        "<CtrlNode type=\"11\"><label>&#xC7;&#xB0;&#xBD;&#xF8;</label></CtrlNode>",
                        "<CtrlNode type=\"9\"><times>3</times><var>0</var></CtrlNode>",
                        "<CtrlNode type=\"11\"><label>&#xC7;&#xB0;&#xBD;&#xF8;</label></CtrlNode>"}));
    // Problems come in module order 1, 3, 4; the label repeated in module 4 only warns, since
    // jumps go to its first definition in module 2.
    const QString expected = u"p.rer:1: 错误: 要跳转到的标号“X”没有定义 [undefined-label]\n"
                             u"p.rer:3: 错误: 多次循环头后面没有对应的多次循环尾 [loop-head-unclosed]\n"
                             u"p.rer:4: 警告: 标号“前进”在第2个模块已经定义过，跳转只会到那里 "
                             u"[duplicate-label]\n"_s;
    const TRun check = RunProgram({u"check"_s, u"p.rer"_s}, dir.path());
    // The run exits 1 because at least one problem is an error, not a warning.
    EXPECT_EQ(check.ExitCode, 1);
    EXPECT_EQ(QString::fromUtf8(check.Out), expected);

    // compile keeps its listing and exit code and says the same on stderr.
    const TRun compile = RunProgram({u"compile"_s, u"p.rer"_s}, dir.path());
    // Compile keeps exit code 0 and still prints a listing for the jump to X, while stderr carries
    // exactly the check's lines.
    EXPECT_EQ(compile.ExitCode, 0);
    EXPECT_TRUE(compile.Out.startsWith("10 REM \"DEDEVAV\"\r\n20 REM \"GOTO label: X\"\r\n"))
        << compile.Out.toStdString();
    EXPECT_EQ(QString::fromUtf8(compile.Err), expected);

    // Warnings alone pass; a clean chart prints nothing.
    WriteBytes(dir.filePath(u"w.rer"_s),
               ChartOf({"<CtrlNode type=\"24\"/>"}));
    const TRun warned = RunProgram({u"check"_s, dir.filePath(u"w.rer"_s)});
    EXPECT_EQ(warned.ExitCode, 0);
    // endsWith is used because the file was named by its full path, which becomes the line's
    // prefix.
    EXPECT_TRUE(QString::fromUtf8(warned.Out).endsWith(u"w.rer:1: 警告: 子程序结束不在任何子程序里 [return-outside-sub]\n"_s))
        << warned.Out.toStdString();
    const TRun clean = RunProgram({u"check"_s, DataDir + u"/every_kind.rer"_s});
    EXPECT_EQ(clean.ExitCode, 0) << clean.Out.toStdString();
    EXPECT_TRUE(clean.Out.isEmpty()) << clean.Out.toStdString();
}

// A label that would retitle and clear the terminal showing it: the check's
// lines and the compile's messages show its control characters escaped,
// while the listing keeps every byte for the robot. So do the simulator's
// notices and the messages that name a file.
TEST(CommandLine, MessagesShowControlCharactersEscaped) {
    QTemporaryDir dir;
    // shown is hostile with each ESC and BEL byte written as its \xNN text and every other byte
    // kept.
    const QByteArray hostile = "\x1B]0;title\x07\x1B[2J";
    const QString shown = u"\\x1B]0;title\\x07\\x1B[2J"_s;
    // The label typed by a pupil, stored escaped as the editor stores it;
    // 前进 around it stays Chinese.
    WriteBytes(dir.filePath(u"p.rer"_s),
               ChartOf({"<CtrlNode type=\"12\"><label>&#xC7;&#xB0;&#x1B;]0;title&#x07;&#x1B;[2J"
                        "&#xBD;&#xF8;</label></CtrlNode>"}));
    const QString problem =
        u"p.rer:1: 错误: 要跳转到的标号“前%1进”没有定义 [undefined-label]\n"_s.arg(shown);
    const TRun check = RunProgram({u"check"_s, u"p.rer"_s}, dir.path());
    EXPECT_EQ(check.ExitCode, 1);
    EXPECT_EQ(QString::fromUtf8(check.Out), problem);
    EXPECT_FALSE(check.Out.contains('\x1B') || check.Out.contains('\x07'));

    const TRun compile = RunProgram({u"compile"_s, u"p.rer"_s}, dir.path());
    EXPECT_EQ(compile.ExitCode, 0);
    // The listing keeps the raw bytes of the label unchanged inside the REM statement.
    EXPECT_EQ(compile.Out, "10 REM \"DEDEVAV\"\r\n20 REM \"GOTO label: \xC7\xB0" + hostile +
                               "\xBD\xF8\"\r\n");
    EXPECT_EQ(QString::fromUtf8(compile.Err), problem);

    // A file name and a listing statement with control characters.
    const QString name = u"x\x1B[2J.rer"_s;
    // The file does not exist, so the error names it, and its ESC must appear as \x1B text.
    const TRun missing = RunProgram({u"check"_s, name}, dir.path());
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(missing.Err).contains(u"x\\x1B[2J.rer"_s)) << missing.Err.toStdString();
    WriteBytes(dir.filePath(u"l.txt"_s), "10 REM \"DEDEVAV\"\r\n20 REM \"PRINT " + hostile + "\"\r\n");
    // With --trace the simulator echoes each statement on stderr, and the PRINT with the hostile
    // bytes must appear escaped.
    const TRun simulate = RunProgram({u"simulate"_s, u"l.txt"_s, u"--trace"_s}, dir.path());
    EXPECT_EQ(simulate.ExitCode, 0) << simulate.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(simulate.Err).contains(u"PRINT "_s + shown)) << simulate.Err.toStdString();
    // Neither run may put a raw ESC on either stream or a BEL on stderr.
    for (const TRun* run : {&missing, &simulate})
        EXPECT_FALSE(run->Out.contains('\x1B') || run->Err.contains('\x1B') || run->Err.contains('\x07'));
}

// The codes a check had lacked: a loop or input variable that is no letter
// A to Z is an error, a number beyond 16 bits a warning.
TEST(CommandLine, CheckFindsBadVariablesAndNumbersOutOfRange) {
    QTemporaryDir dir;
    // Variable 999 names no letter A to Z, so both the loop head (type 9) and the input (type 10)
    // are errors and check exits 1.
    WriteBytes(dir.filePath(u"v.rer"_s),
               ChartOf({"<CtrlNode type=\"9\"><times>3</times><var>999</var></CtrlNode>",
                        "<CtrlNode type=\"10\"><var>999</var></CtrlNode>"}));
    const TRun variable = RunProgram({u"check"_s, u"v.rer"_s}, dir.path());
    EXPECT_EQ(variable.ExitCode, 1);
    EXPECT_EQ(QString::fromUtf8(variable.Out),
              u"v.rer:1: 错误: 变量不是 A 到 Z 中的一个（文件里记的是 999），这个模块的语句无法运行："
              u"请在模块里重新选择变量 [bad-variable]\n"
              u"v.rer:2: 错误: 变量不是 A 到 Z 中的一个（文件里记的是 999），这个模块的语句无法运行："
              u"请在模块里重新选择变量 [bad-variable]\n"_s);

    // 99999999999 and 99999 are outside -32768 to 32767 and warn; in "-32768+32767" each number is
    // in range, so module 3 gets no line. Warnings alone leave exit code 0.
    WriteBytes(dir.filePath(u"n.rer"_s),
               ChartOf({"<CtrlNode type=\"1\"><mode>2</mode><wait>99999999999</wait></CtrlNode>",
                        "<CtrlNode type=\"20\"><command>A=99999</command></CtrlNode>",
                        "<CtrlNode type=\"20\"><command>A=-32768+32767</command></CtrlNode>"}));
    const TRun number = RunProgram({u"check"_s, u"n.rer"_s}, dir.path());
    EXPECT_EQ(number.ExitCode, 0);
    EXPECT_EQ(QString::fromUtf8(number.Out),
              u"n.rer:1: 警告: 数 99999999999 超出了 -32768 到 32767 的范围：机器人的数只有 16 位，"
              u"运行时它会变成另一个数 [number-out-of-range]\n"
              u"n.rer:2: 警告: 数 99999 超出了 -32768 到 32767 的范围：机器人的数只有 16 位，"
              u"运行时它会变成另一个数 [number-out-of-range]\n"_s);
}

TEST(CommandLine, CompileErrorsGoToStderrWithTheErrorBoxText) {
    QTemporaryDir dir;
    // The root element is never closed, so the parser fails partway through the file.
    const QByteArray broken = "<?xml version=\"1.0\"?><VAZIREZA><record><CtrlNode type=1/>";
    WriteBytes(dir.filePath(u"broken.rer"_s), broken);

    TRun run = RunProgram({u"compile"_s, dir.filePath(u"broken.rer"_s)});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Out.isEmpty());
    // A Chinese sentence first, then the parser's own words.
    const QString err = QString::fromUtf8(run.Err);
    EXPECT_TRUE(err.startsWith(u"无法打开流程图文件“%1”：文件内容有错误"_s.arg(
        dir.filePath(u"broken.rer"_s)))) << run.Err.toStdString();
    // The message ends with the same text ParseErrorText builds for the error box, so the command
    // line and the window word the failure alike.
    EXPECT_TRUE(err.endsWith(ParseErrorText(broken) + u'\n')) << run.Err.toStdString();

    // A missing chart also exits 1 with nothing on stdout, and the error names the file.
    run = RunProgram({u"compile"_s, dir.filePath(u"missing.rer"_s)});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_TRUE(run.Err.contains("missing.rer")) << run.Err.toStdString();
}

TEST(CommandLine, ImageWritesTheGoldenImage) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"every_kind.txt"_s);
    WriteBytes(listing, GoldenListing());
    const TRun run = RunProgram({u"image"_s, listing, dir.filePath(u"out.bin"_s)});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // A successful image prints nothing on either stream.
    EXPECT_TRUE(run.Out.isEmpty() && run.Err.isEmpty());
    EXPECT_EQ(ReadBytes(dir.filePath(u"out.bin"_s)), ReadBytes(DataDir + u"/every_kind.bin"_s));
}

// Well over the 65535 bytes one download may carry.
QByteArray LongListing() {
    QByteArray text = "10 REM \"DEDEVAV\"\r\n";
    for (int n = 20; n <= 4000; n += 10)
        text += QByteArray::number(n) + " REM \"PRINT " + QByteArray(240, 'A') + "\"\r\n";
    return text;
}

TEST(CommandLine, ImageRefusalsLeaveTheOutputFileAlone) {
    const struct {
        const char* Name;
        QByteArray Listing;
        QString Message;
    } cases[] = {
        {"statement too long", "10 REM \"DEDEVAV\"\r\n20 REM \"" + QByteArray(300, 'A') + "\"\r\n",
         u"第 20 行的语句有 302 字节"_s},
        {"image too long", LongListing(), u"超过了一次最多可下载的 65535 字节"_s},
        {"empty", "", u"是空的"_s},
        {"missing", QByteArray(), u"missing.txt"_s},
        {"line number beyond 16 bits", "10 REM \"DEDEVAV\"\r\n70000 REM \"FD 1\"\r\n",
         u"清单第 2 行的行号 70000 超出了机器人允许的 0 到 65535"_s},
        {"negative line number", "-10 REM \"FD 1\"\r\n", u"行号 -10 超出了"_s},
        // A chart chosen by mistake, a binary file: no line is a program line.
        {"a chart", ReadBytes(DataDir + u"/every_kind.rer"_s), u"--allow-empty"_s},
        {"a binary", ReadBytes(DataDir + u"/every_kind.bin"_s), u"没有一行是程序行"_s},
    };
    // Each case first writes "old" to out.bin; a refused image must exit 1, name the cause and
    // leave those three bytes as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        // A null QByteArray marks the missing case: no file is written and the path is
        // missing.txt. The empty case's "" is not null, so it writes an empty file.
        const QString listing = dir.filePath(c.Listing.isNull() ? u"missing.txt"_s : u"l.txt"_s);
        if (!c.Listing.isNull())
            WriteBytes(listing, c.Listing);
        WriteBytes(dir.filePath(u"out.bin"_s), "old");
        const TRun run = RunProgram({u"image"_s, listing, dir.filePath(u"out.bin"_s)});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(run.Err).contains(c.Message)) << run.Err.toStdString();
        EXPECT_EQ(ReadBytes(dir.filePath(u"out.bin"_s)), "old");
    }
}

TEST(CommandLine, AnEmptyProgramIsWrittenOnlyWhenAskedFor) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"l.txt"_s);
    // An XML-only listing has no program lines: without --allow-empty nothing is written and no
    // output file appears; with it the image is three zero bytes.
    WriteBytes(listing, "<?xml version=\"1.0\"?>\r\n<VAZIREZA/>\r\n");
    const QString out = dir.filePath(u"out.bin"_s);
    TRun run = RunProgram({u"image"_s, listing, out});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_FALSE(QFile::exists(out));
    run = RunProgram({u"image"_s, u"--allow-empty"_s, listing, out});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(ReadBytes(out), QByteArray(3, '\0'));
    // A download refuses before it touches the port.
    run = RunProgram({u"download"_s, listing, u"--port"_s, u"/dev/ttyNoSuchPort"_s});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(run.Err).contains(u"--allow-empty"_s)) << run.Err.toStdString();
}

TEST(CommandLine, AListingWithAByteOrderMarkGivesTheSameImage) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"bom.txt"_s);
    // The UTF-8 byte order mark before the golden listing must not change the image.
    WriteBytes(listing, "\xEF\xBB\xBF" + GoldenListing());
    // "-" writes the image to standard output, for pipes.
    const TRun run = RunProgram({u"image"_s, listing, u"-"_s});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, ReadBytes(DataDir + u"/every_kind.bin"_s));
}

TEST(CommandLine, ImageWritesOnlyRegularFilesOtherThanItsInput) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"l.txt"_s);
    WriteBytes(listing, GoldenListing());
    const QString fifo = dir.filePath(u"pipe"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath(u"link.txt"_s);
    ASSERT_TRUE(QFile::link(listing, link));
    const struct {
        QString Out;
        QString Message;
    } cases[] = {
        {u"/dev/null"_s, u"不是普通文件"_s},
        {fifo, u"不是普通文件"_s},
        {dir.path(), u"不是普通文件"_s},
        {listing, u"就是程序清单文件本身"_s},
        {link, u"就是程序清单文件本身"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Out.toStdString());
        const TRun run = RunProgram({u"image"_s, listing, c.Out});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(run.Err).contains(c.Message)) << run.Err.toStdString();
        EXPECT_EQ(ReadBytes(listing), GoldenListing());
    }
    // /dev/null is still no regular file and the fifo is still a fifo, so the refused runs
    // replaced neither.
    EXPECT_FALSE(QFileInfo(u"/dev/null"_s).isFile());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(CommandLine, ReadsOnlyRegularFilesOfASaneSize) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"pipe.rer"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath(u"huge.rer"_s);
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize makes a 200 MB sparse file, over the 64 MB limit for charts and listings without
        // filling the disk.
        ASSERT_TRUE(file.resize(200 * 1024 * 1024)); // sparse: no disk space
    }
    const struct {
        QStringList Args;
        QString Message;
    } cases[] = {
        {{u"compile"_s, u"/dev/zero"_s}, u"不是普通文件"_s},
        {{u"compile"_s, fifo}, u"不是普通文件"_s}, // no writer: it used to block
        {{u"compile"_s, huge}, u"超过了流程图文件最多 64 MB"_s},
        {{u"image"_s, u"/dev/zero"_s, dir.filePath(u"o.bin"_s)}, u"不是普通文件"_s},
        {{u"image"_s, huge, dir.filePath(u"o.bin"_s)}, u"超过了程序清单文件最多 64 MB"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        const TRun run = RunProgram(c.Args);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Out.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(run.Err).contains(c.Message)) << run.Err.toStdString();
    }
}

TEST(CommandLine, CompileOfADamagedChartWarnsOnStderr) {
    QTemporaryDir dir;
    const QByteArray chart = ReadBytes(DataDir + u"/every_kind.rer"_s);
    const QString cut = dir.filePath(u"cut.rer"_s);
    // Half the chart is cut off, so the XML ends early; compile still exits 0, prints a listing
    // that starts with its header and warns on stderr.
    WriteBytes(cut, chart.left(chart.size() / 2));
    const TRun run = RunProgram({u"compile"_s, cut});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Out.startsWith("10 REM \"DEDEVAV\"\r\n"));
    EXPECT_TRUE(QString::fromUtf8(run.Err).contains(u"文件不完整，可能已损坏"_s))
        << run.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.Err).contains(u"文件在中途就结束了"_s));
}

TEST(CommandLine, ImageToAFullDiskKeepsTheOldImage) {
    TSmallDisk disk;
    // The test is skipped with TSmallDisk's reason when its small disk could not be mounted.
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Why.toStdString();
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"l.txt"_s);
    WriteBytes(listing, GoldenListing());
    const QString out = disk.FilePath(u"out.bin"_s);
    WriteBytes(out, "old image");
    disk.Fill();
    const TRun run = RunProgram({u"image"_s, listing, out});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(run.Err).startsWith(u"磁盘已满"_s)) << run.Err.toStdString();
    EXPECT_EQ(ReadBytes(out), "old image");
    // Only out.bin is left on the disk, so the failed write leaves no other file behind.
    EXPECT_EQ(disk.Names(), QStringList{u"out.bin"_s});
}

TEST(CommandLine, AKilledImageWriteLeavesTheOldOrTheNewImage) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"l.txt"_s);
    WriteBytes(listing, GoldenListing());
    const QByteArray image = ReadBytes(DataDir + u"/every_kind.bin"_s);
    const QString out = dir.filePath(u"out.bin"_s);
    // The old file is 70000 bytes, so it can never be mistaken for the new image.
    const QByteArray old(70000, 'O');
    WriteBytes(out, old);
    // A fixed seed makes the 200 kill delays of 0 to 40 ms the same on every run.
    std::mt19937 random(1211);
    std::uniform_int_distribution<int> delay(0, 40);
    int seenOld = 0;
    int seenNew = 0;
    for (int i = 0; i < 200; ++i) {
        QProcess process;
        process.start(QStringLiteral(DD_PROGRAM), {u"image"_s, listing, out});
        ASSERT_TRUE(process.waitForStarted());
        QThread::msleep(delay(random));
        SignalProcess(process, SIGKILL);
        ASSERT_TRUE(process.waitForFinished(30000));
        const QByteArray now = ReadBytes(out);
        // After each SIGKILL the output must be exactly the old bytes or exactly the new image,
        // never a mixture or a partial file.
        ASSERT_TRUE(now == old || now == image) << "kill " << i << " left " << now.size();
        if (now == old) {
            ++seenOld;
        } else {
            ++seenNew;
            // Once the new image is seen, the old bytes are written back so later kills can again
            // land before or during the write.
            WriteBytes(out, old);
        }
    }
    std::printf("old or new every time: %d x old, %d x new\n", seenOld, seenNew);
}

TEST(CommandLine, HelpVersionAndBadArguments) {
    const struct {
        QStringList Args;
        int ExitCode;
        QByteArray Out; // prefix of stdout
        QString Err;    // part of stderr
    } cases[] = {
        {{u"--help"_s}, 0, "用法", {}},
        {{u"-h"_s}, 0, "用法", {}},
        {{u"--version"_s}, 0, "dedevav-flow 1.0.0\n", {}},
        {{u"--frobnicate"_s}, 2, {}, u"未知选项“--frobnicate”"_s},
        {{u"compile"_s}, 2, {}, u"用法"_s},
        {{u"compile"_s, u"a.rer"_s, u"b.rer"_s}, 2, {}, u"compile 的参数多了一个：“b.rer”"_s},
        {{u"image"_s, u"a.txt"_s, u"b.bin"_s, u"c"_s}, 2, {}, u"image 的参数多了一个：“c”"_s},
        {{u"image"_s, u"a.txt"_s}, 2, {}, u"用法"_s},
        {{u"download"_s, u"a.txt"_s}, 2, {}, u"--port"_s},
        {{u"download"_s, u"a.txt"_s, u"--port"_s}, 2, {}, u"--port"_s},
        {{u"compile"_s, u"--port"_s, u"1"_s, u"a.rer"_s}, 2, {}, u"未知选项“--port”"_s},
        {{u"download"_s, u"a.txt"_s, u"--port"_s, u"3"_s, u"--port=3"_s}, 2, {},
         u"串口“3”指定了两次"_s},
        {{u"download"_s, u"a.txt"_s, u"--port="_s}, 2, {}, u"--port 后面缺少串口"_s},
        {{u"compile"_s, u"a.rer"_s, u"--progress"_s}, 2, {}, u"未知选项“--progress”"_s},
        {{u"ports"_s, u"x"_s}, 2, {}, u"ports 的参数多了一个：“x”"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        const TRun run = RunProgram(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_TRUE(run.Out.startsWith(c.Out)) << run.Out.toStdString();
        if (c.Err.isEmpty())
            EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
        else
            EXPECT_TRUE(QString::fromUtf8(run.Err).contains(c.Err)) << run.Err.toStdString();
    }
}

// A wait for the robot's answers that is not taken is said, not ignored;
// a port name that is neither a number nor a device path is named with what
// is accepted.
TEST(CommandLine, DownloadSaysWhatItDoesNotTake) {
    QTemporaryDir dir;
    WriteBytes(dir.filePath(u"l.txt"_s), GoldenListing());
    const QByteArray saved = qgetenv("DEDEVAV_ANSWER_WAIT_MS");
    // Each value is refused: not a number, above 60000, below 100, not an integer, empty. The
    // message says the wait stays 100 ms, and COM1 is rejected with the accepted forms.
    for (const char* wait : {"abc", "60001", "99", "1e3", ""}) {
        SCOPED_TRACE(wait);
        qputenv("DEDEVAV_ANSWER_WAIT_MS", wait);
        const TRun run = RunProgram({u"download"_s, u"l.txt"_s, u"--port"_s, u"COM1"_s}, dir.path());
        EXPECT_EQ(run.ExitCode, 1);
        const QString err = QString::fromUtf8(run.Err);
        EXPECT_TRUE(err.contains(u"环境变量 DEDEVAV_ANSWER_WAIT_MS 的值“%1”无效：应为 100 到 60000 的整数"
                                 u"（毫秒）。每次等待机器人应答仍为 100 毫秒。"_s.arg(QString::fromLatin1(wait))))
            << run.Err.toStdString();
        EXPECT_TRUE(err.contains(u"“COM1”不是这里能用的串口名：请给出串口号 1 到 8（COM1 写作 1），"
                                 u"或设备的完整路径"_s))
            << run.Err.toStdString();
        EXPECT_FALSE(err.contains(u"串口号 0"_s)) << run.Err.toStdString();
    }
    // 250 is in range, so these runs say nothing about the variable and only the port names are
    // refused.
    qputenv("DEDEVAV_ANSWER_WAIT_MS", "250");
    for (const QString& port : {u"ttyUSB0"_s, u"99999999999"_s, u"dev/ttyS0"_s}) {
        const TRun run = RunProgram({u"download"_s, u"l.txt"_s, u"--port"_s, port}, dir.path());
        EXPECT_EQ(run.ExitCode, 1);
        const QString err = QString::fromUtf8(run.Err);
        EXPECT_TRUE(err.contains(u"“%1”不是这里能用的串口名"_s.arg(port))) << run.Err.toStdString();
        EXPECT_FALSE(err.contains(u"DEDEVAV_ANSWER_WAIT_MS"_s)) << run.Err.toStdString();
    }
    // The variable is put back as it was so later tests see the same environment.
    if (saved.isNull())
        qunsetenv("DEDEVAV_ANSWER_WAIT_MS");
    else
        qputenv("DEDEVAV_ANSWER_WAIT_MS", saved);
}

TEST(CommandLine, ExportChartWritesPicturesWithoutADisplay) {
    QTemporaryDir dir;
    const QString chart = DataDir + u"/every_kind.rer"_s;
    QSize one;
    // a.png must come before b.png: it sets one, the size b.png must double at scale 2.
    for (const auto& [name, extra] : std::vector<std::pair<QString, QStringList>>{
             {u"a.png"_s, {}}, {u"b.png"_s, {u"--scale"_s, u"2"_s}}, {u"c.svg"_s, {}},
             {u"d.pdf"_s, {u"--listing"_s}}, {u"p.pdf"_s, {}},
             {u"q.pdf"_s, {u"--page-background"_s}}}) {
        SCOPED_TRACE(name.toStdString());
        const TRun run = RunProgram(QStringList{u"export-chart"_s, chart, dir.filePath(name)} + extra);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QByteArray bytes = ReadBytes(dir.filePath(name));
        if (name == u"a.png"_s)
            one = QImage::fromData(bytes, "PNG").size();
        else if (name == u"b.png"_s)
            EXPECT_EQ(QImage::fromData(bytes, "PNG").size(), one * 2);
        else if (name == u"c.svg"_s)
            EXPECT_TRUE(QString::fromUtf8(bytes).contains(u"发光二极管"_s));
        else
            EXPECT_TRUE(bytes.startsWith("%PDF"));
    }
    // The golden chart exports taller than wide.
    EXPECT_GT(one.height(), one.width());
    // Pages are a worksheet unless asked for the background and the spots,
    // which take their own drawing.
    EXPECT_GT(ReadBytes(dir.filePath(u"q.pdf"_s)).size(), ReadBytes(dir.filePath(u"p.pdf"_s)).size());
    // Wrong extensions and scales are usage errors; a missing chart a failure
    // that writes nothing.
    EXPECT_EQ(RunProgram({u"export-chart"_s, chart, dir.filePath(u"e.bmp"_s)}).ExitCode, 2);
    EXPECT_EQ(RunProgram({u"export-chart"_s, chart, dir.filePath(u"e.png"_s), u"--scale=3"_s}).ExitCode, 2);
    EXPECT_EQ(RunProgram({u"export-chart"_s, chart}).ExitCode, 2);
    const TRun missing = RunProgram({u"export-chart"_s, dir.filePath(u"none.rer"_s), dir.filePath(u"e.png"_s)});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"e.png"_s)));
}

TEST(CommandLine, PortsListsOnePortALineWithItsDescription) {
    const TRun run = RunProgram({u"ports"_s});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.isEmpty());
    // Which ports a machine has is its own affair; the form is fixed.
    for (const QByteArray& line : run.Out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        ASSERT_EQ(fields.size(), 2) << line.toStdString();
        EXPECT_FALSE(fields[0].isEmpty());
        EXPECT_TRUE(QString::fromUtf8(fields[1]).contains(u"串口"_s)) << line.toStdString();
    }
    EXPECT_TRUE(run.Out.isEmpty() || run.Out.endsWith('\n'));
}

} // namespace
