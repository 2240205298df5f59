// Joining shapes whose ends nearly meet, and cutting shapes at board edges:
// the resulting chains worked out by hand, and undo bringing back what was.
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"

#include "foundation/runtime/AppHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace dxf;

namespace {

DXFLine* line(double x1, double y1, double x2, double y2)
{
    return new DXFLine(DoublePoint(x1, y1), 0, DoublePoint(x2, y2), 0);
}

std::unique_ptr<DXFModel> modelOf(const QList<DXFEntity*>& entities)
{
    DXFEntityList list;
    for (DXFEntity* e : entities)
        list.append(e);
    return std::make_unique<DXFModel>(0, &list);
}

// A chain of lines as one shape in the unassigned list.
DXFShape* chain(DXFModel& m, const QList<DoublePoint>& points)
{
    QList<DXFEntity*> lines;
    for (qsizetype i = 1; i < points.size(); ++i)
        lines << line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    auto* s = new DXFShape(lines, nullptr, "chain");
    m.createShape(s, m._unassignedList);
    return s;
}

DXFBoard* board(DXFModel& m, double l, double t, double r, double b)
{
    auto* board = new DXFBoard(nullptr, "B", DoubleRect(DoublePoint(l, t), DoublePoint(r, b)), 0, 0);
    m.createBoard(board, 0xFFFFFFFFu);
    return board;
}

// The points of a shape's chain: its start, then each entity's end.
QString path(const DXFShape* s)
{
    QStringList parts;
    for (qsizetype i = 0; i < s->_entityList.size(); ++i) {
        const auto ends = s->_entityList.at(i)->getEndPoints();
        if (i == 0)
            parts << QString("(%1,%2)").arg(ends.first.x).arg(ends.first.y);
        parts << QString("(%1,%2)").arg(ends.second.x).arg(ends.second.y);
    }
    return parts.join('-');
}

QStringList shapesIn(const DXFContainer* c)
{
    QStringList out;
    for (const DXFModelItem* child : c->children())
        if (auto* s = qobject_cast<const DXFShape*>(child))
            out << path(s);
    out.sort();
    return out;
}

DXFShape* only(const DXFContainer* c)
{
    EXPECT_EQ(c->children().size(), 1);
    return c->children().isEmpty() ? nullptr : qobject_cast<DXFShape*>(c->children().first());
}

} // namespace

TEST(DXFAutoConnect, JoinsEndsWithinTheThreshold)
{
    for (const auto& [threshold, joins] : {std::pair{0.1, true}, std::pair{0.04, false}}) {
        auto m = modelOf({line(0, 0, 10, 0), line(10.05, 0, 20, 0)});
        m->selectAll(true);
        const qsizetype events = m->_undo->events().size();
        m->autoConnectSelectedItems(threshold, nullptr);
        if (!joins) {
            EXPECT_EQ(m->_unassignedList->children().size(), 2);
            EXPECT_EQ(m->_undo->events().size(), events);
            continue;
        }
        DXFShape* s = only(m->_unassignedList);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->_name.startsWith("Composite"));
        EXPECT_EQ(path(s), "(0,0)-(10.025,0)-(20,0)");
        EXPECT_TRUE(s->_selected);
        m->undo();
        EXPECT_EQ(shapesIn(m->_unassignedList), QStringList({"(0,0)-(10,0)", "(10.05,0)-(20,0)"}));
        m->redo();
        EXPECT_EQ(shapesIn(m->_unassignedList), QStringList({"(0,0)-(10.025,0)-(20,0)"}));
    }
}

