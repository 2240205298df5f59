/*
 * Takes each change to the board along one path: stop the background tasks, let the undo stack
 * record the setters, then have changed() raise the revision and ask the board for a render. The
 * request comes back as a signal to scheduleRender(), and a zero timer runs it. When a render
 * ends, its generation and revision are compared with the latest ones noted here to decide whether
 * to announce it.
 */
#include "model/document/DocumentController.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/render/BoardRenderer.h"
#include <QCoreApplication>
#include <QTimer>

DocumentController::DocumentController(std::unique_ptr<Board> board, QObject* parent) : QObject(parent)
{
    setBoard(std::move(board));
}

DocumentController::~DocumentController()
{
    if (m_board) {
        disconnect(m_board.get(), nullptr, this, nullptr);
        m_board->cancelTasks();
    }
}

void DocumentController::setBoard(std::unique_ptr<Board> board)
{
    if (m_board) {
        // Cut off before the tasks are stopped, so nothing the old board sends on its way out is
        // taken for the new document.
        disconnect(m_board.get(), nullptr, this, nullptr);
        if (Undo* u = m_board->undoStack())
            disconnect(u, nullptr, this, nullptr);
        m_board->cancelTasks();
    }
    m_board = std::move(board);
    // A timer set for the old board may still fire. With the flag cleared, runRender() does
    // nothing then, unless the new board has already asked for a render, which it simply serves
    // early.
    m_renderPending = false;
    m_renderShown = false;
    ++m_revision;
    if (m_board) {
        // The connections must stand before requestRender(), because the request reaches
        // scheduleRender() through the board's signal.
        attach();
        // What the board holds already (the warnings of its load) is
        // announced as what comes later is, from the event loop: whoever
        // made this document listens by then.
        if (!m_board->notices().isEmpty())
            QTimer::singleShot(0, this, &DocumentController::announceNotices);
        m_board->requestRender();
    }
    onUndoState();
    emit documentChanged();
}

std::unique_ptr<Board> DocumentController::takeBoard()
{
    if (!m_board)
        return nullptr;
    disconnect(m_board.get(), nullptr, this, nullptr);
    if (Undo* u = m_board->undoStack())
        disconnect(u, nullptr, this, nullptr);
    m_board->cancelTasks();
    std::unique_ptr<Board> board = std::move(m_board);
    m_renderPending = false;
    m_renderShown = false;
    ++m_revision;
    onUndoState();
    emit documentChanged();
    return board;
}

void DocumentController::attach()
{
    Board* b = m_board.get();
    connect(b, &Board::renderRequested, this, &DocumentController::scheduleRender);
    connect(b, &Board::renderFinished, this, &DocumentController::onRenderFinished);
    connect(b, &Board::rendered, this, &DocumentController::adoptRender);
    connect(b, &Board::selectionChanged, this, &DocumentController::selectionChanged);
    connect(b, &Board::noticesPosted, this, &DocumentController::announceNotices);
    if (Undo* u = b->undoStack())
        connect(u, &Undo::stateChanged, this, &DocumentController::onUndoState);
}

Undo* DocumentController::undoStack() const
{
    return m_board ? m_board->undoStack() : nullptr;
}

bool DocumentController::edit(const QString& name, const std::function<bool()>& change)
{
    if (!m_board || !change)
        return false;
    // The background part of a render reads the carvings: it stops before
    // they change.
    m_board->cancelTasks();
    Undo* u = undoStack();
    // An unnamed edit gets an empty name, because a null one would continue the open step instead
    // of starting another.
    if (u)
        u->checkPoint(name.isNull() ? QStringLiteral("") : name);
    // Read after the check point, so a higher cursor means that the change itself recorded
    // something. A change that returns false after recording one event has still altered the
    // board, so it is rendered too.
    const int mark = u ? u->cursor() : 0;
    const bool ok = change();
    const bool recorded = u && u->cursor() > mark;
    if (ok || recorded)
        changed();
    return ok;
}

UndoEvent* DocumentController::beginGesture(const QString& name)
{
    Undo* u = undoStack();
    if (!u)
        return nullptr;
    m_board->cancelTasks();
    return u->checkPoint(name);
}

bool DocumentController::gestureStep(UndoEvent* mark, const std::function<bool()>& change)
{
    Undo* u = undoStack();
    if (!u || !change)
        return false;
    m_board->cancelTasks();
    // Read before the rollback. If the last move left the cursor at 8 and the mark takes it back
    // to 5, a change that now records nothing still differs from 8, so the view is refreshed.
    const int before = u->cursor();
    if (mark)
        u->undo(mark, true);
    const bool ok = change();
    if (ok || u->cursor() != before)
        changed();
    return ok;
}

