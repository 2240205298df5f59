// links: views
// Frames per second of the pattern preview showing a 24 x 12 in face at 128
// cells per inch (3072 x 1536 samples) on OpenGL, as its paint cycle draws
// it: the coarse pass (sample step 3, what a view draws while the user turns
// or zooms it) and the fine pass (step 1, drawn once the event loop is
// idle). Each frame is drawn, presented and shown in the window, then
// finished. Beside them, in the same run and window size, a plain loop of
// glClear and swapBuffers: "x_clear" is a frame's time over one of those.
// "fitted" shows the whole face fitted to the window (the sample step grows
// as the zoom shrinks); "zoom1" draws every sample at one pixel each.
//
// Needs an X server with OpenGL; on a machine without a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_views
// (LIBGL_ALWAYS_SOFTWARE=1 picks Mesa's llvmpipe where a GPU driver exists).
#include "bench/OpenGlBenchMain.h"
#include "views/area/ViewArea.h"
#include "views/pattern/PatternWin.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr int faceW = 3072;
constexpr int faceH = 1536;
const QSize windowSize(1280, 720);

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs the event loop for a while.
void wait(int ms)
{
    const double end = now() + ms / 1000.0;
    while (now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Rounded discs and ridges over a gently waved ground, nothing empty.
const Pattern& face()
{
    static const Pattern p = [] {
        std::vector<uint16_t> map(size_t(faceW) * faceH);
        for (int y = 0; y < faceH; ++y)
            for (int x = 0; x < faceW; ++x) {
                double v = 2000 + 600 * std::sin(x / 97.0) * std::cos(y / 61.0);
                const double cx = (x % 384) - 192.0, cy = (y % 384) - 192.0;
                const double d = std::hypot(cx, cy);
                if (d < 150)
                    v += 9000 * std::cos(d / 150.0 * M_PI / 2);
                map[size_t(y) * faceW + x] = uint16_t(std::clamp(v, 1.0, 16383.0));
            }
        Pattern made(QStringLiteral("face"), faceW, faceH, map.data());
        made.data->depth = 16383;
        made.setRise(0.5f);
        return made;
    }();
    return p;
}

// The plain loop: a window of the same size, cleared and swapped.
double clearSwapSeconds()
{
    static const double s = [] {
        QWindow window;
        window.setSurfaceType(QSurface::OpenGLSurface);
        window.resize(windowSize);
        window.show();
        for (int i = 0; i < 500 && !window.isExposed(); ++i)
            wait(10);
        QOpenGLContext context;
        context.create();
        context.makeCurrent(&window);
        QOpenGLFunctions* f = context.functions();
        auto frame = [&] {
            f->glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
            f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            context.swapBuffers(&window);
            context.makeCurrent(&window);
            f->glFinish();
        };
        for (int i = 0; i < 10; ++i)
            frame();
        const int n = 200;
        const double t0 = now();
        for (int i = 0; i < n; ++i)
            frame();
        const double per = (now() - t0) / n;
        context.doneCurrent();
        return per;
    }();
    return s;
}

struct Preview
{
    QWidget window;
    ViewArea* area;
    PatternWin* view;
    Preview()
    {
        area = new ViewArea(&window, "bench");
        area->allowHBar(false);
        area->allowVBar(false);
        area->setGeometry(QRect(QPoint(0, 0), windowSize));
        window.resize(windowSize);
        view = new PatternWin(area, "face");
        area->setChild(view, view);
        view->enableRender(false);
        view->setPattern(face());
        window.show();
        wait(300);
    }
};

// Made on first use, gone before the application object.
std::unique_ptr<Preview> g_preview;

Preview& preview()
{
    if (!g_preview)
        g_preview = std::make_unique<Preview>();
    return *g_preview;
}

void BM_ClearAndSwap(benchmark::State& state)
{
    const double s = clearSwapSeconds();
    for (auto _ : state)
        state.SetIterationTime(s);
    state.counters["fps"] = 1.0 / s;
}
BENCHMARK(BM_ClearAndSwap)->UseManualTime()->Iterations(1);

// Arguments: sample step of the pass (3 coarse, 1 fine); 0 fitted, 1 zoom 1.
void BM_Face(benchmark::State& state)
{
    Preview& p = preview();
    const int step = int(state.range(0));
    const bool zoom1 = state.range(1) == 1;
    p.area->resetView();
    p.area->scale(); // fitted, and that recorded as the default
    if (zoom1)
        p.area->zoom(1.0f / p.area->curScale, true);
    p.view->setFastStepSize(step);
    int frames = 0;
    double total = 0;
    for (auto _ : state) {
        const double t0 = now();
        p.view->updateGL();
        p.view->repaint();
        p.view->makeCurrent();
        glFinish();
        const double t = now() - t0;
        state.SetIterationTime(t);
        total += t;
        ++frames;
    }
    const double perFrame = total / std::max(1, frames);
    state.counters["fps"] = 1.0 / perFrame;
    state.counters["x_clear"] = perFrame / clearSwapSeconds();
    state.counters["zoom"] = p.area->curScale;
    state.counters["sample_step"] = std::max(step, int(step / p.area->curScale / 1.5 + 0.5));
    state.SetLabel(step == 1 ? "fine" : "coarse");
}
BENCHMARK(BM_Face)->UseManualTime()->Unit(benchmark::kMillisecond)->Args({3, 0})->Args({1, 0})->Args({3, 1})
    ->Args({1, 1})->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return runOpenGlBenchmarks(argc, argv, "bench_views", [] { g_preview.reset(); });
}
