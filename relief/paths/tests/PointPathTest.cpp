#include "relief/paths/PointPath.h"
#include "relief/outline/SplineData.h"

#include <gtest/gtest.h>

using QelMath::Point2d;
using MPoint = QelMath::Point3d;

namespace {

QVector<Point2d> square(int x0, int y0, int x1, int y1)
{
    QVector<Point2d> s;
    for (int x = x0; x <= x1; ++x) {
        s.append(Point2d(x, y0));
        s.append(Point2d(x, y1));
    }
    for (int y = y0; y <= y1; ++y) {
        s.append(Point2d(x0, y));
        s.append(Point2d(x1, y));
    }
    return s;
}

std::vector<unsigned int> mask(const PointPath::Polylines& lines, int w, int h, bool report)
{
    std::unique_ptr<unsigned int[]> m(PointPath::genMask(lines, QelMath::Rect2di(0, 0, w, h), report));
    if (!m)
        return {};
    return std::vector<unsigned int>(m.get(), m.get() + w * h);
}

} // namespace

TEST(PointPath, NestedRegions)
{
    // A square ring around a hole holding an island: outside 1, the ring 3,
    // the hole 5, the island 7; outline pixels take the number of the region
    // they face first. Inside is what is 3 modulo 4.
    const auto m = mask({square(1, 1, 11, 11), square(3, 3, 9, 9), square(5, 5, 7, 7)}, 13, 13, true);
    ASSERT_EQ(m.size(), 169u);
    auto at = [&](int x, int y) { return m[size_t(y * 13 + x)]; };
    const struct
    {
        int x, y;
        unsigned int value;
    } cells[] = {
        {0, 0, 1}, {12, 12, 1}, {1, 1, 1}, {2, 2, 3}, {3, 3, 3}, {4, 4, 5}, {5, 5, 5}, {6, 6, 7},
    };
    for (const auto& c : cells)
        EXPECT_EQ(at(c.x, c.y), c.value) << c.x << "," << c.y;
    int inside = 0;
    for (unsigned int v : m)
        inside += v % 4 == 3;
    EXPECT_EQ(inside, (9 * 9 - 5 * 5) + 1); // the ring with the hole's border, and the island

    // Touching outlines are reported only when asked.
    const PointPath::Polylines touching = {square(1, 1, 3, 3), square(4, 4, 6, 6)};
    EXPECT_TRUE(mask(touching, 8, 8, true).empty());
    EXPECT_EQ(mask(touching, 8, 8, false).size(), 64u);
}

TEST(PointPath, SamplesRunsAndCachesPaths)
{
    SplineData sd;
    sd.append(new VLinearSpline(MPoint(0, 0, 0), MPoint(4, 0, 0)));
    sd.append(new VSpacerSpline);
    sd.append(new VLinearSpline(MPoint(4, 0, 0), MPoint(4, 2, 0)));   // joins, but in the next glyph
    sd.append(new VLinearSpline(MPoint(4, 2, 0), MPoint(5, 2, 0)));   // joins: same run
    sd.append(new VLinearSpline(MPoint(5, 2, 1), MPoint(0, 2, 1)));   // z differs: new run
    sd.append(new VLinearSpline(MPoint(9, 9, 0), MPoint(9.05, 9, 0))); // shorter than the spacing
    PointPath pp(&sd);
    ASSERT_EQ(pp.polylines().size(), 4);
    EXPECT_EQ(pp.polylines()[0].front(), Point2d(0, 0));
    EXPECT_EQ(pp.polylines()[0].back(), Point2d(4, 0));
    EXPECT_EQ(pp.polylines()[1].front(), Point2d(4, 0));
    EXPECT_EQ(pp.polylines()[1].back(), Point2d(5, 2));
    EXPECT_EQ(pp.polylines()[3].size(), 1);
    for (int i = 1; i < pp.polylines()[0].size(); ++i)
        EXPECT_GT(pp.polylines()[0][i].distanceTo(pp.polylines()[0][i - 1]), 0.1);
    EXPECT_EQ(pp.boundingBox().right, 9.0);

    PathList a = pp.getPaths(4);
    PathList b = pp.getPaths(4);
    EXPECT_EQ(a.at(0), b.at(0));
    EXPECT_EQ(a.at(0)->scale(), 4);
    PathList c = pp.getPaths(8);
    EXPECT_EQ(c.count(), 4);
    EXPECT_EQ(c.at(0)->scale(), 8);

    SplineData empty;
    PointPath none(&empty);
    EXPECT_TRUE(none.polylines().isEmpty());
    EXPECT_EQ(none.boundingBox(), QelMath::Rect2d());
    EXPECT_EQ(none.getPaths(1).count(), 0);
}

TEST(PointPath, FarPointsSampleCoarselyInsteadOfWalkingForMinutes)
{
    // A damaged outline: one run of long segments reaching far off the board.
    SplineData sd;
    MPoint from(0, 0, 0);
    for (int i = 0; i < 40; ++i) {
        const MPoint to(i % 2 ? 0 : 1e12, 1e3 * (i + 1), 0);
        sd.append(new VLinearSpline(from, to));
        from = to;
    }
    PointPath pp(&sd);
    ASSERT_EQ(pp.polylines().size(), 1);
    EXPECT_LE(pp.polylines()[0].size(), (1 << 21) + 42); // the budget, and each segment's end
    EXPECT_EQ(pp.polylines()[0].front(), Point2d(0, 0));
    EXPECT_EQ(pp.polylines()[0].back(), Point2d(from.x, from.y));
}

TEST(PointPath, APointSoFarOutThatAStepNoLongerCountsEndsTheSampling)
{
    // Past 2^53 · 0.4 cells a sample step added to the walked length changes
    // nothing: the sampling went on forever.
    SplineData sd;
    sd.append(new VLinearSpline(MPoint(0, 0, 0), MPoint(1e17, 0, 0)));
    PointPath pp(&sd);
    ASSERT_EQ(pp.polylines().size(), 1);
    EXPECT_EQ(pp.polylines()[0].front(), Point2d(0, 0));
    EXPECT_EQ(pp.polylines()[0].back(), Point2d(1e17, 0));
}

TEST(PointPath, CenterlineMakerIsUsedWhenInstalled)
{
    static int made = 0;
    PointPath::setCenterlineMaker([](const SplineData* sd, Bit*) -> PointPath* {
        ++made;
        return new PointPath(sd);
    });
    SplineData sd;
    sd.append(new VLinearSpline(MPoint(0, 0, 0), MPoint(1, 0, 0)));
    sd.setCenterline(1);
    sd.update();
    EXPECT_EQ(made, 1);
    sd.setCenterline(0);
    sd.update();
    EXPECT_EQ(made, 1);
    PointPath::setCenterlineMaker(nullptr);
}
