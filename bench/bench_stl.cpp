// links: stl
// The STL import at 10^5 and 10^6 triangles: reading a binary and a text
// STL from memory, the relief of its front at 128 pixels per inch, and a slab cut
// with its caps; and one plane through 10^4 and 10^5 cut segments. A copy
// of the file's bytes is the baseline. Each benchmark reports its complexity
// over the sizes, so the growth from one size to the next shows directly.
#include "relief/pattern/Pattern.h"
#include "stl/mesh/StlShape.h"
#include "stl/mesh/tests/MeshCheck.h"

#include <QBuffer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <utility>

namespace {

// A closed sphere of about n triangles, 2 inches across.
const stl::StlShape& sphere(int64_t n)
{
    static std::map<int64_t, stl::StlShape> meshes;
    auto it = meshes.find(n);
    if (it == meshes.end()) {
        const int slices = n >= 1000000 ? 1000 : 500;
        const int stacks = int(n / (2 * slices)) + 1;
        it = meshes.emplace(n, meshcheck::uvSphere(stacks, slices, 1.0)).first;
    }
    return it->second;
}

// The sphere's file, binary or text.
const QByteArray& fileBytes(int64_t n, bool text = false)
{
    static std::map<std::pair<int64_t, bool>, QByteArray> files;
    auto it = files.find({n, text});
    if (it == files.end()) {
        const QString path = QStringLiteral("/tmp/bench_stl_%1.stl").arg(n);
        if (text)
            sphere(n).saveAscii(path);
        else
            sphere(n).saveBinary(path, nullptr);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        it = files.emplace(std::pair(n, text), f.readAll()).first;
        QFile::remove(path);
    }
    return it->second;
}

void BM_MemoryCopy(benchmark::State& state)
{
    const QByteArray& in = fileBytes(state.range(0));
    QByteArray out(in.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), in.constData(), size_t(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_Read(benchmark::State& state, bool text)
{
    QByteArray bytes = fileBytes(state.range(0), text);
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        stl::StlFile file(&buffer, stl::StlFile::Read);
        const stl::StlShape s(&file, nullptr);
        benchmark::DoNotOptimize(s.facets.size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_Relief(benchmark::State& state)
{
    const stl::StlShape& mesh = sphere(state.range(0));
    for (auto _ : state) {
        stl::StlShape copy = mesh;
        const Pattern p = copy.makePattern(stl::StlShape::Front, 128, 1, true, nullptr, true, false);
        benchmark::DoNotOptimize(p.data);
    }
    state.SetComplexityN(state.range(0));
}

// The middle third of the sphere with both caps.
void BM_CutSlab(benchmark::State& state)
{
    const stl::StlShape& mesh = sphere(state.range(0));
    for (auto _ : state) {
        const stl::StlShape slab = mesh.slice(-0.3, 0.35, true, 1);
        benchmark::DoNotOptimize(slab.facets.size());
    }
    state.SetComplexityN(state.range(0));
}

// A squat sphere of four rings: a plane between two rings crosses every
// facet of that band, range(0) of them, and its cap has as many corners.
void BM_PlaneThroughSegments(benchmark::State& state)
{
    const int64_t segments = state.range(0);
    const stl::StlShape mesh = meshcheck::uvSphere(4, int(segments / 2), 1.0);
    for (auto _ : state) {
        const stl::StlShape slab = mesh.slice(-2, 0.3, true, 1);
        benchmark::DoNotOptimize(slab.facets.size());
    }
    state.SetComplexityN(segments);
}

} // namespace

BENCHMARK(BM_MemoryCopy)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(BM_Read, binary, false)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_CAPTURE(BM_Read, text, true)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_Relief)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CutSlab)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PlaneThroughSegments)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
