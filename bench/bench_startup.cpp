// links: shell Qt6::Test
// Start-up of the main window: building it (form, actions, icons, toolbars,
// settings) until it is shown and exposed, beside a bare QMainWindow shown
// the same way in the same run. "x_bare" is the main window's time over the
// bare window's. Each round starts from the same (empty) settings store in
// a folder of its own.
//
// It needs an X server, where showing a window costs what it costs a user;
// on a machine without a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_startup
// (Qt's offscreen platform shows nothing, so there the bare window costs
// next to nothing and the ratio says little.)
#include "foundation/runtime/QelSettings.h"
#include "shell/mainwindow/MainForm.h"

#include <QApplication>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

double g_bare = 0;

template <typename Make>
double showOnce(Make make)
{
    const auto t0 = std::chrono::steady_clock::now();
    auto* w = make();
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    QCoreApplication::processEvents();
    const auto t1 = std::chrono::steady_clock::now();
    delete w;
    QCoreApplication::processEvents();
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_BareMainWindow(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        const double s = showOnce([] {
            auto* w = new QMainWindow;
            w->resize(800, 600);
            return w;
        });
        state.SetIterationTime(s);
        total += s;
    }
    g_bare = total / double(state.iterations());
}

void BM_MainForm(benchmark::State& state)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QelSettings::resetCaches();
    double total = 0;
    for (auto _ : state) {
        const double s = showOnce([] { return new MainForm(false); });
        state.SetIterationTime(s);
        total += s;
        state.PauseTiming();
        QelSettings().clear();
        state.ResumeTiming();
    }
    if (g_bare > 0)
        state.counters["x_bare"] = total / double(state.iterations()) / g_bare;
}

} // namespace

BENCHMARK(BM_BareMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MainForm)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
