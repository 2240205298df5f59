// Every command that grows a canvas is held to the bounds the artwork
// reader applies, so that what the editor makes it can open again: sizes,
// turns measured before they run, strokes and filters that grow the
// relief; memory running out on the way (on the window's thread or the
// filter's worker, in undo and redo too) leaves the canvas as it was, and
// nothing the reader refuses is written. Header values no writer makes
// are refused by name by both readers; a canvas far from the origin maps
// to the screen exactly.
#include "foundation/io/Fio.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/file/ArtworkFile.h"
#include "patterneditor/file/tests/ArtworkBytes.h"
#include "tests/common/PeakMemory.h"
#include "tests/common/Wait.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <new>

using namespace canvastest;

namespace {

// The canvas as far as a command may change it.
struct State
{
    std::vector<QRect> rects;
    std::vector<std::vector<uint16_t>> samples;
    QRect canvas;
    int events = 0;
    bool operator==(const State&) const = default;
};

State stateOf(CanvasEdit& c)
{
    State s;
    for (CanvasEdit::EditObj* l : c.layers()) {
        auto* p = static_cast<CanvasEdit::PatternObj*>(l);
        s.rects.push_back(l->rect());
        s.samples.emplace_back(p->samples(), p->samples() + size_t(p->width()) * p->height());
    }
    s.canvas = c.canvasRect();
    s.events = c.undoStack().eventCount();
    return s;
}

// A 200 x 100 relief at 128 samples per inch.
TestCanvas dome()
{
    return TestCanvas(200, 100, [](int x, int y) { return std::hypot(x - 100, y - 50) < 40 ? 9000 : 0; });
}

const QString sideBound = QStringLiteral("the pattern editor's canvas holds at most 24,000,000 samples, 65,536 on a "
                                         "side.");

} // namespace

