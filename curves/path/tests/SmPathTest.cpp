#include "curves/path/SmPath.h"
#include "curves/SmCompositeCurve.h"

#include "relief/paths/Path.h"
#include "relief/vector/SplineData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
SmCurve* line(double x0, double y0, double x1, double y1)
{
    auto* c = new SmCurve();
    c->makeLine(x0, y0, 0, x1, y1, 0);
    return c;
}

// Polyline through the points, one line curve per step.
SmPath polyline(std::initializer_list<std::pair<double, double>> pts)
{
    SmPath p;
    auto it = pts.begin();
    auto prev = *it++;
    for (; it != pts.end(); ++it) {
        p.append(line(prev.first, prev.second, it->first, it->second));
        prev = *it;
    }
    p.resetBoundingBox();
    return p;
}

double segmentDistance(double x, double y, std::pair<double, double> a, std::pair<double, double> b)
{
    const double dx = b.first - a.first, dy = b.second - a.second, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - a.first) * dx + (y - a.second) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(x - a.first - t * dx, y - a.second - t * dy);
}

SmPath square10()
{
    return polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
}
} // namespace

TEST(SmPath, ClosedSquareSamplesEachSideWithDoubledJoints)
{
    SmPath p = square10();
    ASSERT_TRUE(p.evaluate(1));
    EXPECT_EQ(p.sampleCount(), 44);
    double x, y;
    p.getPoint(10, x, y);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    p.getPoint(11, x, y); // the same joint again, from the right side
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    EXPECT_NEAR(p.length(), 40, 1e-6);
    EXPECT_DOUBLE_EQ(p.minX, 0);
    EXPECT_DOUBLE_EQ(p.maxX, 10);
    EXPECT_DOUBLE_EQ(p.maxY, 10);

    SmPath empty;
    EXPECT_FALSE(empty.evaluate(1));
}

TEST(SmPath, LoopAndRectangleTests)
{
    struct Case
    {
        double ex, ey;
        bool loop;
    };
    for (const Case& c : {Case {0.9, 0.9, true}, Case {1.0, 0.0, false}, Case {0, 0, true}}) {
        SmPath p = polyline({{0, 0}, {10, 0}, {10, 10}, {c.ex, c.ey}});
        EXPECT_EQ(p.isLoop(), c.loop) << c.ex << "," << c.ey;
    }
    EXPECT_TRUE(polyline({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}).isRectangular());
    EXPECT_FALSE(polyline({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0.001}}).isRectangular());
    EXPECT_FALSE(SmPath().isLoop());
}

TEST(SmPath, PointsAlongAndClosest)
{
    SmPath p = square10();
    double x = -1, y = -1;
    EXPECT_EQ(p.getPointAtDistance(p.length(), x, y), 3);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    EXPECT_EQ(p.getPointAtDistance(15, x, y), 1);
    EXPECT_NEAR(x, 10, 1e-6);
    EXPECT_NEAR(y, 5, 1e-6);
    x = y = 77;
    EXPECT_EQ(p.getPointAtDistance(41, x, y), -1);
    EXPECT_EQ(x, 77);

    int along = -1;
    ASSERT_TRUE(p.closestPoint(10, 4, &along));
    EXPECT_EQ(along, 14);
    // (10, 0) is as near to the top as to the right side: the earlier wins.
    ASSERT_TRUE(p.closestPoint(-2, -2, &along));
    EXPECT_EQ(along, 0);

    long index = -2;
    double d = 0;
    QPoint q = p.nearestPoint(5, 12, &index, &d);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(q, QPoint(5, 10));
    EXPECT_NEAR(d, 2, 1e-6);
    SmPath().nearestPoint(1, 1, &index, &d);
    EXPECT_EQ(index, -1);
}

