// The wrapper on curves far from the origin and at corners: drawing a small
// arc or circle far out costs what it costs at the origin, and the nearest
// point of a polyline may be its corner.
#include "curves/SmCurve.h"
#include "curves/kernel/IwBSplineMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const double kPi = 3.141592653589793;
}

TEST(SmCurveFar, SmallArcsAndCirclesCostTheSameFarOut)
{
    // A unit quarter arc at x = 1000 and a circle of radius 2 at (5000, 3000)
    // against the same curves at the origin: same length, same work.
    struct Case { bool circle; double r, farX, farY, length; };
    for (const Case& cs : {Case{false, 1, 1000, 0, kPi / 2}, Case{true, 2, 5000, 3000, 4 * kPi}}) {
        unsigned long long work[2] = {0, 0};
        for (int far = 0; far < 2; ++far) {
            const double cx = far ? cs.farX : 0, cy = far ? cs.farY : 0;
            const unsigned long long before = iwk::evaluationCount();
            SmCurve c;
            if (cs.circle)
                c.makeCircle(cx, cy, 0, cs.r, cs.r, 0);
            else
                c.makeArc(cx, cy, 0, cs.r, 0, kPi / 2, false);
            ASSERT_EQ(c.getKind(), cs.circle ? SmCurve::Circle : SmCurve::Arc);
            EXPECT_NEAR(c.length(), cs.length, 1e-9 * cs.length) << far;
            EXPECT_NEAR(c.endParam(), c.length(), 1e-9) << far;
            double x = 0, y = 0;
            c.startPt(x, y);
            EXPECT_NEAR(x, cx + cs.r, 1e-9);
            EXPECT_NEAR(y, cy, 1e-9);
            work[far] = iwk::evaluationCount() - before;
        }
        EXPECT_LE(work[1], 2 * work[0]) << cs.circle;
    }
}

TEST(SmCurveFar, ClosestPointOfAPolylineMayBeItsCorner)
{
    SmPointArray p;
    p.appendPoint(0, 0, 0);
    p.appendPoint(10, 0, 0);
    p.appendPoint(10, 10, 0);
    SmKnotArray k;
    for (double v : {0.0, 0.0, 1.0, 2.0, 2.0})
        k.addKnot(v);
    SmCurve poly;
    ASSERT_TRUE(poly.createCurve(p, k, 1));
    double t = -1, d = -1;
    ASSERT_TRUE(poly.closestPoint(11, -1, t, d));
    EXPECT_NEAR(t, 1.0, 1e-12);
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-12);
    EXPECT_TRUE(poly.isNear(11, -1, 2));
    EXPECT_FALSE(poly.isNear(11, -1, 1));
}
