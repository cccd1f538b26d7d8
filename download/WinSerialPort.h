#pragma once

// The serial port on Windows through the Win32 calls alone (no toolkit), so
// that it is built and tested as core code under Wine: \\.\COMn opened for
// this program alone and overlapped, the line set through the device control
// block, a reader thread that waits for the port's events and hands the bytes
// it reads to the owner, the queue counts from ClearCommError, and a wait for
// the output to drain on the port's own transmit-empty event.
//
// Open, Close and the discards belong to the owner's thread; Write,
// PendingOutput and AwaitOutput may run on another (the transfer's) while the
// reader runs on its own. The callbacks run on the reader thread.

#include "errors/Error.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TWinSerialLine {
    int Baud = 115200;
    char Parity = 'n'; // 'n', 'e' or 'o'
    int DataBits = 8;
    int StopBits = 1;
    bool Rts = false;
    bool Dtr = false;
};

class EWinSerialError : public EDedevavError {
public:
    enum class TKind {
        NotFound,  // no such port
        Busy,      // another program has it
        NotSerial, // opens, but is no serial port
        BadLine,   // the line settings are refused
        Failed,    // any other failure of the port
        Timeout,   // the output did not leave
    };
    EWinSerialError(TKind kind, unsigned long code, const std::string& systemText)
        : EDedevavError(systemText), Kind(kind), Code(code) {}
    TKind Kind;
    unsigned long Code; // the Win32 error number, 0 when none
};

// "COM3" (any letters case) and \\.\COM3 name port 3; 0 for anything else.
int WinComPortNumber(const std::wstring& name);
// The path CreateFileW takes for a port name: \\.\COM12 for COM12 (the
// prefix is what makes COM10 and above open); other names unchanged.
std::wstring WinSerialPath(const std::wstring& name);
// The COMn devices present, in the order of their numbers.
std::vector<std::wstring> WinSerialPortsPresent();
// UTF-8 text of a Win32 error number, without the trailing line break.
std::string WinErrorText(unsigned long code);

class TWinSerialPort {
public:
    using TReceived = std::function<void(const std::uint8_t* bytes, std::size_t count)>;
    using TGone = std::function<void()>;

    TWinSerialPort();
    ~TWinSerialPort();
    TWinSerialPort(const TWinSerialPort&) = delete;
    TWinSerialPort& operator=(const TWinSerialPort&) = delete;

    // Opens the port with the line set up and whatever waited discarded;
    // received gets every byte that arrives, gone is called once when a read
    // or a status call fails (the adapter unplugged, the far end closed).
    // Throws EWinSerialError.
    void Open(const std::wstring& name, const TWinSerialLine& line, TReceived received,
              TGone gone = {});
    void Close();
    bool IsOpen() const;
    // True once a read or a status call failed; the port stays open until
    // closed, but reports nothing more.
    bool Gone() const { return DeviceGone.load(); }

    // Writes all of data; throws EWinSerialError when it cannot (Timeout when
    // the bytes do not leave within a second).
    void Write(const std::uint8_t* data, std::size_t size);
    // Bytes written and not yet sent; throws EWinSerialError on a failure.
    int PendingOutput();
    // Bytes received and not yet read by the reader.
    int PendingInput();
    // Returns once the output has emptied (the port's transmit-empty event)
    // or after limit, whichever comes first. Asks PendingOutput to know.
    void AwaitOutput(std::chrono::milliseconds limit);
    void DiscardInput();
    void DiscardOutput();

private:
    struct TState;
    void StopReader();
    std::unique_ptr<TState> State;
    std::atomic<bool> DeviceGone{false};
};
