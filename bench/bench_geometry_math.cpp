// links: foundation
// Segment intersection and Bezier fitting over a few thousand segments; the
// fit also over a copy of its points and as its growth over four sizes.
#include "bench/BenchFigures.h"
#include "foundation/math/FitSpline.h"
#include "foundation/math/SegmentIntersection.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <memory>
#include <random>
#include <vector>

using QelMath::Arc;
using QelMath::Bezier;
using QelMath::Line;
using QelMath::Point2d;
using QelMath::Segment;

namespace {

// A fixed mix of lines, arcs and Beziers in board units.
std::vector<std::unique_ptr<Segment>> makeSegments(int n)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0, 2000), off(-150, 150);
    std::vector<std::unique_ptr<Segment>> v;
    for (int i = 0; i < n; ++i) {
        const Point2d a(pos(rng), pos(rng));
        const Point2d b = a.translated(off(rng), off(rng));
        switch (i % 3) {
        case 0:
            v.emplace_back(new Line(a, b));
            break;
        case 1: {
            Arc* arc = new Arc(a, QelMath::midPoint(a, b), b);
            arc->reversed = i % 2;
            v.emplace_back(arc);
            break;
        }
        default:
            v.emplace_back(new Bezier(a, a.translated(off(rng), off(rng)), b.translated(off(rng), off(rng)), b));
            break;
        }
    }
    return v;
}

void BM_SegmentIntersections(benchmark::State& state)
{
    const auto segs = makeSegments(int(state.range(0)));
    for (auto _ : state) {
        int hits = 0;
        Point2d out;
        for (size_t i = 0; i + 1 < segs.size(); ++i)
            hits += QelMath::findIntersection(segs[i].get(), segs[i + 1].get(), &out);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) - 1));
}
BENCHMARK(BM_SegmentIntersections)->Arg(3000);

void BM_BezierBezierCrossing(benchmark::State& state)
{
    std::vector<std::pair<Bezier, Bezier>> pairs;
    for (int i = 0; i < state.range(0); ++i) {
        const double s = i * 0.01;
        pairs.push_back({Bezier(Point2d(0, s), Point2d(30, 80 + s), Point2d(70, -80), Point2d(100, s)),
                         Bezier(Point2d(50 + s, -60), Point2d(20, 0), Point2d(80, 10), Point2d(50, 60 + s))});
    }
    for (auto _ : state) {
        int hits = 0;
        Point2d out;
        for (const auto& p : pairs)
            hits += QelMath::intersection(&p.first, &p.second, &out);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BezierBezierCrossing)->Arg(3000);

// A wavy outline of n points, sampled densely.
QVector<Point3d<double>> wavyRun(int n)
{
    QVector<Point3d<double>> run;
    for (int i = 0; i < n; ++i) {
        const double t = i * 0.5;
        run.append(Point3d<double>(t, 40 * std::sin(t / 25) + 5 * std::sin(t / 4), -0.001 * i));
    }
    return run;
}

// The run fitted piece by piece as its users do, each call offered the
// whole rest of the run; the number of pieces.
int fitChain(QVector<Point3d<double>> rest)
{
    Point3d<double> tangent, ctrl[4];
    ErrorStruct err;
    int degree = 0, pieces = 0;
    while (rest.size() > 1) {
        const int k = fitSpline(rest, int(rest.size()) - 1, &tangent, 0.5, 0.1, &err, &degree, ctrl);
        rest.remove(0, k);
        ++pieces;
    }
    return pieces;
}

// Fastest of `runs` fits of the chain of n points, in seconds.
double fitSeconds(int n, int runs)
{
    const QVector<Point3d<double>> run = wavyRun(n);
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fitChain(run));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Seconds to copy n points, the fastest of many: the yardstick.
double copySeconds(int n)
{
    const std::vector<Point3d<double>> from(size_t(n), Point3d<double>(1, 2, 3));
    std::vector<Point3d<double>> to(from.size());
    double best = 1e300;
    for (int r = 0; r < 2000; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), to.size() * sizeof(Point3d<double>));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// The chain fitted at Arg points: "pieces", and "x_copy", its time over a
// copy of the points measured in this run.
void BM_FitSpline(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QVector<Point3d<double>> run = wavyRun(n);
    int pieces = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pieces = fitChain(run));
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["pieces"] = pieces;
    state.counters["x_copy"] = fitSeconds(n, 5) / copySeconds(n);
}
BENCHMARK(BM_FitSpline)->Arg(500)->Arg(1000)->Arg(2000)->Arg(3000);

// The growth of the fit over 500, 1000, 2000 and 3000 points in one run:
// "growth" is the exponent of the points in the time (1 is linear), from a
// least-squares line through the logarithms of the four fastest times;
// "ms_<n>" the times.
void BM_FitSplineGrowth(benchmark::State& state)
{
    const double sizes[4] = {500, 1000, 2000, 3000};
    double ms[4] = {};
    for (auto _ : state)
        for (int i = 0; i < 4; ++i)
            ms[i] = 1e3 * fitSeconds(int(sizes[i]), 5);
    for (int i = 0; i < 4; ++i)
        state.counters["ms_" + std::to_string(int(sizes[i]))] = ms[i];
    state.counters["growth"] = growthExponent(sizes, ms, 4);
}
BENCHMARK(BM_FitSplineGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
