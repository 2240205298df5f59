// Where the variables, their constraints and the solver meet: a variable's
// going and its dependencies, the moves of a point or a value, and the
// activation of a constraint, each of which runs a solve. Apart from the
// variables and the constraints, so that neither needs to see the solver.
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"
#include "geometry/solver/Solver.h"
#include <unordered_set>

namespace {

// Distance constraints with a single owned fixed point: the target of
// moveTo(x, y), which must live as long as the constraint that the undo
// history may still bring back.
class TempDistanceCons : public DistanceCons
{
public:
    TempDistanceCons(ConsPoint* a, ConsPoint* fixed, Undo* undo)
        : DistanceCons(a, fixed, ConsValue::zero(), Both, undo), m_fixed(fixed)
    {
    }
    ~TempDistanceCons() override
    {
        unlist();
        delete m_fixed;
    }

private:
    ConsPoint* m_fixed;
};

} // namespace

// ---- ConsVar ----

ConsVar::~ConsVar()
{
    // Going now, whoever holds it: the constraints removed below must not
    // free it again.
    copyHolders = 0;
    while (constraints.count() > 0) {
        Constraint* c = constraints.take(0);
        // A copy shares the list of the variable it was copied from but is
        // not one of the constraints' variables: it must not take them along.
        bool refers = false;
        for (int i = 0; c && i < c->varCount && !refers; ++i)
            refers = c->vars[i] == this;
        if (refers)
            c->remove(nullptr);
    }
    globals().removeOne(this);
}

void ConsVar::getDependencies(DynList<ConsVar>* vars, DynList<Constraint>* cons)
{
    // What the lists already hold, for constant-time membership tests in
    // large figures; the lists grow in the same order as with lookups.
    std::unordered_set<const void*> seenVars, seenCons;
    seenVars.reserve(size_t(vars->count()) * 2 + 16);
    seenCons.reserve(size_t(cons->count()) * 2 + 16);
    for (int i = 0; i < vars->count(); ++i)
        seenVars.insert(vars->at(i));
    for (int i = 0; i < cons->count(); ++i)
        seenCons.insert(cons->at(i));
    if (!seenVars.insert(this).second)
        return;
    int i = vars->append(this) - 1;
    for (; i < vars->count(); ++i) {
        ConsVar* v = vars->at(i);
        if (v->readOnly && v != this)
            continue;
        for (int k = 0; k < v->constraints.count(); ++k) {
            Constraint* c = v->constraints.at(k);
            if (!c->active || !seenCons.insert(c).second)
                continue;
            cons->append(c);
            for (int j = 0; j < c->varCount; ++j)
                if (seenVars.insert(c->vars[j]).second)
                    vars->append(c->vars[j]);
        }
    }
}

// ---- ConsPoint ----

D<Dim> ConsPoint::move(const D<Dim>& delta, SolveType type, Undo* undo, int timeLimit, SnapShot* snap)
{
    Solver solver(this);
    solver.reset();
    const bool zero = !lenNonZero(delta.x) && !lenNonZero(delta.y);
    bool ok = false;
    if (!zero) {
        solver.set(this, double(x) + double(delta.x), double(y) + double(delta.y));
        ok = solver.solve(type, timeLimit, snap);
        if (ok && snap)
            snap->record(&solver);
    }
    solver.finish(ok, undo);
    return D<Dim>(double(x) - double(savedX), double(y) - double(savedY), zero);
}

bool ConsPoint::moveTo(ConsPoint* target, SolveType type, Undo* undo)
{
    auto* c = new DistanceCons(this, target, ConsValue::zero(), Constraint::Both, undo);
    const bool ok = c->activate(type, undo);
    c->remove(undo);
    return ok;
}

bool ConsPoint::moveTo(Dim tx, Dim ty, SolveType type, Undo* undo)
{
    auto* c = new TempDistanceCons(this, new ConsPoint(tx, ty, true), undo);
    const bool ok = c->activate(type, undo);
    c->remove(undo);
    return ok;
}

// ---- ConsValue ----

Dim ConsValue::move(Dim delta, SolveType type, Undo* undo, int timeLimit, SnapShot* snap)
{
    Solver solver(this);
    solver.reset();
    solver.set(this, double(value) + double(delta));
    const bool ok = solver.solve(type, timeLimit, snap);
    if (ok && snap)
        snap->record(&solver);
    solver.finish(ok, undo);
    return double(value) - double(saved);
}
// ---- Constraint ----

bool Constraint::activate(SolveType type, Undo* undo)
{
    if (active)
        return true;
    active = true;
    Solver solver(vars[0]);
    solver.reset();
    const bool ok = solver.solve(type, 0, nullptr);
    active = ok;
    solver.finish(ok, undo);
    if (active && undo)
        undo->add(new UndoEvent(this, Activated));
    return active;
}
