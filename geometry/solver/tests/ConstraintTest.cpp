#include "SolverTestUtil.h"
#include "tests/common/TestUtil.h"

using namespace solvertest;
using testutil::hex;
using testutil::toHex;

namespace {

class ConstraintTest : public Clean
{
};

TEST_F(ConstraintTest, ErrorMeasures)
{
    ConsPoint a(0, 0), b(3, 4), c(4, 0), o(0, 0);
    ConsValue five(5), three(3), ninety(90), amp(2), wave(8), growth(4);
    DistanceCons both(&a, &b, &five, Constraint::Both, nullptr);
    DistanceCons xd(&a, &b, &five, Constraint::X, nullptr);
    DistanceCons yd(&a, &b, &three, Constraint::Y, nullptr);
    AngleCons right(&b, &a, &c, &ninety, nullptr); // actual angle 53.13
    MidpointCons mid(&a, &b, &c, nullptr);
    SineCons sine(&b, &o, &amp, &wave, false, 0, nullptr);
    SpiralCons spiral(&c, &o, &growth, false, 0, nullptr);

    const double angleErr = (90 - std::atan2(4.0, 3.0) * 180 / M_PI) * M_PI / 180;
    const double meanArm = (5.0 + 4.0) / 2;
    struct Case
    {
        const char* name;
        const Constraint* c;
        double expected;
    } cases[] = {
        {"Euclidean distance met", &both, 0.0},
        {"x distance C - (xB - xA)", &xd, 2.0},
        {"y distance C - (yB - yA)", &yd, -1.0},
        {"angle as a chord", &right, meanArm * std::sin(angleErr) / std::sin((M_PI - angleErr) / 2)},
        {"midpoint distance", &mid, std::hypot(3.5, 2.0)},
        {"sine: vertical distance to the wave", &sine, std::fabs(4 - (-2 * std::sin(2 * M_PI * 3 / 8)))},
        {"spiral: on the first turn", &spiral, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_NEAR(double(k.c->error()), k.expected, 1e-9);
    }
    EXPECT_NEAR(double(AngleCons::angle(&b, &a, &c)), std::atan2(4.0, 3.0) * 180 / M_PI, 1e-9);
    EXPECT_NEAR(double(AngleCons::angle(&c, &a, &b)), 360 - std::atan2(4.0, 3.0) * 180 / M_PI, 1e-9);
}

TEST_F(ConstraintTest, MetMeansWithinTwiceTheTolerance)
{
    ConsPoint a(0, 0), b(10, 0);
    ConsValue v(10.015);
    DistanceCons d(&a, &b, &v, Constraint::X, nullptr);
    EXPECT_TRUE(d.met());
    v.value = 10.025;
    EXPECT_FALSE(d.met());
}

// errorMet's plain comparison says what the tolerant comparison of lengths
// says, right at its edges too.
TEST_F(ConstraintTest, ErrorMetIsTheTolerantComparison)
{
    for (double edge : {0.0, double(tiny), 2 * double(tiny), 0.04})
        for (double step : {0.0, 1e-18, 1e-17, 1e-16, 1e-15, 1e-12, 1e-6})
            for (double x : {std::nextafter(edge + step, -1.0), edge + step, std::nextafter(edge + step, 1.0),
                             std::nextafter(edge - step, -1.0), edge - step, std::nextafter(edge - step, 1.0)})
                for (double sign : {1.0, -1.0})
                    EXPECT_EQ(errorMet(sign * x), Dim(std::fabs(sign * x)) <= tiny) << x;
    EXPECT_FALSE(errorMet(std::nan("")));
    EXPECT_FALSE(errorMet(INFINITY));
}

// met() decides most cases without the exact error; wherever it does, the
// answer must be errorMet(error())'s, above all right at the tolerance.
TEST_F(ConstraintTest, MetAgreesWithTheErrorAtTheTolerance)
{
    uint64_t state = 12345;
    auto uniform = [&](double lo, double hi) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * double(state >> 11) / double(1ull << 53);
    };
    auto pick = [&](std::initializer_list<double> list) { return *(list.begin() + int(uniform(0, double(list.size())))); };
    // Offsets from the exact error that straddle twice the tolerance
    // closely, and some plain ones.
    auto nearLimit = [&]() {
        const double limit = 0.02;
        const double d = pick({0.0, 1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 0.01, 0.5});
        return pick({1.0, -1.0}) * (limit + pick({1.0, -1.0}) * d * uniform(0, 1));
    };
    ConsPoint a, b, c;
    ConsValue v;
    DistanceCons dist(&a, &b, &v, Constraint::Both, nullptr);
    AngleCons ang(&a, &b, &c, &v, nullptr);
    MidpointCons mid(&a, &b, &c, nullptr);
    int mismatches = 0;
    auto check = [&](const Constraint& k) {
        if (k.met() != errorMet(k.error()) && ++mismatches <= 5)
            ADD_FAILURE() << "a " << double(a.x) << "," << double(a.y) << " b " << double(b.x) << "," << double(b.y) << " c "
                          << double(c.x) << "," << double(c.y) << " value " << double(v.value) << ": met "
                          << k.met() << ", error " << double(k.error());
    };
    for (int i = 0; i < 200000; ++i) {
        const double scale = pick({1e-3, 1.0, 1e3, 1e6});
        b.x = uniform(-1, 1) * scale;
        b.y = uniform(-1, 1) * scale;
        // Arms of all sizes, and arms around the mean length at which the
        // chord of twice the tolerance spans twice the tolerance in degrees
        // (both about that long, or one much longer), around the length
        // below which an arm tells nothing, and around the lengths at which
        // the chord limit passes a quarter and a near half turn.
        const double crossOver = 0.01 / std::sin(0.01 * M_PI / 180);
        double arm1 = pick({0.0, 1e-7, 1e-6, 1e-3, 0.0099, 0.0101, 0.0105, 0.011, 0.0141, 1.0, 100.0, 1e5}) *
                      uniform(0.5, 1.5);
        double arm2 = pick({1e-3, 0.0101, 0.0141, 1.0, 100.0, 1e5}) * uniform(0.5, 1.5);
        if (uniform(0, 1) < 0.2) {
            arm1 = crossOver * (1 + pick({0.0, 1e-12, 1e-9, 1e-6, 1e-3}) * uniform(-1, 1));
            arm2 = pick({arm1, crossOver * (1 + 1e-9 * uniform(-1, 1)), 0.5, 200.0});
        }
        const double t1 = uniform(-M_PI, M_PI);
        const double t2 = uniform(-M_PI, M_PI);
        a.x = double(b.x) + arm1 * std::cos(t1);
        a.y = double(b.y) + arm1 * std::sin(t1);
        c.x = double(b.x) + arm2 * std::cos(t2);
        c.y = double(b.y) + arm2 * std::sin(t2);

        // A length off by about twice the tolerance.
        v.value = double(std::hypot(double(b.x) - double(a.x), double(b.y) - double(a.y))) + nearLimit();
        check(dist);

        // An angle off by about the tolerance in degrees, or by as much as
        // spans a chord of twice the tolerance, or by about a half turn, or
        // a value near or past a full turn.
        const double exact = AngleCons::angle(&a, &b, &c);
        const double meanArm = (std::hypot(double(a.x) - double(b.x), double(a.y) - double(b.y)) +
                                std::hypot(double(c.x) - double(b.x), double(c.y) - double(b.y))) / 2;
        const double chordAngle = meanArm > 0.01 ? 2 * std::asin(std::min(1.0, 0.01 / meanArm)) * 180 / M_PI : 180;
        switch (int(uniform(0, 6))) {
        case 0: v.value = exact + nearLimit(); break;
        case 1: v.value = exact + pick({1.0, -1.0}) * chordAngle * (1 + pick({0.0, 1e-13, 1e-10, 1e-7, 1e-3}) * uniform(-1, 1)); break;
        case 2: v.value = exact + pick({180.0, -180.0}) + pick({0.0, 1e-12, 1e-6, 1e-2}) * uniform(-1, 1); break;
        case 3: v.value = pick({0.0, 0.5, 1.0, 359.0, 359.5, 360.0, 370.0, -10.0}) + nearLimit(); break;
        case 4: v.value = exact + pick({90.0, -90.0}) + pick({0.0, 1e-12, 1e-6, 1e-2}) * uniform(-1, 1); break;
        default: v.value = uniform(-10, 370); break;
        }
        check(ang);

        // A midpoint off by about twice the tolerance.
        const double off = std::fabs(nearLimit());
        const double t3 = uniform(-M_PI, M_PI);
        const ConsPoint keep = a;
        a.x = (double(b.x) + double(c.x)) / 2 + off * std::cos(t3);
        a.y = (double(b.y) + double(c.y)) / 2 + off * std::sin(t3);
        check(mid);
        a.x = keep.x;
        a.y = keep.y;
    }
    // Points on top of each other and values that are not numbers.
    a.x = a.y = b.x = b.y = c.x = c.y = 5;
    for (double value : {0.0, 0.015, 0.025, 90.0, std::nan("")}) {
        v.value = value;
        check(dist);
        check(ang);
        check(mid);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ConstraintTest, SpiralCurve)
{
    ConsPoint a(0, 0), centre(0, 0);
    ConsValue growth(4);
    SpiralCons s(&a, &centre, &growth, false, 0, nullptr);
    EXPECT_EQ(s.pos2Theta(0, 0), 0.0);
    SpiralCons started(&a, &centre, &growth, false, 1.0, nullptr);
    EXPECT_NEAR(started.pos2Theta(0, 0), 2 * M_PI - 1.0, 1e-12);
    // A point one and a quarter turns out lies on the curve.
    double x, y;
    s.theta2Pos(2.5 * M_PI, &x, &y);
    EXPECT_NEAR(s.pos2Theta(x, y), 2.5 * M_PI, 1e-9);
    a.x = x;
    a.y = y;
    EXPECT_NEAR(double(s.error()), 0.0, 1e-9);
}

TEST_F(ConstraintTest, CreationActivationAndUndo)
{
    ConsPoint a(0, 0), b(3, 0);
    ConsValue len(7, true);
    Undo undo(5);
    undo.checkPoint(QStringLiteral("add"));
    auto* d = new DistanceCons(&a, &b, &len, Constraint::X, &undo);
    EXPECT_FALSE(d->active);
    EXPECT_GE(a.constraints.lookup(d), 0);
    EXPECT_TRUE(Constraint::constraints().contains(d));
    EXPECT_EQ(undo.eventAt(undo.eventCount() - 1)->code, 850);

    // Activation without solving accepts the unmet state.
    EXPECT_TRUE(d->activate(SolveNone, &undo));
    EXPECT_EQ(double(b.x), 3.0);
    EXPECT_EQ(undo.eventAt(undo.eventCount() - 1)->code, 851);
    d->deactivate(&undo);
    EXPECT_FALSE(d->active);
    EXPECT_EQ(undo.eventAt(undo.eventCount() - 1)->code, 852);

    // Activation with solving moves the free point and records the move.
    EXPECT_TRUE(d->activate(SolveFull, &undo));
    EXPECT_NEAR(double(b.x) - double(a.x), 7.0, 1e-9);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(double(a.x), 0.0);
    EXPECT_EQ(double(b.x), 3.0);
    EXPECT_FALSE(d->active);

    // Removing with undo keeps the object until the removal is final.
    ASSERT_TRUE(undo.redo());
    undo.checkPoint(QStringLiteral("remove"));
    d->remove(&undo);
    EXPECT_FALSE(Constraint::constraints().contains(d));
    EXPECT_LT(a.constraints.lookup(d), 0);
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(Constraint::constraints().contains(d));
    EXPECT_GE(a.constraints.lookup(d), 0);
    EXPECT_GE(len.constraints.lookup(d), 0);
    ASSERT_TRUE(undo.redo());
    EXPECT_FALSE(Constraint::constraints().contains(d));
    undo.clear(); // the removal becomes permanent: the constraint is deleted
    EXPECT_EQ(a.constraints.count(), 0);
}

TEST_F(ConstraintTest, UndoneCreationIsDeletedWhenForgotten)
{
    ConsPoint a(0, 0), b(3, 0);
    ConsValue len(3, true);
    Undo undo(5);
    undo.checkPoint(QStringLiteral("add"));
    auto* d = new DistanceCons(&a, &b, &len, Constraint::Both, &undo);
    // Undone, the creation leaves no trace in any list; redone, the
    // constraint is back where it was made.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(Constraint::constraints().size(), 0);
    EXPECT_EQ(a.constraints.count(), 0);
    EXPECT_EQ(len.constraints.count(), 0);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(Constraint::constraints(), QList<Constraint*>{d});
    EXPECT_GE(b.constraints.lookup(d), 0);
    ASSERT_TRUE(undo.undo());
    undo.clearUndone();
    EXPECT_EQ(Constraint::constraints().size(), 0);
    EXPECT_EQ(a.constraints.count(), 0);
}

TEST_F(ConstraintTest, AGlobalValueMadeInAStepLeavesTheListWithIt)
{
    ConsPoint a(0, 0), b(3, 0);
    Undo undo(5);
    const qsizetype before = ConsVar::globals().size();
    undo.checkPoint(QStringLiteral("add"));
    ConsValue* len = ConsValue::global(Dim(5.0), true, &undo);
    auto* d = new DistanceCons(&a, &b, len, Constraint::Both, &undo);
    ASSERT_TRUE(d->activate(SolveFull, &undo));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(ConsVar::globals().size(), before);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(ConsVar::globals().size(), before + 1);
    EXPECT_TRUE(ConsVar::globals().contains(len));
    EXPECT_NEAR(double(b.x) - double(a.x), 5.0, 1e-9);
    // Forgotten while undone: the constraint and its value are deleted.
    ASSERT_TRUE(undo.undo());
    undo.clearUndone();
    EXPECT_EQ(ConsVar::globals().size(), before);
    EXPECT_EQ(a.constraints.count(), 0);
}

TEST_F(ConstraintTest, ASolveRecordsMovesWithinTheToleranceToo)
{
    // A midpoint 0.003 off the middle of its ends counts as met, but a
    // solve through its ends puts it exactly in the middle: a change all
    // the same, which undo takes back exactly.
    ConsPoint b(0, 0), c(10, 0), m(5.003, 0), fixed(0, 0, true);
    ConsValue zero(0, true);
    MidpointCons mid(&m, &b, &c, nullptr);
    ASSERT_TRUE(mid.activate(SolveNone, nullptr));
    Undo undo(5);
    undo.checkPoint(QStringLiteral("tie"));
    auto* tie = new DistanceCons(&b, &fixed, &zero, Constraint::Both, &undo);
    ASSERT_TRUE(tie->activate(SolveFull, &undo));
    ASSERT_EQ(double(m.x), 5.0);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(double(m.x), 5.003);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(double(m.x), 5.0);
    undo.clear();
}

TEST_F(ConstraintTest, UnsatisfiableActivationChangesNothing)
{
    ConsPoint a(0, 0, true), b(10, 0, true);
    ConsValue len(3, true);
    Undo undo(5);
    undo.checkPoint(QStringLiteral("add"));
    const int events = undo.eventCount();
    DistanceCons d(&a, &b, &len, Constraint::Both, nullptr);
    EXPECT_FALSE(d.activate(SolveFull, &undo));
    EXPECT_FALSE(d.active);
    EXPECT_EQ(undo.eventCount(), events);
    EXPECT_EQ(double(b.x), 10.0);
}

TEST_F(ConstraintTest, Descriptions)
{
    ConsPoint a(128, 256), b(0, 0, true);
    ConsValue len(64), deg(45, true);
    a.levelX = 3;
    a.levelY = 4;
    DistanceCons d(&a, &b, &len, Constraint::Y, nullptr);
    AngleCons g(&a, &b, &a, &deg, nullptr);
    EXPECT_STREQ(d.desc(), "YAxs A3/1.00:4/2.00 B0.00:0.00 C0/0.50");
    EXPECT_STREQ(g.desc(), "Angl A3/1.00:4/2.00 B0.00:0.00 C3/1.00:4/2.00 D45.00");
}

// ---- records ----

TEST_F(ConstraintTest, ListRecordFixture)
{
    ConsPoint* a = ConsPoint::global(0, 0, false);
    ConsPoint* b = ConsPoint::global(3, 0, false);
    ConsValue* c = ConsValue::global(3, true);
    auto* d = new DistanceCons(a, b, c, Constraint::X, nullptr);
    ASSERT_TRUE(d->activate(SolveFull, nullptr));
    new DistanceCons(a, b, c, Constraint::Both, nullptr); // inactive: not saved

    bool ok = false;
    const QByteArray bytes = write([](Fio* f) { return Constraint::saveAll(f, false); }, &ok);
    ASSERT_TRUE(ok);
    const QByteArray expected = hex("4A88 0001 00000000 00000001"
                                    "3038 0001 00000001 00 00000000 00000003"
                                    "22E4 0001 00000002 01 00000000 7FFF 0001 30 7FFF 0001 30"
                                    "22E4 0001 00000003 01 00000000 7FFF 0001 33 7FFF 0001 30"
                                    "22E4 0001 00000004 00 00000001 FFFF 7FFF 0001 33"
                                    "01");
    EXPECT_EQ(toHex(bytes), toHex(expected));
}

TEST_F(ConstraintTest, CurveRecordTails)
{
    // Points on curves end their record with the reversed flag and the
    // curve's angle as a real.
    const char* points = "22E4 0001 00000001 01 00000000 7FFF 0001 30 7FFF 0001 30"
                         "22E4 0001 00000002 01 00000000 7FFF 0001 31 7FFF 0001 32";
    ConsPoint a(0, 0), b(1, 2);
    ConsValue three(3), forty(40);
    struct Case
    {
        Constraint::ConsType kind;
        CurveCons* made;
        QByteArray expected;
        bool reversed;
        double angle;
    };
    const Case cases[] = {
        {Constraint::Sine, new SineCons(&a, &b, &three, &forty, true, 0.25, nullptr),
         hex("3038 0001 00000000 04 00000000 00000004") + hex(points) +
             hex("22E4 0001 00000003 00 00000000 FFFF 7FFF 0001 33"
                 "22E4 0001 00000004 00 00000000 FFFF 7FFF 0002 3430"
                 "01 0004 302E3235"),
         true, 0.25},
        {Constraint::Spiral, new SpiralCons(&a, &b, &three, false, 1.5, nullptr),
         hex("3038 0001 00000000 03 00000000 00000003") + hex(points) +
             hex("22E4 0001 00000003 00 00000000 FFFF 7FFF 0001 33"
                 "00 0003 312E35"),
         false, 1.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.kind));
        const QByteArray bytes = write([&](Fio* f) { return k.made->save(f); });
        EXPECT_EQ(toHex(bytes), toHex(k.expected));

        QBuffer buf(const_cast<QByteArray*>(&bytes));
        Fio f(&buf, Fio::Read);
        Constraint* back = Constraint::load(&f);
        ASSERT_NE(back, nullptr) << f.errorText().toStdString();
        ASSERT_EQ(back->kind, k.kind);
        EXPECT_EQ(static_cast<CurveCons*>(back)->reversed, k.reversed);
        EXPECT_EQ(k.kind == Constraint::Sine ? static_cast<SineCons*>(back)->phase
                                             : static_cast<SpiralCons*>(back)->startAngle,
                  k.angle);
        EXPECT_EQ(toHex(write([&](Fio* g) { return back->save(g); })), toHex(bytes));
        back->remove(nullptr);
    }
}

TEST_F(ConstraintTest, ListRecordRoundTripIsByteIdentical)
{
    ConsPoint* p[6];
    const double xy[6][2] = {{0, 0}, {30, 0}, {30, 40}, {15, 20}, {60, -10}, {0, 0}};
    for (int i = 0; i < 6; ++i)
        p[i] = ConsPoint::global(xy[i][0], xy[i][1], i == 0);
    ConsValue* len = ConsValue::global(QStringLiteral("len"), 30, false);
    ConsValue* ang = ConsValue::global(90, true);
    ConsValue* amp = ConsValue::global(10, false);
    ConsValue* wave = ConsValue::global(40, false);
    ConsValue* growth = ConsValue::global(12.5, true);
    auto* spiral = new SpiralCons(p[5], p[1], growth, true, 0, nullptr);
    QList<Constraint*> made = {
        new DistanceCons(p[0], p[1], len, Constraint::X, nullptr),
        new AngleCons(p[0], p[1], p[2], ang, nullptr),
        new MidpointCons(p[3], p[0], p[2], nullptr),
        new DistanceCons(p[4], p[4], ConsValue::zero(), Constraint::Both, nullptr),
        new SineCons(p[4], p[1], amp, wave, true, 0.25, nullptr),
        spiral,
    };
    // Every constraint is met, so that loading (which solves) moves nothing.
    double sx, sy;
    spiral->theta2Pos(2.5 * M_PI, &sx, &sy);
    p[5]->x = sx;
    p[5]->y = sy;
    for (Constraint* c : made) {
        ASSERT_TRUE(c->met()) << c->desc();
        c->activate(SolveNone, nullptr);
    }

    const QByteArray first = write([](Fio* f) { return Constraint::saveAll(f, false); });
    Constraint::clearAll();
    {
        QBuffer buf(const_cast<QByteArray*>(&first));
        Fio f(&buf, Fio::Read);
        ASSERT_TRUE(Constraint::loadAll(&f)) << f.errorText().toStdString();
    }
    ASSERT_EQ(Constraint::constraints().size(), 6);
    const QByteArray second = write([](Fio* f) { return Constraint::saveAll(f, false); });
    EXPECT_EQ(toHex(second), toHex(first));

    auto* sine = static_cast<SineCons*>(Constraint::constraints().at(5));
    EXPECT_EQ(sine->kind, Constraint::Sine);
    EXPECT_TRUE(sine->reversed);
    EXPECT_EQ(sine->phase, 0.25);
    EXPECT_EQ(Constraint::constraints().at(4)->vars[2], ConsValue::zero());
}

TEST_F(ConstraintTest, AListWrittenAgainInTheSameStreamNamesItsConstraintsByTag)
{
    // A board nested in another board's record writes its constraints, and
    // the outer board's list names them again: each is its head and tag.
    ConsPoint* p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = ConsPoint::global(10 * i, 0, false);
    ConsValue* ten = ConsValue::global(10, false);
    for (int i = 0; i < 2; ++i)
        (new DistanceCons(p[i], p[i + 1], ten, Constraint::X, nullptr))->activate(SolveNone, nullptr);
    bool ok = true;
    const QByteArray bytes = write([](Fio* f) { return Constraint::saveAll(f, false) && Constraint::saveAll(f, false); }, &ok);
    ASSERT_TRUE(ok);
    // Count 2, then the two constraints' heads (3038, version 1), each with
    // its tag.
    const QByteArray tail = bytes.right(20);
    EXPECT_EQ(toHex(tail.left(8)), toHex(hex("00000002 3038 0001")));
    EXPECT_EQ(toHex(tail.mid(12, 4)), toHex(hex("3038 0001")));
    Constraint::clearAll();
    QBuffer buf(const_cast<QByteArray*>(&bytes));
    Fio f(&buf, Fio::Read);
    ASSERT_TRUE(Constraint::loadAll(&f)) << f.errorText().toStdString();
    ASSERT_TRUE(Constraint::loadAll(&f)) << f.errorText().toStdString();
    EXPECT_EQ(Constraint::constraints().size(), 2);
    EXPECT_EQ(f.remaining(), 0);
}

TEST_F(ConstraintTest, OnlyWrittenPointsAreSaved)
{
    ConsPoint* a = ConsPoint::global(0, 0, false);
    ConsPoint* b = ConsPoint::global(5, 0, false);
    ConsPoint* elsewhere = ConsPoint::global(9, 9, false);
    ConsValue* v = ConsValue::global(5, true);
    (new DistanceCons(a, b, v, Constraint::X, nullptr))->activate(SolveNone, nullptr);
    (new DistanceCons(a, elsewhere, v, Constraint::Both, nullptr))->activate(SolveNone, nullptr);
    const QByteArray bytes = write([&](Fio* f) {
        return a->save(f) && b->save(f) && Constraint::saveAll(f, true);
    });
    // The list holds one constraint: the one whose points were both written.
    const int listAt = bytes.indexOf(hex("4A88 0001"));
    ASSERT_GE(listAt, 0);
    EXPECT_EQ(toHex(bytes.mid(listAt + 8, 4)), toHex(hex("00000001")));
}

TEST_F(ConstraintTest, BadRecordsLeaveNothingBehind)
{
    const char* point0 = "22E4 0001 00000002 01 00000000 7FFF 0001 30 7FFF 0001 30";
    const char* point1 = "22E4 0001 00000003 01 00000000 7FFF 0001 30 7FFF 0001 30";
    const char* value = "22E4 0001 00000004 00 00000001 FFFF 7FFF 0001 33";
    struct Case
    {
        const char* name;
        QByteArray body;
        const char* error;
    } cases[] = {
        {"axis 3", hex("3038 0001 00000001 00 00000000 00000003") + hex(point0) + hex(point1) + hex(value) + hex("03"),
         "Corrupted or not a recognized format."},
        {"kind 5", hex("3038 0001 00000001 05 00000000 00000003"), "internal error: bad constraint type"},
        {"negative count", hex("3038 0001 00000001 00 00000000 FFFFFFFF"), "Corrupted or not a recognized format."},
        {"count unfit for the kind", hex("3038 0001 00000001 00 00000000 00000002") + hex(point0) + hex(point1),
         "Corrupted or not a recognized format."},
        {"value where a point belongs", hex("3038 0001 00000001 00 00000000 00000003") + hex(point0) +
                                            hex("22E4 0001 00000003 00 00000001 FFFF 7FFF 0001 33") + hex(value) + hex("00"),
         "Corrupted or not a recognized format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Constraint::clearAll();
        const QByteArray bytes = hex("4A88 0001 00000000 00000001") + c.body;
        QBuffer buf(const_cast<QByteArray*>(&bytes));
        Fio f(&buf, Fio::Read);
        EXPECT_FALSE(Constraint::loadAll(&f));
        EXPECT_EQ(f.errorText(), QString::fromLatin1(c.error));
        EXPECT_EQ(Constraint::constraints().size(), 0);
    }
}

// Loading takes a constraint its points already meet as it stands: a
// midpoint a hair off the exact middle (as stored reals leave it) and a
// point on its sine wave stay where they were read, so that saving again
// gives the same bytes. An unmet one is not solved either: it stays as
// read, unapplied, and the stream's notices name it.
TEST_F(ConstraintTest, LoadingMovesNoPoint)
{
    ConsPoint* a = ConsPoint::global(0, 0, true);
    ConsPoint* b = ConsPoint::global(10, 4, true);
    ConsPoint* mid = ConsPoint::global(5.0000000007, 2.0000000003, false);
    ConsPoint* far = ConsPoint::global(7, 9, false);
    ConsPoint* c = ConsPoint::global(30, 0, true);
    (new MidpointCons(mid, a, b, nullptr))->activate(SolveNone, nullptr);
    (new DistanceCons(c, far, ConsValue::global(5, true), Constraint::Both, nullptr))->activate(SolveNone, nullptr);
    ASSERT_TRUE(Constraint::constraints().at(0)->met());
    ASSERT_FALSE(Constraint::constraints().at(1)->met());
    const QByteArray bytes = write([&](Fio* f) {
        return mid->save(f) && far->save(f) && a->save(f) && b->save(f) && c->save(f) && Constraint::saveAll(f, true);
    });
    Constraint::clearAll();
    QByteArray in = bytes;
    QBuffer buf(&in);
    Fio f(&buf, Fio::Read);
    ConsPoint* lmid = ConsPoint::load(&f, nullptr);
    ConsPoint* lfar = ConsPoint::load(&f, nullptr);
    ASSERT_TRUE(lmid && lfar);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ConsPoint::load(&f, nullptr));
    const double mx = double(lmid->x), my = double(lmid->y);
    ASSERT_TRUE(Constraint::loadAll(&f)) << qPrintable(f.errorText());
    ASSERT_EQ(Constraint::constraints().size(), 2);
    EXPECT_EQ(double(lmid->x), mx);
    EXPECT_EQ(double(lmid->y), my);
    EXPECT_EQ(double(lfar->x), 7.0);
    EXPECT_EQ(double(lfar->y), 9.0);
    EXPECT_TRUE(Constraint::constraints().at(0)->active);
    EXPECT_FALSE(Constraint::constraints().at(1)->active);
    EXPECT_TRUE(Constraint::constraints().at(1)->heldFromLoad);
    ASSERT_EQ(f.notices().size(), 1);
    EXPECT_EQ(f.notices()[0].title, QStringLiteral("Constraints Not Applied"));
    // Named by its kind and its first point, in inches (30 / 128).
    EXPECT_TRUE(f.notices()[0].text.endsWith(QStringLiteral(":\nDistance from (0.23, 0.00)")))
        << qPrintable(f.notices()[0].text);
}

// A list holding constraints its points do not meet (one the solver cannot
// satisfy beside another, one it could satisfy by moving a point) reads as
// many constraints as were written and writes them all back: load and save
// give the same bytes, cycle after cycle, and no stored value moves.
TEST_F(ConstraintTest, AListNotMetComesBackAsItWasSaved)
{
    ConsPoint* o = ConsPoint::global(0, 0, true);
    ConsPoint* p = ConsPoint::global(10, 0, false);
    ConsPoint* q = ConsPoint::global(10, 20, false);
    ConsPoint* m = ConsPoint::global(5, 0, false);
    ConsPoint* loose = ConsPoint::global(3, 3, false);
    QList<Constraint*> made = {
        new DistanceCons(o, p, ConsValue::global(10, true), Constraint::X, nullptr),
        new DistanceCons(p, q, ConsValue::global(20, true), Constraint::Y, nullptr),
        new DistanceCons(o, p, ConsValue::global(15, true), Constraint::X, nullptr), // against the first
        new MidpointCons(m, o, p, nullptr),
        new DistanceCons(o, loose, ConsValue::global(40, true), Constraint::Both, nullptr), // a move meets it
    };
    for (Constraint* c : made)
        c->activate(SolveNone, nullptr);
    ASSERT_FALSE(made[2]->met());
    ASSERT_FALSE(made[4]->met());
    auto save = [&] {
        return write([&](Fio* f) {
            for (ConsPoint* v : {o, p, q, m, loose})
                if (!v->save(f))
                    return false;
            return Constraint::saveAll(f, true);
        });
    };
    const QByteArray first = save();
    // The list's count, after its head and the zero value's tag: all five.
    const qsizetype listAt = first.indexOf(hex("4A88 0001"));
    ASSERT_GE(listAt, 0);
    EXPECT_EQ(toHex(first.mid(listAt + 8, 4)), toHex(hex("00000005")));

    QByteArray bytes = first;
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        Constraint::clearAll();
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Read);
        ConsPoint* read[5];
        for (ConsPoint*& v : read) {
            v = ConsPoint::load(&f, nullptr);
            ASSERT_TRUE(v) << qPrintable(f.errorText());
        }
        o = read[0], p = read[1], q = read[2], m = read[3], loose = read[4];
        ASSERT_TRUE(Constraint::loadAll(&f)) << qPrintable(f.errorText());
        ASSERT_EQ(Constraint::constraints().size(), 5);
        QList<bool> active;
        for (Constraint* c : Constraint::constraints())
            active.append(c->active);
        EXPECT_EQ(active, QList<bool>({true, true, false, true, false}));
        EXPECT_EQ(double(p->x), 10.0);
        EXPECT_EQ(double(loose->x), 3.0);
        EXPECT_EQ(double(loose->y), 3.0);
        ASSERT_EQ(f.notices().size(), 1);
        EXPECT_TRUE(f.notices()[0].text.endsWith(QStringLiteral("Horizontal distance from (0.00, 0.00)\n"
                                                                "Distance from (0.00, 0.00)")))
            << qPrintable(f.notices()[0].text);
        bytes = save();
        EXPECT_EQ(toHex(bytes), toHex(first));
    }
}

