// The main window's view, tool and edit commands: each acts on the active
// board canvas (nothing without one), and what the canvas needs of its
// window (the value pop-up, the window's part of the context menu, its
// commands, undo state) comes from here.
#include "shell/mainwindow/DocumentCommands.h"
#include "shell/mainwindow/ImportCommands.h"
#include "shell/mainwindow/MainForm.h"
#include "bits/Bit.h"

#include "dialogs/lists/CarvList.h"
#include "dialogs/lists/VCarvListDialog.h"
#include "foundation/math/Quat.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/board/Clipboard.h"
#include "model/document/DocumentController.h"
#include "widgets/EntryDialog.h"
#include "views/board/CanvasCommands.h"
#include "views/board/CanvasText.h"
#include "model/carving/Carving.h"
#include "relief/pattern/Pattern.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

// Null both for no canvas and for a canvas without a board, so the edit slots need one test before
// they call through. A non-null result also proves that the canvas and its board exist, which
// decorateWithText relies on.
CanvasCommands* commandsOf(BoardWin* canvas)
{
    return canvas && canvas->board() ? canvas->commands() : nullptr;
}

} // namespace

// Keeps undo, redo and paste in step with the active canvas. The actions must exist before this
// runs, as its last call already sets two of them.
void MainForm::initCanvasCommands()
{
    // Undo and redo follow the active canvas's undo stack.
    connect(this, &MainForm::winChanged, this, [this](BoardWin* canvas) {
        // The link to the canvas left behind goes first; otherwise each switch would add a
        // connection and background documents would keep triggering refreshes.
        disconnect(m_undoLink);
        if (canvas && canvas->document())
            m_undoLink = connect(canvas->document(), &DocumentController::undoStateChanged, this,
                                 [this] {
                                     // Looked up when the signal arrives rather than captured, so
                                     // no pointer is kept to a canvas that may have closed since.
                                     BoardWin* w = activeWin();
                                     setUndoState(w && w->board() ? w->board()->undoStack() : nullptr);
                                 });
        // The signal reports later changes only, so the new canvas's present state is set here.
        // setUndoState compares with activeWin(), which must already return the new canvas when
        // winChanged is emitted, or both actions go grey.
        setUndoState(canvas && canvas->board() ? canvas->board()->undoStack() : nullptr);
        updatePasteAction();
    });
    setUndoState(nullptr);
}

// A stack that is null or not the active board's turns both actions off rather than being ignored.
void MainForm::setUndoState(Undo* undo)
{
    BoardWin* canvas = activeWin();
    const bool active = undo && canvas && canvas->board() && canvas->board()->undoStack() == undo;
    // The flag is false for a null stack, so testing it first keeps the stack from being used.
    editUndoAction->setEnabled(active && undo->canUndo());
    editRedoAction->setEnabled(active && undo->canRedo());
}

void MainForm::updatePasteAction()
{
    BoardWin* canvas = activeWin();
    Board* b = canvas ? canvas->board() : nullptr;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const bool editor = b && (b->envelopeBoard || b->trajectoryBoard);
    // Carvings or an image are each enough, but an envelope or trajectory board takes neither.
    // windowCommandEnabled reads this state back for the context menu.
    editPasteAction->setEnabled(b && !editor && data && (CarvingDrag::canDecode(data) || data->hasImage()));
}

// ---- edit commands ----

void MainForm::editUndo()
{
    if (CanvasCommands* k = commandsOf(activeWin()))
        k->editUndo();
}

void MainForm::editRedo()
{
    if (CanvasCommands* k = commandsOf(activeWin()))
        k->editRedo();
}

void MainForm::editCut()
{
    if (CanvasCommands* k = commandsOf(activeWin()))
        k->editCut();
}

void MainForm::editCopy()
{
    if (CanvasCommands* k = commandsOf(activeWin()))
        k->editCopy();
}

void MainForm::editPaste()
{
    // Tested before the clipboard is read, so an image is not imported either unless the active
    // canvas has a board.
    CanvasCommands* k = commandsOf(activeWin());
    if (!k)
        return;
    // An image on the clipboard is imported, even when carvings could be
    // pasted too.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data && data->hasImage()) {
        m_imports->importImage(true);
        return;
    }
    k->editPaste();
}

void MainForm::editSelectAll()
{
    if (CanvasCommands* k = commandsOf(activeWin()))
        k->editSelectAll();
}

void MainForm::editDelete()
{
    if (CanvasCommands* k = commandsOf(activeWin()))
        k->editDelete();
}

void MainForm::groupCarvingsAction_activated()
{
    if (CanvasCommands* k = commandsOf(activeWin()))
        k->makeGroup();
}

void MainForm::editText()
{
    if (CanvasCommands* k = commandsOf(activeWin()))
        k->editText();
}

bool MainForm::decorateWithText(Carving* carving)
{
    BoardWin* w = activeWin();
    CanvasCommands* k = commandsOf(w);
    Pattern made;
    // The order matters: k vouches for w and its board, a carving of another board is refused, and
    // text is asked for only once all that holds.
    if (!k || !carving || carving->board() != w->board() || !k->askTextFor(carving, &made))
        return false;
    return applyText(carving, made);
}

