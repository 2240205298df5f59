#pragma once
// A rotary board shown turned: the top face's depth map wrapped around the
// cylinder axis with the two end discs. A read-only companion of the flat
// canvas of the same board; it never owns the board.
#include "views/board/BoardWin.h"

class RotaryBoardWin : public BoardWin
{
    Q_OBJECT

public:
    RotaryBoardWin(ViewArea* area, const char* name, Qt::WindowFlags flags = {}, std::unique_ptr<GlApi> gl = {});
    ~RotaryBoardWin() override;

    // Shows the board without taking it over (the previous one stays).
    void setBoard(Board* board) override;
    // The face is not used: the top face is always drawn.
    bool drawBoard(Board* board, int face, int stepX, int stepY, bool refine, float x, float y, float z,
                   const Quat& orientation) override;
    // The radius of the end discs: the thickness less the smallest depth
    // of the last render (in 1/16 cells, truncated toward zero).
    static int endRadius(const Board* board);

public slots:
    // A finished render of the board: repaints at once.
    void doDrawScene();
};
