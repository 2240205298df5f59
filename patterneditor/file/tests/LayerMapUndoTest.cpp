// Every edit that changes a layer's map and its place (scaling, pattern
// settings of a new size, turns, flips, crop and delete, a pasted layer,
// levelling, Canvas Size, trimming, settings of a pattern of another size)
// on an artwork of three layers, each undone and redone three times: after
// each step every layer's samples and place are what they were, each
// layer's place is its map's size whenever the canvas redraws (an undo
// that put back the place before the map read past the map), the
// composite is the layers drawn, and the file saved then reads back the
// same. A thread the system refuses to start ends a filter, a turn or a
// levelling with everything as it was.
#include "foundation/threads/ThreadStart.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/file/tests/ArtworkBytes.h"
#include "tests/common/Wait.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using namespace canvastest;

namespace {

struct State
{
    std::vector<LayerState> layers;
    float depthScale = 0;
    bool operator==(const State&) const = default;
};

State stateOf(const CanvasEdit& c)
{
    return {layerStates(c), c.depthScale};
}

// The artwork of the window's tests: 1500 x 1000 at the origin, 800 x 800
// at (1600, -200), 900 x 300 at (-1000, 100), as an artwork file holds
// them, at 128 samples per inch.
struct ThreeLayers
{
    Host host;
    CanvasEdit canvas{&host};
    // Redraws that found a layer whose place is not its map's size.
    AgreementWatch watch{canvas};

    ThreeLayers()
    {
        canvas.resolution = 128;
        CanvasViewport v;
        v.width = v.height = 8000;
        v.panX = v.panY = -4000;
        canvas.setViewport(v);
        auto relief = [](int w, int h, int k) {
            Pattern p = makePattern(w, h, [w, h, k](int x, int y) {
                const double d = std::hypot(x - w / 2.0, y - h / 2.0) / (std::min(w, h) / 2.0);
                return d < 0.9 ? 1000 + (x * 7 + y * 13 + k) % 12000 : 0;
            });
            p.data->resolution = 128;
            return p;
        };
        canvas.addStoredPattern(0, 0, relief(1500, 1000, 0));
        canvas.addStoredPattern(1600, -200, relief(800, 800, 1));
        canvas.addStoredPattern(-1000, 100, relief(900, 300, 2));
    }

    void filter(int effect, float value)
    {
        canvas.beginFilter(effect);
        QString why;
        if (!canvas.applyFilter(effect, value, true, &why)) {
            canvas.endFilter(false);
            ADD_FAILURE() << why.toStdString();
        }
        EXPECT_TRUE(testutil::waitFor([this] { return !canvas.filterRunning() && !canvas.editOpen(); }));
    }
};

// The canvas's file, read again, holds the canvas's layers sample for
// sample.
void expectReopens(const CanvasEdit& c, const char* what)
{
    EXPECT_TRUE(c.fileRefusal().isEmpty()) << what << ": " << c.fileRefusal().toStdString();
    CanvasEdit again;
    QString error;
    ASSERT_TRUE(artworktest::load(again, artworktest::saved(c), &error)) << what << ": " << error.toStdString();
    EXPECT_TRUE(stateOf(again).layers == stateOf(c).layers) << what;
}

} // namespace

