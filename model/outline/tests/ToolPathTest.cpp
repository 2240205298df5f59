/*
 * Builds small carvings in code and checks the tool paths they produce against extents, end points
 * and point counts worked out by hand. The usual route is a board, a carving on its top face,
 * vertices added in outline order, then `genPath` filling a path the test owns. `offsetPath` takes
 * such a finished path as input, so it runs after `genPath`. Other tests call the sine and margin
 * helpers directly, or ask the carving for closest points and radii. Coordinates are board cells
 * while bit widths are inches, so a 0.5 bit spans 50 cells on this board.
 */
#include "bits/Bit.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/outline/ToolPaths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Declared first in a test, because the carvings are built on the address of its board.
struct Fixture
{
    // 100 cells per inch, a top face of 1000 x 500 cells.
    Board board {100, 1000, 500, 50, Inches, "paths"};
};

// Appends a straight-line vertex, so the order of calls is the order of the outline. The returned
// pointer lets a test name that vertex later, as a segment start or an expected neighbour.
Vertex* point(Carving* c, double x, double y, Vertex::Intersect j = Vertex::ICorner)
{
    return c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, j, nullptr);
}

// Collects the path's points as whole numbers, which lets callers compare them exactly.
std::vector<std::pair<int, int>> points(const Path& p)
{
    std::vector<std::pair<int, int>> out;
    PathIterator it(&p);
    int x, y;
    for (bool ok = it.first(x, y); ok; ok = it.next(x, y))
        out.emplace_back(x, y);
    return out;
}

// Looks at the four bounds and not at single points: a NaN or infinity is noticed once it reaches
// one of them.
bool allFinite(const Path& p)
{
    return std::isfinite(p.minX()) && std::isfinite(p.maxX()) && std::isfinite(p.minY())
        && std::isfinite(p.maxY());
}
} // namespace

