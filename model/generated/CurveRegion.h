#pragma once
// Apart from the surface kinds, so that a carving can be a region without
// seeing the surfaces (which read carving records in turn).
#include "curves/path/SmPath.h"
#include "relief/surface/SurfaceRegion.h"

// What a generated surface needs of a carving beyond SurfaceRegion: its
// outline as curves. The board's carvings implement it.
class CurveRegion : public SurfaceRegion
{
public:
    // The outline's curves (for a path carving, the curve fitted through its
    // first tool path); false when it has none.
    virtual bool outlineCurves(SmPath& out) const = 0;
    // A carving made from a tool path.
    virtual bool isPathCarving() const { return false; }
    // Width and height of the board's top face, and its thickness, in cells.
    virtual int boardWidth() const { return 0; }
    virtual int boardHeight() const { return 0; }
    virtual int boardThickness() const { return 0; }
};
