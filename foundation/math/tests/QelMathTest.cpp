/*
 * Checks the QelMath geometry functions and types: angles, rotation, rounding, polar conversion,
 * planes, closest points, shortest spans and quaternions. Cases are mostly rows of input and
 * hand-worked result, run through one loop per table. Several functions have namesakes tested in
 * PlaneTest.cpp that differ in tie order, span direction, offset scaling or what a failure writes,
 * so expected values cannot be carried from one to the other. Misuse that ends the process is
 * checked in a death test.
 */
#include "foundation/math/Dim.h"
#include "foundation/math/QelMath.h"
#include "foundation/math/Quaternion.h"

#include "foundation/math/tests/GeometryExpect.h"

#include <gtest/gtest.h>
#include <cmath>

using geomtest::expectNear;

using namespace QelMath;

TEST(QelMath, SlopeAngleGrowsTowardsNegativeY)
{
    struct Case { Vector2d v; double angle; } cases[] = {
        {{1, 0}, 0},
        {{0, 1}, 3 * M_PI / 2},
        {{0, -1}, M_PI / 2},
        {{-1, 0}, M_PI},
        {{0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(slopeAngle(c.v), c.angle, 1e-12) << c.v.x << "," << c.v.y;
    // The two-point form measures the direction from the first point to the second, here (0, 2).
    EXPECT_NEAR(slopeAngle(Point2d(1, 1), Point2d(1, 3)), 3 * M_PI / 2, 1e-12);
}

TEST(QelMath, RotateAndFlip)
{
    Point2d p(1, 0);
    expectNear(rotate(p, Point2d(0, 0), M_PI / 2), Point2d(0, 1));
    Point2d c(3.3, -7.1);
    const Point2d same = c;
    // rotate changes its first argument in place, which is why the centre is a separate copy.
    rotate(c, same, 1.234);
    EXPECT_EQ(c, same); // exactly unchanged

    // flip also works in place, so each line starts from the result of the one before: (3, 5),
    // (-1, 5), (-1, -1), (-1, 1). The order of the three calls matters.
    Point2d f(3, 5);
    EXPECT_EQ(flip(f, 1, AxisX), Point2d(-1, 5));
    EXPECT_EQ(flip(f, 2, AxisY), Point2d(-1, -1));
    EXPECT_EQ(flip(f, 0, Axis(7)), Point2d(-1, 1)); // any other value is y
}

TEST(QelMath, RoundsHalvesAwayFromZero)
{
    // 0.125 has an exact binary form, so 12.5 is a true half and goes to 13. For 1e12 the scaled
    // 1e14 is held at 2147483647, and on the negative side at -2147483648, hence the different
    // last digits.
    struct Case { double x; int n; double r; } cases[] = {
        {0.125, 2, 0.13}, {-0.125, 2, -0.13}, {0.004, 2, 0.0}, {2.5, 0, 3.0}, {-2.5, 0, -3.0}, {1.23456, 3, 1.235},
        // Beyond the 32-bit range the scaled value is clamped, not undefined.
        {1e12, 2, 21474836.47}, {-1e12, 2, -21474836.48},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(rnd(c.x, c.n), c.r) << c.x;
}

TEST(QelMath, FindCenter)
{
    Point2d out;
    EXPECT_TRUE(findCenter(Point2d(0, 0), Point2d(2, 0), Point2d(0, 2), &out));
    expectNear(out, Point2d(1, 1));
    EXPECT_TRUE(findCenter(Point2d(0, 0), Point2d(2, 0), Point2d(0, 2), nullptr));

    // Collinear points overwrite the earlier centre (1, 1) with NaN, so a caller who ignores the
    // result cannot go on with a stale point. The findCenter taking six numbers leaves its outputs
    // untouched instead.
    EXPECT_FALSE(findCenter(Point2d(0, 0), Point2d(1, 1), Point2d(2, 2), &out));
    EXPECT_TRUE(std::isnan(out.x) && std::isnan(out.y));
    EXPECT_FALSE(findCenter(Point2d(0, 0), Point2d(1, 1), Point2d(2, 2), nullptr));
}

TEST(QelMath, PolarConversionsTruncateIntoIntegers)
{
    int ix = 0, iy = 0;
    polarToCartesian(1.9, 0.0, ix, iy);
    EXPECT_EQ(ix, 1);
    EXPECT_EQ(iy, 0);
    polarToCartesian(-1.9, 0.0, ix, iy);
    EXPECT_EQ(ix, -1); // toward zero

    Dim dx, dy;
    polarToCartesian(2.0, M_PI / 2, dx, dy);
    // In doubles 2 * cos(M_PI / 2) is about 1.2e-16, not 0, so this holds through Dim and would
    // fail on a plain double.
    EXPECT_TRUE(dx == 0.0);
    EXPECT_DOUBLE_EQ(dy.value(), 2.0);

    double r = 0, a = 0;
    // The polar angle is signed and grows towards positive y: (0, -3) gives -π/2, where slopeAngle
    // gives π/2 for the same direction.
    cartesianToPolar(float(0), float(-3), r, a);
    EXPECT_DOUBLE_EQ(r, 3);
    EXPECT_DOUBLE_EQ(a, -M_PI / 2);
}

TEST(QelMath, PlaneFromPointsAndCrossings)
{
    const Plane3d pl(Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(0, 1, 0));
    EXPECT_EQ(pl.normal, Vector3d(0, 0, 1));
    EXPECT_TRUE(pl.isCoplanar(Point3d(5, -3, 0)));
    // A point 1e-9 off the plane is already refused, so callers with rounded coordinates cannot
    // count on a wider tolerance.
    EXPECT_FALSE(pl.isCoplanar(Point3d(0, 0, 1e-9)));

    // Just the normal is scaled, the offset -4 stays as given. The Plane3d built from four numbers
    // divides both and would put the same input at z = 2.
    const Plane3d tilted(Vector3d(0, 0, 2), -4); // z = 4, normal made unit
    EXPECT_EQ(tilted.normal, Vector3d(0, 0, 1));
    EXPECT_DOUBLE_EQ(tilted.z(7, 8), 4);

    struct Case { Line3d seg; bool hit; Point3d at; } cases[] = {
        {Line3d(Point3d(0, 0, -1), Point3d(0, 0, 1)), true, Point3d(0, 0, 0)},
        {Line3d(Point3d(1, 2, 1), Point3d(1, 2, 2)), false, {}},
        {Line3d(Point3d(0, 0, 3), Point3d(2, 2, 0)), true, Point3d(2, 2, 0)}, // end on the plane
        {Line3d(Point3d(1, 1, 0), Point3d(4, 1, 0)), true, Point3d(1, 1, 0)}, // in the plane
        {Line3d(Point3d(2, 3, 0), Point3d(2, 3, 0)), true, Point3d(2, 3, 0)}, // no length, on the plane
    };
    for (const Case& c : cases) {
        // The 99s prove that a miss leaves the output point as it was.
        Point3d out(99, 99, 99);
        EXPECT_EQ(pl.hasIntersection(c.seg, &out), c.hit);
        if (c.hit)
            expectNear(out, c.at);
        else
            EXPECT_EQ(out, Point3d(99, 99, 99));
    }
}

TEST(QelMath, ClosestPointClampsToTheSegment)
{
    const Line3d seg(Point3d(0, 0, 0), Point3d(10, 0, 0));
    // The projection parameters are -0.5, 1.5, 0.4 and 1: the first two are clamped to the ends,
    // the last lands exactly on one.
    struct Case { Point3d p; Point3d r; } cases[] = {
        {{-5, 3, 0}, {0, 0, 0}}, {{15, 3, 0}, {10, 0, 0}}, {{4, 3, 1}, {4, 0, 0}}, {{10, 1, 0}, {10, 0, 0}},
    };
    for (const Case& c : cases)
        expectNear(closestPoint(seg, c.p), c.r);
    // A segment of no length answers its start point.
    EXPECT_EQ(closestPoint(Line3d(Point3d(1, 2, 3), Point3d(1, 2, 3)), Point3d(9, 9, 9)), Point3d(1, 2, 3));
}

TEST(QelMath, ShortestSpan)
{
    // Direction is part of the result: parallel segments and one of no length give a span from the
    // second segment to the first, the others from the first to the second. In the last row
    // end-point and end-end both have squared length 26; end-end is tried earlier and wins.
    struct Case { Line3d a, b; Point3d from, to; } cases[] = {
        // crossing at different heights
        {Line3d({-1, 0, 0}, {1, 0, 0}), Line3d({0, -1, 1}, {0, 1, 1}), {0, 0, 0}, {0, 0, 1}},
        // parallel: from the second segment's start to the first
        {Line3d({0, 0, 0}, {1, 0, 0}), Line3d({0, 1, 0}, {1, 1, 0}), {0, 1, 0}, {0, 0, 0}},
        // skew, neither reaches the other's plane: nearest end pair
        {Line3d({0, 0, 0}, {1, 0, 0}), Line3d({3, 1, 1}, {3, 2, 1}), {1, 0, 0}, {3, 1, 1}},
        // a segment of no length
        {Line3d({0, 0, 0}, {4, 0, 0}), Line3d({2, 5, 0}, {2, 5, 0}), {2, 5, 0}, {2, 0, 0}},
        // neither reaches the other's plane and two end pairs tie: the first
        // in the order point-point, point-end, end-end, end-point stays
        {Line3d({1, 3, 0}, {3, 2, 1}), Line3d({-1, -1, -3}, {2, 0, -2}), {1, 3, 0}, {2, 0, -2}},
        {Line3d({-3, 1, 2}, {-3, 3, 2}), Line3d({-2, 2, 3}, {-1, -3, 3}), {-3, 1, 2}, {-2, 2, 3}},
        {Line3d({-3, 2, 0}, {1, -2, 1}), Line3d({0, 3, -1}, {2, 1, 0}), {-3, 2, 0}, {0, 3, -1}},
        {Line3d({-3, -3, 2}, {0, 2, 1}), Line3d({1, -1, -3}, {3, 3, -3}), {0, 2, 1}, {3, 3, -3}},
    };
    for (const Case& c : cases) {
        const Line3d s = shortestSpan(c.a, c.b);
        expectNear(s.point, c.from);
        expectNear(s.endPoint(), c.to);
    }
}

TEST(QelMath, VectorsAndConversions)
{
    EXPECT_EQ(Vector3d(1, 0, 0).crossProduct(Vector3d(0, 1, 0)), Vector3d(0, 0, 1));
    EXPECT_DOUBLE_EQ(Vector2d(3, 4).normalized().x, 0.6);
    EXPECT_EQ(Point2d(Point3d(1, 2, 3)), Point2d(1, 2));
    EXPECT_EQ(Vector3d(Vector2d(1, 2)), Vector3d(1, 2, 0));
    EXPECT_DOUBLE_EQ(Point3d(0, 0, 0).xyDistanceTo(Point3d(3, 4, 100)), 5);
    EXPECT_EQ(midPoint(Point2d(0, 0), Point2d(2, 4)), Point2d(1, 2));
    EXPECT_DOUBLE_EQ(pointDistanceSquared(Point2d(0, 0), Point2d(2, 4)), 20);
}

TEST(QelMathDeathTest, NormalizingAZeroVectorIsFatal)
{
    // EXPECT_DEATH runs the call in a child process and matches its error output as a regular
    // expression, hence the escaped parentheses. A caller must rule out zero length first;
    // normalized() reports under the name of normalize().
    EXPECT_DEATH(Vector2d().normalize(), "Vector2d::normalize\\(\\) Error: Attempt to normalize zero length vector");
    EXPECT_DEATH(Vector3d().normalized(), "Vector3d::normalize\\(\\) Error: Attempt to normalize zero length vector");
}

TEST(QelMath, RotationToTurnsOneDirectionIntoTheOther)
{
    // For opposite directions the cross product is zero and gives no axis, so some perpendicular
    // one has to be chosen. The three opposite rows try this along x, along z and obliquely, since
    // one fixed axis could be parallel to the input.
    const Vector3d cases[][2] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {-2, 0.5, 1}},
        {{1, 0, 0}, {5, 0, 0}},     // same direction, other length
        {{1, 0, 0}, {-3, 0, 0}},    // opposite
        {{0, 0, 2}, {0, 0, -1}},    // opposite along z
        {{1, 1, 0}, {-2, -2, 0}},   // opposite, oblique
        {{0.3, -0.2, 0.9}, {0.3, -0.2, 0.9}},
    };
    for (const auto& c : cases) {
        const Quaternion q = c[0].rotationTo(c[1]);
        EXPECT_NEAR(q.magnitude2(), 1.0, 1e-12);
        // Both sides are normalized because the rotation carries direction and not length.
        const Vector3d r = q.rotatedVector(c[0].normalized());
        const Vector3d want = c[1].normalized();
        EXPECT_NEAR(r.x, want.x, 1e-12);
        EXPECT_NEAR(r.y, want.y, 1e-12);
        EXPECT_NEAR(r.z, want.z, 1e-12);
    }
    // Equal directions must give exactly the default quaternion, not one that is merely close to
    // it.
    EXPECT_EQ(Vector3d(1, 0, 0).rotationTo(Vector3d(5, 0, 0)), Quaternion());
}
