// The propagation of simple rules and the beam search over the candidate
// repairs of the unmet constraints; and the strategies kept for experiments.
#include "geometry/solver/Solver.h"
#include "geometry/solver/SolverBits.h"
#include "foundation/runtime/Util.h"
#include "foundation/runtime/VectorState.h"
#include <QElapsedTimer>
#include <deque>

using namespace solverbits;

namespace {

// A runaway propagation (rules that keep proposing the same edit) is cut
// off rather than left to spin.
constexpr int kPropagationRulesPerConstraint = 64;

// A coincidence (a fixed length of 0) also looks at the axis distances of
// its points when it propagates.
bool isCoincidence(const Constraint* c)
{
    if (c->kind != Constraint::Distance || static_cast<const DistanceCons*>(c)->axis != Constraint::Both)
        return false;
    const ConsValue* v = c->val(2);
    return v->readOnly && lenEqual(v->value, 0);
}

} // namespace

// ---- propagation ----

bool Solver::hasCoincidences()
{
    if (m_coincidences < 0) {
        m_coincidences = 0;
        for (int i = 0; i < cons.count() && !m_coincidences; ++i)
            m_coincidences = isCoincidence(cons.at(i)) ? 1 : 0;
    }
    return m_coincidences != 0;
}

void Solver::noteRuleGivers()
{
    m_givers.clear();
    m_giversKnown = true;
    for (int i = 0; i < unsatisfied.count(); ++i) {
        Constraint* c = unsatisfied.at(i);
        // A coincidence also looks at its neighbours: always asked.
        if (isCoincidence(c)) {
            m_givers.push_back(c);
            continue;
        }
        ++stats.asked;
        if (ConsRule* r = c->active ? c->simpleSolve(this) : nullptr) {
            r->free();
            m_givers.push_back(c);
        }
    }
}

void Solver::markFirstAsks(const SolveNode* node)
{
    // Only a child whose one rule is its candidate, applied to its
    // parent's state, starts where the givers were noted.
    if (!m_giversKnown || !node->parent || node->rules.count() != 1) {
        setFirst(m_maybe, unsatisfied.count());
        return;
    }
    m_maybe.assign(size_t(unsatisfied.count() + 63) / 64 + 1, 0);
    for (Constraint* c : m_givers) {
        const int at = unmetAt(c);
        if (at >= 0)
            setBit(m_maybe, at);
    }
    const ConsRule* candidate = node->rules.at(0);
    for (int i = 0; i < candidate->edits.count(); ++i) {
        const DynList<Constraint>& list = candidate->edits.at(i)->var->constraints;
        for (int k = 0; k < list.count(); ++k) {
            Constraint* c = list.at(k);
            const int at = c->active ? unmetAt(c) : -1;
            if (at >= 0)
                setBit(m_maybe, at);
        }
    }
}

void Solver::markNear(const ConsRule* rule)
{
    // The constraints of the edited variables were marked as the rule's
    // edits went through updateCons; left are the coincidences that look
    // past their own variables.
    if (!hasCoincidences())
        return;
    for (int i = 0; i < rule->edits.count(); ++i) {
        const DynList<Constraint>& list = rule->edits.at(i)->var->constraints;
        for (int k = 0; k < list.count(); ++k) {
            Constraint* c = list.at(k);
            if (c->kind != Constraint::Distance || static_cast<DistanceCons*>(c)->axis == Constraint::Both)
                continue;
            for (int end = 0; end < 2; ++end) {
                const DynList<Constraint>& near = c->vars[end]->constraints;
                for (int j = 0; j < near.count(); ++j)
                    if (isCoincidence(near.at(j)))
                        markOne(near.at(j));
            }
        }
    }
}

