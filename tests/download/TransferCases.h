/*
 * Lists the download cases that every link must end the same way, and checks a finished transfer
 * against one of them. Each row is a robot script plus the end it should cause. TransferCases
 * builds each row by editing a default success row: a 39-byte image sent in one data packet, with
 * this side accepting both of the robot's replies. The fails helper turns a row into a failure at
 * a given stage. ExpectEnd takes the progress totals from the image size, so a row only says how
 * many packets were done; FallsSilent picks the rows that must run with the robot's own short
 * answer wait.
 */
#pragma once

// Downloads against a scripted robot that every link (the in-process fake
// port and the real port layer on a pseudo-terminal) must finish the same way.

#include "download/TransferResult.h"
#include "tests/download/RobotEmulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct TTransferCase {
    std::string Name;
    TRobotScript Script;
    std::size_t ImageSize = 39;
    int Result = 0;                                // the transfer result
    int OpeningFrames = 1;                         // opening frames the robot saw
    // This side's answer to the robot's first reply and to its header reply; each A5 entry is one
    // robot frame this side refused.
    std::vector<std::uint8_t> Acks = {0x5A, 0x5A}; // this side's answers to the robot
    // Where the transfer ends and why; a success ends closing, every packet
    // done. PacketsDone -1 stands for all of them.
    TTransferStage Stage = TTransferStage::Closing;
    TTransferReason Reason = TTransferReason::None;
    std::size_t Packet = 0; // the data packet it ended on, in the Data stage
    int PacketsDone = -1;
};

// A robot that stops answering: its test runs with the robot's own wait.
inline bool FallsSilent(const TTransferCase& c) {
    // A hang-up counts too: once the link is dropped nothing answers, so each try would otherwise
    // last the long test wait.
    return c.Script.Silent || c.Script.SilentAfterDataPackets >= 0 || c.Script.HangUpAfterBytes >= 0;
}

// The image bytes in the packets done, handshake excluded.
inline std::size_t BytesInPackets(std::size_t packetsDone, std::size_t imageSize) {
    // Handshake packets carry no image bytes, and every later packet counts 64. The total is
    // capped because the last packet may be short: 130 bytes over three data packets give 192,
    // capped to 130.
    if (packetsDone <= HandshakePackets)
        return 0;
    return std::min(imageSize, (packetsDone - HandshakePackets) * 64);
}

// Checks a transfer's end against the row.
inline void ExpectEnd(const TTransferCase& c, const TTransferResult& r) {
    // The totals come from InitialProgress for the row's image size and must match the result's,
    // so a row only states how far it got.
    const TTransferProgress all = InitialProgress(c.ImageSize);
    EXPECT_EQ(r.Reason, c.Reason) << "reason " << ReasonCode(r.Reason) << ": " << r.Detail;
    EXPECT_EQ(r.Code(), c.Result);
    EXPECT_EQ(int(r.Progress.Stage), int(c.Stage));
    // The packet number is checked only in the Data stage; other rows leave it 0.
    if (c.Stage == TTransferStage::Data) {
        EXPECT_EQ(r.Progress.Packet, c.Packet);
    }
    const std::size_t done = c.PacketsDone < 0 ? all.PacketsTotal : std::size_t(c.PacketsDone);
    EXPECT_EQ(r.Progress.PacketsDone, done);
    EXPECT_EQ(r.Progress.PacketsTotal, all.PacketsTotal);
    EXPECT_EQ(r.Progress.BytesDone, BytesInPackets(done, c.ImageSize));
    EXPECT_EQ(r.Progress.BytesTotal, c.ImageSize);
}

inline void PrintTo(const TTransferCase& c, std::ostream* os) {
    *os << c.Name;
}

// 7 is odd, so i*7+3 runs through all 256 byte values before repeating; a dropped, doubled or
// shifted byte changes the image.
inline std::vector<std::uint8_t> TestImage(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = std::uint8_t(i * 7 + 3);
    return image;
}

