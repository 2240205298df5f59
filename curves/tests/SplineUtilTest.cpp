/*
 * Checks the sampling, splitting and fitting routines of SplineUtil against results worked out by
 * hand. The plot tests append points to an empty sample list, then look at how many there are,
 * where the list ends and how far apart neighbours lie. The last test joins two stages: an arc
 * sampled by plotArc is fed to splineFit, and the resulting Bezier pieces must connect.
 */
#include "curves/SplineUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
using Samples = QVector<Point3d<double>>;
double d(const Point3d<double>& p, double x, double y) { return std::hypot(p.x - x, p.y - y); }
} // namespace

TEST(SplineUtil, PlotEdgeCases)
{
    struct Case { const char* name; std::function<void(Samples&)> plot; int count; double lastX, lastY; };
    const DoublePoint bez[4] = {{0, 0}, {0.1, 0.1}, {0.2, 0}, {0.3, 0}};
    // The counts follow from length over step, rounded up. A line of 10 with step 3 takes four
    // pieces of 2.5: five points with the end, or four with the last at 7.5. The circle is about
    // 62.8 long, so 63 pieces and 64 points.
    const Case cases[] = {
        {"line of zero length, even with its end", [](Samples& s) { SplineUtil::plotLine(s, {2, 2}, {2, 2}, 1, true); }, 0, 0, 0},
        {"line", [](Samples& s) { SplineUtil::plotLine(s, {0, 0}, {10, 0}, 3, true); }, 5, 10, 0},
        {"line without its end", [](Samples& s) { SplineUtil::plotLine(s, {0, 0}, {10, 0}, 3, false); }, 4, 7.5, 0},
        {"arc of zero radius: only the end", [](Samples& s) { SplineUtil::plotArc(s, {1, 1}, 0, 0, 1, 1, false, true); }, 1, 1, 1},
        {"equal angles: a whole circle", [](Samples& s) { SplineUtil::plotArc(s, {0, 0}, 10, 0, 0, 1, false, true); }, 64, 10, 0},
        {"reversed arc ends at the start angle", [](Samples& s) { SplineUtil::plotArc(s, {0, 0}, 10, 0, M_PI / 2, 1, true, true); }, 17, 10, 0},
        {"Bezier shorter than the step", [&](Samples& s) { SplineUtil::plotBez(s, bez, 1, 5, true); }, 2, 0.3, 0},
        // Scaled by 10 the polygon is about 3.83 long: three samples, the last at t = 2/3.
        {"scaled Bezier", [&](Samples& s) { SplineUtil::plotBez(s, bez, 10, 1, false); }, 3, 2.0, 2.0 / 9.0},
    };
    for (const Case& c : cases) {
        Samples s;
        c.plot(s);
        ASSERT_EQ(int(s.size()), c.count) << c.name;
        // An empty list has no last point to read.
        if (c.count > 0) {
            EXPECT_LT(d(s.last(), c.lastX, c.lastY), 1e-9) << c.name;
        }
    }
}

TEST(SplineUtil, EllipseRingIsClosed)
{
    // Ratio 0 flattens the ellipse completely, yet the ring must still start and end at (15, 5).
    for (double ratio : {0.5, 0.0}) {
        Samples s;
        SplineUtil::plotEllipse(s, {5, 5}, {15, 5}, ratio, 1.0);
        ASSERT_GT(s.size(), 10);
        EXPECT_LT(d(s.first(), 15, 5), 1e-12);
        EXPECT_LT(d(s.last(), 15, 5), 1e-12);
        for (int i = 1; i < s.size(); ++i)
            EXPECT_LE(d(s[i], s[i - 1].x, s[i - 1].y), 1.0 + 1e-9) << ratio;
    }
}

TEST(SplineUtil, SplitAtPointUsesTheXCrossingsFirst)
{
    // An arch; x = 5 crosses it at the top, which is far from (5, 0).
    DoublePoint b[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    DoublePoint second[4];
    // The arch is 7.5 above the point, beyond the tolerance of 1. A refused split must leave b
    // alone, because the next call splits the same curve.
    EXPECT_FALSE(SplineUtil::splitBezier(DoublePoint(5, 0), b, second, 1.0));
    EXPECT_EQ(b[1].y, 10.0);
    EXPECT_TRUE(SplineUtil::splitBezier(DoublePoint(5, 7.5), b, second, 0.01));
    EXPECT_NEAR(b[3].x, 5.0, 1e-9);
    EXPECT_NEAR(second[0].y, 7.5, 1e-9);
}

TEST(SplineUtil, FitOfCollinearSamplesGivesStraightPieces)
{
    Samples s;
    for (int i = 0; i <= 20; ++i)
        s.append(Point3d<double>(i, 2 * i, 0));
    QVector<DoublePoint> out;
    SplineUtil::splineFit(s, &out, 0.5);
    ASSERT_EQ(out.size() % 4, 0);
    // All 21 samples lie on y = 2x, so one piece of four points is enough, with its inner points
    // level in x with its ends.
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[0].x, 0.0);
    EXPECT_EQ(out[1].x, 0.0);
    EXPECT_EQ(out[2].x, 20.0);
    EXPECT_EQ(out[3].y, 40.0);

    Samples arc;
    SplineUtil::plotArc(arc, {0, 0}, 20, 0, M_PI, 1, false, true);
    QVector<DoublePoint> pieces;
    SplineUtil::splineFit(arc, &pieces, 0.1);
    ASSERT_GE(pieces.size(), 4);
    ASSERT_EQ(pieces.size() % 4, 0);
    // Starts at the second piece and compares its first point with the last point of the piece
    // before, exactly and without tolerance.
    for (int i = 4; i < pieces.size(); i += 4)
        EXPECT_EQ(pieces[i].x, pieces[i - 1].x); // pieces meet
    EXPECT_NEAR(pieces.last().x, -20.0, 1e-9);
}
