#include "app/CommandLine.h"

#include "chart/ChartExport.h"
#include "app/ProblemText.h"
#include "app/CommandLineGrade.h"
#include "app/CommandLineSimulate.h"
#include "blocks/BlockCatalogue.h"
#include "codegen/CompileProgram.h"
#include "codegen/Decompile.h"
#include "document/FlowchartFile.h"
#include "document/ListingFile.h"
#include "document/ChartFileText.h"
#include "download/DownloadError.h"
#include "download/DownloadSession.h"
#include "download/ProgramImage.h"
#include "download/SerialBackend.h"
#include "download/SerialPorts.h"
#include "download/TransferText.h"
#include "errors/ErrorReport.h"
#include "files/UserFile.h"
#include "program/Program.h"
#include "sim/SimListing.h"
#include "xml/SimpleXML.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

QString UsageText() {
    return u"用法：\n"
           u"  dedevav-flow [图表.rer]                    打开编辑器（可同时打开一个图表）\n"
           u"  dedevav-flow compile 图表.rer              编译图表，把程序清单（GBK，CR LF "
           u"换行）写到标准输出；发现的问题写到标准错误\n"
           u"  dedevav-flow check 图表.rer                检查图表中的问题（跳转到没有定义的标号、"
           u"没有结束的循环等），每个问题一行；有错误时退出码为 1\n"
           u"  dedevav-flow image 清单.txt 映像.bin       由程序清单生成机器人的程序映像文件"
           u"（映像文件为 - 时写到标准输出）\n"
           u"  dedevav-flow decompile 清单.txt 图表.rer   由程序清单生成流程图（标号行成为标号，"
           u"跳转和调用指向标号和子程序）；\n"
           u"                                             不是程序行的行写到标准错误\n"
           u"  dedevav-flow download 清单.txt --port 端口 [--port 端口 …] [--progress]\n"
           u"                                             把程序清单下载到机器人；"
           u"端口为 1 到 8（COM1 到 COM8）或设备路径，如 %1；\n"
           u"                                             "
           u"给出几个 --port 时同时下载到几台机器人，每个端口一行结果；\n"
           u"                                             "
           u"--progress 在标准错误上显示进度\n"
           u"  dedevav-flow ports                         列出本机现有的串口，每行“设备路径<TAB>说明”\n"
           u"  dedevav-flow export-chart 图表.rer 图片.(png|svg|pdf) [--scale 2] [--listing]"
           u" [--page-background]\n"
           u"                                             把整个流程图导出为图片（不需要显示器）；\n"
           u"                                             --scale 2 导出两倍大小的 PNG；"
           u"--listing 在 PDF 中附带程序清单；\n"
           u"                                             "
           u"--page-background PDF 页面带背景和小方块（默认只有图块和连线）\n"
           u"  image 和 download 不接受没有程序行的清单（下载它会清除机器人中的程序）；"
           u"确实要清除时加上 --allow-empty\n"
           u"  dedevav-flow simulate 清单.txt [--until-ms 毫秒] [--max-steps 条数] "
           u"[--set 名称=值]… [--scene 场景.json] [--trace]\n"
           u"                          [--break 行号[:次数]]… [--record 记录.csv]\n"
           u"                                             在虚拟机器人上运行程序清单，"
           u"最后一行输出 JSON 结果；\n"
           u"                                             --trace 每条语句输出一行“时间 行号 语句”；"
           u"\n"
           u"                                             默认运行到机器人时间 %2 毫秒或 %3 条语句为止"
           u"（死循环也会结束）；\n"
           u"                                             --set 设置传感器和端口输入（PC0=1、ADC3=120、"
           u"PINB=7）\n"
           u"                                             或模拟设置（time_unit_ms=10、drive_speed=200、"
           u"statement_ms=1、\n"
           u"                                             wheel_base_mm=120、full_speed_mm_s=133.52、"
           u"tempo_bpm=120、speech_ms=1000）；\n"
           u"                                             --scene 在场景中运行（墙、地面、灯光，"
           u"传感器自己读数），结果加上 bumps 和 zones；\n"
           u"                                             --break 30:3 在第 30 行的语句第 3 次开始之前停下"
           u"（ended 为 break）；\n"
           u"                                             --record 把每条语句开始时的时间、行号、位置、"
           u"变量和输入写成 CSV 文件\n"
           u"  dedevav-flow grade 任务.json 路径… [--csv 表格.csv]\n"
           u"                                             按任务的目标给每个图表（.rer）或程序清单"
           u"（.txt）评分，路径也可以是文件夹\n"
           u"                                             （其中的 .rer 和 .txt 文件，按名称排序）；"
           u"每个文件一行：“路径: 通过”、\n"
           u"                                             “路径: 未通过：原因”或“路径: 无法运行：原因”；"
           u"--csv 另写一个 UTF-8 表格；\n"
           u"                                             全部通过时退出码为 0，有未通过的为 1，"
           u"任务文件不能使用时为 2\n"
           u"  dedevav-flow --help                        显示本说明\n"
           u"  dedevav-flow --version                     显示版本\n"_s.arg(SerialDeviceExample())
               .arg(DefaultSimulateUntilMs)
               .arg(DefaultSimulateMaxSteps);
}

