// The canvas's attachments and joins driven through real mouse events on
// a recorder canvas: a corner attached at a typed distance from an edge,
// the closest reference line, ends dragged or clicked onto free ends and
// joined, and placement dimensions made into attachments.
#include "views/board/tests/CanvasCommandsFixture.h"

#include "geometry/solver/Constraint.h"
#include "views/board/BoardInput.h"
#include "views/board/CanvasTools.h"

#include <QApplication>
#include <QMouseEvent>

using namespace canvastest;

TEST(CanvasCommands, TheAttachToolHoldsACornerAtATypedDistanceFromTheNearestEdge)
{
    Canvas c;
    Carving* r = rectangle(c);
    Vertex* corner = nullptr;
    for (Vertex* v : r->vertices())
        if (v->type() == Vertex::Outline && std::lround(v->x().value()) == 100 && std::lround(v->y().value()) == 50)
            corner = v;
    ASSERT_TRUE(corner);
    const double x0 = corner->x().value(), y0 = corner->y().value();
    ConsPoint* origin = c.board->anchor(Face(0), Board::Origin);
    const auto attachAt = [&](double typed) {
        c.host.typed = {typed};
        c.host.tool = CanvasTool::Attach;
        c.click(c.pixel(corner->x().value(), corner->y().value()));
        c.host.tool = CanvasTool::Pointer;
        // The second click finishes the attachment wherever it lands.
        c.click(c.pixel(330, 120));
    };

    // Cancelled: nothing changes and no step is made.
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    c.host.tool = CanvasTool::Attach;
    c.click(c.pixel(x0, y0));
    // While it is pending the canvas shows the attachment to be made.
    EXPECT_EQ(c.view->attachPreview().carving, r);
    EXPECT_EQ(c.view->attachPreview().point, corner);
    EXPECT_EQ(c.view->attachPreview().axis, 2);
    c.click(c.pixel(330, 120));
    EXPECT_EQ(c.view->attachPreview().carving, nullptr);
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(c.steps(), steps);
    // The corner lies half an inch above the face's bottom edge (nearer
    // than the left edge): the pop-up shows that distance, and the
    // constraint runs from the edge up to the corner.
    ASSERT_EQ(c.host.asked.size(), 1);
    EXPECT_NEAR(c.host.asked[0].value, y0 / 100, 1e-6);
    EXPECT_TRUE(c.host.asked[0].allowVars);

    attachAt(0.75);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Attachment"));
    EXPECT_TRUE(c.boxes.shown.isEmpty());
    EXPECT_NEAR(corner->y().value(), 75, 0.05);
    EXPECT_NEAR(corner->x().value(), x0, 0.05);
    DistanceCons* cons = CanvasCommands::distConstraint(origin, corner, CanvasCommands::HeldEither);
    EXPECT_FALSE(cons); // not a zero-valued hold
    DistanceCons* held = nullptr;
    for (int i = 0; i < corner->constraints.count(); ++i)
        if (auto* d = dynamic_cast<DistanceCons*>(corner->constraints[i]); d && d->active && d->point(0) == origin)
            held = d;
    ASSERT_TRUE(held);
    EXPECT_EQ(held->point(1), corner);
    EXPECT_EQ(held->axis, Constraint::Y);
    EXPECT_NEAR(double(held->val(2)->value), 75, 0.05);
    EXPECT_EQ(CanvasCommands::distConsCarving(held), r);
    const QByteArray set = c.bytes();
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, set); }

    // Another distance for the same corner and axis conflicts: refused,
    // the board as it was.
    attachAt(0.3);
    EXPECT_EQ(c.boxes.shown,
              QStringList{QStringLiteral("Constraint Error: The constraint you entered could not be completed because "
                                         "it conflicts with another constraint.")});
    EXPECT_EQ(c.bytes(), set);

    // The attachment's distance typed anew moves the corner, one step.
    c.host.typed = {1.0};
    EXPECT_TRUE(c.view->commands()->editAttachment(c.pixel(200, 100), held));
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Edit Attachment"));
    EXPECT_NEAR(corner->y().value(), 100, 0.05);
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, set, c.bytes()); }
}