void MainForm::vectorize()
{
    if (CanvasCommands* k = commandsOf(activeWin()))
        k->vectorize();
}

// ---- faces and orientation ----

void MainForm::isoFront()
{
    if (BoardWin* w = activeWin())
        w->setFace(6);
}

void MainForm::topFace()
{
    if (BoardWin* w = activeWin())
        w->setFace(1);
}

void MainForm::leftFace()
{
    if (BoardWin* w = activeWin())
        w->setFace(2);
}

void MainForm::bottomFace()
{
    if (BoardWin* w = activeWin())
        w->setFace(4);
}

void MainForm::rightFace()
{
    if (BoardWin* w = activeWin())
        w->setFace(5);
}

void MainForm::squareBoard()
{
    if (BoardWin* w = activeWin())
        w->squareBoard();
}

void MainForm::frontFaceSelected(QAction* action)
{
    BoardWin* w = activeWin();
    if (!w)
        return;
    // An action that is neither of the two quarter turns leaves this rotation as constructed, so
    // the face is shown without an extra turn.
    Quat q;
    if (action == frontFaceCWAction)
        q *= Quat::rotation(-90, 0, 0, 1);
    else if (action == frontFaceCCWAction)
        q *= Quat::rotation(90, 0, 0, 1);
    w->setFaceQuat(q);
}

void MainForm::rearFaceSelected(QAction* action)
{
    BoardWin* w = activeWin();
    if (!w)
        return;
    // The half turn about x reverses the sense of later turns about z: x by 180 then z by 90
    // equals z by -90 then x by 180. That is why clockwise takes 90 here but -90 on the front
    // face.
    Quat q = Quat::rotation(180, 1, 0, 0);
    if (action == rearFaceCWAction)
        q *= Quat::rotation(90, 0, 0, 1);
    else if (action == rearFaceCCWAction)
        q *= Quat::rotation(-90, 0, 0, 1);
    else if (action == rearFace180Action)
        q *= Quat::rotation(180, 0, 0, 1);
    w->setFaceQuat(q);
}

// ---- what the canvas asks of its window ----

bool MainForm::askValue(ValueAsk& ask)
{
    EntryDialog dialog(this, ask.pos);
    dialog.allowVars(ask.allowVars);
    if (ask.var)
        dialog.setValue(ask.var, ask.value, ask.precision, ask.min, ask.max);
    else
        dialog.setValue(ask.value, ask.precision, ask.min, ask.max);
    // A cancelled dialog leaves the result fields of ask as the caller set them.
    if (runDialog(dialog) != QDialog::Accepted)
        return false;
    // True from this method means only that the dialog was accepted; whether the entry can be used
    // is told by ask.valid, so callers must look at both.
    ask.valid = dialog.isValid();
    ask.typed = dialog.getValue();
    ask.chosen = ask.allowVars ? dialog.getVar(ask.defaultValue) : nullptr;
    return true;
}

void MainForm::addWindowActions(QMenu* menu, bool twoSided)
{
    addEnabledActions(menu, twoSided);
}

bool MainForm::windowCommandEnabled(WindowCommand c) const
{
    // The other commands have no condition here and report themselves enabled even without a
    // board; their own handlers deal with that.
    return c != WindowCommand::Paste || editPasteAction->isEnabled();
}

void MainForm::windowCommand(WindowCommand c)
{
    switch (c) {
    // Goes through this form's editPaste, not the canvas's, so that a clipboard image is imported
    // from the context menu too.
    case WindowCommand::Paste: editPaste(); break;
    case WindowCommand::BoardSettings: boardSettings(); break;
    case WindowCommand::Save: m_documents->fileSave(); break;
    case WindowCommand::SaveAs: m_documents->fileSaveAs(); break;
    }
}

void MainForm::refreshCarvingList()
{
    // The list is null until its command first runs, and it is then given the active canvas, so a
    // refresh before that can be dropped.
    if (m_carvList)
        m_carvList->list()->refresh();
}

void MainForm::refreshCarvingRow(CarvingNode* node)
{
    if (m_carvList && m_carvList->list())
        m_carvList->list()->refresh(node);
}

QString MainForm::getBoardSystem(bool* metric) const
{
    BoardWin* w = activeWin();
    Board* b = w ? w->board() : nullptr;
    // Without a board *metric is not written, so a caller must set it beforehand or check for the
    // empty string.
    if (!b)
        return QString();
    const bool cm = b->measureSystem == Centimeters;
    if (metric)
        *metric = cm;
    return cm ? QStringLiteral("cm") : QStringLiteral("in");
}

void MainForm::setPatternBit(int index)
{
    const std::vector<Bit*> bits = Bit::bits();
    // With three bits, 0 to 2 pass; -1 or 3 returns before the preference is touched.
    if (index < 0 || size_t(index) >= bits.size())
        return;
    // Kept even when no board is open; the active board, if there is one, then gets the same bit.
    prefs.patternBit = bits[size_t(index)];
    BoardWin* w = activeWin();
    Board* b = w ? w->board() : nullptr;
    if (!b)
        return;
    b->setPatternBit(prefs.patternBit);
    w->document()->requestRender();
    w->updateGL();
}
