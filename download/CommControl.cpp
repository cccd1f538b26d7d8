/*
 * Keeps the serial line's settings as text, checks them when set and again when the port opens,
 * and hands the parsed line with the RTS and DTR flags to the backend. The backend calls Readable
 * when bytes arrive; Readable drains them into Received, records the event and emits OnComm, and
 * Input hands over and empties that buffer. A read that finds the device gone sets HungUp, after
 * which nothing more is read or written and discards are refused until Open clears the flag.
 * Output, OutBufferCount, AwaitOutput and DeviceGone, the calls the transfer thread makes, take
 * Mutex, so a Close on the GUI thread cannot meet them mid-call.
 */
#include "download/CommControl.h"

#include "download/DownloadError.h"
#include "download/SerialBackend.h"

#include <QStringList>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Needs exactly four comma-separated parts, each trimmed: "115200, N, 8, 1" gives baud 115200,
// parity 'n', 8 data bits and 1 stop bit. A wrong part count, a baud missing from the table,
// parity other than n, e or o, data bits outside 5..8 or stop bits other than 1 or 2 give none.
std::optional<TSerialLine> ParseSettings(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    TSerialLine line;
    static const int bauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    bool ok = false;
    line.Baud = parts[0].trimmed().toInt(&ok);
    if (!ok || std::find(std::begin(bauds), std::end(bauds), line.Baud) == std::end(bauds))
        return std::nullopt;
    const QString parity = parts[1].trimmed().toLower();
    if (parity != u"n"_s && parity != u"e"_s && parity != u"o"_s)
        return std::nullopt;
    // The text was lowered, so parity is always 'n', 'e' or 'o'.
    line.Parity = char(parity.at(0).unicode());
    line.DataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || line.DataBits < 5 || line.DataBits > 8)
        return std::nullopt;
    const QString stop = parts[3].trimmed();
    if (stop != u"1"_s && stop != u"2"_s)
        return std::nullopt;
    line.StopBits = stop.toInt();
    return line;
}

} // namespace

// Device starts as port 1's device, matching Port's default, so an Open before any SetCommPort
// uses port 1.
TCommControl::TCommControl(QObject* parent)
    : QObject(parent), Backend(CreateSerialBackend(this)), Device(SerialDeviceOfPortNumber(1)) {}

TCommControl::~TCommControl() {
    Close();
}

// The text is only checked here and kept as it is; Open parses it again.
void TCommControl::SetSettings(const QString& settings) {
    if (!ParseSettings(settings))
        throw EDownloadError(u"串口参数“%1”无效"_s.arg(settings));
    LineSettings = settings;
}

void TCommControl::SetHandshaking(int handshaking) {
    if (handshaking != 0)
        throw EDownloadError(u"不支持的串口握手方式 %1"_s.arg(handshaking));
    HandshakingMode = handshaking;
}

// Port and Device change together; SetDeviceName changes only Device, so Port may then not name
// the device in use.
void TCommControl::SetCommPort(int port) {
    if (port < 1 || port > 8)
        throw EDownloadError(u"串口号 %1 无效：请选择 1 到 8"_s.arg(port));
    Port = port;
    Device = SerialDeviceOfPortNumber(port);
}

void TCommControl::SetDeviceName(const QString& device) {
    if (!IsSerialDevicePath(device))
        throw EDownloadError(u"“%1”不是串口设备：请选择 1 到 8，或输入设备路径（如 %2）"_s.arg(
            device, SerialDeviceExample()));
    Device = device;
}

bool TCommControl::PortOpen() const {
    std::lock_guard lock(Mutex);
    return Backend->IsOpen();
}

void TCommControl::SetPortOpen(bool open) {
    // Asking for the state the port is already in does nothing, so a second open does not reset
    // Received or LastEvent.
    if (open == PortOpen())
        return;
    if (open)
        Open();
    else
        Close();
}

