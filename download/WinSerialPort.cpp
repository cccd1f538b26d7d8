#include "download/WinSerialPort.h"

#include <algorithm>
#include <cwctype>
#include <thread>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

using TKind = EWinSerialError::TKind;

[[noreturn]] void Fail(TKind kind, DWORD code) {
    throw EWinSerialError(kind, code, WinErrorText(code));
}

// An event that is set until reset; null on failure.
HANDLE ManualEvent() {
    return ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

} // namespace

std::string WinErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text ? std::wstring(text, length) : std::wstring();
    if (text)
        ::LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                             wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty())
        return "Windows error " + std::to_string(code);
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                            nullptr, nullptr);
    std::string utf8(std::size_t(std::max(bytes, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), bytes, nullptr,
                          nullptr);
    return utf8;
}

int WinComPortNumber(const std::wstring& name) {
    std::wstring text = name;
    if (text.rfind(L"\\\\.\\", 0) == 0)
        text.erase(0, 4);
    if (text.size() < 4 || text.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (std::towupper(text[std::size_t(i)]) != L"COM"[i])
            return 0;
    int number = 0;
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return 0;
        number = number * 10 + int(text[i] - L'0');
    }
    // COM0 and COM007 name nothing; Windows numbers ports from 1 to 255.
    if (text[3] == L'0' || number < 1 || number > 255)
        return 0;
    return number;
}

std::wstring WinSerialPath(const std::wstring& name) {
    if (name.rfind(L"\\\\.\\", 0) == 0)
        return name;
    if (const int number = WinComPortNumber(name))
        return L"\\\\.\\COM" + std::to_wstring(number);
    return name;
}

std::vector<std::wstring> WinSerialPortsPresent() {
    // Every DOS device name, each ended by a zero; the buffer grows until
    // the list fits.
    std::vector<wchar_t> names(16384);
    for (;;) {
        const DWORD got = ::QueryDosDeviceW(nullptr, names.data(), DWORD(names.size()));
        if (got != 0)
            break;
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || names.size() > (1u << 24))
            return {};
        names.resize(names.size() * 4);
    }
    std::vector<int> numbers;
    for (const wchar_t* at = names.data(); *at; at += std::wcslen(at) + 1)
        if (const int number = WinComPortNumber(at))
            numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::wstring> ports;
    for (const int number : numbers)
        ports.push_back(L"COM" + std::to_wstring(number));
    return ports;
}

struct TWinSerialPort::TState {
    HANDLE Port = INVALID_HANDLE_VALUE;
    HANDLE StopEvent = nullptr;    // set: the reader ends
    HANDLE TxEmpty = nullptr;      // set: the output emptied since the last write
    HANDLE WriteDone = nullptr;    // the overlapped write's completion
    // The port reports its events (WaitCommEvent works). A pseudo-terminal
    // under Wine does not: Wine asks for the modem lines, which it has not,
    // and fails every wait. Then the reader looks at the line every
    // millisecond and the output is watched by its count.
    std::atomic<bool> Events{true};
    std::atomic<bool> Stopping{false}; // StopEvent, for the reader without events
    TReceived Received;
    TGone GoneHandler;
    std::thread Reader;

    ~TState() {
        for (HANDLE h : {StopEvent, TxEmpty, WriteDone})
            if (h)
                ::CloseHandle(h);
        if (Port != INVALID_HANDLE_VALUE)
            ::CloseHandle(Port);
    }
};

TWinSerialPort::TWinSerialPort() = default;

TWinSerialPort::~TWinSerialPort() {
    Close();
}

bool TWinSerialPort::IsOpen() const {
    return State != nullptr;
}

