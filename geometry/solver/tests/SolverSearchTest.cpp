// The search tree's bookkeeping (steps and tie-breaks) and composites whose
// triangle has an obtuse or reflex corner.
#include "SolverTestUtil.h"
#include "foundation/runtime/VectorState.h"
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace solvertest;

namespace {

constexpr double kDeg = M_PI / 180.0;

class SolverSearchTest : public Clean
{
};

// A node's rules carry its parent's step as their level; the solver then
// stands at the node's own step. Applied again after a sibling, the node
// lays down the same levels.
TEST_F(SolverSearchTest, NodeRulesGoInAtTheParentsStep)
{
    ConsPoint p(0, 0), q(5, 5);
    Solver s;
    s.step = 1;
    auto* root = new SolveNode(&s, nullptr);
    ASSERT_EQ(root->step, 1);
    auto* child = new SolveNode(&s, root);
    auto* sibling = new SolveNode(&s, root);
    ASSERT_EQ(child->step, 2);
    ConsRule* r = ConsRule::alloc(nullptr, "probe");
    r->set(&p, 3, 4);
    child->addRule(r);
    ConsRule* o = ConsRule::alloc(nullptr, "probe");
    o->set(&q, 6, 7);
    sibling->addRule(o);

    root->apply();
    s.step = 2; // the search moves on before the child is built
    child->apply();
    EXPECT_EQ(double(p.x), 3.0);
    EXPECT_EQ(p.levelX, 1);
    EXPECT_EQ(p.levelY, 1);
    EXPECT_EQ(s.step, 2);

    sibling->apply(); // takes the child off first
    EXPECT_EQ(double(p.x), 0.0);
    EXPECT_EQ(p.levelX, 0);
    EXPECT_EQ(q.levelX, 1);
    EXPECT_EQ(s.step, 2);

    s.step = 7;
    child->apply();
    EXPECT_EQ(double(q.x), 5.0);
    EXPECT_EQ(p.levelX, 1);
    EXPECT_EQ(p.levelY, 1);
    EXPECT_EQ(s.step, 2);
    child->unapply();
    EXPECT_EQ(s.step, 1);
    EXPECT_EQ(p.levelX, 0);
    delete root;
}

// A node hands its rules back to the pool when it goes, those whose edits
// all live in the rule without touching them: whichever way a rule went
// back, it comes out again with no edits, and a node of rules with more
// edits than a rule holds gives the extra ones back too.
TEST_F(SolverSearchTest, RulesComeBackFromANodeWithoutEdits)
{
    ConsPoint p(0, 0), q(5, 5), r(9, 9);
    Solver s;
    for (const int editCount : {1, 2, 3}) {
        SCOPED_TRACE(editCount);
        auto* root = new SolveNode(&s, nullptr);
        ConsRule* rule = ConsRule::alloc(nullptr, "probe");
        ConsPoint* points[] = {&p, &q, &r};
        for (int i = 0; i < editCount; ++i)
            rule->set(points[i], 1, 2);
        root->addRule(rule);
        EXPECT_EQ(root->editCount, editCount);
        const int pooledEdits = ConsRuleEdit::freeEdits().count();
        delete root;
        EXPECT_EQ(ConsRuleEdit::freeEdits().count(), pooledEdits + (editCount > 2 ? 1 : 0));
        ConsRule* again = ConsRule::alloc(nullptr, "probe");
        EXPECT_EQ(again, rule); // the pool hands back the last rule in
        EXPECT_EQ(again->edits.count(), 0);
        again->set(&q, 3, 4);
        ASSERT_EQ(again->edits.count(), 1);
        EXPECT_EQ(again->edits.at(0)->var, &q);
        again->free();
    }
}

// A dropped node comes back from make() as a new one would be: no rules,
// children or kept edits, no sums or stall, its step from the new parent.
// (A node that kept its old sums would rank and stall wrongly.)
TEST_F(SolverSearchTest, DroppedNodesComeBackClean)
{
    ConsPoint p(0, 0);
    Solver s;
    s.step = 1;
    SolveNode* root = SolveNode::make(&s, nullptr);
    SolveNode* child = SolveNode::make(&s, root);
    ConsRule* rule = ConsRule::alloc(nullptr, "probe");
    rule->set(&p, 3, 4);
    rule->errorChange = -2.5;
    rule->moveChange = 1.5;
    child->addRule(rule);
    child->stall = 3;
    child->propagated.resize(2);
    child->propagatedCount = 2;
    SolveNode::make(&s, child); // a grandchild, dropped with the root
    root->drop();

    SolveNode* again = SolveNode::make(&s, nullptr);
    s.step = 4;
    SolveNode* next = SolveNode::make(&s, again);
    for (SolveNode* n : {again, next}) {
        EXPECT_EQ(n->rules.count(), 0);
        EXPECT_EQ(n->children.count(), n == again ? 1 : 0);
        EXPECT_TRUE(n->propagated.empty());
        EXPECT_EQ(n->propagatedCount, 0);
        EXPECT_EQ(n->editCount, 0);
        EXPECT_TRUE(n->ownEditsOnly);
        EXPECT_EQ(double(n->errorSum), 0.0);
        EXPECT_EQ(double(n->moveSum), 0.0);
        EXPECT_EQ(n->stall, 0);
        EXPECT_EQ(n->appliedChild, nullptr);
    }
    EXPECT_EQ(next->parent, again);
    EXPECT_EQ(again->step, 1);
    EXPECT_EQ(next->step, 2);
    again->drop();
}

// Equal error changes are told apart by movement: the rule or node that
// moves the sticky variables less is the better one. Each table row is
// (error, move) of the first and of the second, and the expected result.
TEST_F(SolverSearchTest, MovementBreaksTiesOfError)
{
    struct Case
    {
        double errA, moveA, errB, moveB;
        int expected;
    };
    const Case cases[] = {
        {-3, 10, -1, 0, 1},   // less error wins whatever the movement
        {-1, 0, -3, 10, -1},
        {-2, 1, -2, 5, 1},    // a tie of error: less movement wins
        {-2, 5, -2, 1, -1},
        {-2, 5, -2.005, 5.004, 0}, // equal as lengths
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.errA << "," << k.moveA << " vs " << k.errB << "," << k.moveB);
        ConsRule* a = ConsRule::alloc(nullptr, "a");
        ConsRule* b = ConsRule::alloc(nullptr, "b");
        a->errorChange = k.errA;
        a->moveChange = k.moveA;
        b->errorChange = k.errB;
        b->moveChange = k.moveB;
        EXPECT_EQ(a->compareTo(b), k.expected);
        EXPECT_EQ(b->compareTo(a), -k.expected);

        Solver s;
        SolveNode root(&s, nullptr);
        auto* na = new SolveNode(&s, &root);
        auto* nb = new SolveNode(&s, &root);
        na->addRule(a);
        nb->addRule(b);
        EXPECT_EQ(na->compareTo(nb), k.expected);
        EXPECT_EQ(nb->compareTo(na), -k.expected);
    }
}

