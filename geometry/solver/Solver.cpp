// The solver's state: its variables and constraints, the list of the unmet
// ones (kept current through every edit while the search runs), and the
// edits of rules and search nodes, applied and undone exactly. The
// propagation and the search are in SolverSearch.cpp, the rules' own
// bookkeeping in SolverRules.cpp and the simplifications in
// SolverSimplify.cpp.
#include "geometry/solver/Solver.h"
#include "geometry/solver/SolverBits.h"
#include "foundation/runtime/Util.h"
#include <atomic>

using namespace solverbits;

// ---- applying and undoing edits ----

__attribute__((always_inline)) inline void Solver::applyEdit(ConsRuleEdit* e)
{
    // What unapply needs goes into the edit, or during the search onto the
    // stack of them, with the edit itself for keepPropagated.
    ConsRuleEdit* old = e;
    if (m_search) {
        old = pushUndo();
        old->axis = e->axis;
        old->x = e->x;
        old->y = e->y;
    }
    old->var = e->var;
    old->unmetKept = e->var->constraints.count() <= ConsRuleEdit::kKeptBits;
    // The set below notes which constraints were unmet before it and
    // which it moved.
    old->unmetBefore = 0;
    old->unmetChanged = 0;
    old->searchBegin = -1;
    old->isPoint = e->var->type == ConsVar::Point;
    m_recordEdit = old->unmetKept ? old : nullptr;
    if (old->isPoint) {
        auto* p = static_cast<ConsPoint*>(e->var);
        old->oldX = p->x;
        old->oldY = p->y;
        old->oldLevelX = p->levelX;
        old->oldLevelY = p->levelY;
        if (e->axis == ConsRule::X)
            setx(p, e->x);
        else if (e->axis == ConsRule::Y)
            sety(p, e->y);
        else
            set(p, e->x, e->y);
    } else {
        auto* v = static_cast<ConsValue*>(e->var);
        old->oldX = v->value;
        old->oldLevelX = v->level;
        set(v, e->x);
    }
}

void ConsRule::apply(Solver* solver)
{
    for (int i = 0; i < edits.count(); ++i)
        solver->applyEdit(edits.at(i));
}

void ConsRule::unapply(Solver* solver)
{
    for (int i = edits.count() - 1; i >= 0; --i) {
        // The search undoes its rules in the reverse order of applying
        // them, so the last edit on its stack is this one.
        if (solver->m_search)
            solver->undoLastEdit();
        else
            solver->undoEdit(edits.at(i));
    }
}

__attribute__((always_inline)) inline void Solver::undoLastEdit()
{
    undoEdit(&m_undo.back());
    m_undo.pop_back();
}

__attribute__((always_inline)) inline void Solver::undoEdit(const ConsRuleEdit* e)
{
    if (e->isPoint) {
        auto* p = static_cast<ConsPoint*>(e->var);
        p->x = e->oldX;
        p->y = e->oldY;
        p->levelX = e->oldLevelX;
        p->levelY = e->oldLevelY;
    } else {
        auto* v = static_cast<ConsValue*>(e->var);
        v->value = e->oldX;
        v->level = e->oldLevelX;
    }
    // Every later change has been undone already, so each constraint
    // of the variable is met or unmet exactly as before the edit, and
    // only those the edit moved are listed otherwise.
    if (e->unmetKept)
        restoreVar(e);
    else
        updateCons(e->var->constraints);
}

// ---- search tree ----

namespace {

// Dropped nodes; never freed while the program runs.
std::vector<SolveNode*>& nodePool()
{
    static auto* pool = new std::vector<SolveNode*>;
    return *pool;
}

} // namespace

SolveNode::SolveNode(Solver* s, SolveNode* p)
{
    rules.setUnordered(true);
    children.setUnordered(true);
    init(s, p);
}

SolveNode* SolveNode::make(Solver* s, SolveNode* p)
{
    std::vector<SolveNode*>& pool = nodePool();
    if (pool.empty())
        return new SolveNode(s, p);
    SolveNode* node = pool.back();
    pool.pop_back();
    node->init(s, p);
    return node;
}

void SolveNode::init(Solver* s, SolveNode* p)
{
    solver = s;
    parent = p;
    appliedChild = nullptr;
    editCount = 0;
    propagatedCount = 0;
    ownEditsOnly = true;
    errorSum = 0;
    moveSum = 0;
    stall = 0;
    if (parent) {
        step = parent->step + 1;
        minError = parent->minError;
        parent->children.append(this);
    } else {
        step = s->step;
        minError = s->error();
    }
}

