/*
 * Checks how the points and values that constraints refer to are edited, undone, looked up,
 * destroyed and stored. Edits go through setters that take an Undo; the tests read back the events
 * these record, then run them backwards and forwards. The storage tests write records through a
 * Fio into bytes, compare them with hex and read them again, where a tag stands for a variable the
 * stream already knows. Named values and loaded variables share one pool, ConsVar::globals(), so
 * several tests compare its size before and after.
 */
#include "SolverTestUtil.h"
#include "tests/common/TestUtil.h"

using namespace solvertest;
using testutil::hex;
using testutil::toHex;

namespace {

class ConsVarTest : public Clean
{
};

TEST_F(ConsVarTest, SetBelowTheToleranceChangesNothing)
{
    CountingPoint p(10, 20);
    Undo undo(5);
    // Both coordinates move by 0.005, too little to count: the old position stays and no event is
    // recorded.
    p.set(10.005, 20.005, &undo);
    EXPECT_EQ(double(p.x), 10.0);
    EXPECT_EQ(double(p.y), 20.0);
    EXPECT_EQ(undo.eventCount(), 0);
    EXPECT_EQ(p.changes, 0);

    p.set(12, 20, &undo);
    EXPECT_EQ(double(p.x), 12.0);
    ASSERT_EQ(undo.eventCount(), 1);
    auto* ev = static_cast<UndoEv2<Dim, Dim>*>(undo.eventAt(0));
    EXPECT_EQ(ev->code, 801);
    // The event holds the step, not a position: 12 - 10 = 2 in x and 20 - 20 = 0 in y.
    EXPECT_EQ(double(ev->v1), 2.0);
    EXPECT_EQ(double(ev->v2), 0.0);
    EXPECT_EQ(p.changes, 1);
}

TEST_F(ConsVarTest, UndoEventsOfPointsAndValues)
{
    ConsPoint p(1, 2);
    ConsValue v(5);
    Undo undo(5);
    undo.checkPoint(QStringLiteral("edit"));
    p.set(4, 6, &undo);
    v.set(7.5, &undo);
    p.setSticky(true, &undo);
    // The sticky flag's event is the last one, so the value's event is the last but one.
    EXPECT_EQ(undo.eventAt(undo.eventCount() - 2)->code, 800);

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(double(p.x), 1.0);
    EXPECT_EQ(double(p.y), 2.0);
    EXPECT_EQ(double(v.value), 5.0);
    EXPECT_FALSE(p.sticky);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(double(p.x), 4.0);
    EXPECT_EQ(double(p.y), 6.0);
    EXPECT_EQ(double(v.value), 7.5);
    EXPECT_TRUE(p.sticky);

    // An event whose code is not one of the point's own must be refused with false, not applied.
    UndoEvent foreign(&p, 400);
    EXPECT_FALSE(p.undo(&foreign, false));
}

TEST_F(ConsVarTest, ReadOnlyRecordsOneEventAndFixesLevels)
{
    ConsPoint p(0, 0);
    Undo undo(5);
    p.setReadOnly(true, &undo);
    // Setting the flag to what it already is records nothing, so the count stays at 1.
    p.setReadOnly(true, &undo);
    EXPECT_EQ(undo.eventCount(), 1);
    EXPECT_EQ(undo.eventAt(0)->code, 802);
    EXPECT_EQ(p.levelX, ConsVar::Constant);
    EXPECT_EQ(p.levelY, ConsVar::Constant);
    // Clearing the flag leaves the levels at Constant; it takes a solver's reset to bring them
    // back to 0.
    p.setReadOnly(false, &undo);
    EXPECT_EQ(p.levelX, ConsVar::Constant);
    Solver s(&p);
    s.reset();
    EXPECT_EQ(p.levelX, 0);
}

TEST_F(ConsVarTest, GlobalValuesByName)
{
    const int before = int(ConsVar::globals().size());
    EXPECT_EQ(ConsValue::global(QString()), nullptr);
    EXPECT_EQ(ConsValue::global(QString(), 3, false), nullptr);
    EXPECT_EQ(int(ConsVar::globals().size()), before);

    ConsValue* w = ConsValue::global(QStringLiteral("width"), 3, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ConsValue::global(QStringLiteral("width")), w);
    // For a name already in the pool, the value and flag passed in are ignored: w keeps 3, not 9.
    EXPECT_EQ(ConsValue::global(QStringLiteral("width"), 9, true), w);
    EXPECT_EQ(double(w->value), 3.0);
    EXPECT_EQ(ConsValue::global(QStringLiteral("height")), nullptr);
    // Deleting the value also takes it out of the pool, so the next lookup cannot return a
    // dangling pointer.
    delete w;
    EXPECT_EQ(ConsValue::global(QStringLiteral("width")), nullptr);
}

TEST_F(ConsVarTest, DestroyingAPointDeletesItsConstraints)
{
    ConsPoint b(5, 0);
    ConsValue len(5, true);
    // The point and its two constraints are on the heap because deleting the point deletes them
    // too, the inactive midpoint included. b and len outlive them and must drop them from their
    // own lists.
    auto* a = new ConsPoint(0, 0);
    auto* active = new DistanceCons(a, &b, &len, Constraint::Both, nullptr);
    active->activate(SolveNone, nullptr);
    new MidpointCons(a, &b, &b, nullptr);
    EXPECT_EQ(Constraint::constraints().size(), 2);
    delete a;
    EXPECT_EQ(Constraint::constraints().size(), 0);
    EXPECT_EQ(b.constraints.count(), 0);
    EXPECT_EQ(len.constraints.count(), 0);
}

TEST_F(ConsVarTest, DestroyingACopyKeepsTheOriginalsConstraints)
{
    ConsPoint a(0, 0), b(5, 0);
    ConsValue len(5, true);
    DistanceCons d(&a, &b, &len, Constraint::Both, nullptr);
    {
        // The copy lists the constraint as well, but does not own it. If its destructor deleted
        // what it lists, it would free d, which lives on the stack and still refers to a.
        ConsPoint copy(a);
        EXPECT_EQ(copy.constraints.count(), 1);
        EXPECT_EQ(std::string(copy.className), "ConsPoint");
    }
    EXPECT_TRUE(Constraint::constraints().contains(&d));
    EXPECT_EQ(a.constraints.count(), 1);
}

TEST_F(ConsVarTest, DependenciesStopAtConstants)
{
    ConsPoint a(0, 0), b(1, 0), c(2, 0, true), d(3, 0);
    ConsValue one(1, true);
    DistanceCons ab(&a, &b, &one, Constraint::X, nullptr);
    DistanceCons bc(&b, &c, &one, Constraint::X, nullptr);
    DistanceCons cd(&c, &d, &one, Constraint::X, nullptr);
    DistanceCons inactive(&a, &d, &one, Constraint::X, nullptr);
    for (Constraint* k : {(Constraint*)&ab, (Constraint*)&bc, (Constraint*)&cd})
        k->activate(SolveNone, nullptr);
    DynList<ConsVar> vars;
    DynList<Constraint> cons;
    // The walk goes from a over ab to b and over bc to c. Being read-only, c is listed but not
    // walked through, so cd and d stay out; the unactivated constraint from a to d opens no other
    // way.
    a.getDependencies(&vars, &cons);
    EXPECT_EQ(cons.count(), 2);
    EXPECT_GE(vars.lookup(&c), 0);
    EXPECT_LT(vars.lookup(&d), 0);
    EXPECT_LT(cons.lookup(&inactive), 0);
}

// ---- records ----

TEST_F(ConsVarTest, RecordBytes)
{
    ConsValue v(1.5);
    v.name = QStringLiteral("w");
    v.setSticky(true);
    ConsPoint p(3, -2, true);
    // The second save of v writes just its head and the tag 00000000 from the first, and loading
    // that gives back the same object.
    const QByteArray bytes = write([&](Fio* f) { return v.save(f) && p.save(f) && v.save(f); });
    EXPECT_EQ(toHex(bytes), toHex(hex("22E4 0001 00000000 00 00000002 0001 77 7FFF 0003 312E35"
                                      "22E4 0001 00000001 01 00000001 7FFF 0001 33 7FFF 0002 2D32"
                                      "22E4 0001 00000000")));

    QBuffer buf(const_cast<QByteArray*>(&bytes));
    Fio f(&buf, Fio::Read);
    ConsValue* rv = ConsValue::load(&f, nullptr);
    ConsPoint* rp = ConsPoint::load(&f, nullptr);
    ASSERT_NE(rv, nullptr);
    ASSERT_NE(rp, nullptr);
    EXPECT_EQ(ConsValue::load(&f, nullptr), rv);
    EXPECT_EQ(rv->name, QStringLiteral("w"));
    EXPECT_TRUE(rv->sticky);
    EXPECT_FALSE(rv->readOnly);
    EXPECT_EQ(double(rv->value), 1.5);
    EXPECT_TRUE(rp->readOnly);
    EXPECT_EQ(double(rp->x), 3.0);
    EXPECT_EQ(double(rp->y), -2.0);
    EXPECT_TRUE(ConsVar::globals().contains(rv));
    EXPECT_TRUE(ConsVar::globals().contains(rp));
}

TEST_F(ConsVarTest, ReadingIntoAnExistingVariable)
{
    ConsPoint p(3, 4);
    p.setReadOnly(true);
    const QByteArray bytes = write([&](Fio* f) { return p.save(f); });

    struct Case
    {
        const char* name;
        std::function<ConsVar*(Fio*)> read;
        // Null means that the read must succeed.
        const char* error;
    };
    ConsPoint into(0, 0);
    into.setSticky(true);
    ConsValue wrong;
    const Case cases[] = {
        {"into a point", [&](Fio* f) { return ConsVar::load(f, &into); }, nullptr},
        {"into a value", [&](Fio* f) { return ConsVar::load(f, &wrong); },
         "internal error: constraint variable type mismatch"},
        {"as a value", [&](Fio* f) { return ConsValue::load(f, nullptr); }, "internal error: expected ConsValue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own stream, so neither tags nor an error carry over from the case
        // before.
        QBuffer buf(const_cast<QByteArray*>(&bytes));
        Fio f(&buf, Fio::Read);
        ConsVar* v = c.read(&f);
        if (c.error) {
            EXPECT_EQ(v, nullptr);
            EXPECT_EQ(f.errorText(), QString::fromLatin1(c.error));
        } else {
            EXPECT_EQ(v, &into);
            EXPECT_EQ(double(into.x), 3.0);
            EXPECT_TRUE(into.readOnly);
            EXPECT_TRUE(into.sticky); // a clear bit leaves the flag as it was
        }
    }
}

TEST_F(ConsVarTest, BadVariableType)
{
    // The type byte after the tag is 07, where RecordBytes has 00 for a value and 01 for a point.
    const QByteArray bytes = hex("22E4 0001 00000000 07 00000000");
    QBuffer buf(const_cast<QByteArray*>(&bytes));
    Fio f(&buf, Fio::Read);
    const int before = int(ConsVar::globals().size());
    EXPECT_EQ(ConsVar::load(&f, nullptr), nullptr);
    EXPECT_EQ(f.errorText(), QStringLiteral("internal error: bad constraint variable type"));
    EXPECT_EQ(int(ConsVar::globals().size()), before);
}

TEST_F(ConsVarTest, ShortRecordLeavesNoVariable)
{
    // Begins like a point's record in RecordBytes but ends after 7FFF 0001, inside the first
    // coordinate. The variable must not stay in the pool half read.
    const QByteArray bytes = hex("22E4 0001 00000000 01 00000000 7FFF 0001");
    QBuffer buf(const_cast<QByteArray*>(&bytes));
    Fio f(&buf, Fio::Read);
    const int before = int(ConsVar::globals().size());
    EXPECT_EQ(ConsVar::load(&f, nullptr), nullptr);
    EXPECT_TRUE(f.hasError());
    EXPECT_EQ(int(ConsVar::globals().size()), before);
}

TEST_F(ConsVarTest, RegisteredVariables)
{
    ConsPoint fixed(1, 1, true);
    ConsPoint other(2, 2, true);
    // Registering writes the tag alone, after which save treats the point as already written and
    // adds no type or coordinates.
    const QByteArray bytes = write([&](Fio* f) { return fixed.saveRegister(f) && fixed.save(f); });
    EXPECT_EQ(toHex(bytes), toHex(hex("00000000 22E4 0001 00000000")));

    {
        QBuffer buf(const_cast<QByteArray*>(&bytes));
        Fio f(&buf, Fio::Read);
        // Ties the tag read to this existing point, so the load below returns its address instead
        // of making a new point. It has to come before the record that uses the tag.
        ASSERT_TRUE(fixed.loadRegister(&f));
        EXPECT_EQ(ConsPoint::load(&f, nullptr), &fixed);
    }
    {
        const QByteArray twice = write([&](Fio* f) { return fixed.saveRegister(f) && fixed.saveRegister(f); });
        QBuffer buf(const_cast<QByteArray*>(&twice));
        Fio f(&buf, Fio::Read);
        ASSERT_TRUE(fixed.loadRegister(&f));
        // The second tag is the same as the first and already stands for fixed, so another point
        // cannot claim it.
        EXPECT_FALSE(other.loadRegister(&f));
        EXPECT_EQ(f.errorText(), QStringLiteral("internal error: constant variable load failed"));
    }
}

} // namespace
