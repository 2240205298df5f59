/*
 * Computes planes, distances, angles, circle centres, rounding and nearest points for the 2D and
 * 3D value types, keeping no state between calls. The segment queries build on each other:
 * shortestSpan() lays a plane through each line, asks Plane3d::hasIntersection() where the other
 * segment crosses it, and turns to closestPoint() when the directions have a zero cross product.
 * Normalising a zero vector ends the program through qFatal, so these queries test for zero length
 * before they normalise.
 */
#include "foundation/math/QelMath.h"

#include <QtGlobal>
#include <climits>
#include <cstdint>
#include <initializer_list>

namespace QelMath {

Vector2d& Vector2d::normalize()
{
    double m = magnitude();
    if (m == 0.0)
        qFatal("Vector2d::normalize() Error: Attempt to normalize zero length vector");
    x /= m;
    y /= m;
    return *this;
}

Vector2d Vector2d::normalized() const
{
    Vector2d v(*this);
    return v.normalize();
}

Vector3d& Vector3d::normalize()
{
    double m = magnitude();
    if (m == 0.0)
        qFatal("Vector3d::normalize() Error: Attempt to normalize zero length vector");
    x /= m;
    y /= m;
    z /= m;
    return *this;
}

Vector3d Vector3d::normalized() const
{
    Vector3d v(*this);
    return v.normalize();
}

// d is stored as given, not divided by the length of n, so it has to belong to the unit normal.
Plane3d::Plane3d(const Vector3d& n, double d_) : normal(n.normalized()), d(d_) {}

// Collinear or coinciding points have a zero cross product, and normalized() then ends the
// program.
Plane3d::Plane3d(const Point3d& p1, const Point3d& p2, const Point3d& p3)
    : normal((p2 - p1).crossProduct(p3 - p1).normalized())
{
    d = -normal.dot(Vector3d(p1));
}

bool Plane3d::isCoplanar(const Point3d& p) const
{
    // With a unit normal the sum is the signed distance, so the tolerance is absolute, in
    // coordinate units.
    return std::fabs(normal.dot(Vector3d(p)) + d) < 1e-11;
}

bool Plane3d::hasIntersection(const Line3d& segment, Point3d* out) const
{
    const Point3d end = segment.endPoint();
    const double e0 = normal.dot(Vector3d(segment.point)) + d;
    const double e1 = normal.dot(Vector3d(end)) + d;
    if ((e0 < 0 && e1 < 0) || (e0 > 0 && e1 > 0))
        return false;
    if (!out)
        return true;
    // A segment of no length that reaches the plane lies on it.
    if (segment.direction.magnitude() == 0.0) {
        *out = segment.point;
        return true;
    }
    const Vector3d u = segment.direction.normalized();
    // A step t along u changes the signed distance by -k * t, so it reaches 0 at t = e0 / k. For
    // the plane z = 0, start (0, 0, 2) and direction (0, 0, -4): e0 = 2, k = 1, crossing at the
    // origin. After the side test, k = 0 means the segment lies in the plane.
    const double k = -u.dot(normal);
    *out = k != 0.0 ? segment.point + u * (e0 / k) : segment.point;
    return true;
}

Point2d midPoint(const Point2d& a, const Point2d& b)
{
    return Point2d((a.x + b.x) / 2, (a.y + b.y) / 2);
}

Point3d midPoint(const Point3d& a, const Point3d& b)
{
    return Point3d((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

double pointDistance(const Point2d& a, const Point2d& b) { return a.distanceTo(b); }

double pointDistanceSquared(const Point2d& a, const Point2d& b) { return a.squaredDistanceTo(b); }

Point2d& translate(Point2d& p, double dx, double dy)
{
    p.x += dx;
    p.y += dy;
    return p;
}

Point2d& scale(Point2d& p, double sx, double sy)
{
    p.x *= sx;
    p.y *= sy;
    return p;
}

Point2d& rotate(Point2d& p, const Point2d& centre, double angle)
{
    if (p == centre)
        return p;
    const double r = p.distanceTo(centre);
    const double theta = std::atan2(p.y - centre.y, p.x - centre.x) + angle;
    p.x = centre.x + r * std::cos(theta);
    p.y = centre.y + r * std::sin(theta);
    return p;
}

Point2d& flip(Point2d& p, double c, Axis axis)
{
    if (axis == AxisX)
        p.x = c - (p.x - c);
    else
        p.y = c - (p.y - c);
    return p;
}

double slopeAngle(const Vector2d& v)
{
    const double m = v.magnitude();
    if (!(m > 0))
        return 0.0;
    const double a = std::acos(v.x / m);
    // acos ignores the sign of y, so positive y takes the other half turn: (0, 1) gives 2pi - pi/2
    // = 3pi/2.
    return v.y > 0 ? 2 * M_PI - a : a;
}

double slopeAngle(const Point2d& a, const Point2d& b) { return slopeAngle(b - a); }

bool findCenter(const Point2d& p1, const Point2d& p2, const Point2d& p3, Point2d* out)
{
    const double g = 2 * (p3.x - p1.x);
    const double h = 2 * (p3.y - p2.y);
    const double l = 2 * (p3.y - p1.y);
    const double m = 2 * (p3.x - p2.x);
    // Equal distances to p3 and p1, and to p3 and p2, give g*x + l*y = A and m*x + h*y = B, with
    // determinant o. For (0, 0), (2, 0), (0, 2): o = 16, A = 4, B = 0, centre (1, 1).
    const double o = g * h - l * m;
    if (!out)
        return o != 0.0;
    if (o == 0.0) {
        out->x = out->y = std::nan("");
        return false;
    }
    const double A = -(p1.x * p1.x + p1.y * p1.y - p3.x * p3.x - p3.y * p3.y);
    const double B = -(p2.x * p2.x + p2.y * p2.y - p3.x * p3.x - p3.y * p3.y);
    out->x = (h * A - l * B) / o;
    out->y = (B * g - m * A) / o;
    return true;
}

double rnd(double x, int n)
{
    // n has to be 0 to 9 for the power to fit the int and not truncate to 0. -1.25 with n = 1
    // becomes -12.5, -13.0, then -1.3.
    const double f = double(int32_t(std::pow(10.0, n)));
    double v = f * x;
    v += v >= 0 ? 0.5 : -0.5;
    // Truncation to a 32-bit int as the stored sizes expect; clamp first so
    // the conversion stays defined for values out of its range.
    if (!(v > double(INT_MIN)) || !(v < double(INT_MAX)))
        v = v > 0 ? double(INT_MAX) : double(INT_MIN);
    return double(int32_t(v)) / f;
}

Point3d closestPoint(const Line3d& segment, const Point3d& p)
{
    const double len2 = segment.direction.dot(segment.direction);
    // A segment of no length is its start point.
    if (len2 == 0.0)
        return segment.point;
    const Vector3d v(segment.point, p);
    const Vector3d u = segment.direction.normalized();
    const double a = u.dot(v);
    if (a <= 0)
        return segment.point;
    // a is positive here, so comparing squares is enough and saves the root.
    if (a * a < len2)
        return segment.point + u * a;
    return segment.endPoint();
}

namespace {

struct Span
{
    Point3d from;
    Point3d to;
    double len2() const { return from.squaredDistanceTo(to); }
};

// Keeps the first candidate; a later one replaces it only when shorter.
Span shortest(std::initializer_list<Span> spans)
{
    // The list must not be empty.
    Span best = *spans.begin();
    for (const Span& s : spans)
        if (s.len2() < best.len2())
            best = s;
    return best;
}

} // namespace

Line3d shortestSpan(const Line3d& l1, const Line3d& l2)
{
    const Point3d a1 = l1.point, b1 = l1.endPoint();
    const Point3d a2 = l2.point, b2 = l2.endPoint();
    const Vector3d n = l1.direction.crossProduct(l2.direction);
    Span span;
    if (n.magnitude() != 0.0) {
        // n is perpendicular to both lines, so each plane holds its own line and the direction of
        // the common perpendicular. Where the other segment crosses it is that perpendicular's
        // foot.
        const Plane3d p1(a1, b1, b1 + n);
        const Plane3d p2(a2, b2, b2 + n);
        Point3d q1, q2;
        if (p2.hasIntersection(l1, &q1)) {
            if (!p1.hasIntersection(l2, &q2))
                q2 = q1.squaredDistanceTo(b2) > q1.squaredDistanceTo(a2) ? a2 : b2;
            span = {q1, q2};
        } else if (p1.hasIntersection(l2, &q2)) {
            q1 = q2.squaredDistanceTo(b1) > q2.squaredDistanceTo(a1) ? a1 : b1;
            span = {q1, q2};
        } else {
            span = shortest({{a1, a2}, {a1, b2}, {b1, b2}, {b1, a2}});
        }
    } else {
        // Parallel lines or a segment of no length: no plane can be built, so each end is paired
        // with its nearest point on the other segment.
        span = shortest({{a2, closestPoint(l1, a2)},
                         {b2, closestPoint(l1, b2)},
                         {a1, closestPoint(l2, a1)},
                         {b1, closestPoint(l2, b1)}});
    }
    return Line3d(span.from, span.to);
}

} // namespace QelMath