void WriteBytes(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Messages and results carry names from charts, listings, arguments and the
// environment: their control characters are shown escaped, so that none
// reaches the terminal as a command. Only the listing itself and the image go
// out as bytes.
void WriteText(std::FILE* stream, const QString& text) {
    WriteBytes(stream, EscapeControlCharacters(text, true));
}

void WriteError(const QString& message) {
    WriteText(stderr, ErrorMessageText(message) + u'\n');
}

// An error raised inside the event loop (the port's reader) is reported the
// way the window reports it, and the command goes on. Commands that paint
// (export-chart) need fonts and a platform (the offscreen one), not the
// toolkit's widgets.
template <class TBase>
class TConsoleApplicationOf : public TBase {
public:
    TConsoleApplicationOf(int& argc, char** argv) : TBase(argc, argv) {
        SetErrorReporter([](const QString& text) { WriteError(text); });
    }
    ~TConsoleApplicationOf() override { SetErrorReporter(nullptr); }
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return TBase::notify(receiver, event);
        } catch (...) {
            ReportCurrentException();
        }
        return false;
    }
};
using TConsoleApplication = TConsoleApplicationOf<QCoreApplication>;
using TPaintingConsoleApplication = TConsoleApplicationOf<QGuiApplication>;

QString AbsolutePath(const QString& argument) {
    return QFileInfo(argument).absoluteFilePath();
}

// The listing file as the download window would hold it: its lines joined
// with LF. An empty listing is refused, as the window's download does nothing,
// and so is one without a program line unless the user asks for it: its
// image would only erase the robot's program.
QString ReadListing(const QString& path, bool allowEmpty) {
    const QString listing = ReadListingFile(path).join(u'\n');
    if (listing.isEmpty())
        throw EDownloadError(
            u"程序清单 %1 是空的，没有可下载的程序。"_s.arg(QDir::toNativeSeparators(path)));
    if (!allowEmpty && TDownloadSession::ProgramLineCount(listing) == 0)
        throw EDownloadError(u"%1：%2如果确实要清除机器人中的程序，请加上 --allow-empty。"_s.arg(
            QDir::toNativeSeparators(path), TDownloadSession::EmptyProgramText()));
    return listing;
}

// The kinds and records of a chart file as the window would open it; a file
// that was not whole is read as far as it goes, with a warning on stderr.
std::vector<std::pair<int, std::string>> ReadChartRecords(const QString& path, TSimpleXML& scratch) {
    TSimpleXML fileDoc;
    const TChartParser parse = [&path](TSimpleXML& doc, std::string_view text) {
        ParseChartText(doc, text, path);
    };
    TLoadedChart chart = LoadChartText(ReadChartFile(path), fileDoc, scratch, parse);
    const QString damage = ChartDamageText(chart.Damage);
    if (!damage.isEmpty())
        WriteText(stderr, u"警告：%1：%2\n"_s.arg(QDir::toNativeSeparators(path), damage));
    return std::move(chart.Program);
}

