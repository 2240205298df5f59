// The rules' own bookkeeping: the pools their edits come from, setting an
// edit, and evaluating a candidate rule (what it fixes, breaks and moves)
// without keeping its change; and the snapshot of a drag step.
#include "geometry/solver/Solver.h"
#include "foundation/runtime/Util.h"

namespace {

// The straight-line distance of a point from its target. For sticky points end() takes it before
// and after the edit and keeps the difference.
double pointMovement(const ConsPoint* p)
{
    return std::hypot(double(p->x) - double(p->targetX), double(p->y) - double(p->targetY));
}

} // namespace

// ---- pools ----

namespace {

// The pools behind freeEdits() and freeRules(), inline for the solver's own
// use once per rule.
inline DynList<ConsRuleEdit>& editPool()
{
    // Made on first use and never deleted, so edits can still be handed back while static objects
    // are being destroyed.
    static DynList<ConsRuleEdit>* pool = new DynList<ConsRuleEdit>;
    return *pool;
}

} // namespace

// Never freed: rules are recycled while the program runs.
DynList<ConsRule>* const ConsRule::s_pool = new DynList<ConsRule>;

DynList<ConsRuleEdit>& ConsRuleEdit::freeEdits()
{
    return editPool();
}

ConsRuleEdit* ConsRuleEdit::alloc()
{
    // A recycled edit comes with whatever its last user left in it, so the caller must fill in
    // every field that is read later.
    DynList<ConsRuleEdit>& pool = editPool();
    if (pool.count() > 0)
        return pool.take(pool.count() - 1);
    return new ConsRuleEdit;
}

void ConsRuleEdit::free()
{
    editPool().append(this);
}

DynList<ConsRule>& ConsRule::freeRules()
{
    return *s_pool;
}

ConsRuleEdit* ConsRuleEdits::addMore()
{
    ConsRuleEdit* e = ConsRuleEdit::alloc();
    m_more.push_back(e);
    ++m_count;
    return e;
}

// Hands the edits added by addMore() back to the pool; m_count is not touched here.
void ConsRuleEdits::clearMore()
{
    DynList<ConsRuleEdit>& pool = editPool();
    for (ConsRuleEdit* e : m_more)
        pool.append(e);
    m_more.clear();
}

// ---- rules ----

void ConsRule::setSlow(ConsPoint* p, Axis axis, Dim x, Dim y)
{
    // Checked before an edit is looked up or added, so a rejected call leaves the rule as it was.
    // Both coordinates must be finite, even the one the axis ignores.
    if (!std::isfinite(double(x))) {
        std::fprintf(dfp, "ConsRule::set: non-finite x=%.3f: %s\n", double(x), name);
        return;
    }
    if (!std::isfinite(double(y))) {
        std::fprintf(dfp, "ConsRule::set: non-finite y=%.3f: %s\n", double(y), name);
        return;
    }
    // A point keeps one edit however often it is set: X set to 5 and then Y set to 7 leaves a
    // single edit to (5, 7) with axis Both.
    Edit* e = nullptr;
    for (int i = 0; i < edits.count() && !e; ++i)
        if (edits.at(i)->var == p)
            e = edits.at(i);
    if (!e) {
        e = edits.add();
        e->var = p;
        e->axis = int8_t(axis);
        // end() writes both coordinates, so an axis that is never set has to hold the current
        // position.
        e->x = p->x;
        e->y = p->y;
    } else if (e->axis != axis) {
        e->axis = Both;
    }
    if (axis != Y)
        e->x = x;
    if (axis != X)
        e->y = y;
}

void ConsRule::set(ConsValue* v, Dim value)
{
    if (!std::isfinite(double(value))) {
        std::fprintf(dfp, "ConsRule::set: non-finite v=%.3f: %s\n", double(value), name);
        return;
    }
    // Setting the same variable again replaces its value instead of adding a second edit.
    for (int i = 0; i < edits.count(); ++i) {
        if (edits.at(i)->var == v) {
            edits.at(i)->x = value;
            return;
        }
    }
    Edit* e = edits.add();
    e->var = v;
    e->axis = Both;
    e->x = value;
    e->y = 0;
}

