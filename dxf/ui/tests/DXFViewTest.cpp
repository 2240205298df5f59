// The 2D view of the drawing workspace, drawn for real under a virtual X
// server: selecting by click and band, dragging and turning the selection,
// zooming with the wheel, the grid's steps and label.
#include "dxf/ui/DXFWin.h"
#include "dxf/workspace/DXFModel.h"
#include "views/area/ViewArea.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace dxf;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test itself. The tests use it before building a ViewFixture, so no OpenGL view is
// created where none can work. The do-while makes it a single statement.
#define SKIP_WITHOUT_OPENGL()                                                                \
    do {                                                                                      \
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !GLWin::hasOpenGL())  \
            GTEST_SKIP() << "no OpenGL windows here (run under xvfb-run with Mesa)";          \
    } while (0)

namespace {

// Two horizontal lines, (0, 0)-(10, 0) and (0, 10)-(10, 10), and a
// diagonal (20, 0)-(24, 4), shown in a 600 x 400 view.
struct ViewFixture
{
    // Declared first and so destroyed last: the window goes before the model, and the destructor
    // has deleted the view before either.
    std::unique_ptr<DXFModel> model;
    QWidget window;
    ViewArea* area;
    DXFWin* view;
    // The names follow DoubleRect, where _top holds the smaller y: this is the line at y 0, and
    // bottom is the one at y 10.
    DXFShape* top = nullptr;
    DXFShape* bottom = nullptr;
    DXFShape* diagonal = nullptr;

    // Builds the model, then the view on it, then shows the window. The zoom is reset last, once
    // the window is exposed at its real size, so that the scale fits the 600 x 400 area.
    ViewFixture()
    {
        DXFEntityList list;
        list.append(new DXFLine(DoublePoint(0, 0), 0, DoublePoint(10, 0), 0));
        list.append(new DXFLine(DoublePoint(0, 10), 0, DoublePoint(10, 10), 0));
        list.append(new DXFLine(DoublePoint(20, 0), 0, DoublePoint(24, 4), 0));
        model = std::make_unique<DXFModel>(0, &list);
        // The children come in the order the lines were appended, which the three casts below rely
        // on.
        const auto& kids = model->_unassignedList->children();
        top = qobject_cast<DXFShape*>(kids.at(0));
        bottom = qobject_cast<DXFShape*>(kids.at(1));
        diagonal = qobject_cast<DXFShape*>(kids.at(2));
        window.resize(600, 400);
        area = new ViewArea(&window, "area");
        // Without scroll bars the view can use the whole 600 x 400, the size the mapping test
        // calculates with.
        area->allowHBar(false);
        area->allowVBar(false);
        area->setGeometry(0, 0, 600, 400);
        view = new DXFWin(area, "dxfWin");
        view->setModel(model.get());
        view->setPreviewUnits(0);
        area->setChild(view, view);
        // The items were made before the view existed, so each is handed to it here.
        DXFFullModelIterator it(model.get());
        for (DXFModelItem* item = it.toFirst(); item; item = ++it)
            view->created(item);
        window.show();
        // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        view->resetZoom();
    }
    ~ViewFixture() { dropView(); }
    // The area lets go of the view before it is deleted. May run twice: a test can call it early,
    // and the destructor then finds a null view, for which the delete does nothing.
    void dropView()
    {
        area->setChild(nullptr, nullptr);
        delete view;
        view = nullptr;
    }
    // Rounds to whole pixels, so a position taken back through objectCoord can be off by up to
    // about one pixel, or 1 / viewScale() units. The tolerances in the tests come from this.
    QPoint at(double x, double y) const { return view->screenCoord(DoublePoint(x, y)); }
    // Delivers the event straight to the view and returns once it is handled, so results can be
    // checked at once. The button argument is the one that changed, buttons those held afterwards:
    // a release names the left button but holds none.
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(p), QPointF(view->mapToGlobal(p)), button, buttons, mods);
        QApplication::sendEvent(view, &e);
    }
    void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, mods);
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    }
    // Splits the way into equal moves that end exactly on the target: 40 pixels in 4 steps gives
    // 10, 20, 30 and 40.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier, int steps = 4)
    {
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, mods);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
        for (int i = 1; i <= steps; ++i)
            mouse(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    }
    std::set<DXFModelItem*> selection() const { return model->_selection; }
};

