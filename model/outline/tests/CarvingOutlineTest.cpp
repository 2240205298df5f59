/*
 * Checks how outlines are built from a carving's vertices, and how carvings are measured, resized,
 * placed, flipped and split on top of them. Each test sets up its own Fixture board and adds
 * carvings through outline() and point(), or directly for circles, reliefs and drill holes. Within
 * a test the steps build on each other: a carving that was flipped, centred or resized is used on
 * in that state, so their order matters. Positions along an outline are in ten-thousandths of its
 * length.
 */
#include "model/outline/CarvingOutline.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The face of 1000 by 500 is what the centring results rest on: a box 100 by 50 ends up at (450,
// 225).
struct Fixture
{
    Board board {100, 1000, 500, 50, Inches, "outline"};
};

// By default a point starts a straight segment and is a corner, so a test names a form or join
// only where it matters.
Vertex* point(
    Carving* c, double x, double y, Vertex::Form f = Vertex::FLine, Vertex::Intersect j = Vertex::ICorner)
{
    return c->addVertex(Dim(x), Dim(y), Vertex::VDimension, f, j, nullptr);
}

Carving* outline(Board& b, std::initializer_list<std::pair<double, double>> pts, bool close)
{
    auto* c = new Carving(&b, TopFace, Carving::VectorOutline);
    for (const auto& p : pts)
        point(c, p.first, p.second);
    // Closing sets a flag and adds no point: a closed square still has four outline points, and
    // its last side comes from the flag.
    if (close)
        c->setAutoClose(true);
    return c;
}

// All sixteen cells are equal, since the tests using this pattern look at angles and flip flags
// and not at heights.
Pattern smallPattern()
{
    std::vector<uint16_t> cells(16, 100);
    return Pattern("leaf", 4, 4, cells.data());
}

void expectStart(const SmCurve* c, double x, double y)
{
    double sx, sy;
    // A failed ASSERT leaves only this helper and the calling test goes on. It also keeps sx and
    // sy from being compared unset.
    ASSERT_TRUE(c->startPt(sx, sy));
    EXPECT_NEAR(sx, x, 1e-6);
    EXPECT_NEAR(sy, y, 1e-6);
}
} // namespace

TEST(CarvingOutline, SegmentsByFormAndJoin)
{
    Fixture f;
    Carving* square = outline(f.board, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    {
        SmPath p;
        outlineFromVertices(p, *square);
        ASSERT_EQ(p.count(), 4);
        for (const SmCurve* c : p.curves())
            EXPECT_EQ(c->getKind(), SmCurve::Line);
        ASSERT_TRUE(p.evaluate(1));
        // 44 is four sides of length 10 with eleven samples each, so every corner is counted for
        // both sides that meet there.
        EXPECT_EQ(p.sampleCount(), 44);
        EXPECT_TRUE(p.isLoop());
    }
    // A smooth join turns both segments that meet there into Beziers.
    square->vertices()[1]->_intersect = Vertex::ISpline;
    {
        SmPath p;
        outlineFromVertices(p, *square);
        ASSERT_EQ(p.count(), 4);
        EXPECT_EQ(p.curve(0)->getKind(), SmCurve::Bezier);
        EXPECT_EQ(p.curve(1)->getKind(), SmCurve::Bezier);
        EXPECT_EQ(p.curve(2)->getKind(), SmCurve::Line);
    }

    // The same three points give two segments when open, and a third back to the start when
    // closed.
    Carving* open3 = outline(f.board, {{0, 0}, {10, 0}, {10, 10}}, false);
    Carving* closed3 = outline(f.board, {{0, 0}, {10, 0}, {10, 10}}, true);
    SmPath a, b;
    outlineFromVertices(a, *open3);
    outlineFromVertices(b, *closed3);
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(b.count(), 3);
}

TEST(CarvingOutline, BezierWithoutControlPointsLeansOneUnitInward)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    // The form of the first point rules the segment that leaves it, so the second point keeps the
    // default.
    point(c, 0, 0, Vertex::FBezier);
    point(c, 10, 3);
    SmPath p;
    outlineFromVertices(p, *c);
    ASSERT_EQ(p.count(), 1);
    SmControlPointArray poles;
    p.curve(0)->getBezierControlPoints(&poles);
    ASSERT_GE(poles.getNumberOfPoints(), 4u);
    // The inner poles lie one unit from their ends along x and keep the height of the end: (1,0)
    // next to (0,0), and (9,3) next to (10,3).
    EXPECT_NEAR(poles.x(1), 1, 1e-9);
    EXPECT_NEAR(poles.y(1), 0, 1e-9);
    EXPECT_NEAR(poles.x(2), 9, 1e-9);
    EXPECT_NEAR(poles.y(2), 3, 1e-9);
}

