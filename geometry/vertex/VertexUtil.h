#pragma once
// Small helpers shared by the vertex sources (not part of the public API).
#include "foundation/undo/Undo.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/vertex/VertexOwner.h"
#include <QString>

namespace vtx {

// The solver coordinates of a vertex or point, without the derived-vertex
// update of the vertex's own x().
inline double X(const ConsPoint* p)
{
    return double(p->x);
}
inline double Y(const ConsPoint* p)
{
    return double(p->y);
}

inline Undo* undoOf(const VertexOwner* c)
{
    VertexBoard* b = c ? c->vertexBoard() : nullptr;
    return b ? b->undoStack() : nullptr;
}

// An unnamed checkpoint: everything recorded after it can be rolled back,
// forgetting the redo part.
class Rollback
{
public:
    explicit Rollback(Undo* u) : m_undo(u), m_mark(u ? u->checkPoint(QString()) : nullptr) { }
    bool fail()
    {
        if (m_undo && m_mark)
            m_undo->undo(m_mark, true);
        return false;
    }

private:
    Undo* m_undo;
    UndoEvent* m_mark;
};

// The dropped old base point (v1) and, once the drop has been undone, the
// base point that had replaced it, kept for the redo.
class BaseDropEvent : public UndoEv1<ConsPoint*>
{
public:
    BaseDropEvent(UndoTarget* target, ConsPoint* dropped)
        : UndoEv1<ConsPoint*>(target, vertexkind::HorizBaseDropped, dropped)
    {
    }
    ConsPoint* replacement = nullptr;
};

} // namespace vtx
