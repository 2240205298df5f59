#include "curves/SmCurve.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using testoutline::expectOffset;
using testoutline::points;

struct Fixture
{
    Board board {100, 1000, 500, 50, Inches, "bez"};
};

struct Pt
{
    double x, y;
    Vertex::Form form;
};

// An outline whose control points are all zero and automatic, with smooth
// joins: the state calcBezier starts from on a freshly drawn carving.
Carving* bare(Board* b, std::initializer_list<Pt> pts)
{
    auto* c = new Carving(b, TopFace, Carving::VectorOutline);
    for (const Pt& p : pts)
        c->addVertex(Dim(p.x), Dim(p.y), Vertex::VDimension, p.form, Vertex::ITangent, nullptr);
    for (Vertex* v : points(c)) {
        v->_setIntersect(Vertex::ITangent, false);
        for (ConsPoint* cp : {v->prevBezPt, v->nextBezPt})
            if (cp)
                cp->x = cp->y = Dim(0);
        v->autoCtrlPts = true;
    }
    return c;
}

// A(0,0) -> B(30,30) -> C(60,0), all Bezier. At B the tangent bisects the
// corner: horizontal, lengths a third of each chord (10 * sqrt 2). A's
// outgoing control reflects B's tangent about the chord A-B (straight down);
// C's incoming one reflects it about B-C (straight down to C).
TEST(BezierPoints, AutomaticControlPointsByHand)
{
    Fixture f;
    auto* c = bare(&f.board, {{0, 0, Vertex::FBezier}, {30, 30, Vertex::FBezier}, {60, 0, Vertex::FBezier}});
    c->calcBezier();
    const auto p = points(c);
    const double d = 10 * std::sqrt(2.0);
    expectOffset(p[0]->nextBezPt, 0, d, "A next");
    expectOffset(p[1]->prevBezPt, -d, 0, "B prev");
    expectOffset(p[1]->nextBezPt, d, 0, "B next");
    expectOffset(p[2]->prevBezPt, 0, d, "C prev");
    expectOffset(p[2]->nextBezPt, 0, 0, "C next");
}

TEST(BezierPoints, PlacedControlPointsAreKept)
{
    Fixture f;
    auto* c = bare(&f.board, {{0, 0, Vertex::FBezier}, {30, 30, Vertex::FBezier}, {60, 0, Vertex::FBezier}});
    Vertex* b = points(c)[1];
    b->prevBezPt->x = Dim(-5);
    b->prevBezPt->y = Dim(2);
    b->autoCtrlPts = false;
    c->calcBezier();
    expectOffset(b->prevBezPt, -5, 2, "B prev kept");
    // A corner join keeps its own control points as well.
    auto* k = bare(&f.board, {{0, 0, Vertex::FBezier}, {30, 30, Vertex::FBezier}, {60, 0, Vertex::FBezier}});
    points(k)[1]->_setIntersect(Vertex::ICorner, false);
    k->calcBezier();
    // With B's tangent untouched, the second walk shapes B->C as a straight
    // Bezier.
    expectOffset(points(k)[1]->nextBezPt, 10, -10, "B next, straight");
    expectOffset(points(k)[2]->prevBezPt, -10, 10, "C prev, straight");
}

// A Bezier segment with nothing to follow becomes straight: control points
// at one and two thirds of its chord.
TEST(BezierPoints, UnshapedBezierBecomesStraight)
{
    Fixture f;
    auto* c = bare(&f.board, {{0, 0, Vertex::FBezier}, {30, 60, Vertex::FLine}});
    c->calcBezier();
    const auto p = points(c);
    expectOffset(p[0]->nextBezPt, 10, 20, "A next");
    expectOffset(p[1]->prevBezPt, -10, -20, "B prev");
}

// On a closed outline the last point's successor is the first point, so the
// last point's tangent bisects its corner too.
TEST(BezierPoints, ClosedOutlineWrapsToTheFirstPoint)
{
    Fixture f;
    auto* c = bare(&f.board,
        {{0, 0, Vertex::FBezier}, {60, 0, Vertex::FBezier}, {60, 60, Vertex::FBezier},
            {0, 60, Vertex::FBezier}});
    ASSERT_TRUE(c->setAutoClose(true));
    for (Vertex* v : points(c)) {
        for (ConsPoint* cp : {v->prevBezPt, v->nextBezPt})
            cp->x = cp->y = Dim(0);
        v->autoCtrlPts = true;
    }
    c->calcBezier();
    const auto p = points(c);
    // The last point D(0,60) between C(60,60) and A(0,0): the tangent is the
    // corner's bisector turned a right angle, pointing up-left; lengths a
    // third of each side (20).
    const double s = 20 / std::sqrt(2.0);
    expectOffset(p[3]->prevBezPt, s, s, "D prev");
    expectOffset(p[3]->nextBezPt, -s, -s, "D next");
}

