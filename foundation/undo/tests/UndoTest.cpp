/*
 * Exercises the undo stack through short scripts and direct calls, with a mock target that logs
 * what it is asked instead of editing anything. A table of scripts fixes three things per case:
 * the returned results, the target's calls in order, and the final list with its cursor. The other
 * tests cover failing redos, flags and signals, queries by event pointer and the values events
 * hold. Where a test has both, the target is declared before the stack, because the stack's
 * destructor still finalizes events on it.
 */
#include "foundation/undo/Undo.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <set>

namespace {

// Records every call; fails undo or redo for the codes it is told to.
class MockTarget : public UndoTarget
{
public:
    bool undo(UndoEvent* ev, bool redo) override
    {
        bool fail = redo ? failRedo.count(ev->code) : failUndo.count(ev->code);
        // u3 is an undo of code 3 and r3 a redo of it; a trailing ! marks a refusal, which is
        // logged like a success.
        calls << QString("%1%2%3").arg(redo ? "r" : "u").arg(ev->code).arg(fail ? "!" : "");
        return !fail;
    }
    void finalize(UndoEvent* ev, bool undone) override
    {
        // f3u left from the redo part, f1a left while applied. Checkpoints do not appear here, as
        // they target the stack itself.
        calls << QString("f%1%2").arg(ev->code).arg(undone ? "u" : "a");
    }
    std::set<int> failUndo, failRedo;
    QStringList calls;
};

// Runs a script of blank-separated operations on a stack:
//   A      checkPoint("A") (any upper-case name)
//   -      checkPoint with a null name; its result becomes the mark
//   7      add an event of code 7;  +7 insert it
//   u      undo();  U undo(null, dropRedo);  m undo(mark, dropRedo)
//   r      redo()
// Results of undo/redo are logged as "U+"/"U-"/"R+"/"R-".
QStringList runScript(Undo& undo, MockTarget& t, const QString& script, UndoEvent** mark = nullptr)
{
    QStringList results;
    // Each call starts without a mark, so an m with no - before it in the same script works like
    // U.
    UndoEvent* m = nullptr;
    for (const QString& op : script.split(' ', Qt::SkipEmptyParts)) {
        if (op == "-")
            m = undo.checkPoint(QString());
        else if (op[0].isUpper() && op != "U")
            undo.checkPoint(op);
        else if (op[0] == '+')
            undo.insert(new UndoEvent(&t, op.mid(1).toInt()), true);
        else if (op[0].isDigit())
            undo.add(new UndoEvent(&t, op.toInt()), true);
        else if (op == "u")
            results << (undo.undo() ? "U+" : "U-");
        else if (op == "U")
            results << (undo.undo(nullptr, true) ? "U+" : "U-");
        else if (op == "m")
            results << (undo.undo(m, true) ? "U+" : "U-");
        else if (op == "r")
            results << (undo.redo() ? "R+" : "R-");
        else
            ADD_FAILURE() << "bad op " << op.toStdString();
    }
    if (mark)
        *mark = m;
    return results;
}

// The stack as text: checkpoints as [name] ([] for a null name), events by
// code, "|" at the cursor.
QString layout(const Undo& undo)
{
    QStringList parts;
    // Runs one past the last event so that a cursor at the end is still printed; the break keeps
    // eventAt() from being called there.
    for (int i = 0; i <= undo.eventCount(); ++i) {
        if (i == undo.cursor())
            parts << "|";
        if (i == undo.eventCount())
            break;
        UndoEvent* ev = undo.eventAt(i);
        if (undo.isCheckPoint(ev))
            parts << "[" + static_cast<Undo::CheckPoint*>(ev)->v1 + "]";
        else
            parts << QString::number(ev->code);
    }
    return parts.join(' ');
}

struct ScriptCase
{
    const char* name;
    int limit;
    const char* script;
    std::set<int> failUndo;
    const char* results;  // undo/redo return values
    const char* calls;    // what the target saw
    const char* layout;
};

// GoogleTest finds this through the parameter's type and prints the case name in its messages in
// place of raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class UndoScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(UndoScript, Runs)
{
    const ScriptCase& c = GetParam();
    MockTarget t;
    Undo undo(c.limit);
    t.failUndo = c.failUndo;
    QStringList results = runScript(undo, t, c.script);
    EXPECT_EQ(results.join(' ').toStdString(), c.results);
    // The stack still lives here, so the finalize calls of its destructor are not in the log.
    EXPECT_EQ(t.calls.join(' ').toStdString(), c.calls);
    EXPECT_EQ(layout(undo).toStdString(), c.layout);
}

// In FailedUndoReappliesWhatItUndid, 3 is undone, 2 refuses and 3 is applied again, which puts the
// cursor back at the end. In SecondUndoPassesEmptyCheckPoint the first undo leaves the cursor
// right after [B]; the second passes over B and takes back 2 and 1. LimitDropsStepsOnlyOnAdd ends
// with two checkpoints under a limit of 1, because opening C trims nothing.
const ScriptCase kScripts[] = {
    {"LimitKeepsLastSteps", 2, "A 1 B 2 C 3", {}, "", "f1a", "[B] 2 [C] 3 |"},
    {"LimitDropsStepsOnlyOnAdd", 1, "A 1 B C", {}, "", "", "[A] 1 [C] |"},
    {"SecondCheckPointRenamesEmptyStep", 5, "A B", {}, "", "", "[B] |"},
    {"UndoEmptyStepAloneFails", 5, "A u", {}, "U-", "", "[A] |"},
    {"UndoRedoWholeSteps", 5, "A 1 2 B 3 u u r r", {}, "U+ U+ R+ R+",
     "u3 u2 u1 r1 r2 r3", "[A] 1 2 [B] 3 |"},
    {"UndoStopsAfterCheckPointOfStep", 5, "A 1 2 B 3 u", {}, "U+", "u3", "[A] 1 2 [B] | 3"},
    {"SecondUndoPassesEmptyCheckPoint", 5, "A 1 2 B 3 u u", {}, "U+ U+", "u3 u2 u1",
     "[A] | 1 2 [B] 3"},
    {"RedoStopsAfterNextCheckPoint", 5, "A 1 2 B 3 u u r", {}, "U+ U+ R+", "u3 u2 u1 r1 r2",
     "[A] 1 2 [B] | 3"},
    {"FailedUndoReappliesWhatItUndid", 5, "A 1 2 3 u", {2}, "U-", "u3 u2! r3", "[A] 1 2 3 |"},
    {"AddAfterUndoFinalizesRedoPart", 5, "A 1 B 2 3 u 4", {}, "U+", "u3 u2 f3u f2u",
     "[A] 1 [B] 4 |"},
    {"RollbackToNewStepDropsRedo", 5, "A 1 B 2 3 U", {}, "U+", "u3 u2 f3u f2u", "[A] 1 [B] |"},
    {"RollbackToMarkKeepsMarkApplied", 5, "A 1 - 2 3 m", {}, "U+", "u3 u2 f3u f2u", "[A] 1 |"},
    {"MarkOnEmptyStackOpensNullCheckPoint", 5, "- 2 m", {}, "U+", "u2 f2u", "[] |"},
    {"InsertJoinsStepBeforeEmptyCheckPoint", 5, "A 1 B +7 u", {}, "U+", "u7 u1",
     "[A] | 1 7 [B]"},
    {"UndoWithoutCheckPointFails", 5, "1 2 - u", {}, "U-", "", "1 2 |"},
};

// Case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Undo, UndoScript, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Undo, FailedUndoLogsItsCode)
{
    // Static because a Qt message handler is a plain function pointer, so the lambda cannot
    // capture. It outlives the test, hence the clear() for a repeated run.
    static QStringList messages;
    messages.clear();
    auto old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        messages << m;
    });
    MockTarget t;
    Undo undo(5);
    t.failUndo = {2};
    t.failRedo = {3};
    runScript(undo, t, "A 1 2 3 u");
    qInstallMessageHandler(old);
    EXPECT_EQ(messages, QStringList({"Undo 2 failed", "Redo 3 failed"}));
    // The redo of 3 failed too, so the cursor stays where the rollback stopped.
    EXPECT_EQ(layout(undo).toStdString(), "[A] 1 2 | 3");
}