void Solver::propagateFixed(DynList<Constraint>& list)
{
    // Passes over the list in its order, as many as it takes; a constraint
    // is asked again only after a rule touched something it looks at, which
    // is when it can give a rule where it gave none.
    int budget = kPropagationRulesPerConstraint * (cons.count() + 16);
    const int n = list.count();
    for (int i = 0; i < n; ++i) {
        list.at(i)->propList = &list;
        list.at(i)->propSlot = i;
    }
    setFirst(m_maybe, n);
    m_fixedList = &list;
    int at = 0;
    for (;;) {
        at = nextBit(m_maybe, at);
        if (at < 0 || at >= n) {
            // End of a pass; another one when a rule marked anything.
            at = nextBit(m_maybe, 0);
            if (at < 0 || at >= n)
                break;
        }
        clearBit(m_maybe, at);
        Constraint* c = list.at(at);
        ConsRule* r = c->active ? c->simpleSolve(this) : nullptr;
        ++stats.asked;
        ++at;
        if (!r)
            continue;
        ++stats.propagated;
        r->apply(this);
        markNear(r);
        r->free();
        if (--budget <= 0) {
            std::fprintf(dfp, "Solver: propagation stopped at %s\n", c->desc());
            break;
        }
    }
    m_fixedList = nullptr;
}

void Solver::propagateUnmet(SolveNode* node)
{
    // Always the first unmet constraint (in the list's order) that gives a
    // rule; the list changes with every rule applied.
    int budget = kPropagationRulesPerConstraint * (cons.count() + 16);
    markFirstAsks(node);
    m_trackUnmet = true;
    int at = 0;
    for (;;) {
        at = nextBit(m_maybe, at);
        if (at < 0 || at >= unsatisfied.count())
            break;
        clearBit(m_maybe, at);
        Constraint* c = unsatisfied.at(at);
        ConsRule* r = c->active ? c->simpleSolve(this) : nullptr;
        ++stats.asked;
        if (!r) {
            ++at;
            continue;
        }
        ++stats.propagated;
        r->apply(this);
        node->addPropagated(r);
        if (m_coincidences != 0)
            markNear(r);
        // Applied once, and again only from the node's note of its edits:
        // the rule goes back to the pool at once, and the next one reuses
        // it while it is still at hand.
        if (r->edits.ownOnly())
            r->freeOwnOnly();
        else
            r->free();
        if (--budget <= 0) {
            std::fprintf(dfp, "Solver: propagation stopped at %s\n", c->desc());
            break;
        }
        at = 0;
    }
    m_trackUnmet = false;
}

void Solver::propagate(DynList<Constraint>& list, SolveNode* node)
{
    if (node && &list == &unsatisfied) {
        propagateUnmet(node);
        return;
    }
    if (!node && &list != &unsatisfied) {
        propagateFixed(list);
        return;
    }
    // Passes over a list that changes as it goes (only the experimental
    // strategies ask for this).
    int budget = kPropagationRulesPerConstraint * (cons.count() + 16);
    bool applied = true;
    while (applied) {
        applied = false;
        for (int i = 0; i < list.count(); ++i) {
            Constraint* c = list.at(i);
            if (!c->active)
                continue;
            ConsRule* r = c->simpleSolve(this);
            if (!r)
                continue;
            r->apply(this);
            if (node)
                node->addRule(r);
            else
                r->free();
            applied = true;
            if (--budget <= 0) {
                std::fprintf(dfp, "Solver: propagation stopped at %s\n", c->desc());
                return;
            }
            // Inside the search the unmet list changes with every rule, so a
            // pass starts again from its first constraint.
            if (node)
                break;
        }
    }
}

void Solver::findConstants()
{
    m_coincidences = -1; // the constraints may have changed since last time
    step = ConsVar::Constant;
    for (int i = 0; i < vars.count(); ++i)
        if (vars.at(i)->readOnly)
            vars.at(i)->setLevelsConstant();
    propagate(cons, nullptr);
    step = 0;
}

