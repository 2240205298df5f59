#include "foundation/math/BezierUtil.h"
#include "foundation/math/SegmentIntersection.h"

#include "foundation/math/tests/GeometryExpect.h"

#include <gtest/gtest.h>
#include <cmath>

using geomtest::expectNear;

using namespace QelMath;

namespace {

Bezier lineCubic(Point2d a, Point2d b) { return Bezier(a, a, b, b); }

} // namespace

TEST(SegmentIntersection, LineLine)
{
    struct Case { Line a, b; bool hit; Point2d at; } cases[] = {
        {Line({0, 0}, {10, 10}), Line({0, 10}, {10, 0}), true, {5, 5}},
        {Line({0, 0}, {5, 0}), Line({5, 0}, {5, 5}), true, {5, 0}},  // end to end
        {Line({0, 0}, {5, 0}), Line({0, 1}, {5, 1}), false, {}},     // parallel
        {Line({0, 0}, {5, 0}), Line({6, 0}, {9, 0}), false, {}},     // collinear
        {Line({0, 0}, {5, 0}), Line({6, -1}, {6, 1}), false, {}},    // beyond the end
    };
    for (const Case& c : cases) {
        Point2d out;
        EXPECT_EQ(findIntersection(&c.a, &c.b, &out), c.hit);
        EXPECT_EQ(intersection(&c.a, &c.b, nullptr), c.hit);
        if (c.hit)
            expectNear(out, c.at, 1e-12);
    }
}

TEST(SegmentIntersection, ArcAnglesAndWindow)
{
    Arc arc(Point2d(10, 0), Point2d(10, 2), Point2d(12, 2));
    double B, E;
    arcAngles(&arc, &B, &E);
    EXPECT_NEAR(B, M_PI / 2, 1e-12);
    EXPECT_NEAR(E, 3 * M_PI / 2, 1e-12);
    arc.reversed = true;
    arcAngles(&arc, &B, &E);
    EXPECT_NEAR(E, M_PI / 2, 1e-12);

    // Window [0, pi] in alpha: the line below the centre (alpha pi/2) passes,
    // the line above it (alpha 3pi/2) does not.
    const Line below(Point2d(5, 0), Point2d(15, 0));
    const Line above(Point2d(5, 4), Point2d(15, 4));
    Point2d out;
    EXPECT_TRUE(findIntersection(&below, &arc, &out));
    expectNear(out, {10, 0}, 1e-12);
    EXPECT_FALSE(findIntersection(&above, &arc, &out));
    arc.reversed = false; // window [-pi, 2pi] admits the whole circle
    EXPECT_TRUE(findIntersection(&above, &arc, &out));
}

TEST(SegmentIntersection, LineArcTriesTheCrossingNearerTheLineEndFirst)
{
    const Line l(Point2d(-10, 0), Point2d(10, 0));
    const Arc a(Point2d(-5, 0), Point2d(0, 0), Point2d(5, 0));
    Point2d out;
    ASSERT_TRUE(findIntersection(&l, &a, &out));
    expectNear(out, {5, 0}, 1e-12);
    ASSERT_TRUE(findIntersection(&a, &l, &out)); // swapped arguments, same pair
    expectNear(out, {5, 0}, 1e-12);
    const Line outside(Point2d(-10, 6), Point2d(10, 6));
    EXPECT_FALSE(findIntersection(&outside, &a, &out));
}

TEST(SegmentIntersection, ArcArc)
{
    // Start equal to end with reversed set: the whole circle.
    Arc a1(Point2d(5, 0), Point2d(0, 0), Point2d(5, 0));
    a1.reversed = true;
    Arc a2(Point2d(13, 0), Point2d(8, 0), Point2d(13, 0));
    a2.reversed = true;
    Point2d out;
    ASSERT_TRUE(findIntersection(&a1, &a2, &out));
    EXPECT_NEAR(out.x, 4, 1e-12);
    EXPECT_NEAR(std::fabs(out.y), 3, 1e-12);
    EXPECT_NEAR(out.y, -3, 1e-12); // first candidate

    Arc far(Point2d(25, 0), Point2d(20, 0), Point2d(25, 0));
    far.reversed = true;
    EXPECT_FALSE(findIntersection(&a1, &far, nullptr));
    Arc concentric(Point2d(5, 0), Point2d(0, 0), Point2d(5, 0));
    concentric.reversed = true;
    EXPECT_FALSE(findIntersection(&a1, &concentric, nullptr));
    // Touching circles meet in their one common point.
    Arc touching(Point2d(15, 0), Point2d(10, 0), Point2d(15, 0));
    touching.reversed = true;
    ASSERT_TRUE(findIntersection(&a1, &touching, &out));
    expectNear(out, {5, 0}, 1e-9);
}

