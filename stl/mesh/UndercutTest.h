#pragma once
// Which facets of a mesh a carving bit cannot reach, as the mesh view and
// the thumbnails of the pieces colour them: from above, the bit coming down
// the tool direction with its side angle (flat work); from outside the
// rotation axis (rotary work); or, with neither, the facets the simplifier
// marked.
#include "foundation/math/TransformMatrix.h"
#include "stl/file/StlFile.h"

namespace stl {

// The turn from the mesh into the tool's frame: spin about y, then tilt
// about the horizontal axis across the spin (degrees; inverted, so that
// the given angles are those of the view).
TransformMatrix toolTransform(double tiltDegrees, double spinDegrees);

struct UndercutTest
{
    enum Kind { Marked = 0, Flat = 1, Rotary = 2 };
    Kind kind = Marked;
    Point3d<double> direction; // flat: the tool direction
    double limit = 0;          // flat: the sine of the bit angle
    Point3d<double> axisFrom;  // rotary: the rotation axis
    Point3d<double> axisTo;

    // Flat work: a facet fails when sin(bit angle) > d . n (a comparison
    // with a value that is not a number never fails). Radians for the bit.
    static UndercutTest flat(double tiltDegrees, double spinDegrees, double bitAngle);
    // Rotary work: a facet fails when its normal does not point away from
    // the axis (along y through the box centre at the plane height, turned
    // by the spin and tilt).
    static UndercutTest rotary(double tiltDegrees, double spinDegrees, double planeZ,
                               const Point3d<double>& minCorner, const Point3d<double>& maxCorner);

    bool fails(const StlFile::Facet& f) const;
    bool operator==(const UndercutTest& o) const
    {
        return kind == o.kind && direction == o.direction && limit == o.limit && axisFrom == o.axisFrom
               && axisTo == o.axisTo;
    }
    bool operator!=(const UndercutTest& o) const { return !(*this == o); }
};

} // namespace stl
