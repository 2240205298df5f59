// The modifier editors walked in the main window as a user walks them, on a
// new board: opened from the menus on what the user drew or placed, changed
// with clicks and keys, then OK or Cancel; the window's event loop then runs
// as the program's does (the render the press asked for comes before the
// editor's deletion, and may renew what was handed over), and Edit › Undo
// and Edit › Redo take the step back and do it again, each followed by a
// render. The program stays up, the board holds what the editor made, and
// under the AddressSanitizer build a window holding freed memory fails the
// test.
#include "dialogs/board/BoardSettingsDialog.h"
#include "dialogs/carving/CarvTiltDialog.h"
#include "dialogs/carving/SurfaceDialog.h"
#include "dialogs/cut/BitSelectDialog.h"
#include "dialogs/cut/CarvingCutDialog.h"
#include "dialogs/cut/CutOutDialog.h"
#include "dialogs/layout/PathOffsetDialog.h"
#include "foundation/undo/Undo.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/dock/PatternTools.h"
#include "foundation/runtime/Cache.h"
#include "model/board/CarvingNode.h"
#include "model/board/Startup.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "modifiers/envelope/Envelope.h"
#include "modifiers/trajectory/PatternTrajectory.h"
#include "modifiers/common/ModifiersStartup.h"
#include "modifiers/ui/envelope/EnvelopeEditWidget.h"
#include "modifiers/ui/profile/ProfileEditWidget.h"
#include "modifiers/ui/trajectory/PatternTrajectoryWidget.h"
#include "modifiers/ui/vectorgroup/VectorGroupWidget.h"
#include "modifiers/vectorgroup/VectorGroupData.h"
#include "relief/surface/Surface.h"
#include "relief/ui/PuffDialog.h"
#include "relief/vector/SplineData.h"
#include "tests/common/StreamTestUtil.h"
#include "text/ui/TextDialog.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTextEdit>
#include <QTreeWidget>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace shelltest;
using testutil::runLoopUntil;
using testutil::waitFor;

namespace {

// What the program loads before its window: the caches, the model's
// generated surfaces and the modifiers' steps (a render renews pattern
// trajectories and bends envelopes through them).
struct ProgramServices
{
    ProgramServices()
    {
        initCaches();
        initModel();
        initModifiers();
    }
};

// The program in its folder, where the installed library lies.
struct ProgramFolder
{
    CurrentFolder folder{QStringLiteral(QEL_PROGRAM_DIR)};
};

// The window with a new 12 x 8 inch board at the program's defaults.
struct NewBoard : ProgramFolder, ProgramServices, Window
{
    NewBoard()
    {
        canvas = showNew(*this, std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, QString()));
        board = canvas ? canvas->board() : nullptr;
    }
    DocumentController* doc() const { return canvas->document(); }
    bool choose(QMenu* menu, QAction* action) { return chooseFromMenus(w, {menu->menuAction(), action}); }
    // The document shows its last change: no render pending or running.
    bool settled() const
    {
        return waitFor([&] { return doc()->isRenderCurrent() && !QApplication::activeModalWidget(); });
    }
    // A rectangle dragged out with Drawing › Rectangle between two points in
    // inches; it is the selection.
    Carving* rectangle(double x0, double y0, double x1, double y1)
    {
        return figure(w.rectangleToolAction, x0, y0, x1, y1);
    }
    // A figure dragged out with a Drawing tool (the rectangle corner to
    // corner, the circle centre to rim) between two points in inches.
    Carving* figure(QAction* tool, double x0, double y0, double x1, double y1)
    {
        const qsizetype before = topFaceCarvings(board).size();
        if (!choose(w.drawingMenu, tool))
            return nullptr;
        const QPoint a = pixelOf(canvas, board, x0 * 128, y0 * 128, 2), z = pixelOf(canvas, board, x1 * 128, y1 * 128, 2);
        QTest::mousePress(canvas, Qt::LeftButton, {}, a);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(canvas, a + (z - a) * i / 8);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, z);
        if (!waitFor([&] { return topFaceCarvings(board).size() == before + 1; }))
            return nullptr;
        choose(w.drawingMenu, w.pointerToolAction);
        return topFaceCarvings(board).last();
    }
    // The same on a board that shows, with the window settled after it;
    // null when any of it did not come.
    Carving* settledRectangle(double x0, double y0, double x1, double y1)
    {
        Carving* c = canvas ? rectangle(x0, y0, x1, y1) : nullptr;
        return c && settled() ? c : nullptr;
    }
    // The shipped pattern of that name chosen in the library dock by a
    // click on its row; false when the dock does not list it.
    bool choosePattern(const QString& name)
    {
        PatternTools* dock = w.patternTools();
        if (!dock || !waitFor([&] { return dock->isVisible(); }))
            return false;
        QTreeWidget* list = dock->browser()->itemList;
        for (QTreeWidgetItemIterator it(list); *it; ++it)
            if ((*it)->text(0) == name) {
                list->scrollToItem(*it);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(*it).center());
                return dock->selected().data != nullptr;
            }
        return false;
    }
    // The shipped "Star" placed by a click of Carving › Pattern Tool at a
    // point in inches, and the selection; the relief carving.
    Carving* star(double x, double y)
    {
        if (!choose(w.carvingMenu, w.patternToolAction) || !choosePattern(QStringLiteral("Star")))
            return nullptr;
        const qsizetype before = topFaceCarvings(board).size();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, pixelOf(canvas, board, x * 128, y * 128, 2));
        if (topFaceCarvings(board).size() != before + 1)
            return nullptr;
        Carving* placed = topFaceCarvings(board).last();
        choose(w.drawingMenu, w.pointerToolAction);
        if (!placed->isSelected())
            QTest::mouseClick(canvas, Qt::LeftButton, {}, pixelOf(canvas, board, x * 128, y * 128, 2));
        return placed->isSelected() ? placed : nullptr;
    }
    // A profile drawn in the profile editor's canvas with Drawing ›
    // Connected Lines, across the middle of its board; true once the editor
    // took it as its profile.
    bool drawProfile(ProfileEditWidget* panel)
    {
        BoardWin* editor = panel->canvas();
        Board* small = panel->board();
        const double W = small->faceWidth(TopFace), T = small->faceThickness(TopFace);
        if (!choose(w.drawingMenu, w.connectedToolAction))
            return false;
        const QPoint a = pixelOf(editor, small, W * 0.2, T * 0.3, 1), z = pixelOf(editor, small, W * 0.8, T * 0.6, 1);
        QTest::mouseClick(editor, Qt::LeftButton, {}, a);
        QTest::mouseMove(editor, z);
        QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, editor->mapTo(&w, z));
        return waitFor([&] { return !panel->getProfiles().isEmpty(); });
    }
    bool undo() { return choose(w.editMenu, w.editUndoAction) && settled(); }
    bool redo() { return choose(w.editMenu, w.editRedoAction) && settled(); }
    // The editor (or its dock) a menu entry opened, once the editor's canvas
    // stands in for the document's and has shown a frame; null otherwise.
    template <typename Editor>
    Editor* openEditor(QMenu* menu, QAction* entry)
    {
        Editor* opened = nullptr;
        if (!choose(menu, entry) || !waitFor([&] { return (opened = w.findChild<Editor*>()) != nullptr; }))
            return nullptr;
        BoardWin* editing = w.activeWin();
        return editing && editing != canvas && waitFor([&] { return editing->presentedFrames() > 0; }) ? opened
                                                                                                      : nullptr;
    }
    // Edit › Undo, then Edit › Redo, each followed by its render: `undone`
    // holds after the first, `redone` after the second.
    void undoThenRedo(const std::function<bool()>& undone, const std::function<bool()>& redone)
    {
        ASSERT_TRUE(undo());
        EXPECT_TRUE(undone()) << "after Edit > Undo";
        ASSERT_TRUE(redo());
        EXPECT_TRUE(redone()) << "after Edit > Redo";
    }
    // Ctrl+Z, then Ctrl+Y, typed where the keys go, each followed by its
    // render: once an editor or a dialog has closed, that is the board
    // canvas, so the keys undo and redo instead of editing a field's text.
    void keysUndoThenRedo(const std::function<bool()>& undone, const std::function<bool()>& redone)
    {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        for (const bool back : {true, false}) {
            QWidget* keys = QApplication::focusWidget();
            ASSERT_NE(keys, nullptr);
            EXPECT_EQ(keys, canvas) << "the keys go to a " << keys->metaObject()->className() << " named "
                                    << keys->objectName().toStdString();
            QTest::keyClick(keys, back ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
            ASSERT_TRUE(settled());
            EXPECT_TRUE(back ? undone() : redone()) << (back ? "after Ctrl+Z" : "after Ctrl+Y");
        }
    }
    // No message box came up.
    void expectNoBoxes() const
    {
        EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join(QLatin1Char('\n')).toStdString();
    }

    BoardWin* canvas = nullptr;
    Board* board = nullptr;
};

