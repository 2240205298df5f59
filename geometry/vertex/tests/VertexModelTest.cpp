// The vertex model: construction, list membership with undo, links and the
// simple queries.
#include "geometry/vertex/tests/VertexFixture.h"

using namespace vertextest;

namespace {

// Adds nothing to the shared fixture; the subclass only gives these tests a suite name of their
// own.
class VertexModel : public VertexTest
{
};

TEST_F(VertexModel, ConstructionDefaults)
{
    FakeCarving* c = carving();
    Vertex v(c, Vertex::Outline, 10, 20);
    EXPECT_STREQ(v.className, "Vertex");
    EXPECT_EQ(double(v.x()), 10);
    EXPECT_EQ(double(v.y()), 20);
    EXPECT_TRUE(v.sticky);
    EXPECT_EQ(v.form(), Vertex::LineForm);
    EXPECT_EQ(v.intersect(), Vertex::Corner);
    EXPECT_TRUE(v.allowX && v.allowY);
    EXPECT_FALSE(v.keepAspect || v.inList);
    EXPECT_TRUE(v.autoCtrlPts);
    // The next check dereferences both control points, so the test has to stop here if either is
    // null. They exist from construction on, but do not count as set.
    ASSERT_TRUE(v.prevBezPt && v.nextBezPt);
    EXPECT_FALSE(v.prevBezPt->isSet() || v.nextBezPt->isSet());
    Vertex m(c, Vertex::Midpoint);
    EXPECT_FALSE(m.sticky);
}

TEST_F(VertexModel, PlacedVertexWithoutOutlineKeepsPositionAndGetsCut)
{
    FakeCarving* c = carving();
    // There is no outline to lie on, so the position stays at 0, 0 while the offset is kept as
    // given. The vertex is on the heap so that the test can time its deletion and watch the cut
    // being disposed.
    auto* v = new Vertex(c, Vertex::Placed, 2500);
    EXPECT_EQ(double(v->x()), 0);
    EXPECT_EQ(double(v->y()), 0);
    EXPECT_EQ(v->_offset, 2500);
    ASSERT_NE(v->cut, nullptr);
    delete v;
    EXPECT_EQ(c->cutsDisposed, 1);
}

TEST_F(VertexModel, PlacedVertexLiesOnTheOutline)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
    // On this outline of length 100 an offset of 2500 lands at x = 25, a quarter of the way along.
    Vertex v(c, Vertex::Placed, 2500);
    EXPECT_NEAR(double(v.x()), 25, 1e-9);
    EXPECT_NEAR(double(v.y()), 0, 1e-9);
}

TEST_F(VertexModel, SharedCutIsDisposedOnceByItsLastHolder)
{
    FakeCarving* c = carving();
    auto* a = new Vertex(c, Vertex::Placed, 0);
    auto* b = new Vertex(c, Vertex::Placed, 0);
    // From here on both vertices hold a's cut. Deleting a leaves the count at 1 because b still
    // holds it; deleting b brings it to 2.
    b->setCut(a->cut);
    EXPECT_EQ(c->cutsDisposed, 1); // b's own first cut
    delete a;
    EXPECT_EQ(c->cutsDisposed, 1);
    delete b;
    EXPECT_EQ(c->cutsDisposed, 2);
    EXPECT_EQ(Cut::alive(), 0);
}

TEST_F(VertexModel, DeletedVertexFreesItsCentreAndPath)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
    Vertex* v = c->list.at(0);
    v->_form = Vertex::ArcForm;
    ASSERT_TRUE(v->setCenter(50, 0, false, nullptr, false));
    ASSERT_NE(v->path(), nullptr);
    ASSERT_NE(v->centerPt(), nullptr);
    // The centre's constraints go with it; nothing is left dangling.
    const int before = Constraint::constraints().size();
    EXPECT_GT(before, 0);
    // The list holds plain pointers, so the vertex is taken out before it is deleted and no entry
    // is left pointing to freed memory.
    c->list.removeAll(v);
    delete v;
    EXPECT_EQ(Constraint::constraints().size(), 0);
}

