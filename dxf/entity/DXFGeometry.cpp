#include "dxf/entity/DXFGeometry.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dxf {

namespace {
constexpr double twoPi = 2 * M_PI;
constexpr double toRadians = M_PI / 180.0;

// The angle in [0, 2 pi).
double reduced(double a)
{
    a = std::fmod(a, twoPi);
    if (a < 0)
        a += twoPi;
    // A tiny negative angle rounds up to a whole turn.
    return a < twoPi ? a : 0.0;
}

// What the arithmetic on two angles (conversion, reduction, sums) may
// round away: a few units in the last place of the larger, never less than
// of a turn.
double arithmeticSlack(double a, double b)
{
    return 8 * std::numeric_limits<double>::epsilon() * std::max({twoPi, std::fabs(a), std::fabs(b)});
}

// The value a record reads back: records write ten significant digits.
double asRecorded(double v) { return QString::number(v, 'g', 10).toDouble(); }

enum class TextKind { Part, Empty, Full };

// What two angles say whose texts' rounding may have moved their span
// (`rounding`, in their own unit, degrees or radians; none for exact
// values): one angle, or a whole number of turns apart, when the span the
// writer meant may be that.
TextKind textKind(double start, double end, bool radians, DXFSpanRounding rounding)
{
    const double eps = std::numeric_limits<double>::epsilon();
    const double turn = radians ? twoPi : 360.0;
    const double span = end - start;
    if (!std::isfinite(span))
        return TextKind::Part;
    const double turns = std::round(std::fabs(span) / turn);
    // What reading the texts as doubles and subtracting them rounds away
    // (and the turns of radians), and what the writer's own doubles may
    // have (a + 360 summed, radians turned into degrees) before it printed.
    const double reading = eps * (std::fabs(start) + std::fabs(end)) + (radians ? turns * eps * turn : 0.0);
    const double writing = 2 * eps * std::max({std::fabs(start), std::fabs(end), turn});
    auto meant = [&](double target) {
        const double d = std::fabs(span - target);
        const double r = target > span ? rounding.above : rounding.below;
        // Texts near the double's precision (its slack a ten-thousandth of
        // their rounding or more): the slack widens the rounding. A turn
        // lands on the edge of coarser texts' rounding only as often as the
        // slack is of it, and a span written there is what they tell.
        if (reading + writing >= 1e-4 * r)
            return d <= r + reading + writing;
        return d < r - reading;
    };
    if (meant(0.0))
        return TextKind::Empty;
    return meant(std::copysign(std::max(1.0, turns) * turn, span)) ? TextKind::Full : TextKind::Part;
}

} // namespace

double roundingToDigits(double value, int digits)
{
    const double v = std::fabs(value);
    if (!(v > 0) || !std::isfinite(v))
        return 0.0;
    const double lead = std::floor(std::log10(v));
    return 0.5 * std::pow(10.0, lead - digits + 1);
}

DXFSpanRounding DXFArcRange::recordRounding(double a, double b)
{
    return 2 * (roundingToDigits(a, 10) + roundingToDigits(b, 10));
}

void DXFArcRange::set(double start, double end, bool radians, DXFSpanRounding rounding)
{
    // The texts are judged in their own unit, in which a turn of degrees is
    // exact, before any reduction hides what the doubles of large angles
    // round away.
    const TextKind kind = textKind(start, end, radians, rounding);
    // Degrees are reduced to a turn before they are converted, which is
    // exact (an arc from 1000000000.5 degrees keeps its span of 359 to the
    // last digit): the end keeps its distance from the start.
    if (!radians && std::isfinite(start) && std::isfinite(end)) {
        const double span = end - start;
        start = std::fmod(start, 360.0);
        end = start + span;
    }
    _startAngle = radians ? start : start * toRadians;
    _endAngle = kind == TextKind::Empty ? _startAngle
        : kind == TextKind::Full        ? _startAngle + twoPi
                                        : (radians ? end : end * toRadians);
    normalize();
}

void DXFArcRange::setStart(double start, bool radians)
{
    _startAngle = radians ? start : start * toRadians;
    normalize();
}

void DXFArcRange::setEnd(double end, bool radians)
{
    _endAngle = radians ? end : end * toRadians;
    normalize();
}

void DXFArcRange::normalize()
{
    // Angles that are not finite (a corrupt record) give an empty range at 0
    // rather than a loop that never ends.
    if (!std::isfinite(_startAngle) || !std::isfinite(_endAngle)) {
        _startAngle = 0.0;
        _endAngle = 0.0;
        return;
    }
    const double start = _startAngle, end = _endAngle;
    const double slack = arithmeticSlack(start, end);
    _startAngle = reduced(start);
    // Equal angles are an empty range.
    if (std::fabs(end - start) <= slack) {
        _endAngle = _startAngle;
        return;
    }
    // The end counter-clockwise from the start, within a turn; an end
    // already there keeps its value exactly (a stored range reads back as
    // it was).
    double e = std::fmod(end, 2 * twoPi);
    while (e < _startAngle)
        e += twoPi;
    while (e > _startAngle + twoPi)
        e -= twoPi;
    // Two angles a whole number of turns apart (not equal) make a full turn.
    if (e - _startAngle <= slack || _startAngle + twoPi - e <= slack)
        e = _startAngle + twoPi;
    _endAngle = e;
}

