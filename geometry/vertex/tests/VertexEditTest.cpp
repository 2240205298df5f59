// Editing: dragging through the solver, group moves, placed distances,
// forms, joining ends and moving runs between carvings, all undoable.
#include "geometry/vertex/tests/VertexFixture.h"

using namespace vertextest;

namespace {

// Drives edits on whole outlines and checks the geometry, the constraints and the history
// afterwards. A drag goes through move, which solves quickly and can be followed by a full solve;
// other edits change a form, slide a placed vertex, join ends or hand a run of vertices to another
// carving. Most tests set up without history, open one checkpoint, edit, and then expect a single
// undo to restore positions, links and owners together. Carvings that mirror one another need
// master, mirrorType and copies set before their vertices are made or edited.
class VertexEdit : public VertexTest
{
protected:
    // A closed square with a midpoint on every side and one fixed side
    // length: the outline that the drag tests pull at.
    FakeCarving* square(double side)
    {
        FakeCarving* c = outline({{0, 0}, {side, 0}, {side, side}, {0, side}}, true);
        // Iterates over a copy, because adding a midpoint inserts into c->list and would disturb a
        // loop over the list itself.
        const VertexList corners = c->list;
        for (Vertex* v : corners)
            EXPECT_TRUE(v->setMidpoint(false));
        auto* len = ConsValue::global(side, true);
        auto* fixed = new DistanceCons(corners.at(0), corners.at(1), len, Constraint::Both, nullptr);
        EXPECT_TRUE(fixed->activate(SolveFull, nullptr));
        undo().clear();
        return c;
    }

    static QList<D<Dim>> positions(const FakeCarving* c)
    {
        // Stores coordinates rather than vertices, since the vertices go on moving after the list
        // is taken.
        QList<D<Dim>> out;
        for (Vertex* v : c->list)
            out.append(D<Dim>(X(v), Y(v)));
        return out;
    }

    static void fullSolve(Vertex* v, Undo* u)
    {
        Solver s(v);
        s.reset();
        // The result is kept so that finish runs on success and on failure alike and is told which
        // it was; the expectation waits until the solver is done.
        const bool ok = s.solve(SolveFull);
        s.finish(ok, u);
        EXPECT_TRUE(ok);
    }
};

TEST_F(VertexEdit, SquareWithMidpointsIsDraggedAndUndone)
{
    FakeCarving* c = square(100);
    ASSERT_EQ(c->list.size(), 8);
    Vertex* b = c->list.at(2); // corner (100, 0), after a's midpoint
    ASSERT_EQ(b->type(), Vertex::Outline);
    ASSERT_TRUE(allMet());
    const QList<D<Dim>> before = positions(c);

    undo().checkPoint("drag");
    // One snapshot is shared by all steps of the drag, as in a real mouse movement.
    SnapShot snap;
    // None of these targets is exactly 100 from (0, 0), the first being about 102.3 away, so the
    // fixed side forces the solver to move or hold back other points at each step.
    const double steps[][2] = {{102, 8}, {104, 16}, {105, 25}, {104, 30}};
    for (const auto& s : steps) {
        ASSERT_TRUE(b->move(s[0], s[1], &snap));
        EXPECT_TRUE(allMet()) << "after the quick solve to " << s[0] << ", " << s[1];
    }
    fullSolve(b, &undo());
    EXPECT_TRUE(allMet()) << "after the full solve";
    // The fixed side keeps its length while the corner follows the mouse.
    EXPECT_NEAR(double(Vertex::delta(c->list.at(0), b)), 100, 0.01);
    EXPECT_GT(Y(b), 1.0);
    for (Vertex* v : c->list)
        if (v->type() == Vertex::Midpoint) {
            // A midpoint has to stay the average of its neighbours even though it was never
            // dragged itself.
            EXPECT_NEAR(X(v), (X(v->prev()) + X(v->next())) / 2, 0.01);
            EXPECT_NEAR(Y(v), (Y(v->prev()) + Y(v->next())) / 2, 0.01);
        }

    // Four quick solves and the full solve follow one checkpoint, so one undo must restore all
    // eight vertices, midpoints included.
    ASSERT_TRUE(undo().undo());
    const QList<D<Dim>> after = positions(c);
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(double(after[i].x), double(before[i].x), 1e-9) << i;
        EXPECT_NEAR(double(after[i].y), double(before[i].y), 1e-9) << i;
    }
}

