// The main window's tool, edit and view commands on a real canvas: tools by
// their table (15 and 16 choose the pointer), the clipboard and undo through
// the Edit menu's actions, the value pop-up typed into for real, a
// conflicting constraint refused with its message, and the canvas's context
// menu with the window's own entries.
#include "foundation/undo/Undo.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "model/board/ProjectFile.h"
#include "shell/mainwindow/DocumentCommands.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "widgets/EntryDialog.h"
#include "widgets/FractionEdit.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "dialogs/property/CarvingDialogCommands.h"
#include "views/board/CanvasCommands.h"
#include "views/board/CanvasTools.h"

#include <QFile>
#include <QLineF>
#include <QMenu>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

QList<Carving*> carvingsOf(Board* b)
{
    QList<Carving*> list;
    CarvingIterator it(b->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        list.append(c);
    return list;
}

Vertex* outlinePoint(Carving* c, int n)
{
    int seen = 0;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::Outline && seen++ == n)
            return v;
    return nullptr;
}

// A document window on a 6 x 4 inch board at 100 cells per inch holding
// one selected rectangle from (100, 100) to (300, 200).
Board* openRectangle(MainForm& w)
{
    auto board = std::make_unique<Board>(100, 600, 400, 50, Inches, QStringLiteral("edit"));
    auto* c = new Carving(board.get(), TopFace, Carving::VectorOutline);
    FigureState st;
    const D<Dim> a(100.0, 100.0), b(300.0, 200.0);
    DrawingTool::forTool(CanvasTool::Rectangle)->makeCarving(c, &a, &b, false, st);
    c->setSelected(true, false);
    Board* raw = board.get();
    w.createWin(std::move(board), nullptr);
    return raw;
}

} // namespace

TEST(CanvasWindow, ToolsGoByTheirNumbersAndFifteenAndSixteenChooseThePointer)
{
    Window t;
    QSignalSpy changed(&t.w, &MainForm::toolChanged);
    struct Row
    {
        int tool;
        QAction* action; // null: nothing happens
        int current;
    };
    const Row rows[] = {
        {19, t.w.trimToolAction, 19},   {3, t.w.magnifyToolAction, 3}, {15, t.w.pointerToolAction, 0},
        {24, t.w.attachToolAction, 24}, {16, t.w.pointerToolAction, 0}, {39, nullptr, 0},
        {-1, nullptr, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tool);
        changed.clear();
        t.w.setTool(r.tool);
        EXPECT_EQ(t.w.currentTool(), r.current);
        if (r.action) {
            EXPECT_TRUE(r.action->isChecked());
            ASSERT_EQ(changed.size(), 1);
            EXPECT_EQ(changed[0][0].toInt(), r.current);
        } else {
            EXPECT_TRUE(changed.isEmpty());
        }
    }
    // The group's choice maps the action to its number; choosing the tool
    // in force again tells the canvases but changes nothing.
    changed.clear();
    t.w.toolSelected(t.w.rotateToolAction);
    t.w.toolSelected(t.w.rotateToolAction);
    t.w.toolSelected(t.w.fileSaveAction);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[1][0].toInt(), 1);
    EXPECT_EQ(t.w.currentTool(), 1);
    EXPECT_EQ(t.w.toolNumber(t.w.bicubicPatchAction), 38);
}

