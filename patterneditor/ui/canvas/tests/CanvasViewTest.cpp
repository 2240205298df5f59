// The canvas on screen: the palette's index map and colours, the relief
// drawn over the checkerboard in a ViewArea, a dab redrawing only its own
// box, the selection outline in yellow, and a picture of it all.
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "tests/common/Wait.h"
#include "patterneditor/ui/canvas/CanvasView.h"
#include "tests/common/Screenshot.h"
#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace canvastest;

namespace {

// A 240 x 180 canvas of those heights, shown in a 480 x 360 view fitted to it.
struct ShownCanvas
{
    explicit ShownCanvas(const std::function<int(int, int)>& heights)
    {
        canvas.padding = false;
        area.resize(480, 360);
        canvas.addPattern(0, 0, makePattern(240, 180, heights));
        area.show();
        if (!QTest::qWaitForWindowExposed(&area))
            return;
        area.scale();
        view.redraw(true);
        QApplication::processEvents();
    }
    Host host;
    CanvasEdit canvas{&host};
    ViewArea area{nullptr, "area"};
    CanvasView view{&canvas, &area};
};

} // namespace

TEST(CanvasView, PaletteIndicesAndColours)
{
    const struct
    {
        int height, index;
    } cases[] = {{0, 0}, {1, 1}, {67, 1}, {100, 1}, {128, 1}, {192, 2}, {8192, 127}, {16384, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(CanvasView::indexOf(c.height), c.index) << c.height;

    CanvasEdit canvas;
    CanvasView view(&canvas, nullptr);
    EXPECT_EQ(view.colorTable()[0], qRgba(0, 0, 0, 0));
    EXPECT_EQ(view.colorTable()[200], qRgb(200, 200, 200));
    view.updateHighlight(true);
    EXPECT_EQ(view.colorTable()[0], qRgba(255, 0, 0, 100));
    view.updateHighlight(false);
    view.setColorization(true);
    view.setBand(10, 255);
    view.buildColorTable(0);
    for (int j : {10, 75, 150, 255}) {
        const double f = j * M_PI / 150;
        EXPECT_EQ(view.colorTable()[j], qRgb(0, int((std::sin(f + M_PI / 2) * 0.5 + 0.5) * 255),
                                             int((std::sin(f - M_PI) * 0.5 + 0.5) * 255)))
            << j;
    }
    EXPECT_EQ(view.colorTable()[9], qRgb(9, 9, 9)); // below the band: grey
    view.setColorization(false);
    view.buildColorTable(5); // entry (5 + j) % 256 holds grey j
    EXPECT_EQ(view.colorTable()[105], qRgb(100, 100, 100));
}

TEST(CanvasView, DrawsTheReliefAndRedrawsOnlyWhatChanged)
{
    // A dome, with an empty ring around it.
    ShownCanvas fixture([](int x, int y) {
        const double d = std::hypot(x - 120.0, y - 90.0);
        return d < 80 ? int(16384 * (1 - d / 100)) : 0;
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.area));
    Host& host = fixture.host;
    CanvasEdit& canvas = fixture.canvas;
    ViewArea& area = fixture.area;
    CanvasView& view = fixture.view;
    view.takeRedrawn();

    const CanvasViewport& v = canvas.viewport();
    const QImage before = view.backBuffer().toImage();
    // Each shown pixel has the palette colour of the sample that the
    // layer's screen rectangle stretched over its samples puts there.
    const QPoint topLeft = CanvasEdit::obj2scr(0, 0, v);
    const QPoint end = CanvasEdit::obj2scr(240, 180, v);
    const float fx = 240.0f / float(end.x() - topLeft.x()), fy = 180.0f / float(end.y() - topLeft.y());
    auto sampleAt = [&](QPoint s, int dx = 0) {
        return canvas.compositeAt(
            QPoint(int(float(s.x() - topLeft.x()) * fx) + dx, int(float(s.y() - topLeft.y()) * fy)));
    };
    // The view steps along a row by adding the factor, so on an exact
    // sample boundary it may still show the sample before.
    auto shows = [&](const QImage& image, QPoint s) {
        const QRgb c = image.pixel(s);
        return c == view.colorTable()[CanvasView::indexOf(sampleAt(s))] ||
               c == view.colorTable()[CanvasView::indexOf(sampleAt(s, -1))];
    };
    EXPECT_GT(v.scale, 1.0f); // the container fitted the canvas
    for (QPoint q : {QPoint(120, 90), QPoint(100, 60), QPoint(170, 120)}) {
        const QPoint s = CanvasEdit::obj2scr(q.x(), q.y(), v);
        EXPECT_TRUE(shows(before, s)) << q.x() << "," << q.y();
    }
    // The empty ring shows the checkerboard.
    const QRgb empty = before.pixel(CanvasEdit::obj2scr(5, 5, v));
    EXPECT_TRUE(empty == qRgb(180, 200, 230) || empty == qRgb(150, 180, 220));

    // A dab redraws the screen box of its samples, not the widget.
    host.options.tool = EditorTool::Paint;
    host.options.toolHeight = 4000;
    host.options.brushSize = 10;
    const QPoint at = CanvasEdit::obj2scr(120, 90, v);
    // Over the canvas a brush tool shows its outline; the pointer does not.
    view.setViewCursor(at);
    EXPECT_TRUE(view.brushPreviewShown());
    host.options.tool = EditorTool::Pointer;
    view.setViewCursor(at);
    EXPECT_FALSE(view.brushPreviewShown());
    EXPECT_EQ(view.cursor().shape(), viewCursor(ViewCursor::Forbidden).shape());
    host.options.tool = EditorTool::Paint;
    view.takeRedrawn();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    const QRect redrawn = view.takeRedrawn();
    ASSERT_FALSE(redrawn.isEmpty());
    EXPECT_LT(redrawn.width() * redrawn.height(), view.width() * view.height() / 4);
    EXPECT_TRUE(redrawn.contains(at));
    EXPECT_TRUE(shows(view.backBuffer().toImage(), at));
    EXPECT_EQ(canvas.compositeAt({120, 90}), 4000);

    // A selection area shows its outline, yellow under the black and white
    // dashes of the ants, which march on with the timer.
    canvas.addSelectArea(QRect(QPoint(40, 30), QPoint(200, 150)), SelectArea::Add);
    QApplication::processEvents();
    const QImage shown = view.grab().toImage();
    int dashes[2] = {0, 0};
    for (int x = 41; x < 200; ++x) {
        const QRgb c = shown.pixel(CanvasEdit::obj2scr(x, 30, v));
        dashes[0] += c == qRgb(0, 0, 0);
        dashes[1] += c == qRgb(255, 255, 255);
        ASSERT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255) || c == QColor(Qt::yellow).rgb()) << x;
    }
    EXPECT_GT(dashes[0], 10);
    EXPECT_GT(dashes[1], 10);
    screenshot::save(area.grab().toImage(), QStringLiteral("pattern-canvas-selection"));
    // The ants march: the dashes move on by themselves.
    const int dash = view.dashOffset();
    EXPECT_TRUE(testutil::waitFor([&] { return view.dashOffset() != dash; }));
    canvas.editSelectNone();
    QApplication::processEvents();

    // The zoom tool doubles the scale about the click, Control halves it.
    host.options.tool = EditorTool::Zoom;
    const float scale = area.curScale;
    const QPoint click(view.width() / 2, view.height() / 2);
    canvas.mouseRelease({click, Qt::LeftButton, {}}, canvas.mousePress({click, Qt::LeftButton, {}}));
    EXPECT_NEAR(area.curScale, std::min(scale * 2, area.maxScale), 1e-4);
    canvas.mousePress({click, Qt::LeftButton, Qt::ControlModifier});
    EXPECT_NEAR(area.curScale, std::min(scale * 2, area.maxScale) / 2, 1e-4);
    host.options.tool = EditorTool::Paint;

    // Centring on a point brings it to the middle of the view.
    view.centerView(-60, -45); // the canvas centre is (119, 89): (59, 44)
    const QPoint middle = CanvasEdit::obj2scr(59, 44, canvas.viewport());
    EXPECT_LE(std::abs(middle.x() - view.width() / 2), 2);
    EXPECT_LE(std::abs(middle.y() - view.height() / 2), 2);
    screenshot::save(area.grab().toImage(), QStringLiteral("pattern-canvas-view"));
}

