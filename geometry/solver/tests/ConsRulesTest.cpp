/*
 * Checks which rules the constraints propose for small hand-placed figures, then tests the rule
 * object by itself. For each table entry the parameterized test builds a constraint in a fresh
 * Env, asks it for rules through query or simpleSolve, compares their names in order and, where
 * given, inspects the first rule's edits. Positions and levels are written directly, so no solve
 * disturbs them. What a rule may change depends on levels measured against the solver's step: 0 is
 * free, a level below the step may still give way to a query, and K is fixed. The closing tests
 * cover refused edits, scoring, and applying and undoing.
 */
#include "SolverTestUtil.h"
#include <memory>
#include <string>
#include <vector>

using namespace solvertest;

namespace {

constexpr int K = ConsVar::Constant;

// Points, values and constraints of one probe, with levels set by hand.
struct Env
{
    // The variables are declared before owned so that they are destroyed after it. In the other
    // order ConsVar's destructor would find the constraints still in its lists and remove them
    // while owned also holds them.
    ConsPoint a{0, 0}, b{0, 0}, c{0, 0}, q{0, 0};
    ConsValue u{0}, v{0};
    std::vector<std::unique_ptr<Constraint>> owned;
    Solver solver;

    // The shared zero is a constant whatever earlier solves did.
    Env() { ConsValue::zero()->level = K; }

