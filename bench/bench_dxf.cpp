// links: dxf_ui Qt6::Test
// Drawings of 10^5 and 10^6 lines: the time to read one into an entity list
// ("parse"), and the time until the import window is ready with it ("open":
// from choosing the file until the workspace page shows every shape listed
// and selected and the view has drawn the whole drawing once; it reads the
// file too). Each is the median of three; reading and opening alternate.
// "x_parse" is the open time over the parse time measured beside it
// ("parse_ms"), "listed_x_parse" the same up to the workspace page with
// every shape listed and selected (before the view's first whole frame);
// "cpu_x_parse" the processor time the opening took (all of the process's
// threads: the window's, the reading worker, the renderer's) over the
// parse's ("parse_cpu_ms"), which a loaded machine changes far less than
// the times on the clock;
// "block_ms" the longest time the window's thread went
// without a turn of its event loop in any of the three openings (a timer on
// that thread measures it), "listed_block_ms" the same until every shape is
// listed and selected (the reading, the workspace's handover, the list),
// the rest being the first frame's. "load" is the load average over the
// last minute when the openings end. QEL_BENCH_DXF_LINES adds one more size.
// "StaleHatches" reads a drawing of hatches without a loop group beside
// one of ordinary hatches of the same size ("x_peer").
//
// Needs an X server with OpenGL; on a machine without a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_dxf
#include "bench/BenchFigures.h"
#include "bench/OpenGlBenchMain.h"
#include "dxf/reader/DXFParser.h"
#include "dxf/ui/DXFWin.h"
#include "dxf/ui/DXFWinDialog.h"
#include "dxf/workspace/DXFModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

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

// The processor time of the whole process so far, in seconds.
double processCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Parsed
{
    double seconds = 0; // 0 when it failed
    double cpu = 0;
};

// One reading of the drawing into entities.
Parsed parseOnce(const QString& path, int lines)
{
    const double cpu = processCpu();
    QElapsedTimer t;
    t.start();
    DXFParser parser;
    DXFEntityList list;
    QString text;
    const auto code = parser.import(path, &list, &text);
    Parsed p;
    p.seconds = t.nsecsElapsed() / 1e9;
    p.cpu = processCpu() - cpu;
    const bool read = code == E_DXF_IMPORT_ERROR_NONE && list.size() == lines;
    list.deleteEntities();
    if (!read)
        p.seconds = 0;
    return p;
}

struct Opened
{
    double seconds = 0;
    double listedSeconds = 0; // until every shape is listed and selected
    double cpu = 0;
    qint64 longestBlockMs = 0;
    qint64 listedBlockMs = 0; // the longest until listed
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
    const double cpu = processCpu();
    t.start();
    gap.start();
    watch.start(2);
    d.loadFile(path);
    o.listedSeconds = t.nsecsElapsed() / 1e9;
    o.listedBlockMs = std::max(o.longestBlockMs, gap.elapsed());
    const bool drawn = d.view() && QTest::qWaitFor([&] { return d.view()->completeDraws() > 0; }, 120000);
    o.seconds = t.nsecsElapsed() / 1e9;
    o.cpu = processCpu() - cpu;
    o.longestBlockMs = std::max(o.longestBlockMs, gap.elapsed());
    watch.stop();
    if (!drawn || !d.model() || d.model()->_selection.size() != size_t(lines))
        o.seconds = 0;
    return o;
}

constexpr int rounds = 3;

