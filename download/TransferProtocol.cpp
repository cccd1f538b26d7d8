/*
 * Implements the robot's framed byte protocol and the sequence of one download. PutChar writes one
 * byte and waits for the port's queue to drain. GetChar takes one byte from the receive queue
 * within the answer wait. A frame sends a length byte, the data, a 16-bit sum and an XOR check,
 * then expects a one-byte acknowledgement, and packets retry whole frames. Run drives the opening,
 * header and data packets and turns every throw into a result. The shared stop flag is looked at
 * before each byte, during each wait and during each pause.
 */
#include "download/TransferProtocol.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// A port without flow control empties its transmit queue within a byte time;
// a queue that stays full this long belongs to a port that no longer sends.
constexpr auto DrainLimit = std::chrono::seconds(2);

} // namespace

// An unset variable gives the default wait with nothing refused. "250" gives 250 ms. "250ms" is
// refused because the text is not consumed to its end, and "-1" and "50" are refused as below the
// minimum.
TAnswerWait ReadAnswerWait() {
    const char* text = std::getenv(AnswerWaitVariable);
    if (!text)
        return TAnswerWait{};
    long value = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    if (error != std::errc() || at != end || value < GetCharWait.count() ||
        value > MaxAnswerWait.count())
        return TAnswerWait{GetCharWait, std::string(text)};
    return TAnswerWait{std::chrono::milliseconds(value), std::nullopt};
}

// Reads the environment anew on each call.
std::chrono::milliseconds ConfiguredAnswerWait() {
    return ReadAnswerWait().Wait;
}

TFrameChecksum FrameChecksum(std::span<const std::uint8_t> data) {
    TFrameChecksum result;
    for (const std::uint8_t byte : data) {
        // Sum wraps modulo 65536 and Check is the XOR of all bytes: the bytes 0xFF, 0x02 give Sum
        // 0x0101 and Check 0xFD.
        result.Sum = std::uint16_t(result.Sum + byte);
        result.Check ^= byte;
    }
    return result;
}

// Only the low 16 bits of the length travel: 70000 (0x11170) is sent as 0x70, 0x11, that is 4464.
std::vector<std::uint8_t> BuildHeaderPacket(std::uint32_t imageLength) {
    std::vector<std::uint8_t> header(72);
    header[0] = std::uint8_t(imageLength & 0xFF);
    header[1] = std::uint8_t((imageLength >> 8) & 0xFF);
    // The filler byte at index i is i itself.
    for (std::size_t i = 2; i < header.size(); ++i)
        header[i] = std::uint8_t(i);
    return header;
}

TTransferProtocol::TTransferProtocol(ITransferPort& port, TReceiveQueue& queue,
                                     const std::atomic<bool>& stop,
                                     std::chrono::milliseconds answerWait,
                                     std::chrono::milliseconds packetPause)
    : Port(port), Queue(queue), Stop(stop), AnswerWait(answerWait), PacketPause(packetPause) {}

// The stop flag is checked before the write and on every look at the queue. A queue that stays
// non-empty past DrainLimit after this byte ends the transfer as DeviceGone.
void TTransferProtocol::PutChar(std::uint8_t byte) {
    if (Stop.load())
        throw ETransferError(TTransferReason::Stopped, "transfer stopped");
    Port.WriteByte(byte);
    const auto deadline = std::chrono::steady_clock::now() + DrainLimit;
    while (Port.PendingOutput() > 0) {
        if (Stop.load())
            throw ETransferError(TTransferReason::Stopped, "transfer stopped");
        if (std::chrono::steady_clock::now() > deadline)
            throw ETransferError(TTransferReason::DeviceGone, "PutChar Timeout");
        // Short enough for a stop request to be seen at once.
        Port.AwaitOutput(std::chrono::milliseconds(5));
    }
}

std::uint8_t TTransferProtocol::GetChar() {
    // When no byte came, the cause is sorted out in order: a stop request first, then the port's
    // own view of the device, and only then silence.
    if (const auto byte = Queue.WaitByte(AnswerWait, Stop))
        return *byte;
    if (Stop.load())
        throw ETransferError(TTransferReason::Stopped, "transfer stopped");
    // A robot unplugged while this side waits shows as silence here; the
    // port knows better.
    if (Port.DeviceGone())
        throw ETransferError(TTransferReason::DeviceGone, "GetChar Timeout: device gone");
    throw ETransferError(TTransferReason::NoAnswer, "GetChar Timeout");
}

int TTransferProtocol::SendFrame(std::span<const std::uint8_t> data) {
    const TFrameChecksum checksum = FrameChecksum(data);
    PutChar(std::uint8_t(data.size() & 0xFF)); // 256 travels as 0
    for (const std::uint8_t byte : data)
        PutChar(byte);
    // The sum goes low byte first, then high, then the XOR check; ReceiveFrame reads them back in
    // the same order.
    PutChar(std::uint8_t(checksum.Sum & 0xFF));
    PutChar(std::uint8_t(checksum.Sum >> 8));
    PutChar(checksum.Check);
    // Any reply byte other than FrameAccepted, FrameRejected included, counts as a refusal and
    // returns 3. No reply at all throws from GetChar instead of returning.
    return GetChar() == FrameAccepted ? 0 : 3;
}

