// links: relief
// Pattern records and transforms on a 2000 x 2000 relief, beside a plain copy
// of the same map as a baseline. The render cache is not created here, so
// every transform computes.
#include "bench/BenchMain.h"
#include "foundation/io/Fio.h"
#include "relief/pattern/Pattern.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Cells along each edge of the square map, so a map holds 4,000,000 samples of two bytes, 8 MB.
constexpr int side = 2000;

// Built once, on the first call, and shared as const by the benchmarks, so they work on the same
// samples.
const Pattern& relief()
{
    static const Pattern p = [] {
        std::vector<uint16_t> map(size_t(side) * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double dx = x - side / 2.0, dy = y - side / 2.0;
                const double r = std::sqrt(dx * dx + dy * dy);
                // Cosine rings inside a disc of radius 1000, zero outside it. Heights there run
                // from 1 to 16384: r = 0 gives 16384, r = 40 * pi (about 126) gives 1, so no
                // sample inside the disc falls to the zero of the background.
                map[size_t(y) * side + x] =
                    r < side / 2.0 ? uint16_t(1 + 16383 * (0.5 + 0.5 * std::cos(r / 40))) : 0;
            }
        Pattern made(QStringLiteral("bench"), side, side, map.data());
        made.setRise(0.5f);
        return made;
    }();
    return p;
}

// The record goes through a QBuffer into memory, which keeps disk time out of the figures.
QByteArray record()
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Write);
    relief().save(&f, nullptr);
    f.close();
    return bytes;
}

void setBytes(benchmark::State& state)
{
    // Counts the 8 MB source map per iteration, not the record's length or the result's size, so
    // the rates compare directly with the plain copy's.
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 2);
}

void BM_MemoryCopy(benchmark::State& state)
{
    std::vector<uint16_t> out(size_t(side) * side);
    for (auto _ : state) {
        std::memcpy(out.data(), relief().data->heights.get(), out.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}

void BM_RecordWrite(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(record());
    setBytes(state);
}

void BM_RecordRead(benchmark::State& state)
{
    // Encoded once, outside the timed loop; each pass opens a new buffer on it and so reads from
    // the start.
    QByteArray bytes = record();
    for (auto _ : state) {
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Read);
        Pattern p = Pattern::load(&f);
        benchmark::DoNotOptimize(p.data);
    }
    setBytes(state);
}

void BM_Rotate(benchmark::State& state)
{
    Pattern p = relief();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.rotate(30, false).data);
    setBytes(state);
}

void BM_Scale(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(relief().scale2(1500, 2500, false).data);
    setBytes(state);
}

void BM_Tilt(benchmark::State& state)
{
    Pattern p = relief();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.tilt(10, 5, false, nullptr).data);
    setBytes(state);
}

} // namespace

// Benchmarks run in the order registered, which puts the baseline first.
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tilt)->Unit(benchmark::kMillisecond);
QEL_BENCHMARK_MAIN()
