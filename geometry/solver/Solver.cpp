#include "geometry/solver/Solver.h"
#include "foundation/runtime/Util.h"
#include "foundation/runtime/VectorState.h"
#include <QElapsedTimer>
#include <atomic>
#include <deque>

namespace {

// A runaway propagation (rules that keep proposing the same edit) is cut
// off rather than left to spin.
constexpr int kPropagationRulesPerConstraint = 64;

// Keeps the bits of positions up to w * 64 + 63.
__attribute__((noinline)) void growBits(std::vector<uint64_t>& bits, size_t w)
{
    bits.resize(w + 1, 0);
}

inline void setBit(std::vector<uint64_t>& bits, int i)
{
    const size_t w = size_t(i) >> 6;
    if (__builtin_expect(w >= bits.size(), 0))
        growBits(bits, w);
    bits[w] |= uint64_t(1) << (i & 63);
}

inline void clearBit(std::vector<uint64_t>& bits, int i)
{
    const size_t w = size_t(i) >> 6;
    if (w < bits.size())
        bits[w] &= ~(uint64_t(1) << (i & 63));
}

inline bool testBit(const std::vector<uint64_t>& bits, int i)
{
    const size_t w = size_t(i) >> 6;
    return w < bits.size() && (bits[w] >> (i & 63)) & 1;
}

// Bit `from` goes to position `to` (at or below it) and `from` is cleared.
inline void moveBit(std::vector<uint64_t>& bits, int from, int to)
{
    const size_t wf = size_t(from) >> 6;
    const uint64_t mf = uint64_t(1) << (from & 63);
    const bool on = wf < bits.size() && (bits[wf] & mf);
    if (on)
        bits[wf] &= ~mf;
    if (to == from)
        return;
    if (on)
        setBit(bits, to);
    else
        clearBit(bits, to);
}

// The lowest set bit at or after `from`, or -1.
inline int nextBit(const std::vector<uint64_t>& bits, int from)
{
    size_t w = size_t(from) >> 6;
    if (w >= bits.size())
        return -1;
    uint64_t word = bits[w] & (~uint64_t(0) << (from & 63));
    for (;;) {
        if (word)
            return int(w * 64 + size_t(__builtin_ctzll(word)));
        if (++w >= bits.size())
            return -1;
        word = bits[w];
    }
}

// Sets the bits 0 .. n-1 and clears the rest.
void setFirst(std::vector<uint64_t>& bits, int n)
{
    bits.assign(size_t(n + 63) / 64 + 1, 0);
    for (int w = 0; w < n / 64; ++w)
        bits[size_t(w)] = ~uint64_t(0);
    if (n % 64)
        bits[size_t(n / 64)] = (uint64_t(1) << (n % 64)) - 1;
}

// A coincidence (a fixed length of 0) also looks at the axis distances of
// its points when it propagates.
bool isCoincidence(const Constraint* c)
{
    if (c->kind != Constraint::Distance || static_cast<const DistanceCons*>(c)->axis != Constraint::Both)
        return false;
    const ConsValue* v = c->val(2);
    return v->readOnly && lenEqual(v->value, 0);
}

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
    if (!std::isfinite(double(x))) {
        std::fprintf(dfp, "ConsRule::set: non-finite x=%.3f: %s\n", double(x), name);
        return;
    }
    if (!std::isfinite(double(y))) {
        std::fprintf(dfp, "ConsRule::set: non-finite y=%.3f: %s\n", double(y), name);
        return;
    }
    Edit* e = nullptr;
    for (int i = 0; i < edits.count() && !e; ++i)
        if (edits.at(i)->var == p)
            e = edits.at(i);
    if (!e) {
        e = edits.add();
        e->var = p;
        e->axis = int8_t(axis);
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

void ConsRule::end()
{
    const double t = tiny;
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
    for (int i = 0; i < edits.count(); ++i)
        delete edits.at(i);
    edits.clear();
}

void SnapShot::record(Solver* solver)
{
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

// ---- simplifications ----

void Solver::simplifyCons()
{
    removeMidpoints();
    buildComposites();
}

void Solver::unsimplifyCons()
{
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
        const int at = unmetAt(c);
        if (at >= 0)
            dropUnmet(at);
    }
}

void Solver::restoreMidpoints()
{
    const bool solved = unsatisfied.count() == 0;
    while (parked.count() > 0) {
        Constraint* c = parked.take(parked.count() - 1);
        c->active = true;
        if (solved) {
            ConsPoint* b = c->point(1);
            ConsPoint* cc = c->point(2);
            set(c->point(0), (double(b->x) + double(cc->x)) / 2, (double(b->y) + double(cc->y)) / 2);
        } else {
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
                if (d->axis != Constraint::Both || !len->readOnly || len->constraints.count() > 1) {
                    ok = false;
                    break;
                }
                if (++fixed > 2) {
                    ok = false;
                    break;
                }
                if (d->vars[0] == a || d->vars[1] == a)
                    distAB = d;
                else if (d->vars[0] == cp || d->vars[1] == cp)
                    distBC = d;
                break;
            }
            case Constraint::Angle:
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
        const int at = unmetAt(c);
        if (at >= 0)
            dropUnmet(at);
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
        dropUnmet(unmetAt(comp));
        for (int i = 0; i < comp->subAngles.count(); ++i)
            dropUnmet(unmetAt(comp->subAngles.at(i)));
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