// What OK or Cancel leaves to the event loop, run as the program runs it
// until the editor is gone. Says how many renders of the document ran while
// the editor was still there (-1: it never went).
int rendersBeforeTheEditorGoes(QWidget* editor, DocumentController* doc)
{
    QPointer<QWidget> gone(editor);
    const int atPress = doc->renderCount();
    int before = -1;
    QObject watch;
    if (editor)
        QObject::connect(editor, &QObject::destroyed, &watch, [&] { before = doc->renderCount() - atPress; });
    runLoopUntil([&] { return gone.isNull(); });
    return gone.isNull() ? before : -1;
}

void retype(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

// A drag with the pointer from one board point to another (cells of the
// face the canvas shows), in steps, as the user drags.
void drag(BoardWin* canvas, QPointF from, QPointF to)
{
    const QPoint a = pixelOf(canvas, canvas->board(), from.x(), from.y(), 1);
    const QPoint z = pixelOf(canvas, canvas->board(), to.x(), to.y(), 1);
    QTest::mousePress(canvas, Qt::LeftButton, {}, a);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(canvas, a + (z - a) * i / 10);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, z);
}

} // namespace

// Pattern Along Trajectory on a rectangle: the shipped star added from the
// library, three copies typed, OK. The render after OK renews the
// trajectory (a new editing board in place of the one the editor showed).
// Cancel on a second opening changes nothing.
TEST(EditorHandOver, PatternAlongTrajectoryOkThenRenderUndoAndRedo)
{
    SKIP_WITHOUT_X();
    NewBoard t;
    Carving* frame = t.settledRectangle(2, 2, 8, 6);
    ASSERT_NE(frame, nullptr);
    // (Counted before the editor opens: the record that opens it leaves an
    // empty step, which the editor's own takes the place of.)
    const int steps = t.doc()->undoStack()->checkPointCount();

    QPointer<PatternTrajectoryWidget> panel
        = t.openEditor<PatternTrajectoryWidget>(t.w.carvingMenu, t.w.patternTrajectoryAction);
    ASSERT_FALSE(panel.isNull());
    ASSERT_TRUE(t.choosePattern(QStringLiteral("Star")));
    QTest::mouseClick(panel->addPatternButton, Qt::LeftButton);
    ASSERT_NE(panel->bundle(1), nullptr);
    retype(panel->countEdit1, QStringLiteral("3"));
    QPointer<Board> editing = panel->trajectory()->board;
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    EXPECT_EQ(t.w.activeWin(), t.canvas) << "the document's canvas is active again at OK";
    EXPECT_GT(rendersBeforeTheEditorGoes(panel, t.doc()), 0) << "a render ran before the editor went";
    ASSERT_TRUE(t.settled());

    PatternTrajectory* attached = frame->trajectory;
    ASSERT_NE(attached, nullptr);
    EXPECT_TRUE(editing.isNull()) << "the render renewed the trajectory: the board the editor showed is gone";
    ASSERT_EQ(attached->bundles.size(), 1u);
    EXPECT_EQ(attached->bundles[0]->count, 3);
    ASSERT_NE(attached->pattern.data, nullptr);
    EXPECT_EQ(frame->effectiveCut()->depth.value(), attached->maxDepth);
    EXPECT_EQ(t.doc()->undoStack()->checkPointCount(), steps + 1);

    t.keysUndoThenRedo([&] { return frame->trajectory == nullptr; }, [&] { return frame->trajectory == attached; });
    t.undoThenRedo([&] { return frame->trajectory == nullptr; }, [&] { return frame->trajectory == attached; });
    ASSERT_EQ(frame->trajectory, attached);
    ASSERT_EQ(attached->bundles.size(), 1u);
    EXPECT_EQ(attached->bundles[0]->count, 3);
    EXPECT_NE(attached->pattern.data, nullptr);

    // Cancel after a change: the carving keeps what it had, no step.
    frame->setSelected(true, false);
    panel = t.openEditor<PatternTrajectoryWidget>(t.w.carvingMenu, t.w.patternTrajectoryAction);
    ASSERT_FALSE(panel.isNull());
    retype(panel->countEdit1, QStringLiteral("5"));
    QTest::mouseClick(panel->buttonCancel, Qt::LeftButton);
    EXPECT_GE(rendersBeforeTheEditorGoes(panel, t.doc()), 0);
    ASSERT_TRUE(t.settled());
    EXPECT_EQ(frame->trajectory, attached);
    EXPECT_EQ(attached->bundles[0]->count, 3);
    EXPECT_EQ(t.doc()->undoName(), QStringLiteral("PatternTrajectory")) << "no step of its own";
    t.expectNoBoxes();
}

