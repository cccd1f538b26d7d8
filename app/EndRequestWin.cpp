// Requests to end on Windows: the console's control handler (Ctrl+C,
// Ctrl+Break, the console window closed, and log-off or shut-down for a
// program with a console) and, for the windows, WM_QUERYENDSESSION, which
// Windows sends to every top-level window when the user's logon ends.

#include "app/EndRequest.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// One request is handled; after it a second Ctrl+C ends the program at once,
// as the default handler does, so that an ending that hangs can be cut short.
std::atomic<bool> Handled{false};

// Set once the GUI thread has handled a request that came from the console.
HANDLE Done = nullptr;

// The console's handler runs on a thread of its own: the request goes to
// the GUI thread. Windows ends the process as soon as the handler returns
// from a closed console, a log-off or a shut-down, so for those it waits
// until the recovery is written (the system allows a closing console 5 s).
BOOL WINAPI OnConsoleControl(DWORD type) {
    TEndReason reason = TEndReason::Interrupt;
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        reason = TEndReason::Interrupt;
        break;
    case CTRL_CLOSE_EVENT:
        reason = TEndReason::HangUp;
        break;
    case CTRL_LOGOFF_EVENT:
        reason = TEndReason::LogOff;
        break;
    case CTRL_SHUTDOWN_EVENT:
        reason = TEndReason::ShutDown;
        break;
    default:
        return FALSE;
    }
    if (Handled.exchange(true))
        return FALSE;
    TEndRequests* requests = &TEndRequests::Instance();
    QMetaObject::invokeMethod(
        requests,
        [requests, reason] {
            emit requests->Requested(reason);
            if (Done)
                ::SetEvent(Done);
        },
        Qt::QueuedConnection);
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && Done)
        ::WaitForSingleObject(Done, 4500);
    return TRUE;
}

// WM_QUERYENDSESSION reaches the windows on the GUI thread before Windows
// ends the logon: the recovery is written before the message is answered.
// The message is let through, so Qt answers it as it would.
class TEndSessionFilter : public QAbstractNativeEventFilter {
public:
    explicit TEndSessionFilter(TEndRequests& requests) : Requests(requests) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_QUERYENDSESSION && msg->message != WM_ENDSESSION)
            return false;
        // WM_ENDSESSION alone (a query another program answered "no" to is
        // not an end) comes with wParam TRUE when the logon really ends.
        if (msg->message == WM_ENDSESSION && msg->wParam == FALSE)
            return false;
        if (Handled.exchange(true))
            return false;
        emit Requests.Requested((msg->lParam & ENDSESSION_LOGOFF) ? TEndReason::LogOff
                                                                   : TEndReason::ShutDown);
        return false;
    }

private:
    TEndRequests& Requests;
};

} // namespace

TEndRequests& TEndRequests::Instance() {
    static TEndRequests* requests = new TEndRequests; // lives as long as the process
    return *requests;
}

TEndRequests::TEndRequests() {
    Watch();
}

void TEndRequests::Watch() {
    Done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Without a console (the window started from the desktop) there is
    // nothing to handle and the call does no harm.
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installNativeEventFilter(new TEndSessionFilter(*this));
}