// Repaints each OpenGL view first, so the picture shows the state after the last change.
void screenshot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
    for (GLWin* v : w->findChildren<GLWin*>())
        v->updateGL();
    w->grab().save(QStringLiteral(QEL_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
}

} // namespace

TEST(DXFView, MappingFitsTheDrawingAndRoundTrips)
{
    SKIP_WITHOUT_OPENGL();
    ViewFixture f;
    // The width limits here: 480 of the 600 pixels for 24 units is about 20 pixels per unit, which
    // makes the height of 10 units about 200 pixels, well inside 80 % of 400.
    const double s = f.view->viewScale();
    ASSERT_GT(s, 0);
    const DoubleRect& b = f.view->viewBounds();
    EXPECT_EQ(QList<double>({b._left, b._top, b._right, b._bottom}), QList<double>({0, 0, 24, 10}));
    // The drawing fills 80 % of the limiting side and sits in the middle.
    EXPECT_NEAR(24 * s, 0.8 * 600, 600 * 0.02);
    const QPoint c = f.at(12, 5);
    EXPECT_NEAR(c.x(), 300, 1);
    EXPECT_NEAR(c.y(), 200, 1);
    const DoublePoint back = f.view->objectCoord(f.at(3, 7));
    EXPECT_NEAR(back.x, 3, 1 / s);
    EXPECT_NEAR(back.y, 7, 1 / s);
    screenshot(&f.window, "dxf_view");
}

TEST(DXFView, ClicksSelectExactlyOrToggleWithControl)
{
    SKIP_WITHOUT_OPENGL();
    ViewFixture f;
    f.click(f.at(5, 0));
    EXPECT_EQ(f.selection(), std::set<DXFModelItem*>({f.top}));
    f.click(f.at(5, 10), Qt::ControlModifier);
    EXPECT_EQ(f.selection(), std::set<DXFModelItem*>({f.top, f.bottom}));
    f.click(f.at(5, 0), Qt::ControlModifier);
    EXPECT_EQ(f.selection(), std::set<DXFModelItem*>({f.bottom}));
    f.click(f.at(5, 5)); // empty space
    EXPECT_TRUE(f.selection().empty());
    // A deleted shape is neither hit nor drawn.
    f.top->setSelected(true);
    f.model->deleteSelectedItems();
    // The line still had its place at (5, 0) when it was deleted, so a null result means that the
    // hit test leaves out deleted shapes.
    EXPECT_EQ(f.view->hitShape(DoublePoint(5, 0)), nullptr);
}

// The bands start a whole unit, about 20 pixels, away from the lines, because a press on a
// selected shape drags it instead of opening a band.
TEST(DXFView, RubberBandSelectsWhatLiesWhollyInside)
{
    SKIP_WITHOUT_OPENGL();
    ViewFixture f;
    // At most 10 pixels: no band.
    f.drag(f.at(-1, -1), f.at(-1, -1) + QPoint(6, 6));
    EXPECT_EQ(f.view->mode(), DXFWin::SelectMode);
    EXPECT_TRUE(f.selection().empty());
    // Around both lines, not the diagonal.
    f.drag(f.at(-1, -1), f.at(11, 11));
    EXPECT_EQ(f.selection(), std::set<DXFModelItem*>({f.top, f.bottom}));
    EXPECT_EQ(f.view->mode(), DXFWin::SelectMode);
    // With Control at the start the earlier selection stays.
    f.drag(f.at(19, -1), f.at(25, 5), Qt::ControlModifier);
    EXPECT_EQ(f.selection(), std::set<DXFModelItem*>({f.top, f.bottom, f.diagonal}));
    f.drag(f.at(19, -1), f.at(25, 5));
    EXPECT_EQ(f.selection(), std::set<DXFModelItem*>({f.diagonal}));
}

