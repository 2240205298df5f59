/*
 * Builds carvings on a small board and checks what their constructors, point edits, mirror copies
 * and undo history leave behind. Carvings come from a kind, a pattern, a tool path, curves or
 * another carving, and the tests then read their points, cut and flags directly. Undo tests share
 * one order: set up, call checkPoint, edit, undo, redo; whatever was done before the checkpoint is
 * the state undo must return to. Mirror tests rely on copies that share their master's cut and
 * keep a point list parallel to it. Outlines before and after an edit are compared as text made
 * from their points, not by pointer.
 */
#include "curves/SmCurve.h"
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "relief/paths/Path.h"
#include "relief/paths/PathSpline.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// All 16 cells hold 100, so the height the relief test expects can be worked out by hand: 0.25 *
// 100 = 25.
Pattern smallPattern()
{
    std::vector<uint16_t> cells(16, 100);
    return Pattern("leaf", 4, 4, cells.data());
}

// Counts over the whole vertex list, which mixes outline points with midpoints, rotate handles and
// other types; that is why the tests ask for one type instead of the list's size.
int count(const Carving* c, Vertex::Type t)
{
    // The comparison yields 0 or 1, so adding it counts the matches.
    int n = 0;
    for (Vertex* v : c->vertices())
        n += v->type() == t;
    return n;
}

// Turns the outline into one string of type, position, form and join for each vertex in list
// order. Two outlines compare equal when all of these agree, even if the vertices are different
// objects, as with an unlinked copy. Other vertex state, such as the allowX and allowY flags, is
// not in the string, so a change there goes unnoticed.
QString vertexShape(const Carving* c)
{
    QStringList parts;
    // The ConsPoint:: prefix picks the base's stored coordinate; on a Vertex, plain x is a member
    // function.
    for (Vertex* v : c->vertices())
        parts << QStringLiteral("%1@%2,%3f%4j%5")
                     .arg(v->type())
                     .arg(v->ConsPoint::x.value())
                     .arg(v->ConsPoint::y.value())
                     .arg(v->form())
                     .arg(v->intersect());
    return parts.join(" ");
}

// Adds an outline point with a corner join. With no `before` it goes to the end of the outline, so
// successive calls draw the shape in order; otherwise it is inserted ahead of that vertex.
Vertex* point(Carving* c, double x, double y, Vertex* before = nullptr, Vertex::Form f = Vertex::FLine)
{
    return c->addVertex(Dim(x), Dim(y), Vertex::VDimension, f, Vertex::ICorner, before);
}

// A fresh board for each test, at 100 cells an inch and 1000 x 500 cells, so the mirror axes lie
// at x = 500 and y = 250. Tests make their carvings with new and leave them on the board.
struct Fixture
{
    Board board{100, 1000, 500, 50, Inches, "carv"};
    Undo* undo() { return board.undoStack(); }
};

TEST(Carving, EveryKindIsConstructedOntoItsFace)
{
    // The path and the curve must outlive the case table, because its lambdas capture them by
    // reference and run only in the loop below.
    Fixture f;
    const Path path = testoutline::trianglePath();
    SmCurve lineCurve;
    lineCurve.makeLine(0, 0, 0, 100, 0, 0);
    struct Case
    {
        const char* what;
        std::function<Carving*(Board&)> make;
        Carving::Type type;
        bool closed;
    } cases[] = {
        {"relief", [](Board& b) { return new Carving(&b, TopFace, smallPattern(), 10, 20, 40, 30, 0); },
         Carving::ReliefPattern, false},
        {"outline", [](Board& b) { return new Carving(&b, TopFace, Carving::VectorOutline); },
         Carving::VectorOutline, false},
        {"circle", [](Board& b) { return new Carving(&b, TopFace, Carving::Circle); }, Carving::Circle, true},
        {"edge rout", [](Board& b) { return new Carving(&b, TopFace, Carving::EdgeRout); }, Carving::EdgeRout,
         false},
        {"drill", [](Board& b) { return new Carving(&b, BackFace, Carving::DrillHole); }, Carving::DrillHole,
         false},
        {"path", [&](Board& b) { return new Carving(&b, TopFace, &path, 10, 10, 50, 30, false); },
         Carving::PathCarving, true},
        {"keyhole", [](Board& b) { return new Carving(&b, TopFace, Carving::Keyhole); }, Carving::Keyhole,
         false},
        {"from curves",
         [&](Board& b) { return new Carving(&b, TopFace, std::vector<const SmCurve*>{&lineCurve}, false); },
         Carving::VectorOutline, false},
    };
    // All cases go onto the same board, so the check for index 0 also proves that a newcomer is
    // put ahead of the carvings already on that face. The drill hole is the one case on the back
    // face, hence nodeAt is asked with the carving's own face.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Carving* k = c.make(f.board);
        EXPECT_EQ(k->type, c.type);
        EXPECT_EQ(k->closed, c.closed);
        EXPECT_EQ(f.board.nodeAt(k->face(), 0), k) << "placed first on its face";
        // Stops the test here, since comparing selectedCut with a null cut could pass without
        // meaning anything.
        ASSERT_NE(k->cut, nullptr);
        EXPECT_EQ(k->selectedCut, k->cut);
        EXPECT_FALSE(k->keyText.isEmpty());
    }
    Carving loose(nullptr, TopFace, Carving::Circle);
    EXPECT_EQ(loose.cut, nullptr) << "a carving without a board has no cut";
}