// An edit that takes a constraint held from loading out of play drops it
// from the next save, as it does an applied one.
TEST_F(ConstraintTest, AHeldConstraintDeactivatedIsNotSaved)
{
    ConsPoint* a = ConsPoint::global(0, 0, true);
    ConsPoint* b = ConsPoint::global(10, 0, false);
    auto* d = new DistanceCons(a, b, ConsValue::global(15, true), Constraint::X, nullptr);
    d->heldFromLoad = true;
    const QByteArray held = write([](Fio* f) { return Constraint::saveAll(f, false); });
    EXPECT_EQ(toHex(held.mid(8, 4)), toHex(hex("00000001")));
    ASSERT_TRUE(d->activate(SolveFull, nullptr));
    d->deactivate(nullptr);
    const QByteArray dropped = write([](Fio* f) { return Constraint::saveAll(f, false); });
    EXPECT_EQ(toHex(dropped), toHex(hex("4A88 0001 00000000 00000000")));
}

// A list that fails part way changes nothing: the constraints read before
// the bad record are neither solved nor kept, and no variable made for them
// stays in the pool (where a named value could be found later).
TEST_F(ConstraintTest, AListFailingPartWayChangesNothing)
{
    ConsPoint* a = ConsPoint::global(0, 0, true);
    ConsPoint* b = ConsPoint::global(10, 0, false);
    (new DistanceCons(a, b, ConsValue::global(QStringLiteral("width"), 30, false), Constraint::X, nullptr))
        ->activate(SolveNone, nullptr);
    (new MidpointCons(b, a, a, nullptr))->activate(SolveNone, nullptr);
    ASSERT_EQ(double(b->x), 10.0);
    // The points first, as a carving's vertices come before the list.
    QByteArray bytes = write([&](Fio* f) { return a->save(f) && b->save(f) && Constraint::saveAll(f, true); });
    // The second constraint's kind byte (after its head and tag) becomes 5.
    const qsizetype second = bytes.indexOf(hex("3038 0001"), bytes.indexOf(hex("3038 0001")) + 1);
    ASSERT_GT(second, 0);
    ASSERT_EQ(uint8_t(bytes[second + 8]), 2);
    bytes[second + 8] = 5;

    Constraint::clearAll();
    const qsizetype vars = ConsVar::globals().size();
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Read);
    ConsPoint* la = ConsPoint::load(&f, nullptr);
    ConsPoint* lb = ConsPoint::load(&f, nullptr);
    ASSERT_TRUE(la && lb);
    ASSERT_FALSE(Constraint::loadAll(&f));
    EXPECT_EQ(f.errorText(), QStringLiteral("internal error: bad constraint type"));
    EXPECT_EQ(double(lb->x), 10.0);
    EXPECT_TRUE(Constraint::constraints().isEmpty());
    EXPECT_EQ(ConsVar::globals().size(), vars + 2);
    EXPECT_EQ(ConsValue::global(QStringLiteral("width")), nullptr);
}

