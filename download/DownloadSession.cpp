/*
 * Turns a chart listing into the robot's program image and sends it over the serial port on a
 * worker thread. The listing is split into lines and encoded to GBK, built into an image written
 * to a temporary file, then read back and compared before it is sent. SendImage clears the receive
 * queue and the port's buffers and starts TSendDataThread with the port, the queue and the image;
 * bytes the port receives on the GUI thread go through Comm1Comm into that queue. The thread's
 * trace, progress and completion are queued back to this object's thread and dropped once
 * SendDataThread is empty, which is how Stop and TransferDone end a transfer.
 */
#include "download/DownloadSession.h"

#include "download/CommControl.h"
#include "download/DownloadError.h"
#include "download/ProgramImage.h"
#include "download/SerialBackend.h"
#include "download/TransferText.h"
#include "download/UDownloadDo.h"
#include "gbk/GbkText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

// Removes the temporary image file however the download command ends.
class TTempFileGuard {
public:
    explicit TTempFileGuard(QString name) : Name(std::move(name)) {}
    // Runs on return and on a throw alike, so no image file is left behind.
    ~TTempFileGuard() { QFile::remove(Name); }
    TTempFileGuard(const TTempFileGuard&) = delete;
    TTempFileGuard& operator=(const TTempFileGuard&) = delete;

private:
    QString Name;
};

QString ImageTooLongText(qulonglong size) {
    return u"程序有 %1 字节，超过了一次最多可下载的 %2 字节，无法下载。"_s.arg(size).arg(
        qulonglong(MaxImageSize));
}

// Each image error kind gets the user's message with its numbers; WriteFailed falls through to the
// message naming the temporary file.
EDownloadError ImageErrorMessage(const EImageError& e, const QString& fileName) {
    switch (e.Kind) {
    case EImageError::TKind::StatementTooLong:
        return EDownloadError(u"第 %1 行的语句有 %2 字节，超过了机器人允许的 %3 字节（含引号），"
                              u"无法下载。请把这一行分成几行。"_s.arg(e.LineNumber)
                                  .arg(qulonglong(e.Size))
                                  .arg(qulonglong(MaxQuotedTextSize)));
    case EImageError::TKind::ImageTooLong:
        return EDownloadError(ImageTooLongText(qulonglong(e.Size)));
    case EImageError::TKind::LineNumberOutOfRange:
        return EDownloadError(u"清单第 %1 行的行号 %2 超出了机器人允许的 0 到 %3，无法下载。"
                              u"请重新编译，或改正这一行的行号。"_s.arg(qulonglong(e.Row))
                                  .arg(e.LineNumber)
                                  .arg(MaxLineNumber));
    case EImageError::TKind::WriteFailed:
        break;
    }
    return EDownloadError(u"无法写入临时程序文件 %1"_s.arg(QDir::toNativeSeparators(fileName)));
}

} // namespace

TDownloadSession::TDownloadSession(QObject* parent) : QObject(parent) {
    // The robot's line settings; the port stays closed.
    Comm1 = new TCommControl(this);
    Comm1->SetSettings(u"115200,n,8,1"_s);
    Comm1->SetHandshaking(0);
    Comm1->SetRThreshold(1);
    Comm1->SetSThreshold(0);
    Comm1->SetInputMode(1);
    Comm1->SetRTSEnable(true);
    Comm1->SetDTREnable(true);
    Comm1->SetOutBufferSize(2048);
    Comm1->SetInBufferSize(2048);
    // Received bytes reach Comm1Comm, which feeds them to the transfer's queue.
    connect(Comm1, &TCommControl::OnComm, this, &TDownloadSession::Comm1Comm);
}

TDownloadSession::~TDownloadSession() {
    // The transfer uses the port and the queue: it must end before they go.
    if (SendDataThread)
        SendDataThread->RequestStop();
    SendDataThread.reset();
}

// A whole number such as "3" or "+3" (after trimming) is a port number, which SetCommPort limits
// to 1..8; anything else must be a device path, and an empty or unknown text is refused with its
// own message. Both the pattern and toInt must accept the text.
void TDownloadSession::OpenPort(const QString& text) {
    const QString name = text.trimmed();
    static const QRegularExpression number(u"^[+-]?\\d+$"_s);
    bool isNumber = false;
    const int port = name.toInt(&isNumber);
    if (number.match(name).hasMatch() && isNumber)
        Comm1->SetCommPort(port);
    else if (IsSerialDevicePath(name))
        Comm1->SetDeviceName(name);
    else if (name.isEmpty())
        throw EDownloadError(u"没有给出串口：请给出串口号 1 到 8（COM1 写作 1），或设备的完整路径（如 %1）"_s.arg(
            SerialDeviceExample()));
    else
        throw EDownloadError(
            u"“%1”不是这里能用的串口名：请给出串口号 1 到 8（COM1 写作 1），或设备的完整路径（如 %2）"_s.arg(
                name, SerialDeviceExample()));
    Comm1->SetPortOpen(true);
}

