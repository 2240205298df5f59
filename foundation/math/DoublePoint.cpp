/*
 * Measures and transforms a point in place; the transforms return the point itself, so chained
 * calls apply in the order written.
 */
#include "foundation/math/DoublePoint.h"

#include <cmath>

double DoublePoint::distanceTo(DoublePoint p) const { return std::sqrt((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y)); }

DoublePoint& DoublePoint::flip(double c, Axis axis)
{
    // With c = 5, x = 3 becomes 7.
    if (axis == AxisX)
        x = 2 * c - x;
    else
        y = 2 * c - y;
    return *this;
}

DoublePoint& DoublePoint::scale(double sx, double sy)
{
    x *= sx;
    y *= sy;
    return *this;
}

DoublePoint& DoublePoint::rotate(const DoublePoint& centre, double angle)
{
    if (std::fabs(x - centre.x) < 1e-6 && std::fabs(y - centre.y) < 1e-6)
        return *this;
    // Radius and angle must both be taken before x is overwritten.
    const double r = distanceTo(centre);
    const double theta = std::atan2(y - centre.y, x - centre.x) + angle;
    x = centre.x + r * std::cos(theta);
    y = centre.y + r * std::sin(theta);
    return *this;
}