TEST(SmPath, CrossingsKeepOrderAndSkipTheOutlinesOwnEnds)
{
    SmPath p = square10();
    p.addIntersectionInfo(2, 0.0); // the start of the first curve
    EXPECT_EQ(p.crossingCount(), 0);
    p.addIntersectionInfo(1, 7);
    p.addIntersectionInfo(1, 3);
    p.addIntersectionInfo(0, 5);
    ASSERT_EQ(p.crossingCount(), 3);
    EXPECT_EQ(p.crossingCurve(0), 0);
    EXPECT_DOUBLE_EQ(p.crossingParam(1), 3);
    EXPECT_DOUBLE_EQ(p.crossingParam(2), 7);

    // A figure eight of two curves crosses itself once, recorded on both.
    SmPath eight = polyline({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    EXPECT_TRUE(eight.intersect());
    const double mid = eight.curve(0)->length() / 2;
    bool onFirst = false, onThird = false;
    for (int i = 0; i < eight.crossingCount(); ++i) {
        const bool middle = std::fabs(eight.crossingParam(i) - mid) < 1e-3;
        onFirst = onFirst || (middle && eight.crossingCurve(i) == 0);
        onThird = onThird || (middle && eight.crossingCurve(i) == 2);
    }
    EXPECT_TRUE(onFirst);
    EXPECT_TRUE(onThird);
}

TEST(SmPath, TrimSplitRemovesThePieceBetweenCrossings)
{
    // Crossings only on the right (at y = 4) and left (at y = 6) sides.
    SmPath p = square10();
    p.addIntersectionInfo(1, 4);
    p.addIntersectionInfo(3, 4);

    {
        SmPath before, after;
        ASSERT_TRUE(p.splitPath(5, 0, &before, &after));
        EXPECT_EQ(before.count(), 0);
        ASSERT_EQ(after.count(), 3);
        double x, y;
        after.curve(0)->startPt(x, y);
        EXPECT_NEAR(x, 10, 1e-6);
        EXPECT_NEAR(y, 0, 1e-6);
    }
    {
        SmPath before, after;
        ASSERT_TRUE(p.splitPath(10, 2, &before, &after));
        ASSERT_EQ(before.count(), 1);
        ASSERT_EQ(after.count(), 3);
        double x, y;
        after.curve(0)->startPt(x, y);
        EXPECT_NEAR(x, 10, 1e-6);
        EXPECT_NEAR(y, 4, 1e-6);
        after.curve(0)->endPt(x, y);
        EXPECT_NEAR(y, 10, 1e-6);
    }
    SmPath none;
    SmPath a, b;
    EXPECT_FALSE(none.splitPath(0, 0, &a, &b));
}

TEST(SmPath, SplitAtLengthInsertsTheSecondPart)
{
    SmPath p = square10();
    EXPECT_EQ(p.split(15), 2);
    ASSERT_EQ(p.count(), 5);
    double x, y;
    p.curve(1)->endPt(x, y);
    EXPECT_NEAR(y, 5, 1e-6);
    p.curve(2)->startPt(x, y);
    EXPECT_NEAR(y, 5, 1e-6);
    EXPECT_EQ(p.split(1000), 5);
}

TEST(SmPath, ReverseChainAndProfileOrientation)
{
    SmPath p = polyline({{100, 0}, {50, 5}, {0, 0}});
    p.orientProfile();
    double x, y;
    p.curve(0)->startPt(x, y);
    EXPECT_NEAR(x, 0, 1e-9);
    p.orientProfile();
    p.curve(0)->startPt(x, y);
    EXPECT_NEAR(x, 0, 1e-9);

    SmPath q;
    q.append(line(0, 0, 10, 0));
    q.append(line(10, 10, 10, 0)); // runs the wrong way
    q.chainCurves();
    q.curve(1)->startPt(x, y);
    EXPECT_NEAR(y, 0, 1e-9);
}

TEST(SmPath, CopiesOwnTheirCurves)
{
    auto* owned = new SmCurve();
    owned->makeLine(0, 0, 0, 3, 4, 0);
    SmPath* a = new SmPath(owned);
    EXPECT_EQ(a->curve(0), owned);
    SmPath b(*a);
    delete a;
    EXPECT_NEAR(b.length(), 5, 1e-9);
    SmPath c;
    c = b;
    c = c;
    EXPECT_NEAR(c.length(), 5, 1e-9);
}

TEST(SmPath, ToolPathConversionClosesAClosedOutline)
{
    SmPath p = square10();
    Path out;
    p.convertToOld(&out);
    EXPECT_TRUE(out.isClosed());
    EXPECT_DOUBLE_EQ(out.minX(), 0);
    EXPECT_DOUBLE_EQ(out.maxX(), 10);
    p.convertToOld(nullptr); // no tool path: nothing happens
}

TEST(SmPath, FitsAClosedToolPath)
{
    Path circle;
    for (int i = 0; i <= 200; ++i) {
        const double a = 2 * M_PI * i / 200;
        circle.put(100 + 50 * std::cos(a), 100 + 50 * std::sin(a), 0);
    }
    circle.end();
    SmPath p(circle);
    ASSERT_EQ(p.count(), 1);
    EXPECT_NEAR(p.length(), 2 * M_PI * 50, 3);
    EXPECT_NEAR(p.minX, 50, 1.5);
    EXPECT_NEAR(p.maxX, 150, 1.5);

    Path tiny;
    tiny.put(0, 0, 0);
    tiny.put(2, 0, 0);
    tiny.end();
    EXPECT_EQ(SmPath(tiny).count(), 0);
}

TEST(SmPath, FitsAnOpenToolPathAsAnOpenRun)
{
    // The tool path of a drawn half circle of radius 40 about (100, 60),
    // from (140, 60) round through (100, 100) to (60, 61), its last cell
    // one row below its first: it was taken for a run that closes, its end
    // moved onto its start, and fitted as a closed run it left both ends
    // along the chord between them and curled round into the circle.
    auto* drawn = new SmCurve();
    ASSERT_TRUE(drawn->makeArc(100, 60, 0, 40, 0, M_PI, false));
    Path arc;
    SmPath(drawn).convertToOld(&arc);
    ASSERT_FALSE(arc.isClosed());
    SmPath p(arc);
    ASSERT_EQ(p.count(), 1);
    const SmCurve* c = p.curve(0);
    EXPECT_NEAR(p.startX, 140, 1e-6);
    EXPECT_NEAR(p.startY, 60, 1e-6);
    EXPECT_NEAR(p.endX, 60, 1e-6);
    EXPECT_NEAR(p.endY, 61, 1e-6); // the tool path's last cell
    // Every point near the circle, the angle about its centre never
    // turning back.
    double worst = 0, back = 0, angle = 0;
    for (double t = c->startParam(); t <= c->endParam(); t += 0.25) {
        double x, y;
        ASSERT_TRUE(c->evaluatePt(t, x, y));
        worst = std::max(worst, std::fabs(std::hypot(x - 100, y - 60) - 40));
        const double a = std::atan2(y - 60, x - 100);
        back = std::max(back, (angle - a) * 40);
        angle = std::max(angle, a);
    }
    EXPECT_LT(worst, 1.0);
    EXPECT_LT(back, SmCurve::fitTolerance);
    // Square to the radius at both ends: a unit in, the curve is where the
    // circle is a unit along.
    const double step = 1.0 / 40;
    double x, y;
    ASSERT_TRUE(c->evaluatePt(c->startParam() + 1, x, y));
    EXPECT_LT(std::hypot(x - (100 + 40 * std::cos(step)), y - (60 + 40 * std::sin(step))), 0.2);
    ASSERT_TRUE(c->evaluatePt(c->endParam() - 1, x, y));
    EXPECT_LT(std::hypot(x - (100 - 40 * std::cos(step)), y - (61 + 40 * std::sin(step))), 0.2);
}

// Open tool paths on the grid, a half circle of radius 40 about (100, 60)
// and an L, fitted and offset to either side: where the offset has anything
// it is one piece, every point of it at the distance from the tool path.
// Fitted as closed runs, with their wiggles cut into slivers, the offsets
// wrapped round the ends and came in up to thirteen pieces, or none.
TEST(SmPath, AnOpenToolPathsOffsetIsOnePiece)
{
    Path arc;
    arc.putArc(100, 60, 40, 0, M_PI);
    arc.put(60, 60, 0);
    arc.end();
    Path ell;
    ell.putLine(20, 20, 80, 20);
    ell.putLine(80, 20, 80, 120);
    ell.put(80, 120, 0);
    ell.end();
    const struct
    {
        const Path* path;
        double distance; // the sign picks the side: positive is outside
        int pieces;
    } cases[] = {{&arc, 60, 1}, {&arc, -20, 1}, {&arc, -35, 1}, {&arc, -60, 0}, {&ell, 40, 1}, {&ell, 70, 1},
        {&ell, -40, 1}, {&ell, -70, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.path == &arc ? "arc " : "L ") << c.distance);
        std::vector<std::pair<double, double>> rail;
        PathIterator it(c.path);
        double x, y;
        for (bool more = it.first(x, y); more; more = it.next(x, y))
            rail.emplace_back(x, y);
        const SmPath fitted(*c.path);
        ASSERT_EQ(fitted.count(), 1);
        SmCompositeCurve composite;
        composite.addCurve(fitted.curve(0)->getCurve());
        SmCompositeCurve result;
        EXPECT_EQ(composite.offset(std::fabs(c.distance), c.distance >= 0, true, &result), c.pieces);
        double worst = 0;
        for (unsigned i = 0; i < result.getNumberOfCurves(); ++i) {
            std::unique_ptr<SmCurve> piece(result.getCurve(i));
            for (double t = piece->startParam(); t <= piece->endParam(); t += 0.5) {
                piece->evaluatePt(t, x, y);
                double nearest = 1e300;
                for (size_t k = 0; k + 1 < rail.size(); ++k)
                    nearest = std::min(nearest, segmentDistance(x, y, rail[k], rail[k + 1]));
                worst = std::max(worst, std::fabs(nearest - std::fabs(c.distance)));
            }
        }
        // The offset's tolerance of a unit beside the fitted curve, which
        // keeps its own beside the points.
        EXPECT_LT(worst, 1.0 + SmCurve::fitTolerance);
    }
}

TEST(SmPath, OffsetIntoAToolPath)
{
    SmPath p = square10();
    Path out;
    p.offset(2, true, &out, true);
    ASSERT_FALSE(out.isEmpty());
    const double w = out.maxX() - out.minX();
    Path other;
    p.offset(2, false, &other, true);
    const double w2 = other.maxX() - other.minX();
    // One side grows the square by the distance all round, the other shrinks it.
    EXPECT_NEAR(std::max(w, w2), 14, 1.01);
    EXPECT_NEAR(std::min(w, w2), 6, 1.01);
}

TEST(SmPath, VectorDataGivesOneCurvePerDrawnSegment)
{
    using QelMath::Point3d;
    auto* list = new SplineList();
    list->append(new VLinearSpline(Point3d(5, 5, 0), Point3d(5, 5, 0))); // no length: skipped
    list->append(new VLinearSpline(Point3d(0, 0, 0), Point3d(10, 0, 0)));
    list->append(new VMarkerSpline(Point3d(10, 0, 0), Point3d(10, 0, 0)));
    list->append(new VQuadraticSpline(Point3d(10, 0, 0), Point3d(15, 6, 0), Point3d(20, 0, 0)));
    list->append(
        new VCubicSpline(Point3d(20, 0, 0), Point3d(22, 5, 0), Point3d(28, 5, 0), Point3d(30, 0, 0)));
    SplineData data(list);
    list->deRef(); // the outline holds the list now
    SmPath p(&data);
    ASSERT_EQ(p.count(), 3);
    EXPECT_EQ(p.curve(0)->getKind(), SmCurve::Line);
    EXPECT_EQ(p.curve(1)->getKind(), SmCurve::Bezier);
    // The quadratic's peak (half way between the chord and its control point).
    double x, y;
    p.curve(1)->evaluatePt((p.curve(1)->startParam() + p.curve(1)->endParam()) / 2, x, y);
    EXPECT_NEAR(x, 15, 0.3);
    EXPECT_NEAR(y, 3, 0.05);
    EXPECT_NEAR(p.maxX, 30, 0.5); // the box is sampled once per unit
    EXPECT_EQ(SmPath(static_cast<const SplineData*>(nullptr)).count(), 0);
}

TEST(SmPath, UndercutsLeaveTheLowestPointPerColumn)
{
    // A profile that doubles back over itself in x.
    SmPath p = polyline({{0, 10}, {20, 0}, {10, 5}, {30, 20}});
    std::unique_ptr<SmCurve> fixed(p.fixUndercuts(p.curve(0)));
    ASSERT_TRUE(fixed);
    std::unique_ptr<SmCurve> whole(p.join(true));
    ASSERT_TRUE(whole && whole->getCurve());
    // Single-valued in x: x never runs backwards along the fixed profile.
    double prevX = -1e9, x, y;
    const double t0 = whole->startParam(), t1 = whole->endParam();
    for (int i = 0; i <= 50; ++i) {
        whole->evaluatePt(t0 + (t1 - t0) * i / 50, x, y);
        EXPECT_GE(x, prevX - 0.5);
        prevX = x;
    }
}

TEST(SmPath, TangentControlPointContinuesTheNeighbour)
{
    SmPath p;
    p.append(line(0, 0, 10, 0));
    auto* bez = new SmCurve();
    bez->makeBezier(10, 0, 0, 13, 0, 0, 17, 4, 0, 20, 4, 0);
    p.append(bez);
    p.append(line(20, 4, 20, 20));
    double x = 0, y = 0;
    // Before the Bezier's start: continue the line that arrives there.
    ASSERT_TRUE(p.getTangentBezPoint(10, 0, true, 3, x, y));
    EXPECT_NEAR(x, 13, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    // After its end: back along the line that leaves there.
    ASSERT_TRUE(p.getTangentBezPoint(20, 4, false, 3, x, y));
    EXPECT_NEAR(x, 20, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
    EXPECT_FALSE(p.getTangentBezPoint(50, 50, true, 3, x, y));
}
