// Workspace items: shapes as entity chains, selection through groups,
// containers and their iterators, combining shapes.
#include "dxf/workspace/DXFModelItem.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <dxflib/dl_entities.h>

#include <memory>

using namespace dxf;

namespace {

DXFLine* line(double x1, double y1, double x2, double y2)
{
    return new DXFLine(DoublePoint(x1, y1), 0, DoublePoint(x2, y2), 0);
}

// Advances with the prefix increment until it gets null, so the iterator is left at its end when
// this returns; a caller can then check what it gives there.
QList<DXFModelItem*> visit(DXFModelIterator& it)
{
    QList<DXFModelItem*> seen;
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        seen << item;
    return seen;
}

} // namespace

TEST(DXFShape, ClosedOpenAndEndPoints)
{
    // The ends lie about 0.7e-6 apart and count as one point, while the 1e-5 gap below does not.
    // The closing tolerance is somewhere between the two. A closed shape has no free ends, so it
    // is not offered for auto-connecting.
    DXFShape nearlyClosed(line(0, 0, 0.5e-6, 0.5e-6), nullptr);
    EXPECT_TRUE(nearlyClosed._closed);
    EXPECT_FALSE(nearlyClosed.canAutoConnect());
    DXFShape gap(line(0, 0, 1e-5, 0), nullptr);
    EXPECT_FALSE(gap._closed);
    EXPECT_TRUE(gap.canAutoConnect());

    DXFShape two({line(0, 0, 1, 0), line(1, 0, 1, 1)}, nullptr, "two");
    EXPECT_FALSE(two._closed);
    two.setEndPoint(true, DoublePoint(5, 5));
    EXPECT_EQ(static_cast<DXFLine*>(two._entityList.first())->_startPoint.x, 5.0);
    EXPECT_FALSE(two._closed);
    // The chain ends at (1, 1), so moving its start there closes it. The earlier move to (5, 5)
    // left it open, which shows that _closed is worked out again whenever an end point moves.
    two.setEndPoint(true, DoublePoint(1, 1));
    EXPECT_TRUE(two._closed);

    DXFEntity* a = line(0, 0, 1, 0);
    DXFEntity* b = line(1, 0, 2, 0);
    DXFEntity* c = line(2, 0, 3, 0);
    DXFShape chain({a, b, c}, nullptr, "chain");
    // Reversing a chain takes two things: the list order is turned round and each line swaps its
    // own ends. The middle line ran from x = 1 to 2 and so starts at 2 afterwards. Without the
    // second part, neighbours would no longer meet.
    chain.swapEndPoints();
    EXPECT_EQ(chain._entityList, QList<DXFEntity*>({c, b, a}));
    EXPECT_EQ(chain.getEndPoints().first.x, 3.0);
    EXPECT_EQ(chain.getEndPoints().second.x, 0.0);
    EXPECT_EQ(static_cast<DXFLine*>(b)->_startPoint.x, 2.0);
}

TEST(DXFShape, HitsTakeTheNearestEntity)
{
    DXFShape s({line(0, 0, 10, 0), line(0, 0.4, 10, 0.4)}, nullptr, "s");
    double d = -1;
    // Without a place for the distance the answer is false, although both lines are within 0.5 of
    // the point.
    EXPECT_FALSE(s.hit(DoublePoint(5, 0.3), nullptr, 0.5));
    // The point is 0.3 from the first line and 0.1 from the second. Both are in reach, so stopping
    // at the first hit would report 0.3.
    EXPECT_TRUE(s.hit(DoublePoint(5, 0.3), &d, 0.5));
    EXPECT_NEAR(d, 0.1, 1e-12);
    // A miss also resets the distance to 0, so the result must be tested before the distance is
    // used.
    EXPECT_FALSE(s.hit(DoublePoint(5, 3), &d, 0.5));
    EXPECT_EQ(d, 0.0);
}

