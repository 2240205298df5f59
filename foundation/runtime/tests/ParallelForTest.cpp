#include "foundation/runtime/ParallelFor.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Every item runs exactly once, on a worker numbered below the workers that
// could be used, whatever the counts; the caller is worker 0.
TEST(ParallelFor, EachItemOnceOnAValidWorker)
{
    struct Case
    {
        int count, workers, expectWorkers;
    };
    for (const Case c : {Case{0, 4, 1}, Case{1, 4, 1}, Case{3, 8, 3}, Case{100, 1, 1}, Case{100, 3, 3},
                         Case{1000, 0, 1}, Case{57, 8, 8}}) {
        std::vector<int> runs(size_t(c.count), 0), by(size_t(c.count), -1);
        QelParallel::forEach(
            c.count,
            [&](int worker, int item) {
                ++runs[size_t(item)];
                by[size_t(item)] = worker;
            },
            c.workers);
        for (int i = 0; i < c.count; ++i) {
            ASSERT_EQ(runs[size_t(i)], 1) << c.count << " " << c.workers << " item " << i;
            ASSERT_GE(by[size_t(i)], 0);
            ASSERT_LT(by[size_t(i)], c.expectWorkers) << c.count << " " << c.workers;
        }
    }
}

// A loop started inside an item, or on another thread while the crew is
// busy, still runs every item once (on its caller alone).
TEST(ParallelFor, NestedAndSideBySideLoops)
{
    std::atomic<int> inner{0};
    std::vector<int> outer(40, 0);
    auto work = [&] {
        QelParallel::forEach(
            40,
            [&](int, int item) {
                ++outer[size_t(item)];
                QelParallel::forEach(10, [&](int, int) { ++inner; }, 4);
            },
            4);
    };
    std::thread other([&] { QelParallel::forEach(100, [&](int, int) { ++inner; }, 4); });
    work();
    other.join();
    EXPECT_EQ(inner.load(), 40 * 10 + 100);
    for (int n : outer)
        EXPECT_EQ(n, 1);
}

TEST(ParallelFor, ThreadsAsSet)
{
    QelParallel::setThreads(3);
    EXPECT_EQ(QelParallel::threads(), 3);
    QelParallel::setThreads(-2); // as 0: one per core
    EXPECT_GE(QelParallel::threads(), 1);
    EXPECT_LE(QelParallel::threads(), 8);
    QelParallel::setThreads(0);
}