TEST(LayerMapUndo, EveryEditOfMapAndPlaceIsUndoneAndRedoneWholeOnThreeLayers)
{
    const struct
    {
        const char* what;
        std::function<void(ThreeLayers&)> edit;
    } edits[] = {
        {"scale to half", [](ThreeLayers& t) { ASSERT_TRUE(t.canvas.scale(0.5, 0.5)); }},
        {"scale wider and lower", [](ThreeLayers& t) { ASSERT_TRUE(t.canvas.scale(1.2, 0.7)); }},
        {"pattern settings of a new size",
         [](ThreeLayers& t) { ASSERT_TRUE(t.canvas.applySettings(0.75, 1.25, 60)); }},
        {"rotate 90 CW", [](ThreeLayers& t) { t.filter(Filter::Rotate, -90); }},
        {"rotate 90 CCW", [](ThreeLayers& t) { t.filter(Filter::Rotate, 90); }},
        {"rotate 180", [](ThreeLayers& t) { t.filter(Filter::Rotate, 180); }},
        {"turn by 30 degrees", [](ThreeLayers& t) { t.filter(Filter::Rotate, 30); }},
        {"flip horizontally", [](ThreeLayers& t) { t.filter(Filter::FlipHorizontally, 1); }},
        {"crop",
         [](ThreeLayers& t) {
             t.canvas.addSelectArea(QRect(200, 100, 1700, 500), SelectArea::Add);
             t.canvas.editCrop();
             t.canvas.editSelectNone();
         }},
        {"delete",
         [](ThreeLayers& t) {
             t.canvas.addSelectArea(QRect(-800, 0, 1200, 600), SelectArea::Add);
             t.canvas.editDelete();
             t.canvas.editSelectNone();
         }},
        {"paste",
         [](ThreeLayers& t) {
             QImage picture(300, 200, QImage::Format_Grayscale8);
             picture.fill(90);
             QString why;
             ASSERT_TRUE(t.canvas.pasteImage(picture, &why)) << why.toStdString();
         }},
        {"levelling",
         [](ThreeLayers& t) {
             t.canvas.doLeveling(QPoint(1750, 600));
             ASSERT_TRUE(t.canvas.levelingActive());
             CanvasEdit::Leveling v;
             v.plane = Plane3d(Point3d<double>(0, 0, 4000), Point3d<double>(1000, 0, 5000),
                               Point3d<double>(0, 1000, 3000));
             t.canvas.applyLeveling(v, true);
         }},
        {"canvas size",
         [](ThreeLayers& t) {
             // 3 x 2 in more: 384 x 256 samples, the old canvas in the
             // middle of the new, every layer's samples where they lay.
             const QRect was = t.canvas.canvasRect();
             const std::vector<uint16_t> drawn = drawnLayers(t.canvas);
             const std::vector<LayerState> layers = stateOf(t.canvas).layers;
             CanvasEdit::SizeInches s;
             ASSERT_TRUE(t.canvas.sizeInches(s));
             QString why;
             ASSERT_TRUE(t.canvas.editSize(s.canvasWidth + 3, s.canvasHeight + 2, &why)) << why.toStdString();
             EXPECT_EQ(t.canvas.canvasRect(), was.adjusted(-192, -128, 192, 128));
             const std::vector<LayerState> now = stateOf(t.canvas).layers;
             EXPECT_TRUE(now[1] == layers[1] && now[2] == layers[2]);
             const Pattern::Data* c = t.canvas.composite().data;
             int moved = 0;
             for (int y = 0; y < was.height(); ++y)
                 for (int x = 0; x < was.width(); ++x)
                     moved += c->heights[size_t(y + 128) * c->w + x + 192] != drawn[size_t(y) * was.width() + x];
             EXPECT_EQ(moved, 0);
         }},
        {"trim", [](ThreeLayers& t) { t.canvas.retrim(); }},
        {"settings of a pattern of another size",
         [](ThreeLayers& t) {
             Pattern p = makePattern(700, 450, [](int x, int y) { return 500 + x + y; });
             p.name = t.canvas.firstPattern()->pattern().name;
             p.data->resolution = 128;
             p.data->depth = 16384;
             p.data->rise = 0.5f;
             t.canvas.updatePattern(p);
         }},
    };
    for (const auto& e : edits) {
        ThreeLayers t;
        const State before = stateOf(t.canvas);
        e.edit(t);
        const State after = stateOf(t.canvas);
        ASSERT_FALSE(after == before) << e.what;
        EXPECT_TRUE(compositeIsTheLayers(t.canvas)) << e.what;
        for (int round = 0; round < 3; ++round) {
            // Settings of another size are two steps: the size, the depth.
            const int steps = std::string(e.what) == "settings of a pattern of another size" ? 2 : 1;
            for (int i = 0; i < steps; ++i)
                ASSERT_TRUE(t.canvas.editUndo()) << e.what << " " << round;
            EXPECT_TRUE(stateOf(t.canvas) == before) << e.what << " undone " << round;
            EXPECT_TRUE(compositeIsTheLayers(t.canvas)) << e.what << " undone " << round;
            for (int i = 0; i < steps; ++i)
                ASSERT_TRUE(t.canvas.editRedo()) << e.what << " " << round;
            EXPECT_TRUE(stateOf(t.canvas) == after) << e.what << " redone " << round;
            EXPECT_TRUE(compositeIsTheLayers(t.canvas)) << e.what << " redone " << round;
        }
        EXPECT_EQ(t.watch.disagreements, 0) << e.what;
        expectReopens(t.canvas, e.what);
    }
}

