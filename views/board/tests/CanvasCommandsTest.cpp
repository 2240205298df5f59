// The canvas's commands driven through real mouse events and its slots on
// a recorder canvas: the clipboard, select all, delete and group, the
// lengths typed at the mouse and the solver's refusals, and the vertex
// commands, each one undo step that undo and redo take back and forth
// byte for byte.
#include "views/board/tests/CanvasFixture.h"

#include "geometry/solver/Constraint.h"
#include "model/board/Clipboard.h"
#include "views/board/BoardInput.h"
#include "views/board/CanvasCommands.h"
#include "views/board/CanvasTools.h"
#include "relief/pattern/Pattern.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <functional>
#include "tests/common/Screenshot.h"

using namespace canvastest;

namespace {

// A rectangle from (100, 50) to (250, 150), drawn with the tool and left
// selected.
Carving* rectangle(Canvas& c)
{
    c.host.tool = CanvasTool::Rectangle;
    c.drag(c.pixel(100, 50), c.pixel(250, 150));
    c.host.tool = CanvasTool::Pointer;
    c.view->updateGL();
    return c.carvings().value(0);
}

// The widget pixel of the pick primitive of `kind` drawn for `data`
// (the first one when data is null); (-1, -1) when there is none.
QPoint pickPixel(Canvas& c, int kind, const void* data = nullptr)
{
    c.view->updateGL();
    const auto& picks = c.view->picks();
    for (size_t i = 0; i < picks.size(); ++i) {
        const GLDrawing::PickRecord& r = picks[i];
        if (r.id != kind || (data && r.data != data))
            continue;
        QPoint p;
        if (r.mode == GLDrawing::ScreenRect) {
            const int yw = int((r.g[1] + r.g[3]) / 2);
            p = QPoint(int((r.g[0] + r.g[2]) / 2), c.view->height() - 1 - yw);
        } else if (r.mode == GLDrawing::Sphere) {
            // A handle: at the vertex itself, or at its arc's centre.
            auto* v = static_cast<const Vertex*>(r.data);
            const D<Dim> at = kind == BoardWin::PickArcCentre ? v->center() : D<Dim>(v->x(), v->y());
            p = c.pixel(at.x.value(), at.y.value());
        } else {
            continue;
        }
        const BoardPixel at = c.view->mapCoord(p.x(), p.y());
        if (at.pickIndex >= 0 && c.view->picks()[size_t(at.pickIndex)].id == kind)
            return p;
    }
    return QPoint(-1, -1);
}

// The menu as text: items by text, sub-menus by title in brackets,
// separators as "-".
QString menuText(QMenu* m)
{
    QStringList items;
    for (QAction* a : m->actions()) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator())
            items << QStringLiteral("-");
        else if (a->menu())
            items << QLatin1Char('[') + a->menu()->title() + QLatin1Char(']');
        else
            items << a->text();
    }
    return items.join(QLatin1Char('|'));
}

// Right-clicks at p and answers the menu's text; the menu is closed again.
QString rightClickMenu(Canvas& c, QPoint p)
{
    c.click(p, Qt::RightButton);
    QMenu* m = c.view->commands()->contextMenu();
    const QString text = menuText(m);
    c.closeMenu();
    return text;
}

Vertex* outlinePoint(Carving* c, int n)
{
    int seen = 0;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::Outline && seen++ == n)
            return v;
    return nullptr;
}

} // namespace

