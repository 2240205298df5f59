// links: emulator
// Estimates how long the machine takes to carve a cut program: runs it
// through the emulated firmware at one or every quality and prints the
// result code, the error record, the counters, the seconds (decimal and as
// a hex float) and the emulator's warnings. Optionally writes the tick
// stream (x, y, z of every servo tick as big-endian 32-bit integers).
// Exit code 0 when every run succeeded, 1 when a run failed, 2 on bad usage
// or an unreadable file.
#include "machine/emulator/exec/Estimate.h"
#include "machine/emulator/Frame.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

FILE* g_ticks = nullptr;

void writeTick(int x, int y, int z)
{
    const int v[3] = {x, y, z};
    unsigned char b[12];
    for (int i = 0; i < 3; ++i) {
        const unsigned u = static_cast<unsigned>(v[i]);
        b[4 * i] = static_cast<unsigned char>(u >> 24);
        b[4 * i + 1] = static_cast<unsigned char>(u >> 16);
        b[4 * i + 2] = static_cast<unsigned char>(u >> 8);
        b[4 * i + 3] = static_cast<unsigned char>(u);
    }
    std::fwrite(b, 1, sizeof b, g_ticks);
}

int usage()
{
    std::fprintf(stderr, "usage: estimate FILE.cut [--quality 1..4|all] [--ticks FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const char* path = nullptr;
    std::string quality = "all";
    std::string ticks;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quality" && i + 1 < argc)
            quality = argv[++i];
        else if (a == "--ticks" && i + 1 < argc)
            ticks = argv[++i];
        else if (!a.empty() && a[0] != '-' && !path)
            path = argv[i];
        else
            return usage();
    }
    if (!path)
        return usage();
    std::vector<int> qualities;
    if (quality == "all")
        qualities = {1, 2, 3, 4};
    else if (quality.size() == 1 && quality[0] >= '1' && quality[0] <= '4')
        qualities = {quality[0] - '0'};
    else
        return usage();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "estimate: cannot read %s\n", path);
        return 2;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int status = 0;
    for (const int q : qualities) {
        if (!ticks.empty()) {
            const std::string name = qualities.size() > 1 ? ticks + ".q" + std::to_string(q) : ticks;
            g_ticks = std::fopen(name.c_str(), "wb");
            if (!g_ticks) {
                std::fprintf(stderr, "estimate: cannot write %s\n", name.c_str());
                return 2;
            }
            emu::emulator_callback(emu::EM_CB_OUTPOINT, reinterpret_cast<emu::em_fn>(&writeTick));
        }
        const emu::EstimateReport r
            = emu::estimateProgram(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), q);
        if (g_ticks) {
            emu::emulator_callback(emu::EM_CB_OUTPOINT, nullptr);
            std::fclose(g_ticks);
            g_ticks = nullptr;
        }
        std::printf(
            "q%d: code=%d error=%d line=%d raster=%d vector=%d bits=%d moves=%d sqrts=%d seconds=%.9g "
            "(%a)\n",
            q, r.code, r.errorCode, r.errorLine, r.rasterPoints, r.vectorPoints, r.bitChanges, r.moves,
            r.sqrts, static_cast<double>(r.seconds), static_cast<double>(r.seconds));
        for (const std::string& w : r.warnings)
            std::printf("warn: %s\n", w.c_str());
        if (r.code != 0)
            status = 1;
    }
    return status;
}
