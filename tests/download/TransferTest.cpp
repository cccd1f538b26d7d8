/*
 * Tests the download protocol, its receive queue and its worker thread against the robot emulator
 * over the in-process fake link. Frame rebuilds a frame with the production checksum, in the
 * layout the robot parses, so expected wire bytes can be written down. Download runs one transfer
 * on the calling thread and then finishes the robot, so the robot's log holds every byte sent. The
 * parameterised test runs every row of TransferCases. The thread tests use TCompletions to wait,
 * across threads, for trace lines and for the single completion.
 */
#include "download/TransferProtocol.h"
#include "download/UDownloadDo.h"
#include "tests/download/FakeRobotLink.h"
#include "tests/download/TransferCases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Frame(const Bytes& data) {
    const TFrameChecksum c = FrameChecksum(data);
    // The count byte is the size's low 8 bits, so 256 data bytes give 0. After the data come the
    // 16-bit sum, low byte first, and the check byte.
    Bytes frame = {std::uint8_t(data.size() & 0xFF)};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(std::uint8_t(c.Sum & 0xFF));
    frame.push_back(std::uint8_t(c.Sum >> 8));
    frame.push_back(c.Check);
    return frame;
}

TEST(TransferProtocol, FramesOfTheWorkedExample) {
    EXPECT_EQ(Frame(OpeningPacket),
              (Bytes{0x07, 0x00, 0x54, 0x43, 0xE8, 0x03, 0x00, 0xFA, 0x7C, 0x02, 0x06}));
    // A 39-byte image's header frame has 72 data bytes (count 0x48) plus four framing bytes. Its
    // data holds the length low byte first (0x27, 0x00), then bytes 2 to 71 equal to their own
    // index.
    const Bytes header = Frame(BuildHeaderPacket(39));
    ASSERT_EQ(header.size(), 76u);
    EXPECT_EQ(header[0], 0x48);
    EXPECT_EQ(header[1], 0x27);
    EXPECT_EQ(header[2], 0x00);
    for (int i = 2; i < 72; ++i)
        EXPECT_EQ(header[1 + i], i);
    EXPECT_EQ((Bytes(header.end() - 3, header.end())), (Bytes{0x22, 0x0A, 0x26}));
    // Only the low 16 bits of the length travel.
    const Bytes big = BuildHeaderPacket(0x12345);
    // 0x12345 travels as 0x45, 0x23; the 0x1 above 16 bits is dropped.
    EXPECT_EQ(big[0], 0x45);
    EXPECT_EQ(big[1], 0x23);
    // 256 data bytes: count byte 0; the sum wraps at 16 bits.
    const Bytes full(256, 0xFF);
    EXPECT_EQ(Frame(full)[0], 0x00);
    // 300 * 0xFF is 76500, which wraps to 10964 in 16 bits.
    EXPECT_EQ(FrameChecksum(Bytes(300, 0xFF)).Sum, std::uint16_t(300 * 0xFF));
}

TEST(TransferProtocol, AnswerWaitIsTheRobotsUnlessALongerOneIsNamed) {
    const struct {
        const char* Text; // nullptr: not set
        long Wait;
    } cases[] = {
        {nullptr, 100}, {"500", 500},  {"60000", 60000}, {"60001", 100}, {"50", 100},
        {"-5", 100},    {"", 100},     {"5s", 100},      {" 500", 100},  {"99999999999999999999", 100},
    };
    // Puts the variable's earlier value back, or unsets it, when the test ends.
    const TRobotAnswerWait restoredAfterwards;
    for (const auto& c : cases) {
        if (c.Text)
            SetTestEnvironment("DEDEVAV_ANSWER_WAIT_MS", c.Text);
        else
            UnsetTestEnvironment("DEDEVAV_ANSWER_WAIT_MS");
        EXPECT_EQ(ConfiguredAnswerWait().count(), c.Wait) << (c.Text ? c.Text : "(unset)");
        // A value that is set and not taken is kept, so the user can be told.
        const TAnswerWait read = ReadAnswerWait();
        EXPECT_EQ(read.Wait.count(), c.Wait);
        // Windows keeps no empty variable: setting "" removes it, and an
        // unset variable refuses nothing.
        const bool set = std::getenv("DEDEVAV_ANSWER_WAIT_MS") != nullptr;
#ifndef _WIN32
        EXPECT_EQ(set, c.Text != nullptr);
#endif
        // A refusal is a set text that fell back to 100. A literal "100" gives the same wait
        // without being refused.
        if (set && c.Wait == 100 && std::string_view(c.Text) != "100")
            EXPECT_EQ(read.Refused, std::optional<std::string>(c.Text));
        else
            EXPECT_FALSE(read.Refused) << *read.Refused;
    }
}

