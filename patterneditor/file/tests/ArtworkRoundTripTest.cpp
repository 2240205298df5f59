// The artwork file keeps an edit exactly: after every editor command of a
// random sequence, the canvas saved and read back has the same layers,
// heights, depth scale and relief depth, and saves again to the same bytes.
// The commands are those the window runs (strokes of every brush tool,
// fill, wand and rectangle selections with delete and crop, the depth
// curve, size and depth changes, canvas size, filters on the worker,
// levelling, a pasted layer, trimming, undo and redo), on a canvas made as
// the window makes one (normalised and padded layer, the pattern's depth
// scale).
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "tests/common/Wait.h"
#include "patterneditor/file/tests/ArtworkBytes.h"
#include "tests/common/Fixture.h"

#include <QCoreApplication>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace canvastest;

namespace {

bool waitForFilter(CanvasEdit& canvas)
{
    return testutil::waitFor([&] { return !canvas.filterRunning(); });
}

// The pattern the window would open: a dome of 70 x 50 samples whose
// heights stop at 12000 of a 12000 depth, 0.3 in deep.
Pattern dome()
{
    Pattern p = makePattern(70, 50, [](int x, int y) {
        const double d = std::hypot(x - 35.0, y - 25.0);
        return d < 22 ? int(12000 - d * 400) : 0;
    });
    p.name = QStringLiteral("dome");
    p.data->depth = 12000;
    p.data->rise = 0.3f;
    p.data->resolution = 128;
    return p;
}

struct Walk
{
    Host host;
    CanvasEdit canvas{&host};
    std::mt19937 rng;
    QStringList done;

    explicit Walk(unsigned seed) : rng(seed)
    {
        CanvasViewport v;
        v.width = v.height = 8000;
        v.panX = v.panY = -4000;
        canvas.setViewport(v);
        const Pattern p = dome();
        // As the window's new tab: the name and the depth scale (what 16384
        // stands for) from the pattern, then the layer.
        canvas.name = p.name;
        canvas.resolution = p.data->resolution;
        canvas.depthScale = p.data->rise * 16384 / p.data->depth;
        canvas.addPattern(0, 0, p);
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // A point over the relief or its margin (widget pixels are samples).
    QPoint near() { return QPoint(pick(170, 300), pick(170, 280)); }

    void stroke(int tool)
    {
        host.options.tool = tool;
        host.options.brush = tool == EditorTool::Carve ? pick(7, 10) : pick(0, 6);
        host.options.brushSize = pick(2, 40);
        host.options.toolHeight = pick(0, 16384);
        host.options.pressure = pick(1, 100);
        Mouse m(canvas);
        m.press(near());
        for (int i = pick(0, 3); i > 0; --i)
            m.move(near());
        m.release();
        done << QStringLiteral("stroke %1").arg(tool);
    }

    struct Mouse
    {
        explicit Mouse(CanvasEdit& canvas) : c(canvas) {}
        CanvasEdit& c;
        QPoint at;
        int mode = 0;
        void press(QPoint p) { mode = c.mousePress({at = p, Qt::LeftButton, {}}); }
        void move(QPoint p) { c.mouseMove({at = p, Qt::LeftButton, {}}, mode); }
        void release() { c.mouseRelease({at, Qt::LeftButton, {}}, mode); }
    };

    void click(int tool, QPoint p)
    {
        host.options.tool = tool;
        Mouse m(canvas);
        m.press(p);
        m.release();
    }

    void fill()
    {
        host.options.contiguous = pick(0, 1);
        host.options.foregroundOnly = pick(0, 1);
        host.options.tolerance = pick(1, 6000);
        host.options.toolHeight = pick(0, 16384);
        click(EditorTool::Fill, near());
        done << QStringLiteral("fill");
    }

    void cut(bool wand)
    {
        host.options.selectType = 0;
        if (wand) {
            host.options.tolerance = pick(100, 4000);
            click(EditorTool::Wand, near());
        } else {
            host.options.tool = EditorTool::RectSelect;
            Mouse m(canvas);
            m.press(near());
            m.move(near() + QPoint(30, 30));
            m.release();
        }
        pick(0, 1) ? canvas.editDelete() : canvas.editCrop();
        canvas.editSelectNone();
        done << (wand ? QStringLiteral("wand cut") : QStringLiteral("rectangle cut"));
    }

    void filter()
    {
        const int effects[] = {Filter::Invert, Filter::Blur, Filter::RaiseLower, Filter::Rotate,
                               Filter::FlipHorizontally, Filter::Smooth, Filter::Quantize};
        const int effect = effects[pick(0, 6)];
        const float value = effect == Filter::Rotate       ? float(pick(-180, 180))
                            : effect == Filter::RaiseLower ? float(pick(-3000, 3000))
                            : effect == Filter::Quantize   ? float(pick(1, 128))
                                                           : float(pick(1, 10));
        ASSERT_TRUE(canvas.beginFilter(effect));
        ASSERT_TRUE(canvas.applyFilter(effect, value, true));
        ASSERT_TRUE(waitForFilter(canvas));
        done << QStringLiteral("filter %1 %2").arg(effect).arg(value);
    }

    void level()
    {
        click(EditorTool::LevelTweak, QPoint(pick(200, 260), pick(200, 240)));
        if (!canvas.levelingActive())
            return;
        CanvasEdit::Leveling values;
        values.plane = Plane3d(Point3d<double>(0, 0, 3000), Point3d<double>(400, 0, 3000 + pick(-4000, 4000)),
                               Point3d<double>(0, 400, 3000 + pick(-4000, 4000)));
        values.offset = pick(-10, 10);
        values.topClipping = pick(0, 1);
        values.bottomClipping = pick(0, 1);
        values.cancelled = pick(0, 4) == 0;
        canvas.applyLeveling(values, false);
        canvas.applyLeveling(values, true);
        done << QStringLiteral("level");
    }

    void paste()
    {
        QImage image(pick(5, 30), pick(5, 30), QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 9 + y * 5) % 256, 0, 0));
        canvas.pasteImage(image);
        done << QStringLiteral("paste");
    }