TEST(ToolPaths, KeyholeHeadNeckAndDegenerateBits)
{
    Fixture f;
    Bit head("head", Bit::Straight, 0.5f, 0), neck("neck", Bit::Straight, 0.25f, 0),
        wide("wide", Bit::Straight, 1.0f, 0);
    struct Case
    {
        // Null is not tried here; the head bit stays the same in the three cases and only this one
        // changes.
        Bit* cutBit;
        double neckLength;
        double wantWidth;
    };
    // R = 25, r = 12.5 cells. A neck shorter than R - r is the plain head
    // circle; a neck bit wider than the head still gives finite points.
    for (const Case& k : {Case {&neck, 10, 50}, Case {&neck, 80, 50}, Case {&wide, 80, 100}}) {
        auto* c = new Carving(&f.board, TopFace, Carving::Keyhole);
        c->addVertex(Dim(200), Dim(200), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        c->addVertex(
            Dim(200 + k.neckLength), Dim(200), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        c->cut->bit = &head;
        c->cut->cutBit = k.cutBit;
        Path p;
        CarvingToolPaths(*c).genPath(&p, 1, 0);
        ASSERT_FALSE(p.isEmpty()) << k.neckLength;
        EXPECT_TRUE(allFinite(p));
        // The height is set by the wider of the two bits: 50 cells for the 0.5 head, 100 for the
        // 1.0 neck bit.
        EXPECT_NEAR(p.maxY() - p.minY(), k.wantWidth, 1.5) << k.neckLength;
        // 12.5 is R - r for the 0.25 neck bit. Beyond it the path ends one neck radius past the
        // second vertex: width in inches times 100 cells, halved, is the factor 50, so a neck of
        // 80 gives 200 + 80 + 12.5 = 292.5.
        if (k.neckLength < 12.5)
            EXPECT_NEAR(p.maxX() - p.minX(), 50, 1.5);
        else
            EXPECT_NEAR(p.maxX(), 200 + k.neckLength + k.cutBit->width() * 50, 1.5);
    }
}

TEST(ToolPaths, SmoothJoinTurnsALineIntoACubic)
{
    Fixture f;
    for (bool smooth : {false, true}) {
        auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
        // The join of the first vertex decides the shape of the segment that leaves it; the second
        // vertex is the same in both runs.
        Vertex* a = point(c, 100, 100, smooth ? Vertex::ISpline : Vertex::ICorner);
        point(c, 200, 100);
        if (smooth)
            a->setNextBezierControlPoint(30, 40, nullptr);
        Path p;
        CarvingToolPaths(*c).genPath(&p, 1, 0);
        // Comparing with `smooth` checks both directions: the cubic has to bulge by more than 5
        // cells, and the plain line must not.
        EXPECT_EQ(p.maxY() - p.minY() > 5, smooth);
        EXPECT_EQ(p.startX(), 100);
        EXPECT_EQ(p.endX(), 200);
    }
}

TEST(ToolPaths, OnlyOneVertexDrawsItsOwnSegment)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    point(c, 0, 0);
    Vertex* second = point(c, 100, 0);
    point(c, 100, 50);
    Path p;
    // Passing a vertex limits the path to the segment from it to the next one, here (100, 0) to
    // (100, 50). The whole outline would start at x = 0 instead.
    CarvingToolPaths(*c).genPath(&p, 1, 0, second);
    EXPECT_EQ(p.startX(), 100);
    EXPECT_EQ(p.startY(), 0);
    EXPECT_EQ(p.endY(), 50);
    EXPECT_EQ(p.length(), 50);
}

TEST(ToolPaths, EdgeRoutAndDrill)
{
    Fixture f;
    // No vertices are added: the closed outline takes its extents from the 1000 x 500 face.
    auto* rout = new Carving(&f.board, TopFace, Carving::EdgeRout);
    Path p;
    CarvingToolPaths(*rout).genPath(&p, 1, 0);
    EXPECT_TRUE(p.isClosed());
    EXPECT_DOUBLE_EQ(p.maxX(), 1000);
    EXPECT_DOUBLE_EQ(p.maxY(), 500);

    auto* drill = new Carving(&f.board, TopFace, Carving::DrillHole);
    drill->addVertex(Dim(50), Dim(60), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    // A drill hole has a single vertex as its centre, so its size has to come from the cut's
    // diameter.
    drill->cut->diameter = Dim(20);
    Path d;
    CarvingToolPaths(*drill).genPath(&d, 1, 0);
    EXPECT_NEAR(d.maxX() - d.minX(), 20, 1);
}

TEST(ToolPaths, SineBetweenTwoPointsAlwaysSamples)
{
    struct Case
    {
        double x1, amplitude;
    };
    // The last two cases span less than a cell, or nothing, and must still yield finite points
    // rather than an empty path.
    for (const Case& k : {Case {100, 10}, Case {0.1, 0}, Case {0, 0}}) {
        Path p(1);
        CarvingToolPaths::genSine(&p, Dim(0), Dim(0), Dim(k.x1), Dim(0), k.amplitude);
        p.end();
        EXPECT_FALSE(p.isEmpty());
        EXPECT_TRUE(allFinite(p)) << k.x1;
        // Crest to trough is twice the amplitude, so 10 gives a height of 20.
        EXPECT_NEAR(p.maxY() - p.minY(), 2 * k.amplitude, 1.0) << k.x1;
    }
}

TEST(ToolPaths, OffsetOfAClosedOutline)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    for (auto [x, y] : {std::pair {100, 100}, {200, 100}, {200, 200}, {100, 200}})
        point(c, x, y);
    ASSERT_TRUE(c->setAutoClose(true));
    Path outline;
    CarvingToolPaths(*c).genPath(&outline, 1, 0);
    // The square is 100 wide and an offset moves both sides, so 5 gives 100 + 2 x 5 = 110 and -5
    // gives 90.
    for (auto [d, want] : {std::pair {1, 104}, {2, 104}, {5, 110}, {-5, 90}}) {
        PathList list = CarvingToolPaths(*c).offsetPath(&outline, d, true);
        ASSERT_GE(list.count(), 1) << d;
        // The list may hold more than one path. An outward offset is judged by the widest, an
        // inward one by the narrowest.
        double best = 0;
        for (int i = 0; i < list.count(); ++i)
            best = std::max(best, list.at(i)->maxX() - list.at(i)->minX());
        if (d < 0) {
            // Starts above any width possible here, so the first path replaces it.
            best = 1e9;
            for (int i = 0; i < list.count(); ++i)
                best = std::min(best, list.at(i)->maxX() - list.at(i)->minX());
        }
        EXPECT_NEAR(best, want, 2.5) << "offset " << d; // an offset of 1 works as 2
    }
}

TEST(ToolPaths, OpenLineAcrossTheFaceIsClosedAlongTheTop)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    point(c, 0, 250);
    point(c, 1000, 250);
    Path line;
    CarvingToolPaths(*c).genPath(&line, 1, 0);
    // This call also leaves the closed-up line in `extendedPath` of the carving, which is why it
    // comes before the checks below.
    PathList list = CarvingToolPaths(*c).offsetPath(&line, 4, false);
    ASSERT_TRUE(c->extendedPath);
    auto pts = points(*c->extendedPath);
    // Stops the test before `front` and `back` could be used on an empty list.
    ASSERT_GE(pts.size(), 3u);
    EXPECT_EQ(pts.back(), pts.front());
    bool alongTop = false;
    // The line itself lies at y = 250, so a point at y = 0 in the right half can only come from
    // the closing stretch.
    for (const auto& p : pts)
        alongTop = alongTop || (p.second == 0 && p.first > 500);
    EXPECT_TRUE(alongTop);
    EXPECT_GE(list.count(), 1);
}

