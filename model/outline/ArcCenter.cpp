/*
 * Asks the vertex for a tangent centre first and falls back to a free arc only when that search
 * returns 0 and the carving has a board.
 */
#include "model/outline/ArcCenter.h"

#include "model/board/Board.h"
#include "model/carving/Carving.h"

bool ensureArcCenter(const Carving& carving, Vertex* v, Vertex* n)
{
    if (v->hasCenter())
        return true;
    // Fractions of the end point are cut off before both searches.
    const int ex = int(n->x().value()), ey = int(n->y().value());
    double cx = 0, cy = 0;
    const int r = v->getCenterForTangentArc(ex, ey, &cx, &cy, true);
    if (r != 0) {
        v->setCenter(Dim(cx), Dim(cy), true, nullptr, true);
        v->reverseArc(r == 1);
    } else if (carving.board()
        && v->getCenterForFreeArc(
            ex, ey, carving.board()->faceWidth(0), carving.board()->faceHeight(0), &cx, &cy)) {
        v->setCenter(Dim(cx), Dim(cy), true, nullptr, true);
    }
    return v->hasCenter();
}