TEST(DXFShape, ImportedEntitiesBecomeChains)
{
    DXFPolyline poly;
    poly._entityList = {line(0, 0, 1, 0), line(1, 0, 1, 1)};
    // The pieces are moved, not copied: the polyline's list ends up empty, so no entity is held by
    // both.
    DXFShape fromPoly(&poly, nullptr);
    EXPECT_EQ(fromPoly._entityList.size(), 2);
    EXPECT_TRUE(poly._entityList.isEmpty());
    EXPECT_EQ(fromPoly._name, "Polyline");

    // A spline that gives no pieces stands as one blank Bezier piece.
    DXFSpline bad(DL_SplineData(7, 0, 0, 0, 0));
    // The data state degree 7 but no knots, control points or fit points, so there is no curve to
    // convert.
    DXFShape fromSpline(&bad, nullptr);
    ASSERT_EQ(fromSpline._entityList.size(), 1);
    EXPECT_EQ(fromSpline._entityList.first()->_dxfEntityType, E_DXF_ENTITY_TYPE_BEZIER_SPLINE);

    // The copy gets entities of its own, which lets either shape be changed or destroyed without
    // touching the other.
    DXFShape copy(fromPoly);
    ASSERT_EQ(copy._entityList.size(), 2);
    EXPECT_NE(copy._entityList.first(), fromPoly._entityList.first());
}

TEST(DXFModelItem, GroupSelectionReachesEveryDepth)
{
    DXFList list(nullptr, "Unassigned List");
    auto* outer = new DXFGroup(&list, "G1");
    auto* s1 = new DXFShape(line(0, 0, 1, 0), outer);
    auto* inner = new DXFGroup(outer, "G2");
    auto* s2 = new DXFShape(line(0, 1, 1, 1), inner);
    auto* s3 = new DXFShape(line(0, 2, 1, 2), inner);
    QSignalSpy spy(s2, &DXFModelItem::updateSelection);

    // The tree is G1(s1 G2(s2 s3)). Selecting the outer group has to pass through G2 to reach s2,
    // which still signals just once.
    outer->setSelected(true);
    for (DXFModelItem* item : {static_cast<DXFModelItem*>(outer), static_cast<DXFModelItem*>(inner),
                               static_cast<DXFModelItem*>(s1), static_cast<DXFModelItem*>(s2),
                               static_cast<DXFModelItem*>(s3)})
        EXPECT_TRUE(item->_selected) << item->_name.toStdString();
    EXPECT_EQ(spy.count(), 1);

    // A group is selected only as a whole: deselecting one leaf climbs to the outermost group and
    // from there clears the other members too, including s1 in a different branch.
    s3->setSelected(false);
    for (DXFModelItem* item : {static_cast<DXFModelItem*>(outer), static_cast<DXFModelItem*>(inner),
                               static_cast<DXFModelItem*>(s1), static_cast<DXFModelItem*>(s2),
                               static_cast<DXFModelItem*>(s3)})
        EXPECT_FALSE(item->_selected) << item->_name.toStdString();

    DXFBoard board(nullptr, "Board1", DoubleRect(DoublePoint(0, 0), DoublePoint(10, 5)), 1, 1);
    QSignalSpy boardSpy(&board, &DXFBoard::updateBoardSelection);
    // A board does not keep the selected flag; the request goes out as a signal of its own
    // instead.
    board.setSelected(true);
    EXPECT_FALSE(board._selected);
    EXPECT_EQ(boardSpy.count(), 1);
    // The climb passes both groups and stops at the list, the container that has no parent.
    EXPECT_EQ(s3->getTopLevelParent(), &list);
    EXPECT_TRUE(s3->itemIsOnBoard(nullptr) == false);
}