// A turn, a paste and two undos leave the canvas as it was before the
// turn, and its file saves; redo brings back both. Before, the pasted
// layer stayed (it was no step of its own), and the second undo took back
// the turn under it: 24,191,905 samples that Save refused.
TEST(LayerMapUndo, APasteIsOneStepOfItsOwn)
{
    ThreeLayers t;
    const State before = stateOf(t.canvas);
    t.filter(Filter::Rotate, 90);
    const State turned = stateOf(t.canvas);
    QImage picture(120, 80, QImage::Format_Grayscale8);
    picture.fill(40);
    ASSERT_TRUE(t.canvas.pasteImage(picture));
    ASSERT_EQ(t.canvas.layers().size(), 4u);
    const State pasted = stateOf(t.canvas);
    EXPECT_EQ(t.canvas.undoStack().lastCheckPoint(), QStringLiteral("Paste"));
    ASSERT_TRUE(t.canvas.editUndo());
    EXPECT_TRUE(stateOf(t.canvas) == turned);
    ASSERT_TRUE(t.canvas.editUndo());
    EXPECT_TRUE(stateOf(t.canvas) == before);
    EXPECT_TRUE(compositeIsTheLayers(t.canvas));
    expectReopens(t.canvas, "after two undos");
    ASSERT_TRUE(t.canvas.editRedo());
    ASSERT_TRUE(t.canvas.editRedo());
    EXPECT_TRUE(stateOf(t.canvas) == pasted);
    expectReopens(t.canvas, "after two redos");

    // A new edit after the paste was undone lets the pasted layer go; what
    // there is stays whole.
    ASSERT_TRUE(t.canvas.editUndo());
    ASSERT_TRUE(t.canvas.scale(0.5, 0.5));
    EXPECT_EQ(t.canvas.layers().size(), 3u);
    EXPECT_FALSE(t.canvas.editRedo());
    ASSERT_TRUE(t.canvas.editUndo());
    EXPECT_TRUE(stateOf(t.canvas) == turned);
    EXPECT_EQ(t.watch.disagreements, 0);
}