SolveNode::~SolveNode()
{
    release();
}

void SolveNode::drop()
{
    release();
    nodePool().push_back(this);
}

void SolveNode::release()
{
    while (children.count() > 0)
        children.at(children.count() - 1)->drop();
    if (parent) {
        parent->children.remove(parent->children.lookup(this));
        if (parent->appliedChild == this)
            parent->appliedChild = nullptr;
        parent = nullptr;
    } else if (solver->m_root == this) {
        solver->m_root = nullptr;
    }
    // Most nodes' rules go back to the pool without a look at them.
    for (int i = 0; i < rules.count(); ++i) {
        if (ownEditsOnly)
            rules.at(i)->freeOwnOnly();
        else
            rules.at(i)->free();
    }
    rules.clear();
    // Only kept nodes hold edits, and few are kept: their room is given
    // back rather than held in the pool.
    std::vector<ConsRuleEdit>().swap(propagated);
}

void SolveNode::keepPropagated(const std::vector<ConsRuleEdit>& undo)
{
    propagated.assign(undo.end() - propagatedCount, undo.end());
}

void SolveNode::apply()
{
    if (appliedChild)
        appliedChild->unapply();
    if (parent && parent->appliedChild == this) {
        solver->step = step;
        return;
    }
    // The rules go in at the step the parent's apply leaves behind (the
    // parent's step), and only then does the solver move on to this node's
    // step: the levels its edits carry rank them below anything fixed at
    // this node's own step or later.
    if (parent)
        parent->apply();
    for (int i = 0; i < rules.count(); ++i)
        rules.at(i)->apply(solver);
    for (ConsRuleEdit& e : propagated)
        solver->applyEdit(&e);
    if (parent)
        parent->appliedChild = this;
    solver->step = step;
}

void SolveNode::unapply()
{
    if (appliedChild)
        appliedChild->unapply();
    if (solver->m_search) {
        // The rules' edits are the last ones on the solver's stack: undone
        // from there, in the same order, without a look at the rules.
        for (int i = 0; i < editCount; ++i)
            solver->undoLastEdit();
    } else {
        for (int i = rules.count() - 1; i >= 0; --i)
            rules.at(i)->unapply(solver);
    }
    if (parent) {
        solver->step = parent->step;
        if (parent->appliedChild == this)
            parent->appliedChild = nullptr;
    } else {
        solver->step = 1;
    }
}

void SolveNode::prune()
{
    SolveNode* node = this;
    while (node) {
        SolveNode* up = node->parent;
        if (up && up->appliedChild == node)
            node->unapply();
        node->drop();
        node = (up && up->children.count() == 0) ? up : nullptr;
    }
}

int SolveNode::compareTo(const SolveNode* o) const
{
    if (errorSum < o->errorSum)
        return 1;
    if (errorSum > o->errorSum)
        return -1;
    if (moveSum < o->moveSum)
        return 1;
    if (moveSum > o->moveSum)
        return -1;
    return 0;
}

// ---- solver ----