TEST(DXFAutoConnect, ReversesAndCloses)
{
    {
        // Both start at (5,5): one is reversed, the chain runs through it.
        auto m = modelOf({line(5, 5, 10, 5), line(5, 5, 5, 10)});
        m->selectAll(true);
        m->autoConnectSelectedItems(0.1, nullptr);
        DXFShape* s = only(m->_unassignedList);
        ASSERT_TRUE(s);
        const QString p = path(s);
        EXPECT_TRUE(p == "(10,5)-(5,5)-(5,10)" || p == "(5,10)-(5,5)-(10,5)") << p.toStdString();
    }
    {
        // A single line never closes on itself.
        auto m = modelOf({line(0, 0, 0.05, 0)});
        m->selectAll(true);
        m->autoConnectSelectedItems(0.1, nullptr);
        EXPECT_EQ(only(m->_unassignedList)->_entityList.size(), 1);
        EXPECT_FALSE(only(m->_unassignedList)->_closed);
    }
    {
        // A two-line chain whose ends nearly meet closes where it starts.
        auto m = modelOf({});
        chain(*m, {DoublePoint(0, 0), DoublePoint(10, 0), DoublePoint(0.05, 0.05)});
        m->selectAll(true);
        m->autoConnectSelectedItems(0.1, nullptr);
        DXFShape* s = only(m->_unassignedList);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->_closed);
        EXPECT_EQ(path(s), "(0,0)-(10,0)-(0,0)");
    }
}

TEST(DXFAutoConnect, ANearlyFullArcKeepsItsSizeWhenALineJoinsIt)
{
    // An arc of radius 1 about (3, 3) from 0.005 to 359.995 degrees (its
    // ends 0.00017 apart) and a line ending 0.05 from the arc's start, out
    // from the circle, along it (into the arc or across its gap), or back
    // at an angle: joined at 0.125, the chain runs on from the line into
    // the arc without a gap, every arc in it keeps a radius within the
    // distance moved of 1, and the drawing stays as large as it was within
    // that distance (keeping the arc's included angle made its radius about
    // 143, and the drawing 286 wide).
    const double gap = 0.05, moved = gap / 2;
    const DoublePoint start(3 + std::cos(0.005 * M_PI / 180), 3 + std::sin(0.005 * M_PI / 180));
    const struct
    {
        const char* way;
        double dx, dy;
    } ways[] = {{"out", 1, 0}, {"in", -1, 0}, {"along", 0, 1}, {"across the gap", 0, -1}, {"slanting", 0.6, 0.8}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        const DoublePoint end(start.x + gap * w.dx, start.y + gap * w.dy);
        auto m = modelOf({new DXFCircularArc(DoublePoint(3, 3), 0, 1, 0.005, 359.995),
                          line(end.x + 4 * w.dx, end.y + 4 * w.dy, end.x, end.y)});
        m->selectAll(true);
        const DoubleRect before = m->getSelectedItemsBoundingBox();
        m->autoConnectSelectedItems(0.125, nullptr);
        DXFShape* s = only(m->_unassignedList);
        ASSERT_TRUE(s);
        for (qsizetype i = 1; i < s->_entityList.size(); ++i)
            EXPECT_TRUE(pointsCoincide(s->_entityList.at(i - 1)->getEndPoints().second,
                                       s->_entityList.at(i)->getEndPoints().first))
                << path(s).toStdString();
        for (const DXFEntity* e : s->_entityList) {
            if (auto* arc = dynamic_cast<const DXFCircularArc*>(e)) {
                EXPECT_NEAR(arc->_radius, 1, 2 * moved);
            }
        }
        m->selectAll(true);
        const DoubleRect after = m->getSelectedItemsBoundingBox();
        EXPECT_NEAR(after._left, before._left, gap);
        EXPECT_NEAR(after._top, before._top, gap);
        EXPECT_NEAR(after._right, before._right, gap);
        EXPECT_NEAR(after._bottom, before._bottom, gap);
    }
}

TEST(DXFAutoConnect, CancelKeepsTheJoinsMadeSoFar)
{
    // Answers "cancelled" from its second question on: after the end point
    // at (1,0), whose join is kept, recorded and undone as one step.
    struct Progress : ProgressReporter
    {
        void setTotal(int t) override { total = t; }
        void setCount(int c) override { counts << c; }
        bool wasCancelled() const override { return ++asked >= 2; }
        int total = -1;
        QList<int> counts;
        mutable int asked = 0;
    } progress;
    auto m = modelOf({line(0, 0, 1, 0), line(1.05, 0, 2, 0), line(10, 0, 11, 0), line(11.05, 0, 12, 0)});
    m->selectAll(true);
    m->autoConnectSelectedItems(0.1, &progress);
    EXPECT_EQ(shapesIn(m->_unassignedList),
              QStringList({"(0,0)-(1.025,0)-(2,0)", "(10,0)-(11,0)", "(11.05,0)-(12,0)"}));
    EXPECT_EQ(progress.total, 4);
    EXPECT_EQ(progress.counts, QList<int>({0, 1, 4}));
    m->undo();
    EXPECT_EQ(m->_unassignedList->children().size(), 4);
}