// The chart compiled as the window compiles it.
TCompiled CompileChart(const QString& path, TSimpleXML& scratch) {
    TProgram program;
    program.Reset(ReadChartRecords(path, scratch));
    return CompileProgram(program, scratch);
}

// One line per problem, FILE as the user named it; whether any is an error.
bool WriteProblems(std::FILE* stream, const QString& shownPath,
                   const std::vector<TProblem>& problems) {
    QString text;
    for (const TProblem& problem : problems)
        text += ProblemLine(shownPath, problem) + u'\n';
    if (!text.isEmpty())
        WriteText(stream, text);
    return ErrorCount(problems) > 0;
}

// The listing and the image are bytes: on Windows a stream in text mode
// would turn each LF into CR LF (the listing's CR LF into CR CR LF, and an
// image's 0x0A bytes into two).
void MakeBinary([[maybe_unused]] std::FILE* stream) {
#ifdef _WIN32
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
#endif
}

int Check(const QString& path, const QString& shownPath) {
    TSimpleXML scratch;
    // The check covers every block that reads, whether or not the listing
    // could be made.
    const TCompiled compiled = CompileChart(path, scratch);
    return WriteProblems(stdout, shownPath, compiled.Problems) ? ExitFailure : ExitSuccess;
}

int Compile(const QString& path, const QString& shownPath) {
    TSimpleXML scratch;
    // The listing is made all the same, as the window opens such a file.
    const TCompiled compiled = CompileChart(path, scratch);
    if (compiled.Failure)
        std::rethrow_exception(compiled.Failure);
    // What the check finds goes beside the listing; it changes neither the
    // listing nor the exit code.
    WriteProblems(stderr, shownPath, compiled.Problems);
    std::string out;
    for (const std::string& line : compiled.Lines)
        out += line + "\r\n";
    MakeBinary(stdout);
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        throw std::runtime_error("无法写出程序清单");
    return ExitSuccess;
}

int Image(const QString& listingPath, const QString& imagePath, bool allowEmpty) {
    const bool toStdout = imagePath == u"-"_s;
    if (!toStdout && IsSameFile(listingPath, WriteTargetOf(imagePath)))
        throw EDownloadError(u"映像文件 %1 就是程序清单文件本身，写入会毁掉清单。请换一个映像文件名。"_s.arg(
            QDir::toNativeSeparators(imagePath)));
    const QString listing = ReadListing(listingPath, allowEmpty);
    const QString skipped = TDownloadSession::SkippedLinesNote(listing);
    if (!skipped.isEmpty())
        WriteText(stderr, skipped + u'\n');
    std::vector<std::uint8_t> image;
    TDownloadSession::BuildListingImage(listing, image);
    if (toStdout) {
        MakeBinary(stdout);
        if (std::fwrite(image.data(), 1, image.size(), stdout) != image.size() ||
            std::fflush(stdout) != 0)
            throw std::runtime_error("无法把程序映像写到标准输出");
        return ExitSuccess;
    }
    WriteUserFile(imagePath,
                  QByteArrayView(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())),
                  u"程序映像文件"_s);
    return ExitSuccess;
}

