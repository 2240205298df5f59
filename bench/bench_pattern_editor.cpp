// links: patterneditor relief
// The pattern editor's core beside a plain copy of the same canvas: one
// undo snapshot of a brush stroke on a six-million-sample canvas (the
// snapshot is a full copy, the delta only the stroke), and the effects over
// a 512 x 512 map. On the canvas itself (3072 x 1536): strokes of 200 dabs
// (a 64-cell brush; the blur brush at 99 cells) beside a copy of the dabs'
// boxes, the undo of a stroke beside a copy of its box, and a magic-wand
// fill of the whole map beside a copy of the map. Files that lie about their
// size (a 16384 x 16384 pattern, artworks of many large layers, one with a
// wrong checksum) refused by the editor's reading beside a copy of their
// bytes: "x_copy" is the refusal's time over the copy's, "load" the load
// average meanwhile.
#include "bench/BenchFigures.h"
#include "patterneditor/canvas/CanvasEdit.h"
#include "patterneditor/canvas/DataCopy.h"
#include "relief/pattern/Filter.h"
#include "relief/pattern/Pattern.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 3000, kHeight = 2000;

std::vector<uint16_t> relief(int w, int h)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(0, 16384);
    std::vector<uint16_t> v(size_t(w) * h);
    for (auto& s : v)
        s = uint16_t(d(rng));
    return v;
}

void BM_MemoryCopy(benchmark::State& state)
{
    const std::vector<uint16_t> src = relief(kWidth, kHeight);
    std::vector<uint16_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * 2);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()) * 2);
}

void BM_SnapshotStroke(benchmark::State& state)
{
    std::vector<uint16_t> map = relief(kWidth, kHeight);
    size_t delta = 0;
    for (auto _ : state) {
        DataCopy copy(map.data(), 2, kWidth, kHeight);
        for (int y = 900; y < 920; ++y)
            for (int x = 1000; x < 1400; ++x)
                map[size_t(y) * kWidth + x] ^= 0x15;
        copy.end();
        delta = size_t(copy.delta().size());
        benchmark::DoNotOptimize(delta);
    }
    state.counters["delta_bytes"] = double(delta);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(map.size()) * 2);
}

void BM_Effect(benchmark::State& state)
{
    const std::vector<uint16_t> src = relief(512, 512);
    std::vector<uint16_t> dst(src.size());
    for (auto _ : state) {
        Filter::apply(Filter::Effect(state.range(0)), int(state.range(1)), src.data(), dst.data(),
                      512, 512, Mask(), nullptr);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetLabel(Filter::effectName(int(state.range(0))).toStdString());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()) * 2);
}

constexpr int kCanvasW = 3072, kCanvasH = 1536, kBrush = 64, kDabs = 200;
constexpr int kBlurBrush = 99;

class BenchHost : public PatternCanvasHost
{
public:
    ToolOptions options;
    ToolOptions toolOptions() const override { return options; }
    void setToolHeight(int, bool) override {}
    void setTool(int) override {}
    void setStatus(const QString&) override {}
    void setProgress(int, int) override {}
};

struct BenchCanvas
{
    BenchHost host;
    CanvasEdit canvas{&host};
    BenchCanvas(int (*height)(int x, int y))
    {
        canvas.padding = false;
        CanvasViewport v;
        v.width = v.height = 8192;
        v.panX = v.panY = -4096;
        canvas.setViewport(v);
        Pattern p(QStringLiteral("bench"));
        p.data = new Pattern::Data(kCanvasW, kCanvasH, nullptr, true);
        for (int y = 0; y < kCanvasH; ++y)
            for (int x = 0; x < kCanvasW; ++x)
                p.data->heights[size_t(y) * kCanvasW + x] = uint16_t(height(x, y));
        canvas.addPattern(0, 0, p);
        host.options.tool = EditorTool::Paint;
        host.options.brush = 0;
        host.options.brushSize = kBrush;
        host.options.toolHeight = 12000;
    }
};

int reliefHeight(int x, int y)
{
    return 1 + (x * 7 + y * 13) % 16000;
}

// The ramp with a grain of noise (the blur leaves a plain ramp as it is, so
// its stroke and undo would measure no change).
int grainyHeight(int x, int y)
{
    const uint32_t grain = (uint32_t(x) * 374761393u + uint32_t(y) * 668265263u) >> 22;
    return 1 + (x * 7 + y * 13) % 15000 + int(grain);
}

