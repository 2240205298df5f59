/*
 * Drives the solver over small hand-made networks of points, values and constraints, and checks
 * where the variables end up, what reaches the undo list and how much searching was needed. The
 * usual path is to build and activate constraints, make a Solver for the dragged variable, then
 * call reset, set, solve and finish in that order. Calling finish with true keeps the solution and
 * with false puts the variables back, so whatever needs the solved positions must read them before
 * it. Constraints also sit in one global list, whose size several tests check to show that
 * temporary ones have gone.
 */
#include "SolverTestUtil.h"

using namespace solvertest;

namespace {

class SolverTest : public Clean
{
};

// Everything a solve may touch, to compare bit for bit.
std::vector<double> state(std::initializer_list<const ConsVar*> vars)
{
    std::vector<double> s;
    for (const ConsVar* v : vars) {
        // The type tag alone picks the cast: whatever is not a Point is read as a ConsValue.
        // Points add two numbers and values one, so {&a, &b, &v} gives a.x, a.y, b.x, b.y, v.
        if (v->type == ConsVar::Point) {
            s.push_back(static_cast<const ConsPoint*>(v)->x);
            s.push_back(static_cast<const ConsPoint*>(v)->y);
        } else {
            s.push_back(static_cast<const ConsValue*>(v)->value);
        }
    }
    return s;
}

void activateAll(std::initializer_list<Constraint*> list)
{
    // SolveNone takes each constraint in as it stands, met or not, and moves nothing, so the
    // coordinates a test laid out stay exact.
    for (Constraint* c : list)
        c->activate(SolveNone, nullptr);
}

TEST_F(SolverTest, NoSolveAcceptsAnything)
{
    ConsPoint a(0, 0), b(1, 0);
    ConsValue v(5, true);
    DistanceCons d(&a, &b, &v, Constraint::X, nullptr);
    // Setting the flag directly skips activate(), which leaves the constraint unmet: b is 1 from a
    // where 5 is asked. reset() then has one entry to list.
    d.active = true;
    Solver s(&a);
    s.reset();
    EXPECT_EQ(s.unsatisfied.count(), 1);
    EXPECT_TRUE(s.solve(SolveNone));
    EXPECT_EQ(double(b.x), 1.0);
}

TEST_F(SolverTest, TwoSolversKeepTheirOwnUnmetLists)
{
    ConsPoint a(0, 0), b(1, 0), c(2, 0);
    ConsValue v(5, true), w(5, true);
    DistanceCons ab(&a, &b, &v, Constraint::X, nullptr);
    DistanceCons bc(&b, &c, &w, Constraint::X, nullptr);
    ab.active = bc.active = true;
    Solver first(&a), second(&a);
    first.reset();
    second.reset();
    // Each solver rechecking the same constraints lists each one once.
    for (Solver* s : {&first, &second, &first})
        s->updateCons(b.constraints);
    EXPECT_EQ(first.unsatisfied.count(), 2);
    EXPECT_EQ(second.unsatisfied.count(), 2);
    b.x = 5; // meets ab only; bc moves into ab's place in both lists
    // The constraints of a hold only ab, so bc is not rechecked here and must survive the removal
    // of ab from the list.
    second.updateCons(a.constraints);
    first.updateCons(a.constraints);
    for (Solver* s : {&first, &second}) {
        ASSERT_EQ(s->unsatisfied.count(), 1);
        EXPECT_EQ(s->unsatisfied.at(0), &bc);
        // This rechecks bc while it is already listed (2 - 5 = -3, not 5), and it must not be
        // entered a second time.
        s->updateCons(b.constraints);
        EXPECT_EQ(s->unsatisfied.count(), 1);
    }
}

TEST_F(SolverTest, AxisDistanceIsMetByPropagationAlone)
{
    ConsPoint a(0, 0), b(5, 2);
    ConsValue v(5, true);
    DistanceCons d(&a, &b, &v, Constraint::X, nullptr);
    activateAll({&d});
    Solver s(&a);
    s.reset();
    s.set(&a, 3, 1);
    ASSERT_TRUE(s.solve(SolveFull));
    // One axis leaves one answer, b.x = 3 + 5 = 8, so no candidates are tried. The y of b is not
    // constrained and stays 2.
    EXPECT_EQ(s.stats.candidates, 0);
    EXPECT_DOUBLE_EQ(double(b.x), 8.0);
    EXPECT_DOUBLE_EQ(double(b.y), 2.0);
}

TEST_F(SolverTest, EuclideanDistanceIsMetBySearchingRadially)
{
    ConsPoint a(0, 0), b(3, 4);
    ConsValue v(5, true);
    DistanceCons d(&a, &b, &v, Constraint::Both, nullptr);
    activateAll({&d});
    const D<Dim> moved = a.move(D<Dim>(-3, 0), SolveFull, nullptr);
    EXPECT_FALSE(moved.flag);
    EXPECT_DOUBLE_EQ(double(moved.x), -3.0);
    // From a's new place (-3, 0) to b's old one (3, 4) is (6, 4), of length sqrt(52). Scaled to
    // length 5 that puts b at x = -3 + 5 * 6 / sqrt(52), about 1.16.
    EXPECT_NEAR(double(b.x), -3 + 30 / std::sqrt(52.0), 1e-9);
    EXPECT_NEAR(std::hypot(double(b.x) + 3, double(b.y)), 5.0, 1e-9);
    // b moved along the line from a's new place through its old place.
    EXPECT_NEAR((double(b.y)) / (double(b.x) + 3), 4.0 / 6.0, 1e-9);
}

TEST_F(SolverTest, ZeroMoveSolvesNothing)
{
    ConsPoint a(0, 0), b(3, 4);
    ConsValue v(5, true);
    DistanceCons d(&a, &b, &v, Constraint::Both, nullptr);
    activateAll({&d});
    // A move this small counts as none: the flag comes back true, where a real move gives false,
    // and a keeps its exact old coordinates instead of drifting by 0.004.
    const D<Dim> moved = a.move(D<Dim>(0.004, -0.004), SolveFull, nullptr);
    EXPECT_TRUE(moved.flag);
    EXPECT_EQ(double(moved.x), 0.0);
    EXPECT_EQ(double(a.x), 0.0);
}

TEST_F(SolverTest, ConflictFailsAndRestoresEveryVariable)
{
    // b is held 3 to the right of a and, through c, also 5 to the right.
    ConsPoint a(0.123456789, 1), b(3.123456789, 1), c(5.123456789, 7.25);
    // Axis distances are signed, second point minus first: side is 1 - 7.25 = -6.25.
    ConsValue three(3, true), two(2, true), twoToo(2, true), side(-6.25);
    DistanceCons ab(&a, &b, &three, Constraint::X, nullptr);
    DistanceCons bc(&b, &c, &twoToo, Constraint::X, nullptr);
    DistanceCons cSide(&c, &a, &side, Constraint::Y, nullptr);
    activateAll({&ab, &bc, &cSide});
    const auto before = state({&a, &b, &c, &three, &two, &twoToo, &side});
    Undo undo(5);
    undo.checkPoint(QStringLiteral("conflict"));
    const int events = undo.eventCount();

    // The fixed lengths keep c at a.x + 5, while this one wants a.x - c.x = 2 instead of -5. None
    // of the three lengths can give way, so no solution exists.
    DistanceCons conflict(&c, &a, &two, Constraint::X, nullptr);
    for (SolveType type : {SolveQuick, SolveFull}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(conflict.activate(type, &undo));
        EXPECT_FALSE(conflict.active);
        // The comparison is exact, so putting a variable back by reversed arithmetic, with its
        // rounding, would not do. The second solve type also relies on starting from the untouched
        // state.
        EXPECT_EQ(state({&a, &b, &c, &three, &two, &twoToo, &side}), before);
        EXPECT_EQ(undo.eventCount(), events);
    }
}

TEST_F(SolverTest, CommittedMoveIsUndoneAndRedone)
{
    ConsPoint a(0, 0), b(10, 0);
    ConsValue v(10);
    DistanceCons d(&a, &b, &v, Constraint::X, nullptr);
    activateAll({&d});
    Undo undo(5);
    undo.checkPoint(QStringLiteral("drag"));
    a.move(D<Dim>(2, 3), SolveFull, &undo);
    const auto after = state({&a, &b, &v});
    ASSERT_TRUE(d.met());
    EXPECT_EQ(undo.eventCount(), 3); // checkpoint and two point moves
    ASSERT_TRUE(undo.undo());
    // Both points return in one step to a = (0, 0) and b = (10, 0). The value stays 10 throughout,
    // although it is not read-only, because b followed a instead.
    EXPECT_EQ(state({&a, &b, &v}), (std::vector<double>{0, 0, 10, 0, 10}));
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(state({&a, &b, &v}), after);
}

TEST_F(SolverTest, ValueMoveCarriesPoints)
{
    ConsPoint a(0, 0, true), b(10, 0);
    ConsValue v(10);
    DistanceCons d(&a, &b, &v, Constraint::X, nullptr);
    activateAll({&d});
    Undo undo(5);
    EXPECT_DOUBLE_EQ(double(v.move(5, SolveFull, &undo)), 5.0);
    // a is fixed, so b alone can take up the longer distance: 0 + 15.
    EXPECT_DOUBLE_EQ(double(b.x), 15.0);
    // No checkpoint was set by the test, so the first event here comes from the move itself.
    EXPECT_EQ(undo.eventAt(0)->code, 800);
}

TEST_F(SolverTest, MoveToPointAndPosition)
{
    ConsPoint a(0, 0), target(7, 9, true);
    Undo undo(5);
    undo.checkPoint(QStringLiteral("snap"));
    ASSERT_TRUE(a.moveTo(&target, SolveFull, &undo));
    EXPECT_DOUBLE_EQ(double(a.x), 7.0);
    EXPECT_DOUBLE_EQ(double(a.y), 9.0);
    // The constraints that pulled a onto the target must be out of the global list and off the
    // point once the move is done, even though the undo list still holds them.
    EXPECT_EQ(Constraint::constraints().size(), 0);
    EXPECT_EQ(a.constraints.count(), 0);

    undo.checkPoint(QStringLiteral("snap again"));
    ASSERT_TRUE(a.moveTo(-4, 2, SolveFull, &undo));
    EXPECT_DOUBLE_EQ(double(a.x), -4.0);
    EXPECT_DOUBLE_EQ(double(a.y), 2.0);
    // Each undo goes back one checkpoint: from (-4, 2) to (7, 9), then to (0, 0).
    ASSERT_TRUE(undo.undo());
    EXPECT_DOUBLE_EQ(double(a.x), 7.0);
    ASSERT_TRUE(undo.undo());
    EXPECT_DOUBLE_EQ(double(a.x), 0.0);
    undo.clear(); // frees the temporary constraints and their fixed point

    // Without an undo list nothing keeps the temporary constraints, so none may remain after the
    // call.
    EXPECT_TRUE(a.moveTo(1, 1, SolveFull, nullptr));
    EXPECT_DOUBLE_EQ(double(a.x), 1.0);
    EXPECT_EQ(Constraint::constraints().size(), 0);
}

TEST_F(SolverTest, SmallerStickyMovementWins)
{
    // m hangs from a fixed p and a dragged q by two equal fixed lengths;
    // of its two possible places the one nearer its old place is kept.
    ConsPoint p(0, 0, true), q(10, 0), m(5, 5);
    m.setSticky(true);
    q.setSticky(true); // else q would simply go back where it was
    const double len = std::sqrt(50.0);
    ConsValue pm(len, true), qm(len, true);
    DistanceCons d1(&p, &m, &pm, Constraint::Both, nullptr);
    DistanceCons d2(&q, &m, &qm, Constraint::Both, nullptr);
    activateAll({&d1, &d2});
    q.move(D<Dim>(-2, 0), SolveFull, nullptr);
    EXPECT_TRUE(d1.met());
    EXPECT_TRUE(d2.met());
    EXPECT_NEAR(double(m.x), 4.0, 0.02);
    // With q at (8, 0), m must have x = 4 and y = +sqrt(34) or -sqrt(34), about 5.83 either way.
    // From (5, 5) the upper place is about 1.3 away and the lower about 10.9.
    EXPECT_NEAR(double(m.y), std::sqrt(34.0), 0.02);
}

// A right triangle a-b-c with arms 3 and 4 held by a fixed angle of 90
// degrees at b, and a fourth point hanging from c.
struct RightTriangle
{
    ConsPoint a{0, 300}, b{0, 0}, c{400, 0};
    ConsValue three{300, true}, four{400, true}, right{90, true};
    // The constraints hold the addresses of the points and values above, so they must be declared
    // after them; they are then also destroyed first.
    DistanceCons ab{&a, &b, &three, Constraint::Both, nullptr};
    DistanceCons bc{&b, &c, &four, Constraint::Both, nullptr};
    AngleCons angle{&a, &b, &c, &right, nullptr};
    RightTriangle() { activateAll({&ab, &bc, &angle}); }
    double worst() const
    {
        return std::max({absError(&ab), absError(&bc), absError(&angle)});
    }
};

TEST_F(SolverTest, DraggedRightTriangleStaysTrue)
{
    RightTriangle t;
    // The snapshot outlives the solver of each step and carries one step's solution into the next.
    SnapShot snap;
    for (int stepNo = 1; stepNo <= 12; ++stepNo) {
        SCOPED_TRACE(stepNo);
        Solver s(&t.a);
        s.reset();
        s.set(&t.a, double(t.a.x) + 7, double(t.a.y) - 11);
        ASSERT_TRUE(s.solve(SolveQuick, 0, &snap));
        // The two arms and the angle at b are replaced by a single composite during the solve, and
        // b is put back afterwards.
        EXPECT_EQ(s.stats.compositesBuilt, 1);
        // Must come before finish(), while the solver still holds this step's solution.
        snap.record(&s);
        s.finish(true, nullptr);
        EXPECT_LT(t.worst(), 0.01);
    }
    // The release solves in full.
    const D<Dim> r = t.a.move(D<Dim>(5, 5), SolveFull, nullptr);
    EXPECT_FALSE(r.flag);
    EXPECT_LT(t.worst(), 0.01);
    // No stand-in is left behind and the replaced constraints are active.
    EXPECT_EQ(Constraint::constraints().size(), 3);
    EXPECT_TRUE(t.ab.active && t.bc.active && t.angle.active);
    // These are ab, bc and the angle; a fourth would be a leftover of the composite.
    EXPECT_EQ(t.b.constraints.count(), 3);
}

TEST_F(SolverTest, DraggingTheRightAngleVertexKeepsItTrue)
{
    RightTriangle t;
    // The dragged point is the vertex itself, so no composite can stand in and the three
    // constraints are solved as they are.
    t.b.move(D<Dim>(20, -10), SolveFull, nullptr);
    EXPECT_LT(t.worst(), 0.01);
}

TEST_F(SolverTest, CompositeNeedsExactlyTwoPrivateFixedArms)
{
    struct Case
    {
        const char* name;
        std::function<void(RightTriangle&)> change;
        int composites;
    };
    ConsPoint extra(-100, -100);
    // This is the distance from the extra point to b at the origin, about 141.4, so the third arm
    // is met from the start.
    ConsValue extraLen(std::hypot(100.0, 100.0), true);
    // Kept outside the lambdas so that the added constraints live on through the solve.
    std::unique_ptr<DistanceCons> third;
    std::unique_ptr<DistanceCons> sharing;
    const Case cases[] = {
        {"plain", [](RightTriangle&) {}, 1},
        {"third fixed length at the vertex",
         [&](RightTriangle& t) {
             third.reset(new DistanceCons(&t.b, &extra, &extraLen, Constraint::Both, nullptr));
             third->active = true;
         },
         0},
        {"arm length shared with another constraint",
         [&](RightTriangle& t) {
             // This one is never activated: merely using the arm's value is enough to rule out the
             // composite.
             sharing.reset(new DistanceCons(&extra, &t.a, &t.three, Constraint::Both, nullptr));
         },
         0},
        {"free angle value", [](RightTriangle& t) { t.right.setReadOnly(false); }, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RightTriangle t;
        k.change(t);
        Solver s(&t.a);
        s.reset();
        s.set(&t.a, 10, 300);
        // Only the composite count matters here, so the result is ignored and finish(false) puts
        // the triangle back.
        s.solve(SolveQuick);
        EXPECT_EQ(s.stats.compositesBuilt, k.composites);
        s.finish(false, nullptr);
        // Both constraints point into t, so they must go before t does at the end of the pass.
        third.reset();
        sharing.reset();
    }
    // The vertex being dragged never becomes part of a composite.
    RightTriangle t;
    Solver s(&t.b);
    s.reset();
    s.set(&t.b, 10, 10);
    ASSERT_TRUE(s.solve(SolveQuick));
    EXPECT_EQ(s.stats.compositesBuilt, 0);
    s.finish(true, nullptr);
}

TEST_F(SolverTest, CompositeGeometry)
{
    RightTriangle t;
    ConsPoint d(-300, 300);
    ConsValue atA(90, true);
    // From a at (0, 300) the arm to b runs straight down and the arm to d straight left, hence 90
    // degrees.
    AngleCons angleAtA(&t.b, &t.a, &d, &atA, nullptr); // arm a->b, other arm a->d
    activateAll({&angleAtA});
    const int listed = int(Constraint::constraints().size());
    CompositeCons* comp = CompositeCons::create(&t.angle, &t.ab, &t.bc);
    // The composite stands for the side a-c, hypot(300, 400) = 500. The angle at a faces the side
    // of 400, so its sine is 0.8 (about 53.13 degrees); the one at c has sine 0.6 (about 36.87).
    EXPECT_DOUBLE_EQ(double(comp->val(2)->value), 500.0);
    EXPECT_NEAR(comp->angleA, std::asin(0.8) * 180 / M_PI, 1e-12);
    EXPECT_NEAR(comp->angleC, std::asin(0.6) * 180 / M_PI, 1e-12);
    ASSERT_EQ(comp->subAngles.count(), 1);
    AngleSubCons* sub = comp->subAngles.at(0);
    EXPECT_EQ(sub->vars[0], &t.c);
    EXPECT_EQ(sub->vars[1], &t.a);
    EXPECT_EQ(sub->vars[2], &d);
    EXPECT_TRUE(sub->isSub);
    EXPECT_FALSE(angleAtA.active);
    // The first arm now runs to c instead of b, because b drops out of the solve. That widens the
    // angle by the triangle's own corner at a: 90 + 53.13 = 143.13 degrees.
    EXPECT_NEAR(double(sub->val(3)->value), 90 + std::asin(0.8) * 180 / M_PI, 1e-12);
    // The rewritten angle holds in the triangle as it is.
    EXPECT_LT(absError(sub), 1e-9);

    DynList<Constraint> list;
    comp->appendNew(list);
    EXPECT_EQ(list.count(), 2);
    // angleAtA is not checked here because create() had already turned it off; appendNew() turns
    // off the three constraints that the composite replaces, and removeNew() turns them on again.
    EXPECT_FALSE(t.angle.active || t.ab.active || t.bc.active);
    comp->removeNew(list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(t.angle.active && t.ab.active && t.bc.active);
    // Moving b away and demolishing puts it back by construction.
    t.b.x = 123;
    // b is worked out afresh from a and c, so the 123 written above has no influence.
    comp->demolish();
    EXPECT_NEAR(double(t.b.x), 0.0, 1e-9);
    EXPECT_NEAR(double(t.b.y), 0.0, 1e-9);
    delete comp;
    EXPECT_EQ(int(Constraint::constraints().size()), listed);
    EXPECT_TRUE(angleAtA.active);
}

TEST_F(SolverTest, ParkedMidpoint)
{
    ConsPoint a(0, 0), b(10, 0), m(5, 0);
    ConsValue len(10, true);
    ConsPoint fixed(-20, 0, true);
    ConsValue far(20, true);
    DistanceCons ab(&a, &b, &len, Constraint::X, nullptr);
    MidpointCons mid(&m, &a, &b, nullptr);
    // Left inactive for now, since it is not met: b is 30 from the fixed point, not 20.
    DistanceCons pin(&fixed, &b, &far, Constraint::X, nullptr);
    activateAll({&ab, &mid});
    {
        Solver s(&a);
        s.reset();
        s.set(&a, 4, 6);
        ASSERT_TRUE(s.solve(SolveFull));
        EXPECT_EQ(s.stats.midpointsParked, 1);
        s.finish(true, nullptr);
    }
    // b follows to x = 14 and keeps y = 0, so m lands at ((4 + 14) / 2, (6 + 0) / 2) = (9, 3).
    EXPECT_DOUBLE_EQ(double(m.x), 9.0);
    EXPECT_DOUBLE_EQ(double(m.y), 3.0);
    EXPECT_TRUE(mid.active);

    // A failing solve puts the parked midpoint back as well.
    ConsPoint origin(0, 0, true);
    ConsValue four(4, true);
    DistanceCons pinA(&origin, &a, &four, Constraint::X, nullptr);
    activateAll({&pinA});
    const auto before = state({&a, &b, &m});
    {
        // pin wants b.x = -20 + 20 = 0, while pinA holds a at 4 and ab holds b at 14, so the solve
        // must fail without any drag.
        pin.active = true;
        Solver s(&a);
        s.reset();
        EXPECT_FALSE(s.solve(SolveFull));
        EXPECT_EQ(s.stats.midpointsParked, 1);
        s.finish(false, nullptr);
    }
    EXPECT_EQ(state({&a, &b, &m}), before);

    // A midpoint that something else holds stays in the solve.
    ConsValue up(3, true);
    DistanceCons hold(&a, &m, &up, Constraint::Y, nullptr);
    // With both pins off a is free to move again, and only hold differs from the first solve that
    // parked the midpoint.
    pin.active = false;
    pinA.active = false;
    activateAll({&hold});
    Solver s(&a);
    s.reset();
    s.set(&a, double(a.x) + 1, a.y);
    s.solve(SolveFull);
    EXPECT_EQ(s.stats.midpointsParked, 0);
    s.finish(false, nullptr);
}

TEST_F(SolverTest, SnapshotStartsTheNextStepAtTheLastSolution)
{
    ConsPoint a(0, 0), b(3, 4);
    ConsValue v(5, true);
    DistanceCons d(&a, &b, &v, Constraint::Both, nullptr);
    activateAll({&d});
    SnapShot snap;
    double bx, by;
    {
        Solver s(&a);
        s.reset();
        s.set(&a, -3, 0);
        ASSERT_TRUE(s.solve(SolveQuick, 0, &snap));
        snap.record(&s);
        // The two entries are for a and b, the variables this solve moved.
        EXPECT_EQ(snap.used, 2);
        bx = b.x;
        by = b.y;
        s.finish(false, nullptr); // the view starts each step from the original
    }
    ASSERT_EQ(double(b.x), 3.0);
    Solver s(&a);
    s.reset();
    s.set(&a, -3, 0);
    ASSERT_TRUE(s.solve(SolveQuick, 0, &snap));
    // The snapshot puts b straight at its recorded place, which already meets d, so there is
    // nothing to search.
    EXPECT_EQ(s.stats.candidates, 0);
    // Exact equality holds because the recorded coordinates are reused, not computed again.
    EXPECT_EQ(double(b.x), bx);
    EXPECT_EQ(double(b.y), by);
    s.finish(true, nullptr);
    snap.clear();
    EXPECT_EQ(snap.used, 0);
}

TEST_F(SolverTest, DumpAndAlternativeStrategies)
{
    ConsPoint a(0, 0), b(3, 0);
    ConsValue v(5, true);
    DistanceCons d(&a, &b, &v, Constraint::X, nullptr);
    activateAll({&d});
    Solver s(&a);
    s.reset();
    // Nothing is checked about the dump; the test only makes sure that it runs.
    s.dumpVars();
    // Each call settles one unmet constraint and returns it; a null pointer means that none was
    // left.
    EXPECT_EQ(s.solveSingle(), &d);
    EXPECT_TRUE(d.met());
    EXPECT_EQ(s.solveSingle(), nullptr);
    s.finish(false, nullptr);
    b.x = 9;
    // b was written directly, so the solver has to list its unmet constraints anew: the distance
    // is now 9 instead of 5.
    s.reset();
    s.step = 2;
    EXPECT_EQ(s.fastSolve(20, 3, 0), 0);
    EXPECT_TRUE(d.met());
}

} // namespace
