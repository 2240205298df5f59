/*
 * Checks that a grid path can be fitted by a spline, stored, and expanded again close to the
 * original. A test builds a Path or fills a PathSpline by hand, runs it through genPath onto a
 * fresh Path, and measures the cells or bounds that come out. The storage tests compare saved
 * bytes with a fixture and feed altered records to load. The rest cover scaling, mirroring and the
 * limit on very long expansions.
 */
#include "relief/paths/Path.h"
#include "relief/paths/PathSpline.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <cmath>
#include <gtest/gtest.h>

using testutil::Reader;
using testutil::written;
using testutil::hex;
using testutil::toHex;

namespace {

// A path with no start point makes first() return false, so the result is empty.
std::vector<Path::Point> points(const Path& p)
{
    std::vector<Path::Point> out;
    PathIterator it(p);
    Path::Point q;
    for (bool ok = it.first(q.x, q.y, q.z); ok; ok = it.next(q.x, q.y, q.z))
        out.push_back(q);
    return out;
}

// ASSERT_TRUE leaves its enclosing function without a value, so it can stand in the void lambda
// but not in this function. A failed load is therefore recorded with EXPECT_TRUE and the spline is
// still returned.
PathSpline roundTrip(const PathSpline& s)
{
    const QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(s.save(&f)); });
    Reader r(bytes);
    PathSpline back;
    EXPECT_TRUE(back.load(&r.f)) << r.f.errorText().toStdString();
    return back;
}

} // namespace

TEST(PathSpline, CircleIsPackedAndExpandedWithinTolerance)
{
    // A circle of radius 20 about (30, 25) on a grid of 4 cells per unit.
    Path circle(4);
    circle.putOval(30, 25, 20, 20, 0, 0);
    ASSERT_TRUE(circle.isClosed());
    PathIterator it(circle);
    const PathSpline spline(it, 0.25, 100);
    EXPECT_TRUE(spline.closed);
    EXPECT_FALSE(spline.hasZ);
    EXPECT_LT(spline.pointCount(), circle.count() / 4); // much smaller than the steps
    // The left edge lies at 30 - 20 = 10 and the height is 2 · 20 = 40. The height gets twice the
    // slack because both of its edges may be off.
    EXPECT_NEAR(spline.originX, 10, 0.3);
    EXPECT_NEAR(spline.sizeY, 40, 0.6);

    const PathSpline back = roundTrip(spline);
    EXPECT_EQ(back.points, spline.points);
    // genPath expands onto the grid of the path it is given, here coarser than, equal to and finer
    // than the fitted one. Rounding moves a point by at most half a cell's diagonal, about 0.71 /
    // scale, so at scale 4 the radius may be off by 0.3 + 0.18.
    for (int scale : {1, 4, 16}) {
        Path out(scale);
        back.genPath(out, 1.0);
        const auto pts = points(out);
        // Stops here on an empty result, as front() and back() below need a point.
        ASSERT_GT(pts.size(), 10u);
        EXPECT_NEAR(pts.front().x, pts.back().x, 1.0 / scale);
        EXPECT_NEAR(pts.front().y, pts.back().y, 1.0 / scale);
        // Within the fitting tolerance plus the rounding to the grid.
        for (const auto& p : pts)
            EXPECT_NEAR(std::hypot(p.x - 30, p.y - 25), 20, 0.3 + 0.71 / scale) << scale;
    }
}

TEST(PathSpline, OneClusterGivesOnePieceToTheLastPoint)
{
    // Every point after the first lies within 2t = 1 of the second.
    Path p(10);
    p.put(0, 0, 0);
    p.put(0.6, 0.3, 0);
    PathIterator it(p);
    const PathSpline s(it, 0.5, 10);
    // One piece needs just its two ends, the start and the last point.
    ASSERT_EQ(s.pointCount(), 2);
    Path out(10);
    s.genPath(out, 1.0);
    const auto pts = points(out);
    EXPECT_DOUBLE_EQ(pts.front().x, 0);
    EXPECT_DOUBLE_EQ(pts.back().x, 0.6);
    EXPECT_DOUBLE_EQ(pts.back().y, 0.3);
}

