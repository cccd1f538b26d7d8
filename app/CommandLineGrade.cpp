#include "app/CommandLineGrade.h"

#include "app/CommandLine.h"
#include "app/ProblemText.h"
#include "codegen/CompileProgram.h"
#include "document/ChartFileText.h"
#include "document/FlowchartFile.h"
#include "document/ListingFile.h"
#include "errors/ErrorReport.h"
#include "files/UserFile.h"
#include "gbk/GbkText.h"
#include "program/Program.h"
#include "sim/SimListing.h"
#include "sim/SimTask.h"
#include "sim/SimWorld.h"
#include "simwindow/SimText.h"
#include "simwindow/TaskFile.h"
#include "xml/SimpleXML.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What a file could not be run for: a message for the pupil's line.
struct EGradeError {
    QString Reason;
};

// One graded file.
struct TGradeRow {
    QString Shown; // the path as the user named it
    enum class TResult { Pass, Fail, Error } Result = TResult::Error;
    bool Ran = false; // the program ran: the figures below are known
    std::size_t GoalsMet = 0;
    std::int64_t TimeMs = 0;
    std::uint32_t Bumps = 0;
    QString Reason;
};

void WriteLine(std::FILE* stream, const QString& text) {
    // Names of pupils' files may hold control characters and line breaks:
    // shown escaped, so that each file keeps its one line.
    const QByteArray bytes = (EscapeControlCharacters(text) + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

bool IsListing(const QString& path) {
    return QFileInfo(path).suffix().compare(u"txt"_s, Qt::CaseInsensitive) == 0;
}

// A listing file's program lines.
std::vector<TSimLine> ListingLines(const QString& path) {
    QByteArray bytes;
    try {
        bytes = ReadUserFile(path, ListingFileWhat());
    } catch (const EUserFileError& e) {
        throw EGradeError{e.Message()};
    }
    std::vector<TSimLine> lines =
        ReadSimListing(SplitListingText(std::string_view(bytes.constData(), size_t(bytes.size()))));
    if (lines.empty())
        throw EGradeError{u"没有程序行，不是程序清单"_s};
    return lines;
}

// A chart compiled as the compile command compiles it; a chart that was not
// whole is not run, as what it would run is not what the pupil made.
std::vector<TSimLine> ChartLines(const QString& path) {
    TCompiled compiled;
    try {
        TSimpleXML fileDoc, scratch;
        const TChartParser parse = [&path](TSimpleXML& doc, std::string_view text) {
            ParseChartText(doc, text, path);
        };
        const TLoadedChart chart = LoadChartText(ReadChartFile(path), fileDoc, scratch, parse);
        if (chart.Damage.Any())
            throw EGradeError{u"流程图文件不完整，可能已损坏（%1），不运行"_s.arg(
                ChartDamageDetails(chart.Damage))};
        TProgram program;
        program.Reset(chart.Program);
        compiled = CompileProgram(program, scratch);
        if (compiled.Failure)
            std::rethrow_exception(compiled.Failure);
    } catch (const EGradeError&) {
        throw;
    } catch (const EUserFileError& e) {
        throw EGradeError{e.Message()};
    } catch (const std::exception& e) {
        throw EGradeError{ExceptionMessageText(e)};
    }
    std::vector<TSimLine> lines = ReadSimListing(compiled.Lines);
    if (lines.empty())
        throw EGradeError{u"图表没有程序行"_s};
    return lines;
}

TGradeRow Grade(const TTask& task, const std::shared_ptr<const TSimWorld>& world,
                const QString& path) {
    TGradeRow row;
    row.Shown = path;
    try {
        std::vector<TSimLine> lines = IsListing(path) ? ListingLines(path) : ChartLines(path);
        const TTaskResult result = RunTask(task, std::move(lines), world);
        row.Ran = true;
        row.GoalsMet = result.GoalsMet;
        row.TimeMs = result.TimeMs;
        row.Bumps = result.Bumps;
        if (result.Fault) {
            // "运行错误：第 30 行“B=12/(A-3)”：除数为零（division-by-zero）"
            row.Reason = u"运行"_s + SimFaultText(result.FaultLineNumber,
                                                   GbkDecode(result.FaultStatement),
                                                   result.Fault->Code);
        } else {
            row.Result = result.Passed ? TGradeRow::TResult::Pass : TGradeRow::TResult::Fail;
            row.Reason = QString::fromStdString(result.Reason);
        }
    } catch (const EGradeError& e) {
        row.Reason = e.Reason;
    } catch (const std::exception& e) {
        // Whatever else stops one file (memory, a file error) is that
        // file's, and the others are still graded.
        row.Ran = false;
        row.Result = TGradeRow::TResult::Error;
        row.Reason = ExceptionMessageText(e);
    }
    return row;
}

QString LineText(const TGradeRow& row) {
    switch (row.Result) {
    case TGradeRow::TResult::Pass:
        return row.Shown + u": 通过"_s;
    case TGradeRow::TResult::Fail:
        return row.Shown + u": 未通过："_s + row.Reason;
    case TGradeRow::TResult::Error:
        break;
    }
    return row.Shown + u": 无法运行："_s + row.Reason;
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
QString CsvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

QByteArray CsvText(const std::vector<TGradeRow>& rows, std::size_t goals) {
    QString text = u"file,result,goals_met,goals,time_ms,bumps,reason\n"_s;
    for (const TGradeRow& row : rows) {
        const char* result = row.Result == TGradeRow::TResult::Pass   ? "pass"
                             : row.Result == TGradeRow::TResult::Fail ? "fail"
                                                                      : "error";
        QStringList fields{CsvField(row.Shown), QString::fromLatin1(result)};
        if (row.Ran)
            fields << QString::number(row.GoalsMet) << QString::number(goals)
                   << QString::number(row.TimeMs) << QString::number(row.Bumps);
        else
            fields << QString() << QString::number(goals) << QString() << QString();
        fields << CsvField(row.Reason);
        text += fields.join(u',') + u'\n';
    }
    return text.toUtf8();
}

} // namespace

QStringList GradeFolderFiles(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString suffix = info.suffix().toLower();
        if (info.isFile() && (suffix == u"rer"_s || suffix == u"txt"_s))
            names << info.fileName();
    }
    // By name, the same on every system and in every locale.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return names;
}

int RunGrade(const TGradeOptions& options) {
    // The files, as the user will read them: a folder's files under the
    // folder's name as given.
    struct TFile {
        QString Path;  // absolute, to keep the table off it
        QString Shown; // as named, or the folder as named and the file's name
    };
    std::vector<TFile> files;
    for (const QString& named : options.Paths) {
        const QFileInfo info(named);
        if (!info.isDir()) {
            files.push_back({info.absoluteFilePath(), named});
            continue;
        }
        const QStringList names = GradeFolderFiles(named);
        if (names.isEmpty())
            WriteLine(stderr, u"警告：文件夹 %1 中没有 .rer 或 .txt 文件"_s.arg(named));
        const QString prefix = named.endsWith(u'/') || named.endsWith(QDir::separator())
                                   ? named
                                   : named + QDir::separator();
        for (const QString& name : names)
            files.push_back({QDir(named).absoluteFilePath(name), prefix + name});
    }
    if (files.empty())
        throw EUsageError(u"grade 没有找到要评分的图表或程序清单"_s);
    if (!options.CsvPath.isEmpty()) {
        const QString target = WriteTargetOf(options.CsvPath);
        if (IsSameFile(options.TaskPath, target))
            throw EUsageError(u"表格文件不能写在任务文件上"_s);
        for (const TFile& file : files) {
            if (IsSameFile(file.Path, target))
                throw EUsageError(u"表格文件不能写在要评分的文件 %1 上"_s.arg(file.Shown));
        }
    }

    QString error;
    const std::optional<TTask> task = ReadTaskFile(options.TaskPath, error);
    if (!task) {
        WriteLine(stderr, error);
        return 2;
    }
    // Nor over the task's scene file.
    if (!options.CsvPath.isEmpty() && !task->ScenePath.empty()) {
        const QString scene = QFileInfo(options.TaskPath)
                                  .absoluteDir()
                                  .absoluteFilePath(QString::fromStdString(task->ScenePath));
        if (IsSameFile(scene, WriteTargetOf(options.CsvPath)))
            throw EUsageError(u"表格文件不能写在任务的场景文件上"_s);
    }
    // One world for the whole class.
    const auto world = std::make_shared<const TSimWorld>(task->Scene);
    std::vector<TGradeRow> rows;
    bool allPassed = true;
    for (const TFile& file : files) {
        // Read by the name as shown, which the working folder resolves as
        // it resolved the argument: the reasons then name the file as the
        // user named it, not by a long absolute path.
        rows.push_back(Grade(*task, world, file.Shown));
        allPassed = allPassed && rows.back().Result == TGradeRow::TResult::Pass;
        WriteLine(stdout, LineText(rows.back()));
    }
    if (!options.CsvPath.isEmpty())
        WriteUserFile(options.CsvPath, CsvText(rows, task->Goals.size()), u"表格文件"_s);
    return allPassed ? 0 : 1;
}
