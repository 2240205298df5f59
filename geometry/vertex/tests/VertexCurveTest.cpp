// Sine and spiral segments, their parameters, and the angle of straight
// segments.
#include "geometry/vertex/tests/VertexFixture.h"

using namespace vertextest;

namespace {

// Checks the maths of sine and spiral segments and the angle constraints of straight ones. A curve
// is set up by writing its form and parameters to the start vertex and then adding a midpoint,
// which is the origin for converting between a curve parameter and a board position. Angle tests
// go through setAngle, which creates a constraint or changes the value of an existing one, and
// then ask whether all active constraints are met. The closing test covers corner bisectors and
// what they answer when a neighbour is missing.
class VertexCurve : public VertexTest
{
protected:
    // A sine segment from (0, 0) to (100, 0) with amplitude 10 and
    // wavelength 40, its midpoint vertex at (50, 0) and both ends on the
    // wave.
    FakeCarving* sine()
    {
        FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
        Vertex* a = c->list.at(0);
        a->_form = Vertex::SineForm;
        a->_amplitude = ConsValue::global(10, false);
        a->_wavelength = ConsValue::global(40, false);
        EXPECT_TRUE(a->setMidpoint(false));
        // The setup leaves no history behind, so tests can expect an event count of zero until
        // they edit something.
        undo().clear();
        return c;
    }
};

TEST_F(VertexCurve, MissingOrZeroParametersReadAsOne)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
    Vertex* a = c->list.at(0);
    a->_form = Vertex::SineForm;
    // Neither value has been assigned yet, and the getters answer 1 in place of a missing one.
    EXPECT_EQ(double(a->wavelength()), 1);
    EXPECT_EQ(double(a->amplitude()), 1);
    // A value this close to zero is treated like a missing one, which keeps zero out of callers
    // that divide by it.
    a->_amplitude = ConsValue::global(0.001, false);
    EXPECT_EQ(double(a->amplitude()), 1);
}

TEST_F(VertexCurve, SineParameterisation)
{
    FakeCarving* c = sine();
    Vertex* a = c->list.at(0);
    Vertex* m = a->midpoint();
    ASSERT_NE(m, nullptr);
    Dim x, y;
    a->theta2Pos(0, &x, &y);
    EXPECT_NEAR(double(x), X(m), 1e-9);
    EXPECT_NEAR(double(y), Y(m), 1e-9);
    // A quarter wave is 40 / 4 = 10 along x, and the full amplitude of 10 is taken off y. The way
    // back gives 10 / 40 of a full turn, again pi / 2.
    a->theta2Pos(M_PI / 2, &x, &y);
    EXPECT_NEAR(double(x), X(m) + 10, 1e-9);
    EXPECT_NEAR(double(y), Y(m) - 10, 1e-9);
    EXPECT_NEAR(a->pos2Theta(X(m) + 10, 0), M_PI / 2, 1e-9);
    // A flipped carving mirrors the offsets.
    c->flipH = true;
    c->flipV = true;
    a->theta2Pos(M_PI / 2, &x, &y);
    EXPECT_NEAR(double(x), X(m) - 10, 1e-9);
    EXPECT_NEAR(double(y), Y(m) + 10, 1e-9);
    // Other forms answer their own position.
    Vertex* b = c->list.last();
    b->theta2Pos(1, &x, &y);
    EXPECT_EQ(double(x), X(b));
    EXPECT_EQ(b->pos2Theta(3, 4), 0);
}

TEST_F(VertexCurve, SpiralParameterisation)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
    Vertex* a = c->list.at(0);
    a->_form = Vertex::SpiralForm;
    // For a spiral the amplitude is the growth of the radius per full turn: 3 pi is 1.5 turns, so
    // r = 1.5 * 20 = 30.
    a->_amplitude = ConsValue::global(20, false);
    ASSERT_TRUE(a->setMidpoint(false));
    Vertex* m = a->midpoint();
    // The centre itself answers the angle term alone.
    EXPECT_EQ(a->pos2Theta(X(m), Y(m)), 0);
    // One and a half turns out: r = 30 at angle pi (to the left).
    Dim x, y;
    a->theta2Pos(3 * M_PI, &x, &y);
    EXPECT_NEAR(double(x), X(m) - 30, 1e-9);
    EXPECT_NEAR(double(y), Y(m), 1e-6);
    // The direction alone would give pi; the whole turns have to be recovered from the radius.
    EXPECT_NEAR(a->pos2Theta(x, y), 3 * M_PI, 1e-6);
}

