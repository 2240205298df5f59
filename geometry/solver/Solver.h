#pragma once
// The constraint solver. It first propagates by levels (every constraint that
// is determined by firmer variables computes its free one), then searches a
// small beam of candidate repairs proposed by the unmet constraints and keeps
// the solution that moves the sticky variables least. A failed solve puts
// every variable back exactly.
#include "geometry/solver/Constraint.h"
#include <cstdint>
#include <vector>

class Solver;

// One change of one variable inside a rule.
class ConsRuleEdit
{
public:
    static ConsRuleEdit* alloc();
    void free();

    // The fields fill one cache line: a rule's edits and the search's
    // stack of them are read for every rule.
    ConsVar* var = nullptr;
    int8_t axis = 0; // ConsRule::Axis, points only
    // Whether the bits below are kept (for variables of at most 32
    // constraints), and whether the variable is a point.
    bool unmetKept = false;
    bool isPoint = false;
    // Where the search's entries of the variable start (-1: not noted).
    // With isPoint, noted by `apply` so that undoing the edit need not read
    // the variable, which is long out of the cache by then.
    int32_t searchBegin = -1;
    Dim x, y; // the new point, or the new value in x
    Dim oldX, oldY;
    int32_t oldLevelX = 0;
    int32_t oldLevelY = 0;
    // Which of the variable's constraints were unmet before `apply` changed
    // it, and which of them `apply` moved into or out of the unmet list
    // (bit k for its k-th constraint), so that `unapply`, which puts the
    // variable back exactly, puts the unmet list back without measuring
    // them again.
    static constexpr int kKeptBits = 32;
    uint32_t unmetBefore = 0;
    uint32_t unmetChanged = 0;

    // Recycled edits; never freed while the program runs.
    static DynList<ConsRuleEdit>& freeEdits();
};
static_assert(sizeof(void*) != 8 || sizeof(ConsRuleEdit) == 64, "an edit fills one cache line");

// A rule's edits, in the order they were set. The first ones live in the
// list itself, inside the rule (most rules have one or two), so that reading
// them follows no pointer; further ones come from the pool.
class ConsRuleEdits
{
public:
    ConsRuleEdits() = default;
    ConsRuleEdits(const ConsRuleEdits&) = delete;
    ConsRuleEdits& operator=(const ConsRuleEdits&) = delete;
    ~ConsRuleEdits() { clear(); }

    int count() const { return m_count; }
    ConsRuleEdit* at(int i) { return i < kOwn ? &m_own[i] : m_more[size_t(i - kOwn)]; }
    const ConsRuleEdit* at(int i) const { return i < kOwn ? &m_own[i] : m_more[size_t(i - kOwn)]; }
    // A new edit at the end, its fields as the last user left them.
    ConsRuleEdit* add() { return m_count < kOwn ? &m_own[m_count++] : addMore(); }
    // Empties the list; the pooled edits go back to the pool.
    void clear()
    {
        if (!m_more.empty())
            clearMore();
        m_count = 0;
    }
    // Whether all the edits live in the list itself (clear() has nothing to
    // give back then, and forgetting them is all it does).
    bool ownOnly() const { return m_more.empty(); }
    void forget() { m_count = 0; }

private:
    ConsRuleEdit* addMore();
    void clearMore();
    static constexpr int kOwn = 2;
    // The count and the further edits sit together, ahead of the own
    // edits: undoing a rule reads the one and freeing it the other.
    int m_count = 0;
    std::vector<ConsRuleEdit*> m_more;
    ConsRuleEdit m_own[kOwn];
};

// A candidate edit proposed by one constraint.
class ConsRule
{
public:
    enum Axis : int32_t { Both = 0, X = 1, Y = 2 };
    typedef ConsRuleEdit Edit;

    // A rule is made and freed for every step of the search, so the common
    // paths of these are inline.
    static ConsRule* alloc(Constraint* c, const char* name)
    {
        DynList<ConsRule>& pool = *s_pool;
        ConsRule* r = pool.count() > 0 ? pool.take(pool.count() - 1) : new ConsRule;
        // A rule may come back from a search node without its edits
        // forgotten (see SolveNode): forgotten here, in a line written anyway.
        r->edits.forget();
        r->constraint = c;
        r->name = name;
        r->fixedCount = r->brokenCount = 0;
        r->errorChange = 0;
        r->moveChange = 0;
        r->ended = false;
        return r;
    }
    void free()
    {
        edits.clear();
        s_pool->append(this);
    }
    // free() for a rule whose edits all live in the rule: the rule itself is
    // not touched, as alloc forgets the edits.
    void freeOwnOnly() { s_pool->append(this); }

