// The board canvas's input on a recorder: snapping, the drawing tools'
// shapes, and whole gestures driven by mouse and key events through the
// container, each of them one undo step that takes the board back to its
// bytes and forth again.
#include "views/board/tests/CanvasFixture.h"
#include "foundation/math/Quat.h"
#include "foundation/runtime/Undo.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/Clipboard.h"
#include "model/cut/Cut.h"
#include "relief/bits/StandardBits.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternDrag.h"
#include "relief/outline/SplineData.h"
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

namespace {

using canvastest::Host;
using canvastest::expectUndoRedo;
using canvastest::outline;

// The input tests show no labels, compare the selection with the rest of
// the board and undo through the document.
struct Canvas : canvastest::Canvas
{
    Canvas() : canvastest::Canvas(canvastest::CanvasOptions{false, true, false}) {}
};

} // namespace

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

TEST(GroupScaling, AboutThePivotOppositeTheHandle)
{
    Board board(100, 1000, 500, 50, Inches, QStringLiteral("b"));
    board.setUndo(new Undo(20));
    FigureState st;
    auto rect = [&](double x1, double y1, double x2, double y2) {
        auto* c = new Carving(&board, Face(0), Carving::VectorOutline);
        const D<Dim> a(x1, y1), b(x2, y2);
        DrawingTool::forTool(CanvasTool::Rectangle)->makeCarving(c, &a, &b, false, st);
        return c;
    };
    Carving* r1 = rect(10, 10, 60, 60);
    Carving* r2 = rect(80, 30, 110, 60);
    BoardWin::GroupBox box;
    box.add(r1, &board, 0);
    box.add(r2, &board, 0);
    ASSERT_EQ(box.x1, 10);
    ASSERT_EQ(box.x2, 110);

    // The pivots of the eight handles for a press at (p, q).
    struct PivotRow { int handle; double x, y; };
    for (const PivotRow& p : {PivotRow{0, 33, 60}, PivotRow{45, 10, 60}, PivotRow{90, 10, 44},
                              PivotRow{135, 10, 10}, PivotRow{180, 33, 10}, PivotRow{225, 110, 10},
                              PivotRow{270, 110, 44}, PivotRow{315, 110, 60}}) {
        const BoardInput::Pivot pv = BoardInput::initScale(box, p.handle, 33, 44);
        EXPECT_EQ(pv.x.value(), p.x) << p.handle;
        EXPECT_EQ(pv.y.value(), p.y) << p.handle;
    }

    // The corner opposite (10, 10) dragged from (110, 60) to (210, 85):
    // factors 2 and 1.5, the larger for both with the aspect kept.
    BoardInput::Pivot pv = BoardInput::initScale(box, 135, 110, 60);
    EXPECT_FALSE(BoardInput::scaleGroup(box, pv, 110, 60, 210, 60, true, board.undoStack()));
    board.undoStack()->checkPoint(QStringLiteral("Scale Figures"));
    ASSERT_TRUE(BoardInput::scaleGroup(box, pv, 110, 60, 210, 85, true, board.undoStack()));
    const std::vector<D<double>> big1{{10, 10}, {10, 110}, {110, 110}, {110, 10}};
    const std::vector<D<double>> big2{{150, 50}, {150, 110}, {210, 110}, {210, 50}};
    EXPECT_EQ(outline(r1), big1);
    EXPECT_EQ(outline(r2), big2);
    ASSERT_TRUE(board.undoStack()->undo());
    const std::vector<D<double>> small1{{10, 10}, {10, 60}, {60, 60}, {60, 10}};
    EXPECT_EQ(outline(r1), small1);

    // A horizontally centred carving pins the pivot's x at the face's
    // centre line.
    r2->hCentered = true;
    pv = BoardInput::initScale(box, 90, 110, 40);
    EXPECT_TRUE(pv.xFixed);
    EXPECT_EQ(pv.x.value(), 500);
}

