// What every editing canvas does: no context menu, the middle button kept
// from the flat canvases, and the carving list hidden while the canvas
// exists, shown again while it is hidden, left hidden when it was.
#include "modifiers/ui/canvas/EditWin.h"
#include "modifiers/ui/canvas/tests/EditorTestUtil.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include "views/gl/GlRecorder.h"

using namespace editortest;

// Runs the same events through one flat and one solid canvas: both swallow the context menu, but
// the middle press comes back as Taken from the flat one and as RotatePress from the solid one.
TEST(EditWin, NoContextMenuAndTheMiddleButtonStaysOutOfTheFlatCanvas)
{
    Host host;
    ViewArea area(nullptr, "area");
    auto* flat = new EditWin2d(&area, &host, "flat", {}, std::make_unique<GlRecorder>());
    auto* solid = new EditWin3d(&area, &host, "solid", {}, std::make_unique<GlRecorder>());
    for (BoardWin* w : {static_cast<BoardWin*>(flat), static_cast<BoardWin*>(solid)}) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        // True from an event filter is how Qt learns that the event is consumed and goes no
        // further.
        EXPECT_TRUE(w->eventFilter(w, &menu));
        EXPECT_TRUE(w->isOrtho());
    }
    const QPointF at(5, 5);
    QMouseEvent middle(QEvent::MouseButtonPress, at, at, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    EXPECT_EQ(flat->mousePress(&middle), ViewObject::Taken);
    EXPECT_EQ(solid->mousePress(&middle), ViewObject::RotatePress);
    QMouseEvent shiftLeft(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(flat->mousePress(&shiftLeft), ViewObject::ZoomDrag) << "other presses reach the board canvas";
    // The canvases go before the area and the host leave scope, since a canvas still changes its
    // host as it is destroyed.
    delete flat;
    delete solid;
}

TEST(EditWin, TheCarvingListIsHiddenWhileTheCanvasLives)
{
    // With true the list goes true, false, true, false, true over the steps below. With false it
    // stays false throughout, so a canvas that simply showed the list on leaving would fail the
    // second pass.
    for (bool visibleBefore : {true, false}) {
        SCOPED_TRACE(visibleBefore);
        Host host;
        host.carvListVisible = visibleBefore;
        ViewArea area(nullptr, "area");
        auto* w = new EditWin2d(&area, &host, "flat", {}, std::make_unique<GlRecorder>());
        EXPECT_FALSE(host.carvListVisible);
        EXPECT_EQ(w->carvListWasVisible(), visibleBefore);
        w->setShown(false);
        EXPECT_EQ(host.carvListVisible, visibleBefore);
        w->setShown(true);
        EXPECT_FALSE(host.carvListVisible);
        delete w;
        EXPECT_EQ(host.carvListVisible, visibleBefore);
    }
}
