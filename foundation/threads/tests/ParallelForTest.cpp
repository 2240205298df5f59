#include "foundation/threads/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs one loop and returns what went wrong, empty if nothing: every item
// must run exactly once, on a worker below min(workers, count), and no two
// items may run at the same time under one worker number (they would share
// that worker's working store). What the items wrote is read here on the
// caller, after the loop, without any lock.
std::string checkedLoop(int count, int workers, int spinPerItem = 0)
{
    const int limit = std::max(1, std::min(workers, count));
    std::vector<int> runs(size_t(count), 0), by(size_t(count), -1);
    auto inUse = std::make_unique<std::atomic<int>[]>(size_t(limit));
    std::atomic<int> clashes{0}, outOfRange{0}, spent{0};
    QelParallel::forEach(
        count,
        [&](int worker, int item) {
            if (worker < 0 || worker >= limit) {
                ++outOfRange;
                return;
            }
            if (inUse[size_t(worker)].exchange(1) != 0)
                ++clashes;
            std::this_thread::yield();
            for (int k = 0; k < spinPerItem; ++k)
                spent.fetch_add(1, std::memory_order_relaxed);
            ++runs[size_t(item)];
            by[size_t(item)] = worker;
            inUse[size_t(worker)].store(0);
        },
        workers);
    std::string wrong;
    if (outOfRange)
        wrong += " worker numbers out of range";
    if (clashes)
        wrong += " one worker number on two threads at once";
    for (int i = 0; i < count; ++i)
        if (runs[size_t(i)] != 1 || by[size_t(i)] < 0) {
            wrong += " item " + std::to_string(i) + " ran " + std::to_string(runs[size_t(i)]) +
                     " times";
            break;
        }
    if (!wrong.empty())
        wrong = std::to_string(count) + " items on " + std::to_string(workers) + ":" + wrong;
    return wrong;
}

} // namespace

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

// Loops back to back with changing worker counts and sizes: helpers that
// served a wider loop, or arrive late for one already finished, must neither
// run an item twice nor take a worker number that is in use. Some loops come
// after a pause long enough for the helpers to fall asleep, some so small
// that the caller has finished them before any helper wakes.
TEST(ParallelFor, LoopsBackToBackWithChangingWorkers)
{
    struct Case
    {
        int count, workers, spinPerItem;
    };
    const Case cases[] = {{64, 8, 2000}, {3, 2, 0},    {1, 8, 0},   {200, 3, 50},  {9, 8, 20000},
                          {2, 8, 0},     {50, 5, 500}, {8, 1, 0},   {1000, 8, 0},  {7, 4, 3000},
                          {16, 2, 0},    {5, 6, 0},    {33, 7, 100}, {100, 64, 10}, {4, 100, 0}};
    for (int round = 0; round < 60; ++round) {
        if (round % 20 == 19)
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        for (const Case& c : cases)
            ASSERT_EQ(checkedLoop(c.count, c.workers, c.spinPerItem), "") << "round " << round;
    }
}

// Many small loops in quick succession, each finished long before a sleeping
// helper could wake: the sum shows every item of every loop ran once.
TEST(ParallelFor, ManyRapidLoops)
{
    std::vector<long long> sums(8, 0);
    long long expected = 0;
    for (int loop = 0; loop < 20000; ++loop) {
        const int count = 1 + loop % 9, workers = 2 + loop % 7;
        std::vector<long long> part(size_t(count), 0);
        QelParallel::forEach(
            count, [&](int, int item) { part[size_t(item)] = loop * 16LL + item; }, workers);
        for (int i = 0; i < count; ++i) {
            sums[size_t(loop % 8)] += part[size_t(i)];
            expected += loop * 16LL + i;
        }
    }
    long long got = 0;
    for (long long v : sums)
        got += v;
    EXPECT_EQ(got, expected);
}

// Several threads start loops at once, and items start loops of their own:
// whoever finds the crew busy runs its loop alone, so every call still runs
// each of its items once with valid, unshared worker numbers.
TEST(ParallelFor, ConcurrentCallersStayCorrect)
{
    std::vector<std::string> wrong(4);
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            for (int k = 0; k < 300 && wrong[size_t(t)].empty(); ++k) {
                wrong[size_t(t)] = checkedLoop(1 + (k * 7 + t) % 40, 2 + (k + t) % 7, 100);
                if (wrong[size_t(t)].empty() && k % 50 == 0) {
                    std::atomic<int> innerWrong{0};
                    QelParallel::forEach(
                        6, [&](int, int) { innerWrong += !checkedLoop(12, 4).empty(); }, 3);
                    if (innerWrong)
                        wrong[size_t(t)] = "a loop inside an item went wrong";
                }
            }
        });
    for (std::thread& c : callers)
        c.join();
    for (const std::string& w : wrong)
        EXPECT_EQ(w, "");
}
