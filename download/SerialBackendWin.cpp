// The serial port on Windows: the Win32 port layer (WinSerialPort.h, free of
// the toolkit) under the owner's interface. Its reader thread keeps what
// arrives and asks the owner's thread to read it; a failed read or status
// call is the device gone. Devices are COM1..COM255 (\\.\COMn); COM1..COM8
// are the port numbers.

#include "download/SerialBackend.h"

#include "download/DownloadError.h"
#include "download/WinSerialPort.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

QString SystemText(const EWinSerialError& e) {
    return QString::fromUtf8(e.what());
}

QString OpenFailureReason(const EWinSerialError& e) {
    switch (e.Kind) {
    case EWinSerialError::TKind::NotFound:
        return u"设备不存在"_s;
    case EWinSerialError::TKind::Busy:
        return u"串口正被其他程序使用"_s;
    case EWinSerialError::TKind::NotSerial:
        return u"这不是串口设备，请选择 1 到 8 或串口的设备名（如 %1）：%2"_s.arg(
            SerialDeviceExample(), SystemText(e));
    default:
        return SystemText(e);
    }
}

class TWinSerialBackend : public ISerialBackend {
public:
    explicit TWinSerialBackend(QObject* owner) : Owner(owner) {}
    ~TWinSerialBackend() override { Close(); }

    void Open(const QString& device, const TSerialLine& line,
              std::function<void()> readable) override {
        Close();
        TWinSerialLine winLine;
        winLine.Baud = line.Baud;
        winLine.Parity = line.Parity;
        winLine.DataBits = line.DataBits;
        winLine.StopBits = line.StopBits;
        winLine.Rts = line.Rts;
        winLine.Dtr = line.Dtr;
        {
            std::lock_guard lock(Mutex);
            Bytes.clear();
            Lost = false;
            Notified = false;
        }
        Readable = std::move(readable);
        // The reader thread only queues a call to the owner's thread; the
        // owner reads there, as it reads a POSIX descriptor.
        QPointer<QObject> owner(Owner);
        const auto notify = [this, owner] {
            if (Notified.exchange(true))
                return;
            QMetaObject::invokeMethod(
                owner, [this, owner] {
                    if (!owner)
                        return;
                    Notified.store(false);
                    if (Port.IsOpen() && Readable)
                        Readable();
                },
                Qt::QueuedConnection);
        };
        try {
            Port.Open(device.toStdWString(), winLine,
                      [this, notify](const std::uint8_t* bytes, std::size_t count) {
                          {
                              std::lock_guard lock(Mutex);
                              Bytes.append(reinterpret_cast<const char*>(bytes), qsizetype(count));
                          }
                          notify();
                      },
                      [this, notify] {
                          {
                              std::lock_guard lock(Mutex);
                              Lost = true;
                          }
                          notify();
                      });
        } catch (const EWinSerialError& e) {
            throw EDownloadError(u"无法打开串口 %1：%2"_s.arg(device, OpenFailureReason(e)));
        }
        Device = device;
    }

    void Close() override {
        // Joins the reader: no callback runs afterwards. A queued call that
        // is still to come finds the port closed.
        Port.Close();
        std::lock_guard lock(Mutex);
        Bytes.clear();
    }

    bool IsOpen() const override { return Port.IsOpen(); }

    bool ReadAll(QByteArray& bytes) override {
        std::lock_guard lock(Mutex);
        bytes.append(Bytes);
        Bytes.clear();
        return !Lost;
    }

    int Waiting() override {
        std::lock_guard lock(Mutex);
        return int(Bytes.size());
    }

    void Write(const char* data, qsizetype size) override {
        if (!Port.IsOpen())
            throw EDownloadError(u"串口未打开：请先打开串口"_s);
        try {
            Port.Write(reinterpret_cast<const std::uint8_t*>(data), std::size_t(size));
        } catch (const EWinSerialError& e) {
            if (e.Kind == EWinSerialError::TKind::Timeout)
                throw EDownloadError(u"串口 %1 发送超时"_s.arg(Device));
            throw EDownloadError(u"串口 %1 发送失败：%2"_s.arg(Device, SystemText(e)));
        }
    }

    int PendingOutput() override {
        if (!Port.IsOpen())
            throw EDownloadError(u"串口未打开：请先打开串口"_s);
        try {
            return Port.PendingOutput();
        } catch (const EWinSerialError& e) {
            throw EDownloadError(u"串口 %1 出错：%2"_s.arg(Device, SystemText(e)));
        }
    }

    void AwaitOutput(std::chrono::milliseconds limit) override { Port.AwaitOutput(limit); }

    void DiscardInput() override {
        Port.DiscardInput();
        std::lock_guard lock(Mutex);
        Bytes.clear();
    }

    void DiscardOutput() override { Port.DiscardOutput(); }

private:
    QObject* Owner;
    TWinSerialPort Port;
    QString Device;
    std::function<void()> Readable;
    std::mutex Mutex; // guards Bytes and Lost against the reader thread
    QByteArray Bytes;
    bool Lost = false;
    std::atomic<bool> Notified{false};
};

} // namespace

std::unique_ptr<ISerialBackend> CreateSerialBackend(QObject* owner) {
    return std::make_unique<TWinSerialBackend>(owner);
}

QString SerialDeviceOfPortNumber(int number) {
    return u"COM%1"_s.arg(number);
}

bool IsSerialDevicePath(const QString& text) {
    // COMn as typed (any port number Windows has), or a device path such as
    // \\.\COM12.
    return WinComPortNumber(text.toStdWString()) != 0 || text.startsWith(u"\\\\.\\"_s);
}

QString SerialDeviceExample() {
    return u"COM9"_s;
}