TEST_F(VertexEdit, DragHonoursMotionFlags)
{
    FakeCarving* c = outline({{0, 0}, {50, 0}}, false);
    Vertex* v = c->list.at(1);
    // The flags allow motion in x, motion in y, and keeping the aspect ratio, in that order. With
    // x barred, a drag to (55, 5) ends at (50, 5).
    v->allowMotion(false, true, false);
    ASSERT_TRUE(v->move(55, 5, nullptr));
    EXPECT_NEAR(X(v), 50, 1e-9);
    EXPECT_NEAR(Y(v), 5, 1e-9);
    // A plain drag releases the aspect lock.
    c->ratio = 2;
    v->allowMotion(true, true, false);
    ASSERT_TRUE(v->move(60, 5, nullptr));
    EXPECT_EQ(c->ratio, 0);
}

TEST_F(VertexEdit, DragMarksCarvingAndBoard)
{
    FakeCarving* c = outline({{0, 0}, {50, 0}}, false);
    // Both flags are cleared after the setup, so that finding them set later proves that the move
    // did it.
    c->dirty = false;
    board.changedSinceRender = false;
    ASSERT_TRUE(c->list.at(1)->move(60, 5, nullptr));
    EXPECT_TRUE(c->dirty);
    EXPECT_TRUE(board.changedSinceRender);
    EXPECT_GE(c->recenters, 1);
}

TEST_F(VertexEdit, FailedRecenterUndoesTheDrag)
{
    FakeCarving* c = outline({{0, 0}, {50, 0}}, false);
    c->failRecenter = true;
    Vertex* v = c->list.at(1);
    // The solve itself could succeed here; it is the carving's recentering that fails. The move
    // must then put the vertex back on its own, as no checkpoint or undo is involved.
    EXPECT_FALSE(v->move(60, 5, nullptr));
    EXPECT_NEAR(X(v), 50, 1e-9);
    EXPECT_NEAR(Y(v), 0, 1e-9);
}