TEST(Carving, ReliefPatternRectangle)
{
    Fixture f;
    // A depth of 0 as the last argument asks for the depth to be taken from the pattern; the
    // second carving passes 7 and gets exactly 7.
    auto* zero = new Carving(&f.board, TopFace, smallPattern(), 10, 20, 40, 30, 0);
    EXPECT_DOUBLE_EQ(zero->cut->depth.value(), 0.25 * 100) << "the pattern's rise";
    EXPECT_EQ(zero->name(), "leaf");
    EXPECT_EQ(zero->feather, 25);
    auto* given = new Carving(&f.board, TopFace, smallPattern(), 10, 20, 40, 30, 7);
    EXPECT_EQ(given->cut->depth.value(), 7);
    // The rectangle is four corner points, one rotate handle and one midpoint for each side. The
    // position and size passed in must come back unchanged from dimensions().
    EXPECT_EQ(count(zero, Vertex::VDimension), 4);
    EXPECT_EQ(count(zero, Vertex::VRotate), 1);
    EXPECT_EQ(count(zero, Vertex::VMidpoint), 4);
    Dim x, y, w, h;
    zero->dimensions(&x, &y, &w, &h);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    // The side midpoints may move only across their side.
    Vertex* top = zero->vertices()[0]->midpoint();
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->allowX);
    EXPECT_TRUE(top->allowY);
}

// Goes through the ways of copying a carving: a slave and a mirror use the source's Cut object
// itself, a broken copy gets a new cut and no points, and an unlinked copy gets the same points
// but no master.
TEST(Carving, CopiesShareOrOwnTheirCut)
{
    Fixture f;
    auto* src = new Carving(&f.board, TopFace, Carving::VectorOutline);
    point(src, 10, 10);
    point(src, 60, 10);
    point(src, 60, 40);
    src->hTilt = 10;
    src->vTilt = 4;

    auto* slave = new Carving(src, MirrorSlave, D<Dim>(Dim(100), Dim(0)));
    EXPECT_EQ(slave->cut, src->cut);
    EXPECT_EQ(slave->master, src);
    EXPECT_TRUE(src->copies.contains(slave));
    EXPECT_EQ(slave->vertices().size(), src->vertices().size());

    // A horizontal mirror negates only the horizontal tilt: 10 becomes -10 while the vertical tilt
    // stays 4.
    auto* mirror = new Carving(src, MirrorH, D<Dim>());
    EXPECT_EQ(mirror->cut, src->cut);
    EXPECT_FLOAT_EQ(mirror->hTilt, -10);
    EXPECT_FLOAT_EQ(mirror->vTilt, 4);
    EXPECT_TRUE(mirror->hFlipped);
    EXPECT_FALSE(mirror->vFlipped);

    // Remembered before the delete, so the check afterwards compares against the pointer as it
    // was.
    Cut* shared = src->cut;
    // A node may be deleted once no history refers to it.
    f.board.clearUndo();
    delete slave;
    EXPECT_EQ(src->cut, shared) << "destroying a copy leaves the cut alive";
    // Written through the source's pointer and read through the mirror's: 33 shows up on both
    // because there is only one Cut.
    shared->setDepth(Dim(33));
    EXPECT_EQ(mirror->cut->depth.value(), 33);

    // No points and no master, but still a cut of its own, so changing its cut settings cannot
    // reach the source.
    auto* broken = new Carving(src, MirrorBroken, D<Dim>());
    ASSERT_NE(broken->cut, nullptr);
    EXPECT_NE(broken->cut, src->cut);
    EXPECT_TRUE(broken->vertices().isEmpty());
    EXPECT_EQ(broken->master, nullptr);

    auto* model = new Carving(src, MirrorUnlinked, D<Dim>());
    EXPECT_EQ(model->master, nullptr);
    EXPECT_EQ(vertexShape(model), vertexShape(src));
}

