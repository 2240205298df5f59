// links: machine
// The machine's cut program: command section, metadata block, footer and
// the raster and vector data blocks the cuts point to, with their check
// words, read back the way the tools, the emulator and the card reader do.
#include "fuzz/FuzzCommon.h"

#include "machine/program/ProgramReader.h"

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
    }
    return 0;
}