// Canvas Size, scaling, pattern settings and a pasted picture: past the
// reader's bounds each is refused naming the bound and changes nothing;
// the largest canvas taken saves and reads back.
TEST(CanvasBounds, EveryCommandThatGrowsTheCanvasIsHeldToTheReadersBounds)
{
    TestCanvas s = dome();
    const State before = stateOf(s.canvas);
    QString why;
    // 999 in at 128 samples per inch: 127,872 samples a side.
    EXPECT_FALSE(s.canvas.editSize(999, 999, &why));
    EXPECT_EQ(why, QStringLiteral("The canvas's layers would span 127,872 x 127,872 samples; ") + sideBound);
    // 40 x 40 in: 5,120 x 5,120 (26,214,400 samples), past the area bound
    // though each side is in bounds.
    EXPECT_FALSE(s.canvas.editSize(40, 40, &why));
    EXPECT_EQ(why, QStringLiteral("The canvas's layers would span 5,120 x 5,120 samples; ") + sideBound);
    EXPECT_FALSE(s.canvas.editSize(std::numeric_limits<double>::infinity(), 1, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(s.canvas.scale(900, 1, &why)); // the relief 71,100 samples wide
    EXPECT_TRUE(why.contains(sideBound)) << why.toStdString();
    EXPECT_FALSE(s.canvas.applySettings(300, 300, 0, &why));
    EXPECT_TRUE(why.contains(sideBound)) << why.toStdString();
    EXPECT_FALSE(s.canvas.pasteImage(QImage(70000, 2, QImage::Format_Grayscale8), &why));
    EXPECT_TRUE(why.contains(sideBound)) << why.toStdString();
    // A relief past the pattern limit, though its canvas is in bounds.
    QImage dark(2500, 2500, QImage::Format_Grayscale8);
    dark.fill(Qt::black);
    EXPECT_FALSE(s.canvas.pasteImage(dark, &why));
    EXPECT_EQ(why, Pattern::tooLargeText(2500, 2500, Pattern::MaxEditorSamples));
    EXPECT_TRUE(stateOf(s.canvas) == before);

    // The largest square the bound takes: 4,898 x 4,898 (23,990,404
    // samples, 38.27 in); one sample more a side is 24,000,201.
    EXPECT_FALSE(s.canvas.editSize(4899.0 / 128, 4899.0 / 128, &why));
    ASSERT_TRUE(s.canvas.editSize(4898.0 / 128, 4898.0 / 128, &why)) << why.toStdString();
    EXPECT_EQ(s.canvas.canvasRect().size(), QSize(4898, 4898));
    const QByteArray bytes = artworktest::saved(s.canvas);
    ASSERT_FALSE(bytes.isEmpty());
    CanvasEdit again;
    QString error;
    ASSERT_TRUE(artworktest::load(again, bytes, &error)) << error.toStdString();
    EXPECT_EQ(again.canvasRect().size(), QSize(4898, 4898));
    // The reader, told the same bound, says the same of one sample more.
    EXPECT_EQ(artwork::canvasRefusal(QStringLiteral("The artwork's layers"), {4899, 4899, 4899 * 4899, 0, 0}),
              QStringLiteral("The artwork's layers span 4,899 x 4,899 samples; ") + sideBound);
}

// Memory running out while the canvas grows (as its new composite is
// made, after the layer took its new map): the command says so, and the
// layer, the canvas and the undo steps are what they were.
TEST(CanvasBounds, MemoryRunningOutWhileTheCanvasGrowsChangesNothing)
{
    TestCanvas s = dome();
    s.canvas.editSettings(50); // an undo step before
    const State before = stateOf(s.canvas);
    const std::vector<uint16_t> composite(s.canvas.composite().data->heights.get(),
                                          s.canvas.composite().data->heights.get() + 200 * 100);
    // Memory runs out once: the next composite made is the one put back.
    int failures = 0;
    CanvasEdit::beforeComposite() = [&failures] {
        if (failures-- > 0)
            throw std::bad_alloc();
    };
    QString why;
    failures = 1;
    EXPECT_FALSE(s.canvas.editSize(3, 2, &why));
    EXPECT_EQ(why, QStringLiteral("Not enough memory for the canvas."));
    why.clear();
    failures = 1;
    EXPECT_FALSE(s.canvas.scale(2, 2, &why));
    EXPECT_EQ(why, QStringLiteral("Not enough memory for the canvas."));
    why.clear();
    QImage picture(300, 300, QImage::Format_Grayscale8);
    picture.fill(Qt::black);
    failures = 1;
    EXPECT_FALSE(s.canvas.pasteImage(picture, &why));
    EXPECT_EQ(why, QStringLiteral("Not enough memory for the canvas."));
    CanvasEdit::beforeComposite() = nullptr;
    EXPECT_TRUE(stateOf(s.canvas) == before);
    const Pattern::Data* c = s.canvas.composite().data;
    ASSERT_EQ(QSize(c->w, c->h), QSize(200, 100));
    EXPECT_TRUE(std::equal(composite.begin(), composite.end(), c->heights.get()));
    // The step before is still the one undone next, and the canvas grows
    // once memory is there.
    EXPECT_TRUE(s.canvas.editSize(3, 2, &why));
    EXPECT_EQ(s.canvas.canvasRect().size(), QSize(384, 256));
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_TRUE(stateOf(s.canvas).samples == before.samples);
}

// A canvas whose layers lie 2^30 samples from the origin: the view maps
// relative to where the canvas lies, so every sample is its own place on
// the screen and back, and a pan stays small.
TEST(CanvasBounds, AFarCanvasMapsToTheScreenSampleBySample)
{
    Host host;
    CanvasEdit c(&host);
    c.padding = false;
    const int far = 1073741000;
    c.addStoredPattern(far, far, makePattern(300, 300, [](int x, int) { return 1 + x; }));
    ASSERT_EQ(c.viewOrigin(), QPoint(far, far));
    CanvasViewport v;
    v.width = v.height = 600;
    v.scale = 2.0f;
    v.panX = v.panY = -300;
    v.originX = v.originY = far;
    for (const int i : {0, 1, 2, 149, 150, 299}) {
        const QPoint screen = CanvasEdit::obj2scr(far + i, far + i, v);
        EXPECT_EQ(screen, QPoint(2 * i, 2 * i)) << i;
        EXPECT_EQ(CanvasEdit::scr2obj(screen.x(), screen.y(), v), QPoint(far + i, far + i)) << i;
    }
    // Growing or moving later keeps the place the view maps from.
    c.addStoredPattern(far - 50, far, makePattern(10, 10, [](int, int) { return 5; }));
    EXPECT_EQ(c.viewOrigin(), QPoint(far, far));
}

namespace {

// A pattern file (or an artwork's layer) of a small relief whose header
// says this rise and resolution.
Pattern withHeader(double rise, int resolution)
{
    Pattern p = makePattern(20, 10, [](int x, int) { return 100 + x; });
    p.name = QStringLiteral("odd");
    p.data->depth = 119;
    p.data->rise = float(rise);
    p.data->resolution = resolution;
    return p;
}

QByteArray patternFile(const Pattern& p)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Fio f(&buffer, Fio::Write);
    EXPECT_TRUE(Pattern(p, true).save(&f, nullptr, 7));
    f.close();
    return buffer.data();
}

} // namespace

// Rise and resolution values no writer makes, in a pattern file and in an
// artwork's layer: each refused by name. The pattern reader refuses what
// is no height or no resolution at all; the editor also refuses a relief
// without height and samples coarser than it takes.
TEST(CanvasBounds, ImpossibleHeaderValuesAreRefusedByNameInBothReaders)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double rise;
        int resolution;
        const char* reason;
        bool byThePatternReader;
    } cases[] = {
        {nan, 128, "The pattern's rise, nan, is not a height in inches (0 to 100).", true},
        {inf, 128, "The pattern's rise, inf, is not a height in inches (0 to 100).", true},
        {-1, 128, "The pattern's rise, -1, is not a height in inches (0 to 100).", true},
        {1e30, 128, "The pattern's rise, 1e+30, is not a height in inches (0 to 100).", true},
        {0, 128, "The pattern's rise is 0: its relief has no height.", false},
        {0.25, -1, "The pattern's resolution, -1, is not a number of samples per inch (1 to 65,536).", true},
        {0.25, INT_MAX,
         "The pattern's resolution, 2147483647, is not a number of samples per inch (1 to 65,536).", true},
        {0.25, INT_MIN,
         "The pattern's resolution, -2147483648, is not a number of samples per inch (1 to 65,536).", true},
        {0.25, 1, "The pattern's resolution, 1 samples per inch, is coarser than the 16 the pattern editor takes.",
         false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.rise) + " / " + std::to_string(c.resolution);
        const Pattern odd = withHeader(c.rise, c.resolution);
        // The pattern file, read as the editor reads it.
        const QString path = dir.filePath(QStringLiteral("odd.ptn"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(patternFile(odd));
        out.close();
        Pattern read;
        QString why;
        const bool loaded = read.loadForEditing(path, Pattern::MaxEditorSamples, &why);
        EXPECT_EQ(loaded, !c.byThePatternReader) << what;
        // The reader's reason comes out of the editor's road too.
        EXPECT_EQ(why, c.byThePatternReader ? QLatin1String(c.reason) : QString()) << what;
        {
            Fio f;
            ASSERT_TRUE(f.open(path, Fio::Read));
            EXPECT_EQ(Pattern::load(&f).data == nullptr, c.byThePatternReader) << what;
            if (c.byThePatternReader) {
                EXPECT_EQ(f.errorText(), QLatin1String(c.reason)) << what;
            }
        }
        if (loaded) {
            EXPECT_EQ(artwork::patternFault(read.data, true), QLatin1String(c.reason)) << what;
        }

        // The same pattern as an artwork's layer.
        CanvasEdit canvas;
        QString error;
        EXPECT_FALSE(artworktest::load(canvas, artworktest::layersAt({QPoint(0, 0)}, odd), &error)) << what;
        EXPECT_EQ(error, QLatin1String(c.reason)) << what;
        EXPECT_TRUE(canvas.layers().empty()) << what;
    }
    // The artwork's own record: a depth scale that is no height.
    {
        CanvasEdit art;
        art.addPattern(0, 0, withHeader(0.25, 128));
        art.depthScale = float(nan);
        CanvasEdit canvas;
        QString error;
        EXPECT_FALSE(artworktest::load(canvas, artworktest::saved(art), &error));
        EXPECT_EQ(error, QStringLiteral("The artwork's depth scale, nan, is not a height in inches (0 to 100)."));
    }
    // A last layer whose rise and depth make the depth scale 16384 x 0.25 /
    // 1 = 4096 in: refused, not taken and then written where it is refused.
    {
        Pattern steep = withHeader(0.25, 128);
        steep.data->depth = 1;
        CanvasEdit canvas;
        QString error;
        EXPECT_FALSE(artworktest::load(canvas, artworktest::layersAt({QPoint(0, 0)}, steep), &error));
        EXPECT_EQ(error, QStringLiteral("The artwork's depth scale, 4096 (the last layer's rise 0.25 at its depth 1), "
                                        "is not a height in inches (0 to 100)."));
    }
    // What the writers write opens.
    const Pattern sane = withHeader(0.25, 128);
    CanvasEdit canvas;
    QString error;
    EXPECT_TRUE(artworktest::load(canvas, artworktest::layersAt({QPoint(0, 0)}, sane), &error)) << error.toStdString();
    EXPECT_TRUE(artwork::patternFault(sane.data, true).isEmpty());
}

namespace {

// A relief covering all of a w x h map, its heights varying gently.
Pattern fullRelief(int w, int h)
{
    return makePattern(w, h, [](int x, int y) { return 2000 + (x * 7 + y * 13) % 9000; });
}

// What a turn as the Rotate commands make it came to: whether it began
// (and if not, why), and what the canvas told once it ended.
struct Turned
{
    bool began = false;
    QString why;
    QStringList failed;
};

Turned turn(CanvasEdit& c, float degrees)
{
    Turned t;
    QObject told;
    QObject::connect(&c, &CanvasEdit::editFailed, &told, [&t](const QString& why) { t.failed << why; });
    c.beginFilter(Filter::Rotate);
    t.began = c.applyFilter(Filter::Rotate, degrees, true, &t.why);
    if (!t.began)
        c.endFilter(false);
    EXPECT_TRUE(testutil::waitFor([&c] { return !c.filterRunning() && !c.editOpen(); }));
    return t;
}

// The canvas's file, read again, holds the canvas sample for sample.
void expectReopens(const CanvasEdit& c)
{
    EXPECT_TRUE(c.fileRefusal().isEmpty()) << c.fileRefusal().toStdString();
    CanvasEdit again;
    QString error;
    ASSERT_TRUE(artworktest::load(again, artworktest::saved(c), &error)) << error.toStdString();
    ASSERT_EQ(again.layers().size(), c.layers().size());
    EXPECT_TRUE(stateOf(again).samples == stateOf(const_cast<CanvasEdit&>(c)).samples);
    EXPECT_TRUE(stateOf(again).rects == stateOf(const_cast<CanvasEdit&>(c)).rects);
}

} // namespace

// Turns whose layers would be past the artwork reader's bounds, measured
// before anything is turned: each refused naming the bound, the canvas and
// its undo steps as they were. Before, a 2000 x 2000 relief turned 45
// degrees was kept and saved as a file the editor refused (7,997,584
// samples), and a long layer's turn made a work map hundreds of times the
// layer and ended the program.
TEST(CanvasBounds, ATurnPastTheBoundsIsRefusedByNameBeforeItBegins)
{
    const struct
    {
        const char* what;
        QSize relief;
        bool padded;
        QPoint at;
        float degrees;
        QString why;
    } cases[] = {
        {"2000 square at 45", {2000, 2000}, true, {0, 0}, 45,
         Pattern::tooLargeText(2829, 2829, Pattern::MaxEditorSamples)},
        {"60000 x 100 at 90", {60000, 100}, false, {0, 0}, -90,
         QStringLiteral("The canvas's layers would span 500 x 60,400 samples; ") + sideBound},
        {"20000 x 100 at 45", {20000, 100}, false, {0, 0}, 45,
         QStringLiteral("The canvas's layers would span 14,613 x 14,613 samples; ") + sideBound},
        // Turned about its own middle (2^30 + 9,900, 2^30 - 50), the relief
        // spans 100 x 20,000 from (2^30 + 9,850, 2^30 - 10,050), its margin
        // of 200 around it.
        {"20000 x 100 near the far edge at 90", {20000, 100}, false,
         {int(artwork::MaxPosition) - 100, int(artwork::MaxPosition) - 100}, 90,
         QStringLiteral("The canvas's layers would lie at (1073751474, 1073731574), beyond the pattern editor's "
                        "canvas.")},
    };
    for (const auto& c : cases) {
        Host host;
        CanvasEdit canvas(&host);
        if (c.padded)
            canvas.addOpenedPattern(fullRelief(c.relief.width(), c.relief.height()));
        else
            canvas.addStoredPattern(c.at.x(), c.at.y(), fullRelief(c.relief.width(), c.relief.height()));
        canvas.editSettings(100); // an undo step before
        const State before = stateOf(canvas);
        testutil::MemoryGrowth memory;
        const Turned t = turn(canvas, c.degrees);
        EXPECT_FALSE(t.began) << c.what;
        EXPECT_EQ(t.why.toStdString(), c.why.toStdString()) << c.what;
        EXPECT_TRUE(stateOf(canvas) == before) << c.what;
        EXPECT_EQ(canvas.undoStack().lastCheckPoint(), QStringLiteral("Change Bit Depth ")) << c.what;
        // Measured, not made: far less than the turned canvas.
        if (memory.kb() >= 0) {
            EXPECT_LT(memory.kb(), 64 * 1024) << c.what;
        }
    }
}

// Turns the bounds take, of long and thin layers: only the turned relief is
// made, a few times the layer's size at most instead of the square of its
// diagonal (800 MB for the 20,000 x 100 layer, 2.8 GB for the thinnest
// canvas Canvas Size takes), and the turned canvas saves to a file that
// reads back sample for sample.
TEST(CanvasBounds, ATurnMakesOnlyTheTurnedRelief)
{
    {
        Host host;
        CanvasEdit canvas(&host);
        canvas.addStoredPattern(0, 0, fullRelief(20000, 100));
        testutil::MemoryGrowth memory;
        const Turned t = turn(canvas, 90);
        ASSERT_TRUE(t.began) << t.why.toStdString();
        EXPECT_TRUE(t.failed.isEmpty()) << t.failed.join('\n').toStdString();
        if (memory.kb() >= 0) {
            EXPECT_LT(memory.kb(), 160 * 1024);
        }
        // Every sample turned (before, the float sums lost the last row).
        EXPECT_EQ(canvas.canvasRect().size(), QSize(500, 20400));
        expectReopens(canvas);
        ASSERT_TRUE(canvas.editUndo());
        EXPECT_EQ(canvas.canvasRect().size(), QSize(20000, 100));
    }
    {
        // 293.4 x 4.992 in at 128 samples per inch around a small relief.
        Host host;
        CanvasEdit canvas(&host);
        canvas.addOpenedPattern(fullRelief(200, 100));
        QString why;
        ASSERT_TRUE(canvas.editSize(37555.0 / 128, 639.0 / 128, &why)) << why.toStdString();
        ASSERT_EQ(canvas.canvasRect().size(), QSize(37555, 639));
        testutil::MemoryGrowth memory;
        const Turned t = turn(canvas, 45);
        ASSERT_TRUE(t.began) << t.why.toStdString();
        if (memory.kb() >= 0) {
            EXPECT_LT(memory.kb(), 400 * 1024);
        }
        EXPECT_LT(canvas.canvasRect().width(), 1000);
        expectReopens(canvas);
    }
}

// Memory running out in a filter run: on the worker (a turn, a blur), and
// on the window's thread as the canvas takes a turned layer. The run ends
// with the samples and the undo steps as they were, and says so; undo and
// redo that run out of memory stay where they were. Before, the worker's
// std::bad_alloc ended the program.
TEST(CanvasBounds, MemoryRunningOutInAFilterRunPutsTheSamplesBack)
{
    Host host;
    CanvasEdit canvas(&host);
    canvas.addOpenedPattern(fullRelief(300, 200));
    canvas.editSettings(100);
    const State before = stateOf(canvas);
    const QString noMemory = QStringLiteral("Not enough memory for the canvas.");

    Filter::beforeRun() = [] { throw std::bad_alloc(); };
    Turned t = turn(canvas, 45);
    EXPECT_TRUE(t.began);
    EXPECT_EQ(t.failed, QStringList{noMemory});
    EXPECT_TRUE(stateOf(canvas) == before);
    {
        QStringList failed;
        QObject told;
        QObject::connect(&canvas, &CanvasEdit::editFailed, &told, [&failed](const QString& w) { failed << w; });
        canvas.beginFilter(Filter::Blur);
        ASSERT_TRUE(canvas.applyFilter(Filter::Blur, 3, true));
        EXPECT_TRUE(testutil::waitFor([&] { return !canvas.filterRunning() && !canvas.editOpen(); }));
        EXPECT_EQ(failed, QStringList{noMemory});
        EXPECT_TRUE(stateOf(canvas) == before);
    }
    Filter::beforeRun() = nullptr;

    // The turned layer's canvas is a new size: its composite is where
    // memory runs out, on the window's thread.
    int failures = 1;
    CanvasEdit::beforeComposite() = [&failures] {
        if (failures-- > 0)
            throw std::bad_alloc();
    };
    t = turn(canvas, 45);
    EXPECT_EQ(t.failed, QStringList{noMemory});
    EXPECT_TRUE(stateOf(canvas) == before);
    CanvasEdit::beforeComposite() = nullptr;

    // Turned once memory is there; undo and redo running out stay put.
    t = turn(canvas, 45);
    ASSERT_TRUE(t.began && t.failed.isEmpty());
    const State turned = stateOf(canvas);
    ASSERT_FALSE(turned == before);
    QStringList failed;
    QObject told;
    QObject::connect(&canvas, &CanvasEdit::editFailed, &told, [&failed](const QString& w) { failed << w; });
    failures = 1;
    CanvasEdit::beforeComposite() = [&failures] {
        if (failures-- > 0)
            throw std::bad_alloc();
    };
    EXPECT_FALSE(canvas.editUndo());
    EXPECT_TRUE(stateOf(canvas) == turned);
    ASSERT_TRUE(canvas.editUndo());
    EXPECT_TRUE(stateOf(canvas).samples == before.samples);
    failures = 1;
    EXPECT_FALSE(canvas.editRedo());
    EXPECT_TRUE(stateOf(canvas).samples == before.samples);
    CanvasEdit::beforeComposite() = nullptr;
    EXPECT_EQ(failed, QStringList({noMemory, noMemory}));
    ASSERT_TRUE(canvas.editRedo());
    EXPECT_TRUE(stateOf(canvas).samples == turned.samples);
    expectReopens(canvas);
}

// Edits that do not change the layers' sizes but grow the relief: a paint
// click in the margin of a relief at the pattern limit, and a blur of it.
// Each is put back as it ends, naming the limit; what the file holds was
// never past it. Before, either was saved as a file the editor refused.
TEST(CanvasBounds, AStrokeOrFilterGrowingTheReliefPastTheLimitIsPutBack)
{
    // 2449 x 2449 = 5,997,601 samples, in a layer with a margin of 200.
    Host host;
    CanvasEdit canvas(&host);
    canvas.addOpenedPattern(fullRelief(2449, 2449));
    const State before = stateOf(canvas);
    QStringList failed;
    QObject told;
    QObject::connect(&canvas, &CanvasEdit::editFailed, &told, [&failed](const QString& w) { failed << w; });

    host.options.tool = EditorTool::Paint;
    host.options.brushSize = 12;
    CanvasViewport v;
    v.width = v.height = 8000;
    v.panX = v.panY = -4000;
    canvas.setViewport(v);
    const int mode = canvas.mousePress({QPoint(20, 20), Qt::LeftButton, {}});
    canvas.mouseRelease({QPoint(20, 20), Qt::LeftButton, {}}, mode);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("The pattern has "))) << failed[0].toStdString();
    EXPECT_TRUE(stateOf(canvas) == before);

    canvas.beginFilter(Filter::Blur);
    ASSERT_TRUE(canvas.applyFilter(Filter::Blur, 5, true));
    EXPECT_TRUE(testutil::waitFor([&] { return !canvas.filterRunning() && !canvas.editOpen(); }));
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[1], Pattern::tooLargeText(2459, 2459, Pattern::MaxEditorSamples));
    EXPECT_TRUE(stateOf(canvas) == before);
    expectReopens(canvas);
}

