// The rotate and level tweaks: the rotation a centering line asks for, the
// levelling of heights against a plane worked out here from its rule, and
// the levelling previews restarting from the untouched samples, closed as
// one undo step.
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "tests/common/Wait.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <cmath>

using namespace canvastest;

TEST(CanvasTweak, CenteringAngleTable)
{
    const struct
    {
        double theta; // the line's direction, degrees
        float rotate;
    } cases[] = {{30, 30}, {100, 10}, {170, -10}, {45, 45}, {135, 45}, {0, 0}, {-30, -30}, {90, 0}};
    for (const auto& c : cases) {
        const QPointF end(200, 200);
        const double t = c.theta * M_PI / 180;
        const QPointF start = end + QPointF(100 * std::cos(t), 100 * std::sin(t));
        EXPECT_NEAR(CanvasEdit::centeringAngle(start, end), c.rotate, 1e-3) << c.theta;
    }
}

TEST(CanvasTweak, CenteringByDragAndByTwoClicks)
{
    TestCanvas s(40, 40, [](int, int) { return 100; });
    s.host.options.tool = EditorTool::RotateTweak;
    std::vector<float> asked;
    QObject::connect(&s.canvas, &CanvasEdit::rotateRequested, [&](float a) { asked.push_back(a); });
    s.press({100, 100});
    s.move({103, 101}); // under 8 pixels: still a press
    EXPECT_EQ(s.mode, CanvasInput::CenteringPress);
    s.move({0, 0});
    EXPECT_EQ(s.mode, CanvasInput::CenteringDrag);
    s.release({0, 0}); // a line at 45 degrees
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NEAR(asked[0], 45, 1e-3);
    // The rotation runs on the worker and closes its own step.
    testutil::waitFor([&] { return !s.canvas.filterRunning(); });
    EXPECT_FALSE(s.canvas.editOpen());
    EXPECT_EQ(s.canvas.undoStack().lastCheckPoint(), QStringLiteral("Rotate"));
    EXPECT_GT(s.layer->width(), 40); // turned by 45 degrees: wider
    s.click({10, 10}); // first click: the start, the end comes with the next press
    EXPECT_EQ(asked.size(), 1u);
    s.press({110, 20});
    ASSERT_EQ(asked.size(), 2u);
    testutil::waitFor([&] { return !s.canvas.filterRunning(); });
    // From (10, 10) to (110, 20): 5.71 degrees off the horizontal.
    EXPECT_NEAR(asked[1], std::atan(0.1) * 180 / M_PI, 1e-3);
}

TEST(CanvasTweak, LevelWedgeFollowsItsRule)
{
    // Heights 100..149 along x; a horizontal plane, so the levelled value is
    // the sample plus the offset.
    for (int offset : {0, 20}) {
        Host host;
        CanvasEdit canvas(&host);
        canvas.padding = false;
        auto* layer = canvas.addPattern(0, 0, makePattern(50, 4, [](int x, int) { return 100 + x; }), false);
        Plane3d flat(0, 0, 1, -500);
        flat.p1 = Point3d<double>(0, 0, 500);
        const double k = layer->levelWedge(flat, offset, 0, Mask(), &canvas.undoStack());
        const double scale = 16384.0 / 49;
        EXPECT_NEAR(k, 2 - scale, 1e-9);
        for (int x = 0; x < 50; ++x) {
            const int v = 100 + x + offset, lo = 100 + offset;
            const int want = std::min(int(scale * (1 - lo + v)), 16384);
            ASSERT_EQ(layer->samples()[x], want) << offset << " " << x;
        }
        EXPECT_EQ(layer->samples()[0], int(16384.0 / 49)); // the smallest: 16384 / (max - min)
    }
}

TEST(CanvasTweak, LevelingPreviewsRestartAndCloseAsOneStep)
{
    Host host;
    CanvasEdit canvas(&host);
    canvas.padding = false;
    CanvasViewport v;
    v.width = v.height = 1000;
    v.panX = v.panY = -500;
    canvas.setViewport(v);
    auto* layer = canvas.addPattern(0, 0, makePattern(60, 30, [](int x, int y) { return 2000 + 40 * x + 7 * y; }), false);
    const std::vector<uint16_t> before(layer->samples(), layer->samples() + 60 * 30);
    host.options.tool = EditorTool::LevelTweak;
    Plane3d asked;
    int band = -1;
    QObject::connect(&canvas, &CanvasEdit::levelingRequested,
                     [&](const Plane3d& p, const QRect&, int, int b) { asked = p, band = b; });
    int mode = canvas.mousePress({QPoint(10, 5), Qt::LeftButton, {}});
    EXPECT_EQ(mode, CanvasInput::LevelingPress);
    canvas.mouseRelease({QPoint(10, 5), Qt::LeftButton, {}}, mode);
    ASSERT_TRUE(canvas.levelingActive());
    const int z = before[size_t(5) * 60 + 10];
    EXPECT_EQ(band, ((z * 254 - 254) / 16383 + 1) & 255);
    EXPECT_NEAR(asked.c * asked.c, 1.0, 1e-9); // horizontal: the normal is z

    // A tilted plane along x, previewed twice: the second starts again from
    // the untouched samples, so it gives what one pass gives.
    CanvasEdit::Leveling values;
    values.plane = Plane3d(Point3d<double>(0, 0, 2000), Point3d<double>(59, 0, 2000 + 40 * 59), Point3d<double>(0, 29, 2000));
    canvas.applyLeveling(values, false);
    const std::vector<uint16_t> once(layer->samples(), layer->samples() + 60 * 30);
    EXPECT_NE(once, before);
    canvas.applyLeveling(values, false);
    EXPECT_EQ(std::vector<uint16_t>(layer->samples(), layer->samples() + 60 * 30), once);
    canvas.applyLeveling(values, true);
    EXPECT_FALSE(canvas.levelingActive());
    EXPECT_EQ(canvas.undoStack().lastCheckPoint(), QStringLiteral("Apply Leveling"));
    EXPECT_EQ(host.toolSet, EditorTool::Pointer);
    ASSERT_TRUE(canvas.editUndo());
    EXPECT_EQ(std::vector<uint16_t>(layer->samples(), layer->samples() + 60 * 30), before);
    EXPECT_FLOAT_EQ(canvas.depthScale, 0.25f);
}

TEST(CanvasTweak, LeavingTheLevelToolCancelsALeveling)
{
    TestCanvas s(40, 20, [](int x, int) { return 500 + 10 * x; });
    const std::vector<uint16_t> before = s.samples();
    s.host.options.tool = EditorTool::LevelTweak;
    s.click({5, 5});
    ASSERT_TRUE(s.canvas.levelingActive());
    CanvasEdit::Leveling values;
    values.plane = Plane3d(Point3d<double>(0, 0, 0), Point3d<double>(39, 0, 3000), Point3d<double>(0, 19, 0));
    s.canvas.applyLeveling(values, false);
    EXPECT_NE(s.samples(), before);
    s.canvas.toolChanged(EditorTool::LevelTweak, EditorTool::Pointer);
    EXPECT_FALSE(s.canvas.levelingActive());
    EXPECT_EQ(s.samples(), before);
}
