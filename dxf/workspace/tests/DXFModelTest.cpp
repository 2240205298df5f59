// The workspace document: shapes made from the imported entities, the walk
// over the whole model, the selection and its queries, and the filing of
// shapes onto the boards that contain them.
#include "dxf/workspace/DXFModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace dxf;

namespace {

DXFLine* line(double x1, double y1, double x2, double y2)
{
    return new DXFLine(DoublePoint(x1, y1), 0, DoublePoint(x2, y2), 0);
}

QStringList names(DXFModelIterator& it)
{
    QStringList seen;
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        seen << item->_name;
    return seen;
}

// A model with the given lines as unassigned shapes, named s0, s1, ...
std::unique_ptr<DXFModel> modelOf(const QList<DXFEntity*>& lines)
{
    DXFEntityList list;
    for (DXFEntity* e : lines)
        list.append(e);
    auto model = std::make_unique<DXFModel>(2, &list);
    EXPECT_TRUE(list.isEmpty());
    int i = 0;
    for (DXFModelItem* item : model->_unassignedList->children())
        item->_name = QStringLiteral("s%1").arg(i++);
    return model;
}

DXFBoard* addBoard(DXFModel& m, const QString& name, double l, double t, double r, double b)
{
    auto* board = new DXFBoard(nullptr, name, DoubleRect(DoublePoint(l, t), DoublePoint(r, b)), 0, 0);
    m._boardList.append(board);
    return board;
}

DXFShape* shapeAt(const DXFModel& m, int i) { return qobject_cast<DXFShape*>(m._unassignedList->children().at(i)); }

} // namespace

TEST(DXFModel, TakesTheEntitiesLeavesSplinesToTheCaller)
{
    DXFEntityList list;
    list.append(line(0, 0, 1, 0));
    auto* spline = new DXFSpline;
    list.append(spline);
    DXFModel model(1, &list);
    EXPECT_EQ(model._units, 1);
    EXPECT_TRUE(model._extentPending);
    EXPECT_EQ(model.getNumUnassignedItems(), 2);
    EXPECT_EQ(model._unassignedList->_name, "Unassigned List");
    EXPECT_EQ(model._deletedList->_name, "Deleted List");
    ASSERT_EQ(list.size(), 1); // the spline stays with the caller
    EXPECT_EQ(list.first(), spline);
    list.deleteEntities();
}

TEST(DXFModel, IteratorsWalkListsThenBoardsInOrder)
{
    auto m = modelOf({line(0, 0, 1, 0), line(0, 1, 1, 1)});
    {
        DXFFullModelIterator noBoards(m.get());
        EXPECT_EQ(names(noBoards), QStringList({"Unassigned List", "s0", "s1", "Deleted List"}));
    }
    DXFBoard* b1 = addBoard(*m, "B1", 0, 0, 10, 10);
    addBoard(*m, "B2", 20, 0, 30, 10);
    auto* g = new DXFGroup(b1, "G");
    m->reparentItem(shapeAt(*m, 1), m->_unassignedList, g, nullptr);
    m->moveToDeletedList(shapeAt(*m, 0));

    DXFConcreteModelIterator tops(m.get());
    EXPECT_EQ(names(tops), QStringList({"Unassigned List", "Deleted List", "B1", "B2"}));
    DXFFullModelIterator all(m.get());
    EXPECT_EQ(names(all), QStringList({"Unassigned List", "Deleted List", "s0", "B1", "G", "s1", "B2"}));
    // Each container's children are copied when the walk enters it: moving
    // an item out of it on the way neither loses nor repeats anything.
    DXFFullModelIterator walk(m.get());
    QStringList seen;
    for (DXFModelItem* item = walk.toFirst(); item; item = ++walk) {
        seen << item->_name;
        if (item->_name == "Deleted List")
            m->moveToUnassignedList(m->_deletedList->children().first());
    }
    EXPECT_EQ(seen, QStringList({"Unassigned List", "Deleted List", "s0", "B1", "G", "s1", "B2"}));
    EXPECT_EQ(m->getNumUnassignedItems(), 1);
}

