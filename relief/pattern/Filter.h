#pragma once
// Height-map filters. For now only the rotation that patterns share with the
// pattern editor; the editor's effects join this class.
#include <QRect>
#include <cstdint>

class Filter
{
public:
    // Rotates a w x h map about its centre by degrees into a destW x destH
    // map (centres aligned) by bilinear interpolation rounded to the nearest
    // integer; positions outside the source give 0. With strict, a sample
    // whose four source neighbours are not all non-zero gives 0, so the
    // rotated outline does not blend into the background. A null dest only
    // measures, on a square of side trunc(sqrt(w*w + h*h)) + 1. Returns the
    // inclusive rectangle of the non-zero output (QRect() when none).
    static QRect rotate(float degrees, const uint16_t* source, int width, int height,
                        uint16_t* dest, int destWidth, int destHeight, bool strict);
};