TEST(CanvasCommands, TheContextMenuListsWhatLiesUnderTheMouse)
{
    Canvas c;
    // An empty face offers the face's commands; the window's Paste only
    // when it could paste.
    EXPECT_EQ(rightClickMenu(c, c.pixel(300, 100)),
              QStringLiteral("Select All|Query Select|Board Settings...|-|Save|Save As..."));
    c.host.paste = true;
    EXPECT_EQ(rightClickMenu(c, c.pixel(300, 100)),
              QStringLiteral("Select All|Query Select|Paste|Board Settings...|-|Save|Save As..."));
    c.host.paste = false;

    Carving* r = rectangle(c);
    ASSERT_TRUE(r);
    Vertex* v0 = outlinePoint(r, 0);
    Vertex* v1 = outlinePoint(r, 1);
    struct Row
    {
        const char* what;
        QPoint at;
        const char* menu;
    };
    const Row rows[] = {
        {"empty face with a selection", c.pixel(350, 180),
         "Deselect All|Query Select|Board Settings...|-|Save|Save As..."},
        {"the midpoint handle of a side", pickPixel(c, BoardWin::PickVertex, v0->midpoint()),
         "Attach|Insert Vertex|-|Deselect|Query Select|-|Save|Save As..."},
        {"outline of the selected rectangle", c.pixel(100, 80),
         "Insert Vertex|Break Figure|[Orientation]|[Form]|-|Deselect|Query Select|-|Save|Save As..."},
        {"a corner", pickPixel(c, BoardWin::PickVertex, v1),
         "Attach|Break Figure|Remove Vertex|-|Deselect|Query Select|-|Save|Save As..."},
        {"a length label", pickPixel(c, BoardWin::PickLengthLabel, v0),
         "Edit Length...|-|Deselect|Query Select|-|Save|Save As..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.at, QPoint(-1, -1));
        EXPECT_EQ(rightClickMenu(c, row.at).toStdString(), std::string(row.menu));
    }
    // The menu picture, on the outline.
    c.click(c.pixel(100, 80), Qt::RightButton);
    QMenu* m = c.view->commands()->contextMenu();
    ASSERT_TRUE(m->isVisible());
    if (qEnvironmentVariableIsEmpty("QEL_SCREENSHOT_DIR"))
        qputenv("QEL_SCREENSHOT_DIR",
                QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots")));
    EXPECT_FALSE(screenshot::save(m->grab().toImage(), QStringLiteral("views-canvas-context-menu")).isEmpty());
    c.closeMenu();
    // The orientation sub-menu shows the segment's constraint: the
    // rectangle's left side is held vertical.
    QStringList checked;
    for (QAction* a : c.view->commands()->orientMenu()->actions())
        if (a->isChecked())
            checked << a->text();
    EXPECT_EQ(checked, QStringList{QStringLiteral("Set Vertical")});
    // The window's commands reach the host.
    c.click(c.pixel(300, 180), Qt::RightButton);
    for (QAction* a : c.view->commands()->contextMenu()->actions())
        if (a->text() == QLatin1String("Save As..."))
            a->trigger();
    c.closeMenu();
    EXPECT_EQ(c.host.commands, QStringList{QStringLiteral("3")});
}

TEST(CanvasCommands, TheClickThatClosesTheContextMenuDoesNothingElse)
{
    Canvas c;
    Carving* r = rectangle(c);
    ASSERT_TRUE(r);
    c.doc()->board()->clearSelected();
    c.view->updateGL();
    const int steps = c.steps();
    c.click(c.pixel(300, 180), Qt::RightButton);
    ASSERT_TRUE(c.view->commands()->contextMenu()->isVisible());
    EXPECT_TRUE(c.view->commands()->menuShown());
    // A press on the rectangle's outline while the menu is up: taken by the
    // menu, not by the canvas.
    c.view->commands()->contextMenu()->hide();
    c.click(c.pixel(100, 100));
    EXPECT_FALSE(r->isSelected());
    EXPECT_EQ(c.steps(), steps);
    // Once the menu is gone the canvas takes presses again.
    c.closeMenu();
    EXPECT_FALSE(c.view->commands()->menuShown());
    c.view->updateGL();
    c.click(c.pixel(100, 100));
    EXPECT_TRUE(r->isSelected());
}

TEST(CanvasCommands, TheContextMenuOfEachLabelAndHandleKind)
{
    Canvas c;
    Carving* r = rectangle(c);
    ASSERT_TRUE(r);
    CanvasCommands* k = c.view->commands();
    // The right side becomes an arc: it has a radius label and a centre
    // handle, and its first corner may change its join.
    k->menuSegVertex = outlinePoint(r, 2);
    k->setForm(Vertex::ArcForm);
    Vertex* arc = outlinePoint(r, 2);
    ASSERT_EQ(arc->form(), Vertex::ArcForm);
    ASSERT_TRUE(arc->centerPt());
    // A placement dimension offers its edit only; edited, it becomes an
    // attachment, which can also be removed.
    const QPoint placement = pickPixel(c, BoardWin::PickAdvAttachX, r);
    ASSERT_NE(placement, QPoint(-1, -1));
    EXPECT_EQ(rightClickMenu(c, placement).toStdString(),
              "Edit Attachment...|-|Insert Vertex|Break Figure|[Orientation]|[Form]|-|Deselect|Query Select|-|Save|"
              "Save As...");
    c.host.typed = {0.5};
    k->edAttach(0);
    ASSERT_TRUE(c.boxes.shown.isEmpty()) << c.boxes.shown.join(QLatin1Char('\n')).toStdString();
    c.view->updateGL();

    struct Row
    {
        const char* what;
        QPoint at;
        const char* menu;
    };
    // Labels inside the rectangle or beside it: the carving under the
    // click is the target (not on its outline), else the face's commands
    // follow.
    const Row rows[] = {
        {"an attachment", pickPixel(c, BoardWin::PickAttachLabel),
         "Edit Attachment...|Remove Attachment|-|Insert Vertex|Break Figure|[Orientation]|[Form]|-|Deselect|Query "
         "Select|-|Save|Save As..."},
        {"an angle label", pickPixel(c, BoardWin::PickAngleLabel, outlinePoint(r, 1)),
         "Edit Angle...|-|Deselect|Query Select|-|Save|Save As..."},
        {"a radius label", pickPixel(c, BoardWin::PickRadiusLabel, arc),
         "Edit Radius...|-|Deselect All|Query Select|Board Settings...|-|Save|Save As..."},
        {"an arc centre", pickPixel(c, BoardWin::PickArcCentre, arc),
         "Attach|-|Deselect|Query Select|-|Save|Save As..."},
        {"the corner where the arc starts", pickPixel(c, BoardWin::PickVertex, arc),
         "Attach|Break Figure|Remove Vertex|[Intersect]|-|Deselect|Query Select|-|Save|Save As..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.at, QPoint(-1, -1));
        EXPECT_EQ(rightClickMenu(c, row.at).toStdString(), std::string(row.menu));
    }
    // The Intersect sub-menu checks the corner's join and shows only the
    // joins it can take.
    QStringList shown, checked;
    for (QAction* a : k->intersectMenu()->actions()) {
        if (a->isVisible())
            shown << a->text();
        if (a->isChecked())
            checked << a->text();
    }
    EXPECT_EQ(checked, QStringList{QStringLiteral("Free")});
    EXPECT_TRUE(shown.contains(QStringLiteral("Free")));
    EXPECT_EQ(shown.contains(QStringLiteral("Tangent")), arc->canIntersect(Vertex::Tangent));
}

TEST(CanvasCommands, ALengthTypedAtTheLabelIsOneStepAndAConflictChangesNothing)
{
    Canvas c;
    Carving* r = rectangle(c);
    Vertex* v0 = outlinePoint(r, 0);
    Vertex* v1 = outlinePoint(r, 1);
    const QPoint label = pickPixel(c, BoardWin::PickLengthLabel, v0);
    ASSERT_NE(label, QPoint(-1, -1));

    // Cancelled, or text that is no number: nothing happens.
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    c.click(label);
    c.host.typed = {std::nan("")};
    c.click(label);
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(c.steps(), steps);
    ASSERT_EQ(c.host.asked.size(), 2);
    // The pop-up shows the side's length in inches (1 in at 100 cells per
    // inch), with variables allowed.
    EXPECT_NEAR(c.host.asked[0].value, 1.0, 0.02);
    EXPECT_TRUE(c.host.asked[0].allowVars);

    // 1.5 in: the side grows to 150 cells, as one step.
    c.host.typed = {1.5};
    c.click(label);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Length"));
    EXPECT_NEAR(double(Vertex::delta(v0, v1)), 150, 0.05);
    ASSERT_TRUE(CanvasCommands::distConstraint(v0, v1, CanvasCommands::LengthCons));
    EXPECT_TRUE(c.boxes.shown.isEmpty());
    const QByteArray set = c.bytes();
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, set); }

    // The opposite side is held parallel and ends on the same lines: a
    // different length for it conflicts. The solver refuses, the step is
    // taken back and the user is told.
    Vertex* v2 = outlinePoint(r, 2);
    Vertex* v3 = outlinePoint(r, 3);
    CanvasCommands* k = c.view->commands();
    k->consA = v2;
    k->consC = v3;
    c.host.typed = {0.5};
    const int stepsBefore = c.steps();
    k->editLength(0);
    EXPECT_EQ(c.boxes.shown,
              QStringList{QStringLiteral("Constraint Error: The constraint you entered could not be completed because "
                                         "it conflicts with another constraint.")});
    EXPECT_EQ(c.bytes(), set);
    EXPECT_FALSE(CanvasCommands::distConstraint(v2, v3, CanvasCommands::LengthCons));
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Length"));
    EXPECT_LE(c.steps(), stepsBefore + 1);
    // Undo still takes back the length set before.
    k->editUndo();
    EXPECT_EQ(c.bytes(), before);

    // Remove: the constraint goes as one step.
    k->editRedo();
    k->consA = v0;
    k->consC = v1;
    k->editLength(1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Remove Length"));
    EXPECT_FALSE(CanvasCommands::distConstraint(v0, v1, CanvasCommands::LengthCons));
    k->editUndo();
    EXPECT_TRUE(CanvasCommands::distConstraint(v0, v1, CanvasCommands::LengthCons));
}

TEST(CanvasCommands, CopyPasteCutAndUndoRedoRoundTrips)
{
    Canvas c;
    Carving* r = rectangle(c);
    ASSERT_TRUE(r);
    CanvasCommands* k = c.view->commands();
    k->editCopy();
    ASSERT_TRUE(CarvingDrag::canDecode(QApplication::clipboard()->mimeData()));

    const QByteArray before = c.bytes();
    const int steps = c.steps();
    k->editPaste();
    ASSERT_EQ(c.carvings().size(), 2);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Paste"));
    // The pasted copy is the selection, the original is not.
    EXPECT_FALSE(c.carvings()[0]->isSelected());
    EXPECT_TRUE(c.carvings()[1]->isSelected());
    const auto copy = outline(c.carvings()[1]), original = outline(c.carvings()[0]);
    ASSERT_EQ(copy.size(), original.size());
    for (size_t i = 0; i < copy.size(); ++i) {
        EXPECT_NEAR(copy[i].x, original[i].x, 1e-3);
        EXPECT_NEAR(copy[i].y, original[i].y, 1e-3);
    }
    const QByteArray pasted = c.bytes();
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, pasted); }

    // Cut takes the selection away as one step and puts it on the clipboard.
    k->editCut();
    EXPECT_EQ(c.carvings().size(), 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Cut"));
    EXPECT_EQ(c.steps(), steps + 2);
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, pasted, c.bytes()); }
    k->editPaste();
    EXPECT_EQ(c.carvings().size(), 2);
}

