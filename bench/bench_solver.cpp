// links: geometry relief
// Time per solve while one end of a constrained outline is dragged, in quick
// (drag) and full (release) mode, for outlines of about 50, 200, 1000 and
// (in the clean run) 2000 constraints, so that the growth shows, beside a
// plain memory copy of 64 MB measured in the same run (perCopy: one solve's
// time over one copy's). A closing summary gives, for the clean run, the
// median time per solve at each size with its ratio to the copy, and the
// growth exponent over the sizes.
//
// The solves and the footprints of a few standard bits are measured twice:
// first in a clean process, then again after the image calls that once
// left the process slow (a PNG write and an ARGB32 to RGBA8888
// conversion). Both runs should show the same times.
#include "bench/BenchFigures.h"
#include "geometry/solver/Solver.h"
#include "geometry/solver/tests/ZigzagOutline.h"
#include "foundation/runtime/VectorState.h"
#include "bits/Bit.h"
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

using solvertest::ZigzagOutline;

// Milliseconds of one plain copy of 64 MB, measured first in the same run.
double g_copyMs = 0;

// The clean run's figures for the closing summary: each round's time per
// solve and per step away, by mode and constraint count (the copies'
// times too, one per round).
struct Figures
{
    std::vector<double> perSolve, away;
    double rules = 0; // simple rules applied per solve (the same every round)
};
std::map<std::pair<int, int>, Figures> g_figures; // (mode, constraints)
std::vector<double> g_copies;
bool g_afterImages = false;

// One iteration is a drag step away and the step back, as a mouse drag
// wobbles: the outline returns to where it was, so every iteration does the
// same work however many run. (A single step per iteration made the figures
// depend on whether the run happened to end on the costly direction.) The
// time column is the pair; perSolve is one solve, and awayMs and backMs the
// two directions apart.
void dragEnd(benchmark::State& state)
{
    ZigzagOutline outline(int(state.range(0)));
    const SolveType type = SolveType(state.range(1));
    SnapShot snap;
    int failed = 0;
    int searched = 0;
    double nodes = 0, candidates = 0, propagated = 0, asked = 0;
    double ms[2] = {0, 0};
    for (auto _ : state) {
        for (int dir = 0; dir < 2; ++dir) {
            // What a drag step does: move the end, solve, commit or restore.
            const auto start = std::chrono::steady_clock::now();
            const double d = dir ? 3.0 : -3.0;
            ConsPoint* p = outline.end();
            Solver solver(p);
            solver.reset();
            solver.set(p, double(p->x) + d, double(p->y) + d / 2);
            const bool ok = solver.solve(type, 0, type == SolveQuick ? &snap : nullptr);
            if (ok && type == SolveQuick)
                snap.record(&solver);
            solver.finish(ok, nullptr);
            ms[dir] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            failed += ok ? 0 : 1;
            searched += solver.stats.candidates > 0 ? 1 : 0;
            nodes += solver.stats.nodesExpanded;
            candidates += solver.stats.candidates;
            propagated += solver.stats.propagated;
            asked += solver.stats.asked;
        }
    }
    // Per solve: two solves per iteration.
    const auto perSolve = [](double v) { return benchmark::Counter(v / 2, benchmark::Counter::kAvgIterations); };
    state.counters["constraints"] = outline.count;
    state.counters["searched"] = searched;
    state.counters["failed"] = failed;
    state.counters["perSolve"] = benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["awayMs"] = benchmark::Counter(ms[0], benchmark::Counter::kAvgIterations);
    state.counters["backMs"] = benchmark::Counter(ms[1], benchmark::Counter::kAvgIterations);
    if (g_copyMs > 0 && state.iterations() > 0)
        state.counters["perCopy"] = (ms[0] + ms[1]) / 2 / double(state.iterations()) / g_copyMs;
    if (!g_afterImages && state.iterations() > 0) {
        Figures& f = g_figures[{int(type), outline.count}];
        f.perSolve.push_back((ms[0] + ms[1]) / 2 / double(state.iterations()));
        f.away.push_back(ms[0] / double(state.iterations()));
        f.rules = propagated / 2 / double(state.iterations());
    }
    state.counters["nodes"] = perSolve(nodes);
    state.counters["candidates"] = perSolve(candidates);
    state.counters["propagated"] = perSolve(propagated);
    state.counters["asked"] = perSolve(asked);
}

