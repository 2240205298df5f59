// links: geometry
// Time per drag step of one vertex of a closed 200-vertex outline with a
// midpoint on every side and a fixed length on every tenth side, in quick
// (while dragging) and full (on release) mode, through Vertex::move and the
// carving's undo history. The baseline copies the outline's coordinates
// once, so the figures read as multiples of a plain memory copy.
#include "geometry/vertex/tests/FakeOwner.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

using namespace vertextest;

namespace {

constexpr int kVertices = 200;

class Scene
{
public:
    Scene() : board(4), carving(std::make_unique<FakeCarving>(&board))
    {
        carving->closed = true;
        const double r = 2000;
        for (int i = 0; i < kVertices; ++i) {
            const double a = 2 * M_PI * i / kVertices;
            carving->add(r + r * std::cos(a), r + r * std::sin(a));
        }
        carving->updateVertices(false);
        const VertexList corners = carving->list;
        for (Vertex* v : corners)
            v->setMidpoint(false);
        for (int i = 0; i < kVertices; i += 10) {
            Vertex* a = corners.at(i);
            Vertex* b = corners.at((i + 1) % kVertices);
            auto* len = new ConsValue(double(Vertex::delta(a, b)), true);
            values.emplace_back(len);
            (new DistanceCons(a, b, len, Constraint::Both, nullptr))->activate(SolveFull, nullptr);
        }
        board.undo.clear();
        dragged = corners.at(kVertices / 2 + 1);
    }
    ~Scene()
    {
        board.undo.clear();
        carving.reset();
        Constraint::clearAll();
    }

    FakeBoard board;
    std::unique_ptr<FakeCarving> carving;
    std::vector<std::unique_ptr<ConsValue>> values;
    Vertex* dragged = nullptr;
};

void dragVertex(benchmark::State& state)
{
    Scene scene;
    const SolveType type = SolveType(state.range(0));
    SnapShot snap;
    int failed = 0;
    int i = 0;
    for (auto _ : state) {
        const double d = (i++ % 2) ? 3.0 : -3.0;
        Vertex* v = scene.dragged;
        scene.board.undo.checkPoint(QStringLiteral("drag"));
        bool ok = v->move(double(v->ConsPoint::x) + d, double(v->ConsPoint::y) + d / 2, &snap);
        if (ok && type == SolveFull) {
            Solver solver(v);
            solver.reset();
            ok = solver.solve(SolveFull);
            solver.finish(ok, &scene.board.undo);
        }
        failed += ok ? 0 : 1;
    }
    state.counters["vertices"] = double(scene.carving->list.size());
    state.counters["constraints"] = double(Constraint::constraints().size());
    state.counters["failed"] = failed;
}

// The baseline: one copy of the coordinates of every vertex of the outline.
void copyCoordinates(benchmark::State& state)
{
    std::vector<double> from(size_t(kVertices) * 2 * 2, 1.5), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(double));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(copyCoordinates);
BENCHMARK(dragVertex)->ArgNames({"mode"})->Arg(SolveQuick)->Arg(SolveFull)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