TEST_F(VertexCurve, EndAngles)
{
    FakeCarving* c = sine();
    Vertex* a = c->list.at(0);
    double size = 0;
    const double start = a->endAngle(a, &size);
    // The size is the full height of the wave, twice the amplitude of 10.
    EXPECT_EQ(size, 20);
    const double t1 = a->pos2Theta(0, 0), t2 = a->pos2Theta(X(c->list.last()), 0);
    // The slope at the end scales a quarter turn, and half a turn is added when the segment runs
    // towards larger parameters. With the midpoint at x = 50, t1 is -2.5 pi, its cosine is 0, and
    // the start angle is pi.
    EXPECT_NEAR(start, std::cos(t1) * M_PI / 2 + (t2 > t1 ? M_PI : 0), 1e-9);
    c->flipV = true;
    EXPECT_NEAR(a->endAngle(a, nullptr), -start, 1e-9);
}

TEST_F(VertexCurve, SetCurveParmsRules)
{
    FakeCarving* c = sine();
    Vertex* a = c->list.at(0);
    Vertex* line = c->list.last();
    // Zero means that the parameter is to be left alone, so two zeros succeed without recording
    // anything.
    EXPECT_TRUE(a->setCurveParms(0, 0));
    EXPECT_EQ(undo().eventCount(), 0);
    EXPECT_FALSE(a->setCurveParms(-5, 0));
    EXPECT_FALSE(line->setCurveParms(5, 0)); // not a wave
    undo().checkPoint("amplitude");
    ASSERT_TRUE(a->setCurveParms(12, 0));
    EXPECT_NEAR(double(a->amplitude()), 12, 1e-9);
    ASSERT_TRUE(undo().undo());
    EXPECT_NEAR(double(a->amplitude()), 10, 1e-9);
    // A value out of range for MoveWhich is refused and records nothing.
    const int events = undo().eventCount();
    EXPECT_FALSE(a->setAmplitude(12, Vertex::MoveWhich(6)));
    EXPECT_EQ(undo().eventCount(), events);
}

TEST_F(VertexCurve, SetAmplitudeKeepingTheSmallestX)
{
    FakeCarving* c = sine();
    Vertex* a = c->list.at(0);
    // The path is dropped before each measurement so that the bounds come from the current
    // parameters.
    a->clearPath();
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(a->path()->bounds(&minX, &minY, &maxX, &maxY));
    const long before = std::lround(minX);
    // The amplitude grows from 10 to 15 while the left edge must stay put; the edge is compared in
    // whole units, hence the rounding.
    ASSERT_TRUE(a->setAmplitude(15, Vertex::KeepMinX));
    EXPECT_NEAR(double(a->amplitude()), 15, 1e-9);
    a->clearPath();
    ASSERT_TRUE(a->path()->bounds(&minX, &minY, &maxX, &maxY));
    EXPECT_EQ(std::lround(minX), before);
    EXPECT_TRUE(allMet());
}

TEST_F(VertexCurve, AngleOfAFreeLine)
{
    struct Case
    {
        // Free angles are folded into 0 to 90 degrees, whatever the direction of the line: (10,
        // -10) and (10, 10) both give 45, and (-10, 0) gives 0. Such an angle is only measured, so
        // hasAngle stays false.
        double x, y, angle;
    } cases[] = {{10, -10, 45}, {-10, 0, 0}, {0, 10, 90}, {10, 10, 45}};
    for (const Case& k : cases) {
        FakeCarving* c = outline({{0, 0}, {k.x, k.y}}, false);
        EXPECT_NEAR(double(c->list.at(0)->angle()), k.angle, 1e-9) << k.x << "," << k.y;
        EXPECT_FALSE(c->list.at(0)->hasAngle());
    }
}

TEST_F(VertexCurve, FixingALineAngle)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
    Vertex* a = c->list.at(0);
    Vertex* b = c->list.at(1);
    undo().checkPoint("angle");
    ASSERT_TRUE(a->setAngle(30));
    EXPECT_TRUE(a->hasAngle());
    EXPECT_NEAR(double(a->angle()), 30, 0.01);
    EXPECT_TRUE(allMet());
    // The constraint holds while an end is dragged.
    ASSERT_TRUE(b->move(150, Y(b), nullptr));
    EXPECT_TRUE(allMet());
    // Changing a fixed angle goes through its value.
    ASSERT_TRUE(a->setAngle(40));
    EXPECT_NEAR(double(a->angle()), 40, 0.01);
    EXPECT_TRUE(allMet());
    ASSERT_TRUE(a->clrAngle());
    EXPECT_FALSE(a->hasAngle());
    // Creating the constraint, the drag, the new value and the removal all follow one checkpoint,
    // so a single undo goes back to the flat line.
    ASSERT_TRUE(undo().undo());
    EXPECT_NEAR(X(b), 100, 1e-9);
    EXPECT_NEAR(Y(b), 0, 1e-9);
}