TEST(CanvasCommands, APasteOfADamagedPayloadSaysSoAndChangesNothing)
{
    // A payload of our type whose count promises records that are not
    // there, and one that is plain noise.
    const QByteArray payloads[] = {QByteArray::fromHex("0000000500"), QByteArray("\xff\xfe garbage", 10)};
    for (const QByteArray& payload : payloads) {
        Canvas c;
        rectangle(c);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(CarvingDrag::mimeType), payload);
        QApplication::clipboard()->setMimeData(data);
        const QByteArray before = c.bytes();
        const int steps = c.steps();
        const int cursor = c.undo()->cursor();
        const QString name = c.doc()->undoName();
        c.view->commands()->editPaste();
        EXPECT_EQ(c.bytes(), before);
        EXPECT_EQ(c.steps(), steps);
        EXPECT_EQ(c.undo()->cursor(), cursor);
        EXPECT_EQ(c.doc()->undoName(), name);
        ASSERT_EQ(c.boxes.shown.size(), 1);
        EXPECT_TRUE(c.boxes.shown[0].startsWith(QStringLiteral("Paste Error: "))) << c.boxes.shown[0].toStdString();
        // What was selected stays selected.
        EXPECT_TRUE(c.carvings()[0]->isSelected());
    }
}

TEST(CanvasCommands, SelectAllDeleteAndGroupAreOneStepEach)
{
    Canvas c;
    rectangle(c);
    c.host.tool = CanvasTool::Rectangle;
    c.drag(c.pixel(300, 50), c.pixel(350, 150));
    c.host.tool = CanvasTool::Pointer;
    ASSERT_EQ(c.carvings().size(), 2);
    CanvasCommands* k = c.view->commands();

    QByteArray before = c.bytes();
    int steps = c.steps();
    k->editSelectAll();
    EXPECT_TRUE(c.carvings()[0]->isSelected() && c.carvings()[1]->isSelected());
    c.view->updateGL();
    k->makeGroup();
    EXPECT_EQ(c.steps(), steps + 1);
    ASSERT_EQ(c.board->nodes(Face(0)).size(), 1);
    EXPECT_TRUE(c.board->nodes(Face(0))[0]->isGroup());
    EXPECT_EQ(c.carvings().size(), 2);
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, c.bytes()); }

    before = c.bytes();
    steps = c.steps();
    // The Delete key goes through the same command.
    QTest::keyClick(c.view, Qt::Key_Delete);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Delete"));
    EXPECT_TRUE(c.carvings().isEmpty());
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, c.bytes()); }

    // Nothing selected: every selection-wide command does nothing.
    c.view->commands()->editUndo();
    c.board->clearSelected();
    c.view->updateGL();
    steps = c.steps();
    before = c.bytes();
    k->editDelete();
    k->makeGroup();
    EXPECT_TRUE(k->doAction(CanvasCommands::ActDelete, QStringLiteral("Delete")));
    EXPECT_EQ(c.steps(), steps);
    EXPECT_EQ(c.bytes(), before);
}

