// Painting on the canvas: the brush tools' results against the blend
// formula worked out here cell by cell, stroke interpolation, the selection
// limit, and undo and redo of a stroke restoring the samples exactly while
// recording only the stroke's rectangle.
#include "patterneditor/canvas/CanvasUndo.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "relief/pattern/Filter.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <cmath>

using namespace canvastest;

namespace {

// A gentle slope of heights: every sample distinct enough that a wrong
// blend shows.
int slope(int x, int y)
{
    // Neighbours differ by 37 across and 11 down, and no height is 0. The tests read the samples
    // back from the canvas, so they don't depend on these exact values being kept.
    return 2000 + 37 * x + 11 * y;
}

// The soft brush weight at (dx, dy) for a given side, from its formula.
int softWeight(int side, int value, int dx, int dy)
{
    const int r = side / 2;
    const double h = std::sqrt(double(dx * dx + dy * dy));
    // A cell at exactly the radius is outside: side 21 gives r = 10, so (10, 0) returns -1 while
    // (9, 0) still has a small weight.
    if (!(h < r))
        return -1; // outside
    // The weight falls with the square of the distance left to the rim. With value 9000 and r =
    // 10, the centre gives 9000 and a cell 5 away gives 0.5 x 0.5 x 9000 = 2250.
    const double f = (r - h) / r;
    return int(f * f * value);
}

int expectBlend(int w, int p, int a)
{
    // Height 0 has to return before the division by a below.
    if (a == 0)
        return 0;
    // Moves w towards a by the share p / a. With w = 3000, p = 4500 and a = 9000 half the gap is
    // closed, giving 6000; p = a gives a itself.
    const double c = w - double(p) / a * (w - a);
    return std::clamp(int(c), 0, 16384);
}

DataCopy* lastPixelRecord(CanvasEdit& canvas)
{
    // Searches from the newest event back, passing over checkpoints and other records. The cast
    // relies on the code check before it, since only that tells which event type is stored;
    // without a pixel record the result is null.
    Undo& u = canvas.undoStack();
    for (int i = u.eventCount() - 1; i >= 0; --i)
        if (u.eventAt(i)->code == CanvasUndo::LayerPixels)
            return static_cast<UndoEv1<DataCopy*>*>(u.eventAt(i))->v1;
    return nullptr;
}

} // namespace

TEST(CanvasPaint, BrushToolsFollowTheirRules)
{
    // Soft brush of size 21 (radius 10) at (40, 30); tool height 9000.
    const int a = 9000;
    // One tool setting and its rule: w is the sample before the stroke, p the pen's weight there
    // and z the sample under the press point.
    struct Case
    {
        int tool, pressure;
        std::function<int(int w, int p, int z)> expect; // -1: unchanged
    };
    const Case cases[] = {
        {EditorTool::Paint, 100, [&](int w, int p, int) { return expectBlend(w, p, a); }},
        {EditorTool::MagicPaint, 100, [&](int w, int p, int) { return p > w ? expectBlend(w, p, a) : w; }},
        {EditorTool::Eraser, 100, [&](int w, int p, int) { return p < w ? expectBlend(w, p, a) : w; }},
        {EditorTool::Carve, 100,
         [&](int w, int p, int z) { return std::min(std::clamp(z - p * a / 16384, 0, 16384), w); }},
        {EditorTool::Carve, 40,
         [&](int w, int p, int z) {
             // Carving cuts down from the height z at the press point, and the min with w means it
             // can only lower a sample. Pressure 40 lifts the cut by 9000 - 3600 = 5400, so it
             // goes less deep than at pressure 100, where nothing is added.
             return std::min(std::clamp(z - p * a / 16384 + int(a - 40 * a * 0.01), 0, 16384), w);
         }},
    };
    for (const Case& c : cases) {
        TestCanvas s(80, 60, slope);
        s.host.options.tool = c.tool;
        s.host.options.pressure = c.pressure;
        s.host.options.toolHeight = a;
        s.host.options.brush = c.tool == EditorTool::Carve ? 9 : 1;
        s.host.options.brushSize = 21;
        const std::vector<uint16_t> before = s.samples();
        const QPoint at(40, 30);
        // Press and release at one point, so a single dab is compared and no blend builds on
        // another.
        s.press(at);
        s.release(at);
        const EditorPen pen(s.host.options.brush, 21, a);
        const int z = before[size_t(30) * 80 + 40];
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                const int w = before[size_t(y) * 80 + x];
                // Cells the pen doesn't cover keep this value, so the loop over the whole map also
                // catches paint outside the footprint.
                int want = w;
                const int dx = x - 40, dy = y - 30;
                if (std::abs(dx) <= 10 && std::abs(dy) <= 10 && pen.data()->isInside(dx, dy)) {
                    // softWeight models brush 1 only, so the weights of the carving brush come
                    // from the pen itself.
                    const int p = c.tool == EditorTool::Carve ? pen.data()->at(dx, dy)
                                                              : softWeight(21, a, dx, dy);
                    // Fails if the pen counts a cell as inside that the formula puts outside.
                    ASSERT_GE(p, 0);
                    want = c.expect(w, p, z);
                }
                ASSERT_EQ(s.at(x, y), want) << "tool " << c.tool << " at " << x << "," << y;
            }
    }
}

