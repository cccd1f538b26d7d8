#pragma once

// Sends a signal to a started program, and only to it: a QProcess that has
// seen its program end reports pid 0, and kill(0, ...) would signal the whole
// process group, the test runner and its shell included.

#include <QProcess>

#include <csignal>
#include <sys/types.h>

inline void SignalProcess(const QProcess& process, int signal) {
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(pid_t(pid), signal);
}