// Composition treats the horizontal and vertical flips as independent and self-cancelling. H with
// Both leaves V, because the two H flips undo each other; Both with itself leaves no flip, which
// is MirrorSlave, and composing with MirrorSlave changes nothing.
TEST(Carving, MirrorTypesCompose)
{
    EXPECT_EQ(Carving::compose(MirrorH, MirrorV), MirrorBoth);
    EXPECT_EQ(Carving::compose(MirrorBoth, MirrorBoth), MirrorSlave);
    EXPECT_EQ(Carving::compose(MirrorH, MirrorBoth), MirrorV);
    EXPECT_EQ(Carving::compose(MirrorH, MirrorSlave), MirrorH);
    EXPECT_EQ(Carving::compose(MirrorSlave, MirrorV), MirrorV);
    Carving lonely(nullptr, TopFace, Carving::VectorOutline);
    // With no board behind the carving the result comes back with its flag false, so callers have
    // to look at the flag before using the coordinates.
    D<Dim> p = lonely.mapToSibling(Carving::Sibling{&lonely, MirrorH}, 5, 5);
    EXPECT_FALSE(p.flag);
}

// The setter keeps the fraction but the undo event does not: 12.5 is set, undo gives 7, and redo
// gives 12. Code that compares a tab width before undo with the one after redo must allow for the
// lost half cell.
TEST(Carving, TabEventsCarryWholeCells)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    // Assigned to the field before the checkpoint, so 7 is the value undo has to restore.
    c->tabWidth = 7;
    f.undo()->checkPoint("tab");
    c->setTabWidth(Dim(12.5));
    EXPECT_EQ(c->tabWidth.value(), 12.5);
    f.undo()->undo();
    EXPECT_EQ(c->tabWidth.value(), 7);
    f.undo()->redo();
    EXPECT_EQ(c->tabWidth.value(), 12);
}

// Eight setters run after a single checkpoint, so one undo must take back all of them and one redo
// must bring all of them back. Each value differs from its default, so a setter that recorded
// nothing would show up.
TEST(Carving, PropertyEventsUndoAndRedo)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    c->closed = true; // a closed outline on the top face can be cut out
    f.undo()->checkPoint("props");
    c->setAngleValue(30);
    c->setRegion(true);
    c->setHTiltAngle(3);
    c->setVTiltAngle(-2);
    c->setFeather(9);
    c->setCutOut(true);
    c->setAspectRatio(1.5);
    c->setTabDepth(Dim(4));
    f.undo()->undo();
    EXPECT_EQ(c->angle, 0);
    EXPECT_FALSE(c->region);
    EXPECT_EQ(c->hTilt, 0);
    EXPECT_EQ(c->vTilt, 0);
    EXPECT_EQ(c->feather, 0);
    EXPECT_FALSE(c->cutOut);
    EXPECT_EQ(c->lockedAspectRatio(), 0);
    EXPECT_EQ(c->tabDepth.value(), 0);
    f.undo()->redo();
    EXPECT_EQ(c->angle, 30);
    EXPECT_TRUE(c->region);
    EXPECT_EQ(c->hTilt, 3);
    EXPECT_EQ(c->vTilt, -2);
    EXPECT_EQ(c->feather, 9);
    EXPECT_TRUE(c->cutOut);
    EXPECT_EQ(c->lockedAspectRatio(), 1.5);
    EXPECT_EQ(c->tabDepth.value(), 4);
}