TEST(CarvingOutline, CircleIsEllipticalOnlyBeyondHalfAUnit)
{
    Fixture f;
    // The first radius is fixed at 10, so the two cases differ from it by 0.4 and 0.6, one on each
    // side of the half unit.
    for (auto [r2, elliptical] : {std::pair {10.4, false}, std::pair {10.6, true}}) {
        auto* c = new Carving(&f.board, TopFace, Carving::Circle);
        c->addVertex(Dim(50), Dim(50), Vertex::VCenter, Vertex::FLine, Vertex::ICorner, nullptr);
        point(c, 60, 50);
        point(c, 50, 50 + r2);
        SmPath p;
        outlineFromVertices(p, *c);
        ASSERT_EQ(p.count(), 1) << r2;
        EXPECT_EQ(p.elliptical, elliptical) << r2;
    }
}

TEST(CarvingOutline, EllipseOfEveryRatioIsTheOutlineOrAReportedFailure)
{
    Fixture f;
    // A 100 x 54 ellipse once built no curve, and the outline held an empty
    // one: the carving lost its outline. It builds; the whole circumference
    // is in the outline.
    auto* c = new Carving(&f.board, TopFace, Carving::Circle);
    // The half axes come from the two points after the centre: 400 - 300 = 100 across and 254 -
    // 200 = 54 down. The box must therefore reach 300 - 100 = 200 in x and 200 + 54 = 254 in y.
    c->addVertex(Dim(300), Dim(200), Vertex::VCenter, Vertex::FLine, Vertex::ICorner, nullptr);
    point(c, 400, 200);
    point(c, 300, 254);
    SmPath p;
    EXPECT_TRUE(outlineFromVertices(p, *c));
    ASSERT_EQ(p.count(), 1);
    ASSERT_NE(p.curve(0)->getCurve(), nullptr);
    EXPECT_NEAR(p.length(), 494.6584, 1e-3); // 4 a E(e) for a = 100, b = 54
    // The box is sampled a unit apart: within a hundredth of the axes.
    EXPECT_NEAR(p.minX, 200, 0.01);
    EXPECT_NEAR(p.maxY, 254, 0.01);

    // A curve the kernel cannot build is left out and reported, never put
    // in the outline empty.
    auto* flat = new Carving(&f.board, TopFace, Carving::Circle);
    flat->addVertex(Dim(50), Dim(50), Vertex::VCenter, Vertex::FLine, Vertex::ICorner, nullptr);
    point(flat, 60, 50);
    // The last point lies on the centre, so the second half axis is zero and there is no ellipse
    // to build.
    point(flat, 50, 50);
    SmPath none;
    EXPECT_FALSE(outlineFromVertices(none, *flat));
    EXPECT_EQ(none.count(), 0);
}

TEST(CarvingOutline, FlippedOnceRunsBackwards)
{
    Fixture f;
    Carving* c = outline(f.board, {{0, 0}, {10, 0}, {10, 10}}, false);
    struct Case
    {
        bool h, v;
        double sx, sy;
    };
    for (const Case& k : {Case {false, false, 0, 0}, Case {true, false, 10, 10}, Case {true, true, 0, 0}}) {
        // Only the flags are set and the points stay where they are. One flip makes the outline
        // start at the last point (10,10), and two cancel out, so it starts at (0,0) again.
        c->hFlipped = k.h;
        c->vFlipped = k.v;
        std::unique_ptr<SmPath> p(buildCarvingOutline(*c, true));
        ASSERT_EQ(p->count(), 2);
        expectStart(p->curve(0), k.sx, k.sy);
    }
}