TEST(DXFSplitAcrossBoards, CutsAtTheEdgeAndUndoes)
{
    auto m = modelOf({line(-5, 5, 5, 5)});
    DXFBoard* b = board(*m, 0, 0, 10, 10);
    m->selectAll(true);
    m->splitSelectedItemsAcrossBoards();
    EXPECT_EQ(shapesIn(b), QStringList({"(0,5)-(5,5)"}));
    EXPECT_EQ(shapesIn(m->_unassignedList), QStringList({"(-5,5)-(0,5)"}));
    m->undo();
    EXPECT_TRUE(shapesIn(b).isEmpty());
    EXPECT_EQ(shapesIn(m->_unassignedList), QStringList({"(-5,5)-(5,5)"}));
    m->redo();
    EXPECT_EQ(shapesIn(b), QStringList({"(0,5)-(5,5)"}));
}

TEST(DXFSplitAcrossBoards, ARectangleAcrossTheRightEdge)
{
    auto m = modelOf({});
    chain(*m, {DoublePoint(5, 2), DoublePoint(15, 2), DoublePoint(15, 8), DoublePoint(5, 8), DoublePoint(5, 2)});
    DXFBoard* b = board(*m, 0, 0, 10, 10);
    m->selectAll(true);
    m->splitSelectedItemsAcrossBoards();
    EXPECT_EQ(shapesIn(b), QStringList({"(10,8)-(5,8)-(5,2)-(10,2)"}));
    EXPECT_EQ(shapesIn(m->_unassignedList), QStringList({"(10,2)-(15,2)-(15,8)-(10,8)"}));
}

TEST(DXFSplitAcrossBoards, LeavesWholeShapesAndCutsEllipsesAsBeziers)
{
    auto m = modelOf({line(1, 1, 2, 2), line(20, 20, 30, 30)});
    auto* e = new DXFEllipse;
    e->_centerPoint = DoublePoint(10, 5);
    e->_majorAxisEndPoint = DoublePoint(13, 5);
    e->_ratio = 0.5;
    e->_angles.set(0, 6.283185307179586, true);
    auto* ellipse = new DXFShape(e, nullptr);
    m->createShape(ellipse, m->_unassignedList);
    DXFBoard* b = board(*m, 0, 0, 10, 10);
    m->updateItemHierarchy(false);
    m->selectAll(true);
    m->splitSelectedItemsAcrossBoards();
    // The line inside stays itself, the one outside too.
    QStringList onBoard = shapesIn(b);
    EXPECT_TRUE(onBoard.contains("(1,1)-(2,2)"));
    EXPECT_TRUE(shapesIn(m->_unassignedList).contains("(20,20)-(30,30)"));
    // The ellipse became Bezier pieces on both sides of x = 10.
    int pieces = 0;
    for (const DXFContainer* c : {static_cast<const DXFContainer*>(b), static_cast<const DXFContainer*>(m->_unassignedList)})
        for (const DXFModelItem* child : c->children())
            if (auto* s = qobject_cast<const DXFShape*>(child); s && s->_entityList.first()->_dxfEntityType == E_DXF_ENTITY_TYPE_BEZIER_SPLINE) {
                ++pieces;
                const DoubleRect box = s->getBoundingBox();
                EXPECT_TRUE(box._right <= 10 + 1e-6 || box._left >= 10 - 1e-6);
            }
    EXPECT_GE(pieces, 2);
    m->undo();
    EXPECT_EQ(m->_unassignedList->children().size() + b->children().size(), 3);
}
