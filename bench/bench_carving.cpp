// links: model
// A relief carving rotated step by step the way the program rotates it: the
// carving's angle command, then the placed pattern made as the board's
// render makes it (rotated, fitted into the carving's new box); a 2400 x
// 1300 and a 4064 x 2032 relief, on one thread (argument 1) and on as many
// as the machine has (0); a dome whose corners are empty (third argument
// 0: the box, the whole rectangle, is a cell wider and taller than the
// non-zero cells, so every turn fits the turned map to a box a little
// larger) or one on a base over the whole rectangle (1: as a relief made
// from a picture; the turned map is the box's size: no fit, only the
// floor). Beside each step, the same rotation alone (of a copy of the
// pattern, without the render cache) at the same angle:
// "x_rotate" is the median of each step's time over its rotation's,
// "x_rotate_max" the largest. "first_ms" and "first_faults" are the first
// step's time and minor page faults in the process (blocks never mapped
// before, as after a start); "step_faults" and "rotate_faults" the median
// faults of a later step and of a rotation alone; "fresh_maps" the
// mappings the maps' pool made over every step after the first (it should
// make none). BM_CarvingRender steps the same way through the board's render
// of its top face (without bit finishing).
// BM_PoolAfterLargeWork: after the 4064 x 2032 carving's steps, how long
// until the pool keeps no more than the work after it needs ("trim_s"),
// with nothing else taken (argument 0) or while a 1000 x 600 relief is
// rotated a step every 50 ms (1); "kept_MB" what it kept when the large
// work ended, "left_MB" what it kept then, "rss_MB" the process's resident
// memory at the end.
// The process starts as the program's does (BenchMain.h).
#include "bench/BenchFigures.h"
#include "bench/BenchMain.h"
#include "foundation/runtime/Cache.h"
#include "foundation/threads/ParallelFor.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/render/BoardRenderer.h"
#include "relief/pattern/SampleBuffers.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

double residentMB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

constexpr double MB = 1e6;

// A w x h relief: a dome with ripples, over all of it; with a base, every
// cell of the rectangle is above zero (as a relief made from a picture),
// else the corners outside the dome are empty.
Pattern relief(int w, int h, bool base)
{
    std::vector<uint16_t> cells(size_t(w) * h, base ? 1 : 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const double x = (i - w / 2.0) / (w / 2.0), y = (j - h / 2.0) / (h / 2.0);
            const double r = x * x + y * y;
            if (r < 1)
                cells[size_t(j) * w + i] =
                    uint16_t(1 + std::lround((std::sqrt(1 - r) * 0.8 + 0.2 * std::sin(40 * r)) * 8000 + 1600));
        }
    Pattern p(QStringLiteral("Relief"), w, h, cells.data());
    p.setRise(0.25f);
    return p;
}

// A board at 128 cells an inch with room for the relief rotated, and the
// relief carving on it.
struct Road
{
    std::unique_ptr<Board> board;
    Carving* carving = nullptr;
    Pattern copy; // the same samples under data of its own
};

Road road(int w, int h, bool base = false)
{
    Road r;
    const int side = int(std::ceil(std::hypot(w, h))) + 64;
    r.board = std::make_unique<Board>(128, side, side, 96, Inches, QStringLiteral("Carving"));
    r.board->synchronousRender = true;
    const Pattern p = relief(w, h, base);
    r.carving = new Carving(r.board.get(), TopFace, p, Dim(32), Dim(32), Dim(w), Dim(h), Dim(40));
    r.carving->cut->rise = Dim(100);
    r.copy = relief(w, h, base);
    return r;
}

// The rotation alone, without the render cache (it would keep the result),
// in a room of the rotation's store as the carving's turns are: the blocks
// it leaves in the pool between steps are then of the carving's sizes, so
// the steps' mappings count the carving's own road.
double rotateAlone(Pattern& p, int degrees, long* faults)
{
    const SamplePool::Room room(p.turningCells() * sizeof(uint16_t));
    Cache* kept = renderCache;
    renderCache = nullptr;
    const long f0 = minorFaults();
    const double t0 = now();
    {
        const Pattern r = p.rotate(degrees, false);
        benchmark::DoNotOptimize(r.data);
    }
    const double t = now() - t0;
    *faults = minorFaults() - f0;
    renderCache = kept;
    return t;
}

