#pragma once
// Solver variables: the 2D points and the scalar lengths or angles that
// geometric constraints hold. A variable knows every constraint that refers
// to it, may be a constant for the solver (read-only) or sticky (its movement
// is what the solver keeps small), records its own changes on an undo stack
// and reads and writes itself as one record.
#include "foundation/math/Dim.h"
#include "foundation/undo/Undo.h"
#include "geometry/DynList.h"
#include <QList>
#include <QString>
#include <cmath>
#include <cstdint>

class Constraint;
class Fio;
class SnapShot;

// A variable's list of constraints is made here, where a constraint is only
// declared: the list deletes its items where their type is whole
// (Constraint.cpp), so that their destructors run.
template <> void DynList<Constraint>::deleteItem(void* p);

// How much solving an edit asks for. Any other non-zero value behaves like
// SolveFull.
enum SolveType : int32_t {
    SolveNone = 0,  // nothing is solved; the current state is accepted
    SolveQuick = 1, // while a mouse drag lasts
    SolveFull = 2,  // on release, for value edits and activation
};

// The solver's error tolerance: a constraint is met when its absolute error
// is at most this, compared as lengths.
inline constexpr Dim tiny = Dim(0.01);

// Length comparisons on plain numbers.
inline bool lenEqual(double a, double b) { return Dim(a).isEqual(Dim(b)); }
inline bool lenLess(double a, double b) { return !lenEqual(a, b) && a < b; }
inline bool lenNonZero(double a) { return !lenEqual(a, 0.0); }
// True when an error measure counts as met: Dim(|error|) <= tiny, which for
// a magnitude is exactly "below twice the tolerance" (the difference from
// the tolerance is exact there), so it is tested that way.
inline bool errorMet(double error) { return std::fabs(error) < 2 * double(tiny); }

class ConsVar : public UndoTarget
{
public:
    enum Type : int32_t { Value = 0, Point = 1 };
    enum UndoCode {
        ValueChanged = 800,
        PointMoved = 801,
        ReadOnlyFlipped = 802,
        StickyFlipped = 803,
        GlobalAdded = 804,
    };
    // The level of a constant: read-only, or fully determined by constants.
    static constexpr int Constant = 1000000000;

    explicit ConsVar(Type type);
    // Copies share the constraint list (a non-owning copy).
    ConsVar(const ConsVar& o);
    ConsVar& operator=(const ConsVar& o);
    ~ConsVar() override;

    bool undo(UndoEvent* event, bool redo) override;
    // A global value whose addition was undone and then dropped from the
    // history goes with it.
    void finalize(UndoEvent* event, bool undone) override;
    // Refreshes whatever shows the variable; called after every real change.
    virtual void changed() const {}

    void setReadOnly(bool on, Undo* undo = nullptr);
    void setSticky(bool on, Undo* undo = nullptr);

    // Appends this variable and everything connected to it through active
    // constraints; read-only variables are collected but not expanded.
    void getDependencies(DynList<ConsVar>* vars, DynList<Constraint>* cons);

    bool save(Fio* f) const;
    static ConsVar* load(Fio* f, ConsVar* into);
    // Only the object tag: tells the stream the variable exists on both sides.
    bool saveRegister(Fio* f) const;
    bool loadRegister(Fio* f) const;

    // Values from the global factories and variables read from records.
    static QList<ConsVar*>& globals();

    // Solver bookkeeping shared by both kinds.
    bool movedSinceReset() const;
    // Whether the value differs at all from the one saved at the reset.
    bool changedSinceReset() const;
    void resetForSolve();
    void restoreSaved();
    void setLevelsConstant();
    int maxLevel() const;

    const char* className;
    Type type;
    bool readOnly = false;
    bool sticky = false;
    DynList<Constraint> constraints;
    // A value made for copied constraints (see Constraint::copy) belongs to
    // them: the number of constraints, listed or kept by the undo history,
    // that refer to it. The last of them to be destroyed frees it. Zero for
    // variables owned elsewhere (the global list, a composite, the caller).
    int32_t copyHolders = 0;
    // Scratch of the solver's search: the search that listed the
    // variable's constraints in its own arrays, and where they start.
    uint64_t searchOwner = 0;
    int32_t searchIndex = -1;

protected:
    // load() that also insists on the record's type.
    static ConsVar* loadAs(Fio* f, ConsVar* into, Type wanted, const char* error);
};

class ConsPoint : public ConsVar
{
public:
    ConsPoint();
    ConsPoint(Dim x, Dim y, bool readOnly = false);
    // Every field is copied; the constraint list is shared (see ConsVar).
    ConsPoint(const ConsPoint& o) = default;
    ConsPoint& operator=(const ConsPoint& o) = default;

    static ConsPoint* global(Dim x, Dim y, bool readOnly);
    static ConsPoint* load(Fio* f, ConsPoint* into);

    // Moves the point without solving; a move of less than a length unit
    // in both axes does nothing.
    void set(Dim nx, Dim ny, Undo* undo);
    bool isSet() const;

    // Moves the point by a delta and re-solves what is connected to it.
    D<Dim> move(const D<Dim>& delta, SolveType type, Undo* undo, int timeLimit = 0,
                SnapShot* snap = nullptr);
    // Makes the point coincide with another point (or a fixed position)
    // through a temporary coincidence constraint.
    bool moveTo(ConsPoint* target, SolveType type, Undo* undo);
    bool moveTo(Dim x, Dim y, SolveType type, Undo* undo);

    // What the solver reads for every rule sits together.
    Dim x, y;
    int32_t levelX = 0;
    int32_t levelY = 0;
    Dim savedX, savedY;
    Dim targetX, targetY;

protected:
    void init(Dim x, Dim y, bool readOnly);
};

class ConsValue : public ConsVar
{
public:
    ConsValue();
    ConsValue(Dim v, bool readOnly = false);
    // Every field is copied; the constraint list is shared (see ConsVar).
    ConsValue(const ConsValue& o) = default;
    ConsValue& operator=(const ConsValue& o) = default;

    // A new anonymous value in the global list; with an undo stack its
    // addition is one of the step's events (undone, the value leaves the
    // list; dropped from the history undone, it is deleted).
    static ConsValue* global(Dim v, bool readOnly, Undo* undo = nullptr);
    // The global value of that name, or null.
    static ConsValue* global(const QString& name);
    // The global value of that name, created when missing (null for an
    // empty name).
    static ConsValue* global(const QString& name, Dim v, bool readOnly);
    // The read-only zero shared by coincidences and temporary constraints.
    static ConsValue* zero();
    static ConsValue* load(Fio* f, ConsValue* into);

    void set(Dim v, Undo* undo);
    Dim move(Dim delta, SolveType type, Undo* undo, int timeLimit = 0, SnapShot* snap = nullptr);

    // What the solver reads for every rule sits together.
    Dim value;
    int32_t level = 0;
    Dim saved;
    Dim target;
    QString name;

protected:
    void init(Dim v, bool readOnly);
};
