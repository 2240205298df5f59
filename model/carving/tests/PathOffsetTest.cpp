#include "model/carving/PathOffset.h"
#include "curves/SmCurve.h"
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "relief/paths/Path.h"
#include "relief/paths/PathSpline.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using testoutline::points;

struct Fixture
{
    Board board {100, 1000, 500, 50, Inches, "offset"};
};

Carving* polyline(Board* b, std::initializer_list<std::pair<double, double>> pts, bool closed)
{
    return testoutline::polyline(b, TopFace, pts, closed);
}

struct P
{
    double x, y;
};

void expectPoints(const Carving* c, const std::vector<P>& want)
{
    const auto got = points(c);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i]->x().value(), want[i].x, 0.01);
        EXPECT_NEAR(got[i]->y().value(), want[i].y, 0.01);
    }
}

// A circle of the given radius about (cx, cy): its centre, then its right,
// bottom, left and top points.
Carving* circle(Board* b, double cx, double cy, double r)
{
    auto* c = new Carving(b, TopFace, Carving::Circle);
    c->addVertex(Dim(cx), Dim(cy), Vertex::VCenter, Vertex::FLine, Vertex::ICorner, nullptr);
    for (auto [x, y] : {std::pair {cx + r, cy}, {cx, cy + r}, {cx - r, cy}, {cx, cy - r}})
        c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    return c;
}

TEST(PathOffset, CircleRadiiNeverFallBelowOne)
{
    Fixture f;
    Carving* src = circle(&f.board, 100, 100, 5);
    struct Case
    {
        double d, r;
    } cases[] = {{-6, 1}, {7, 12}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.d);
        auto* c = new Carving(src, k.d, QelMath::Corner);
        EXPECT_EQ(c->type, Carving::Circle);
        EXPECT_EQ(c->name(), "Offset");
        EXPECT_EQ(c->master, nullptr) << "not linked to its source";
        ASSERT_NE(c->cut, nullptr);
        EXPECT_NE(c->cut, src->cut);
        EXPECT_EQ(f.board.nodeAt(TopFace, 0), c);
        ASSERT_EQ(c->vertices().size(), 5);
        EXPECT_EQ(c->vertices()[0]->type(), Vertex::VCenter);
        expectPoints(c, {{100 + k.r, 100}, {100, 100 + k.r}, {100 - k.r, 100}, {100, 100 - k.r}});
        EXPECT_DOUBLE_EQ(c->lockedAspectRatio(), 1) << "a round source keeps its offset round";
    }
}

// An open zigzag A(0,0) B(100,0) C(100,100) D(200,100) offset by 10 toward
// the normal (dy, -dx): the corner at B opens up, the one at C folds in.
TEST(PathOffset, OpenLinesJoinedByEachFillet)
{
    Fixture f;
    Carving* src = polyline(&f.board, {{0, 0}, {100, 0}, {100, 100}, {200, 100}}, false);
    struct Case
    {
        QelMath::FilletType fillet;
        std::vector<P> pts;
    } cases[] = {
        {QelMath::Corner, {{0, -10}, {100, -10}, {110, -10}, {110, 0}, {110, 90}, {200, 90}}},
        {QelMath::Bevel, {{0, -10}, {100, -10}, {110, 0}, {110, 90}, {200, 90}}},
        {QelMath::Radius, {{0, -10}, {100, -10}, {110, 0}, {110, 90}, {200, 90}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.fillet));
        auto* c = new Carving(src, 10, k.fillet);
        EXPECT_EQ(c->type, Carving::VectorOutline);
        EXPECT_FALSE(c->autoClose);
        expectPoints(c, k.pts);
        const auto pts = points(c);
        EXPECT_EQ(pts.back()->form(), Vertex::FLine) << "an extra end point after the last segment";
        if (k.fillet == QelMath::Radius) {
            EXPECT_EQ(pts[1]->form(), Vertex::FArc);
            const D<Dim> centre = pts[1]->center();
            EXPECT_NEAR(centre.x.value(), 100, 0.01);
            EXPECT_NEAR(centre.y.value(), 0, 0.01);
        }
    }
}