namespace {

// The cells each copy of the first bundle is centred on, in the editing
// board's cells.
std::vector<QPoint> copyCentres(const PatternBundle* b)
{
    std::vector<QPoint> centres;
    for (const SplineData* s : b ? b->placements : std::vector<SplineData*>()) {
        const QelMath::Point2d c = s->getBoundingBox().center();
        centres.emplace_back(int(std::lround(c.x)), int(std::lround(c.y)));
    }
    return centres;
}

// The board is carved (a depth above 0) within two cells of each point.
bool carvedAt(const Board* b, const std::vector<QPoint>& points)
{
    const int W = b->faceWidth(TopFace), H = b->faceHeight(TopFace);
    const int16_t* map = b->depthMap(TopFace);
    for (const QPoint& p : points) {
        bool carved = false;
        for (int y = std::max(0, p.y() - 2); map && y <= std::min(H - 1, p.y() + 2); ++y)
            for (int x = std::max(0, p.x() - 2); x <= std::min(W - 1, p.x() + 2); ++x)
                carved = carved || map[size_t(y) * size_t(W) + size_t(x)] > 0;
        if (!carved)
            return false;
    }
    return !points.empty();
}

// The canvas drew a bundle's handle in its last frame: the outlines show.
bool handleDrawn(BoardWin* canvas)
{
    frameOf(canvas);
    for (const auto& pick : canvas->picks())
        if (pick.id == BoardWin::PickBundle)
            return true;
    return false;
}

} // namespace

// Pattern Along Trajectory's Preview on a frame with six stars: the copies
// are carved on the editing board, which the canvas shows rendered and
// without the outlines until the next render; Preview again brings the
// outlines back. Preview then OK places the six on the frame; Preview then
// Cancel leaves the frame as it was. The boards render between the steps.
TEST(EditorHandOver, PatternAlongTrajectoryPreviewShowsTheCopies)
{
    SKIP_WITHOUT_X();
    NewBoard t;
    Carving* frame = t.settledRectangle(2, 2, 8, 6);
    ASSERT_NE(frame, nullptr);
    const int steps = t.doc()->undoStack()->checkPointCount();
    PatternTrajectory* attached = nullptr;
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        frame->setSelected(true, false);
        QPointer<PatternTrajectoryWidget> panel
            = t.openEditor<PatternTrajectoryWidget>(t.w.carvingMenu, t.w.patternTrajectoryAction);
        ASSERT_FALSE(panel.isNull());
        PatternTrajectoryWin* editor = panel->canvas();
        Board* editing = panel->trajectory()->board;
        if (ok) {
            ASSERT_TRUE(t.choosePattern(QStringLiteral("Star")));
            QTest::mouseClick(panel->addPatternButton, Qt::LeftButton);
            ASSERT_NE(panel->bundle(1), nullptr);
            retype(panel->countEdit1, QStringLiteral("6"));
        }
        ASSERT_NE(panel->bundle(1), nullptr);
        EXPECT_TRUE(handleDrawn(editor)) << "the outlines show before the preview";

        for (const int round : {1, 2}) {
            SCOPED_TRACE(round);
            QTest::mouseClick(panel->previewButton, Qt::LeftButton);
            ASSERT_TRUE(panel->previewShown());
            const std::vector<QPoint> centres = copyCentres(panel->bundle(1));
            EXPECT_EQ(centres.size(), 6u);
            EXPECT_TRUE(waitFor([&] { return carvedAt(editing, centres); }))
                << "the editing board's relief holds every copy";
            EXPECT_FALSE(handleDrawn(editor)) << "the rendered relief shows without the outlines";
            EXPECT_TRUE(panel->previewShown()) << "no other render took the preview away";
            if (ok && round == 1)
                shelltest::screenshot(&t.w, QStringLiteral("trajectory-preview"));
            if (round == 2)
                break;
            QTest::mouseClick(panel->previewButton, Qt::LeftButton);
            EXPECT_FALSE(panel->previewShown());
            EXPECT_TRUE(handleDrawn(editor)) << "a second Preview brings the outlines back";
        }

        QTest::mouseClick(ok ? panel->buttonOk : panel->buttonCancel, Qt::LeftButton);
        EXPECT_GE(rendersBeforeTheEditorGoes(panel, t.doc()), 0);
        ASSERT_TRUE(t.settled());
        if (ok) {
            attached = frame->trajectory;
            ASSERT_NE(attached, nullptr);
            ASSERT_EQ(attached->bundles.size(), 1u);
            EXPECT_EQ(attached->bundles[0]->count, 6);
            EXPECT_NE(attached->pattern.data, nullptr);
            EXPECT_EQ(t.doc()->undoStack()->checkPointCount(), steps + 1);
            t.keysUndoThenRedo([&] { return frame->trajectory == nullptr; },
                               [&] { return frame->trajectory == attached; });
        } else {
            EXPECT_EQ(frame->trajectory, attached) << "Cancel after a preview changes nothing";
            EXPECT_EQ(attached->bundles[0]->count, 6);
            EXPECT_EQ(t.doc()->undoName(), QStringLiteral("PatternTrajectory")) << "no step of its own";
        }
    }
    t.expectNoBoxes();
}