// A triangle a-b-c held rigid by fixed lengths ab and bc, a fixed angle at
// b and a fixed angle at c. With 30 degrees at b and 55 at c its corner at
// a is obtuse (95 degrees); with the angles turned the other way (reflex
// values) the triangle is mirrored.
struct ObtuseTriangle
{
    explicit ObtuseTriangle(bool mirrored)
    {
        const double bc = 400;
        const double ab = bc * std::sin(55 * kDeg) / std::sin(95 * kDeg);
        const double turn = mirrored ? -1 : 1;
        c.x = bc;
        a.x = ab * std::cos(30 * kDeg);
        a.y = turn * ab * std::sin(30 * kDeg);
        lenAB.value = ab;
        lenBC.value = bc;
        atB.value = mirrored ? 330 : 30;
        atC.value = mirrored ? 305 : 55;
        for (Constraint* k : {static_cast<Constraint*>(&dab), static_cast<Constraint*>(&dbc),
                              static_cast<Constraint*>(&angleB), static_cast<Constraint*>(&angleC)})
            k->activate(SolveNone, nullptr);
    }
    double worst() const
    {
        return std::max({absError(&dab), absError(&dbc), absError(&angleB), absError(&angleC)});
    }

    ConsPoint a{0, 0}, b{0, 0}, c{0, 0};
    ConsValue lenAB{1, true}, lenBC{1, true}, atB{30, true}, atC{55, true};
    DistanceCons dab{&a, &b, &lenAB, Constraint::Both, nullptr};
    DistanceCons dbc{&b, &c, &lenBC, Constraint::Both, nullptr};
    AngleCons angleB{&a, &b, &c, &atB, nullptr};
    AngleCons angleC{&b, &c, &a, &atC, nullptr}; // vertex c, first arm to b
};