TEST(PathOffset, ClosedOutlinesCloseThroughTheirFirstPoint)
{
    Fixture f;
    Carving* square = polyline(&f.board, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    // Inward, every corner is trimmed where the neighbours cross.
    auto* inner = new Carving(square, -10, QelMath::Corner);
    EXPECT_TRUE(inner->autoClose);
    expectPoints(inner, {{10, 10}, {90, 10}, {90, 90}, {10, 90}});
    // Outward, each corner gets its bevel; the last one closes the loop.
    auto* outer = new Carving(square, 10, QelMath::Bevel);
    EXPECT_TRUE(outer->autoClose);
    expectPoints(
        outer, {{0, -10}, {100, -10}, {110, 0}, {110, 100}, {100, 110}, {0, 110}, {-10, 100}, {-10, 0}});
}

// A quarter circle of radius 100 about the origin as one Bezier segment.
Carving* quarter(Board* b)
{
    SmCurve q;
    const double k = 55.228;
    q.makeBezier(100, 0, 0, 100, k, 0, k, 100, 0, 0, 100, 0);
    return new Carving(b, TopFace, std::vector<const SmCurve*> {&q}, false);
}

TEST(PathOffset, BezierSegmentsAreOffsetOrLeftOutWhereTheyFold)
{
    Fixture f;
    Carving* src = quarter(&f.board);
    const auto s = points(src);
    ASSERT_EQ(s.size(), 2u);

    // Outward by 10: a quarter circle of radius 110 made of Bezier pieces.
    auto* out = new Carving(src, 10, QelMath::Corner);
    const auto o = points(out);
    ASSERT_GE(o.size(), 2u);
    EXPECT_NEAR(o.front()->x().value(), 110, 0.05);
    EXPECT_NEAR(o.front()->y().value(), 0, 0.05);
    EXPECT_NEAR(o.back()->x().value(), 0, 0.05);
    EXPECT_NEAR(o.back()->y().value(), 110, 0.05);
    for (size_t i = 0; i + 1 < o.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(o[i]->form(), Vertex::FBezier);
        EXPECT_NEAR(std::hypot(o[i]->x().value(), o[i]->y().value()), 110, 0.5);
        double x = 0, y = 0;
        o[i]->getNextBezierControlPoint(x, y);
        EXPECT_GT(std::hypot(x, y), 105) << "control points lie outside the curve";
    }

    // Inward by more than the radius the offset folds everywhere.
    EXPECT_EQ(filterBez(-150, s[0], s[1]), nullptr);
    auto* gone = new Carving(src, -150, QelMath::Corner);
    EXPECT_TRUE(points(gone).empty());
    // Inward by less it stays.
    std::unique_ptr<QelMath::PolyBezier> kept(filterBez(-50, s[0], s[1]));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->count(), 1);
}

TEST(PathOffset, SegmentPieces)
{
    Fixture f;
    // Lines move along their normal; the join flag follows the start's join.
    Carving* line = polyline(&f.board, {{0, 0}, {0, 50}}, false);
    const auto l = points(line);
    std::unique_ptr<QelMath::Line> moved(offsetLine(5, l[0], l[1]));
    EXPECT_NEAR(moved->startPt().x, 5, 1e-9);
    EXPECT_NEAR(moved->endPt().y, 50, 1e-9);
    EXPECT_FALSE(isSmoothJoin(moved.get()));

    // An arc of radius 100 shrinks to nothing at 99, keeps radius 2 at 98.
    SmCurve arc;
    arc.makeArc(100, 100, 0, 100, 270, 360, false);
    auto* a = new Carving(&f.board, TopFace, std::vector<const SmCurve*> {&arc}, false);
    const auto p = points(a);
    ASSERT_EQ(p.size(), 2u);
    ASSERT_EQ(p[0]->form(), Vertex::FArc);
    const double e = p[0]->arcReversed() ? 1 : -1; // the inward sign
    EXPECT_EQ(offsetArc(e * 99, p[0], p[1]), nullptr);
    std::unique_ptr<QelMath::Arc> small(offsetArc(e * 98, p[0], p[1]));
    ASSERT_TRUE(small);
    EXPECT_NEAR(std::hypot(small->startPt().x - 100, small->startPt().y - 100), 2, 1e-6);

    // Curvature at the start of a cubic: (2/3) cross / |P1 - P0|^3.
    const QelMath::Bezier b(
        QelMath::Point2d(0, 0), QelMath::Point2d(10, 0), QelMath::Point2d(20, 10), QelMath::Point2d(30, 10));
    EXPECT_NEAR(startCurvature(&b), 2.0 / 3.0 * 100 / 1000, 1e-12);

    double slope = 0;
    EXPECT_TRUE(isTangent(0, 0, 100, 0.4, &slope));
    EXPECT_FALSE(isTangent(0, 0, 100, 1.0, &slope));
    EXPECT_FALSE(isTangent(5, 0, 5, 10, &slope));
    EXPECT_EQ(slope, 1000) << "a vertical line";
}