TEST(CanvasWindow, EditMenuCommandsActOnTheActiveCanvasAsOneStepEach)
{
    SKIP_WITHOUT_X();
    Window t;
    // Without a document every command does nothing, and there is no unit.
    bool metric = true;
    EXPECT_EQ(t.w.getBoardSystem(&metric), QString());
    EXPECT_TRUE(metric);
    t.w.editUndo();
    t.w.editPaste();
    t.w.editSelectAll();
    t.w.squareBoard();
    EXPECT_TRUE(t.boxes.boxes.isEmpty());

    Board* b = openRectangle(t.w);
    BoardWin* canvas = t.w.activeWin();
    ASSERT_TRUE(canvas);
    canvas->updateGL();
    EXPECT_FALSE(t.w.editUndoAction->isEnabled());
    EXPECT_EQ(t.w.getBoardSystem(&metric), QStringLiteral("in"));
    EXPECT_FALSE(metric);
    b->measureSystem = Centimeters;
    EXPECT_EQ(t.w.getBoardSystem(&metric), QStringLiteral("cm"));
    EXPECT_TRUE(metric);
    b->measureSystem = Inches;

    t.w.editCopyAction->trigger();
    ASSERT_TRUE(t.w.editPasteAction->isEnabled());
    t.w.editPasteAction->trigger();
    ASSERT_EQ(carvingsOf(b).size(), 2);
    EXPECT_EQ(canvas->document()->undoName(), QStringLiteral("Paste"));
    ASSERT_TRUE(t.w.editUndoAction->isEnabled());
    t.w.editUndoAction->trigger();
    EXPECT_EQ(carvingsOf(b).size(), 1);
    EXPECT_TRUE(t.w.editRedoAction->isEnabled());
    t.w.editRedoAction->trigger();
    EXPECT_EQ(carvingsOf(b).size(), 2);

    t.w.editSelectAllAction->trigger();
    EXPECT_TRUE(carvingsOf(b)[0]->isSelected() && carvingsOf(b)[1]->isSelected());
    t.w.editDelete();
    EXPECT_TRUE(b->nodes(TopFace).isEmpty());
    EXPECT_EQ(canvas->document()->undoName(), QStringLiteral("Delete"));
    t.w.editUndo();
    EXPECT_EQ(b->nodes(TopFace).size(), 2);

    // Group Together, the window redrawn and refreshed, then Delete: the
    // group is still the selection and goes whole.
    t.w.editSelectAllAction->trigger();
    t.w.groupCarvingsAction_activated();
    EXPECT_EQ(canvas->document()->undoName(), QStringLiteral("Group Together"));
    ASSERT_EQ(b->nodes(TopFace).size(), 1);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        canvas->updateGL();
        QTest::qWait(20);
    }
    t.w.editDelete();
    EXPECT_EQ(canvas->document()->undoName(), QStringLiteral("Delete"));
    EXPECT_TRUE(b->nodes(TopFace).isEmpty());
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}

TEST(CanvasWindow, ALengthTypedIntoThePopUpAndAConflictRefused)
{
    SKIP_WITHOUT_X();
    Window t;
    Board* b = openRectangle(t.w);
    BoardWin* canvas = t.w.activeWin();
    Carving* r = carvingsOf(b).value(0);
    ASSERT_TRUE(r);
    // The pop-up is typed into as the user would: its text, then Return.
    QStringList typed = {QStringLiteral("1.5"), QStringLiteral("0.5")};
    QList<double> shown;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto* entry = qobject_cast<EntryDialog*>(&d);
        if (!entry || typed.isEmpty())
            return int(QDialog::Rejected);
        shown << entry->getValue();
        shelltest::screenshot(entry, QStringLiteral("canvas-value-popup"));
        entry->entryBox->selectAll();
        QTest::keyClicks(entry->entryBox, typed.takeFirst());
        QTest::keyClick(entry->entryBox, Qt::Key_Return);
        return d.result();
    };
    CanvasCommands* k = canvas->commands();
    Vertex* v0 = outlinePoint(r, 0);
    Vertex* v1 = outlinePoint(r, 1);
    Vertex* v2 = outlinePoint(r, 2);
    Vertex* v3 = outlinePoint(r, 3);
    // The left side, 1 inch: typed 1.5.
    k->consA = v0;
    k->consC = v1;
    k->editLength(0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_NEAR(shown[0], 1.0, 1e-6);
    EXPECT_NEAR(double(Vertex::delta(v0, v1)), 150, 0.05);
    EXPECT_EQ(canvas->document()->undoName(), QStringLiteral("Set Length"));

    // The right side must stay as long as the left one: 0.5 conflicts.
    const QList<double> before = {double(v0->x()), double(v0->y()), double(v1->x()), double(v1->y()),
                                  double(v2->x()), double(v2->y()), double(v3->x()), double(v3->y())};
    k->consA = v2;
    k->consC = v3;
    k->editLength(0);
    EXPECT_EQ(t.boxes.boxes,
              QStringList{QStringLiteral("Constraint Error: The constraint you entered could not be completed because "
                                         "it conflicts with another constraint.")});
    const QList<double> after = {double(v0->x()), double(v0->y()), double(v1->x()), double(v1->y()),
                                 double(v2->x()), double(v2->y()), double(v3->x()), double(v3->y())};
    EXPECT_EQ(after, before);
    EXPECT_FALSE(CanvasCommands::distConstraint(v2, v3, CanvasCommands::LengthCons));
    t.w.editUndo();
    EXPECT_NEAR(double(Vertex::delta(v0, v1)), 100, 0.05);
}

