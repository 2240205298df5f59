// links: foundation
// Segment intersection and Bezier fitting over a few thousand segments.
#include "foundation/math/FitSpline.h"
#include "foundation/math/SegmentIntersection.h"

#include <benchmark/benchmark.h>
#include <cmath>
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

// A wavy outline sampled densely, fitted piece by piece as its users do.
void BM_FitSpline(benchmark::State& state)
{
    QVector<Point3d<double>> run;
    for (int i = 0; i < state.range(0); ++i) {
        const double t = i * 0.5;
        run.append(Point3d<double>(t, 40 * std::sin(t / 25) + 5 * std::sin(t / 4), -0.001 * i));
    }
    for (auto _ : state) {
        QVector<Point3d<double>> rest = run;
        Point3d<double> tangent, ctrl[4];
        ErrorStruct err;
        int degree = 0, pieces = 0;
        while (rest.size() > 1) {
            const int k = fitSpline(rest, int(rest.size()) - 1, &tangent, 0.5, 0.1, &err, &degree, ctrl);
            rest.remove(0, k);
            ++pieces;
        }
        benchmark::DoNotOptimize(pieces);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FitSpline)->Arg(500)->Arg(1000)->Arg(2000)->Arg(3000);

} // namespace

BENCHMARK_MAIN();
