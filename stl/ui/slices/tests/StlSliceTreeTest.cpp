/*
 * Checks the tree of pieces, its undo history, its save format, the check items and the drop
 * handling without showing a window. The Tree fixture holds a list with one top-level item and a
 * history wired to two buttons; its tests change the tree first and then append the matching
 * event, except for deletes, which take the item out when the event is made. The list tests build
 * their own views, and the drop test calls the drag functions directly in the order enter, move,
 * drop.
 */
#include "foundation/io/Fio.h"
#include "stl/mesh/StlShape.h"
#include "stl/ui/slices/StlSliceItem.h"
#include "stl/ui/slices/StlUndo.h"

#include <QBuffer>
#include <QMimeData>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace stl;

namespace {

// Only the name is filled in; these tests need no geometry.
StlShape mesh(const char* name)
{
    StlShape s;
    s.name = QString::fromLatin1(name);
    return s;
}

// A child item that reports its own destruction.
struct Probe : StlSliceItem
{
    Probe(QTreeWidgetItem* parent, const char* name, QTreeWidgetItem* after, bool* gone)
        : StlSliceItem(parent, static_cast<const StlShape*>(nullptr), StlSliceData::Slice, after), m_gone(gone)
    {
        setName(QString::fromLatin1(name));
    }
    // Writes through a pointer to a flag of the test, so that flag must outlive the item.
    ~Probe() override { *m_gone = true; }
    bool* m_gone;
};

// The column 0 texts of the direct children in order, so that one comparison covers both which
// items are there and where they stand.
QStringList names(QTreeWidgetItem* parent)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out << parent->child(i)->text(0);
    return out;
}

// Members are destroyed in reverse order, so undo goes before list: its events free the items they
// hold outside the tree, and the list then frees the ones still in it. The other order of
// declaration would leave events pointing into a destroyed tree.
struct Tree : testing::Test
{
    QTreeWidget list;
    QToolButton undoButton, redoButton;
    StlUndo undo{&undoButton, &redoButton};
    StlSliceItem* root = nullptr;

    void SetUp() override
    {
        const StlShape m = mesh("Model");
        root = new StlSliceItem(&list, &m, StlSliceData::Section, nullptr);
        root->setName("Model");
    }
    // Without after the item becomes the first child, not the last, so a row A, B, C has to be
    // built by passing the previous item along.
    StlSliceItem* child(const char* name, QTreeWidgetItem* after = nullptr, QTreeWidgetItem* parent = nullptr)
    {
        const StlShape m = mesh(name);
        auto* item = new StlSliceItem(parent ? parent : root, &m, StlSliceData::Slice, after);
        item->setName(QString::fromLatin1(name));
        return item;
    }
};

// Notes who was asked about which drop and returns a preset answer, which dropPayload() is
// expected to pass on.
struct Recorder : StlDragListView::Listener
{
    QList<QPair<StlSliceItem*, StlSliceItem*>> calls;
    bool answer = true;
    bool acceptDrop(StlSliceItem* target, StlSliceItem* dropped) override
    {
        calls.append(qMakePair(target, dropped));
        return answer;
    }
};

} // namespace

TEST_F(Tree, DragAndDropFlagsByConstructor)
{
    EXPECT_FALSE(root->dragAllowed());
    EXPECT_FALSE(root->dropAllowed());
    StlSliceItem* a = child("A");
    EXPECT_TRUE(a->dragAllowed() && a->dropAllowed());
    auto* split = new StlSliceData(nullptr, StlSliceData::Split);
    // The item takes over the record, so the test does not delete it.
    auto* s = new StlSliceItem(root, split, a);
    EXPECT_FALSE(s->dragAllowed() || s->dropAllowed());
    EXPECT_EQ(root->getLastChild(), s);
    EXPECT_EQ(s->getPrevSibling(), a);
    EXPECT_EQ(a->getPrevSibling(), nullptr);
    EXPECT_EQ(root->getPrevSibling(), nullptr);
    EXPECT_EQ(a->getLastChild(), nullptr);
}

