// Selecting and filling on the canvas: the magic wand and the fill tool
// against regions found here by a plain breadth-first search, the
// rectangle selection from a drag, delete and crop, Select None, the
// dropper, layer padding, and undo of selection steps (stale ones skipped
// after the canvas changed size).
#include "patterneditor/canvas/CanvasUndo.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"

#include <gtest/gtest.h>
#include <queue>

using namespace canvastest;

namespace {

// Three plateaus: a ring of 8000 around a hole of 0, an island of 8000
// inside the hole (not connected to the ring), and a ramp on the right.
int plateaus(int x, int y)
{
    if (x >= 40)
        return 1000 + (x - 40) * 300;
    const int dx = x - 20, dy = y - 20;
    const int d2 = dx * dx + dy * dy;
    if (d2 < 9)
        return 8000;  // island
    if (d2 < 64)
        return 0;     // hole
    return 8000;      // ring and the rest of the left part
}

// Samples reachable from seed through 4-neighbours within [lo, hi].
std::vector<bool> region(const std::vector<uint16_t>& map, int w, int h, QPoint seed, int lo, int hi)
{
    std::vector<bool> in(map.size(), false);
    auto ok = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && !in[size_t(y) * w + x] &&
               map[size_t(y) * w + x] >= lo && map[size_t(y) * w + x] <= hi;
    };
    std::queue<QPoint> q;
    if (ok(seed.x(), seed.y())) {
        in[size_t(seed.y()) * w + seed.x()] = true;
        q.push(seed);
    }
    while (!q.empty()) {
        const QPoint p = q.front();
        q.pop();
        for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint n = p + d;
            if (ok(n.x(), n.y())) {
                in[size_t(n.y()) * w + n.x()] = true;
                q.push(n);
            }
        }
    }
    return in;
}

std::vector<bool> selected(const CanvasEdit& c)
{
    const QRect r = c.canvasRect();
    std::vector<bool> out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            out.push_back(c.selection().hasData() && c.selection().selects(x, y));
    return out;
}

} // namespace

TEST(CanvasSelect, WandRangesMatchARegionSearch)
{
    struct Case
    {
        const char* name;
        int tool;
        bool contiguous, foreground;
        QPoint seed;
        int lo, hi; // the expected range for the search
    };
    const Case cases[] = {
        {"ring contiguous", EditorTool::Wand, true, true, {2, 2}, 8000 - 100, 8000 + 100},
        {"island contiguous", EditorTool::Wand, true, true, {20, 20}, 8000 - 100, 8000 + 100},
        {"ramp contiguous", EditorTool::Wand, true, true, {50, 5}, 4000 - 100, 4000 + 100},
        {"lower", EditorTool::WandLower, true, true, {50, 5}, 1, 4000},
        {"lower background", EditorTool::WandLower, true, false, {50, 5}, 0, 4000},
        {"upper", EditorTool::WandUpper, true, true, {50, 5}, 4000, 16384},
        {"upper everything", EditorTool::WandUpper, true, false, {50, 5}, 1, 16384},
    };
    for (const Case& c : cases) {
        TestCanvas s(60, 40, plateaus);
        s.host.options.tool = c.tool;
        s.host.options.tolerance = 100;
        s.host.options.contiguous = c.contiguous;
        s.host.options.foregroundOnly = c.foreground;
        const std::vector<uint16_t> map = s.samples();
        // The canvas normalises heights; find the seed's own value.
        const int v = map[size_t(c.seed.y()) * 60 + c.seed.x()];
        int lo = c.lo, hi = c.hi;
        if (c.tool == EditorTool::Wand)
            lo = v - 100, hi = v + 100;
        if (c.tool == EditorTool::WandLower)
            hi = v;
        if (c.tool == EditorTool::WandUpper && c.foreground)
            lo = v;
        s.click(c.seed);
        EXPECT_TRUE(s.canvas.wandActive()) << c.name;
        EXPECT_EQ(selected(s.canvas), region(map, 60, 40, c.seed, lo, hi)) << c.name;
    }
}

TEST(CanvasSelect, WandNotContiguousTakesEverySampleInRange)
{
    TestCanvas s(60, 40, plateaus);
    s.host.options.tool = EditorTool::Wand;
    s.host.options.contiguous = false;
    s.host.options.tolerance = 10;
    s.click({20, 20});
    const std::vector<uint16_t> map = s.samples();
    const int v = map[size_t(20) * 60 + 20];
    const std::vector<bool> got = selected(s.canvas);
    for (size_t i = 0; i < map.size(); ++i)
        ASSERT_EQ(got[i], std::abs(map[i] - v) <= 10) << i;
}