// Scores the rule by trial: sums the errors around the edited variables, writes the edits in, sums
// again and puts the old values back. Call it after the last set(), as later edits would be
// missing from the figures.
void ConsRule::end()
{
    const double t = tiny;
    // A constraint may hang on several edited variables. The mark -1 means not yet measured, and
    // all marks are set before measuring starts; resetting them in the same loop would count a
    // shared constraint twice.
    for (int i = 0; i < edits.count(); ++i) {
        const DynList<Constraint>& list = edits.at(i)->var->constraints;
        for (int k = 0; k < list.count(); ++k)
            list.at(k)->cachedError = -1;
    }
    double errBefore = 0;
    for (int i = 0; i < edits.count(); ++i) {
        const DynList<Constraint>& list = edits.at(i)->var->constraints;
        for (int k = 0; k < list.count(); ++k) {
            Constraint* c = list.at(k);
            if (!c->active || double(c->cachedError) >= 0)
                continue;
            const double e = std::fabs(double(c->error()));
            c->cachedError = e;
            if (Dim(e) > t)
                errBefore += e;
        }
    }
    double move = 0;
    // Only sticky variables count as movement: a point 3 from its target before and 5 after adds
    // 2, the reverse takes 2 off.
    for (int i = 0; i < edits.count(); ++i) {
        Edit* e = edits.at(i);
        ConsVar* var = e->var;
        if (var->type == ConsVar::Point) {
            auto* p = static_cast<ConsPoint*>(var);
            if (var->sticky)
                move -= pointMovement(p);
            e->oldX = p->x;
            e->oldY = p->y;
            p->x = e->x;
            p->y = e->y;
            if (var->sticky)
                move += pointMovement(p);
        } else {
            auto* v = static_cast<ConsValue*>(var);
            if (var->sticky)
                move -= std::fabs(double(v->target) - double(v->value));
            e->oldX = v->value;
            v->value = e->x;
            if (var->sticky)
                move += std::fabs(double(v->target) - double(v->value));
        }
    }
    moveChange = move;
    double errAfter = 0;
    for (int i = 0; i < edits.count(); ++i) {
        const DynList<Constraint>& list = edits.at(i)->var->constraints;
        for (int k = 0; k < list.count(); ++k) {
            Constraint* c = list.at(k);
            // Negative here means already handled, since each constraint is set back to -1 once it
            // is counted.
            if (!c->active || double(c->cachedError) < 0)
                continue;
            const double before = c->cachedError;
            const double e = std::fabs(double(c->error()));
            if (Dim(e) > t) {
                errAfter += e;
                if (Dim(before) <= t)
                    ++brokenCount;
            } else if (Dim(before) > t) {
                ++fixedCount;
            }
            c->cachedError = -1;
        }
    }
    // Negative when the rule helps: errors of 4 before and 1 after give -3.
    errorChange = errAfter - errBefore;
    for (int i = edits.count() - 1; i >= 0; --i) {
        Edit* e = edits.at(i);
        if (e->var->type == ConsVar::Point) {
            static_cast<ConsPoint*>(e->var)->x = e->oldX;
            static_cast<ConsPoint*>(e->var)->y = e->oldY;
        } else {
            static_cast<ConsValue*>(e->var)->value = e->oldX;
        }
    }
    ended = true;
}

void ConsRule::addTo(DynList<ConsRule>& list)
{
    end();
    list.append(this);
}

// Positive when this rule is the better one: an errorChange of -3 against -1 gives 1. Movement
// decides only between equal error changes.
int ConsRule::compareTo(const ConsRule* o) const
{
    if (errorChange < o->errorChange)
        return 1;
    if (errorChange > o->errorChange)
        return -1;
    if (moveChange < o->moveChange)
        return 1;
    if (moveChange > o->moveChange)
        return -1;
    return 0;
}

// ---- snapshots ----

SnapShot::SnapShot() = default;

SnapShot::~SnapShot()
{
    // The snapshot owns its edits, made with new in record(), but not the variables they point to.
    for (int i = 0; i < edits.count(); ++i)
        delete edits.at(i);
    edits.clear();
}

void SnapShot::record(Solver* solver)
{
    // Edits of an earlier recording are overwritten in place and the list never shrinks. After 5
    // moved variables and then 3, used is 3 and the last two entries are stale, so readers must
    // stop at used, as solveInit() does.
    used = 0;
    for (int i = 0; i < solver->vars.count(); ++i) {
        ConsVar* v = solver->vars.at(i);
        if (!v->movedSinceReset())
            continue;
        Edit* e;
        if (used < edits.count()) {
            e = edits.at(used);
        } else {
            e = new Edit;
            edits.append(e);
        }
        ++used;
        e->var = v;
        if (v->type == ConsVar::Point) {
            e->x = static_cast<ConsPoint*>(v)->x;
            e->y = static_cast<ConsPoint*>(v)->y;
        } else {
            e->x = static_cast<ConsValue*>(v)->value;
            e->y = 0;
        }
    }
}
