#pragma once
// Operations on one cubic Bezier: evaluation, splitting, crossings with an
// axis-parallel line, the split where the curve passes a point, and the
// tight bounding box.
//
// The cubic* functions work on any array of four control points whose type
// has public x and y members (QelMath::Point2d, DoublePoint, Point3d<double>;
// other members are copied from the first point), so that every cubic span
// user shares one implementation. BezierUtil applies them to QelMath::Bezier.
#include "foundation/math/Rect.h"
#include "foundation/math/Segment.h"

#include <complex>

namespace QelMath {

// For a real negative z the real cube root; otherwise the principal power
// z^(1/3).
std::complex<double> cubeRoot(std::complex<double> z);

// The parameters in (1e-6, 0.999999) where the cubic coordinate with the
// control values c0..c3 equals value. roots holds three cand, cleared to
// 0 first; a slot whose candidate is not accepted keeps 0. True when at
// least one parameter was accepted.
bool cubicRoots(double c0, double c1, double c2, double c3, double value, double* roots);

// The range [lo, hi] that the cubic coordinate with control values c0..c3
// covers for t in [0, 1].
void cubicRange(double c0, double c1, double c2, double c3, double* lo, double* hi);

template <typename P>
P cubicEval(const P* c, double t)
{
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    P r = c[0];
    r.x = b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x;
    r.y = b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y;
    return r;
}

// De Casteljau: first receives [0, t], second [t, 1]. Either may be c.
template <typename P>
void cubicSplit(const P* c, double t, P* first, P* second)
{
    const double u = 1 - t;
    auto lerp = [u, t](const P& a, const P& b) {
        P r = a;
        r.x = u * a.x + t * b.x;
        r.y = u * a.y + t * b.y;
        return r;
    };
    const P p0 = c[0], p3 = c[3];
    const P m01 = lerp(c[0], c[1]), m12 = lerp(c[1], c[2]), m23 = lerp(c[2], c[3]);
    const P a = lerp(m01, m12), b = lerp(m12, m23);
    const P s = lerp(a, b);
    first[0] = p0;
    first[1] = m01;
    first[2] = a;
    first[3] = s;
    second[0] = s;
    second[1] = b;
    second[2] = m23;
    second[3] = p3;
}

// Crossings with x = value (axis 0) or y = value (axis 1), as cubicRoots.
template <typename P>
bool cubicAxisRoots(int axis, double value, const P* c, double* roots)
{
    if (axis == 0)
        return cubicRoots(c[0].x, c[1].x, c[2].x, c[3].x, value, roots);
    return cubicRoots(c[0].y, c[1].y, c[2].y, c[3].y, value, roots);
}

// The parameter at which to cut the curve where it passes p: the crossings
// with x = p.x, or only when there are none those with y = p.y, tried in
// slot order; the first whose point lies within tolerance of p. With
// emptySlots, cand that hold no crossing take part as t = 0 (the start
// point). False when no crossing exists or none is near enough.
template <typename P>
bool cubicParameterAt(const P& p, const P* c, double tolerance, bool emptySlots, double* t)
{
    double cand[6] = {0, 0, 0, 0, 0, 0};
    bool filled[6] = {false, false, false, false, false, false};
    int from = 0;
    if (!cubicAxisRoots(0, p.x, c, cand)) {
        from = 3;
        if (!cubicAxisRoots(1, p.y, c, cand + 3))
            return false;
    }
    for (int i = from; i < from + 3; ++i)
        filled[i] = cand[i] != 0.0;
    for (int i = 0; i < 6; ++i) {
        if (!emptySlots && !filled[i])
            continue;
        const P q = cubicEval(c, cand[i]);
        const double dx = q.x - p.x, dy = q.y - p.y;
        if (std::sqrt(dx * dx + dy * dy) < tolerance) {
            *t = cand[i];
            return true;
        }
    }
    return false;
}

// The tight box: smallest and largest x and y.
template <typename P>
void cubicBounds(const P* c, double* minX, double* minY, double* maxX, double* maxY)
{
    cubicRange(c[0].x, c[1].x, c[2].x, c[3].x, minX, maxX);
    cubicRange(c[0].y, c[1].y, c[2].y, c[3].y, minY, maxY);
}

class BezierUtil
{
public:
    enum Axis { X = 0, Y = 1 };

    static Point2d eval(Bezier* b, double t);
    // first keeps [0, t]; second receives [t, 1] (its tag and kind stay).
    static void splitBezier(Bezier* first, Bezier* second, double t);
    // roots holds three cand.
    static bool findIntersection(Axis axis, double value, Bezier* b, double* roots);
    // Splits first where it passes p (see cubicParameterAt; the cand
    // without a crossing stand for the start point).
    static bool splitBezier(Point2d p, Bezier* first, Bezier* second, double tolerance);
    // left and right are the smallest and largest x; top is the largest y
    // and bottom the smallest.
    static Rect2d bezierBoundingBox(Bezier* b);
    static std::complex<double> cubeRoot(std::complex<double> z) { return QelMath::cubeRoot(z); }

    // The four control points of b, its ends read through startPt/endPt.
    static void controlPoints(const Bezier* b, Point2d* c);
    static void setControlPoints(Bezier* b, const Point2d* c);
};

} // namespace QelMath
