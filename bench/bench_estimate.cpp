// links: emulator machine relief
// The time estimate of a full 24 x 12 in raster program (a relief over the
// whole board, written by the cut program builder) at every quality, beside
// a plain copy of the tick stream of its quality-2 run as a baseline.
// "carve_s_per_s" is emulated carving time per second of estimating: how
// many times faster than the machine the estimate runs.
#include "bits/Bit.h"
#include "machine/emulator/exec/Estimate.h"
#include "machine/program/Script.h"
#include "machine/program/tests/FakeBoard.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const QByteArray& fullBoardProgram()
{
    static const QByteArray program = [] {
        static Bit ball("Ballnose 1/4", Bit::Ballnose, 0.25f, 0);
        const int along = 24 * 16, across = 12 * 16;
        FakeBoard board(along, across, 12);
        for (int y = 0; y < across; ++y)
            for (int x = 0; x < along; ++x)
                board.set(0, x, y, static_cast<short>(40 + 32 * std::sin(x / 9.0) * std::cos(y / 7.0)));
        Script s(1, 1);
        s.loadPiece(&board, 0, 0);
        s.carveRaster(&board, 0, 0, 0, along, across, &ball, 0, 0);
        return s.data();
    }();
    return program;
}

emu::EstimateReport estimate(int quality)
{
    const QByteArray& p = fullBoardProgram();
    return emu::estimateProgram(
        reinterpret_cast<const uint8_t*>(p.constData()), static_cast<size_t>(p.size()), quality);
}

void BM_MemoryCopy(benchmark::State& state)
{
    const emu::EstimateReport r = estimate(2);
    const size_t ticks = size_t(r.rasterPoints) + size_t(r.vectorPoints);
    std::vector<int32_t> in(ticks * 3, 1), out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size() * sizeof(int32_t));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ticks));
}

void BM_EstimateFullBoardAllQualities(benchmark::State& state)
{
    double carve = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        carve = 0;
        ticks = 0;
        for (int q = 1; q <= 4; ++q) {
            const emu::EstimateReport r = estimate(q);
            if (r.code != 0)
                state.SkipWithError("the program failed");
            carve += double(r.seconds);
            ticks += int64_t(r.rasterPoints) + r.vectorPoints;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * ticks);
    state.counters["carve_s"] = carve;
    state.counters["ticks"] = double(ticks);
    state.counters["carve_s_per_s"]
        = benchmark::Counter(carve * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_MemoryCopy);
BENCHMARK(BM_EstimateFullBoardAllQualities)->Unit(benchmark::kSecond)->MinTime(1.0);
BENCHMARK_MAIN();