void TDownloadSession::ClosePort() {
    Comm1->SetPortOpen(false);
}

std::vector<std::string> TDownloadSession::ListingLines(const QString& listing) {
    // Splitting an empty listing still gives one empty line.
    const QStringList texts = listing.split(u'\n');
    std::vector<std::string> lines;
    lines.reserve(size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        qsizetype bad = -1;
        // A pasted CR LF would leave a CR after the closing quote and
        // silently drop the line.
        auto bytes = GbkEncode(texts[i].endsWith(u'\r') ? texts[i].chopped(1) : texts[i], &bad);
        if (!bytes) {
            // The robot would get a different text than the user sees.
            const QString character = texts[i].mid(bad, texts[i].at(bad).isHighSurrogate() ? 2 : 1);
            throw EDownloadError(
                u"第 %1 行含有无法用GBK编码表示的字符“%2”，无法下载。"_s.arg(i + 1).arg(character));
        }
        lines.push_back(std::move(*bytes));
    }
    return lines;
}

void TDownloadSession::BuildListingImage(const QString& listing,
                                         std::vector<std::uint8_t>& buffer) {
    const std::vector<std::string> lines = ListingLines(listing);
    try {
        BuildImageBytes(lines, buffer);
    } catch (const EImageError& e) {
        // This builds only into buffer, so errors carry no file name.
        throw ImageErrorMessage(e, QString());
    }
}

std::size_t TDownloadSession::ProgramLineCount(const QString& listing) {
    return ::ProgramLineCount(ListingLines(listing));
}

QString TDownloadSession::EmptyProgramText() {
    return u"程序清单中没有一行是程序行（程序行的样子是：行号 REM \"语句\"），"
           u"下载它只会清除机器人中原有的程序。"_s;
}

QString TDownloadSession::SkippedLinesNote(const QString& listing) {
    return SkippedLinesText(SkippedLineRows(ListingLines(listing)));
}

QByteArray TDownloadSession::ListingImage(const QString& listing) {
    const std::vector<std::string> lines = ListingLines(listing);
    const QString fileName = NewTempFileName();
    // Declared before the build so the file goes away whether the build, the read-back or the
    // comparison throws.
    const TTempFileGuard removeFile(fileName);
    std::vector<std::uint8_t> image;
    try {
        BuildImage(lines, QFileInfo(fileName).filesystemFilePath(), image);
    } catch (const EImageError& e) {
        throw ImageErrorMessage(e, fileName);
    }
    // The image travels through a temporary file; one that a full disk or
    // another program cut short must not reach the robot.
    QByteArray bytes = ReadImageFile(fileName);
    // The bytes read back must equal the image built in memory byte for byte; a shorter or
    // different file is refused.
    if (QByteArrayView(bytes) !=
        QByteArrayView(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())))
        throw EDownloadError(u"临时程序文件 %1 的内容不完整（磁盘可能已满），没有下载。"
                             u"请腾出临时文件夹所在磁盘的空间后再试。"_s.arg(
                                 QDir::toNativeSeparators(fileName)));
    return bytes;
}

void TDownloadSession::DownloadListing(const QString& listing) {
    if (Downloading())
        return;
    // Ignored while a transfer runs; encoding and image errors throw before anything is sent.
    SendImage(ListingImage(listing));
}

