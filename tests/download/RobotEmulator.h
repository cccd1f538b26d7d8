#pragma once

// The robot's side of the download protocol, for tests and benchmarks. It
// reads this side's bytes and writes its own through functions supplied by
// the link it runs on (an in-process fake port, or a pseudo-terminal), on a
// thread of its own. A script says how the robot misbehaves; the log says what
// it saw.

#include "tests/support/Environment.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

// The test programs that talk to a robot emulator run with a long answer wait
// (DEDEVAV_ANSWER_WAIT_MS, set where the tests are declared), so that a busy
// machine pausing either side for more than the robot's 100 ms does not fail
// a download that should succeed. A test whose robot falls silent sets the
// robot's own wait back for its lifetime: silence is silence however long one
// waits, and those tests then run the wait a user has.
class TRobotAnswerWait {
public:
    explicit TRobotAnswerWait(const char* milliseconds = "100") {
        if (const char* old = std::getenv(Name))
            Old = old;
        SetTestEnvironment(Name, milliseconds);
    }
    ~TRobotAnswerWait() {
        if (Old.empty())
            UnsetTestEnvironment(Name);
        else
            SetTestEnvironment(Name, Old.c_str());
    }
    TRobotAnswerWait(const TRobotAnswerWait&) = delete;
    TRobotAnswerWait& operator=(const TRobotAnswerWait&) = delete;

private:
    static constexpr const char* Name = "DEDEVAV_ANSWER_WAIT_MS";
    std::string Old;
};

struct TRobotScript {
    bool Silent = false;                       // never answers anything
    int RejectOpening = 0;                     // answers A5 to that many opening frames
    std::optional<std::uint8_t> OddAnswerOnce; // first answer to the opening frame
    std::vector<std::uint8_t> FirstReply = {0x01};
    bool CorruptFirstReplySumOnce = false;   // sum wrong, check byte right
    bool CorruptFirstReplyCheckOnce = false; // check byte wrong, sum right
    bool CorruptFirstReplyAlways = false;    // every first reply with a wrong sum
    std::vector<std::uint8_t> HeaderReply = {0xAA, 0xAA};
    int HangUpAfterBytes = -1;   // drops the link after that many bytes
    int RejectDataPacket = 0;    // answers A5 to every frame of that data packet (from 1)
    int SilentAfterDataPackets = -1; // stops answering once that many data packets are in
    std::chrono::milliseconds DataAckDelay{0}; // waits before accepting a data packet
    // Silence after which the robot takes this side for gone and ends.
    std::chrono::milliseconds IdleLimit{3000};
};

struct TRobotLog {
    std::vector<std::uint8_t> Wire;                // every byte this side sent
    std::vector<std::vector<std::uint8_t>> Frames; // data of every frame received
    std::vector<std::uint8_t> Acks;                // answers to the robot's frames
    std::vector<std::uint8_t> Image;               // the data packets, joined
    int OpeningFrames = 0;
    int DataFrames = 0;
    bool Completed = false;
    std::chrono::nanoseconds ReplyTime{0}; // spent between a last byte read and the reply written
};

class TRobotEmulator {
public:
    using TRead = std::function<std::optional<std::uint8_t>(std::chrono::milliseconds)>;
    using TWrite = std::function<void(std::span<const std::uint8_t>)>;
    using THangUp = std::function<void()>;

    TRobotEmulator(TRobotScript script, TRead read, TWrite write, THangUp hangUp = {})
        : Script(std::move(script)), Read(std::move(read)), Write(std::move(write)),
          HangUp(std::move(hangUp)) {}
    ~TRobotEmulator() { Finish(); }

    void Start() {
        Worker = std::thread([this] {
            try {
                Play();
            } catch (const TEnd&) {
            }
        });
    }

    // Stops waiting for bytes and joins; the log is complete afterwards: the
    // bytes already sent to the robot are read (and answered) first, however
    // quickly the other side ended after sending them.
    void Finish() {
        Stop.store(true);
        if (Worker.joinable())
            Worker.join();
    }

    const TRobotLog& Log() const { return RobotLog; }

private:
    struct TEnd {};
    static constexpr std::uint8_t Accept = 0x5A;
    static constexpr std::uint8_t Reject = 0xA5;

    std::uint8_t Next() {
        // Idle limit: this side never pauses for more than a GetChar wait or
        // a data packet pause, so a long silence means it gave up.
        const auto giveUp = std::chrono::steady_clock::now() + Script.IdleLimit;
        while (std::chrono::steady_clock::now() < giveUp) {
            // Once asked to finish, only what already waits is read.
            const bool finishing = Stop.load();
            if (const auto byte = Read(std::chrono::milliseconds(finishing ? 0 : 10))) {
                RobotLog.Wire.push_back(*byte);
                if (Script.HangUpAfterBytes >= 0 &&
                    int(RobotLog.Wire.size()) >= Script.HangUpAfterBytes) {
                    if (HangUp)
                        HangUp();
                    throw TEnd{};
                }
                LastRead = std::chrono::steady_clock::now();
                return *byte;
            }
            if (finishing)
                break;
        }
        throw TEnd{};
    }