TEST(Carving, JoinsFromCurveSlopes)
{
    Fixture f;
    // The pair brackets the limit for a smooth join: with slopes 0 and 0.004 the shared point
    // becomes tangent, with 0 and 0.006 it stays a corner.
    struct Case
    {
        double rise;
        Vertex::Intersect join;
    } cases[] = {{0.4, Vertex::ITangent}, {0.6, Vertex::ICorner}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rise);
        // Slopes 0 and rise / 100.
        SmCurve a, b;
        a.makeLine(0, 0, 0, 100, 0, 0);
        b.makeLine(100, 0, 0, 200, k.rise, 0);
        auto* c = new Carving(&f.board, TopFace, std::vector<const SmCurve*>{&a, &b}, false);
        // Two curves give three points, not four, because the end of the first and the start of
        // the second at (100, 0) become one vertex. That vertex is the one whose join is tested.
        ASSERT_EQ(count(c, Vertex::VDimension), 3);
        Vertex* mid = c->first(Vertex::VDimension)->next();
        ASSERT_NE(mid, nullptr);
        EXPECT_EQ(mid->intersect(), k.join);
        EXPECT_EQ(count(c, Vertex::VMidpoint), 2);
    }
}

// The number of points is one for the start plus one for the end of each curve: three curves give
// 4 and two give 3. A closed loop therefore keeps a last point lying on its first.
TEST(Carving, ACurvePathGivesItsLoopAndServesAsTheOutline)
{
    Fixture f;
    SmCurve a, b, c;
    a.makeLine(0, 0, 0, 100, 0, 0);
    b.makeLine(100, 0, 0, 100, 80, 0);
    c.makeLine(100, 80, 0, 0, 0, 0);
    struct Case
    {
        const char* what;
        std::vector<const SmCurve*> curves;
        bool closed;
        int points;
    } cases[] = {{"triangle", {&a, &b, &c}, true, 4}, {"open corner", {&a, &b}, false, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The flag passed is false in both cases, yet the triangle must still come out closed
        // because its curves end where they began.
        const SmPath path(k.curves, false);
        auto* carving = new Carving(&f.board, TopFace, &path);
        EXPECT_EQ(carving->type, Carving::VectorOutline);
        EXPECT_EQ(carving->name(), "Path");
        EXPECT_EQ(carving->closed, k.closed) << "taken from the path, not from its hint";
        EXPECT_EQ(count(carving, Vertex::VDimension), k.points);
        ASSERT_NE(carving->cut, nullptr);
        EXPECT_EQ(f.board.nodeAt(TopFace, 0), carving);
        // The carving has to give an outline back with as many curves as it was built from: 3 for
        // the triangle, 2 for the open corner.
        SmPath* outline = carving->getSmPath();
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->count(), int(k.curves.size()));
    }
}

TEST(Carving, CurvesWithoutAVertexFormAreSkipped)
{
    Fixture f;
    SmCurve line, spiral;
    line.makeLine(0, 0, 0, 100, 0, 0);
    spiral.makeSpiral(50, 50, 10, 20, 3);
    // The unusable entries stand on both sides of the line, so skipping has to work before the
    // first point exists as well as after the last. The two points counted are the line's own
    // ends.
    auto* c = new Carving(&f.board, TopFace, std::vector<const SmCurve*>{&spiral, &line, nullptr}, false);
    EXPECT_EQ(count(c, Vertex::VDimension), 2);
}

// A midpoint belongs to the segment that starts at its point, so inserting ahead of a's midpoint
// must split that segment. The order becomes a, m, b, and a's new midpoint lies at x = (0 + 50) /
// 2 = 25.
TEST(Carving, AddingBeforeAMidpointInsertsBeforeItsEndPoint)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    Vertex* a = point(c, 0, 0);
    Vertex* b = point(c, 100, 0);
    // Needed before the insertion: a null here would be taken as "no position" and the new point
    // would go to the end instead.
    ASSERT_NE(a->midpoint(), nullptr);
    Vertex* m = point(c, 50, 20, a->midpoint());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(a->next(), m);
    EXPECT_EQ(m->next(), b);
    EXPECT_EQ(count(c, Vertex::VMidpoint), 2) << "the split segment's midpoint was replaced";
    EXPECT_NE(a->midpoint(), nullptr);
    EXPECT_NEAR(a->midpoint()->ConsPoint::x.value(), 25, 1e-6);
}