// The control points of a Bezier segment are offsets from their vertex:
// scaling a group scales them by the same factors, so the curve keeps its
// shape at the new size.
TEST(GroupScaling, BezierControlPointsScaleWithTheirCurve)
{
    Board board(100, 1000, 500, 50, Inches, QStringLiteral("b"));
    board.setUndo(new Undo(20));
    auto* c = new Carving(&board, Face(0), Carving::VectorOutline);
    c->addVertex(Dim(10), Dim(10), Vertex::VDimension, Vertex::FBezier, Vertex::ICorner, nullptr);
    c->addVertex(Dim(60), Dim(10), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    c->addVertex(Dim(60), Dim(60), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    Vertex* a = c->first(Vertex::VDimension);
    Vertex* b = a->next(Vertex::VDimension);
    Vertex* e = b->next(Vertex::VDimension);
    a->setNextBezierControlPoint(20, 30, nullptr);
    b->setPrevBezierControlPoint(50, 40, nullptr);
    BoardWin::GroupBox box;
    box.add(c, &board, 0);
    const double px = box.x1, py = box.y1, w = box.x2 - box.x1, h = box.y2 - box.y1;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    board.undoStack()->checkPoint(QStringLiteral("Scale Figures"));
    BoardInput::Pivot pv = BoardInput::initScale(box, 135, box.x2, box.y2);
    ASSERT_TRUE(BoardInput::scaleGroup(box, pv, box.x2, box.y2, px + 2 * w, py + 2 * h, true, board.undoStack()));
    auto scaled = [&](double x, double y) { return D<double>(px + 2 * (x - px), py + 2 * (y - py)); };
    EXPECT_EQ(outline(c), (std::vector<D<double>>{scaled(10, 10), scaled(60, 10), scaled(60, 60)}));
    double x, y;
    ASSERT_TRUE(a->getNextBezierControlPoint(x, y));
    EXPECT_NEAR(x - a->x().value(), 20, 1e-6);
    EXPECT_NEAR(y - a->y().value(), 40, 1e-6);
    ASSERT_TRUE(b->getPrevBezierControlPoint(x, y));
    EXPECT_NEAR(x - b->x().value(), -20, 1e-6);
    EXPECT_NEAR(y - b->y().value(), 60, 1e-6);
    // Beside the straight segment the hidden control points follow it:
    // a third of the way along.
    ASSERT_TRUE(e->getPrevBezierControlPoint(x, y));
    EXPECT_NEAR(x - e->x().value(), 0, 1e-6);
    EXPECT_NEAR(y - e->y().value(), -(e->y().value() - b->y().value()) / 3, 1e-6);

    ASSERT_TRUE(board.undoStack()->undo());
    EXPECT_EQ(outline(c), (std::vector<D<double>>{{10, 10}, {60, 10}, {60, 60}}));
    ASSERT_TRUE(a->getNextBezierControlPoint(x, y));
    EXPECT_NEAR(x, 20, 1e-6);
    EXPECT_NEAR(y, 30, 1e-6);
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

// The box around a sine or spiral segment: an edge dragged scales the
// amplitude (lower and upper edges, and every edge of a spiral) or a sine's
// wavelength (left and right edges) by the new size over the old, and the
// opposite edge stays where it was.
TEST(BoardInput, SineAndSpiralBoxEdgesScaleTheCurveAboutTheOppositeEdge)
{
    struct Row { Vertex::Form form; int kind; double by; bool amplitude; };
    for (const Row& r : {Row{Vertex::FSine, BoardWin::PickBoxBottom, -10, true},
                         Row{Vertex::FSine, BoardWin::PickBoxTop, 12, true},
                         Row{Vertex::FSine, BoardWin::PickBoxLeft, -20, false},
                         Row{Vertex::FSine, BoardWin::PickBoxRight, 30, false},
                         Row{Vertex::FSpiral, BoardWin::PickBoxRight, 8, true},
                         Row{Vertex::FSpiral, BoardWin::PickBoxTop, -6, true}}) {
        Board board(100, 1000, 500, 50, Inches, QStringLiteral("b"));
        board.setUndo(new Undo(20));
        auto* c = new Carving(&board, Face(0), Carving::VectorOutline);
        c->addVertex(Dim(100), Dim(200), Vertex::VDimension, r.form, Vertex::ICorner, nullptr);
        c->addVertex(Dim(300), Dim(200), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        Vertex* v = c->first(Vertex::VDimension);
        double x1, y1, x2, y2;
        ASSERT_TRUE(v->path() && v->path()->bounds(&x1, &y1, &x2, &y2)) << r.form;
        x1 = std::round(x1), y1 = std::round(y1), x2 = std::round(x2), y2 = std::round(y2);
        const double a = v->amplitude().value(), w = v->wavelength().value();
        // The dragged edge's new place and the size it gives the box.
        double to, f;
        switch (r.kind) {
        case BoardWin::PickBoxBottom: to = y1 + r.by; f = (y2 - to + 1) / (y2 - y1 + 1); break;
        case BoardWin::PickBoxTop: to = y2 + r.by; f = (to - y1 + 1) / (y2 - y1 + 1); break;
        case BoardWin::PickBoxLeft: to = x1 + r.by; f = (x2 - to + 1) / (x2 - x1 + 1); break;
        default: to = x2 + r.by; f = (to - x1 + 1) / (x2 - x1 + 1); break;
        }
        const bool vertical = r.kind == BoardWin::PickBoxBottom || r.kind == BoardWin::PickBoxTop;
        board.undoStack()->checkPoint(QStringLiteral("Set Amplitude"));
        ASSERT_TRUE(BoardInput::moveConsLine(v, r.kind, vertical ? Dim(200) : Dim(to), vertical ? Dim(to) : Dim(200)))
            << r.form << " " << r.kind;
        ASSERT_GT(std::trunc(a), 0);
        ASSERT_NE(f, 1);
        if (r.amplitude) {
            EXPECT_NEAR(v->amplitude().value(), std::trunc(a) * f, 1e-3) << r.form << " " << r.kind;
            EXPECT_EQ(v->wavelength().value(), w);
        } else {
            EXPECT_NEAR(v->wavelength().value(), std::trunc(w) * f, 1e-3) << r.kind;
            EXPECT_EQ(v->amplitude().value(), a);
        }
        double n1, m1, n2, m2;
        ASSERT_TRUE(v->path()->bounds(&n1, &m1, &n2, &m2));
        switch (r.kind) {
        case BoardWin::PickBoxBottom: EXPECT_NEAR(m2, y2, 1); break;
        case BoardWin::PickBoxTop: EXPECT_NEAR(m1, y1, 1); break;
        case BoardWin::PickBoxLeft: EXPECT_NEAR(n2, x2, 1); break;
        default: EXPECT_NEAR(n1, x1, 1); break;
        }
        // A drag past the opposite edge refuses; undo puts the curve back.
        EXPECT_FALSE(BoardInput::moveConsLine(v, r.kind, r.kind == BoardWin::PickBoxLeft ? Dim(x2 + 5) : Dim(x1 - 5),
                                              r.kind == BoardWin::PickBoxBottom ? Dim(y2 + 5) : Dim(y1 - 5)))
            << r.form << " " << r.kind;
        ASSERT_TRUE(board.undoStack()->undo());
        EXPECT_EQ(v->amplitude().value(), a);
        EXPECT_EQ(v->wavelength().value(), w);
    }
}

// The look-at tool on a rotary board turns the second view so that the
// clicked place around the cylinder faces the viewer; on a flat board it
// only ends the tool. A pattern placed with "Scale to fit board" shrinks to
// the face and stays on it.
TEST(BoardInput, LookAtTurnsTheSecondViewAndPatternsScaleToFit)
{
    struct SecondHost : Host
    {
        BoardWin* second = nullptr;
        bool fit = false;
        BoardWin* secondView() const override { return second; }
        bool scaleToFitBoard() const override { return fit; }
    };
    SecondHost host;
    Canvas c;
    c.view->setHost(&host);
    ViewArea area2{nullptr, "area2"};
    auto* second = new BoardWin(&area2, "second", {}, std::make_unique<GlRecorder>());
    area2.setChild(second, second);
    host.second = second;

    for (bool rotary : {false, true}) {
        c.board->rotary = rotary;
        second->trackball().setRotation(Quat());
        host.tool = CanvasTool::LookAt;
        host.toolsSet.clear();
        // A quarter of the way along the face: a turn of 90 degrees.
        c.click(c.pixel(100, 100));
        EXPECT_EQ(host.toolsSet, QList<int>{0}) << rotary;
        const Quat expected = rotary ? Quat::rotation(90, 0, 1, 0) : Quat();
        const Quat got = second->trackball().rotation();
        EXPECT_NEAR(got.w, expected.w, 2e-2) << rotary;
        EXPECT_NEAR(got.y, expected.y, 2e-2) << rotary;
        EXPECT_NEAR(got.x, 0, 1e-9);
        EXPECT_NEAR(got.z, 0, 1e-9);
    }
    c.board->rotary = false;

    // A 1024 x 256 pattern at 128 samples per inch is 8 x 2 inches, on a
    // 4 x 2 inch face: half size, centred on the point, then moved inside.
    std::vector<uint16_t> samples(1024 * 256, 100);
    Pattern pattern(QStringLiteral("p"), 1024, 256, samples.data());
    struct Row { bool fit; double x, y; int ex, ey, ew, eh; };
    for (const Row& r : {Row{false, 30, 40, 30, 40, 800, 200}, Row{true, 200, 100, 0, 50, 400, 100},
                         Row{true, 50, 190, 0, 100, 400, 100}}) {
        host.fit = r.fit;
        BoardPixel at;
        at.board = c.board;
        at.face = 0;
        at.x = r.x;
        at.y = r.y;
        Carving* placed = c.view->input()->placePattern(pattern, at);
        ASSERT_TRUE(placed);
        int x, y, w, h;
        placed->dimensions(&x, &y, &w, &h);
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{r.ex, r.ey, r.ew, r.eh})) << r.fit << " " << r.x;
    }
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

// The drill and keyhole tools: a click asks the window for the hole (its
// dialog), then places it as one step; a cancelled dialog places nothing.
TEST(BoardInput, DrillAndKeyholeClicksPlaceWhatTheDialogChose)
{
    initStandardBits();
    struct HoleHost : Host
    {
        bool accept = true;
        int asked = 0;
        DrillChoice seen;
        KeyholeChoice seenKey;
        bool seenExisting = false;
        bool chooseDrill(const Board*, int face, DrillChoice* d, bool existing) override
        {
            ++asked;
            EXPECT_EQ(face, 0);
            seen = *d;
            seenExisting = existing;
            d->depth = existing ? 20 : 30;
            d->diameter = 25;
            d->bit = vg90;
            d->maxPassDepth = 12;
            return accept;
        }
        bool chooseKeyhole(const Board*, int, KeyholeChoice* k, bool existing) override
        {
            ++asked;
            seenKey = *k;
            seenExisting = existing;
            k->depth = 40;
            k->slotX = existing ? 60 : 0;
            k->slotY = existing ? 0 : -75;
            return accept;
        }
    };
    HoleHost host;
    Canvas c;
    c.view->setHost(&host);

    // A cancelled dialog: nothing placed, no step, the tool ends.
    host.accept = false;
    host.tool = CanvasTool::Drill;
    const int steps = c.steps();
    c.click(c.pixel(200, 100));
    EXPECT_EQ(host.asked, 1);
    EXPECT_TRUE(c.carvings().isEmpty());
    EXPECT_EQ(c.steps(), steps);
    EXPECT_EQ(host.tool, 0);

    host.accept = true;
    host.tool = CanvasTool::Drill;
    QByteArray before = c.bytes();
    c.click(c.pixel(200, 100));
    ASSERT_EQ(c.carvings().size(), 1);
    Carving* hole = c.carvings()[0];
    EXPECT_EQ(hole->type, Carving::DrillHole);
    EXPECT_TRUE(hole->name().startsWith(QStringLiteral("Drill"))) << hole->name().toStdString();
    EXPECT_TRUE(hole->isSelected());
    std::vector<D<double>> pts = outline(hole);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0].x, 200, 2);
    EXPECT_NEAR(pts[0].y, 100, 2);
    ASSERT_TRUE(hole->cut);
    EXPECT_EQ(hole->cut->depth.value(), 30);
    EXPECT_EQ(hole->cut->diameter.value(), 25);
    EXPECT_EQ(hole->cut->bit, vg90);
    EXPECT_EQ(hole->cut->cutMaxPassDepth.value(), 12);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Drill Hole"));
    EXPECT_EQ(host.tool, 0);
    expectUndoRedo(c, before, c.bytes());

    // A keyhole running up from the click: its two ends held at one x.
    host.tool = CanvasTool::KeyholeTool;
    before = c.bytes();
    c.click(c.pixel(300, 150));
    ASSERT_EQ(c.carvings().size(), 2);
    Carving* key = c.carvings()[0] == hole ? c.carvings()[1] : c.carvings()[0];
    EXPECT_EQ(key->type, Carving::Keyhole);
    EXPECT_TRUE(key->name().startsWith(QStringLiteral("Keyhole"))) << key->name().toStdString();
    EXPECT_FALSE(hole->isSelected());
    EXPECT_TRUE(key->isSelected());
    pts = outline(key);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1].x, pts[0].x);
    EXPECT_EQ(pts[1].y, pts[0].y - 75);
    EXPECT_EQ(key->cut->depth.value(), 40);
    EXPECT_EQ(key->cut->bit, keyhole3_8);
    EXPECT_EQ(key->cut->cutBit, keyholeNeck3_8);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Cut Keyhole"));
    expectUndoRedo(c, before, c.bytes());
    Vertex* end = key->last(Vertex::VDimension);
    // The tie keeps the slot upright when its end is dragged sideways.
    ASSERT_TRUE(end);
    SnapShot snap;
    end->move(Dim(end->x().value() + 20), end->y(), &snap);
    pts = outline(key);
    EXPECT_EQ(pts[1].x, pts[0].x);

    // A double click on a selected hole edits it: the dialog is shown what
    // it holds, and what it gives back is one step.
    auto dblClick = [&](QPoint p) {
        QTest::mouseDClick(c.view, Qt::LeftButton, {}, p);
    };
    auto selectOnly = [&](Carving* k) {
        c.doc()->edit(QString(), [&] {
            c.board->clearSelected();
            k->setSelected(true, true);
            return true;
        });
    };
    selectOnly(hole);
    before = c.bytes();
    dblClick(c.pixel(200, 100));
    EXPECT_TRUE(host.seenExisting);
    EXPECT_EQ(host.seen.depth, 30);
    EXPECT_EQ(host.seen.diameter, 25);
    EXPECT_EQ(host.seen.bit, vg90);
    EXPECT_EQ(host.seen.maxPassDepth, 12);
    EXPECT_EQ(hole->cut->depth.value(), 20);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Drill Hole"));
    expectUndoRedo(c, before, c.bytes());

    // The keyhole turned to run right, 60 long: its tie now holds one y.
    selectOnly(key);
    before = c.bytes();
    const D<double> start = outline(key)[0];
    dblClick(c.pixel(start.x, start.y));
    EXPECT_TRUE(host.seenExisting);
    EXPECT_EQ(host.seenKey.slotX, 0);
    EXPECT_EQ(host.seenKey.slotY, -75);
    pts = outline(key);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0], start);
    EXPECT_EQ(pts[1].x, start.x + 60);
    EXPECT_EQ(pts[1].y, start.y);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Cut Keyhole"));
    expectUndoRedo(c, before, c.bytes());

    // A window without the dialogs places nothing.
    Host plain;
    c.view->setHost(&plain);
    plain.tool = CanvasTool::KeyholeTool;
    const QByteArray unchanged = c.bytes();
    c.click(c.pixel(100, 150));
    EXPECT_EQ(c.bytes(), unchanged);
    c.view->setHost(nullptr);
}

