#pragma once
// A coordinate as single precision holds it, as a binary STL file does.
// The float goes through memory: GCC 12 at -O2 vectorises the narrowing
// and widening of neighbouring coordinates (x and y of a point) into
// nothing and keeps the double, which would make every judgement "as
// written" a judgement of the double.
#include "foundation/math/Point3d.h"

namespace stl {

inline double inSingle(double v)
{
    volatile float f = float(v);
    return f;
}

inline Point3d<double> inSingle(const Point3d<double>& p)
{
    return Point3d<double>(inSingle(p.x), inSingle(p.y), inSingle(p.z));
}

} // namespace stl
