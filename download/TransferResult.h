#pragma once

// How far a download got and, when it failed, why: the stage it ended in, a
// reason with a stable code that scripts and tests can rely on, and the
// counts of packets and image bytes done. The protocol hands out the same
// counts after every acknowledged packet while it runs.

#include <cstddef>
#include <string>
#include <string_view>

// Opening: the opening packet and the robot's first reply. Header: the header
// packet and its reply. Data: the image's packets. Closing: the pause after
// the last data packet.
enum class TTransferStage { Opening, Header, Data, Closing };

enum class TTransferReason {
    None,       // succeeded
    NoAnswer,   // no reply within the protocol's wait
    Rejected,   // a frame was refused as often as the protocol allows
    BadReply,   // the header reply is not the expected one
    DeviceGone, // the port stopped working during the transfer
    CannotOpen, // the port could not be opened
    Stopped,    // the user stopped it
};

// "no-answer", "rejected", "bad-reply", "device-gone", "cannot-open",
// "stopped"; "" for None.
std::string_view ReasonCode(TTransferReason reason);

// The handshake (opening packet, first reply, header, header reply) counts as
// four packets before the image's data packets.
inline constexpr std::size_t HandshakePackets = 4;

struct TTransferProgress {
    TTransferStage Stage = TTransferStage::Opening;
    std::size_t Packet = 0;       // the data packet being sent or next, from 1, in the Data stage
    std::size_t PacketsDone = 0;  // packets acknowledged, handshake included
    std::size_t PacketsTotal = 0; // HandshakePackets + DataPackets()
    std::size_t BytesDone = 0;    // image bytes in acknowledged data packets
    std::size_t BytesTotal = 0;   // the image length

    std::size_t DataPackets() const { return PacketsTotal - HandshakePackets; }
};

// The counts before anything is sent: the image's packets, none done.
TTransferProgress InitialProgress(std::size_t imageLength);

struct TTransferResult {
    TTransferReason Reason = TTransferReason::None;
    TTransferProgress Progress; // where the transfer ended
    // What the lower layer said: "GetChar Timeout", the port's error text
    // (UTF-8), the header reply's first bytes in hex.
    std::string Detail;

    bool Succeeded() const { return Reason == TTransferReason::None; }
    // The transfer result as the completion has always reported it: 0
    // succeeded, 1 failed.
    int Code() const { return Succeeded() ? 0 : 1; }
};
