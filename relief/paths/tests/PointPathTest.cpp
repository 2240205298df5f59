#include "relief/paths/PointPath.h"
#include "relief/vector/SplineData.h"
#include "tests/common/Fixture.h"

#include <cmath>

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
    // A square ring around a hole holding an island: outside 2, the ring 3,
    // the hole 4, the island 5; outline cells take the level of the region
    // they touch first (the hole's border touches the ring first).
    const auto m = mask({square(1, 1, 11, 11), square(3, 3, 9, 9), square(5, 5, 7, 7)}, 13, 13, true);
    ASSERT_EQ(m.size(), 169u);
    auto at = [&](int x, int y) { return m[size_t(y * 13 + x)]; };
    const struct
    {
        int x, y;
        unsigned int value;
    } cells[] = {
        {0, 0, 2}, {12, 12, 2}, {1, 1, 2}, {11, 6, 2}, {2, 2, 3}, {3, 3, 3}, {9, 6, 3},
        {4, 4, 4}, {5, 5, 4}, {7, 6, 4}, {6, 6, 5},
    };
    for (const auto& c : cells)
        EXPECT_EQ(at(c.x, c.y), c.value) << c.x << "," << c.y;
    int inside = 0;
    for (unsigned int v : m)
        inside += PointPath::isInside(v);
    EXPECT_EQ(inside, (9 * 9 - 5 * 5) + 1); // the ring with the hole's border, and the island
    EXPECT_FALSE(PointPath::isInside(1));
    EXPECT_FALSE(PointPath::isInside(4));
    EXPECT_TRUE(PointPath::isInside(7));

    // Touching outlines (diagonal neighbours) are reported only when asked.
    const PointPath::Polylines touching = {square(1, 1, 3, 3), square(4, 4, 6, 6)};
    EXPECT_TRUE(mask(touching, 8, 8, true).empty());
    const auto merged = mask(touching, 8, 8, false);
    ASSERT_EQ(merged.size(), 64u);
    EXPECT_EQ(merged[2 * 8 + 2], 3u);
    EXPECT_EQ(merged[5 * 8 + 5], 3u);
    EXPECT_EQ(merged[0], 2u);
}

TEST(PointPath, APentagramsMiddleIsNotInside)
{
    // One self-crossing outline (the corners of the fixture, sampled every
    // 0.4 as outlines are): by the even-odd rule its points are inside and
    // the pentagon in the middle is not, nor is the outside.
    QVector<Point2d> corners;
    for (const QByteArray& line : fixture::read(QStringLiteral("vcarve"), QStringLiteral("pentagram.txt")).split('\n')) {
        const QList<QByteArray> xy = line.split(' ');
        if (xy.size() == 2)
            corners.append(Point2d(xy[0].toDouble(), xy[1].toDouble()));
    }
    ASSERT_EQ(corners.size(), 5);
    QVector<Point2d> star;
    for (int i = 0; i < 5; ++i) {
        const Point2d a = corners[i], b = corners[(i + 1) % 5];
        const int n = int(std::ceil(a.distanceTo(b) / 0.4));
        for (int k = 0; k < n; ++k)
            star.append(Point2d(a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n));
    }
    const auto m = mask({star}, 300, 300, true);
    ASSERT_EQ(m.size(), 90000u);
    auto at = [&](double x, double y) { return m[size_t(std::lround(y)) * 300 + size_t(std::lround(x))]; };
    EXPECT_EQ(at(5, 5), 2u);
    EXPECT_FALSE(PointPath::isInside(at(150, 150))) << at(150, 150);
    EXPECT_FALSE(PointPath::isInside(at(160, 140))) << at(160, 140);
    for (int k = 0; k < 5; ++k) {
        const double a = (90 + 72 * k) * M_PI / 180;
        EXPECT_TRUE(PointPath::isInside(at(150 + 65 * std::cos(a), 150 + 65 * std::sin(a)))) << k;
    }
}