    template <typename T> T* add(T* c)
    {
        owned.emplace_back(c);
        // Set by hand because activate() would run a solve and move the points that the case has
        // just placed.
        c->active = true;
        return c;
    }
    static void place(ConsPoint& p, double x, double y, int lx, int ly)
    {
        // Current, saved and target positions agree, so a placed point counts as unmoved. A case
        // that needs a moved point changes x or y afterwards, which leaves the saved position
        // behind as the reference.
        p.x = p.savedX = p.targetX = x;
        p.y = p.savedY = p.targetY = y;
        p.levelX = lx;
        p.levelY = ly;
    }
    static void place(ConsValue& val, double value, int level)
    {
        val.value = val.saved = val.target = value;
        val.level = level;
    }
};

struct RuleCase
{
    // Also used as the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    int step;
    bool query; // else simpleSolve
    // Returns the constraint under test; others that it adds to the Env only provide surroundings.
    std::function<Constraint*(Env&)> build;
    // Order matters, and an empty list means that no rule may be proposed.
    std::vector<std::string> expected;
    // Checks the first rule's edits, when given.
    std::function<void(Env&, ConsRule*)> check = nullptr;
};

// An edit of a value keeps its number in x, so editX also reads new lengths and angles.
double editX(ConsRule* r, int i = 0) { return r->edits.at(i)->x; }
double editY(ConsRule* r, int i = 0) { return r->edits.at(i)->y; }

class ConsRulesTest : public Clean, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P(ConsRulesTest, ProposesTheExpectedRules)
{
    const RuleCase& k = GetParam();
    Env env;
    Constraint* c = k.build(env);
    env.solver.step = k.step;
    DynList<ConsRule> rules;
    if (k.query) {
        // query can offer several alternatives, while simpleSolve below gives one rule or null.
        c->query(rules, &env.solver);
    } else if (ConsRule* r = c->simpleSolve(&env.solver)) {
        rules.append(r);
    }
    std::vector<std::string> names;
    for (int i = 0; i < rules.count(); ++i)
        names.push_back(rules.at(i)->name);
    EXPECT_EQ(names, k.expected);
    // The count is tested again because a failed EXPECT_EQ does not stop the test, and the check
    // would then read a rule that is not there.
    if (k.check && rules.count() > 0)
        k.check(env, rules.at(0));
    for (int i = 0; i < rules.count(); ++i) {
        EXPECT_EQ(rules.at(i)->constraint, c);
        // Rules are given back only after the check has read their edits; the list is then cleared
        // so that it keeps no pointers to them.
        rules.at(i)->free();
    }
    rules.clear();
}

const RuleCase cases[] = {
    // ---- distances along an axis ----
    {"x_free_A_follows_moved_B", 2, false,
     [](Env& e) {
         // A goes to 10 - 4 = 6, staying on its side of B. The edit is for x alone, yet it carries
         // A's present y of 1.
         Env::place(e.a, 1, 1, 0, 0);
         Env::place(e.b, 10, 3, 1, 1);
         Env::place(e.u, 4, K);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::X, nullptr));
     },
     {"DistanceX Simple A"},
     [](Env& e, ConsRule* r) {
         EXPECT_EQ(r->edits.at(0)->axis, ConsRule::X);
         EXPECT_DOUBLE_EQ(editX(r), 6.0);
         EXPECT_DOUBLE_EQ(editY(r), 1.0);
     }},
    {"y_free_B", 2, false,
     [](Env& e) {
         // B goes to 1 + 4 = 5, above A as before.
         Env::place(e.a, 1, 1, 1, 1);
         Env::place(e.b, 10, 3, 0, 0);
         Env::place(e.u, 4, K);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::Y, nullptr));
     },
     {"DistanceY Simple B"}, [](Env& e, ConsRule* r) { EXPECT_DOUBLE_EQ(editY(r), 5.0); }},
    {"y_free_value", 2, false,
     [](Env& e) {
         // With both points set, the value takes their distance in y, 3 - 1 = 2.
         Env::place(e.a, 1, 1, 1, 1);
         Env::place(e.b, 10, 3, 1, 1);
         Env::place(e.u, 4, 0);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::Y, nullptr));
     },
     {"DistanceY Simple C"}, [](Env& e, ConsRule* r) { EXPECT_DOUBLE_EQ(editX(r), 2.0); }},
    {"x_all_free_query", 1, true,
     [](Env& e) {
         // With nothing settled, each of the three variables is offered as the one to change.
         Env::place(e.a, 1, 1, 0, 0);
         Env::place(e.b, 10, 3, 0, 0);
         Env::place(e.u, 4, 0);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::X, nullptr));
     },
     {"XDistance A", "XDistance B", "XDistance C"}},
    {"x_level_at_step_is_not_modifiable", 3, true,
     [](Env& e) {
         // At step 3 the points, at levels 3 and 4, are out of reach; the value at level 2 is the
         // one variable still older than the step.
         Env::place(e.a, 1, 1, 3, 3);
         Env::place(e.b, 10, 3, 4, 4);
         Env::place(e.u, 4, 2);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::X, nullptr));
     },
     {"XDistance C"}},
    {"y_older_than_a_newer_level", 5, true,
     [](Env& e) {
         // Both points are older than step 5, but only A at level 2 is offered: it gives way to B,
         // which was set later at level 4.
         Env::place(e.a, 1, 1, 2, 2);
         Env::place(e.b, 10, 3, 4, 4);
         Env::place(e.u, 4, K);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::Y, nullptr));
     },
     {"YDistance A"}},

    // ---- Euclidean distances ----
    {"length_follows_points", 2, false,
     [](Env& e) {
         // The points are 3 and 4 apart along the axes, so the free length becomes 5.
         Env::place(e.a, 0, 0, 1, 1);
         Env::place(e.b, 3, 4, 1, 1);
         Env::place(e.u, 1, 0);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::Both, nullptr));
     },
     {"Distance Simple C"}, [](Env& e, ConsRule* r) { EXPECT_DOUBLE_EQ(editX(r), 5.0); }},
    {"coincidence_takes_firmer_point", 2, false,
     [](Env& e) {
         // A zero length means coincidence: the free point b jumps onto a, which has the higher
         // level.
         Env::place(e.a, 7, 8, 1, 1);
         Env::place(e.b, 1, 2, 0, 0);
         return e.add(new DistanceCons(&e.a, &e.b, ConsValue::zero(), Constraint::Both, nullptr));
     },
     {"Distance Simple C=0"},
     [](Env& e, ConsRule* r) {
         EXPECT_EQ(r->edits.at(0)->var, &e.b);
         EXPECT_DOUBLE_EQ(editX(r), 7.0);
         EXPECT_DOUBLE_EQ(editY(r), 8.0);
     }},
    {"coincidence_of_equal_levels", 2, false,
     [](Env& e) {
         // The points differ, but neither is firmer than the other, so propagation has no ground
         // to choose and proposes nothing.
         Env::place(e.a, 7, 8, 1, 1);
         Env::place(e.b, 1, 2, 1, 1);
         return e.add(new DistanceCons(&e.a, &e.b, ConsValue::zero(), Constraint::Both, nullptr));
     },
     {}},
    {"coincidence_between_mirrored_axis_distances", 2, false,
     [](Env& e) {
         // a and b meet halfway between p and q, each held on x by the
         // shared value.
         Env::place(e.a, 4, 0, 0, 0);
         Env::place(e.b, 6, 0, 0, 0);
         Env::place(e.c, 0, 0, 1, 1);
         Env::place(e.q, 12, 0, 1, 1);
         Env::place(e.u, 3, 0);
         e.add(new DistanceCons(&e.c, &e.a, &e.u, Constraint::X, nullptr));
         e.add(new DistanceCons(&e.b, &e.q, &e.u, Constraint::X, nullptr));
         return e.add(new DistanceCons(&e.a, &e.b, ConsValue::zero(), Constraint::Both, nullptr));
     },
     {"Distance Conn Mirror"},
     [](Env& e, ConsRule* r) {
         // An ASSERT, because the lines below read edits 1 and 2. The shared value grows from 3 to
         // half the gap of 12, and both points land on 6.
         ASSERT_EQ(r->edits.count(), 3);
         EXPECT_EQ(r->edits.at(0)->var, &e.u);
         EXPECT_DOUBLE_EQ(editX(r, 0), 6.0);
         EXPECT_DOUBLE_EQ(editX(r, 1), 6.0); // a = p + h
         EXPECT_DOUBLE_EQ(editX(r, 2), 6.0); // b = q - h
     }},
    {"single_coordinate_on_circle", 2, false,
     [](Env& e) {
         // With y held at 4 and a radius of 5, x can be 3 or -3, since 25 - 16 = 9. The root
         // nearer to the present 2 is taken.
         Env::place(e.a, 2, 4, 0, 1);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.u, 5, K);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::Both, nullptr));
     },
     {"Distance Simple A.x"}, [](Env& e, ConsRule* r) { EXPECT_DOUBLE_EQ(editX(r), 3.0); }},
    {"single_coordinate_of_B", 2, false,
     [](Env& e) {
         // Here x is held at 3, so y is 4 or -4, and 4 is nearer to the present 1.
         Env::place(e.a, 0, 0, 1, 1);
         Env::place(e.b, 3, 1, 1, 0);
         Env::place(e.u, 5, K);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::Both, nullptr));
     },
     {"Distance Simple B.y"}, [](Env& e, ConsRule* r) { EXPECT_DOUBLE_EQ(editY(r), 4.0); }},
    {"single_coordinate_out_of_reach", 2, false,
     [](Env& e) {
         // A is held 5 above B with a length of 3, so 9 - 25 is negative and no x can satisfy the
         // distance.
         Env::place(e.a, 0, 5, 0, 1);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.u, 3, K);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::Both, nullptr));
     },
     {}},
    {"radial_with_companions", 2, true,
     [](Env& e) {
         // m = a hangs from p = b and from q by one shared free length.
         Env::place(e.a, 3, 4, 0, 0);
         // The two fixed ends are 8 apart and share the length 5.5, so the point must lie at x = 4
         // and y = 3.77 or -3.77. These two crossings are why two companions are expected.
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.q, 8, 0, 1, 1);
         Env::place(e.c, 20, 0, 1, 1);
         Env::place(e.u, 5.5, 0);
         Env::place(e.v, 60, K);
         e.add(new DistanceCons(&e.a, &e.q, &e.u, Constraint::Both, nullptr));
         e.add(new AngleCons(&e.a, &e.b, &e.c, &e.v, nullptr));
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::Both, nullptr));
     },
     {"Distance Companion 1", "Distance Companion 2", "Distance CLinear ABC", "Distance CLinear CBA",
      "Distance ALinear ABC", "Distance A.xy", "Distance A.x", "Distance A.y", "Distance C"},
     [](Env& e, ConsRule* r) {
         // Both companions sit 5.5 from p and 5.5 from q.
         EXPECT_NEAR(std::hypot(editX(r), editY(r)), 5.5, 1e-9);
         EXPECT_NEAR(std::hypot(editX(r) - 8, editY(r)), 5.5, 1e-9);
     }},
    {"radial_of_coincident_points_stays_put", 2, true,
     [](Env& e) {
         // Coincident points give no direction to move along. The point must keep its place
         // instead of receiving a position from a division by zero. The length is constant, so no
         // rule for it appears.
         Env::place(e.a, 2, 2, 0, 0);
         Env::place(e.b, 2, 2, 1, 1);
         Env::place(e.u, 5, K);
         return e.add(new DistanceCons(&e.a, &e.b, &e.u, Constraint::Both, nullptr));
     },
     {"Distance A.xy", "Distance A.x", "Distance A.y"},
     [](Env& e, ConsRule* r) {
         EXPECT_DOUBLE_EQ(editX(r), 2.0);
         EXPECT_DOUBLE_EQ(editY(r), 2.0);
     }},

    // ---- angles ----
    {"angle_free_arm_A", 2, false,
     [](Env& e) {
         // The arm keeps its length, the root of 50, and turns to 90 degrees from C, which lies
         // along positive x; it ends on the y axis.
         Env::place(e.a, 5, 5, 0, 0);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.c, 10, 0, 1, 1);
         Env::place(e.u, 90, K);
         return e.add(new AngleCons(&e.a, &e.b, &e.c, &e.u, nullptr));
     },
     {"Angle Axy"},
     [](Env& e, ConsRule* r) {
         EXPECT_NEAR(editX(r), 0.0, 1e-9);
         EXPECT_NEAR(editY(r), std::sqrt(50.0), 1e-9);
     }},
    {"angle_free_arm_C", 2, false,
     [](Env& e) {
         // The mirror case: A is fixed on positive y, so C turns down onto positive x with its
         // length kept.
         Env::place(e.a, 0, 10, 1, 1);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.c, 5, 5, 0, 0);
         Env::place(e.u, 90, K);
         return e.add(new AngleCons(&e.a, &e.b, &e.c, &e.u, nullptr));
     },
     {"Angle Cxy"},
     [](Env& e, ConsRule* r) {
         EXPECT_NEAR(editX(r), std::sqrt(50.0), 1e-9);
         EXPECT_NEAR(editY(r), 0.0, 1e-9);
     }},
    {"angle_already_met", 2, false,
     [](Env& e) {
         // The arms are already at right angles, so there is nothing to propose even though A is
         // free.
         Env::place(e.a, 0, 3, 0, 0);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.c, 4, 0, 1, 1);
         Env::place(e.u, 90, K);
         return e.add(new AngleCons(&e.a, &e.b, &e.c, &e.u, nullptr));
     },
     {}},
    {"angle_vertex_two_ways", 2, true,
     [](Env& e) {
         // Two placements of the vertex share one name, so the expected list holds it twice. The
         // vertex starts 1 and 2 away from a along the axes.
         Env::place(e.a, 0, 3, 1, 1);
         Env::place(e.b, 1, 1, 0, 0);
         Env::place(e.c, 4, 0, 1, 1);
         Env::place(e.u, 90, K);
         return e.add(new AngleCons(&e.a, &e.b, &e.c, &e.u, nullptr));
     },
     {"Angle Bxy", "Angle Bxy"},
     [](Env& e, ConsRule* r) {
         // The first keeps the vertex's distance from a.
         EXPECT_NEAR(std::hypot(editX(r) - 0, editY(r) - 3), std::hypot(1.0, 2.0), 1e-9);
     }},
    {"angle_value_follows", 2, true,
     [](Env& e) {
         // One arm points along positive y and the other along the diagonal, so the free angle
         // value becomes 45.
         Env::place(e.a, 0, 3, 1, 1);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.c, 4, 4, 1, 1);
         Env::place(e.u, 90, 0);
         return e.add(new AngleCons(&e.a, &e.b, &e.c, &e.u, nullptr));
     },
     {"Angle D"}, [](Env& e, ConsRule* r) { EXPECT_NEAR(editX(r), 45.0, 1e-9); }},

    // ---- midpoints ----
    {"midpoint_follows_ends", 2, false,
     [](Env& e) {
         // The middle of (0, 0) and (10, 4) is (5, 2).
         Env::place(e.a, 9, 9, 0, 0);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.c, 10, 4, 1, 1);
         return e.add(new MidpointCons(&e.a, &e.b, &e.c, nullptr));
     },
     {"Midpoint Simple"},
     [](Env& e, ConsRule* r) {
         EXPECT_DOUBLE_EQ(editX(r), 5.0);
         EXPECT_DOUBLE_EQ(editY(r), 2.0);
     }},
    {"midpoint_end_follows_middle", 2, false,
     [](Env& e) {
         // The end with the lowest level gives way and is mirrored through the middle: 2 * 5 - 10
         // = 0 in x and 2 * 5 - 4 = 6 in y.
         Env::place(e.a, 5, 5, 2, 2);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.c, 10, 4, 2, 2);
         return e.add(new MidpointCons(&e.a, &e.b, &e.c, nullptr));
     },
     {"Midpoint Simple"},
     [](Env& e, ConsRule* r) {
         EXPECT_EQ(r->edits.at(0)->var, &e.b);
         EXPECT_DOUBLE_EQ(editY(r), 6.0);
     }},
    {"midpoint_centred_in_x", 1, true,
     [](Env& e) {
         // The middle is already right in x, as (0 + 10) / 2 = 5, so the rules only touch y:
         // either the ends shift or the middle drops.
         Env::place(e.a, 5, 3, 0, 0);
         Env::place(e.b, 0, 0, 0, 0);
         Env::place(e.c, 10, 0, 0, 0);
         return e.add(new MidpointCons(&e.a, &e.b, &e.c, nullptr));
     },
     {"Midpoint OK.x BC.y", "Midpoint OK.x A.y"}},
    {"midpoint_ends_move_with_it", 2, true,
     [](Env& e) {
         Env::place(e.a, 5, 0, 1, 1);
         Env::place(e.b, 0, 0, 0, 0);
         Env::place(e.c, 10, 0, 0, 0);
         // Changed after place, so the saved position is still (5, 0) and the middle counts as
         // moved by (2, 1). Both ends take the same shift: 0 becomes 2 and 10 becomes 12.
         e.a.x = 7;
         e.a.y = 1;
         return e.add(new MidpointCons(&e.a, &e.b, &e.c, nullptr));
     },
     {"Midpoint BC.x BC.y"},
     [](Env& e, ConsRule* r) {
         ASSERT_EQ(r->edits.count(), 2);
         EXPECT_DOUBLE_EQ(editX(r, 0), 2.0);
         EXPECT_DOUBLE_EQ(editY(r, 0), 1.0);
         EXPECT_DOUBLE_EQ(editX(r, 1), 12.0);
     }},
    {"midpoint_held_ends", 3, true,
     [](Env& e) {
         // The ends were set at level 2, after the middle at level 1, so only the middle is
         // offered.
         Env::place(e.a, 1, 1, 1, 1);
         Env::place(e.b, 0, 0, 2, 2);
         Env::place(e.c, 10, 10, 2, 2);
         return e.add(new MidpointCons(&e.a, &e.b, &e.c, nullptr));
     },
     {"Midpoint A.x A.y"}},
    {"midpoint_middle_or_older_end", 4, true,
     [](Env& e) {
         // C has the newest level and stays. The middle and B are both older, and x and y are
         // chosen separately, which makes 2 * 2 = 4 combinations. The first moves the middle to
         // (5, 5) in both coordinates.
         Env::place(e.a, 1, 1, 2, 2);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.c, 10, 10, 3, 3);
         return e.add(new MidpointCons(&e.a, &e.b, &e.c, nullptr));
     },
     {"Midpoint A.x A.y", "Midpoint B.x A.y", "Midpoint A.x B.y", "Midpoint B.x B.y"},
     [](Env& e, ConsRule* r) {
         EXPECT_DOUBLE_EQ(editX(r), 5.0);
         EXPECT_DOUBLE_EQ(editY(r), 5.0);
     }},

    // ---- spirals and sine waves ----
    {"spiral_snaps_point", 2, false,
     [](Env& e) {
         Env::place(e.a, 4.5, 0.2, 0, 0);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.u, 4, K);
         return e.add(new SpiralCons(&e.a, &e.b, &e.u, false, 0, nullptr));
     },
     {"Spiral Simple A"},
     [](Env& e, ConsRule* r) {
         double x, y;
         // The expected point comes from the spiral's own mapping, from position to angle and
         // back. The spiral is the only constraint added, so back() is the one under test.
         static_cast<SpiralCons*>(e.owned.back().get())->theta2Pos(
             static_cast<SpiralCons*>(e.owned.back().get())->pos2Theta(4.5, 0.2), &x, &y);
         EXPECT_DOUBLE_EQ(editX(r), x);
         EXPECT_DOUBLE_EQ(editY(r), y);
     }},
    {"spiral_point_follows_centre", 2, true,
     [](Env& e) {
         Env::place(e.a, 4, 0, 0, 0);
         Env::place(e.b, 0, 0, 1, 1);
         // The centre is moved by (3, -1) from its saved place, so the point follows by the same
         // amount, from (4, 0) to (7, -1), instead of being projected onto the curve.
         e.b.x = 3;
         e.b.y = -1;
         Env::place(e.u, 4, K);
         return e.add(new SpiralCons(&e.a, &e.b, &e.u, false, 0, nullptr));
     },
     {"Spiral MP"},
     [](Env& e, ConsRule* r) {
         EXPECT_DOUBLE_EQ(editX(r), 7.0);
         EXPECT_DOUBLE_EQ(editY(r), -1.0);
     }},
    {"spiral_point_moves_onto_curve", 2, true,
     [](Env& e) {
         // Here the centre has not moved since it was placed, so the rule brings the point to the
         // curve instead of shifting it along.
         Env::place(e.a, 4.5, 1, 1, 1);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.u, 4, K);
         return e.add(new SpiralCons(&e.a, &e.b, &e.u, false, 0, nullptr));
     },
     {"Spiral A"}},
    {"sine_has_no_propagation", 2, false,
     [](Env& e) {
         // Point a is free and off the wave, yet simpleSolve must return null for a sine; its
         // rules come from query, as the next two cases show.
         Env::place(e.a, 2, 5, 0, 0);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.u, 3, K);
         Env::place(e.v, 8, K);
         return e.add(new SineCons(&e.a, &e.b, &e.u, &e.v, false, 0, nullptr));
     },
     {}},
    {"sine_point_follows_origin", 2, true,
     [](Env& e) {
         Env::place(e.a, 2, 5, 0, 0);
         Env::place(e.b, 0, 0, 1, 1);
         // The origin moves 1 to the right of its saved place, and the point goes with it from 2
         // to 3.
         e.b.x = 1;
         Env::place(e.u, 3, K);
         Env::place(e.v, 8, K);
         return e.add(new SineCons(&e.a, &e.b, &e.u, &e.v, false, 0, nullptr));
     },
     {"Sine MP"}, [](Env& e, ConsRule* r) { EXPECT_DOUBLE_EQ(editX(r), 3.0); }},
    {"sine_point_moves_vertically", 2, true,
     [](Env& e) {
         // The point keeps its x and moves onto the wave. At x = 2, a quarter of 8, a sine wave of
         // height 3 is at its peak, hence y = 3.
         Env::place(e.a, 2, 5, 1, 1);
         Env::place(e.b, 0, 0, 1, 1);
         Env::place(e.u, 3, K);
         Env::place(e.v, 8, K);
         return e.add(new SineCons(&e.a, &e.b, &e.u, &e.v, true, 0, nullptr));
     },
     {"Sine A"},
     [](Env& e, ConsRule* r) {
         EXPECT_DOUBLE_EQ(editX(r), 2.0);
         EXPECT_DOUBLE_EQ(editY(r), 3.0);
     }},
};

