// links: machine
// The machine's cut program: command section, metadata block, footer and
// the raster and vector data blocks the cuts point to, with their check
// words, read back the way the tools, the emulator and the card reader do.
// A program that reads takes the upload's patches and still reads, and the
// same patches made again change nothing.
#include "fuzz/FuzzCommon.h"

#include "machine/program/ProgramReader.h"
#include "machine/program/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    cutprogram::Program program;
    QString error;
    if (cutprogram::readProgram(data, size, &program, &error)) {
        long long sum = 0;
        for (const cutprogram::Command& c : program.commands)
            sum += c.length + (cutprogram::kindName(c.kind) != nullptr);
        for (const cutprogram::RasterBlock& r : program.rasters)
            if (program.rasterAt(r.offset) != &r)
                __builtin_trap(); // each block is found again by its offset
        for (const cutprogram::VectorBlock& v : program.vectors)
            if (program.vectorAt(v.offset) != &v)
                __builtin_trap();
        (void)sum;
        const unsigned times[4] = {unsigned(size & 0xFF), 3600, 0, 0xFFFFFFFFu};
        QByteArray once = fuzz::bytes(data, size);
        const bool patched = Script::setMetaData(once, times, 1) && Script::resetQuality(once, 3);
        if (patched) {
            cutprogram::Program again;
            fuzz::require(cutprogram::readProgram(once, &again, &error), "a patched program reads", error);
            QByteArray twice = once;
            Script::setMetaData(twice, times, 1);
            Script::resetQuality(twice, 3);
            fuzz::require(twice == once, "patches made again change nothing");
        }
    }
    return 0;
}
