// links: dxf_ui
// A drawing of one million lines (QEL_BENCH_DXF_LINES sets another count):
// the time to read it into an entity list ("parse"), and the time to open
// it in the import window up to its workspace page with every shape listed,
// drawn and selected ("open", which reads the file too). "x_parse" is the
// open time over the parse time of the same run.
//
// Needs an X server with OpenGL; on a machine without a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_dxf
#include "bench/OpenGlBenchMain.h"
#include "dxf/reader/DXFParser.h"
#include "dxf/ui/DXFWinDialog.h"
#include "dxf/workspace/DXFModel.h"
#include "foundation/runtime/QelMessageBox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace dxf;

namespace {

int lineCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QEL_BENCH_DXF_LINES", &ok);
    return ok && n > 0 ? n : 1000000;
}

// Rows of short diagonal lines, written once for the run.
const QString& drawing()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("lines.dxf"));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(p));
        QByteArray bytes = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n1\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        const int n = lineCount();
        for (int i = 0; i < n; ++i) {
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
        return p;
    }();
    return path;
}

double parseSeconds = 0;

void BM_Parse(benchmark::State& state)
{
    const QString& path = drawing();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        DXFParser parser;
        DXFEntityList list;
        QString text;
        const auto code = parser.import(path, &list, &text);
        parseSeconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(parseSeconds);
        if (code != E_DXF_IMPORT_ERROR_NONE || list.size() != lineCount())
            state.SkipWithError("the drawing did not read");
        list.deleteEntities();
    }
    state.counters["lines"] = lineCount();
}
BENCHMARK(BM_Parse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenInWindow(benchmark::State& state)
{
    const QString& path = drawing();
    for (auto _ : state) {
        DXFWinDialog d(nullptr, "ImportDXFDialog");
        d.showStartPage();
        d.show();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        d.loadFile(path);
        QCoreApplication::processEvents();
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        if (!d.model() || d.model()->_selection.size() != size_t(lineCount()))
            state.SkipWithError("the window did not open the drawing");
        state.counters["x_parse"] = parseSeconds > 0 ? seconds / parseSeconds : 0;
    }
    state.counters["lines"] = lineCount();
}
BENCHMARK(BM_OpenInWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runOpenGlBenchmarks(argc, argv, "bench_dxf");
}
