#pragma once
// The arc range of drawing arcs and ellipses, and the plane geometry the
// drawing import shares: arcs from two points and a bulge, distances to
// segments and arcs.
#include "foundation/math/DoublePoint.h"

#include <cmath>

namespace dxf {

// Values a drawing's text gives are known to about ten significant digits:
// programs write angles, parameters and coordinates rounded to 10, 12 or
// 13 digits as often as to the last bit. Two values within this part of the
// larger are one (the relative closeness drawing libraries use).
inline constexpr double textPrecision = 1e-9;

// A counter-clockwise angular extent in radians. After every setter
// 0 <= start < 2 pi and start <= end <= start + 2 pi; a range of 2 pi is a
// full turn, 0 an empty one. Two angles are one within `angleTolerance`:
// equal ones give an empty range, ones a whole number of turns apart a
// full turn (0 to 360 degrees, 360 to 720, 10 to 370 alike, and a to a + 360
// each rounded to ten digits).
class DXFArcRange
{
public:
    double _startAngle = 0.0;
    double _endAngle = 0.0;

    DXFArcRange() = default;
    DXFArcRange(double start, double end, bool radians) { set(start, end, radians); }

    // How far apart two angles (radians) may lie and still be one: the
    // text's precision of the larger, and never less than that of two turns
    // (the largest angle a range holds), so that a range's kind does not
    // change as it is turned or stored. The reader, the records, the board
    // conversion and the report all judge full and empty turns by it.
    static double angleTolerance(double a, double b);

    // Angles in degrees unless radians is set.
    void set(double start, double end, bool radians);
    void setStart(double start, bool radians);
    void setEnd(double end, bool radians);
    void normalize();
    double range() const { return _endAngle - _startAngle; }
    // A full turn: its two ends are one angle a turn apart (normalising
    // makes such a range exactly 2 pi).
    bool isFullTurn() const;
    // Records keep ten significant digits (what the tolerance allows for):
    // a full turn is written as one (the end at the start as read back plus
    // 2 pi), and a range just short of full or just above empty is written
    // far enough from it to read back of its own kind.
    double recordEnd() const;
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