    void Reply(std::span<const std::uint8_t> bytes) {
        Write(bytes);
        RobotLog.ReplyTime += std::chrono::steady_clock::now() - LastRead;
    }

    static void Checksum(std::span<const std::uint8_t> data, std::uint16_t& sum,
                         std::uint8_t& check) {
        sum = 0;
        check = 0;
        for (const std::uint8_t b : data) {
            sum = std::uint16_t(sum + b);
            check ^= b;
        }
    }

    // Reads one frame; true when its sums hold.
    bool ReadFrame(std::vector<std::uint8_t>& data) {
        int n = Next();
        if (n == 0)
            n = 256;
        data.clear();
        for (int i = 0; i < n; ++i)
            data.push_back(Next());
        const std::uint8_t sumLow = Next();
        const std::uint8_t sumHigh = Next();
        const std::uint8_t check = Next();
        RobotLog.Frames.push_back(data);
        std::uint16_t sum;
        std::uint8_t expected;
        Checksum(data, sum, expected);
        return sum == std::uint16_t(sumLow | (sumHigh << 8)) && check == expected;
    }

    std::vector<std::uint8_t> ReceiveOpening() {
        std::vector<std::uint8_t> data;
        int rejectsLeft = Script.RejectOpening;
        int odd = Script.OddAnswerOnce ? int(*Script.OddAnswerOnce) : -1;
        for (;;) {
            const bool good = ReadFrame(data);
            ++RobotLog.OpeningFrames;
            std::uint8_t answer = Accept;
            if (!good || rejectsLeft > 0) {
                answer = Reject;
                if (good)
                    --rejectsLeft;
            } else if (odd >= 0) {
                answer = std::uint8_t(odd);
                odd = -1;
            }
            const std::uint8_t reply[] = {answer};
            Reply(reply);
            if (answer == Accept)
                return data;
        }
    }

    // Reads frames until one holds; refuse makes it answer A5 even to those.
    std::vector<std::uint8_t> Receive(bool refuse = false,
                                      std::chrono::milliseconds delay = {}) {
        std::vector<std::uint8_t> data;
        for (;;) {
            const bool good = ReadFrame(data) && !refuse;
            if (good && delay.count() > 0)
                std::this_thread::sleep_for(delay);
            const std::uint8_t reply[] = {good ? Accept : Reject};
            Reply(reply);
            if (good)
                return data;
        }
    }

    // Reads and ignores whatever comes until this side gives up.
    [[noreturn]] void Ignore() {
        for (;;)
            Next();
    }

    void Send(std::span<const std::uint8_t> data, bool corruptSum, bool corruptCheck,
              bool corruptSumAlways = false) {
        for (;;) {
            std::uint16_t sum;
            std::uint8_t check;
            Checksum(data, sum, check);
            if (corruptSum)
                sum = std::uint16_t(sum + 1);
            if (corruptCheck)
                check ^= 0x80;
            corruptSum = corruptSumAlways;
            corruptCheck = false;
            std::vector<std::uint8_t> frame;
            frame.push_back(std::uint8_t(data.size() & 0xFF));
            frame.insert(frame.end(), data.begin(), data.end());
            frame.push_back(std::uint8_t(sum & 0xFF));
            frame.push_back(std::uint8_t(sum >> 8));
            frame.push_back(check);
            Reply(frame);
            const std::uint8_t ack = Next();
            RobotLog.Acks.push_back(ack);
            if (ack == Accept)
                return;
        }
    }

    void Play() {
        if (Script.Silent)
            Ignore();
        ReceiveOpening();
        Send(Script.FirstReply, Script.CorruptFirstReplySumOnce || Script.CorruptFirstReplyAlways,
             Script.CorruptFirstReplyCheckOnce, Script.CorruptFirstReplyAlways);
        const std::vector<std::uint8_t> header = Receive();
        Send(Script.HeaderReply, false, false);
        if (Script.HeaderReply.size() < 2 || Script.HeaderReply[0] != 0xAA ||
            Script.HeaderReply[1] != 0xAA)
            return;
        const std::size_t length = header.size() >= 2 ? header[0] | (header[1] << 8) : 0;
        const std::size_t packets = (length + 63) / 64;
        for (std::size_t k = 0; k < packets; ++k) {
            if (int(k) == Script.SilentAfterDataPackets)
                Ignore();
            const std::vector<std::uint8_t> data =
                Receive(int(k) + 1 == Script.RejectDataPacket, Script.DataAckDelay);
            ++RobotLog.DataFrames;
            RobotLog.Image.insert(RobotLog.Image.end(), data.begin(), data.end());
        }
        RobotLog.Completed = true;
    }

    TRobotScript Script;
    TRead Read;
    TWrite Write;
    THangUp HangUp;
    std::atomic<bool> Stop{false};
    std::chrono::steady_clock::time_point LastRead = std::chrono::steady_clock::now();
    TRobotLog RobotLog;
    std::thread Worker;
};