TEST(CanvasPaint, DragPutsOneDabPerPixelAndUndoRestores)
{
    TestCanvas s(100, 50, slope);
    s.host.options.tool = EditorTool::Paint;
    s.host.options.toolHeight = 16384;
    s.host.options.brush = 0;
    s.host.options.brushSize = 5; // circle: hypot < 2.5
    const std::vector<uint16_t> before = s.samples();
    s.press({20, 25});
    s.move({27, 25});
    s.release({27, 25});
    const std::vector<uint16_t> painted = s.samples();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            bool covered = false;
            // The expected shape is the union of eight discs, centred on x = 20 to 27. A cell at
            // offset (2, 1) is 2.24 away and covered; (2, 2) is 2.83 away and not.
            for (int cx = 20; cx <= 27; ++cx)
                covered |= std::hypot(double(x - cx), double(y - 25)) < 2.5;
            ASSERT_EQ(painted[size_t(y) * 100 + x], covered ? 16384 : before[size_t(y) * 100 + x])
                << x << "," << y;
        }
    // One step, holding only the stroke's rectangle.
    DataCopy* record = lastPixelRecord(s.canvas);
    ASSERT_NE(record, nullptr);
    // The disc reaches 2 samples from its centre, so the box runs from 20 - 2 to 27 + 2 and from
    // 25 - 2 to 25 + 2, corners included.
    EXPECT_EQ(record->changed(), QRect(QPoint(18, 23), QPoint(29, 27)));
    EXPECT_EQ(s.canvas.undoStack().lastCheckPoint(), QStringLiteral("Apply Pen"));
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_EQ(s.samples(), before);
    // The composite is checked apart from the layer's samples, because undo has to bring both
    // back.
    EXPECT_EQ(s.canvas.compositeAt({20, 25}), before[size_t(25) * 100 + 20]);
    ASSERT_TRUE(s.canvas.editRedo());
    EXPECT_EQ(s.samples(), painted);
    EXPECT_EQ(s.canvas.compositeAt({20, 25}), 16384);
}

TEST(CanvasPaint, SelectionLimitsTheBrush)
{
    TestCanvas s(60, 60, slope);
    s.canvas.addSelectArea(QRect(QPoint(10, 10), QPoint(29, 29)), SelectArea::Add);
    s.host.options.tool = EditorTool::Paint;
    s.host.options.toolHeight = 16384;
    s.host.options.brush = 2; // square
    s.host.options.brushSize = 21;
    const std::vector<uint16_t> before = s.samples();
    // The press point lies just outside the selection. The square covers 20 to 40 both ways, so
    // only the overlap, 20 to 29, may change: the limit applies to each sample, not to the point
    // pressed.
    s.click({30, 30});
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inSquare = std::abs(x - 30) <= 10 && std::abs(y - 30) <= 10;
            const bool selected = x >= 10 && x <= 29 && y >= 10 && y <= 29;
            ASSERT_EQ(s.at(x, y), inSquare && selected ? 16384 : before[size_t(y) * 60 + x]) << x << "," << y;
        }
}