    void set(ConsPoint* p, Axis axis, Dim x, Dim y)
    {
        // The first edit of a rule with finite coordinates, as setSlow makes it.
        if (edits.count() > 0 || !std::isfinite(double(x)) || !std::isfinite(double(y))) {
            setSlow(p, axis, x, y);
            return;
        }
        Edit* e = edits.add();
        e->var = p;
        e->axis = int8_t(axis);
        e->x = axis != Y ? x : p->x;
        e->y = axis != X ? y : p->y;
    }
    void set(ConsPoint* p, Dim x, Dim y) { set(p, Both, x, y); }
    void setx(ConsPoint* p, Dim x) { set(p, X, x, p->y); }
    void sety(ConsPoint* p, Dim y) { set(p, Y, p->x, y); }
    void set(ConsValue* v, Dim value);

    void apply(Solver* solver);
    void unapply(Solver* solver);
    // Evaluates the rule once: counts, error change and movement change.
    void end();
    void addTo(DynList<ConsRule>& list);
    int compareTo(const ConsRule* o) const;
    bool hasEdits() const { return edits.count() > 0; }

    Constraint* constraint = nullptr;
    const char* name = "";
    int16_t fixedCount = 0;
    int16_t brokenCount = 0;
    Dim errorChange;
    Dim moveChange;
    bool ended = false;
    ConsRuleEdits edits; // freeing the rule recycles them

    static DynList<ConsRule>& freeRules();

private:
    void setSlow(ConsPoint* p, Axis axis, Dim x, Dim y);
    // freeRules(), reached without a call.
    static DynList<ConsRule>* const s_pool;
};

// Remembered positions of the last drag step.
class SnapShot
{
public:
    struct Edit
    {
        ConsVar* var = nullptr;
        Dim x, y;
    };

    SnapShot();
    ~SnapShot();
    SnapShot(const SnapShot&) = delete;
    SnapShot& operator=(const SnapShot&) = delete;

    void clear() { used = 0; }
    void record(Solver* solver);

    DynList<Edit> edits;
    int32_t used = 0;
};

class SolveNode
{
public:
    SolveNode(Solver* solver, SolveNode* parent);
    ~SolveNode();
    SolveNode(const SolveNode&) = delete;
    SolveNode& operator=(const SolveNode&) = delete;

    // A node is made and dropped for every candidate of the search: drop()
    // does what deleting it would and keeps it, with the room its lists
    // grew, for the next make().
    static SolveNode* make(Solver* solver, SolveNode* parent);
    void drop();

    void addRule(ConsRule* rule)
    {
        rules.append(rule);
        ownEditsOnly = ownEditsOnly && rule->edits.ownOnly();
        addSums(rule);
    }
    // What addRule notes of a rule that propagation applied, without
    // keeping the rule: its edits are noted in the solver's undo stack, and
    // taken from there (keepPropagated) only when the node is kept.
    void addPropagated(const ConsRule* rule)
    {
        propagatedCount += rule->edits.count();
        addSums(rule);
    }
    // Takes the propagated edits, the last ones applied, from the undo
    // stack, so that apply() can apply them again later.
    void keepPropagated(const std::vector<ConsRuleEdit>& undo);
    void apply();
    void unapply();
    void prune();
    int compareTo(const SolveNode* o) const;

    Solver* solver;
    SolveNode* parent;
    SolveNode* appliedChild = nullptr;
    DynList<ConsRule> rules; // owned
    // The edits of the propagated rules, applied after the rules (each
    // with its variable, axis and new value).
    std::vector<ConsRuleEdit> propagated;
    int32_t propagatedCount = 0;
    int32_t editCount = 0;   // of all the rules and propagated edits
    bool ownEditsOnly = true; // no rule has pooled edits
    int32_t step;
    Dim errorSum;
    Dim moveSum;
    Dim minError;
    DynList<SolveNode> children;
    int32_t stall = 0;

private:
    // A rule's edits, error and movement added to the node's.
    void addSums(const ConsRule* rule)
    {
        editCount += rule->edits.count();
        errorSum = double(errorSum) + double(rule->errorChange);
        if (errorSum < minError)
            minError = errorSum;
        moveSum = double(moveSum) + double(rule->moveChange);
    }
    void init(Solver* solver, SolveNode* parent);
    // Everything the destructor does: the children go, the node leaves its
    // parent, the rules go back to their pool.
    void release();
};

