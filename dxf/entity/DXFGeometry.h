#pragma once
// The arc range of drawing arcs and ellipses, and the plane geometry the
// drawing import shares: arcs from two points and a bulge, distances to
// segments and arcs.
#include "foundation/math/DoublePoint.h"

#include <cmath>

namespace dxf {

// Values a drawing's text gives are known to about ten significant digits:
// programs write parameters and coordinates rounded to 10, 12 or 13 digits
// as often as to the last bit. Two values within this part of the larger
// are one (the relative closeness drawing libraries use). Angles are judged
// by the digits their own text carries instead (DXFArcRange).
inline constexpr double textPrecision = 1e-9;

// How far rounding a value to `digits` significant digits may have moved
// it: half a unit in the place of its last digit (0 for 0).
double roundingToDigits(double value, int digits);

// How far rounding to their texts may have moved the span end - start of
// two angles: the span the writer meant lies in [span - below,
// span + above], in the angles' own unit.
struct DXFSpanRounding
{
    double below = 0.0;
    double above = 0.0;
    DXFSpanRounding() = default;
    // As far either way.
    DXFSpanRounding(double both) : below(both), above(both) {}
    DXFSpanRounding(double below_, double above_) : below(below_), above(above_) {}
};

// A counter-clockwise angular extent in radians. After every setter
// 0 <= start < 2 pi and start <= end <= start + 2 pi; a range of 2 pi is a
// full turn, 0 an empty one.
//
// Two angles are one when the span the writer meant may be none or a
// whole number of turns: when that lies strictly within what rounding to
// their texts may have moved the span (`rounding`, given by the caller
// from the texts and their writer's precision), or within what the doubles
// round away. Equal ones give an empty range, ones a whole number of turns
// apart a full turn (0 to 360 degrees, 360 to 720, 10 to 370 alike, and
// a to a + 360 each rounded by its writer). Where the texts carry digits
// the double does not hold (near its precision), what the writer's and
// the reader's doubles round away widens the rounding; where they are far
// coarser, a span on the very edge of the rounding, which only a tie
// rounded both ways reaches, keeps its size.
class DXFArcRange
{
public:
    double _startAngle = 0.0;
    double _endAngle = 0.0;

    DXFArcRange() = default;
    DXFArcRange(double start, double end, bool radians, DXFSpanRounding rounding = {})
    {
        set(start, end, radians, rounding);
    }

    // What the ten significant digits of a record may move two angles
    // apart: a whole unit of each one's last digit (twice what rounding
    // does, so that a range read back is never on the edge of its kind).
    static DXFSpanRounding recordRounding(double a, double b);

    // Angles in degrees unless radians is set; the rounding in the same
    // unit as the angles (0: the angles are exact).
    void set(double start, double end, bool radians, DXFSpanRounding rounding = {});
    void setStart(double start, bool radians);
    void setEnd(double end, bool radians);
    // Brings the angles into their ranges, judging the range's kind by what
    // the arithmetic rounds away.
    void normalize();
    double range() const { return _endAngle - _startAngle; }
    // A full turn: normalising made its end its start plus 2 pi.
    bool isFullTurn() const;
    // Records keep ten significant digits: a full turn is written as one
    // (the end at the start as read back plus 2 pi), and a range just
    // short of full or just above empty is written far enough from it to
    // read back of its own kind.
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
