// Commands that replace layer patterns: trim, pad, scale, the depth change,
// a pasted picture and changed settings, each one undo step that brings the
// layer back exactly.
#include "patterneditor/canvas/tests/CanvasTestUtil.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace canvastest;

namespace {

struct Snapshot
{
    QRect rect;
    std::vector<uint16_t> samples;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snap(const TestCanvas& s)
{
    return {s.layer->rect(), s.samples()};
}

// A ramp block at (10..19, 4..9) on a 30 x 20 map.
int block(int x, int y)
{
    return x >= 10 && x < 20 && y >= 4 && y < 10 ? 100 + 50 * x : 0;
}

} // namespace

TEST(CanvasLayerCommands, EachIsOneStepThatUndoes)
{
    struct Case
    {
        const char* name;
        std::function<void(TestCanvas&)> run;
        std::function<void(TestCanvas&)> check;
    };
    const Case cases[] = {
        {"trim",
         [](TestCanvas& s) { s.canvas.retrim(); },
         [](TestCanvas& s) {
             EXPECT_EQ(s.layer->rect(), QRect(13, 6, 10, 6)); // moved by the cut-off margin
             EXPECT_EQ(s.at(0, 0), 1);
             EXPECT_EQ(s.at(9, 5), 16383);
         }},
        {"pad",
         [](TestCanvas& s) { s.canvas.pad(-5, -2, 40, 24); },
         [](TestCanvas& s) {
             // The samples where they lay on the canvas: the map grew
             // 5 samples to the left and 2 above.
             EXPECT_EQ(s.layer->rect(), QRect(-2, 0, 40, 24));
             EXPECT_EQ(s.at(15, 6), 1); // old (10, 4)
             EXPECT_EQ(s.at(14, 6), 0);
         }},
        {"scale",
         [](TestCanvas& s) { s.canvas.scale(2.0, 0.5); },
         [](TestCanvas& s) {
             // The 10 x 6 block becomes 20 x 3 where it was; the empty
             // sides around it keep their sizes (10 left and right, 4
             // above, 10 below).
             EXPECT_EQ(s.layer->rect(), QRect(3, 2, 40, 17));
             EXPECT_EQ(s.canvas.compositeBounds(), QRect(10, 4, 20, 3));
         }},
        {"depth change",
         [](TestCanvas& s) { s.canvas.editSettings(50); },
         [](TestCanvas& s) {
             EXPECT_EQ(s.layer->rect(), QRect(3, 2, 30, 20));
             // Half the range: the ramp now ends near 8192.
             EXPECT_EQ(s.at(10, 4), 1);
             EXPECT_NEAR(s.at(19, 9), 8191, 1);
         }},
    };
    for (const Case& c : cases) {
        TestCanvas s(30, 20, block);
        s.layer->move(3, 2, nullptr);
        const Snapshot before = snap(s);
        c.run(s);
        c.check(s);
        EXPECT_EQ(s.canvas.canvasRect(), s.layer->rect()) << c.name;
        ASSERT_TRUE(s.canvas.editUndo()) << c.name;
        EXPECT_TRUE(snap(s) == before) << c.name;
        EXPECT_EQ(s.canvas.canvasRect(), before.rect) << c.name;
    }
}

TEST(CanvasLayerCommands, NothingToTrimAndBadValuesChangeNothing)
{
    TestCanvas s(30, 20, [](int, int) { return 9; });
    const int events = s.canvas.undoStack().eventCount();
    s.canvas.retrim(); // every side touched already
    EXPECT_EQ(s.layer->rect(), QRect(0, 0, 30, 20));
    s.canvas.editSettings(0);
    s.canvas.editSettings(-4);
    EXPECT_EQ(s.canvas.undoStack().eventCount(), events + 1); // the trim's checkpoint only
    EXPECT_FALSE(s.canvas.pasteImage(QImage()));
}

TEST(CanvasLayerCommands, PasteAndSettings)
{
    TestCanvas s(30, 20, block);
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(qRgb(200, 200, 200));
    ASSERT_TRUE(s.canvas.pasteImage(picture));
    EXPECT_EQ(s.canvas.layers().size(), 2u);

    // New settings of another size for the first layer's pattern.
    Pattern resized = makePattern(50, 40, [](int x, int) { return x; });
    resized.name = s.layer->pattern().name;
    resized.data->resolution = 10;
    resized.data->rise = 1.0f;
    resized.data->depth = 16384;
    s.canvas.updatePattern(resized);
    EXPECT_EQ(s.layer->rect().size(), QSize(50, 40));
    EXPECT_FLOAT_EQ(s.canvas.widthInches, 5.0f);
    EXPECT_FLOAT_EQ(s.canvas.depthScale, 1.0f);
    ASSERT_TRUE(s.canvas.editUndo()); // the depth
    EXPECT_FLOAT_EQ(s.canvas.depthScale, 0.25f);
    EXPECT_EQ(s.layer->rect().size(), QSize(50, 40));
    ASSERT_TRUE(s.canvas.editUndo()); // the size
    EXPECT_EQ(s.layer->rect().size(), QSize(30, 20));

    const Pattern finished = s.canvas.getPattern(true);
    ASSERT_TRUE(finished.data);
    // Trimmed to the picture at the origin and the block.
    EXPECT_EQ(finished.data->w, 20);
    EXPECT_EQ(finished.data->h, 10);
}

// A depth given to the relief is the depth of its largest height, whatever
// that height: after the depth curve at 74 % it is 74 % of the full
// height, and 0.2 in makes the depth scale 0.2 x 16384 / that height; one
// undo step takes it back.
TEST(CanvasLayerCommands, AReliefDepthIsTheDepthOfItsLargestHeight)
{
    TestCanvas s(30, 20, [](int x, int) { return x == 7 ? 12000 : 3000; });
    s.canvas.editSettings(74);
    const Pattern relief = s.canvas.render(false);
    const int largest = *std::max_element(relief.data->heights.get(),
                                          relief.data->heights.get() + relief.data->sampleCount());
    ASSERT_NEAR(largest, 0.74 * 16384, 2);
    ASSERT_FLOAT_EQ(s.canvas.depthScale, 0.25f);
    ASSERT_TRUE(s.canvas.setReliefDepth(0.2));
    EXPECT_FLOAT_EQ(s.canvas.depthScale, float(0.2 * 16384 / largest));
    EXPECT_NEAR(s.canvas.reliefDepth(), 0.2, 1e-6);
    EXPECT_FLOAT_EQ(s.layer->pattern().data->rise, s.canvas.depthScale); // what the file keeps
    EXPECT_FALSE(s.canvas.setReliefDepth(0.2)); // nothing to change
    EXPECT_FALSE(s.canvas.setReliefDepth(0));
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_FLOAT_EQ(s.canvas.depthScale, 0.25f);

    TestCanvas empty(10, 10, [](int, int) { return 0; });
    EXPECT_FALSE(empty.canvas.setReliefDepth(0.2));
}

// Each command that changes the relief, the canvas or the layers' places
// says so once it has (whatever shows the relief, the 3D view and the size
// bar, follows the signal): the scale and the Canvas Size as well, whose
// undo stack's flags may stay as they were.
TEST(CanvasLayerCommands, EachChangeOfTheReliefIsSaid)
{
    const struct
    {
        const char* name;
        std::function<bool(TestCanvas&)> run;
    } cases[] = {
        {"scale", [](TestCanvas& s) { return s.canvas.scale(2.0, 0.5); }},
        {"canvas size", [](TestCanvas& s) { return s.canvas.editSize(1.0, 1.0); }},
        {"trim", [](TestCanvas& s) { return s.canvas.retrim(), true; }},
    };
    for (const auto& c : cases) {
        TestCanvas s(30, 20, block);
        int said = 0;
        QObject::connect(&s.canvas, &CanvasEdit::patternChanged, [&said] { ++said; });
        ASSERT_TRUE(c.run(s)) << c.name;
        EXPECT_GE(said, 1) << c.name;
    }
}