class Solver
{
public:
    explicit Solver(ConsVar* var = nullptr);
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    void addVar(ConsVar* var);
    bool reset();
    void set(ConsPoint* p, Dim x, Dim y);
    void setx(ConsPoint* p, Dim x);
    void sety(ConsPoint* p, Dim y);
    void set(ConsValue* v, Dim value);
    void updateCons(const DynList<Constraint>& list) { updateMoved(list, Constraint::Both); }
    // What updateCons does when it is already known which of the listed
    // constraints are unmet (bit k for the k-th) and which of them may
    // differ from the list now; the others are left as they are.
    void restoreCons(const DynList<Constraint>& list, uint64_t unmet, uint64_t changed = ~uint64_t(0));
    Dim error() const;
    Dim distance() const;
    void findConstants();
    bool solve(SolveType type, int timeLimit = 0, SnapShot* snap = nullptr);
    void finish(bool commit, Undo* undo);

    // Alternative strategies, not used by the editors.
    Constraint* solveIterative();
    int fastSolve(int stepLimit, int stallLimit, int timeLimit);
    Constraint* solveSingle();
    void dumpVars() const;

    int32_t step = 0;
    DynList<ConsVar> vars;
    DynList<Constraint> cons;
    DynList<Constraint> unsatisfied;
    DynList<Constraint> parked;
    DynList<CompositeCons> composites;

    // What the last solve did, for tests and measurements.
    struct Stats
    {
        int nodesExpanded = 0;
        int candidates = 0;
        int compositesBuilt = 0;
        int midpointsParked = 0;
        int propagated = 0; // simple rules applied
        int asked = 0;      // simple rules asked for
    } stats;

private:
    friend class SolveNode;
    void setupLists();
    // One edit of a rule: what the edit replaces goes onto the undo stack
    // (during the search, with the edit itself) or into the edit.
    void applyEdit(ConsRuleEdit* e);
    // Where a constraint sits in `unsatisfied`, or -1; adding and dropping
    // keep every member's slot current. The list itself changes exactly as
    // a plain unordered list would.
    int unmetAt(Constraint* c)
    {
        if (m_search)
            return m_searchSlot[size_t(searchIndexOf(c))];
        return c->unmetOwner == m_serial ? c->unmetSlot : unmetLookup(c);
    }
    int unmetLookup(Constraint* c);
    void addUnmet(Constraint* c);
    void dropUnmet(int at);
    // Takes the constraint out of the unmet list when it is there.
    void leaveUnmet(Constraint* c);