TEST(SegmentIntersection, FatLineAndTrimRange)
{
    const Bezier b(Point2d(0, 0), Point2d(1, 2), Point2d(3, 2), Point2d(4, 0));
    const FatLine fat(b);
    EXPECT_NEAR(std::hypot(fat.a, fat.b), 1, 1e-12);
    EXPECT_NEAR(fat.distance(b.start), 0, 1e-12);
    EXPECT_NEAR(fat.distance(b.end), 0, 1e-12);
    // Both inner points on one side: 3/4 of the band to that side, 0.25 the other.
    EXPECT_NEAR(std::max(std::fabs(fat.dmin), std::fabs(fat.dmax)), 1.5, 1e-12);
    EXPECT_NEAR(std::min(std::fabs(fat.dmin), std::fabs(fat.dmax)), 0.1875, 1e-12);

    const FatLine lf{Line(Point2d(0, 0), Point2d(0, 5))};
    EXPECT_EQ(lf.dmin, 0.0);
    EXPECT_EQ(lf.dmax, 0.0);

    struct Case { BoundingHull h; double dmin, dmax; double tmin, tmax; } cases[] = {
        {{0, 1, 1, 0}, -1, 1, 0, 1},                 // inside at both ends
        {{3, 3, 3, 3}, -1, 1, 1.0 / 3, 2.0 / 3},     // outside, edges never cross
        {{-3, 3, 3, -3}, -1, 1, 1.0 / 9, 8.0 / 9},   // crossing into the band
        {{6, 0, 0, 6}, -1, 1, 5.0 / 18, 13.0 / 18},  // crossing the nearer border
        // Flat end edges outside the band: the hull still reaches into it
        // before 1/3, so the range is not cut there.
        {{-2, -2, 8, 8}, -1.0 / 9, 1.0 / 9, (2 - 1.0 / 9) / 15, 2.0 / 3},
    };
    for (const Case& c : cases) {
        const Point2d r = c.h.trimRange(c.dmin, c.dmax);
        EXPECT_NEAR(r.x, c.tmin, 1e-12);
        EXPECT_NEAR(r.y, c.tmax, 1e-12);
    }
    // A curve clipped by its own fat line keeps [0, 1].
    const Point2d own = clipRange(&b, &b);
    EXPECT_EQ(own, Point2d(0, 1));
}

TEST(SegmentIntersection, BezierClipping)
{
    Point2d out;
    // A line crossed near its start by a short curve.
    const Line longLine(Point2d(20, 0), Point2d(30, 0));
    const Bezier shortArc(Point2d(22.1, 0.6), Point2d(21.9, 0.3), Point2d(21.9, -0.3), Point2d(22.1, -0.6));
    ASSERT_TRUE(findIntersection(&longLine, &shortArc, &out));
    expectNear(out, {21.95, 0}, 0.5);

    // Two lines as cubics converge to their crossing.
    const Bezier d1 = lineCubic({0, 0}, {10, 10}), d2 = lineCubic({0, 10}, {10, 0});
    ASSERT_TRUE(findIntersection(&d1, &d2, &out));
    expectNear(out, {5, 5}, 0.5);
    const Line l1(Point2d(0, 0), Point2d(10, 10));
    ASSERT_TRUE(findIntersection(&l1, &d2, &out));
    expectNear(out, {5, 5}, 1e-9); // symmetric clipping meets the crossing exactly
    ASSERT_TRUE(findIntersection(&d2, &l1, &out));

    // A curve crossed twice reports no crossing.
    const Bezier hump(Point2d(0, 0), Point2d(0, 10), Point2d(10, 10), Point2d(10, 0));
    const Line across(Point2d(-5, 5), Point2d(15, 5));
    EXPECT_FALSE(findIntersection(&across, &hump, &out));
    // Crossed once: found within about a unit.
    const Line once(Point2d(5, -5), Point2d(5, 20));
    ASSERT_TRUE(findIntersection(&once, &hump, &out));
    expectNear(out, {5, 7.5}, 1.0);

    // Identical curves: no progress with long chords, the common midpoint
    // with short ones.
    EXPECT_FALSE(intersection(&hump, &hump, nullptr));
    const Bezier tiny(Point2d(0, 0), Point2d(0.2, 0.3), Point2d(0.6, 0.3), Point2d(0.8, 0));
    ASSERT_TRUE(intersection(&tiny, &tiny, &out));
    expectNear(out, {0.4, 0}, 1e-12);

    // Disjoint curves far apart.
    const Bezier away(Point2d(100, 100), Point2d(100, 110), Point2d(110, 110), Point2d(110, 100));
    EXPECT_FALSE(findIntersection(&hump, &away, &out));
}

