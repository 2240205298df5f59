// Whether a thread started: a running one and one that has already run to
// its end both did; one the system refuses did not, and never runs.
#include "foundation/threads/ThreadStart.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

TEST(ThreadStart, SaysWhetherTheThreadRuns)
{
    std::atomic<bool> ran{false};
    std::unique_ptr<QThread> quick(QThread::create([&ran] { ran = true; }));
    ASSERT_TRUE(QelThreads::start(*quick));
    quick->wait();
    EXPECT_TRUE(ran);
    // Asked once it has run to its end: it did start.
    EXPECT_TRUE(quick->isFinished());

    // Refused: neither running nor finished, and the job never runs; only
    // as many starts are refused as asked.
    ran = false;
    std::unique_ptr<QThread> refused(QThread::create([&ran] { ran = true; }));
    QelThreads::refuseStarts(1);
    EXPECT_FALSE(QelThreads::start(*refused));
    EXPECT_FALSE(refused->isRunning());
    EXPECT_FALSE(refused->isFinished());
    EXPECT_FALSE(QelThreads::refusedNow());
    ASSERT_TRUE(QelThreads::start(*refused));
    refused->wait();
    EXPECT_TRUE(ran);
    QelThreads::refuseStarts(2);
    EXPECT_TRUE(QelThreads::refusedNow());
    EXPECT_TRUE(QelThreads::refusedNow());
    EXPECT_FALSE(QelThreads::refusedNow());
}
