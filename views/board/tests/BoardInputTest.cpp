// The board canvas's input on a recorder: snapping, the drawing tools'
// shapes, and whole gestures driven by mouse and key events through the
// container (drags, clicks, arrow keys, drops, query select, fixed modes),
// each of them one undo step that takes the board back to its bytes and
// forth again.
#include "views/board/tests/CanvasFixture.h"
#include "foundation/math/Quat.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/Clipboard.h"
#include "model/cut/Cut.h"
#include "bits/StandardBits.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternDrag.h"
#include "relief/vector/SplineData.h"
#include "views/board/CanvasCommands.h"
#include "views/board/CanvasText.h"
#include "tests/common/Wait.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "tests/common/StreamTestUtil.h"
#include "views/area/ViewCursors.h"
#include "views/board/BoardInput.h"
#include "views/board/BoardWin.h"
#include "views/board/CanvasSnap.h"
#include "views/board/CanvasTools.h"

#include <QDropEvent>
#include <QMimeData>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using canvastest::expectUndoRedo;
using canvastest::outline;
using Canvas = canvastest::InputCanvas;

TEST(CanvasSnap, GridTableWithNegativeOffsetsGoingToTheNearestLine)
{
    // A 0.5 in grid on 100 cells per inch: lines every 50 cells.
    struct Row { double originX, x, expected; };
    const Row rows[] = {
        {0, 76, 100}, {0, 74, 50}, {0, 20, 0}, {0, 25, 50}, {0, 100, 100},
        // Left of the origin the nearest line wins as well (not the one
        // towards the origin).
        {0, -30, -50}, {0, -60, -50}, {0, -20, 0}, {0, -75, -50},
        // A moved origin: lines at ..., -40, 10, 60, ...
        {10, -30, -40}, {10, 36, 60}, {10, 34, 10},
    };
    for (const Row& r : rows) {
        CanvasSnap s;
        s.snapGrid = true;
        s.unitsPerMeasure = 100;
        s.originX = r.originX;
        s.faceWidth = 1000;
        s.faceHeight = 500;
        Dim x = r.x, y = 10;
        s.map(x, y, false);
        EXPECT_DOUBLE_EQ(x.value(), r.expected) << "origin " << r.originX << " x " << r.x;
        EXPECT_DOUBLE_EQ(y.value(), 0);
        Dim dx = r.x, dy = 10;
        s.map(dx, dy, true);
        EXPECT_DOUBLE_EQ(dx.value(), r.expected - r.x);
    }
}

TEST(CanvasSnap, EdgesWithinFivePixelsUnlessControlIsHeld)
{
    CanvasSnap s;
    s.snapEdge = true;
    s.unitsPerMeasure = 100;
    s.faceWidth = 1000;
    s.faceHeight = 500;
    s.viewScale = 0.5; // five pixels are ten cells
    Dim x = 1000 - 6, y = 9;
    s.map(x, y, false);
    EXPECT_EQ(x.value(), 1000);
    EXPECT_EQ(y.value(), 0);
    x = 1000 - 10, y = 250;
    s.map(x, y, false);
    EXPECT_EQ(x.value(), 990); // not strictly inside
    s.control = true;
    x = 1000 - 6;
    s.map(x, y, false);
    EXPECT_EQ(x.value(), 994);
    // With the grid on, the face's edge wins over a nearer grid line.
    CanvasSnap g;
    g.snapGrid = g.snapEdge = true;
    g.interval = 0.3; // lines every 30 cells: 990 and 1020
    g.unitsPerMeasure = 100;
    g.faceWidth = 1000;
    g.faceHeight = 500;
    x = 998, y = 0;
    g.map(x, y, false);
    EXPECT_EQ(x.value(), 1000);
}

TEST(CanvasSnap, DistToGridTakesThePointNeedingTheShortestCorrection)
{
    CanvasSnap s;
    s.snapGrid = true;
    s.unitsPerMeasure = 100;
    s.faceWidth = 1000;
    s.faceHeight = 500;
    // Moving by (3, 0): (13, 0) would need -13, (47, 0) +3.
    Dim dx = 3, dy = 0;
    s.distToGrid({Dim(10), Dim(44)}, {Dim(0), Dim(0)}, dx, dy);
    EXPECT_DOUBLE_EQ(dx.value(), 6);
    EXPECT_DOUBLE_EQ(dy.value(), 0);
    s.snapGrid = false;
    dx = 3;
    s.distToGrid({Dim(10)}, {Dim(0)}, dx, dy);
    EXPECT_DOUBLE_EQ(dx.value(), 3);
}