// Steps one outline through its sizes. angleVertices succeeds with two points but not with one or
// three. Three open points make 2 lines, and closing adds the one from last to first, making 3. A
// drill hole has none.
TEST(Carving, LineCountsAndAngleVertices)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    Vertex *a = nullptr, *b = nullptr;
    EXPECT_EQ(c->lineCount(), 0);
    point(c, 0, 0);
    EXPECT_FALSE(c->angleVertices(&a, &b));
    point(c, 100, 0);
    EXPECT_TRUE(c->angleVertices(&a, &b));
    EXPECT_EQ(a, c->first(Vertex::VDimension));
    point(c, 100, 100);
    EXPECT_FALSE(c->angleVertices(&a, &b));
    EXPECT_EQ(c->lineCount(), 2);
    ASSERT_TRUE(c->setAutoClose(true));
    EXPECT_EQ(c->lineCount(), 3);
    auto* drill = new Carving(&f.board, TopFace, Carving::DrillHole);
    EXPECT_EQ(drill->lineCount(), 0);
}

// Two points joined by a straight line cannot be closed, but two points whose first segment is a
// Bezier can. The refused call must leave the outline, the flag and the undo history as they were,
// apart from one possible mark.
TEST(Carving, ClosingNeedsThreeCountedPoints)
{
    Fixture f;
    auto* straight = new Carving(&f.board, TopFace, Carving::VectorOutline);
    point(straight, 0, 0);
    point(straight, 100, 0);
    const QString before = vertexShape(straight);
    const int events = f.undo()->eventCount();
    EXPECT_FALSE(straight->setAutoClose(true));
    EXPECT_FALSE(straight->autoClose);
    EXPECT_EQ(vertexShape(straight), before);
    EXPECT_LE(f.undo()->eventCount(), events + 1) << "at most the rollback mark";

    auto* curved = new Carving(&f.board, TopFace, Carving::VectorOutline);
    point(curved, 0, 0, nullptr, Vertex::FBezier);
    point(curved, 100, 0);
    // Placed after the points are added, so undo takes back only the closing and the two points
    // remain to be inspected.
    f.undo()->checkPoint("close");
    ASSERT_TRUE(curved->setAutoClose(true));
    EXPECT_TRUE(curved->autoClose);
    Vertex* last = curved->last(Vertex::VDimension);
    // Closing links the points into a ring, so code that walks next() on a closed outline must
    // stop at the first point instead of waiting for null. Undo cuts the ring open again.
    EXPECT_EQ(last->next(), curved->first(Vertex::VDimension));
    f.undo()->undo();
    EXPECT_FALSE(curved->autoClose);
    EXPECT_EQ(curved->last(Vertex::VDimension)->next(), nullptr);
    EXPECT_FALSE(curved->setAutoClose(false)) << "already open";
}

// The edits build on each other: redo leaves each result in place as the start of the next one.
// Their order matters, since the later ones work on the outline closed by the third.
TEST(Carving, VertexEditsUndoAndRedoExactly)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    point(c, 0, 0);
    point(c, 100, 0);
    Vertex* corner = point(c, 100, 100);
    point(c, 0, 100);
    struct Edit
    {
        const char* what;
        std::function<bool(Carving*)> run;
    } edits[] = {
        {"add a point", [](Carving* c) { return point(c, 50, 150, c->last(Vertex::VDimension)) != nullptr; }},
        {"delete a point", [&](Carving*) { return c->delVertex(corner); }},
        {"close", [](Carving* c) { return c->setAutoClose(true); }},
        {"add by distance", [](Carving* c) { return c->addVertex(Vertex::VDimension, 2500) != nullptr; }},
        {"add a segment point", [](Carving* c) { return c->addVertex(Vertex::VSegment, 5000) != nullptr; }},
        {"reorder", [](Carving* c) { return c->reorder(c->last(Vertex::VDimension)); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        const QString before = vertexShape(c);
        f.undo()->checkPoint(e.what);
        // A failed edit must end the test, because the undo that follows would then act on some
        // other step.
        ASSERT_TRUE(e.run(c));
        const QString after = vertexShape(c);
        // Guards the comparisons below, which would pass for an edit that changed nothing.
        EXPECT_NE(after, before);
        f.undo()->undo();
        EXPECT_EQ(vertexShape(c), before);
        f.undo()->redo();
        EXPECT_EQ(vertexShape(c), after);
    }
    // The outline is closed and starts at the old last point.
    EXPECT_TRUE(c->autoClose);
    // The old first point (0, 0) and the old last one (0, 100) have the same x, so only y shows
    // that the start has moved.
    EXPECT_EQ(c->first(Vertex::VDimension)->ConsPoint::y.value(), 100);
}

// The copy lies 100 cells further along y, so a point added to it at (80, 140) must reach the
// master at (80, 40). The caller still gets the copy's own vertex back, and deleting through that
// vertex removes the point from both lists.
TEST(Carving, EditsOnAMirrorCopyGoToItsMaster)
{
    Fixture f;
    auto* src = new Carving(&f.board, TopFace, Carving::VectorOutline);
    point(src, 10, 10);
    point(src, 60, 10);
    auto* copy = new Carving(src, MirrorSlave, D<Dim>(Dim(0), Dim(100)));
    ASSERT_EQ(copy->vertices().size(), src->vertices().size());
    Vertex* added = point(copy, 80, 140);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->owner(), copy);
    EXPECT_EQ(copy->vertices().size(), src->vertices().size()) << "lists stay parallel";
    Vertex* inSrc = src->last(Vertex::VDimension);
    EXPECT_NEAR(inSrc->ConsPoint::x.value(), 80, 1e-6);
    EXPECT_NEAR(inSrc->ConsPoint::y.value(), 40, 1e-6);
    EXPECT_TRUE(copy->delVertex(added));
    EXPECT_EQ(count(src, Vertex::VDimension), 2);
    EXPECT_EQ(copy->vertices().size(), src->vertices().size());
}

