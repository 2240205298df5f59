// links: stl_ui Qt6::Test
// The STL import at 10^5 and 10^6 triangles: reading a binary and a text
// STL from memory, the relief of its front at 128 pixels per inch, and a slab cut
// with its caps; and one plane through 10^4 and 10^5 cut segments. A copy
// of the file's bytes is the baseline. Each benchmark reports its complexity
// over the sizes, so the growth from one size to the next shows directly.
//
// BM_WindowReadShowCutFinish opens a file of 10^6 triangles in the import
// wizard as a user does (the start page's link, Next, the slicing button,
// Next and Finish, saving the pieces' reliefs as pattern files) and reports
// the longest the window's thread went without handling its events (a 5 ms
// timer on it) in each step: "read_block_ms", "show_block_ms",
// "cut_block_ms" and "finish_block_ms", and "block_ms" the longest of them,
// once the software renderer's shaders are compiled (a small mesh goes
// through first); "cold_block_ms" for that first small mesh, and block_ms
// over the time of reading the same file alone ("x_read"); the goal is a
// window that never waits 200 ms. "bytes_per_facet" is the most memory
// alive at once through Finish (what the C library has handed out, at each
// tick) per triangle, from two sizes (10^6 and 2 x 10^5, so that what does
// not grow with the mesh drops out), and "copies" that over the size of a
// triangle of the mesh: the reading admits a file by a bound of
// FacetCopies (MeshMemory.h). "resident_bytes_per_facet" is the same from
// the process's peak resident size, which memory kept for reuse after the
// runs before blurs. "kept_per_facet" is what the process still holds a
// triangle once the wizard of the large mesh is closed, and "pool_kept_mib"
// what the pool of large height maps keeps for reuse ("pool_takes" the maps
// it gave out in the run). "load" is the load average over the last minute
// when the measurement ends. It needs an X server with OpenGL:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_stl
#include "bench/BenchFigures.h"
#include "bench/OpenGlBenchMain.h"
#include "foundation/runtime/FreeMemory.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/SampleBuffers.h"
#include "stl/mesh/StlShape.h"
#include "stl/mesh/tests/MeshCheck.h"
#include "stl/ui/wizard/tests/WizardFlow.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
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
        const Pattern p = mesh.turnedPattern(nullptr, stl::StlShape::Front, 128, 1, true, nullptr, true, false);
        benchmark::DoNotOptimize(p.data);
    }
    state.SetComplexityN(state.range(0));
}

