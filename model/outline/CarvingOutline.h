#pragma once
// A carving's outline as curves: built from its outline points by segment
// form (lines, Beziers, arcs; circles as one ellipse), the outline queries
// the carving installs on top of it, and the measures along it.
#include "curves/path/SmPath.h"
#include "geometry/vertex/Vertex.h"
#include "model/carving/OutlineQueries.h"

class Carving;

// Appends the curves of the whole outline to path and resets its box. Arcs
// without a centre are given one on the way (an undoable vertex change).
// False when a curve the outline needs could not be built (the kernel's
// warning is in the log); the path then lacks it.
bool outlineFromVertices(SmPath& path, const Carving& carving);
// The outline, reversed when mirrorAware and the carving is flipped in
// exactly one axis (so it runs the way the shape is drawn).
SmPath* buildCarvingOutline(const Carving& carving, bool mirrorAware);
// The run of a vector outline from `from` to `to` (wrapping round the end
// of the list). False (with a log line) for another kind of carving or
// when either vertex is not the carving's, and when a curve of the run
// could not be built.
bool outlineRun(SmPath& path, const Carving* carving, Vertex* from, Vertex* to);

// The outline queries answered from the curve outline.
class CurveOutlineQueries : public CarvingOutlineQueries
{
public:
    bool pointAtDistance(Carving* c, int position, Dim* x, Dim* y, Vertex** before, Vertex** after,
        Vertex::Type type) override;
    bool distanceAtPoint(Carving* c, Dim x, Dim y, int* position) override;
    bool closestOffset(Carving* c, Dim x, Dim y, int* position) override;
    int distance(Carving* c, int length) override;
    bool isNear(Carving* c, int x, int y, int tolerance) override;
    // The tool path of v's own segment (scale 1, no offset).
    VertexPath* genSegmentPath(Carving* c, Vertex* v) override;
};
