// The transfer protocol against a robot that answers with any bytes: the
// input's front is everything the robot will ever say (queued before the
// download starts, so a wait for a byte that is not there ends at once);
// its end chooses the image length, a stop request after the n-th byte
// written, a port that fails at the n-th byte, and whether the device reports
// itself gone when the robot falls silent.
//
// Properties:
//   - Run returns, with a result, and never throws;
//   - the counts stay within their totals and a success has sent everything;
//   - the reason matches what happened: stopped exactly when a stop was
//     asked for, device-gone only from a failing or vanished port, no-answer
//     only once the robot's bytes ran out, never cannot-open;
//   - progress reports count one acknowledged packet each, in order, and
//     the last one agrees with the result.

#include "FuzzFail.h"

#include "download/ReceiveQueue.h"
#include "download/TransferPort.h"
#include "download/TransferProtocol.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t MaxInput = 16384;
constexpr std::size_t MaxImage = 64 * 5 + 7;

class TFakePort : public ITransferPort {
public:
    TFakePort(std::atomic<bool>& stop, std::size_t stopAt, std::size_t failAt, bool gone)
        : Stop(stop), StopAt(stopAt), FailAt(failAt), Gone(gone) {}

    void WriteByte(std::uint8_t) override {
        ++Written;
        if (Written == FailAt) {
            Failed = true;
            throw std::runtime_error("port closed");
        }
        if (Written == StopAt)
            Stop = true;
    }
    int PendingOutput() override { return 0; }
    bool DeviceGone() override {
        AskedGone = true;
        return Gone;
    }

    std::size_t Written = 0;
    bool Failed = false;
    bool AskedGone = false;

private:
    std::atomic<bool>& Stop;
    const std::size_t StopAt; // 0: never
    const std::size_t FailAt; // 0: never
    const bool Gone;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxInput)
        return 0;
    FuzzedDataProvider provider(data, size);
    const std::size_t imageLength = provider.ConsumeIntegralInRange<std::size_t>(0, MaxImage);
    const std::size_t stopAt = provider.ConsumeIntegralInRange<std::size_t>(0, 4000);
    const std::size_t failAt = provider.ConsumeIntegralInRange<std::size_t>(0, 4000);
    const bool gone = provider.ConsumeBool();
    const std::vector<std::uint8_t> replies = provider.ConsumeRemainingBytes<std::uint8_t>();

    std::vector<std::uint8_t> image(imageLength);
    for (std::size_t i = 0; i < imageLength; ++i)
        image[i] = std::uint8_t(i * 7 + 1);

    std::atomic<bool> stop{false};
    TFakePort port(stop, stopAt, failAt, gone);
    TReceiveQueue queue;
    queue.QueueBytes(replies);
    TTransferProtocol protocol(port, queue, stop, std::chrono::milliseconds(0),
                               std::chrono::milliseconds(0));

    std::size_t reports = 0;
    std::size_t lastDone = 0;
    TTransferProgress last;
    const auto onProgress = [&](const TTransferProgress& at) {
        FuzzExpect(at.PacketsDone == lastDone + 1,
                   "a progress report skipped or repeated a packet");
        FuzzExpect(at.PacketsDone <= at.PacketsTotal && at.BytesDone <= at.BytesTotal,
                   "progress beyond its total");
        lastDone = at.PacketsDone;
        last = at;
        ++reports;
    };
    std::size_t traceLines = 0;
    const auto onTrace = [&](const std::string&) { ++traceLines; };

    TTransferResult result;
    try {
        result = protocol.Run(image, onTrace, onProgress);
    } catch (...) {
        FuzzFail("Run threw");
    }

    const TTransferProgress& at = result.Progress;
    const std::size_t dataPackets = (imageLength + DataPacketSize - 1) / DataPacketSize;
    FuzzExpect(at.BytesTotal == imageLength && at.PacketsTotal == HandshakePackets + dataPackets,
               "the totals do not describe the image");
    FuzzExpect(at.BytesDone <= at.BytesTotal && at.PacketsDone <= at.PacketsTotal,
               "counts beyond their totals");
    FuzzExpect(
        at.BytesDone ==
            std::min(imageLength, DataPacketSize * (at.PacketsDone >= 4 ? at.PacketsDone - 4 : 0)),
        "bytes done do not follow the packets done");
    if (reports > 0)
        FuzzExpect(last.PacketsDone == at.PacketsDone, "the last report differs from the result");
    FuzzExpect(traceLines <= at.PacketsDone + 1, "more trace lines than packets");

    FuzzExpect(result.Reason != TTransferReason::CannotOpen, "the protocol cannot fail to open");
    FuzzExpect((result.Reason == TTransferReason::Stopped) == stop.load(),
               "stopped exactly when a stop was asked for");
    if (result.Succeeded()) {
        FuzzExpect(at.PacketsDone == at.PacketsTotal && at.BytesDone == at.BytesTotal,
                   "a success left packets unsent");
        FuzzExpect(at.Stage == (dataPackets > 0 ? TTransferStage::Closing : TTransferStage::Data),
                   "a success ended in another stage");
    } else {
        FuzzExpect(!result.Detail.empty(), "a failure without its detail");
    }
    if (result.Reason == TTransferReason::DeviceGone)
        FuzzExpect(port.Failed || (gone && port.AskedGone), "device-gone from a port that works");
    if (port.Failed && !stop.load())
        FuzzExpect(result.Reason == TTransferReason::DeviceGone, "a port error ended otherwise");
    if (result.Reason == TTransferReason::NoAnswer)
        FuzzExpect(queue.Count() == 0 && !gone, "no-answer while the robot still had bytes");
    if (result.Reason == TTransferReason::BadReply)
        FuzzExpect(at.Stage == TTransferStage::Header, "bad-reply outside the header");
    return 0;
}