TEST_F(VertexEdit, KeepAspectDragAsksForTheOtherDimension)
{
    struct Case
    {
        double dx, dy;
        bool widthDrives;
    } cases[] = {{10, 3, true}, {3, 10, false}};
    // The larger component of the drag decides the leading dimension, and the smaller one is
    // dropped: (10, 3) moves the corner to (110, 50), and (3, 10) to (100, 60).
    for (const Case& k : cases) {
        FakeCarving* c = outline({{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true);
        c->ratio = 2;
        Vertex* v = c->list.at(2);
        v->allowMotion(true, true, true);
        ASSERT_TRUE(v->move(100 + k.dx, 50 + k.dy, nullptr));
        // The guard must not stay set once the move has returned.
        EXPECT_FALSE(c->resizeGuard);
        Dim w, h;
        c->dimensions(nullptr, nullptr, &w, &h);
        if (k.widthDrives) {
            EXPECT_NEAR(X(v), 110, 1e-9);
            EXPECT_NEAR(Y(v), 50, 1e-9);
            // The other dimension follows from the ratio of 2: a width of 110 asks for a height of
            // 55, and a height of 60 for a width of 120.
            EXPECT_NEAR(c->askedHeight, double(w) / 2, 1e-9);
        } else {
            EXPECT_NEAR(Y(v), 60, 1e-9);
            EXPECT_NEAR(c->askedWidth, double(h) * 2, 1e-9);
        }
        EXPECT_EQ(c->ratio, 2); // the lock stays
    }
}

TEST_F(VertexEdit, MirrorCopyEditsGoToTheMasterAndEverySibling)
{
    FakeCarving* a = outline({{100, 100}, {200, 100}, {200, 200}}, false);
    FakeCarving* b = carving();
    // The link is needed in both directions: the copy finds its master through it, and the master
    // reaches its siblings through copies.
    b->master = a;
    b->mirrorType = MirrorH;
    a->copies.append(b);
    for (Vertex* o : a->list) {
        auto* v = new Vertex(b, o, MirrorH, nullptr, nullptr);
        v->insert(-1, false, true, false);
    }
    undo().clear();
    undo().checkPoint("form");
    // The edit is made on the copy, yet both vertices must change, so that master and copy never
    // differ in form.
    ASSERT_TRUE(b->list.at(1)->_setForm(Vertex::BezierForm, false));
    EXPECT_EQ(a->list.at(1)->form(), Vertex::BezierForm);
    EXPECT_EQ(b->list.at(1)->form(), Vertex::BezierForm);
    ASSERT_TRUE(b->list.at(1)->_setIntersect(Vertex::Smooth, false));
    EXPECT_EQ(a->list.at(1)->intersect(), Vertex::Smooth);
    EXPECT_EQ(b->list.at(1)->intersect(), Vertex::Smooth);
    // The form and the join were changed on two carvings after one checkpoint, and all four
    // changes go back together.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(a->list.at(1)->form(), Vertex::LineForm);
    EXPECT_EQ(b->list.at(1)->form(), Vertex::LineForm);
    EXPECT_EQ(b->list.at(1)->intersect(), Vertex::Corner);
}

TEST_F(VertexEdit, DragForbiddenDiagonallyMovesAlongX)
{
    FakeCarving* c = outline({{0, 0}, {50, 0}}, false);
    Vertex* v = c->list.at(1);
    // A zero distance in y keeps both vertices level. The first one is then made read-only, so it
    // cannot follow the drag upwards or downwards.
    auto* fixY = new DistanceCons(c->list.at(0), v, ConsValue::zero(), Constraint::Y, nullptr);
    ASSERT_TRUE(fixY->activate(SolveFull, nullptr));
    c->list.at(0)->setReadOnly(true);
    // The diagonal target breaks the constraint, so the move falls back to x alone and still
    // reports success.
    ASSERT_TRUE(v->move(60, 10, nullptr));
    EXPECT_NEAR(X(v), 60, 0.01);
    EXPECT_NEAR(Y(v), 0, 0.01);
}

TEST_F(VertexEdit, HandleDragSetsTheAngle)
{
    struct Case
    {
        bool flipH;
        int angle;
    } cases[] = {{false, 0}, {true, 180}};
    for (const Case& k : cases) {
        FakeCarving* c = carving(1);
        c->add(0, 0);
        c->add(100, 0);
        c->add(100, 100);
        c->add(0, 100);
        Vertex* h = c->add(50, -20, Vertex::Handle);
        c->flipH = k.flipH;
        // The target lies straight to the right of the square's centre at (50, 50), which reads as
        // 0 degrees; with the carving flipped horizontally the same drag reads as 180.
        ASSERT_TRUE(h->move(300, 50, nullptr));
        EXPECT_EQ(c->angle, k.angle);
    }
}

TEST_F(VertexEdit, ReferenceDragMovesTheCarving)
{
    FakeCarving* c = outline({{0, 0}, {50, 0}}, false);
    Vertex* r = c->add(10, 10, Vertex::Reference);
    // The reference moves by (10, 5), and the same shift is applied to the outline: (0, 0) goes to
    // (10, 5) and (50, 0) to (60, 5).
    ASSERT_TRUE(r->move(20, 15, nullptr));
    EXPECT_NEAR(X(c->list.at(0)), 10, 0.01);
    EXPECT_NEAR(Y(c->list.at(1)), 5, 0.01);
    EXPECT_NEAR(X(r), 20, 0.01);
}

TEST_F(VertexEdit, PlacedDragSlidesAlongTheOutline)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
    // The position along the outline is stored as an integer in hundredths of a unit, so 1000
    // stands for x = 10 and the drag to x = 30 gives 3000.
    auto* p = new Vertex(c, Vertex::Placed, 1000);
    p->insert(-1, false, true, false);
    undo().checkPoint("slide");
    ASSERT_TRUE(p->move(30, 40, nullptr)); // nearest outline point: (30, 0)
    EXPECT_EQ(p->offsetAlong(), 3000);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(p->offsetAlong(), 1000);
    FakeCarving* bare = carving();
    auto* q = new Vertex(bare, Vertex::Placed, 500);
    q->insert(-1, false, true, false);
    EXPECT_FALSE(q->move(1, 1, nullptr)); // no outline to slide on
}

TEST_F(VertexEdit, GroupOffset)
{
    FakeCarving* c = outline({{0, 0}, {50, 0}, {50, 50}}, false);
    // A zero shift answers with the flag unset and leaves no event behind.
    EXPECT_FALSE(Vertex::offset(c->list, D<Dim>(0, 0)).flag);
    EXPECT_EQ(undo().eventCount(), 0);
    const D<Dim> got = Vertex::offset(c->list, D<Dim>(5, -3));
    EXPECT_TRUE(got.flag);
    EXPECT_NEAR(X(c->list.at(2)), 55, 1e-9);
    EXPECT_NEAR(Y(c->list.at(2)), 47, 1e-9);
    // A vertex tied to a fixed point cannot follow in y: only x moves.
    auto* anchor = new ConsPoint(0, 47, true);
    auto* tie = new DistanceCons(anchor, c->list.at(2), ConsValue::zero(), Constraint::Y, nullptr);
    ASSERT_TRUE(tie->activate(SolveFull, nullptr));
    // When the full shift fails, the group gives up one axis as a whole. The result reports what
    // was really applied, (5, 0), so a caller should go by it and not by what was asked for.
    const D<Dim> partial = Vertex::offset(c->list, D<Dim>(5, 5));
    EXPECT_TRUE(partial.flag);
    EXPECT_EQ(double(partial.x), 5);
    EXPECT_EQ(double(partial.y), 0);
    // The constraint refers to the anchor, so it has to go before the anchor is deleted.
    tie->remove(nullptr);
    delete anchor;
}

TEST_F(VertexEdit, PlacedOffsetStaysBetweenNeighbours)
{
    struct Case
    {
        // The neighbours stand at 100 and 200, and the result is held one step inside them: 250
        // becomes 199, 50 becomes 101, and 150 is kept.
        int want, stored;
    } cases[] = {{250, 199}, {50, 101}, {150, 150}};
    for (const Case& k : cases) {
        FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
        Vertex* p1 = c->add(0, 0, Vertex::Placed);
        Vertex* p2 = c->add(0, 0, Vertex::Placed);
        Vertex* p3 = c->add(0, 0, Vertex::Placed);
        // The vertices are linked first and given their offsets afterwards, because the limits
        // come from the neighbours that the links provide.
        c->updateVertices(false);
        p1->_offset = 100;
        p2->_offset = 120;
        p3->_offset = 200;
        ASSERT_TRUE(p2->setOffset(k.want));
        EXPECT_EQ(p2->_offset, k.stored) << k.want;
    }
}

TEST_F(VertexEdit, SetFormToArcDropsTheMidpointAndBackAddsIt)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}, {100, 100}}, false);
    Vertex* a = c->list.at(0);
    ASSERT_TRUE(a->setMidpoint(false));
    ASSERT_NE(a->midpoint(), nullptr);
    undo().checkPoint("arc");
    // An arc segment carries no midpoint vertex, so the change of form also takes one out of the
    // list, from four entries to three. Undo has to restore the form and put the midpoint back in
    // its place.
    ASSERT_TRUE(a->_setForm(Vertex::ArcForm, true));
    EXPECT_EQ(a->midpoint(), nullptr);
    EXPECT_EQ(c->list.size(), 3);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(a->form(), Vertex::LineForm);
    ASSERT_NE(a->midpoint(), nullptr);
    EXPECT_EQ(c->list.size(), 4);
    EXPECT_TRUE(allMet());
}

