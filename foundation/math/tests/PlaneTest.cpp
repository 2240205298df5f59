/*
 * Checks plane, segment, angle, circle-centre, point and rectangle routines against small
 * hand-worked cases, with much of the weight on degenerate input: collinear points, segments of no
 * length, parallel lines, ties. Larger groups of cases sit in local tables that a loop feeds to
 * the routine under test. Results that must be exact or left alone are compared with EXPECT_EQ,
 * rounded ones within 1e-12. The tests hold no common state, so their order does not matter.
 */
#include "foundation/math/DoublePoint.h"
#include "foundation/math/DoubleRect.h"
#include "foundation/math/Plane.h"

#include "foundation/math/tests/GeometryExpect.h"

#include <gtest/gtest.h>
#include <cmath>

using geomtest::expectNear;

typedef Point3d<double> P3;
// Here a Vector3d is a segment given by six coordinates, start then end, not a direction.
typedef Vector3d<double> Seg;

TEST(Plane, ConstructionAndSegmentCrossings)
{
    const Plane3d pl(P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0));
    EXPECT_EQ(pl.a, 0);
    EXPECT_EQ(pl.b, 0);
    EXPECT_EQ(pl.c, 1);
    EXPECT_EQ(pl.d, 0);
    EXPECT_EQ(pl.p2, P3(1, 0, 0));

    // Normal and offset are both divided by the normal's length 2, so -4 becomes -2 and the plane
    // is z = 2.
    const Plane3d scaled(0, 0, 2, -4);
    EXPECT_EQ(scaled.c, 1);
    EXPECT_EQ(scaled.d, -2);
    // A zero normal cannot be scaled to unit length; the offset 5 is dropped, which gives the same
    // all-zero plane as collinear points do.
    const Plane3d none(0, 0, 0, 5);
    EXPECT_EQ(none.d, 0);
    const Plane3d collinear(P3(0, 0, 0), P3(1, 1, 1), P3(2, 2, 2));
    EXPECT_EQ(collinear.c, 0);
    EXPECT_EQ(collinear.d, 0);

    struct Case { Seg s; bool hit; P3 at; } cases[] = {
        {Seg(0, 0, -1, 0, 0, 1), true, {0, 0, 0}},
        {Seg(0, 0, 1, 0, 0, 2), false, {}},
        {Seg(3, 3, 1, 3, 3, 0), true, {3, 3, 0}},  // an end on the plane
        {Seg(1, 1, 0, 5, 1, 0), true, {1, 1, 0}},  // in the plane
        {Seg(2, 2, 0, 2, 2, 0), true, {2, 2, 0}},  // no length, on the plane
        {Seg(-1, 0, -1, 3, 0, 3), true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        P3 out(9, 9, 9);
        EXPECT_EQ(planeIntersect(c.s, pl, &out), c.hit);
        // The answer may not depend on whether the caller wants the crossing point.
        EXPECT_EQ(planeIntersect(c.s, pl, nullptr), c.hit);
        if (c.hit)
            expectNear(out, c.at);
    }
    // A degenerate plane is reached by every segment, at its start.
    P3 out;
    // With all coefficients 0 the plane equation holds at every point, so this is the same case as
    // a segment lying in the plane.
    EXPECT_TRUE(planeIntersect(Seg(1, 2, 3, 4, 5, 6), collinear, &out));
    EXPECT_EQ(out, P3(1, 2, 3));
}