TEST(CarvingOutline, RunRefusesForeignVerticesAndOtherKinds)
{
    Fixture f;
    Carving* a = outline(f.board, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    Carving* b = outline(f.board, {{0, 0}, {5, 0}}, false);
    SmPath p;
    EXPECT_FALSE(outlineRun(p, a, a->vertices()[0], b->vertices()[0]));
    auto* circle = new Carving(&f.board, TopFace, Carving::Circle);
    EXPECT_FALSE(outlineRun(p, circle, nullptr, nullptr));
    // Both refusals must leave the path untouched, as the run below is appended to the same one.
    EXPECT_EQ(p.count(), 0);
    // The run from the third point round to the first wraps the list end.
    const VertexList& v = a->vertices();
    int third = -1, first = -1;
    // Finds the list positions of the first and third outline points by counting VDimension
    // vertices, so vertices of other types in the list would not shift the result.
    for (int i = 0, n = 0; i < v.size(); ++i)
        if (v[i]->type() == Vertex::VDimension) {
            if (n == 0)
                first = i;
            if (n == 2)
                third = i;
            ++n;
        }
    ASSERT_TRUE(outlineRun(p, a, v[third], v[first]));
    // The two segments are (10,10) to (0,10) and the closing side from (0,10) to (0,0).
    EXPECT_EQ(p.count(), 2);
    expectStart(p.curve(0), 10, 10);
}

TEST(CarvingMeasure, PositionsAlongTheOutline)
{
    Fixture f;
    Carving* c = outline(f.board, {{0, 0}, {100, 0}}, false);
    // 25 of a length of 100 is a quarter, so 2500.
    EXPECT_EQ(c->distance(25), 2500);
    Dim x, y;
    Vertex *before = nullptr, *after = nullptr;
    ASSERT_TRUE(c->pointAtDistance(2500, &x, &y, &before, &after, Vertex::VDimension));
    EXPECT_NEAR(x.value(), 25, 1e-6);
    EXPECT_EQ(before, c->first(Vertex::VDimension));
    // The plain-number form gives the same point.
    double px = -1, py = -1;
    Vertex *before2 = nullptr, *after2 = nullptr;
    ASSERT_TRUE(c->pointAtDistance(2500, &px, &py, &before2, &after2, Vertex::VDimension));
    EXPECT_EQ(px, x.value());
    EXPECT_EQ(py, y.value());
    EXPECT_EQ(before2, before);
    EXPECT_EQ(after2, after);
    // Flipped once, the rebuilt outline runs backwards: position 2500 is
    // three quarters along it, the same place of the shape as before.
    c->hFlipped = true;
    std::unique_ptr<SmPath> rebuilt(buildCarvingOutline(*c, true));
    expectStart(rebuilt->curve(0), 100, 0);
    ASSERT_TRUE(c->pointAtDistance(2500, &x, &y, &before, &after, Vertex::VDimension));
    EXPECT_NEAR(x.value(), 25, 1e-6);
    EXPECT_EQ(before, c->first(Vertex::VDimension));
    int pos = 0;
    // The point lies 3 beside the line and the nearest place on it is x = 75. The answer is
    // counted from the first point even though the carving is flipped at this stage.
    ASSERT_TRUE(c->distanceAtPoint(Dim(75), Dim(3), &pos));
    EXPECT_EQ(pos, 7500);
    c->vFlipped = true; // flipped both ways measures like unflipped
    ASSERT_TRUE(c->distanceAtPoint(Dim(75), Dim(3), &pos));
    EXPECT_EQ(pos, 7500);

    auto* empty = new Carving(&f.board, TopFace, Carving::VectorOutline);
    // Without points there is no length to divide by, and the expected answer is the middle of the
    // range.
    EXPECT_EQ(empty->distance(10), 5000);
}

TEST(CarvingMeasure, LengthsAndSingleSegments)
{
    Fixture f;
    Carving* two = outline(f.board, {{0, 0}, {30, 40}, {30, 0}}, false);
    // The first segment is a 3-4-5 triangle scaled by ten, so 50, and the second adds 40.
    EXPECT_DOUBLE_EQ(two->length(), 90);
    const QString before = QString::number(two->vertices()[1]->x().value());
    // With two segments there is no single one to stretch. The call must refuse and leave the
    // middle point where it was.
    EXPECT_FALSE(two->setLength(Dim(10)));
    EXPECT_EQ(QString::number(two->vertices()[1]->x().value()), before);

    Carving* one = outline(f.board, {{0, 0}, {30, 40}}, false);
    EXPECT_TRUE(one->singleSegment(Vertex::FLine));
    EXPECT_FALSE(one->singleSegment(Vertex::FArc));
    // The only segment goes from 50 to 100, which a single segment can do without a choice of
    // where to stretch.
    ASSERT_TRUE(one->setLength(Dim(100)));
    EXPECT_NEAR(one->length(), 100, 1e-3);
}

TEST(CarvingMeasure, BoxRoundsHalfAwayFromZero)
{
    Fixture f;
    Carving* c = outline(f.board, {{-2.5, 2.5}, {10, 2.5}, {10, 12.5}}, false);
    int x, y, w, h;
    c->dimensions(&x, &y, &w, &h);
    // -2.5 goes to -3 and not to -2, while 2.5 goes to 3. The width of 12.5 becomes 13 and the
    // height is exactly 10.
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, 10);
}