TEST(DXFView, DraggingTheSelectionMovesItAsOneStep)
{
    SKIP_WITHOUT_OPENGL();
    ViewFixture f;
    // The click selects the line first; the drag that follows starts on it and so moves the
    // selection.
    f.click(f.at(5, 10));
    const double s = f.view->viewScale();
    f.drag(f.at(5, 10), f.at(5, 10) + QPoint(40, 0));
    const DoubleRect moved = f.bottom->getBoundingBox();
    // 40 pixels at about 20 per unit is some 2 units; two pixels of rounding are allowed. The y
    // must not change at all, since the drag is level.
    EXPECT_NEAR(moved._left, 40 / s, 2 / s);
    EXPECT_NEAR(moved._top, 10, 1e-9);
    EXPECT_EQ(f.view->mode(), DXFWin::SelectMode);
    // One undo takes back all four moves of the drag.
    f.model->undo();
    EXPECT_NEAR(f.bottom->getBoundingBox()._left, 0, 1e-9);
}

// The drawings follow their items through one shared link, not a
// connection each: a moved item's drawing has its new box, and once the view
// is gone its items change without reaching it.
TEST(DXFView, DrawingsFollowTheirItemsAndItemsOutliveTheView)
{
    SKIP_WITHOUT_OPENGL();
    ViewFixture f;
    // Clears the repaint mark left from setting up, so the mark checked next can only come from
    // moveBy.
    f.view->viewTimerUpdate();
    f.bottom->moveBy(3, 2);
    EXPECT_TRUE(f.view->viewDirty());
    const DoubleRect drawn = f.view->shapes().at(f.bottom)->bounds();
    EXPECT_DOUBLE_EQ(drawn._left, 3);
    EXPECT_DOUBLE_EQ(drawn._right, 13);
    EXPECT_DOUBLE_EQ(drawn._top, 12);
    // Doubling works from the origin: the diagonal's right edge goes from 24 to 48 and the moved
    // line's left edge from 3 to 6. The last move by 1 then gives the 7 checked at the end.
    f.model->scale(2.0, false);
    EXPECT_DOUBLE_EQ(f.view->shapes().at(f.diagonal)->bounds()._right, 48);
    f.dropView();
    f.bottom->moveBy(1, 0);
    f.model->selectAll(false);
    EXPECT_DOUBLE_EQ(f.bottom->getBoundingBox()._left, 7);
}

