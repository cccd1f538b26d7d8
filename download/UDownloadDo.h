#pragma once

// The transfer thread: one download of one program image. It owns its copy of
// the image, runs the protocol on its own thread and reports each trace line,
// the counts after each acknowledged packet and, as its last act, the result
// (its stage, reason and counts) through the handlers, called on the transfer
// thread; the owner hands them on to the GUI thread. Destroying the object stops the download and waits for the thread,
// so the port and the queue it uses must outlive it.

#include "download/ReceiveQueue.h"
#include "download/TransferPort.h"
#include "download/TransferProtocol.h"
#include "download/TransferResult.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class TSendDataThread {
public:
    using TTraceHandler = std::function<void(const std::string&)>;
    using TProgressHandler = std::function<void(const TTransferProgress&)>;
    using TDoneHandler = std::function<void(const TTransferResult& result)>;

    // Starts at once.
    TSendDataThread(ITransferPort& port, TReceiveQueue& queue, std::vector<std::uint8_t> image,
                    TTraceHandler onTrace, TDoneHandler onDone, TProgressHandler onProgress = {});
    ~TSendDataThread();

    TSendDataThread(const TSendDataThread&) = delete;
    TSendDataThread& operator=(const TSendDataThread&) = delete;

    // Makes a running download end as stopped at its next byte, wait or
    // pause; returns at once.
    void RequestStop();
    void Join();

    std::int32_t ImageLength() const { return Length; }

private:
    void Execute();

    ITransferPort& Port;
    TReceiveQueue& Queue;
    std::vector<std::uint8_t> Image;
    const std::int32_t Length;
    TTraceHandler OnTrace;
    TDoneHandler OnDone;
    TProgressHandler OnProgress;
    std::atomic<bool> Stop{false};
    // Read on the owner's thread, never the worker's.
    const std::chrono::milliseconds AnswerWait = ConfiguredAnswerWait();
    std::thread Worker; // last: starts once everything above is set
};
