#include "foundation/threads/ThreadStart.h"

#include <atomic>

namespace QelThreads {

namespace {

std::atomic<int> refusals{0};

} // namespace

bool refusedNow()
{
    int left = refusals.load();
    while (left > 0)
        if (refusals.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}

void refuseStarts(int count)
{
    refusals = count > 0 ? count : 0;
}

bool start(QThread& thread, QThread::Priority priority)
{
    if (refusedNow())
        return false;
    thread.start(priority);
    // A thread that started is running, or has already run to its end; a
    // refused one is neither (start() leaves both flags clear then).
    return thread.isRunning() || thread.isFinished();
}

} // namespace QelThreads
