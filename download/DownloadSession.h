#pragma once

// One robot line and the downloads over it, without a window: the port with
// the robot's settings, the receive queue and the running transfer. The
// download window and the command line both drive one; it stops and joins a
// running transfer before the port and the queue go away.

#include "download/ReceiveQueue.h"
#include "download/TransferResult.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCommControl;
class TSendDataThread;

class TDownloadSession : public QObject {
    Q_OBJECT
public:
    explicit TDownloadSession(QObject* parent = nullptr);
    ~TDownloadSession() override;

    TCommControl* Port() const { return Comm1; }

    // "1" to "8" (any integer; out of range is refused by the port), or a
    // device path. Throws EDownloadError when it cannot be opened, naming a
    // path that is no serial device as such, and any other text ("COM1", a
    // relative name) with what is accepted.
    void OpenPort(const QString& text);
    void ClosePort();

    // The listing's lines as the robot gets them: split at LF, a trailing CR
    // dropped, GBK-encoded. Throws EDownloadError naming the first line that
    // holds a character GBK cannot represent.
    static std::vector<std::string> ListingLines(const QString& listing);

    // Builds the image of the listing into buffer. Throws EDownloadError with
    // the user's message when a statement or the image is too long.
    static void BuildListingImage(const QString& listing, std::vector<std::uint8_t>& buffer);

    // How many of the listing's lines are program lines; a listing with none
    // would only clear the robot. Throws as ListingLines does.
    static std::size_t ProgramLineCount(const QString& listing);
    static QString EmptyProgramText();

    // "第3、7行不是程序行，已跳过" for the lines the image leaves out that
    // look meant as program lines; empty when there are none. Throws as
    // ListingLines does.
    static QString SkippedLinesNote(const QString& listing);

    // The listing's image, built into a temporary file and read back as the
    // robot will get it. Throws EDownloadError.
    static QByteArray ListingImage(const QString& listing);

    // Builds the listing's image into a temporary file and sends it; does
    // nothing while a transfer runs. Throws EDownloadError.
    void DownloadListing(const QString& listing);

    // Sends an image; does nothing while a transfer runs. Throws
    // EDownloadError when the port cannot start it (closed, gone).
    void SendImage(const QByteArray& image);

    // Starts sending the image file; does nothing while a transfer runs or
    // when the file is missing. Throws EDownloadError.
    void SendImageFile(const QString& fileName);

    bool Downloading() const { return SendDataThread != nullptr; }

    // Asks a running transfer to end; returns at once. It ends within a
    // few milliseconds and reports as usual, as failed with the reason
    // "stopped".
    void RequestStop();

    // Ends a running transfer and waits for its thread, for an owner that
    // goes away. A transfer ended so reports nothing: Finished is not
    // emitted for it, not even later.
    void Stop();

    // The last transfer's end: its stage, reason and counts.
    const TTransferResult& LastResult() const { return Result; }

    // "N字节数据发送成功" or "N字节数据发送失败".
    static QString CompletionText(int result, int imageLength);

    // A fresh, empty file in the temporary folder (qxr followed by six
    // characters); the caller removes it.
    static QString NewTempFileName();

signals:
    // A protocol trace line, on the session's thread.
    void TraceLine(const QString& line);
    // After each acknowledged packet, on the session's thread.
    void ProgressChanged(const TTransferProgress& progress);
    // After each transfer, once its thread has ended: 0 succeeded, 1 failed;
    // LastResult() tells more.
    void Finished(int result, int imageLength);

private:
    // The image file's bytes; throws EDownloadError when it cannot be read or
    // is longer than one download may carry.
    static QByteArray ReadImageFile(const QString& fileName);
    void Comm1Comm();
    void TransferDone(const TTransferResult& result);

    TCommControl* Comm1 = nullptr;
    TReceiveQueue ReceiveQueue;
    TTransferResult Result;
    std::int32_t ImageLength = 0;
    std::unique_ptr<TSendDataThread> SendDataThread;
};