TEST(DrawingTools, SquaresCirclesAndOvalsFromTwoPoints)
{
    Board board(100, 1000, 500, 50, Inches, QStringLiteral("b"));
    board.setUndo(new Undo(20));
    FigureState st;
    const D<Dim> origin(0.0, 0.0);

    // A square dragged to (3, -5) takes the larger side with each sign.
    auto* square = new Carving(&board, Face(0), Carving::VectorOutline);
    const D<Dim> to(3.0, -5.0);
    Vertex* dragged = DrawingTool::forTool(CanvasTool::Square)->makeCarving(square, &origin, &to, false, st);
    ASSERT_TRUE(dragged);
    const std::vector<D<double>> corners{{0, 0}, {0, -5}, {5, -5}, {5, 0}};
    EXPECT_EQ(outline(square), corners);
    EXPECT_EQ(D<double>(dragged->x().value(), dragged->y().value()), D<double>(5, -5));
    EXPECT_DOUBLE_EQ(square->lockedAspectRatio(), 1.0);

    // A circle 3.6 cells across to the side has radius 4.
    const D<Dim> centre(100.0, 100.0), rim(103.6, 100.0);
    auto* circle = new Carving(&board, Face(0), Carving::Circle);
    Vertex* e1 = DrawingTool::forTool(CanvasTool::CircleTool)->makeCarving(circle, &centre, &rim, false, st);
    ASSERT_TRUE(e1);
    const std::vector<D<double>> ends{{104, 100}, {100, 104}, {96, 100}, {100, 96}};
    EXPECT_EQ(outline(circle), ends);

    // An oval dragged less than a cell above its centre is one cell high.
    const D<Dim> flat(110.0, 100.4);
    auto* oval = new Carving(&board, Face(0), Carving::Circle);
    DrawingTool::forTool(CanvasTool::Oval)->makeCarving(oval, &centre, &flat, false, st);
    const std::vector<D<double>> ovalEnds{{110, 100}, {100, 101}, {90, 100}, {100, 99}};
    EXPECT_EQ(outline(oval), ovalEnds);

    // Names, icons and carving kinds of the tools.
    struct Row { int tool; const char* name; const char* icon; Carving::Type type; };
    const Row rows[] = {{6, "Line", "line", Carving::VectorOutline},
                        {7, "Connected Lines", "coonectline", Carving::VectorOutline},
                        {9, "Bezier", "spline", Carving::VectorOutline},
                        {12, "Rectangle", "rectangle", Carving::VectorOutline},
                        {14, "Oval", "oval", Carving::Circle},
                        {20, "Arc", "curve", Carving::VectorOutline},
                        {21, "Drill", "drill", Carving::DrillHole}};
    for (const Row& r : rows) {
        const DrawingTool* t = DrawingTool::forTool(r.tool);
        ASSERT_TRUE(t) << r.tool;
        EXPECT_EQ(t->name, QLatin1String(r.name));
        EXPECT_EQ(t->icon, QLatin1String(r.icon));
        EXPECT_EQ(t->type, r.type);
    }
    EXPECT_EQ(DrawingTool::forTool(0), nullptr);
    EXPECT_EQ(DrawingTool::forTool(19), nullptr);
}

TEST(BoardInput, ARectangleDragIsOneOutlineOfFourCornersAndOneStep)
{
    Canvas c;
    c.host.tool = CanvasTool::Rectangle;
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    c.drag(c.pixel(100, 50), c.pixel(250, 150));

    const QList<Carving*> made = c.carvings();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0]->type, Carving::VectorOutline);
    EXPECT_EQ(made[0]->name(), QStringLiteral("Rectangle1"));
    EXPECT_TRUE(made[0]->isSelected());
    const std::vector<D<double>> pts = outline(made[0]);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_NEAR(pts[0].x, 100, 2);
    EXPECT_NEAR(pts[0].y, 50, 2);
    EXPECT_NEAR(pts[2].x, 250, 2);
    EXPECT_NEAR(pts[2].y, 150, 2);
    EXPECT_EQ(pts[1].x, pts[0].x); // the ties hold the sides straight
    EXPECT_EQ(pts[3].y, pts[0].y);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Add Figure"));
    // The tool goes back to the pointer once the figure is done.
    EXPECT_EQ(c.host.toolsSet, QList<int>{0});
    expectUndoRedo(c, before, c.bytes());
    EXPECT_TRUE(c.carvings().size() == 1);
}