void BM_Parse(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const QString path = drawing(lines);
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i)
            times.push_back(parseOnce(path, lines).seconds);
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
        std::vector<double> parses, opens, listed, parseCpu, openCpu;
        qint64 longest = 0, longestListed = 0;
        for (int i = 0; i < rounds; ++i) {
            const Parsed p = parseOnce(path, lines);
            parses.push_back(p.seconds);
            parseCpu.push_back(p.cpu);
            const Opened o = openOnce(path, lines);
            opens.push_back(o.seconds);
            listed.push_back(o.listedSeconds);
            openCpu.push_back(o.cpu);
            longest = std::max(longest, o.longestBlockMs);
            longestListed = std::max(longestListed, o.listedBlockMs);
        }
        if (*std::min_element(opens.begin(), opens.end()) == 0)
            state.SkipWithError("the window did not open the drawing");
        const double open = median(opens), parse = median(parses);
        state.SetIterationTime(open);
        state.counters["load"] = loadAverage();
        state.counters["parse_ms"] = parse * 1000;
        state.counters["x_parse"] = parse > 0 ? open / parse : 0;
        state.counters["listed_x_parse"] = parse > 0 ? median(listed) / parse : 0;
        state.counters["block_ms"] = double(longest);
        state.counters["listed_block_ms"] = double(longestListed);
        const double pc = median(parseCpu);
        state.counters["parse_cpu_ms"] = pc * 1000;
        state.counters["cpu_x_parse"] = pc > 0 ? median(openCpu) / pc : 0;
    }
    state.counters["lines"] = lines;
}

// A hatch whose boundary has 10,000 line edges, then 50,000 hatches without
// a loop group and a line (dxflib would hand the first boundary over again
// for each); and a peer of as many bytes: hatches each with a boundary of
// its own.
QString hatchDrawing(bool stale, qint64 peerBytes = 0)
{
    static QTemporaryDir dir;
    const QString p = dir.filePath(stale ? QStringLiteral("stale.dxf") : QStringLiteral("hatches.dxf"));
    if (QFile::exists(p))
        return p;
    QByteArray bytes = "0\nSECTION\n2\nENTITIES\n";
    auto edge = [&](int x0, int y0, int x1, int y1) {
        bytes += "72\n1\n10\n" + QByteArray::number(x0) + "\n20\n" + QByteArray::number(y0) + "\n11\n"
            + QByteArray::number(x1) + "\n21\n" + QByteArray::number(y1) + "\n";
    };
    if (stale) {
        const int edges = 10000;
        bytes += "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n91\n1\n92\n1\n93\n" + QByteArray::number(edges + 1) + "\n";
        for (int i = 0; i < edges; ++i)
            edge(i, 0, i + 1, 0);
        edge(edges, 0, 0, 0);
        bytes += "97\n0\n75\n0\n76\n1\n98\n0\n";
        for (int i = 0; i < 50000; ++i)
            bytes += "0\nHATCH\n8\n0\n";
    }
    for (int i = 0; !stale && bytes.size() < peerBytes; ++i) {
        bytes += "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n91\n1\n92\n1\n93\n3\n";
        edge(i, 0, i + 1, 0);
        edge(i + 1, 0, i, 1);
        edge(i, 1, i, 0);
        bytes += "97\n0\n75\n0\n76\n1\n98\n0\n";
    }
    bytes += "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n3\n21\n4\n0\nENDSEC\n0\nEOF\n";
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(p));
    return p;
}

// Hatches without a loop group beside ordinary ones of the same size: the
// reading of the first over that of the second ("x_peer"), and each time.
void BM_StaleHatches(benchmark::State& state)
{
    const QString stale = hatchDrawing(true);
    const QString peer = hatchDrawing(false, QFileInfo(stale).size());
    auto readOnce = [](const QString& path) {
        QElapsedTimer t;
        t.start();
        DXFParser parser;
        DXFEntityList list;
        QString text;
        parser.import(path, &list, &text);
        const double seconds = t.nsecsElapsed() / 1e9;
        const bool read = list.size() == 1;
        list.deleteEntities();
        return read ? seconds : 0;
    };
    for (auto _ : state) {
        std::vector<double> stales, peers;
        for (int i = 0; i < rounds; ++i) {
            stales.push_back(readOnce(stale));
            peers.push_back(readOnce(peer));
        }
        if (*std::min_element(stales.begin(), stales.end()) == 0)
            state.SkipWithError("the drawing did not read");
        const double s = median(stales), p = median(peers);
        state.SetIterationTime(s);
        state.counters["stale_ms"] = s * 1000;
        state.counters["peer_ms"] = p * 1000;
        state.counters["x_peer"] = p > 0 ? s / p : 0;
        state.counters["bytes"] = double(QFileInfo(stale).size());
    }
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
BENCHMARK(BM_StaleHatches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenInWindow)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runOpenGlBenchmarks(argc, argv, "bench_dxf");
}