TEST(PathSpline, ScalingAndFitting)
{
    PathSpline s;
    s.scale = 10;
    s.put(PathSpline::CurvePoint, 2, 3, 0);
    s.put(PathSpline::CurvePoint, 4, 3, 0);
    s.put(PathSpline::CurvePoint, 4, 4, 0);
    // The box is filled in by hand to match the points, x from 2 to 4 and y from 3 to 4; the
    // scaled results below depend on it.
    s.originX = 2;
    s.originY = 3;
    s.sizeX = 2;
    s.sizeY = 1;
    // Factor 2 doubles the distances from the origin corner, not from (0,0).
    Path twice(1);
    s.genPath(twice, 2.0);
    // The right edge moves to 2 + 2 · (4 - 2) = 6 and the top to 3 + 2 · (4 - 3) = 5, while the
    // corner stays.
    EXPECT_EQ(twice.minX(), 2);
    EXPECT_EQ(twice.maxX(), 6);
    EXPECT_EQ(twice.maxY(), 5);
    Path fitted(1);
    // Fitting the 2 by 1 box into 8 by 4 at (10, 20) enlarges both axes by 4.
    s.genPath(fitted, 10, 20, 8, 4);
    EXPECT_EQ(fitted.minX(), 10);
    EXPECT_EQ(fitted.maxX(), 18);
    EXPECT_EQ(fitted.minY(), 20);
    EXPECT_EQ(fitted.maxY(), 24);
    // A type above 1 ends the curve.
    s.put(7, 100, 100, 0);
    s.put(PathSpline::CurvePoint, 100, 100, 0);
    Path cut(1);
    s.genPath(cut, 1.0);
    // Neither the point of type 7 nor the ordinary one after it is reached, so 4 stays the
    // maximum.
    EXPECT_EQ(cut.maxX(), 4);
}

TEST(PathSpline, RecordFixtures)
{
    PathSpline flat;
    flat.scale = 10;
    flat.put(PathSpline::CurvePoint, 1.0, -2.0, 0);
    flat.originX = 1;
    flat.originY = -2;
    const QByteArray bytes = written([&](Fio& f) { ASSERT_TRUE(flat.save(&f)); });
    EXPECT_EQ(toHex(bytes), toHex(hex("00 00 00 00  00 0A"
                                      "00 01 31  00 02 2D 32  00 01 30  00 01 30"
                                      "00 00 00 09  00 00 00 00 0A FF FF FF EC")));
    PathSpline back;
    // A record without depth carries no depth fields, so load must clear old values; starting from
    // 9 shows that it does.
    back.originZ = back.sizeZ = 9;
    Reader r(bytes);
    ASSERT_TRUE(back.load(&r.f));
    EXPECT_EQ(back.originZ, 0);
    EXPECT_EQ(back.sizeZ, 0);
    EXPECT_EQ(back.points, flat.points);

    PathSpline deep;
    deep.scale = 2;
    deep.hasZ = true;
    deep.closed = true;
    // Coordinates are saved as whole cells: at scale 2, 0.5 becomes 1 and -1.25 becomes -2.5,
    // rounded away from zero to -3.
    deep.put(PathSpline::ControlPoint, 0.5, 0, -1.25);
    deep.originZ = -1.25;
    deep.sizeZ = 1.25;
    EXPECT_EQ(toHex(written([&](Fio& f) { ASSERT_TRUE(deep.save(&f)); })),
              toHex(hex("00 00 00 03  00 02"
                        "00 01 30  00 01 30  00 01 30  00 01 30"
                        "00 00 00 0D  01 00 00 00 01 00 00 00 00 FF FF FF FD"
                        "00 05 2D 31 2E 32 35  00 04 31 2E 32 35")));
    const PathSpline deepBack = roundTrip(deep);
    EXPECT_TRUE(deepBack.closed);
    EXPECT_EQ(deepBack.sizeZ, 1.25);
}