inline std::vector<TTransferCase> TransferCases() {
    std::vector<TTransferCase> cases;
    // Each row starts from the default success row, and edit changes only what differs.
    const auto add = [&](std::string name, auto edit) {
        TTransferCase c;
        c.Name = std::move(name);
        edit(c);
        cases.push_back(std::move(c));
    };
    add("Accepted", [](TTransferCase&) {});
    add("EmptyListingImage", [](TTransferCase& c) { c.ImageSize = 3; });
    add("ExactlyOnePacket", [](TTransferCase& c) { c.ImageSize = 64; });
    add("ExactlyTwoPackets", [](TTransferCase& c) { c.ImageSize = 128; });
    add("FirstReplyOf256Bytes", [](TTransferCase& c) { c.Script.FirstReply = TestImage(256); });
    const auto fails = [](TTransferCase& c, TTransferStage stage, TTransferReason reason,
                          int packetsDone) {
        c.Result = 1;
        c.Stage = stage;
        c.Reason = reason;
        c.PacketsDone = packetsDone;
    };
    // The robot only reads, so it logs no opening frame and no answer from this side.
    add("RobotSilent", [&](TTransferCase& c) {
        c.Script.Silent = true;
        fails(c, TTransferStage::Opening, TTransferReason::NoAnswer, 0);
        c.OpeningFrames = 0;
        c.Acks = {};
    });
    // Eleven rejections use up this side's tries at the opening frame. Ten (below) still succeed
    // on the eleventh frame, so together the two rows pin the try count.
    add("OpeningRejected11Times", [&](TTransferCase& c) {
        c.Script.RejectOpening = 11;
        fails(c, TTransferStage::Opening, TTransferReason::Rejected, 0);
        c.OpeningFrames = 11;
        c.Acks = {};
    });
    // The robot's first reply never checks out, so this side refuses it 11 times. It then fails in
    // the Opening stage, with the accepted opening packet counted as done.
    add("FirstReplyCorrupt11Times", [&](TTransferCase& c) {
        c.Script.CorruptFirstReplyAlways = true;
        fails(c, TTransferStage::Opening, TTransferReason::Rejected, 1);
        c.Acks = std::vector<std::uint8_t>(11, 0xA5);
    });
    add("OpeningRejected10Times", [](TTransferCase& c) {
        c.Script.RejectOpening = 10;
        c.OpeningFrames = 11;
    });
    // An answer that is neither 5A nor A5 makes this side send the opening frame once more.
    add("AnswerNeitherAcceptNorReject", [](TTransferCase& c) {
        c.Script.OddAnswerOnce = 0x00;
        c.OpeningFrames = 2;
    });
    add("ReplyWithWrongSum", [](TTransferCase& c) {
        c.Script.CorruptFirstReplySumOnce = true;
        c.Acks = {0xA5, 0x5A, 0x5A};
    });
    add("ReplyWithWrongCheckByte", [](TTransferCase& c) {
        c.Script.CorruptFirstReplyCheckOnce = true;
        c.Acks = {0xA5, 0x5A, 0x5A};
    });
    add("HeaderReplyOfOneByte", [&](TTransferCase& c) {
        c.Script.HeaderReply = {0xAA};
        fails(c, TTransferStage::Header, TTransferReason::BadReply, 3);
    });
    add("HeaderReplyABAA", [&](TTransferCase& c) {
        c.Script.HeaderReply = {0xAB, 0xAA};
        fails(c, TTransferStage::Header, TTransferReason::BadReply, 3);
    });
    add("LinkDroppedDuringHeader", [&](TTransferCase& c) {
        // The robot hangs up on byte 31: the 11 bytes of the opening frame, one accept byte for
        // the first reply, then 19 bytes of the 76-byte header frame. So only the first reply was
        // answered.
        c.Script.HangUpAfterBytes = 11 + 20;
        fails(c, TTransferStage::Header, TTransferReason::DeviceGone, 2);
        c.Acks = {0x5A};
    });
    add("DataPacket3Rejected11Times", [&](TTransferCase& c) {
        // 200 bytes make four data packets. The robot refuses every frame of the third, so only
        // two data packets are done beyond the handshake.
        c.ImageSize = 200;
        c.Script.RejectDataPacket = 3;
        fails(c, TTransferStage::Data, TTransferReason::Rejected, 4 + 2);
        c.Packet = 3;
    });
    add("RobotSilentFromDataPacket2", [&](TTransferCase& c) {
        c.ImageSize = 200;
        // The robot takes one data packet and then only reads, so the transfer waits for an answer
        // to packet 2.
        c.Script.SilentAfterDataPackets = 1;
        fails(c, TTransferStage::Data, TTransferReason::NoAnswer, 4 + 1);
        c.Packet = 2;
    });
    return cases;
}