namespace {

// A text pattern whose outline is one w x h box, standing for glyphs the
// font helper would make.
Pattern boxText(const QString& text, double w, double h, Pattern::RenderMode mode)
{
    SplineData s;
    s.append(new VLinearSpline(QelMath::Point3d(0, 0, 0), QelMath::Point3d(w, 0, 0)));
    s.append(new VLinearSpline(QelMath::Point3d(w, 0, 0), QelMath::Point3d(w, h, 0)));
    s.append(new VLinearSpline(QelMath::Point3d(w, h, 0), QelMath::Point3d(0, h, 0)));
    s.append(new VLinearSpline(QelMath::Point3d(0, h, 0), QelMath::Point3d(0, 0, 0)));
    return Pattern(mode == Pattern::Raster ? QStringLiteral("Vector Text") : QStringLiteral("Rasterized Vector Text"),
                   text, &s, QList<QPoint>(text.size(), QPoint()), QFont(QStringLiteral("Sans"), 96), 68, 0, mode,
                   true);
}

// The window's text dialog, answered: what it was asked and what the
// carving looked like while it ran.
struct TextHost : Host
{
    bool accept = true;
    Pattern answer;
    QList<TextAsk> asked;
    bool hiddenWhileAsked = false, selectedWhileAsked = true;
    bool askText(const TextAsk& ask, Pattern* out) override
    {
        asked.append(ask);
        if (ask.carving) {
            hiddenWhileAsked = ask.carving->isHidden();
            selectedWhileAsked = ask.carving->isSelected();
        }
        if (accept)
            *out = answer;
        return accept;
    }
};

D<double> centre(Carving* c, double* w = nullptr, double* h = nullptr)
{
    Dim x = 0.0, y = 0.0, dw = 0.0, dh = 0.0;
    c->dimensions(&x, &y, &dw, &dh);
    if (w)
        *w = dw.value();
    if (h)
        *h = dh.value();
    return {x.value() + dw.value() / 2, y.value() + dh.value() / 2};
}

} // namespace