TEST(CanvasSelect, WandStepsUndoAndRedo)
{
    TestCanvas s(60, 40, plateaus);
    s.host.options.tool = EditorTool::Wand;
    s.host.options.tolerance = 10;
    s.click({20, 20});
    const std::vector<bool> island = selected(s.canvas);
    s.host.options.selectType = 1; // add
    s.click({2, 2});
    const std::vector<bool> both = selected(s.canvas);
    EXPECT_NE(island, both);
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_EQ(selected(s.canvas), island);
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_FALSE(s.canvas.hasSelection());
    ASSERT_TRUE(s.canvas.editRedo());
    EXPECT_EQ(selected(s.canvas), island);
    // A new selection (type 0) replaces the old one, and Select None of a
    // wand selection is a step of its own.
    s.host.options.selectType = 0;
    s.click({50, 5});
    s.canvas.editSelectNone();
    EXPECT_FALSE(s.canvas.hasSelection());
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_TRUE(s.canvas.hasSelection());
}

TEST(CanvasSelect, StaleWandStepsAreSkippedAfterAResize)
{
    TestCanvas s(60, 40, plateaus);
    s.host.options.tool = EditorTool::Paint;
    s.host.options.brushSize = 3;
    s.click({50, 30}); // a pixel step before the wand
    const int painted = s.at(50, 30);
    s.host.options.tool = EditorTool::Wand;
    s.click({20, 20});
    const int generation = s.canvas.maskGeneration();
    // A second layer grows the canvas: the wand mask is rebuilt.
    s.canvas.addPattern(50, 0, makePattern(30, 10, [](int, int) { return 500; }));
    EXPECT_GT(s.canvas.maskGeneration(), generation);
    EXPECT_FALSE(s.canvas.hasSelection());
    // One undo passes over the wand records and undoes the paint.
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_NE(s.at(50, 30), painted);
}

TEST(CanvasSelect, FillTable)
{
    struct Case
    {
        const char* name;
        QPoint seed;
        bool contiguous, foreground;
        int tolerance;
        bool selectLeftHalf;
    };
    const Case cases[] = {
        {"ring contiguous", {2, 2}, true, true, 100, false},
        {"ring everywhere", {2, 2}, false, true, 100, false},
        {"tolerance 0 on the ramp", {50, 5}, true, true, 0, false},
        {"background without foreground only", {20, 15}, true, false, 0, false},
        {"contiguous stops at the selection", {2, 2}, true, true, 100, true},
        {"everywhere ignores the selection", {2, 2}, false, true, 100, true},
    };
    for (const Case& c : cases) {
        TestCanvas s(60, 40, plateaus);
        if (c.selectLeftHalf)
            s.canvas.addSelectArea(QRect(QPoint(0, 0), QPoint(9, 39)), SelectArea::Add);
        s.host.options.tool = EditorTool::Fill;
        s.host.options.toolHeight = 123;
        s.host.options.contiguous = c.contiguous;
        s.host.options.foregroundOnly = c.foreground;
        s.host.options.tolerance = c.tolerance;
        const std::vector<uint16_t> before = s.samples();
        const int v = before[size_t(c.seed.y()) * 60 + c.seed.x()];
        const int lo = std::max(v - c.tolerance, c.foreground ? 1 : 0);
        const int hi = std::min(v + c.tolerance, 16384);
        std::vector<bool> want(before.size());
        if (c.contiguous) {
            std::vector<uint16_t> blocked = before;
            if (c.selectLeftHalf)
                for (int y = 0; y < 40; ++y)
                    for (int x = 10; x < 60; ++x)
                        blocked[size_t(y) * 60 + x] = 65535; // out of every range
            want = region(blocked, 60, 40, c.seed, lo, hi);
        } else {
            for (size_t i = 0; i < before.size(); ++i)
                want[i] = before[i] >= lo && before[i] <= hi;
        }
        s.click(c.seed);
        for (size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(s.samples()[i], want[i] ? 123 : before[i]) << c.name << " at " << i;
        ASSERT_TRUE(s.canvas.editUndo()) << c.name;
        EXPECT_EQ(s.samples(), before) << c.name;
    }
}

TEST(CanvasSelect, FillOnBackgroundWithForegroundOnlyDoesNothing)
{
    TestCanvas s(60, 40, plateaus);
    s.host.options.tool = EditorTool::Fill;
    const std::vector<uint16_t> before = s.samples();
    const int events = s.canvas.undoStack().eventCount();
    s.click({20, 15});
    EXPECT_EQ(s.samples(), before);
    EXPECT_EQ(s.canvas.undoStack().eventCount(), events + 1); // checkpoint, no pixels
}

TEST(CanvasSelect, RubberBandDeleteAndCrop)
{
    for (bool crop : {false, true}) {
        TestCanvas s(60, 40, plateaus);
        s.host.options.tool = EditorTool::RectSelect;
        s.press({5, 6});
        s.move({8, 8}); // under 8 pixels: no band yet
        EXPECT_EQ(s.mode, CanvasInput::SelectPress);
        s.move({24, 16});
        EXPECT_EQ(s.mode, CanvasInput::RubberBand);
        s.release({24, 16});
        ASSERT_EQ(s.canvas.selectAreas().size(), 1u);
        EXPECT_EQ(s.canvas.selectAreas()[0]->rects()[0], QRect(QPoint(5, 6), QPoint(24, 16)));
        const std::vector<uint16_t> before = s.samples();
        if (crop)
            s.canvas.editCrop();
        else
            s.canvas.editDelete();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                const bool in = x >= 5 && x <= 24 && y >= 6 && y <= 16;
                ASSERT_EQ(s.at(x, y), in != crop ? 0 : before[size_t(y) * 60 + x]) << crop << x << "," << y;
            }
        ASSERT_TRUE(s.canvas.editUndo());
        EXPECT_EQ(s.samples(), before);
        // A click without a drag clears the selection, without an undo step.
        const int events = s.canvas.undoStack().eventCount();
        s.click({30, 30});
        EXPECT_TRUE(s.canvas.selectAreas().empty());
        EXPECT_FALSE(s.canvas.hasSelection());
        EXPECT_EQ(s.canvas.undoStack().eventCount(), events);
    }
}