TEST(ToolPaths, ExtendToMarginStopsOnTheMarginOrWhenTurningBack)
{
    // From (5, 50) on a 100 x 100 face with margin 2: walking left reaches x = -2.
    std::vector<std::pair<int, int>> left;
    for (int x = 4; x >= -5; --x)
        left.emplace_back(x, 50);
    size_t taken = 0;
    EXPECT_TRUE(extendToMargin(left, 5, 50, 100, 100, 2, &taken));
    // The points used are x = 4, 3, 2, 1, 0, -1 and -2, which makes seven; the three further out
    // stay untouched.
    EXPECT_EQ(taken, 7u);
    // Walking away and back in again across the left side fails.
    std::vector<std::pair<int, int>> back {{4, 50}, {-1, 50}, {3, 50}};
    // With a margin of 20, x = -1 is outside the face but short of the margin, so the return to x
    // = 3 comes first.
    EXPECT_FALSE(extendToMargin(back, 5, 50, 100, 100, 20, &taken));
    EXPECT_FALSE(extendToMargin({}, 5, 50, 100, 100, 2, &taken));
}

TEST(ToolPaths, ClosestPointsOnTheToolPath)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    Vertex* a = point(c, 100, 100);
    Vertex* b = point(c, 200, 100);
    Vertex* d = point(c, 200, 200);
    double x = 0, y = 0;
    Vertex *before = nullptr, *after = nullptr;
    // Positions run to 10000 over the outline. It is 200 cells long, so 2500 is 50 cells along, at
    // (150, 100).
    ASSERT_TRUE(c->closest(2500, &x, &y, Dim(0), nullptr, &before, &after, Vertex::VDimension));
    EXPECT_NEAR(x, 150, 1);
    EXPECT_NEAR(y, 100, 1e-9);
    EXPECT_EQ(before, a);
    EXPECT_EQ(after, b);
    ASSERT_TRUE(c->closest(7500, &x, &y, Dim(10), nullptr, &before, &after, Vertex::VDimension));
    EXPECT_NEAR(y, 150, 1);
    // Either side is accepted here, x = 190 or 210; the negative position further down checks that
    // the sides are opposite.
    EXPECT_NEAR(std::fabs(x - 200), 10, 1);
    EXPECT_EQ(before, b);
    EXPECT_EQ(after, d);
    // Kept apart from `x`, which must still hold the result for +7500 when the two are compared.
    double x2 = 0;
    ASSERT_TRUE(c->closest(-7500, &x2, &y, Dim(10), nullptr, nullptr, nullptr, Vertex::VDimension));
    EXPECT_NEAR(x2 - 200, -(x - 200), 1e-6) << "a negative position swaps the side";

    // The reverse lookup: from a point on the face to a position and a signed side distance.
    int pos = -1;
    Dim side;
    ASSERT_TRUE(c->closest(Dim(150), Dim(100), &pos, &side, nullptr, &before));
    // 60 of 10000 is 1.2 cells on this 200-cell outline.
    EXPECT_NEAR(pos, 2500, 60);
    EXPECT_DOUBLE_EQ(side.value(), 0.5) << "on the path still reports half a cell";
    EXPECT_EQ(before, a);
    Dim left, right;
    c->closest(Dim(150), Dim(90), &pos, &left, nullptr, nullptr);
    c->closest(Dim(150), Dim(110), &pos, &right, nullptr, nullptr);
    // Ten cells off the line plus the half cell that is reported even on the path.
    EXPECT_NEAR(std::fabs(left.value()), 10.5, 1e-9);
    EXPECT_LT(left.value() * right.value(), 0) << "the two sides differ in sign";

    auto* empty = new Carving(&f.board, TopFace, Carving::VectorOutline);
    EXPECT_FALSE(empty->closest(5000, &x, &y, Dim(0), nullptr, &before, &after, Vertex::VDimension));
}

