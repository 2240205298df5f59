// Re-seating the dimension constraints after the board's anchors moved.
#include "geometry/solver/Solver.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include <QSet>

// A false result can follow a partly done job: a constraint that would not go back in is removed
// and a carving that fails to recenter is passed over, but the loops still finish the others.
bool Board::fixConstraints()
{
    Undo* u = m_undo;
    Solver solver;
    QList<DistanceCons*> kept;
    QSet<Constraint*> seen;
    for (int f = 0; f < faceCount; ++f) {
        CarvingIterator it(m_nodes[size_t(f)]);
        for (Carving* c = it.toFirst(); c; c = it.next())
            for (Vertex* v : c->vertices()) {
                solver.addVar(v);
                for (int i = 0; i < v->constraints.count(); ++i) {
                    Constraint* k = v->constraints.at(i);
                    // A constraint can be met from several of its points; without this set it
                    // would enter the list, and be shifted and activated, more than once.
                    if (seen.contains(k))
                        continue;
                    seen.insert(k);
                    if (!k->active || k->kind != Constraint::Distance || k->varCount < 3)
                        continue;
                    auto* d = static_cast<DistanceCons*>(k);
                    if (d->axis != Constraint::X && d->axis != Constraint::Y)
                        continue;
                    if (!d->val(2)->readOnly || !(d->point(0)->readOnly || d->point(1)->readOnly))
                        continue;
                    kept.append(d);
                }
            }
    }
    // Take the ties to fixed points out, let the rest settle, then put each
    // back after moving its carving so that it holds again.
    for (DistanceCons* d : kept)
        d->deactivate(u);
    bool ok = solver.reset() && solver.solve(SolveFull, 0, nullptr);
    solver.finish(ok, u);
    if (!ok)
        return false;
    for (DistanceCons* d : kept) {
        ConsPoint* a = d->point(0);
        ConsPoint* b = d->point(1);
        double value = d->val(2)->value.value();
        // The distance holds when b - a equals the value, so delta is the move a needs. With a =
        // 2, b = 10 and value 5, delta is 3 and a goes to 5; if a is read-only, b moves by -3 to 7
        // instead.
        double delta = d->axis == Constraint::X ? b->x.value() - value - a->x.value()
                                                : b->y.value() - value - a->y.value();
        ConsPoint* end = a;
        if (a->readOnly) {
            end = b;
            delta = -delta;
        }
        // When the end is no vertex, or its owner no carving, nothing is moved and activation
        // alone decides.
        auto* v = dynamic_cast<Vertex*>(end);
        auto* carving = v ? dynamic_cast<Carving*>(v->owner()) : nullptr;
        if (carving && Dim(delta).toBool()) {
            if (d->axis == Constraint::X)
                carving->offset(Dim(delta), Dim(0));
            else
                carving->offset(Dim(0), Dim(delta));
        }
        if (!d->activate(SolveFull, u)) {
            d->remove(u);
            ok = false;
        }
    }
    for (int f = 0; f < faceCount; ++f) {
        CarvingIterator it(m_nodes[size_t(f)]);
        // Mirror slaves that have a master are not recentered here.
        for (Carving* c = it.toFirst(); c; c = it.next())
            if (!(c->master && c->mirrorType == MirrorSlave) && !c->recenter())
                ok = false;
    }
    return ok;
}