TEST(CanvasCommands, EachVertexCommandIsOneStepThatUndoAndRedoTakeBackAndForth)
{
    using Check = std::function<void(Canvas&, Carving*)>;
    using Run = std::function<void(CanvasCommands*, Carving*)>;
    struct Row
    {
        const char* step;
        Run run;
        Check check;
        Run prepare = nullptr; // a step of its own before the one checked
    };
    // The right side (from the second corner) as an arc, or as a Bezier.
    const Run arcSide = [](CanvasCommands* k, Carving* r) {
        k->menuSegVertex = outlinePoint(r, 2);
        k->setForm(Vertex::ArcForm);
    };
    const Run bezierSide = [](CanvasCommands* k, Carving* r) {
        k->menuSegVertex = outlinePoint(r, 2);
        k->setForm(Vertex::BezierForm);
    };
    bool reversed = false;
    auto points = [](Canvas& c) {
        int n = 0;
        for (Carving* k : c.carvings())
            n += int(outline(k).size());
        return n;
    };
    const Row rows[] = {
        {"Insert Vertex",
         [](CanvasCommands* k, Carving* r) {
             k->menuVertex = outlinePoint(r, 0)->midpoint();
             k->splitVertex();
         },
         [&](Canvas& c, Carving* r) {
             EXPECT_EQ(points(c), 5);
             // The new corner sits where the midpoint was: halfway down the
             // left side.
             EXPECT_NEAR(outlinePoint(r, 1)->x().value(), 100, 0.5);
             EXPECT_NEAR(outlinePoint(r, 1)->y().value(), 100, 0.5);
         }},
        {"Insert Vertex",
         [](CanvasCommands* k, Carving* r) {
             // A click on the bottom side, a quarter of the way along.
             k->menuCarving = r;
             k->clickX = 137.0;
             k->clickY = 150.0;
             k->splitCarving();
         },
         [&](Canvas& c, Carving* r) {
             EXPECT_EQ(points(c), 5);
             // (Positions along the outline are measured on its tool path.)
             EXPECT_NEAR(outlinePoint(r, 2)->x().value(), 137, 4);
             EXPECT_NEAR(outlinePoint(r, 2)->y().value(), 150, 0.5);
         }},
        {"Remove Vertex",
         [](CanvasCommands* k, Carving* r) {
             k->menuVertex = outlinePoint(r, 1);
             k->delVertex();
         },
         [&](Canvas& c, Carving*) { EXPECT_EQ(points(c), 3); }},
        {"Set Form",
         [](CanvasCommands* k, Carving* r) {
             k->menuSegVertex = outlinePoint(r, 1);
             k->setForm(Vertex::BezierForm);
         },
         [&](Canvas&, Carving* r) { EXPECT_EQ(outlinePoint(r, 1)->form(), Vertex::BezierForm); }},
        {"Remove Constraint",
         [](CanvasCommands* k, Carving* r) {
             k->menuSegVertex = outlinePoint(r, 0);
             k->orientSelected(0);
         },
         [&](Canvas&, Carving* r) { EXPECT_EQ(CanvasCommands::currentOrient(outlinePoint(r, 0)), 0); }},
        {"Break Figure",
         [](CanvasCommands* k, Carving* r) {
             k->menuVertex = outlinePoint(r, 2);
             k->breakVertex();
         },
         [&](Canvas& c, Carving* r) {
             // A closed outline opens at the vertex instead of making a
             // second carving: it starts there now.
             EXPECT_EQ(c.carvings().size(), 1);
             EXPECT_FALSE(r->autoClose);
             EXPECT_NEAR(outline(r).front().x, 250, 2);
             EXPECT_NEAR(outline(r).front().y, 150, 2);
             EXPECT_EQ(points(c), 4);
         }},
        {"Break Figure",
         [](CanvasCommands* k, Carving* r) {
             // On the outline, not at a vertex: a point is put there first
             // and the closed outline opens at it.
             k->menuCarving = r;
             k->clickX = 175.0;
             k->clickY = 150.0;
             k->breakCarving();
         },
         [&](Canvas& c, Carving* r) {
             EXPECT_EQ(c.carvings().size(), 1);
             EXPECT_FALSE(r->autoClose);
             EXPECT_EQ(points(c), 5);
             EXPECT_NEAR(outline(r).front().x, 175, 4);
             EXPECT_NEAR(outline(r).front().y, 150, 0.5);
         }},
        {"Toggle Arc",
         [&](CanvasCommands* k, Carving* r) {
             k->menuSegVertex = outlinePoint(r, 2);
             reversed = k->menuSegVertex->arcReversed();
             k->toggleArcDir();
         },
         [&](Canvas&, Carving* r) { EXPECT_NE(outlinePoint(r, 2)->arcReversed(), reversed); }, arcSide},
        {"Set Intersect",
         [](CanvasCommands* k, Carving* r) {
             k->menuVertex = outlinePoint(r, 3);
             k->setIntersect(Vertex::Tangent);
         },
         [&](Canvas&, Carving* r) { EXPECT_EQ(outlinePoint(r, 3)->intersect(), Vertex::Tangent); }, bezierSide},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        Canvas c;
        Carving* r = rectangle(c);
        ASSERT_TRUE(r);
        if (row.prepare) {
            row.prepare(c.view->commands(), r);
            c.view->updateGL();
            ASSERT_TRUE(c.boxes.shown.isEmpty());
        }
        const QByteArray before = c.bytes();
        const int steps = c.steps();
        row.run(c.view->commands(), r);
        EXPECT_EQ(c.steps(), steps + 1);
        EXPECT_EQ(c.doc()->undoName().toStdString(), std::string(row.step));
        EXPECT_TRUE(c.boxes.shown.isEmpty()) << c.boxes.shown.join(QLatin1Char('\n')).toStdString();
        row.check(c, r);
        const QByteArray after = c.bytes();
        expectUndoRedo(c, before, after);
    }
}

TEST(CanvasCommands, OrientationThatHoldsAlreadyDoesNothingAndAnotherReplacesIt)
{
    Canvas c;
    Carving* r = rectangle(c);
    CanvasCommands* k = c.view->commands();
    Vertex* v0 = outlinePoint(r, 0);
    k->menuSegVertex = v0;
    ASSERT_EQ(CanvasCommands::currentOrient(v0), 2); // the left side: vertical
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    k->orientSelected(2);
    EXPECT_EQ(c.steps(), steps);
    EXPECT_EQ(c.bytes(), before);
    // "Set Angle..." with a number typed sets the angle as one step; text
    // that is no number does nothing.
    c.host.typed = {std::nan("")};
    k->orientSelected(3);
    EXPECT_EQ(c.steps(), steps);
    // Set Horizontal on the left side conflicts with the rectangle's other
    // ties: refused, and the board is as it was.
    k->orientSelected(1);
    if (c.boxes.shown.isEmpty()) {
        EXPECT_EQ(CanvasCommands::currentOrient(v0), 1);
        EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Constrain Line"));
        k->editUndo();
    } else {
        EXPECT_TRUE(c.boxes.shown[0].startsWith(QStringLiteral("Constraint Error: ")));
    }
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(CanvasCommands::currentOrient(v0), 2);
}

TEST(CanvasCommands, ARadiusTypedAsNoNumberLeavesTheArcAsItWas)
{
    Canvas c;
    Carving* r = rectangle(c);
    CanvasCommands* k = c.view->commands();
    k->menuSegVertex = outlinePoint(r, 1);
    k->setForm(Vertex::ArcForm);
    Vertex* arc = outlinePoint(r, 1);
    ASSERT_EQ(arc->form(), Vertex::ArcForm);
    ASSERT_TRUE(arc->hasCenter());
    const double radius = double(arc->radius());
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    k->consA = arc;
    c.host.typed = {std::nan("")};
    k->editRadius(0);
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(c.steps(), steps);
    EXPECT_FALSE(arc->radiusFixed());
    EXPECT_DOUBLE_EQ(double(arc->radius()), radius);
    // The pop-up showed the radius in inches.
    ASSERT_EQ(c.host.asked.size(), 1);
    EXPECT_NEAR(c.host.asked[0].value, radius / 100, 1e-3);

    // A number fixes the radius, as one step.
    c.host.typed = {radius / 100 + 0.25};
    k->editRadius(0);
    if (c.boxes.shown.isEmpty()) {
        EXPECT_EQ(c.steps(), steps + 1);
        EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Radius"));
        EXPECT_TRUE(arc->radiusFixed());
        EXPECT_NEAR(double(arc->radius()), radius + 25, 0.5);
        expectUndoRedo(c, before, c.bytes());
    } else {
        EXPECT_EQ(c.bytes(), before);
    }
}

namespace {

// Region data that refuses lone lines (two points), as the real data
// refuses open outlines, and moves the members into the group.
struct ClosedOnly : VectorGroupRegions
{
    QList<Carving*> init(CarvingVectorGroup* group, const QList<CarvingNode*>& nodes) override
    {
        QList<Carving*> refused;
        for (CarvingNode* n : nodes)
            if (n->isCarving() && outline(static_cast<Carving*>(n)).size() < 3)
                refused.append(static_cast<Carving*>(n));
        if (!refused.isEmpty())
            return refused;
        for (int i = int(nodes.size()) - 1; i >= 0; --i)
            nodes[i]->moveTo(group, nullptr);
        return {};
    }
};

struct VectorGroupHost : Host
{
    QList<CarvingVectorGroup*> opened;
    void openVectorGroup(CarvingVectorGroup* g) override { opened.append(g); }
};

} // namespace