TEST_F(SolverSearchTest, CompositeAnglesOfAnObtuseTriangle)
{
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "plain");
        ObtuseTriangle t(mirrored);
        ASSERT_LT(t.worst(), 1e-6);
        const int listed = int(Constraint::constraints().size());
        CompositeCons* comp = CompositeCons::create(&t.angleB, &t.dab, &t.dbc);
        EXPECT_NEAR(std::fabs(comp->angleA), 95.0, 1e-9);
        EXPECT_NEAR(std::fabs(comp->angleC), 55.0, 1e-9);
        EXPECT_EQ(comp->angleA < 0, mirrored);
        ASSERT_EQ(comp->subAngles.count(), 1);
        // The angle at c, rewritten to run to a, holds in the triangle.
        EXPECT_LT(absError(comp->subAngles.at(0)), 1e-6);
        // b is rebuilt where it was.
        t.b.x = 50;
        t.b.y = -70;
        comp->demolish();
        EXPECT_NEAR(double(t.b.x), 0.0, 1e-6);
        EXPECT_NEAR(double(t.b.y), 0.0, 1e-6);
        delete comp;
        EXPECT_EQ(int(Constraint::constraints().size()), listed);
    }
}

TEST_F(SolverSearchTest, DegenerateCompositeKeepsFiniteAngles)
{
    // A zero angle with unequal arms: a lies on the segment b-c, so the
    // corner at a is straight (180 degrees) and the one at c is 0.
    ConsPoint a(100, 0), b(0, 0), c(300, 0);
    ConsValue ab(100, true), bc(300, true), zero(0, true);
    DistanceCons dab(&a, &b, &ab, Constraint::Both, nullptr);
    DistanceCons dbc(&b, &c, &bc, Constraint::Both, nullptr);
    AngleCons ang(&a, &b, &c, &zero, nullptr);
    CompositeCons* comp = CompositeCons::create(&ang, &dab, &dbc);
    EXPECT_NEAR(comp->angleA, 180.0, 1e-6);
    EXPECT_NEAR(comp->angleC, 0.0, 1e-6);
    b.x = 17;
    comp->demolish();
    EXPECT_NEAR(double(b.x), 0.0, 1e-6);
    EXPECT_NEAR(double(b.y), 0.0, 1e-6);
    delete comp;
    // Equal arms: a and c coincide; the angles stay finite.
    ConsPoint a2(300, 0);
    ConsValue ab2(300, true);
    DistanceCons dab2(&a2, &b, &ab2, Constraint::Both, nullptr);
    AngleCons ang2(&a2, &b, &c, &zero, nullptr);
    comp = CompositeCons::create(&ang2, &dab2, &dbc);
    EXPECT_TRUE(std::isfinite(comp->angleA));
    EXPECT_TRUE(std::isfinite(comp->angleC));
    delete comp;
}

