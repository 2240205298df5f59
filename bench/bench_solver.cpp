// links: geometry
// Time per solve while one end of a constrained outline is dragged, in quick
// (drag) and full (release) mode, for outlines of about 50, 200 and 1000
// constraints.
#include "geometry/solver/Solver.h"
#include <benchmark/benchmark.h>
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

} // namespace

BENCHMARK(dragEnd)
    ->ArgNames({"constraints", "mode"})
    ->ArgsProduct({{50, 200, 1000}, {SolveQuick, SolveFull}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
