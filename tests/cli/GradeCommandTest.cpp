// The grade command as a teacher runs it: a class folder of charts and
// listings graded against a task, one line per file, the table, the exit
// codes; and each example task solved by its example chart.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString GradeDir = QStringLiteral(DD_TEST_DATA_DIR) + u"/grade"_s;

struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

TRun RunProgram(const QStringList& args, const QString& workingDir = GradeDir) {
    QProcess process;
    process.setWorkingDirectory(workingDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"DISPLAY"_s);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(DD_PROGRAM), args);
    EXPECT_TRUE(process.waitForFinished(120000)) << args.join(u' ').toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The class folder: a chart that reaches the goal and stops in it, one that
// drives through it into the wall, one that stops short, a listing that
// gets there in a loop, a listing that divides by zero, a letter that is no
// chart, a chart cut short; beside them a note and a subfolder that are not
// graded.
TEST(GradeCommand, GradesAClassFolderOneLineAFile) {
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"结果.csv"_s);
    const TRun run = RunProgram({u"grade"_s, u"task.json"_s, u"class"_s, u"--csv"_s, csv});
    EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
    const QStringList lines = run.Out.split(u'\n');
    ASSERT_EQ(lines.size(), 8) << run.Out.toStdString();
    EXPECT_EQ(lines[0], u"class/alice.rer: 通过"_s);
    EXPECT_EQ(lines[1], u"class/bob.rer: 未通过：碰墙 1 次，最多 0 次"_s);
    EXPECT_EQ(lines[2], u"class/carol.rer: 未通过：没有到达“终点”"_s);
    EXPECT_EQ(lines[3], u"class/dave.txt: 通过"_s);
    EXPECT_EQ(lines[4],
              u"class/erin.txt: 无法运行：运行错误：第 30 行“B=12/(A-0)”：除数为零（division-by-zero）"_s);
    EXPECT_TRUE(lines[5].startsWith(u"class/frank.rer: 无法运行：无法打开流程图文件“class/frank.rer”："_s))
        << lines[5].toStdString();
    EXPECT_EQ(lines[6], u"class/gina.rer: 无法运行：流程图文件不完整，可能已损坏（文件在中途就结束了），不运行"_s);
    EXPECT_EQ(lines[7], QString());

    // The table says the same, with the figures.
    const QStringList rows = QString::fromUtf8(ReadBytes(csv)).split(u'\n');
    ASSERT_EQ(rows.size(), 9) << ReadBytes(csv).toStdString();
    EXPECT_EQ(rows[0], u"file,result,goals_met,goals,time_ms,bumps,reason"_s);
    EXPECT_EQ(rows[1], u"class/alice.rer,pass,3,3,3002,0,"_s);
    EXPECT_EQ(rows[2], u"class/bob.rer,fail,1,3,10002,1,碰墙 1 次，最多 0 次"_s);
    EXPECT_EQ(rows[3], u"class/carol.rer,fail,1,3,2002,0,没有到达“终点”"_s);
    EXPECT_EQ(rows[4], u"class/dave.txt,pass,3,3,3007,0,"_s);
    // It met every goal before it stopped: still no pass.
    EXPECT_EQ(rows[5], u"class/erin.txt,error,3,3,3001,0,"
                       u"运行错误：第 30 行“B=12/(A-0)”：除数为零（division-by-zero）"_s);
    EXPECT_TRUE(rows[6].startsWith(u"class/frank.rer,error,,3,,,"_s)) << rows[6].toStdString();
    EXPECT_EQ(rows[7], u"class/gina.rer,error,,3,,,流程图文件不完整，可能已损坏（文件在中途就结束了），不运行"_s);
    EXPECT_EQ(rows[8], QString());
}

TEST(GradeCommand, ExitsZeroWhenEveryFilePassed) {
    const TRun run = RunProgram({u"grade"_s, u"task.json"_s, u"class/alice.rer"_s,
                                 u"class/dave.txt"_s});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, u"class/alice.rer: 通过\nclass/dave.txt: 通过\n"_s);
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
}

TEST(GradeCommand, QuotesTableFieldsThatNeedIt) {
    QTemporaryDir dir;
    const QString chart = dir.filePath(u"a,\"b\".rer"_s);
    ASSERT_TRUE(QFile::copy(GradeDir + u"/class/carol.rer"_s, chart));
    const QString csv = dir.filePath(u"out.csv"_s);
    const TRun run = RunProgram(
        {u"grade"_s, GradeDir + u"/task.json"_s, u"a,\"b\".rer"_s, u"--csv="_s + csv}, dir.path());
    EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
    EXPECT_EQ(QString::fromUtf8(ReadBytes(csv)).split(u'\n').value(1),
              u"\"a,\"\"b\"\".rer\",fail,1,3,2002,0,没有到达“终点”"_s);
}