TEST(Undo, FailedRedoUndoesWhatItRedid)
{
    MockTarget t;
    Undo undo(5);
    // Leaves [A] | 1 2 3 [B]. The redo then aims at B, applies 1 and 2, is refused at 3 and undoes
    // 2 and 1 to return the cursor to where it began.
    runScript(undo, t, "A 1 2 3 B u");
    t.calls.clear();
    t.failRedo = {3};
    auto old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    EXPECT_FALSE(undo.redo());
    qInstallMessageHandler(old);
    EXPECT_EQ(t.calls.join(' ').toStdString(), "r1 r2 r3! u2 u1");
    EXPECT_EQ(layout(undo).toStdString(), "[A] | 1 2 3 [B]");
}

TEST(Undo, CheckPointWithNullNameReturnsLastEdit)
{
    MockTarget t;
    Undo undo(5);
    undo.checkPoint("A");
    auto* e = new UndoEvent(&t, 9);
    undo.add(e, true);
    EXPECT_EQ(undo.checkPoint(QString()), e);
    EXPECT_EQ(undo.eventCount(), 2);
}

TEST(Undo, FlagsAndSignal)
{
    MockTarget t;
    Undo undo(5);
    struct Spy
    {
        int n = 0;
        Undo* last = nullptr;
        int count() const { return n; }
    } spy;
    QObject::connect(&undo, &Undo::stateChanged, [&](Undo* u) {
        ++spy.n;
        spy.last = u;
    });
    undo.checkPoint("A");
    EXPECT_EQ(spy.count(), 0);  // opening a step emits nothing
    // The first edit turns canUndo on, which gives the one signal; the second edit finds it on
    // already and signals for the modified flag.
    undo.add(new UndoEvent(&t, 1), false);
    EXPECT_TRUE(undo.canUndoFlag());
    EXPECT_FALSE(undo.isModified());
    EXPECT_EQ(spy.count(), 1);
    undo.checkPoint("B");
    undo.add(new UndoEvent(&t, 2), true);
    EXPECT_TRUE(undo.isModified());
    EXPECT_EQ(spy.count(), 2);

    EXPECT_TRUE(undo.undo());
    EXPECT_FALSE(undo.canUndoFlag());
    EXPECT_TRUE(undo.canRedoFlag());
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.last, &undo);

    // Queries recompute the flags without a signal.
    EXPECT_TRUE(undo.canUndo());  // the empty step B and step A lie before
    EXPECT_TRUE(undo.canRedo());
    // The query above turned canUndo back on, so this call clears it along with the modified flag
    // in one signal; the same values again change nothing.
    undo.setState(false, true, false);
    EXPECT_EQ(spy.count(), 4);
    undo.setState(false, true, false);
    EXPECT_EQ(spy.count(), 4);

    undo.clearUndone();
    EXPECT_FALSE(undo.canRedoFlag());
    EXPECT_EQ(spy.count(), 5);
}

