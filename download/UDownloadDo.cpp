/*
 * Runs one download on a worker thread that the constructor starts. Execute builds a protocol over
 * the port, the queue and the object's stop flag, runs it on the image, frees the image, and then
 * calls the done handler. RequestStop sets the flag and wakes the queue. The destructor stops the
 * download and joins the thread.
 */
#include "download/UDownloadDo.h"

#include "download/TransferProtocol.h"

TSendDataThread::TSendDataThread(ITransferPort& port, TReceiveQueue& queue,
                                 std::vector<std::uint8_t> image, TTraceHandler onTrace,
                                 TDoneHandler onDone, TProgressHandler onProgress)
    : Port(port), Queue(queue), Image(std::move(image)), Length(std::int32_t(Image.size())),
      OnTrace(std::move(onTrace)), OnDone(std::move(onDone)), OnProgress(std::move(onProgress)),
      Worker([this] { Execute(); }) {}

TSendDataThread::~TSendDataThread() {
    RequestStop();
    Join();
}

void TSendDataThread::RequestStop() {
    Stop.store(true);
    // The queue is woken so that a wait for a robot byte can see the flag rather than run out the
    // whole answer wait.
    Queue.Wake();
}

void TSendDataThread::Join() {
    // A thread cannot join itself, so a Join or destruction reached from the worker's own handlers
    // skips the join.
    if (Worker.joinable() && Worker.get_id() != std::this_thread::get_id())
        Worker.join();
}

void TSendDataThread::Execute() {
    // The answer wait was read on the owner's thread; the packet pause takes its default.
    TTransferProtocol protocol(Port, Queue, Stop, AnswerWait);
    const TTransferResult result = protocol.Run(Image, OnTrace, OnProgress);
    // The image copy goes before the owner hears of the end.
    std::vector<std::uint8_t>().swap(Image);
    if (OnDone)
        OnDone(result);
}