TEST(BoardInput, APressMustMoveSixtyFivePixelsSquaredToDrag)
{
    // (8, 0) is 64 squared pixels: a click that starts a figure point by
    // point; (8, 1) is 65: a drag that makes the whole rectangle.
    struct Row { QPoint by; bool dragged; };
    for (const Row& r : {Row{{8, 0}, false}, Row{{7, 4}, true}, Row{{8, 1}, true}}) {
        Canvas c;
        c.host.tool = CanvasTool::Rectangle;
        const QPoint from = c.pixel(200, 100);
        c.press(from);
        c.move(from + r.by);
        const bool made = !c.carvings().isEmpty();
        EXPECT_EQ(made, r.dragged) << r.by.x() << "," << r.by.y();
        c.release(from + r.by);
        ASSERT_EQ(c.carvings().size(), 1);
        // A click leaves the figure's first point, waiting for the next.
        EXPECT_EQ(outline(c.carvings()[0]).size(), r.dragged ? 4u : 1u);
        EXPECT_EQ(c.view->input()->figure() != nullptr, !r.dragged);
    }
}

TEST(BoardInput, ASecondCancellingClickNearTheFirstSelectsThePointer)
{
    struct Row { QPoint by; bool pointer; };
    for (const Row& r : {Row{{4, 2}, true}, Row{{2, 4}, true}, Row{{5, 0}, false}, Row{{4, 3}, false}}) {
        Canvas c;
        c.host.tool = CanvasTool::Connected;
        const QPoint a = c.pixel(100, 100);
        c.click(a); // the figure's first point
        ASSERT_TRUE(c.view->input()->figure());
        const QPoint b = c.pixel(300, 150);
        c.click(b, Qt::RightButton); // cancels the figure
        EXPECT_FALSE(c.view->input()->figure());
        EXPECT_TRUE(c.host.toolsSet.isEmpty());
        c.click(b + r.by, Qt::RightButton);
        EXPECT_EQ(c.host.toolsSet.contains(0), r.pointer) << r.by.x() << "," << r.by.y();
    }
}

TEST(BoardInput, ThreeLeftArrowsAreOneTweakStep)
{
    Canvas c;
    c.host.tool = CanvasTool::Rectangle;
    c.drag(c.pixel(100, 50), c.pixel(250, 150));
    c.host.tool = 0;
    Carving* r = c.carvings().value(0);
    ASSERT_TRUE(r);
    const QByteArray before = c.bytes();
    const double x0 = outline(r)[0].x, y0 = outline(r)[0].y;
    const int steps = c.steps();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(c.view, Qt::Key_Left);
    // A hundredth of an inch per press: one cell at 100 per inch.
    EXPECT_DOUBLE_EQ(outline(r)[0].x, x0 - 3);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Tweak Carving"));
    const QByteArray after = c.bytes();
    expectUndoRedo(c, before, after);
    EXPECT_DOUBLE_EQ(outline(r)[0].x, x0 - 3);

    // A changed selection starts a new step.
    c.board->clearSelected();
    r->setSelected(true, true);
    QTest::keyClick(c.view, Qt::Key_Down);
    EXPECT_EQ(c.steps(), steps + 2);
    EXPECT_DOUBLE_EQ(outline(r)[0].y, y0 + 1);

    // Nothing selected: arrows change nothing.
    c.board->clearSelected();
    const QByteArray still = c.bytes();
    QTest::keyClick(c.view, Qt::Key_Right);
    EXPECT_EQ(c.bytes(), still);
}

TEST(BoardInput, MovingASelectedCarvingAndClickSelection)
{
    Canvas c;
    c.host.tool = CanvasTool::Rectangle;
    c.drag(c.pixel(100, 50), c.pixel(250, 150));
    c.host.tool = 0;
    Carving* r = c.carvings().value(0);
    ASSERT_TRUE(r);
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    // Press inside the selected rectangle and drag it 50 cells right.
    const D<double> p0 = outline(r)[0];
    c.drag(c.pixel(175, 100), c.pixel(225, 100));
    EXPECT_NEAR(outline(r)[0].x, p0.x + 50, 2);
    EXPECT_NEAR(outline(r)[0].y, p0.y, 1);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Move Object"));
    expectUndoRedo(c, before, c.bytes());

    // A click on empty face clears the selection; with Control it is kept.
    QTest::mouseClick(c.view, Qt::LeftButton, Qt::ControlModifier, c.pixel(350, 180));
    EXPECT_TRUE(r->isSelected());
    c.click(c.pixel(350, 180));
    EXPECT_FALSE(r->isSelected());
}