TEST(Undo, FlagsAfterTheRedoPartIsDropped)
{
    MockTarget t;
    Undo undo(5);
    int emitted = 0;
    QObject::connect(&undo, &Undo::stateChanged, [&](Undo*) { ++emitted; });
    runScript(undo, t, "A 1 B 2");
    // Clears the modified flag that the script set, so that the undo below can be seen to set it
    // again.
    undo.setState(true, false, false);
    emitted = 0;

    // Undoing a step and forgetting it: nothing is left to redo, and the
    // flags say so at once (with one signal).
    EXPECT_TRUE(undo.undo(nullptr, true));
    EXPECT_FALSE(undo.canUndoFlag());
    EXPECT_FALSE(undo.canRedoFlag());
    EXPECT_TRUE(undo.isModified());
    EXPECT_EQ(emitted, 1);
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(layout(undo).toStdString(), "[A] 1 [B] |");

    // Kept, the undone step can be redone; the next edit drops it and the
    // flags follow.
    runScript(undo, t, "C 3 u");
    // C only renamed the empty step B, so the list is now [A] 1 [C] | 3.
    EXPECT_TRUE(undo.canRedoFlag());
    emitted = 0;
    undo.add(new UndoEvent(&t, 4), false);
    EXPECT_FALSE(undo.canRedoFlag());
    EXPECT_TRUE(undo.canUndoFlag());
    EXPECT_EQ(emitted, 1);
    EXPECT_FALSE(undo.canRedo());
}