TEST_F(VertexModel, InsertRemoveAndTheirRefusals)
{
    FakeCarving* c = carving();
    auto* v = new Vertex(c, Vertex::Outline, 1, 2);
    // A vertex in no list can be neither removed nor moved, and index 3 lies beyond the end of an
    // empty list. Each refusal must also leave the undo history without an event.
    EXPECT_FALSE(v->remove(true, true, false));
    EXPECT_FALSE(v->reinsert(0, true, true));
    EXPECT_FALSE(v->insert(3, true, true, false)); // the list refuses the index
    EXPECT_EQ(undo().eventCount(), 0);
    ASSERT_TRUE(v->insert(-1, true, true, false));
    const int events = undo().eventCount();
    // The vertex is in the list already, so a second insertion is refused and the event count
    // stays where the first one left it.
    EXPECT_FALSE(v->insert(0, true, true, false));
    EXPECT_EQ(undo().eventCount(), events);
    EXPECT_TRUE(v->inList);
    EXPECT_EQ(c->list.size(), 1);
}

TEST_F(VertexModel, ReinsertRecordsNewAndOldIndex)
{
    struct Case
    {
        // `to` counts in the list before the move. Moving 2 to 5 ends at 4, because taking the
        // vertex out shifts the later ones down by one. Moving 5 to 2 ends at 2, and its way back
        // is recorded as 6: with the vertex now at 2, inserting before 6 puts it at 5 again.
        int from, to, at, recordedOld;
    } cases[] = {{2, 5, 4, 2}, {5, 2, 2, 6}};
    for (const Case& k : cases) {
        FakeCarving* c = outline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, false);
        Vertex* v = c->list.at(k.from);
        undo().checkPoint("move");
        ASSERT_TRUE(v->reinsert(k.to, true, true));
        EXPECT_EQ(c->list.indexOf(v), k.at);
        // The move's event is the last one recorded. The cast is unchecked and relies on that
        // event holding two ints.
        auto* e = static_cast<UndoEv2<int, int>*>(undo().eventAt(undo().eventCount() - 1));
        EXPECT_EQ(e->code, Vertex::Reinserted);
        EXPECT_EQ(e->v1, k.to);
        EXPECT_EQ(e->v2, k.recordedOld);
        ASSERT_TRUE(undo().undo());
        EXPECT_EQ(c->list.indexOf(v), k.from);
        ASSERT_TRUE(undo().redo());
        EXPECT_EQ(c->list.indexOf(v), k.at);
    }
}

TEST_F(VertexModel, UndoneInsertionWithDisposeDeletesTheVertexWhenForgotten)
{
    FakeCarving* c = carving();
    undo().checkPoint("add");
    auto* v = new Vertex(c, Vertex::Outline, 1, 2);
    v->insert(-1, true, true, true);
    // The cut serves as a witness: its disposal is counted on the carving, so the vertex's
    // deletion shows without touching the freed vertex.
    v->setCut(c->newCut());
    ASSERT_TRUE(undo().undo());
    EXPECT_TRUE(c->list.isEmpty());
    EXPECT_EQ(c->cutsDisposed, 0);
    // A new edit drops the redo part: the detached vertex goes with it.
    undo().checkPoint("other");
    c->setAutoClose(true);
    EXPECT_EQ(c->cutsDisposed, 1);
}

TEST_F(VertexModel, RemovalIsUndoneAndBecomesPermanentAtTheOldEnd)
{
    FakeBoard small(2);
    // Declared after the board, the carving is destroyed before it and never outlives the board it
    // points to.
    auto owned = std::make_unique<FakeCarving>(&small);
    FakeCarving* c = owned.get();
    for (double x : {0, 10, 20})
        c->add(x, 0);
    c->updateVertices(false);
    Undo& history = small.undo;
    Vertex* v = c->list.at(1);
    v->setCut(c->newCut());
    history.checkPoint("remove");
    ASSERT_TRUE(v->remove(true, true, true));
    EXPECT_EQ(c->list.size(), 2);
    EXPECT_EQ(c->list.at(0)->next(), c->list.at(1));
    ASSERT_TRUE(history.undo());
    // Undo brings back the same object, not a copy, so pointers taken before the removal are good
    // again.
    EXPECT_EQ(c->list.at(1), v);
    EXPECT_EQ(v->prev(), c->list.at(0));
    ASSERT_TRUE(history.redo());
    // Two more steps push the removal off the old end of a two-step stack.
    for (const char* name : {"a", "b"}) {
        history.checkPoint(name);
        c->setAutoClose(!c->closed);
    }
    EXPECT_EQ(c->cutsDisposed, 1);
    // The events refer to this carving and its vertices, and the carving goes before the board
    // does, so the history is emptied while both still exist.
    history.clear();
}

