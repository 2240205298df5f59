#pragma once
// What a carving asks of the curve form of its outline: points and positions
// along it, nearness and the tool path of one segment. The default answers
// from the carving's curve outline (model/outline/CarvingOutline.h); the
// methods of this base answer from the outline points alone, taking every
// segment as its chord, and serve where a carving has no curve outline.
// Both read the carving, so they are defined above it, beside the curve
// outline (model/outline/OutlineQueryDefaults.cpp); the carving sees only
// this interface. Tests may install other answers. Positions along an
// outline are in ten-thousandths of its length.
#include "foundation/math/Dim.h"
#include "geometry/vertex/Vertex.h"

class Carving;
class VertexPath;

class CarvingOutlineQueries
{
public:
    virtual ~CarvingOutlineQueries() = default;

    virtual bool pointAtDistance(Carving* c, int position, Dim* x, Dim* y, Vertex** before,
                                 Vertex** after, Vertex::Type type);
    virtual bool distanceAtPoint(Carving* c, Dim x, Dim y, int* position);
    virtual bool closestOffset(Carving* c, Dim x, Dim y, int* position);
    // A length in cells as a position along the outline.
    virtual int distance(Carving* c, int length);
    // The outline passes within the tolerance of (x, y).
    virtual bool isNear(Carving* c, int x, int y, int tolerance);
    virtual VertexPath* genSegmentPath(Carving* c, Vertex* v) { return nullptr; }
    // Keeps a centred carving centred on its face; the chord default has
    // nothing to do.
    virtual bool recenter(Carving* c) { return true; }

    // The installed queries (the chord default when none was installed).
    static CarvingOutlineQueries* instance();
    static void install(CarvingOutlineQueries* queries);

protected:
    // The outline points in order, with the closing point repeated at the
    // end for a closed outline, and the cumulative chord lengths.
    static void chords(const Carving* c, QList<Vertex*>* points, QList<double>* along);
};