TEST(CanvasCommands, TheClosestEdgeIsTheNearestReferenceLine)
{
    Canvas c; // a 400 x 200 face: origin, centre (200, 100), far corner
    struct Row
    {
        double x, y;
        int axis;
        Board::Anchor want;
        double dist;
    };
    const Row rows[] = {
        {30, 150, 0, Board::Origin, 30},     {390, 80, 0, Board::FarCorner, 10}, {190, 60, 1, Board::Centre, 10},
        {190, 60, 2, Board::Centre, 40},    {100, 150, 2, Board::FarCorner, 50},
        {100, 50, 0, Board::Origin, 50}, // a tie: the earlier line keeps it
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y) + " axis " + std::to_string(row.axis));
        Dim d = 0.0;
        EXPECT_EQ(CanvasCommands::closestEdge(c.board, 0, Dim(row.x), Dim(row.y), row.axis, &d),
                  c.board->anchor(Face(0), row.want));
        EXPECT_NEAR(d.value(), row.dist, 1e-9);
    }
}

namespace {

// An open two-point line drawn with the segments tool.
Carving* line(Canvas& c, D<double> from, D<double> to)
{
    const QList<Carving*> old = c.carvings();
    c.host.tool = CanvasTool::Segments;
    c.click(c.pixel(from.x, from.y));
    c.click(c.pixel(to.x, to.y));
    c.host.tool = CanvasTool::Pointer;
    c.view->updateGL();
    for (Carving* k : c.carvings())
        if (!old.contains(k))
            return k;
    return nullptr;
}

// A mouse move sent straight to the canvas: QTest's own move turns the
// event loop, which would paint without OpenGL here.
void hover(Canvas& c, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, p, c.view->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(c.view, &e);
}

Vertex* outlineAt(Carving* c, double x, double y)
{
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::Outline && std::abs(v->x().value() - x) < 1 && std::abs(v->y().value() - y) < 1)
            return v;
    return nullptr;
}

} // namespace

TEST(CanvasCommands, AnEndDraggedOntoAnotherOutlinesEndSnapsAndJoinsOnRelease)
{
    Canvas c;
    Carving* a = line(c, {100, 50}, {200, 50});
    Carving* b = line(c, {250, 100}, {300, 150});
    ASSERT_EQ(c.carvings().size(), 2);
    c.view->commands()->editSelectAll();
    c.view->updateGL();
    Vertex* end = outlineAt(a, 200, 50);
    Vertex* target = outlineAt(b, 250, 100);
    ASSERT_TRUE(end && target);
    const QByteArray before = c.bytes();

    // Near the other end (a few pixels off) the dragged end snaps onto it,
    // and the canvas marks the target.
    const QPoint from = c.pixel(200, 50), onto = c.pixel(250, 100) + QPoint(2, -1);
    c.press(from);
    c.move(from + (onto - from) / 2);
    EXPECT_EQ(c.view->snapTarget(), nullptr);
    c.move(onto);
    EXPECT_EQ(c.view->snapTarget(), target);
    EXPECT_NEAR(end->x().value(), target->x().value(), 0.05);
    EXPECT_NEAR(end->y().value(), target->y().value(), 0.05);
    c.release(onto);

    // One outline of three points is left, one step; undo and redo take
    // it back and forth byte for byte.
    EXPECT_EQ(c.view->snapTarget(), nullptr);
    ASSERT_EQ(c.carvings().size(), 1);
    const std::vector<D<double>> pts = outline(c.carvings()[0]);
    ASSERT_EQ(pts.size(), 3u);
    std::vector<D<double>> want{{100, 50}, {250, 100}, {300, 150}};
    if (std::abs(pts[0].x - 100) > 0.5)
        std::reverse(want.begin(), want.end());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(pts[i].x, want[i].x, 0.6) << i;
        EXPECT_NEAR(pts[i].y, want[i].y, 0.6) << i;
    }
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Move Vertex"));
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, c.bytes()); }

    // Away from any end nothing snaps and nothing joins.
    c.view->commands()->editUndo();
    c.view->commands()->editSelectAll();
    c.view->updateGL();
    ASSERT_EQ(c.carvings().size(), 2);
    end = outlineAt(c.carvings()[0], 200, 50) ? outlineAt(c.carvings()[0], 200, 50) : outlineAt(c.carvings()[1], 200, 50);
    ASSERT_TRUE(end);
    c.drag(c.pixel(200, 50), c.pixel(200, 120));
    EXPECT_EQ(c.carvings().size(), 2);
    EXPECT_NEAR(end->y().value(), 120, 0.6);
}