TEST(CanvasWindow, TheContextMenuCarriesTheWindowsEntries)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.show();
    Board* b = openRectangle(t.w);
    BoardWin* canvas = t.w.activeWin();
    ASSERT_TRUE(waitFor([&] { return canvas->isVisible() && canvas->width() > 100; }));
    canvas->updateGL();
    Carving* r = carvingsOf(b).value(0);
    // A right click on the rectangle's left side, found through the
    // canvas's own mapping.
    QPoint at(-1, -1);
    double best = 4; // cells
    for (int y = 0; y < canvas->height(); y += 2)
        for (int x = 0; x < canvas->width(); x += 2) {
            const BoardPixel p = canvas->mapCoord(x, y, b, 0);
            const double d = std::hypot(p.x.value() - 100, p.y.value() - 160);
            if (p.board == b && d < best) {
                best = d;
                at = QPoint(x, y);
            }
        }
    ASSERT_GE(at.x(), 0);
    QTest::mouseClick(canvas, Qt::RightButton, {}, at);
    QMenu* menu = canvas->commands()->contextMenu();
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            texts << a->text();
    shelltest::screenshot(menu, QStringLiteral("canvas-context-menu"));
    menu->hide();
    EXPECT_TRUE(texts.contains(QStringLiteral("Insert Vertex"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Deselect")));
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{QStringLiteral("Save"), QStringLiteral("Save As...")}));
    // The window's enabled carving actions come before Deselect.
    EXPECT_GT(texts.indexOf(QStringLiteral("Deselect")), texts.indexOf(QStringLiteral("Break Figure")) + 1);
    EXPECT_TRUE(r->isSelected());
}

TEST(CanvasWindow, ThePatternBitAndTheFacesShaderFollowTheWindowsCommands)
{
    SKIP_WITHOUT_X();
    Window t;
    initStandardBits();
    const Bit* const kept = prefs.patternBit;
    const std::vector<Bit*> bits = Bit::bits();
    ASSERT_GE(bits.size(), 2u);
    // Without a board only the default changes.
    t.w.setPatternBit(1);
    EXPECT_EQ(prefs.patternBit, bits[1]);

    Board* b = openRectangle(t.w);
    BoardWin* canvas = t.w.activeWin();
    ASSERT_TRUE(canvas);
    t.w.show();
    QTRY_VERIFY_WITH_TIMEOUT(canvas->isValid(), testutil::patience);
    t.w.setPatternBit(0);
    EXPECT_EQ(prefs.patternBit, bits[0]);
    EXPECT_EQ(b->patternBit, bits[0]);
    // A place outside the list changes nothing.
    for (int outside : {-1, int(bits.size())}) {
        t.w.setPatternBit(outside);
        EXPECT_EQ(prefs.patternBit, bits[0]);
        EXPECT_EQ(b->patternBit, bits[0]);
    }

    // The lithophane texture draws the faces through its shader; the wood
    // texture of a board without a core layer draws them without one.
    t.w.lithoTextureAction->setChecked(true);
    t.w.updateBoardOptions();
    EXPECT_NE(canvas->shader(), nullptr);
    t.w.woodTextureAction->setChecked(true);
    t.w.updateBoardOptions();
    EXPECT_EQ(canvas->shader(), nullptr);
    prefs.patternBit = const_cast<Bit*>(kept);
}

