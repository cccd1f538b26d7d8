#pragma once

// Requests from outside to end the program: on POSIX systems the signals a
// shutdown, a closed terminal or Ctrl+C send (SIGTERM, SIGHUP, SIGINT); on
// Windows Ctrl+C or a closed console window (the console's control handler)
// and the end of the user's logon, by log-off or shut-down
// (WM_QUERYENDSESSION). They reach the windows on the GUI thread as
// Requested; a window then keeps its unsaved chart as a recovery and the
// program ends without a question, as nobody may be there to answer one.
// The platform's part lives in one file per platform (EndRequestPosix.cpp,
// EndRequestWin.cpp).

#include <QObject>

// Why the program is asked to end, whatever the platform calls it.
enum class TEndReason {
    Terminate, // SIGTERM: a shutdown or another program
    HangUp,    // SIGHUP, or the console window closed: the terminal has gone
    Interrupt, // SIGINT or Ctrl+C (Ctrl+Break)
    LogOff,    // the user's Windows logon ends
    ShutDown,  // Windows shuts down
};

class TEndRequests : public QObject {
    Q_OBJECT
public:
    // The process's one watcher, made on first use: from then on the
    // requests are this program's to handle.
    static TEndRequests& Instance();

signals:
    void Requested(TEndReason reason);

private:
    TEndRequests();
    void Watch();
};
