// links: relief
// Map operations on a 24 x 12 in face at 128 cells per inch (3072 x 1536
// cells). Each benchmark reports "x_copy", its time over a plain memory copy
// of the same map measured in this run; tracing with a wide pen also reports
// "x_pen0" (over the pen-0 trace), pattern records "x_zlib" (over zlib's own
// compress or uncompress of the same samples). Rotation, scaling and tilting
// run on one thread (argument 1) and on as many as the machine has
// (argument 0), and are also told over a copy of four maps of the face
// ("x_copy4"); scaling and tilting also over rotation on as many threads
// ("x_rotate"). The three are also measured on maps of a quarter, half,
// once and twice the face's cells, each over a copy of its own map, with
// the growth of their time in the cells; rotation also on two maps of about
// 6.5 and 6.8 million cells, as time per cell of the one over the other, and
// over a sweep of map sizes whose rotation store holds 2^23 to 2^26.5 cells.
// The program runs with the allocator setting of its start
// (setUpHeap), and so does this benchmark.
#include "bench/BenchFigures.h"
#include "foundation/io/Fio.h"
#include "foundation/runtime/FreeMemory.h"
#include "foundation/threads/ParallelFor.h"
#include "relief/paths/MooreTrace.h"
#include "relief/paths/Path.h"
#include "relief/pattern/Pattern.h"

#include <QBuffer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

constexpr int mapW = 3072;
constexpr int mapH = 1536;

// Times are the thread's processor time, so that other programs sharing the
// machine change the ratios as little as possible; work spread over several
// threads is timed by the wall clock instead (the calling thread's processor
// time would miss the helpers' share).
bool wallClock = false;

