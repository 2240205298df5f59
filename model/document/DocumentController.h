#pragma once
// The document as the window, its views and dialogs, the tools and the
// tests drive it: one board, its undo stack and its renders. Every change
// goes through a command: edit() opens one undo step, runs the model's
// setters and asks for a render. Renders are requested, never run inline:
// requests made before the event loop turns again are served by one render,
// whose bit work runs on the task pool; the finished render is announced on
// the GUI thread, and only when it still shows the document as it is.
// Warnings the model raised come back as notices for the window to show.
// Hover, drag state and the current tool belong to the views, not here.
#include "foundation/messages/Notice.h"
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Board;
class Undo;
class UndoEvent;

class DocumentController : public QObject
{
    Q_OBJECT
public:
    // Takes the board (null: none yet). The board's undo stack is the
    // document's.
    explicit DocumentController(std::unique_ptr<Board> board = nullptr, QObject* parent = nullptr);
    ~DocumentController() override;

    // Replaces the document: the old board's renders are stopped and it is
    // deleted. A new document starts unmodified and asks for a render.
    void setBoard(std::unique_ptr<Board> board);
    Board* board() const { return m_board.get(); }
    // Hands the board back to its owner without deleting it: its renders
    // are stopped and the document is left without a board.
    std::unique_ptr<Board> takeBoard();
    Undo* undoStack() const;

    // One command: an undo step named `name` holding whatever the setters
    // in `change` record, then a render request. The render running is
    // stopped first, so that no background pass reads the carvings while
    // they change. Returns what `change` returned.
    bool edit(const QString& name, const std::function<bool()>& change);
    bool undo();
    bool redo();
    // A gesture (a mouse drag) is one step too: beginGesture opens the step
    // named `name` at the press (a null name continues the step open now)
    // and answers its mark; every move of the drag takes the step back to
    // the mark and applies the whole change from the press again.
    UndoEvent* beginGesture(const QString& name);
    bool gestureStep(UndoEvent* mark, const std::function<bool()>& change);
    // A step the user began and then gave up (a figure abandoned at its
    // first click): taken back and forgotten, the modified flag as it was
    // before (`modifiedBefore`), so that it leaves no step and no change.
    // Only while it is the last step; false (nothing done) otherwise.
    bool abandonStep(UndoEvent* checkPoint, bool modifiedBefore);
    bool canUndo() const;
    bool canRedo() const;
    // The name of the step undo() would take back (null when none).
    QString undoName() const;

    // Whether the document differs from the last saved or loaded state.
    bool isModified() const;
    void setSaved();

    // Asks for a render of the whole board; requests coalesce until the
    // event loop runs the render.
    void requestRender();
    bool renderPending() const { return m_renderPending; }
    // Starts a requested render now, without waiting for its background
    // part (its end is announced from the event loop as usual).
    void runPendingRender();
    // Runs a requested render now and waits for its background part;
    // announces it like any other (tools, tests).
    void renderNow();
    // The document's revision: it grows with every change.
    quint64 revision() const { return m_revision; }
    // Whether the maps show the document as it is: the last render that
    // finished started from the current revision and none is pending.
    bool isRenderCurrent() const;
    // Renders run so far.
    int renderCount() const { return m_renders; }

    // Compiles the board into its cut program (see Board::compile); the
    // warnings it raised are announced as notices.
    QByteArray compile(bool multiBit, QString* error);

    // Notices the model raised that noticesRaised() has not announced yet
    // (tools and tests that do not run the event loop take them here).
    Notices takeNotices();

signals:
    // The document changed (an edit, undo or redo, or a new board).
    void documentChanged();
    // A render that shows the current document has finished (maps complete).
    void renderFinished();
    void selectionChanged();
    void modifiedChanged(bool modified);
    void undoStateChanged();
    // Warnings and questions the model raised, for the window to show.
    void noticesRaised(const Notices& notices);

private:
    void attach();
    // Takes one step back (or forth again) on the undo stack.
    bool step(bool redo);
    void changed();
    void scheduleRender();
    void runRender();
    void renderStarted();
    // A render the board started itself (the checks before an upload, a
    // compile's closing render): its end is announced like the controller's.
    void adoptRender();
    void onRenderFinished(quint64 generation);
    void onUndoState();
    void announceNotices();

    std::unique_ptr<Board> m_board;
    quint64 m_revision = 0;
    // The revision the last render started from, and its generation on the
    // board's renderer.
    quint64 m_renderRevision = 0;
    quint64 m_renderGeneration = 0;
    bool m_renderPending = false;
    bool m_renderShown = false;
    int m_renders = 0;
    bool m_modified = false;
};
