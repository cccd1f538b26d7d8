#pragma once

// The robot's framed, acknowledged packet protocol and the sequence of one
// download. Runs on the transfer thread; talks to the port only through
// ITransferPort and reads the robot's bytes from the receive queue.

#include "download/ReceiveQueue.h"
#include "download/TransferPort.h"
#include "download/TransferResult.h"
#include "errors/Error.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr std::uint8_t FrameAccepted = 0x5A;
inline constexpr std::uint8_t FrameRejected = 0xA5;
inline constexpr int PacketAttempts = 11;
inline constexpr std::size_t DataPacketSize = 64;
inline constexpr std::chrono::milliseconds GetCharWait{100};
inline constexpr std::chrono::milliseconds MaxAnswerWait{60000};
inline constexpr const char* AnswerWaitVariable = "DEDEVAV_ANSWER_WAIT_MS";
// The wait for each of the robot's bytes: GetCharWait, unless
// DEDEVAV_ANSWER_WAIT_MS names a longer one (an integer from 100 to 60000)
// for a link with a long latency, such as a wireless serial adapter, or a
// busy test machine. Any other value is refused: the wait is GetCharWait and
// Refused holds the value, so the user can be told.
struct TAnswerWait {
    std::chrono::milliseconds Wait = GetCharWait;
    std::optional<std::string> Refused;
};
TAnswerWait ReadAnswerWait();
// ReadAnswerWait().Wait.
std::chrono::milliseconds ConfiguredAnswerWait();
inline constexpr std::chrono::milliseconds DataPacketPause{50};

struct TFrameChecksum {
    std::uint16_t Sum = 0;
    std::uint8_t Check = 0;
};

TFrameChecksum FrameChecksum(std::span<const std::uint8_t> data);

// The header packet: the image length's low 16 bits, then the filler 2..71.
std::vector<std::uint8_t> BuildHeaderPacket(std::uint32_t imageLength);

inline const std::vector<std::uint8_t> OpeningPacket = {0x00, 0x54, 0x43, 0xE8, 0x03, 0x00, 0xFA};

// Ends a download: a time-out, a stop request, or a port that stopped
// sending. Errors the port itself throws end it as well.
class ETransferError : public EDedevavError {
public:
    ETransferError(TTransferReason reason, const std::string& what)
        : EDedevavError(what), Reason(reason) {}
    TTransferReason Reason;
};

class TTransferProtocol {
public:
    using TTraceHandler = std::function<void(const std::string&)>;
    using TProgressHandler = std::function<void(const TTransferProgress&)>;

    // answerWait: the wait for each of the robot's bytes. packetPause: the
    // pause after each data packet, the robot's; only a robot simulated in
    // the same process (a fuzz target) has no need of it.
    TTransferProtocol(ITransferPort& port, TReceiveQueue& queue, const std::atomic<bool>& stop,
                      std::chrono::milliseconds answerWait = ConfiguredAnswerWait(),
                      std::chrono::milliseconds packetPause = DataPacketPause);

    void PutChar(std::uint8_t byte);
    std::uint8_t GetChar();

    int SendFrame(std::span<const std::uint8_t> data);
    int ReceiveFrame(std::uint8_t (&buffer)[256], int* count);
    int SendPacket(std::span<const std::uint8_t> data);
    int ReceivePacket(std::uint8_t (&buffer)[256], int* count);

    // One whole download. Never throws; trace lines go to trace and the
    // counts to progress as each packet is acknowledged, both on the calling
    // thread.
    TTransferResult Run(std::span<const std::uint8_t> image, const TTraceHandler& trace,
                        const TProgressHandler& progress = {});

private:
    void Pause(std::chrono::milliseconds duration);

    ITransferPort& Port;
    TReceiveQueue& Queue;
    const std::atomic<bool>& Stop;
    const std::chrono::milliseconds AnswerWait;
    const std::chrono::milliseconds PacketPause;
};
