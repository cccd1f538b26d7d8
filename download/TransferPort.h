#pragma once

// What the transfer needs of a serial port, called from the transfer thread
// while the port's owner receives on the GUI thread. Failures throw.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

class ITransferPort {
public:
    virtual ~ITransferPort() = default;
    // Queues one byte for sending.
    virtual void WriteByte(std::uint8_t byte) = 0;
    // Bytes queued but not yet sent; 0 once all have left.
    virtual int PendingOutput() = 0;
    // Returns once the output may have emptied, at the latest after limit;
    // the caller asks PendingOutput again. A port that is told when its
    // output empties waits for that (Windows sleeps last 1 to 15.6 ms, far
    // longer than a byte at 115200 baud); the others poll after a short
    // sleep.
    virtual void AwaitOutput(std::chrono::milliseconds limit) {
        std::this_thread::sleep_for(std::min<std::chrono::microseconds>(limit, std::chrono::microseconds(20)));
    }
    // True once the device has gone away (unplugged, the other end closed);
    // asked when no reply came, to tell a silent robot from a lost one.
    virtual bool DeviceGone() { return false; }
};