QByteArray TDownloadSession::ReadImageFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDownloadError(u"无法读取程序文件 %1：%2"_s.arg(QDir::toNativeSeparators(fileName),
                                                              file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll itself does not throw, so a read error is looked for afterwards.
    if (file.error() != QFileDevice::NoError)
        throw EDownloadError(u"无法读取程序文件 %1：%2"_s.arg(QDir::toNativeSeparators(fileName),
                                                              file.errorString()));
    // The size limit holds for any file, also one given to SendImageFile.
    if (qulonglong(bytes.size()) > MaxImageSize)
        throw EDownloadError(ImageTooLongText(qulonglong(bytes.size())));
    return bytes;
}

void TDownloadSession::SendImageFile(const QString& fileName) {
    // A missing file or a running transfer makes this do nothing, without an error.
    if (Downloading() || !QFile::exists(fileName))
        return;
    SendImage(ReadImageFile(fileName));
}

void TDownloadSession::SendImage(const QByteArray& bytes) {
    if (Downloading())
        return;
    // Stale bytes from an earlier exchange must not be taken as the robot's answers.
    // SetInBufferCount throws on a closed or hung-up port, before Result changes or a thread
    // starts.
    ReceiveQueue.Clear();
    Comm1->SetInBufferCount(0);
    Comm1->SetOutBufferCount(0);
    // Reported with Finished and used by CompletionText.
    ImageLength = std::int32_t(bytes.size());
    std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    // Reset before the thread starts so no result or progress of an earlier transfer shows.
    Result = TTransferResult{};
    Result.Progress = InitialProgress(std::size_t(bytes.size()));
    // The transfer reads the wait when it starts; a value it refused is
    // said first in the trace.
    if (const QString note = AnswerWaitNote(); !note.isEmpty())
        emit TraceLine(note);
    // Every report is queued to this thread; what arrives after Stop()
    // finds no transfer and is dropped.
    SendDataThread = std::make_unique<TSendDataThread>(
        *Comm1, ReceiveQueue, std::move(image),
        [this](const std::string& line) {
            // The line is turned into a QString on the worker thread and emitted on this one.
            QMetaObject::invokeMethod(
                this,
                [this, text = QString::fromStdString(line)] {
                    if (SendDataThread)
                        emit TraceLine(text);
                },
                Qt::QueuedConnection);
        },
        [this](const TTransferResult& result) {
            // TransferDone makes its own check for a stopped transfer.
            QMetaObject::invokeMethod(
                this, [this, result] { TransferDone(result); }, Qt::QueuedConnection);
        },
        [this](const TTransferProgress& progress) {
            QMetaObject::invokeMethod(
                this,
                [this, progress] {
                    if (SendDataThread)
                        emit ProgressChanged(progress);
                },
                Qt::QueuedConnection);
        });
}

void TDownloadSession::RequestStop() {
    // Only asks the thread to stop and keeps SendDataThread, so its completion still reaches
    // TransferDone and Finished.
    if (SendDataThread)
        SendDataThread->RequestStop();
}

void TDownloadSession::Stop() {
    // Unlike RequestStop, ends the transfer with no Finished signal.
    if (!SendDataThread)
        return;
    SendDataThread->RequestStop();
    SendDataThread.reset();
    // The thread's last reports and its completion are queued by now;
    // delivered here, they find no transfer and are dropped, so they cannot
    // be taken for those of a later one.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TDownloadSession::Comm1Comm() {
    // Only received bytes go to the queue; a hang-up event is not handled here.
    if (Comm1->CommEvent() != TCommControl::CommEvReceive)
        return;
    // A closed port reports 0, so nothing is read from it.
    if (Comm1->InBufferCount() <= 0)
        return;
    const QByteArray bytes = Comm1->Input();
    ReceiveQueue.QueueBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

void TDownloadSession::TransferDone(const TTransferResult& result) {
    if (!SendDataThread)
        return; // stopped
    // The thread has posted this as its last act; joining is immediate.
    SendDataThread.reset();
    Result = result;
    emit Finished(Result.Code(), ImageLength);
}

QString TDownloadSession::CompletionText(int result, int imageLength) {
    // Result 0 is success: (0, 1500) gives "1500字节数据发送成功"; any other result gives the failure
    // text.
    return QString::number(imageLength) +
           (result == 0 ? u"字节数据发送成功"_s : u"字节数据发送失败"_s);
}

QString TDownloadSession::NewTempFileName() {
    // QTemporaryFile fills in the XXXXXX with a unique name in the temporary folder.
    QTemporaryFile file(QDir::tempPath() + u"/qxrXXXXXX"_s);
    // The file must outlive close; the caller removes it, as ListingImage does with
    // TTempFileGuard.
    file.setAutoRemove(false);
    if (!file.open())
        throw EDownloadError(u"无法在临时文件夹 %1 中建立文件：%2"_s.arg(
            QDir::toNativeSeparators(QDir::tempPath()), file.errorString()));
    const QString name = file.fileName();
    file.close();
    return name;
}