TEST_F(ConstraintTest, CompositesAndSubAnglesAreNeverSaved)
{
    ConsPoint a(0, 3), b(0, 0), c(4, 0), d(-5, 3);
    ConsValue three(3, true), four(4, true), right(90, true), other(90, true);
    AngleCons ang(&a, &b, &c, &right, nullptr);
    DistanceCons ab(&a, &b, &three, Constraint::Both, nullptr);
    DistanceCons bc(&b, &c, &four, Constraint::Both, nullptr);
    AngleCons atA(&b, &a, &d, &other, nullptr);
    for (Constraint* k : {(Constraint*)&ang, (Constraint*)&ab, (Constraint*)&bc, (Constraint*)&atA})
        k->active = true;
    CompositeCons* comp = CompositeCons::create(&ang, &ab, &bc);
    ASSERT_EQ(comp->subAngles.count(), 1);
    bool ok = true;
    write([&](Fio* f) { return comp->save(f); }, &ok);
    EXPECT_FALSE(ok);
    write([&](Fio* f) { return comp->subAngles.at(0)->save(f); }, &ok);
    EXPECT_FALSE(ok);
    delete comp;
    EXPECT_TRUE(atA.active);
    EXPECT_EQ(Constraint::constraints().size(), 4);
}

// ---- copies onto a copied outline ----