void Solver::solveInit(SnapShot* snap)
{
    findConstants();
    step = 1;
    for (int i = 0; i < vars.count(); ++i) {
        ConsVar* v = vars.at(i);
        if (v->type == ConsVar::Point) {
            auto* p = static_cast<ConsPoint*>(v);
            if (p->levelX == 0 && !lenEqual(p->x, p->savedX)) {
                p->levelX = 1;
                p->targetX = p->x;
            }
            if (p->levelY == 0 && !lenEqual(p->y, p->savedY)) {
                p->levelY = 1;
                p->targetY = p->y;
            }
        } else {
            auto* cv = static_cast<ConsValue*>(v);
            if (cv->level == 0 && !lenEqual(cv->value, cv->saved)) {
                cv->level = 1;
                cv->target = cv->value;
            }
        }
    }
    if (snap) {
        for (int i = 0; i < snap->used && i < snap->edits.count(); ++i) {
            const SnapShot::Edit* e = snap->edits.at(i);
            if (vars.lookup(e->var) < 0)
                continue;
            if (e->var->type == ConsVar::Point) {
                auto* p = static_cast<ConsPoint*>(e->var);
                if (p->levelX == 0)
                    p->x = p->targetX = e->x;
                if (p->levelY == 0)
                    p->y = p->targetY = e->y;
            } else {
                auto* cv = static_cast<ConsValue*>(e->var);
                if (cv->level == 0)
                    cv->value = cv->target = e->x;
            }
        }
    }
    propagate(cons, nullptr);
    updateCons(cons);
}

void Solver::treeSolve(int beam, int depthLimit, int stallLimit, int timeLimit)
{
    QElapsedTimer timer;
    if (timeLimit > 0)
        timer.start();
    // solveInit measured every constraint last; from here on every change
    // goes through the rules, which keep the unmet list current.
    m_listCurrent = true;
    beginSearchIndex();
    std::deque<SolveNode*> queue;
    DynList<ConsRule> candidates;
    m_root = SolveNode::make(this, nullptr);
    queue.push_back(m_root);
    SolveNode* best = nullptr;
    double bestMove = 0;

    while (!queue.empty()) {
        SolveNode* node = queue.front();
        queue.pop_front();
        if (timeLimit > 0 && timer.elapsed() > timeLimit) {
            node->prune();
            while (!queue.empty()) {
                queue.front()->prune();
                queue.pop_front();
            }
            break;
        }
        ++stats.nodesExpanded;
        node->apply();
        step += 1;
        noteRuleGivers();
        for (int i = 0; i < unsatisfied.count(); ++i)
            unsatisfied.at(i)->query(candidates, this);

        const int n = candidates.count();
        stats.candidates += n;
        for (int i = 0; i < n; ++i) {
            auto* child = SolveNode::make(this, node);
            child->addRule(candidates.at(i));
            child->apply();
            // Every branch propagates to its end, even one whose rank
            // already rules it out unless it solves: undoing a branch puts
            // the unmet list back as a set but not in its order, which the
            // later branches and queries follow, so a branch cut short
            // would change the choices after it.
            propagate(unsatisfied, child);

            bool kept = false;
            if (unsatisfied.count() == 0) {
                const double d = distance();
                if (!best || lenLess(d, bestMove)) {
                    if (best)
                        best->prune();
                    best = child;
                    bestMove = d;
                    depthLimit = step + stallLimit;
                    kept = true;
                }
            } else if (step < depthLimit) {
                child->stall = child->minError < node->minError ? 0 : node->stall + 1;
                if (child->stall < stallLimit) {
                    int same = 0;
                    int worstAt = -1;
                    for (int q = int(queue.size()) - 1; q >= 0 && queue[size_t(q)]->step == child->step; --q) {
                        ++same;
                        if (worstAt < 0 || queue[size_t(q)]->compareTo(queue[size_t(worstAt)]) < 0)
                            worstAt = q;
                    }
                    if (same < beam) {
                        queue.push_back(child);
                        kept = true;
                    } else if (child->compareTo(queue[size_t(worstAt)]) > 0) {
                        SolveNode* worst = queue[size_t(worstAt)];
                        queue.erase(queue.begin() + worstAt);
                        worst->prune();
                        queue.push_back(child);
                        kept = true;
                    }
                }
            }
            if (kept)
                child->keepPropagated(m_undo);
            if (!(i == n - 1 && kept)) {
                node->apply();
                step += 1;
                if (!kept)
                    child->drop();
            }
        }
        candidates.clear();
        if (node->children.count() == 0)
            node->prune();
        // No later solution can move less than nothing, so a best solution
        // without movement ends the search with the same result.
        if (best && !lenNonZero(bestMove) && bestMove >= 0) {
            while (!queue.empty()) {
                queue.front()->prune();
                queue.pop_front();
            }
        }
    }

    if (best) {
        best->apply();
    } else if (m_root) {
        // Every branch should have been pruned already; make sure nothing of
        // the search stays applied.
        m_root->unapply();
    }
    if (m_root)
        m_root->drop();
    m_root = nullptr;
    endSearchIndex();
    m_listCurrent = false;
    m_giversKnown = false;
}

