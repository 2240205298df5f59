/*
 * Solves, measures and cuts cubic curves. cubicRoots and cubicRange work on one coordinate at a
 * time, given as four plain control values: the first solves the polynomial, the second evaluates
 * the curve where its derivative vanishes. The BezierUtil methods copy a Bezier's points into a
 * local array and hand it to the shared templates; only the splits write points back.
 */
#include "foundation/math/BezierUtil.h"

#include <algorithm>
#include <cmath>

namespace QelMath {

std::complex<double> cubeRoot(std::complex<double> z)
{
    // The principal power would turn -8 into 1 + 1.732i instead of -2. cubicRoots needs u * v to
    // equal -Q, which holds for real radicands only with the real root.
    if (z.imag() == 0.0 && z.real() < 0.0)
        return std::complex<double>(-std::pow(-z.real(), 1.0 / 3.0), 0.0);
    return std::pow(z, 1.0 / 3.0);
}

namespace {

// Zero lies outside the range, so a 0 left in a slot can mean "no crossing"; NaN fails both tests
// too.
bool accepted(double t) { return t > 1e-6 && t < 0.999999; }

} // namespace

bool cubicRoots(double p0, double p1, double p2, double p3, double value, double* roots)
{
    const double a3 = -p0 + 3 * p1 - 3 * p2 + p3;
    const double a2 = 3 * p0 - 6 * p1 + 3 * p2;
    const double a1 = -3 * p0 + 3 * p1;
    const double a0 = p0 - value;
    roots[0] = roots[1] = roots[2] = 0.0;
    bool found = false;
    auto offer = [&](int slot, double t) {
        if (accepted(t)) {
            roots[slot] = t;
            found = true;
        }
    };

    // A negligible cubic term is dropped because the code below divides by a3. What remains is a
    // quadratic, a line or a constant, and a constant reports no crossing.
    if (std::fabs(a3) <= 1e-6) {
        if (std::fabs(a2) > 1e-6) {
            const double d = a1 * a1 - 4 * a2 * a0;
            if (d < 0)
                return false;
            offer(0, (std::sqrt(d) - a1) / (2 * a2));
            offer(1, (-a1 - std::sqrt(d)) / (2 * a2));
        } else if (std::fabs(a1) > 1e-6) {
            offer(0, -a0 / a1);
        }
        return found;
    }

    // Cardano's formula in complex arithmetic.
    typedef std::complex<double> C;
    const double A = a2 / a3, B = a1 / a3, Cc = a0 / a3;
    // With t = y - A/3 the equation becomes y^3 + 3Qy + 2R = 0. Control values 0, 0, 1, 1 and
    // value 0.5 give A = -1.5, R = 0, Q = -0.25 and D = -1/64; the loop then yields 1.366, -0.366
    // and 0.5, and only 0.5 is accepted, in slot 2.
    const double R = Cc / 2 + A * A * A / 27 - A * B / 6;
    const double Q = B / 3 - A * A / 9;
    const C D(R * R + Q * Q * Q, 0.0);
    const C s = std::sqrt(D);
    const C u = cubeRoot(-R + s);
    const C v = cubeRoot(-R - s);
    const C omega(-0.5, std::sqrt(3.0) / 2);
    C wk(1.0, 0.0);
    for (int k = 0; k < 3; ++k) {
        const C y = wk * u + wk * wk * v;
        if (std::fabs(y.imag()) < 1e-6)
            offer(k, y.real() - A / 3);
        wk *= omega;
    }
    return found;
}

void cubicRange(double p0, double p1, double p2, double p3, double* lo, double* hi)
{
    auto at = [&](double t) {
        const double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    };
    auto clamp01 = [](double t) { return std::clamp(t, 0.0, 1.0); };
    const double A = -3 * p0 + 9 * p1 - 9 * p2 + 3 * p3;
    const double B = 6 * p0 - 12 * p1 + 6 * p2;
    const double Cc = -3 * p0 + 3 * p1;
    const double D = B * B - 4 * A * Cc;
    double l, h;
    if (D < 0) {
        l = h = p0;
    } else if (std::fabs(A) > 1e-6) {
        // A stationary point outside [0, 1] is clamped to an end, whose value belongs to the range
        // anyway.
        const double x1 = at(clamp01((std::sqrt(D) - B) / (2 * A)));
        const double x2 = at(clamp01((-B - std::sqrt(D)) / (2 * A)));
        l = std::min(x1, x2);
        h = std::max(x1, x2);
    } else {
        // The derivative is linear or constant here: 0, 1, 1, 0 gives B = -6 and Cc = 3, so t =
        // 0.5 and the maximum is 0.75.
        l = h = at(clamp01(std::fabs(B) > 1e-6 ? -Cc / B : 0.0));
    }
    *lo = std::min({l, p0, p3});
    *hi = std::max({h, p0, p3});
}

void BezierUtil::controlPoints(const Bezier* b, Point2d* c)
{
    c[0] = b->startPt();
    c[1] = b->control1;
    c[2] = b->control2;
    c[3] = b->endPt();
}

void BezierUtil::setControlPoints(Bezier* b, const Point2d* c)
{
    b->setStartPt(c[0]);
    b->control1 = c[1];
    b->control2 = c[2];
    b->setEndPt(c[3]);
}

Point2d BezierUtil::eval(Bezier* b, double t)
{
    Point2d c[4];
    controlPoints(b, c);
    return cubicEval(c, t);
}

void BezierUtil::splitBezier(Bezier* first, Bezier* second, double t)
{
    Point2d c[4], a[4], s[4];
    controlPoints(first, c);
    cubicSplit(c, t, a, s);
    setControlPoints(first, a);
    setControlPoints(second, s);
}

bool BezierUtil::findIntersection(Axis axis, double value, Bezier* b, double* roots)
{
    Point2d c[4];
    controlPoints(b, c);
    return cubicAxisRoots(axis == X ? 0 : 1, value, c, roots);
}

bool BezierUtil::splitBezier(Point2d p, Bezier* first, Bezier* second, double tolerance)
{
    Point2d c[4];
    controlPoints(first, c);
    double t = 0;
    if (!cubicParameterAt(p, c, tolerance, true, &t))
        return false;
    // t may be 0 when p is near the start: first then collapses to that point and second receives
    // the whole curve.
    splitBezier(first, second, t);
    return true;
}

Rect2d BezierUtil::bezierBoundingBox(Bezier* b)
{
    Point2d c[4];
    controlPoints(b, c);
    double minX, minY, maxX, maxY;
    cubicBounds(c, &minX, &minY, &maxX, &maxY);
    Rect2d r;
    r.setCoords(minX, maxY, maxX, minY);
    return r;
}

} // namespace QelMath