// A turn of the mesh as the wizard's orientation buttons make it, on the
// window's thread: the facets are shared with the views, so the turn copies
// them first.
void BM_Turn(benchmark::State& state)
{
    const stl::StlShape& mesh = sphere(state.range(0));
    const TransformMatrix m = TransformMatrix::factory(TransformMatrix::MatrixType::RotXNeg90);
    for (auto _ : state) {
        stl::StlShape turned = mesh;
        turned.transform(m);
        benchmark::DoNotOptimize(turned.facets.constData());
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

// A sphere of about n triangles in a binary file headed "solid ...".
QString windowMesh(const QTemporaryDir& dir, int64_t n)
{
    const QString path = dir.filePath(QStringLiteral("mesh%1.stl").arg(n));
    const int slices = 1000;
    meshcheck::uvSphere(int(n / (2 * slices)) + 1, slices, 1.0).saveBinary(path, nullptr);
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.write(QByteArray("solid sphere").leftJustified(80, ' '));
    return path;
}

// One wizard, shown, taken through read, show, cut and Finish.
wizardflow::Figures throughWindow(wizardtest::Scripted& scripted, const QString& path, const QString& patterns)
{
    stl::StlImportWizard w(stl::StlImportWizard::StlMode);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return {};
    return wizardflow::readShowAndCut(w, scripted, path, 600000, patterns);
}

void BM_WindowReadShowCutFinish(benchmark::State& state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !GLWin::hasOpenGL()) {
        state.SkipWithError("needs an X server with OpenGL (run under xvfb-run -a)");
        return;
    }
    const int64_t n = state.range(0), small = n / 5;
    QTemporaryDir dir;
    const QString big = windowMesh(dir, n), smaller = windowMesh(dir, small),
                  warm = windowMesh(dir, 80000);
    int run = 0;
    auto patterns = [&] { return dir.filePath(QStringLiteral("patterns%1").arg(run++)); };
    for (auto _ : state) {
        wizardtest::Scripted scripted;
        const wizardflow::Figures cold = throughWindow(scripted, warm, patterns());
        const wizardflow::Figures g = throughWindow(scripted, smaller, patterns());
        QTest::qWait(50);
        const qint64 heldBefore = wizardflow::statusBytes("VmRSS:");
        const wizardflow::Figures f = throughWindow(scripted, big, patterns());
        // The wizard and its meshes are gone: what the process still holds
        // of them (the pool of large height maps included).
        QTest::qWait(50);
        const qint64 heldAfter = wizardflow::statusBytes("VmRSS:");
        if (!cold.finished || !f.finished || !g.finished) {
            state.SkipWithError("the wizard did not read, show, cut and finish the mesh");
            return;
        }
        state.counters["load"] = loadAverage();
        QElapsedTimer t;
        t.start();
        QString error;
        const stl::StlShape read = stl::StlShape::readFile(big, nullptr, &error);
        const double readMs = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(f.readMs / 1e3);
        const double perFacet = double(f.peakLiveBytes - g.peakLiveBytes) / double(n - small);
        const double residentPerFacet = double(f.peakBytes - g.peakBytes) / double(n - small);
        state.counters["block_ms"] = double(f.longestBlockMs);
        state.counters["read_block_ms"] = double(f.reading.longestBlockMs);
        state.counters["show_block_ms"] = double(f.showing.longestBlockMs);
        state.counters["cut_block_ms"] = double(f.cutting.longestBlockMs);
        state.counters["finish_block_ms"] = double(f.finishing.longestBlockMs);
        state.counters["cold_block_ms"] = double(cold.longestBlockMs);
        state.counters["x_read"] = double(f.longestBlockMs) / readMs;
        state.counters["read_ms"] = readMs;
        state.counters["bytes_per_facet"] = perFacet;
        state.counters["copies"] = perFacet / double(sizeof(stl::StlFile::Facet));
        state.counters["resident_bytes_per_facet"] = residentPerFacet;
        state.counters["facets"] = double(read.facets.size());
        state.counters["kept_per_facet"] = double(heldAfter - heldBefore) / double(n);
        const SamplePool::Figures pool = samplePool().figures();
        state.counters["pool_kept_mib"] = double(pool.freeBytes) / (1 << 20);
        state.counters["pool_takes"] = double(pool.taken);
    }
}

// BM_WindowFinishFavorites: a 40 cm ball of about 10^6 triangles in a
// millimetre file (reliefs of about 2018 x 2018 samples at 128 per inch)
// taken through the wizard and finished into the favourites, the mode the
// last page proposes. "finish_block_ms" is the longest the window's thread
// went without handling its events through Finish, "block_ms" over the
// whole run; "finish_peak_mib" the peak resident memory through Finish
// over the resident memory before it and "peak_resident_bytes_per_facet"
// the peak resident memory of the run over what the process held before
// the reading, a triangle: both read from /proc/self/status, so they count
// every map the process holds, the pool's height maps included.
void BM_WindowFinishFavorites(benchmark::State& state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !GLWin::hasOpenGL()) {
        state.SkipWithError("needs an X server with OpenGL (run under xvfb-run -a)");
        return;
    }
    const int64_t n = state.range(0);
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("ball.stl"));
    {
        const int slices = 1000;
        meshcheck::uvSphere(int(n / (2 * slices)) + 1, slices, 200.0).saveBinary(big, nullptr);
    }
    const QString warm = windowMesh(dir, 80000);
    for (auto _ : state) {
        wizardtest::Scripted scripted;
        SaveItemDialog::favoritesOverride() = dir.filePath(QStringLiteral("favorites.mpn"));
        const wizardflow::Figures cold = throughWindow(scripted, warm, dir.filePath(QStringLiteral("warm")));
        QTest::qWait(50);
        stl::StlImportWizard w(stl::StlImportWizard::StlMode);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) {
            state.SkipWithError("the wizard was not shown");
            return;
        }
        const wizardflow::Figures f = wizardflow::readShowAndCut(w, scripted, big, 600000, QString(), true);
        SaveItemDialog::favoritesOverride().clear();
        if (!cold.finished || !f.finished) {
            state.SkipWithError("the wizard did not read, show, cut and finish the mesh into the favourites");
            return;
        }
        state.counters["load"] = loadAverage();
        state.SetIterationTime(f.readMs / 1e3);
        state.counters["block_ms"] = double(f.longestBlockMs);
        state.counters["finish_block_ms"] = double(f.finishing.longestBlockMs);
        state.counters["finish_ticks"] = double(f.finishing.ticks);
        state.counters["finish_peak_mib"] = double(f.finishPeakBytes) / (1 << 20);
        state.counters["peak_resident_bytes_per_facet"] = double(f.peakBytes) / double(n);
        state.counters["facets"] = double(w.originalShape.facets.size());
        const SamplePool::Figures pool = samplePool().figures();
        state.counters["pool_kept_mib"] = double(pool.freeBytes) / (1 << 20);
    }
}

} // namespace

// First, before the other benchmarks hold meshes of their own.
BENCHMARK(BM_WindowFinishFavorites)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WindowReadShowCutFinish)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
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
BENCHMARK(BM_Turn)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Relief)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CutSlab)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PlaneThroughSegments)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// With an X server the window is measured too; without one the rest run on
// Qt's offscreen platform.
int main(int argc, char** argv)
{
    restartWithHugePages(argv);
    setUpHeap();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    GLWin::initHardwareAcceleration(GLWin::HWDefault);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
