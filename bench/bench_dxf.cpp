// links: dxf_ui Qt6::Test
// Drawings of 10^5 and 10^6 lines: the time to read one into an entity list
// ("parse"), and the time until the import window is ready with it ("open":
// from choosing the file until the workspace page shows every shape listed
// and selected and the view has drawn the whole drawing once; it reads the
// file too). Each is the median of three; reading and opening alternate.
// "x_parse" is the open time over the parse time measured beside it
// ("parse_ms"), "listed_x_parse" the same up to the workspace page with
// every shape listed and selected (before the view's first whole frame);
// "block_ms" the longest time the window's thread went
// without a turn of its event loop in any of the three openings (a timer on
// that thread measures it). QEL_BENCH_DXF_LINES adds one more size.
//
// Needs an X server with OpenGL; on a machine without a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_dxf
#include "bench/OpenGlBenchMain.h"
#include "dxf/reader/DXFParser.h"
#include "dxf/ui/DXFWin.h"
#include "dxf/ui/DXFWinDialog.h"
#include "dxf/workspace/DXFModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace dxf;

namespace {

// Rows of short diagonal lines, written once per size for the run.
QString drawing(int lines)
{
    static QTemporaryDir dir;
    static QMap<int, QString> written;
    if (written.contains(lines))
        return written[lines];
    const QString p = dir.filePath(QStringLiteral("lines%1.dxf").arg(lines));
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(p));
    QByteArray bytes = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n1\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < lines; ++i) {
        const int x = i % 1000, y = i / 1000;
        bytes += "0\nLINE\n8\n0\n10\n" + QByteArray::number(x) + "\n20\n" + QByteArray::number(y) + "\n11\n"
            + QByteArray::number(x + 0.75) + "\n21\n" + QByteArray::number(y + 0.5) + "\n";
        if (bytes.size() > (1 << 24)) {
            f.write(bytes);
            bytes.clear();
        }
    }
    bytes += "0\nENDSEC\n0\nEOF\n";
    f.write(bytes);
    written[lines] = p;
    return p;
}

// One reading of the drawing into entities, in seconds (0 when it failed).
double parseOnce(const QString& path, int lines)
{
    QElapsedTimer t;
    t.start();
    DXFParser parser;
    DXFEntityList list;
    QString text;
    const auto code = parser.import(path, &list, &text);
    const double seconds = t.nsecsElapsed() / 1e9;
    const bool read = code == E_DXF_IMPORT_ERROR_NONE && list.size() == lines;
    list.deleteEntities();
    return read ? seconds : 0;
}

struct Opened
{
    double seconds = 0;
    double listedSeconds = 0; // until every shape is listed and selected
    qint64 longestBlockMs = 0;
};

// The drawing opened in the window until its first whole frame, with the
// longest time between two turns of the window's thread meanwhile.
Opened openOnce(const QString& path, int lines)
{
    DXFWinDialog d(nullptr, "ImportDXFDialog");
    d.showStartPage();
    d.show();
    // Not exposed (no display): the frames below never come, and the
    // figures say so by their time-outs.
    if (!QTest::qWaitForWindowExposed(&d))
        qWarning("The import window was not exposed");
    QElapsedTimer gap;
    Opened o;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] { o.longestBlockMs = std::max(o.longestBlockMs, gap.restart()); });
    QElapsedTimer t;
    t.start();
    gap.start();
    watch.start(2);
    d.loadFile(path);
    o.listedSeconds = t.nsecsElapsed() / 1e9;
    const bool drawn = d.view() && QTest::qWaitFor([&] { return d.view()->completeDraws() > 0; }, 120000);
    o.seconds = t.nsecsElapsed() / 1e9;
    o.longestBlockMs = std::max(o.longestBlockMs, gap.elapsed());
    watch.stop();
    if (!drawn || !d.model() || d.model()->_selection.size() != size_t(lines))
        o.seconds = 0;
    return o;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

constexpr int rounds = 3;

void BM_Parse(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const QString path = drawing(lines);
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i)
            times.push_back(parseOnce(path, lines));
        if (*std::min_element(times.begin(), times.end()) == 0)
            state.SkipWithError("the drawing did not read");
        state.SetIterationTime(median(times));
    }
    state.counters["lines"] = lines;
}

// Reading and opening alternate, three of each; the medians are compared.
void BM_OpenInWindow(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const QString path = drawing(lines);
    for (auto _ : state) {
        std::vector<double> parses, opens, listed;
        qint64 longest = 0;
        for (int i = 0; i < rounds; ++i) {
            parses.push_back(parseOnce(path, lines));
            const Opened o = openOnce(path, lines);
            opens.push_back(o.seconds);
            listed.push_back(o.listedSeconds);
            longest = std::max(longest, o.longestBlockMs);
        }
        if (*std::min_element(opens.begin(), opens.end()) == 0)
            state.SkipWithError("the window did not open the drawing");
        const double open = median(opens), parse = median(parses);
        state.SetIterationTime(open);
        state.counters["parse_ms"] = parse * 1000;
        state.counters["x_parse"] = parse > 0 ? open / parse : 0;
        state.counters["listed_x_parse"] = parse > 0 ? median(listed) / parse : 0;
        state.counters["block_ms"] = double(longest);
    }
    state.counters["lines"] = lines;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000)->Arg(1000000);
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QEL_BENCH_DXF_LINES", &ok);
    if (ok && n > 0 && n != 100000 && n != 1000000)
        b->Arg(n);
}

BENCHMARK(BM_Parse)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenInWindow)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runOpenGlBenchmarks(argc, argv, "bench_dxf");
}