TEST(DXFModelItem, IteratorsWalkCopiesDepthFirst)
{
    DXFBoard board(nullptr, "Board1", DoubleRect(DoublePoint(0, 0), DoublePoint(10, 5)), 1, 1);
    auto* s1 = new DXFShape(line(0, 0, 1, 0), &board);
    auto* g = new DXFGroup(&board, "G");
    auto* s2 = new DXFShape(line(0, 1, 1, 1), g);
    auto* s3 = new DXFShape(line(0, 2, 1, 2), g);
    DXFContainerRecursiveIterator all(&board);
    // The container itself comes first, and a group's members come before whatever follows the
    // group.
    EXPECT_EQ(visit(all), QList<DXFModelItem*>({&board, s1, g, s2, s3}));
    EXPECT_EQ(*all, nullptr);

    DXFGroup empty(nullptr, "E");
    DXFContainerRecursiveIterator none(&empty);
    EXPECT_EQ(visit(none), QList<DXFModelItem*>({&empty}));

    // Moving items while walking the children does not disturb the walk.
    DXFContainerIterator children(&board);
    QList<DXFModelItem*> seen;
    for (DXFModelItem* item = children.toFirst(); item; item = ++children) {
        seen << item;
        board.takeChildItem(item);
        // A null sibling means the end of the list. Were it the front, the order checked below
        // would be g, s1.
        empty.insertChildItem(item, nullptr);
    }
    EXPECT_EQ(seen, QList<DXFModelItem*>({s1, g}));
    EXPECT_EQ(empty.children(), QList<DXFModelItem*>({s1, g}));
    EXPECT_EQ(empty.getPreviousSibling(g), s1);
    EXPECT_EQ(empty.getPreviousSibling(s1), nullptr);
    // An item that is not among the children gets the last child, the one it would follow if
    // appended.
    EXPECT_EQ(empty.getPreviousSibling(&board), g);
    EXPECT_EQ(g->getBoundingBox()._bottom, 2.0);
    // Taking a child out leaves its _parent as it was, so that pointer alone does not prove
    // membership. Nothing holds s3 any more, hence the delete by hand.
    g->takeChildItem(s3);
    EXPECT_EQ(g->children(), QList<DXFModelItem*>({s2}));
    EXPECT_EQ(s3->_parent, g);
    delete s3;
}

TEST(DXFModelItem, CombineAndBoards)
{
    DXFList list(nullptr, "Unassigned List");
    auto* a = new DXFShape(line(0, 0, 1, 0), &list);
    auto* b = new DXFShape(line(1, 0, 1, 1), &list);
    // The combined shapes join the first one's container, which owns them.
    DXFShape* first = DXFShape::combine(a, b);
    // Passing the same shape twice must neither double nor lose its two lines.
    DXFShape* second = DXFShape::combine(first, first);
    EXPECT_EQ(list.children(), QList<DXFModelItem*>({a, b, first, second}));
    // The numbers run on through the program's life.
    const int n = first->_name.mid(9).toInt();
    // "Composite" has nine letters, so what follows them is the number. Only the step of one is
    // checked, as earlier combines in the same run may have moved the counter.
    EXPECT_TRUE(first->_name.startsWith("Composite"));
    EXPECT_EQ(second->_name, "Composite" + QString::number(n + 1));
    EXPECT_EQ(second->_entityList.size(), 2);
    // The entities move on into the newest shape. The emptied sources stay in the list as
    // children; removing them is left to the caller.
    EXPECT_TRUE(first->_entityList.isEmpty() && a->_entityList.isEmpty() && b->_entityList.isEmpty());
    EXPECT_EQ(second->_parent, &list);
    EXPECT_EQ(second->getEndPoints().second.y, 1.0);

    DXFBoard board(nullptr, "Board1", DoubleRect(DoublePoint(1, 2), DoublePoint(11, 7)), 0.5, 0.25);
    QSignalSpy updates(&board, &DXFModelItem::update);
    board.resize(4, 3);
    board.moveBy(1, 1);
    // moveTo sets the top left corner whatever the moves before it. With the size now 4 by 3, the
    // right edge is -1 + 4 = 3 and the bottom -2 + 3 = 1.
    board.moveTo(-1, -2);
    EXPECT_EQ(updates.count(), 3);
    const DoubleRect r = board.getBoundingBox();
    EXPECT_EQ(r._left, -1.0);
    EXPECT_EQ(r._top, -2.0);
    EXPECT_EQ(r._right, 3.0);
    EXPECT_EQ(r._bottom, 1.0);
    // Scaling leaves a board's area alone.
    board.scale(5);
    EXPECT_EQ(board.getBoundingBox()._right, 3.0);
    // Moving a list does not move its members: y stays 1 instead of becoming 4.
    list.moveBy(3, 3);
    EXPECT_EQ(second->getEndPoints().second.y, 1.0);
}