TEST_F(VertexModel, LinksChainsOfOneTypeAndMidpoints)
{
    FakeCarving* c = outline({{0, 0}, {10, 0}, {10, 10}}, true);
    Vertex* a = c->list.at(0);
    Vertex* b = c->list.at(1);
    Vertex* d = c->list.at(2);
    EXPECT_EQ(a->prev(), d);
    EXPECT_EQ(d->next(), a);
    EXPECT_EQ(b->prev(Vertex::Outline), a);
    ASSERT_TRUE(a->setMidpoint(false));
    Vertex* m = a->midpoint();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type(), Vertex::Midpoint);
    EXPECT_EQ(m->prev(), a);
    EXPECT_EQ(m->next(), b);
    EXPECT_NEAR(double(m->x()), 5, 1e-9);
    m->swapMidpoint(true);
    EXPECT_EQ(m->prev(), b);
    // No checkpoint was made, so undo is told which event to go back to, the last but one. That
    // reverts the swap, while the midpoint itself is still there to be asked for its prev().
    ASSERT_TRUE(undo().undo(undo().eventAt(undo().eventCount() - 2)));
    EXPECT_EQ(m->prev(), a);
}

TEST_F(VertexModel, ReparentRules)
{
    FakeCarving* a = carving();
    FakeCarving* b = carving();
    FakeCarving* pattern = carving(1);
    FakeBoard other;
    FakeCarving elsewhere(&other);
    auto* v = new Vertex(a, Vertex::Outline, 0, 0);
    // Moving to the present owner succeeds as a plain no-op and records nothing.
    EXPECT_TRUE(v->reparent(a));
    EXPECT_EQ(undo().eventCount(), 0);
    EXPECT_FALSE(v->reparent(pattern));
    EXPECT_FALSE(v->reparent(&elsewhere));
    EXPECT_TRUE(v->reparent(b));
    EXPECT_EQ(v->owner(), b);
    // Once listed in b the vertex can no longer change its owner, although a would have taken it
    // before.
    v->insert(-1, false, false, false);
    EXPECT_FALSE(v->reparent(a));
}

TEST_F(VertexModel, CanIntersectAndCanForm)
{
    // Line, arc, line: the arc's ends may be tangent, a corner between two
    // lines may not.
    FakeCarving* c = outline({{0, 0}, {10, 0}, {20, 10}, {20, 20}}, false);
    Vertex* v0 = c->list.at(0);
    Vertex* v1 = c->list.at(1);
    Vertex* v2 = c->list.at(2);
    EXPECT_TRUE(v1->canIntersect(Vertex::Smooth));
    EXPECT_FALSE(v1->canIntersect(Vertex::Tangent));
    v1->_form = Vertex::ArcForm;
    EXPECT_TRUE(v1->canIntersect(Vertex::Tangent));
    // A form belongs to the segment that starts at its vertex. v2's own segment is a line, but the
    // arc of v1 ends at v2, and that is enough for a tangent.
    EXPECT_TRUE(v2->canIntersect(Vertex::Tangent));
    EXPECT_FALSE(v1->canIntersect(Vertex::BezierJoin));
    // The first vertex of an open outline has no previous segment.
    v0->_form = Vertex::ArcForm;
    EXPECT_FALSE(v0->canIntersect(Vertex::Tangent));
    v0->_form = Vertex::BezierForm;
    EXPECT_TRUE(v0->canIntersect(Vertex::Tangent));
    EXPECT_TRUE(v0->canForm());
    // The answer depends on the carving's tab as well as on the form: the Bezier allowed just
    // before is refused on tab 2, and a sine is refused on tab 1.
    c->tab = 2;
    EXPECT_FALSE(v0->canForm());
    c->tab = 1;
    v0->_form = Vertex::SineForm;
    EXPECT_FALSE(v0->canForm());
    FakeCarving* p = carving(1);
    Vertex corner(p, Vertex::Outline, 0, 0);
    EXPECT_FALSE(corner.canIntersect(Vertex::Corner));
}

TEST_F(VertexModel, EndsOfOpenOutline)
{
    FakeCarving* c = outline({{0, 0}, {10, 0}, {20, 0}}, false);
    EXPECT_TRUE(c->list.at(0)->isFirst());
    EXPECT_TRUE(c->list.at(0)->isEndpoint());
    EXPECT_FALSE(c->list.at(1)->isEndpoint());
    EXPECT_TRUE(c->list.at(2)->isLast());
    FakeCarving* closed = outline({{0, 0}, {10, 0}, {20, 0}}, true);
    EXPECT_FALSE(closed->list.at(0)->isEndpoint());
}

