// links: relief
// Texture fill and puff of a 2000 x 2000 map, as time per cell, beside a
// plain copy of a map of the same size as a baseline. The "per_cell" counter
// is seconds per cell; compare it with the copy's.
#include "relief/pattern/Pattern.h"
#include "relief/surface/Material.h"
#include "relief/surface/PuffSurface.h"
#include "relief/surface/Puffer.h"
#include "relief/surface/SurfaceRegion.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int side = 2000;

void perCell(benchmark::State& state, int64_t cells)
{
    state.counters["per_cell"] = benchmark::Counter(
        double(cells), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A round area filling most of the map.
class Disc : public SurfaceRegion
{
public:
    explicit Disc(int n) : n(n)
    {
        std::vector<uint16_t> map(size_t(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double dx = x - n / 2.0 + 0.5, dy = y - n / 2.0 + 0.5;
                map[size_t(y) * n + x] = dx * dx + dy * dy < n * n / 4.0 ? 100 : 0;
            }
        area = Pattern(QStringLiteral("disc"), n, n, map.data());
    }
    int regionWidth() const override { return n; }
    int regionHeight() const override { return n; }
    Pattern areaRelief() const override { return area; }

    int n;
    Pattern area;
};

void BM_MemoryCopy(benchmark::State& state)
{
    std::vector<uint16_t> in(size_t(side) * side, 7), out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), out.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perCell(state, int64_t(side) * side);
}

void BM_TextureFill(benchmark::State& state)
{
    Surface s(int(state.range(0)));
    std::vector<unsigned short> out(size_t(side) * side);
    for (auto _ : state) {
        s.fill(out.data(), side, side, 128, 0, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    perCell(state, int64_t(side) * side);
}

void BM_MaterialGenerate(benchmark::State& state)
{
    Material m(0.02, 0.02, int(state.range(0)), true, 0.5, 0.0, 1, 1, true);
    for (auto _ : state) {
        std::unique_ptr<float[]> v(m.generate(side, side, nullptr));
        benchmark::DoNotOptimize(v.get());
    }
    perCell(state, int64_t(side) * side);
}

// The whole fill: distance map and relief, the map made anew each time.
void BM_PuffFill(benchmark::State& state)
{
    static Disc disc(side);
    PuffSurface s;
    s.setRegion(&disc, true);
    for (auto _ : state) {
        s.mapKey.clear();
        benchmark::DoNotOptimize(s.patternFill(128, side, side, nullptr, nullptr));
    }
    perCell(state, int64_t(side) * side);
}

// A fill whose area is unchanged: only the relief from the kept map.
void BM_PuffFromKeptMap(benchmark::State& state)
{
    static Disc disc(side);
    PuffSurface s;
    s.setRegion(&disc, true);
    s.patternFill(128, side, side, nullptr, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.patternFill(128, side, side, nullptr, nullptr));
    perCell(state, int64_t(side) * side);
}

// The bubble's relaxation, on a smaller area: its sweeps grow with the size.
void BM_BubbleMap(benchmark::State& state)
{
    const int n = int(state.range(0));
    Disc disc(n);
    for (auto _ : state) {
        Puffer p(128, disc);
        std::unique_ptr<float[]> map(p.processMapSmooth(nullptr));
        benchmark::DoNotOptimize(map.get());
    }
    perCell(state, int64_t(n) * n);
}

} // namespace

BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureFill)->Arg(1)->Arg(9)->Arg(16)->Arg(22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaterialGenerate)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PuffFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PuffFromKeptMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BubbleMap)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