// The listing's lines as blocks, written as a new chart's file. The same
// checks as image: a listing without a program line has no program to show,
// and the chart may not be written over the listing.
int Decompile(const QString& listingPath, const QString& chartPath) {
    if (IsSameFile(listingPath, WriteTargetOf(chartPath)))
        throw std::runtime_error(
            u"流程图文件 %1 就是程序清单文件本身，写入会毁掉清单。请换一个流程图文件名。"_s
                .arg(QDir::toNativeSeparators(chartPath))
                .toStdString());
    // The file's bytes as they are: its lines go into records as GBK.
    const QByteArray bytes = ReadUserFile(listingPath, ListingFileWhat());
    const std::vector<std::string> lines =
        SplitListingText(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (ProgramLineCount(lines) == 0)
        throw std::runtime_error(u"程序清单 %1 中没有程序行，无法生成流程图。"_s
                                     .arg(QDir::toNativeSeparators(listingPath))
                                     .toStdString());
    TSimpleXML scratch;
    const TDecompiled chart = DecompileListing(lines, scratch);
    if (const QString skipped = SkippedLinesText(chart.SkippedRows); !skipped.isEmpty())
        WriteText(stderr, u"警告：%1：%2\n"_s.arg(QDir::toNativeSeparators(listingPath), skipped));
    TSimpleXML fileDoc;
    const std::string text =
        FileTextOf(fileDoc, scratch, chart.Blocks.size(),
                   [&chart](std::size_t i) -> const std::string& { return chart.Blocks[i].second; });
    // Nothing is written that Open would refuse.
    if (qint64(text.size()) > MaxUserFileSize)
        throw std::runtime_error(u"生成的流程图有 %1 字节，超过了能打开的 %2 MB。"_s
                                     .arg(text.size())
                                     .arg(MaxUserFileSize / (1024 * 1024))
                                     .toStdString());
    WriteUserFile(chartPath, QByteArrayView(text.data(), qsizetype(text.size())), ChartFileWhat());
    return ExitSuccess;
}

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(fileno(stream)) != 0;
#endif
}

// One robot of a download: its port, its session and, once over, its end.
struct TRobotRun {
    QString Port;
    std::unique_ptr<TDownloadSession> Session;
    TTransferProgress Progress;
    TTransferResult Result;
    bool Over = false;
};

// Progress on stderr: on a terminal one bar redrawn in place over all
// robots, elsewhere one line per acknowledged packet.
class TProgressPrinter {
public:
    TProgressPrinter(const std::vector<TRobotRun>& runs, bool enabled)
        : Runs(runs), Enabled(enabled), Terminal(IsTerminal(stderr)) {}

    void Report(const TRobotRun& run) {
        if (!Enabled)
            return;
        if (!Terminal) {
            const QString prefix = Runs.size() > 1 ? run.Port + u": "_s : QString();
            WriteText(stderr, u"%1进度 %2/%3 包，%4/%5 字节\n"_s.arg(prefix)
                                  .arg(run.Progress.PacketsDone)
                                  .arg(run.Progress.PacketsTotal)
                                  .arg(run.Progress.BytesDone)
                                  .arg(run.Progress.BytesTotal));
            return;
        }
        std::size_t done = 0, total = 0, bytes = 0, bytesTotal = 0, over = 0;
        for (const TRobotRun& r : Runs) {
            done += r.Progress.PacketsDone;
            total += r.Progress.PacketsTotal;
            bytes += r.Progress.BytesDone;
            bytesTotal += r.Progress.BytesTotal;
            over += r.Over ? 1 : 0;
        }
        constexpr std::size_t Width = 30;
        const std::size_t filled = total == 0 ? 0 : Width * done / total;
        QString line = u"\r["_s + QString(qsizetype(filled), u'#') +
                       QString(qsizetype(Width - filled), u'-') +
                       u"] %1/%2 包 %3/%4 字节"_s.arg(done).arg(total).arg(bytes).arg(bytesTotal);
        if (Runs.size() > 1)
            line += u"，%1/%2 台结束"_s.arg(over).arg(Runs.size());
        WriteBytes(stderr, line); // its CR redraws the bar; the rest is numbers
        Drawn = true;
    }

    // Ends the redrawn line before the results are printed.
    void Finish() {
        if (Drawn)
            WriteText(stderr, u"\n"_s);
        Drawn = false;
    }

private:
    const std::vector<TRobotRun>& Runs;
    bool Enabled;
    bool Terminal;
    bool Drawn = false;
};

