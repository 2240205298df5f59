/*
 * Intersects and measures planes, segments, lines and circles. Plane3d keeps a normal and an
 * offset; planeIntersect reads them as signed distances, and shortestSpan builds two planes to
 * locate the points it joins, falling back on closestPoint for parallel segments. The remaining
 * functions are independent plane geometry on bare coordinates.
 */
#include "foundation/math/Plane.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

typedef Point3d<double> P3;

Plane3d::Plane3d(const P3& q1, const P3& q2, const P3& q3) { set(q1, q2, q3); }

Plane3d::Plane3d(double a_, double b_, double c_, double d_) { set(a_, b_, c_, d_); }

void Plane3d::set(const P3& q1, const P3& q2, const P3& q3)
{
    p1 = q1;
    p2 = q2;
    p3 = q3;
    const P3 n = normalize(crossProduct(q2 - q1, q3 - q1));
    a = n.x;
    b = n.y;
    c = n.z;
    d = -dot(n, q1);
}

void Plane3d::set(double a_, double b_, double c_, double d_)
{
    // Dividing d by the same length keeps the plane in place: 0, 0, 2, -6 becomes 0, 0, 1, -3,
    // still z = 3. p1 to p3 are not touched here.
    const double len = std::sqrt(a_ * a_ + b_ * b_ + c_ * c_);
    if (len != 0) {
        a = a_ / len;
        b = b_ / len;
        c = c_ / len;
        d = d_ / len;
    } else {
        a = b = c = d = 0;
    }
}

bool planeIntersect(const Vector3d<double>& s, const Plane3d& pl, P3* out)
{
    const P3 n(pl.a, pl.b, pl.c);
    const double fa = dot(n, s.start) + pl.d;
    const double fb = dot(n, s.end) + pl.d;
    // Only ends strictly on the same side miss, so a segment that touches the plane or lies in it
    // counts as a hit.
    if ((fa < 0 && fb < 0) || (fa > 0 && fb > 0))
        return false;
    if (!out)
        return true;
    // A segment of no length has no direction: k is 0 and its start answers.
    const P3 dir = normalize(s.end - s.start);
    // k is how fast the distance falls along dir. From fa = 2 straight towards the plane k is 1,
    // so the hit lies 2 units from the start.
    const double k = -dot(n, dir);
    *out = k != 0 ? s.start + dir * (fa / k) : s.start;
    return true;
}

P3 closestPoint(const Vector3d<double>& s, const P3& p)
{
    const P3 dir = normalize(s.end - s.start);
    const double t = dot(p - s.start, dir);
    // This test must precede the squared comparison below, which loses the sign of t.
    if (t <= 0)
        return s.start;
    if (sqrDistance(s.start, s.end) <= t * t)
        return s.end;
    return s.start + dir * t;
}

namespace {

Vector3d<double> shortestOf(std::initializer_list<Vector3d<double>> pairs)
{
    Vector3d<double> best = *pairs.begin();
    for (const Vector3d<double>& v : pairs)
        if (sqrMagnitude(v) < sqrMagnitude(best))
            best = v;
    return best;
}

} // namespace

Vector3d<double> shortestSpan(const Vector3d<double>& s1, const Vector3d<double>& s2)
{
    const P3 &a1 = s1.start, &b1 = s1.end, &a2 = s2.start, &b2 = s2.end;
    const P3 n = crossProduct(b1 - a1, b2 - a2);
    // Parallel or zero-length segments have no common normal, but some closest pair then includes
    // an end of one of them, so four candidates suffice.
    if (n == P3()) {
        return shortestOf({{closestPoint(s1, a2), a2},
                           {closestPoint(s1, b2), b2},
                           {a1, closestPoint(s2, a1)},
                           {b1, closestPoint(s2, b1)}});
    }
    // Each plane contains one segment and the common normal n, so when both segments hit, r1 and
    // r2 are the feet of the common perpendicular.
    const Plane3d plane1(a1, b1, a1 + n);
    const Plane3d plane2(a2, b2, a2 + n);
    P3 r1, r2;
    const bool hit1 = planeIntersect(s1, plane2, &r1);
    const bool hit2 = planeIntersect(s2, plane1, &r2);
    if (hit1 && hit2)
        return Vector3d<double>(r1, r2);
    if (hit1)
        return Vector3d<double>(r1, sqrDistance(r1, a2) < sqrDistance(r1, b2) ? a2 : b2);
    if (hit2)
        return Vector3d<double>(sqrDistance(r2, a1) < sqrDistance(r2, b1) ? a1 : b1, r2);
    return shortestOf({{a1, a2}, {a1, b2}, {b1, a2}, {b1, b2}});
}

double calcAngle(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0)
        return 0;
    const double a = std::acos(dx / len);
    // acos cannot tell up from down. Larger y counts as below, so (0, 0) to (0, 1) gives 3π/2.
    return y2 > y1 ? 2 * M_PI - a : a;
}

bool findCenter(double x1, double y1, double x2, double y2, double x3, double y3, double* cx, double* cy)
{
    // Equating the squared distances to the third point and to each other point leaves two linear
    // equations, gx + hy + e1 = 0 and lx + my + e2 = 0. The branches avoid dividing by a zero
    // coefficient. For (0, 0), (4, 0), (4, 2), l is 0, so y = 1 and then x = 2.
    const double g = 2 * (x3 - x1), h = 2 * (y3 - y1);
    const double l = 2 * (x3 - x2), m = 2 * (y3 - y2);
    const double e1 = x1 * x1 + y1 * y1 - x3 * x3 - y3 * y3;
    const double e2 = x2 * x2 + y2 * y2 - x3 * x3 - y3 * y3;
    double x, y;
    if (g == 0) {
        if (l == 0)
            return false;
        y = -e1 / h;
        x = -(m * y + e2) / l;
    } else if (h == 0) {
        if (m == 0)
            return false;
        x = -e1 / g;
        y = -(l * x + e2) / m;
    } else if (l == 0) {
        y = -e2 / m;
        x = -(h * y + e1) / g;
    } else if (m != 0) {
        const double mm = h - m * g / l;
        if (mm == 0)
            return false;
        y = -(e1 - e2 * g / l) / mm;
        x = -(h * y + e1) / g;
    } else {
        x = -e2 / l;
        y = -(g * x + e1) / h;
    }
    // Coinciding points can slip past the pivots above as 0/0.
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    if (cx)
        *cx = x;
    if (cy)
        *cy = y;
    return true;
}

bool findIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                      double* ix, double* iy)
{
    if ((x1 == x2 && y1 == y2) || (x3 == x4 && y3 == y4))
        return false;
    const double len = std::hypot(x2 - x1, y2 - y1);
    const double ux = (x2 - x1) / len, uy = (y2 - y1) / len;
    // s is the signed distance from the first line and q the position along it. For (0, 0)-(4, 0)
    // and (1, 1)-(3, -1), s runs from 1 to -1 and q from 1 to 3, so s = 0 at q = 2. Nothing limits
    // q, so crossings beyond the given points count; equal s means parallel lines.
    const double s3 = (y3 - y1) * ux - (x3 - x1) * uy;
    const double s4 = (y4 - y1) * ux - (x4 - x1) * uy;
    const double q3 = (x3 - x1) * ux + (y3 - y1) * uy;
    const double q4 = (x4 - x1) * ux + (y4 - y1) * uy;
    if (s3 == s4)
        return false;
    const double q = q4 + (q3 - q4) * s4 / (s4 - s3);
    *ix = x1 + q * ux;
    *iy = y1 + q * uy;
    return true;
}
