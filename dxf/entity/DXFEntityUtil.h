#pragma once
// What the entity kinds share: the tolerance test, the range check of their
// values and the helpers of their records.
#include "dxf/entity/DXFErrors.h"
#include "foundation/io/Fio.h"
#include "foundation/math/DoubleRect.h"

#include <cmath>
#include <initializer_list>

namespace dxf::entityutil {

inline bool within(double a, double b, double delta) { return a > b - delta && a < b + delta; }

// True when every value is a finite number no farther from 0 than the
// drawing's limit (a NaN fails every comparison, so it fails here too).
inline bool inRange(std::initializer_list<double> values)
{
    for (double v : values)
        if (!(std::fabs(v) <= DXF_COORDINATE_LIMIT))
            return false;
    return true;
}

inline bool inRange(const DoubleRect& box)
{
    return inRange({box._left, box._top, box._right, box._bottom});
}

inline bool writeReals(Fio* f, std::initializer_list<double> values)
{
    for (double v : values)
        if (!f->writeFloat(v))
            return false;
    return true;
}

inline bool readReals(Fio* f, std::initializer_list<double*> values)
{
    for (double* v : values)
        if (!f->readFloat(*v))
            return false;
    return true;
}

} // namespace dxf::entityutil