// What the editor would refuse to open is never written: an artwork whose
// depth scale is past what the reader takes, a depth typed that would make
// it so, and the pattern file of a relief whose padded canvas is past the
// bound.
TEST(CanvasBounds, WhatTheReaderRefusesIsNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.mpw"));
    // A shallow relief, stored as an artwork holds it (not stretched).
    CanvasEdit canvas;
    canvas.addStoredPattern(0, 0, makePattern(200, 100, [](int x, int) { return x < 100 ? 100 : 0; }));
    QString why;
    // A depth of 2 in for a largest height of 100 of 16384: a depth scale
    // of 327.68 in.
    EXPECT_FALSE(canvas.setReliefDepth(2.0, &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("The canvas's depth scale would be 327.68 in"))) << why.toStdString();
    EXPECT_TRUE(canvas.setReliefDepth(0.5, &why));
    canvas.depthScale = 500;
    QString error;
    EXPECT_FALSE(canvas.save(path, &error));
    EXPECT_EQ(error, path + QStringLiteral(": The canvas's depth scale, 500, is not a height in inches (0 to 100)."));
    EXPECT_FALSE(QFile::exists(path));

    // A relief of 60,000 x 100 (the pattern limit), padded as the editor
    // opens a pattern file: 60,399 x 499.
    EXPECT_EQ(CanvasEdit::openRefusal(fullRelief(60000, 100), false).toStdString(),
              (QStringLiteral("The canvas's layers would span 60,399 x 499 samples; ") + sideBound).toStdString());
    EXPECT_TRUE(CanvasEdit::openRefusal(fullRelief(2000, 2000), false).isEmpty());
}

