#pragma once
// Snapping of canvas points to the grid and to the edges of a face. Pure
// arithmetic on what the canvas knows at the moment of the snap, so that
// the rules can be checked without a window.
#include "foundation/math/Dim.h"

#include <vector>

struct CanvasSnap
{
    bool snapGrid = false;
    bool snapEdge = false;
    bool control = false;      // Control (Command) held: no edge snapping
    double interval = 0.5;     // grid step in the board's measure units
    double unitsPerMeasure = 0; // board cells per measure unit (0: no board)
    double originX = 0, originY = 0; // the grid's origin in face units
    int faceWidth = 0, faceHeight = 0; // of the board's top face
    double viewScale = 1;      // screen pixels per face unit

    // Snaps (x, y) in place; with `relative`, replaces them by the
    // correction that snapping would apply.
    void map(Dim& x, Dim& y, bool relative) const;
    // The move (dx, dy) adjusted so that the point of `points` that needs
    // the shortest correction lands on the grid (unchanged when the grid is
    // off or the list is empty). Also answers that correction's length.
    void distToGrid(const std::vector<Dim>& xs, const std::vector<Dim>& ys, Dim& dx, Dim& dy,
                    double* best = nullptr) const;
};