TEST(CarvingMeasure, SizingByBisectionReachesTheWidth)
{
    Fixture f;
    Carving* c = outline(f.board, {{10, 10}, {50, 10}, {50, 30}, {10, 30}}, true);
    // The box is 40 by 20. Setting the width to 60 without keeping the ratio leaves the height at
    // 20, so the ratio becomes 60 / 20 = 3.
    EXPECT_DOUBLE_EQ(c->aspectRatio(), 2.0);
    ASSERT_TRUE(c->setWidth(Dim(60), false));
    Dim w, h;
    c->dimensions(nullptr, nullptr, &w, &h);
    EXPECT_NEAR(w.value(), 60, 0.02);
    EXPECT_NEAR(h.value(), 20, 0.02);
    // Sizing one axis alone drops the kept ratio: the next one is the new shape's.
    EXPECT_NEAR(c->aspectRatio(), 3.0, 0.01);
    ASSERT_TRUE(c->setHeight(Dim(5), false));
    c->dimensions(nullptr, nullptr, &w, &h);
    EXPECT_NEAR(h.value(), 5, 0.02);
    // The ratio is now 60 / 5 = 12. The tolerance is wider here because an error of 0.02 on a
    // height of 5 already moves it by about 0.05.
    EXPECT_NEAR(c->aspectRatio(), 12.0, 0.05);

    auto* empty = new Carving(&f.board, TopFace, Carving::VectorOutline);
    // An outline without points has no box to size, so the call must report failure.
    EXPECT_FALSE(empty->setWidth(Dim(10), false));
}

TEST(CarvingMeasure, AnglesAreNormalised)
{
    Fixture f;
    auto* relief = new Carving(&f.board, TopFace, smallPattern(), 10, 20, 40, 40, 0);
    struct Case
    {
        int set, want;
    };
    // Whole turns are added or taken away until the angle is within 0 to 359: -90 + 360 = 270, 720
    // - 720 = 0 and 450 - 360 = 90.
    for (const Case& k : {Case {-90, 270}, Case {720, 0}, Case {450, 90}}) {
        EXPECT_TRUE(relief->setAngle(k.set)) << k.set;
        EXPECT_EQ(relief->angle, k.want) << k.set;
    }
    Carving* three = outline(f.board, {{0, 0}, {30, 40}, {30, 0}}, false);
    EXPECT_FALSE(three->setAngle(30)); // only two-point outlines have an angle
    auto* drill = new Carving(&f.board, TopFace, Carving::DrillHole);
    EXPECT_FALSE(drill->setAngle(30));
}