double now()
{
    if (wallClock)
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Raised discs, rings and a cluster of four overlapping discs that encloses
// a hole, inside a margin of empty cells.
const Pattern& relief()
{
    static const Pattern p = [] {
        std::vector<uint16_t> map(size_t(mapW) * mapH, 0);
        auto disc = [&](int cx, int cy, int r, int inner) {
            for (int y = std::max(0, cy - r); y <= std::min(mapH - 1, cy + r); ++y)
                for (int x = std::max(0, cx - r); x <= std::min(mapW - 1, cx + r); ++x) {
                    const double d = std::hypot(x - cx, y - cy);
                    if (d <= r && d >= inner)
                        map[size_t(y) * mapW + x] =
                            uint16_t(1 + 16383 * (0.5 + 0.5 * std::cos(d / 23.0)));
                }
        };
        for (int cy = 250; cy < mapH - 200; cy += 330)
            for (int cx = 260; cx < mapW - 600; cx += 330)
                disc(cx, cy, 90 + (cx + cy) % 50, ((cx / 330) % 2) ? 40 : 0);
        // Four overlapping discs with a hole between them.
        for (int k = 0; k < 4; ++k)
            disc(2700 + (k % 2 ? 65 : -65), 760 + (k / 2 ? 65 : -65), 75, 0);
        Pattern made(QStringLiteral("bench"), mapW, mapH, map.data());
        made.setRise(0.5f);
        return made;
    }();
    return p;
}

// A map with no empty cell (a photograph's relief): gentle waves.
Pattern denseRelief(int w, int h)
{
    std::vector<uint16_t> map(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map[size_t(y) * w + x] = uint16_t(1 + 8000 * (1 + std::sin(x / 37.0) * std::cos(y / 53.0)));
    return Pattern(QStringLiteral("dense"), w, h, map.data());
}

// Best of several runs of f, in seconds.
template <class F>
double bestOf(int runs, F f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t0 = now();
        f();
        best = std::min(best, now() - t0);
    }
    return best;
}

double copySeconds()
{
    static const double s = [] {
        std::vector<uint16_t> out(size_t(mapW) * mapH);
        const uint16_t* in = relief().data->heights.get();
        return bestOf(30, [&] {
            std::memcpy(out.data(), in, out.size() * sizeof(uint16_t));
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        });
    }();
    return s;
}

// A copy of four maps of the face's size (two of depths, two of owners), as
// the render benchmark's reference: the rotation also reports "x_copy4"
// over it.
double fourMapCopySeconds()
{
    static const double s = [] {
        const size_t n = size_t(mapW) * mapH;
        std::vector<uint16_t> in(4 * n, 1), out(4 * n);
        return bestOf(20, [&] {
            for (int k = 0; k < 4; ++k)
                std::memcpy(out.data() + k * n, in.data() + k * n, n * sizeof(uint16_t));
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        });
    }();
    return s;
}

// The samples as the record stores them before packing: high byte first.
const std::vector<unsigned char>& rawBytes()
{
    static const std::vector<unsigned char> raw = [] {
        const size_t n = size_t(mapW) * mapH;
        std::vector<unsigned char> r(2 * n);
        const uint16_t* s = relief().data->heights.get();
        for (size_t i = 0; i < n; ++i) {
            r[2 * i] = uint8_t(s[i] >> 8);
            r[2 * i + 1] = uint8_t(s[i]);
        }
        return r;
    }();
    return raw;
}

const std::vector<unsigned char>& packedBytes()
{
    static const std::vector<unsigned char> packed = [] {
        const auto& raw = rawBytes();
        uLongf size = compressBound(uLong(raw.size()));
        std::vector<unsigned char> p(size);
        compress(p.data(), &size, raw.data(), uLong(raw.size()));
        p.resize(size);
        return p;
    }();
    return packed;
}

double compressSeconds()
{
    static const double s = [] {
        const auto& raw = rawBytes();
        std::vector<unsigned char> out(compressBound(uLong(raw.size())));
        return bestOf(5, [&] {
            uLongf size = uLongf(out.size());
            compress(out.data(), &size, raw.data(), uLong(raw.size()));
            benchmark::DoNotOptimize(out.data());
        });
    }();
    return s;
}

double uncompressSeconds()
{
    static const double s = [] {
        const auto& packed = packedBytes();
        std::vector<unsigned char> out(rawBytes().size());
        return bestOf(10, [&] {
            uLongf size = uLongf(out.size());
            uncompress(out.data(), &size, packed.data(), uLong(packed.size()));
            benchmark::DoNotOptimize(out.data());
        });
    }();
    return s;
}

// Runs f once untimed, then once per iteration, keeping the fastest, and reports it as a ratio
// to the copy (and to `other` seconds under `otherName` when given).
template <class F>
double measure(benchmark::State& state, F f, const char* otherName = nullptr, double other = 0)
{
    copySeconds();
    // One untimed run first: buffers that the operations keep between calls
    // are then warm, as they are in a program that repeats the operation.
    f();
    double best = 1e30;
    for (auto _ : state) {
        const double t0 = now();
        f();
        best = std::min(best, now() - t0);
    }
    state.counters["x_copy"] = best / copySeconds();
    if (otherName)
        state.counters[otherName] = best / other;
    state.SetBytesProcessed(int64_t(state.iterations()) * mapW * mapH * 2);
    return best;
}

void BM_MemoryCopy(benchmark::State& state)
{
    std::vector<uint16_t> out(size_t(mapW) * mapH);
    const uint16_t* in = relief().data->heights.get();
    measure(state, [&] {
        std::memcpy(out.data(), in, out.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(out.data());
    });
}

// f with map loops on `threads` threads (0: one per core), timed by the wall
// clock unless on one thread; the copy is timed before either.
template <class F>
void measureOnThreads(benchmark::State& state, int threads, F f)
{
    copySeconds();
    fourMapCopySeconds();
    QelParallel::setThreads(threads);
    state.counters["threads"] = QelParallel::threads();
    wallClock = threads != 1;
    const double best = measure(state, f);
    state.counters["x_copy4"] = best / fourMapCopySeconds();
    wallClock = false;
    QelParallel::setThreads(0);
}

void BM_Rotate30(benchmark::State& state)
{
    Pattern p = relief();
    measureOnThreads(state, int(state.range(0)),
                     [&] { benchmark::DoNotOptimize(p.rotate(30, false).data); });
}

void BM_RotateStrict(benchmark::State& state)
{
    Pattern p = relief();
    measureOnThreads(state, int(state.range(0)),
                     [&] { benchmark::DoNotOptimize(p.rotate(-75, true).data); });
}

// The benchmarks' rotation of p on `threads` threads (0: one per core),
// the fastest of a few runs, timed as measureOnThreads times it.
double rotateSeconds(Pattern p, int threads)
{
    QelParallel::setThreads(threads);
    wallClock = threads != 1;
    p.rotate(30, false); // warm, as measure() does
    const double s = bestOf(5, [&] { benchmark::DoNotOptimize(p.rotate(30, false).data); });
    wallClock = false;
    QelParallel::setThreads(0);
    return s;
}

// The rotation of the face on as many threads, measured once per count.
double faceRotateSeconds(int threads)
{
    static std::map<int, double> seconds;
    if (!seconds.count(threads))
        seconds[threads] = rotateSeconds(relief(), threads);
    return seconds[threads];
}

void BM_Scale(benchmark::State& state)
{
    const int threads = int(state.range(0));
    const double rotate = faceRotateSeconds(threads);
    measureOnThreads(state, threads, [&] { benchmark::DoNotOptimize(relief().scale2(2500, 1800, false).data); });
    state.counters["x_rotate"] = state.counters["x_copy"] * copySeconds() / rotate;
}

void BM_Tilt(benchmark::State& state)
{
    const int threads = int(state.range(0));
    const double rotate = faceRotateSeconds(threads);
    Pattern p = relief();
    measureOnThreads(state, threads, [&] { benchmark::DoNotOptimize(p.tilt(10, 5, false, nullptr).data); });
    state.counters["x_rotate"] = state.counters["x_copy"] * copySeconds() / rotate;
}

// A copy of p's map, best of ten, in seconds: the reference of a transform
// of that map.
double mapCopySeconds(const Pattern& p)
{
    std::vector<uint16_t> out(p.data->sampleCount());
    return bestOf(10, [&] {
        std::memcpy(out.data(), p.data->heights.get(), out.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}

// Best of `runs` runs of a transform on `threads` threads (0: one per core)
// after one unmeasured run, in seconds; several threads by the wall clock.
template <class F>
double transformSeconds(int threads, F run, int runs = 5)
{
    QelParallel::setThreads(threads);
    wallClock = threads != 1;
    run();
    const double s = bestOf(runs, run);
    wallClock = false;
    QelParallel::setThreads(0);
    return s;
}

// Growth over map sizes. The face scaled to a quarter, half, once and twice
// its cells (the same discs, larger or smaller); each transform of each is
// told over a copy of that map, and "growth" is the exponent of the cells
// in the time (1 is linear), from a least-squares line through the
// logarithms. Arg 0: rotation, 1: scaling (to 0.8 x 1.2 of the map's
// sides), 2: tilting; second Arg: threads as above. "ms_<size>" and
// "copy_ms_<size>" are the times themselves.
void BM_TransformGrowth(benchmark::State& state)
{
    const int op = int(state.range(0)), threads = int(state.range(1));
    const double factors[4] = {0.25, 0.5, 1.0, 2.0};
    static const char* const names[4] = {"x_copy_q", "x_copy_h", "x_copy_1", "x_copy_2"};
    double seconds[4] = {}, copies[4] = {};
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            const double side = std::sqrt(factors[i]);
            const int w = int(std::lround(mapW * side)), h = int(std::lround(mapH * side));
            Pattern p = i == 2 ? relief() : relief().scale2(w, h, false);
            p.setRise(0.5f);
            copies[i] = mapCopySeconds(p);
            seconds[i] = transformSeconds(threads, [&] {
                if (op == 0)
                    benchmark::DoNotOptimize(p.rotate(30, false).data);
                else if (op == 1)
                    benchmark::DoNotOptimize(p.scale2(w * 4 / 5, h * 6 / 5, false).data);
                else
                    benchmark::DoNotOptimize(p.tilt(10, 5, false, nullptr).data);
            });
        }
    }
    for (int i = 0; i < 4; ++i) {
        state.counters[names[i]] = seconds[i] / copies[i];
        state.counters[std::string("ms") + (names[i] + 6)] = 1e3 * seconds[i];
        state.counters[std::string("copy_ms") + (names[i] + 6)] = 1e3 * copies[i];
    }
    state.counters["growth"] = growthExponent(factors, seconds, 4);
    state.counters["threads"] = threads == 0 ? QelParallel::threads() : threads;
}

// Rotation just below and just above 2^24 cells of working store (the
// turned square of 3600 x 1800 holds about 16.2 million cells, that of
// 3700 x 1850 about 17.1 million): the time per cell of the larger over
// that of the smaller ("x_per_cell", 1 for time that grows with the cells),
// each also over a copy of its own map. Args: threads as above; the face's
// sparse relief (0) or a map without empty cells (1).
void BM_RotateNearTheStoreLimit(benchmark::State& state)
{
    const int threads = int(state.range(0));
    const bool dense = state.range(1) != 0;
    const int sizes[2][2] = {{3600, 1800}, {3700, 1850}};
    double seconds[2] = {}, copies[2] = {};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const int w = sizes[i][0], h = sizes[i][1];
            Pattern p = dense ? denseRelief(w, h) : relief().scale2(w, h, false);
            p.setRise(0.5f);
            copies[i] = mapCopySeconds(p);
            seconds[i] = transformSeconds(threads, [&] { benchmark::DoNotOptimize(p.rotate(30, false).data); });
        }
    }
    const double cells[2] = {3600.0 * 1800, 3700.0 * 1850};
    state.counters["ms_3600"] = 1e3 * seconds[0];
    state.counters["ms_3700"] = 1e3 * seconds[1];
    state.counters["x_copy_3600"] = seconds[0] / copies[0];
    state.counters["x_copy_3700"] = seconds[1] / copies[1];
    state.counters["x_per_cell"] = (seconds[1] / cells[1]) / (seconds[0] / cells[0]);
    state.counters["threads"] = threads == 0 ? QelParallel::threads() : threads;
}

// Rotation time per cell over a sweep of sizes: maps of two to one whose
// rotation store (the square the turned map is made in, the framed map's
// diagonal a side) holds about 2^23, 2^23.5, ... 2^26.5 cells. The sweep is
// made three times and each size keeps its fastest time (so that a passing
// load on the machine does not read as a step). "ns_<10 k>" is the time per
// store cell at 2^k cells, "x_step" the largest ratio of two neighbouring
// sizes' times per cell (the larger over the smaller: 1 for time that grows
// with the cells), "x_spread" the slowest per cell over the fastest,
// "x_copy_<10 k>" the time over a copy of that map. Args: threads as above;
// the face's sparse relief scaled to each size (0) or a map without empty
// cells (1).
void BM_RotationSweep(benchmark::State& state)
{
    const int threads = int(state.range(0));
    const bool dense = state.range(1) != 0;
    constexpr int steps = 8, rounds = 3;
    double seconds[steps], cells[steps];
    for (auto _ : state) {
        std::vector<Pattern> maps;
        for (int i = 0; i < steps; ++i) {
            // The store's side is about sqrt(5) times the map's height.
            const int h = int(std::lround(std::sqrt(std::exp2(23 + 0.5 * i) / 5))), w = 2 * h;
            maps.push_back(dense ? denseRelief(w, h) : relief().scale2(w, h, false));
            maps.back().setRise(0.5f);
            const double side = std::floor(std::hypot(w + 2.0, h + 2.0)) + 1;
            cells[i] = side * side;
            seconds[i] = 1e30;
        }
        for (int round = 0; round < rounds; ++round)
            for (int i = 0; i < steps; ++i) {
                Pattern& p = maps[size_t(i)];
                seconds[i] = std::min(seconds[i], transformSeconds(threads, [&] {
                    benchmark::DoNotOptimize(p.rotate(30, false).data);
                }, 3));
            }
        for (int i = 0; i < steps; ++i) {
            const std::string at = std::to_string(230 + 5 * i);
            state.counters["ns_" + at] = 1e9 * seconds[i] / cells[i];
            state.counters["x_copy_" + at] = seconds[i] / mapCopySeconds(maps[size_t(i)]);
        }
    }
    double step = 1, slowest = 0, fastest = 1e30;
    for (int i = 0; i < steps; ++i) {
        const double perCell = seconds[i] / cells[i];
        if (i > 0) {
            const double before = seconds[i - 1] / cells[i - 1];
            step = std::max(step, std::max(perCell, before) / std::min(perCell, before));
        }
        slowest = std::max(slowest, perCell);
        fastest = std::min(fastest, perCell);
    }
    state.counters["x_step"] = step;
    state.counters["x_spread"] = slowest / fastest;
    state.counters["threads"] = threads == 0 ? QelParallel::threads() : threads;
}

void BM_Trim(benchmark::State& state)
{
    measure(state, [&] { benchmark::DoNotOptimize(relief().trim().data); });
}

void BM_BoundsRect(benchmark::State& state)
{
    measure(state, [&] { benchmark::DoNotOptimize(relief().boundsRect()); });
}

void BM_Invert(benchmark::State& state)
{
    measure(state, [&] { benchmark::DoNotOptimize(relief().invert().data); });
}

void BM_Flip(benchmark::State& state)
{
    measure(state, [&] { benchmark::DoNotOptimize(relief().flip(true, true).data); });
}

double tracePen0Seconds()
{
    // Warm like the timed runs: the first trace sets up its buffers.
    static const double s = bestOf(10, [] { benchmark::DoNotOptimize(relief().trace(0, 0, 0)); });
    return s;
}

void BM_Trace(benchmark::State& state)
{
    const int radius = int(state.range(0));
    int paths = 0;
    measure(
        state,
        [&] {
            PathList list = relief().trace(radius, 0, 0);
            paths = list.count();
        },
        "x_pen0", tracePen0Seconds());
    state.counters["paths"] = paths;
}

void BM_ZlibCompress(benchmark::State& state)
{
    measure(state, [] { benchmark::DoNotOptimize(compressSeconds()); });
    state.counters["x_copy"] = compressSeconds() / copySeconds();
}

void BM_ZlibUncompress(benchmark::State& state)
{
    measure(state, [] { benchmark::DoNotOptimize(uncompressSeconds()); });
    state.counters["x_copy"] = uncompressSeconds() / copySeconds();
}

QByteArray record()
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Write);
    relief().save(&f, nullptr);
    f.close();
    return bytes;
}

void BM_PatternSave(benchmark::State& state)
{
    measure(
        state, [] { benchmark::DoNotOptimize(record()); }, "x_zlib", compressSeconds());
}

void BM_PatternLoad(benchmark::State& state)
{
    const QByteArray bytes = record();
    measure(
        state,
        [&] {
            QByteArray copy = bytes;
            QBuffer buf(&copy);
            Fio f(&buf, Fio::Read);
            Pattern p = Pattern::load(&f);
            benchmark::DoNotOptimize(p.data);
        },
        "x_zlib", uncompressSeconds());
}

} // namespace

BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate30)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateStrict)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tilt)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformGrowth)->ArgsProduct({{0, 1, 2}, {1, 0}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateNearTheStoreLimit)->ArgsProduct({{1, 0}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationSweep)->ArgsProduct({{1, 0}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trim)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundsRect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Invert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trace)->Arg(0)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternLoad)->Unit(benchmark::kMillisecond);
// The maps' large blocks are allocated as the program allocates them.
int main(int argc, char** argv)
{
    setUpHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
