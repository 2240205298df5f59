// The zoom-and-pan container with a fake view: fitting, wheel and drag
// zoom, pan limits, rescaling on resizes it did not cause, scroll bars and
// the routing of input to the view.
#include "views/area/ViewArea.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Content from (10, 20) to (110, 70) in object units, drawn as the OpenGL
// views draw: the object origin at the widget's centre moved by the pan.
class FakeView : public QWidget, public ViewObject
{
public:
    explicit FakeView(ViewArea* area) : QWidget(area), ViewObject(area) {}

    bool empty = false;
    int updates = 0;
    std::vector<int> keyStates;
    int keyPresses = 0;
    std::vector<InputMode> moveModes;

    QRect objectRect(float s, int px, int py) override
    {
        if (empty)
            return QRect();
        return QRect(int(width() / 2 + px + 10 * s), int(height() / 2 + py + 20 * s), int(100 * s), int(50 * s));
    }
    ObjectPoint objectCoord(int x, int y) override { return ObjectPoint{0, x, y, true}; }
    QPoint screenCoord(int x, int y) override { return QPoint(y, x); }
    void updateView() override { ++updates; }
    void updateView(int, int, int, int) override { ++updates; }
    void keyButtonUpdate(int state) override { keyStates.push_back(state); }
    InputMode keyPress(QKeyEvent* e) override
    {
        ++keyPresses;
        return e->key() == Qt::Key_A ? Taken : NoInput;
    }
    bool mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last) override
    {
        moveModes.push_back(mode);
        return ViewObject::mouseMove(e, mode, last);
    }
};

struct Shown
{
    QWidget window;
    ViewArea* area;
    FakeView* view;
    explicit Shown(bool bars = false)
    {
        area = new ViewArea(&window, "file:///tmp/board%201.mpc");
        view = new FakeView(area);
        area->setChild(view, view);
        if (!bars) {
            area->allowHBar(false);
            area->allowVBar(false);
        }
        area->setGeometry(0, 0, 300, 200);
        window.resize(300, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    // Lets the container's own resize pass end (it runs from a zero-time
    // timer, which each turn of the loop runs once it is due).
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, at, view->mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(view, &e);
    }
    void wheel(QPoint at, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
    }
};

} // namespace

TEST(ViewArea, FitsTheContentToTwoThirdsAndCentresIt)
{
    Shown s;
    EXPECT_EQ(s.view->size(), QSize(300, 200));
    // min(300 / 150, 200 / 75) = 2, stable after that.
    EXPECT_FLOAT_EQ(s.area->scale(), 2.0f);
    EXPECT_FLOAT_EQ(s.area->defaultScale(), 2.0f);
    EXPECT_FLOAT_EQ(s.area->maxScale, 40.0f);
    EXPECT_FLOAT_EQ(s.area->minScale, 0.2f);
    // The content (170, 140)-(369, 239) centred: (150 - 269, 100 - 189).
    EXPECT_EQ(s.area->panX, -119);
    EXPECT_EQ(s.area->panY, -89);
    // Limits: a tenth of the width or height of the content stays in view.
    EXPECT_EQ(s.area->minPanX, 30 - 369);
    EXPECT_EQ(s.area->maxPanX, 300 - 30 - 170);
    EXPECT_EQ(s.area->minPanY, 20 - 239);
    EXPECT_EQ(s.area->maxPanY, 200 - 20 - 140);
    EXPECT_EQ(s.area->windowTitle(), QStringLiteral("board 1.mpc"));
    // Forwarding.
    EXPECT_EQ(s.area->objectCoord(3, 4), (ObjectPoint{0, 3, 4, true}));
    EXPECT_EQ(s.area->screenCoord(3, 4), QPoint(4, 3));
}

TEST(ViewArea, WheelNotchesZoomAboutTheMouseWithinTheLimits)
{
    Shown s;
    s.area->scale();
    const int updates = s.view->updates;
    s.wheel(QPoint(150, 100), 120); // at the centre: the pans scale only
    EXPECT_FLOAT_EQ(s.area->curScale, 2.0f * 0.88f);
    EXPECT_EQ(s.area->panX, -105); // -119 x 0.88 = -104.72
    EXPECT_EQ(s.area->panY, -78);  // -89 x 0.88 = -78.32
    EXPECT_GT(s.view->updates, updates);
    s.wheel(QPoint(150, 100), -120);
    EXPECT_FLOAT_EQ(s.area->curScale, 2.0f * 0.88f * 1.12f);
    // Away from the centre the point under the mouse keeps its place (to
    // within the second order of the step): the content point under
    // (250, 100) is (100 - panX) / scale before and after.
    const float before = (100 - s.area->panX) / s.area->curScale;
    s.wheel(QPoint(250, 100), -120);
    EXPECT_NEAR((100 - s.area->panX) / s.area->curScale, before, 1.0);
    // At the maximum a notch inward changes nothing, the pan included.
    s.area->zoom(1000.0f, true);
    EXPECT_FLOAT_EQ(s.area->curScale, s.area->maxScale);
    const int px = s.area->panX;
    s.wheel(QPoint(10, 10), -120);
    EXPECT_FLOAT_EQ(s.area->curScale, s.area->maxScale);
    EXPECT_EQ(s.area->panX, px);
}

