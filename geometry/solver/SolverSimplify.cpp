// The simplifications around a solve: midpoints that hold nothing else are
// parked, and an angle between two fixed lengths becomes one composite; both
// are undone when the solve ends.
#include "geometry/solver/Solver.h"

// ---- simplifications ----

void Solver::simplifyCons()
{
    // Midpoints go first: buildComposites refuses a vertex that carries an active midpoint, but
    // skips a parked one.
    removeMidpoints();
    buildComposites();
}

void Solver::unsimplifyCons()
{
    // Composites must go first, because undoing them changes the unmet constraints, and
    // restoreMidpoints reads that count to choose how it restores.
    breakComposites();
    restoreMidpoints();
}

void Solver::removeMidpoints()
{
    for (int i = 0; i < cons.count(); ++i) {
        Constraint* c = cons.at(i);
        if (!c->active || c->kind != Constraint::Midpoint)
            continue;
        ConsPoint* a = c->point(0);
        // A read-only midpoint holds its ends, so it stays in the solve.
        if (a->readOnly || a->movedSinceReset())
            continue;
        // Parking clears the active flag, so a chain can park from its far end. If m2 is the
        // middle of m1 and another point and comes first in cons, parking m2 leaves m1 alone and
        // it is parked too. In the other order m2 is still active when m1 is examined, and m1
        // stays.
        bool alone = true;
        for (int k = 0; k < a->constraints.count() && alone; ++k) {
            Constraint* o = a->constraints.at(k);
            if (o != c && o->active)
                alone = false;
        }
        if (!alone)
            continue;
        parked.append(c);
        ++stats.midpointsParked;
        c->active = false;
        // An inactive constraint must not go on counting as unmet, or the solve could not be seen
        // to succeed.
        leaveUnmet(c);
    }
}

void Solver::restoreMidpoints()
{
    // Read once before the loop, since the updates below may change the unmet list while midpoints
    // are still parked.
    const bool solved = unsatisfied.count() == 0;
    while (parked.count() > 0) {
        // Last parked, first restored: in a chain, m1 gets its position before m2, which is
        // computed from it.
        Constraint* c = parked.take(parked.count() - 1);
        c->active = true;
        if (solved) {
            ConsPoint* b = c->point(1);
            ConsPoint* cc = c->point(2);
            set(c->point(0), (double(b->x) + double(cc->x)) / 2, (double(b->y) + double(cc->y)) / 2);
        } else {
            // After a failed solve the middle is not placed; its constraints are only evaluated
            // again.
            updateCons(c->point(0)->constraints);
        }
    }
}

bool Solver::buildComposites()
{
    bool built = false;
    for (int i = 0; i < cons.count(); ++i) {
        Constraint* c = cons.at(i);
        if (!c->active || c->kind != Constraint::Angle)
            continue;
        auto* ang = static_cast<AngleCons*>(c);
        ConsPoint* a = ang->point(0);
        ConsPoint* b = ang->point(1);
        ConsPoint* cp = ang->point(2);
        // The angle must be fixed and the vertex free to be placed by the solve, so a read-only or
        // already moved vertex rules it out.
        if (!ang->vars[3]->readOnly || b->readOnly || b->movedSinceReset() || a == cp)
            continue;
        DynList<Constraint> list;
        list = b->constraints;
        int fixed = 0;
        DistanceCons* distAB = nullptr;
        DistanceCons* distBC = nullptr;
        bool ok = true;
        for (int k = 0; k < list.count() && ok; ++k) {
            Constraint* o = list.at(k);
            if (!o->active)
                continue;
            switch (o->kind) {
            case Constraint::Distance: {
                auto* d = static_cast<DistanceCons*>(o);
                ConsVar* len = d->vars[2];
                // The length must be a plain fixed distance used by this constraint alone.
                if (d->axis != Constraint::Both || !len->readOnly || len->constraints.count() > 1) {
                    ok = false;
                    break;
                }
                if (++fixed > 2) {
                    ok = false;
                    break;
                }
                // Two distances to the same arm leave the other pointer null, which the test after
                // the loop rejects.
                if (d->vars[0] == a || d->vars[1] == a)
                    distAB = d;
                else if (d->vars[0] == cp || d->vars[1] == cp)
                    distBC = d;
                break;
            }
            case Constraint::Angle:
                // Another angle is tolerated only if its own vertex is one of the two arm points.
                if (o != c && o->vars[1] != a && o->vars[1] != cp)
                    ok = false;
                break;
            default:
                ok = false;
                break;
            }
        }
        if (!ok || fixed != 2 || !distAB || !distBC)
            continue;
        CompositeCons* comp = CompositeCons::create(ang, distAB, distBC);
        composites.append(comp);
        ++stats.compositesBuilt;
        comp->appendNew(cons);
        leaveUnmet(c);
        built = true;
    }
    return built;
}

bool Solver::breakComposites()
{
    bool broke = false;
    while (composites.count() > 0) {
        CompositeCons* comp = composites.take(composites.count() - 1);
        comp->demolish();
        comp->removeNew(cons);
        // The stand-ins leave; the constraints they replaced decide again
        // whether the solve succeeded.
        leaveUnmet(comp);
        for (int i = 0; i < comp->subAngles.count(); ++i)
            leaveUnmet(comp->subAngles.at(i));
        // The originals are collected while comp still exists, since they are reached through it,
        // and evaluated once it is gone.
        DynList<Constraint> back;
        back.append(comp->angle);
        back.append(comp->distAB);
        back.append(comp->distBC);
        for (int i = 0; i < comp->subAngles.count(); ++i)
            back.append(comp->subAngles.at(i)->parent);
        delete comp;
        updateCons(back);
        broke = true;
    }
    return broke;
}
