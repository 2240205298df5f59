#pragma once
// What a vertex needs of the carving that holds it (VertexOwner) and of that
// carving's board (VertexBoard). The board model implements both; tests use
// small fakes. Every coordinate is in board units.
#include "foundation/math/Dim.h"
#include "geometry/vertex/VertexKinds.h"
#include <QList>

class Cut;
class Undo;
class ConsPoint;
class Fio;
class VertexOwner;

// The tool path of one outline segment, as far as a vertex uses it.
class VertexPath
{
public:
    virtual ~VertexPath() = default;
    // The bounding box of the segment's path; false when it is empty.
    virtual bool bounds(double* minX, double* minY, double* maxX, double* maxY) const = 0;
};

// A carving of a mirror tree and the mirror type that maps the asking
// carving onto it.
struct VertexSibling
{
    VertexOwner* owner = nullptr;
    MirrorType type = MirrorNone;
};

class VertexBoard
{
public:
    // Which of the four mirror anchors of a face.
    enum Anchor : int32_t {
        VertAxisOriginals = 0, // vertical axis, on the side of the originals
        VertAxisCopies = 1, // vertical axis, on the side of the copies
        HorizAxisOriginals = 2,
        HorizAxisCopies = 3,
    };

    virtual ~VertexBoard() = default;
    // Units per inch (units per measure, times 2.54 on a metric board).
    virtual double unitsPerInch() const = 0;
    // The board's undo stack.
    virtual Undo* undoStack() const = 0;
    // A face's width and height in grid units.
    virtual int faceWidth(int face) const = 0;
    virtual int faceHeight(int face) const = 0;
    virtual ConsPoint* mirrorAnchor(int face, Anchor which) const = 0;
    // The board's one fixed origin point.
    virtual ConsPoint* originPoint() const = 0;
    // Marks the board as changed since it was last rendered.
    virtual void setChangedSinceRender() = 0;
    // The fourth board-kind flag: while set, reading a derived vertex does
    // not bring its carving up to date.
    virtual bool holdsDerivedVertices() const = 0;
};

class VertexOwner
{
public:
    virtual ~VertexOwner() = default;

    // ---- fields ----
    virtual VertexBoard* vertexBoard() const = 0;
    virtual int ownerFace() const = 0;
    // The carving type: 1 pattern, 2 vector outline, 6 tool path, ...
    virtual int ownerType() const = 0;
    // The vertex list, in outline order; vertices insert and remove
    // themselves.
    virtual VertexList& vertexList() = 0;
    virtual bool isFlippedH() const = 0;
    virtual bool isFlippedV() const = 0;
    virtual bool outlineClosed() const = 0;
    // Set by setDirty, read when a derived vertex is read.
    virtual bool outOfDate() const = 0;
    // The resize guard: set while a width or height change moves vertices.
    virtual bool resizing() const = 0;
    virtual void setResizing(bool on) = 0;
    virtual int tabProfileValue() const = 0;

    // ---- mirror tree ----
    // The direct mirror master, null for a master.
    virtual VertexOwner* directMaster() const = 0;
    // The top of the mirror tree with the combined mirror type
    // (MirrorSlave when the carving is its own master).
    virtual VertexSibling topMaster() const = 0;
    // Every other carving of the mirror tree with its type relative to this
    // one.
    virtual QList<VertexSibling> mirrorSiblings() const = 0;
    virtual bool isMirror() const = 0;
    virtual bool isMirrorOf(const VertexOwner* other) const = 0;
    virtual bool isSiblingOf(const VertexOwner* other) const = 0;
    // Maps a point between this carving and a relative; invalid (0, 0) when
    // either has no outline vertex.
    virtual D<Dim> mapToSibling(const VertexSibling& sibling, Dim x, Dim y) const = 0;

    // ---- outline queries ----
    virtual bool pointAtDistance(
        int position, Dim* x, Dim* y, Vertex** before, Vertex** after, vertexkind::Type type)
        = 0;
    virtual bool distanceAtPoint(Dim x, Dim y, int* position) = 0;
    // The position along the outline of the tool-path point closest to a
    // point.
    virtual bool closestOffset(Dim x, Dim y, int* position) = 0;
    // A new tool path of the segment that starts at the vertex; null when
    // the carving has no single path.
    virtual VertexPath* genSegmentPath(Vertex* v) = 0;
    virtual void dimensions(Dim* x, Dim* y, Dim* width, Dim* height) = 0;
    virtual double aspectRatio() = 0;

    // ---- changes ----
    virtual void setDirty() = 0;
    virtual void updateVertices(bool recheckCenters) = 0;
    virtual void updateCarving(int how) = 0;
    virtual D<Dim> offset(Dim dx, Dim dy) = 0;
    virtual bool setAspectRatio(double ratio) = 0;
    virtual bool setDimension(bool width, Dim size, Vertex* v, vertexkind::MoveWhich which) = 0;
    virtual bool setAngle(int degrees) = 0;
    virtual bool recenter() = 0;
    virtual bool setAutoClose(bool close) = 0;
    virtual bool addMidpoint(Vertex* start, Vertex* end) = 0;
    virtual bool rmVertex(Vertex* v) = 0;
    virtual bool delVertex(Vertex* v) = 0;
    virtual bool mvVertex(Vertex* v, VertexOwner* dest, Vertex* before) = 0;
    // Removes the carving from its board (undoably when asked).
    virtual bool removeOwner(bool undoable) = 0;

    // ---- cuts ----
    // A new cut of the carving with no bit and three zero depths.
    virtual Cut* newCut() = 0;
    virtual bool saveCut(Fio* f, const Cut* cut) const = 0;
    virtual Cut* loadCut(Fio* f) = 0;
    // Called when the last vertex holding the cut lets go of it.
    virtual void disposeCut(Cut* cut) = 0;
};