    // One command chosen at random.
    void step()
    {
        const int tools[] = {EditorTool::Paint, EditorTool::Eraser, EditorTool::Blur, EditorTool::Carve,
                             EditorTool::MagicPaint};
        switch (pick(0, 14)) {
        case 0: case 1: stroke(tools[pick(0, 4)]); break;
        case 2: fill(); break;
        case 3: cut(true); break;
        case 4: cut(false); break;
        case 5:
            canvas.applySettings(1, 1, pick(10, 99));
            done << QStringLiteral("depth curve");
            break;
        case 6:
            canvas.applySettings(pick(60, 140) / 100.0, pick(60, 140) / 100.0, 0);
            done << QStringLiteral("size");
            break;
        case 7: {
            // The Adjust Size bar's depth: the relief given a new depth.
            canvas.setReliefDepth(pick(5, 212) / 100.0);
            done << QStringLiteral("depth");
            break;
        }
        case 8: {
            CanvasEdit::SizeInches s;
            if (canvas.sizeInches(s))
                canvas.editSize(s.canvasWidth + pick(0, 50) / 100.0, s.canvasHeight + pick(0, 50) / 100.0);
            done << QStringLiteral("canvas size");
            break;
        }
        case 9: filter(); break;
        case 10: level(); break;
        case 11: canvas.editUndo(); done << QStringLiteral("undo"); break;
        case 12: canvas.editRedo(); done << QStringLiteral("redo"); break;
        case 13: paste(); break;
        case 14: canvas.retrim(); done << QStringLiteral("trim"); break;
        }
    }
};