TEST(CanvasPaint, EraserRestoreModeBringsBackTheStrokeBase)
{
    TestCanvas s(60, 40, slope);
    s.host.options.tool = EditorTool::Paint;
    s.host.options.toolHeight = 16384;
    s.host.options.brushSize = 9;
    const std::vector<uint16_t> before = s.samples();
    s.click({20, 20});
    // A restoring eraser stroke starts from the painted samples, so it puts
    // back exactly those: nothing changes and no pixel step is added.
    s.host.options.tool = EditorTool::Eraser;
    const int events = s.canvas.undoStack().eventCount();
    s.press({20, 20}, Qt::ControlModifier);
    s.release({20, 20});
    EXPECT_EQ(s.at(20, 20), 16384);
    EXPECT_EQ(s.canvas.undoStack().eventCount(), events + 1); // the checkpoint only
    // A plain eraser of height 0 clears the footprint.
    s.host.options.toolHeight = 0;
    s.click({20, 20});
    EXPECT_EQ(s.at(20, 20), 0);
    EXPECT_EQ(s.at(30, 20), before[size_t(20) * 60 + 30]);
}

TEST(CanvasPaint, BlurSmoothsAStepAndLeavesAFlatAreaAlone)
{
    TestCanvas s(60, 40, [](int x, int) { return x < 30 ? 4000 : 12000; });
    s.host.options.tool = EditorTool::Blur;
    s.host.options.pressure = 50;
    s.host.options.brush = 2;
    s.host.options.brushSize = 9;
    const std::vector<uint16_t> before = s.samples();
    // Taken from the canvas because it may store other heights than the 4000 and 12000 given.
    const int low = before[size_t(20) * 60 + 10], high = before[size_t(20) * 60 + 50];
    ASSERT_LT(low, high);
    // Far enough from the step and from the map's edge that the blur meets equal samples only.
    s.click({10, 20}); // flat
    EXPECT_EQ(s.samples(), before);
    s.click({30, 20}); // the step
    EXPECT_GT(s.at(29, 20), low);
    EXPECT_LT(s.at(30, 20), high);
    // Smoothing a rising step must not overshoot or dip. The range goes past the footprint on both
    // sides, so the joins with untouched samples are checked too.
    for (int x = 25; x < 35; ++x)
        EXPECT_LE(s.at(x, 20), s.at(x + 1, 20)) << x;
    EXPECT_EQ(s.at(20, 20), low); // outside the footprint
}

TEST(CanvasPaint, LargeCanvasStrokeRecordsOnlyItsBox)
{
    TestCanvas s(3072, 1536, [](int x, int y) { return 1 + (x * 7 + y * 3) % 16000; });
    s.host.options.tool = EditorTool::Paint;
    s.host.options.brushSize = 64;
    const std::vector<uint16_t> before = s.samples();
    s.press({1000, 700});
    s.move({1100, 760});
    s.release({1100, 760});
    DataCopy* record = lastPixelRecord(s.canvas);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->packedAsRuns());
    // 33 is half the brush size of 64 plus one sample of slack.
    EXPECT_TRUE(QRect(QPoint(1000 - 33, 700 - 33), QPoint(1100 + 33, 760 + 33)).contains(record->changed()));
    // The box is at most 167 x 127 samples, about 42 KB at two bytes each, while the whole map
    // takes over 9 MB. A record of the full canvas would show here.
    EXPECT_LT(record->delta().size(), 200 * 1024);
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_TRUE(s.samples() == before);
}

