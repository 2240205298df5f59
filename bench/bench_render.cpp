// links: model
// The board render on a 24 x 12 inch face at 128 cells an inch with three
// dozen relief carvings, and the application of a 1/2 inch ballnose over
// that face, each beside a plain copy of the same maps (top and back depth
// and owner maps) measured in the same run: "x_copy" is the fastest run
// over the fastest copy. The ratios the project aims at: the render within
// 20 times the copy, the bit within 10 times. The bit is also applied at
// 1/4, 1/2 and 2 times the cells (by resolution, so the footprint grows
// with it, and by face size at 128 cells an inch), and by the sequential
// stamp it replaced ("x_sequential": the gather's time over it).
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/compile/DemoBoard.h"
#include "model/render/BitApply.h"
#include "relief/bits/StandardBits.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The demo face at cellsPerInch over length x width inches, rendered once.
Board& board(int cellsPerInch = 128, double length = 24, double width = 12)
{
    static std::map<std::tuple<int, double, double>, std::unique_ptr<Board>> boards;
    auto& b = boards[{cellsPerInch, length, width}];
    if (!b) {
        DemoBoardOptions options;
        options.cellsPerInch = cellsPerInch;
        options.lengthInches = length;
        options.widthInches = width;
        options.thicknessInches = 0.75;
        options.reliefs = 36;
        b = buildDemoBoard(options);
        b->synchronousRender = true;
        b->render();
    }
    return *b;
}

size_t faceCells(Board& b) { return size_t(b.faceWidth(TopFace)) * size_t(b.faceHeight(TopFace)); }

// The fastest of several copies of the board's top and back depth and owner maps.
double copySeconds(Board& b)
{
    const size_t n = faceCells(b);
    std::vector<int16_t> d(2 * n);
    std::vector<uint16_t> o(2 * n);
    double best = 1e30;
    for (int i = 0; i < 20; ++i) {
        const double t0 = now();
        std::memcpy(d.data(), b.depthMap(TopFace), n * 2);
        std::memcpy(d.data() + n, b.depthMap(BackFace), n * 2);
        std::memcpy(o.data(), b.ownerMap(TopFace), n * 2);
        std::memcpy(o.data() + n, b.ownerMap(BackFace), n * 2);
        benchmark::DoNotOptimize(d.data());
        benchmark::DoNotOptimize(o.data());
        benchmark::ClobberMemory();
        best = std::min(best, now() - t0);
    }
    return best;
}

// Runs f per iteration (prepare untimed before each), keeps the fastest
// and reports it over the copy of the same board's maps.
template <class Prepare, class F>
double measure(benchmark::State& state, Board& b, Prepare prepare, F f)
{
    const double copy = copySeconds(b);
    double best = 1e30;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const double t0 = now();
        f();
        best = std::min(best, now() - t0);
    }
    state.counters["x_copy"] = best / copy;
    state.counters["cells"] = double(faceCells(b));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(faceCells(b)) * 8);
    return best;
}

void BM_MemoryCopy(benchmark::State& state)
{
    Board& b = board();
    measure(state, b, [] {}, [&] { copySeconds(b); });
}
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);

void BM_FullRender(benchmark::State& state)
{
    Board& b = board();
    measure(state, b, [] {}, [&] {
        b.render();
        benchmark::DoNotOptimize(b.depthMap(TopFace));
    });
}
BENCHMARK(BM_FullRender)->Unit(benchmark::kMillisecond);

// The 1/2 inch ballnose over the merged top face; sequential: by the
// stamp kept as the reference.
double applyBallnose(benchmark::State& state, Board& b, bool sequential, Bit* bit = bn2)
{
    // The merged face without any bit, restored before every application.
    b.render(TopFace, true, nullptr);
    const size_t n = faceCells(b);
    std::vector<int16_t> merged(b.depthMap(TopFace), b.depthMap(TopFace) + n);
    std::vector<uint16_t> owners(b.ownerMap(TopFace), b.ownerMap(TopFace) + n);
    const int W = b.faceWidth(TopFace), H = b.faceHeight(TopFace);
    std::vector<int16_t*> drows(size_t(H), nullptr);
    std::vector<uint16_t*> orows(size_t(H), nullptr);
    for (int y = 0; y < H; ++y) {
        drows[size_t(y)] = b.depthRow(TopFace, y);
        orows[size_t(y)] = b.ownerRow(TopFace, y);
    }
    const FaceMaps maps{W, H, drows.data(), orows.data()};
    // The carvings' levels as the board hands them to the stamp.
    std::vector<int> levels(size_t(b.renderList(TopFace).size()) + 1, 0);
    for (int i = 0; i < b.renderList(TopFace).size(); ++i) {
        const Carving* c = b.renderList(TopFace)[i];
        levels[size_t(i) + 1] = c->canOptimize() ? c->optLevel : 255;
    }
    return measure(
        state, b,
        [&] {
            std::memcpy(b.depthMap(TopFace), merged.data(), n * 2);
            std::memcpy(b.ownerMap(TopFace), owners.data(), n * 2);
        },
        [&] {
            if (sequential)
                applyBitToMapsSequential(maps, 0, 0, W, H, bit, float(b.unitsPerInch), BitApplyMode::Stamp, levels, 0,
                                         nullptr);
            else
                b.applyBit(TopFace, 0, 0, W, H, bit, Board::ApplyMode, nullptr, 0);
            benchmark::DoNotOptimize(b.depthMap(TopFace));
        });
}

void BM_ApplyHalfInchBallnose(benchmark::State& state)
{
    applyBallnose(state, board(), false);
}
BENCHMARK(BM_ApplyHalfInchBallnose)->Unit(benchmark::kMillisecond);

void BM_ApplyHalfInchBallnoseSequential(benchmark::State& state)
{
    applyBallnose(state, board(), true);
}
BENCHMARK(BM_ApplyHalfInchBallnoseSequential)->Unit(benchmark::kMillisecond)->Iterations(2);

// Growth with the cells: argument = cells in quarters of the 24 x 12 in
// face at 128 cells an inch (1, 2, 4, 8), by resolution.
void BM_ApplyHalfInchBallnoseByResolution(benchmark::State& state)
{
    const int cellsPerInch = int(std::lround(128 * std::sqrt(double(state.range(0)) / 4)));
    applyBallnose(state, board(cellsPerInch), false);
}
BENCHMARK(BM_ApplyHalfInchBallnoseByResolution)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// ... and by face size at 128 cells an inch (the footprint stays).
void BM_ApplyHalfInchBallnoseBySize(benchmark::State& state)
{
    const double scale = std::sqrt(double(state.range(0)) / 4);
    applyBallnose(state, board(128, 24 * scale, 12 * scale), false);
}
BENCHMARK(BM_ApplyHalfInchBallnoseBySize)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Smaller ballnoses (1/16, 1/8, 1/4 in: radius 4, 8, 16 cells), gathered
// and sequential.
void BM_ApplySmallBallnose(benchmark::State& state)
{
    Bit* bits[] = {bn16, bn8, bn4};
    applyBallnose(state, board(), state.range(1) != 0, bits[state.range(0)]);
}
BENCHMARK(BM_ApplySmallBallnose)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