TEST_F(VertexCurve, AngleFoundAtAVerticalBasePoint)
{
    FakeCarving* c = outline({{0, 0}, {100, -100}}, false);
    Vertex* a = c->list.at(0);
    auto* value = ConsValue::global(45, true);
    // Angle from the vertical base point (below in board units) to the line.
    auto* cons = new AngleCons(a->getVertBasePt(), a, c->list.at(1), value, nullptr);
    const double current = AngleCons::angle(a->vertBasePt, a, c->list.at(1));
    // The value takes the angle as measured before activation, so the solver starts from a
    // constraint that is already met and has no reason to move the line.
    value->value = current;
    ASSERT_TRUE(cons->activate(SolveFull, nullptr));
    bool vertical = false;
    EXPECT_EQ(a->angleConstraint(&vertical), cons);
    EXPECT_TRUE(vertical);
    ASSERT_TRUE(a->setAngle(30));
    // The value is kept in the constraint's own terms: 30 degrees from the horizontal are 60 from
    // the vertical, and 360 - 60 = 300.
    EXPECT_NEAR(double(value->value), 300, 1e-9);
}

TEST_F(VertexCurve, CopyAngleSharesTheValue)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
    FakeCarving* d = outline({{0, 50}, {100, 60}}, false);
    Vertex* a = c->list.at(0);
    Vertex* other = d->list.at(0);
    ASSERT_TRUE(a->setAngle(20));
    ASSERT_TRUE(other->copyAngle(a, false));
    AngleCons* mine = other->angleConstraint(nullptr);
    ASSERT_NE(mine, nullptr);
    // This compares pointers: both constraints must refer to one value object, not to two equal
    // numbers.
    EXPECT_EQ(mine->val(3), a->angleConstraint(nullptr)->val(3));
    EXPECT_NEAR(double(other->angle()), 20, 0.01);
    EXPECT_TRUE(allMet());
    FakeCarving* e = outline({{0, 0}, {10, 0}}, false);
    EXPECT_FALSE(e->list.at(0)->copyAngle(other->next(), false)); // no angle there
}

TEST_F(VertexCurve, LegacyBasePointIsReplacedAtTheNextAngleEdit)
{
    FakeCarving* c = outline({{0, 0}, {100, 0}}, false);
    Vertex* a = c->list.at(0);
    // Sets up by hand a base point carrying the legacy flag; setAngle must swap it for a new point
    // and clear the flag.
    a->horizBasePt = new ConsPoint(-100, 0);
    a->legacyHorizBase = true;
    ConsPoint* old = a->horizBasePt;
    undo().checkPoint("angle");
    ASSERT_TRUE(a->setAngle(10));
    EXPECT_FALSE(a->legacyHorizBase);
    EXPECT_NE(a->horizBasePt, old);
    ASSERT_TRUE(undo().undo());
    // Undo restores the very same point, so the replaced one has to stay alive for as long as the
    // history can bring it back.
    EXPECT_EQ(a->horizBasePt, old);
    EXPECT_TRUE(a->legacyHorizBase);
}

TEST_F(VertexCurve, CornerBisector)
{
    FakeCarving* c = outline({{10, 0}, {0, 0}, {0, 10}}, false);
    Vertex* v = c->list.at(1);
    double a1 = 0, a2 = 0;
    const double b = v->innerAngle(v->prev(), v->next(), &a1, &a2);
    EXPECT_NEAR(a1, 0, 1e-9);
    // The mean of two directions can point to either side of the corner; taking off half a turn
    // when a2 is below a1 settles which. With a1 = 0, a2 = pi / 2 gives pi / 4, and a2 = -pi / 2
    // gives -5 pi / 4.
    EXPECT_NEAR(b, (a1 + a2) / 2 - (a2 < a1 ? M_PI : 0), 1e-9);
    EXPECT_EQ(v->innerAngle(nullptr, nullptr, &a1, &a2), 0);
    EXPECT_EQ(a1, 9.99999999e99);
    // A neighbour on top of the vertex counts as missing.
    FakeCarving* d = outline({{0, 0}, {0, 0}, {10, 0}}, false);
    d->list.at(1)->innerAngle(d->list.at(0), d->list.at(2), &a1, &a2);
    EXPECT_EQ(a1, 9.99999999e99);
    Dim x, y;
    FakeCarving* lone = outline({{5, 5}}, false);
    // A single vertex has no segment to take a direction from, so the distance of 10 is ignored
    // and its own position comes back.
    lone->list.at(0)->calcOffset(10, &x, &y, true);
    EXPECT_EQ(double(x), 5);
    EXPECT_EQ(double(y), 5);
}

} // namespace
