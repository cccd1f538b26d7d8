// The decompile command: a listing file becomes a chart file, with the file
// checks of image and its exit codes (0 written, warnings on stderr; 1
// refused, the output left alone; 2 bad arguments).

#include "tests/cli/ProgramRun.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A compiled listing comes back as a chart that compiles to the same bytes.
TEST(CommandLineDecompile, AListingBecomesAChartThatCompilesToIt) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"every_kind.txt"_s);
    WriteBytes(listing, GoldenListing());
    const QString chart = dir.filePath(u"every_kind.rer"_s);
    TRun run = RunProgram({u"decompile"_s, listing, chart});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty() && run.Err.isEmpty()) << run.Err.toStdString();
    run = RunProgram({u"compile"_s, chart});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, GoldenListing());
}

// Lines that are no program lines are named on stderr and the chart is
// written all the same.
TEST(CommandLineDecompile, LinesThatAreNoProgramLinesAreWarnings) {
    QTemporaryDir dir;
    const QString listing = dir.filePath(u"hand.txt"_s);
    WriteBytes(listing, "5 REM \"a=1\"\r\nhello\r\n7 rem \"FD 1\"\r\n9 REM \"if a=1 then goto 5\"\r\n");
    const QString chart = dir.filePath(u"hand.rer"_s);
    TRun run = RunProgram({u"decompile"_s, listing, chart});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QString err = QString::fromUtf8(run.Err);
    EXPECT_TRUE(err.contains(u"第2、3行"_s) && err.contains(u"警告"_s)) << run.Err.toStdString();
    run = RunProgram({u"compile"_s, chart});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, "10 REM \"DEDEVAV\"\r\n20 REM \"REM L5\"\r\n30 REM \"a=1\"\r\n"
                       "40 REM \"IF a=1 THEN 20\"\r\n");
}

// A listing without a program line, one that cannot be read, and an output
// that is the input or no regular file are refused with exit 1, and nothing
// is written.
TEST(CommandLineDecompile, RefusalsLeaveEveryFileAlone) {
    QTemporaryDir dir;
    const QString good = dir.filePath(u"good.txt"_s);
    WriteBytes(good, GoldenListing());
    const QString noProgram = dir.filePath(u"remarks.txt"_s);
    WriteBytes(noProgram, "10 REM \"REM only a remark\"\r\nsome text\r\n");
    const QString empty = dir.filePath(u"empty.txt"_s);
    WriteBytes(empty, "");
    const QString fifo = dir.filePath(u"pipe"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath(u"link.txt"_s);
    ASSERT_TRUE(QFile::link(good, link));
    const QString out = dir.filePath(u"out.rer"_s);
    const struct {
        QString Listing;
        QString Out;
        QString Message;
    } cases[] = {
        {noProgram, out, u"没有程序行"_s},
        {empty, out, u"没有程序行"_s},
        {dir.filePath(u"missing.txt"_s), out, u"missing.txt"_s},
        {fifo, out, u"不是普通文件"_s},
        {good, good, u"就是程序清单文件本身"_s},
        {good, link, u"就是程序清单文件本身"_s},
        {good, u"/dev/null"_s, u"不是普通文件"_s},
        {good, fifo, u"不是普通文件"_s},
        {good, dir.path(), u"不是普通文件"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.Listing + u" → "_s + c.Out).toStdString());
        WriteBytes(out, "old");
        const TRun run = RunProgram({u"decompile"_s, c.Listing, c.Out});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(run.Err).contains(c.Message)) << run.Err.toStdString();
        EXPECT_EQ(ReadBytes(out), "old");
        EXPECT_EQ(ReadBytes(good), GoldenListing());
    }
    EXPECT_FALSE(QFileInfo(u"/dev/null"_s).isFile());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(CommandLineDecompile, BadArgumentsExitWithTwo) {
    const struct {
        QStringList Args;
        QString Err;
    } cases[] = {
        {{u"decompile"_s}, u"decompile 需要一个程序清单文件和一个流程图文件"_s},
        {{u"decompile"_s, u"a.txt"_s}, u"decompile 需要一个程序清单文件和一个流程图文件"_s},
        {{u"decompile"_s, u"a.txt"_s, u"b.rer"_s, u"c"_s}, u"decompile 的参数多了一个：“c”"_s},
        {{u"decompile"_s, u"--allow-empty"_s, u"a.txt"_s, u"b.rer"_s}, u"未知选项“--allow-empty”"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        const TRun run = RunProgram(c.Args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(QString::fromUtf8(run.Err).contains(c.Err)) << run.Err.toStdString();
    }
    const TRun help = RunProgram({u"--help"_s});
    EXPECT_TRUE(QString::fromUtf8(help.Out).contains(u"dedevav-flow decompile 清单.txt 图表.rer"_s));
}

} // namespace
