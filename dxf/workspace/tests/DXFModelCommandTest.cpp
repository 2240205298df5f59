// Workspace commands recorded in the undo history: grouping, ungrouping,
// deleting and restoring, and shapes filed under copies of their groups.
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"

#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace dxf;

namespace {

// Board B1 (0..10) and B2 (20..30), shapes inside B1 under the given parent.
struct Workspace
{
    DXFModel model{2, nullptr};
    DXFBoard* b1 = board("B1", 0);
    DXFBoard* b2 = board("B2", 20);

    DXFBoard* board(const QString& name, double left)
    {
        auto* b = new DXFBoard(nullptr, name, DoubleRect(DoublePoint(left, 0), DoublePoint(left + 10, 10)), 0, 0);
        model._boardList.append(b);
        return b;
    }
    DXFShape* shape(DXFContainer* parent, double x, const QString& name)
    {
        auto* s = new DXFShape(new DXFLine(DoublePoint(x, 1), 0, DoublePoint(x + 1, 2), 0), nullptr);
        s->_name = name;
        model.createShape(s, parent);
        s->setSelected(false);
        return s;
    }
    DXFGroup* group(DXFContainer* parent, const QString& name)
    {
        auto* g = new DXFGroup(nullptr, name);
        model.createGroup(g, parent);
        return g;
    }
};

// The tree below a container as "name(children...)".
QString tree(const DXFModelItem* item)
{
    QString out = item->_name;
    if (auto* c = qobject_cast<const DXFContainer*>(item); c && !c->children().isEmpty()) {
        QStringList parts;
        for (const DXFModelItem* child : c->children())
            parts << tree(child);
        out += "(" + parts.join(' ') + ")";
    }
    return out;
}

} // namespace

TEST(DXFModelCommands, GroupingNamesTheGroupAndUndoes)
{
    Workspace w;
    DXFShape* s[3] = {w.shape(w.b1, 1, "a"), w.shape(w.b1, 3, "b"), w.shape(w.b1, 5, "c")};
    for (DXFShape* x : s)
        x->setSelected(true);
    ASSERT_TRUE(w.model.groupSelectedItems());
    EXPECT_EQ(tree(w.b1).count("NewGroup1("), 1);
    EXPECT_EQ(w.b1->children().size(), 1);
    EXPECT_EQ(qobject_cast<DXFContainer*>(w.b1->children().first())->children().size(), 3);
    EXPECT_EQ(w.model._undo->state(), DXFUndo::CanUndo);

    QPointer<DXFModelItem> group = w.b1->children().first();
    w.model.undo();
    EXPECT_EQ(w.b1->children().size(), 3);
    EXPECT_TRUE(w.model._groups.isEmpty());
    w.model.redo();
    EXPECT_EQ(w.b1->children().size(), 1);
    EXPECT_EQ(w.b1->children().first(), group.data());

    w.model.selectAll(false);
    w.shape(w.b2, 21, "d")->setSelected(true);
    w.model.groupSelectedItems();
    EXPECT_EQ(tree(w.b2), "B2(NewGroup2(d))");
    w.model.selectAll(false);
    EXPECT_FALSE(w.model.groupSelectedItems());
}

TEST(DXFModelCommands, UngroupingKeepsNestedGroups)
{
    Workspace w;
    DXFGroup* g = w.group(w.b1, "G");
    w.shape(g, 1, "a");
    DXFGroup* inner = w.group(g, "H");
    w.shape(inner, 3, "b");
    g->setSelected(true);
    EXPECT_TRUE(w.model.removeSelectedGroups());
    EXPECT_EQ(tree(w.b1), "B1(a H(b))");
    EXPECT_FALSE(w.model._groups.contains(g));
    EXPECT_TRUE(w.model._groups.contains(inner));
    // Undone members come back at the end of the group.
    w.model.undo();
    EXPECT_EQ(tree(w.b1), "B1(G(H(b) a))");
    w.model.redo();
    EXPECT_EQ(tree(w.b1), "B1(a H(b))");
}

TEST(DXFModelCommands, DeleteAndRestoreThroughGroupCopies)
{
    Workspace w;
    DXFGroup* g = w.group(w.b1, "G");
    DXFShape* a = w.shape(g, 1, "a");
    a->setSelected(true);
    w.model.deleteSelectedItems();
    EXPECT_EQ(tree(w.model._deletedList), "Deleted List(G(a))");
    EXPECT_EQ(tree(w.b1), "B1");
    EXPECT_FALSE(a->_enabled);
    EXPECT_TRUE(w.model._selection.empty());

    w.model.undo();
    EXPECT_EQ(tree(w.b1), "B1(G(a))");
    EXPECT_EQ(a->_parent, g);
    EXPECT_EQ(tree(w.model._deletedList), "Deleted List");
    EXPECT_TRUE(a->_enabled);
    w.model.redo();
    EXPECT_EQ(tree(w.model._deletedList), "Deleted List(G(a))");

    // Restoring the shape alone: through the unassigned list onto the board
    // that holds it; the emptied copy in the deleted list goes.
    a->setSelected(true);
    ASSERT_TRUE(w.model.canRestoreSelectedItems());
    w.model.restoreSelectedItems();
    EXPECT_EQ(tree(w.b1), "B1(a)");
    EXPECT_EQ(tree(w.model._deletedList), "Deleted List");
    EXPECT_EQ(w.model.getNumUnassignedItems(), 0);
    EXPECT_TRUE(a->_enabled);
}

