// The board canvas's scaling gestures on a recorder, driven by mouse events
// through the container: a group scaled about its pivot, the box edges of
// a sine or spiral segment, the look-at tool and patterns scaled to fit,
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
#include "views/board/gestures/PointDrags.h"
#include "views/board/gestures/SelectionDrags.h"

#include <QDropEvent>
#include <QMimeData>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using canvastest::Host;
using canvastest::expectUndoRedo;
using canvastest::outline;
using Canvas = canvastest::InputCanvas;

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
        const GroupScale::Pivot pv = GroupScale::initScale(box, p.handle, 33, 44);
        EXPECT_EQ(pv.x.value(), p.x) << p.handle;
        EXPECT_EQ(pv.y.value(), p.y) << p.handle;
    }

    // The corner opposite (10, 10) dragged from (110, 60) to (210, 85):
    // factors 2 and 1.5, the larger for both with the aspect kept.
    GroupScale::Pivot pv = GroupScale::initScale(box, 135, 110, 60);
    EXPECT_FALSE(GroupScale::scaleGroup(box, pv, 110, 60, 210, 60, true, board.undoStack()));
    board.undoStack()->checkPoint(QStringLiteral("Scale Figures"));
    ASSERT_TRUE(GroupScale::scaleGroup(box, pv, 110, 60, 210, 85, true, board.undoStack()));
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
    pv = GroupScale::initScale(box, 90, 110, 40);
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
    GroupScale::Pivot pv = GroupScale::initScale(box, 135, box.x2, box.y2);
    ASSERT_TRUE(GroupScale::scaleGroup(box, pv, box.x2, box.y2, px + 2 * w, py + 2 * h, true, board.undoStack()));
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
        ASSERT_TRUE(BoxEdgeDrag::moveConsLine(v, r.kind, vertical ? Dim(200) : Dim(to), vertical ? Dim(to) : Dim(200)))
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
        EXPECT_FALSE(BoxEdgeDrag::moveConsLine(v, r.kind, r.kind == BoardWin::PickBoxLeft ? Dim(x2 + 5) : Dim(x1 - 5),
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
