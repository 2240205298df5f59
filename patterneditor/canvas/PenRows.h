#pragma once
// The inner loop of a pen dab, in a file of its own so that it can be built
// for vector lanes (see CMakeLists.txt).
#include <cstdint>

// One row of a dab: n cells of a layer row against the pen row (weights p,
// inside flags in, blend factors f = p / A), for the paint, magic paint,
// eraser and carve tools; other tools leave the row alone. flat: every
// inside weight equals A.
void dabRow(int tool, uint16_t* row, const uint16_t* p, const uint8_t* in, const double* f, int n,
            int a, int z, int carveLift, bool flat);