int (*reliefFor(int tool))(int, int)
{
    return tool == EditorTool::Blur ? grainyHeight : reliefHeight;
}

// The stroke's points: one pixel apart (one dab each), bending across the
// middle of the canvas.
QPoint dab(int i)
{
    return QPoint(600 + i, 700 + i / 2);
}

// Press, 199 moves and release, as the window forwards them.
void paintStroke(CanvasEdit& canvas)
{
    int mode = canvas.mousePress({dab(0), Qt::LeftButton, {}});
    for (int i = 1; i < kDabs; ++i)
        canvas.mouseMove({dab(i), Qt::LeftButton, {}}, mode);
    canvas.mouseRelease({dab(kDabs - 1), Qt::LeftButton, {}}, mode);
}

QRect dabBox(int i, int brush)
{
    return QRect(dab(i) - QPoint(brush / 2, brush / 2), QSize(brush + 1, brush + 1));
}

QRect strokeBox(int brush)
{
    QRect box;
    for (int i = 0; i < kDabs; ++i)
        box |= dabBox(i, brush);
    return box;
}

void copyRect(const std::vector<uint16_t>& from, std::vector<uint16_t>& to, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(to.data() + size_t(y) * kCanvasW + r.left(), from.data() + size_t(y) * kCanvasW + r.left(),
                    size_t(r.width()) * 2);
}

// range(0): the brush's size in cells.
void BM_CopyDabBoxes(benchmark::State& state)
{
    const std::vector<uint16_t> src = relief(kCanvasW, kCanvasH);
    std::vector<uint16_t> dst(src.size());
    for (auto _ : state) {
        for (int i = 0; i < kDabs; ++i)
            copyRect(src, dst, dabBox(i, int(state.range(0))));
        benchmark::DoNotOptimize(dst.data());
    }
}

void BM_BrushStroke(benchmark::State& state)
{
    BenchCanvas b(reliefHeight);
    for (auto _ : state) {
        paintStroke(b.canvas);
        state.PauseTiming();
        b.canvas.editUndo();
        state.ResumeTiming();
    }
}

// A canvas holding a stroke of the tool, brush and size of range(0) to
// range(2).
std::unique_ptr<BenchCanvas> strokeMade(const benchmark::State& state)
{
    auto b = std::make_unique<BenchCanvas>(reliefFor(int(state.range(0))));
    b->host.options.tool = int(state.range(0));
    b->host.options.brush = int(state.range(1));
    b->host.options.brushSize = int(state.range(2));
    b->host.options.pressure = 50;
    paintStroke(b->canvas);
    return b;
}

// The same stroke with another brush and tool: range(0) is the tool,
// range(1) the brush, range(2) its size in cells.
void BM_StrokeTools(benchmark::State& state)
{
    const std::unique_ptr<BenchCanvas> made = strokeMade(state);
    BenchCanvas& b = *made;
    b.canvas.editUndo();
    for (auto _ : state) {
        paintStroke(b.canvas);
        state.PauseTiming();
        b.canvas.editUndo();
        state.ResumeTiming();
    }
    state.counters["load"] = loadAverage();
}

// range(0): the brush's size in cells.
void BM_CopyStrokeBox(benchmark::State& state)
{
    const std::vector<uint16_t> src = relief(kCanvasW, kCanvasH);
    std::vector<uint16_t> dst(src.size());
    const QRect box = strokeBox(int(state.range(0)));
    for (auto _ : state) {
        copyRect(src, dst, box);
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["box_samples"] = double(box.width()) * box.height();
}

// The undo of a stroke: range(0) is the tool, range(1) the brush,
// range(2) its size in cells. Timed around the undo alone with the steady
// clock (the redo that sets the next one up is not timed).
void BM_UndoStroke(benchmark::State& state)
{
    const std::unique_ptr<BenchCanvas> made = strokeMade(state);
    BenchCanvas& b = *made;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.canvas.editUndo();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        b.canvas.editRedo();
    }
}

