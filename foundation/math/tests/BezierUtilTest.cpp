/*
 * Checks evaluation, splitting, axis crossings, bounding boxes and the complex cube root of the
 * Bezier helpers against values worked out by hand. Most cases use one arch-shaped curve whose
 * coordinates reduce to short polynomials, so the expected numbers can be derived on paper.
 * Crossings come back in three slots where 0 means empty, and the tests of splitting at a point
 * build on that convention.
 */
#include "foundation/math/BezierUtil.h"

#include "foundation/math/tests/GeometryExpect.h"

#include <gtest/gtest.h>
#include <cmath>

using geomtest::expectNear;

using namespace QelMath;

namespace {

// Its coordinates are x = 3t^2 - 2t^3 and y = 3t(1 - t), with the peak (0.5, 0.75) at t = 0.5.
Bezier arch() { return Bezier(Point2d(0, 0), Point2d(0, 1), Point2d(1, 1), Point2d(1, 0)); }

} // namespace

TEST(BezierUtil, EvalAtEndsIsExact)
{
    Bezier b(Point2d(0.1, 0.7), Point2d(3, 9), Point2d(-4, 2), Point2d(5.3, -1.9));
    EXPECT_EQ(BezierUtil::eval(&b, 0), b.start);
    EXPECT_EQ(BezierUtil::eval(&b, 1), b.end);
    Bezier a = arch();
    EXPECT_EQ(BezierUtil::eval(&a, 0.5), Point2d(0.5, 0.75));
}

TEST(BezierUtil, SplitAtParameter)
{
    Bezier first = arch();
    first.tag = 5;
    // Filled with unrelated points, so the checks below show that the split overwrites all four of
    // them. The tag is not geometry and must survive in both curves.
    Bezier second(Point2d(9, 9), Point2d(9, 9));
    second.tag = 7;
    BezierUtil::splitBezier(&first, &second, 0.5);
    // Repeated halving gives these points: (0, 0.5), (0.5, 1), (1, 0.5), then (0.25, 0.75), (0.75,
    // 0.75), and last the joint (0.5, 0.75).
    expectNear(first.start, {0, 0});
    expectNear(first.control1, {0, 0.5});
    expectNear(first.control2, {0.25, 0.75});
    expectNear(first.end, {0.5, 0.75});
    expectNear(second.start, {0.5, 0.75});
    expectNear(second.control1, {0.75, 0.75});
    expectNear(second.control2, {1, 0.5});
    expectNear(second.end, {1, 0});
    EXPECT_EQ(first.tag, 5);
    EXPECT_EQ(second.tag, 7);
}

TEST(BezierUtil, AxisCrossings)
{
    // Solutions of 3t(1 - t) = 0.5, about 0.211 and 0.789. For x = 0.5 the cubic's other two
    // roots, about -0.366 and 1.366, lie outside the curve and leave their slots at 0.
    const double lo = (3 - std::sqrt(3.0)) / 6, hi = (3 + std::sqrt(3.0)) / 6;
    struct Case {
        Bezier b;
        BezierUtil::Axis axis;
        double value;
        bool found;
        double roots[3];
    } cases[] = {
        {arch(), BezierUtil::X, 0.5, true, {0, 0, 0.5}},       // cubic: third slot
        {arch(), BezierUtil::Y, 0.5, true, {lo, hi, 0}},       // quadratic
        {arch(), BezierUtil::Y, 0.0, false, {0, 0, 0}},        // only the ends
        {arch(), BezierUtil::Y, 2.0, false, {0, 0, 0}},        // never reached
        {Bezier(Point2d(0, 0), Point2d(1, 0), Point2d(2, 0), Point2d(3, 0)), BezierUtil::X, 1.5, true, {0.5, 0, 0}},
        {Bezier(Point2d(0, 0), Point2d(1, 0), Point2d(2, 0), Point2d(3, 0)), BezierUtil::Y, 0.0, false, {0, 0, 0}},
    };
    for (Case& c : cases) {
        // Starting from 9 shows that unused slots are set to 0 even when nothing is found.
        double roots[3] = {9, 9, 9};
        EXPECT_EQ(BezierUtil::findIntersection(c.axis, c.value, &c.b, roots), c.found) << c.value;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(roots[i], c.roots[i], 1e-9) << "slot " << i;
    }
}