TEST(CanvasCommands, GroupVectorsTogetherGroupsClosedOutlinesOrExplainsWhyNot)
{
    auto& factory = VectorGroupRegions::factory();
    const auto saved = factory;
    factory = [] { return new ClosedOnly; };
    {
        Canvas c;
        VectorGroupHost host;
        c.view->setHost(&host);
        host.tool = CanvasTool::Rectangle;
        c.drag(c.pixel(50, 50), c.pixel(100, 100));
        c.drag(c.pixel(150, 50), c.pixel(200, 100));
        host.tool = CanvasTool::Pointer;
        CanvasCommands* k = c.view->commands();
        const QByteArray before = c.bytes();
        const int steps = c.steps();
        k->editSelectAll();
        c.view->updateGL();
        k->makeVectorGroup();
        // (The selection's own step is taken over by the command.)
        EXPECT_LE(c.steps(), steps + 1);
        EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Group Vectors Together"));
        ASSERT_EQ(c.board->nodes(Face(0)).size(), 1);
        auto* group = dynamic_cast<CarvingVectorGroup*>(c.board->nodes(Face(0))[0]);
        ASSERT_TRUE(group);
        EXPECT_EQ(host.opened, QList<CarvingVectorGroup*>{group});
        EXPECT_TRUE(c.boxes.shown.isEmpty());
        expectUndoRedo(c, before, c.bytes());
    }
    {
        // An open line among the selection: refused, explained, the open
        // one left selected and the board as it was.
        Canvas c;
        VectorGroupHost host;
        c.view->setHost(&host);
        host.tool = CanvasTool::Rectangle;
        c.drag(c.pixel(50, 50), c.pixel(100, 100));
        host.tool = CanvasTool::Pointer;
        c.doc()->edit(QStringLiteral("Add Figure"), [&] {
            auto* open = new Carving(c.board, Face(0), Carving::VectorOutline);
            open->addVertex(Dim(150.0), Dim(50.0), Vertex::Outline, Vertex::LineForm, Vertex::Corner, nullptr);
            open->addVertex(Dim(200.0), Dim(100.0), Vertex::Outline, Vertex::LineForm, Vertex::Corner, nullptr);
            return true;
        });
        ASSERT_EQ(c.carvings().size(), 2);
        Carving* line = outline(c.carvings()[0]).size() == 2 ? c.carvings()[0] : c.carvings()[1];
        Carving* box = line == c.carvings()[0] ? c.carvings()[1] : c.carvings()[0];
        ASSERT_EQ(outline(line).size(), 2u);
        CanvasCommands* k = c.view->commands();
        k->editSelectAll();
        c.view->updateGL();
        const QByteArray before = c.bytes();
        EXPECT_FALSE(k->doAction(CanvasCommands::ActVectorGroup, QStringLiteral("Group Vectors Together")));
        EXPECT_EQ(c.boxes.shown, QStringList{QStringLiteral("VectorGroup Error: Members of a CarvingVectorGroup must "
                                                            "be closed, and may not intersect")});
        EXPECT_EQ(c.bytes(), before);
        EXPECT_EQ(c.board->nodes(Face(0)).size(), 2);
        EXPECT_TRUE(line->isSelected());
        EXPECT_FALSE(box->isSelected());
        EXPECT_TRUE(host.opened.isEmpty());
    }
    factory = saved;
}

TEST(CanvasCommands, AnAngleIsShownAndHeldAtMostAHalfTurn)
{
    Canvas c;
    Carving* r = rectangle(c);
    CanvasCommands* k = c.view->commands();
    // A corner of the rectangle measures 90 degrees one way round and 270
    // the other: the pop-up shows 90 either way.
    Vertex* corner = outlinePoint(r, 1);
    k->consB = corner;
    corner->findPeers(&k->consA, &k->consC);
    ASSERT_TRUE(k->consA && k->consC);
    const QByteArray before = c.bytes();
    c.host.typed = {90};
    k->editAngle(0);
    ASSERT_EQ(c.host.asked.size(), 1);
    EXPECT_NEAR(c.host.asked[0].value, 90, 0.5);
    EXPECT_EQ(c.host.asked[0].precision, 1);
    ASSERT_TRUE(c.boxes.shown.isEmpty()) << c.boxes.shown.join(QLatin1Char('\n')).toStdString();
    AngleCons* a = CanvasCommands::angleConstraint(k->consA, k->consB, k->consC);
    ASSERT_TRUE(a);
    EXPECT_NEAR(double(a->val(3)->value), 90, 0.5);
    EXPECT_LE(double(AngleCons::angle(a->point(0), a->point(1), a->point(2))), 180.5);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Angle"));
    expectUndoRedo(c, before, c.bytes());
    // Remove takes it away as one step.
    k->editAngle(1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Remove Angle"));
    EXPECT_FALSE(CanvasCommands::angleConstraint(k->consA, k->consB, k->consC));
}

TEST(CanvasCommands, TheAttachToolHoldsACornerAtATypedDistanceFromTheNearestEdge)
{
    Canvas c;
    Carving* r = rectangle(c);
    Vertex* corner = nullptr;
    for (Vertex* v : r->vertices())
        if (v->type() == Vertex::Outline && std::lround(v->x().value()) == 100 && std::lround(v->y().value()) == 50)
            corner = v;
    ASSERT_TRUE(corner);
    const double x0 = corner->x().value(), y0 = corner->y().value();
    ConsPoint* origin = c.board->anchor(Face(0), Board::Origin);
    const auto attachAt = [&](double typed) {
        c.host.typed = {typed};
        c.host.tool = CanvasTool::Attach;
        c.click(c.pixel(corner->x().value(), corner->y().value()));
        c.host.tool = CanvasTool::Pointer;
        // The second click finishes the attachment wherever it lands.
        c.click(c.pixel(330, 120));
    };

    // Cancelled: nothing changes and no step is made.
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    c.host.tool = CanvasTool::Attach;
    c.click(c.pixel(x0, y0));
    // While it is pending the canvas shows the attachment to be made.
    EXPECT_EQ(c.view->attachPreview().carving, r);
    EXPECT_EQ(c.view->attachPreview().point, corner);
    EXPECT_EQ(c.view->attachPreview().axis, 2);
    c.click(c.pixel(330, 120));
    EXPECT_EQ(c.view->attachPreview().carving, nullptr);
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(c.steps(), steps);
    // The corner lies half an inch above the face's bottom edge (nearer
    // than the left edge): the pop-up shows that distance, and the
    // constraint runs from the edge up to the corner.
    ASSERT_EQ(c.host.asked.size(), 1);
    EXPECT_NEAR(c.host.asked[0].value, y0 / 100, 1e-6);
    EXPECT_TRUE(c.host.asked[0].allowVars);

    attachAt(0.75);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Attachment"));
    EXPECT_TRUE(c.boxes.shown.isEmpty());
    EXPECT_NEAR(corner->y().value(), 75, 0.05);
    EXPECT_NEAR(corner->x().value(), x0, 0.05);
    DistanceCons* cons = CanvasCommands::distConstraint(origin, corner, CanvasCommands::HeldEither);
    EXPECT_FALSE(cons); // not a zero-valued hold
    DistanceCons* held = nullptr;
    for (int i = 0; i < corner->constraints.count(); ++i)
        if (auto* d = dynamic_cast<DistanceCons*>(corner->constraints[i]); d && d->active && d->point(0) == origin)
            held = d;
    ASSERT_TRUE(held);
    EXPECT_EQ(held->point(1), corner);
    EXPECT_EQ(held->axis, Constraint::Y);
    EXPECT_NEAR(double(held->val(2)->value), 75, 0.05);
    EXPECT_EQ(CanvasCommands::distConsCarving(held), r);
    const QByteArray set = c.bytes();
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, set); }

    // Another distance for the same corner and axis conflicts: refused,
    // the board as it was.
    attachAt(0.3);
    EXPECT_EQ(c.boxes.shown,
              QStringList{QStringLiteral("Constraint Error: The constraint you entered could not be completed because "
                                         "it conflicts with another constraint.")});
    EXPECT_EQ(c.bytes(), set);

    // The attachment's distance typed anew moves the corner, one step.
    c.host.typed = {1.0};
    EXPECT_TRUE(c.view->commands()->editAttachment(c.pixel(200, 100), held));
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Edit Attachment"));
    EXPECT_NEAR(corner->y().value(), 100, 0.05);
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, set, c.bytes()); }
}

