#pragma once
// What code that opens many boards at once (the drawing import) asks of the
// window that holds the board canvases: a window made for a board without
// showing it, filled, then shown and made the active one.
class Board;
class BoardWin;

class BoardWindows
{
public:
    virtual ~BoardWindows() = default;
    // A single-view document window for the board (taken over), not shown
    // yet, named fileName (untitled when empty); answers its canvas (null
    // without a board).
    virtual BoardWin* startCreateBoardWin(Board* board, const QString& fileName = QString()) = 0;
    // Shows the window of a canvas made by startCreateBoardWin, makes it the
    // active one and gives the canvas the window's view options.
    virtual void finishCreateBoardWin(BoardWin* canvas) = 0;
};