TEST(PathSpline, DamagedRecordsFail)
{
    const QString bad = QString::fromLatin1(badMagic);
    // Each record has one unacceptable field. The far origin and the endless size are finite
    // numbers, so a test for infinity alone would let them through. The negative length is told
    // apart by its own error text.
    const struct
    {
        const char* name;
        const char* bytes;
        QString error;
    } cases[] = {
        {"unknown flag", "00 00 00 04 00 0A 00 01 30 00 01 30 00 01 30 00 01 30 00 00 00 00", bad},
        {"no scale", "00 00 00 00 00 00 00 01 30 00 01 30 00 01 30 00 01 30 00 00 00 00", bad},
        {"points beyond the stream", "00 00 00 00 00 0A 00 01 30 00 01 30 00 01 30 00 01 30 7F 00 00 00", bad},
        {"negative length", "00 00 00 00 00 0A 00 01 30 00 01 30 00 01 30 00 01 30 FF FF FF FF",
         QStringLiteral("Out of Memory")},
        // One point at 10^9 cells: expanded, a walk of 10^9 steps.
        {"far point", "00 00 00 00 00 01 00 01 30 00 01 30 00 01 30 00 01 30 00 00 00 09"
                      "00 3B 9A CA 00 00 00 00 00", bad},
        {"far origin", "00 00 00 00 00 01 00 04 31 65 31 32 00 01 30 00 01 30 00 01 30 00 00 00 00",
         bad},
        {"endless size", "00 00 00 00 00 01 00 01 30 00 01 30 00 05 31 65 33 30 30 00 01 30 00 00 00 00",
         bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(hex(c.bytes));
        PathSpline s;
        EXPECT_FALSE(s.load(&r.f));
        EXPECT_EQ(r.f.errorText(), c.error);
    }
}

TEST(PathSpline, ExpansionIsCutShortFarBeyondAnyBoard)
{
    // A spline made in memory may still be scaled far: the walk stops at its
    // step budget instead of running for minutes.
    PathSpline s;
    s.scale = 1;
    s.put(PathSpline::CurvePoint, 0, 0, 0);
    s.put(PathSpline::CurvePoint, 1000, 0, 0);
    s.put(PathSpline::CurvePoint, 1000, 1000, 0);
    Path near(1);
    s.genPath(near, 2);
    // Two straight legs of 1000 units, doubled at one cell per unit, take 2000 + 2000 steps, well
    // inside the budget.
    EXPECT_EQ(near.count(), 4000);
    Path far(1);
    s.genPath(far, 1e6); // 2·10^9 steps asked for
    EXPECT_LE(far.count(), 1 << 22);

    // Depth counts too: a point far down is as long a walk as one far aside.
    PathSpline deep;
    deep.scale = 1;
    deep.hasZ = true;
    // The points alternate between depth 0 and 4e6, giving 19 legs or 7.6·10^7 in all. A single
    // leg is still below 1 << 22 = 4,194,304; their sum is not.
    for (int i = 0; i < 10; ++i) {
        deep.put(PathSpline::CurvePoint, 0, 0, 0);
        deep.put(PathSpline::CurvePoint, 0, 0, 4e6);
    }
    Path down(1);
    deep.genPath(down, 1.0);
    EXPECT_LE(down.count(), 1 << 22);
}

TEST(PathSpline, MirroringTwiceGivesItBack)
{
    Path p(8);
    p.put(1, 1, 0);
    // The curve continues from the last point, so the put above supplies its start.
    p.putBezier(3, 5, 6, -2, 9, 4);
    PathIterator it(p);
    const PathSpline s(it, 0.05, 64);
    const PathSpline once(s, 3, 2.5, -1);
    const PathSpline twice(once, 3, 2.5, -1);
    EXPECT_EQ(twice.points, s.points);
    EXPECT_DOUBLE_EQ(twice.originX, s.originX);
    EXPECT_DOUBLE_EQ(twice.originY, s.originY);
    // The new left edge is the old right edge reflected about 2.5: 2 · 2.5 - (originX + sizeX).
    EXPECT_DOUBLE_EQ(once.originX, 5 - s.originX - s.sizeX);

    // Mirrored in x only: the curve reflects about x = 2.5.
    const PathSpline mx(s, 1, 2.5, 0);
    Path a(64), b(64);
    s.genPath(a, 1.0);
    mx.genPath(b, 1.0);
    // Reflection swaps the sides, so the leftmost point of b comes from the rightmost of a; y is
    // untouched.
    EXPECT_DOUBLE_EQ(b.minX(), 5 - a.maxX());
    EXPECT_DOUBLE_EQ(b.maxY(), a.maxY());
    // With mode 0 the axis positions have no effect.
    const PathSpline copy(s, 0, 7, 7);
    EXPECT_EQ(copy.points, s.points);
}
