#pragma once
// Waiting in tests for something another thread, process or the event loop
// brings about, without a fixed sleep.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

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

// Runs an event loop of its own, as the program's main loop runs, until
// `cond()` holds or `ms` have passed; false on time-out. Unlike waitFor's
// processEvents() from the test's own level, a nested loop also runs the
// deletions that deleteLater() asked for from a handler the test called,
// in the order they were posted among the other events, as the program's
// loop does after a press.
template <typename F>
bool runLoopUntil(F cond, int ms = patience)
{
    if (cond())
        return true;
    QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (cond() || deadline.hasExpired())
            loop.quit();
    });
    tick.start(2);
    loop.exec();
    return cond();
}

} // namespace testutil