    // During the search the unmet bookkeeping lives in arrays of the
    // solver's own rather than in the constraints: each constraint the
    // search meets gets a number, and each variable the list of its
    // constraints' numbers and kinds. Putting a variable's constraints back
    // in or out of the unmet list then reads no constraint at all, and
    // measuring them reads only those that can have changed.
    struct SearchCons
    {
        int32_t index;
        uint8_t flags; // SearchFlag
    };
    enum SearchFlag : uint8_t { SearchActive = 1, SearchAxisX = 2, SearchAxisY = 4 };
    static uint8_t searchFlags(const Constraint* c);
    void beginSearchIndex();
    void endSearchIndex();
    int searchIndexOf(Constraint* c)
    {
        return c->searchOwner == m_search ? c->searchIndex : addSearchIndex(c, -1);
    }
    int addSearchIndex(Constraint* c, int slot);
    // Where the variable's constraints start in m_searchVarCons.
    int searchVarOf(ConsVar* v) { return v->searchOwner == m_search ? v->searchIndex : addSearchVar(v); }
    int addSearchVar(ConsVar* v);
    void addUnmetAt(Constraint* c, int index);
    // restoreCons of a variable's constraints.
    void restoreVar(const ConsRuleEdit* e);
    // Puts back the variable and the unmet list as they were before the
    // edit; the one off the top of the undo stack.
    void undoEdit(const ConsRuleEdit* e);
    void undoLastEdit();
    // updateInSearch of a variable's constraints.
    void updateVarInSearch(ConsVar* v, Constraint::Axis moved);
    template <typename Entry>
    void updateSearched(const DynList<Constraint>& list, Constraint::Axis moved, Entry entry);
    uint64_t m_search = 0; // this search's number, or 0 outside it
    std::vector<Constraint*> m_searchCons;
    std::vector<int32_t> m_searchSlot;     // by number: the slot in `unsatisfied`, or -1
    std::vector<int32_t> m_unmetNumbers;   // by slot in `unsatisfied`: the number
    std::vector<SearchCons> m_searchVarCons;
    // What the applied rules' edits need to be undone, in the order they
    // were applied: one stack, read backwards as they are undone, rather
    // than in the rules, which are long out of the cache by then.
    std::vector<ConsRuleEdit> m_undo;
    ConsRuleEdit* pushUndo()
    {
        m_undo.emplace_back();
        return &m_undo.back();
    }
    // updateCons after a change of one axis only (X or Y, else Both): while
    // the search keeps the unmet list current, the distances along the
    // other axis keep their state and their rules and are passed over.
    void updateMoved(const DynList<Constraint>& list, Constraint::Axis moved)
    {
        if (m_listCurrent)
            updateInSearch(list, moved);
        else
            updateAll(list);
    }
    void updateInSearch(const DynList<Constraint>& list, Constraint::Axis moved);
    void updateAll(const DynList<Constraint>& list);
    // A coordinate changes only while the step is at least its level.
    void placeX(ConsPoint* p, Dim x)
    {
        if (step >= p->levelX) {
            p->x = x;
            p->levelX = step;
        }
    }
    void placeY(ConsPoint* p, Dim y)
    {
        if (step >= p->levelY) {
            p->y = y;
            p->levelY = step;
        }
    }
    void solveInit(SnapShot* snap);
    // Applies simple rules until none applies; inside the search the rules
    // go into the node.
    void propagate(DynList<Constraint>& list, SolveNode* node);
    // The same passes over a list that does not change while it runs.
    void propagateFixed(DynList<Constraint>& list);
    // Inside the search: the first unmet constraint that gives a rule, again
    // and again.
    void propagateUnmet(SolveNode* node);
    // A constraint's simple rule depends only on its own variables, and a
    // coincidence's also on the axis distances at its points: after a rule,
    // only the constraints near the variables it edited can give a rule
    // where they gave none before. They are marked for another look.
    void markNear(const ConsRule* rule);
    void markOne(Constraint* c);
    // Whether a coincidence takes part (found out once per solve).
    bool hasCoincidences();
    // Every child of a search node starts from the node's state one step
    // on, and a constraint's simple rule depends only on its own variables
    // and the step (a coincidence's also on its neighbours). The unmet
    // constraints that give a rule there, and the coincidences, are noted
    // once per node; each child then asks first only them and the
    // constraints of the variables its candidate edited, where every unmet
    // one was asked before: the others would give none, so the first that
    // gives a rule is the same.
    void noteRuleGivers();
    void markFirstAsks(const SolveNode* node);
    std::vector<Constraint*> m_givers;
    bool m_giversKnown = false;

    // One bit per position of the list being propagated: the constraints
    // that may give a rule. Clear bits need not be asked again.
    std::vector<uint64_t> m_maybe;
    const DynList<Constraint>* m_fixedList = nullptr; // propagating a fixed list
    bool m_trackUnmet = false;                        // propagating `unsatisfied`
    // The edit into which the next updateCons writes which listed
    // constraints were unmet before it and which it moved (set by a rule's
    // apply, used once).
    ConsRuleEdit* m_recordEdit = nullptr;
    friend class ConsRule;
    // This solver's own number for the constraints' unmet scratch: unlike
    // its address, never shared with an earlier solver.
    const uint64_t m_serial;
    // Whether the unmet list holds every unmet constraint exactly (during
    // the search).
    bool m_listCurrent = false;
    // Whether a coincidence takes part (-1: not known), so that rules
    // need not look for them around every edited variable.
    int m_coincidences = -1;
    void treeSolve(int beam, int depthLimit, int stallLimit, int timeLimit);
    void simplifyCons();
    void unsimplifyCons();
    void removeMidpoints();
    void restoreMidpoints();
    bool buildComposites();
    bool breakComposites();

    SolveNode* m_root = nullptr;
};
