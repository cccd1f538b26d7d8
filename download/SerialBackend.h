#pragma once

// What one platform must supply for the serial port: naming its devices,
// opening one with the robot's line set up, reading, writing and the output
// count. TCommControl keeps the settings, the received bytes, the
// notifications and the locking; a backend is one source file per platform
// (SerialBackendPosix.cpp, SerialBackendWin.cpp), and only it knows how devices are named.
//
// The owner calls every function on its own thread, except Write and
// PendingOutput, which the transfer thread calls; the owner serialises those
// with Open, Close and the discards by its own lock.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class QObject;

struct TSerialLine {
    int Baud = 9600;
    char Parity = 'n'; // 'n', 'e' or 'o'
    int DataBits = 8;
    int StopBits = 1;
    bool Rts = false;
    bool Dtr = false;
};

class ISerialBackend {
public:
    virtual ~ISerialBackend() = default;

    // Opens the device for this program alone, with the line set up and
    // whatever waited discarded; readable runs on the owner's thread whenever
    // bytes wait or the device has gone. Throws EDownloadError naming the
    // device and the reason, in words a user can act on.
    virtual void Open(const QString& device, const TSerialLine& line,
                      std::function<void()> readable) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Appends what waits to bytes; false once the device has gone, after
    // which readable is no longer called.
    virtual bool ReadAll(QByteArray& bytes) = 0;
    // Bytes waiting to be read.
    virtual int Waiting() = 0;
    // Writes all of data; throws EDownloadError when it cannot.
    virtual void Write(const char* data, qsizetype size) = 0;
    // Bytes written but not yet sent; throws EDownloadError on a fault.
    virtual int PendingOutput() = 0;
    // Returns once the output may have emptied, at the latest after limit
    // (ITransferPort::AwaitOutput); called with the owner's lock held.
    virtual void AwaitOutput(std::chrono::milliseconds limit) {
        std::this_thread::sleep_for(std::min<std::chrono::microseconds>(limit, std::chrono::microseconds(20)));
    }
    virtual void DiscardInput() = 0;
    virtual void DiscardOutput() = 0;
};

// The backend of this platform; its notifications are children of owner.
std::unique_ptr<ISerialBackend> CreateSerialBackend(QObject* owner);

// The device of port number 1..8 (COM1..COM8).
QString SerialDeviceOfPortNumber(int number);
// Whether text names a device of this platform (rather than a port number).
bool IsSerialDevicePath(const QString& text);
// A device name to show as an example in messages.
QString SerialDeviceExample();
