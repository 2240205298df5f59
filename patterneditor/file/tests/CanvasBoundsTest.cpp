// Every command that grows a canvas is held to the bounds the artwork
// reader applies, so that what the editor makes it can open again; memory
// running out on the way leaves the canvas as it was. Header values no
// writer makes are refused by name by both readers; a canvas far from the
// origin maps to the screen exactly.
#include "foundation/io/Fio.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/file/ArtworkFile.h"
#include "patterneditor/file/tests/ArtworkBytes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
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
    EXPECT_FALSE(s.canvas.scale(400, 1, &why)); // 80,000 samples wide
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
        QString tooLarge;
        const bool loaded = read.loadForEditing(path, Pattern::MaxEditorSamples, &tooLarge);
        EXPECT_EQ(loaded, !c.byThePatternReader) << what;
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
