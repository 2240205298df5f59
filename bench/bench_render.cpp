// links: model
// The board render on a 24 x 12 inch face at 128 cells an inch with three
// dozen relief carvings, and the application of a 1/2 inch ballnose over
// that face, each beside a plain copy of the same maps (top and back depth
// and owner maps) measured in the same run: "x_copy" is the fastest run
// over the fastest copy; "busy" how many threads worked on average while
// it ran. The ratios the project aims at: the render within
// 20 times the copy, the bit within 10 times. The bit is also applied at
// 1/4, 1/2 and 2 times the cells (by resolution, so the footprint grows
// with it, and by face size at 128 cells an inch), and by the sequential
// stamp it replaced. The render and the 1/2 inch bit run on one thread and
// on as many as the machine has (argument 1 and 0), the 1/2 inch bit also
// on 2 and 4 and by face size on 2; the rest on one.
#include "bench/BenchFigures.h"
#include "bench/BenchMain.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/compile/DemoBoard.h"
#include "model/render/BitApply.h"
#include "model/render/BoardRenderer.h"
#include "model/render/BitStamp.h"
#include "model/render/Feather.h"
#include "model/render/RenderWay.h"
#include "bits/Bit.h"
#include "bits/StandardBits.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The demo face at cellsPerInch over length x width inches, with its top
// face merged without any bit (taken before anything else ran on it), then
// rendered once.
struct BenchBoard
{
    std::unique_ptr<Board> board;
    std::vector<int16_t> merged;
    std::vector<uint16_t> owners;
};

BenchBoard& benchBoard(int cellsPerInch = 128, double length = 24, double width = 12, int reliefs = 36)
{
    // Never destroyed: the boards' carvings outlive the registry of shared
    // surfaces that static destruction takes down first.
    static auto& boards = *new std::map<std::tuple<int, double, double, int>, BenchBoard>;
    BenchBoard& bb = boards[{cellsPerInch, length, width, reliefs}];
    if (!bb.board) {
        DemoBoardOptions options;
        options.cellsPerInch = cellsPerInch;
        options.lengthInches = length;
        options.widthInches = width;
        options.thicknessInches = 0.75;
        options.reliefs = reliefs;
        bb.board = buildDemoBoard(options);
        Board& b = *bb.board;
        b.synchronousRender = true;
        b.render(TopFace, true, nullptr);
        b.renderer().discardKeptTasks();
        const size_t n = size_t(b.faceWidth(TopFace)) * size_t(b.faceHeight(TopFace));
        bb.merged.assign(b.depthMap(TopFace), b.depthMap(TopFace) + n);
        bb.owners.assign(b.ownerMap(TopFace), b.ownerMap(TopFace) + n);
        b.render();
    }
    return bb;
}

