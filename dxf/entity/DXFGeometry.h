#pragma once
// The arc range of drawing arcs and ellipses, and the plane geometry the
// drawing import shares: arcs from two points and a bulge, distances to
// segments and arcs.
#include "foundation/math/DoublePoint.h"

#include <cmath>

namespace dxf {

// A counter-clockwise angular extent in radians. After every setter
// 0 <= start < 2 pi and start <= end <= start + 2 pi; a range of 2 pi is a
// full turn, 0 an empty one. Angles are compared within what their
// conversion and reduction round away (a few units in the last place):
// equal ones give an empty range, ones a whole number of turns apart a
// full turn (0 to 360 degrees, 360 to 720, 10 to 370 alike).
class DXFArcRange
{
public:
    double _startAngle = 0.0;
    double _endAngle = 0.0;

    DXFArcRange() = default;
    DXFArcRange(double start, double end, bool radians) { set(start, end, radians); }

    // Angles in degrees unless radians is set.
    void set(double start, double end, bool radians);
    void setStart(double start, bool radians);
    void setEnd(double end, bool radians);
    void normalize();
    double range() const { return _endAngle - _startAngle; }
    // A full turn ends at its start plus 2 pi, as normalising leaves it
    // (its range is 2 pi within a unit in the last place).
    bool isFullTurn() const { return _endAngle >= _startAngle + 2 * M_PI; }
    // Records keep ten significant digits, so a record's angles are one
    // within what those round away (1e-7, below the splitting precision):
    // a range that close to a full turn is written as one (the end at the
    // start as read back plus 2 pi), one that close to empty as empty, and
    // read back so. Every other range reads back exactly as written.
    double recordEnd() const;
    void setFromRecord(double start, double end, bool radians);
    // Whether the angle, in any turn, lies in the closed range.
    bool contains(double angle, bool radians) const;
    DoublePoint startPoint(double radius, const DoublePoint& centre) const;
    DoublePoint endPoint(double radius, const DoublePoint& centre) const;
    void rotate(double angle);
    // Mirrors the range: the new start lies at the mirror of the old end.
    void flip(DoublePoint::Axis axis);
};

class DXFGeometry
{
public:
    // The centre of the arc from p1 to p2 with the bulge b (tan of a quarter
    // of the included angle, positive counter-clockwise); b must not be 0.
    static void _findArcCenter(const DoublePoint& p1, double b, const DoublePoint& p2, DoublePoint* centre);
    // Centre, z (0), radius and the counter-clockwise range of the arc from
    // p1 to p2 with the bulge b; for a negative bulge the range starts at p2.
    static void calculateCircularArcData(const DoublePoint& p1, double b, const DoublePoint& p2, DoublePoint* centre,
                                         double* centreZ, double* radius, DXFArcRange* range);
    static double distanceToLine(const DoublePoint& a, const DoublePoint& b, const DoublePoint& p);
    static double distanceToArc(const DoublePoint& centre, double radius, const DXFArcRange& range,
                                const DoublePoint& p);
};

} // namespace dxf