TEST(CanvasSelect, DropperAndCopy)
{
    TestCanvas s(60, 40, plateaus);
    s.layer->writable(QRect(0, 0, 60, 40))[size_t(3) * 60 + 3] = 37;
    s.canvas.render(true);
    s.host.options.tool = EditorTool::Dropper;
    s.click({3, 3});
    EXPECT_EQ(s.host.heightSet, 100);
    EXPECT_TRUE(s.host.heightAll);
    s.host.options.tool = EditorTool::Paint;
    s.press({10, 30}, Qt::ControlModifier);
    s.release({10, 30});
    EXPECT_EQ(s.host.heightSet, s.at(10, 30));
    EXPECT_FALSE(s.host.heightAll);

    EXPECT_TRUE(s.canvas.copyImage().isNull()); // nothing selected
    s.canvas.addSelectArea(QRect(QPoint(0, 0), QPoint(3, 3)), SelectArea::Add);
    const QImage image = s.canvas.copyImage();
    ASSERT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixelIndex(3, 3), (37 * 254 - 254) / 16383 + 1);
    EXPECT_EQ(image.pixelIndex(0, 0), (s.at(0, 0) * 254 - 254) / 16383 + 1);
    // Cut: the same picture, and the selected samples cleared.
    EXPECT_EQ(s.canvas.editCut(), image);
    EXPECT_EQ(s.at(3, 3), 0);
    EXPECT_NE(s.at(4, 4), 0);
}

TEST(CanvasSelect, EscapeAndDeleteKeys)
{
    TestCanvas s(60, 40, plateaus);
    s.canvas.addSelectArea(QRect(QPoint(0, 0), QPoint(9, 9)), SelectArea::Add);
    s.canvas.keyRelease(s.canvas.keyPress(Qt::Key_Backspace));
    EXPECT_EQ(s.at(2, 2), 0);
    s.canvas.keyRelease(s.canvas.keyPress(Qt::Key_Escape));
    EXPECT_EQ(s.host.toolSet, EditorTool::Pointer);
    EXPECT_FALSE(s.canvas.hasSelection());
}