TEST(ReceiveQueue, OneProducerOneConsumerKeepOrder) {
    TReceiveQueue queue;
    const std::atomic<bool> stop{false};
    // The producer's counter wraps at 256, so each byte is compared with the consumer's count
    // modulo 256. After all 20000 bytes arrive, the queue must be empty.
    constexpr int Count = 20000;
    std::thread producer([&] {
        for (int i = 0; i < Count; ++i)
            queue.QueueByte(std::uint8_t(i));
    });
    int got = 0;
    bool inOrder = true;
    while (got < Count) {
        const auto byte = queue.WaitByte(std::chrono::seconds(10), stop);
        ASSERT_TRUE(byte) << got;
        inOrder = inOrder && *byte == std::uint8_t(got);
        ++got;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_FALSE(queue.DequeueByte());
}

TEST(ReceiveQueue, AWaitEndsWhenAByteArrivesOrAStopIsRequested) {
    // Waits far longer than any test runs: they only end early by a wake-up.
    TReceiveQueue queue;
    std::atomic<bool> stop{false};
    std::thread producer([&] { queue.QueueByte(0x42); });
    // The ten-minute wait returns as soon as the producer's byte arrives.
    EXPECT_EQ(queue.WaitByte(std::chrono::minutes(10), stop), std::optional<std::uint8_t>(0x42));
    producer.join();

    std::thread stopper([&] {
        // stop is set before Wake; the wait must then end empty instead of running its ten
        // minutes.
        stop.store(true);
        queue.Wake();
    });
    EXPECT_FALSE(queue.WaitByte(std::chrono::minutes(10), stop));
    stopper.join();
}

TEST(ReceiveQueue, AnEmptyQueueTimesOut) {
    TReceiveQueue queue;
    const std::atomic<bool> stop{false};
    EXPECT_FALSE(queue.WaitByte(std::chrono::milliseconds(5), stop));
    queue.QueueBytes(Bytes{1, 2});
    // Clear drops bytes already queued.
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0u);
}

// Runs one download over the fake link; returns the result and the trace.
struct TRun {
    int Result = -1;
    TTransferResult End;
    std::vector<std::string> Trace;
    std::vector<TTransferProgress> Progress;
};

TRun Download(TFakeRobotLink& link, const Bytes& image) {
    // This stop flag is never set, so only the robot's answers or an error end the run.
    const std::atomic<bool> stop{false};
    TTransferProtocol protocol(link, link.Received, stop);
    TRun run;
    run.End = protocol.Run(
        image, [&](const std::string& line) { run.Trace.push_back(line); },
        [&](const TTransferProgress& progress) { run.Progress.push_back(progress); });
    run.Result = run.End.Code();
    // Finish lets the robot read and answer whatever is still on the link, so its log is complete
    // when the caller checks it.
    link.Robot.Finish();
    return run;
}

class TransferCase : public ::testing::TestWithParam<TTransferCase> {};

TEST_P(TransferCase, EndsAsTheRobotMakesIt) {
    const TTransferCase& c = GetParam();
    std::optional<TRobotAnswerWait> robotsOwnWait;
    // Silent rows get the robot's 100 ms wait before the link and the protocol exist. The optional
    // restores the long test wait when the test ends.
    if (FallsSilent(c))
        robotsOwnWait.emplace();
    TFakeRobotLink link(c.Script);
    const Bytes image = TestImage(c.ImageSize);
    const TRun run = Download(link, image);
    const TRobotLog& log = link.Robot.Log();
    EXPECT_EQ(run.Result, c.Result);
    ExpectEnd(c, run.End);
    EXPECT_EQ(log.OpeningFrames, c.OpeningFrames);
    EXPECT_EQ(log.Acks, c.Acks);
    if (c.Result == 0) {
        EXPECT_TRUE(log.Completed);
        EXPECT_EQ(log.Image, image);
        EXPECT_EQ(std::size_t(log.DataFrames), (image.size() + 63) / 64);
        ASSERT_FALSE(run.Trace.empty());
        // A success's last trace line is "5:" followed by the number of data packets, one per 64
        // bytes rounded up.
        EXPECT_EQ(run.Trace.back(), "5:" + std::to_string(log.DataFrames));
    } else {
        EXPECT_FALSE(log.Completed);
    }
}

