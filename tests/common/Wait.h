#pragma once
// Waiting in tests for something another thread, process or the event loop
// brings about, without a fixed sleep.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace testutil {

// Processes events until `cond()` holds or `ms` have passed; false on time-out.
template <typename F>
bool waitFor(F cond, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testutil
