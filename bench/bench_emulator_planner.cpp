// links: emulator
// The motion planner on a raster-like zigzag (rows of short X moves with a
// Y step between rows), beside a plain copy of the tick stream it emits as
// a baseline. "emulated_s_per_s" is machine time planned per second of
// wall time.
#include "machine/emulator/Frame.h"
#include "machine/emulator/Motion.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr int rows = 20;
constexpr int pointsPerRow = 200;
constexpr int step = 96; // counts between raster points along X

// Plans the zigzag; returns the ticks emitted.
long runZigzag()
{
    emu::emulator_init();
    emu::DUZCommand = 3;
    emu::MotionEnable();
    for (int r = 0; r < rows; ++r) {
        for (int i = 1; i <= pointsPerRow; ++i) {
            const int x = (r % 2 == 0) ? i * step : (pointsPerRow - i) * step;
            emu::MoveToPointP(emu::Point {x, r * 40, -((i * 37) % 200)}, 1280);
        }
    }
    emu::MotionFlush(true);
    return emu::counters.totPointsRaster;
}

void BM_MemoryCopy(benchmark::State& state)
{
    const long ticks = runZigzag();
    std::vector<int32_t> in(size_t(ticks) * 3, 1), out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size() * sizeof(int32_t));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * ticks);
}

void BM_PlannerZigzag(benchmark::State& state)
{
    long ticks = 0;
    for (auto _ : state)
        ticks = runZigzag();
    state.SetItemsProcessed(int64_t(state.iterations()) * ticks);
    state.counters["ticks"] = double(ticks);
    state.counters["emulated_s_per_s"] = benchmark::Counter(
        double(ticks) * 0.000976 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_MemoryCopy);
BENCHMARK(BM_PlannerZigzag);
BENCHMARK_MAIN();
