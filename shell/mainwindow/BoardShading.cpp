/*
 * Settles how a board's faces are drawn through a chain of early returns: the lithophane choice
 * wins over wood and works without a board, a missing board otherwise gives the defaults, and wood
 * that does not qualify for a laminate leaves only the top picture.
 */
#include "shell/mainwindow/BoardShading.h"
#include "model/board/Board.h"

#include <cmath>

BoardShading chooseBoardShading(const Board* board, bool litho, bool wood, bool rotaryView, float glVersion,
                                QString (*pathOf)(const QString&))
{
    BoardShading s;
    if (litho) {
        s.kind = BoardShading::Lithophane;
        s.thickness = board ? board->faceThickness(0) : 0;
        return s;
    }
    if (!board)
        return s;
    const QString top = pathOf ? pathOf(board->skinTexture) : board->skinTexture;
    const QString core = pathOf ? pathOf(board->coreTexture) : board->coreTexture;
    const double depth1 = double(board->upm) * board->transitionDepth1;
    const double depth2 = double(board->upm) * board->transitionDepth2;
    // The version compares as major.minor: 2.1 is the first with the
    // shaders' language level.
    const bool shaders = glVersion >= 2.1f - 1e-4f;
    if (wood && !core.isEmpty() && top != core && depth1 >= 1 && shaders) {
        s.kind = rotaryView ? BoardShading::RotaryLaminate : BoardShading::Laminate;
        s.top = top;
        s.core = core;
        s.depth1 = depth1;
        s.depth2 = depth2;
        // The face height is taken as the circumference of the round part: a height of 6.28 gives
        // a radius of about 1.
        if (rotaryView)
            s.radius = board->faceHeight(0) / (2 * M_PI);
        return s;
    }
    if (wood)
        s.topTexture = top;
    return s;
}
