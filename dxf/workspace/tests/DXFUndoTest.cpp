// The workspace undo history: steps, the state it reports, the items its
// events own, and the events replayed through the model.
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"

#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace dxf;

namespace {

// Logs "name-" on undo, "name+" on redo and "~name" when deleted.
struct LogEvent : DXFUndoEvent
{
    LogEvent(QStringList* log, QString name, bool endsStep) : DXFUndoEvent(endsStep), log(log), name(std::move(name)) {}
    // Logging here makes visible when the history frees an event, and in what order.
    ~LogEvent() override { *log << "~" + name; }
    void execUndo() override { *log << name + "-"; }
    void execRedo() override { *log << name + "+"; }
    QStringList* log;
    QString name;
};

DXFUndo::UndoState lastState(const QSignalSpy& spy) { return spy.last().at(0).value<DXFUndo::UndoState>(); }

DXFLine* line(double x1, double y1, double x2, double y2)
{
    return new DXFLine(DoublePoint(x1, y1), 0, DoublePoint(x2, y2), 0);
}

} // namespace

TEST(DXFUndo, StepsAndStates)
{
    // Must be declared before the history, so that it is destroyed after it: events still held at
    // the end write to this log from their destructors.
    QStringList log;
    DXFUndo undo;
    QSignalSpy states(&undo, &DXFUndo::stateChanged);
    undo.undo();
    undo.redo();
    ASSERT_EQ(states.count(), 2); // emitted also when nothing changed
    EXPECT_EQ(lastState(states), DXFUndo::Empty);

    // The flag marks the last event of a step, so a and b form one step, c and d the next.
    undo.append(new LogEvent(&log, "a", false));
    undo.append(new LogEvent(&log, "b", true));
    undo.append(new LogEvent(&log, "c", false));
    undo.append(new LogEvent(&log, "d", true));
    EXPECT_EQ(lastState(states), DXFUndo::CanUndo);

    struct Step
    {
        bool undo;
        QStringList log;
        int cursor;
        DXFUndo::UndoState state;
    };
    // The rows run in order on one history, each starting where the last one stopped. The cursor
    // counts the events in force: undoing goes back from d and stops before b, which ends the
    // earlier step, leaving 2. The third row undoes with nothing left, so neither log nor cursor
    // changes.
    const Step steps[] = {
        {true, {"d-", "c-"}, 2, DXFUndo::CanUndoRedo},
        {true, {"b-", "a-"}, 0, DXFUndo::CanRedo},
        {true, {}, 0, DXFUndo::CanRedo},
        {false, {"a+", "b+"}, 2, DXFUndo::CanUndoRedo},
    };
    for (const Step& s : steps) {
        log.clear();
        s.undo ? undo.undo() : undo.redo();
        EXPECT_EQ(log, s.log);
        EXPECT_EQ(undo.cursor(), s.cursor);
        EXPECT_EQ(lastState(states), s.state);
    }

    // Recording drops the undone step; a step left open redoes to the end.
    log.clear();
    // The cursor stands at 2, so c and d are undone and get deleted, last one first. That leaves
    // a, b and e.
    undo.append(new LogEvent(&log, "e", false));
    EXPECT_EQ(log, QStringList({"~d", "~c"}));
    EXPECT_EQ(undo.events().size(), 3);
    EXPECT_EQ(lastState(states), DXFUndo::CanUndo);
    // Takes back e alone, since b before it closes its own step.
    undo.undo();
    log.clear();
    undo.redo();
    EXPECT_EQ(log, QStringList({"e+"}));
    EXPECT_EQ(undo.cursor(), 3);
}