bool DXFArcRange::isFullTurn() const
{
    return twoPi - range() <= arithmeticSlack(_startAngle, _endAngle);
}

double DXFArcRange::recordEnd() const
{
    const double start = asRecorded(_startAngle);
    if (isFullTurn())
        return start + twoPi;
    // What ten digits round away could carry a range just short of a full
    // turn, or just above none, over to that kind as it is read back: such
    // a range is written twice that far from it, which changes nothing
    // that shows.
    const double end = asRecorded(_endAngle);
    const DXFSpanRounding rounding = recordRounding(start, end);
    const DXFArcRange back(start, end, true, rounding);
    if (back.isFullTurn())
        return start + twoPi - 2 * rounding.below;
    if (back.range() == 0.0 && range() > 0.0)
        return start + 2 * rounding.above;
    return _endAngle;
}

bool DXFArcRange::contains(double angle, bool radians) const
{
    double b = std::fmod(radians ? angle : angle * toRadians, 2 * twoPi);
    if (!std::isfinite(b))
        return false;
    while (b < 0)
        b += twoPi;
    return (_startAngle <= b && b <= _endAngle) || (_startAngle <= b + twoPi && b + twoPi <= _endAngle);
}

DoublePoint DXFArcRange::startPoint(double radius, const DoublePoint& centre) const
{
    return DoublePoint(centre.x + radius * std::cos(_startAngle), centre.y + radius * std::sin(_startAngle));
}

DoublePoint DXFArcRange::endPoint(double radius, const DoublePoint& centre) const
{
    return DoublePoint(centre.x + radius * std::cos(_endAngle), centre.y + radius * std::sin(_endAngle));
}

void DXFArcRange::rotate(double angle)
{
    // The extent goes along unchanged, from a start within the first turn,
    // as for a range read: its kind is judged by the same tolerance.
    const double extent = range();
    _startAngle = reduced(_startAngle + angle);
    _endAngle = _startAngle + extent;
    normalize();
}

void DXFArcRange::flip(DoublePoint::Axis axis)
{
    // The mirror of the old end starts a range of the same extent: a full
    // turn stays one (its two ends, one point, would give no extent).
    double ex = std::cos(_endAngle), ey = std::sin(_endAngle);
    if (axis == DoublePoint::AxisX)
        ex = -ex;
    else
        ey = -ey;
    const double extent = range();
    _startAngle = ex == 0.0 && ey == 0.0 ? 0.0 : std::atan2(ey, ex);
    _endAngle = _startAngle + extent;
    normalize();
}

void DXFGeometry::_findArcCenter(const DoublePoint& p1, double b, const DoublePoint& p2, DoublePoint* centre)
{
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double mx = (p1.x + p2.x) / 2, my = (p1.y + p2.y) / 2;
    const double k = (1 - b * b) / (4 * b);
    // The centre lies on the perpendicular bisector, c . d = m . d; take the
    // coordinate across the longer direction from the offset and solve the
    // bisector for the other, which keeps the division well conditioned.
    const double md = mx * dx + my * dy;
    if (std::fabs(dx) > std::fabs(dy)) {
        centre->y = my + k * dx;
        centre->x = (md - centre->y * dy) / dx;
    } else {
        centre->x = mx - k * dy;
        centre->y = dy != 0.0 ? (md - centre->x * dx) / dy : my + k * dx;
    }
}

void DXFGeometry::calculateCircularArcData(const DoublePoint& p1, double b, const DoublePoint& p2,
                                           DoublePoint* centre, double* centreZ, double* radius,
                                           DXFArcRange* range)
{
    *centreZ = 0.0;
    _findArcCenter(p1, b, p2, centre);
    *radius = p1.distanceTo(*centre);
    const double a1 = std::atan2(p1.y - centre->y, p1.x - centre->x);
    const double a2 = std::atan2(p2.y - centre->y, p2.x - centre->x);
    if (b < 0)
        range->set(a2, a1, true);
    else
        range->set(a1, a2, true);
}

double DXFGeometry::distanceToLine(const DoublePoint& a, const DoublePoint& b, const DoublePoint& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double u = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    if (u < 0)
        return p.distanceTo(a);
    if (u > 1)
        return p.distanceTo(b);
    return p.distanceTo(DoublePoint(a.x + u * dx, a.y + u * dy));
}

double DXFGeometry::distanceToArc(const DoublePoint& centre, double radius, const DXFArcRange& range,
                                  const DoublePoint& p)
{
    if (std::fabs(p.x - centre.x) < 1e-6 && std::fabs(p.y - centre.y) < 1e-6)
        return radius;
    const double theta = std::atan2(p.y - centre.y, p.x - centre.x);
    if (range.contains(theta, true))
        return p.distanceTo(DoublePoint(centre.x + radius * std::cos(theta), centre.y + radius * std::sin(theta)));
    return std::min(p.distanceTo(range.startPoint(radius, centre)), p.distanceTo(range.endPoint(radius, centre)));
}

} // namespace dxf
