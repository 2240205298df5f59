#pragma once
// Pieces of the mesh-to-relief rasteriser that tests check on their own.
#include <cmath>
#include <cstdint>

namespace stl::relief {

// The relief value of a surface at height h (0 .. 16383 over the mesh's
// depth): h rounded half away from zero, plus one so that 0 keeps meaning
// "no surface", kept within 1 .. 16384. A height a hair below the lowest
// corner (edge tolerance on a steep facet) stays the lowest surface.
inline uint16_t value(double h)
{
    const double r = h < 0 ? -std::floor(-h + 0.5) : std::floor(h + 0.5);
    if (!(r + 1 >= 1))
        return 1;
    if (r + 1 > 16384)
        return 16384;
    return uint16_t(r + 1);
}

} // namespace stl::relief
