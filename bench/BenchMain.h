#pragma once
// The start of a benchmark program: its process starts as the program's
// does (huge pages for large blocks where the system gives them on request,
// and the program's heap setting), so that what it measures pays what the
// program pays (fresh pages for every large block at the C library's own
// setting, for one).
#include "foundation/runtime/FreeMemory.h"

#include <benchmark/benchmark.h>

// First thing in main, before any thread starts.
inline void startAsTheProgram(char** argv)
{
    restartWithHugePages(argv);
    setUpHeap();
}

inline int runBenchmarks(int argc, char** argv)
{
    startAsTheProgram(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// In place of BENCHMARK_MAIN().
#define QEL_BENCHMARK_MAIN()                                                                                           \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        return runBenchmarks(argc, argv);                                                                              \
    }