class Outline : public ConsOutline
{
public:
    int vertexCount() const override { return int(points.size()); }
    ConsPoint* vertexAt(int i) const override { return points[size_t(i)]; }
    ConsPoint* arcCenterAt(int i) const override { return centers[size_t(i)]; }
    std::vector<ConsPoint*> points;
    std::vector<ConsPoint*> centers;
};

TEST_F(ConstraintTest, CopyOntoACopiedOutline)
{
    ConsPoint s0(0, 0), s1(10, 0), s2(20, 0), sc(5, 5), outside(0, 50);
    ConsPoint t0(100, 0), t1(110, 0), t2(120, 0), tc(105, 5);
    Outline src, dst;
    src.points = {&s0, &s1, &s2};
    src.centers = {nullptr, &sc, nullptr};
    dst.points = {&t0, &t1, &t2};
    dst.centers = {nullptr, &tc, nullptr};
    ConsValue shared(10), amp(3), wave(20);
    QList<Constraint*> made = {
        new DistanceCons(&s0, &s1, &shared, Constraint::X, nullptr),
        new DistanceCons(&s1, &s2, &shared, Constraint::X, nullptr),
        new DistanceCons(&s1, &sc, ConsValue::zero(), Constraint::Y, nullptr),
        new SineCons(&s2, &s0, &amp, &wave, true, 0.3, nullptr),
        new DistanceCons(&s0, &outside, ConsValue::zero(), Constraint::X, nullptr),
    };
    for (Constraint* c : made)
        c->activate(SolveNone, nullptr);
    const int before = int(Constraint::constraints().size());
    Constraint::copy(&src, &dst);
    ASSERT_EQ(int(Constraint::constraints().size()), before + 4);

    auto* x1 = static_cast<DistanceCons*>(Constraint::constraints().at(before));
    auto* x2 = static_cast<DistanceCons*>(Constraint::constraints().at(before + 1));
    auto* yc = static_cast<DistanceCons*>(Constraint::constraints().at(before + 2));
    auto* sine = static_cast<SineCons*>(Constraint::constraints().at(before + 3));
    EXPECT_EQ(x1->vars[0], &t0);
    EXPECT_EQ(x1->vars[1], &t1);
    EXPECT_EQ(x1->axis, Constraint::X);
    EXPECT_NE(x1->vars[2], &shared);
    EXPECT_EQ(x2->vars[2], x1->vars[2]); // a shared value stays shared in the copy
    EXPECT_EQ(yc->vars[1], &tc);
    EXPECT_NE(yc->vars[2], ConsValue::zero());
    EXPECT_FALSE(yc->vars[2]->readOnly);
    EXPECT_EQ(sine->kind, Constraint::Sine);
    EXPECT_EQ(sine->vars[0], &t2);
    EXPECT_EQ(sine->vars[1], &t0);
    EXPECT_NE(sine->vars[2], &amp);
    EXPECT_NE(sine->vars[3], &wave);
    EXPECT_FALSE(sine->reversed);
    EXPECT_EQ(sine->phase, 0.0);
    for (int i = before; i < before + 4; ++i)
        EXPECT_TRUE(Constraint::constraints().at(i)->active);
    // The copied values are anonymous and not global.
    EXPECT_FALSE(ConsVar::globals().contains(x1->vars[2]));
}

