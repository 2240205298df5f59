// links: text runeloomlib
// Text outlines: a 100-character line of DejaVu Sans at 96 points laid out
// by the font helper's glyph layout and read back by the font client's
// reader into an outline, beside the same glyphs taken straight from the
// raw font's painter paths into an outline in the same run (x_rawfont is
// the ratio of the two). The whole round trip through the helper program
// is measured too when the program is built.
#include "relief/vector/SplineData.h"
#include "runeloom/FontGlyph.h"
#include "runeloom/protocol/GlyphProtocol.h"
#include "text/client/GlyphReply.h"
#include "text/client/Runeloomerator.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

using MP = QelMath::Point3d;

// Three copies of the 41-character sentence make 123 characters, which are cut to 100. The text is
// built once and shared, so every benchmark here lays out the same line.
const QString& line()
{
    static const QString s = [] {
        QString t;
        while (t.size() < 100)
            t += QStringLiteral("Pack my box with five dozen liquor jugs. ");
        return t.left(100);
    }();
    return s;
}

// ForceOutline keeps the font matcher from picking a bitmap font, which would have no curves to
// hand over. The family and the size of 96 points are repeated in the two helper benchmarks and
// must stay equal there, or x_rawfont would compare different glyphs.
QFont font()
{
    QFont f(QStringLiteral("DejaVu Sans"), 96);
    f.setStyleStrategy(QFont::ForceOutline);
    return f;
}

// Seconds on the steady clock, which no change of the system time can turn back; only differences
// between two calls mean anything.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The same glyphs straight from the raw font's paths.
std::unique_ptr<SplineData> rawFontOutline(const QRawFont& raw)
{
    auto out = std::make_unique<SplineData>();
    const QList<quint32> glyphs = raw.glyphIndexesForString(line());
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    double pen = 0;
    for (qsizetype g = 0; g < glyphs.size(); ++g) {
        const QPainterPath p = raw.pathForGlyph(glyphs[g]);
        // Each glyph's path opens with a move, which falls through to the bottom of the loop and
        // only sets this point; no segment joins one glyph to the next.
        MP last;
        for (int i = 0; i < p.elementCount(); ++i) {
            const QPainterPath::Element e = p.elementAt(i);
            const MP q(e.x + pen, e.y, 0);
            if (e.type == QPainterPath::LineToElement) {
                out->append(new VLinearSpline(last, q));
            } else if (e.type == QPainterPath::CurveToElement && i + 2 < p.elementCount()) {
                // Qt stores a cubic as three elements: the first control point, here q, then the
                // second control point and the end. Adding 2 to i, with the loop's own step,
                // passes all three.
                const QPainterPath::Element c2 = p.elementAt(i + 1), end = p.elementAt(i + 2);
                const MP m2(c2.x + pen, c2.y, 0), m3(end.x + pen, end.y, 0);
                out->append(new VCubicSpline(last, q, m2, m3));
                last = m3;
                i += 2;
                continue;
            }
            last = q;
        }
        // Glyph paths start at their own origin, so the sum of the advances so far shifts the next
        // one: after advances of 50 and 60, the third glyph is drawn from x = 110.
        pen += advances[g].x();
    }
    return out;
}

// The helper's layout and the client's reader, without the process.
std::unique_ptr<SplineData> helperOutline(const FontGlyph& glyphs)
{
    QByteArray reply;
    glyphs.printGlyphs(reply, {line()});
    // The end marker is added by hand, so the loop below stops on it as on the end of a reply.
    reply += Glyph::frame(Glyph::QEL_EOF);
    auto out = std::make_unique<SplineData>();
    OutlineAssembler a(out.get());
    GlyphLineReader reader;
    QByteArrayView rest(reply);
    while (!rest.isEmpty()) {
        QByteArray l;
        if (reader.feed(rest, &l) != GlyphLineReader::Line || l.isEmpty())
            continue;
        // Tested before parsing, since the marker ends the reply and is no glyph record. A record
        // that fails to parse or to be added ends the loop too, and the outline is finished with
        // what came before it.
        if (l.contains(Glyph::QEL_EOF))
            break;
        GlyphRecord r;
        QString why;
        if (!parseGlyphRecord(l, &r, &why) || !a.add(r))
            break;
    }
    a.finish();
    return out;
}

// The fastest of 30 runs, as interruptions can only lengthen a run. It is kept for the life of the
// process, so all the benchmarks divide by the same figure.
double rawFontSeconds()
{
    static const double s = [] {
        const QRawFont raw = QRawFont::fromFont(font(), QFontDatabase::Any);
        double best = 1e30;
        for (int i = 0; i < 30; ++i) {
            const double t0 = now();
            benchmark::DoNotOptimize(rawFontOutline(raw));
            best = std::min(best, now() - t0);
        }
        return best;
    }();
    return s;
}

template <class F>
void measure(benchmark::State& state, F f)
{
    // Called for its side effect: the baseline is taken before the timed loop, not in the middle
    // of it. The untimed call of f that follows lets first-use work, such as filling caches, stay
    // out of the figures.
    rawFontSeconds();
    f();
    double best = 1e30;
    for (auto _ : state) {
        const double t0 = now();
        f();
        best = std::min(best, now() - t0);
    }
    // Both sides are fastest runs, not the mean time the library prints. A best of 4 ms against a
    // baseline of 2 ms gives 2, and 250 lines a second.
    state.counters["x_rawfont"] = best / rawFontSeconds();
    state.counters["lines_per_s"] = 1.0 / best;
}

// The baseline measured against itself: x_rawfont should come out near 1, and its distance from 1
// shows the noise of the run.
void BM_RawFontPaths(benchmark::State& state)
{
    const QRawFont raw = QRawFont::fromFont(font(), QFontDatabase::Any);
    measure(state, [&] { benchmark::DoNotOptimize(rawFontOutline(raw)); });
}

void BM_HelperLayoutAndReader(benchmark::State& state)
{
    const FontGlyph glyphs({}, QStringLiteral("DejaVu Sans"), 96, 50, QString(), false, false, 48, 0);
    measure(state, [&] { benchmark::DoNotOptimize(helperOutline(glyphs)); });
}

void BM_HelperRoundTrip(benchmark::State& state)
{
#ifdef RUNELOOM_PATH
    QTemporaryDir dir;
    Runeloomerator::Config c;
    // The configuration is set before the client is first asked for, and the temporary folder
    // outlives the client's use, as it is removed only when the function returns.
    c.program = QStringLiteral(RUNELOOM_PATH);
    c.folder = dir.path();
    Runeloomerator::setConfig(c);
    Runeloomerator* client = Runeloomerator::getAndLockInstance();
    auto job = [&] {
        std::unique_ptr<SplineData> s(client->genFontGlyphs(line(), {}, QStringLiteral("DejaVu Sans"), 96, 50,
                                                            QString(), false, false, 48, 0));
        benchmark::DoNotOptimize(s.get());
    };
    measure(state, job);
    Runeloomerator::unlockInstance();
    Runeloomerator::kill();
#else
    state.SkipWithError("the helper program is not built");
#endif
}

} // namespace

BENCHMARK(BM_RawFontPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelperLayoutAndReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HelperRoundTrip)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Set before the application object is made, which is when Qt picks its platform; a value
    // given by the user is kept. The fonts need that object, hence a main of its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