INSTANTIATE_TEST_SUITE_P(FakeLink, TransferCase, ::testing::ValuesIn(TransferCases()),
                         [](const auto& info) { return info.param.Name; });

TEST(TransferProtocol, WorkedExampleOnTheWire) {
    TFakeRobotLink link(TRobotScript{});
    const Bytes image = TestImage(39);
    const TRun run = Download(link, image);
    ASSERT_EQ(run.Result, 0);
    EXPECT_EQ(run.Trace, (std::vector<std::string>{"1", "2", "3", "4", "5:1"}));
    // The expected wire is the opening frame, an accept for the first reply, the header frame, an
    // accept for the header reply, then one data frame with all 39 bytes. The answer to the data
    // packet is the robot's, so it is not on this side's wire.
    Bytes expected = Frame(OpeningPacket);
    expected.push_back(0x5A); // this side accepts the first reply
    const Bytes header = Frame(BuildHeaderPacket(39));
    expected.insert(expected.end(), header.begin(), header.end());
    expected.push_back(0x5A); // and the header reply
    const Bytes data = Frame(image);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(link.Robot.Log().Wire, expected);
}

TEST(TransferProtocol, ProgressCountsEachAcknowledgedPacket) {
    TFakeRobotLink link(TRobotScript{});
    const TRun run = Download(link, TestImage(130));
    ASSERT_EQ(run.Result, 0);
    struct TStep {
        TTransferStage Stage;
        std::size_t Packet, PacketsDone, BytesDone;
    };
    // 130 bytes make data packets of 64, 64 and 2, and four packets precede them, so there are 7
    // in all. Bytes count only data packets done: at 5 done that is 64, at 7 it is min(130, 192) =
    // 130.
    const TStep steps[] = {
        {TTransferStage::Opening, 0, 1, 0},   {TTransferStage::Header, 0, 2, 0},
        {TTransferStage::Header, 0, 3, 0},    {TTransferStage::Data, 1, 4, 0},
        {TTransferStage::Data, 2, 5, 64},     {TTransferStage::Data, 3, 6, 128},
        {TTransferStage::Closing, 3, 7, 130},
    };
    ASSERT_EQ(run.Progress.size(), std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const TTransferProgress& p = run.Progress[i];
        EXPECT_EQ(int(p.Stage), int(steps[i].Stage));
        EXPECT_EQ(p.Packet, steps[i].Packet);
        EXPECT_EQ(p.PacketsDone, steps[i].PacketsDone);
        EXPECT_EQ(p.BytesDone, steps[i].BytesDone);
        EXPECT_EQ(p.PacketsTotal, 4u + 3u);
        EXPECT_EQ(p.BytesTotal, 130u);
    }
}

TEST(TransferResult, ReasonCodesAreStable) {
    const std::pair<TTransferReason, std::string_view> codes[] = {
        {TTransferReason::None, ""},
        {TTransferReason::NoAnswer, "no-answer"},
        {TTransferReason::Rejected, "rejected"},
        {TTransferReason::BadReply, "bad-reply"},
        {TTransferReason::DeviceGone, "device-gone"},
        {TTransferReason::CannotOpen, "cannot-open"},
        {TTransferReason::Stopped, "stopped"},
    };
    for (const auto& [reason, code] : codes)
        EXPECT_EQ(ReasonCode(reason), code);
}

TEST(TransferProtocol, ASilentLineTimesOutInGetChar) {
    // With the robot's own 100 ms wait, a robot that never answers makes GetChar throw NoAnswer.
    const TRobotAnswerWait robotsOwnWait;
    TRobotScript silent;
    silent.Silent = true;
    TFakeRobotLink link(silent);
    const std::atomic<bool> stop{false};
    TTransferProtocol protocol(link, link.Received, stop);
    try {
        protocol.GetChar();
        FAIL() << "no time-out";
    } catch (const ETransferError& e) {
        EXPECT_STREQ(e.what(), "GetChar Timeout");
        EXPECT_EQ(e.Reason, TTransferReason::NoAnswer);
    }
    // A byte queued after the time-out is read normally, so a time-out leaves the protocol usable.
    link.Received.QueueByte(0x5A);
    EXPECT_EQ(protocol.GetChar(), 0x5A);
}

TEST(TransferProtocol, TraceStopsAtTheFailingStep) {
    TRobotScript script;
    script.HeaderReply = {0xAB, 0xAA};
    TFakeRobotLink link(script);
    // The bad header reply fails step 4, so no "5:" line appears.
    EXPECT_EQ(Download(link, TestImage(200)).Trace, (std::vector<std::string>{"1", "2", "3", "4"}));
}

