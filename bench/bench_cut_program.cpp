// links: machine
// Compiling a 24 x 12 inch face at 128 cells per inch (3072 x 1536 cells)
// of random relief into a cut program, in MB of program per second, beside
// a plain copy of the depth map and a read-back of the program.
#include "bits/Bit.h"
#include "machine/program/ProgramReader.h"
#include "machine/program/Script.h"
#include "machine/program/ScriptBoard.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Builds a synthetic relief board and times three things on it: compiling its face into a cut
// program, reading such a program back, and copying the depth map. Boards are made once and
// shared, and the set-up calls stand before the timing loops, so generating the relief is not
// counted. The compile and read rates count program bytes, while the copy rate counts depth map
// bytes.
constexpr int kLength = 24 * 128;
constexpr int kWidth = 12 * 128;

class ReliefBoard : public ScriptBoard
{
public:
    explicit ReliefBoard(bool smooth) : m_map(size_t(kLength) * kWidth)
    {
        // The fixed seed gives the same relief on every run with the same standard library, so
        // that timings can be compared.
        std::mt19937 rng(17);
        if (!smooth) {
            // Independent samples: the run-length coding's worst case.
            std::uniform_int_distribution<int> depth(0, 16 * 96);
            for (short& v : m_map)
                v = short(depth(rng));
            return;
        }
        // Gentle waves with a little noise: a relief's slopes.
        std::uniform_int_distribution<int> noise(-2, 2);
        // Row by row, kLength samples to a row, the layout depthRow() relies on. Depths stay
        // within 98 to 702: 400 plus or minus 300 for the waves and 2 for the noise.
        for (int y = 0; y < kWidth; ++y)
            for (int x = 0; x < kLength; ++x)
                m_map[size_t(y) * kLength + size_t(x)]
                    = short(400 + 300 * std::sin(x / 50.0) * std::cos(y / 70.0) + noise(rng));
    }

    QString name() const override { return QStringLiteral("Bench"); }
    float unitsPerInch() const override { return 128; }
    int faceWidth(int face) const override { return face == 2 || face == 5 ? kWidth : kLength; }
    int faceHeight(int face) const override { return face == 0 || face == 3 ? kWidth : 96; }
    int faceThickness(int face) const override { return face == 0 || face == 3 ? 96 : kWidth; }
    // The face is ignored: every face reads the same map. The row must be below kWidth, and the
    // pointer lasts only as long as the board.
    const short* depthRow(int, int row) const override { return m_map.data() + size_t(row) * kLength; }

    const std::vector<short>& map() const { return m_map; }

private:
    std::vector<short> m_map;
};

const ReliefBoard& board(bool smooth)
{
    // The first call builds both maps, whichever one is asked for.
    static const ReliefBoard random(false), walk(true);
    return smooth ? walk : random;
}

QByteArray compile(const ReliefBoard& b)
{
    static Bit ball("Ballnose 1/8", Bit::Ballnose, 0.125f, 0);
    Script s(1, 2);
    s.loadPiece(&b, 0, 0);
    s.carveRaster(&b, 0, 0, 0, kLength, kWidth, &ball, 0, 0);
    return s.data();
}

void BM_CompileFace(benchmark::State& state)
{
    const ReliefBoard& b = board(state.range(0) != 0);
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray program = compile(b);
        benchmark::DoNotOptimize(program.constData());
        // Summed per pass, because the size is known only once the program is compiled.
        bytes += program.size();
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(state.range(0) ? "smooth relief" : "random relief");
}
BENCHMARK(BM_CompileFace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadProgram(benchmark::State& state)
{
    const QByteArray program = compile(board(state.range(0) != 0));
    for (auto _ : state) {
        // A new Program for each pass, so its construction and destruction are timed too.
        cutprogram::Program p;
        const bool ok = cutprogram::readProgram(program, &p, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * program.size());
}
BENCHMARK(BM_ReadProgram)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The yardstick: copying the face's depth map once.
void BM_CopyMap(benchmark::State& state)
{
    const std::vector<short>& map = board(false).map();
    std::vector<short> copy(map.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), map.data(), map.size() * sizeof(short));
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    // Each pass counts 3072 x 1536 samples of two bytes, 9,437,184 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(map.size() * sizeof(short)));
}
BENCHMARK(BM_CopyMap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