std::vector<uint16_t> heightsOf(CanvasEdit& c)
{
    const Pattern p = c.render(false);
    if (!p.data || !p.data->heights)
        return {};
    return std::vector<uint16_t>(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

} // namespace

TEST(ArtworkRoundTrip, EveryCommandSavesAndReadsBackExactly)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Walk walk(seed);
        for (int n = 0; n < 14; ++n) {
            walk.step();
            if (HasFatalFailure())
                return;
            const QString trail = QStringLiteral("seed %1: ").arg(seed) + walk.done.join(QStringLiteral(", "));
            const QByteArray first = artworktest::saved(walk.canvas);
            ASSERT_FALSE(first.isEmpty()) << trail.toStdString();
            Host host;
            CanvasEdit again(&host);
            QString error;
            ASSERT_TRUE(artworktest::load(again, first, &error)) << trail.toStdString() << ": " << error.toStdString();
            ASSERT_EQ(again.canvasRect(), walk.canvas.canvasRect()) << trail.toStdString();
            ASSERT_EQ(again.layers().size(), walk.canvas.layers().size()) << trail.toStdString();
            ASSERT_EQ(again.depthScale, walk.canvas.depthScale) << trail.toStdString();
            ASSERT_TRUE(heightsOf(again) == heightsOf(walk.canvas)) << trail.toStdString();
            ASSERT_EQ(again.render(false).data->rise, walk.canvas.render(false).data->rise) << trail.toStdString();
            ASSERT_TRUE(fixture::sameBytes(first, artworktest::saved(again))) << trail.toStdString();
        }
    }
}

// The shipped kind of artwork made deeper by the depth curve, saved and
// read three times: the depth stays what the curve made it. Before, each
// reading stretched the depth scale by 16384 over the layer's new largest
// height (0.25 in became 0.338, then 0.457).
TEST(ArtworkRoundTrip, TheDepthCurveDoesNotGrowOnEachReading)
{
    Walk walk(0);
    ASSERT_TRUE(walk.canvas.applySettings(1, 1, 74));
    const float depth = walk.canvas.render(false).data->rise;
    // 74 % of the 0.3 in relief the pattern had, by the rule of the curve:
    // the heights span 74 % of the full range at the same depth scale.
    EXPECT_NEAR(depth, 0.3 * 16384 / 12000 * 0.74, 0.002);
    QByteArray bytes = artworktest::saved(walk.canvas);
    for (int i = 0; i < 3; ++i) {
        Host host;
        CanvasEdit again(&host);
        QString error;
        ASSERT_TRUE(artworktest::load(again, bytes, &error)) << error.toStdString();
        EXPECT_EQ(again.render(false).data->rise, depth) << i;
        bytes = artworktest::saved(again);
    }
}

// A layer written by another program may say its depth in its own terms:
// 200 height units standing for 0.25 in. Read, it keeps that depth, and
// saved and read again it still has it.
TEST(ArtworkRoundTrip, ALayerOfSmallHeightsKeepsItsDepth)
{
    Host host;
    CanvasEdit source(&host);
    source.padding = false;
    source.addStoredPattern(0, 0, makePattern(20, 10, [](int x, int) { return 10 * x; }));
    Pattern::Data* d = source.firstPattern()->pattern().data;
    // What another writer puts down: the largest height as the depth.
    d->depth = 190;
    d->rise = 0.25f;
    d->resolution = 100;
    QByteArray bytes = artworktest::saved(source);
    for (int i = 0; i < 3; ++i) {
        CanvasEdit again(&host);
        QString error;
        ASSERT_TRUE(artworktest::load(again, bytes, &error)) << error.toStdString();
        // 16384 stands for 0.25 * 16384 / 190 in; the highest sample, 190,
        // for 0.25 in.
        EXPECT_FLOAT_EQ(again.depthScale, 0.25f * 16384 / 190) << i;
        EXPECT_FLOAT_EQ(again.render(false).data->rise, 0.25f) << i;
        bytes = artworktest::saved(again);
    }
}
