// The crop view: the selection a picture starts with under ratio limits,
// the handles under the mouse, drags of corners, edges and the whole
// rectangle, the crop in picture pixels, and a picture of it.
#include "patterneditor/ui/crop/ImageEdit.h"
#include "tests/common/Screenshot.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return img;
}

void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A drag from one point through to another in small steps.
void drag(ImageEdit& view, QPoint from, QPoint to, int steps = 4)
{
    send(&view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        send(&view, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
    send(&view, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace

TEST(ImageEdit, StartingSelectionAndRatioLimits)
{
    ImageEdit view;
    EXPECT_TRUE(view.hasMouseTracking());
    EXPECT_TRUE(view.setImage(picture(400, 200), QSize(400, 200), 0, 0));
    EXPECT_EQ(view.selection(), QRect(0, 0, 400, 200));
    EXPECT_EQ(view.selectedArea(), QRect(0, 0, 400, 200));

    struct Case
    {
        QSize picture;
        double min, max;
        bool fits;
        QRect selection;
    };
    const Case cases[] = {
        // Too wide for a square: cut to 200 x 200 in the middle.
        {{400, 200}, 1.0, 1.0, false, QRect(100, 0, 200, 200)},
        // Ratio 5 against 3/7..7/3: the width cut to 7/3 of the height
        // around the middle (200 -+ 93.3, truncated).
        {{400, 80}, 3.0 / 7, 7.0 / 3, false, QRect(106, 0, 187, 80)},
        // Ratio 1/5: the height cut to 7/3 of the width.
        {{80, 400}, 3.0 / 7, 7.0 / 3, false, QRect(0, 106, 80, 187)},
        {{400, 300}, 3.0 / 7, 7.0 / 3, true, QRect(0, 0, 400, 300)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view.setImage(picture(c.picture.width(), c.picture.height()), c.picture, c.min, c.max), c.fits)
            << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(view.selection(), c.selection) << c.picture.width() << "x" << c.picture.height();
    }

    // Shown at half size, the full selection is still the whole picture.
    EXPECT_TRUE(view.setImage(picture(800, 400), QSize(400, 400), 0, 0));
    EXPECT_EQ(view.displayImage().size(), QSize(400, 200));
    EXPECT_FALSE(view.displayImage().hasAlphaChannel());
    EXPECT_EQ(view.selectedArea(), QRect(0, 0, 800, 400));
    // A third: 1000 / 300 pixels, rounded.
    EXPECT_TRUE(view.setImage(picture(1000, 1000), QSize(300, 300), 0, 0));
    EXPECT_EQ(view.selectedArea(), QRect(0, 0, 1000, 1000));
}

TEST(ImageEdit, HandlesUnderTheMouse)
{
    ImageEdit view;
    view.setImage(picture(400, 200), QSize(400, 200), 0, 0);
    // Selection 0..400 by 0..200: tenths of 40 and 20 pixels.
    struct Case
    {
        QPoint at;
        ImageEdit::ControlPoint point;
    };
    const Case cases[] = {
        {{5, 5}, ImageEdit::TopLeft},      {{200, 5}, ImageEdit::TopEdge},
        {{395, 5}, ImageEdit::TopRight},   {{5, 100}, ImageEdit::LeftEdge},
        {{200, 100}, ImageEdit::Inside},   {{395, 100}, ImageEdit::RightEdge},
        {{5, 195}, ImageEdit::BottomLeft}, {{200, 195}, ImageEdit::BottomEdge},
        {{395, 195}, ImageEdit::BottomRight},
        {{405, 100}, ImageEdit::RightEdge}, // within 10 pixels outside
        {{420, 100}, ImageEdit::NoPoint},   {{200, 215}, ImageEdit::NoPoint},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.controlPointAt(c.at), c.point) << c.at.x() << "," << c.at.y();
    EXPECT_DOUBLE_EQ(view.calculateAspect(QPoint(0, 0), QPoint(400, 200)), 2.0);

    // Hovering shows the handle's cursor.
    view.resize(400, 200);
    send(&view, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
    EXPECT_EQ(view.activePoint(), ImageEdit::TopLeft);
    EXPECT_EQ(view.cursor().shape(), Qt::SizeFDiagCursor);
    send(&view, QEvent::MouseMove, QPoint(200, 100), Qt::NoButton);
    EXPECT_EQ(view.cursor().shape(), Qt::SizeAllCursor);
}

TEST(ImageEdit, Drags)
{
    ImageEdit view;
    view.resize(400, 200);
    view.setImage(picture(800, 400), QSize(400, 200), 0, 0);
    QSignalSpy areas(&view, &ImageEdit::areaChanged);

    // The left edge moved right by 100: the crop starts 200 picture pixels in.
    drag(view, QPoint(0, 100), QPoint(100, 100));
    EXPECT_EQ(view.selection(), QRect(100, 0, 300, 200));
    ASSERT_FALSE(areas.isEmpty());
    EXPECT_EQ(areas.last().at(0).toRect(), QRect(200, 0, 600, 400));
    EXPECT_EQ(view.activePoint(), ImageEdit::NoPoint);

    // An edge that would leave the selection 29 wide does nothing; 30 is
    // allowed. (The right edge, at 400, is grabbed at 398.)
    const int before = int(areas.size());
    drag(view, QPoint(398, 100), QPoint(127, 100), 1);
    EXPECT_EQ(view.selection(), QRect(100, 0, 300, 200));
    EXPECT_EQ(int(areas.size()), before);
    drag(view, QPoint(398, 100), QPoint(128, 100), 1);
    EXPECT_EQ(view.selection(), QRect(100, 0, 30, 200));
    drag(view, QPoint(129, 100), QPoint(399, 100), 1);
    EXPECT_EQ(view.selection(), QRect(100, 0, 300, 200));

    // The whole rectangle moves, but not out of the picture.
    drag(view, QPoint(250, 100), QPoint(50, 100));
    EXPECT_EQ(view.selection(), QRect(0, 0, 300, 200));

    // A corner keeps the ratio at the start of the drag (3 : 2).
    drag(view, QPoint(298, 198), QPoint(148, 98), 6);
    const QRect s = view.selection();
    EXPECT_EQ(s.topLeft(), QPoint(0, 0));
    EXPECT_LT(s.width(), 300);
    EXPECT_NEAR(double(s.width()) / s.height(), 1.5, 0.02);
}

TEST(ImageEdit, RatioLimitsHoldDuringDrags)
{
    ImageEdit view;
    view.resize(400, 400);
    view.setImage(picture(400, 400), QSize(400, 400), 3.0 / 7, 7.0 / 3);
    EXPECT_EQ(view.selection(), QRect(0, 0, 400, 400));
    // Raising the bottom edge to 150 would make the ratio 400 / 150 > 7/3:
    // the edge stops where the ratio is still allowed.
    drag(view, QPoint(200, 398), QPoint(200, 150), 8);
    const QRect s = view.selection();
    EXPECT_LE(double(s.width()) / s.height(), 7.0 / 3);
    EXPECT_GT(s.height(), 150);
}

TEST(ImageEdit, SizingAndResizing)
{
    ImageEdit view;
    view.resize(400, 200);
    view.setImage(picture(800, 400), QSize(400, 200), 0, 0);
    QSignalSpy areas(&view, &ImageEdit::areaChanged);
    // 300 x 100 picture pixels from the top-left corner.
    view.updateSelection(300, 100);
    EXPECT_EQ(view.selection(), QRect(0, 0, 150, 50));
    ASSERT_EQ(areas.size(), 1);
    EXPECT_EQ(areas.at(0).at(0).toRect(), QRect(0, 0, 300, 100));
    // More than the picture holds: cut at its edge.
    view.updateSelection(5000, 5000);
    EXPECT_EQ(view.selectedArea(), QRect(0, 0, 800, 400));

    view.show();
    view.updateSelection(400, 200);
    drag(view, QPoint(100, 50), QPoint(200, 100)); // moved to 100,50 (display)
    EXPECT_EQ(view.selection(), QRect(100, 50, 200, 100));
    const QRect before = view.selectedArea();
    // Twice as large: the same part of the picture stays selected.
    view.resize(800, 400);
    EXPECT_EQ(view.displayImage().size(), QSize(800, 400));
    EXPECT_EQ(view.selectedArea(), before);
    view.resize(300, 300);
    const QRect after = view.selectedArea();
    EXPECT_NEAR(after.left(), before.left(), 3);
    EXPECT_NEAR(after.width(), before.width(), 3);
    EXPECT_NEAR(after.height(), before.height(), 3);
}

TEST(ImageEdit, Picture)
{
    ImageEdit empty;
    empty.resize(120, 80);
    const QImage black = empty.grab().toImage();
    EXPECT_EQ(black.pixelColor(60, 40), QColor(Qt::black));

    ImageEdit view;
    view.resize(400, 300);
    view.setImage(picture(400, 200), view.size(), 1.0, 1.0);
    const QImage shot = view.grab().toImage();
    screenshot::save(shot, QStringLiteral("image_edit"));
    // The picture fills the top, the margin below shows the background, and
    // the dashed yellow outline lies over the selection's left edge.
    EXPECT_EQ(shot.pixelColor(350, 250), view.palette().color(view.backgroundRole()));
    const QColor edge = shot.pixelColor(100, 100);
    const QColor plain = view.displayImage().pixelColor(100, 100);
    EXPECT_TRUE(edge != plain);
    EXPECT_GE(edge.red(), plain.red());
    EXPECT_GE(edge.green(), plain.green());
}