TEST(DXFModel, DeletedItemsAreDisabledWithTheirGroups)
{
    auto m = modelOf({line(0, 0, 1, 0), line(0, 1, 1, 1)});
    auto* g = new DXFGroup(nullptr, "G");
    m->createGroup(g, m->_unassignedList);
    m->reparentItem(shapeAt(*m, 1), m->_unassignedList, g, nullptr);
    DXFModelItem* inner = g->children().first();
    QSignalSpy updates(g, &DXFModelItem::update);
    m->moveToDeletedList(g);
    EXPECT_FALSE(g->_enabled);
    EXPECT_FALSE(inner->_enabled);
    EXPECT_GE(updates.count(), 1);
    m->moveToUnassignedList(g);
    EXPECT_TRUE(g->_enabled);
    EXPECT_TRUE(inner->_enabled);
    // Inserting after a given sibling.
    m->reparentItem(inner, g, m->_unassignedList, shapeAt(*m, 0));
    EXPECT_EQ(m->_unassignedList->children().at(1), inner);
}

TEST(DXFModel, SelectionAndItsQueries)
{
    auto m = modelOf({line(0, 0, 1, 0), line(1, 0, 1, 1), line(0, 0, 2, 0)});
    QSignalSpy changed(m.get(), &DXFModel::selectionChanged);
    EXPECT_FALSE(m->canFlipRotateSelectedItems());
    EXPECT_FALSE(m->canGroupSelectedItems());
    EXPECT_EQ(m->getSelectedItemsBoundingBox()._right, 0.0);

    m->selectAll(true);
    EXPECT_EQ(m->_selection.size(), 3u);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(m->canGroupSelectedItems());
    EXPECT_TRUE(m->selectedItemsAreAllShapesOrGroups());
    EXPECT_TRUE(m->canDeleteSelectedItems());
    EXPECT_FALSE(m->canRestoreSelectedItems());
    EXPECT_TRUE(m->canAutoConnectSelectedItems());
    EXPECT_FALSE(m->selectedItemsAreAllBoards());
    EXPECT_EQ(m->getNumClosedSelectedItems(), 0);
    const DoubleRect box = m->getSelectedItemsBoundingBox();
    EXPECT_EQ(box._left, 0.0);
    EXPECT_EQ(box._right, 2.0);
    EXPECT_EQ(box._bottom, 1.0);

    // A selected group with a member: one group, nothing else outside it.
    auto* g = new DXFGroup(nullptr, "G");
    m->createGroup(g, m->_unassignedList);
    m->selectAll(false);
    EXPECT_TRUE(m->_selection.empty());
    m->reparentItem(shapeAt(*m, 0), m->_unassignedList, g, nullptr);
    g->setSelected(true);
    EXPECT_TRUE(m->hasSelectedGroups());
    EXPECT_TRUE(m->hasOneSelectedGroup());
    // The members' parent is the group, not the group's parent.
    EXPECT_FALSE(m->canGroupSelectedItems());
    shapeAt(*m, 0)->setSelected(true); // a sibling of the group
    EXPECT_FALSE(m->hasOneSelectedGroup());
    EXPECT_FALSE(m->canGroupSelectedItems());

    // Deleted items are left out of the box and of a later select-all.
    m->selectAll(false);
    m->moveToDeletedList(shapeAt(*m, 1));
    m->selectAll(true);
    EXPECT_EQ(m->_selection.size(), 2u); // the enabled shapes only
    EXPECT_EQ(m->getSelectedShapesBoundingBox()._right, 1.0);
    const DoubleRect all = m->getAllItemsBoundingBox(false);
    EXPECT_EQ(all._right, 1.0);
    addBoard(*m, "B", -5, -5, 5, 5);
    EXPECT_EQ(m->getAllItemsBoundingBox(true)._left, -5.0);
}

