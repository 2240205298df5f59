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

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

using namespace canvastest;

namespace {

// Undo takes the board back to `before`, redo forth to `after`, byte for
// byte, through the canvas's own commands.
std::string firstDifference(const QByteArray& a, const QByteArray& b)
{
    int at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at "
           + std::to_string(at) + "\n" + a.mid(std::max(0, at - 16), 48).toHex(' ').toStdString() + "\n"
           + b.mid(std::max(0, at - 16), 48).toHex(' ').toStdString();
}

void expectUndoRedo(Canvas& c, const QByteArray& before, const QByteArray& after)
{
    c.view->commands()->editUndo();
    const QByteArray undone = c.bytes();
    EXPECT_TRUE(undone == before) << "undo: " << firstDifference(undone, before);
    c.view->commands()->editRedo();
    const QByteArray redone = c.bytes();
    EXPECT_TRUE(redone == after) << "redo: " << firstDifference(redone, after);
}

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

} // namespace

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