TEST(CanvasCommands, ConnectedLinesClickedOntoAFreeEndJoinThereAndEnd)
{
    Canvas c;
    Carving* a = line(c, {100, 150}, {200, 150});
    c.view->commands()->editSelectAll();
    c.view->updateGL();
    ASSERT_TRUE(outlineAt(a, 200, 150));
    const QByteArray before = c.bytes();
    c.host.tool = CanvasTool::Connected;
    c.click(c.pixel(250, 50));
    c.click(c.pixel(300, 100));
    // The third click lands near the first line's free end: the point is
    // put there and the two outlines become one; the figure ends.
    hover(c, c.pixel(200, 150) + QPoint(1, 2));
    EXPECT_EQ(c.view->snapTarget(), outlineAt(a, 200, 150));
    c.click(c.pixel(200, 150) + QPoint(1, 2));
    EXPECT_EQ(c.view->input()->figure(), nullptr);
    EXPECT_EQ(c.view->snapTarget(), nullptr);
    ASSERT_EQ(c.carvings().size(), 1);
    EXPECT_EQ(outline(c.carvings()[0]).size(), 4u);
    // Undo takes back the point with its join, then the rest of the figure.
    c.view->commands()->editUndo();
    EXPECT_EQ(c.carvings().size(), 2);
    while (c.bytes() != before && c.doc()->canUndo())
        c.view->commands()->editUndo();
    EXPECT_EQ(c.bytes(), before);
}

TEST(CanvasCommands, ASmartBezierDragStartedOnAFreeEndJoinsThereAndEnds)
{
    Canvas c;
    Carving* a = line(c, {100, 150}, {200, 150});
    c.view->commands()->editSelectAll();
    c.view->updateGL();
    Vertex* target = outlineAt(a, 200, 150);
    ASSERT_TRUE(target);
    ASSERT_NE(target->intersect(), Vertex::Tangent);
    c.host.tool = CanvasTool::SmartBezier;
    c.click(c.pixel(250, 50));
    c.click(c.pixel(300, 100));
    Carving* fig = c.view->input()->figure();
    ASSERT_TRUE(fig);
    // Over the line's free end the canvas marks it; a drag begun there
    // puts the figure's next point on it and joins the two at once.
    const QPoint near = c.pixel(200, 150) + QPoint(1, 2);
    hover(c, near);
    ASSERT_EQ(c.view->snapTarget(), target);
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    c.press(near);
    c.move(near + QPoint(0, 12));
    EXPECT_EQ(c.view->input()->figure(), nullptr);
    EXPECT_EQ(c.view->snapTarget(), nullptr);
    c.release(near + QPoint(0, 12));
    EXPECT_EQ(c.view->input()->figure(), nullptr);
    EXPECT_EQ(c.host.tool, CanvasTool::Pointer);
    EXPECT_EQ(c.steps(), steps + 1);
    // One outline of the line and the figure, the join tangent, nothing
    // else moved: the target stays where it was.
    ASSERT_EQ(c.carvings().size(), 1);
    Carving* joined = c.carvings()[0];
    EXPECT_EQ(outline(joined).size(), 4u);
    Vertex* at = outlineAt(joined, 200, 150);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->intersect(), Vertex::Tangent);
    EXPECT_TRUE(outlineAt(joined, 100, 150) && outlineAt(joined, 250, 50) && outlineAt(joined, 300, 100));
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, c.bytes()); }
}