// The tweak guides over the relief: the levelling rectangle in yellow (it
// wins over every other guide), the rotate tweak's cross in blue, and the
// level tweak's lines between the points picked so far.
TEST(CanvasView, TweakGuides)
{
    ShownCanvas fixture([](int, int) { return 0; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.area));
    Host& host = fixture.host;
    CanvasEdit& canvas = fixture.canvas;
    ViewArea& area = fixture.area;
    CanvasView& view = fixture.view;
    const CanvasViewport& v = canvas.viewport();
    const QRgb blue = QColor(Qt::blue).rgb(), yellow = QColor(Qt::yellow).rgb();
    const QPoint a = CanvasEdit::obj2scr(20, 40, v), b = CanvasEdit::obj2scr(200, 40, v),
                 c = CanvasEdit::obj2scr(200, 150, v);
    const QPoint abMiddle((a.x() + b.x()) / 2, a.y()), bcMiddle(b.x(), (b.y() + c.y()) / 2);
    const QPoint crossRow(5, view.height() / 2), crossColumn(view.width() / 2, 5);

    CanvasEdit::LevelGuide levelRect;
    levelRect.rectShown = true;
    levelRect.corner1 = QPointF(100, 80);
    levelRect.corner2 = QPointF(20, 20);
    CanvasEdit::LevelGuide picked;
    picked.picked = {QPoint(20, 40), QPoint(200, 40), QPoint(200, 150)};
    const struct
    {
        const char* name;
        int tool, stage;
        bool rect;
        std::vector<std::pair<QPoint, QRgb>> drawn;
        std::vector<std::pair<QPoint, QRgb>> notDrawn;
    } cases[] = {
        {"rectangle", EditorTool::Paint, 0, true, {{{20, 50}, yellow}, {{60, 20}, yellow}, {{100, 79}, yellow}}, {}},
        {"rectangle over the cross", EditorTool::RotateTweak, 0, true, {{{60, 80}, yellow}}, {{crossRow, blue}}},
        {"cross", EditorTool::RotateTweak, 0, false, {{crossRow, blue}, {crossColumn, blue}}, {}},
        {"no guide", EditorTool::Paint, 2, false, {}, {{crossRow, blue}, {abMiddle, blue}}},
        {"level idle", EditorTool::LevelTweak, 0, false, {}, {{abMiddle, blue}, {crossRow, blue}}},
        {"two points", EditorTool::LevelTweak, 2, false, {{abMiddle, blue}}, {{bcMiddle, blue}}},
        {"three points", EditorTool::LevelTweak, 4, false, {{abMiddle, blue}, {bcMiddle, blue}}, {}},
    };
    for (const auto& t : cases) {
        host.options.tool = t.tool;
        CanvasEdit::LevelGuide guide = t.rect ? levelRect : picked;
        guide.stage = t.stage;
        canvas.setLevelGuide(guide);
        const QImage shown = view.grab().toImage();
        for (const auto& [at, colour] : t.drawn)
            EXPECT_EQ(shown.pixel(at), colour) << t.name << " at " << at.x() << "," << at.y();
        for (const auto& [at, colour] : t.notDrawn)
            EXPECT_NE(shown.pixel(at), colour) << t.name << " at " << at.x() << "," << at.y();
        if (std::string(t.name) == "three points")
            screenshot::save(area.grab().toImage(), QStringLiteral("pattern-canvas-level-guides"));
    }

    // Entering or leaving the level tweak forgets its points; Select None
    // hides the rectangle.
    canvas.toolChanged(EditorTool::LevelTweak, EditorTool::Paint);
    EXPECT_EQ(canvas.levelGuide().stage, 0);
    canvas.setLevelGuide(levelRect);
    canvas.editSelectNone();
    EXPECT_FALSE(canvas.levelGuide().rectShown);
}
