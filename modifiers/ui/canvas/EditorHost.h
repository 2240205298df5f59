#pragma once
// What a modifier editor asks of the main window while it is open. The
// editors never include the main window: it implements this interface (and
// tests hand the editors a recording stand-in).
#include <QString>

class BoardWin;
class Pattern;
class QMainWindow;
class QWidget;

class EditorHost
{
public:
    virtual ~EditorHost() = default;

    // The board canvas the user works in (null: none).
    virtual BoardWin* activeWin() const = 0;
    virtual void setActiveWin(BoardWin* win) { (void)win; }
    virtual void setTool(int tool) { (void)tool; }

    // The carving list beside the workspace: hideCarvList() hides it and
    // says whether it was visible.
    virtual bool hideCarvList() { return false; }
    virtual void showCarvList(bool show) { (void)show; }

    // The editor's panel takes the workspace's place, and gives it back.
    virtual void hideWindow(QWidget* panel) = 0;
    virtual void showWindow() = 0;

    // The editing canvas stands in for the active canvas: the window's
    // edit actions, undo and redo act on it (null: the canvas's own again).
    virtual void setSurrogate(BoardWin* editor) { (void)editor; }
    // The views show no wood texture while an editor is open.
    virtual void setNoTexture(bool on) { (void)on; }
    virtual void updateActions() {}

    // The pattern library beside the workspace: the pattern chosen in it
    // (false: none chosen), forgetting that choice, and showing or hiding
    // the library.
    virtual bool selectedPattern(Pattern* out) { (void)out; return false; }
    virtual void clearSelectedPattern() {}
    virtual bool patternLibraryVisible() const { return false; }
    virtual void setPatternLibraryVisible(bool visible) { (void)visible; }

    // The main window itself, for the editors that dock beside the
    // workspace (null: they float on their own).
    virtual QMainWindow* mainWindow() const { return nullptr; }
    // The state of one of the window's checkable actions, by object name
    // (false, and nothing set, when there is no such action).
    virtual bool actionChecked(const QString& name) const { (void)name; return false; }
    virtual void setActionChecked(const QString& name, bool on) { (void)name, (void)on; }

    // The view options stored for each kind of editing canvas.
    virtual void setBoardWinOptions(BoardWin* canvas, const QString& kind) { (void)canvas, (void)kind; }
    virtual void saveBoardWinOptions(BoardWin* canvas, const QString& kind) { (void)canvas, (void)kind; }
};
