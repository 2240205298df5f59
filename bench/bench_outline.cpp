// links: curves curvekernel
// Carving outlines as curves: offsetting a long closed outline and an open
// rail (time per segment), and rasterising a board-sized outline into a
// padded mask (time per cell). Each is set beside a plain copy of the same
// amount of data, so the figures read as ratios to memory bandwidth.
#include "curves/SmCompositeCurve.h"
#include "curves/kernel/IwThreadedContext.h"
#include "curves/path/SmPath.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

IwBSplineCurve* segment(const IwVector3d& a, const IwVector3d& b)
{
    IwBSplineCurve* c = nullptr;
    IwBSplineCurve::CreateLineSegment(*IwThreadedContext::getContext(), 3, a, b, c);
    return c;
}

// A wavy closed ring or an open wavy rail of n line segments.
SmCompositeCurve wavy(int n, bool closed)
{
    SmCompositeCurve comp;
    std::vector<IwVector3d> pts;
    for (int i = 0; i <= n; ++i) {
        if (closed) {
            const double a = 2 * M_PI * i / n;
            const double r = 400 + 20 * std::sin(12 * a);
            pts.emplace_back(r * std::cos(a), r * std::sin(a), 0);
        } else {
            pts.emplace_back(2.0 * i, 30 * std::sin(i / 40.0), 0);
        }
    }
    if (closed)
        pts.back() = pts.front();
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<IwBSplineCurve> c(segment(pts[size_t(i)], pts[size_t(i) + 1]));
        comp.addCurve(c.get());
    }
    return comp;
}

void offsetBench(benchmark::State& state, bool closed)
{
    const int n = int(state.range(0));
    const SmCompositeCurve source = wavy(n, closed);
    for (auto _ : state) {
        SmCompositeCurve comp(source), out;
        benchmark::DoNotOptimize(comp.offset(5, true, true, &out));
    }
    state.counters["per_segment"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OffsetClosedOutline(benchmark::State& state)
{
    offsetBench(state, true);
}
BENCHMARK(BM_OffsetClosedOutline)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_OffsetOpenRail(benchmark::State& state)
{
    offsetBench(state, false);
}
BENCHMARK(BM_OffsetOpenRail)->Arg(1000)->Unit(benchmark::kMillisecond);

// The copy of 1000 segments' worth of points, the offsets' reference.
void BM_CopySegments(benchmark::State& state)
{
    std::vector<IwVector3d> a(size_t(state.range(0)) * 2), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(IwVector3d));
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["per_segment"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopySegments)->Arg(1000);

// A 24 x 12 in rounded outline at 128 cells per inch, in a mask padded by 3.
const int cellsPerInch = 128;
const int maskW = 24 * cellsPerInch + 6, maskH = 12 * cellsPerInch + 6;

SmPath boardOutline()
{
    SmPath p;
    const double x0 = 3, y0 = 3, x1 = 3 + 24 * cellsPerInch - 1, y1 = 3 + 12 * cellsPerInch - 1, r = 200;
    auto line = [&](double ax, double ay, double bx, double by) {
        auto* c = new SmCurve();
        c->makeLine(ax, ay, 0, bx, by, 0);
        p.append(c);
    };
    auto arc = [&](double cx, double cy, double a0, double a1) {
        auto* c = new SmCurve();
        c->makeArc(cx, cy, 0, r, a0, a1, false);
        p.append(c);
    };
    line(x0 + r, y0, x1 - r, y0);
    arc(x1 - r, y0 + r, -M_PI / 2, 0);
    line(x1, y0 + r, x1, y1 - r);
    arc(x1 - r, y1 - r, 0, M_PI / 2);
    line(x1 - r, y1, x0 + r, y1);
    arc(x0 + r, y1 - r, M_PI / 2, M_PI);
    line(x0, y1 - r, x0, y0 + r);
    arc(x0 + r, y0 + r, M_PI, 3 * M_PI / 2);
    p.resetBoundingBox();
    return p;
}

void BM_RasteriseBoardOutline(benchmark::State& state)
{
    const SmPath p = boardOutline();
    std::vector<unsigned short> mask(size_t(maskW) * maskH);
    for (auto _ : state) {
        std::fill(mask.begin(), mask.end(), 0);
        benchmark::DoNotOptimize(p.map(mask.data(), 0, 0, maskW, maskH));
    }
    state.counters["per_cell"] = benchmark::Counter(
        double(mask.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RasteriseBoardOutline)->Unit(benchmark::kMillisecond);

void BM_CopyMask(benchmark::State& state)
{
    std::vector<unsigned short> a(size_t(maskW) * maskH, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(unsigned short));
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["per_cell"] = benchmark::Counter(
        double(a.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyMask)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