TEST(DXFModel, PrimitivesKeepSelectionAndGroupsInStep)
{
    auto m = modelOf({});
    QSignalSpy created(m.get(), &DXFModel::created), removed(m.get(), &DXFModel::removed);
    auto* g = new DXFGroup(nullptr, "G");
    m->createGroup(g, m->_unassignedList);
    auto* s = new DXFShape(line(0, 0, 1, 1), nullptr);
    m->createShape(s, g);
    EXPECT_EQ(created.count(), 2);
    EXPECT_TRUE(m->_groups.contains(g));
    EXPECT_EQ(m->_selection.count(s), 1u);
    EXPECT_FALSE(g->_selected);

    g->setSelected(true);
    m->removeShape(s);
    EXPECT_TRUE(m->_selection.empty()); // deselecting the member deselected the group
    EXPECT_TRUE(g->children().isEmpty());
    EXPECT_EQ(s->_parent, g);
    m->removeGroup(g);
    EXPECT_FALSE(m->_groups.contains(g));
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(m->getNumUnassignedItems(), 0);
    s->setSelected(true); // no longer connected
    EXPECT_TRUE(m->_selection.empty());
    delete s;
    delete g;
}

TEST(DXFModel, ShapesAreFiledOntoTheBoardThatHoldsThem)
{
    struct Case
    {
        double overhang;  // how far the shape sticks out of the board on the right
        bool onBoard;
    };
    for (const Case c : {Case{0.0, true}, Case{1e-7, true}, Case{2e-6, false}}) {
        SCOPED_TRACE(c.overhang);
        auto m = modelOf({line(1, 1, 10 + c.overhang, 5), line(40, 40, 41, 41)});
        DXFBoard* b = addBoard(*m, "B", 0, 0, 10, 10);
        QSignalSpy hierarchy(m.get(), &DXFModel::hierarchyChanged);
        m->updateItemHierarchy(false);
        EXPECT_EQ(b->children().size(), c.onBoard ? 1 : 0);
        EXPECT_EQ(m->getNumUnassignedItems(), c.onBoard ? 1 : 2);
        EXPECT_EQ(hierarchy.count(), c.onBoard ? 1 : 0);
    }

    // A selected shape dragged from one board to the next changes board; a
    // shape left hanging off its board goes back to the unassigned list; a
    // deleted shape stays where it is.
    auto m = modelOf({line(1, 1, 2, 2), line(3, 3, 4, 4), line(5, 5, 6, 6)});
    DXFBoard* b1 = addBoard(*m, "B1", 0, 0, 10, 10);
    DXFBoard* b2 = addBoard(*m, "B2", 20, 0, 30, 10);
    DXFShape* dragged = shapeAt(*m, 0);
    DXFShape* hanging = shapeAt(*m, 1);
    DXFShape* deleted = shapeAt(*m, 2);
    m->updateItemHierarchy(false);
    ASSERT_EQ(b1->children().size(), 3);
    m->moveToDeletedList(deleted);
    deleted->setSelected(true);
    dragged->setSelected(true);
    dragged->moveBy(20, 0);
    hanging->moveBy(8, 0);
    deleted->moveBy(20, 0);
    m->updateItemHierarchy(false);
    EXPECT_EQ(dragged->_parent, b2);
    EXPECT_EQ(hanging->_parent, m->_unassignedList);
    EXPECT_EQ(deleted->_parent, m->_deletedList);
    EXPECT_TRUE(b1->children().isEmpty());
}

TEST(DXFModel, BoardsOrderByTopThenLeft)
{
    const DXFBoard a(nullptr, "a", DoubleRect(DoublePoint(5, 0), DoublePoint(6, 1)), 0, 0);
    const DXFBoard b(nullptr, "b", DoubleRect(DoublePoint(0, 0), DoublePoint(1, 1)), 0, 0);
    const DXFBoard c(nullptr, "c", DoubleRect(DoublePoint(0, 2), DoublePoint(1, 3)), 0, 0);
    EXPECT_EQ(DXFBoardList::compareItems(&b, &a), -1);
    EXPECT_EQ(DXFBoardList::compareItems(&a, &c), -1);
    EXPECT_EQ(DXFBoardList::compareItems(&c, &b), 1);
    EXPECT_EQ(DXFBoardList::compareItems(&a, &a), 0);
}