// Uses one carving through its two base interfaces. Points added as a SplineFitTarget are ordinary
// vertices, so a handle can be cast back to Vertex to see that form and join really changed.
TEST(Carving, SplineFitTargetAndConsOutline)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    SplineFitTarget* t = c;
    EXPECT_EQ(t->lastDimensionVertex(), nullptr);
    auto h = t->addDimensionVertex(DoublePoint(5, 6), SplineFitTarget::FLine, SplineFitTarget::ICorner);
    auto h2 = t->addDimensionVertex(DoublePoint(50, 6), SplineFitTarget::FLine, SplineFitTarget::ICorner);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(t->lastDimensionVertex(), h2);
    EXPECT_EQ(t->position(h).x, 5);
    t->setForm(h, SplineFitTarget::FBezier);
    EXPECT_EQ(static_cast<Vertex*>(h)->form(), Vertex::FBezier);
    t->setJoin(h2, SplineFitTarget::ITangent);
    EXPECT_EQ(static_cast<Vertex*>(h2)->intersect(), Vertex::ITangent);

    ConsOutline* o = c;
    EXPECT_EQ(o->vertexCount(), int(c->vertices().size()));
    EXPECT_EQ(o->vertexAt(0), c->vertices()[0]);
    // An index past the end gives null instead of reading outside the list; the arc centre is null
    // because the outline has no arc.
    EXPECT_EQ(o->vertexAt(99), nullptr);
    EXPECT_EQ(o->arcCenterAt(0), nullptr);
}

} // namespace

