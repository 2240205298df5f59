// links: views model
// Dragging one vertex of a 200-point outline on the board canvas: a mouse
// move event handed to the canvas, the drag rolled back to its press and
// applied again through the solver, and the frame drawn to the end and
// shown. Beside it, in the same run, the solver's own drag step on an equal
// outline (roll back, move the vertex); "x_solver" is the canvas's time per
// move over the solver's. The argument says whether the canvas keeps the
// drawn faces between frames (1, as the program does) or draws them anew
// every frame (0, the earlier way), "kept" how many frames put them back.
//
// Needs an X server with OpenGL; on a machine without a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_canvas_drag
#include "bits/StandardBits.h"
#include "foundation/undo/Undo.h"
#include "geometry/solver/Solver.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A 10 x 5 inch board with one closed outline of 200 points around its
// centre.
Board* outlineBoard(Carving** shape)
{
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("drag"));
    auto* c = new Carving(board, Face(0), Carving::VectorOutline);
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * M_PI * i / 200;
        c->addVertex(Dim(std::round(500 + 300 * std::cos(a))), Dim(std::round(250 + 150 * std::sin(a))),
                     Vertex::VDimension, Vertex::LineForm, Vertex::Corner, nullptr);
    }
    c->setAutoClose(true);
    c->setSelected(true, false);
    *shape = c;
    return board;
}

void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void vertexDrag(benchmark::State& state)
{
    QWidget window;
    auto* area = new ViewArea(&window, "bench");
    area->allowHBar(false);
    area->allowVBar(false);
    area->setGeometry(0, 0, 1280, 720);
    window.resize(1280, 720);
    auto* view = new BoardWin(area, "canvas");
    view->surfaceMemo().setEnabled(state.range(0) != 0);
    area->setChild(view, view);
    window.show();
    Carving* shape = nullptr;
    Board* board = outlineBoard(&shape);
    view->setBoard(board);
    view->document()->renderNow();
    for (int i = 0; i < 40; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    view->updateGL();

    // Where the first vertex (500 + 300, 250) is on the widget.
    const BoardPixel a = view->mapCoord(640, 360, board, 0), b = view->mapCoord(740, 460, board, 0);
    const double sx = 100 / (b.x.value() - a.x.value()), sy = 100 / (b.y.value() - a.y.value());
    auto pixel = [&](double x, double y) {
        return QPoint(int(std::lround(640 + (x - a.x.value()) * sx)), int(std::lround(360 + (y - a.y.value()) * sy)));
    };
    Vertex* v = shape->vertices().first();
    const QPoint at = pixel(v->x().value(), v->y().value());
    send(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    if (area->inputMode != 7) {
        state.SkipWithError("the press did not pick the vertex");
        return;
    }

    // The peer: the same outline on a board of its own, dragged by the
    // solver alone.
    Carving* peerShape = nullptr;
    std::unique_ptr<Board> peer(outlineBoard(&peerShape));
    peer->setUndo(new Undo(20));
    Vertex* pv = peerShape->vertices().first();
    UndoEvent* mark = peer->undoStack()->checkPoint(QStringLiteral("Move Vertex"));
    SnapShot snap;

    const quint64 revision = view->document()->revision();
    double canvasTime = 0, solverTime = 0;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const int dx = 10 + step % 20;
        const int before = view->presentedFrames();
        const double t0 = now();
        send(view, QEvent::MouseMove, at + QPoint(dx, dx / 2), Qt::LeftButton);
        while (view->presentedFrames() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        canvasTime += now() - t0;

        const double t1 = now();
        peer->undoStack()->undo(mark, true);
        pv->move2(Dim(800 + dx / sx), Dim(250 + (dx / 2) / sy), &snap);
        solverTime += now() - t1;
    }
    send(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    if (view->document()->revision() < revision + quint64(state.iterations()))
        state.SkipWithError("the canvas did not drag the vertex");
    state.counters["x_solver"] = solverTime > 0 ? canvasTime / solverTime : 0;
    state.counters["canvas_ms"] = 1000 * canvasTime / double(state.iterations());
    state.counters["solver_ms"] = 1000 * solverTime / double(state.iterations());
    state.counters["kept"] = view->surfaceMemo().reused();
    view->setBoard(nullptr);
}
BENCHMARK(vertexDrag)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initStandardBits();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