TEST(CanvasLayers, PaddingAndComposite)
{
    struct Case
    {
        const char* name;
        int w, h;
        QRect content; // non-zero samples
        QSize padded;
        QPoint contentAt;
    };
    const Case cases[] = {
        {"full 10 x 10", 10, 10, QRect(0, 0, 10, 10), QSize(409, 409), QPoint(200, 200)},
        {"50 from the left, 300 from the rest", 700, 700, QRect(QPoint(50, 300), QPoint(399, 399)),
         QSize(850, 700), QPoint(200, 300)},
        {"all zero 199 x 199", 199, 199, QRect(), QSize(399, 399), QPoint(200, 200)},
    };
    for (const Case& c : cases) {
        Host host;
        CanvasEdit canvas(&host);
        auto* layer = canvas.addPattern(7, -3, makePattern(c.w, c.h, [&](int x, int y) {
                                            return c.content.contains(x, y) ? 5000 : 0;
                                        }));
        EXPECT_EQ(QSize(layer->width(), layer->height()), c.padded) << c.name;
        EXPECT_EQ(layer->rect(), QRect(QPoint(7, -3), c.padded)) << c.name;
        EXPECT_EQ(canvas.canvasRect(), layer->rect()) << c.name;
        if (!c.content.isEmpty()) {
            EXPECT_EQ(layer->pattern().boundsRect(), QRect(c.contentAt, c.content.size())) << c.name;
            EXPECT_EQ(canvas.compositeAt(c.contentAt + QPoint(7, -3)), 16384) << c.name;
        }
    }
}

// A later layer covers the earlier ones where it holds relief, even lower
// relief; where its samples are 0 the earlier layer shows, so that no
// relief is lost under another layer's empty samples.
TEST(CanvasLayers, LaterLayerCoversEarlierOnlyWhereItHoldsRelief)
{
    TestCanvas s(40, 40, [](int x, int) { return x < 20 ? 3000 : 12000; });
    s.canvas.addPattern(10, 10, makePattern(20, 5, [](int x, int) { return x == 0 ? 0 : x < 10 ? 9000 : 1000; }));
    const int low = s.canvas.compositeAt({5, 12}), high = s.canvas.compositeAt({35, 12});
    ASSERT_LT(low, high);
    EXPECT_EQ(s.canvas.compositeAt({10, 12}), low); // under the later layer's 0
    const int later = s.canvas.compositeAt({11, 12});
    EXPECT_NE(later, low);
    EXPECT_LT(s.canvas.compositeAt({25, 12}), later); // its lower relief covers the higher
    EXPECT_NE(s.canvas.compositeAt({25, 12}), high);
    EXPECT_EQ(s.canvas.compositeAt({9, 12}), low);
    EXPECT_TRUE(compositeIsTheLayers(s.canvas));
    EXPECT_EQ(s.canvas.canvasRect(), QRect(0, 0, 40, 40));
}

TEST(CanvasLayers, RenderedCompositeIsACopyWithItsOwnDepthAndRise)
{
    // One layer covering the canvas shares its samples with the composite;
    // what render() hands out is a copy with the composite's depth and rise.
    TestCanvas s(50, 40, [](int x, int) { return x < 25 ? 0 : 3000; });
    uint16_t* samples = s.layer->writable(QRect(0, 0, 50, 40));
    for (int i = 0; i < 50 * 40; ++i)
        samples[i] = samples[i] ? 8192 : 0;
    s.canvas.depthScale = 0.5f;
    const float layerRise = s.layer->pattern().data->rise;
    const int layerDepth = s.layer->pattern().data->depth;
    const Pattern r = s.canvas.render(true);
    ASSERT_TRUE(r.data);
    EXPECT_NE(r.data, s.layer->pattern().data);
    EXPECT_EQ(r.data->depth, 8192);
    EXPECT_FLOAT_EQ(r.data->rise, 0.25f);
    EXPECT_EQ(r.data->heights[size_t(10) * 50 + 30], 8192);
    EXPECT_EQ(s.canvas.compositeAt({30, 10}), 8192);
    EXPECT_FLOAT_EQ(s.layer->pattern().data->rise, layerRise);
    EXPECT_EQ(s.layer->pattern().data->depth, layerDepth);
}

TEST(CanvasSelect, DraggingAHandleResizesTheArea)
{
    TestCanvas s(60, 40, plateaus);
    s.canvas.addSelectArea(QRect(QPoint(10, 10), QPoint(29, 19)), SelectArea::Add);
    s.host.options.tool = EditorTool::Pointer;
    s.press({30, 20}); // within 5 of the bottom-right corner
    EXPECT_EQ(s.mode, CanvasInput::DragHandle);
    s.move({40, 25});
    s.release({40, 25});
    EXPECT_EQ(s.canvas.selectAreas()[0]->rects()[0], QRect(QPoint(10, 10), QPoint(40, 25)));
    EXPECT_TRUE(s.canvas.selection().selects(40, 25));
    EXPECT_FALSE(s.canvas.selection().selects(41, 25));
    // Away from every handle the pointer does nothing.
    s.press({50, 35});
    EXPECT_EQ(s.mode, CanvasInput::Handled);
}
