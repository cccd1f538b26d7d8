#pragma once

// Requests from outside to end the program: the signals a shutdown, a closed
// terminal or Ctrl+C send on POSIX systems (SIGTERM, SIGHUP, SIGINT). They
// reach the windows on the GUI thread as Requested; a window then keeps its
// unsaved chart as a recovery and the program ends without a question, as
// nobody may be there to answer one. The platform's part lives in one file
// per platform (EndRequestPosix.cpp).

#include <QObject>

class TEndRequests : public QObject {
    Q_OBJECT
public:
    // The process's one watcher, made on first use: from then on the signals
    // are this program's to handle.
    static TEndRequests& Instance();

signals:
    // signal: the number of the signal that asked.
    void Requested(int signal);

private:
    TEndRequests();
    void Watch();
};