// An event owns its item only while the model does not: a creation while it is undone, a deletion
// while it is in force. Mixing these up would free an item twice or leak it. The QPointers turn
// null on deletion and so show who freed what.
TEST(DXFUndo, EventsFreeTheItemsOnlyTheyHold)
{
    auto model = std::make_unique<DXFModel>(2, nullptr);
    QPointer<DXFShape> created = new DXFShape(line(0, 0, 1, 0), nullptr);
    QPointer<DXFShape> deleted = new DXFShape(line(0, 1, 1, 1), nullptr);
    QPointer<DXFGroup> group = new DXFGroup(nullptr, "G");
    model->createShape(created, model->_unassignedList);
    model->createShape(deleted, model->_unassignedList);
    model->createGroup(group, model->_unassignedList);
    DXFUndo& undo = *model->_undo;
    // The model calls above record nothing themselves; each event is appended by hand after the
    // change it describes.
    undo.append(new DXFCreateShapeEvent(model.get(), created, true));
    model->removeGroup(group);
    // The event is given no container, yet undoing it puts the group back under the list it was
    // removed from.
    undo.append(new DXFDeleteGroupEvent(model.get(), group, true));

    // Undo the group's deletion and the shape's creation: the group is back,
    // the shape is out of the model.
    model->undo();
    EXPECT_TRUE(model->_groups.contains(group));
    EXPECT_EQ(group->_parent, model->_unassignedList);
    model->undo();
    EXPECT_FALSE(model->_unassignedList->children().contains(created.data()));
    EXPECT_EQ(model->_undo->state(), DXFUndo::CanRedo);
    model->redo();
    EXPECT_TRUE(model->_unassignedList->children().contains(created.data()));
    // Undone again so that both events lie beyond the cursor when the next one is appended.
    model->undo();

    // A new step discards both: the undone creation frees its shape, the
    // undone deletion leaves the group to the model.
    model->removeShape(deleted);
    undo.append(new DXFDeleteShapeEvent(model.get(), deleted, true));
    EXPECT_TRUE(created.isNull());
    EXPECT_FALSE(group.isNull());
    // The group goes too, as it is back in the model's own list. The undo reference dangles from
    // here on.
    model.reset(); // the deletion in force frees its shape with the history
    EXPECT_TRUE(deleted.isNull());
    EXPECT_TRUE(group.isNull());
}

TEST(DXFUndo, GeometryEventsReplayAndSelect)
{
    DXFModel model(2, nullptr);
    auto* s = new DXFShape(line(1, 0, 3, 0), nullptr);
    model.createShape(s, model._unassignedList);
    auto* board = new DXFBoard(nullptr, "B", DoubleRect(DoublePoint(0, 0), DoublePoint(5, 5)), 0, 0);
    model._boardList.append(board);

    const auto box = [](const DXFModelItem* item) {
        const DoubleRect r = item->getBoundingBox();
        return QList<double>{r._left, r._top, r._right, r._bottom};
    };
    // These events never enter the history; they are run directly. Each describes a change as if
    // already made, so undoing comes first and redoing returns the shape to (1, 0)-(3, 0) for the
    // next pair.
    DXFMoveEvent move(s, 2, 1, true);
    DXFFlipEvent flip(s, 0, DoublePoint::Axis(0), true); // mirror about x = 0
    // Undoing turns a quarter back about (1, 0): the end at (3, 0), 2 to the right of the centre,
    // lands on (1, -2).
    DXFRotateEvent turn(s, DoublePoint(1, 0), 1.5707963267948966, true);
    DXFMoveEvent moveBoard(board, 1, 1, true);
    struct Case
    {
        DXFUndoEvent* event;
        bool undo;
        DXFModelItem* item;
        QList<double> box;
        bool selected;
    };
    const Case cases[] = {
        {&move, true, s, {-1, -1, 1, -1}, true},
        {&move, false, s, {1, 0, 3, 0}, true},
        {&flip, true, s, {-3, 0, -1, 0}, true},
        {&flip, false, s, {1, 0, 3, 0}, true},
        {&turn, true, s, {1, -2, 1, 0}, true},
        {&turn, false, s, {1, 0, 3, 0}, true},
        {&moveBoard, false, board, {1, 1, 6, 6}, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a selected item found afterwards was selected by the
        // event itself.
        model.selectAll(false);
        c.undo ? c.event->execUndo() : c.event->execRedo();
        const QList<double> got = box(c.item);
        ASSERT_EQ(got.size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got.at(i), c.box.at(i), 1e-12) << i;
        // Replaying an event selects the shape it changed, whereas a board does not enter the
        // selection.
        EXPECT_EQ(model._selection.count(c.item) == 1, c.selected);
    }
}

TEST(DXFUndo, ReparentAndSelectionEventsGoThroughTheModel)
{
    DXFModel model(2, nullptr);
    auto* s = new DXFShape(line(0, 0, 1, 0), nullptr);
    model.createShape(s, model._unassignedList);
    model.moveToDeletedList(s);
    // The containers are given as from and to, matching the move just made. Undoing goes through
    // the model, which is why the shape is enabled again on leaving the deleted list and disabled
    // on return.
    DXFReparentItemEvent reparent(&model, s, model._unassignedList, model._deletedList, true);
    reparent.execUndo();
    EXPECT_EQ(s->_parent, model._unassignedList);
    EXPECT_TRUE(s->_enabled);
    EXPECT_TRUE(s->_selected);
    reparent.execRedo();
    EXPECT_EQ(s->_parent, model._deletedList);
    EXPECT_FALSE(s->_enabled);

    // Takes the state before, then the state after: undo applies false, redo true, and the model's
    // selection follows both.
    DXFSelectionEvent select(s, false, true, true);
    select.execUndo();
    EXPECT_TRUE(model._selection.empty());
    select.execRedo();
    EXPECT_EQ(model._selection.count(s), 1u);
}
