#include "app/CommandLine.h"

#include "app/Application.h"
#include "app/ProblemText.h"
#include "app/CommandLineSimulate.h"
#include "blocks/BlockCatalogue.h"
#include "codegen/BuildListing.h"
#include "codegen/ProgramCheck.h"
#include "document/FlowchartFile.h"
#include "document/ListingFile.h"
#include "document/TDocument.h"
#include "download/DownloadError.h"
#include "download/DownloadSession.h"
#include "files/UserFile.h"
#include "program/Program.h"
#include "xml/SimpleXML.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <vector>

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
           u"  dedevav-flow download 清单.txt --port 端口 把程序清单下载到机器人；"
           u"端口为 1 到 8（COM1 到 COM8）或设备路径，如 /dev/ttyUSB0\n"
           u"  image 和 download 不接受没有程序行的清单（下载它会清除机器人中的程序）；"
           u"确实要清除时加上 --allow-empty\n"
           u"  dedevav-flow simulate 清单.txt [--until-ms 毫秒] [--max-steps 条数] "
           u"[--set 名称=值]… [--trace]\n"
           u"                                             在虚拟机器人上运行程序清单，"
           u"最后一行输出 JSON 结果；\n"
           u"                                             --trace 每条语句输出一行“时间 行号 语句”；"
           u"\n"
           u"                                             默认运行到机器人时间 %1 毫秒或 %2 条语句为止"
           u"（死循环也会结束）；\n"
           u"                                             --set 设置传感器和端口输入（PC0=1、ADC3=120、"
           u"PINB=7）\n"
           u"                                             或模拟设置（time_unit_ms=10、drive_speed=200、"
           u"statement_ms=1、\n"
           u"                                             wheel_base_mm=120、full_speed_mm_s=300、"
           u"tempo_bpm=120、speech_ms=1000）\n"
           u"  dedevav-flow --help                        显示本说明\n"
           u"  dedevav-flow --version                     显示版本\n"_s.arg(DefaultSimulateUntilMs)
               .arg(DefaultSimulateMaxSteps);
}

void WriteText(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void WriteError(const QString& message) {
    WriteText(stderr, ErrorMessageText(message) + u'\n');
}

// Thrown for arguments that make no command; the message precedes the usage.
class EUsageError : public std::exception {
public:
    explicit EUsageError(QString message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return "usage"; }
    QString Message;
};

// An error raised inside the event loop (the port's reader) is reported the
// way the window reports it, and the command goes on.
class TConsoleApplication : public QCoreApplication {
public:
    TConsoleApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {
        SetErrorReporter([](const QString& text) { WriteError(text); });
    }
    ~TConsoleApplication() override { SetErrorReporter(nullptr); }
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (...) {
            ReportCurrentException();
        }
        return false;
    }
};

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

// The blocks of a chart file as the window would open it; a file that was not
// whole is read as far as it goes, with a warning on stderr.
std::vector<TListingBlock> ReadChartBlocks(const QString& path, TSimpleXML& scratch) {
    TSimpleXML fileDoc;
    ParseChartText(fileDoc, ReadChartFile(path), path);
    int skipped = 0;
    TProgram program;
    program.Reset(ProgramOfFileTree(fileDoc, scratch, &skipped));
    const QString damage = ChartDamageText(FileDamageOf(fileDoc, skipped));
    if (!damage.isEmpty())
        WriteText(stderr, u"警告：%1：%2\n"_s.arg(QDir::toNativeSeparators(path), damage));
    return ListingBlocksOf(program);
}

// One line per problem, FILE as the user named it; whether any is an error.
bool WriteProblems(std::FILE* stream, const QString& shownPath,
                   const std::vector<TListingBlock>& blocks, TSimpleXML& scratch) {
    const std::vector<TProblem> problems = CheckProgram(blocks, scratch);
    QString text;
    for (const TProblem& problem : problems)
        text += ProblemLine(shownPath, problem) + u'\n';
    if (!text.isEmpty())
        WriteText(stream, text);
    return ErrorCount(problems) > 0;
}

int Check(const QString& path, const QString& shownPath) {
    TSimpleXML scratch;
    const std::vector<TListingBlock> blocks = ReadChartBlocks(path, scratch);
    return WriteProblems(stdout, shownPath, blocks, scratch) ? ExitFailure : ExitSuccess;
}