TEST(DXFView, ControlTurnsInFifteenDegreeSteps)
{
    SKIP_WITHOUT_OPENGL();
    ViewFixture f;
    f.diagonal->setSelected(true);
    f.view->rotateMode(true);
    ASSERT_EQ(f.view->mode(), DXFWin::RotateMode);
    // About the diagonal's centre (22, 2): from due right to 20 degrees, then on to 40.
    const double r = 10;
    auto point = [&](double degrees) {
        const double a = degrees * M_PI / 180;
        return f.at(22 + r * std::cos(a), 2 + r * std::sin(a));
    };
    f.mouse(QEvent::MouseButtonPress, point(0), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    f.mouse(QEvent::MouseMove, point(0.5), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    // Half a degree is nearer to 0 than to 15, so nothing is turned yet.
    EXPECT_EQ(f.view->rotateApplied(), 0.0);
    f.mouse(QEvent::MouseMove, point(20), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    // 20 degrees is nearest to the 15 degree step; the 5 left over are kept for the next move. The
    // 20 degrees added then make 25, which rounds to 30 and brings the total to 45. Without the
    // carried 5 it would stop at 30.
    EXPECT_NEAR(f.view->rotateApplied(), M_PI / 12, 1e-9);
    // 15 + 25 degrees dragged: the nearest step is 45, the rest carried.
    f.mouse(QEvent::MouseMove, point(40), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_NEAR(f.view->rotateApplied(), M_PI / 4, 1e-9);
    f.mouse(QEvent::MouseButtonRelease, point(40), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    screenshot(&f.window, "dxf_view_rotate");
    f.view->rotateMode(false);
    EXPECT_EQ(f.view->mode(), DXFWin::SelectMode);
    // The turn is one step: undone at once.
    f.model->undo();
    const DoubleRect b = f.diagonal->getBoundingBox();
    EXPECT_NEAR(b._left, 20, 1e-6);
    EXPECT_NEAR(b._bottom, 4, 1e-6);
}

TEST(DXFView, WheelZoomsAboutThePointer)
{
    SKIP_WITHOUT_OPENGL();
    ViewFixture f;
    const double s0 = f.view->viewScale();
    const QPoint p = f.at(10, 0);
    // Read back from the rounded pixel instead of taken as (10, 0), so that the pixel's own
    // rounding does not enter the comparison after the zoom.
    const DoublePoint under = f.view->objectCoord(p);
    // In this view an angle delta of -120, one wheel notch, enlarges by 1.2; the +120 sent later
    // shrinks by the same factor and restores the scale.
    QWheelEvent in(QPointF(p), QPointF(f.view->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view, &in);
    EXPECT_NEAR(f.view->viewScale(), s0 * 1.2, s0 * 1e-5);
    const DoublePoint still = f.view->objectCoord(p);
    EXPECT_NEAR(still.x, under.x, 1 / f.view->viewScale());
    EXPECT_NEAR(still.y, under.y, 1 / f.view->viewScale());
    QWheelEvent out(QPointF(p), QPointF(f.view->mapToGlobal(p)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view, &out);
    EXPECT_NEAR(f.view->viewScale(), s0, s0 * 1e-4);
}

TEST(DXFView, GridStepsWalkTheMultipliersAndLabelTheMajorStep)
{
    SKIP_WITHOUT_OPENGL();
    ViewFixture f;
    // The longer side, 600 pixels. Dividing it by the extent gives pixels per preview unit, so an
    // extent of 60 sets a scale of 10.
    const int side = std::max(f.area->width(), f.area->height());
    const struct
    {
        double extent; // the larger side in preview units
        double minor;
    } cases[] = {{60, 2}, {10, 0.2}, {120, 2.5}, {30, 1}};
    for (const auto& c : cases) {
        f.area->curScale = float(side / c.extent);
        // Setting curScale directly bypasses the zoom functions, so the steps are computed by an
        // explicit call.
        f.view->computeGridSteps();
        EXPECT_NEAR(f.view->gridStep(), c.minor, 1e-6) << c.extent;
        EXPECT_NEAR(f.view->majorGridStep(), 5 * c.minor, 1e-6) << c.extent;
    }
    // Millimetres shown for a drawing in millimetres, major step 10 mm.
    f.model->_units = 2;
    f.view->setPreviewUnits(2);
    f.area->curScale = float(side / 100.0);
    f.view->computeGridSteps();
    EXPECT_EQ(f.view->gridLabel(), QStringLiteral("10.00 mm / Major Division"));
    f.view->toggleGrid();
    EXPECT_FALSE(f.view->showGrid());
}

TEST(DXFView, SelectionOfShapesAndBoardsMarksTheViewForRepaint)
{
    SKIP_WITHOUT_OPENGL();
    ViewFixture f;
    f.model->addBoard(DoublePoint(30, 30), false, 0.5, 0.5);
    f.model->addBoard(DoublePoint(30, 30), false, 0.5, 0.5);
    // The second board added is the current one, so selecting board 0 in the last case is a real
    // change.
    ASSERT_EQ(f.model->currentBoard(), f.model->_boardList.at(1));
    const struct
    {
        const char* what;
        // Runs in table order on one shared fixture: the deselect case needs the shape selected by
        // the case before it.
        std::function<void()> change;
    } cases[] = {
        {"a shape selected", [&] { f.top->setSelected(true); }},
        {"a shape deselected", [&] { f.top->setSelected(false); }},
        {"everything selected", [&] { f.model->selectAll(true); }},
        {"another board made current", [&] { f.model->selectBoard(0); }},
    };
    for (const auto& c : cases) {
        f.view->viewTimerUpdate(); // paints and clears the mark
        // An ASSERT, since a view that is still marked would let the check after the change pass
        // without proving anything.
        ASSERT_FALSE(f.view->viewDirty()) << c.what;
        c.change();
        EXPECT_TRUE(f.view->viewDirty()) << c.what;
    }
}