bool Solver::solve(SolveType type, int timeLimit, SnapShot* snap)
{
    if (type == SolveNone)
        return true;
    // Whatever ran before (an image call, say) must not slow the search.
    QelCpu::settleVectorState();
    stats = Stats();
    simplifyCons();
    solveInit(snap);
    if (type == SolveQuick)
        treeSolve(2, 50, 5, timeLimit);
    else
        treeSolve(8, 250, 12, timeLimit);
    unsimplifyCons();
    return unsatisfied.count() == 0;
}

// ---- strategies kept for experiments ----

Constraint* Solver::solveIterative()
{
    step += 1;
    DynList<ConsRule> rules;
    for (int i = 0; i < unsatisfied.count(); ++i)
        unsatisfied.at(i)->query(rules, this);
    ConsRule* best = nullptr;
    for (int i = 0; i < rules.count(); ++i)
        if (!best || rules.at(i)->compareTo(best) > 0)
            best = rules.at(i);
    Constraint* c = nullptr;
    if (best) {
        best->apply(this);
        c = best->constraint;
    }
    for (int i = 0; i < rules.count(); ++i)
        rules.at(i)->free();
    rules.clear();
    return c;
}

int Solver::fastSolve(int stepLimit, int stallLimit, int timeLimit)
{
    QElapsedTimer timer;
    if (timeLimit > 0)
        timer.start();
    double bestError = -1;
    int stall = 0;
    while (unsatisfied.count() > 0 && step < stepLimit) {
        if (timeLimit > 0 && timer.elapsed() > timeLimit)
            break;
        const double e = error();
        if (bestError < 0 || lenLess(e, bestError)) {
            stall = 0;
            bestError = e;
        } else if (++stall >= stallLimit) {
            return stallLimit;
        }
        if (!solveIterative())
            break;
        propagate(unsatisfied, nullptr);
    }
    return stall;
}

Constraint* Solver::solveSingle()
{
    if (unsatisfied.count() == 0)
        return nullptr;
    for (int i = 0; i < unsatisfied.count(); ++i) {
        Constraint* c = unsatisfied.at(i);
        if (ConsRule* r = c->simpleSolve(this)) {
            r->apply(this);
            r->free();
            return c;
        }
    }
    return solveIterative();
}

void Solver::dumpVars() const
{
    for (int i = 0; i < vars.count(); ++i) {
        const ConsVar* v = vars.at(i);
        std::fprintf(dfp, "%p ", static_cast<const void*>(v));
        if (v->type == ConsVar::Point) {
            auto* p = static_cast<const ConsPoint*>(v);
            std::fprintf(dfp, "%2d,%-2d %.2f %.2f\n", p->levelX, p->levelY, double(p->x), double(p->y));
        } else {
            auto* cv = static_cast<const ConsValue*>(v);
            std::fprintf(dfp, "%2d    %.2f\n", cv->level, double(cv->value));
        }
    }
}
