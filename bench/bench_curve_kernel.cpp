// links: curves
// Speed of the geometry kernel: evaluation, arc-length reparametrisation and
// intersection of two 100-span curves, and a fit of 1000 points; arcs and
// circles built at the origin and far from it (the two should cost the same),
// ellipses of several sizes and axis ratios, and nearest point and length on
// curves of 10, 1,000 and 3,000 spans, with a plain memory copy as the
// yardstick; the pole counts of ellipses and of the wrapper's fits; a
// straight rational cubic across a curved one at tolerances of 1e-9 to 1e-3,
// beside a length computation of the two, and the worst such ratio over the
// kernel tests' 120 random pairs of cubics at each tolerance; two waves of
// 25 to 200 spans crossed, each over a length computation, with the growth.
#include "curves/SmCurve.h"
#include "curves/kernel/IwCurve.h"
#include "bench/BenchFigures.h"
#include "curves/kernel/tests/RandomCubicPairs.h"
#include "curves/kernel/tests/UniformCubic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// Yardstick: copying 64 KiB.
void MemoryCopy64K(benchmark::State& state)
{
    std::vector<char> a(65536, 1), b(65536);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemoryCopy64K);

IwAxis2Placement placeAt(int far)
{
    return IwAxis2Placement(far ? IwVector3d(5000, 3000, 0) : IwVector3d(0, 0, 0), IwVector3d(1, 0, 0),
                            IwVector3d(0, 1, 0));
}

// Arg 0: 0 at the origin, 1 at (5000, 3000). A quarter arc of radius 1,
// built, measured and reparametrised as the curve wrapper does.
void ArcQuarterRadius1(benchmark::State& state)
{
    IwContext ctx;
    const IwAxis2Placement pl = placeAt(int(state.range(0)));
    size_t poles = 0;
    for (auto _ : state) {
        IwBSplineCurve* c = nullptr;
        IwBSplineCurve::CreateCircleSegment(ctx, 3, pl, 1.0, 0.0, 90.0, c);
        c->ReparametrizeWithArcLength();
        benchmark::DoNotOptimize(c->Length(c->GetNaturalInterval()));
        poles = c->GetNumberOfControlPoints();
        delete c;
    }
    state.counters["poles"] = double(poles);
}
BENCHMARK(ArcQuarterRadius1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A full circle of radius 2, built, reparametrised and measured.
void CircleRadius2(benchmark::State& state)
{
    IwContext ctx;
    const IwAxis2Placement pl = placeAt(int(state.range(0)));
    size_t poles = 0;
    for (auto _ : state) {
        IwBSplineCurve* c = nullptr;
        IwBSplineCurve::CreateCircleSegment(ctx, 3, pl, 2.0, 0.0, 0.0, c);
        c->ReparametrizeWithArcLength();
        benchmark::DoNotOptimize(c->Length(c->GetNaturalInterval()));
        poles = c->GetNumberOfControlPoints();
        delete c;
    }
    state.counters["poles"] = double(poles);
}
BENCHMARK(CircleRadius2)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One length call on a built circle of radius 2.
void CircleLength(benchmark::State& state)
{
    IwContext ctx;
    IwBSplineCurve* c = nullptr;
    IwBSplineCurve::CreateCircleSegment(ctx, 3, placeAt(int(state.range(0))), 2.0, 0.0, 0.0, c);
    std::unique_ptr<IwBSplineCurve> own(c);
    for (auto _ : state)
        benchmark::DoNotOptimize(c->Length(c->GetNaturalInterval()));
}
BENCHMARK(CircleLength)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Full ellipses r1 x r1/2 (Arg: r1 in hundredths), at the kernel's own
// accuracy (a ten-billionth of the size) and at a millionth.
void EllipseBuild(benchmark::State& state, double relTol)
{
    IwContext ctx;
    const double r1 = double(state.range(0)) / 100.0;
    size_t poles = 0;
    for (auto _ : state) {
        IwBSplineCurve* c = nullptr;
        IwBSplineCurve::CreateEllipse(ctx, 3, placeAt(1), r1, r1 / 2, c, relTol * r1);
        poles = c ? c->GetNumberOfControlPoints() : 0;
        delete c;
    }
    state.counters["poles"] = double(poles);
}
BENCHMARK_CAPTURE(EllipseBuild, default_accuracy, 0.0)->Arg(10)->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EllipseBuild, millionth, 1e-6)->Arg(10)->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Seconds to copy 64 KiB, the median of many: the yardstick the ellipse
// and fit figures below are given in, measured in the same run.
double copySeconds()
{
    static const double seconds = [] {
        std::vector<char> a(65536, 1), b(65536);
        std::vector<double> runs;
        for (int r = 0; r < 201; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < 100; ++k) {
                std::memcpy(b.data(), a.data(), a.size());
                benchmark::DoNotOptimize(b.data());
                benchmark::ClobberMemory();
            }
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 100);
        }
        std::nth_element(runs.begin(), runs.begin() + 100, runs.end());
        return runs[100];
    }();
    return seconds;
}