TEST(CarvingPlacement, CentringAndCentredMoves)
{
    Fixture f; // top face 1000 x 500
    Carving* c = outline(f.board, {{10, 10}, {110, 10}, {110, 60}, {10, 60}}, true);
    // The box is 100 wide, so centring puts its left edge at (1000 - 100) / 2 = 450 and leaves y
    // at 10.
    ASSERT_TRUE(c->hCenter(true));
    EXPECT_TRUE(c->hCentered);
    Dim x, y, w, h;
    c->dimensions(&x, &y, &w, &h);
    EXPECT_NEAR(x.value(), 450, 0.5);
    EXPECT_NEAR(y.value(), 10, 1e-6);
    // offset() answers the move that was really made. Across the face the carving is held in the
    // centre, so 5 is asked for and 0 comes back, while y moves by the full 5.
    const D<Dim> moved = c->offset(D<Dim>(Dim(5), Dim(5)));
    EXPECT_NEAR(moved.x.value(), 0, 1e-9);
    EXPECT_NEAR(moved.y.value(), 5, 1e-6);
    c->dimensions(&x, &y, &w, &h);
    EXPECT_NEAR(x.value(), 450, 0.5);
    EXPECT_NEAR(y.value(), 15, 0.01);
    // The list form with one carving moves it as the single form does.
    const D<Dim> listed = Carving::offset(QList<Carving*>{c}, D<Dim>(Dim(5), Dim(-5)));
    EXPECT_NEAR(listed.x.value(), 0, 1e-9);
    EXPECT_NEAR(listed.y.value(), -5, 1e-6);
    c->dimensions(&x, &y, &w, &h);
    EXPECT_NEAR(y.value(), 10, 0.01);
    ASSERT_TRUE(c->bothCenter(true));
    c->dimensions(&x, &y, &w, &h);
    // The box is 50 high, so its top lands at (500 - 50) / 2 = 225.
    EXPECT_NEAR(y.value(), 225, 0.5);
    // Passing false releases both directions, so neither flag may remain.
    ASSERT_TRUE(c->bothCenter(false));
    EXPECT_FALSE(c->hCentered || c->vCentered);
}

TEST(CarvingPlacement, FlipMirrorsAboutTheBoxMiddleAndUndoes)
{
    Fixture f;
    Carving* c = outline(f.board, {{10, 10}, {110, 10}, {30, 60}}, true);
    // The checkpoint opens the step that undo() takes back further down, so it has to come before
    // the flip.
    f.board.undoStack()->checkPoint("flip");
    ASSERT_TRUE(c->hFlip(true));
    EXPECT_TRUE(c->hFlipped);
    Vertex* third = nullptr;
    int n = 0;
    // The vertex is kept as a pointer and read again after undo, so undo must restore this same
    // vertex and not put a new one in its place.
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::VDimension && n++ == 2)
            third = v;
    ASSERT_TRUE(third);
    EXPECT_NEAR(third->x().value(), 90, 0.5); // 2 * 60 - 30
    Dim x, y, w, h;
    c->dimensions(&x, &y, &w, &h);
    EXPECT_NEAR(x.value(), 10, 0.5);
    EXPECT_NEAR(w.value(), 100, 0.5);
    // Asking for the state the carving already has succeeds, and the single undo below must still
    // take back the whole flip.
    EXPECT_TRUE(c->hFlip(true)) << "already flipped";
    f.board.undoStack()->undo();
    EXPECT_FALSE(c->hFlipped);
    EXPECT_NEAR(third->x().value(), 30, 0.5);

    auto* relief = new Carving(&f.board, TopFace, smallPattern(), 10, 20, 40, 40, 0);
    EXPECT_TRUE(relief->vFlip(true));
    EXPECT_TRUE(relief->vFlipped);
}