TEST(Plane, ClosestPointAndShortestSpan)
{
    const Seg s(0, 0, 0, 10, 0, 0);
    struct Case { P3 p, r; } cases[] = {{{-5, 3, 0}, {0, 0, 0}}, {{15, 3, 0}, {10, 0, 0}}, {{4, 3, 0}, {4, 0, 0}}};
    for (const Case& c : cases)
        expectNear(closestPoint(s, c.p), c.r);
    EXPECT_EQ(closestPoint(Seg(1, 1, 1, 1, 1, 1), P3(5, 5, 5)), P3(1, 1, 1));

    // Spans run from the first segment to the second, for parallel segments and those of no length
    // too. In the first tie A1 B2 and B1 B2 both have squared length 14, so a later pair may
    // replace an earlier one just when it is strictly shorter.
    struct Span { Seg a, b; P3 from, to; } spans[] = {
        {Seg(-1, 0, 0, 1, 0, 0), Seg(0, -1, 1, 0, 1, 1), {0, 0, 0}, {0, 0, 1}},
        {Seg(0, 0, 0, 1, 0, 0), Seg(0, 1, 0, 1, 1, 0), {0, 0, 0}, {0, 1, 0}},
        // Only the first segment reaches the second's plane.
        {Seg(-1, 0, 0, 1, 0, 0), Seg(0, 2, 1, 0, 5, 1), {0, 0, 0}, {0, 2, 1}},
        // Neither: the nearest end pair.
        {Seg(0, 0, 0, 1, 0, 0), Seg(3, 1, 1, 3, 2, 1), {1, 0, 0}, {3, 1, 1}},
        // A segment of no length.
        {Seg(0, 0, 0, 4, 0, 0), Seg(2, 5, 0, 2, 5, 0), {2, 0, 0}, {2, 5, 0}},
        // Neither reaches the other's plane and two end pairs are equally
        // short: the first in order (A1 A2, A1 B2, B1 A2, B1 B2) stays.
        {Seg(1, 3, 0, 3, 2, 1), Seg(-1, -1, -3, 2, 0, -2), {1, 3, 0}, {2, 0, -2}},
        {Seg(-3, 1, 2, -3, 3, 2), Seg(-2, 2, 3, -1, -3, 3), {-3, 1, 2}, {-2, 2, 3}},
        {Seg(-3, 2, 0, 1, -2, 1), Seg(0, 3, -1, 2, 1, 0), {-3, 2, 0}, {0, 3, -1}},
        {Seg(-3, -3, 2, 0, 2, 1), Seg(1, -1, -3, 3, 3, -3), {0, 2, 1}, {1, -1, -3}},
    };
    for (const Span& c : spans) {
        const Seg r = shortestSpan(c.a, c.b);
        expectNear(r.start, c.from);
        expectNear(r.end, c.to);
    }
}

TEST(Plane, AnglesCentresAndLineCrossings)
{
    // Angles grow towards negative y, so (0, 1) gives 3π/2 and not π/2; coincident points give 0.
    struct A { double x2, y2, angle; } angles[] = {{0, 1, 3 * M_PI / 2}, {0, -1, M_PI / 2}, {0, 0, 0}, {-1, 0, M_PI}, {1, 0, 0}};
    for (const A& a : angles)
        EXPECT_NEAR(calcAngle(0, 0, a.x2, a.y2), a.angle, 1e-12);

    // Every branch of the elimination.
    struct C { double p[6]; bool ok; double cx, cy; } centres[] = {
        {{0, 0, 2, 0, 0, 2}, true, 1, 1},     // g = 0
        {{0, 0, 0, 2, 2, 0}, true, 1, 1},     // h = 0
        {{0, 0, 2, 0, 2, 2}, true, 1, 1},     // l = 0
        {{0, 0, 4, 2, 3, 3}, true, 2, 1},     // general
        {{0, 0, 2, 2, 3, 1}, true, 1.5, 0.5}, // general
        {{0, 0, 2, 1, 1, 1}, true, 1.5, -0.5}, // m = 0
        {{0, 0, 1, 1, 2, 2}, false, 0, 0},    // collinear
        {{0, 0, 0, 1, 0, 2}, false, 0, 0},    // collinear, vertical
        {{0, 0, 2, 0, 0, 0}, false, 0, 0},    // first and third coincide
    };
    for (const C& c : centres) {
        // The 99 shows whether a failed call wrote to its output: collinear points must leave it
        // alone.
        double cx = 99, cy = 99;
        EXPECT_EQ(findCenter(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], &cx, &cy), c.ok);
        if (c.ok) {
            EXPECT_NEAR(cx, c.cx, 1e-12);
            EXPECT_NEAR(cy, c.cy, 1e-12);
        } else {
            EXPECT_EQ(cx, 99);
        }
    }
    EXPECT_TRUE(findCenter(0, 0, 2, 0, 0, 2, nullptr, nullptr));

    double ix = 0, iy = 0;
    // The lines are unbounded: (5, 0) lies outside both pairs of points. Parallel lines, and a
    // pair that coincides and so has no direction, are refused below.
    EXPECT_TRUE(findIntersection(0, 0, 1, 0, 5, 1, 5, 2, &ix, &iy));
    EXPECT_NEAR(ix, 5, 1e-12);
    EXPECT_NEAR(iy, 0, 1e-12);
    EXPECT_FALSE(findIntersection(0, 0, 1, 0, 0, 1, 1, 1, &ix, &iy));
    EXPECT_FALSE(findIntersection(0, 0, 0, 0, 0, 1, 1, 1, &ix, &iy));
}

