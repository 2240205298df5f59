// Long work on a worker under a progress window: the job runs on a thread
// of its own and the call returns its outcome; a worker the system refuses
// to start ends the call at once with the job's memory failure (before,
// the window waited for a worker that never ran, at 0 % for good).
#include "foundation/threads/ThreadStart.h"
#include "foundation/ui/WorkerProgress.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

TEST(WorkerProgress, AJobRunsOnAWorkerAndARefusedWorkerEndsTheCallAtOnce)
{
    const QString noMemory = QStringLiteral("Not enough memory to open the artwork.");
    QThread* const window = QThread::currentThread();
    std::atomic<bool> ran{false}, elsewhere{false};
    auto job = [&](ProgressReporter*) {
        ran = true;
        elsewhere = QThread::currentThread() != window;
    };
    WorkerOutcome done = runOnWorker(nullptr, QStringLiteral("Test"), QStringLiteral("Working..."), "workerTest", job,
                                     noMemory);
    EXPECT_TRUE(done.finished);
    EXPECT_TRUE(done.failure.isEmpty());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(elsewhere);

    ran = false;
    QelThreads::refuseStarts(1);
    done = runOnWorker(nullptr, QStringLiteral("Test"), QStringLiteral("Working..."), "workerTest", job, noMemory);
    QelThreads::refuseStarts(0);
    EXPECT_FALSE(done.finished);
    EXPECT_EQ(done.failure, noMemory);
    EXPECT_FALSE(ran);
}