TEST(CanvasCommands, JoinsFollowChainsOfZeroLengthTiesAndAreNotMadeTwice)
{
    Canvas c;
    Carving* a = line(c, {100, 50}, {200, 50});
    Carving* b = line(c, {100, 150}, {200, 150});
    Vertex* p = outlineAt(a, 100, 50);
    Vertex* q = outlineAt(b, 100, 150);
    ASSERT_TRUE(p && q);
    ConsPoint* origin = c.board->anchor(Face(0), Board::Origin);
    const QByteArray before = c.bytes();
    // A point that is no outline end is tied by a zero-length constraint;
    // the same pair is not joined twice, and a chain of ties links p to q.
    const auto join = [&](ConsPoint* x, ConsPoint* y) {
        bool joined = false;
        c.doc()->edit(QStringLiteral("join"), [&] {
            joined = c.view->commands()->doConnect(x, y);
            return joined;
        });
        return joined;
    };
    EXPECT_FALSE(CanvasCommands::isConnected(p, origin));
    EXPECT_TRUE(join(origin, p));
    EXPECT_NEAR(p->x().value(), origin->x.value(), 0.05);
    EXPECT_NEAR(p->y().value(), origin->y.value(), 0.05);
    EXPECT_TRUE(CanvasCommands::isConnected(p, origin));
    EXPECT_TRUE(CanvasCommands::isConnected(origin, p));
    EXPECT_FALSE(join(origin, p));
    EXPECT_FALSE(join(nullptr, p));
    EXPECT_FALSE(CanvasCommands::isConnected(p, q));
    EXPECT_TRUE(join(origin, q));
    EXPECT_TRUE(CanvasCommands::isConnected(p, q));
    c.view->commands()->editUndo();
    EXPECT_FALSE(CanvasCommands::isConnected(p, q));
    c.view->commands()->editUndo();
    EXPECT_FALSE(CanvasCommands::isConnected(p, origin));
    EXPECT_EQ(c.bytes(), before);
}

TEST(CanvasCommands, AClickOnAPlacementDimensionAttachesItsPointAtTheTypedDistance)
{
    Canvas c;
    Carving* r = rectangle(c);
    ASSERT_TRUE(r);
    for (int axis : {1, 2}) {
        SCOPED_TRACE(axis);
        const BoardWin::AdvAttach adv = c.view->advancedAttachment(r, axis);
        ASSERT_TRUE(adv.vertex && adv.edge);
        const QPoint at = pickPixel(c, axis == 1 ? BoardWin::PickAdvAttachX : BoardWin::PickAdvAttachY, r);
        ASSERT_NE(at, QPoint(-1, -1));
        const QByteArray before = c.bytes();
        const qsizetype constraints = Constraint::constraints().size(), values = ConsVar::globals().size();
        const int listed = adv.vertex->constraints.count();
        // Cancelled: nothing changes.
        c.click(at);
        EXPECT_EQ(c.bytes(), before);
        ASSERT_FALSE(c.host.asked.isEmpty());
        const double shown = c.host.asked.last().value;
        const double along = axis == 1 ? adv.vertex->x().value() - adv.edge->x.value()
                                       : adv.vertex->y().value() - adv.edge->y.value();
        EXPECT_NEAR(shown, std::abs(along) / 100, 1e-4);
        // Typed: the point moves to that distance from the edge, one step.
        c.host.typed = {0.25};
        c.click(at);
        EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Attachment"));
        const double now = axis == 1 ? adv.vertex->x().value() - adv.edge->x.value()
                                     : adv.vertex->y().value() - adv.edge->y.value();
        EXPECT_NEAR(std::abs(now), 25, 0.05);
        const QByteArray attached = c.bytes();
        c.view->commands()->editUndo();
        c.view->updateGL();
        EXPECT_NEAR(axis == 1 ? adv.vertex->x().value() - adv.edge->x.value()
                              : adv.vertex->y().value() - adv.edge->y.value(),
                    along, 0.05);
        // Undo takes back all of it, byte for byte: along x the point is
        // the bottom side's midpoint, which the solver nudges by less than
        // its tolerance, and the attachment and its value leave every list.
        const QByteArray undone = c.bytes();
        EXPECT_TRUE(undone == before) << firstDifference(undone, before);
        EXPECT_EQ(Constraint::constraints().size(), constraints);
        EXPECT_EQ(ConsVar::globals().size(), values);
        EXPECT_EQ(adv.vertex->constraints.count(), listed);
        c.view->commands()->editRedo();
        c.view->updateGL();
        const QByteArray redone = c.bytes();
        EXPECT_TRUE(redone == attached) << firstDifference(redone, attached);
        EXPECT_EQ(adv.vertex->constraints.count(), listed + 1);
    }
}
