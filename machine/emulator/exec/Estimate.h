#pragma once
// The time estimate of a whole cut program at one quality: the run's result
// code, error record, counters, seconds and warnings.
#include "machine/emulator/Types.h"
#include <cstddef>
#include <string>
#include <vector>

namespace emu {

struct EstimateReport
{
    int quality = 0;
    int code = 0;
    int errorCode = 0;
    int errorLine = 0;
    i32 rasterPoints = 0;
    i32 vectorPoints = 0;
    i32 bitChanges = 0;
    i32 moves = 0;
    i32 sqrts = 0;
    float seconds = 0.0f;
    std::vector<std::string> warnings;
};

// Runs the program (null data: no program) at the quality through the
// emulator entry points, with the project executor installed.
EstimateReport estimateProgram(const uint8_t* data, size_t size, int quality);

} // namespace emu