TEST(DoublePoint, Transforms)
{
    DoublePoint p(3, 4);
    p.rotate(DoublePoint(0, 0), M_PI / 2);
    EXPECT_NEAR(p.x, -4, 1e-12);
    EXPECT_NEAR(p.y, 3, 1e-12);
    DoublePoint c(1, 1);
    // The centre is 5e-7 away, and a turn of one radian would shift x by about 2.3e-7. The exact 1
    // shows that a point this close to the centre is not moved.
    c.rotate(DoublePoint(1 + 5e-7, 1), 1.0);
    EXPECT_EQ(c.x, 1);
    // The axis names the coordinate that changes: x becomes 2 * 1 - 3 = -1.
    EXPECT_EQ(DoublePoint(3, 0).flip(1, DoublePoint::AxisX).x, -1);
    EXPECT_EQ(DoublePoint(0, 3).flip(1, DoublePoint::AxisY).y, -1);
    EXPECT_EQ(DoublePoint(2, 3).scale(2, -1).y, -3);
    EXPECT_DOUBLE_EQ(DoublePoint(0, 0).distanceTo(DoublePoint(3, 4)), 5);
}

TEST(DoubleRect, CornersUnionsAndOverlap)
{
    DoubleRect r(DoublePoint(5, 1), DoublePoint(1, 4));
    EXPECT_EQ(r._left, 1);
    EXPECT_EQ(r._top, 1);
    EXPECT_EQ(r._right, 5);
    EXPECT_EQ(r._bottom, 4);
    r.unionRect(DoublePoint(-1, 6));
    EXPECT_EQ(r._left, -1);
    EXPECT_EQ(r._bottom, 6);
    // A default rectangle is not empty for a union: it holds the origin, so left stays 0 instead
    // of becoming 2.
    DoubleRect z;
    z.unionRect(DoubleRect(DoublePoint(2, 2), DoublePoint(3, 3)));
    EXPECT_EQ(z._left, 0);
    EXPECT_EQ(z._right, 3);

    const DoubleRect a(DoublePoint(0, 0), DoublePoint(1, 1));
    EXPECT_TRUE(a.intersects(DoubleRect(DoublePoint(1, 0), DoublePoint(2, 1)))); // shared edge
    EXPECT_FALSE(a.intersects(DoubleRect(DoublePoint(1.1, 0), DoublePoint(2, 1))));
    // The width comes from the span 10.4 - 0.5 = 9.9, rounded to 10; subtracting the rounded edges
    // would give 9. The next case shows the rounding is add 0.5, then truncate: -1.7 gives -1.2
    // and so -1, where the nearest integer is -2.
    EXPECT_EQ(DoubleRect(DoublePoint(0.5, 1.4), DoublePoint(10.4, 2.6)).qRect(), QRect(1, 1, 10, 1));
    EXPECT_EQ(DoubleRect(DoublePoint(-1.7, 0), DoublePoint(0, 0)).qRect().x(), -1); // truncation
}