TEST(ViewArea, ShiftDraggingThreeHundredPixelsDownAddsOneToTheScale)
{
    Shown s;
    s.area->scale();
    s.mouse(QEvent::MouseButtonPress, {50, 20}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(s.area->inputMode, ViewObject::ZoomDrag);
    for (int y : {120, 220, 320})
        s.mouse(QEvent::MouseMove, {50, y}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_NEAR(s.area->curScale, 3.0f, 1e-5);
    // A second button during the drag keeps the drag; either release ends it.
    s.mouse(QEvent::MouseButtonPress, {50, 320}, Qt::RightButton, Qt::LeftButton | Qt::RightButton,
            Qt::ShiftModifier);
    EXPECT_EQ(s.area->inputMode, ViewObject::ZoomDrag);
    s.mouse(QEvent::MouseButtonRelease, {50, 320}, Qt::RightButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(s.area->inputMode, ViewObject::NoInput);
    // Upward drags take away, and the drag-zoom divisor is the host's.
    s.area->zoomSensitivity = 100;
    s.mouse(QEvent::MouseButtonPress, {50, 120}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    s.mouse(QEvent::MouseMove, {50, 20}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_NEAR(s.area->curScale, 2.0f, 1e-5);
    s.mouse(QEvent::MouseButtonRelease, {50, 20}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
}

TEST(ViewArea, PanningStopsAtItsLimits)
{
    Shown s;
    s.area->scale();
    s.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(s.area->inputMode, ViewObject::PanDrag);
    s.mouse(QEvent::MouseMove, {110, 95}, Qt::NoButton, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(s.area->panX, -109);
    EXPECT_EQ(s.area->panY, -94);
    s.mouse(QEvent::MouseMove, {2000, 2000}, Qt::NoButton, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(s.area->panX, 100);
    EXPECT_EQ(s.area->panY, 40);
    s.mouse(QEvent::MouseMove, {-5000, -5000}, Qt::NoButton, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(s.area->panX, -339);
    EXPECT_EQ(s.area->panY, -219);
    s.mouse(QEvent::MouseButtonRelease, {-5000, -5000}, Qt::RightButton, Qt::NoButton);
    // Zooming in never moves the content to fit the limits: they widen.
    s.area->zoom(0.5f, true);
    EXPECT_LE(s.area->minPanX, s.area->panX);
    EXPECT_LE(s.area->minPanY, s.area->panY);
    // A press the view does not take starts nothing; moves are not handled.
    s.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(s.area->inputMode, ViewObject::NoInput);
}

TEST(ViewArea, EmptyContentHasNoScaleAndNoZoom)
{
    Shown s;
    s.view->empty = true;
    s.area->resetView();
    EXPECT_EQ(s.area->curScale, 0.0f);
    EXPECT_EQ(s.area->panX, 0);
    EXPECT_EQ(s.area->maxPanY, 0);
    s.area->zoom(2.0f, true);
    s.wheel(QPoint(150, 100), -120);
    EXPECT_EQ(s.area->curScale, 0.0f);
}

TEST(ViewArea, ResizesItDidNotCauseRescaleByTheAreaRatio)
{
    Shown s;
    s.area->scale();
    // The container's own layout resizes the view: scale and pan stay.
    s.area->resize(600, 200);
    EXPECT_EQ(s.view->size(), QSize(600, 200));
    EXPECT_FLOAT_EQ(s.area->curScale, 2.0f);
    EXPECT_EQ(s.area->panX, -119);
    Shown::settle();
    // Someone else resizes the view: by sqrt(600 x 100 / (600 x 200)).
    s.view->resize(600, 100);
    EXPECT_NEAR(s.area->curScale, 2.0f / std::sqrt(2.0f), 1e-5);
    EXPECT_EQ(s.area->panX, -84); // -119 x 0.7071 = -84.1
}

// Which resizes rescale goes by the size, not by their timing: one from
// elsewhere that comes while the container is still laying out (before the
// event loop ran) is honoured, enlarging as shrinking; the container's own
// sizes keep the scale even when a hidden view hears of them only once
// shown (from no size at all).
TEST(ViewArea, WhoCausedAResizeIsToldByItsSize)
{
    Shown s;
    s.area->scale();
    s.area->resize(300, 100);
    EXPECT_FLOAT_EQ(s.area->curScale, 2.0f);
    s.view->resize(600, 400); // at once: eight times the area
    float scale = 2.0f * std::sqrt(8.0f);
    EXPECT_NEAR(s.area->curScale, scale, 1e-4);
    // The container gave the view its own size back, keeping the scale.
    EXPECT_EQ(s.view->size(), QSize(300, 100));
    EXPECT_NEAR(s.area->curScale, scale, 1e-4);
    s.view->resize(150, 50); // a quarter of the area
    scale /= 2;
    EXPECT_NEAR(s.area->curScale, scale, 1e-4);

    s.window.hide();
    s.area->resize(30, 10);
    s.area->resize(500, 300);
    s.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
    EXPECT_EQ(s.view->size(), QSize(500, 300));
    EXPECT_NEAR(s.area->curScale, scale, 1e-4) << "refitted or rescaled by a size of its own container";
}

TEST(ViewArea, ScrollBarsShowTheLimitsAndMoveThePan)
{
    Shown s(true);
    s.area->scale();
    Shown::settle();
    QScrollBar* hBar = nullptr;
    QScrollBar* vBar = nullptr;
    for (QScrollBar* b : s.area->findChildren<QScrollBar*>())
        (b->orientation() == Qt::Horizontal ? hBar : vBar) = b;
    ASSERT_TRUE(hBar && vBar);
    EXPECT_TRUE(hBar->isVisible());
    EXPECT_TRUE(vBar->isVisible());
    // The view gives the bars their strips.
    EXPECT_EQ(s.view->width(), 300 - vBar->width());
    EXPECT_EQ(hBar->minimum(), s.area->minPanX);
    EXPECT_EQ(hBar->maximum(), s.area->maxPanX);
    EXPECT_EQ(hBar->value(), s.area->maxPanX + s.area->minPanX - s.area->panX);
    const int updates = s.view->updates;
    hBar->setValue(hBar->minimum());
    EXPECT_EQ(s.area->panX, s.area->maxPanX);
    EXPECT_GT(s.view->updates, updates);
    s.area->allowHBar(false);
    EXPECT_EQ(s.area->findChildren<QScrollBar*>().size(), 1);
}

TEST(ViewArea, ModifierKeysReachTheViewOnlyAsKeyState)
{
    Shown s;
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(s.view, &shift);
    EXPECT_EQ(s.view->keyPresses, 0);
    ASSERT_FALSE(s.view->keyStates.empty());
    EXPECT_EQ(s.view->keyStates.back(), ViewKeys::ShiftButton);
    EXPECT_EQ(s.area->keyState, ViewKeys::ShiftButton);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(s.view, &shiftUp);
    EXPECT_EQ(s.view->keyStates.back(), 0);
    // Other keys go to the view; one it does not take is left to others.
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(s.view, &a);
    EXPECT_EQ(s.area->keyInputMode, ViewObject::Taken);
    EXPECT_TRUE(a.isAccepted());
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    QApplication::sendEvent(s.view, &b);
    EXPECT_FALSE(b.isAccepted());
    EXPECT_EQ(s.view->keyPresses, 2);
    // Mouse events carry the modifiers too (moves without a button reach
    // the container only from views that track the mouse).
    s.view->setMouseTracking(true);
    s.mouse(QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(s.view->keyStates.back(), ViewKeys::ControlButton | ViewKeys::AltButton);
}

// A view deleted before its container (editors close their canvas first):
// the container forgets it, later resizes and its own destruction touch
// nothing freed (the AddressSanitizer build is the one that sees it).
TEST(ViewArea, AViewDeletedFirstIsForgotten)
{
    Shown s;
    delete s.view;
    EXPECT_EQ(s.area->child(), nullptr);
    s.area->setGeometry(0, 0, 320, 240);
    Shown::settle();
    EXPECT_EQ(s.area->objectCoord(3, 4), ObjectPoint());
    EXPECT_EQ(s.area->screenCoord(3, 4), QPoint(0, 0));
}
