#pragma once

// The transfer's port over the Win32 port layer alone: what the reader hands
// over goes straight into the receive queue, as the window's owner would put
// it there.

#include "download/ReceiveQueue.h"
#include "download/TransferPort.h"
#include "download/WinSerialPort.h"

#include <string>

class TWinTransferPort : public ITransferPort {
public:
    explicit TWinTransferPort(const std::wstring& name, const TWinSerialLine& line = {}) {
        Port.Open(name, line, [this](const std::uint8_t* bytes, std::size_t count) {
            Received.QueueBytes(std::span(bytes, count));
        });
    }

    void WriteByte(std::uint8_t byte) override { Port.Write(&byte, 1); }
    int PendingOutput() override { return Port.PendingOutput(); }
    void AwaitOutput(std::chrono::milliseconds limit) override { Port.AwaitOutput(limit); }
    bool DeviceGone() override { return Port.Gone(); }

    TReceiveQueue Received;
    TWinSerialPort Port;
};