// A blur stroke worked out apart, the slow way: the stroke base blurred
// with the Gaussian kernel of the pressure over the whole map (samples
// outside it 0), then each dab, from the press point and back along the
// drag, moves every pen cell of its window towards that blur by the pen's
// weight out of 16384.
TEST(CanvasPaint, ABlurStrokeBlendsItsBaseBlurredOnceDabByDab)
{
    const int W = 90, H = 70;
    TestCanvas s(W, H, [](int x, int y) { return 1 + (x * 97 + y * 389 + (x * y) % 53 * 211) % 16000; });
    s.host.options.tool = EditorTool::Blur;
    s.host.options.pressure = 50;
    s.host.options.brush = 1; // soft
    s.host.options.brushSize = 21;
    s.host.options.toolHeight = 16384;
    const std::vector<uint16_t> base = s.samples();

    int k = int(50 / 10.0 + 3);
    const std::vector<int> kernel = Filter::gaussian(50 / 50.0 + 0.78, k);
    const int kr = k / 2;
    std::vector<int> blurred(base.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double sum = 0, weights = 0;
            for (int j = -kr; j <= kr; ++j)
                for (int i = -kr; i <= kr; ++i) {
                    const double wt = kernel[size_t(j + kr) * k + (i + kr)];
                    // Counted before the bounds check, so samples off the map weigh in as 0 and
                    // darken the blur near the edges.
                    weights += wt;
                    if (x + i >= 0 && x + i < W && y + j >= 0 && y + j < H)
                        sum += wt * base[size_t(y + j) * W + x + i];
                }
            // Adding half the weights before the floor rounds to the nearest: a sum of 70 over
            // weights of 20 gives (70 + 10) / 20 = 4.
            blurred[size_t(y) * W + x] = int(std::floor((sum + std::floor(weights / 2)) / weights));
        }
    const EditorPen pen(1, 21, 16384);
    const EditorPen::Data* pd = pen.data();
    // The dabs build up in this copy, while the blur they aim for stays that of the stroke base.
    std::vector<int> expected(base.begin(), base.end());
    auto dab = [&](QPoint c) {
        // An even window: side 21 gives half = 10, so it runs from c - 10 to c + 9 and leaves out
        // the last column and row.
        const int d = 21 & ~1, half = d / 2, r = pd->radius();
        for (int y = c.y() - half; y < c.y() + half; ++y)
            for (int x = c.x() - half; x < c.x() + half; ++x) {
                if (x < 0 || y < 0 || x >= W || y >= H || std::abs(x - c.x()) > r || std::abs(y - c.y()) > r)
                    continue;
                int& out = expected[size_t(y) * W + x];
                // Floor and truncation differ when the blur is lower: from 5001 towards 4000 at
                // weight 8192 the step is -500.5, which floors to -501 and gives 4500.
                out = std::clamp(out + int(std::floor((blurred[size_t(y) * W + x] - out) *
                                                      double(pd->at(x - c.x(), y - c.y())) / 16384)),
                                 0, 16384);
            }
    };
    const QPoint from(30, 30), to(45, 38);
    s.press(from);
    dab(from);
    s.move(to);
    // The longer side of the drag, 45 - 30, which makes one dab per pixel along x.
    const int n = 15;
    for (int i = 0; i < n; ++i) {
        // t goes from 1 down to 1/15, so the dabs start at the drag's end and stop one short of
        // the press point, which has its dab already. The order matters, since overlapping dabs
        // blend on each other's results.
        const double t = 1.0 - double(i) / n;
        dab(QPoint(int(to.x() * t + from.x() * (1 - t)), int(to.y() * t + from.y() * (1 - t))));
    }
    s.release(to);
    const std::vector<uint16_t> after = s.samples();
    int differ = 0;
    for (size_t i = 0; i < after.size(); ++i)
        differ += after[i] != expected[i];
    EXPECT_EQ(differ, 0);
    // Makes sure the stroke changed something, so that the undo check below means something.
    EXPECT_NE(after, base);
    // One step, undone exactly.
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_EQ(s.samples(), base);
}