// The same undo timed by pausing the benchmark's own clocks around the
// redo: each pause and resume reads the process's CPU clock, a system call
// of about a microsecond, more on a loaded machine, which lands in the
// figure of a step that itself takes a few microseconds.
void BM_UndoStrokePausedClock(benchmark::State& state)
{
    const std::unique_ptr<BenchCanvas> made = strokeMade(state);
    BenchCanvas& b = *made;
    for (auto _ : state) {
        b.canvas.editUndo();
        state.PauseTiming();
        b.canvas.editRedo();
        state.ResumeTiming();
    }
}

void BM_CopyCanvas(benchmark::State& state)
{
    const std::vector<uint16_t> src = relief(kCanvasW, kCanvasH);
    std::vector<uint16_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * 2);
        benchmark::DoNotOptimize(dst.data());
    }
}

void BM_WandWholeMap(benchmark::State& state)
{
    // Every sample lies within the tolerance: the fill floods the map.
    BenchCanvas b([](int x, int y) { return 8000 + (x + y) % 50; });
    b.host.options.tool = EditorTool::Wand;
    b.host.options.tolerance = 200;
    for (auto _ : state) {
        b.canvas.mousePress({QPoint(100, 100), Qt::LeftButton, {}});
        state.PauseTiming();
        b.canvas.mouseRelease({QPoint(100, 100), Qt::LeftButton, {}}, CanvasInput::Handled);
        b.canvas.editUndo();
        state.ResumeTiming();
    }
}

// The oversized files of the fuzz regressions, by range(0).
const char* const kOversized[] = {
    "projectopen/pattern-16384-square.ptn",
    "artwork/old-layers-wrong-checksum.mpw",
    "artwork/layers-over-the-bound.mpw",
};

// range(0): the file; each refusal is timed beside a copy of its bytes.
void BM_RefuseOversized(benchmark::State& state)
{
    const QString path = QStringLiteral(QEL_SOURCE_DIR "/fuzz/regressions/") + QLatin1String(kOversized[state.range(0)]);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return state.SkipWithError("the regression file is missing");
    const QByteArray bytes = f.readAll();
    QByteArray copy(bytes.size(), Qt::Uninitialized);
    double refuse = 0, copying = 0;
    bool refused = true;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (path.endsWith(QLatin1String(".ptn"))) {
            Pattern p;
            QString tooLarge;
            refused = !p.loadForEditing(path, 6000000, &tooLarge) && refused;
        } else {
            BenchHost host;
            CanvasEdit canvas(&host);
            QString error, warning;
            refused = !canvas.load(path, &error, &warning) && refused;
        }
        refuse += t.nsecsElapsed();
        t.restart();
        std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(copy.data());
        copying += t.nsecsElapsed();
    }
    if (!refused)
        state.SkipWithError("a file was read instead of refused");
    state.counters["x_copy"] = copying > 0 ? refuse / copying : 0;
    state.counters["load"] = loadAverage();
    state.SetLabel(kOversized[state.range(0)]);
}

} // namespace

BENCHMARK(BM_CopyDabBoxes)->Arg(kBrush)->Arg(kBlurBrush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrushStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeTools)
    ->Args({EditorTool::Paint, 1, 64})     // soft brush
    ->Args({EditorTool::Carve, 7, 64})     // sweep
    ->Args({EditorTool::Blur, 1, 64})
    ->Args({EditorTool::Blur, 1, kBlurBrush}) // the blur tool's 99-cell brush
    ->Args({EditorTool::Paint, 0, 400})    // a 100-pixel brush at a zoom of 1/4
    ->Args({EditorTool::Blur, 1, 400})     // the blur tool's 99-pixel brush on a whole largest canvas
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyStrokeBox)->Arg(kBrush)->Arg(kBlurBrush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoStroke)
    ->Args({EditorTool::Paint, 0, kBrush})
    ->Args({EditorTool::Blur, 1, kBlurBrush})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoStrokePausedClock)
    ->Args({EditorTool::Paint, 0, kBrush})
    ->Args({EditorTool::Blur, 1, kBlurBrush})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyCanvas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WandWholeMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoryCopy);
BENCHMARK(BM_SnapshotStroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Effect)
    ->Args({Filter::Denoise, 1})
    ->Args({Filter::Smooth, 5})
    ->Args({Filter::Median, 5})
    ->Args({Filter::Average, 5})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseOversized)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