TEST_F(Tree, OneStepOfThreeEventsUndoesAndRedoesTogether)
{
    // A cut of the root: a Working copy, the root split, a Slice.
    StlSliceItem* working = child("Working");
    undo.append(new StlCreateEvent(working, root, nullptr, false));
    // Two copies are needed: old goes to the event as the record to restore, and split becomes the
    // new one. The record the root held until now is given back by swapData() and deleted below.
    auto* old = new StlSliceData(*root->data());
    auto* split = new StlSliceData(*root->data());
    split->type = StlSliceData::Split;
    split->setShape(nullptr);
    delete root->swapData(split);
    // Made after the swap, because the constructor takes the item's current record as the new one.
    undo.append(new StlModifyEvent(root, old, false));
    StlSliceItem* slice = child("Slice1", working);
    // The true closes the step, so the two events before it belong to the same user action.
    undo.append(new StlCreateEvent(slice, root, working, true));
    EXPECT_TRUE(undoButton.isEnabled());
    EXPECT_FALSE(redoButton.isEnabled());

    undo.undo();
    // The undo ran from 3 to 0, since neither of the first two events ends a step.
    EXPECT_EQ(undo.cursor(), 0u);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(root->data()->type, StlSliceData::Section);
    EXPECT_FALSE(undoButton.isEnabled());
    EXPECT_TRUE(redoButton.isEnabled());

    undo.redo();
    EXPECT_EQ(undo.cursor(), 3u);
    // Redo runs oldest first, so Working is back in the tree before Slice1 is placed after it.
    EXPECT_EQ(names(root), QStringList({"Working", "Slice1"}));
    EXPECT_EQ(root->data()->type, StlSliceData::Split);
    EXPECT_TRUE(undoButton.isEnabled());
    EXPECT_FALSE(redoButton.isEnabled());
}

TEST_F(Tree, RecordingAfterAnUndoDropsTheUndoneSteps)
{
    bool gone = false;
    auto* probe = new Probe(root, "P", nullptr, &gone);
    // The event expects an item that is already in the tree; it does not insert it.
    undo.append(new StlCreateEvent(probe, root, nullptr, true));
    undo.undo();
    EXPECT_FALSE(gone); // held by the undone event
    StlSliceItem* b = child("B");
    undo.append(new StlCreateEvent(b, root, nullptr, true));
    // Appending cut off the undone create event, whose destructor deleted the item it held. The
    // count of 1 below is the event for B alone.
    EXPECT_TRUE(gone);
    EXPECT_EQ(undo.count(), 1);

    // A delete cut off while undone leaves its item in the tree.
    undo.append(new StlDeleteEvent(b, root, nullptr, true));
    // The item left the tree when the event was made, before append() was reached.
    EXPECT_EQ(root->childCount(), 0);
    undo.undo();
    // Root is already called Model, so this rename changes nothing; it is recorded to cut off the
    // undone delete. That event must not free B, which is back in the tree and belongs to it
    // again.
    undo.append(new StlRenameEvent(root, "Model", true));
    EXPECT_EQ(names(root), QStringList({"B"}));
}

TEST_F(Tree, UndoingADeleteRestoresThePlaceAmongSiblings)
{
    StlSliceItem* a = child("A");
    StlSliceItem* b = child("B", a);
    child("C", b);
    for (StlSliceItem* victim : {a, b}) {
        // Read before the event is made: its constructor takes the victim out, and then there is
        // no sibling to ask for. For A this is null, which puts it back at index 0; for B it is A,
        // which gives index 1.
        QTreeWidgetItem* prev = victim->getPrevSibling();
        undo.append(new StlDeleteEvent(victim, root, prev, true));
        EXPECT_EQ(root->childCount(), 2);
        undo.undo();
        EXPECT_EQ(names(root), QStringList({"A", "B", "C"}));
        // A second round trip shows that redo takes the item out again and that the remembered
        // sibling still serves.
        undo.redo();
        undo.undo();
        EXPECT_EQ(names(root), QStringList({"A", "B", "C"}));
    }
    // A new slice after the last child comes back after that same sibling.
    StlSliceItem* last = root->getLastChild();
    // C has index 2, so D comes back at index 3.
    StlSliceItem* d = child("D", last);
    undo.append(new StlCreateEvent(d, root, last, true));
    undo.undo();
    EXPECT_EQ(names(root), QStringList({"A", "B", "C"}));
    undo.redo();
    EXPECT_EQ(names(root), QStringList({"A", "B", "C", "D"}));
    // A top-level item is never taken out.
    undo.append(new StlDeleteEvent(root, nullptr, nullptr, true));
    // With a null parent the event neither removes the root nor deletes it later, so the list
    // keeps it.
    EXPECT_EQ(list.topLevelItemCount(), 1);
}

