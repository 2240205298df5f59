// Control points (offsets from their vertex) and join types.
#include "geometry/vertex/tests/VertexFixture.h"

using namespace vertextest;

namespace {

// Builds open outlines of two to four vertices and checks where the Bezier control points of their
// segments end up. The setters take board positions, while X() and Y() of a stored point give its
// offset from the vertex, so the expected numbers differ by the vertex position. Fields such as
// _form and _intersect are often written directly, so that a repair call can be checked on its
// own. Where undo matters, a checkpoint precedes the edits and one undo must take back everything
// recorded after it. The last tests cover which joins a vertex accepts and the constraint that a
// tangent join brings.
class VertexCtrl : public VertexTest
{
};

TEST_F(VertexCtrl, ReadingAndSettingControlPoints)
{
    FakeCarving* c = outline({{10, 20}, {40, 20}}, false);
    Vertex* v = c->list.at(0);
    double x = 0, y = 0;
    // With no control point set the call returns false but still fills x and y, with the vertex's
    // own position.
    EXPECT_FALSE(v->getNextBezierControlPoint(x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // The current position again: nothing recorded, but the automatic
    // placement is off from now on.
    EXPECT_EQ(v->setNextBezierControlPoint(10, 20, nullptr), v);
    EXPECT_EQ(undo().eventCount(), 0);
    EXPECT_FALSE(v->autoCtrlPts);
    undo().checkPoint("ctrl");
    // The position is stored relative to the vertex: (15, 25) - (10, 20) gives the offset (5, 5).
    v->setNextBezierControlPoint(15, 25, nullptr);
    EXPECT_TRUE(v->getNextBezierControlPoint(x, y));
    EXPECT_NEAR(x, 15, 1e-9);
    EXPECT_NEAR(X(v->nextBezPt), 5, 1e-9);
    v->setPrevBezierControlPoint(7, 20, nullptr);
    EXPECT_NEAR(X(v->prevBezPt), -3, 1e-9);
    // Both setters ran after the same checkpoint, so one undo unsets both sides.
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(v->nextBezPt->isSet());
    EXPECT_FALSE(v->prevBezPt->isSet());
}

TEST_F(VertexCtrl, HiddenControlPointsOfALine)
{
    FakeCarving* c = outline({{0, 0}, {30, 15}}, false);
    // The hidden points sit a third of the way in from each end: (30, 15) / 3 = (10, 5), with the
    // sign turned at the far end.
    Vertex::fixHiddenControlPts(c->list.at(0), c->list.at(1));
    EXPECT_NEAR(X(c->list.at(0)->nextBezPt), 10, 1e-9);
    EXPECT_NEAR(Y(c->list.at(0)->nextBezPt), 5, 1e-9);
    EXPECT_NEAR(X(c->list.at(1)->prevBezPt), -10, 1e-9);
    EXPECT_NEAR(Y(c->list.at(1)->prevBezPt), -5, 1e-9);
}

TEST_F(VertexCtrl, HiddenControlPointsOfAnArcAreTangent)
{
    FakeCarving* c = outline({{100, 0}, {150, 50}}, false);
    Vertex* a = c->list.at(0);
    a->_form = Vertex::ArcForm;
    // The centre is 50 from both ends, straight below the start and level with the end, so the
    // tangents there are horizontal and vertical.
    ASSERT_TRUE(a->setCenter(100, 50, false, nullptr, false));
    Vertex::fixHiddenControlPts(a, c->list.at(1));
    // Perpendicular to the radius at each end, as long as the radius.
    EXPECT_NEAR(X(a->nextBezPt), 50, 1e-6);
    EXPECT_NEAR(Y(a->nextBezPt), 0, 1e-6);
    EXPECT_NEAR(X(c->list.at(1)->prevBezPt), 0, 1e-6);
    EXPECT_NEAR(Y(c->list.at(1)->prevBezPt), -50, 1e-6);
}

TEST_F(VertexCtrl, TangentBetweenTwoBeziersWithNoOffsets)
{
    FakeCarving* c = outline({{-100, 0}, {0, 0}, {100, 0}}, false);
    Vertex* v = c->list.at(1);
    c->list.at(0)->_form = Vertex::BezierForm;
    v->_form = Vertex::BezierForm;
    v->_intersect = Vertex::Tangent;
    v->autoCtrlPts = false;
    // Neither side has an offset to follow, so the direction comes from the neighbours on the x
    // axis and each side gets a length of 10. Placing both sides also turns the automatic
    // placement back on.
    ASSERT_TRUE(v->fixBezierTangent());
    EXPECT_NEAR(X(v->nextBezPt), 10, 1e-9);
    EXPECT_NEAR(Y(v->nextBezPt), 0, 1e-9);
    EXPECT_NEAR(X(v->prevBezPt), -10, 1e-9);
    EXPECT_TRUE(v->autoCtrlPts);
    // A set side decides the other's direction, keeping its length.
    v->setPrevBezierControlPoint(-3, 4, nullptr); // offset (-3, 4), length 5
    // The vertex is at (0, 0), so this position means a zero offset, which counts as unset and
    // leaves the previous side to decide.
    v->setNextBezierControlPoint(0, 0, nullptr); // unset
    ASSERT_TRUE(v->fixBezierTangent());
    EXPECT_NEAR(X(v->nextBezPt), 3, 1e-9);
    EXPECT_NEAR(Y(v->nextBezPt), -4, 1e-9);
}

TEST_F(VertexCtrl, TangentAfterALine)
{
    FakeCarving* c = outline({{0, 0}, {30, 0}, {60, 20}}, false);
    Vertex* v = c->list.at(1);
    v->_form = Vertex::BezierForm;
    v->_intersect = Vertex::Tangent;
    // The segment before is a straight line along x, so the outgoing point continues in that
    // direction and does not lean towards the next vertex at (60, 20).
    ASSERT_TRUE(v->fixBezierTangent());
    EXPECT_NEAR(X(v->nextBezPt), 10, 1e-9);
    EXPECT_NEAR(Y(v->nextBezPt), 0, 1e-9);
}

TEST_F(VertexCtrl, RepairAfterAnEditPlacesDefaults)
{
    FakeCarving* c = outline({{0, 0}, {30, 0}, {30, 30}}, false);
    Vertex* v = c->list.at(1);
    v->_form = Vertex::BezierForm;
    // One call on the middle vertex repairs the segments on both sides of it, including the points
    // held by its two neighbours.
    v->fixControlPts();
    // The line before gets hidden points; the Bezier after gets defaults a
    // third of the way.
    EXPECT_NEAR(X(c->list.at(0)->nextBezPt), 10, 1e-9);
    EXPECT_NEAR(X(v->prevBezPt), -10, 1e-9);
    EXPECT_NEAR(Y(v->nextBezPt), 10, 1e-9);
    EXPECT_NEAR(Y(c->list.at(2)->prevBezPt), -10, 1e-9);
}

TEST_F(VertexCtrl, SwapAndFlip)
{
    FakeCarving* c = outline({{0, 0}, {30, 0}}, false);
    Vertex* v = c->list.at(0);
    v->setNextBezierControlPoint(5, 2, nullptr);
    // The pointer is kept because a swap exchanges the point objects themselves, and undo has to
    // bring back the same object, not an equal copy.
    ConsPoint* next = v->nextBezPt;
    undo().checkPoint("swap");
    v->swapControlPoints(true);
    EXPECT_EQ(v->prevBezPt, next);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(v->nextBezPt, next);
    // True mirrors the x offset, (5, 2) to (-5, 2); false then mirrors y, which leaves (-5, -2).
    ASSERT_TRUE(v->flipBezControlPoints(true));
    EXPECT_NEAR(X(v->nextBezPt), -5, 1e-9);
    EXPECT_NEAR(Y(v->nextBezPt), 2, 1e-9);
    ASSERT_TRUE(v->flipBezControlPoints(false));
    EXPECT_NEAR(Y(v->nextBezPt), -2, 1e-9);
}

TEST_F(VertexCtrl, JoinTypeChecks)
{
    FakeCarving* c = outline({{0, 0}, {30, 0}, {60, 0}}, false);
    Vertex* v = c->list.at(1);
    // Both segments are straight, and with the second argument true a tangent join between them is
    // refused before anything is recorded. With false, further down, the same join is accepted.
    EXPECT_FALSE(v->_setIntersect(Vertex::Tangent, true));
    EXPECT_EQ(undo().eventCount(), 0);
    EXPECT_TRUE(v->_setIntersect(Vertex::Smooth, true));
    undo().checkPoint("join");
    EXPECT_TRUE(v->_setIntersect(Vertex::Tangent, false));
    EXPECT_EQ(v->intersect(), Vertex::Tangent);
    // Smooth was set before the checkpoint, so undo stops there and does not go back to a corner.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(v->intersect(), Vertex::Smooth);
}

TEST_F(VertexCtrl, TangentJoinOnAnArcAddsTheTangentConstraint)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}, {150, 50}, {150, 150}}, false);
    Vertex* v = c->list.at(1);
    v->_form = Vertex::ArcForm;
    // The radius at (100, 0) is vertical and the incoming line horizontal, so the join is already
    // tangent and the new constraint can be met without moving anything.
    ASSERT_TRUE(v->setCenter(100, 50, false, nullptr, false));
    undo().clear();
    undo().checkPoint("tangent");
    ASSERT_TRUE(v->_setIntersect(Vertex::Tangent, true));
    Constraint* st = nullptr;
    // The third output of findConstraints receives the tangent constraint; the others are not
    // wanted here.
    v->centerPt()->findConstraints(nullptr, nullptr, &st, nullptr);
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(st->active);
    EXPECT_TRUE(allMet());
    ASSERT_TRUE(undo().undo());
    v->centerPt()->findConstraints(nullptr, nullptr, &st, nullptr);
    // An undone creation leaves the constraint inactive until the history
    // forgets it.
    EXPECT_TRUE(st == nullptr || !st->active);
    EXPECT_EQ(v->intersect(), Vertex::Corner);
}

} // namespace
