#pragma once
// What the owner interface and the vertex's own helpers name of a vertex
// without needing the vertex itself: the outline's vertex list, how a copy
// relates to its master, and the vertex's role, its resize choice and its
// undo codes (the vertex takes these in as its own: Vertex::VDimension).
#include <QList>
#include <cstdint>

class Vertex;

// The carving's vertex list, in outline order.
typedef QList<Vertex*> VertexList;

// How a copy of a carving relates to the carving it was copied from.
enum MirrorType : int32_t {
    MirrorNone = 0, // not linked; plain copy with no ties
    MirrorH = 1, // mirrored in x (across a vertical axis)
    MirrorV = 2, // mirrored in y
    MirrorBoth = 3, // mirrored in both
    MirrorUnlinked = 4, // unlinked exact copy
    MirrorSlave = 5, // linked copy at an offset; the identity when composed
    MirrorSegment = 6, // copy of a placed point into the siblings
    MirrorBroken = 7, // unlinked copy whose creator supplies the vertices
};

namespace vertexkind {

// The role of the vertex. The second spellings are those of the board
// model. Types 6 and 7 exist only in stored records: a record of type 7
// reads as Reference (with readAsAnchor set, so that a carving reader
// may skip it).
enum Type : int32_t {
    Outline = 1,
    Midpoint = 2,
    Handle = 3,
    Placed = 4,
    Reference = 5,
    Cutout = 6,
    Anchor = 7,
    VDimension = Outline,
    VMidpoint = Midpoint,
    VRotate = Handle,
    VSegment = Placed,
    VCenter = Reference,
    VCutout = Cutout,
    VAnchor = Anchor,
};

// What stays in place when a sine or spiral parameter changes.
enum MoveWhich : int32_t {
    MoveParms = 0, // only the parameters are solved
    KeepMaxY = 1,
    KeepMinY = 2,
    KeepMaxX = 3,
    KeepMinX = 4,
    MoveParms2 = 5, // as MoveParms
};
// The undo events a vertex records.
enum UndoCode {
    OffsetChanged = 400,
    CenterSetFlipped = 401,
    Inserted = 402,
    Reinserted = 403,
    Removed = 404,
    FormChanged = 405,
    IntersectChanged = 406,
    Reparented = 407,
    ArcReversed = 408,
    MidpointSwapped = 409,
    HorizBaseDropped = 410,
    PrevCtrlChanged = 411,
    NextCtrlChanged = 412,
    CtrlPointsSwapped = 413,
};

} // namespace vertexkind