TEST(BoardInput, VertexAndCircleDragsAreOneStepEach)
{
    Canvas c;
    c.host.tool = CanvasTool::Rectangle;
    c.drag(c.pixel(100, 50), c.pixel(250, 150));
    ASSERT_EQ(c.host.tool, 0);
    Carving* r = c.carvings().value(0);
    ASSERT_TRUE(r);
    const std::vector<D<double>> drawn = outline(r);

    // The corner opposite the start, dragged: its sides follow it.
    QByteArray before = c.bytes();
    int steps = c.steps();
    c.drag(c.pixel(drawn[2].x, drawn[2].y), c.pixel(300, 180));
    std::vector<D<double>> pts = outline(r);
    EXPECT_NEAR(pts[2].x, 300, 2);
    EXPECT_NEAR(pts[2].y, 180, 2);
    EXPECT_EQ(pts[1].y, pts[2].y);
    EXPECT_EQ(pts[3].x, pts[2].x);
    EXPECT_EQ(pts[0], drawn[0]);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Move Vertex"));
    expectUndoRedo(c, before, c.bytes());

    // A circle dragged out from its centre: one step, equal radii.
    c.host.tool = CanvasTool::CircleTool;
    before = c.bytes();
    steps = c.steps();
    c.drag(c.pixel(320, 100), c.pixel(350, 100));
    ASSERT_EQ(c.carvings().size(), 2);
    Carving* circle = c.carvings().value(0) == r ? c.carvings().value(1) : c.carvings().value(0);
    EXPECT_EQ(circle->type, Carving::Circle);
    EXPECT_FALSE(r->isSelected());
    Vertex* centre = circle->first(Vertex::VCenter);
    ASSERT_TRUE(centre);
    pts = outline(circle);
    ASSERT_EQ(pts.size(), 4u);
    const double radius = pts[0].x - centre->x().value();
    EXPECT_NEAR(radius, 30, 2);
    EXPECT_EQ(radius, std::round(radius));
    EXPECT_EQ(pts[1].y - centre->y().value(), radius);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Add Figure"));
    expectUndoRedo(c, before, c.bytes());
}

