// links: emulator
// A cut program run through the emulated firmware, as the time estimate runs
// a program the designer wrote or a user picked: the machine's own reader,
// raster row decoding and every carving routine. The first byte picks the
// quality. The emulator itself plans every segment a program asks for; here
// a run stops after a fixed number of them.
#include "fuzz/FuzzCommon.h"

#include "machine/emulator/Frame.h"
#include "machine/emulator/exec/Estimate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    if (size < 1)
        return 0;
    // A program of a few kilobytes can ask for billions of moves; past 2^20
    // trajectory segments (about 2 s under the sanitizers) a run ends with
    // segmentBudgetSpent instead of running into the time limit.
    static const bool bounded = (emu::setSegmentBudget(1 << 20), true);
    (void)bounded;
    const int quality = 1 + data[0] % 4;
    const emu::EstimateReport report = emu::estimateProgram(data + 1, size - 1, quality);
    (void)report;
    return 0;
}
