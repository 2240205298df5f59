// Arcs: centres for new arcs, set centres held by constraints, direction,
// radius and mirror copies.
#include "geometry/vertex/tests/VertexFixture.h"

using namespace vertextest;

namespace {

class VertexArc : public VertexTest
{
protected:
    // Line (0,0)-(100,0), arc (100,0)-(150,50) around (100,50), line up to
    // (150,150); the arc's start is tangent to the line before it.
    FakeCarving* lineArcLine(bool tangentStart)
    {
        FakeCarving* c = outline({{0, 0}, {100, 0}, {150, 50}, {150, 150}}, false);
        Vertex* v = c->list.at(1);
        v->_form = Vertex::ArcForm;
        if (tangentStart)
            v->_intersect = Vertex::Tangent;
        EXPECT_TRUE(v->setCenter(100, 50, true, nullptr, false));
        undo().clear();
        return c;
    }
};

TEST_F(VertexArc, FreeArcCentre)
{
    struct Case
    {
        double x0, y0, x1, y1;
        int w, h;
        double cx, cy;
    } cases[] = {
        {0, 0, 20, 0, 100, 100, 10, 0}, // on the lower edge: no bulge
        {0, 10, 20, 10, 100, 15, 10, 10}, // bulge not smaller than the half chord
        {0, 5, 20, 5, 100, 100, 10, 12.5}, // a shallow arc
        {50, 0, 50, 20, 100, 100, 50, 10}, // vertical, 50 from the right edge
    };
    FakeCarving* c = carving();
    for (const Case& k : cases) {
        Vertex v(c, Vertex::Outline, k.x0, k.y0);
        double cx = -1, cy = -1;
        ASSERT_TRUE(v.getCenterForFreeArc(int(k.x1), int(k.y1), k.w, k.h, &cx, &cy));
        EXPECT_NEAR(cx, k.cx, 1e-9) << k.x0 << "," << k.y0;
        EXPECT_NEAR(cy, k.cy, 1e-9) << k.x0 << "," << k.y0;
    }
}

TEST_F(VertexArc, TangentArcCentre)
{
    FakeCarving* c = outline({{0, 0}, {30, 0}}, false);
    Vertex* v = c->list.at(1);
    double cx = 0, cy = 0;
    EXPECT_EQ(v->getCenterForTangentArc(60, 30, &cx, &cy, false), -1);
    EXPECT_NEAR(cx, 30, 1e-9);
    EXPECT_NEAR(cy, 30, 1e-9);
    // Bending the other way needs the reversed direction.
    EXPECT_EQ(v->getCenterForTangentArc(60, -30, &cx, &cy, false), 1);
    EXPECT_NEAR(cx, 30, 1e-9);
    EXPECT_NEAR(cy, -30, 1e-9);
    FakeCarving* lone = outline({{5, 5}}, false);
    EXPECT_EQ(lone->list.at(0)->getCenterForTangentArc(60, 30, &cx, &cy, false), 0);
    // A previous arc without a centre gives no tangent.
    c->list.at(0)->_form = Vertex::ArcForm;
    EXPECT_EQ(v->getCenterForTangentArc(60, 30, &cx, &cy, false), 0);
}

TEST_F(VertexArc, CentreConstraintsAndRadius)
{
    FakeCarving* c = lineArcLine(true);
    Vertex* v = c->list.at(1);
    ASSERT_TRUE(v->hasCenter());
    EXPECT_NEAR(double(v->radius()), 50, 1e-9);
    EXPECT_FALSE(v->radiusFixed());
    Constraint *sr, *er, *st, *et;
    v->centerPt()->findConstraints(&sr, &er, &st, &et);
    ASSERT_TRUE(sr && er && st);
    EXPECT_EQ(et, nullptr);
    EXPECT_TRUE(sr->active && er->active && st->active);
    EXPECT_EQ(double(v->centerPt()->startAngle.value), 270);
    EXPECT_TRUE(allMet());
}

TEST_F(VertexArc, TangentArcKeepsTangencyWhileItsEndMoves)
{
    FakeCarving* c = lineArcLine(true);
    Vertex* v = c->list.at(1);
    Vertex* end = c->list.at(2);
    SnapShot snap;
    for (double dy : {5.0, 10.0, 20.0}) {
        ASSERT_TRUE(end->move(150 + dy / 2, 50 + dy, &snap));
        EXPECT_TRUE(allMet());
        const D<Dim> ctr = v->center();
        // Tangent to the horizontal line: the centre stays above the start.
        EXPECT_NEAR(double(ctr.x), X(v), 0.01);
        EXPECT_NEAR(std::hypot(X(end) - double(ctr.x), Y(end) - double(ctr.y)), double(v->radius()), 0.02);
    }
}

TEST_F(VertexArc, ReverseArc)
{
    FakeCarving* a = lineArcLine(false);
    FakeCarving* copy = carving();
    copy->master = a;
    copy->mirrorType = MirrorH;
    a->copies.append(copy);
    for (Vertex* o : a->list) {
        auto* m = new Vertex(copy, o, MirrorH, nullptr, nullptr);
        m->insert(-1, false, true, false);
    }
    Vertex* v = a->list.at(1);
    Vertex* mv = copy->list.at(1);
    EXPECT_TRUE(mv->arcReversed()); // the copy runs the other way
    undo().clear();
    EXPECT_FALSE(v->reverseArc(false));
    EXPECT_EQ(undo().eventCount(), 0);
    undo().checkPoint("reverse");
    ASSERT_TRUE(mv->reverseArc(true)); // acts on the master
    EXPECT_TRUE(v->arcReversed());
    EXPECT_FALSE(mv->arcReversed());
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(v->arcReversed());
    EXPECT_TRUE(mv->arcReversed());
}

TEST_F(VertexArc, ClearAndParkConstraints)
{
    FakeCarving* c = lineArcLine(true);
    Vertex* v = c->list.at(1);
    Vertex* other = c->list.at(0);
    EXPECT_FALSE(other->clrCenter(true));
    undo().checkPoint("clear");
    ASSERT_TRUE(v->clrCenter(true));
    EXPECT_FALSE(v->hasCenter());
    EXPECT_NE(v->centerPt(), nullptr);
    Constraint *sr, *er, *st, *et;
    v->centerPt()->findConstraints(&sr, &er, &st, &et);
    EXPECT_TRUE(sr && !sr->active);
    EXPECT_TRUE(er && !er->active);
    EXPECT_EQ(st, nullptr);
    ASSERT_TRUE(undo().undo());
    EXPECT_TRUE(v->hasCenter());
    v->centerPt()->findConstraints(&sr, &er, &st, &et);
    EXPECT_TRUE(sr->active && er->active && st && st->active);

    // Without undo the parked tangent is deleted: forget the history that
    // still names it first.
    undo().clear();
    Vertex::movingVertices = true;
    EXPECT_TRUE(v->centerPt()->checkConstraints(false));
    Vertex::movingVertices = false;
    v->centerPt()->findConstraints(&sr, &er, &st, &et);
    EXPECT_FALSE(sr->active || er->active);
    EXPECT_EQ(st, nullptr);
    EXPECT_TRUE(v->chkCenter(false));
    v->centerPt()->findConstraints(&sr, &er, &st, &et);
    EXPECT_TRUE(sr->active && er->active && st && st->active);
}

TEST_F(VertexArc, UnreachableRadiusChangesNothing)
{
    FakeCarving* c = lineArcLine(false);
    Vertex* v = c->list.at(1);
    for (Vertex* e : c->list)
        e->setReadOnly(true);
    const D<Dim> before = v->center();
    EXPECT_FALSE(v->setRadius(10, true)); // smaller than half the chord
    EXPECT_NEAR(double(v->centerPt()->radius.value), 50, 1e-9);
    EXPECT_FALSE(v->radiusFixed());
    EXPECT_EQ(v->center(), before);
    for (Vertex* e : c->list)
        e->setReadOnly(false);
    ASSERT_TRUE(v->setRadius(60, true));
    EXPECT_TRUE(v->radiusFixed());
    EXPECT_TRUE(allMet());
    EXPECT_NEAR(double(v->centerPt()->radius.value), 60, 1e-9);
    // "Met" is the solver's own test: an error of at most 0.01 as a length.
    EXPECT_NEAR(double(v->radius()), 60, 0.02);
}

TEST_F(VertexArc, ArcMidpoint)
{
    FakeCarving* c = outline({{10, 0}, {0, 10}}, false);
    Vertex* v = c->list.at(0);
    Dim x, y;
    EXPECT_FALSE(v->arcMidpoint(&x, &y));
    v->_form = Vertex::ArcForm;
    ASSERT_TRUE(v->arcMidpoint(&x, &y));
    EXPECT_NEAR(double(x), 5, 1e-9); // chord middle without a centre
    ASSERT_TRUE(v->setCenter(0, 0, false, nullptr, false));
    ASSERT_TRUE(v->arcMidpoint(&x, &y));
    EXPECT_NEAR(double(x), 10 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(double(y), 10 / std::sqrt(2.0), 1e-6);
    v->flags |= Vertex::VArcRev;
    ASSERT_TRUE(v->arcMidpoint(&x, &y));
    EXPECT_NEAR(double(x), -10 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(double(y), -10 / std::sqrt(2.0), 1e-6);
}

TEST_F(VertexArc, FixArcBetweenTwoLines)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}, {150, 50}, {150, 150}}, false);
    Vertex* v = c->list.at(1);
    v->_form = Vertex::ArcForm;
    ASSERT_TRUE(v->fixArc());
    ASSERT_TRUE(v->hasCenter());
    EXPECT_NEAR(double(v->center().x), 100, 0.01);
    EXPECT_NEAR(double(v->center().y), 50, 0.01);
    EXPECT_FALSE(v->arcReversed());
    EXPECT_TRUE(allMet());
}

TEST_F(VertexArc, MirrorCopyCentreActsOnTheMaster)
{
    FakeCarving* a = outline({{100, 100}, {200, 100}}, false);
    FakeCarving* copy = carving();
    copy->master = a;
    copy->mirrorType = MirrorH;
    a->copies.append(copy);
    for (Vertex* o : a->list) {
        auto* m = new Vertex(copy, o, MirrorH, nullptr, nullptr);
        m->insert(-1, false, true, false);
    }
    a->list.at(0)->_form = Vertex::ArcForm;
    copy->list.at(0)->_form = Vertex::ArcForm;
    // The copy's first vertex is at 900: its centre 50 to the left maps to
    // 50 to the right of the master's first vertex.
    ASSERT_TRUE(copy->list.at(0)->setCenter(850, 100, false, nullptr, false));
    ASSERT_TRUE(a->list.at(0)->hasCenter());
    EXPECT_NEAR(double(a->list.at(0)->center().x), 150, 1e-9);
    const D<Dim> mapped = copy->list.at(0)->center();
    EXPECT_TRUE(mapped.flag);
    EXPECT_NEAR(double(mapped.x), 850, 1e-9);
    EXPECT_EQ(copy->list.at(0)->centerPt(), nullptr);
}

} // namespace
