// links: views model
// Open to first finished frame on the board canvas: the project file read,
// the board handed to the canvas, its render finished and the first frame
// of the rendered board drawn to the end and shown (refinements included).
// Two projects: the sample project (10 x 5 in at 100 cells per inch) and a
// 24 x 12 in board at 32 cells per inch with 36 reliefs, an outlined groove
// and drill holes. Beside each, in the same run, the command-line tool's
// way with the same file: read it and render it inline (as boardrender
// does); "x_tool" is the canvas's time over the tool's.
//
// Needs an X server with OpenGL; on a machine without a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_canvas
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/compile/DemoBoard.h"
#include "model/document/DocumentController.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QString projectPath(int which)
{
    static QTemporaryDir dir;
    static QString paths[2];
    if (paths[which].isEmpty()) {
        if (which == 0) {
            paths[0] = QStringLiteral(QEL_SOURCE_DIR "/tests/data/project/sample.mpc");
        } else {
            DemoBoardOptions o;
            o.lengthInches = 24;
            o.widthInches = 12;
            o.reliefs = 36;
            std::unique_ptr<Board> board = buildDemoBoard(o);
            paths[1] = dir.filePath(QStringLiteral("large.mpc"));
            QString error;
            if (!board || !ProjectFile::save(*board, paths[1], &error))
                std::fprintf(stderr, "bench_canvas: cannot write the large project: %s\n", qPrintable(error));
        }
    }
    return paths[which];
}

struct Window
{
    QWidget window;
    ViewArea* area;
    BoardWin* view;
    Window()
    {
        area = new ViewArea(&window, "bench");
        area->allowHBar(false);
        area->allowVBar(false);
        area->setGeometry(0, 0, 1280, 720);
        window.resize(1280, 720);
        view = new BoardWin(area, "canvas");
        area->setChild(view, view);
        window.show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

void canvasOpen(benchmark::State& state)
{
    const QString path = projectPath(int(state.range(0)));
    static Window* w = new Window;
    double canvasTime = 0, toolTime = 0;
    for (auto _ : state) {
        const double t0 = now();
        QString error;
        std::unique_ptr<Board> board = ProjectFile::load(path, &error);
        if (!board) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        w->view->setBoard(board.release());
        bool rendered = false;
        QObject::connect(w->view->document(), &DocumentController::renderFinished, w->view,
                         [&rendered] { rendered = true; });
        const int before = w->view->presentedFrames();
        // The render finishes, its frame is drawn (and refined) to the end.
        while (!rendered || w->view->presentedFrames() == before || w->view->refinePending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        canvasTime += now() - t0;

        const double t1 = now();
        std::unique_ptr<Board> peer = ProjectFile::load(path, &error);
        peer->synchronousRender = true;
        peer->render();
        toolTime += now() - t1;
        benchmark::DoNotOptimize(peer->depthMap(Face(0)));
        w->view->setBoard(nullptr);
    }
    state.counters["x_tool"] = toolTime > 0 ? canvasTime / toolTime : 0;
    state.counters["canvas_ms"] = 1000 * canvasTime / double(state.iterations());
    state.counters["tool_ms"] = 1000 * toolTime / double(state.iterations());
}
BENCHMARK(canvasOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initStandardBits();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