TEST(GradeCommand, BadArgumentsAndBadTasksExitTwo) {
    QTemporaryDir empty;
    struct TCase {
        QStringList Args;
        QString Err; // in stderr
    };
    const std::vector<TCase> cases = {
        {{u"grade"_s}, u"grade 需要一个任务文件和至少一个图表、程序清单或文件夹"_s},
        {{u"grade"_s, u"task.json"_s}, u"grade 需要一个任务文件和至少一个图表"_s},
        {{u"grade"_s, u"task.json"_s, u"class"_s, u"--trace"_s}, u"未知选项“--trace”"_s},
        {{u"grade"_s, u"task.json"_s, u"class"_s, u"--csv"_s}, u"--csv 后面缺少值"_s},
        {{u"grade"_s, u"task.json"_s, empty.path()}, u"grade 没有找到要评分的图表或程序清单"_s},
        {{u"grade"_s, u"bad_goal_task.json"_s, u"class"_s},
         u"bad_goal_task.json 不能使用：goals[1]：不认识的目标"_s},
        {{u"grade"_s, u"missing_task.json"_s, u"class"_s}, u"missing_task.json"_s},
        {{u"grade"_s, u"corridor.json"_s, u"class"_s},
         u"corridor.json 不能使用：task：缺少任务版本"_s},
        // The table is never written over what it grades.
        {{u"grade"_s, u"task.json"_s, u"class"_s, u"--csv"_s, u"class/dave.txt"_s},
         u"表格文件不能写在要评分的文件 class/dave.txt 上"_s},
        {{u"grade"_s, u"task.json"_s, u"class"_s, u"--csv"_s, u"task.json"_s},
         u"表格文件不能写在任务文件上"_s},
        {{u"grade"_s, u"task.json"_s, u"class"_s, u"--csv"_s, u"corridor.json"_s},
         u"表格文件不能写在任务的场景文件上"_s},
    };
    const QByteArray taskBefore = ReadBytes(GradeDir + u"/task.json"_s);
    const QByteArray listingBefore = ReadBytes(GradeDir + u"/class/dave.txt"_s);
    const QByteArray sceneBefore = ReadBytes(GradeDir + u"/corridor.json"_s);
    for (const TCase& c : cases) {
        const TRun run = RunProgram(c.Args);
        EXPECT_EQ(run.ExitCode, 2) << c.Args.join(u' ').toStdString();
        EXPECT_TRUE(run.Err.contains(c.Err)) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    }
    EXPECT_EQ(ReadBytes(GradeDir + u"/task.json"_s), taskBefore);
    EXPECT_EQ(ReadBytes(GradeDir + u"/class/dave.txt"_s), listingBefore);
    EXPECT_EQ(ReadBytes(GradeDir + u"/corridor.json"_s), sceneBefore);
}

// Each example task is solved by its chart and not by a program that only
// drives straight ahead.
TEST(GradeCommand, EachExampleTaskIsSolvedByItsChart) {
    struct TCase {
        QString Task;
        QString Straight; // the straight driver's reason
    };
    const std::vector<TCase> cases = {
        {u"drive_to_goal"_s, u"碰墙 1 次，最多 0 次"_s},
        {u"line_end"_s, u"没有到达“尽头”"_s},
        {u"maze"_s, u"没有到达“出口”"_s},
        {u"ring"_s, u"进入了“台下”"_s},
    };
    const QString dir = GradeDir + u"/examples"_s;
    for (const TCase& c : cases) {
        const TRun run = RunProgram(
            {u"grade"_s, c.Task + u".json"_s, c.Task + u".rer"_s, u"drive_straight.txt"_s}, dir);
        EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
        EXPECT_EQ(run.Out, c.Task + u".rer: 通过\ndrive_straight.txt: 未通过："_s + c.Straight +
                               u'\n');
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    }
}

// The example task beside the example scenes, solved by the maze example.
TEST(GradeCommand, TheExampleMazeTaskIsSolvedByTheMazeExample) {
    const QString examples = QStringLiteral(DD_SOURCE_DIR) + u"/docs/examples"_s;
    const TRun run = RunProgram({u"grade"_s, u"tasks/maze.json"_s, u"maze.rer"_s, u"square.rer"_s},
                                examples);
    EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
    EXPECT_EQ(run.Out, u"maze.rer: 通过\nsquare.rer: 未通过：没有到达“终点”\n"_s);
}

TEST(GradeCommand, IsInTheHelp) {
    const TRun help = RunProgram({u"--help"_s});
    EXPECT_TRUE(help.Out.contains(u"grade 任务.json 路径… [--csv 表格.csv]"_s));
}

} // namespace