TEST_F(ConstraintTest, ValuesMadeForCopiesGoWithTheLastCopyHoldingThem)
{
    // Two copies share one value made for them. The value outlives the
    // first copy deleted and a copy whose removal the undo history may
    // still take back; it is freed with the last one (the address
    // sanitizer checks that nothing leaks and nothing is used after).
    ConsPoint s0(0, 0), s1(10, 0), s2(20, 0);
    ConsPoint t0(100, 0), t1(110, 0), t2(120, 0);
    Outline src, dst;
    src.points = {&s0, &s1, &s2};
    src.centers = {nullptr, nullptr, nullptr};
    dst.points = {&t0, &t1, &t2};
    dst.centers = {nullptr, nullptr, nullptr};
    ConsValue shared(10);
    for (Constraint* c : {static_cast<Constraint*>(new DistanceCons(&s0, &s1, &shared, Constraint::X, nullptr)),
                          static_cast<Constraint*>(new DistanceCons(&s1, &s2, &shared, Constraint::X, nullptr))})
        c->activate(SolveNone, nullptr);
    const int before = int(Constraint::constraints().size());
    Constraint::copy(&src, &dst);
    ASSERT_EQ(int(Constraint::constraints().size()), before + 2);
    Constraint* first = Constraint::constraints().at(before);
    Constraint* second = Constraint::constraints().at(before + 1);
    ConsValue* value = first->val(2);
    ASSERT_EQ(second->val(2), value);
    EXPECT_EQ(value->copyHolders, 2);
    EXPECT_EQ(shared.copyHolders, 0); // the source's value stays its owner's

    Undo undo(5);
    undo.checkPoint(QStringLiteral("remove"));
    first->remove(&undo);
    second->remove(nullptr);
    EXPECT_EQ(value->copyHolders, 1);
    ASSERT_TRUE(undo.undo());
    undo.clearUndone(); // the removal is forgotten: the copy stays
    ASSERT_TRUE(Constraint::constraints().contains(first));
    EXPECT_EQ(first->val(2), value);
    EXPECT_EQ(double(value->value), 10.0);
    EXPECT_GE(value->constraints.lookup(first), 0);
    // Moving a copied point keeps the copy's distance.
    t1.move(D<Dim>(Dim(5), Dim(0)), SolveFull, nullptr);
    EXPECT_NEAR(double(t1.x) - double(t0.x), 10.0, 1e-9);
    first->remove(nullptr);
    EXPECT_EQ(int(Constraint::constraints().size()), before);
    EXPECT_EQ(double(shared.value), 10.0);
}

} // namespace