Board& board(int cellsPerInch = 128, double length = 24, double width = 12)
{
    return *benchBoard(cellsPerInch, length, width).board;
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

// The processor time all threads of the process have taken, in seconds.
double processSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Runs f per iteration (prepare untimed before each), keeps the fastest
// and reports it over the copy of the same board's maps. "busy" is the
// processor time of all threads over the time taken, summed over the runs:
// how many threads were at work on average (on a busy machine also less).
template <class Prepare, class F>
double measure(benchmark::State& state, Board& b, Prepare prepare, F f)
{
    const double copy = copySeconds(b);
    double best = 1e30, took = 0, worked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const double c0 = processSeconds();
        const double t0 = now();
        f();
        const double t = now() - t0;
        worked += processSeconds() - c0;
        took += t;
        best = std::min(best, t);
    }
    state.counters["x_copy"] = best / copy;
    state.counters["busy"] = took > 0 ? worked / took : 0;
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

// Argument: the threads the gathered stamp may take (0: one per core).
void BM_FullRender(benchmark::State& state)
{
    Board& b = board();
    useBitStampThreads(int(state.range(0)));
    useRenderThreads(int(state.range(0)));
    measure(state, b, [] {}, [&] {
        b.render();
        benchmark::DoNotOptimize(b.depthMap(TopFace));
    });
    useBitStampThreads(0);
    useRenderThreads(0);
}
BENCHMARK(BM_FullRender)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The feather alone, as the demo board's carvings have it: 24 round
// reliefs 160 cells across, at depth 255 and each its own carving's, on a
// bare 24 x 12 in face at 128 cells an inch, feathered outward by 1/4 in.
// Argument: the threads (1, or 0: one per core).
void BM_FeatherRounds(benchmark::State& state)
{
    Board& b = board();
    const int W = b.faceWidth(TopFace), H = b.faceHeight(TopFace);
    const int n = 160, f = 32;
    std::vector<uint16_t> relief(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            relief[size_t(y) * n + x] = (x - 79.5) * (x - 79.5) + (y - 79.5) * (y - 79.5) <= 80.0 * 80 ? 1 : 0;
    std::vector<int16_t> start(size_t(W) * H, 0), depth(start.size());
    std::vector<uint16_t> owners(start.size(), 0), owner(start.size());
    std::vector<std::pair<int, int>> at;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 8; ++i) {
            at.emplace_back(64 + i * 370, 64 + j * 480);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (relief[size_t(y) * n + x]) {
                        const size_t k = size_t(at.back().second + y) * W + size_t(at.back().first + x);
                        start[k] = 255;
                        owners[k] = uint16_t(at.size());
                    }
        }
    std::vector<int16_t*> drows(static_cast<size_t>(H));
    std::vector<uint16_t*> orows(static_cast<size_t>(H));
    for (int y = 0; y < H; ++y) {
        drows[size_t(y)] = depth.data() + size_t(y) * W;
        orows[size_t(y)] = owner.data() + size_t(y) * W;
    }
    const FaceMaps maps{W, H, drows.data(), orows.data()};
    useRenderThreads(int(state.range(0)));
    const double best = measure(
        state, b,
        [&] {
            depth = start;
            owner = owners;
        },
        [&] {
            for (size_t k = 0; k < at.size(); ++k)
                featherMaps(maps, relief.data(), n, n, at[k].first, at[k].second, uint16_t(k + 1), f, 255, false);
            benchmark::DoNotOptimize(depth.data());
        });
    state.counters["best_us"] = best * 1e6;
    useRenderThreads(0);
}
BENCHMARK(BM_FeatherRounds)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The growth counters of a run over 1, 2, 4, 8 quarters of the face's
// cells (in that order) in a series of runs on as many threads: "growth",
// the exponent of the cells that the time grew by from the size half as
// large, and at the largest size "growth_all", over all four.
void noteGrowth(benchmark::State& state, int series, int threads, int quarters, double seconds)
{
    // The time last measured per series, threads and size (a benchmark runs
    // more than once while its iterations are found).
    static std::map<std::tuple<int, int, int>, double> times;
    times[{series, threads, quarters}] = seconds;
    const auto before = times.find({series, threads, quarters / 2});
    if (quarters > 1 && before != times.end()) {
        const double sizes[] = {1, 2}, pair[] = {before->second, seconds};
        state.counters["growth"] = growthExponent(sizes, pair, 2);
    }
    double sizes[4], all[4];
    for (int i = 0; i < 4; ++i) {
        const auto at = times.find({series, threads, 1 << i});
        if (quarters != 8 || at == times.end())
            return;
        sizes[i] = double(1 << i);
        all[i] = at->second;
    }
    state.counters["growth_all"] = growthExponent(sizes, all, 4);
}

// Growth with the cells: first argument the cells in quarters of the 24 x
// 12 in face at 128 cells an inch (1, 2, 4, 8), by resolution; second the
// threads (1, or 0: one per core), or -1 for the plain passes and the
// sequential stamp on one thread.
void BM_FullRenderByResolution(benchmark::State& state)
{
    Board& b = board(int(std::lround(128 * std::sqrt(double(state.range(0)) / 4))));
    const bool plain = state.range(1) < 0;
    const int threads = plain ? 1 : int(state.range(1));
    useBitStampThreads(threads);
    useRenderThreads(threads);
    if (plain) {
        useBitStampWay(BitStampWay::Sequential);
        useRenderWay(RenderWay::Reference);
    }
    measure(state, b, [] {}, [&] {
        b.render();
        benchmark::DoNotOptimize(b.depthMap(TopFace));
    });
    useBitStampThreads(0);
    useRenderThreads(0);
    useBitStampWay(BitStampWay::Fastest);
    useRenderWay(RenderWay::Fastest);
}
BENCHMARK(BM_FullRenderByResolution)->ArgsProduct({{1, 2, 4, 8}, {-1, 1, 0}})->Unit(benchmark::kMillisecond);

// The same the plain way: the sequential stamp the gather replaced and
// the other passes as they were.
void BM_FullRenderSequentialStamp(benchmark::State& state)
{
    Board& b = board();
    useBitStampWay(BitStampWay::Sequential);
    useRenderWay(RenderWay::Reference);
    measure(state, b, [] {}, [&] {
        b.render();
        benchmark::DoNotOptimize(b.depthMap(TopFace));
    });
    useBitStampWay(BitStampWay::Fastest);
    useRenderWay(RenderWay::Fastest);
}
BENCHMARK(BM_FullRenderSequentialStamp)->Unit(benchmark::kMillisecond);

// How a bench applies the bit: as the board does, by the sequential stamp
// kept as the reference, or by the gather whatever the bit's size.
enum class Way { Board, Sequential, Gather };

// The 1/2 inch ballnose (or bit) over the merged top face.
double applyBallnose(benchmark::State& state, BenchBoard& bb, Way way, Bit* bit = nullptr)
{
    if (!bit)
        bit = bn2; // the standard bits exist once a board was built
    // The merged face without any bit, restored before every application.
    Board& b = *bb.board;
    const size_t n = faceCells(b);
    const std::vector<int16_t>& merged = bb.merged;
    const std::vector<uint16_t>& owners = bb.owners;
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
    int r = 0;
    const short* footprint = bit->getData(float(b.unitsPerInch), &r, 16);
    return measure(
        state, b,
        [&] {
            std::memcpy(b.depthMap(TopFace), merged.data(), n * 2);
            std::memcpy(b.ownerMap(TopFace), owners.data(), n * 2);
        },
        [&] {
            if (way == Way::Sequential)
                applyBitToMapsSequential(maps, 0, 0, W, H, bit, float(b.unitsPerInch), BitApplyMode::Stamp, levels, 0,
                                         nullptr);
            else if (way == Way::Gather)
                stampBitByGather(maps, 0, 0, W, H, footprint, r, levels, 0, nullptr);
            else
                b.applyBit(TopFace, 0, 0, W, H, bit, Board::ApplyMode, nullptr, 0);
            benchmark::DoNotOptimize(b.depthMap(TopFace));
        });
}

// Argument: the threads the gathered stamp may take (0: one per core).
void BM_ApplyHalfInchBallnose(benchmark::State& state)
{
    useBitStampThreads(int(state.range(0)));
    applyBallnose(state, benchBoard(), Way::Board);
    useBitStampThreads(0);
}
BENCHMARK(BM_ApplyHalfInchBallnose)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

// The same with the gather's vectors kept to eight lanes, as on
// processors without the widest registers (1 or 2 threads).
void BM_ApplyHalfInchBallnoseEightLanes(benchmark::State& state)
{
    useBitStampThreads(int(state.range(0)));
    useBitStampNarrowLanes(true);
    applyBallnose(state, benchBoard(), Way::Board);
    useBitStampNarrowLanes(false);
    useBitStampThreads(0);
}
BENCHMARK(BM_ApplyHalfInchBallnoseEightLanes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ApplyHalfInchBallnoseSequential(benchmark::State& state)
{
    applyBallnose(state, benchBoard(), Way::Sequential);
}
BENCHMARK(BM_ApplyHalfInchBallnoseSequential)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ApplyHalfInchBallnoseGathered(benchmark::State& state)
{
    useBitStampThreads(1);
    applyBallnose(state, benchBoard(), Way::Gather);
    useBitStampThreads(0);
}
BENCHMARK(BM_ApplyHalfInchBallnoseGathered)->Unit(benchmark::kMillisecond)->Iterations(2);

// Growth with the cells: first argument = cells in quarters of the 24 x 12
// in face at 128 cells an inch (1, 2, 4, 8), by resolution; second the
// threads the stamp may take (1, or 0: one per core).
void BM_ApplyHalfInchBallnoseByResolution(benchmark::State& state)
{
    const int cellsPerInch = int(std::lround(128 * std::sqrt(double(state.range(0)) / 4)));
    useBitStampThreads(int(state.range(1)));
    const double seconds = applyBallnose(state, benchBoard(cellsPerInch), Way::Board);
    useBitStampThreads(0);
    noteGrowth(state, 1, int(state.range(1)), int(state.range(0)), seconds);
}
BENCHMARK(BM_ApplyHalfInchBallnoseByResolution)->ArgsProduct({{1, 2, 4, 8}, {1, 0}})->Unit(benchmark::kMillisecond);

// ... and by face size at 128 cells an inch (the footprint stays), the
// reliefs as many as the face's area holds at the same density, on 1, 2 or
// all threads (0); a growth of 1 means the work per cell stays.
void BM_ApplyHalfInchBallnoseBySize(benchmark::State& state)
{
    const int quarters = int(state.range(0)), threads = int(state.range(1));
    const double scale = std::sqrt(double(quarters) / 4);
    useBitStampThreads(threads);
    BenchBoard& bb = benchBoard(128, 24 * scale, 12 * scale, 9 * quarters);
    const double seconds = applyBallnose(state, bb, Way::Board);
    useBitStampThreads(0);
    noteGrowth(state, 2, threads, quarters, seconds);
}
BENCHMARK(BM_ApplyHalfInchBallnoseBySize)->ArgsProduct({{1, 2, 4, 8}, {1, 2, 0}})->Unit(benchmark::kMillisecond);

// The 1/16 in ballnose as the render's last pass stamps it over the merged
// face: on one thread (1) or on the pool (0).
void BM_ApplySixteenthBallnose(benchmark::State& state)
{
    BenchBoard& bb = benchBoard();
    useRenderThreads(int(state.range(0)));
    applyBallnose(state, bb, Way::Board, bn16);
    useRenderThreads(0);
}
BENCHMARK(BM_ApplySixteenthBallnose)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Smaller ballnoses (1/16, 1/8, 1/4 in: radius 4, 8, 16 cells), gathered
// (0) and sequential (1).
void BM_ApplySmallBallnose(benchmark::State& state)
{
    BenchBoard& bb = benchBoard();
    Bit* bits[] = {bn16, bn8, bn4};
    useBitStampThreads(1);
    applyBallnose(state, bb, state.range(1) ? Way::Sequential : Way::Gather, bits[state.range(0)]);
    useBitStampThreads(0);
}
BENCHMARK(BM_ApplySmallBallnose)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace

QEL_BENCHMARK_MAIN()