// The baseline: a plain copy of 64 MB.
void memoryCopy(benchmark::State& state)
{
    const size_t bytes = size_t(64) << 20;
    std::vector<char> from(bytes, 1), to(bytes);
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    if (state.iterations() > 0) {
        g_copyMs = ms / double(state.iterations());
        g_copies.push_back(g_copyMs);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Footprints of a ballnose, a V-groove and a straight bit at 128 cells per
// inch, made afresh each time (a new factor each time misses the cache).
void footprints(benchmark::State& state)
{
    Bit ball("ball", Bit::Ballnose, 0.5f, 0);
    Bit vee("vee", Bit::VGroove, 0.5f, 60);
    Bit flat("flat", Bit::Straight, 0.5f, 0);
    float factor = 1;
    for (auto _ : state) {
        factor += 1.0f / 1024;
        int r = 0;
        for (Bit* b : {&ball, &vee, &flat})
            benchmark::DoNotOptimize(b->getData(128, &r, factor));
    }
}

// The image calls: a fill, a PNG write and a format conversion of a
// 3072 x 1536 image. The counter tells whether they left the upper halves
// of the vector registers in use (1), which is what slows later scalar code
// on many processors unless it settles the state first.
void imageCalls(benchmark::State& state)
{
    QImage img(3072, 1536, QImage::Format_ARGB32);
    bool inUse = false;
    for (auto _ : state) {
        img.fill(qRgba(90, 60, 30, 200));
        inUse = inUse || QelCpu::upperVectorStateInUse();
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        benchmark::DoNotOptimize(img.convertToFormat(QImage::Format_RGBA8888).constBits());
        inUse = inUse || QelCpu::upperVectorStateInUse();
    }
    state.counters["upperInUse"] = inUse ? 1 : 0;
    g_afterImages = true;
}

// The exponent k of time ~ n^k over (n, time) pairs.
double growth(const std::vector<std::pair<double, double>>& points)
{
    std::vector<double> sizes, times;
    for (const auto& [n, t] : points) {
        sizes.push_back(n);
        times.push_back(t);
    }
    return growthExponent(sizes.data(), times.data(), sizes.size());
}

// One line per mode: the median time per solve at each size, as
// milliseconds and as a ratio to the copy, the step away at the largest
// size, the growth over all sizes and from about 200 constraints up, and
// the growth of the rules applied, which is the work itself.
void printSummary()
{
    if (g_figures.empty() || g_copies.empty())
        return;
    const double copy = median(g_copies);
    std::printf("\nsolver summary (medians of each round; copy of 64 MB %.2f ms)\n", copy);
    for (const int mode : {int(SolveQuick), int(SolveFull)}) {
        std::vector<std::pair<double, double>> all, from200, rules;
        double away = 0;
        std::printf("  %s:", mode == SolveQuick ? "quick" : "full ");
        for (const auto& [key, f] : g_figures) {
            if (key.first != mode)
                continue;
            const double t = median(f.perSolve);
            std::printf(" %d: %.2f ms (%.3fx copy)", key.second, t, t / copy);
            all.emplace_back(key.second, t);
            if (key.second >= 200)
                from200.emplace_back(key.second, t);
            if (f.rules > 0)
                rules.emplace_back(key.second, f.rules);
            away = median(f.away);
        }
        if (all.size() >= 2)
            std::printf("; step away at the largest %.2f ms; growth n^%.2f over all sizes, n^%.2f from 200", away,
                        growth(all), from200.size() >= 2 ? growth(from200) : 0.0);
        // The work itself, which no load on the machine changes.
        if (rules.size() >= 2)
            std::printf("; rules applied per solve grow as n^%.2f", growth(rules));
        std::printf("\n");
    }
}

} // namespace

BENCHMARK(memoryCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(dragEnd)
    ->Name("dragEnd/clean")
    ->ArgNames({"constraints", "mode"})
    ->ArgsProduct({{50, 200, 1000, 2000}, {SolveQuick, SolveFull}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(footprints)->Name("footprints/clean")->Unit(benchmark::kMicrosecond);
BENCHMARK(imageCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(dragEnd)
    ->Name("dragEnd/afterImages")
    ->ArgNames({"constraints", "mode"})
    ->ArgsProduct({{50, 200, 1000}, {SolveQuick, SolveFull}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(footprints)->Name("footprints/afterImages")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
