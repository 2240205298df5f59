// links: emulator
// A cut program run through the emulated firmware, as the time estimate runs
// a program the designer wrote or a user picked: the machine's own reader,
// raster row decoding and every carving routine. The first byte picks the
// quality.
#include "fuzz/FuzzCommon.h"

#include "machine/emulator/exec/Estimate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    if (size < 1)
        return 0;
    const int quality = 1 + data[0] % 4;
    const emu::EstimateReport report = emu::estimateProgram(data + 1, size - 1, quality);
    (void)report;
    return 0;
}