// Downloads the listing to every port at once, one transfer thread each,
// and prints one result per port in the order given.
int Download(const QString& listingPath, const QStringList& ports, bool allowEmpty,
             bool showProgress) {
    const QString listing = ReadListing(listingPath, allowEmpty);
    const QString skipped = TDownloadSession::SkippedLinesNote(listing);
    if (!skipped.isEmpty())
        WriteText(stderr, skipped + u'\n');
    const QByteArray image = TDownloadSession::ListingImage(listing);
    if (const QString note = AnswerWaitNote(); !note.isEmpty())
        WriteText(stderr, u"警告："_s + note + u'\n');

    std::vector<TRobotRun> runs(size_t(ports.size()));
    TProgressPrinter printer(runs, showProgress);
    int running = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        TRobotRun& run = runs[i];
        run.Port = ports[qsizetype(i)];
        run.Progress = InitialProgress(std::size_t(image.size()));
        run.Session = std::make_unique<TDownloadSession>();
        TDownloadSession* session = run.Session.get();
        QObject::connect(session, &TDownloadSession::ProgressChanged,
                         [&run, &printer](const TTransferProgress& progress) {
                             run.Progress = progress;
                             printer.Report(run);
                         });
        QObject::connect(session, &TDownloadSession::Finished, [&run, &running, session] {
            run.Result = session->LastResult();
            run.Progress = run.Result.Progress;
            run.Over = true;
            if (--running == 0)
                QCoreApplication::exit(0);
        });
        try {
            session->OpenPort(run.Port);
            session->SendImage(image);
            ++running;
        } catch (const EDownloadError& e) {
            run.Result.Reason = TTransferReason::CannotOpen;
            run.Result.Progress = run.Progress;
            run.Result.Detail = e.Message().toStdString();
            run.Over = true;
        }
    }
    if (running > 0)
        QCoreApplication::exec();
    printer.Finish();

    bool allSucceeded = true;
    for (const TRobotRun& run : runs) {
        const QString prefix = runs.size() > 1 ? run.Port + u": "_s : QString();
        const QString text =
            prefix + TDownloadSession::CompletionText(run.Result.Code(), int(image.size()));
        if (run.Result.Succeeded()) {
            WriteText(stdout, text + u'\n');
        } else {
            allSucceeded = false;
            WriteText(stderr, text + u'\n' + TransferReasonLine(run.Result) + u'\n');
        }
    }
    return allSucceeded ? ExitSuccess : ExitFailure;
}

// The chart as the window shows it (the explained look), painted into a
// picture file.
int ExportChart(const QString& path, const QString& outPath, double scale, bool withListing,
                bool pageBackground) {
    if (ChartPictureFormatOf(outPath).isEmpty())
        throw EUsageError(u"图片文件“%1”的扩展名应为 .png、.svg 或 .pdf"_s.arg(outPath));
    if (IsSameFile(path, outPath))
        throw std::runtime_error(u"图片文件不能写在图表文件上"_s.toStdString());
    TSimpleXML scratch;
    TOffscreenChart picture(ReadChartRecords(path, scratch));
    TChartPageOptions options;
    options.Title = QFileInfo(path).fileName();
    options.WithBackground = pageBackground;
    if (withListing) {
        TSimpleXML listingScratch;
        options.Listing = ProgramListingLines(picture.Chain.Program(), listingScratch);
    }
    WriteChartPicture(picture.Chart, outPath, scale, options);
    return ExitSuccess;
}

int Ports() {
    for (const TSerialPortEntry& port : PresentSerialPorts())
        WriteBytes(stdout, EscapeControlCharacters(port.Device) + u'\t' +
                               EscapeControlCharacters(port.Description) + u'\n');
    return ExitSuccess;
}