TEST_F(VertexEdit, ConnectClosesAnOpenOutline)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}, {100, 100}, {0, 0}}, false);
    Vertex* first = c->list.at(0);
    Vertex* last = c->list.at(3);
    undo().checkPoint("close");
    // The last vertex lies on the first one and is merged into it; the return value is the vertex
    // that survives.
    EXPECT_EQ(last->connect(first), first);
    EXPECT_TRUE(c->closed);
    EXPECT_EQ(c->outline().size(), 3);
    // The vertex before the first is now the last corner. If the list ends with a midpoint, the
    // comparison counts as 1 and the index steps back past it.
    EXPECT_EQ(first->prev(), c->list.at(c->list.size() - 1 - (c->list.last()->type() == Vertex::Midpoint)));
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(c->closed);
    EXPECT_EQ(c->outline().size(), 4);
}

TEST_F(VertexEdit, ConnectRefusals)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}, {100, 100}, {0, 0.5}}, false);
    EXPECT_EQ(c->list.at(3)->connect(c->list.at(0)), nullptr); // 0.5 apart
    EXPECT_EQ(c->list.at(1)->connect(c->list.at(1)), nullptr);
    EXPECT_EQ(c->list.at(1)->connect(c->list.at(0)), nullptr); // not an end
    // A carving and its offset copy may not be joined.
    FakeCarving* a = outline({{0, 0}, {100, 0}}, false);
    FakeCarving* b = outline({{100, 0}, {200, 0}}, false);
    b->master = a;
    b->mirrorType = MirrorSlave;
    a->copies.append(b);
    // The ends do coincide at (100, 0), so it is the relation between the carvings that makes the
    // call return null.
    EXPECT_EQ(a->list.at(1)->connect(b->list.at(0)), nullptr);
}