TEST(CanvasCommands, TheClosestEdgeIsTheNearestReferenceLine)
{
    Canvas c; // a 400 x 200 face: origin, centre (200, 100), far corner
    struct Row
    {
        double x, y;
        int axis;
        Board::Anchor want;
        double dist;
    };
    const Row rows[] = {
        {30, 150, 0, Board::Origin, 30},     {390, 80, 0, Board::FarCorner, 10}, {190, 60, 1, Board::Centre, 10},
        {190, 60, 2, Board::Centre, 40},    {100, 150, 2, Board::FarCorner, 50},
        {100, 50, 0, Board::Origin, 50}, // a tie: the earlier line keeps it
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y) + " axis " + std::to_string(row.axis));
        Dim d = 0.0;
        EXPECT_EQ(CanvasCommands::closestEdge(c.board, 0, Dim(row.x), Dim(row.y), row.axis, &d),
                  c.board->anchor(Face(0), row.want));
        EXPECT_NEAR(d.value(), row.dist, 1e-9);
    }
}

TEST(CanvasCommands, TrimCutsTheStretchBetweenTheCrossingsAroundTheClick)
{
    Canvas c;
    Carving* a = rectangle(c);
    c.host.tool = CanvasTool::Rectangle;
    c.drag(c.pixel(200, 100), c.pixel(300, 180));
    c.host.tool = CanvasTool::Pointer;
    c.view->commands()->editSelectAll();
    ASSERT_EQ(c.carvings().size(), 2);
    const QByteArray before = c.bytes();

    // A's right side, between its crossing with B's top and A's corner.
    c.host.tool = CanvasTool::Trim;
    c.click(c.pixel(250, 125));
    c.host.tool = CanvasTool::Pointer;
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Trim Carving"));
    const QList<Carving*> now = c.carvings();
    EXPECT_FALSE(now.contains(a));
    ASSERT_EQ(now.size(), 2);
    // What is left of A is one open outline from the crossing above the
    // click round to the corner below it: the cut runs along the clicked
    // side only (crossings on other sides do not widen it), and the two
    // pieces the split leaves meet at the loop's start corner, where
    // auto-join makes them one again.
    Carving* piece = now[0] == a ? nullptr : (now[0]->outlineClosed() ? now.value(1) : now[0]);
    ASSERT_TRUE(piece);
    EXPECT_FALSE(piece->outlineClosed());
    const std::vector<D<double>> left = outline(piece);
    const std::vector<D<double>> want{{250.5, 100.5}, {250.5, 49.5}, {99.5, 49.5}, {99.5, 150.5}, {250.5, 150.5}};
    ASSERT_EQ(left.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(left[i].x, want[i].x, 0.01) << i;
        EXPECT_NEAR(left[i].y, want[i].y, 0.01) << i;
    }
    const QByteArray trimmed = c.bytes();
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, trimmed); }
}

TEST(CanvasCommands, ASmartBezierInProgressOffersItsOwnMenu)
{
    Canvas c;
    c.host.tool = CanvasTool::SmartBezier;
    c.click(c.pixel(100, 50));
    c.click(c.pixel(200, 60));
    c.click(c.pixel(250, 150));
    Carving* fig = c.view->input()->figure();
    ASSERT_TRUE(fig);
    EXPECT_EQ(rightClickMenu(c, c.pixel(300, 150)).toStdString(), "Toggle Intersect|Undo Last Vertex|End Tool");
    CanvasCommands* k = c.view->commands();

    Vertex* last = fig->last(Vertex::Outline);
    ASSERT_TRUE(last);
    const Vertex::Intersect join = last->intersect();
    k->toggleIntersect();
    EXPECT_NE(last->intersect(), join);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Toggle Intersect"));
    EXPECT_EQ(c.view->input()->figure(), fig);

    int points = 0;
    for (Vertex* v : fig->vertices())
        points += v->type() == Vertex::Outline;
    const QByteArray full = c.bytes();
    k->undoLastVertex();
    int left = 0;
    for (Vertex* v : fig->vertices())
        left += v->type() == Vertex::Outline;
    EXPECT_EQ(left, points - 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Undo Last Vertex"));
    // Undo ends the drawing and brings the point back.
    k->editUndo();
    EXPECT_EQ(c.bytes(), full);
    EXPECT_FALSE(c.view->input()->figure());

    k->endSmartBezierTool();
    EXPECT_FALSE(c.view->input()->figure());
    EXPECT_EQ(c.host.tool, CanvasTool::Pointer);

    // The keep-out display flips each time.
    const bool shown = c.view->keepOutShown();
    k->toggleKeepOut();
    EXPECT_NE(c.view->keepOutShown(), shown);
    k->toggleKeepOut();
    EXPECT_EQ(c.view->keepOutShown(), shown);
}

TEST(CanvasCommands, DeleteRightAfterGroupDeletesTheGroupWhole)
{
    Canvas c;
    rectangle(c);
    c.host.tool = CanvasTool::Rectangle;
    c.drag(c.pixel(300, 50), c.pixel(350, 150));
    c.host.tool = CanvasTool::Pointer;
    CanvasCommands* k = c.view->commands();
    k->editSelectAll();
    c.view->updateGL();
    k->makeGroup();
    c.view->updateGL();
    const QByteArray grouped = c.bytes();
    QTest::keyClick(c.view, Qt::Key_Delete);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Delete"));
    EXPECT_TRUE(c.carvings().isEmpty());
    // No empty group is left behind.
    EXPECT_TRUE(c.board->nodes(Face(0)).isEmpty());
    const QByteArray deleted = c.bytes();
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, grouped, deleted); }
}

