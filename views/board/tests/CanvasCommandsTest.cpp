// The canvas's commands driven through real mouse events and its slots on
// a recorder canvas: the context menu, the clipboard, select all, delete,
// group and vectorize, each one undo step that undo and redo take back and
// forth byte for byte.
#include "views/board/tests/CanvasCommandsFixture.h"

#include "geometry/solver/Constraint.h"
#include "views/board/BoardInput.h"
#include "views/board/CanvasTools.h"
#include "model/board/Clipboard.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/Screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

using namespace canvastest;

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
