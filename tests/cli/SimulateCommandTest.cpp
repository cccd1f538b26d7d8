// The simulate command as a user runs it: golden traces, end states and
// records of listings written as the compile writes them, the exit codes,
// and a chart compiled and then run.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString DataDir = QStringLiteral(DD_TEST_DATA_DIR);
const QString GoldenDir = DataDir + u"/simulate"_s;

struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

TRun RunProgram(const QStringList& args, const QString& workingDir = GoldenDir) {
    QProcess process;
    process.setWorkingDirectory(workingDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.remove(u"DISPLAY"_s);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(DD_PROGRAM), args);
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The last line of stdout, as JSON.
QJsonObject EndState(const TRun& run) {
    QByteArray out = run.Out;
    EXPECT_TRUE(out.endsWith('\n'));
    out.chop(1);
    const QByteArray last = out.mid(out.lastIndexOf('\n') + 1);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(last, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << last.toStdString();
    return doc.object();
}

// One golden case: NAME.args holds the listing's file name on its first line
// and the arguments on its second; NAME.out is stdout, NAME.err stderr (none:
// nothing on stderr). An argument {record} is a file in a fresh folder, and
// NAME.csv what --record must write there.
std::vector<std::string> GoldenCases() {
    std::vector<std::string> names;
    for (const QString& file : QDir(GoldenDir).entryList({u"*.args"_s}, QDir::Files, QDir::Name))
        names.push_back(file.chopped(5).toStdString());
    return names;
}

class SimulateGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(SimulateGolden, PrintsTheGoldenTraceAndEndState) {
    const QString name = QString::fromStdString(GetParam());
    const QStringList argsFile =
        QString::fromUtf8(ReadBytes(GoldenDir + u'/' + name + u".args"_s)).split(u'\n');
    ASSERT_GE(argsFile.size(), 2);
    QStringList args{u"simulate"_s, argsFile[0]};
    args += argsFile[1].split(u' ', Qt::SkipEmptyParts);
    QTemporaryDir dir;
    const QString recordPath = dir.filePath(u"record.csv"_s);
    args.replaceInStrings(u"{record}"_s, recordPath);
    const TRun run = RunProgram(args);
    EXPECT_EQ(QString::fromUtf8(run.Out),
              QString::fromUtf8(ReadBytes(GoldenDir + u'/' + name + u".out"_s)));
    EXPECT_EQ(QString::fromUtf8(run.Err),
              QString::fromUtf8(ReadBytes(GoldenDir + u'/' + name + u".err"_s)));
    const bool error = EndState(run).value(u"ended"_s).toString() == u"error"_s;
    EXPECT_EQ(run.ExitCode, error ? 1 : 0);
    const QString goldenRecord = GoldenDir + u'/' + name + u".csv"_s;
    EXPECT_EQ(argsFile[1].contains(u"{record}"_s), QFile::exists(goldenRecord));
    if (QFile::exists(goldenRecord)) {
        const QByteArray record = ReadBytes(recordPath);
        EXPECT_EQ(QString::fromUtf8(record), QString::fromUtf8(ReadBytes(goldenRecord)));
        // A row for each statement started, under the header.
        EXPECT_EQ(record.count('\n') - 1, EndState(run).value(u"steps"_s).toInteger());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SimulateGolden, ::testing::ValuesIn(GoldenCases()),
                         [](const auto& info) { return info.param; });

TEST(SimulateCommand, EveryRuntimeErrorCodeHasAGoldenCase) {
    const std::vector<std::string> cases = GoldenCases();
    for (const char* code :
         {"syntax", "undefined_label", "no_such_line", "return_without_gosub", "next_without_for",
          "gosub_too_deep", "division_by_zero", "bad_melody", "bad_sensor"}) {
        EXPECT_NE(std::find(cases.begin(), cases.end(), std::string("err_") + code), cases.end())
            << code;
    }
}

TEST(SimulateCommand, AProgramThatLoopsForEverEndsAtTheDefaultLimit) {
    const TRun run = RunProgram({u"simulate"_s, u"forever.txt"_s});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QJsonObject end = EndState(run);
    EXPECT_EQ(end.value(u"ended"_s).toString(), u"time"_s);
    EXPECT_EQ(end.value(u"time_ms"_s).toInteger(), 600000);
    // Statement time 0: only the statement limit can end it.
    const TRun instant =
        RunProgram({u"simulate"_s, u"forever.txt"_s, u"--set"_s, u"statement_ms=0"_s});
    const QJsonObject steps = EndState(instant);
    EXPECT_EQ(steps.value(u"ended"_s).toString(), u"steps"_s);
    EXPECT_EQ(steps.value(u"steps"_s).toInteger(), 10000000);
}

TEST(SimulateCommand, RunsWhatTheCompileWrites) {
    QTemporaryDir dir;
    const TRun compiled = RunProgram({u"compile"_s, DataDir + u"/every_kind.rer"_s});
    ASSERT_EQ(compiled.ExitCode, 0);
    QFile listing(dir.filePath(u"every_kind.txt"_s));
    ASSERT_TRUE(listing.open(QIODevice::WriteOnly));
    listing.write(compiled.Out);
    listing.close();
    // The chart loops back while PC2 reads 0, and ends when ADC7 is above 512.
    const TRun run = RunProgram(
        {u"simulate"_s, listing.fileName(), u"--set"_s, u"PC2=1"_s, u"--set=ADC7=600"_s});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QJsonObject end = EndState(run);
    EXPECT_EQ(end.value(u"ended"_s).toString(), u"end"_s);
    EXPECT_EQ(end.value(u"vars"_s).toObject().value(u"C"_s).toInt(), 600);
    EXPECT_EQ(end.value(u"notes"_s).toArray().size(), 9); // three notes, three times
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
}

TEST(SimulateCommand, ExitCodesSayWhatWentWrong) {
    struct TCase {
        QStringList Args;
        int ExitCode;
        QString Message;
    };
    const TCase cases[] = {
        {{u"missing.txt"_s}, 1, u"无法打开程序清单文件"_s},
        // A chart is no listing: not one program line.
        {{DataDir + u"/every_kind.rer"_s}, 1, u"没有程序行"_s},
        {{}, 2, u"simulate 需要一个程序清单文件"_s},
        {{u"square.txt"_s, u"gosub.txt"_s}, 2, u"参数多了一个"_s},
        {{u"square.txt"_s, u"--until-ms"_s, u"-5"_s}, 2, u"不是非负整数"_s},
        {{u"square.txt"_s, u"--max-steps"_s}, 2, u"--max-steps 后面缺少值"_s},
        {{u"square.txt"_s, u"--set"_s, u"PC5=1"_s}, 2, u"不认识“PC5”"_s},
        {{u"square.txt"_s, u"--set"_s, u"ADC0=40000"_s}, 2, u"-32768 到 32767"_s},
        {{u"square.txt"_s, u"--set"_s, u"drive_speed=300"_s}, 2, u"应为 0 到 255 的整数"_s},
        {{u"square.txt"_s, u"--set"_s, u"PC0"_s}, 2, u"名称=值"_s},
        // Settings are finite and in range, or refused by name and range.
        {{u"square.txt"_s, u"--set"_s, u"wheel_base_mm=1e-320"_s}, 2,
         u"设置 wheel_base_mm 的值“1e-320”不对：应为 0.1 到 10000 的数"_s},
        {{u"square.txt"_s, u"--set"_s, u"wheel_base_mm=0"_s}, 2, u"0.1 到 10000"_s},
        {{u"square.txt"_s, u"--set"_s, u"full_speed_mm_s=inf"_s}, 2,
         u"设置 full_speed_mm_s 的值“inf”不对：应为 0 到 10000 的数"_s},
        {{u"square.txt"_s, u"--set"_s, u"wheel_base_mm=nan"_s}, 2, u"wheel_base_mm"_s},
        {{u"square.txt"_s, u"--set"_s, u"tempo_bpm=1e3"_s}, 2, u"应为 1 到 1000 的整数"_s},
        {{u"square.txt"_s, u"--port"_s, u"1"_s}, 2, u"未知选项“--port”"_s},
        // A scene that cannot be used names the file and the item; an input
        // its sensors drive cannot be set by hand.
        {{u"square.txt"_s, u"--scene"_s, u"missing.json"_s}, 1, u"场景文件"_s},
        {{u"square.txt"_s, u"--scene"_s, u"bad_scene.json"_s}, 1,
         u"bad_scene.json 不能使用：robot.sensors[0].input"_s},
        {{u"scene_box.txt"_s, u"--scene"_s, u"scene_box.json"_s, u"--set"_s, u"pc0=1"_s}, 2,
         u"--set 不能设置输入 PC0"_s},
        {{u"square.txt"_s, u"--scene"_s, u"scene_box.json"_s, u"--scene=bad_scene.json"_s}, 2,
         u"--scene 只能给一次"_s},
        // A breakpoint names a line that runs, and a count from 1.
        {{u"gosub.txt"_s, u"--break"_s, u"35"_s}, 2, u"--break 35：程序清单中没有第 35 行"_s},
        {{u"gosub.txt"_s, u"--break=20"_s, u"--break"_s, u"60"_s}, 2, u"第 60 行是注释行"_s},
        {{u"gosub.txt"_s, u"--break"_s, u"30:0"_s}, 2, u"--break 的值“30:0”不对"_s},
        {{u"gosub.txt"_s, u"--break"_s, u"30:"_s}, 2, u"“行号:次数”"_s},
        {{u"gosub.txt"_s, u"--break"_s, u"L1"_s}, 2, u"“行号:次数”"_s},
        {{u"gosub.txt"_s, u"--break"_s}, 2, u"--break 后面缺少值"_s},
        // The record never takes the place of the listing or the scene, and
        // a record that cannot be written is a failure, not a result.
        {{u"gosub.txt"_s, u"--record"_s, u"gosub.txt"_s}, 2, u"--record 不能写到"_s},
        {{u"scene_box.txt"_s, u"--scene"_s, u"scene_box.json"_s, u"--record"_s,
          u"scene_box.json"_s},
         2, u"--record 不能写到"_s},
        {{u"gosub.txt"_s, u"--record"_s, u"a.csv"_s, u"--record=b.csv"_s}, 2,
         u"--record 只能给一次"_s},
        {{u"gosub.txt"_s, u"--record"_s, u"no-such-folder/run.csv"_s}, 1, u"记录文件"_s},
    };
    for (const TCase& c : cases) {
        const TRun run = RunProgram(QStringList{u"simulate"_s} + c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Args.join(u' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.Err).contains(c.Message)) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    }
    // Other commands do not take the simulate options.
    EXPECT_EQ(RunProgram({u"compile"_s, u"x.rer"_s, u"--trace"_s}).ExitCode, 2);
    const TRun help = RunProgram({u"--help"_s});
    EXPECT_TRUE(QString::fromUtf8(help.Out).contains(u"simulate 清单.txt"_s));
    EXPECT_TRUE(QString::fromUtf8(help.Out).contains(u"[--break 行号[:次数]]… [--record 记录.csv]"_s));
}

TEST(SimulateCommand, AWalledBoxKeepsABumperProgramInsideAndCountsItsBumps) {
    // The golden case scene_box holds the exact figures; this says what they
    // mean. Sixty seconds of driving 524 mm at a time in a box 670 mm
    // across (for the robot's centre), backing off and turning.
    const TRun run = RunProgram({u"simulate"_s, u"scene_box.txt"_s, u"--scene"_s,
                                 u"scene_box.json"_s, u"--until-ms"_s, u"60000"_s});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QJsonObject end = EndState(run);
    EXPECT_EQ(end.value(u"ended"_s).toString(), u"time"_s);
    EXPECT_EQ(end.value(u"bumps"_s).toInt(), 6);
    // Stopped at the wall, its bumper reads 1.
    EXPECT_EQ(end.value(u"vars"_s).toObject().value(u"A"_s).toInt(), 1);
    // The body (60 mm) stays inside the walls' inner faces (395 mm).
    EXPECT_LE(std::abs(end.value(u"x_mm"_s).toDouble()), 335.1);
    EXPECT_LE(std::abs(end.value(u"y_mm"_s).toDouble()), 335.1);
    const QJsonArray zones = end.value(u"zones"_s).toArray();
    ASSERT_EQ(zones.size(), 2);
    EXPECT_EQ(zones[0].toObject().value(u"name"_s).toString(), u"中间"_s);
    EXPECT_EQ(zones[0].toObject().value(u"first_ms"_s).toInteger(), 0); // it starts there
    EXPECT_EQ(zones[1].toObject().value(u"name"_s).toString(), u"右上角"_s);
    EXPECT_GT(zones[1].toObject().value(u"first_ms"_s).toInteger(), 5000);
    // Without a scene the result keeps its fields as they were.
    const TRun bare = RunProgram({u"simulate"_s, u"square.txt"_s});
    EXPECT_FALSE(EndState(bare).contains(u"bumps"_s));
    EXPECT_FALSE(EndState(bare).contains(u"zones"_s));
}

} // namespace
