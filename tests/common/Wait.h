#pragma once
// Waiting in tests for something another thread, process or the event loop
// brings about, without a fixed sleep.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace testutil {

// How long a test waits for what it needs before it gives up: long, as a
// busy machine may take many times what an idle one does. A wait ends as
// soon as its condition holds, so the cap costs nothing when all is well.
inline constexpr int patience = 120000;

// Processes events until `cond()` holds or `ms` have passed; false on time-out.
// With `runEvents` false it only looks, for a condition another thread
// brings about while this thread's events must wait.
template <typename F>
bool waitFor(F cond, int ms = patience, bool runEvents = true)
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
