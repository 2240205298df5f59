// The mirror family of a carving: its linked copies (mirrored on one or both
// axes, or plain copies at an offset) and how their types compose. The walk
// over a family visits the top carving first, then each copy before its own
// copies, in list order.
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"

QList<Carving::Sibling> Carving::siblings() const
{
    QList<Sibling> list;
    const Sibling top = masterOf();
    siblingRecurse(list, top.carving, top.type);
    return list;
}

void Carving::siblingRecurse(QList<Sibling>& list, Carving* node, MirrorType t) const
{
    if (node != this)
        list.append(Sibling {node, t});
    for (Carving* k : node->copies) {
        // A family is a tree; a copy listed twice is visited once.
        if (k == node)
            continue;
        siblingRecurse(list, k, compose(t, k->mirrorType));
    }
}

QList<Carving*> Carving::family() const
{
    QList<Carving*> list{masterOf().carving};
    for (qsizetype i = 0; i < list.size(); ++i)
        for (Carving* c : list[i]->copies)
            if (c && !list.contains(c))
                list.append(c);
    return list;
}

bool Carving::isMirrorCopy() const
{
    return master && mirrorType <= MirrorBoth;
}

bool Carving::isMirrorOf(const VertexOwner* other) const
{
    const Carving* top = isMirrorCopy() ? master : this;
    if (static_cast<const VertexOwner*>(top) == other)
        return true;
    for (const Carving* k : top->copies)
        if (static_cast<const VertexOwner*>(k) == other)
            return k->isMirrorCopy();
    return false;
}

void Carving::refreshMirror()
{
    // Only a copy tied to its master is rebuilt. A copy holds one point for
    // each of its master's, so one read without points takes its master's.
    if (!master || mirrorType == MirrorNone || mirrorType == MirrorUnlinked || mirrorType == MirrorBroken)
        return;
    D<Dim> offset(Dim(0), Dim(0), false);
    if (mirrorType == MirrorSlave) {
        // The offset is held by the axis distances that tie the first vertex
        // to the master's first vertex.
        Vertex* mine = m_vertices.isEmpty() ? nullptr : m_vertices.first();
        Vertex* theirs = master->m_vertices.isEmpty() ? nullptr : master->m_vertices.first();
        const Constraint* onX = nullptr;
        const Constraint* onY = nullptr;
        if (mine && theirs)
            for (int i = 0; i < mine->constraints.count(); ++i) {
                Constraint* c = mine->constraints.at(i);
                if (!c || c->kind != Constraint::Distance || c->varCount < 3)
                    continue;
                if (c->vars[0] != theirs && c->vars[1] != theirs)
                    continue;
                const auto axis = static_cast<const DistanceCons*>(c)->axis;
                if (axis == Constraint::X && !onX)
                    onX = c;
                else if (axis == Constraint::Y && !onY)
                    onY = c;
            }
        if (onX && onY) {
            // The value measures from the first point given to the second.
            const double sx = onX->vars[0] == theirs ? 1.0 : -1.0;
            const double sy = onY->vars[0] == theirs ? 1.0 : -1.0;
            offset
                = D<Dim>(Dim(sx * onX->val(2)->value.value()), Dim(sy * onY->val(2)->value.value()), false);
        }
    }
    removeConstraints(false);
    const VertexList old = m_vertices;
    m_vertices.clear();
    for (Vertex* v : old) {
        v->inList = false;
        delete v;
    }
    mirrorVertices(master, offset);
    updateVertices(false);
    setDirty();
}
