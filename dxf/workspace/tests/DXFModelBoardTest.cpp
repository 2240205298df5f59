// Workspace boards: the current board, the column layout right of the
// drawing, adding with the selection moved, resizing and deleting, undone.
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"

#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace dxf;

namespace {

// A model in the given units whose drawing spans (0, 0)-(10, 4).
std::unique_ptr<DXFModel> drawing(int units)
{
    DXFEntityList list;
    list.append(new DXFLine(DoublePoint(0, 0), 0, DoublePoint(10, 4), 0));
    return std::make_unique<DXFModel>(units, &list);
}

QList<double> area(const DXFModelItem* item)
{
    const DoubleRect r = item->getBoundingBox();
    return {r._left, r._top, r._right, r._bottom};
}

} // namespace

TEST(DXFModelBoards, IndexClampingAndNoBoards)
{
    auto m = drawing(0);
    EXPECT_EQ(m->currentBoard(), nullptr);
    EXPECT_EQ(m->validateBoardIndex(5), 0);
    m->deleteCurrentBoard();
    EXPECT_EQ(m->_undo->state(), DXFUndo::Empty);
    EXPECT_EQ(m->getNextBoardPosition().y, 0.0);
    for (int i = 0; i < 3; ++i)
        m->addBoard(DoublePoint(5, 5), false, 0, 0);
    EXPECT_EQ(m->validateBoardIndex(-1), 0);
    EXPECT_EQ(m->validateBoardIndex(7), 2);
    EXPECT_EQ(m->getNextBoardPosition().y, 15.0);
    EXPECT_EQ(m->_boardList.at(2)->_name, "Board3");
    EXPECT_EQ(m->currentBoard(), m->_boardList.at(2));
    QSignalSpy changed(m.get(), &DXFModel::boardSelectionChanged);
    m->_boardList.at(0)->setSelected(true);
    EXPECT_EQ(m->_currentBoardIndex, 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(m->_boardList.at(0)->_selected);
    EXPECT_FALSE(m->_boardList.at(2)->_selected);
}

TEST(DXFModelBoards, ColumnRightOfTheDrawingOneInchAway)
{
    struct Case
    {
        int units;
        double gap;
    };
    for (const Case c : {Case{0, 1.0}, Case{1, 2.54}, Case{2, 25.4}}) {
        SCOPED_TRACE(c.units);
        auto m = drawing(c.units);
        m->addBoard(DoublePoint(8, 6), false, 0, 0);
        m->addBoard(DoublePoint(3, 2), false, 0, 0);
        EXPECT_EQ(area(m->_boardList.at(0)), QList<double>({10 + c.gap, 0, 18 + c.gap, 6}));
        EXPECT_EQ(area(m->_boardList.at(1)), QList<double>({10 + c.gap, 6, 13 + c.gap, 8}));
        EXPECT_FALSE(m->_extentPending);
    }
}

TEST(DXFModelBoards, AddingMovesTheSelectionOntoTheBoard)
{
    struct Case
    {
        double selectionSize;
        QList<double> box; // expected box of the selection afterwards
    };
    // Board: (11, 0)-(21, 10); centre (16, 5).
    for (const Case& c : {Case{2, {15, 4, 17, 6}}, Case{20, {11, 0, 31, 20}}}) {
        SCOPED_TRACE(c.selectionSize);
        DXFEntityList list;
        list.append(new DXFLine(DoublePoint(0, 0), 0, DoublePoint(10, 0), 0));
        list.append(new DXFLine(DoublePoint(0, 0), 0, DoublePoint(c.selectionSize, c.selectionSize), 0));
        DXFModel m(0, &list);
        m._unassignedList->children().at(1)->setSelected(true);
        // The extent of the first line only, so the board sits at (11, 0)
        // whatever the size of the selection.
        m._extent = DoubleRect(DoublePoint(0, 0), DoublePoint(10, 0));
        m._extentPending = false;
        ASSERT_TRUE(m.addBoard(DoublePoint(10, 10), true, 0, 0));
        EXPECT_EQ(area(m._boardList.at(0)), QList<double>({11, 0, 21, 10}));
        const DoubleRect r = m.getSelectedItemsBoundingBox();
        EXPECT_EQ(QList<double>({r._left, r._top, r._right, r._bottom}), c.box);
        EXPECT_EQ(m._boardList.at(0)->children().size(), c.selectionSize == 2 ? 1 : 0);
    }
}

TEST(DXFModelBoards, ResizeAndDeleteUndoTogether)
{
    auto m = drawing(0);
    m->addBoard(DoublePoint(5, 5), false, 0, 0);
    m->addBoard(DoublePoint(5, 5), false, 0, 0);
    DXFBoard* first = m->_boardList.at(0);
    DXFBoard* second = m->_boardList.at(1);
    m->resizeBoard(first, 5, 8);
    EXPECT_EQ(area(second), QList<double>({11, 8, 16, 13}));
    m->undo();
    EXPECT_EQ(area(first), QList<double>({11, 0, 16, 5}));
    EXPECT_EQ(area(second), QList<double>({11, 5, 16, 10}));

    // A shape on the first board; deleting that board moves the second one
    // up over the shape, which lands on it; undo files it on the first again.
    DXFShape* s = new DXFShape(new DXFLine(DoublePoint(12, 1), 0, DoublePoint(13, 2), 0), nullptr);
    m->createShape(s, m->_unassignedList);
    m->updateItemHierarchy(false);
    ASSERT_EQ(s->_parent, first);
    m->selectBoard(0);
    m->deleteCurrentBoard();
    EXPECT_EQ(m->_boardList.size(), 1);
    EXPECT_EQ(s->_parent, second); // through the unassigned list onto the board that moved up
    EXPECT_EQ(area(second), QList<double>({11, 0, 16, 5}));
    m->undo();
    ASSERT_EQ(m->_boardList.size(), 2);
    EXPECT_EQ(m->_boardList.at(0), first);
    EXPECT_EQ(area(second), QList<double>({11, 5, 16, 10}));
    EXPECT_EQ(s->_parent, first);

    // Redone, the deletion is in force: the board lives only in the history,
    // which frees it with the model.
    m->redo();
    QPointer<DXFBoard> held = first;
    m.reset();
    EXPECT_TRUE(held.isNull());
}