namespace {

uint64_t nextSolverSerial()
{
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

} // namespace

Solver::Solver(ConsVar* var) : m_serial(nextSolverSerial())
{
    setupLists();
    if (var)
        var->getDependencies(&vars, &cons);
    m_coincidences = -1;
}

Solver::~Solver()
{
    if (m_root)
        m_root->drop();
    for (int i = 0; i < composites.count(); ++i)
        delete composites.at(i);
    composites.clear();
}

void Solver::setupLists()
{
    vars.setUnordered(true);
    cons.setUnordered(true);
    unsatisfied.setUnordered(true);
    parked.setUnordered(true);
    composites.setUnordered(true);
}

void Solver::addVar(ConsVar* var)
{
    if (var)
        var->getDependencies(&vars, &cons);
}

bool Solver::reset()
{
    for (int i = 0; i < vars.count(); ++i)
        vars.at(i)->resetForSolve();
    step = 0;
    updateCons(cons);
    return true;
}

void Solver::set(ConsPoint* p, Dim x, Dim y)
{
    placeX(p, x);
    placeY(p, y);
    if (m_listCurrent)
        updateVarInSearch(p, Constraint::Both);
    else
        updateAll(p->constraints);
}

void Solver::setx(ConsPoint* p, Dim x)
{
    placeX(p, x);
    if (m_listCurrent)
        updateVarInSearch(p, Constraint::X);
    else
        updateAll(p->constraints);
}

void Solver::sety(ConsPoint* p, Dim y)
{
    placeY(p, y);
    if (m_listCurrent)
        updateVarInSearch(p, Constraint::Y);
    else
        updateAll(p->constraints);
}

void Solver::set(ConsValue* v, Dim value)
{
    if (step >= v->level) {
        v->value = value;
        v->level = step;
    }
    if (m_listCurrent)
        updateVarInSearch(v, Constraint::Both);
    else
        updateAll(v->constraints);
}

int Solver::unmetLookup(Constraint* c)
{
    // First seen by this solver, or last placed by another one: look it up
    // once and take the slot over.
    c->unmetOwner = m_serial;
    c->unmetSlot = unsatisfied.lookup(c);
    return c->unmetSlot;
}

__attribute__((always_inline)) inline void Solver::addUnmet(Constraint* c)
{
    if (m_search) {
        addUnmetAt(c, searchIndexOf(c));
        return;
    }
    c->unmetOwner = m_serial;
    c->unmetSlot = unsatisfied.append(c) - 1;
    // Newly unmet: its rule has not been asked for yet.
    if (m_trackUnmet)
        setBit(m_maybe, c->unmetSlot);
}

__attribute__((always_inline)) inline void Solver::addUnmetAt(Constraint* c, int index)
{
    const int at = unsatisfied.append(c) - 1;
    m_searchSlot[size_t(index)] = at;
    m_unmetNumbers.push_back(index);
    if (m_trackUnmet)
        setBit(m_maybe, at);
}

__attribute__((always_inline)) inline void Solver::dropUnmet(int at)
{
    Constraint* c = unsatisfied.take(at);
    if (!c)
        return;
    if (m_search) {
        // The same move of the last member into the gap, in the numbers.
        m_searchSlot[size_t(m_unmetNumbers[size_t(at)])] = -1;
        const int last = unsatisfied.count();
        if (at < last) {
            const int moved = m_unmetNumbers[size_t(last)];
            m_unmetNumbers[size_t(at)] = moved;
            m_searchSlot[size_t(moved)] = at;
        }
        m_unmetNumbers.pop_back();
        if (m_trackUnmet)
            moveBit(m_maybe, last, at);
        return;
    }
    c->unmetSlot = -1;
    // The unordered list fills the gap with its last member, and its bit
    // goes along.
    const int last = unsatisfied.count();
    if (at < last) {
        Constraint* moved = unsatisfied.at(at);
        moved->unmetOwner = m_serial;
        moved->unmetSlot = at;
    }
    if (m_trackUnmet)
        moveBit(m_maybe, last, at);
}

void Solver::updateAll(const DynList<Constraint>& list)
{
    ConsRuleEdit* record = m_recordEdit;
    m_recordEdit = nullptr;
    for (int i = 0; i < list.count(); ++i) {
        Constraint* c = list.at(i);
        const int at = unmetAt(c);
        // A record is kept for short lists only, whose bits all fit.
        const uint32_t bit = i < ConsRuleEdit::kKeptBits ? uint32_t(1) << i : 0;
        if (record && at >= 0)
            record->unmetBefore |= bit;
        if (!c->active || c->met()) {
            if (at >= 0) {
                dropUnmet(at);
                if (record)
                    record->unmetChanged |= bit;
            }
        } else if (at < 0) {
            addUnmet(c);
            if (record)
                record->unmetChanged |= bit;
        } else if (m_trackUnmet) {
            // Still unmet, but its variables changed: its simple rule may
            // now apply.
            setBit(m_maybe, at);
        }
        if (m_fixedList)
            markOne(c);
    }
}

uint8_t Solver::searchFlags(const Constraint* c)
{
    uint8_t flags = c->active ? SearchActive : 0;
    if (c->kind == Constraint::Distance) {
        const Constraint::Axis axis = static_cast<const DistanceCons*>(c)->axis;
        flags |= axis == Constraint::X ? SearchAxisX : axis == Constraint::Y ? SearchAxisY : 0;
    }
    return flags;
}

int Solver::addSearchIndex(Constraint* c, int slot)
{
    const int index = int(m_searchCons.size());
    c->searchOwner = m_search;
    c->searchIndex = index;
    m_searchCons.push_back(c);
    m_searchSlot.push_back(slot);
    return index;
}

int Solver::addSearchVar(ConsVar* v)
{
    // A variable's constraints do not change while the search runs, nor
    // does whether they are active.
    const int begin = int(m_searchVarCons.size());
    const DynList<Constraint>& list = v->constraints;
    for (int i = 0; i < list.count(); ++i) {
        Constraint* c = list.at(i);
        const int index = searchIndexOf(c);
        m_searchVarCons.push_back({index, searchFlags(c)});
    }
    v->searchOwner = m_search;
    v->searchIndex = begin;
    return begin;
}

void Solver::beginSearchIndex()
{
    m_search = nextSolverSerial();
    m_searchCons.clear();
    m_searchSlot.clear();
    m_searchVarCons.clear();
    m_undo.clear();
    m_unmetNumbers.resize(size_t(unsatisfied.count()));
    // Every member of the unmet list is numbered now; a constraint numbered
    // later is not in it.
    for (int i = 0; i < unsatisfied.count(); ++i)
        m_unmetNumbers[size_t(i)] = addSearchIndex(unsatisfied.at(i), i);
}

void Solver::endSearchIndex()
{
    for (size_t i = 0; i < m_searchCons.size(); ++i) {
        m_searchCons[i]->unmetOwner = m_serial;
        m_searchCons[i]->unmetSlot = m_searchSlot[i];
    }
    m_search = 0;
}

template <typename Entry>
void Solver::updateSearched(const DynList<Constraint>& list, Constraint::Axis moved, Entry entry)
{
    // What updateAll does while the unmet list is current: an inactive
    // constraint is never in it (activity does not change during the
    // search), and a distance along the other axis than the one that moved
    // keeps its state and its rule. Axis distances are measured here.
    ConsRuleEdit* record = m_recordEdit;
    m_recordEdit = nullptr;
    // The distances whose axis stayed as it was, or none.
    const uint8_t still = moved == Constraint::X ? SearchAxisY : moved == Constraint::Y ? SearchAxisX : 0;
    // An entry is passed over when it is inactive or a distance along `still`.
    const uint8_t passOver = SearchActive | still;
    uint64_t before = 0;
    uint64_t changed = 0;
    const int n = list.count();
    // Bit i for the i-th constraint, none from the 64th on.
    uint64_t bit = 1;
    for (int i = 0; i < n; ++i, bit <<= 1) {
        const SearchCons e = entry(i);
        if ((e.flags ^ SearchActive) & passOver)
            continue;
        Constraint* c = m_searchCons[size_t(e.index)];
        // An axis distance's axis is taken from its entry, known before the
        // constraint is read.
        const bool met = (e.flags & (SearchAxisX | SearchAxisY))
                             ? static_cast<const DistanceCons*>(c)->axisMet(e.flags & SearchAxisX)
                             : c->met();
        const int at = m_searchSlot[size_t(e.index)];
        if (at >= 0)
            before |= bit;
        if (met) {
            if (at >= 0) {
                dropUnmet(at);
                changed |= bit;
            }
        } else if (at < 0) {
            addUnmetAt(c, e.index);
            changed |= bit;
        } else if (m_trackUnmet) {
            // Still unmet, but its variables changed: its simple rule may
            // now apply.
            setBit(m_maybe, at);
        }
    }
    if (record) {
        // A record is kept for short lists only, whose bits all fit.
        record->unmetBefore = uint32_t(before);
        record->unmetChanged = uint32_t(changed);
    }
}

void Solver::updateInSearch(const DynList<Constraint>& list, Constraint::Axis moved)
{
    updateSearched(list, moved, [&](int i) {
        Constraint* c = list.at(i);
        return SearchCons{searchIndexOf(c), searchFlags(c)};
    });
}

void Solver::updateVarInSearch(ConsVar* v, Constraint::Axis moved)
{
    // Numbered first: numbering may move the array.
    const int begin = searchVarOf(v);
    const SearchCons* entries = m_searchVarCons.data() + begin;
    if (m_recordEdit)
        m_recordEdit->searchBegin = begin;
    updateSearched(v->constraints, moved, [entries](int i) { return entries[i]; });
}

// Once for every edit undone: inline in its one caller.
__attribute__((always_inline)) inline void Solver::restoreVar(const ConsRuleEdit* e)
{
    uint64_t changed = e->unmetChanged;
    const uint64_t unmet = e->unmetBefore;
    if (!m_search) {
        restoreCons(e->var->constraints, unmet, changed);
        return;
    }
    // Where the search found the variable's entries when it measured them,
    // noted in the edit, whose bits then name none past the list's end;
    // the variable itself is not read.
    int begin = e->searchBegin;
    if (begin < 0) {
        const int n = std::min(e->var->constraints.count(), ConsRuleEdit::kKeptBits);
        if (n < ConsRuleEdit::kKeptBits)
            changed &= (uint64_t(1) << n) - 1;
        begin = searchVarOf(e->var);
    }
    const SearchCons* entries = m_searchVarCons.data() + begin;
    // In list order, as measuring them again would go.
    for (; changed; changed &= changed - 1) {
        const int i = __builtin_ctzll(changed);
        const int index = entries[i].index;
        const int at = m_searchSlot[size_t(index)];
        if (!((unmet >> i) & 1)) {
            if (at >= 0)
                dropUnmet(at);
        } else if (at < 0) {
            addUnmetAt(m_searchCons[size_t(index)], index);
        }
    }
}

void Solver::restoreCons(const DynList<Constraint>& list, uint64_t unmet, uint64_t changed)
{
    const int n = std::min(list.count(), 64);
    if (n < 64)
        changed &= (uint64_t(1) << n) - 1;
    // In list order, as measuring them again would go.
    for (; changed; changed &= changed - 1) {
        const int i = __builtin_ctzll(changed);
        Constraint* c = list.at(i);
        const int at = unmetAt(c);
        if (!((unmet >> i) & 1)) {
            if (at >= 0)
                dropUnmet(at);
        } else if (at < 0) {
            addUnmet(c);
        }
    }
}

Dim Solver::error() const
{
    double sum = 0;
    for (int i = 0; i < unsatisfied.count(); ++i)
        sum += std::fabs(double(unsatisfied.at(i)->error()));
    return sum;
}

Dim Solver::distance() const
{
    double sum = 0;
    for (int i = 0; i < vars.count(); ++i) {
        const ConsVar* v = vars.at(i);
        if (!v->sticky)
            continue;
        if (v->type == ConsVar::Point) {
            auto* p = static_cast<const ConsPoint*>(v);
            const double dx = double(p->targetX) - double(p->x);
            const double dy = double(p->targetY) - double(p->y);
            if (lenNonZero(dx) || lenNonZero(dy))
                sum += std::hypot(dx, dy);
        } else {
            auto* cv = static_cast<const ConsValue*>(v);
            sum += std::fabs(double(cv->target) - double(cv->value));
        }
    }
    return sum;
}

void Solver::markOne(Constraint* c)
{
    if (m_trackUnmet) {
        const int at = unmetAt(c);
        if (at >= 0)
            setBit(m_maybe, at);
    } else if (m_fixedList && c->propList == m_fixedList) {
        const int at = c->propSlot;
        if (at >= 0 && at < m_fixedList->count() && m_fixedList->at(at) == c)
            setBit(m_maybe, at);
    }
}

void Solver::leaveUnmet(Constraint* c)
{
    const int at = unmetAt(c);
    if (at >= 0)
        dropUnmet(at);
}

void Solver::finish(bool commit, Undo* undo)
{
    for (int i = 0; i < vars.count(); ++i) {
        ConsVar* v = vars.at(i);
        if (!commit) {
            v->restoreSaved();
            continue;
        }
        // Every change is recorded, also one within the length tolerance:
        // an undo must bring back the exact value.
        if (!v->changedSinceReset())
            continue;
        if (v->type == ConsVar::Point) {
            auto* p = static_cast<ConsPoint*>(v);
            if (undo)
                undo->add(new UndoEv2<Dim, Dim>(p, ConsVar::PointMoved, double(p->x) - double(p->savedX),
                                                double(p->y) - double(p->savedY)));
        } else {
            auto* cv = static_cast<ConsValue*>(v);
            if (undo)
                undo->add(new UndoEv1<Dim>(cv, ConsVar::ValueChanged, double(cv->value) - double(cv->saved)));
        }
        v->changed();
    }
}