TEST(BoardInput, DroppedCarvingsAndPatternsAreOneStepEach)
{
    Canvas c;
    // A carving dragged from another board.
    Board source(100, 400, 200, 50, Inches, QStringLiteral("s"));
    source.setUndo(new Undo(20));
    FigureState st;
    auto* rect = new Carving(&source, Face(0), Carving::VectorOutline);
    const D<Dim> a(10.0, 10.0), b(60.0, 40.0);
    DrawingTool::forTool(CanvasTool::Rectangle)->makeCarving(rect, &a, &b, false, st);
    CarvingDrag carving({rect});
    ASSERT_FALSE(carving.payload().isEmpty());
    QByteArray before = c.bytes();
    {
        QDragEnterEvent enter(c.pixel(200, 100), Qt::CopyAction, &carving, Qt::LeftButton, {});
        QCoreApplication::sendEvent(c.view, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(c.pixel(200, 100)), Qt::CopyAction, &carving, Qt::LeftButton, {});
        QCoreApplication::sendEvent(c.view, &drop);
    }
    ASSERT_EQ(c.carvings().size(), 1);
    EXPECT_EQ(outline(c.carvings()[0]), outline(rect));
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Drop Carving"));
    expectUndoRedo(c, before, c.bytes());

    // A 64 x 32 sample pattern at 128 samples per inch: half an inch by a
    // quarter, its corner where it is dropped.
    std::vector<uint16_t> samples(64 * 32, 100);
    Pattern pattern(QStringLiteral("p"), 64, 32, samples.data());
    PatternDrag patternDrag(pattern);
    before = c.bytes();
    {
        QDragEnterEvent enter(c.pixel(200, 100), Qt::CopyAction, &patternDrag, Qt::LeftButton, {});
        QCoreApplication::sendEvent(c.view, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(c.pixel(200, 100)), Qt::CopyAction, &patternDrag, Qt::LeftButton, {});
        QCoreApplication::sendEvent(c.view, &drop);
    }
    ASSERT_EQ(c.carvings().size(), 2);
    Carving* placed = nullptr;
    for (Carving* k : c.carvings())
        if (k->type == Carving::ReliefPattern)
            placed = k;
    ASSERT_TRUE(placed);
    EXPECT_TRUE(placed->isSelected());
    int x, y, w, h;
    placed->dimensions(&x, &y, &w, &h);
    EXPECT_NEAR(x, 200, 2);
    EXPECT_NEAR(y, 100, 2);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 25);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Drop Pattern"));
    expectUndoRedo(c, before, c.bytes());

    // A picture goes to the window's image import once the drop has ended,
    // and changes nothing on the board.
    before = c.bytes();
    {
        QMimeData picture;
        picture.setImageData(QImage(40, 30, QImage::Format_RGB32));
        QDragEnterEvent enter(c.pixel(200, 100), Qt::CopyAction, &picture, Qt::LeftButton, {});
        QCoreApplication::sendEvent(c.view, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(c.pixel(200, 100)), Qt::CopyAction, &picture, Qt::LeftButton, {});
        QCoreApplication::sendEvent(c.view, &drop);
        EXPECT_TRUE(c.host.droppedImages.isEmpty()) << "not inside the drop event";
    }
    // Only the queued call is delivered: a full event pass would flush the
    // window, which the offscreen platform cannot do with an OpenGL view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(c.host.droppedImages, QList<QSize>({QSize(40, 30)}));
    EXPECT_EQ(c.bytes(), before);

    // Made into a relief by the import, the picture lands where it was
    // dropped, as one step.
    c.host.droppedRelief = pattern;
    {
        QMimeData picture;
        picture.setImageData(QImage(40, 30, QImage::Format_RGB32));
        QDragEnterEvent enter(c.pixel(300, 150), Qt::CopyAction, &picture, Qt::LeftButton, {});
        QCoreApplication::sendEvent(c.view, &enter);
        QDropEvent drop(QPointF(c.pixel(300, 150)), Qt::CopyAction, &picture, Qt::LeftButton, {});
        QCoreApplication::sendEvent(c.view, &drop);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_EQ(c.carvings().size(), 3);
    Carving* dropped = c.carvings().last();
    for (Carving* k : c.carvings())
        if (k->type == Carving::ReliefPattern && k != placed)
            dropped = k;
    EXPECT_TRUE(dropped->isSelected());
    EXPECT_FALSE(placed->isSelected());
    dropped->dimensions(&x, &y, &w, &h);
    EXPECT_NEAR(x, 300, 2);
    EXPECT_NEAR(y, 150, 2);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Drop Pattern"));
    ASSERT_TRUE(c.doc()->undo());
    EXPECT_EQ(c.carvings().size(), 2);
    c.host.droppedRelief = Pattern();

    // Anything else is refused.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDragEnterEvent enter(c.pixel(200, 100), Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(c.view, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(BoardInput, QuerySelectStepsThroughStackedCarvingsAndDoubleClicksToggleJoins)
{
    Canvas c;
    FigureState st;
    auto rect = [&](double x1, double y1, double x2, double y2) {
        auto* k = new Carving(c.board, Face(0), Carving::VectorOutline);
        const D<Dim> a(x1, y1), b(x2, y2);
        DrawingTool::forTool(CanvasTool::Rectangle)->makeCarving(k, &a, &b, false, st);
        return k;
    };
    // Three carvings under (150, 100), in tree order.
    Carving* stack[] = {rect(100, 50, 200, 150), rect(120, 60, 220, 160), rect(140, 70, 240, 170)};
    QList<Carving*> order = c.carvings();
    ASSERT_EQ(order.size(), 3);
    Q_UNUSED(stack);
    auto selected = [&] {
        QList<Carving*> s;
        for (Carving* k : order)
            if (k->isSelected())
                s.append(k);
        return s;
    };
    c.view->querySelect();
    const QPoint at = c.pixel(150, 100);
    for (int i : {0, 1, 2, 0}) {
        c.click(at);
        EXPECT_EQ(selected(), QList<Carving*>{order[i]}) << i;
    }
    // With Control the walk goes backwards.
    QTest::mouseClick(c.view, Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(selected(), QList<Carving*>{order[2]});
    QTest::keyClick(c.view, Qt::Key_Escape);
    EXPECT_FALSE(c.view->input()->queryPending());

    // A corner between two Bezier segments: a double click makes it
    // tangent, a second one a corner again.
    c.board->clearSelected();
    auto* curve = new Carving(c.board, Face(0), Carving::VectorOutline);
    curve->addVertex(Dim(300.0), Dim(50.0), Vertex::VDimension, Vertex::BezierForm, Vertex::Corner, nullptr);
    Vertex* mid
        = curve->addVertex(Dim(340.0), Dim(100.0), Vertex::VDimension, Vertex::BezierForm, Vertex::Corner, nullptr);
    curve->addVertex(Dim(380.0), Dim(50.0), Vertex::VDimension, Vertex::LineForm, Vertex::Corner, nullptr);
    curve->setSelected(true, true);
    c.view->input()->doSelection(curve, false, nullptr);
    c.view->updateGL();
    const QByteArray before = c.bytes();
    QTest::mouseDClick(c.view, Qt::LeftButton, {}, c.pixel(340, 100));
    EXPECT_EQ(mid->intersect(), Vertex::Tangent);
    QTest::mouseDClick(c.view, Qt::LeftButton, {}, c.pixel(340, 100));
    EXPECT_EQ(mid->intersect(), Vertex::Corner);
    ASSERT_TRUE(c.doc()->undo());
    EXPECT_EQ(mid->intersect(), Vertex::Tangent);
    ASSERT_TRUE(c.doc()->undo());
    EXPECT_EQ(c.bytes(), before);
}

// A fixed input mode: moves pan (or zoom, rotate) the view whatever the
// container brings, and the canvas shows the mode's cursor.
TEST(BoardInput, AFixedModeDrivesMovesAndTheCursorsFollowTheAction)
{
    setViewCursorProvider([](ViewCursor role) {
        switch (role) {
        case ViewCursor::Rotate: return QCursor(Qt::CrossCursor);
        case ViewCursor::Pan: return QCursor(Qt::OpenHandCursor);
        case ViewCursor::MagZoom: return QCursor(Qt::SizeVerCursor);
        case ViewCursor::Query: return QCursor(Qt::WhatsThisCursor);
        case ViewCursor::Forbidden: return QCursor(Qt::ForbiddenCursor);
        default: return QCursor(Qt::ArrowCursor);
        }
    });
    Canvas c;
    c.view->setMode(ViewObject::PanDrag);
    EXPECT_EQ(c.view->cursor().shape(), Qt::OpenHandCursor);
    c.view->setMode(ViewObject::RotatePress);
    EXPECT_EQ(c.view->cursor().shape(), Qt::CrossCursor);
    c.view->setMode(ViewObject::ZoomDrag);
    EXPECT_EQ(c.view->cursor().shape(), Qt::SizeVerCursor);
    // The moves are sent straight to the canvas: a move through QTest
    // first lets the pending paints run, which the offscreen platform
    // cannot show for an OpenGL widget.
    auto hover = [&](QPoint p) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), c.view->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(c.view, &e);
    };
    // The editing cursors come from the provider: query select over the
    // face, nothing to do off the board.
    c.view->setMode(ViewObject::NoInput);
    c.view->querySelect();
    hover(c.pixel(200, 100));
    EXPECT_EQ(c.view->cursor().shape(), Qt::WhatsThisCursor);
    hover(QPoint(2, 2));
    EXPECT_EQ(c.view->cursor().shape(), Qt::ForbiddenCursor);

    c.view->setMode(ViewObject::PanDrag);
    const QByteArray before = c.bytes();
    hover(QPoint(300, 100));
    EXPECT_EQ(c.area.inputMode, ViewObject::PanDrag);
    hover(QPoint(320, 140));
    EXPECT_EQ(c.area.inputMode, ViewObject::PanDrag);
    EXPECT_EQ(c.bytes(), before);

    // Without it, plain moves only hover.
    c.view->setMode(ViewObject::NoInput);
    EXPECT_EQ(c.view->cursor().shape(), Qt::ArrowCursor);
    c.area.inputMode = ViewObject::NoInput;
    hover(QPoint(300, 100));
    EXPECT_EQ(c.area.inputMode, ViewObject::NoInput);

    // The rotate tool turns the view, except on the board of a profile
    // editor, which refuses the press with the forbidden cursor.
    for (bool profile : {false, true}) {
        Canvas r;
        r.host.tool = CanvasTool::Rotate;
        r.board->profileBoard = profile;
        r.press(r.pixel(200, 100));
        EXPECT_EQ(r.area.inputMode, profile ? ViewObject::Taken : ViewObject::RotatePress) << profile;
        EXPECT_EQ(r.view->cursor().shape(), profile ? Qt::ForbiddenCursor : Qt::CrossCursor) << profile;
        r.area.inputMode = ViewObject::NoInput;
    }
    setViewCursorProvider(nullptr);
}