TEST(SegmentIntersection, ArcAsBezierPieces)
{
    PolyBezier none;
    const Arc zero(Point2d(5, 0), Point2d(0, 0), Point2d(5, 0));
    arcToBeziers(&zero, &none);
    EXPECT_EQ(none.count(), 0);
    const Arc notANumber(Point2d(5, 0), Point2d(0, std::nan("")), Point2d(0, 5));
    arcToBeziers(&notANumber, &none);
    EXPECT_EQ(none.count(), 0);
    const Line through(Point2d(-10, 0), Point2d(10, 0));
    const Bezier bThrough = lineCubic({-10, 0.3}, {10, -0.3});
    EXPECT_FALSE(findIntersection(&zero, &bThrough, nullptr));

    Arc full = zero;
    full.reversed = true;
    PolyBezier circle;
    arcToBeziers(&full, &circle);
    ASSERT_EQ(circle.count(), 32);
    expectNear(circle.startPt(), {5, 0}, 1e-12);
    expectNear(circle.endPt(), {5, 0}, 1e-9);
    for (int i = 0; i < circle.count(); ++i) {
        if (i > 0)
            expectNear(circle.piece(i)->start, circle.piece(i - 1)->end, 1e-9);
        // Each piece stays on the circle.
        const Point2d mid = BezierUtil::eval(circle.piece(i), 0.5);
        EXPECT_NEAR(std::hypot(mid.x, mid.y), 5, 1e-5);
    }

    Point2d out;
    ASSERT_TRUE(findIntersection(&full, &bThrough, &out));
    EXPECT_NEAR(std::hypot(out.x, out.y), 5, 1.0);
}

TEST(SegmentIntersection, PolyBezierRunsRecordTheirHitPiece)
{
    auto run = [](double y0) {
        auto* p = new PolyBezier;
        for (int i = 0; i < 4; ++i)
            p->append(new Bezier(lineCubic({i * 10.0, y0}, {i * 10.0 + 10, y0})));
        return std::unique_ptr<PolyBezier>(p);
    };
    auto horizontal = run(0);
    const Line vertical(Point2d(25, -5), Point2d(25, 5));
    Point2d out;
    ASSERT_TRUE(findIntersection(&vertical, horizontal.get(), &out));
    EXPECT_EQ(horizontal->hitIndex, 2);
    expectNear(out, {25, 0}, 0.5);

    // A zig-zag crossing the line in several pieces: P is searched from its end.
    PolyBezier zig;
    for (int i = 0; i < 4; ++i)
        zig.append(new Bezier(lineCubic({i * 10.0, i % 2 ? 5.0 : -5.0}, {i * 10.0 + 10, i % 2 ? -5.0 : 5.0})));
    ASSERT_TRUE(findIntersection(&zig, horizontal.get(), &out));
    EXPECT_EQ(zig.hitIndex, 3);
    EXPECT_EQ(horizontal->hitIndex, 3);
    expectNear(out, {35, 0}, 0.5);

    // No crossing leaves the indices alone.
    auto high = run(50);
    high->hitIndex = 7;
    EXPECT_FALSE(findIntersection(high.get(), &vertical, &out));
    EXPECT_EQ(high->hitIndex, 7);

    // Arc against a run.
    Arc circle(Point2d(25, 3), Point2d(25, 0), Point2d(25, 3));
    circle.reversed = true;
    auto fresh = run(0);
    ASSERT_TRUE(findIntersection(&circle, fresh.get(), &out));
    EXPECT_EQ(fresh->hitIndex, 2);
    EXPECT_NEAR(std::fabs(out.x - 25), 3, 1.0);
}

TEST(SegmentIntersection, UnknownKindsGiveFalse)
{
    struct Odd : Segment {
        Ray getStartTangent() const override { return Ray(); }
        Ray getEndTangent() const override { return Ray(); }
    } odd;
    const Line l(Point2d(0, 0), Point2d(1, 1));
    Point2d out;
    EXPECT_FALSE(findIntersection(&odd, &l, &out));
    EXPECT_FALSE(findIntersection(&l, &odd, &out));
}
