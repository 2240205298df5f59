// links: foundation
// What the map loops' crew costs to start and join a loop. Every benchmark
// runs batches of loops and is timed by the wall clock, median batch of the
// runs; the same work run serially on this thread in this process is the
// reference:
//  - BM_PoolSlices/workers/gap: loops of 8 items of about 50 us, with `gap`
//    us of serial work on the caller between loops (as the stamp does
//    between its steps). "x_ideal" is the loop's time over the ideal one
//    (gap + the 8 items' serial time / workers); "us_lost" the difference
//    per loop; "cpu" the processor time of all threads over the wall time
//    (threads kept busy, spinning included).
//  - BM_PoolTiny/count/workers: loops of `count` items of about 0.1 us,
//    back to back. "x_serial" is a loop's time over the same items run in a
//    plain loop; "us_loop" a loop's time.
#include "foundation/threads/ParallelFor.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

double wallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double threadNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

double processNow()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// A chain of dependent steps the compiler cannot fold: `steps` of them take
// a fixed processor time whatever thread runs them.
uint64_t churn(uint64_t x, int steps)
{
    for (int i = 0; i < steps; ++i)
        x = x * 6364136223846793005ull + 1442695040888963407ull;
    benchmark::DoNotOptimize(x);
    return x;
}

// Steps taking about `us` microseconds of this thread's processor time.
int stepsFor(double us)
{
    static const double perStep = [] {
        double best = 1e30;
        for (int k = 0; k < 20; ++k) {
            const double t0 = threadNow();
            churn(uint64_t(k), 200000);
            best = std::min(best, threadNow() - t0);
        }
        return best / 200000;
    }();
    return std::max(1, int(us * 1e-6 / perStep));
}

// The median wall time of one loop over the batches, each batch running
// `loop` `perBatch` times (the best batch would favour a lucky run of loops
// in which no helper fell asleep); also the process's processor time over
// the wall time of all batches.
template <class F>
double medianBatch(benchmark::State& state, int perBatch, F loop, double* cpu = nullptr)
{
    std::vector<double> times;
    double wall = 0, used = 0;
    for (auto _ : state) {
        const double c0 = processNow(), t0 = wallNow();
        for (int i = 0; i < perBatch; ++i)
            loop();
        const double t = wallNow() - t0;
        used += processNow() - c0;
        wall += t;
        times.push_back(t);
    }
    if (cpu)
        *cpu = wall > 0 ? used / wall : 0;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2] / perBatch;
}

void BM_PoolSlices(benchmark::State& state)
{
    const int workers = int(state.range(0));
    const double gapUs = double(state.range(1));
    const int itemSteps = stepsFor(50), gapSteps = gapUs > 0 ? stepsFor(gapUs) : 0;
    constexpr int items = 8;
    auto loop = [&] {
        if (gapSteps)
            churn(1, gapSteps);
        QelParallel::forEach(
            items, [&](int, int item) { churn(uint64_t(item), itemSteps); }, workers);
    };
    // The same work on this thread alone: the reference.
    double serial = 1e30;
    for (int k = 0; k < 20; ++k) {
        const double t0 = wallNow();
        churn(1, gapSteps);
        for (int i = 0; i < items; ++i)
            churn(uint64_t(i), itemSteps);
        serial = std::min(serial, wallNow() - t0);
    }
    const double gapSeconds = serial * gapSteps / double(gapSteps + items * itemSteps);
    const double ideal = gapSeconds + (serial - gapSeconds) / workers;
    double cpu = 0;
    const double took = medianBatch(state, 50, loop, &cpu);
    state.counters["x_ideal"] = took / ideal;
    state.counters["us_lost"] = (took - ideal) * 1e6;
    state.counters["cpu"] = cpu;
}

void BM_PoolTiny(benchmark::State& state)
{
    const int count = int(state.range(0)), workers = int(state.range(1));
    const int itemSteps = stepsFor(0.1);
    double serial = 1e30;
    for (int k = 0; k < 50; ++k) {
        const double t0 = wallNow();
        for (int i = 0; i < count; ++i)
            churn(uint64_t(i), itemSteps);
        serial = std::min(serial, wallNow() - t0);
    }
    const double took = medianBatch(state, 200, [&] {
        QelParallel::forEach(
            count, [&](int, int item) { churn(uint64_t(item), itemSteps); }, workers);
    });
    state.counters["x_serial"] = took / serial;
    state.counters["us_loop"] = took * 1e6;
}

} // namespace

BENCHMARK(BM_PoolSlices)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 20, 300}})
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolTiny)
    ->ArgsProduct({{16, 256}, {2, 4, 8}})
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
