/*
 * Runs one cut program through the emulator and gathers the outcome in a report. The executor and
 * quality are set before emulator_init, and status, counters and warnings are read after the run.
 */
#include "machine/emulator/exec/Estimate.h"
#include "machine/emulator/Frame.h"
#include "machine/emulator/exec/Project.h"
#include <climits>

namespace emu {

EstimateReport estimateProgram(const uint8_t* data, size_t size, int quality)
{
    installProjectExecutor();
    duz_setQuality(static_cast<short>(quality));
    EstimateReport report;
    report.quality = quality;
    emulator_init();
    // emulator_run gets an int length, so larger sizes are capped at INT_MAX.
    const int length = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    report.code = emulator_run(data, length);
    em_status status;
    emulator_status(&status);
    report.errorCode = status.errorCode;
    report.errorLine = status.errorLine;
    report.rasterPoints = counters.totPointsRaster;
    report.vectorPoints = counters.totPointsVector;
    report.bitChanges = counters.bitChanges;
    report.moves = status.moves;
    report.sqrts = status.sqrts;
    report.seconds = status.seconds;
    report.warnings = warnings();
    return report;
}

} // namespace emu
