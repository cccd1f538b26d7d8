#include "app/EndRequest.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The signal handler may only do what is safe in one: it writes the
// signal's number into a pipe, and the GUI thread reads it from there.
int Pipe[2] = {-1, -1};

extern "C" void OnEndSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(Pipe[1], &number, 1);
    errno = saved;
}

} // namespace

TEndRequests& TEndRequests::Instance() {
    static TEndRequests* requests = new TEndRequests; // lives as long as the process
    return *requests;
}

TEndRequests::TEndRequests() {
    Watch();
}

void TEndRequests::Watch() {
    if (::pipe(Pipe) != 0)
        return; // the signals keep their default: the program ends as before
    for (const int end : Pipe) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC); // not for the programs it starts
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    auto* notifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(Pipe[0], &number, 1) == 1)
            emit Requested(number == SIGTERM  ? TEndReason::Terminate
                           : number == SIGHUP ? TEndReason::HangUp
                                              : TEndReason::Interrupt);
    });
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // Once handled, a signal has its default again: a second Ctrl+C ends a
    // program whose ending hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // A signal the program was started to ignore (nohup, a background
        // job) stays ignored.
        struct sigaction old = {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}
