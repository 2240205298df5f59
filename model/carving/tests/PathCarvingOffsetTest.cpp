// Offsets of open path carvings (outlines held as a spline fitted to their
// integer tool path) made as the user makes them: an outline drawn on a new
// board, traced into a path carving, offset through the document by the
// record the path offset dialog sends. Each result is checked against the
// source carving's tool path and against the drawn figure, never against
// the fitted spline.
#include "curves/SmCurve.h"
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/document/DocumentController.h"
#include "model/property/CarvingInfo.h"
#include "model/property/PropertyEdits.h"
#include "relief/paths/Path.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using testoutline::distanceTo;
using testoutline::Pt;

std::vector<Pt> pointsOf(const Path& path)
{
    std::vector<Pt> out;
    PathIterator it(&path);
    double x, y;
    for (bool more = it.first(x, y); more; more = it.next(x, y))
        out.push_back({x, y});
    return out;
}

// Points every fraction of a unit along a circle's arc from angle a0 to a1.
std::vector<Pt> arcPoints(Pt c, double r, double a0, double a1)
{
    std::vector<Pt> out;
    const int n = std::max(2, int(std::ceil(std::fabs(a1 - a0) * r * 4)));
    for (int k = 0; k <= n; ++k) {
        const double a = a0 + (a1 - a0) * k / n;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

// Points every quarter unit along the polyline through the given points.
std::vector<Pt> linePoints(std::initializer_list<Pt> corners)
{
    std::vector<Pt> out;
    const std::vector<Pt> c(corners);
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        const int n = std::max(1, int(std::ceil(std::hypot(c[i + 1].x - c[i].x, c[i + 1].y - c[i].y) * 4)));
        for (int k = i == 0 ? 0 : 1; k <= n; ++k)
            out.push_back({c[i].x + (c[i + 1].x - c[i].x) * k / n, c[i].y + (c[i + 1].y - c[i].y) * k / n});
    }
    return out;
}

std::vector<Pt> join(std::initializer_list<std::vector<Pt>> parts)
{
    std::vector<Pt> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A document with a new board: 128 cells an inch, 10 x 5 inches.
struct Doc
{
    DocumentController doc {std::make_unique<Board>(128, 1280, 640, 64, Inches, "offsets")};
    Board* board() const { return doc.board(); }
    int carvings() const { return int(board()->nodes(TopFace).size()); }
};

// Traces an outline into a path carving in one step, as the outline command
// does with the tool paths it finds: the carving is made from the outline's
// tool path. The outline is drawn on a board of its own and goes with it.
Carving* traced(Doc& d, Carving* (*draw)(Board*))
{
    Board drawing(128, 1280, 640, 64, Inches, "drawing");
    Path path(1);
    draw(&drawing)->getSmPath()->convertToOld(&path);
    EXPECT_TRUE(!path.isEmpty() && !path.isClosed());
    Carving* made = nullptr;
    d.doc.edit("Outline", [&] {
        made = new Carving(d.board(), TopFace, &path, Dim(path.minX()), Dim(path.minY()),
            Dim(path.maxX() - path.minX()), Dim(path.maxY() - path.minY()), false);
        return true;
    });
    EXPECT_EQ(made->type, Carving::PathCarving);
    EXPECT_FALSE(made->closed);
    made->setSelected(true, false);
    return made;
}

bool offset(Doc& d, double distance)
{
    CarvingInfo info;
    info.pathOffset = CarvingInfo::PathOffset{Dim(distance), QelMath::Corner};
    return sendCarvingInfo(d.doc, info);
}

// A half circle of radius 40 about (100, 60), from (140, 60) through
// (100, 100) to (60, 60).
Carving* halfCircle(Board* b)
{
    Carving* c = testoutline::polyline(b, TopFace, {{140, 60}, {60, 60}});
    Vertex* arc = testoutline::points(c)[0];
    EXPECT_TRUE(arc->_setForm(Vertex::FArc, false));
    EXPECT_TRUE(arc->setCenter(Dim(100), Dim(60), true, nullptr, false));
    return c;
}

Carving* ell(Board* b)
{
    return testoutline::polyline(b, TopFace, {{20, 20}, {80, 20}, {80, 120}});
}

// The offsets of open path carvings the offset once cut up or lost, and
// one with truly nothing in it. Each offset carving's tool path is checked
// against the source carving's own tool path: every point at the distance,
// within the fit's tolerance and the rounding of the offset onto the grid.
// And against the figure the offset of the drawn outline has: every point
// of it reached, within the same, or more outside the L's corner, which the
// path carving's spline rounds off by a few cells. The ends are checked to
// a fifth of the distance: the direction of a tool path's end, read off its
// last cells, may lean by some degrees.
TEST(PathCarvingOffset, OpenPathsOffsetInOnePieceAtTheDistance)
{
    const double grid = SmCurve::fitTolerance + std::sqrt(0.5);
    const Pt centre {100, 60};
    const struct
    {
        const char* what;
        Carving* (*draw)(Board*);
        double distance; // board cells; the sign picks the side
        std::vector<Pt> figure; // the offset of the drawn outline; empty: none
        double reach; // how near the offset comes to every point of it
    } cases[] = {
        {"half circle, outward past its radius", halfCircle, 60, arcPoints(centre, 100, 0, M_PI), grid},
        {"half circle, inward within its radius", halfCircle, -20, arcPoints(centre, 20, 0, M_PI), grid},
        {"half circle, inward near its centre", halfCircle, -35, arcPoints(centre, 5, 0, M_PI), grid},
        {"half circle, inward past its centre", halfCircle, -60, {}, 0},
        {"L, inside by less than its short leg", ell, -40, linePoints({{20, 60}, {40, 60}, {40, 120}}), grid},
        {"L, inside by more than its short leg", ell, -70, linePoints({{10, 90}, {10, 120}}), grid},
        {"L, outside", ell, 70,
            join({linePoints({{20, -50}, {80, -50}}), arcPoints({80, 20}, 70, -M_PI / 2, 0),
                linePoints({{150, 20}, {150, 120}})}),
            3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Doc d;
        Carving* src = traced(d, c.draw);
        const std::vector<Pt> rail = pointsOf(*src->paths().at(0));
        const bool made = offset(d, c.distance);
        ASSERT_EQ(made, !c.figure.empty());
        if (!made) {
            EXPECT_EQ(d.carvings(), 1) << "no empty carving";
            continue;
        }
        ASSERT_EQ(d.carvings(), 2);
        auto* off = static_cast<Carving*>(d.board()->nodeAt(TopFace, 0));
        ASSERT_NE(off, src);
        EXPECT_EQ(off->type, Carving::PathCarving);
        ASSERT_EQ(off->toolPaths.count(), 1);
        const std::vector<Pt> pts = pointsOf(*off->toolPaths.at(0));
        ASSERT_GE(pts.size(), 2u);
        const double r = std::fabs(c.distance);
        double strayed = 0, missed = 0;
        for (Pt q : pts)
            strayed = std::max(strayed, std::fabs(distanceTo(rail, q) - r));
        EXPECT_LE(strayed, grid) << "a point not at the distance";
        // Both ends, and every point of the figure between.
        const Pt first = c.figure.front(), last = c.figure.back();
        EXPECT_LT(std::hypot(pts.front().x - first.x, pts.front().y - first.y), r / 5 + grid);
        EXPECT_LT(std::hypot(pts.back().x - last.x, pts.back().y - last.y), r / 5 + grid);
        for (Pt q : c.figure)
            if (std::hypot(q.x - first.x, q.y - first.y) > r / 5
                && std::hypot(q.x - last.x, q.y - last.y) > r / 5)
                missed = std::max(missed, distanceTo(pts, q));
        EXPECT_LE(missed, c.reach) << "a point of the figure left out";
    }
}

} // namespace