void TWinSerialPort::Open(const std::wstring& name, const TWinSerialLine& line,
                          TReceived received, TGone gone) {
    Close();
    if (line.Parity != 'n' && line.Parity != 'e' && line.Parity != 'o')
        throw EWinSerialError(TKind::BadLine, 0, "parity");
    auto state = std::make_unique<TState>();
    state->Port = ::CreateFileW(WinSerialPath(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                0 /* this program alone */, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (state->Port == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
            Fail(TKind::NotFound, error);
        case ERROR_ACCESS_DENIED: // what a port open elsewhere answers
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            Fail(TKind::Busy, error);
        default:
            Fail(TKind::Failed, error);
        }
    }
    // A file, a pipe or a printer is no serial port.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetFileType(state->Port) != FILE_TYPE_CHAR || !::GetCommState(state->Port, &dcb))
        Fail(TKind::NotSerial, ::GetLastError());
    dcb.BaudRate = DWORD(line.Baud);
    dcb.ByteSize = BYTE(std::clamp(line.DataBits, 5, 8));
    dcb.Parity = line.Parity == 'e' ? EVENPARITY : line.Parity == 'o' ? ODDPARITY : NOPARITY;
    dcb.StopBits = line.StopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = line.Parity != 'n';
    // No handshaking: neither lines nor characters hold the output back.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = line.Dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fRtsControl = line.Rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    if (!::SetCommState(state->Port, &dcb))
        Fail(TKind::BadLine, ::GetLastError());
    ::SetupComm(state->Port, 4096, 4096);
    // Reads return at once with what waits; a write gives up after a second.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = 1000;
    if (!::SetCommTimeouts(state->Port, &timeouts) ||
        !::SetCommMask(state->Port, EV_RXCHAR | EV_TXEMPTY | EV_ERR))
        Fail(TKind::Failed, ::GetLastError());
    ::PurgeComm(state->Port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    state->StopEvent = ManualEvent();
    state->TxEmpty = ManualEvent();
    state->WriteDone = ManualEvent();
    if (!state->StopEvent || !state->TxEmpty || !state->WriteDone)
        Fail(TKind::Failed, ::GetLastError());
    ::SetEvent(state->TxEmpty); // nothing written yet
    state->Received = std::move(received);
    state->GoneHandler = std::move(gone);
    DeviceGone.store(false);

    TState* s = state.get();
    state->Reader = std::thread([this, s] {
        const auto lost = [&] {
            if (!DeviceGone.exchange(true) && s->GoneHandler)
                s->GoneHandler();
            // Whoever waits for the output is not kept waiting for a port
            // that sends no more.
            ::SetEvent(s->TxEmpty);
        };
        HANDLE event = ManualEvent();
        HANDLE readDone = ManualEvent();
        // Waits for an overlapped call; false when stopped or failed.
        const auto finish = [&](OVERLAPPED& ov, DWORD* count, bool* stopped) {
            const HANDLE waits[] = {ov.hEvent, s->StopEvent};
            if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                ::CancelIoEx(s->Port, &ov);
                ::GetOverlappedResult(s->Port, &ov, count, TRUE);
                *stopped = true;
                return false;
            }
            return ::GetOverlappedResult(s->Port, &ov, count, FALSE) != 0;
        };
        std::uint8_t buffer[4096];
        bool stopped = false;
        while (event && readDone && !stopped) {
            if (!s->Events.load()) {
                // Without events the line is looked at every millisecond
                // (Wine's reads that wait for a first byte do not end on a
                // pseudo-terminal). The count is the C library's ioctl;
                // a read or a wait would each ask Wine's server.
                DWORD errors = 0;
                COMSTAT status{};
                if (!::ClearCommError(s->Port, &errors, &status)) {
                    lost();
                    break;
                }
                if (status.cbInQue == 0) {
                    if (s->Stopping.load())
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
            }
            // What waits is read first: bytes may have come before the mask
            // was set, or between two events.
            for (;;) {
                OVERLAPPED ov{};
                ov.hEvent = readDone;
                ::ResetEvent(readDone);
                DWORD got = 0;
                if (!::ReadFile(s->Port, buffer, sizeof buffer, &got, &ov)) {
                    if (::GetLastError() != ERROR_IO_PENDING) {
                        lost();
                        stopped = true;
                        break;
                    }
                    if (!finish(ov, &got, &stopped)) {
                        if (!stopped)
                            lost();
                        stopped = true;
                        break;
                    }
                }
                if (got > 0 && s->Received)
                    s->Received(buffer, got);
                if (got < sizeof buffer)
                    break;
            }
            if (stopped)
                break;
            DWORD errors = 0;
            COMSTAT status{};
            if (!::ClearCommError(s->Port, &errors, &status)) {
                lost();
                break;
            }
            if (status.cbInQue > 0)
                continue;
            if (!s->Events.load())
                continue;
            OVERLAPPED ov{};
            ov.hEvent = event;
            ::ResetEvent(event);
            DWORD mask = 0;
            bool waited = ::WaitCommEvent(s->Port, &mask, &ov) != 0;
            if (!waited && ::GetLastError() == ERROR_IO_PENDING) {
                DWORD ignored = 0;
                waited = finish(ov, &ignored, &stopped);
                if (stopped)
                    break;
            }
            if (!waited) {
                // A port that still answers for its status has no events;
                // one that does not has gone.
                if (!::ClearCommError(s->Port, &errors, &status)) {
                    lost();
                    break;
                }
                s->Events.store(false);
                ::SetEvent(s->TxEmpty);
                continue;
            }
            if (mask & EV_TXEMPTY)
                ::SetEvent(s->TxEmpty);
        }
        if (event)
            ::CloseHandle(event);
        if (readDone)
            ::CloseHandle(readDone);
    });
    State = std::move(state);
}

void TWinSerialPort::StopReader() {
    if (!State)
        return;
    State->Stopping.store(true);
    ::SetEvent(State->StopEvent);
    if (State->Reader.joinable())
        State->Reader.join();
}

void TWinSerialPort::Close() {
    if (!State)
        return;
    StopReader();
    State.reset();
}

void TWinSerialPort::Write(const std::uint8_t* data, std::size_t size) {
    if (!State)
        Fail(TKind::Failed, ERROR_INVALID_HANDLE);
    std::size_t done = 0;
    while (done < size) {
        // Each of these is a call to Wine's server: made only when the
        // event is waited for. WriteFile resets WriteDone itself.
        if (State->Events.load())
            ::ResetEvent(State->TxEmpty);
        OVERLAPPED ov{};
        ov.hEvent = State->WriteDone;
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(size - done, 1u << 20));
        if (!::WriteFile(State->Port, data + done, chunk, &written, &ov)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_IO_PENDING)
                Fail(TKind::Failed, error);
            if (!::GetOverlappedResult(State->Port, &ov, &written, TRUE))
                Fail(TKind::Failed, ::GetLastError());
        }
        // The write's own time-out ended it short.
        if (written == 0)
            throw EWinSerialError(TKind::Timeout, 0, "send timeout");
        done += written;
    }
}

