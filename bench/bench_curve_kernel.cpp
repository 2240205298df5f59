// links: curvekernel
// Speed of the geometry kernel: evaluation, arc-length reparametrisation and
// intersection of two 100-span curves, and a fit of 1000 points.
#include "curves/kernel/IwCurve.h"
#include "curves/kernel/tests/UniformCubic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<IwBSplineCurve> wave(int spans, double phase, double yShift)
{
    IwContext ctx;
    IwTA<IwVector3d> poles;
    for (int i = 0; i < spans + 3; ++i)
        poles.Add(IwVector3d(i * 3.0, yShift + 10.0 * std::sin(i * 0.7 + phase), 0));
    return uniformCubic(ctx, poles);
}

void Evaluate(benchmark::State& state)
{
    auto c = wave(100, 0, 0);
    double t = 0;
    IwVector3d d[2];
    for (auto _ : state) {
        c->Evaluate(t, int(state.range(0)), false, d);
        benchmark::DoNotOptimize(d);
        t += 0.37;
        if (t > 100)
            t -= 100;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Evaluate)->Arg(0)->Arg(1);

void ReparametrizeWithArcLength(benchmark::State& state)
{
    auto c = wave(100, 0, 0);
    for (auto _ : state) {
        IwBSplineCurve copy(*c);
        benchmark::DoNotOptimize(copy.ReparametrizeWithArcLength());
    }
}
BENCHMARK(ReparametrizeWithArcLength)->Unit(benchmark::kMillisecond);

void IntersectTwoCurves(benchmark::State& state)
{
    auto a = wave(100, 0, 0), b = wave(100, 1.3, 2.0);
    size_t found = 0;
    for (auto _ : state) {
        IwTA<IwSolution> sols;
        a->Intersect(a->GetNaturalInterval(), *b, b->GetNaturalInterval(), 1e-5, sols);
        found = sols.GetSize();
    }
    state.counters["crossings"] = double(found);
}
BENCHMARK(IntersectTwoCurves)->Unit(benchmark::kMillisecond);

void FitThousandPoints(benchmark::State& state)
{
    IwContext ctx;
    IwTA<IwVector3d> pts;
    for (int i = 0; i < 1000; ++i) {
        double a = 2 * M_PI * i / 999.0;
        double r = 200 + 20 * std::sin(5 * a);
        pts.Add(IwVector3d(r * std::cos(a), r * std::sin(a), 0));
    }
    IwVector3d tan = ((pts[0] - pts[998]) + (pts[1] - pts[0])).Unit();
    const long poles = long(6 * std::sqrt(999.0) - 2);
    for (auto _ : state) {
        IwBSplineCurve* c = nullptr;
        IwStatus s = IwBSplineCurve::ApproximatePoints(ctx, pts, poles, tan, tan, 0.5, c);
        benchmark::DoNotOptimize(s);
        delete c;
    }
}
BENCHMARK(FitThousandPoints)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