TEST_F(VertexEdit, ConnectTiesMirrorCopiesWithoutMoving)
{
    FakeCarving* a = outline({{400, 0}, {500, 0}}, false);
    FakeCarving* b = outline({{500, 0}, {600, 0}}, false);
    b->master = a;
    b->mirrorType = MirrorH;
    a->copies.append(b);
    Vertex* end = a->list.at(1);
    // The ends meet on the mirror axis at x = 500. Merging would mix a carving with its own copy,
    // so both vertices stay, each pointing at the other, and the call returns the vertex it was
    // made on.
    EXPECT_EQ(end->connect(b->list.at(0)), end);
    EXPECT_EQ(end->isConnected(), b->list.at(0));
    EXPECT_EQ(b->list.at(0)->isConnected(), end);
    EXPECT_NEAR(X(end), 500, 1e-9);
    EXPECT_TRUE(end->disconnect());
    EXPECT_EQ(end->isConnected(), nullptr);
}

TEST_F(VertexEdit, ConnectJoinsTwoCarvingsAndUndoes)
{
    FakeCarving* src = outline({{0, 0}, {100, 0}}, false);
    FakeCarving* dst = outline({{100, 0}, {200, 0}, {200, 100}}, false);
    Vertex* a = src->list.at(0);
    Vertex* b = src->list.at(1);
    Vertex* c = dst->list.at(0);
    undo().checkPoint("join");
    // The end b disappears into c and the rest of its carving moves over, so the target has a,
    // then its own three vertices.
    EXPECT_EQ(b->connect(c), c);
    EXPECT_TRUE(src->removed);
    ASSERT_EQ(dst->outline().size(), 4);
    EXPECT_EQ(dst->list.at(0), a);
    EXPECT_EQ(a->owner(), dst);
    EXPECT_EQ(a->next(), c);
    ASSERT_TRUE(undo().undo());
    // The emptied carving is marked as removed but not destroyed, so undo can hand its vertices
    // back to it.
    EXPECT_FALSE(src->removed);
    EXPECT_EQ(a->owner(), src);
    EXPECT_EQ(src->list.at(0), a);
    EXPECT_EQ(dst->outline().size(), 3);
}

TEST_F(VertexEdit, ConnectCarriesTheSegmentOverToTheJoint)
{
    struct Case
    {
        const char* what;
        double src[2][2], dst[2][2];
        int remainsIndex; // in dst, before the join
        bool arcReversed; // the moved arc's direction afterwards
    } cases[] = {
        // The joining vertex starts its outline, the other ends its own:
        // the run is appended and the other end takes over the arc.
        {"append", {{100, 0}, {200, 0}}, {{0, 0}, {100, 0}}, 1, false},
        // Both start their outlines: the run goes in before the other end,
        // reversed, and its first vertex takes over the arc the other way.
        {"prepend", {{100, 0}, {0, 0}}, {{100, 0}, {200, 0}}, 0, true},
    };
    for (const Case& k : cases) {
        FakeCarving* src = outline({{k.src[0][0], k.src[0][1]}, {k.src[1][0], k.src[1][1]}}, false);
        FakeCarving* dst = outline({{k.dst[0][0], k.dst[0][1]}, {k.dst[1][0], k.dst[1][1]}}, false);
        // A segment's form and centre are stored on its start vertex. Here that is the very vertex
        // the join swallows, so the arc would be lost if they were not passed on.
        Vertex* joining = src->list.at(0);
        Vertex* far = src->list.at(1);
        joining->_form = Vertex::ArcForm;
        // The centre lies halfway between the ends, at x = 150 in the first case and x = 50 in the
        // second, and must still be there after the join.
        ASSERT_TRUE(joining->setCenter((k.src[0][0] + k.src[1][0]) / 2, 0, false, nullptr, false));
        undo().clear();
        Vertex* other = dst->list.at(k.remainsIndex);
        undo().checkPoint(k.what);
        ASSERT_EQ(joining->connect(other), other) << k.what;
        EXPECT_TRUE(src->removed) << k.what;
        EXPECT_EQ(far->owner(), dst) << k.what;
        // The arc now runs between the far vertex and the joint.
        Vertex* arcStart = k.remainsIndex == 1 ? other : far;
        EXPECT_EQ(arcStart->form(), Vertex::ArcForm) << k.what;
        EXPECT_TRUE(arcStart->hasCenter()) << k.what;
        EXPECT_NEAR(double(arcStart->center().x), (k.src[0][0] + k.src[1][0]) / 2, 0.01) << k.what;
        EXPECT_EQ(arcStart->arcReversed(), k.arcReversed) << k.what;
        EXPECT_EQ(arcStart->next(), k.remainsIndex == 1 ? far : other) << k.what;
        EXPECT_TRUE(allMet()) << k.what;
        ASSERT_TRUE(undo().undo());
        EXPECT_EQ(far->owner(), src) << k.what;
        EXPECT_EQ(joining->form(), Vertex::ArcForm) << k.what;
        EXPECT_TRUE(joining->hasCenter()) << k.what;
        EXPECT_FALSE(src->removed) << k.what;
    }
}