int Compile(const QString& path, const QString& shownPath) {
    TSimpleXML scratch;
    // The listing is made all the same, as the window opens such a file.
    const std::vector<TListingBlock> blocks = ReadChartBlocks(path, scratch);
    std::vector<std::string> lines;
    BuildListing(blocks, scratch, lines);
    // What the check finds goes beside the listing; it changes neither the
    // listing nor the exit code.
    WriteProblems(stderr, shownPath, blocks, scratch);
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        throw std::runtime_error("无法写出程序清单");
    return ExitSuccess;
}

int Image(const QString& listingPath, const QString& imagePath, bool allowEmpty) {
    const bool toStdout = imagePath == u"-"_s;
    if (!toStdout && IsSameFile(listingPath, WriteTargetOf(imagePath)))
        throw EDownloadError(u"映像文件 %1 就是程序清单文件本身，写入会毁掉清单。请换一个映像文件名。"_s.arg(
            QDir::toNativeSeparators(imagePath)));
    std::vector<std::uint8_t> image;
    TDownloadSession::BuildListingImage(ReadListing(listingPath, allowEmpty), image);
    if (toStdout) {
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

int Download(const QString& listingPath, const QString& port, bool allowEmpty) {
    const QString listing = ReadListing(listingPath, allowEmpty);
    TDownloadSession session;
    int exitCode = ExitFailure;
    QObject::connect(&session, &TDownloadSession::Finished, [&](int result, int imageLength) {
        const QString text = TDownloadSession::CompletionText(result, imageLength);
        WriteText(result == 0 ? stdout : stderr, text + u'\n');
        exitCode = result == 0 ? ExitSuccess : ExitFailure;
        QCoreApplication::exit(exitCode);
    });
    session.OpenPort(port);
    session.DownloadListing(listing);
    if (!session.Downloading())
        throw EDownloadError(u"下载没有开始：临时程序文件已不存在"_s);
    QCoreApplication::exec();
    return exitCode;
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
    QString port;
    bool hasPort = false;
    bool allowEmpty = false;
    bool operandsOnly = false; // after "--"
    TSimulateOptions simulate;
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
            if (hasPort)
                throw EUsageError(u"串口只能指定一次"_s);
            if (arg == u"--port"_s) {
                if (i + 1 >= args.size())
                    throw EUsageError(u"--port 后面缺少串口"_s);
                port = args[++i];
            } else {
                port = arg.mid(7);
            }
            hasPort = true;
        } else if ((command == u"image"_s || command == u"download"_s) &&
                   arg == u"--allow-empty"_s) {
            allowEmpty = true;
        } else if (command == u"simulate"_s && arg == u"--trace"_s) {
            simulate.Trace = true;
        } else if (command == u"simulate"_s && optionValue(i, u"--until-ms"_s, value)) {
            simulate.UntilMs = qint64(count(u"--until-ms"_s, value));
        } else if (command == u"simulate"_s && optionValue(i, u"--max-steps"_s, value)) {
            simulate.MaxSteps = count(u"--max-steps"_s, value);
        } else if (command == u"simulate"_s && optionValue(i, u"--set"_s, value)) {
            const QString problem = ApplySimulateSet(value, simulate);
            if (!problem.isEmpty())
                throw EUsageError(problem);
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
    if (command == u"download"_s) {
        operandCount(1, u"download 需要一个程序清单文件"_s);
        if (!hasPort || port.trimmed().isEmpty())
            throw EUsageError(u"download 需要用 --port 指定串口"_s);
        return Download(AbsolutePath(operands[0]), port, allowEmpty);
    }
    if (command == u"simulate"_s) {
        operandCount(1, u"simulate 需要一个程序清单文件"_s);
        simulate.ListingPath = AbsolutePath(operands[0]);
        return RunSimulate(simulate);
    }
    throw EUsageError(u"未知选项“%1”"_s.arg(command));
}

// Single-dash arguments other than -h are left to the toolkit's own options
// (-platform, -style and the like) for the editor.
bool IsCommand(const char* arg) {
    const std::string a(arg);
    return a == "compile" || a == "check" || a == "image" || a == "download" ||
           a == "simulate" || a == "-h" ||
           (a.size() > 2 && a.starts_with("--"));
}

} // namespace

std::optional<int> RunCommandLine(int argc, char* argv[]) {
    if (argc < 2 || !IsCommand(argv[1]))
        return std::nullopt;
    TConsoleApplication application(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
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