TEST_F(Tree, ModifyAndRenameRestoreWhatTheyChanged)
{
    StlSliceItem* a = child("A");
    a->data()->spin = 10;
    a->data()->selectedForSave = false;
    // Copied after spin and selectedForSave were set, so undo has values to bring back that differ
    // from those of next.
    auto* old = new StlSliceData(*a->data());
    auto* next = new StlSliceData(*a->data());
    next->name = "A2";
    next->type = StlSliceData::Split;
    next->spin = 0;
    next->selectedForSave = true;
    delete a->swapData(next);
    // The flags belong to the item and not to its record, so swapping records must leave this one
    // alone in both directions.
    a->setDragAllowed(false);
    undo.append(new StlModifyEvent(a, old, true));
    a->showRecord();
    EXPECT_EQ(a->text(0), "A2");

    undo.undo();
    // No showRecord() call is needed here: the event refreshes the item itself after swapping.
    EXPECT_EQ(a->text(0), "A");
    EXPECT_EQ(a->data()->type, StlSliceData::Slice);
    EXPECT_EQ(a->data()->spin, 10);
    EXPECT_FALSE(a->data()->selectedForSave);
    EXPECT_FALSE(a->dragAllowed()); // drag and drop as the modify left them
    undo.redo();
    EXPECT_EQ(a->text(0), "A2");

    // A mesh name unlike the piece name, to show that neither renaming nor undoing it reaches the
    // mesh.
    a->data()->shape->name = "meshname";
    a->setName("Renamed");
    // Recorded after setName(), because the event reads the new name from the record.
    undo.append(new StlRenameEvent(a, "A2", true));
    undo.undo();
    EXPECT_EQ(a->text(0), "A2");
    EXPECT_EQ(a->data()->name, "A2");
    EXPECT_EQ(a->data()->shape->name, "meshname");
    undo.redo();
    EXPECT_EQ(a->text(0), "Renamed");

    // Both events are applied at this point, so the modify event frees the old record and leaves
    // the one the item is using.
    undo.reset();
    EXPECT_FALSE(undoButton.isEnabled());
    EXPECT_FALSE(redoButton.isEnabled());
    EXPECT_EQ(undo.count(), 0);
}

TEST(StlSliceList, SavesAndLoadsTheTreeWithItsFlags)
{
    StlDragListView view;
    const StlShape m = mesh("Model");
    auto* root = new StlSliceItem(&view, &m, StlSliceData::Split, nullptr);
    root->setName("Model");
    // Null for the first round, which makes Working the first child; Slice1 then follows it.
    StlSliceItem* prev = nullptr;
    for (const char* n : {"Working", "Slice1"}) {
        const StlShape c = mesh(n);
        prev = new StlSliceItem(root, &c, StlSliceData::Slice, prev);
        prev->setName(QString::fromLatin1(n));
    }
    // The child constructor switches both flags on, so a cleared one must come from the saved
    // record to be seen again after loading.
    prev->setDropAllowed(false);
    QByteArray bytes;
    {
        // The inner scope ends the writer and its buffer before the bytes are read.
        QBuffer b(&bytes);
        Fio f(&b, Fio::Write);
        ASSERT_TRUE(view.save(&f, nullptr));
    }
    QTreeWidget other;
    {
        QBuffer b(&bytes);
        Fio f(&b, Fio::Read);
        ASSERT_TRUE(StlDragListView::load(&f, &other, nullptr));
    }
    ASSERT_EQ(other.topLevelItemCount(), 1);
    auto* back = static_cast<StlSliceItem*>(other.topLevelItem(0));
    EXPECT_FALSE(back->dragAllowed()); // made by the list constructor
    EXPECT_EQ(names(back), QStringList({"Working", "Slice1"}));
    auto* s1 = static_cast<StlSliceItem*>(back->child(1));
    EXPECT_TRUE(s1->dragAllowed());
    EXPECT_FALSE(s1->dropAllowed());

    // A damaged record leaves the list empty.
    bytes.chop(5);
    QBuffer b(&bytes);
    Fio f(&b, Fio::Read);
    EXPECT_FALSE(StlDragListView::load(&f, &other, nullptr));
    // The list still held the tree of the first load, so this also shows that a failed load
    // removes the items that were there.
    EXPECT_EQ(other.topLevelItemCount(), 0);
}

