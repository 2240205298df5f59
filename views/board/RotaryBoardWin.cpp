/*
 * Draws a board wound round its axis. setBoard stores a borrowed pointer, and drawBoard turns the
 * depth map of face 0 into a radial surface, then closes it with end discs sized by endRadius. A
 * finished render reaches doDrawScene, which repaints.
 */
#include "views/board/RotaryBoardWin.h"

#include "model/board/Board.h"
#include "views/area/ViewArea.h"

#include <climits>

RotaryBoardWin::RotaryBoardWin(ViewArea* area, const char* name, Qt::WindowFlags flags, std::unique_ptr<GlApi> gl)
    : BoardWin(area, name, flags, std::move(gl))
{
    setReadOnly(true);
}

RotaryBoardWin::~RotaryBoardWin()
{
    // Not ours: the flat canvas owns it.
    m_board = nullptr;
}

void RotaryBoardWin::setBoard(Board* board)
{
    m_board = board;
    m_visible.fill(false);
    setMouseTracking(board != nullptr);
    if (isVisible()) {
        if (area())
            area()->resetView();
        update(false);
    }
}

void RotaryBoardWin::doDrawScene()
{
    updateGL();
}

int RotaryBoardWin::endRadius(const Board* board)
{
    const int w = board->faceWidth(0), h = board->faceHeight(0);
    int smallest = INT_MAX;
    for (int y = 0; y < h; ++y) {
        const int16_t* row = board->depthRow(Face(0), y);
        // Negative cells are left out of the minimum.
        for (int x = 0; x < w; ++x)
            if (row[x] >= 0 && row[x] < smallest)
                smallest = row[x];
    }
    // With no cell of zero or more, the discs get the full thickness.
    if (smallest == INT_MAX)
        smallest = 0;
    // With a thickness of 100 and a smallest depth of 40, 40 / 16 gives 2 and the radius is 98.
    return board->faceThickness(0) - smallest / 16;
}

bool RotaryBoardWin::drawBoard(Board* board, int, int stepX, int stepY, bool refine, float x, float y, float z,
                               const Quat& orientation)
{
    endDraw();
    const int W = board->faceWidth(0), L = board->faceHeight(0);
    pushMatrix();
    multMatrix(calcFaceMatrix(board, 0, x, y, z, orientation));
    recordDrawingMatrix(false);
    const bool useTexture = textureEnabled() && woodTexture();
    setColor(useTexture ? White : Brown);
    if (!drawRadialSurface(board->depthMap(Face(0)), W, L, 2, -1.0f / 16, -1, stepX, stepY,
                           useTexture ? woodTexture() : nullptr, refine, refine, false)) {
        // The matrix pushed above must come off on this early return too, or later drawing would
        // start from it.
        popMatrix();
        recordDrawingMatrix(false);
        return false;
    }
    drawRadialEnds(endRadius(board), W, L);
    endDraw();
    popMatrix();
    recordDrawingMatrix(false);
    return true;
}