TEST(CarvingPlacement, AlignLeftsAndTheCommonBox)
{
    Fixture f;
    Carving* a = outline(f.board, {{10, 10}, {60, 10}, {60, 40}}, true);
    Carving* b = outline(f.board, {{200, 100}, {300, 100}, {300, 150}}, true);
    QList<Carving*> both {a, b};
    Dim x, y, w, h;
    Carving::dimensions(both, &x, &y, &w, &h);
    // The common box runs from 10 to 300 in x and from 10 to 150 in y, which gives 290 by 140.
    EXPECT_NEAR(x.value(), 10, 1e-6);
    EXPECT_NEAR(w.value(), 290, 1e-6);
    EXPECT_NEAR(h.value(), 140, 1e-6);
    // Only x may change: b moves from 200 to the common left edge at 10 and keeps its y of 100.
    ASSERT_TRUE(a->align(both, Carving::AlignLefts));
    b->dimensions(&x, &y, &w, &h);
    EXPECT_NEAR(x.value(), 10, 0.01);
    EXPECT_NEAR(y.value(), 100, 0.01);
    ASSERT_TRUE(a->align(both, Carving::CenterGroupVertically));
    Carving::dimensions(both, &x, &y, &w, &h);
    // The middle of the group has to land on the middle of the face, 500 / 2 = 250.
    EXPECT_NEAR(y.value() + h.value() / 2, 250, 0.5);
}

namespace {
QList<QPair<double, double>> outlinePoints(const Carving* c)
{
    QList<QPair<double, double>> out;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::VDimension)
            out << qMakePair(v->x().value(), v->y().value());
    return out;
}

// Collects the top face nodes that are carvings, of whatever kind; the tests below put only vector
// outlines there.
QList<Carving*> vectorOutlines(Board& b)
{
    QList<Carving*> out;
    for (CarvingNode* n : b.nodes(TopFace))
        if (auto* c = dynamic_cast<Carving*>(n))
            out << c;
    return out;
}
} // namespace