// Edit Envelope on the shipped star: a corner of the envelope dragged with
// the pointer, OK; the bent relief is the carving's, undo takes it away,
// redo brings it back. Cancel after another drag leaves it.
TEST(EditorHandOver, EditEnvelopeOkThenRenderUndoAndRedo)
{
    SKIP_WITHOUT_X();
    NewBoard t;
    ASSERT_TRUE(t.canvas);
    Carving* star = t.star(5, 4);
    ASSERT_NE(star, nullptr);
    ASSERT_TRUE(t.settled());

    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        Envelope* before = star->envelope;
        const int steps = t.doc()->undoStack()->checkPointCount();
        const QString last = t.doc()->undoName();
        QPointer<EnvelopeEditWidget> panel = t.openEditor<EnvelopeEditWidget>(t.w.carvingMenu, t.w.editEnvelopeAction);
        ASSERT_FALSE(panel.isNull());
        Envelope* edited = panel->envelope();
        BoardWin* editor = panel->canvas();
        const Vertex* corner = edited->corner(2);
        ASSERT_NE(corner, nullptr);
        const QPointF from(corner->x().value(), corner->y().value());
        drag(editor, from, from + QPointF(20, 12));
        EXPECT_NE(QPointF(corner->x().value(), corner->y().value()), from) << "the corner moved";
        EXPECT_TRUE(edited->applied);
        QTest::mouseClick(ok ? panel->buttonOk : panel->buttonCancel, Qt::LeftButton);
        EXPECT_GT(rendersBeforeTheEditorGoes(panel, t.doc()), 0);
        ASSERT_TRUE(t.settled());
        if (!ok) {
            EXPECT_EQ(star->envelope, before);
            EXPECT_EQ(t.doc()->undoName(), last);
            continue;
        }
        ASSERT_EQ(star->envelope, edited);
        EXPECT_EQ(t.doc()->undoStack()->checkPointCount(), steps + 1);
        t.keysUndoThenRedo([&] { return star->envelope == before; }, [&] { return star->envelope == edited; });
        t.undoThenRedo([&] { return star->envelope == before; }, [&] { return star->envelope == edited; });
        EXPECT_NE(edited->pattern().data, nullptr);
    }
    t.expectNoBoxes();
}

// Tools › Extrude on a rectangle docks the profile editor; a profile drawn
// there with Drawing › Connected Lines, OK: the rectangle carries the
// extruded surface, which undo takes away and redo brings back.
TEST(EditorHandOver, ExtrudeProfileOkThenRenderUndoAndRedo)
{
    SKIP_WITHOUT_X();
    NewBoard t;
    Carving* frame = t.settledRectangle(2, 2, 6, 5);
    ASSERT_NE(frame, nullptr);
    const QelPtr<Surface> before = frame->surface;
    const int steps = t.doc()->undoStack()->checkPointCount();

    QPointer<ProfileEditDockWin> dock = t.openEditor<ProfileEditDockWin>(t.w.toolsMenu, t.w.extrudeAction);
    ASSERT_FALSE(dock.isNull());
    ProfileEditWidget* panel = dock->panel();
    BoardWin* editor = panel->canvas();
    Board* small = panel->board();
    const double W = small->faceWidth(TopFace), T = small->faceThickness(TopFace);
    ASSERT_TRUE(t.choose(t.w.drawingMenu, t.w.connectedToolAction));
    const QPoint a = pixelOf(editor, small, W * 0.2, T * 0.3, 1), z = pixelOf(editor, small, W * 0.8, T * 0.6, 1);
    QTest::mouseClick(editor, Qt::LeftButton, {}, a);
    QTest::mouseMove(editor, z);
    QTest::mouseDClick(t.w.windowHandle(), Qt::LeftButton, {}, editor->mapTo(&t.w, z));
    ASSERT_TRUE(waitFor([&] { return !panel->getProfiles().isEmpty(); })) << "the drawn profile is selected";

    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    EXPECT_GT(rendersBeforeTheEditorGoes(dock, t.doc()), 0);
    ASSERT_TRUE(t.settled());
    Surface* made = frame->surface.data();
    ASSERT_NE(made, before.data());
    EXPECT_EQ(made->type, Surface::Extrude);
    EXPECT_TRUE(frame->region);
    EXPECT_EQ(t.doc()->undoStack()->checkPointCount(), steps + 1);

    t.keysUndoThenRedo([&] { return frame->surface.data() == before.data() && !frame->region; },
                       [&] { return frame->surface.data() == made && frame->region; });
    t.undoThenRedo([&] { return frame->surface.data() == before.data() && !frame->region; },
                   [&] { return frame->surface.data() == made && frame->region; });
    t.expectNoBoxes();
}

// Tools › Make Vector Group on a frame and the square inside it opens the
// vector group editor (the centreline choices); a click on the frame's
// region carves it along its centreline; OK hands the choice over.
TEST(EditorHandOver, VectorGroupOkThenRenderUndoAndRedo)
{
    SKIP_WITHOUT_X();
    NewBoard t;
    ASSERT_TRUE(t.canvas);
    ASSERT_NE(t.rectangle(2, 2, 7, 6), nullptr);
    ASSERT_NE(t.rectangle(3, 3, 6, 5), nullptr);
    ASSERT_TRUE(t.choose(t.w.editMenu, t.w.editSelectAllAction));
    QPointer<VectorGroupWidget> panel = t.openEditor<VectorGroupWidget>(t.w.toolsMenu, t.w.VectorGroupAction);
    ASSERT_FALSE(panel.isNull());
    CarvingVectorGroup* group = nullptr;
    for (CarvingNode* n : t.board->nodes(TopFace))
        if (auto* g = dynamic_cast<CarvingVectorGroup*>(n))
            group = g;
    ASSERT_NE(group, nullptr);
    VectorGroupData* before = dynamic_cast<VectorGroupData*>(group->data());
    ASSERT_NE(before, nullptr);

    BoardWin* editor = panel->canvas();
    // Half an inch inside the frame, outside the square (the editor's board
    // starts at the group's corner).
    const QPoint at = pixelOf(editor, editor->board(), 64, 2 * 128, 1);
    QTest::mouseClick(editor, Qt::LeftButton, {}, at);
    ASSERT_TRUE(panel->data()->changed) << "the click chose a region";
    const int steps = t.doc()->undoStack()->checkPointCount();
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    EXPECT_GT(rendersBeforeTheEditorGoes(panel, t.doc()), 0);
    ASSERT_TRUE(t.settled());
    auto* handed = dynamic_cast<VectorGroupData*>(group->data());
    ASSERT_NE(handed, before);
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(t.doc()->undoStack()->checkPointCount(), steps + 1);
    int carved = 0;
    for (auto it = handed->regions().cbegin(); it != handed->regions().cend(); ++it)
        carved += it.value().state == RegionInfo::Selected ? 1 : 0;
    EXPECT_EQ(carved, 1);

    t.keysUndoThenRedo([&] { return group->data() == before; }, [&] { return group->data() == handed; });
    t.undoThenRedo([&] { return group->data() == before; }, [&] { return group->data() == handed; });
    t.expectNoBoxes();
}