// A levelling that leaves the relief so shallow that the canvas's depth
// scale would pass what the artwork file takes (a relief of heights 1 to
// 10 levelled with the top clipped: the largest height 11 stands for the
// relief's depth, the full height for some 372 in) ends as cancelled,
// saying why; the canvas is as it was and saves. Before, it was kept and
// saved as a file the reader refused ("The artwork's depth scale, 7293.82,
// is not a height in inches").
TEST(CanvasBounds, ALevellingPastTheDepthScaleTheFileTakesEndsAsCancelled)
{
    Host host;
    CanvasEdit canvas(&host);
    canvas.addStoredPattern(0, 0, makePattern(60, 40, [](int x, int y) { return x < 50 ? 1 + (x + y) % 10 : 0; }));
    const State before = stateOf(canvas);
    const float scale = canvas.depthScale;
    QStringList failed;
    QObject told;
    QObject::connect(&canvas, &CanvasEdit::editFailed, &told, [&failed](const QString& w) { failed << w; });
    canvas.doLeveling(QPoint(20, 20));
    ASSERT_TRUE(canvas.levelingActive());
    const int z = canvas.compositeAt(QPoint(20, 20));
    CanvasEdit::Leveling v;
    v.plane = Plane3d(Point3d<double>(0, 0, z), Point3d<double>(10, 0, z), Point3d<double>(0, 10, z));
    v.topClipping = true;
    canvas.applyLeveling(v, true);
    EXPECT_FALSE(canvas.levelingActive());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("The canvas's depth scale would be ")))
        << failed[0].toStdString();
    EXPECT_TRUE(failed[0].endsWith(QStringLiteral(" in, past what the artwork file takes (0 to 100 in).")));
    EXPECT_TRUE(stateOf(canvas) == before);
    EXPECT_EQ(canvas.depthScale, scale);
    expectReopens(canvas);
}

// A relief of zeros only has nothing to save as a pattern (a pattern file,
// a picture, a library pattern): the finished pattern of such a canvas is
// the whole untrimmed canvas, and its size is not what is wrong with it.
// A relief of one sample is saved.
TEST(CanvasBounds, ACanvasWithoutReliefHasNothingToSaveAsAPattern)
{
    Host host;
    CanvasEdit canvas(&host);
    Pattern zeros = makePattern(300, 200, [](int, int) { return 0; });
    zeros.data->resolution = 128;
    canvas.addStoredPattern(0, 0, zeros);
    EXPECT_EQ(CanvasEdit::savedPatternRefusal(canvas.getPattern(true)),
              QStringLiteral("The pattern has no relief: every sample is 0, so there is nothing to save."));
    EXPECT_EQ(CanvasEdit::savedPatternRefusal(Pattern()),
              QStringLiteral("The pattern has no relief: every sample is 0, so there is nothing to save."));
    Pattern one = makePattern(1, 1, [](int, int) { return 500; });
    one.data->resolution = 128;
    canvas.addStoredPattern(10, 10, one);
    EXPECT_EQ(CanvasEdit::savedPatternRefusal(canvas.getPattern(true)).toStdString(), "");
}