TEST(CarvingSplit, TrimmingASquareLeavesTwoOutlines)
{
    Fixture f;
    Carving* square = outline(f.board, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    std::unique_ptr<SmPath> path(buildCarvingOutline(*square, false));
    ASSERT_EQ(path->count(), 4);
    // Cuts the first side at 3 and 7. Splitting at 5 then drops the stretch between the cuts:
    // before keeps 0 to 3, and after keeps 7 to 10 and the three other sides, four curves in all.
    path->addIntersectionInfo(0, 3);
    path->addIntersectionInfo(0, 7);
    SmPath before, after;
    ASSERT_TRUE(path->splitPath(5, 0, &before, &after));
    ASSERT_EQ(before.count(), 1);
    ASSERT_EQ(after.count(), 4);

    const int carvingsBefore = vectorOutlines(f.board).size();
    ASSERT_TRUE(square->split(&before, &after));
    QList<Carving*> all = vectorOutlines(f.board);
    // The square itself stays on the board with its points removed, so the count grows by two and
    // the loop below has to skip it.
    ASSERT_EQ(all.size(), carvingsBefore + 2);
    QList<QPair<double, double>> a, b;
    for (Carving* c : all) {
        if (c == square)
            continue;
        (outlinePoints(c).size() == 2 ? a : b) = outlinePoints(c);
    }
    using P = QPair<double, double>;
    EXPECT_EQ(a, (QList<P> {{0, 0}, {3, 0}}));
    // The second part is an open line now, so the side that closed the square needs (0,0) written
    // out as its last point.
    EXPECT_EQ(b, (QList<P> {{7, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    EXPECT_TRUE(outlinePoints(square).isEmpty());
}

TEST(CarvingSplit, SplitAtAVertexEndsTheFirstPartThere)
{
    Fixture f;
    Carving* line = outline(f.board, {{0, 0}, {10, 0}, {20, 0}}, false);
    std::unique_ptr<SmPath> path(buildCarvingOutline(*line, false));
    SmPath before, after;
    // The curves are copied because path still holds the originals. The cut falls on the vertex
    // (10,0), so both parts must contain that point.
    before.append(new SmCurve(*path->curve(0)));
    after.append(new SmCurve(*path->curve(1)));
    ASSERT_TRUE(line->split(&before, &after));
    using P = QPair<double, double>;
    QList<QList<P>> parts;
    for (Carving* c : vectorOutlines(f.board))
        if (c != line)
            parts << outlinePoints(c);
    ASSERT_EQ(parts.size(), 2);
    // Looked up with contains(), so the test does not depend on the order in which the parts reach
    // the board.
    EXPECT_TRUE(parts.contains(QList<P> {{0, 0}, {10, 0}}));
    EXPECT_TRUE(parts.contains(QList<P> {{10, 0}, {20, 0}}));
}

TEST(CarvingMeasure, TurningAReliefResizesItsBox)
{
    Fixture f;
    std::vector<uint16_t> cells(32, 100);
    Pattern bar("bar", 8, 4, cells.data());
    auto* relief = new Carving(&f.board, TopFace, bar, 10, 20, 80, 40, 0);
    // The box scales with the pattern's own rotated bounds.
    const QSize from = relief->pattern.rotateDim(0), to = relief->pattern.rotateDim(90);
    f.board.undoStack()->checkPoint("turn");
    ASSERT_TRUE(relief->setAngle(90));
    EXPECT_EQ(relief->angle, 90);
    Dim w, h;
    relief->dimensions(nullptr, nullptr, &w, &h);
    EXPECT_NEAR(w.value(), 80.0 / from.width() * to.width(), 0.05);
    EXPECT_NEAR(h.value(), 40.0 / from.height() * to.height(), 0.05);
    f.board.undoStack()->undo();
    EXPECT_EQ(relief->angle, 0);
    relief->dimensions(nullptr, nullptr, &w, &h);
    EXPECT_NEAR(w.value(), 80, 0.05);
}

TEST(CarvingPlacement, AlignFallsBackToTheCarvingThatCannotMove)
{
    Fixture f;
    Carving* a = outline(f.board, {{10, 10}, {60, 10}, {60, 40}}, true);
    Carving* b = outline(f.board, {{200, 100}, {300, 100}, {300, 150}}, true);
    Carving* c = outline(f.board, {{600, 300}, {650, 300}, {650, 350}}, true);
    ASSERT_TRUE(b->hCenter(true)); // held across the face width
    Dim bx;
    // Read after centring, when b stands at (1000 - 100) / 2 = 450. As b cannot leave that place,
    // a and c have to come to it, although the leftmost edge is a's at 10.
    b->dimensions(&bx, nullptr, nullptr, nullptr);
    ASSERT_TRUE(a->align({a, b, c}, Carving::AlignLefts));
    for (Carving* k : {a, c}) {
        Dim x;
        k->dimensions(&x, nullptr, nullptr, nullptr);
        EXPECT_NEAR(x.value(), bx.value(), 0.01);
    }
}

TEST(CarvingPlacement, FlippingAnArcMirrorsItsCentreAndSense)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    Vertex* a = point(c, 100, 100, Vertex::FArc);
    point(c, 140, 100);
    point(c, 140, 160);
    // The centre is equally far from both ends of the arc: 20 across and 10 down from each, a
    // radius of about 22.36.
    ASSERT_TRUE(a->setCenter(Dim(120), Dim(110), true, nullptr, false));
    ASSERT_TRUE(a->hasCenter());
    // Kept as a value before the flip, because the same vertex is changed in place and read again
    // afterwards.
    const bool sense = a->arcReversed();
    std::unique_ptr<SmPath> before(buildCarvingOutline(*c, false));
    f.board.undoStack()->checkPoint("flip");
    ASSERT_TRUE(c->hFlip(true));
    // The box runs 100..140 in x: the axis is 120, so the centre stays on it
    // in x and the arc now turns the other way.
    ASSERT_TRUE(a->hasCenter());
    EXPECT_NEAR(a->center().x.value(), 120, 0.5);
    EXPECT_NEAR(a->center().y.value(), 110, 0.5);
    EXPECT_NE(a->arcReversed(), sense);
    // The start of the arc is mirrored about 120: 2 * 120 - 100 = 140.
    EXPECT_NEAR(a->x().value(), 140, 0.5);
    std::unique_ptr<SmPath> after(buildCarvingOutline(*c, false));
    ASSERT_EQ(after->count(), before->count());
    // A mirrored arc keeps its length. Had the centre moved without the sense changing, the
    // outline would take the other part of the circle and the lengths would differ.
    EXPECT_NEAR(after->curve(0)->length(), before->curve(0)->length(), 0.05);
}