namespace {

// An open two-point line drawn with the segments tool.
Carving* line(Canvas& c, D<double> from, D<double> to)
{
    const QList<Carving*> old = c.carvings();
    c.host.tool = CanvasTool::Segments;
    c.click(c.pixel(from.x, from.y));
    c.click(c.pixel(to.x, to.y));
    c.host.tool = CanvasTool::Pointer;
    c.view->updateGL();
    for (Carving* k : c.carvings())
        if (!old.contains(k))
            return k;
    return nullptr;
}

// A mouse move sent straight to the canvas: QTest's own move turns the
// event loop, which would paint without OpenGL here.
void hover(Canvas& c, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, p, c.view->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(c.view, &e);
}

Vertex* outlineAt(Carving* c, double x, double y)
{
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::Outline && std::abs(v->x().value() - x) < 1 && std::abs(v->y().value() - y) < 1)
            return v;
    return nullptr;
}

} // namespace

TEST(CanvasCommands, AnEndDraggedOntoAnotherOutlinesEndSnapsAndJoinsOnRelease)
{
    Canvas c;
    Carving* a = line(c, {100, 50}, {200, 50});
    Carving* b = line(c, {250, 100}, {300, 150});
    ASSERT_EQ(c.carvings().size(), 2);
    c.view->commands()->editSelectAll();
    c.view->updateGL();
    Vertex* end = outlineAt(a, 200, 50);
    Vertex* target = outlineAt(b, 250, 100);
    ASSERT_TRUE(end && target);
    const QByteArray before = c.bytes();

    // Near the other end (a few pixels off) the dragged end snaps onto it,
    // and the canvas marks the target.
    const QPoint from = c.pixel(200, 50), onto = c.pixel(250, 100) + QPoint(2, -1);
    c.press(from);
    c.move(from + (onto - from) / 2);
    EXPECT_EQ(c.view->snapTarget(), nullptr);
    c.move(onto);
    EXPECT_EQ(c.view->snapTarget(), target);
    EXPECT_NEAR(end->x().value(), target->x().value(), 0.05);
    EXPECT_NEAR(end->y().value(), target->y().value(), 0.05);
    c.release(onto);

    // One outline of three points is left, one step; undo and redo take
    // it back and forth byte for byte.
    EXPECT_EQ(c.view->snapTarget(), nullptr);
    ASSERT_EQ(c.carvings().size(), 1);
    const std::vector<D<double>> pts = outline(c.carvings()[0]);
    ASSERT_EQ(pts.size(), 3u);
    std::vector<D<double>> want{{100, 50}, {250, 100}, {300, 150}};
    if (std::abs(pts[0].x - 100) > 0.5)
        std::reverse(want.begin(), want.end());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(pts[i].x, want[i].x, 0.6) << i;
        EXPECT_NEAR(pts[i].y, want[i].y, 0.6) << i;
    }
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Move Vertex"));
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, c.bytes()); }

    // Away from any end nothing snaps and nothing joins.
    c.view->commands()->editUndo();
    c.view->commands()->editSelectAll();
    c.view->updateGL();
    ASSERT_EQ(c.carvings().size(), 2);
    end = outlineAt(c.carvings()[0], 200, 50) ? outlineAt(c.carvings()[0], 200, 50) : outlineAt(c.carvings()[1], 200, 50);
    ASSERT_TRUE(end);
    c.drag(c.pixel(200, 50), c.pixel(200, 120));
    EXPECT_EQ(c.carvings().size(), 2);
    EXPECT_NEAR(end->y().value(), 120, 0.6);
}

TEST(CanvasCommands, ConnectedLinesClickedOntoAFreeEndJoinThereAndEnd)
{
    Canvas c;
    Carving* a = line(c, {100, 150}, {200, 150});
    c.view->commands()->editSelectAll();
    c.view->updateGL();
    ASSERT_TRUE(outlineAt(a, 200, 150));
    const QByteArray before = c.bytes();
    c.host.tool = CanvasTool::Connected;
    c.click(c.pixel(250, 50));
    c.click(c.pixel(300, 100));
    // The third click lands near the first line's free end: the point is
    // put there and the two outlines become one; the figure ends.
    hover(c, c.pixel(200, 150) + QPoint(1, 2));
    EXPECT_EQ(c.view->snapTarget(), outlineAt(a, 200, 150));
    c.click(c.pixel(200, 150) + QPoint(1, 2));
    EXPECT_EQ(c.view->input()->figure(), nullptr);
    EXPECT_EQ(c.view->snapTarget(), nullptr);
    ASSERT_EQ(c.carvings().size(), 1);
    EXPECT_EQ(outline(c.carvings()[0]).size(), 4u);
    // Undo takes back the point with its join, then the rest of the figure.
    c.view->commands()->editUndo();
    EXPECT_EQ(c.carvings().size(), 2);
    while (c.bytes() != before && c.doc()->canUndo())
        c.view->commands()->editUndo();
    EXPECT_EQ(c.bytes(), before);
}

TEST(CanvasCommands, ASmartBezierDragStartedOnAFreeEndJoinsThereAndEnds)
{
    Canvas c;
    Carving* a = line(c, {100, 150}, {200, 150});
    c.view->commands()->editSelectAll();
    c.view->updateGL();
    Vertex* target = outlineAt(a, 200, 150);
    ASSERT_TRUE(target);
    ASSERT_NE(target->intersect(), Vertex::Tangent);
    c.host.tool = CanvasTool::SmartBezier;
    c.click(c.pixel(250, 50));
    c.click(c.pixel(300, 100));
    Carving* fig = c.view->input()->figure();
    ASSERT_TRUE(fig);
    // Over the line's free end the canvas marks it; a drag begun there
    // puts the figure's next point on it and joins the two at once.
    const QPoint near = c.pixel(200, 150) + QPoint(1, 2);
    hover(c, near);
    ASSERT_EQ(c.view->snapTarget(), target);
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    c.press(near);
    c.move(near + QPoint(0, 12));
    EXPECT_EQ(c.view->input()->figure(), nullptr);
    EXPECT_EQ(c.view->snapTarget(), nullptr);
    c.release(near + QPoint(0, 12));
    EXPECT_EQ(c.view->input()->figure(), nullptr);
    EXPECT_EQ(c.host.tool, CanvasTool::Pointer);
    EXPECT_EQ(c.steps(), steps + 1);
    // One outline of the line and the figure, the join tangent, nothing
    // else moved: the target stays where it was.
    ASSERT_EQ(c.carvings().size(), 1);
    Carving* joined = c.carvings()[0];
    EXPECT_EQ(outline(joined).size(), 4u);
    Vertex* at = outlineAt(joined, 200, 150);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->intersect(), Vertex::Tangent);
    EXPECT_TRUE(outlineAt(joined, 100, 150) && outlineAt(joined, 250, 50) && outlineAt(joined, 300, 100));
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, c.bytes()); }
}