// A Rotate 90 CW of a relief of 2449 x 2449 samples opened with the
// editor's margin: every sample of it turned, the relief 2449 x 2449 (it
// is at the pattern limit; before, it turned to 2449 x 2450 and was
// refused), saved and read back.
TEST(LayerMapUndo, AQuarterTurnOfAReliefAtTheLimitKeepsItsSize)
{
    Host host;
    CanvasEdit canvas(&host);
    const int side = 2449;
    canvas.addOpenedPattern(
        makePattern(side, side, [](int x, int y) { return 2000 + (x * 7 + y * 13) % 9000; }));
    const QRect relief = canvas.compositeBounds();
    ASSERT_EQ(relief.size(), QSize(side, side));
    const CanvasEdit::PatternObj* layer = canvas.firstPattern();
    std::vector<uint16_t> was(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            was[size_t(y) * side + x] =
                layer->samples()[size_t(y + relief.top()) * layer->width() + x + relief.left()];
    canvas.beginFilter(Filter::Rotate);
    QString why;
    ASSERT_TRUE(canvas.applyFilter(Filter::Rotate, -90, true, &why)) << why.toStdString();
    ASSERT_TRUE(testutil::waitFor([&] { return !canvas.filterRunning() && !canvas.editOpen(); }));
    const QRect turned = canvas.compositeBounds();
    ASSERT_EQ(turned.size(), QSize(side, side));
    // Clockwise as the rows run down the screen: row r, column c of the
    // turned relief is the relief's row side - 1 - c, column r.
    const Pattern::Data* c = canvas.composite().data;
    int wrong = 0;
    for (int r = 0; r < side; ++r)
        for (int col = 0; col < side; ++col)
            wrong += c->heights[size_t(r + turned.top()) * c->w + col + turned.left()] !=
                     was[size_t(side - 1 - col) * side + r];
    EXPECT_EQ(wrong, 0);
    expectReopens(canvas, "turned");
}

// The system refuses a worker thread: a filter over three layers refused
// as it starts, or at its second layer, a turn, and a levelling: each ends
// at once with "Not enough memory for the canvas.", every layer as it
// was, no step left, and the canvas takes the next edit. Before, the
// canvas waited for good for a result that never came.
TEST(LayerMapUndo, AWorkerTheSystemRefusesEndsTheEditWithEverythingAsItWas)
{
    const QString noMemory = QStringLiteral("Not enough memory for the canvas.");
    ThreeLayers t;
    t.canvas.editSettings(100); // a step before
    const State before = stateOf(t.canvas);
    const int events = t.canvas.undoStack().eventCount();
    QStringList failed;
    QObject told;
    QObject::connect(&t.canvas, &CanvasEdit::editFailed, &told, [&failed](const QString& w) { failed << w; });

    for (const int effect : {int(Filter::Blur), int(Filter::Rotate)}) {
        QelThreads::refuseStarts(1);
        t.canvas.beginFilter(effect);
        QString why;
        EXPECT_FALSE(t.canvas.applyFilter(effect, effect == Filter::Rotate ? -90.0f : 3.0f, true, &why));
        EXPECT_EQ(why, noMemory);
        t.canvas.endFilter(false);
        EXPECT_FALSE(t.canvas.filterRunning());
        EXPECT_FALSE(t.canvas.editOpen());
        EXPECT_TRUE(stateOf(t.canvas) == before) << effect;
        EXPECT_EQ(t.canvas.undoStack().eventCount(), events) << effect;
    }

    // The first layer's run starts; the second's worker is refused.
    t.canvas.beginFilter(Filter::Invert);
    ASSERT_TRUE(t.canvas.applyFilter(Filter::Invert, 1, true));
    QelThreads::refuseStarts(1);
    ASSERT_TRUE(testutil::waitFor([&] { return !t.canvas.filterRunning() && !t.canvas.editOpen(); }));
    QelThreads::refuseStarts(0);
    EXPECT_EQ(failed, QStringList{noMemory});
    EXPECT_TRUE(stateOf(t.canvas) == before);
    EXPECT_EQ(t.canvas.undoStack().eventCount(), events);

    // The levelling's worker.
    t.canvas.doLeveling(QPoint(700, 500));
    ASSERT_TRUE(t.canvas.levelingActive());
    CanvasEdit::Leveling v;
    v.plane = Plane3d(Point3d<double>(0, 0, 4000), Point3d<double>(1000, 0, 5000), Point3d<double>(0, 1000, 3000));
    QelThreads::refuseStarts(1);
    t.canvas.requestLeveling(v, false);
    QelThreads::refuseStarts(0);
    EXPECT_FALSE(t.canvas.levelingActive());
    EXPECT_FALSE(t.canvas.levelingPending());
    EXPECT_EQ(failed, QStringList({noMemory, noMemory}));
    EXPECT_TRUE(stateOf(t.canvas) == before);
    EXPECT_EQ(t.canvas.undoStack().eventCount(), events);

    // Workers there again: the turn runs and is one step.
    t.filter(Filter::Rotate, -90);
    EXPECT_FALSE(stateOf(t.canvas) == before);
    ASSERT_TRUE(t.canvas.editUndo());
    EXPECT_TRUE(stateOf(t.canvas) == before);
}
