// The item list: rows follow the workspace, the deleted list sorts last,
// renaming, the keys, and drops of the list's own drag.
#include "dxf/ui/DXFImportList.h"
#include "dxf/ui/DXFImportListModel.h"
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace dxf;

namespace {

// Three short lines at x 0, 2 and 4, and one board holding none of them.
struct Fixture
{
    std::unique_ptr<DXFModel> model;
    DXFImportList list;
    DXFShape* shapes[3] = {};

    explicit Fixture(bool overBoard = true)
    {
        DXFEntityList entities;
        for (int i = 0; i < 3; ++i)
            entities.append(new DXFLine(DoublePoint(2 * i, 0), 0, DoublePoint(2 * i + 1, 1), 0));
        model = std::make_unique<DXFModel>(0, &entities);
        for (int i = 0; i < 3; ++i)
            shapes[i] = qobject_cast<DXFShape*>(model->_unassignedList->children().at(i));
        model->addBoard(DoublePoint(10, 10), false, 0.5, 0.5);
        // The first line lies over the board (not yet filed on it).
        const DoubleRect b = board()->getBoundingBox();
        if (overBoard)
            shapes[0]->moveBy(b._left + 1, b._top + 1);
        list.initialize(model.get());
        DXFFullModelIterator it(model.get());
        for (DXFModelItem* item = it.toFirst(); item; item = ++it)
            list.created(item);
        list.resize(300, 400);
    }
    DXFBoard* board() const { return model->_boardList.at(0); }
    QStringList topRows() const
    {
        QStringList out;
        for (int i = 0; i < list.rows()->rowCount(); ++i)
            out << list.rows()->index(i, 0).data().toString();
        return out;
    }
    QModelIndex row(DXFModelItem* item) const { return list.indexOf(item); }
    // The item whose row holds the item's row.
    DXFModelItem* rowParent(DXFModelItem* item) const { return list.itemAt(row(item).parent()); }
    void selectRow(DXFModelItem* item, bool on)
    {
        list.selectionModel()->select(row(item), on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    }
};

} // namespace

TEST(DXFImportList, RowsMirrorTheWorkspaceWithTheDeletedListLast)
{
    Fixture f;
    EXPECT_EQ(f.list.rows()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Imported DXF Items"));
    EXPECT_EQ(f.list.rows()->rowTotal(), 3u + 3u);
    EXPECT_EQ(f.topRows(), QStringList({"Board1", "Unassigned List", "Deleted List"}));
    f.list.sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(f.topRows(), QStringList({"Unassigned List", "Board1", "Deleted List"}));
    // Only boards can be selected at the top.
    EXPECT_FALSE(f.row(f.model->_unassignedList).flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(f.row(f.model->_deletedList).flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(f.row(f.board()).flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(f.rowParent(f.shapes[0]), f.model->_unassignedList);
}

TEST(DXFImportList, SelectionGoesBothWays)
{
    Fixture f;
    f.shapes[1]->setSelected(true);
    EXPECT_TRUE(f.list.isRowSelected(f.shapes[1]));
    f.selectRow(f.shapes[1], false);
    f.selectRow(f.shapes[2], true);
    EXPECT_FALSE(f.shapes[1]->_selected);
    EXPECT_TRUE(f.shapes[2]->_selected);
    EXPECT_EQ(f.model->_selection.size(), 1u);
}

TEST(DXFImportList, RenameTakesTheTextAsTyped)
{
    Fixture f;
    for (const QString& name : {QStringLiteral("Leaf"), QString()}) {
        f.list.rows()->setData(f.row(f.shapes[0]), name, Qt::EditRole);
        EXPECT_EQ(f.shapes[0]->_name, name);
    }
    // A name the model sets reaches the row at the item's next update.
    f.shapes[1]->_name = QStringLiteral("Stem");
    f.shapes[1]->sendUpdate();
    EXPECT_EQ(f.row(f.shapes[1]).data().toString(), QStringLiteral("Stem"));
}

TEST(DXFImportList, DropsActOnTheSelectionByTarget)
{
    Fixture f;
    std::unique_ptr<QMimeData> data(f.list.dragData());
    EXPECT_EQ(data->text(), QStringLiteral("dxfTextDrag"));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/dxfTextDrag_subtype")));

    // Onto the board: the selected shape moves into it, and its row follows.
    f.shapes[0]->setSelected(true);
    EXPECT_TRUE(f.list.dropOn(f.row(f.board()), data.get(), &f.list));
    EXPECT_EQ(f.shapes[0]->_parent, f.board());
    EXPECT_EQ(f.rowParent(f.shapes[0]), f.board());

    // From another widget, or another kind of data: refused.
    QWidget other;
    f.model->selectAll(false);
    f.shapes[1]->setSelected(true);
    EXPECT_FALSE(f.list.dropOn(f.row(f.board()), data.get(), &other));
    QMimeData plain;
    plain.setText(QStringLiteral("dxfTextDrag"));
    EXPECT_FALSE(f.list.dropOn(f.row(f.board()), &plain, &f.list));
    EXPECT_EQ(f.shapes[1]->_parent, f.model->_unassignedList);

    // Onto the deleted list.
    EXPECT_TRUE(f.list.dropOn(f.row(f.model->_deletedList), data.get(), &f.list));
    EXPECT_EQ(f.shapes[1]->getTopLevelParent(), f.model->_deletedList);
    EXPECT_EQ(f.rowParent(f.shapes[1]), f.model->_deletedList);

    // Onto a shape row: into that shape's container; onto a selected shape row: refused.
    f.shapes[1]->setSelected(true);
    EXPECT_FALSE(f.list.dropOn(f.row(f.shapes[1]), data.get(), &f.list));
    EXPECT_TRUE(f.list.dropOn(f.row(f.shapes[2]), data.get(), &f.list));
    EXPECT_EQ(f.shapes[1]->_parent, f.model->_unassignedList);

    // Onto the unassigned list: back from the deleted list.
    f.model->selectAll(false);
    f.shapes[2]->setSelected(true);
    f.model->deleteSelectedItems();
    f.shapes[2]->setSelected(true);
    EXPECT_TRUE(f.list.dropOn(f.row(f.model->_unassignedList), data.get(), &f.list));
    EXPECT_EQ(f.shapes[2]->_parent, f.model->_unassignedList);
    EXPECT_FALSE(f.list.dropOn(QModelIndex(), data.get(), &f.list));
}

TEST(DXFImportList, KeysReachUndoRedoAndDelete)
{
    Fixture f(false);
    f.shapes[2]->setSelected(true);
    QTest::keyClick(&f.list, Qt::Key_Delete);
    EXPECT_EQ(f.shapes[2]->getTopLevelParent(), f.model->_deletedList);
    QTest::keyClick(&f.list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.shapes[2]->getTopLevelParent(), f.model->_unassignedList);
    EXPECT_EQ(f.rowParent(f.shapes[2]), f.model->_unassignedList);
    QTest::keyClick(&f.list, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(f.shapes[2]->getTopLevelParent(), f.model->_deletedList);
    // Delete with nothing deletable does nothing; other keys move nothing.
    f.model->selectAll(false);
    const DXFUndo::UndoState before = f.model->_undo->state();
    QTest::keyClick(&f.list, Qt::Key_Delete);
    QTest::keyClick(&f.list, Qt::Key_Down);
    EXPECT_EQ(f.model->_undo->state(), before);
}

TEST(DXFImportList, RemovedRowTakesItsDescendantsEntries)
{
    Fixture f;
    f.shapes[0]->setSelected(true);
    f.model->reparentSelectedItems(f.board(), false);
    ASSERT_EQ(f.rowParent(f.shapes[0]), f.board());
    f.list.removed(f.board());
    EXPECT_FALSE(f.row(f.board()).isValid());
    EXPECT_FALSE(f.row(f.shapes[0]).isValid());
    EXPECT_EQ(f.list.rows()->rowTotal(), 4u);
    f.list.updateAll(); // reaches no deleted row
}

TEST(DXFImportList, RowsFollowBoardsGroupsAndNames)
{
    Fixture f(false);
    // The current board's row is selected, and stays so when the user
    // deselects it: the model keeps a current board.
    f.model->selectBoard(0);
    EXPECT_TRUE(f.list.isRowSelected(f.board()));
    f.selectRow(f.board(), false);
    EXPECT_TRUE(f.board()->_selected);
    EXPECT_TRUE(f.list.isRowSelected(f.board()));

    // Grouping two shapes: a group row in the unassigned list holding both,
    // selected with them; undo takes the group row away again.
    f.model->selectAll(false);
    f.selectRow(f.shapes[0], true);
    f.selectRow(f.shapes[2], true);
    ASSERT_TRUE(f.model->groupSelectedItems());
    DXFGroup* group = *f.model->_groups.begin();
    EXPECT_EQ(f.rowParent(group), f.model->_unassignedList);
    EXPECT_EQ(f.rowParent(f.shapes[0]), group);
    EXPECT_EQ(f.rowParent(f.shapes[2]), group);
    EXPECT_EQ(f.rowParent(f.shapes[1]), f.model->_unassignedList);
    f.model->selectAll(false);
    f.selectRow(group, true);
    EXPECT_TRUE(f.shapes[0]->_selected);
    EXPECT_TRUE(f.list.isRowSelected(f.shapes[2]));
    EXPECT_FALSE(f.list.isRowSelected(f.shapes[1]));
    f.model->undo();
    EXPECT_FALSE(f.list.indexOf(group).isValid());
    EXPECT_EQ(f.rowParent(f.shapes[0]), f.model->_unassignedList);
    EXPECT_EQ(f.list.rows()->rowTotal(), 6u);

    // A renamed row moves to its place among its siblings' names.
    auto names = [&] {
        QStringList out;
        const QModelIndex parent = f.row(f.model->_unassignedList);
        for (int i = 0; i < f.list.rows()->rowCount(parent); ++i)
            out << f.list.rows()->index(i, 0, parent).data().toString();
        return out;
    };
    const QStringList before = names();
    ASSERT_EQ(before.size(), 3);
    f.list.rows()->setData(f.list.rows()->index(0, 0, f.row(f.model->_unassignedList)), QStringLiteral("zz"),
                           Qt::EditRole);
    EXPECT_EQ(names(), QStringList({before[1], before[2], "zz"}));
}

TEST(DXFImportList, ScatteredMovesRebuildTheRowsKeepingOpenRowsAndSelection)
{
    // Every other one of 200 shapes deleted at once: too many separate runs
    // of rows to tell one by one, so the rows are rebuilt in one go.
    DXFEntityList entities;
    for (int i = 0; i < 200; ++i)
        entities.append(new DXFLine(DoublePoint(i, 0), 0, DoublePoint(i + 1, 1), 0));
    DXFModel model(0, &entities);
    DXFImportList list;
    list.initialize(&model);
    DXFFullModelIterator it(&model);
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        list.created(item);
    list.expand(list.indexOf(model._unassignedList));
    const QList<DXFModelItem*> shapes = model._unassignedList->children();
    for (int i = 0; i < shapes.size(); i += 2)
        shapes[i]->setSelected(true);
    QSignalSpy rebuilt(list.rows(), &DXFImportListModel::rowsRebuilt);
    model.deleteSelectedItems();
    // The kept shapes: the odd ones, in name order, unselected.
    const QModelIndex unassigned = list.indexOf(model._unassignedList);
    EXPECT_EQ(rebuilt.size(), 1);
    EXPECT_TRUE(list.isExpanded(unassigned));
    ASSERT_EQ(list.rows()->rowCount(unassigned), 100);
    ASSERT_EQ(list.rows()->rowCount(list.indexOf(model._deletedList)), 100);
    for (int i = 0; i < shapes.size(); ++i) {
        DXFModelItem* parent = list.itemAt(list.indexOf(shapes[i]).parent());
        EXPECT_EQ(parent, i % 2 ? model._unassignedList : model._deletedList) << i;
    }
    // Selecting the deleted shapes again selects their rows.
    for (int i = 0; i < shapes.size(); i += 2)
        shapes[i]->setSelected(true);
    EXPECT_TRUE(list.isRowSelected(shapes[0]));
    EXPECT_FALSE(list.isRowSelected(shapes[1]));
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 100);
}

TEST(DXFImportList, AWholeDrawingIsShownAStepAtATime)
{
    // 10,000 shapes whose rows are sorted beforehand (as on the worker that
    // opens a drawing): the open unassigned list shows one step of them,
    // all selected in one range; an item further down shows the rows up to
    // it; deleting them all moves them to the deleted list, which shows one
    // step too. The rows are sorted by name throughout.
    const int count = 10000;
    const size_t step = DXFImportListModel::fetchStep;
    DXFEntityList entities;
    for (int i = 0; i < count; ++i)
        entities.append(new DXFLine(DoublePoint(i, 0), 0, DoublePoint(i + 1, 1), 0));
    entities.numberEntities();
    DXFModel model(0, &entities);
    model.selectAll(true);
    DXFImportList list;
    list.resize(300, 400);
    list.initialize(&model, DXFImportListModel::prepareRows(&model, Qt::AscendingOrder));
    const QModelIndex unassigned = list.rows()->indexOf(model._unassignedList);
    ASSERT_TRUE(unassigned.isValid());
    EXPECT_TRUE(list.isExpanded(unassigned));
    EXPECT_EQ(list.rows()->rowCount(unassigned), int(step));
    EXPECT_EQ(list.rows()->rowTotal(), size_t(count) + 2);
    EXPECT_EQ(list.selectionModel()->selection().size(), 1);
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), int(step));
    auto namesBelow = [&](const QModelIndex& parent) {
        QStringList names;
        for (int i = 0; i < list.rows()->rowCount(parent); ++i)
            names << list.rows()->index(i, 0, parent).data().toString();
        return names;
    };
    QStringList sorted = namesBelow(unassigned);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(namesBelow(unassigned), sorted);

    // The last shape by name ("Line9999" sorts last) is beyond the first
    // step: asking for its row shows the rows up to it, selected.
    DXFModelItem* last = nullptr;
    for (DXFModelItem* item : model._unassignedList->children())
        if (!last || item->_name > last->_name)
            last = item;
    EXPECT_FALSE(list.rows()->indexOf(last).isValid());
    const QModelIndex lastRow = list.indexOf(last);
    ASSERT_TRUE(lastRow.isValid());
    EXPECT_EQ(lastRow.row(), count - 1);
    EXPECT_EQ(list.rows()->rowCount(unassigned), count);
    EXPECT_TRUE(list.isRowSelected(last));
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), count);

    model.deleteSelectedItems();
    const QModelIndex deleted = list.indexOf(model._deletedList);
    EXPECT_EQ(list.rows()->rowCount(list.indexOf(model._unassignedList)), 0);
    EXPECT_EQ(list.rows()->rowCount(deleted), int(step));
    EXPECT_EQ(list.itemAt(list.indexOf(last).parent()), model._deletedList);
}