int Run(const QStringList& args) {
    const QString command = args.value(0);
    if (command == u"--help"_s || command == u"-h"_s) {
        if (args.size() > 1)
            throw EUsageError(u"“%1”不需要参数"_s.arg(command));
        WriteText(stdout, UsageText());
        return ExitSuccess;
    }
    if (command == u"--version"_s) {
        if (args.size() > 1)
            throw EUsageError(u"“%1”不需要参数"_s.arg(command));
        WriteText(stdout, u"dedevav-flow "_s + QStringLiteral(DEDEVAV_VERSION) + u'\n');
        return ExitSuccess;
    }
    // The remaining arguments: options with their values, and plain operands.
    QStringList operands;
    QStringList ports;
    bool allowEmpty = false;
    bool showProgress = false;
    bool operandsOnly = false; // after "--"
    double scale = 1;
    bool withListing = false;
    bool pageBackground = false;
    TSimulateOptions simulate;
    TGradeOptions grade;
    // "--name value" or "--name=value"; true when arg is that option.
    const auto optionValue = [&](qsizetype& i, const QString& name, QString& value) {
        const QString& arg = args[i];
        if (arg == name) {
            if (i + 1 >= args.size())
                throw EUsageError(u"%1 后面缺少值"_s.arg(name));
            value = args[++i];
            return true;
        }
        if (arg.startsWith(name + u'=')) {
            value = arg.mid(name.size() + 1);
            return true;
        }
        return false;
    };
    const auto count = [](const QString& name, const QString& value) {
        bool ok = false;
        const qulonglong n = value.toULongLong(&ok);
        if (!ok || n > qulonglong(std::numeric_limits<qint64>::max()))
            throw EUsageError(u"%1 的值“%2”不是非负整数"_s.arg(name, value));
        return n;
    };
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString value;
        if (operandsOnly) {
            operands << arg;
        } else if (arg == u"--"_s) {
            operandsOnly = true;
        } else if (command == u"download"_s &&
                   (arg == u"--port"_s || arg.startsWith(u"--port="_s))) {
            QString port;
            if (arg == u"--port"_s) {
                if (i + 1 >= args.size())
                    throw EUsageError(u"--port 后面缺少串口"_s);
                port = args[++i];
            } else {
                port = arg.mid(7);
            }
            if (port.trimmed().isEmpty())
                throw EUsageError(u"--port 后面缺少串口"_s);
            // One robot, one transfer: a port named twice would garble both.
            if (ports.contains(port))
                throw EUsageError(u"串口“%1”指定了两次"_s.arg(port));
            ports << port;
        } else if (command == u"download"_s && arg == u"--progress"_s) {
            showProgress = true;
        } else if ((command == u"image"_s || command == u"download"_s) &&
                   arg == u"--allow-empty"_s) {
            allowEmpty = true;
        } else if (command == u"export-chart"_s && optionValue(i, u"--scale"_s, value)) {
            if (value != u"1"_s && value != u"2"_s)
                throw EUsageError(u"--scale 的值应为 1 或 2，而不是“%1”"_s.arg(value));
            scale = value.toDouble();
        } else if (command == u"export-chart"_s && arg == u"--listing"_s) {
            withListing = true;
        } else if (command == u"export-chart"_s && arg == u"--page-background"_s) {
            pageBackground = true;
        } else if (command == u"simulate"_s && arg == u"--trace"_s) {
            simulate.Trace = true;
        } else if (command == u"simulate"_s && optionValue(i, u"--until-ms"_s, value)) {
            simulate.UntilMs = qint64(count(u"--until-ms"_s, value));
        } else if (command == u"simulate"_s && optionValue(i, u"--max-steps"_s, value)) {
            simulate.MaxSteps = count(u"--max-steps"_s, value);
        } else if (command == u"simulate"_s && optionValue(i, u"--scene"_s, value)) {
            if (!simulate.ScenePath.isEmpty())
                throw EUsageError(u"--scene 只能给一次"_s);
            simulate.ScenePath = AbsolutePath(value);
        } else if (command == u"simulate"_s && optionValue(i, u"--set"_s, value)) {
            const QString problem = ApplySimulateSet(value, simulate);
            if (!problem.isEmpty())
                throw EUsageError(problem);
        } else if (command == u"simulate"_s && optionValue(i, u"--break"_s, value)) {
            const QString problem = ApplySimulateBreak(value, simulate);
            if (!problem.isEmpty())
                throw EUsageError(problem);
        } else if (command == u"simulate"_s && optionValue(i, u"--record"_s, value)) {
            if (!simulate.RecordPath.isEmpty())
                throw EUsageError(u"--record 只能给一次"_s);
            simulate.RecordPath = AbsolutePath(value);
        } else if (command == u"grade"_s && optionValue(i, u"--csv"_s, value)) {
            if (!grade.CsvPath.isEmpty())
                throw EUsageError(u"--csv 只能给一次"_s);
            if (value.isEmpty())
                throw EUsageError(u"--csv 后面缺少表格文件"_s);
            grade.CsvPath = AbsolutePath(value);
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            throw EUsageError(u"未知选项“%1”"_s.arg(arg));
        } else {
            operands << arg;
        }
    }
    // Too few operands name what is missing, too many the first extra one.
    const auto operandCount = [&](qsizetype wanted, const QString& missing) {
        if (operands.size() < wanted)
            throw EUsageError(missing);
        if (operands.size() > wanted)
            throw EUsageError(u"%1 的参数多了一个：“%2”"_s.arg(command, operands[wanted]));
    };
    if (command == u"compile"_s) {
        operandCount(1, u"compile 需要一个图表文件"_s);
        return Compile(AbsolutePath(operands[0]), operands[0]);
    }
    if (command == u"check"_s) {
        operandCount(1, u"check 需要一个图表文件"_s);
        return Check(AbsolutePath(operands[0]), operands[0]);
    }
    if (command == u"image"_s) {
        operandCount(2, u"image 需要一个程序清单文件和一个映像文件"_s);
        return Image(AbsolutePath(operands[0]),
                     operands[1] == u"-"_s ? operands[1] : AbsolutePath(operands[1]), allowEmpty);
    }
    if (command == u"decompile"_s) {
        operandCount(2, u"decompile 需要一个程序清单文件和一个流程图文件"_s);
        return Decompile(AbsolutePath(operands[0]), AbsolutePath(operands[1]));
    }
    if (command == u"download"_s) {
        operandCount(1, u"download 需要一个程序清单文件"_s);
        if (ports.isEmpty())
            throw EUsageError(u"download 需要用 --port 指定串口"_s);
        return Download(AbsolutePath(operands[0]), ports, allowEmpty, showProgress);
    }
    if (command == u"export-chart"_s) {
        operandCount(2, u"export-chart 需要一个图表文件和一个图片文件"_s);
        return ExportChart(AbsolutePath(operands[0]), AbsolutePath(operands[1]), scale,
                           withListing, pageBackground);
    }
    if (command == u"ports"_s) {
        operandCount(0, QString());
        return Ports();
    }
    if (command == u"simulate"_s) {
        operandCount(1, u"simulate 需要一个程序清单文件"_s);
        simulate.ListingPath = AbsolutePath(operands[0]);
        return RunSimulate(simulate);
    }
    if (command == u"grade"_s) {
        if (operands.size() < 2)
            throw EUsageError(u"grade 需要一个任务文件和至少一个图表、程序清单或文件夹"_s);
        grade.TaskPath = AbsolutePath(operands[0]);
        grade.Paths = operands.mid(1);
        return RunGrade(grade);
    }
    throw EUsageError(u"未知选项“%1”"_s.arg(command));
}

