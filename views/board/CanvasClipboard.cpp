// The canvas's clipboard: the selection copied (and cut) as a drag
// payload, pasted onto a face as one step with the pasted nodes selected
// and named as copies where the face holds their names already.
#include "views/board/CanvasCommands.h"

#include "foundation/messages/QelMessageBox.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/Clipboard.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "views/board/BoardCanvas.h"
#include "views/board/CanvasHost.h"
#include "views/gl/GLWin.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QSet>

bool CanvasCommands::doCopy(bool cut)
{
    Board* b = nullptr;
    int f = -1;
    if (!m_w->selFace(&b, &f))
        return false;
    QList<CarvingNode*> taken;
    int skipped = 0;
    for (CarvingNode* n : selectedNodes(b, f)) {
        if (n->isCarving()) {
            auto* c = static_cast<Carving*>(n);
            if (c->master && !c->master->isSelected()) {
                ++skipped;
                continue;
            }
        }
        taken.append(n);
    }
    if (skipped)
        QelMessageBox::warning(m_w->glWin(), tr("Selection Warning"),
                               tr("Mirrored or slaved carvings may be copied to the clipboard only if their master "
                                  "carving is also selected."));
    if (taken.isEmpty())
        return false;
    auto* drag = new CarvingDrag(taken);
    if (drag->payload().isEmpty()) {
        delete drag;
        return false;
    }
    QApplication::clipboard()->setMimeData(drag);
    if (cut && b == m_w->board()) {
        command(QString(), [&] {
            bool any = false;
            for (CarvingNode* n : taken) {
                bool inside = false;
                for (CarvingNode* o : taken)
                    inside = inside || (o != n && o->isGroup() && n->isChildOf(o));
                if (!inside)
                    any = n->remove(true) || any;
            }
            return any;
        }, false);
        refresh(false);
    }
    return true;
}

void CanvasCommands::editCut()
{
    Board* b = nullptr;
    int f = -1;
    if (!m_w->selFace(&b, &f) || !doc())
        return;
    doc()->beginGesture(QStringLiteral("Cut"));
    doCopy(true);
}

void CanvasCommands::editPaste()
{
    Board* b = nullptr;
    int f = -1;
    if (m_w->topFace(&b, &f))
        doPaste(b, f);
}

void CanvasCommands::boardPaste()
{
    if (actionBoard && actionFace >= 0)
        doPaste(actionBoard, actionFace);
}

bool CanvasCommands::doPaste(Board* b, int face)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!b || face < 0 || (b->rotary && face != 0) || !CarvingDrag::canDecode(data) || !doc())
        return false;
    const QByteArray payload = data->data(QString::fromLatin1(CarvingDrag::mimeType));
    // The readers' questions (a bit this program does not know) are asked
    // before anything is pasted; the paste takes the answers.
    Answers answers;
    const QPointer<Board> target(b);
    askQuestions(m_w->glWin(), CarvingDrag::questions(payload, *b, Face(face)), answers);
    if (!target || !doc())
        return false; // closed while the user answered
    Undo* u = undoStack();
    // Where the stack stands: a payload that does not read leaves no trace.
    UndoEvent* mark = u && u->cursor() > 0 ? u->eventAt(u->cursor() - 1) : nullptr;
    const QString markName = mark && u->isCheckPoint(mark) ? static_cast<Undo::CheckPoint*>(mark)->v1 : QString();
    QList<CarvingNode*> selected;
    for (int f = 0; f < faceCount; ++f)
        selected += selectedNodes(b, f);
    QString error;
    const bool ok = doc()->edit(QStringLiteral("Paste"), [&] {
        if (!CarvingDrag::decode(payload, b, Face(face), &error, answers)) {
            if (u && mark) {
                u->undo(mark, true);
                if (u->isCheckPoint(mark))
                    static_cast<Undo::CheckPoint*>(mark)->v1 = markName;
            } else if (u) {
                u->clear();
            }
            return false;
        }
        // The pasted carvings become the selection.
        for (CarvingNode* n : selected)
            n->setSelected(false, true);
        nameAsCopies(b, face);
        return true;
    });
    if (!ok) {
        QelMessageBox::warning(m_w->glWin(), tr("Paste Error"),
                               tr("The clipboard's carvings could not be pasted: %1")
                                   .arg(error.isEmpty() ? tr("the data is damaged.") : error));
        m_w->update(false);
        return false;
    }
    m_w->setSelectedFace(b, face);
    refresh(true);
    return true;
}

void CanvasCommands::nameAsCopies(Board* b, int face)
{
    // The pasted nodes are the face's selection. Each whose name another
    // node of the face already has becomes "<name> copy" (then "copy 2",
    // ...), so that the carving list tells the copies from their originals.
    const QList<CarvingNode*> pasted = selectedNodes(b, face);
    QSet<QString> taken;
    CarvingNodeIterator all(b->nodes(Face(face)));
    for (CarvingNode* n = all.toFirst(); n; n = all.next())
        if (!pasted.contains(n))
            taken.insert(n->name());
    for (CarvingNode* n : pasted) {
        const QString name = n->name();
        if (name.isEmpty() || !taken.contains(name))
            continue;
        QString copy = tr("%1 copy").arg(name);
        for (int k = 2; taken.contains(copy); ++k)
            copy = tr("%1 copy %2").arg(name).arg(k);
        n->setName(copy);
        taken.insert(copy);
    }
}

void CanvasCommands::editSelectAll()
{
    Board* b = nullptr;
    int f = -1;
    if (!m_w->topFace(&b, &f) || !doc())
        return;
    doc()->edit(QString(), [&] {
        CarvingIterator it(b->nodes(Face(f)));
        for (Carving* c = it.toFirst(); c; c = it.next())
            m_w->inputControl()->doSelection(c, false, nullptr);
        return true;
    });
    m_w->update(true);
}

void CanvasCommands::undoRedo(bool redo)
{
    bool takenBack = false;
    const bool cancelled = cancelAction(&takenBack);
    DocumentController* d = doc();
    // Undo over a figure given up at its first point takes back that point
    // only, not the step before it.
    const bool done = !takenBack && d && (redo ? d->redo() : d->undo());
    if (!done && !cancelled)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (d)
        d->requestRender();
    if (CanvasHost* h = m_w->host())
        h->refreshCarvingList();
    m_w->update(true);
    QApplication::restoreOverrideCursor();
}