TEST(PathOffset, PathCarvingsAndOtherKinds)
{
    Fixture f;
    const Path path = testoutline::trianglePath();
    auto* traced = new Carving(&f.board, TopFace, &path, 10, 10, 50, 30, false);
    auto* c = new Carving(traced, 5, QelMath::Corner);
    EXPECT_EQ(c->type, Carving::PathCarving);
    ASSERT_NE(c->pathSpline, nullptr);
    EXPECT_TRUE(c->closed);
    EXPECT_EQ(points(c).size(), 4u) << "the corners of the offset path's box";
    ASSERT_FALSE(c->toolPaths.isEmpty());
    const Path* off = c->toolPaths.at(0);
    EXPECT_GT(off->maxX() - off->minX(), 50) << "grown by the offset";

    // Kinds without an offset rule give an empty carving.
    auto* key = new Carving(&f.board, TopFace, Carving::Keyhole);
    key->addVertex(Dim(20), Dim(20), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    auto* none = new Carving(key, 5, QelMath::Corner);
    EXPECT_TRUE(none->vertices().isEmpty());
    EXPECT_EQ(none->name(), "Offset");
}

// An open arc offset toward its centre by more than its radius has no
// offset (its offset radius would fall below zero): the command makes no
// carving and leaves the board as it was. Within the radius, and on the
// outer side, the offset is the arc at the distance, every point of it as
// far from the arc as asked.
TEST(PathOffset, AnOpenArcOffsetPastItsCentreMakesNoCarving)
{
    const struct
    {
        double distance; // negative: toward the centre
        double radius;   // of the offset; 0 for none
    } cases[] = {{-20, 20}, {-39.5, 0.5}, {-60, 0}, {-45, 0}, {60, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        Fixture f;
        // A half circle of radius 40 about (100, 60), from (140, 60) to
        // (60, 60).
        Carving* src = polyline(&f.board, {{140, 60}, {60, 60}}, false);
        Vertex* arc = points(src)[0];
        ASSERT_TRUE(arc->_setForm(Vertex::FArc, false));
        ASSERT_TRUE(arc->setCenter(Dim(100), Dim(60), true, nullptr, false));
        ASSERT_FALSE(arc->arcReversed());
        src->setSelected(true, false);
        const bool made = src->pathOffset(Dim(c.distance), QelMath::Corner);
        ASSERT_EQ(made, c.radius > 1) << "radius " << c.radius;
        if (!made) {
            EXPECT_EQ(f.board.nodes(TopFace).size(), 1) << "no empty carving";
            EXPECT_TRUE(src->isSelected());
            continue;
        }
        auto* off = static_cast<Carving*>(f.board.nodeAt(TopFace, 0));
        ASSERT_NE(off, src);
        const auto pts = points(off);
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_EQ(pts[0]->form(), Vertex::FArc);
        for (const Vertex* v : pts)
            EXPECT_NEAR(std::hypot(v->x().value() - 100, v->y().value() - 60), c.radius, 0.01);
        const D<Dim> centre = pts[0]->center();
        EXPECT_NEAR(centre.x.value(), 100, 0.01);
        EXPECT_NEAR(centre.y.value(), 60, 0.01);
    }
}

// The nearest and farthest that the carving's curve (sampled every tenth
// of a cell) comes to the closed polygon through the points.
std::pair<double, double> distanceRange(Carving* c, const std::vector<P>& polygon)
{
    double nearest = 1e300, farthest = 0;
    SmPath* path = c->getSmPath();
    for (const SmCurve* curve : path ? path->curves() : std::vector<SmCurve*>()) {
        const int n = std::max(2, int(curve->length() * 10));
        for (int k = 0; k <= n; ++k) {
            double x = 0, y = 0;
            if (!curve->evaluatePt(curve->startParam() + (curve->endParam() - curve->startParam()) * k / n, x, y))
                continue;
            double d = 1e300;
            for (size_t i = 0; i < polygon.size(); ++i) {
                const P a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                const double dx = b.x - a.x, dy = b.y - a.y;
                const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                d = std::min(d, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
            }
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
    }
    return {nearest, farthest};
}

// A closed outline's offset keeps the distance from the whole outline, not
// only from its own segment: a square offset inside past half its width
// has none (its trimmed sides once crossed over into a small square turned
// inside out), and an L whose corner is cut off narrower than twice the
// distance falls into one carving per arm. Each point of each carving lies
// at the distance (with rounded joins; sharp ones reach farther at the
// corners, never nearer).
TEST(PathOffset, ClosedOutlinesKeepTheDistanceFromTheWholeOutline)
{
    const std::vector<P> square {{0, 0}, {220, 0}, {220, 220}, {0, 220}};
    // Arms 256 wide; the outer corner cut off so that 136 is left across
    // the corner (from (256, 256) to the cut x + y = 320).
    const std::vector<P> ell {{320, 0}, {768, 0}, {768, 256}, {256, 256}, {256, 768}, {0, 768}, {0, 320}};
    const struct
    {
        const char* name;
        const std::vector<P>* outline;
        double distance; // negative: inside
        QelMath::FilletType fillet;
        int pieces;
    } cases[] = {
        {"square inside past half", &square, -128, QelMath::Corner, 0},
        {"square inside at half", &square, -110.5, QelMath::Corner, 0},
        {"square inside", &square, -64, QelMath::Corner, 1},
        {"square outside, sharp", &square, 128, QelMath::Corner, 1},
        {"square outside, round", &square, 128, QelMath::Radius, 1},
        {"ell inside, apart", &ell, -77, QelMath::Radius, 2},
        {"ell inside, apart, sharp", &ell, -77, QelMath::Corner, 2},
        {"ell inside, whole", &ell, -32, QelMath::Radius, 1},
        {"ell outside", &ell, 64, QelMath::Radius, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto* src = new Carving(&f.board, TopFace, Carving::VectorOutline);
        for (const P& p : *c.outline)
            src->addVertex(Dim(p.x), Dim(p.y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        ASSERT_TRUE(src->setAutoClose(true));
        src->setSelected(true, false);
        EXPECT_EQ(src->pathOffset(Dim(c.distance), c.fillet), c.pieces > 0);
        std::vector<Carving*> made;
        for (CarvingNode* n : f.board.nodes(TopFace))
            if (n != src)
                made.push_back(static_cast<Carving*>(n));
        ASSERT_EQ(int(made.size()), c.pieces);
        if (c.pieces == 0) {
            EXPECT_TRUE(src->isSelected()) << "nothing changed";
        }
        const double d = std::fabs(c.distance);
        for (Carving* m : made) {
            EXPECT_TRUE(m->autoClose);
            EXPECT_TRUE(m->isSelected());
            EXPECT_GE(points(m).size(), 3u);
            const auto [nearest, farthest] = distanceRange(m, *c.outline);
            EXPECT_GE(nearest, d - 0.5);
            EXPECT_LE(farthest, c.fillet == QelMath::Radius ? d + 0.5 : d * std::sqrt(2.0) + 0.5);
        }
    }
}

// A circle offset inward past its centre has no offset: the command makes
// no carving (the offset once stopped at a radius of one cell).
TEST(PathOffset, ACircleOffsetPastItsCentreMakesNoCarving)
{
    Fixture f;
    Carving* src = circle(&f.board, 100, 100, 5);
    src->setSelected(true, false);
    EXPECT_FALSE(src->pathOffset(Dim(-6), QelMath::Corner));
    EXPECT_FALSE(src->pathOffset(Dim(-5), QelMath::Corner));
    EXPECT_EQ(f.board.nodes(TopFace).size(), 1);
    ASSERT_TRUE(src->pathOffset(Dim(-4), QelMath::Corner));
    ASSERT_EQ(f.board.nodes(TopFace).size(), 2);
    expectPoints(static_cast<Carving*>(f.board.nodeAt(TopFace, 0)), {{101, 100}, {100, 101}, {99, 100}, {100, 99}});
}

TEST(PathOffset, TheCommandSelectsTheNewCarving)
{
    Fixture f;
    Carving* src = polyline(&f.board, {{0, 0}, {100, 0}}, false);
    src->setSelected(true, false);
    ASSERT_TRUE(src->pathOffset(Dim(5), QelMath::Bevel));
    auto* made = static_cast<Carving*>(f.board.nodeAt(TopFace, 0));
    ASSERT_NE(made, src);
    EXPECT_TRUE(made->isSelected());
    EXPECT_FALSE(src->isSelected());
    expectPoints(made, {{0, -5}, {100, -5}});
}

} // namespace
