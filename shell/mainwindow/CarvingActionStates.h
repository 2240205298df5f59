#pragma once
// What the selection's carving record allows, shown on the main window's
// actions, drop-downs and their menus: each action enabled (and checked)
// from the record and from the kind of board shown (a profile, envelope or
// trajectory editor's board hides most of them). Check states are set with
// the actions' signals blocked, so that showing a record sends none back.
class Board;
class BoardWin;
class MainForm;
class QAction;
class QMenu;
struct CarvingInfo;

class CarvingActionStates
{
public:
    CarvingActionStates(MainForm& window, const Board* board, const CarvingInfo& record);

    // The save command: a modified document of an ordinary board.
    void showSave(BoardWin* canvas);
    // Every action the record speaks for, stage by stage.
    void showSelection();
    // The view's own state: its render quality and the light direction.
    void showView(BoardWin* canvas);

private:
    void showCutout();
    void showPlacement();
    void showCarvingOptions();
    void showShaping();
    void showCarvingFlags();

    // Enables an action and, when it is checkable, sets its check.
    static void on(QAction* a, bool enabled, bool checked);
    static void en(QAction* a, bool enabled);
    // A drop-down shows its choice: the entry is on, and the drop-down's
    // sub-menu in the main menu takes its icon.
    void pick(const char* name, QMenu* menu, QAction* choice);
    // Enables a drop-down, its entries and its sub-menu; then picks the
    // choice, when given.
    void choose(const char* name, QMenu* menu, bool enabled, QAction* choice);

    MainForm& f;
    const CarvingInfo& r;
    bool special;      // an editor's board: profile, envelope or trajectory
    bool outlineBoard; // a profile's or an envelope's board
    bool envelope;
    bool trajectory;
    bool layout; // the layout commands apply (not an envelope or trajectory)
};
