// links: geometry relief
// Time per solve while one end of a constrained outline is dragged, in quick
// (drag) and full (release) mode, for outlines of about 50, 200 and 1000
// constraints, beside a plain memory copy measured in the same run.
//
// The solves and the footprints of a few standard bits are measured twice:
// first in a clean process, then again after the image calls that once
// left the process slow (a PNG write and an ARGB32 to RGBA8888
// conversion). Both runs should show the same times.
#include "geometry/solver/Solver.h"
#include "foundation/runtime/VectorState.h"
#include "relief/bits/Bit.h"
#include <QBuffer>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A zigzag outline: the first edge is held by a fixed length, every other
// edge by a fixed x and a fixed y distance, and each carries a midpoint
// vertex; every fifth vertex also carries a handle on
// a fixed arm at a fixed angle to the next edge, which only the search
// repairs.
class Outline
{
public:
    explicit Outline(int wanted)
    {
        const double step = 128;
        points.emplace_back(new ConsPoint(0, 0));
        points[0]->setSticky(true);
        for (int i = 0; count < wanted; ++i) {
            ConsPoint* from = vertices.empty() ? points[0].get() : vertices.back();
            if (vertices.empty())
                vertices.push_back(from);
            auto* to = new ConsPoint(double(from->x) + step, (i % 2) ? 0.0 : step * 0.5);
            points.emplace_back(to);
            vertices.push_back(to);
            to->setSticky(true); // outline corners: their movement counts
            if (i == 0) {
                // The dragged end hangs on a fixed length: only the search
                // moves the rest, which then follows by propagation.
                const double len = std::hypot(double(to->x) - double(from->x), double(to->y) - double(from->y));
                add(new DistanceCons(from, to, value(len), Constraint::Both, nullptr));
            } else {
                add(new DistanceCons(from, to, value(double(to->x) - double(from->x)), Constraint::X, nullptr));
                add(new DistanceCons(from, to, value(double(to->y) - double(from->y)), Constraint::Y, nullptr));
            }
            auto* mid = new ConsPoint((double(from->x) + double(to->x)) / 2, (double(from->y) + double(to->y)) / 2);
            points.emplace_back(mid);
            add(new MidpointCons(mid, from, to, nullptr));
            if (i % 5 == 4 && count < wanted) {
                auto* handle = new ConsPoint(double(from->x), double(from->y) - step * 0.25);
                points.emplace_back(handle);
                add(new DistanceCons(from, handle, value(step * 0.25), Constraint::Both, nullptr));
                add(new AngleCons(handle, from, to, value(double(AngleCons::angle(handle, from, to))), nullptr));
            }
        }
    }
    ~Outline()
    {
        Constraint::clearAll();
        points.clear();
        values.clear();
    }

    ConsPoint* end() const { return vertices.front(); }
    int count = 0;

private:
    ConsValue* value(double v)
    {
        values.emplace_back(new ConsValue(v, true));
        return values.back().get();
    }
    void add(Constraint* c)
    {
        // Built true, so it is switched on without a solve.
        c->active = true;
        ++count;
    }

    std::vector<std::unique_ptr<ConsPoint>> points;
    std::vector<std::unique_ptr<ConsValue>> values;
    std::vector<ConsPoint*> vertices;
};

void dragEnd(benchmark::State& state)
{
    Outline outline(int(state.range(0)));
    const SolveType type = SolveType(state.range(1));
    SnapShot snap;
    int failed = 0;
    int searched = 0;
    double nodes = 0, candidates = 0, propagated = 0, asked = 0;
    int i = 0;
    for (auto _ : state) {
        // What a drag step does: move the end, solve, commit or restore.
        const double d = (i++ % 2) ? 3.0 : -3.0;
        ConsPoint* p = outline.end();
        Solver solver(p);
        solver.reset();
        solver.set(p, double(p->x) + d, double(p->y) + d / 2);
        const bool ok = solver.solve(type, 0, type == SolveQuick ? &snap : nullptr);
        if (ok && type == SolveQuick)
            snap.record(&solver);
        solver.finish(ok, nullptr);
        failed += ok ? 0 : 1;
        searched += solver.stats.candidates > 0 ? 1 : 0;
        nodes += solver.stats.nodesExpanded;
        candidates += solver.stats.candidates;
        propagated += solver.stats.propagated;
        asked += solver.stats.asked;
    }
    state.counters["constraints"] = outline.count;
    state.counters["searched"] = searched;
    state.counters["failed"] = failed;
    state.counters["nodes"] = benchmark::Counter(nodes, benchmark::Counter::kAvgIterations);
    state.counters["candidates"] = benchmark::Counter(candidates, benchmark::Counter::kAvgIterations);
    state.counters["propagated"] = benchmark::Counter(propagated, benchmark::Counter::kAvgIterations);
    state.counters["asked"] = benchmark::Counter(asked, benchmark::Counter::kAvgIterations);
}

// The baseline: a plain copy of 64 MB.
void memoryCopy(benchmark::State& state)
{
    const size_t bytes = size_t(64) << 20;
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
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
}

} // namespace

BENCHMARK(memoryCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(dragEnd)
    ->Name("dragEnd/clean")
    ->ArgNames({"constraints", "mode"})
    ->ArgsProduct({{50, 200, 1000}, {SolveQuick, SolveFull}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(footprints)->Name("footprints/clean")->Unit(benchmark::kMicrosecond);
BENCHMARK(imageCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(dragEnd)
    ->Name("dragEnd/afterImages")
    ->ArgNames({"constraints", "mode"})
    ->ArgsProduct({{50, 200, 1000}, {SolveQuick, SolveFull}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(footprints)->Name("footprints/afterImages")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
