#pragma once
// A small built-in board for the command-line render tool, the benchmarks
// and the fixture test: dome and ring reliefs laid out on a grid, an outlined
// groove, drill holes and a cut-out, all of standard bits.
#include <memory>

class Board;

struct DemoBoardOptions
{
    int cellsPerInch = 32;
    double lengthInches = 12;
    double widthInches = 6;
    double thicknessInches = 0.75;
    int reliefs = 6;      // dome and ring reliefs on a grid
    bool outlines = true; // the groove, drill holes and cut-out
};

std::unique_ptr<Board> buildDemoBoard(const DemoBoardOptions& options);
