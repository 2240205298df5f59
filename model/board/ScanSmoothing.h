#pragma once
// Smoothing of a scanned surface before a board is made from it. Each pass
// sweeps the height map once, rows top to bottom and cells left to right,
// replacing every sample by the 1 2 1 / 2 4 2 / 1 2 1 average of its
// neighbourhood (divided by 16, truncated). The sweep works in place: the
// neighbours to the west and in the row above have already been smoothed in
// the same pass, which is how scans have always been smoothed and what the
// stored pass counts of scan boards mean. A neighbour outside the map
// counts as the centre sample.
#include "relief/pattern/Pattern.h"

#include <cstdint>

// Runs the passes over a w x h row-major map in place.
void smoothHeights(uint16_t* samples, int w, int h, int passes);

// A new pattern named "scan" holding the scan's samples after the passes,
// with the scan's rise (0 when it has no height map). The scan is left
// alone; each call starts from it again.
Pattern smoothScan(const Pattern& scan, int passes);