TEST(BezierUtil, ThreeRealRootsFillTheirSlots)
{
    // x(t) runs 0 -> 2 -> -1 -> 1: the line x = 0.5 is crossed three times.
    const Point2d c[4] = {{0, 0}, {6, 0}, {-6, 0}, {1, 0}};
    double roots[3];
    // Has to be an ASSERT: roots is uninitialised, and the loop below reads it.
    ASSERT_TRUE(cubicAxisRoots(0, 0.5, c, roots));
    int filled = 0;
    for (double t : roots) {
        if (t != 0) {
            ++filled;
            // Putting each parameter back into the curve checks it without depending on the order
            // of the slots.
            EXPECT_NEAR(cubicEval(c, t).x, 0.5, 1e-9);
        }
    }
    EXPECT_EQ(filled, 3);
}

TEST(BezierUtil, SplitAtPoint)
{
    // The crossing of x = 0.05 lies 0.35 away, but an empty slot stands for
    // the start point, 0.05 away: the curve is split at t = 0.
    Bezier first = arch(), second;
    EXPECT_TRUE(BezierUtil::splitBezier(Point2d(0.05, 0), &first, &second, 0.1));
    // A split at t = 0 shrinks the first part to the start point and leaves the whole arch in the
    // second.
    EXPECT_EQ(first.end, Point2d(0, 0));
    EXPECT_EQ(second.start, Point2d(0, 0));
    EXPECT_EQ(second.end, Point2d(1, 0));

    // Users that want only real crossings pass emptySlots = false.
    const Point2d c[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    double t = -1;
    EXPECT_FALSE(cubicParameterAt(Point2d(0.05, 0), c, 0.1, false, &t));

    Bezier b = arch(), rest;
    // The crossings of y = 0.74, near t = 0.44 and 0.56, are also within 0.1, at about 0.086. The
    // expected split is at the closer crossing of x = 0.5, only 0.01 away.
    EXPECT_TRUE(BezierUtil::splitBezier(Point2d(0.5, 0.74), &b, &rest, 0.1));
    expectNear(b.end, {0.5, 0.75});

    // No crossing in x nor in y: nothing changes.
    Bezier c2 = arch(), r2;
    // The start point is about 7 away, so an empty slot cannot match within 1 either.
    EXPECT_FALSE(BezierUtil::splitBezier(Point2d(5, 5), &c2, &r2, 1));
    EXPECT_EQ(c2.end, Point2d(1, 0));
}

TEST(BezierUtil, BoundingBoxHasTopAsLargestY)
{
    Bezier a = arch();
    const Rect2d r = BezierUtil::bezierBoundingBox(&a);
    EXPECT_DOUBLE_EQ(r.left, 0);
    EXPECT_DOUBLE_EQ(r.right, 1);
    // The control points reach y = 1 but the curve only 0.75, so the box must come from the
    // curve's extremes, not from its control points.
    EXPECT_DOUBLE_EQ(r.top, 0.75);
    EXPECT_DOUBLE_EQ(r.bottom, 0);

    // An S curve reaching beyond its end points in x.
    Bezier s(Point2d(0, 0), Point2d(4, 1), Point2d(-3, 2), Point2d(1, 3));
    const Rect2d rs = BezierUtil::bezierBoundingBox(&s);
    double lo = 1e9, hi = -1e9;
    // The sampled range is about -0.283 to 1.283. With steps of 0.001 a sample lies within 0.0005
    // of each extreme, which costs about 4e-6 in x, inside the 1e-5 allowed.
    for (int i = 0; i <= 1000; ++i) {
        const double x = BezierUtil::eval(&s, i / 1000.0).x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_NEAR(rs.left, lo, 1e-5);
    EXPECT_NEAR(rs.right, hi, 1e-5);
    EXPECT_LT(rs.left, 0);
    EXPECT_GT(rs.right, 1);
    EXPECT_DOUBLE_EQ(rs.top, 3);
}

TEST(BezierUtil, CubeRoot)
{
    typedef std::complex<double> C;
    // A negative real number must give its real root: -8 gives -2, not the principal root 1 +
    // i.sqrt(3). For -8i the principal root is expected, not 2i.
    struct Case { C z, r; } cases[] = {
        {C(-8, 0), C(-2, 0)}, {C(8, 0), C(2, 0)}, {C(0, -8), C(std::sqrt(3.0), -1)}, {C(0, 0), C(0, 0)},
    };
    for (const Case& c : cases) {
        const C r = cubeRoot(c.z);
        EXPECT_NEAR(r.real(), c.r.real(), 1e-12);
        EXPECT_NEAR(r.imag(), c.r.imag(), 1e-12);
    }
}
