#pragma once
// Waiting in tests for something another thread, process or the event loop
// brings about, without a fixed sleep.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace testutil {

// Processes events until `cond()` holds or `ms` have passed; false on time-out.
// With `runEvents` false it only looks, for a condition another thread
// brings about while this thread's events must wait.
template <typename F>
bool waitFor(F cond, int ms = 3000, bool runEvents = true)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        if (runEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testutil