// The thread's contract: exactly one completion, after the last trace line,
// and destroying it mid-download stops and joins instead of running on.
struct TCompletions {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::string> Events;

    // Called from the transfer thread. Notifying under the lock wakes WaitFor, which gives up
    // after 30 seconds.
    void Add(std::string event) {
        std::lock_guard lock(Mutex);
        Events.push_back(std::move(event));
        Changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, std::chrono::seconds(30),
                                [&] { return Events.size() >= count; });
    }
};

TEST(SendDataThread, CompletesOnceAfterItsTrace) {
    TFakeRobotLink link(TRobotScript{});
    TCompletions completions;
    Bytes image = TestImage(130);
    {
        TSendDataThread thread(
            link, link.Received, image, [&](const std::string& line) { completions.Add(line); },
            [&](const TTransferResult& result) {
                completions.Add("done " + std::to_string(result.Code()));
            });
        // Zeroing the caller's buffer after construction must not change what the robot receives.
        image.assign(image.size(), 0); // the thread has its own copy
        EXPECT_EQ(thread.ImageLength(), 130);
        // Eight events: four handshake trace lines, three data packets for 130 bytes, and the
        // completion.
        ASSERT_TRUE(completions.WaitFor(8));
    }
    EXPECT_EQ(completions.Events,
              (std::vector<std::string>{"1", "2", "3", "4", "5:1", "5:2", "5:3", "done 0"}));
    link.Robot.Finish();
    EXPECT_EQ(link.Robot.Log().Image, TestImage(130));
}

TEST(SendDataThread, DestroyedMidDownloadStopsAndCompletesOnce) {
    TFakeRobotLink link(TRobotScript{});
    TCompletions completions;
    {
        TSendDataThread thread(
            link, link.Received, TestImage(64 * 40),
            [&](const std::string& line) { completions.Add(line); },
            [&](const TTransferResult& result) {
                completions.Add("done " + std::string(ReasonCode(result.Reason)));
            });
        // Five events are the four handshake lines and the first data packet; 40 packets cannot
        // all be done when the block closes.
        ASSERT_TRUE(completions.WaitFor(5)); // the first data packet is out
    }
    // The destructor has joined: nothing can be added any more.
    std::lock_guard lock(completions.Mutex);
    ASSERT_FALSE(completions.Events.empty());
    EXPECT_EQ(completions.Events.back(), "done stopped");
    EXPECT_EQ(std::count_if(completions.Events.begin(), completions.Events.end(),
                            [](const std::string& e) { return e.starts_with("done"); }),
              1);
    // Fewer than 4 handshake lines plus 40 data lines plus one completion shows the destructor
    // ended the download before its last packet.
    EXPECT_LT(completions.Events.size(), 4u + 40u + 1u);
}

TEST(SendDataThread, AStopRequestEndsTheDownloadAsStoppedWhereItWas) {
    TFakeRobotLink link(TRobotScript{});
    TCompletions completions;
    // end is written by the completion on the transfer thread, so the reads below take the same
    // mutex.
    std::mutex resultMutex;
    TTransferResult end;
    TSendDataThread thread(
        link, link.Received, TestImage(64 * 40),
        [&](const std::string& line) { completions.Add(line); },
        [&](const TTransferResult& result) {
            {
                std::lock_guard lock(resultMutex);
                end = result;
            }
            completions.Add("done");
        });
    ASSERT_TRUE(completions.WaitFor(6)); // two data packets are out
    thread.RequestStop();
    // The seventh event may be one more trace line rather than the completion; the Join below ends
    // the thread before end is read.
    ASSERT_TRUE(completions.WaitFor(7));
    thread.Join();
    std::lock_guard lock(resultMutex);
    EXPECT_EQ(end.Reason, TTransferReason::Stopped);
    EXPECT_EQ(int(end.Progress.Stage), int(TTransferStage::Data));
    EXPECT_GE(end.Progress.Packet, 2u);
    EXPECT_LT(end.Progress.Packet, 40u);
    // Every packet of a 64*40 image is full, so bytes done are exactly 64 per packet done past the
    // four handshake packets.
    EXPECT_EQ(end.Progress.BytesDone, 64 * (end.Progress.PacketsDone - 4));
    link.Robot.Finish();
    EXPECT_FALSE(link.Robot.Log().Completed);
}

} // namespace