TEST(BezierPoints, ControlLengthAfterASineIsTwiceItsAmplitude)
{
    Fixture f;
    auto* c = bare(&f.board, {{0, 0, Vertex::FSine}, {200, 0, Vertex::FBezier}, {300, 80, Vertex::FLine}});
    const auto p = points(c);
    ASSERT_EQ(p[0]->form(), Vertex::FSine);
    const double amplitude = p[0]->amplitude().value();
    ASSERT_GT(amplitude, 0);
    c->calcBezier();
    const double len = std::hypot(p[1]->nextBezPt->x.value(), p[1]->nextBezPt->y.value());
    EXPECT_NEAR(len, 2 * amplitude, 1e-3);
}

TEST(BezierPoints, OldSplineJoinsBecomeBezierSegments)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    for (double x : {0.0, 50.0, 100.0, 150.0})
        c->addVertex(Dim(x), Dim(x / 2), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    auto p = points(c);
    p[2]->_setIntersect(Vertex::ISpline, false);
    EXPECT_TRUE(c->convertISpline());
    p = points(c);
    EXPECT_EQ(p[0]->form(), Vertex::FLine);
    EXPECT_EQ(p[1]->form(), Vertex::FBezier) << "its next point had a spline join";
    EXPECT_EQ(p[2]->form(), Vertex::FBezier);
    EXPECT_EQ(p[2]->intersect(), Vertex::ITangent);
    EXPECT_EQ(p[3]->form(), Vertex::FLine);
}

TEST(BezierPoints, FixupTakesTheCubicsControlPoints)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    for (double x : {0.0, 90.0})
        c->addVertex(Dim(x), Dim(10), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    auto p = points(c);
    SmCurve line;
    line.makeLine(0, 10, 0, 90, 10, 0);
    fixup(&line, p[0], p[1]);
    EXPECT_EQ(p[0]->form(), Vertex::FLine) << "not a Bezier curve: left alone";

    // A Bezier span that is not cubic cannot shape a segment: it is logged
    // and the segment stays as it is (no stop of the program).
    SmCurve quadratic;
    quadratic.makeLine(0, 10, 0, 90, 10, 0);
    quadratic.setKind(SmCurve::Bezier);
    fixup(&quadratic, p[0], p[1]);
    EXPECT_EQ(p[0]->form(), Vertex::FLine);

    SmCurve bez;
    bez.makeBezier(0, 10, 0, 20, 40, 0, 70, 40, 0, 90, 10, 0);
    fixup(&bez, p[0], p[1]);
    p = points(c);
    EXPECT_EQ(p[0]->form(), Vertex::FBezier);
    EXPECT_EQ(p[0]->intersect(), Vertex::ITangent);
    EXPECT_EQ(p[1]->intersect(), Vertex::ITangent);
    expectOffset(p[0]->nextBezPt, 20, 30, "P1 - start");
    expectOffset(p[1]->prevBezPt, -20, 30, "P2 - end");
}

TEST(BezierPoints, FitStretchesAnOpenOutlineOntoTheSpan)
{
    Fixture f;
    auto* c = new Carving(&f.board, TopFace, Carving::VectorOutline);
    const double xs[] = {10, 30, 50}, ys[] = {5, 20, 7};
    for (int i = 0; i < 3; ++i)
        c->addVertex(Dim(xs[i]), Dim(ys[i]), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    EXPECT_TRUE(c->fitVertices(100, 200.7)); // the span truncates to 100
    const auto p = points(c);
    const double want[] = {100, 150, 200};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p[size_t(i)]->x().value(), want[i], 1e-6);
        EXPECT_NEAR(p[size_t(i)]->y().value(), ys[i], 1e-6) << "y never changes";
    }
    for (Vertex* m : c->vertices()) {
        if (m->type() == Vertex::VMidpoint) {
            EXPECT_NEAR(m->x().value(), (m->prev()->x().value() + m->next()->x().value()) / 2, 1e-6);
        }
    }

    std::vector<uint16_t> cells(16, 100);
    auto* relief = new Carving(&f.board, TopFace, Pattern("leaf", 4, 4, cells.data()), 10, 10, 40, 40, 0);
    EXPECT_FALSE(relief->fitVertices(0, 100));
}

} // namespace