// The table must be defined above this point, since ValuesIn reads it. Each case runs as a test of
// its own, so one failing figure does not hide the others.
INSTANTIATE_TEST_SUITE_P(Kinds, ConsRulesTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

class RuleTest : public Clean
{
};

TEST_F(RuleTest, NonFinitePositionsAreRefused)
{
    ConsPoint p(1, 2);
    ConsValue v(3);
    // A rule can exist without a constraint as long as it only collects edits.
    ConsRule* r = ConsRule::alloc(nullptr, "probe");
    // One bad coordinate is enough to refuse the whole edit, even when the other is finite.
    r->set(&p, std::nan(""), 0);
    r->set(&p, 0, INFINITY);
    r->set(&v, -INFINITY);
    EXPECT_FALSE(r->hasEdits());
    // An edit asked for another axis covers both.
    r->setx(&p, 5);
    r->sety(&p, 6);
    // setx and sety on the same point must merge into one edit that keeps both numbers, not leave
    // two edits for one variable.
    ASSERT_EQ(r->edits.count(), 1);
    EXPECT_EQ(r->edits.at(0)->axis, ConsRule::Both);
    EXPECT_EQ(double(r->edits.at(0)->x), 5.0);
    EXPECT_EQ(double(r->edits.at(0)->y), 6.0);
    r->free();
}

TEST_F(RuleTest, EvaluationCountsFixedAndBrokenConstraints)
{
    ConsPoint a(0, 0), b(3, 0), c(3, 4);
    a.setSticky(true);
    ConsValue three(3, true), five(5, true);
    DistanceCons ab(&a, &b, &three, Constraint::X, nullptr);
    DistanceCons ac(&a, &c, &five, Constraint::Both, nullptr);
    ab.active = ac.active = true;
    c.x = 6; // ac is broken: |ac| = sqrt(52)
    ConsRule* r = ConsRule::alloc(&ac, "probe");
    // From (3, 0) to (6, 4) is exactly 5, so ac is met. The same move makes the x distance to b
    // zero where 3 is required, so ab breaks.
    r->set(&a, 3, 0); // fixes ac, breaks ab
    r->end();
    EXPECT_TRUE(r->ended);
    EXPECT_EQ(r->fixedCount, 1);
    EXPECT_EQ(r->brokenCount, 1);
    // The new error of 3 on ab, less the old error of about 2.21 on ac, gives about 0.79.
    EXPECT_NEAR(double(r->errorChange), 3.0 - (std::sqrt(52.0) - 5), 1e-9);
    EXPECT_NEAR(double(r->moveChange), 3.0, 1e-9);
    EXPECT_EQ(double(a.x), 0.0); // evaluation leaves the variables alone
    ConsRule* worse = ConsRule::alloc(&ac, "probe");
    // At x = 100 the point is far from both required distances, so this rule repairs nothing and
    // moves much further.
    worse->set(&a, 100, 0);
    worse->end();
    // A positive result marks the better rule; swapping the two flips the sign, and a rule ties
    // with itself.
    EXPECT_EQ(r->compareTo(worse), 1);
    EXPECT_EQ(worse->compareTo(r), -1);
    EXPECT_EQ(r->compareTo(r), 0);
    r->free();
    worse->free();
}

TEST_F(RuleTest, ApplyAndUnapplyRestoreLevels)
{
    ConsPoint p(1, 2);
    p.levelX = 0;
    // Level 5 lies above the solver's step of 3, so y is out of reach for the rule while x is
    // free.
    p.levelY = 5;
    Solver s;
    s.step = 3;
    ConsRule* r = ConsRule::alloc(nullptr, "probe");
    r->set(&p, 7, 8);
    r->apply(&s);
    EXPECT_EQ(double(p.x), 7.0);
    EXPECT_EQ(double(p.y), 2.0); // a level above the step holds
    // An applied coordinate takes the step as its level, which marks when it was set.
    EXPECT_EQ(p.levelX, 3);
    r->unapply(&s);
    EXPECT_EQ(double(p.x), 1.0);
    // The earlier level must come back along with the position, or x would still look settled at
    // step 3 when the next rule is tried.
    EXPECT_EQ(p.levelX, 0);
    EXPECT_EQ(p.levelY, 5);
    r->free();
}

} // namespace
