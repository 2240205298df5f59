#pragma once
// Draws one kernel curve into a raster map of board cells. Maps are
// row-major (cell (cx, cy) at cx + cy * width); (x0, y0) is the board cell
// of map cell (0, 0). Every variant writes only cells inside the map.
#include "curves/kernel/IwCurve.h"

#include <cstdint>

class SmMap
{
public:
    virtual ~SmMap() = default;

    // Marks every cell the curve passes through with 1, consecutive marks
    // being 8-neighbours; an adaptive walk of about one evaluation per cell.
    void mapCurve(const IwCurve* curve, unsigned short* map, int x0, int y0, int width, int height);
    // Raises every cell the curve passes through to value (an empty cell,
    // -1.0, always takes it). The curve is reparametrised by arc length.
    void mapCurve(IwBSplineCurve* curve, double value, double*& map, int x0, int y0, int width, int height);
    // Raises every cell the curve passes through to the curve's own z there,
    // rounded to a whole number. The curve is reparametrised by arc length.
    void mapCurve(IwBSplineCurve* curve, double*& map, int x0, int y0, int width, int height);
};

// Half away from zero, as the rasterisers place points into cells. Values
// beyond any map are held at a bound far outside every map instead of
// overflowing the integer.
inline int roundCell(double v)
{
    constexpr double bound = 1e9;
    if (!(v > -bound))
        return -int(bound);
    if (!(v < bound))
        return int(bound);
    return int(v < 0 ? v - 0.5 : v + 0.5);
}