namespace {

// The corner points of a carving's outline, in order, in cells.
QList<QPointF> cornersOf(const Carving* c)
{
    QList<QPointF> points;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::Outline)
            points << QPointF(v->x().value(), v->y().value());
    return points;
}

// Every top-face carving's corners, sorted by its first corner's x.
QList<QList<QPointF>> outlinesOf(Board* b)
{
    QList<QList<QPointF>> all;
    for (Carving* c : carvingsOf(b))
        all << cornersOf(c);
    std::sort(all.begin(), all.end(), [](const QList<QPointF>& p, const QList<QPointF>& q) {
        return !p.isEmpty() && !q.isEmpty() && p[0].x() < q[0].x();
    });
    return all;
}

// Whether two lists of outlines match to a hundredth of a cell (a project
// stores its points in single precision).
bool sameOutlines(const QList<QList<QPointF>>& a, const QList<QList<QPointF>>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (int j = 0; j < a[i].size(); ++j)
            if (QLineF(a[i][j], b[i][j]).length() > 0.01)
                return false;
    }
    return true;
}

// A three-point open line drawn with Connected Lines on a new board at the
// program's defaults, ended with a double click: its points on the screen
// (start, middle, end) once the board holds it.
struct DrawnLine
{
    BoardWin* canvas = nullptr;
    QPoint points[3];
};

DrawnLine drawThreePointLine(Window& t)
{
    DrawnLine line;
    BoardWin* canvas = showNew(t, std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, QString()));
    if (!canvas || !chooseFromMenus(t.w, {t.w.drawingMenu->menuAction(), t.w.connectedToolAction}))
        return line;
    Board* b = canvas->board();
    const QPoint a = pixelOf(canvas, b, 2 * 128, 2 * 128, 2), m = pixelOf(canvas, b, 6 * 128, 2 * 128, 2),
                 z = pixelOf(canvas, b, 6 * 128, 5 * 128, 2);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, a);
    QTest::mouseMove(canvas, m);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, m);
    QTest::mouseMove(canvas, z);
    QTest::mouseDClick(t.w.windowHandle(), Qt::LeftButton, {}, canvas->mapTo(&t.w, z));
    if (waitFor([&] { return carvingsOf(b).size() == 1 && cornersOf(carvingsOf(b)[0]).size() == 3; }))
        line = {canvas, {a, m, z}};
    return line;
}

// The pointer chosen on the toolbar, the point clicked and its own context
// menu opened with a right click: the menu's Break Figure entry (null when
// the menu or the entry is not shown).
QAction* breakFigureShownAt(Window& t, BoardWin* canvas, QPoint point, const QString& picture = QString())
{
    QWidget* pointer = t.w.drawingToolbar->widgetForAction(t.w.pointerToolAction);
    if (!pointer || !pointer->isVisible())
        return nullptr;
    QTest::mouseClick(pointer, Qt::LeftButton);
    if (!t.w.pointerToolAction->isChecked())
        return nullptr;
    QTest::mouseClick(canvas, Qt::LeftButton, {}, point);
    QMenu* menu = canvas->commands()->contextMenu();
    QTest::mouseClick(canvas, Qt::RightButton, {}, point);
    if (!waitFor([&] { return menu->isVisible(); }))
        return nullptr;
    QAction* breakFigure = nullptr;
    for (QAction* act : menu->actions())
        if (act->text() == QLatin1String("Break Figure") && act->isVisible())
            breakFigure = act;
    if (!picture.isEmpty())
        shelltest::screenshot(menu, picture);
    if (!breakFigure)
        menu->close();
    return breakFigure;
}