// A 100 x 100 r ellipse (Arg: r in thousandths) at the kernel's own
// accuracy, as the wrapper builds a circle carving's outline. The axis
// ratios 0.54 and 0.92 lie in the bands that once gave no curve. Counters:
// the poles, and the build time in 64 KiB copies.
void EllipseAxisRatio(benchmark::State& state)
{
    IwContext ctx;
    const double r = double(state.range(0)) / 1000.0;
    size_t poles = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        IwBSplineCurve* c = nullptr;
        IwBSplineCurve::CreateEllipse(ctx, 3, placeAt(1), 100.0, 100.0 * r, c);
        if (c)
            c->ReparametrizeWithArcLength();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        poles = c ? c->GetNumberOfControlPoints() : 0;
        delete c;
    }
    state.counters["poles"] = double(poles);
    state.counters["copies64K"] = seconds / double(state.iterations()) / copySeconds();
}
BENCHMARK(EllipseAxisRatio)->Arg(500)->Arg(540)->Arg(920)->Unit(benchmark::kMillisecond);

// The wrapper's fit (pole count by bisection, then the arc-length refit
// held to a tenth of the fit's tolerance): Arg 0 fits 40 points of a wave,
// Arg 1 a ring of 200 points spaced unevenly. Counters: the poles of the
// fitted curve, and the fit's time in 64 KiB copies.
void FitWrapper(benchmark::State& state)
{
    SmPointArray pts;
    if (state.range(0) == 0) {
        for (int i = 0; i < 40; ++i)
            pts.appendPoint(i * 5.0, 20 * std::sin(i * 0.3) + 3 * std::cos(i * 1.1), 0);
    } else {
        for (int i = 0; i < 200; ++i) {
            const double u = i / 199.0, a = 2 * M_PI * (u + 0.05 * std::sin(2 * M_PI * u));
            const double r = 80 + 6 * std::sin(5 * a);
            pts.appendPoint(r * std::cos(a), r * std::sin(a), 0);
        }
    }
    size_t poles = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        SmCurve unused, fitted;
        SmCurve* out = &fitted;
        const bool ok = unused.fitCurveToPoints(&pts, state.range(0) == 1, out);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        poles = ok && fitted.getCurve() ? fitted.getCurve()->AsBSpline()->GetNumberOfControlPoints() : 0;
    }
    state.counters["poles"] = double(poles);
    state.counters["copies64K"] = seconds / double(state.iterations()) / copySeconds();
}
BENCHMARK(FitWrapper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Nearest point on a cubic of Arg spans, from points around it.
void NearestPoint(benchmark::State& state)
{
    const int spans = int(state.range(0));
    auto c = wave(spans, 0, 0);
    const IwExtent1d iv = c->GetNaturalInterval();
    int k = 0;
    for (auto _ : state) {
        const double x = 3.0 * spans * double(k % 97) / 97.0;
        IwTA<IwSolution> sols;
        c->DropPoint(IwVector3d(x, 12.0 * ((k % 7) - 3) / 3.0, 0), iv, 1e-6, 1.0, IW_PS_NEAREST, sols);
        benchmark::DoNotOptimize(sols.GetSize());
        ++k;
    }
}
BENCHMARK(NearestPoint)->Arg(10)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// Length of a cubic of Arg spans.
void CurveLength(benchmark::State& state)
{
    auto c = wave(int(state.range(0)), 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(c->Length(c->GetNaturalInterval()));
}
BENCHMARK(CurveLength)->Arg(10)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

// A straight rational cubic (its inner poles on the chord, weighted) across
// a curved one, found at tolerances of 1e-9 (arg 9) to 1e-3 (arg 3), and
// told over one length computation of each of the two ("x_length").
void IntersectStraightAcrossCurved(benchmark::State& state)
{
    IwContext context;
    const IwVector3d s(-6.0, -4.0, 0), e(7.0, 5.0, 0);
    IwTA<IwVector3d> line, bent;
    for (double f : {0.0, 1 / 3.0 - 0.1, 2 / 3.0 + 0.1, 1.0})
        line.Add(s + (e - s) * f);
    for (const IwVector3d& p : {IwVector3d(-5, 6, 0), IwVector3d(8, 3, 0), IwVector3d(-7, -1, 0), IwVector3d(6, -8, 0)})
        bent.Add(p);
    IwTA<double> weights(std::vector<double>{1, 12.8, 15.5, 1});
    IwBSplineCurve *a = nullptr, *b = nullptr;
    const IwTA<long> mults(std::vector<long>{4, 4});
    const IwTA<double> knots(std::vector<double>{0, 1});
    IwBSplineCurve::CreateCanonical(context, 3, line, &weights, mults, knots, a);
    IwBSplineCurve::CreateCanonical(context, 3, bent, nullptr, mults, knots, b);
    std::unique_ptr<IwBSplineCurve> ownA(a), ownB(b);
    const double tolerance = std::pow(10.0, -double(state.range(0)));
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
        benchmark::DoNotOptimize(a->Length(a->GetNaturalInterval()));
        benchmark::DoNotOptimize(b->Length(b->GetNaturalInterval()));
    }
    const double lengthMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / 200;
    size_t found = 0;
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        IwTA<IwSolution> sols;
        a->Intersect(a->GetNaturalInterval(), *b, b->GetNaturalInterval(), tolerance, sols);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        found = sols.GetSize();
    }
    state.counters["crossings"] = double(found);
    if (state.iterations() > 0)
        state.counters["x_length"] = ms / double(state.iterations()) / lengthMs;
}
BENCHMARK(IntersectStraightAcrossCurved)->DenseRange(3, 9, 2)->Unit(benchmark::kMillisecond);

