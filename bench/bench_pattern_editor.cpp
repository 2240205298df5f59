// links: patterneditor relief
// The pattern editor's core beside a plain copy of the same canvas: one
// undo snapshot of a brush stroke on a six-million-sample canvas (the
// snapshot is a full copy, the delta only the stroke), and the effects over
// a 512 x 512 map.
#include "patterneditor/canvas/DataCopy.h"
#include "relief/pattern/Filter.h"

#include <benchmark/benchmark.h>
#include <cstring>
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

} // namespace

BENCHMARK(BM_MemoryCopy);
BENCHMARK(BM_SnapshotStroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Effect)
    ->Args({Filter::Denoise, 1})
    ->Args({Filter::Smooth, 5})
    ->Args({Filter::Median, 5})
    ->Args({Filter::Average, 5})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