// Drags of one corner of the rigid triangle: every solve succeeds and leaves
// the triangle true, in both orientations and both solve types.
TEST_F(SolverSearchTest, RigidObtuseTriangleFollowsEveryDrag)
{
    for (bool mirrored : {false, true}) {
        for (SolveType type : {SolveQuick, SolveFull}) {
            SCOPED_TRACE(testing::Message() << (mirrored ? "mirrored" : "plain") << " type " << type);
            ObtuseTriangle t(mirrored);
            std::mt19937 rng(12);
            std::uniform_real_distribution<double> step(-40, 40);
            int failed = 0;
            for (int i = 0; i < 24; ++i) {
                Solver s(&t.a);
                s.reset();
                s.set(&t.a, double(t.a.x) + step(rng), double(t.a.y) + step(rng));
                const bool ok = s.solve(type);
                EXPECT_EQ(s.stats.compositesBuilt, 1);
                s.finish(ok, nullptr);
                failed += ok ? 0 : 1;
                EXPECT_LT(t.worst(), 0.02) << "drag " << i;
            }
            EXPECT_EQ(failed, 0);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Built without AVX code generation, so the compiler adds no clearing of
// its own at the return.
__attribute__((noinline)) void dirtyUpperHalves()
{
    __asm__ volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1");
}

// A solve starts from a clean vector state whatever ran before it, so its
// speed does not depend on an earlier image call.
TEST_F(SolverSearchTest, SolveSettlesTheVectorState)
{
    if (!__builtin_cpu_supports("avx"))
        GTEST_SKIP() << "no 256-bit vector registers";
    ConsPoint a(0, 0), b(3, 0);
    ConsValue v(3, true);
    DistanceCons d(&a, &b, &v, Constraint::X, nullptr);
    d.activate(SolveNone, nullptr);
    dirtyUpperHalves();
    const bool told = QelCpu::upperVectorStateInUse();
    Solver s(&a);
    s.reset();
    s.set(&a, 1, 0);
    EXPECT_TRUE(s.solve(SolveFull));
    EXPECT_FALSE(QelCpu::upperVectorStateInUse());
    s.finish(true, nullptr);
    if (!told)
        GTEST_SKIP() << "the processor cannot tell whether the upper halves are in use";
}
#endif

} // namespace

// A hub point held to many spokes by x and y distances, and to a dragged
// end by a fixed length: the search moves the hub and undoes those moves
// again, for hubs whose constraints fit the bits an edit keeps of them and
// for hubs with more, which are measured again instead. Every drag ends
// with all constraints met and the spokes where the hub took them.
TEST_F(SolverSearchTest, HubsOfManyConstraintsFollowEveryDrag)
{
    for (int spokes : {8, 20, 40}) {
        SCOPED_TRACE(testing::Message() << spokes << " spokes");
        Constraint::clearAll();
        std::vector<std::unique_ptr<ConsPoint>> points;
        std::vector<std::unique_ptr<ConsValue>> values;
        std::vector<Constraint*> cons;
        auto point = [&](double x, double y) {
            points.emplace_back(new ConsPoint(x, y));
            return points.back().get();
        };
        auto value = [&](double v) {
            values.emplace_back(new ConsValue(v, true));
            return values.back().get();
        };
        ConsPoint* end = point(0, 0);
        end->setSticky(true);
        ConsPoint* hub = point(100, 0);
        cons.push_back(new DistanceCons(end, hub, value(100), Constraint::Both, nullptr));
        for (int i = 0; i < spokes; ++i) {
            const double t = 2 * M_PI * i / spokes;
            ConsPoint* s = point(100 + 50 * std::cos(t), 50 * std::sin(t));
            s->setSticky(true);
            cons.push_back(new DistanceCons(hub, s, value(double(s->x) - 100), Constraint::X, nullptr));
            cons.push_back(new DistanceCons(hub, s, value(double(s->y)), Constraint::Y, nullptr));
        }
        for (Constraint* c : cons)
            c->active = true;
        ASSERT_EQ(hub->constraints.count(), 1 + 2 * spokes);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> step(-30, 30);
        int searched = 0;
        for (int i = 0; i < 8; ++i) {
            Solver s(end);
            s.reset();
            s.set(end, double(end->x) + step(rng), double(end->y) + step(rng));
            const bool ok = s.solve(SolveFull);
            searched += s.stats.candidates > 0 ? 1 : 0;
            s.finish(ok, nullptr);
            ASSERT_TRUE(ok) << "drag " << i;
            for (Constraint* c : cons)
                EXPECT_TRUE(c->met()) << "drag " << i << ": " << c->desc();
        }
        EXPECT_GT(searched, 0);
        Constraint::clearAll();
    }
}
