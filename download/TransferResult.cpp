/*
 * Maps each transfer reason to its stable code, and builds the counts a download starts from.
 */
#include "download/TransferResult.h"

#include "download/TransferProtocol.h"

std::string_view ReasonCode(TTransferReason reason) {
    switch (reason) {
    case TTransferReason::None:
        return "";
    case TTransferReason::NoAnswer:
        return "no-answer";
    case TTransferReason::Rejected:
        return "rejected";
    case TTransferReason::BadReply:
        return "bad-reply";
    case TTransferReason::DeviceGone:
        return "device-gone";
    case TTransferReason::CannotOpen:
        return "cannot-open";
    case TTransferReason::Stopped:
        return "stopped";
    }
    // Reached only for a value outside the enumeration, which gets "".
    return "";
}

TTransferProgress InitialProgress(std::size_t imageLength) {
    TTransferProgress progress;
    // The division rounds up: 130 bytes give 4 + 3 = 7 packets, and an empty image gives 4.
    progress.PacketsTotal = HandshakePackets + (imageLength + DataPacketSize - 1) / DataPacketSize;
    progress.BytesTotal = imageLength;
    return progress;
}