// The text tool's click runs the window's text dialog at the click: an
// accepted text is one "Add Text" step, centred there and selected; a
// cancelled one leaves board and undo stack alone. A double click (or the
// Edit Text command) on the text runs the dialog on it, the carving hidden
// meanwhile; the new text keeps the cells' scale and the centre.
TEST(BoardInput, TheTextToolAndEditTextRunTheWindowsDialog)
{
    initStandardBits();
    TextHost host;
    Canvas c;
    c.view->setHost(&host);
    // 128 outline units are an inch: 100 cells here.
    host.answer = boxText(QStringLiteral("Oak"), 128, 64, Pattern::Raster);

    host.accept = false;
    host.tool = CanvasTool::Text;
    QByteArray before = c.bytes();
    int steps = c.steps();
    c.click(c.pixel(200, 100));
    ASSERT_EQ(host.asked.size(), 1);
    EXPECT_EQ(host.asked[0].carving, nullptr);
    EXPECT_EQ(host.asked[0].board, c.board);
    EXPECT_EQ(host.asked[0].face, 0);
    EXPECT_NEAR(host.asked[0].x, 200, 1);
    EXPECT_NEAR(host.asked[0].y, 100, 1);
    EXPECT_EQ(host.asked[0].canvas, c.view);
    EXPECT_TRUE(c.carvings().isEmpty());
    EXPECT_EQ(c.steps(), steps);
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(host.tool, 0);

    host.accept = true;
    host.tool = CanvasTool::Text;
    c.click(c.pixel(200, 100));
    ASSERT_EQ(c.carvings().size(), 1);
    Carving* text = c.carvings()[0];
    EXPECT_EQ(text->type, Carving::ReliefPattern);
    EXPECT_EQ(text->name(), QStringLiteral("Oak"));
    EXPECT_TRUE(text->isSelected());
    double w = 0, h = 0;
    D<double> mid = centre(text, &w, &h);
    EXPECT_NEAR(mid.x, host.asked[1].x, 1);
    EXPECT_NEAR(mid.y, host.asked[1].y, 1);
    // At the pattern's own size: its samples at 128 an inch.
    const double w0 = w, h0 = h;
    EXPECT_NEAR(w0, host.answer.data->width() * 100 / 128.0, 1);
    EXPECT_NEAR(h0, host.answer.data->height() * 100 / 128.0, 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Add Text"));
    EXPECT_EQ(host.tool, 0);
    {
        SCOPED_TRACE("Add Text");
        expectUndoRedo(c, before, c.bytes());
    }

    // Stretched to twice its width, then edited by a double click into a
    // text half as wide again, cut as outlines.
    ASSERT_TRUE(c.doc()->edit(QStringLiteral("Width"), [&] { return text->setWidth(Dim(2 * w0), false); }));
    mid = centre(text, &w, &h);
    ASSERT_NEAR(w, 2 * w0, 1);
    host.answer = boxText(QStringLiteral("Oaks"), 192, 64, Pattern::Vector);
    // (The render fills in what the text's samples save: done first.)
    c.doc()->runPendingRender();
    before = c.bytes();
    QTest::mouseDClick(c.view, Qt::LeftButton, {}, c.pixel(mid.x, mid.y));
    ASSERT_EQ(host.asked.size(), 3);
    EXPECT_EQ(host.asked[2].carving, text);
    EXPECT_FALSE(host.asked[2].decoration);
    EXPECT_TRUE(host.hiddenWhileAsked);
    EXPECT_FALSE(host.selectedWhileAsked);
    EXPECT_FALSE(text->isHidden());
    EXPECT_TRUE(text->isSelected());
    ASSERT_TRUE(text->pattern.data);
    EXPECT_EQ(text->pattern.data->text, QStringLiteral("Oaks"));
    double w2 = 0, h2 = 0;
    const D<double> mid2 = centre(text, &w2, &h2);
    // Outline text is as large as its outlines: 192 x 64 units; the cells
    // keep their scale of 2 across and 1 down.
    EXPECT_NEAR(w2, 2 * 150, 1);
    EXPECT_NEAR(h2, 50, 1);
    EXPECT_NEAR(mid2.x, mid.x, 1);
    EXPECT_NEAR(mid2.y, mid.y, 1);
    // No longer raster: a V-groove 1/16 inch deep, no region.
    ASSERT_TRUE(text->cut);
    EXPECT_EQ(text->cut->bit, vg90);
    EXPECT_NEAR(text->cut->depth.value(), 100.0 / 16, 1e-6);
    EXPECT_FALSE(text->region);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Edit Text"));
    {
        SCOPED_TRACE("Edit Text");
        // What a text saves follows its render: compared once rendered.
        const QByteArray after = c.bytes();
        ASSERT_TRUE(c.doc()->undo());
        c.doc()->runPendingRender();
        EXPECT_TRUE(c.bytes() == before);
        ASSERT_TRUE(c.doc()->redo());
        c.doc()->runPendingRender();
        EXPECT_TRUE(c.bytes() == after);
    }

    // The command road, cancelled: nothing changes, the carving is shown
    // and selected as before.
    host.accept = false;
    before = c.bytes();
    steps = c.steps();
    c.view->commands()->editText();
    ASSERT_EQ(host.asked.size(), 4);
    EXPECT_TRUE(host.hiddenWhileAsked);
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(c.steps(), steps);
    EXPECT_FALSE(text->isHidden());
    EXPECT_TRUE(text->isSelected());

    // A window without the dialog changes nothing.
    Host plain;
    c.view->setHost(&plain);
    plain.tool = CanvasTool::Text;
    before = c.bytes();
    c.click(c.pixel(100, 150));
    c.view->commands()->editText();
    EXPECT_EQ(c.bytes(), before);
    c.view->setHost(&host);
}

// Edit Text on an outline decorates it: the dialog runs along the outline
// and the text goes on as one step, with the feather and optimisation a
// new raster decoration takes.
TEST(BoardInput, EditTextDecoratesAnOutline)
{
    initStandardBits();
    TextHost host;
    Canvas c;
    c.view->setHost(&host);
    Carving* line = nullptr;
    ASSERT_TRUE(c.doc()->edit(QStringLiteral("Line"), [&] {
        line = new Carving(c.board, Face(0), Carving::VectorOutline);
        line->addVertex(Dim(50), Dim(100), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        line->addVertex(Dim(350), Dim(100), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        return true;
    }));
    ASSERT_TRUE(line->canDecorate());
    c.click(c.pixel(200, 100));
    ASSERT_TRUE(line->isSelected());
    host.answer = boxText(QStringLiteral("Elm"), 128, 64, Pattern::Raster);
    const QByteArray before = c.bytes();
    c.view->commands()->editText();
    ASSERT_EQ(host.asked.size(), 1);
    EXPECT_EQ(host.asked[0].carving, line);
    EXPECT_TRUE(host.asked[0].decoration);
    EXPECT_FALSE(host.hiddenWhileAsked);
    EXPECT_TRUE(line->decorated);
    ASSERT_TRUE(line->pattern.data);
    EXPECT_EQ(line->pattern.data->text, QStringLiteral("Elm"));
    EXPECT_EQ(line->feather, 25);
    EXPECT_EQ(line->optLevel, 100);
    // As deep as the text's rise (inches) on this board.
    ASSERT_TRUE(line->cut);
    EXPECT_NEAR(line->cut->depth.value(), line->pattern.data->rise * 100, 1e-4);
    EXPECT_TRUE(line->isSelected());
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Edit Text"));
    expectUndoRedo(c, before, c.bytes());
}

// The text dialog never opens inside a view's paint (whose row breaks
// handle events): it waits until the paint has ended.
TEST(BoardInput, TheTextDialogWaitsForAPaintToEnd)
{
    QObject context;
    int runs = 0;
    GLWin::doingRender = true;
    runOutsidePaint(&context, [&] { ++runs; });
    QTest::qWait(50);
    EXPECT_EQ(runs, 0);
    GLWin::doingRender = false;
    EXPECT_TRUE(testutil::waitFor([&] { return runs == 1; }));
    runOutsidePaint(&context, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
    // Dropped with its context.
    {
        QObject gone;
        GLWin::doingRender = true;
        runOutsidePaint(&gone, [&] { ++runs; });
    }
    GLWin::doingRender = false;
    QTest::qWait(50);
    EXPECT_EQ(runs, 2);
}

// The box of a sine or spiral segment dragged with the mouse: pressed on
// an edge, moved, released, the curve takes the amplitude or wavelength
// the box's new size gives (as the box computation works it out), in one
// undo step.
TEST(BoardInput, DraggingTheBoxEdgeOfASineOrSpiralWithTheMouse)
{
    struct Row { Vertex::Form form; int kind; double by; bool amplitude; const char* step; };
    for (const Row& r : {Row{Vertex::FSine, BoardWin::PickBoxRight, 30, false, "Set Wavelength"},
                         Row{Vertex::FSine, BoardWin::PickBoxBottom, -12, true, "Set Amplitude"},
                         Row{Vertex::FSpiral, BoardWin::PickBoxTop, 10, true, "Set Amplitude"}}) {
        SCOPED_TRACE(r.step);
        Canvas c;
        Carving* s = nullptr;
        ASSERT_TRUE(c.doc()->edit(QStringLiteral("Curve"), [&] {
            s = new Carving(c.board, Face(0), Carving::VectorOutline);
            s->addVertex(Dim(100), Dim(100), Vertex::VDimension, r.form, Vertex::ICorner, nullptr);
            s->addVertex(Dim(300), Dim(100), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
            return true;
        }));
        Vertex* v = s->first(Vertex::VDimension);
        double x1, y1, x2, y2;
        ASSERT_TRUE(v->path() && v->path()->bounds(&x1, &y1, &x2, &y2));
        x1 = std::round(x1), y1 = std::round(y1), x2 = std::round(x2), y2 = std::round(y2);
        // Selected, so that its box is drawn.
        c.view->input()->doSelection(s, false, nullptr);
        ASSERT_TRUE(s->isSelected());
        c.view->updateGL();
        const double a = v->amplitude().value(), w = v->wavelength().value();
        QPoint from;
        switch (r.kind) {
        // (Away from the segment's end point, which lies on this edge.)
        case BoardWin::PickBoxRight: from = c.pixel(x2, y2 - 3); break;
        case BoardWin::PickBoxBottom: from = c.pixel((x1 + x2) / 2 + 20, y1); break;
        default: from = c.pixel((x1 + x2) / 2 + 20, y2); break;
        }
        const bool across = r.kind == BoardWin::PickBoxRight;
        const QPoint to = from + (across ? c.pixel(r.by, 0) - c.pixel(0, 0) : c.pixel(0, r.by) - c.pixel(0, 0));
        const BoardPixel there = c.view->mapCoord(to.x(), to.y(), c.board, 0);
        double f;
        switch (r.kind) {
        case BoardWin::PickBoxRight: f = (there.x.value() - x1 + 1) / (x2 - x1 + 1); break;
        case BoardWin::PickBoxBottom: f = (y2 - there.y.value() + 1) / (y2 - y1 + 1); break;
        default: f = (there.y.value() - y1 + 1) / (y2 - y1 + 1); break;
        }
        ASSERT_NE(f, 1);
        const QByteArray before = c.bytes();
        const int steps = c.steps();
        c.drag(from, to);
        if (r.amplitude) {
            EXPECT_NEAR(v->amplitude().value(), std::trunc(a) * float(f), 1e-3);
            EXPECT_EQ(v->wavelength().value(), w);
        } else {
            EXPECT_NEAR(v->wavelength().value(), std::trunc(w) * float(f), 1e-3);
            EXPECT_EQ(v->amplitude().value(), a);
        }
        EXPECT_EQ(c.steps(), steps + 1);
        EXPECT_EQ(c.doc()->undoName(), QString::fromLatin1(r.step));
        expectUndoRedo(c, before, c.bytes());
    }
}