// The shown context menu's entry clicked; whether the canvas takes presses
// again (once the closed menu's events ran).
bool clickEntry(BoardWin* canvas, QAction* entry)
{
    QMenu* menu = canvas->commands()->contextMenu();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    return waitFor([&] { return !menu->isVisible() && !canvas->commands()->menuShown(); });
}

} // namespace

// Break Figure chosen from the context menu of a drawn three-point line's
// middle point: two outlines meeting there, and nothing else, on the board
// and in the saved project.
TEST(CanvasWindow, BreakFigureAtTheMiddlePointOfAnOpenLineMakesTwoOutlines)
{
    SKIP_WITHOUT_X();
    Window t;
    const DrawnLine drawn = drawThreePointLine(t);
    BoardWin* canvas = drawn.canvas;
    ASSERT_TRUE(canvas) << "no three-point line drawn";
    Board* b = canvas->board();
    const QList<QPointF> line = cornersOf(carvingsOf(b)[0]);

    QAction* breakFigure = breakFigureShownAt(t, canvas, drawn.points[1], QStringLiteral("canvas-break-figure-menu"));
    ASSERT_TRUE(breakFigure) << "no Break Figure on the point's menu";
    ASSERT_TRUE(clickEntry(canvas, breakFigure));
    ASSERT_TRUE(waitFor([&] { return carvingsOf(b).size() == 2; }));
    const QList<QList<QPointF>> expected{{line[0], line[1]}, {line[1], line[2]}};
    EXPECT_EQ(outlinesOf(b), expected);
    EXPECT_EQ(canvas->document()->undoName(), QStringLiteral("Break Figure"));
    shelltest::screenshot(&t.w, QStringLiteral("canvas-break-figure"));

    // As saved: the same two outlines, no carving of one point.
    const QString path = t.home.path(QStringLiteral("broken.mpc"));
    ASSERT_TRUE(t.w.documents()->saveBoard(canvas, path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QString error;
    const std::unique_ptr<Board> back = ProjectFile::decode(saved.readAll(), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_TRUE(sameOutlines(outlinesOf(back.get()), expected)) << "the saved project holds other outlines";

    // Undo gives the one line back.
    ASSERT_TRUE(canvas->document()->undo());
    ASSERT_EQ(carvingsOf(b).size(), 1);
    EXPECT_EQ(cornersOf(carvingsOf(b)[0]), line);
}

// At an end of an open line there is nothing to split: Break Figure chosen
// on either end leaves the line whole, adds no carving and no step.
TEST(CanvasWindow, BreakFigureAtAnEndOfAnOpenLineChangesNothing)
{
    SKIP_WITHOUT_X();
    Window t;
    const DrawnLine drawn = drawThreePointLine(t);
    BoardWin* canvas = drawn.canvas;
    ASSERT_TRUE(canvas) << "no three-point line drawn";
    Board* b = canvas->board();
    const QList<QPointF> line = cornersOf(carvingsOf(b)[0]);
    for (const int end : {0, 2}) {
        SCOPED_TRACE(end);
        QAction* breakFigure = breakFigureShownAt(t, canvas, drawn.points[end],
                                                  QStringLiteral("canvas-break-figure-end-%1").arg(end));
        ASSERT_TRUE(breakFigure) << "no Break Figure on the end's menu";
        QString error;
        const QByteArray before = ProjectFile::encode(*b, &error);
        const int steps = canvas->document()->undoStack()->checkPointCount();
        ASSERT_TRUE(clickEntry(canvas, breakFigure));
        ASSERT_EQ(carvingsOf(b).size(), 1);
        EXPECT_EQ(cornersOf(carvingsOf(b)[0]), line);
        EXPECT_EQ(canvas->document()->undoStack()->checkPointCount(), steps);
        EXPECT_EQ(ProjectFile::encode(*b, &error), before);
    }
}