// Single-dash arguments other than -h are left to the toolkit's own options
// (-platform, -style and the like) for the editor.
bool IsCommand(const char* arg) {
    const std::string a(arg);
    return a == "compile" || a == "check" || a == "image" || a == "decompile" || a == "download" ||
           a == "ports" ||
           a == "simulate" || a == "grade" || a == "export-chart" || a == "-h" ||
           (a.size() > 2 && a.starts_with("--"));
}

} // namespace

std::optional<int> RunCommandLine(int argc, char* argv[]) {
    if (argc < 2 || !IsCommand(argv[1]))
        return std::nullopt;
    // Painting needs a platform; the offscreen one needs no display.
    const bool paints = std::string(argv[1]) == "export-chart";
    if (paints)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application;
    if (paints)
        application = std::make_unique<TPaintingConsoleApplication>(argc, argv);
    else
        application = std::make_unique<TConsoleApplication>(argc, argv);
    // From the application, not argv: on Windows argv holds the arguments in
    // the ANSI code page, which cannot spell every file name.
    const QStringList args = QCoreApplication::arguments().mid(1);
    try {
        return Run(args);
    } catch (const EUsageError& e) {
        WriteText(stderr, e.Message + u'\n' + UsageText());
        return ExitUsage;
    } catch (const std::exception& e) {
        WriteError(ExceptionMessageText(e));
        return ExitFailure;
    } catch (...) {
        WriteError(u"未知错误"_s);
        return ExitFailure;
    }
}