bool DocumentController::abandonStep(UndoEvent* checkPoint, bool modifiedBefore)
{
    Undo* u = undoStack();
    if (!u || !checkPoint || !u->isCheckPoint(checkPoint))
        return false;
    // The last step only: nothing after it may be taken back with it.
    for (int i = u->cursor() - 1; i >= 0 && u->eventAt(i) != checkPoint; --i)
        if (u->isCheckPoint(u->eventAt(i)))
            return false;
    m_board->cancelTasks();
    if (!u->undo(checkPoint, true) || !u->dropEmptyStep(checkPoint))
        return false;
    // Set after the step is dropped, so that checkPointCount() no longer includes it; redo is
    // switched off along with it.
    u->setState(u->checkPointCount() > 0, false, modifiedBefore);
    changed();
    onUndoState();
    return true;
}

bool DocumentController::undo()
{
    return step(false);
}

bool DocumentController::redo()
{
    return step(true);
}

bool DocumentController::step(bool redo)
{
    Undo* u = undoStack();
    // Tested before the tasks are cancelled, so a command with nothing to do leaves the running
    // render alone.
    if (!u || !(redo ? u->canRedo() : u->canUndo()))
        return false;
    m_board->cancelTasks();
    const bool ok = redo ? u->redo() : u->undo();
    if (ok)
        changed();
    return ok;
}

bool DocumentController::canUndo() const
{
    Undo* u = undoStack();
    return u && u->canUndo();
}

bool DocumentController::canRedo() const
{
    Undo* u = undoStack();
    return u && u->canRedo();
}

QString DocumentController::undoName() const
{
    Undo* u = undoStack();
    return u && u->canUndo() ? u->lastCheckPoint() : QString();
}

bool DocumentController::isModified() const
{
    Undo* u = undoStack();
    return u && u->isModified();
}

// Clears only the modified flag and passes the undo and redo flags back as they are, so steps made
// before the save can still be taken back.
void DocumentController::setSaved()
{
    if (Undo* u = undoStack())
        u->setState(u->canUndoFlag(), u->canRedoFlag(), false);
    onUndoState();
}

void DocumentController::changed()
{
    ++m_revision;
    m_renderShown = false;
    m_board->requestRender();
    emit documentChanged();
}

void DocumentController::requestRender()
{
    if (m_board)
        m_board->requestRender();
}

void DocumentController::scheduleRender()
{
    if (!m_board)
        return;
    m_renderShown = false;
    if (m_renderPending)
        return;
    m_renderPending = true;
    // Every request made before the event loop turns again is served by
    // this one render.
    QTimer::singleShot(0, this, &DocumentController::runRender);
}

void DocumentController::runRender()
{
    if (!m_renderPending || !m_board)
        return;
    // Cleared before render(), so a request made while it runs schedules a render of its own.
    m_renderPending = false;
    m_board->render();
    renderStarted();
}

void DocumentController::renderStarted()
{
    ++m_renders;
    // A render started at revision 7 and overtaken by an edit to 8 fails the comparison in
    // onRenderFinished() and is not announced.
    m_renderRevision = m_revision;
    m_renderGeneration = m_board->renderer().generation();
    m_renderShown = false;
}

void DocumentController::adoptRender()
{
    // A board without maps renders nothing and announces no end.
    const quint64 generation = m_board->renderer().generation();
    if (generation == m_renderGeneration || !m_board->hasMaps())
        return;
    m_renderGeneration = generation;
    m_renderRevision = m_revision;
    m_renderShown = false;
}

void DocumentController::runPendingRender()
{
    runRender();
}

void DocumentController::renderNow()
{
    if (!m_board)
        return;
    runRender();
    m_board->waitTasks();
    // The end of a render reaches the board as a posted event. Delivering it here lets
    // onRenderFinished() run before this returns, without an event loop.
    QCoreApplication::sendPostedEvents(m_board.get(), Board::renderEventType());
}

void DocumentController::onRenderFinished(quint64 generation)
{
    // A render that an older one overtook, or one that started before the
    // document changed again, is not the document as it is: the render
    // asked for since will be.
    if (generation != m_renderGeneration || m_renderRevision != m_revision || m_renderPending)
        return;
    // Set before the signal, so a listener that asks isRenderCurrent() is told true.
    m_renderShown = true;
    emit renderFinished();
}

bool DocumentController::isRenderCurrent() const
{
    return m_board && m_renderShown && m_renderRevision == m_revision && !m_renderPending;
}

QByteArray DocumentController::compile(bool multiBit, QString* error)
{
    if (!m_board) {
        if (error)
            *error = QStringLiteral("No board to compile");
        return QByteArray();
    }
    const QByteArray program = m_board->compile(multiBit, error);
    // Compiling ends with a fresh interactive render of the board.
    renderStarted();
    announceNotices();
    return program;
}

Notices DocumentController::takeNotices()
{
    return m_board ? m_board->takeNotices() : Notices();
}

void DocumentController::announceNotices()
{
    if (!m_board)
        return;
    const Notices notices = m_board->takeNotices();
    if (!notices.isEmpty())
        emit noticesRaised(notices);
}

void DocumentController::onUndoState()
{
    emit undoStateChanged();
    const bool modified = isModified();
    if (modified != m_modified) {
        // Stored before the signal, so a slot that leads back here sees no difference and does not
        // announce it twice.
        m_modified = modified;
        emit modifiedChanged(modified);
    }
}