TEST(ToolPaths, RadiusOfCirclesAndArcs)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::Circle);
    c->addVertex(Dim(50), Dim(50), Vertex::VCenter, Vertex::FLine, Vertex::ICorner, nullptr);
    point(c, 60, 50);
    point(c, 50, 60);
    EXPECT_TRUE(c->hasRadius());
    // Both outer points lie 10 cells from the centre vertex.
    EXPECT_NEAR(c->radius().value(), 10, 0.05);

    auto* lines = new Carving(&f.board, TopFace, Carving::VectorOutline);
    point(lines, 0, 0);
    point(lines, 10, 0);
    EXPECT_FALSE(lines->hasRadius());
    // An outline without a radius reports 0 and refuses a new one, rather than failing.
    EXPECT_DOUBLE_EQ(lines->radius().value(), 0);
    EXPECT_FALSE(lines->setRadius(Dim(5)));
}

TEST(ToolPaths, SineAndSpiralSegmentsSampleEveryStep)
{
    Fixture f;
    for (Vertex::Form form : {Vertex::FSine, Vertex::FSpiral}) {
        for (int scale : {1, 32}) {
            auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
            // The form belongs to the vertex where the segment starts, so the second vertex can
            // stay a plain line.
            c->addVertex(Dim(100), Dim(100), Vertex::VDimension, form, Vertex::ICorner, nullptr);
            c->addVertex(Dim(300), Dim(100), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
            Vertex* a = c->first(Vertex::VDimension);
            ASSERT_TRUE(a->midpoint()) << form;
            Path p;
            CarvingToolPaths(*c).genPath(&p, scale, 0);
            EXPECT_FALSE(p.isEmpty()) << form;
            EXPECT_TRUE(allFinite(p)) << form;
            if (form == Vertex::FSine) {
                // The bounds are expected in cells at scale 32 as well as at scale 1. The spiral
                // is only checked for finite points, as its extents are not fixed here.
                EXPECT_NEAR(p.minX(), 100, 1) << scale;
                EXPECT_NEAR(p.maxX(), 300, 1) << scale;
            }
        }
    }
}

TEST(ToolPaths, CirclesPathCarvingsSegmentsAndCornerMarks)
{
    Fixture f;
    auto* circle = new Carving(&f.board, TopFace, Carving::Circle);
    circle->addVertex(Dim(50), Dim(50), Vertex::VCenter, Vertex::FLine, Vertex::ICorner, nullptr);
    point(circle, 70, 50);
    point(circle, 50, 60);
    Path c;
    CarvingToolPaths(*circle).genPath(&c, 1, 2); // the offset widens both radii
    // The vertices give radii of 20 across and 10 down, so the widths are 2 x (20 + 2) = 44 and 2
    // x (10 + 2) = 24.
    EXPECT_NEAR(c.maxX() - c.minX(), 44, 1.5);
    EXPECT_NEAR(c.maxY() - c.minY(), 24, 1.5);

    Path traced;
    traced.init(1);
    for (auto [x, y] : {std::pair{10, 10}, {60, 10}, {60, 40}, {10, 10}})
        traced.put(x, y, 0);
    traced.end();
    auto* pathCarving = new Carving(&f.board, TopFace, &traced, 100, 200, 50, 30, false);
    Path p;
    CarvingToolPaths(*pathCarving).genPath(&p, 1, 0);
    ASSERT_FALSE(p.isEmpty());
    // The traced shape is 50 x 30 and is placed at (100, 200) in that same size, so its far edge
    // is at y = 200 + 30.
    EXPECT_NEAR(p.minX(), 100, 1.5);
    EXPECT_NEAR(p.maxY(), 230, 1.5);

    auto* square = new Carving(&f.board, TopFace, Carving::VectorOutline);
    point(square, 0, 0);
    Vertex* second = point(square, 100, 0);
    point(square, 100, 50);
    point(square, 0, 50);
    ASSERT_TRUE(square->setAutoClose(true));
    VertexPath* own = second->path();
    ASSERT_TRUE(own);
    double x0, y0, x1, y1;
    ASSERT_TRUE(own->bounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(std::vector<double>({x0, y0, x1, y1}), std::vector<double>({100, 0, 100, 50}));

    Path editing, compiling;
    CarvingToolPaths(*square).genPath(&editing, 1, 0);
    EXPECT_TRUE(editing.marks().empty());
    // The null vertex asks for the whole outline, and the final flag turns on the corner marks
    // that the call above leaves out.
    CarvingToolPaths(*square).genPath(&compiling, 32, 0, nullptr, true);
    EXPECT_EQ(compiling.marks().size(), 4u) << "one mark per corner reached, the start again included";
    EXPECT_EQ(compiling.scale(), 32);
}
