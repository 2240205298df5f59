#pragma once
// The reference plane of a levelling, without the dialog: the plane through
// the picked point tilted by two angles (tenths of a degree) and raised by
// an offset, about the picked point or about the top-left corner of the
// pattern's non-zero bounds.
#include "foundation/math/Plane.h"

#include <QRect>

struct LevelingTilt
{
    Plane3d plane;          // through p1 (picked), p2 (same row), p3 (same column)
    int xTenths = 0;        // tilt towards the bottom edge
    int yTenths = 0;        // tilt towards the right edge
    int offset = 0;         // sample units
    bool axisPivot = false; // turn about the bounds' top-left corner
    QRect bounds;           // the pattern's non-zero samples
    double patternDepth = 0; // inches spanned by 16384 sample units
    int upi = 0;            // samples per inch
};

// The height change, in sample units, of a slope of the given angle over
// length samples (0 for a level slope or without a depth or resolution).
int angle2Pixel(int length, double degrees, double patternDepth, int upi);
// The tilted plane.
Plane3d tiltedPlane(const LevelingTilt& t);