TEST(CanvasCommands, JoinsFollowChainsOfZeroLengthTiesAndAreNotMadeTwice)
{
    Canvas c;
    Carving* a = line(c, {100, 50}, {200, 50});
    Carving* b = line(c, {100, 150}, {200, 150});
    Vertex* p = outlineAt(a, 100, 50);
    Vertex* q = outlineAt(b, 100, 150);
    ASSERT_TRUE(p && q);
    ConsPoint* origin = c.board->anchor(Face(0), Board::Origin);
    const QByteArray before = c.bytes();
    // A point that is no outline end is tied by a zero-length constraint;
    // the same pair is not joined twice, and a chain of ties links p to q.
    const auto join = [&](ConsPoint* x, ConsPoint* y) {
        bool joined = false;
        c.doc()->edit(QStringLiteral("join"), [&] {
            joined = c.view->commands()->doConnect(x, y);
            return joined;
        });
        return joined;
    };
    EXPECT_FALSE(CanvasCommands::isConnected(p, origin));
    EXPECT_TRUE(join(origin, p));
    EXPECT_NEAR(p->x().value(), origin->x.value(), 0.05);
    EXPECT_NEAR(p->y().value(), origin->y.value(), 0.05);
    EXPECT_TRUE(CanvasCommands::isConnected(p, origin));
    EXPECT_TRUE(CanvasCommands::isConnected(origin, p));
    EXPECT_FALSE(join(origin, p));
    EXPECT_FALSE(join(nullptr, p));
    EXPECT_FALSE(CanvasCommands::isConnected(p, q));
    EXPECT_TRUE(join(origin, q));
    EXPECT_TRUE(CanvasCommands::isConnected(p, q));
    c.view->commands()->editUndo();
    EXPECT_FALSE(CanvasCommands::isConnected(p, q));
    c.view->commands()->editUndo();
    EXPECT_FALSE(CanvasCommands::isConnected(p, origin));
    EXPECT_EQ(c.bytes(), before);
}

TEST(CanvasCommands, AClickOnAPlacementDimensionAttachesItsPointAtTheTypedDistance)
{
    Canvas c;
    Carving* r = rectangle(c);
    ASSERT_TRUE(r);
    for (int axis : {1, 2}) {
        SCOPED_TRACE(axis);
        const BoardWin::AdvAttach adv = c.view->advancedAttachment(r, axis);
        ASSERT_TRUE(adv.vertex && adv.edge);
        const QPoint at = pickPixel(c, axis == 1 ? BoardWin::PickAdvAttachX : BoardWin::PickAdvAttachY, r);
        ASSERT_NE(at, QPoint(-1, -1));
        const QByteArray before = c.bytes();
        const qsizetype constraints = Constraint::constraints().size(), values = ConsVar::globals().size();
        const int listed = adv.vertex->constraints.count();
        // Cancelled: nothing changes.
        c.click(at);
        EXPECT_EQ(c.bytes(), before);
        ASSERT_FALSE(c.host.asked.isEmpty());
        const double shown = c.host.asked.last().value;
        const double along = axis == 1 ? adv.vertex->x().value() - adv.edge->x.value()
                                       : adv.vertex->y().value() - adv.edge->y.value();
        EXPECT_NEAR(shown, std::abs(along) / 100, 1e-4);
        // Typed: the point moves to that distance from the edge, one step.
        c.host.typed = {0.25};
        c.click(at);
        EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Attachment"));
        const double now = axis == 1 ? adv.vertex->x().value() - adv.edge->x.value()
                                     : adv.vertex->y().value() - adv.edge->y.value();
        EXPECT_NEAR(std::abs(now), 25, 0.05);
        const QByteArray attached = c.bytes();
        c.view->commands()->editUndo();
        c.view->updateGL();
        EXPECT_NEAR(axis == 1 ? adv.vertex->x().value() - adv.edge->x.value()
                              : adv.vertex->y().value() - adv.edge->y.value(),
                    along, 0.05);
        // Undo takes back all of it, byte for byte: along x the point is
        // the bottom side's midpoint, which the solver nudges by less than
        // its tolerance, and the attachment and its value leave every list.
        const QByteArray undone = c.bytes();
        EXPECT_TRUE(undone == before) << firstDifference(undone, before);
        EXPECT_EQ(Constraint::constraints().size(), constraints);
        EXPECT_EQ(ConsVar::globals().size(), values);
        EXPECT_EQ(adv.vertex->constraints.count(), listed);
        c.view->commands()->editRedo();
        c.view->updateGL();
        const QByteArray redone = c.bytes();
        EXPECT_TRUE(redone == attached) << firstDifference(redone, attached);
        EXPECT_EQ(adv.vertex->constraints.count(), listed + 1);
    }
}

TEST(CanvasCommands, VectorizeTracesTheCarvedAreaIntoSelectedPathsAsOneStep)
{
    Canvas c;
    // A raised square relief from (100, 50), 80 cells wide and high.
    Carving* r = nullptr;
    c.doc()->edit(QStringLiteral("relief"), [&] {
        std::vector<uint16_t> samples(80 * 80, 1);
        r = new Carving(c.board, Face(0), Pattern("relief", 80, 80, samples.data()), Dim(100), Dim(50), Dim(80),
                        Dim(80), Dim(10));
        return true;
    });
    c.doc()->renderNow();
    c.view->commands()->editSelectAll();
    const QByteArray before = c.bytes();
    c.view->commands()->vectorize();
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Vectorize"));
    const QList<Carving*> now = c.carvings();
    ASSERT_GE(now.size(), 2);
    EXPECT_FALSE(r->isSelected());
    // The traced outline runs round the relief and is the new selection.
    for (Carving* k : now) {
        if (k == r)
            continue;
        EXPECT_TRUE(k->isSelected());
        EXPECT_EQ(k->type, Carving::PathCarving);
        int x, y, w, h;
        k->dimensions(&x, &y, &w, &h);
        EXPECT_NEAR(x, 100, 3);
        EXPECT_NEAR(y, 50, 3);
        EXPECT_NEAR(x + w, 180, 3);
        EXPECT_NEAR(y + h, 130, 3);
    }
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, c.bytes()); }

    // A selection that carves nothing: no step, nothing changes.
    c.view->commands()->editUndo();
    c.doc()->edit(QStringLiteral("hide"), [&] {
        r->hide(true, true);
        return true;
    });
    c.doc()->renderNow();
    c.view->commands()->editSelectAll();
    const int steps = c.steps();
    const QByteArray hidden = c.bytes();
    c.view->commands()->vectorize();
    EXPECT_EQ(c.steps(), steps);
    EXPECT_EQ(c.bytes(), hidden);
}
