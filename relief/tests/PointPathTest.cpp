/*
 * Checks how spline outlines become sampled points, region masks and cached paths. The mask test
 * feeds hand-made point lists to genMask, while the others build a SplineData and let PointPath
 * join its segments into runs. The last test swaps the global maker for centerlines and has to put
 * it back.
 */
#include "relief/PointPath.h"
#include "relief/SplineData.h"

#include <gtest/gtest.h>

using QelMath::Point2d;
using MPoint = QelMath::Point3d;

namespace {

// Marks every cell on the border of a square. The points come in pairs from opposite sides and
// repeat the corners, so they form a set of border cells, not an ordered outline.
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
    // genMask hands over a new array, or null when it reports touching outlines. Null becomes an
    // empty vector here.
    std::unique_ptr<unsigned int[]> m(PointPath::genMask(lines, QelMath::Rect2di(0, 0, w, h), report));
    if (!m)
        return {};
    return std::vector<unsigned int>(m.get(), m.get() + w * h);
}

} // namespace

TEST(PointPath, NestedRegions)
{
    // A square with a square hole: outside 2, the ring 3, the hole 4.
    const auto m = mask({square(1, 1, 7, 7), square(3, 3, 5, 5)}, 9, 9, true);
    ASSERT_EQ(m.size(), 81u);
    auto at = [&](int x, int y) { return m[size_t(y * 9 + x)]; };
    EXPECT_EQ(at(0, 0), 2u);
    EXPECT_EQ(at(1, 1), 2u); // outer border touches the outside first
    EXPECT_EQ(at(2, 2), 3u);
    EXPECT_EQ(at(3, 3), 3u); // the hole's border touches the ring first
    EXPECT_EQ(at(4, 4), 4u);
    EXPECT_EQ(at(8, 8), 2u);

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
    sd.append(new VLinearSpline(MPoint(4, 0, 0), MPoint(4, 2, 0)));   // joins: same run
    sd.append(new VLinearSpline(MPoint(4, 2, 1), MPoint(0, 2, 1)));   // z differs: new run
    sd.append(new VLinearSpline(MPoint(9, 9, 0), MPoint(9.05, 9, 0))); // shorter than the spacing
    PointPath pp(&sd);
    ASSERT_EQ(pp.polylines().size(), 3);
    EXPECT_EQ(pp.polylines()[0].front(), Point2d(0, 0));
    EXPECT_EQ(pp.polylines()[0].back(), Point2d(4, 2));
    EXPECT_EQ(pp.polylines()[2].size(), 1);
    for (int i = 1; i < pp.polylines()[0].size(); ++i)
        EXPECT_GT(pp.polylines()[0][i].distanceTo(pp.polylines()[0][i - 1]), 0.1);
    // The short last segment keeps just its first point, so the box ends at 9 and not at 9.05.
    EXPECT_EQ(pp.boundingBox().right, 9.0);

    // The same scale returns the same path objects; another scale makes new ones, one for each
    // run.
    PathList a = pp.getPaths(4);
    PathList b = pp.getPaths(4);
    EXPECT_EQ(a.at(0), b.at(0));
    EXPECT_EQ(a.at(0)->scale(), 4);
    PathList c = pp.getPaths(8);
    EXPECT_EQ(c.count(), 3);
    EXPECT_EQ(c.at(0)->scale(), 8);

    SplineData empty;
    PointPath none(&empty);
    EXPECT_TRUE(none.polylines().isEmpty());
    EXPECT_EQ(none.boundingBox(), QelMath::Rect2d());
    EXPECT_EQ(none.getPaths(1).count(), 0);
}

TEST(PointPath, CenterlineMakerIsUsedWhenInstalled)
{
    // Static, so the lambda can count without a capture and still convert to a plain function
    // pointer.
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
    // The maker is shared by the whole program and would otherwise stay set for later tests.
    PointPath::setCenterlineMaker(nullptr);
}