void TCommControl::Open() {
    auto line = ParseSettings(LineSettings);
    if (!line)
        throw EDownloadError(u"串口参数“%1”无效"_s.arg(LineSettings));
    // RTS and DTR are read only here: a change takes effect at the next open.
    line->Rts = Rts;
    line->Dtr = Dtr;
    {
        std::lock_guard lock(Mutex);
        Backend->Open(Device, *line, [this] { Readable(); });
    }
    // A reopened port starts without hang-up, old bytes or a last event.
    HungUp.store(false);
    Received.clear();
    LastEvent = 0;
}

void TCommControl::Close() {
    std::lock_guard lock(Mutex);
    Backend->Close();
    Received.clear();
}

// After a hang-up this returns at once, so a departed device is reported a single time. Bytes got
// by the read that found the device gone are still reported first, then the hang-up, each with its
// own OnComm so a listener reads CommEvent during the emit.
void TCommControl::Readable() {
    if (HungUp.load())
        return;
    const bool present = Backend->ReadAll(Received);
    if (!present)
        HungUp.store(true);
    if (!Received.isEmpty()) {
        LastEvent = CommEvReceive;
        emit OnComm();
    }
    if (!present && PortOpen()) {
        LastEvent = CommEvHangUp;
        emit OnComm();
    }
}

bool TCommControl::DeviceGone() {
    std::lock_guard lock(Mutex);
    return !Backend->IsOpen() || HungUp.load();
}

int TCommControl::InBufferCount() const {
    std::lock_guard lock(Mutex);
    if (!Backend->IsOpen())
        return 0;
    // Buffered bytes plus what the backend still holds: 3 in Received and 5 waiting give 8; after
    // a hang-up only the 3 count.
    return int(Received.size()) + (HungUp.load() ? 0 : Backend->Waiting());
}

// Drains anything still waiting before handing over, then swap leaves Received empty.
QByteArray TCommControl::Input() {
    if (PortOpen() && !HungUp.load() && !Backend->ReadAll(Received))
        HungUp.store(true);
    QByteArray bytes;
    bytes.swap(Received);
    return bytes;
}

void TCommControl::SetInBufferCount(int count) {
    std::lock_guard lock(Mutex);
    if (!Backend->IsOpen())
        throw EDownloadError(u"串口未打开：请先打开串口"_s);
    // Discarding starts every download: refuse one that cannot get through.
    if (HungUp.load())
        throw EDownloadError(u"串口 %1 已断开：请关闭串口，检查连接后重新打开"_s.arg(Device));
    // Only 0 discards, both the backend's input and what Received holds; other counts change
    // nothing.
    if (count == 0) {
        Backend->DiscardInput();
        Received.clear();
    }
}

int TCommControl::OutBufferCount() const {
    std::lock_guard lock(Mutex);
    if (!Backend->IsOpen())
        throw EDownloadError(u"串口未打开：请先打开串口"_s);
    return Backend->PendingOutput();
}

void TCommControl::AwaitOutput(std::chrono::milliseconds limit) {
    std::lock_guard lock(Mutex);
    // On a closed port this returns at once instead of throwing.
    if (Backend->IsOpen())
        Backend->AwaitOutput(limit);
}

void TCommControl::SetOutBufferCount(int count) {
    std::lock_guard lock(Mutex);
    if (!Backend->IsOpen())
        throw EDownloadError(u"串口未打开：请先打开串口"_s);
    // Any count other than 0 is ignored.
    if (count == 0)
        Backend->DiscardOutput();
}

void TCommControl::Output(const QByteArray& bytes) {
    std::lock_guard lock(Mutex);
    if (!Backend->IsOpen())
        throw EDownloadError(u"串口未打开：请先打开串口"_s);
    if (HungUp.load())
        throw EDownloadError(u"串口 %1 已断开"_s.arg(Device));
    Backend->Write(bytes.constData(), bytes.size());
}

void TCommControl::WriteByte(std::uint8_t byte) {
    Output(QByteArray(1, char(byte)));
}
