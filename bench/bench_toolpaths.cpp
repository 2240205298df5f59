// links: relief
// Stepping, walking and tracing tool paths on a board-sized map.
#include "relief/paths/MooreTrace.h"
#include "relief/paths/Path.h"
#include "relief/paths/PathSpline.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

const int mapWidth = 4000;
const int mapHeight = 2000;

// Discs and rings scattered over the map, as a relief's figures would be.
const std::vector<unsigned short>& boardMap()
{
    // Built once, on first use. There are 16 by 8 figures, 250 cells apart, with radii of 60, 70,
    // 80 or 90: at (350, 100) the radius is 60 + 450 % 40 = 70. Even two of 90 span only 180
    // cells, so no figures touch.
    static const std::vector<unsigned short> map = [] {
        std::vector<unsigned short> m(size_t(mapWidth) * mapHeight, 0);
        for (int cy = 100; cy < mapHeight; cy += 250)
            for (int cx = 100; cx < mapWidth; cx += 250) {
                const int r = 60 + (cx + cy) % 40;
                for (int y = cy - r; y <= cy + r; ++y)
                    for (int x = cx - r; x <= cx + r; ++x) {
                        const double d = std::hypot(x - cx, y - cy);
                        // Leaves an empty band between an inner disc and a ring: at radius 60 the
                        // disc ends before 20 and the ring runs from beyond 30 to 60.
                        if (x >= 0 && y >= 0 && x < mapWidth && y < mapHeight && d <= r && (d < r / 3.0 || d > r / 2.0))
                            m[size_t(y) * mapWidth + x] = 1000;
                    }
            }
        return m;
    }();
    return map;
}

void BM_StepLongPath(benchmark::State& state)
{
    for (auto _ : state) {
        // Made anew in each pass, because putting the points is the work measured. At 16 cells per
        // unit the map spans 250 by 125 units; the spiral grows to 100 by 50 units around (125,
        // 62) and so stays inside.
        Path p(16);
        p.put(0, 0, 0);
        // A spiral across the board at 16 cells per unit.
        for (double t = 0; t < 200; t += 0.05)
            p.put(125 + t / 2 * std::cos(t), 62 + t / 4 * std::sin(t), std::fmod(t, 1.0));
        p.end();
        benchmark::DoNotOptimize(p.count());
        state.counters["steps"] = p.count();
    }
}
BENCHMARK(BM_StepLongPath)->Unit(benchmark::kMillisecond);

void BM_WalkPath(benchmark::State& state)
{
    Path p(1);
    p.put(0, 0, 0);
    // A zigzag of 200 lines over the full height, each starting where the last ended: (0, 0) to
    // (10, 1999), then on to (20, 0). It is built outside the loop, so only the walk is timed.
    for (int i = 0; i < 200; ++i)
        p.putLine(i * 10.0, (i % 2) * 1999.0, (i + 1) * 10.0, ((i + 1) % 2) * 1999.0);
    for (auto _ : state) {
        PathIterator it(p);
        double x, y, z, sum = 0;
        for (bool ok = it.first(x, y, z); ok; ok = it.next(x, y, z))
            sum += x + y;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * p.count());
}
BENCHMARK(BM_WalkPath)->Unit(benchmark::kMillisecond);

void BM_TraceMap(benchmark::State& state)
{
    // Fetched before the loop, so that building the map is not timed.
    const auto& map = boardMap();
    const int radius = int(state.range(0));
    int paths = 0;
    for (auto _ : state) {
        PathList list = mooreTrace(map.data(), mapWidth, mapHeight, radius, 0, 0, -1);
        paths = list.count();
        benchmark::DoNotOptimize(paths);
    }
    state.counters["paths"] = paths;
}
BENCHMARK(BM_TraceMap)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_CrossRows(benchmark::State& state)
{
    Path ring(1);
    ring.putOval(2000, 1000, 900, 1800, 0, 0.3);
    std::vector<unsigned short> counters(size_t(mapWidth) * mapHeight);
    for (auto _ : state) {
        // Each pass starts from zero counters. The clearing is timed along with the crossing: 8
        // million cells of two bytes, 16 MB.
        std::fill(counters.begin(), counters.end(), 0);
        ring.crossHoriz(counters.data(), 0, 0, mapWidth, mapHeight);
        benchmark::DoNotOptimize(counters.data());
    }
}
BENCHMARK(BM_CrossRows)->Unit(benchmark::kMillisecond);

void BM_PackTracedOutline(benchmark::State& state)
{
    Path ring(4);
    ring.putOval(500, 250, 240, 200, 0, 0);
    for (auto _ : state) {
        PathIterator it(ring);
        PathSpline s(it, 0.25, 100);
        // A fresh path for each pass, so the output does not pile up; the time covers both making
        // the spline from the ring and generating the path from it.
        Path out(4);
        s.genPath(out, 1.0);
        benchmark::DoNotOptimize(out.count());
    }
}
BENCHMARK(BM_PackTracedOutline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
