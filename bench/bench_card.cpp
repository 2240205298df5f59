// links: machine
// Writing and reading a 1 MB program on an emulated card through the whole
// stack (file system, programmer link, 65-byte reports), beside a plain
// memory copy of the same bytes. Reports bytes per second and link commands
// per KB.
#include "bench/BenchMain.h"
#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/FlashFs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstring>
#include <vector>

namespace {

constexpr int kProgram = 1 << 20;

std::vector<char> program()
{
    std::vector<char> v(kProgram);
    unsigned x = 1;
    for (char& c : v) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return v;
}

void BM_MemoryCopy(benchmark::State& state)
{
    const std::vector<char> src = program();
    std::vector<char> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kProgram);
}

void BM_CardPutGet(benchmark::State& state)
{
    const std::vector<char> data = program();
    std::vector<char> back(data.size());
    EmulatedCard card(4 << 20, 64 << 10);
    FLS_setTransportFactory([&card] { return card.transport(); });
    flash_format(nullptr);
    long commands = 0;
    for (auto _ : state) {
        flash_mount();
        card.resetCounters();
        file_info info{};
        std::memcpy(info.name, "bench.cod", 9);
        info.type = FLASH_TYPE_PROJECT;
        file_handle fh;
        flash_create(&info, &fh);
        for (int i = 0; i < kProgram; i += 128)
            flash_write(&fh, data.data() + i, 128);
        flash_close(&fh);
        const int hdr = fh.hdr;
        // Read through a fresh mount, so the mirror starts empty.
        flash_unmount();
        flash_mount();
        flash_open(hdr, &fh);
        int len = kProgram;
        flash_read(&fh, back.data(), &len);
        flash_close(&fh);
        flash_delete(hdr);
        commands += card.commands;
        flash_unmount();
    }
    FLS_setTransportFactory({});
    state.SetBytesProcessed(int64_t(state.iterations()) * kProgram * 2);
    state.counters["commands_per_KB"] =
        benchmark::Counter(double(commands) / double(state.iterations()) / (2.0 * kProgram / 1024));
}

} // namespace

BENCHMARK(BM_MemoryCopy);
BENCHMARK(BM_CardPutGet)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    startAsTheProgram(argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