TEST(Undo, QueriesByEvent)
{
    MockTarget t;
    Undo undo(5);
    UndoEvent* a = undo.checkPoint("A");
    auto* e1 = new UndoEvent(&t, 1);
    undo.add(e1, true);
    auto* e2 = new UndoEvent(&t, 2);
    undo.add(e2, true);
    undo.checkPoint("B");
    // Same code as e2, so find() has two matches and must return the newer.
    auto* e3 = new UndoEvent(&t, 2);
    undo.add(e3, true);

    EXPECT_EQ(undo.find(&t, 2, false), e3);
    EXPECT_EQ(undo.find(&t, 1, false), e1);
    EXPECT_EQ(undo.find(&t, 1, true), nullptr);  // step B holds no event 1
    EXPECT_EQ(undo.lastCheckPoint(), "B");
    EXPECT_TRUE(undo.canUndo(a));
    EXPECT_FALSE(undo.canUndo(e3));

    // e1 stays applied while e3, B and e2 are undone. Being an edit and not a checkpoint, it stops
    // the cursor in the middle of step A.
    EXPECT_TRUE(undo.undo(e1, false));
    EXPECT_EQ(layout(undo).toStdString(), "[A] 1 | 2 [B] 2");
    EXPECT_TRUE(undo.canRedo(e2));
    EXPECT_FALSE(undo.canRedo(e1));
    EXPECT_EQ(undo.lastCheckPoint(), "A");
    EXPECT_TRUE(undo.redo(e2));
    EXPECT_EQ(layout(undo).toStdString(), "[A] 1 2 | [B] 2");
}

TEST(Undo, FinalizeAfterAndClearFinalizeEveryEventOnce)
{
    MockTarget t;
    Undo undo(5);
    UndoEvent* mark = nullptr;
    runScript(undo, t, "A 1 - 2 3", &mark);
    t.calls.clear();
    undo.finalizeAfter(mark);
    EXPECT_EQ(t.calls.join(' ').toStdString(), "f2a f3a");
    EXPECT_EQ(layout(undo).toStdString(), "[A] 1 |");

    runScript(undo, t, "B 4 5 u");
    t.calls.clear();
    undo.clear();
    // The undone 5 and 4 go first, newest first, then the applied events from the front.
    EXPECT_EQ(t.calls.join(' ').toStdString(), "f5u f4u f1a");
    EXPECT_EQ(undo.eventCount(), 0);
    EXPECT_EQ(undo.checkPointCount(), 0);
}

TEST(Undo, EventsHoldValuesByCopy)
{
    QString s = "old";
    // A null target will do because this event is never put on a stack, where dropping it would
    // call finalize() on the target.
    UndoEv2<QString, int> ev(nullptr, 3, s, 4);
    s = "new";
    EXPECT_EQ(ev.v1, "old");
    EXPECT_EQ(ev.v2, 4);
    UndoEv3<int, int, int> ev3(nullptr, 700, 1, 2, 3);
    EXPECT_EQ(ev3.v3, 3);
    EXPECT_EQ(Undo(0).limit(), 1);
}

} // namespace

TEST(Undo, DropEmptyStepForgetsOnlyATrailingEmptyCheckpoint)
{
    MockTarget t;
    Undo undo(5);
    UndoEvent* a = undo.checkPoint("A");
    undo.add(new UndoEvent(&t, 1), true);
    EXPECT_FALSE(undo.dropEmptyStep(a)); // not last: it holds an edit
    UndoEvent* b = undo.checkPoint("B");
    EXPECT_FALSE(undo.dropEmptyStep(nullptr));
    // Deletes the event, so b must not be used after this.
    EXPECT_TRUE(undo.dropEmptyStep(b));
    EXPECT_EQ(undo.eventCount(), 2);
    EXPECT_EQ(undo.checkPointCount(), 1);
    EXPECT_EQ(undo.lastCheckPoint(), QStringLiteral("A"));
    EXPECT_TRUE(undo.canUndoFlag());
    EXPECT_TRUE(undo.isModified());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(undo.eventCount(), 2); // the step of A is now the redo part
    EXPECT_FALSE(undo.dropEmptyStep(a)); // not applied last
}
