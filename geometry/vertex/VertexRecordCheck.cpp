/*
 * Counts how many vertex records can be read from a byte buffer. Two stub classes answer what a
 * vertex asks of its carving and board, mostly with fixed values and refusals, so that
 * Vertex::load() has an owner to work with. The main function loads until the bytes run out or a
 * load returns null, and gathers the vertices that come back. The stream is gone before those
 * vertices are unlinked and deleted, and the constraints are cleared last.
 */
#include "geometry/vertex/VertexRecordCheck.h"
#include "foundation/io/Fio.h"
#include "foundation/undo/Undo.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "geometry/vertex/VertexOwner.h"
#include <QBuffer>
#include <QByteArray>

namespace {

// Cut records are read by the board model; here a record that names one
// fails like any record that does not fit.
class ScratchBoard : public VertexBoard
{
public:
    ScratchBoard() : m_undo(2) { }
    double unitsPerInch() const override { return 128; }
    // No history is kept: vtx::undoOf() passes this null on, and vtx::Rollback does nothing
    // without a stack.
    Undo* undoStack() const override { return nullptr; }
    int faceWidth(int) const override { return 0; }
    int faceHeight(int) const override { return 0; }
    ConsPoint* mirrorAnchor(int, Anchor) const override { return nullptr; }
    ConsPoint* originPoint() const override { return nullptr; }
    void setChangedSinceRender() override { }
    bool holdsDerivedVertices() const override { return true; }

private:
    Undo m_undo;
};

class ScratchCarving : public VertexOwner
{
public:
    // Only borrows the board, which has to outlive the carving; vertexRecordCheck() declares the
    // board first, so it is destroyed later.
    explicit ScratchCarving(VertexBoard* b) : m_board(b) { }
    VertexBoard* vertexBoard() const override { return m_board; }
    int ownerFace() const override { return 0; }
    int ownerType() const override { return 2; }
    VertexList& vertexList() override { return m_list; }
    bool isFlippedH() const override { return true; }
    bool isFlippedV() const override { return false; }
    bool outlineClosed() const override { return false; }
    bool outOfDate() const override { return false; }
    bool resizing() const override { return false; }
    void setResizing(bool) override { }
    int tabProfileValue() const override { return 1; }
    VertexOwner* directMaster() const override { return nullptr; }
    // Without a master the carving is its own top. The const_cast is needed because the method is
    // const while the sibling takes a plain owner pointer.
    VertexSibling topMaster() const override
    {
        return VertexSibling {const_cast<ScratchCarving*>(this), MirrorSlave};
    }
    QList<VertexSibling> mirrorSiblings() const override { return {}; }
    bool isMirror() const override { return false; }
    bool isMirrorOf(const VertexOwner*) const override { return false; }
    bool isSiblingOf(const VertexOwner*) const override { return false; }
    D<Dim> mapToSibling(const VertexSibling&, Dim, Dim) const override { return D<Dim>(); }
    bool pointAtDistance(int, Dim*, Dim*, Vertex**, Vertex**, Vertex::Type) override { return false; }
    bool distanceAtPoint(Dim, Dim, int*) override { return false; }
    bool closestOffset(Dim, Dim, int*) override { return false; }
    VertexPath* genSegmentPath(Vertex*) override { return nullptr; }
    void dimensions(Dim*, Dim*, Dim*, Dim*) override { }
    double aspectRatio() override { return 1; }
    void setDirty() override { }
    void updateVertices(bool) override { }
    void updateCarving(int) override { }
    D<Dim> offset(Dim, Dim) override { return D<Dim>(); }
    bool setAspectRatio(double) override { return false; }
    bool setDimension(bool, Dim, Vertex*, Vertex::MoveWhich) override { return false; }
    bool setAngle(int) override { return false; }
    bool recenter() override { return true; }
    bool setAutoClose(bool) override { return false; }
    bool addMidpoint(Vertex*, Vertex*) override { return false; }
    bool rmVertex(Vertex*) override { return false; }
    bool delVertex(Vertex*) override { return false; }
    bool mvVertex(Vertex*, VertexOwner*, Vertex*) override { return false; }
    bool removeOwner(bool) override { return false; }
    Cut* newCut() override { return nullptr; }
    bool saveCut(Fio*, const Cut*) const override { return false; }
    // Puts the error on the stream besides returning null, so the failure also shows in f.
    Cut* loadCut(Fio* f) override
    {
        f->setError(QStringLiteral("Cut records are not read here"));
        return nullptr;
    }
    void disposeCut(Cut*) override { }

private:
    VertexBoard* m_board;
    VertexList m_list;
};

} // namespace

int vertexRecordCheck(const uint8_t* data, size_t size)
{
    // QByteArray copies the bytes, so the buffer does not read the caller's memory. Empty input
    // leaves nothing to load and gives 0.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ScratchBoard board;
    ScratchCarving carving(&board);
    QList<Vertex*> read;
    int records = 0;
    {
        QBuffer buf(&bytes);
        // Declared after buf, so it is destroyed first, while the buffer it reads still exists.
        Fio f(&buf, Fio::Read);
        while (f.remaining() > 0) {
            Vertex* v = Vertex::load(&f, &carving);
            if (!v)
                break;
            // Counts loads, not vertices: one record with both ends nested adds 1 here but up to
            // three pointers to the list.
            ++records;
            // Nested ends come back through their own tags; keep each once.
            for (Vertex* n : {v, v->_prev, v->_next})
                if (n && !read.contains(n))
                    read.append(n);
        }
        // Vertices the stream kept for a failed record go with it here.
    }
    // Listed vertices can point at each other. Clearing both links before the delete keeps v from
    // leading to a neighbour deleted earlier in this loop.
    for (Vertex* v : read) {
        v->_prev = v->_next = nullptr;
        delete v;
    }
    Constraint::clearAll();
    return records;
}