// One step: the carving's angle, then its placed pattern as the face's
// render makes it (render: the face's render itself).
void step(Road& r, int degrees, bool render)
{
    r.carving->setAngle(degrees);
    if (render)
        r.board->render(TopFace, true, nullptr);
    else
        renderDataOf(r.carving).working = r.carving->transformed();
}

const int sizes[][2] = {{2400, 1300}, {4064, 2032}};

void carvingSteps(benchmark::State& state, bool render)
{
    initCaches();
    const int w = sizes[state.range(0)][0], h = sizes[state.range(0)][1];
    QelParallel::setThreads(int(state.range(1)));
    Road r = road(w, h, state.range(2) != 0);
    // Placed before it is turned, as a carving is shown on the board first.
    if (render)
        r.board->render(TopFace, true, nullptr);
    else
        renderDataOf(r.carving).working = r.carving->transformed();
    // Nothing kept from earlier work: the first step maps what it needs,
    // as after a start.
    samplePool().waitUntilKeptAtMost(0, std::chrono::seconds(60));
    std::vector<double> ratios;
    std::vector<double> stepFaults, aloneFaults;
    double firstMs = 0, firstFaults = 0;
    long long fresh = 0;
    constexpr int steps = 16;
    for (auto _ : state) {
        for (int k = 1; k <= steps; ++k) {
            const int degrees = 7 * k;
            const SamplePool::Figures before = samplePool().figures();
            const long f0 = minorFaults();
            const double t0 = now();
            step(r, degrees, render);
            const double t = now() - t0;
            const long faults = minorFaults() - f0;
            const SamplePool::Figures after = samplePool().figures();
            if (k == 1) {
                firstMs = t * 1e3;
                firstFaults = double(faults);
                continue;
            }
            fresh += after.mapped - before.mapped;
            long aloneF = 0;
            const double alone = rotateAlone(r.copy, degrees, &aloneF);
            ratios.push_back(t / alone);
            stepFaults.push_back(double(faults));
            aloneFaults.push_back(double(aloneF));
        }
    }
    QelParallel::setThreads(0);
    state.counters["x_rotate"] = median(ratios);
    state.counters["x_rotate_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["first_ms"] = firstMs;
    state.counters["first_faults"] = firstFaults;
    state.counters["step_faults"] = median(stepFaults);
    state.counters["rotate_faults"] = median(aloneFaults);
    state.counters["fresh_maps"] = double(fresh);
    state.counters["load"] = loadAverage();
}

void BM_CarvingStep(benchmark::State& state) { carvingSteps(state, false); }
void BM_CarvingRender(benchmark::State& state) { carvingSteps(state, true); }

void BM_PoolAfterLargeWork(benchmark::State& state)
{
    initCaches();
    const bool smallWork = state.range(0) != 0;
    double keptMB = 0, trimS = 0, leftMB = 0;
    for (auto _ : state) {
        {
            Road large = road(4064, 2032);
            for (int k = 1; k <= 4; ++k)
                step(large, 11 * k, false);
        }
        renderCache->clear();
        keptMB = double(samplePool().figures().freeBytes) / MB;
        Road small = road(1000, 600);
        const double t0 = now();
        int k = 0;
        // The small work's own blocks: a store and two maps of at most
        // 2.2 MB each; with nothing taken, nothing.
        const size_t need = smallWork ? size_t(8 * MB) : 0;
        // The small relief turned a step every 50 ms until the pool keeps
        // no more than it needs.
        if (!smallWork)
            samplePool().waitUntilKeptAtMost(need, std::chrono::seconds(60));
        while (smallWork && now() - t0 < 60) {
            step(small, 3 * ++k, false);
            if (samplePool().waitUntilKeptAtMost(need, std::chrono::milliseconds(50)))
                break;
        }
        trimS = now() - t0;
        leftMB = double(samplePool().figures().freeBytes) / MB;
    }
    state.counters["kept_MB"] = keptMB;
    state.counters["trim_s"] = trimS;
    state.counters["left_MB"] = leftMB;
    state.counters["rss_MB"] = residentMB();
    state.counters["load"] = loadAverage();
}

} // namespace

BENCHMARK(BM_CarvingStep)->ArgsProduct({{0, 1}, {1, 0}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarvingRender)->ArgsProduct({{0, 1}, {1, 0}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolAfterLargeWork)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

QEL_BENCHMARK_MAIN()