int TWinSerialPort::PendingOutput() {
    if (!State)
        Fail(TKind::Failed, ERROR_INVALID_HANDLE);
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(State->Port, &errors, &status)) {
        const DWORD error = ::GetLastError();
        DeviceGone.store(true);
        Fail(TKind::Failed, error);
    }
    return int(status.cbOutQue);
}

int TWinSerialPort::PendingInput() {
    if (!State)
        return 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(State->Port, &errors, &status))
        return 0;
    return int(status.cbInQue);
}

void TWinSerialPort::AwaitOutput(std::chrono::milliseconds limit) {
    if (!State)
        return;
    if (State->Events.load()) {
        ::WaitForSingleObject(State->TxEmpty, DWORD(std::max<long long>(0, limit.count())));
        return;
    }
    // No transmit-empty event: the count is watched, giving the processor
    // away between two looks. Never a sleep: a Windows sleep lasts 1 to
    // 15.6 ms, where a byte at 115200 baud takes 87 us.
    const auto until = std::chrono::steady_clock::now() + limit;
    try {
        while (PendingOutput() > 0 && std::chrono::steady_clock::now() < until)
            ::SwitchToThread();
    } catch (const EWinSerialError&) {
        // The caller asks for the count again and meets the failure there.
    }
}

void TWinSerialPort::DiscardInput() {
    if (State)
        ::PurgeComm(State->Port, PURGE_RXCLEAR);
}

void TWinSerialPort::DiscardOutput() {
    if (State) {
        ::PurgeComm(State->Port, PURGE_TXCLEAR);
        ::SetEvent(State->TxEmpty);
    }
}
