// links: model
// The board render on a 24 x 12 inch face at 128 cells an inch with three
// dozen relief carvings, and the application of a 1/2 inch ballnose over
// that face, each beside a plain copy of the same maps (top and back depth
// and owner maps) measured in the same run. The ratios the project aims at:
// the render within 20 times the copy, the bit within 10 times.
#include "model/board/Board.h"
#include "model/compile/DemoBoard.h"
#include "relief/bits/StandardBits.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

Board& board()
{
    static std::unique_ptr<Board> b = [] {
        DemoBoardOptions options;
        options.cellsPerInch = 128;
        options.lengthInches = 24;
        options.widthInches = 12;
        options.thicknessInches = 0.75;
        options.reliefs = 36;
        auto made = buildDemoBoard(options);
        made->synchronousRender = true;
        return made;
    }();
    return *b;
}

size_t faceCells() { return size_t(board().faceWidth(TopFace)) * size_t(board().faceHeight(TopFace)); }

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(faceCells()) * 8);
}

void BM_MemoryCopy(benchmark::State& state)
{
    Board& b = board();
    const size_t n = faceCells();
    std::vector<int16_t> d(2 * n);
    std::vector<uint16_t> o(2 * n);
    for (auto _ : state) {
        std::memcpy(d.data(), b.depthMap(TopFace), n * 2);
        std::memcpy(d.data() + n, b.depthMap(BackFace), n * 2);
        std::memcpy(o.data(), b.ownerMap(TopFace), n * 2);
        std::memcpy(o.data() + n, b.ownerMap(BackFace), n * 2);
        benchmark::DoNotOptimize(d.data());
        benchmark::DoNotOptimize(o.data());
    }
    setBytes(state);
}
BENCHMARK(BM_MemoryCopy);

void BM_FullRender(benchmark::State& state)
{
    Board& b = board();
    for (auto _ : state) {
        b.render();
        benchmark::DoNotOptimize(b.depthMap(TopFace));
    }
    setBytes(state);
}
BENCHMARK(BM_FullRender)->Unit(benchmark::kMillisecond);

void BM_ApplyHalfInchBallnose(benchmark::State& state)
{
    Board& b = board();
    // The merged face without any bit, restored before every application.
    b.render(TopFace, true, nullptr);
    const size_t n = faceCells();
    std::vector<int16_t> merged(b.depthMap(TopFace), b.depthMap(TopFace) + n);
    std::vector<uint16_t> owners(b.ownerMap(TopFace), b.ownerMap(TopFace) + n);
    const int W = b.faceWidth(TopFace), H = b.faceHeight(TopFace);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(b.depthMap(TopFace), merged.data(), n * 2);
        std::memcpy(b.ownerMap(TopFace), owners.data(), n * 2);
        state.ResumeTiming();
        b.applyBit(TopFace, 0, 0, W, H, bn2, Board::ApplyMode, nullptr, 0);
        benchmark::DoNotOptimize(b.depthMap(TopFace));
    }
    setBytes(state);
}
BENCHMARK(BM_ApplyHalfInchBallnose)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