namespace {

// Builds a chain, a vertical mirror of a horizontal mirror, and checks that relations are worked
// out across it. From hv to the source, V and H combine to MirrorBoth, and the relation reads the
// same from either end.
TEST(Carving, MirrorFamilyRelations)
{
    Fixture f;
    auto* src = new Carving(&f.board, TopFace, Carving::VectorOutline);
    point(src, 10, 10);
    point(src, 60, 30);
    auto* h = new Carving(src, MirrorH, D<Dim>());
    auto* hv = new Carving(h, MirrorV, D<Dim>());
    Carving::Sibling top = hv->masterOf();
    EXPECT_EQ(top.carving, src);
    EXPECT_EQ(top.type, MirrorBoth);
    // Returns how `other` is mirrored as seen from `asker`, or -1 when it is not among the
    // siblings; the int return type makes room for that extra value.
    auto typeOf = [](const Carving* asker, const Carving* other) {
        for (const Carving::Sibling& s : asker->siblings())
            if (s.carving == other)
                return int(s.type);
        return -1;
    };
    EXPECT_EQ(typeOf(h, src), MirrorH);
    EXPECT_EQ(typeOf(h, hv), MirrorV);
    EXPECT_EQ(typeOf(hv, src), MirrorBoth);
    EXPECT_EQ(typeOf(src, hv), MirrorBoth);
    EXPECT_EQ(typeOf(src, src), -1) << "a carving is not its own sibling";
    EXPECT_EQ(src->getMirror(MirrorH), h);
    // The mirror itself is the answer here, not the source, although the source is the horizontal
    // mirror of h. The type names a place in the family as seen from the master, which is also why
    // src has no MirrorV: hv counts as MirrorBoth.
    EXPECT_EQ(h->getMirror(MirrorH), h);
    EXPECT_EQ(src->getMirror(MirrorV), nullptr);
    // Mirrored about the face's vertical axis (x = 500).
    EXPECT_NEAR(h->first(Vertex::VDimension)->ConsPoint::x.value(), 990, 1e-6);
    // On a face 500 high, the source's y of 10 becomes 500 - 10 = 490.
    EXPECT_NEAR(hv->first(Vertex::VDimension)->ConsPoint::y.value(), 490, 1e-6);
}

// Removing the master empties the face, and undo must restore the order of the nodes as well as
// the link from master to copy. src is still read after its removal, so removing takes a carving
// off the board without destroying it.
TEST(Carving, RemovingAMasterTakesItsCopiesAndUndoes)
{
    Fixture f;
    auto* src = new Carving(&f.board, TopFace, Carving::VectorOutline);
    src->setName("src");
    point(src, 10, 10);
    point(src, 60, 30);
    auto* copy = new Carving(src, MirrorSlave, D<Dim>(Dim(100), Dim(0)));
    copy->setName("copy");
    auto names = [&] {
        QStringList n;
        for (CarvingNode* c : f.board.nodes(TopFace))
            n << c->name();
        return n.join(",");
    };
    // The copy was made last and new carvings go to the front, so it comes before its master.
    ASSERT_EQ(names(), "copy,src");
    f.undo()->checkPoint("remove");
    EXPECT_TRUE(src->remove(true));
    EXPECT_EQ(names(), "");
    EXPECT_TRUE(src->copies.isEmpty());
    f.undo()->undo();
    EXPECT_EQ(names(), "copy,src");
    EXPECT_TRUE(src->copies.contains(copy));
    f.undo()->redo();
    EXPECT_EQ(names(), "");
}

} // namespace

namespace {

TEST(Carving, EachCurveKindMakesItsVertices)
{
    Fixture f;
    SmCurve line, arc, circle, bezier;
    line.makeLine(0, 0, 0, 100, 0, 0);
    arc.makeArc(100, 100, 0, 100, 270, 360, false);
    circle.makeCircle(300, 300, 0, 50, 50, 0);
    bezier.makeBezier(0, 0, 0, 30, 60, 0, 70, 60, 0, 100, 0, 0);
    struct Case
    {
        const char* what;
        const SmCurve* curve;
        int points;
        Vertex::Form firstForm;
        bool centre;
    } cases[] = {
        {"line", &line, 2, Vertex::FLine, false},
        {"arc", &arc, 2, Vertex::FArc, true},
        {"circle", &circle, 1, Vertex::FArc, true},
        {"bezier", &bezier, 2, Vertex::FBezier, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto* c = new Carving(&f.board, TopFace, std::vector<const SmCurve*>{k.curve}, false);
        EXPECT_EQ(count(c, Vertex::VDimension), k.points);
        Vertex* first = c->first(Vertex::VDimension);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->form(), k.firstForm);
        // Both parts are needed: a vertex may have a centre object that is not set, and that
        // counts as no centre.
        EXPECT_EQ(first->centerPt() != nullptr && first->centerPt()->set, k.centre);
    }
    auto* b = new Carving(&f.board, TopFace, std::vector<const SmCurve*>{&bezier}, false);
    double x = 0, y = 0;
    b->first(Vertex::VDimension)->getNextBezierControlPoint(x, y);
    EXPECT_NEAR(x, 30, 0.5);
    EXPECT_NEAR(y, 60, 0.5);
    // Control points come back as positions on the face, not as offsets from their vertex: the
    // last point is at (100, 0) and the answer is (70, 60), as given to makeBezier.
    b->last(Vertex::VDimension)->getPrevBezierControlPoint(x, y);
    EXPECT_NEAR(x, 70, 0.5);
    EXPECT_NEAR(y, 60, 0.5);

    // A circle in the middle leaves the outline going on from the line.
    SmCurve next;
    next.makeLine(100, 0, 0, 100, 80, 0);
    auto* mixed = new Carving(&f.board, TopFace, std::vector<const SmCurve*>{&line, &circle, &next}, false);
    // The line gives 2 points, the circle 1, and the following line only 1 more because its start
    // at (100, 0) is already there. If the circle broke the chain, that start would be added again
    // and the count would be 5.
    EXPECT_EQ(count(mixed, Vertex::VDimension), 4);
}

} // namespace
