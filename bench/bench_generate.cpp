// links: curves curvekernel
// Height maps generated from a profile on a 1000 x 1000 map: the extrusion
// along rows and at an angle, the revolution, and both sweeps of a square
// rail (by offsets and along normals). Each reports its time per cell; a
// plain fill of the same map stands beside them, so the figures read as
// ratios to writing the map once.
#include "curves/Polylines.h"
#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "curves/kernel/IwThreadedContext.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int Side = 1000;

// A square outline, joined into one curve.
SmCurve* square(double lo, double hi)
{
    return joinedPolyline({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}});
}

// A wavy profile across width cells.
std::vector<IwVector3d> profilePoints(double width)
{
    std::vector<IwVector3d> pts;
    for (int i = 0; i <= 40; ++i)
        pts.emplace_back(width * i / 40, 50 + 40 * std::sin(i / 4.0), 0);
    return pts;
}

void perCell(benchmark::State& state)
{
    state.counters["ns/cell"] = benchmark::Counter(
        double(state.iterations()) * Side * Side, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainFill(benchmark::State& state)
{
    std::vector<double> map(size_t(Side) * Side);
    for (auto _ : state) {
        std::fill(map.begin(), map.end(), -1.0);
        benchmark::DoNotOptimize(map.data());
        benchmark::ClobberMemory();
    }
    perCell(state);
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond);

void BM_Extrude(benchmark::State& state)
{
    const double angle = double(state.range(0));
    std::unique_ptr<SmCurve> region(square(0, Side));
    std::vector<double> map(size_t(Side) * Side);
    for (auto _ : state) {
        std::fill(map.begin(), map.end(), -1.0);
        std::unique_ptr<SmCurve> profile(polylineSmCurve(profilePoints(Side)));
        profile->extrude(map.data(), region.get(), 0, 0, Side, Side, 100, angle, nullptr);
        benchmark::DoNotOptimize(map.data());
    }
    perCell(state);
}
BENCHMARK(BM_Extrude)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_Revolve(benchmark::State& state)
{
    std::vector<double> map(size_t(Side) * Side);
    for (auto _ : state) {
        std::fill(map.begin(), map.end(), -1.0);
        std::unique_ptr<SmCurve> profile(polylineSmCurve(profilePoints(Side / 2)));
        profile->revolve(map.data(), 0, 0, Side, Side, 100, nullptr);
        benchmark::DoNotOptimize(map.data());
    }
    perCell(state);
}
BENCHMARK(BM_Revolve)->Unit(benchmark::kMillisecond);

// A square rail 600 cells wide in the middle of the map and a profile 200
// cells wide centred on it.
void BM_Sweep(benchmark::State& state)
{
    const bool normals = state.range(0) != 0;
    SmCompositeCurve rail;
    addPolylineSegments(rail, {{200, 200}, {800, 200}, {800, 800}, {200, 800}, {200, 200}});
    std::vector<double> map(size_t(Side) * Side);
    for (auto _ : state) {
        std::fill(map.begin(), map.end(), -1.0);
        std::unique_ptr<SmCurve> profile(polylineSmCurve(profilePoints(200)));
        double* m = map.data();
        int x0 = 0, y0 = 0, w = Side, h = Side;
        if (normals)
            rail.sweepNormal(profile.get(), true, 100, 100, false, m, x0, y0, w, h, nullptr);
        else
            rail.sweepOffset(profile.get(), true, 100, 100, false, m, x0, y0, w, h, nullptr);
        benchmark::DoNotOptimize(map.data());
    }
    perCell(state);
}
BENCHMARK(BM_Sweep)->ArgName("normals")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
