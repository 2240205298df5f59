#pragma once
// Helpers of the carving tool paths (the generators are Carving members).
#include <cstddef>
#include <utility>
#include <vector>

// Walks the points of `walk` from (x, y) until the walk crosses the nearer
// margin line of a W x H face widened by m (true, with *taken the points
// used). False when the walk ends, turns back into the face across one of
// its sides, or moves away from both margin lines.
bool extendToMargin(
    const std::vector<std::pair<int, int>>& walk, double x, double y, int W, int H, int m, size_t* taken);