TEST(DXFModelCommands, ShapesFollowBoardsUnderCopiesOfTheirGroups)
{
    Workspace w;
    DXFGroup* g = w.group(w.b1, "G");
    DXFGroup* h = w.group(g, "H");
    DXFShape* a = w.shape(h, 1, "a");
    w.shape(g, 3, "b");
    a->setSelected(true);
    a->moveBy(20, 0);
    w.model._undo->append(new DXFMoveEvent(a, 20, 0, false));
    w.model.updateItemHierarchy(true);
    EXPECT_EQ(tree(w.b2), "B2(G(H(a)))");
    EXPECT_EQ(tree(w.b1), "B1(G(b))"); // the emptied H is gone, G keeps b

    // Undo puts it back into its former groups and drops the copies.
    w.model.undo();
    EXPECT_EQ(tree(w.b1), "B1(G(b H(a)))");
    EXPECT_EQ(tree(w.b2), "B2");

    EXPECT_EQ(w.model._groups.size(), 2);

    // A selected shape hanging off every board goes to the unassigned list;
    // only selected shapes inside groups are looked at.
    DXFShape* b = qobject_cast<DXFShape*>(g->children().first());
    b->moveBy(6.5, 0);
    w.model.updateItemHierarchy(false);
    EXPECT_EQ(b->_parent, g);
    b->setSelected(true);
    w.model.updateItemHierarchy(true);
    EXPECT_EQ(b->getTopLevelParent(), w.model._unassignedList);
    EXPECT_EQ(tree(w.model._unassignedList), "Unassigned List(G(b))");
    EXPECT_EQ(tree(w.b1), "B1(G(H(a)))");
}

TEST(DXFModelCommands, DragAcrossBoardsIsOneStep)
{
    Workspace w;
    DXFGroup* g = w.group(w.b1, "G");
    DXFShape* a = w.shape(g, 1, "a");
    a->setSelected(true);
    w.model.startTranslate();
    for (int i = 0; i < 4; ++i)
        w.model.translateSelectedItemsBy(5, 0, true); // over the gap and onto B2
    EXPECT_EQ(a->_parent, w.b2); // the steps move the shape itself
    w.model.endTranslate();
    EXPECT_EQ(tree(w.b2), "B2(G(a))");
    EXPECT_EQ(tree(w.b1), "B1");
    EXPECT_NE(a->_parent, g);
    EXPECT_FALSE(w.model._groups.contains(g));

    w.model.undo();
    EXPECT_EQ(tree(w.b1), "B1(G(a))");
    EXPECT_EQ(a->_parent, g);
    EXPECT_EQ(tree(w.b2), "B2");
    EXPECT_EQ(a->getBoundingBox()._left, 1.0);
    EXPECT_EQ(w.model._undo->state(), DXFUndo::CanRedo);
    w.model.redo();
    EXPECT_EQ(tree(w.b2), "B2(G(a))");
    EXPECT_EQ(a->getBoundingBox()._left, 21.0);
}

TEST(DXFModelCommands, TurnsMirrorsScaleAndUnits)
{
    Workspace w;
    DXFShape* a = w.shape(w.b1, 1, "a"); // (1,1)-(2,2)
    DXFShape* b = w.shape(w.b1, 5, "b"); // (5,1)-(6,2)
    a->setSelected(true);
    b->setSelected(true);
    const auto box = [](const DXFModelItem* item) {
        const DoubleRect r = item->getBoundingBox();
        return QList<double>{r._left, r._top, r._right, r._bottom};
    };
    const auto near = [](QList<double> got, QList<double> want) {
        for (int i = 0; i < 4; ++i)
            if (std::abs(got.at(i) - want.at(i)) > 1e-12)
                return false;
        return true;
    };

    // A drag rotation that sums to nothing records nothing.
    w.model.startRotate();
    w.model.rotateSelectedItemsBy(0.5, true);
    w.model.rotateSelectedItemsBy(-0.5, true);
    w.model.endRotate();
    EXPECT_EQ(w.model._undo->state(), DXFUndo::Empty);

    // Mirror across x = 3.5 (the middle of 1..6), then undo.
    w.model.flipSelectedItems(DoublePoint::Axis(0));
    EXPECT_TRUE(near(box(a), {5, 1, 6, 2}));
    EXPECT_TRUE(near(box(b), {1, 1, 2, 2}));
    w.model.undo();
    EXPECT_TRUE(near(box(a), {1, 1, 2, 2}));

    // A quarter turn about (3.5, 1.5), (x, y) -> (-y, x) around the centre,
    // takes a off the board; undo brings it back.
    a->setSelected(true);
    b->setSelected(true);
    w.model.rotateSelectedItems();
    EXPECT_TRUE(near(box(a), {3, -1, 4, 0}));
    EXPECT_EQ(a->_parent, w.model._unassignedList);
    w.model.undo();
    EXPECT_TRUE(near(box(a), {1, 1, 2, 2}));
    EXPECT_EQ(a->_parent, w.b1);

    QSignalSpy scaled(&w.model, &DXFModel::updateScale), units(&w.model, &DXFModel::unitsChanged);
    w.model.scale(2, true);
    EXPECT_TRUE(near(box(b), {10, 2, 12, 4}));
    EXPECT_TRUE(near(box(w.b1), {0, 0, 10, 10})); // boards keep their areas
    w.model.updateMeasurementUnits(2, 0, true);
    EXPECT_EQ(w.model._units, 0);
    w.model.undo();
    EXPECT_EQ(w.model._units, 2);
    w.model.undo();
    EXPECT_TRUE(near(box(b), {5, 1, 6, 2}));
    ASSERT_EQ(scaled.count(), 2);
    EXPECT_EQ(scaled.last().at(0).toDouble(), 0.5);
    EXPECT_EQ(units.count(), 2);
}