TEST_F(VertexEdit, SendToMovesARunWithItsMidpointsAndUndoes)
{
    FakeCarving* src = outline({{0, 0}, {100, 0}, {100, 100}}, false);
    FakeCarving* dst = outline({{300, 0}, {400, 0}}, false);
    for (Vertex* v : VertexList(src->list))
        ASSERT_TRUE(v->setMidpoint(false));
    undo().clear();
    Vertex* first = src->list.at(0);
    Vertex* second = src->outline().at(1);
    Vertex* third = src->outline().at(2);
    undo().checkPoint("send");
    // The run begins after the vertex the call is made on and goes to the end of its outline:
    // first stays behind, while second and third move.
    ASSERT_TRUE(first->sendTo(dst, nullptr, true));
    // The flag is shared by all vertices, so leaving it set would affect later edits on any
    // carving.
    EXPECT_FALSE(Vertex::movingVertices);
    EXPECT_EQ(second->owner(), dst);
    EXPECT_EQ(third->owner(), dst);
    EXPECT_EQ(src->outline().size(), 1);
    // The midpoint between the two moved vertices came along.
    int midsInDest = 0;
    for (Vertex* v : dst->list)
        if (v->type() == Vertex::Midpoint) {
            ++midsInDest;
            EXPECT_EQ(v->owner(), dst);
        }
    EXPECT_GE(midsInDest, 1);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(second->owner(), src);
    EXPECT_EQ(src->outline().size(), 3);
    EXPECT_EQ(dst->outline().size(), 2);
    // The midpoint after first must lead to second again, which shows that the links were restored
    // along with the owners.
    EXPECT_EQ(first->midpoint()->next(), second);
}

TEST_F(VertexEdit, MirrorCopyIsTiedToItsSource)
{
    FakeCarving* a = outline({{100, 100}, {200, 100}}, false);
    FakeCarving* b = carving();
    b->master = a;
    b->mirrorType = MirrorH;
    a->copies.append(b);
    for (Vertex* o : a->list) {
        auto* v = new Vertex(b, o, MirrorH, nullptr, nullptr);
        v->insert(-1, false, true, false);
    }
    // Without a first vertex in the copy the point reflects in the face.
    EXPECT_NEAR(X(b->list.at(0)), 900, 1e-9);
    EXPECT_NEAR(Y(b->list.at(0)), 100, 1e-9);
    ASSERT_TRUE(allMet());
    // Dragging the original drags the copy across the axis.
    ASSERT_TRUE(a->list.at(1)->move(220, 130, nullptr));
    EXPECT_TRUE(allMet());
    EXPECT_NEAR(Y(b->list.at(1)), Y(a->list.at(1)), 0.01);
    // A point and its reflection add up to 1000 in x: with the original at 220 the copy belongs at
    // 780. The tolerance is doubled because both coordinates come from the solver.
    EXPECT_NEAR(X(b->list.at(1)) + X(a->list.at(1)), 1000, 0.02);
}

} // namespace
