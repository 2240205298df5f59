#pragma once
// The editing protocol every modifier editor runs around its canvas: at
// opening the canvas is hosted in the panel's container and turned to the
// top face, the pointer tool is chosen, the active board canvas becomes
// read-only and hands its edit actions to the editor, the panel takes the
// workspace's place and the views drop their wood texture; at closing all
// of it is undone, the temporary board is handed back to its owner (never
// deleted by the canvas) and the active board renders again.
//
// The result reaches the carving's document through its controller as one
// undo step (apply()); a cancelled editor records nothing.
#include <QString>
#include <functional>

class Board;
class BoardWin;
class EditorHost;
class ViewArea;
class QWidget;

class EditorSession
{
public:
    // `kind` names the editor: its undo step and its stored view options.
    // An editor that docks beside the workspace leaves it in place
    // (takeWorkspace false).
    EditorSession(EditorHost* host, QWidget* panel, ViewArea* container, BoardWin* canvas, const QString& kind,
                  bool takeWorkspace = true);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    // The property that marks the panel of an open editor, so that a host
    // going away can end the session while it can still be reported to.
    static constexpr const char* kPanelProperty = "editorSessionPanel";
    EditorSession& operator=(const EditorSession&) = delete;

    // Shows the temporary board in the canvas (the canvas does not own it).
    void showBoard(Board* board);
    // Closes the session, then runs `change` on the active canvas's document
    // as one undo step named after the editor; false without a document.
    bool apply(const std::function<bool()>& change);
    // Undoes what opening did (see above); later calls do nothing.
    void end();
    bool ended() const { return m_ended; }

    BoardWin* activeWin() const { return m_active; }
    EditorHost* host() const { return m_host; }
    const QString& kind() const { return m_kind; }

private:
    EditorHost* m_host;
    ViewArea* m_container;
    BoardWin* m_canvas;
    BoardWin* m_active = nullptr;
    QString m_kind;
    bool m_takeWorkspace = true;
    bool m_ended = false;
};