TEST_F(VertexModel, HorizontalAndVerticalInThousandths)
{
    struct Case
    {
        double a, b;
        bool same;
    } cases[] = {{100.0, 100.03, true}, {100.0, 100.05, false}, {0, 0, true}};
    // Over a length of 50 a difference of 0.03 still counts as level and 0.05 does not. Each pair
    // is tried as y values for isHorizontal() and then as x values for isVertical().
    for (const Case& k : cases) {
        FakeCarving* h = outline({{0, k.a}, {50, k.b}}, false);
        EXPECT_EQ(h->list.at(0)->isHorizontal(), k.same) << k.a << " " << k.b;
        FakeCarving* v = outline({{k.a, 0}, {k.b, 50}}, false);
        EXPECT_EQ(v->list.at(0)->isVertical(), k.same) << k.a << " " << k.b;
    }
}

TEST_F(VertexModel, DimensionsOfOutlineVerticesOnly)
{
    FakeCarving* c = carving();
    c->add(5, 5, Vertex::Midpoint);
    c->add(7, 9, Vertex::Handle);
    // The outputs start at 1 so that the zeros written for a list without outline vertices can be
    // told from outputs left alone.
    Dim x = 1, y = 1, w = 1, h = 1;
    Vertex::dimensions(c->list, &x, &y, &w, &h);
    EXPECT_EQ(double(x) + double(y) + double(w) + double(h), 0);
    c->add(10, 20);
    c->add(40, 5);
    Vertex::dimensions(c->list, &x, &y, &w, &h);
    EXPECT_EQ(double(x), 10);
    EXPECT_EQ(double(y), 5);
    EXPECT_EQ(double(w), 30);
    EXPECT_EQ(double(h), 15);
    // A null output is skipped, so a caller can ask for the width alone.
    Vertex::dimensions(c->list, nullptr, nullptr, &w, nullptr);
    EXPECT_EQ(double(w), 30);
}

TEST_F(VertexModel, ExtentOfRectangularCarvings)
{
    FakeCarving* c = carving(1);
    c->add(0, 0);
    c->add(10, 0);
    c->add(10, 20);
    c->add(0, 20);
    Vertex* handle = c->add(5, -5, Vertex::Handle);
    Dim x, y;
    // The handle gets 5 and 10, half of the 10 by 20 rectangle, while a corner gets 0 and 0. A
    // carving made by outline() has no extent and the call returns false.
    ASSERT_TRUE(handle->getExtent(&x, &y));
    EXPECT_EQ(double(x), 5);
    EXPECT_EQ(double(y), 10);
    ASSERT_TRUE(c->list.at(3)->getExtent(&x, &y));
    EXPECT_EQ(double(x), 0);
    EXPECT_EQ(double(y), 0);
    FakeCarving* vector = outline({{0, 0}, {1, 1}}, false);
    EXPECT_FALSE(vector->list.at(0)->getExtent(&x, &y));
}

TEST_F(VertexModel, DerivedVertexReadBringsCarvingUpToDate)
{
    FakeCarving* c = carving(1);
    Vertex* handle = c->add(1, 2, Vertex::Handle);
    Vertex* corner = c->add(3, 4);
    // Reading a corner leaves the carving dirty, while reading a handle, whose position is
    // derived, updates it first. derivedHeld suspends that update until it is cleared.
    c->dirty = true;
    (void)corner->x();
    EXPECT_TRUE(c->dirty);
    board.derivedHeld = true;
    (void)handle->x();
    EXPECT_TRUE(c->dirty);
    board.derivedHeld = false;
    (void)handle->y();
    EXPECT_FALSE(c->dirty);
}

TEST_F(VertexModel, UndoOfSimpleEventsMarksBoardChanged)
{
    FakeCarving* c = outline({{0, 0}, {10, 0}, {10, 10}}, false);
    Vertex* v = c->list.at(1);
    undo().checkPoint("form");
    ASSERT_TRUE(v->_setForm(Vertex::BezierForm, false));
    // The edit has touched the flag already; clearing it here means that only the undo can set it
    // again.
    board.changedSinceRender = false;
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(v->form(), Vertex::LineForm);
    EXPECT_TRUE(board.changedSinceRender);
    // An unknown code goes to the solver point, which refuses it.
    UndoEvent odd(v, 12345);
    EXPECT_FALSE(v->undo(&odd, false));
}

} // namespace