// Edit › Board Settings, a thinner board, OK: one step that undo and redo
// take back and do again, a render after each; the dialog the window keeps
// holds no board between its runs.
TEST(EditorHandOver, BoardSettingsOkThenRenderUndoAndRedo)
{
    SKIP_WITHOUT_X();
    NewBoard t;
    ASSERT_TRUE(t.canvas);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        bool answered = false;
        whileShown(modalOf<BoardSettingsDialog>(), [&](QWidget* shown) {
            auto* d = static_cast<BoardSettingsDialog*>(shown);
            answered = d->board() == t.board;
            retype(d->depthBox, QStringLiteral("0.5"));
            QTest::mouseClick(ok ? d->buttonOk : d->buttonCancel, Qt::LeftButton);
        }, [&] { ASSERT_TRUE(t.choose(t.w.editMenu, t.w.boardSettingsAction)); });
        EXPECT_TRUE(answered) << "the dialog showed the active board";
        ASSERT_TRUE(t.settled());
        EXPECT_EQ(t.board->faceThickness(TopFace), ok ? 64 : 96);
        auto* kept = t.w.findChild<BoardSettingsDialog*>();
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->board(), nullptr) << "the kept dialog let go of the board";
    }
    t.keysUndoThenRedo([&] { return t.board->faceThickness(TopFace) == 96; },
                       [&] { return t.board->faceThickness(TopFace) == 64; });
    t.undoThenRedo([&] { return t.board->faceThickness(TopFace) == 96; },
                   [&] { return t.board->faceThickness(TopFace) == 64; });
    t.expectNoBoxes();
}

// Tools › Cut makes the rectangle a cut-out and asks for its settings in
// the dialog the window keeps from run to run; an inset typed, OK: one step
// that undo and redo take back and do again, and the kept dialog holds no
// board once its run is over.
TEST(EditorHandOver, CutOutSettingsOkThenRenderUndoAndRedo)
{
    SKIP_WITHOUT_X();
    NewBoard t;
    Carving* frame = t.settledRectangle(2, 2, 6, 5);
    ASSERT_NE(frame, nullptr);
    double insetBefore = -1;
    bool answered = false;
    whileShown(modalOf<CutOutDialog>(), [&](QWidget* shown) {
        auto* d = static_cast<CutOutDialog*>(shown);
        answered = d->board() == t.board;
        insetBefore = frame->effectiveCut()->inset.value();
        retype(d->insetFractionEdit, QStringLiteral("0.125"));
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    }, [&] { ASSERT_TRUE(t.choose(t.w.toolsMenu, t.w.cutAction)); });
    EXPECT_TRUE(answered) << "the dialog was prepared for the active board";
    ASSERT_TRUE(t.settled());
    EXPECT_TRUE(frame->isCutOut());
    EXPECT_DOUBLE_EQ(frame->effectiveCut()->inset.value(), 16) << "an eighth of an inch";
    ASSERT_NE(insetBefore, 16);
    auto* kept = t.w.findChild<CutOutDialog*>();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->board(), nullptr) << "the kept dialog let go of the board";
    t.keysUndoThenRedo([&] { return frame->effectiveCut()->inset.value() == insetBefore; },
                       [&] { return frame->effectiveCut()->inset.value() == 16; });
    t.undoThenRedo([&] { return frame->effectiveCut()->inset.value() == insetBefore; },
                   [&] { return frame->effectiveCut()->inset.value() == 16; });
    t.expectNoBoxes();
}

// Tools › Path Offset on a rectangle: the window of its own applies each
// distance typed as it goes; OK keeps the last offset and the window is
// deleted once the event loop has run the render OK asked for; Cancel on a
// second run takes its offset back. Undo and redo then act on the kept one.
TEST(EditorHandOver, PathOffsetOkAndCancelThenRenderUndoAndRedo)
{
    SKIP_WITHOUT_X();
    NewBoard t;
    Carving* frame = t.settledRectangle(3, 3, 7, 6);
    ASSERT_NE(frame, nullptr);
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        for (Carving* c : topFaceCarvings(t.board))
            c->setSelected(c == frame, false);
        const qsizetype before = topFaceCarvings(t.board).size();
        ASSERT_TRUE(t.choose(t.w.toolsMenu, t.w.pathOffsetAction));
        QPointer<PathOffsetDialog> dialog = t.w.findChild<PathOffsetDialog*>();
        ASSERT_FALSE(dialog.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->distanceBox->setFocus();
        retype(dialog->distanceBox, QStringLiteral("0.5"));
        QTest::keyClick(dialog->distanceBox, Qt::Key_Return);
        ASSERT_EQ(topFaceCarvings(t.board).size(), before + 1) << "the offset is on the board";
        QTest::mouseClick(ok ? dialog->buttonOk : dialog->buttonCancel, Qt::LeftButton);
        EXPECT_GT(rendersBeforeTheEditorGoes(dialog, t.doc()), 0);
        ASSERT_TRUE(t.settled());
        EXPECT_EQ(topFaceCarvings(t.board).size(), ok ? before + 1 : before);
    }
    const qsizetype kept = topFaceCarvings(t.board).size();
    t.keysUndoThenRedo([&] { return topFaceCarvings(t.board).size() == kept - 1; },
                       [&] { return topFaceCarvings(t.board).size() == kept; });
    t.undoThenRedo([&] { return topFaceCarvings(t.board).size() == kept - 1; },
                   [&] { return topFaceCarvings(t.board).size() == kept; });
    t.expectNoBoxes();
}