TEST(StlSliceList, CheckItemsCarryTheSaveChoices)
{
    // exportList is destroyed first, so the check item does not outlive the slice item it points
    // to.
    QTreeWidget tree, exportList;
    exportList.setColumnCount(2);
    const StlShape m = mesh("Slice1");
    auto* root = new StlSliceItem(&tree, &m, StlSliceData::Slice, nullptr);
    root->setName("Slice1");
    auto* check = new StlCheckListItem(&exportList, root);
    EXPECT_EQ(check->text(0), "Slice1");
    EXPECT_EQ(check->checkState(0), Qt::Checked);
    // setCheckState() goes through the virtual setData(), which is how the change reaches the
    // record.
    check->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(root->data()->selectedForSave);
    check->toggleDoubleSided();
    EXPECT_TRUE(root->data()->doubleSided);
    EXPECT_TRUE(check->isDoubleSided());
    // The same pointer, not an equal mesh.
    EXPECT_EQ(check->getShape(), root->data()->shape);
}

TEST(StlSliceList, DropsGoToTheListenerOnlyForLiveDropTargets)
{
    StlDragListView view;
    Recorder rec;
    const StlShape m = mesh("Model");
    auto* root = new StlSliceItem(&view, &m, StlSliceData::Split, nullptr);
    auto* a = new StlSliceItem(root, &m, StlSliceData::Slice, nullptr);
    auto* b = new StlSliceItem(root, &m, StlSliceData::Slice, a);
    // Packs an item the way a drag started in this list would, under the list's own type.
    auto drag = [&](StlSliceItem* item) {
        auto* mime = new QMimeData;
        mime->setData(StlDragListView::stlMime, StlDragListView::payload(item));
        return std::unique_ptr<QMimeData>(mime);
    };
    // Selects the dragged item, enters the drag and moves over the target. The selection present
    // on entering is what a refused foreign drop has to bring back.
    auto start = [&](StlSliceItem* selected, QTreeWidgetItem* over) {
        view.clearSelection();
        selected->setSelected(true);
        view.enterDrag(selected);
        view.moveDrag(over);
    };

    // No listener: nothing happens, the selection comes back.
    start(a, b);
    EXPECT_FALSE(view.dropPayload(b, drag(a).get()));
    EXPECT_TRUE(a->isSelected());

    view.listener = &rec;
    start(a, b);
    // While the drag hovers, the selection marks the target instead of the dragged item.
    EXPECT_TRUE(b->isSelected());
    EXPECT_TRUE(view.dropPayload(b, drag(a).get()));
    ASSERT_EQ(rec.calls.size(), 1);
    EXPECT_EQ(rec.calls[0].first, b);
    EXPECT_EQ(rec.calls[0].second, a);

    // A target that takes no drops: not asked, nothing selected.
    b->setDropAllowed(false);
    start(a, b);
    EXPECT_FALSE(b->isSelected());
    EXPECT_FALSE(view.dropPayload(b, drag(a).get()));
    EXPECT_EQ(rec.calls.size(), 1);
    // Unlike the case without a listener, the old selection does not come back here.
    EXPECT_TRUE(view.selectedItems().isEmpty());

    // An address that is no item of this list, and data of another kind:
    // foreign drops, the selection comes back.
    QMimeData foreign;
    // Eight bytes, the right length, so it has to be refused because no item of this list has that
    // address.
    foreign.setData(StlDragListView::stlMime, QByteArray::fromHex("0000000000001234"));
    QMimeData text;
    text.setText("x");
    for (const QMimeData* mime : {static_cast<const QMimeData*>(&foreign), static_cast<const QMimeData*>(&text)}) {
        // Root takes no drops either, yet the selection returns instead of staying empty as it did
        // over b: the payload is judged before the target.
        start(a, root);
        EXPECT_FALSE(view.dropPayload(root, mime));
        EXPECT_TRUE(a->isSelected());
    }
    // Over empty space.
    start(a, nullptr);
    EXPECT_FALSE(view.dropPayload(nullptr, drag(a).get()));
    EXPECT_TRUE(a->isSelected());
    // Still the one call from the accepted drop; none of the refused ones reached the listener.
    EXPECT_EQ(rec.calls.size(), 1);
    EXPECT_EQ(StlDragListView::payload(a).size(), 8);
}