TEST(PointPath, MaskOfAnOutlineOnCellZeroOrBeyondTheGrid)
{
    // Cell 0 holds a sample: no fill starts, the samples become 1 and the
    // rest stays 0.
    const auto m = mask({square(0, 0, 3, 3)}, 5, 5, true);
    ASSERT_EQ(m.size(), 25u);
    EXPECT_EQ(m[0], 1u);
    EXPECT_EQ(m[1 * 5 + 1], 0u);
    EXPECT_EQ(m[4 * 5 + 4], 0u);

    // Samples beyond the grid, on either side and in negative coordinates,
    // are left out instead of written past the buffer. The grid spans -2 to
    // 4; the square's cells are columns and rows 1 to 4.
    // (The square is walked round in order, an outline as outlines are; the
    // stray samples are outlines of one point each.)
    QVector<Point2d> ring;
    for (int x = -1; x < 2; ++x)
        ring << Point2d(x, -1);
    for (int y = -1; y < 2; ++y)
        ring << Point2d(2, y);
    for (int x = 2; x > -1; --x)
        ring << Point2d(x, 2);
    for (int y = 2; y > -1; --y)
        ring << Point2d(-1, y);
    PointPath::Polylines lines{ring};
    for (const Point2d& stray : {Point2d(-40, -3), Point2d(9, 2), Point2d(2, 1e9), Point2d(-2.6, 0), Point2d(std::nan(""), 1)})
        lines.append(QVector<Point2d>{stray});
    std::unique_ptr<unsigned int[]> cells(PointPath::genMask(lines, QelMath::Rect2di(-2, -2, 6, 6), false));
    const unsigned int expected[36] = {
        2, 2, 2, 2, 2, 2, //
        2, 2, 2, 2, 2, 2, //
        2, 2, 3, 3, 2, 2, //
        2, 2, 3, 3, 2, 2, //
        2, 2, 2, 2, 2, 2, //
        2, 2, 2, 2, 2, 2,
    };
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(cells[size_t(i)], expected[i]) << i;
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
    EXPECT_LE(pp.polylines()[0].size(), (1 << 22) + 42); // the budget, and each segment's end
    EXPECT_EQ(pp.polylines()[0].front(), Point2d(0, 0));
    EXPECT_EQ(pp.polylines()[0].back(), Point2d(from.x, from.y));
    // ... and says so: such samples must not be carved.
    EXPECT_FALSE(pp.isComplete());
}

TEST(PointPath, EveryRunIsSampledAtTheStepWhateverTheOutlinesLength)
{
    // Far more outline than any old budget of pieces covered: 4000 squares
    // of side 40 (640,000 units), lines and curves alike. Every gap between
    // neighbouring samples, measured here, stays within the 0.4 step; the
    // last square is sampled like the first.
    SplineData sd;
    for (int k = 0; k < 4000; ++k) {
        const double x = 50.0 * (k % 100), y = 50.0 * (k / 100);
        const MPoint a(x, y, 0), b(x + 40, y, 0), c(x + 40, y + 40, 0), d(x, y + 40, 0);
        sd.append(new VLinearSpline(a, b));
        sd.append(new VQuadraticSpline(b, MPoint(x + 60, y + 20, 0), c));
        sd.append(new VCubicSpline(c, MPoint(x + 30, y + 50, 0), MPoint(x + 10, y + 30, 0), d));
        sd.append(new VLinearSpline(d, a));
        sd.append(new VSpacerSpline);
    }
    PointPath pp(&sd);
    EXPECT_TRUE(pp.isComplete());
    ASSERT_EQ(pp.polylines().size(), 4000);
    for (int k : {0, 1999, 3999}) {
        const auto& line = pp.polylines()[k];
        double widest = 0;
        for (int i = 1; i < line.size(); ++i)
            widest = std::max(widest, line[i].distanceTo(line[i - 1]));
        EXPECT_LE(widest, 0.4 + 1e-9) << k;
        EXPECT_GT(line.size(), 160 * 2) << k; // a perimeter well over 160 units
    }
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
    EXPECT_FALSE(pp.isComplete());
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