// A rational or plain cubic Bezier on four poles over [0, 1].
std::unique_ptr<IwBSplineCurve> cubicBezier(IwContext& context, const std::vector<IwVector3d>& poles,
                                            const std::vector<double>* weights)
{
    IwTA<double> w;
    if (weights)
        w = IwTA<double>(*weights);
    IwBSplineCurve* c = nullptr;
    IwBSplineCurve::CreateCanonical(context, 3, IwTA<IwVector3d>(poles), weights ? &w : nullptr,
                                    IwTA<long>(std::vector<long>{4, 4}), IwTA<double>(std::vector<double>{0, 1}), c);
    return std::unique_ptr<IwBSplineCurve>(c);
}

// The 120 random pairs of cubics of the kernel's crossing tests.
std::vector<std::pair<std::unique_ptr<IwBSplineCurve>, std::unique_ptr<IwBSplineCurve>>> randomPairs(IwContext& context)
{
    std::vector<std::pair<std::unique_ptr<IwBSplineCurve>, std::unique_ptr<IwBSplineCurve>>> pairs;
    for (const CubicPairPoles& pp : randomCubicPairs(11, 120))
        pairs.emplace_back(cubicBezier(context, pp.first, pp.rational ? &pp.weights : nullptr),
                           cubicBezier(context, pp.second, nullptr));
    return pairs;
}

// Fastest of `runs` runs of f, in seconds.
template <class F>
double fastest(int runs, F f)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Each of the random pairs intersected at a tolerance of 1e-Arg, told over a
// length computation of its two curves: "worst_x_length" is the largest
// ratio over the pairs (at "worst_pair"), "median_x_length" the middle one.
void IntersectRandomPairs(benchmark::State& state)
{
    IwContext context;
    const auto pairs = randomPairs(context);
    const double tolerance = std::pow(10.0, -double(state.range(0)));
    std::vector<double> ratios;
    double worst = 0;
    int worstAt = -1;
    for (auto _ : state) {
        ratios.clear();
        for (size_t i = 0; i < pairs.size(); ++i) {
            const IwBSplineCurve &a = *pairs[i].first, &b = *pairs[i].second;
            const double length = fastest(20, [&] {
                benchmark::DoNotOptimize(a.Length(a.GetNaturalInterval()));
                benchmark::DoNotOptimize(b.Length(b.GetNaturalInterval()));
            });
            const double crossing = fastest(5, [&] {
                IwTA<IwSolution> sols;
                a.Intersect(a.GetNaturalInterval(), b, b.GetNaturalInterval(), tolerance, sols);
                benchmark::DoNotOptimize(sols.GetSize());
            });
            ratios.push_back(crossing / length);
        }
        const auto top = std::max_element(ratios.begin(), ratios.end());
        worst = *top;
        worstAt = int(top - ratios.begin());
    }
    state.counters["worst_x_length"] = worst;
    state.counters["worst_pair"] = worstAt;
    state.counters["median_x_length"] = median(ratios);
}
BENCHMARK(IntersectRandomPairs)->DenseRange(3, 9, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Two waves of 25, 50, 100 and 200 spans crossing about once every four
// spans, intersected at a tolerance of 1e-Arg: "x_length_<spans>" is each
// time over a length computation of the two, "growth" the exponent of the
// spans in the intersection time (1 is linear).
void IntersectWavesGrowth(benchmark::State& state)
{
    const double tolerance = std::pow(10.0, -double(state.range(0)));
    const double sizes[4] = {25, 50, 100, 200};
    double seconds[4] = {};
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            auto a = wave(int(sizes[i]), 0, 0), b = wave(int(sizes[i]), 1.3, 2.0);
            const double length = fastest(20, [&] {
                benchmark::DoNotOptimize(a->Length(a->GetNaturalInterval()));
                benchmark::DoNotOptimize(b->Length(b->GetNaturalInterval()));
            });
            size_t found = 0;
            seconds[i] = fastest(9, [&] {
                IwTA<IwSolution> sols;
                a->Intersect(a->GetNaturalInterval(), *b, b->GetNaturalInterval(), tolerance, sols);
                found = sols.GetSize();
            });
            state.counters["x_length_" + std::to_string(int(sizes[i]))] = seconds[i] / length;
            state.counters["crossings_" + std::to_string(int(sizes[i]))] = double(found);
        }
    }
    state.counters["growth"] = growthExponent(sizes, seconds, 4);
}
BENCHMARK(IntersectWavesGrowth)->Arg(3)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