// The profile editor docks beside the documents, so the workspace's close
// box stays in reach: the document it works on stays open (no save
// question either) until the editor closes, as File › Close does, and a box
// on the screen says why; Cancel then works on a whole document, and the
// close box closes it afterwards.
TEST(EditorHandOver, TheDocumentUnderADockedEditorStaysWhenItsCloseBoxIsClicked)
{
    SKIP_WITHOUT_X();
    NewBoard t;
    RealBoxes boxes;
    const QString kept = QStringLiteral("Document Kept Open");
    ASSERT_TRUE(t.canvas);
    ASSERT_TRUE(t.choose(t.w.windowMenu, t.w.toggleTabViewAction));
    ASSERT_FALSE(t.w.windows().tabView()) << "the workspace, whose windows have close boxes";
    Carving* frame = t.rectangle(2, 2, 6, 5);
    ASSERT_NE(frame, nullptr);
    const Surface* before = frame->surface.data();
    QPointer<ProfileEditDockWin> dock = t.openEditor<ProfileEditDockWin>(t.w.toolsMenu, t.w.extrudeAction);
    ASSERT_FALSE(dock.isNull());
    QPointer<BoardWin> document(t.canvas);

    // The maximised document's buttons sit at the menu bar's right end,
    // the close box last.
    const auto clickCloseBox = [&] {
        QWidget* buttons = t.w.menuBar()->cornerWidget(Qt::TopRightCorner);
        if (!buttons || !buttons->isVisible())
            return false;
        QTest::mouseClick(buttons, Qt::LeftButton, {}, QPoint(buttons->width() - 8, buttons->height() / 2));
        return true;
    };
    const auto dontSave = [](QWidget* question) {
        for (QPushButton* b : question->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Don't Save"))
                return b->click();
    };
    // The save question (message boxes are answered by `boxes`).
    const auto question = [] {
        QWidget* modal = QApplication::activeModalWidget();
        return qobject_cast<QMessageBox*>(modal) ? nullptr : modal;
    };
    const QString title = t.w.windows().views().getWidget(document->area())->windowTitle();
    bool asked = whileShown(question, dontSave, [&] { ASSERT_TRUE(clickCloseBox()); });
    EXPECT_FALSE(asked) << "nothing to ask: the document stays";
    ASSERT_TRUE(waitFor([&] { return boxes.count(kept) == 1; })) << "the refusal was not said";
    EXPECT_EQ(boxes.texts.value(boxes.captions.indexOf(kept)),
              (QStringLiteral("\"%1\" stays open while the editor \"Edit Profile\" works on it. Finish "
                                         "the editor with OK or Cancel, then close the document.")
                   .arg(title)));
    // The tabs' close button likewise.
    ASSERT_TRUE(t.choose(t.w.windowMenu, t.w.toggleTabViewAction));
    ASSERT_TRUE(t.w.windows().tabView());
    auto* tabClose = t.w.findChild<QToolButton*>(QStringLiteral("closeButton"));
    ASSERT_TRUE(tabClose && tabClose->isVisible());
    asked = whileShown(question, dontSave, [&] { QTest::mouseClick(tabClose, Qt::LeftButton); });
    EXPECT_FALSE(asked);
    ASSERT_TRUE(waitFor([&] { return boxes.count(kept) == 2; })) << "the refusal was not said";
    ASSERT_TRUE(t.choose(t.w.windowMenu, t.w.toggleTabViewAction));
    ASSERT_FALSE(t.w.windows().tabView());
    // Past the time the window takes to delete a closed document.
    QElapsedTimer since;
    since.start();
    runLoopUntil([&] { return since.hasExpired(1500); });
    ASSERT_FALSE(document.isNull()) << "the document under the editor stays";
    EXPECT_TRUE(t.w.windows().list().contains(t.w.windows().views().getWidget(document->area())));

    QTest::mouseClick(dock->panel()->buttonCancel, Qt::LeftButton);
    EXPECT_GT(rendersBeforeTheEditorGoes(dock, t.doc()), 0);
    ASSERT_TRUE(t.settled());
    EXPECT_EQ(t.w.activeWin(), document.data());
    EXPECT_EQ(frame->surface.data(), before) << "Cancel changed nothing";

    asked = whileShown(question, dontSave, [&] { ASSERT_TRUE(clickCloseBox()); });
    EXPECT_TRUE(asked) << "the drawing is not saved";
    EXPECT_TRUE(waitFor([&] { return document.isNull(); })) << "closed once the editor is gone";
    EXPECT_EQ(boxes.count(kept), 2) << "nothing kept it this time";
}

namespace {

// The undo steps that hold a change (an empty step left open by the
// record that opens an editor is taken over by the next step, and undoes
// nothing).
int stepsHoldingAChange(const Undo& u)
{
    int steps = 0;
    for (int i = 0; i + 1 < u.cursor(); ++i)
        if (u.isCheckPoint(u.eventAt(i)) && !u.isCheckPoint(u.eventAt(i + 1)))
            ++steps;
    return steps;
}

// Where two savings of the board first differ, with the text around it
// (the file's numbers are decimal text): for the message of a failure.
std::string firstDifference(const QByteArray& a, const QByteArray& b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const auto around = [i](const QByteArray& x) {
        return x.mid(std::max<qsizetype>(0, i - 24), 48).toPercentEncoding(" .-_:").toStdString();
    };
    return "at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size())
           + ": [" + around(a) + "] vs [" + around(b) + "]";
}

// The document's board as its file would hold it.
QByteArray savedBytes(Board* b)
{
    return testutil::written([&](Fio& f) { b->save(&f); });
}

// The modal dialog of that kind over the window, once no view is inside
// its paint (whose row breaks handle events: the views could not draw
// until the answer returned).
template <typename T>
std::function<QWidget*()> modalOutsidePaint()
{
    return [] { return GLWin::doingRender ? nullptr : qobject_cast<T*>(QApplication::activeModalWidget()); };
}

// A click on the first row of a library browser's list; false when empty.
bool pressFirstRow(QTreeWidget* list)
{
    QTreeWidgetItem* row = list->topLevelItemCount() > 0 ? list->topLevelItem(0) : nullptr;
    if (!row)
        return false;
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    return true;
}

// One walk of an editor or dialog that holds the board or a carving: what
// it works on, placed and selected with the window's tools, and the walk
// itself (opened from the menus, changed with clicks and keys, OK); true
// when it ran to OK.
struct EditorWalk
{
    const char* name;
    std::function<bool(NewBoard&)> place;
    std::function<bool(NewBoard&)> walk;
    // What undo gives back and redo does again (by default the board's
    // bytes as its file would hold them).
    std::function<QByteArray(NewBoard&)> state = {};
};

bool placeRectangle(NewBoard& t)
{
    return t.settledRectangle(3, 2, 7, 5) != nullptr;
}

// A rectangle made a region (Tools › Region), as the surfaces want.
bool placeRegion(NewBoard& t)
{
    return placeRectangle(t) && t.choose(t.w.toolsMenu, t.w.regionAction) && t.settled()
           && topFaceCarvings(t.board).last()->region;
}

bool placeStar(NewBoard& t)
{
    return t.star(5, 4) != nullptr && t.settled();
}

// A text placed with Drawing › Text and its dialog, the real font helper
// behind it; it is the selection.
bool placeText(NewBoard& t)
{
    if (!t.choose(t.w.drawingMenu, t.w.textToolAction))
        return false;
    bool typed = false;
    whileShown(modalOutsidePaint<TextDialog>(), [&](QWidget* shown) {
        auto* d = static_cast<TextDialog*>(shown);
        if (!waitFor([&] { return d->preview() && d->generator; }))
            return;
        d->textBox->selectAll();
        QTest::keyClicks(d->textBox, QStringLiteral("Ash"));
        typed = waitFor([&] { return d->preview() && d->preview()->getBoundingBox().width() > 1; });
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    }, [&] { QTest::mouseClick(t.canvas, Qt::LeftButton, {}, pixelOf(t.canvas, t.board, 5 * 128, 4 * 128, 2)); });
    t.choose(t.w.drawingMenu, t.w.pointerToolAction);
    return typed && t.settled() && !topFaceCarvings(t.board).isEmpty()
           && topFaceCarvings(t.board).last()->isSelected();
}

// The profile editor of a Tools entry (a Sweep's in its submenu): a
// profile drawn, OK, and the editor gone.
std::function<bool(NewBoard&)> profileWalk(QList<QAction*> (*path)(MainForm&))
{
    return [path](NewBoard& t) {
        if (!chooseFromMenus(t.w, path(t.w)))
            return false;
        ProfileEditDockWin* opened = nullptr;
        if (!waitFor([&] { return (opened = t.w.findChild<ProfileEditDockWin*>()) && opened->isVisible(); }))
            return false;
        QPointer<ProfileEditDockWin> dock(opened);
        if (!t.drawProfile(dock->panel()))
            return false;
        QTest::mouseClick(dock->panel()->buttonOk, Qt::LeftButton);
        return rendersBeforeTheEditorGoes(dock, t.doc()) > 0;
    };
}

// A modal dialog of kind T opened by a menu path and answered by `answer`,
// which ends with its OK.
template <typename T>
std::function<bool(NewBoard&)> dialogWalk(QList<QAction*> (*path)(MainForm&), std::function<void(T*)> answer)
{
    return [path, answer](NewBoard& t) {
        const bool shown = whileShown(modalOutsidePaint<T>(), [&](QWidget* d) { answer(static_cast<T*>(d)); },
                                      [&] { ASSERT_TRUE(chooseFromMenus(t.w, path(t.w))); });
        return shown;
    };
}

// The routing of the last carving placed: its bit, depth (every digit of
// the double) and profile. (Undo of this dialog's step leaves one bit of the
// saved bytes otherwise than they were; the cut itself comes back exactly.)
QByteArray cutOfLastCarving(NewBoard& t)
{
    const QList<Carving*> all = topFaceCarvings(t.board);
    const Cut* cut = all.isEmpty() ? nullptr : all.last()->effectiveCut();
    if (!cut)
        return {};
    return QByteArray::number(quintptr(cut->bit)) + ' ' + QByteArray::number(cut->depth.value(), 'g', 17) + ' '
           + QByteArray::number(int(cut->profile)) + ' ' + QByteArray::number(int(cut->profileReversed));
}

// The surfacing dialog's first entry, OK.
void firstSurface(SurfaceDialog* d)
{
    EXPECT_TRUE(pressFirstRow(d->colWidget->itemList));
    QTest::mouseClick(d->buttonOk, Qt::LeftButton);
}

const std::vector<EditorWalk>& editorWalks()
{
    static const std::vector<EditorWalk> walks = {
        {"Revolve", [](NewBoard& t) { return t.figure(t.w.circleToolAction, 5, 4, 6.5, 4) && t.settled(); },
         profileWalk([](MainForm& w) { return QList<QAction*>{w.toolsMenu->menuAction(), w.revolveAction}; })},
        {"Sweep Round", placeRectangle, profileWalk([](MainForm& w) {
             return QList<QAction*>{w.toolsMenu->menuAction(), w.sweepMenu->menuAction(), w.SweepRoundAction};
         })},
        {"Sweep Corner", placeRectangle, profileWalk([](MainForm& w) {
             return QList<QAction*>{w.toolsMenu->menuAction(), w.sweepMenu->menuAction(), w.SweepCornerAction};
         })},
        {"Sweep Rail",
         [](NewBoard& t) {
             // The carving and its rail, both selected.
             return placeRectangle(t) && t.settledRectangle(8, 2, 10, 5)
                    && t.choose(t.w.editMenu, t.w.editSelectAllAction) && t.settled();
         },
         profileWalk([](MainForm& w) {
             return QList<QAction*>{w.toolsMenu->menuAction(), w.sweepMenu->menuAction(), w.SweepRailAction};
         })},
        {"Tilt", placeStar,
         [](NewBoard& t) {
             // The tilt panel applies as its sliders move; Escape closes it.
             if (!t.choose(t.w.toolsMenu, t.w.tiltToolAction))
                 return false;
             CarvTiltDialog* tilt = t.w.tiltDialog();
             if (!tilt || !waitFor([&] { return tilt->isVisible(); }))
                 return false;
             tilt->hSlider->setFocus();
             QTest::keyClick(tilt->hSlider, Qt::Key_PageUp);
             QTest::keyClick(tilt, Qt::Key_Escape);
             return waitFor([&] { return !tilt->isVisible(); });
         }},
        {"Select Depth Profile", placeRectangle,
         dialogWalk<CarvingCutDialog>([](MainForm& w) { return QList<QAction*>{w.toolsMenu->menuAction(), w.profileAction}; },
                                      [](CarvingCutDialog* d) {
                                          QTest::mouseClick(d->vMidStraightButton, Qt::LeftButton);
                                          QTest::mouseClick(d->buttonOk, Qt::LeftButton);
                                      }),
         cutOfLastCarving},
        {"Select Bit", placeRectangle,
         dialogWalk<BitSelectDialog>([](MainForm& w) { return QList<QAction*>{w.toolsMenu->menuAction(), w.bitAction}; },
                                     [](BitSelectDialog* d) {
                                         // The third straight bit, clicked where the list shows it.
                                         QListWidgetItem* row = d->straightList->item(2);
                                         ASSERT_NE(row, nullptr);
                                         d->straightList->scrollToItem(row);
                                         QTest::mouseClick(d->straightList->viewport(), Qt::LeftButton, {},
                                                           d->straightList->visualItemRect(row).center());
                                         QTest::mouseClick(d->buttonOk, Qt::LeftButton);
                                     })},
        {"Surface", placeRegion,
         dialogWalk<SurfaceDialog>(
             [](MainForm& w) { return QList<QAction*>{w.toolsMenu->menuAction(), w.SelectSurfaceAction}; }, firstSurface)},
        {"Texture", placeRegion,
         dialogWalk<SurfaceDialog>(
             [](MainForm& w) { return QList<QAction*>{w.toolsMenu->menuAction(), w.SelectTextureAction}; }, firstSurface)},
        {"Material", placeRegion,
         dialogWalk<SurfaceDialog>(
             [](MainForm& w) { return QList<QAction*>{w.toolsMenu->menuAction(), w.SelectMaterialAction}; }, firstSurface)},
        {"Puffing", placeRegion,
         dialogWalk<PuffDialog>([](MainForm& w) { return QList<QAction*>{w.toolsMenu->menuAction(), w.SelectPuffingAction}; },
                                [](PuffDialog* d) {
                                    QTest::mouseClick(d->bevelButton, Qt::LeftButton);
                                    QTest::mouseClick(d->buttonOk, Qt::LeftButton);
                                })},
        {"Feather Custom", placeStar,
         dialogWalk<QInputDialog>(
             [](MainForm& w) {
                 return QList<QAction*>{w.carvingMenu->menuAction(), w.featherMenu->menuAction(), w.FeatherCustomAction};
             },
             [](QInputDialog* d) {
                 auto* box = d->findChild<QDoubleSpinBox*>();
                 ASSERT_NE(box, nullptr);
                 box->selectAll();
                 QTest::keyClicks(box, QStringLiteral("0.375"));
                 QTest::keyClick(box, Qt::Key_Return);
             })},
        {"Edit Text", placeText,
         dialogWalk<TextDialog>([](MainForm& w) { return QList<QAction*>{w.toolsMenu->menuAction(), w.EditTextAction}; },
                                [](TextDialog* d) {
                                    if (!waitFor([&] { return d->preview() && d->generator; }))
                                        return;
                                    const double before = d->preview()->getBoundingBox().width();
                                    QTest::keyClick(d->textBox, Qt::Key_End, Qt::ControlModifier);
                                    QTest::keyClicks(d->textBox, QStringLiteral("es"));
                                    // OK once the helper's outlines of the new text are in.
                                    waitFor([&] { return d->preview()->getBoundingBox().width() > before + 1; });
                                    QTest::mouseClick(d->buttonOk, Qt::LeftButton);
                                })},
        {"Extrude in the 3D view",
         [](NewBoard& t) { return placeRectangle(t) && t.choose(t.w.viewMenu, t.w.isoFrontAction) && t.settled(); },
         profileWalk([](MainForm& w) { return QList<QAction*>{w.toolsMenu->menuAction(), w.extrudeAction}; })},
    };
    return walks;
}

} // namespace

// Each editor and dialog that holds the board or a carving, walked to OK on
// what the window's tools placed: the board renders, it holds one step
// more, Ctrl+Z and Ctrl+Y typed where the keys go (the canvas) and then
// Edit › Undo and Edit › Redo take that step back and do it again, a
// render after each, the board's bytes (or what the row names) as they
// were before and after OK. The AddressSanitizer build runs these too.
// (The bicubic patch editor has no entry the window shows: its walk is the
// editor's own, among the modifier editor tests.)
TEST(EditorHandOver, EveryEditorAndDialogOkThenRenderUndoAndRedo)
{
    SKIP_WITHOUT_X();
    FontHelper helper;
    for (const EditorWalk& walk : editorWalks()) {
        SCOPED_TRACE(walk.name);
        NewBoard t;
        ASSERT_TRUE(t.canvas);
        ASSERT_TRUE(walk.place(t)) << "placed";
        const int steps = stepsHoldingAChange(*t.doc()->undoStack());
        const auto stateNow = [&] { return walk.state ? walk.state(t) : savedBytes(t.board); };
        const QByteArray before = stateNow();
        ASSERT_TRUE(walk.walk(t)) << "walked to OK";
        ASSERT_TRUE(t.settled());
        const QByteArray after = stateNow();
        EXPECT_EQ(stepsHoldingAChange(*t.doc()->undoStack()), steps + 1);
        EXPECT_NE(after, before) << "OK changed the board";
        const auto is = [&](const QByteArray& expected) {
            const QByteArray now = stateNow();
            EXPECT_TRUE(now == expected) << firstDifference(expected, now);
            return now == expected;
        };
        t.keysUndoThenRedo([&] { return is(before); }, [&] { return is(after); });
        t.undoThenRedo([&] { return is(before); }, [&] { return is(after); });
        t.expectNoBoxes();
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