// A length byte of 0 stands for 256, the inverse of SendFrame, so the 256-byte buffer holds the
// largest frame.
int TTransferProtocol::ReceiveFrame(std::uint8_t (&buffer)[256], int* count) {
    int n = GetChar();
    if (n == 0)
        n = 256;
    for (int i = 0; i < n; ++i)
        buffer[i] = GetChar();
    const std::uint8_t sumLow = GetChar();
    const std::uint8_t sumHigh = GetChar();
    const std::uint8_t check = GetChar();
    const TFrameChecksum expected = FrameChecksum(std::span<const std::uint8_t>(buffer, size_t(n)));
    // The count is written even when the checks fail, so the caller sees the length of the last
    // attempt.
    if (count)
        *count = n;
    // Both the 16-bit sum, rebuilt from its two bytes, and the XOR must match for the frame to be
    // acknowledged.
    if (expected.Sum == std::uint16_t(sumLow | (sumHigh << 8)) && expected.Check == check) {
        PutChar(FrameAccepted);
        return 0;
    }
    PutChar(FrameRejected);
    return 3;
}

// Up to PacketAttempts (11) frames are sent. Only refusals are retried; a time-out or stop throws
// out of the loop at once.
int TTransferProtocol::SendPacket(std::span<const std::uint8_t> data) {
    for (int attempt = 0; attempt < PacketAttempts; ++attempt)
        if (SendFrame(data) == 0)
            return 0;
    return 1;
}

int TTransferProtocol::ReceivePacket(std::uint8_t (&buffer)[256], int* count) {
    for (int attempt = 0; attempt < PacketAttempts; ++attempt)
        if (ReceiveFrame(buffer, count) == 0)
            return 0;
    return 1;
}

// Returns early once stop is set; the caller checks the flag again afterwards.
void TTransferProtocol::Pause(std::chrono::milliseconds duration) {
    // Sleeps in short steps so that a stop request does not wait for the
    // whole pause.
    const auto until = std::chrono::steady_clock::now() + duration;
    while (!Stop.load()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(5)));
    }
}

namespace {

// Uppercase, space-separated pairs: {0x0A, 0xFF} gives "0A FF".
std::string HexBytes(const std::uint8_t* bytes, int count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text.push_back(' ');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace

TTransferResult TTransferProtocol::Run(std::span<const std::uint8_t> image,
                                       const TTraceHandler& trace,
                                       const TProgressHandler& progress) {
    TTransferResult result;
    TTransferProgress& at = result.Progress;
    at = InitialProgress(image.size());
    // One packet acknowledged: the trace line, then the counts.
    const auto done = [&](const std::string& line) {
        ++at.PacketsDone;
        if (trace)
            trace(line);
        if (progress)
            progress(at);
    };
    const auto fail = [&](TTransferReason reason, std::string detail) {
        // A stop request outranks any reason, so a failure caused by stopping reports Stopped.
        result.Reason = Stop.load() ? TTransferReason::Stopped : reason;
        result.Detail = std::move(detail);
        return result;
    };
    try {
        std::uint8_t reply[256];
        int replyCount = 0;
        if (SendPacket(OpeningPacket) != 0)
            return fail(TTransferReason::Rejected, "opening packet rejected");
        // Trace lines "1" to "4", then "5:k" for data packet k, mark each step.
        done("1");
        if (ReceivePacket(reply, &replyCount) != 0)
            return fail(TTransferReason::Rejected, "first reply rejected");
        at.Stage = TTransferStage::Header;
        done("2");
        if (SendPacket(BuildHeaderPacket(std::uint32_t(image.size()))) != 0)
            return fail(TTransferReason::Rejected, "header packet rejected");
        done("3");
        if (ReceivePacket(reply, &replyCount) != 0)
            return fail(TTransferReason::Rejected, "header reply rejected");
        // The fourth handshake packet is counted only after the reply has passed the check below,
        // so it is not counted through done.
        if (trace)
            trace("4");
        if (replyCount < 2 || reply[0] != 0xAA || reply[1] != 0xAA)
            return fail(TTransferReason::BadReply, HexBytes(reply, std::min(replyCount, 2)));
        at.Stage = TTransferStage::Data;
        at.Packet = 1;
        ++at.PacketsDone;
        if (progress)
            progress(at);
        // DataPackets is the image length divided by 64, rounded up: 130 bytes give 3 packets of
        // 64, 64 and 2. An empty image sends only the handshake and ends successfully in the Data
        // stage.
        const std::size_t packets = at.DataPackets();
        for (std::size_t k = 1; k <= packets; ++k) {
            at.Packet = k;
            const std::size_t offset = DataPacketSize * (k - 1);
            const std::size_t size = std::min(DataPacketSize, image.size() - offset);
            if (SendPacket(image.subspan(offset, size)) != 0)
                return fail(TTransferReason::Rejected, "data packet rejected");
            at.BytesDone += size;
            // What follows: the next packet, or the pause that closes.
            if (k == packets)
                at.Stage = TTransferStage::Closing;
            else
                at.Packet = k + 1;
            done("5:" + std::to_string(k));
            // The pause follows every data packet, the last one too, which is the Closing stage.
            Pause(PacketPause);
        }
        // Without this check, a stop during the last pause would be reported as success.
        if (Stop.load())
            return fail(TTransferReason::Stopped, "transfer stopped");
        return result;
    } catch (const ETransferError& e) {
        // ETransferError keeps its own reason; any other exception is taken to be the port
        // failing.
        return fail(e.Reason, e.what());
    } catch (const std::exception& e) {
        // The port's own error: it was closed, or its device went away.
        return fail(TTransferReason::DeviceGone, e.what());
    }
}
