#pragma once
// Geometric constraints between solver variables: distances (Euclidean or
// along one axis), angles, midpoints, and points on a spiral or a sine wave.
// Every constraint is in the global list and in the lists of its variables;
// only active constraints are solved. Active constraints are saved, and so
// are those read that could not be applied as read (kept unapplied rather
// than lost).
#include "geometry/solver/ConsVar.h"
#include <QList>
#include <initializer_list>

class ConsRule;
class Solver;

// What copying constraints needs of an outline: its vertices in outline
// order and the arc centres that belong to them. Carvings provide it.
class ConsOutline
{
public:
    virtual ~ConsOutline() = default;
    virtual int vertexCount() const = 0;
    virtual ConsPoint* vertexAt(int i) const = 0;
    // The centre of vertex i when that vertex is an arc, else null.
    virtual ConsPoint* arcCenterAt(int i) const = 0;
};

class Constraint : public UndoTarget
{
public:
    enum ConsType : int32_t { Distance = 0, Angle = 1, Midpoint = 2, Spiral = 3, Sine = 4 };
    enum Axis : int32_t { Both = 0, X = 1, Y = 2 };
    enum UndoCode { Created = 850, Activated = 851, Deactivated = 852, Removed = 853 };

    ~Constraint() override;

    bool undo(UndoEvent* event, bool redo) override;
    void finalize(UndoEvent* event, bool undone) override;

    // One line for tracing, valid until the next call.
    virtual const char* desc() = 0;
    virtual Dim error() const = 0;
    // The one deterministic edit that follows from firmer variables, or null.
    virtual ConsRule* simpleSolve(Solver* solver) = 0;
    // Every reasonable repair of an unmet constraint, evaluated.
    virtual void query(DynList<ConsRule>& rules, Solver* solver) = 0;

    bool activate(SolveType type, Undo* undo);
    void deactivate(Undo* undo);
    void remove(Undo* undo);
    void insertVars();
    void removeVars();
    bool isListed() const { return m_listed; }

    static QList<Constraint*>& constraints();
    static void clearAll();

    bool save(Fio* f) const;
    static Constraint* load(Fio* f);
    static bool saveAll(Fio* f, bool onlyWritten);
    // Reads a list and applies every constraint its points meet as read;
    // none is solved, so a list loads as it was saved. One they do not meet
    // is kept unapplied (heldFromLoad), saved again as it was read, and named
    // in a warning added to the stream's notices.
    static bool loadAll(Fio* f);
    // A short name for the user: the kind and where its first point is.
    QString userName() const;
    // Puts the listed constraints among `read` last, in that order.
    static void listInOrderRead(const QList<Constraint*>& read);

    // Gives the target outline a copy of every active constraint that ties
    // the source outline's vertices, on the corresponding points.
    static void copy(const ConsOutline* from, const ConsOutline* to);

    ConsPoint* point(int i) const { return static_cast<ConsPoint*>(vars[i]); }
    ConsValue* val(int i) const { return static_cast<ConsValue*>(vars[i]); }
    // errorMet(error()), the same answer every time, but without the costly
    // part of error() (square roots, arc tangents, sines) wherever a
    // cheaper measure is plainly far from the tolerance.
    bool met() const;

    // The fields the solver reads for every rule sit together, ahead of the
    // description text; the variables themselves sit in the constraint
    // (every kind has at most four), first, where reading one follows no
    // pointer.
    static constexpr int kMaxVars = 4;
    ConsVar* vars[kMaxVars] = {};
    int32_t varCount = 0;
    ConsType kind;
    bool active = false;
    // Read from a stream but not applied: saved with the active ones until
    // an edit takes it out of play (deactivate) or removes it.
    bool heldFromLoad = false;
    // Scratch of the solver: the serial number of the solver that last
    // placed the constraint in (or looked for it in) its unmet list, and its
    // slot there (-1 when not in it), so that membership is a constant-time
    // test.
    int32_t unmetSlot = -1;
    uint64_t unmetOwner = 0;
    // Scratch of the solver's search: the search that numbered the
    // constraint for its own arrays, and the number.
    uint64_t searchOwner = 0;
    int32_t searchIndex = -1;
    Dim cachedError;
    // Scratch of propagation over a fixed list: the list and the
    // constraint's position in it.
    int32_t propSlot = -1;
    const void* propList = nullptr;

protected:
    Constraint(ConsType kind, Undo* undo, std::initializer_list<ConsVar*> vars);
    // For the record reader: room for the variables, all null.
    Constraint(ConsType kind, int count);
    // Takes the constraint off its variables' lists and out of the global list.
    void unlist();
    virtual bool saveTail(Fio* f) const { return true; }
    virtual bool loadTail(Fio* f) { return true; }
    // "%d/%.2f" or "%.2f" for a variable, lengths scaled to inches.
    static QByteArray fmtVar(const ConsVar* v, bool length, bool yCoord = false);
    const char* setDesc(const QByteArray& text);

private:
    // The last desc() text; kept out of the object, whose fields the solver
    // reads for every rule.
    QByteArray m_desc;
    bool m_listed = false;
    // The slots (bit i for vars[i]) holding values made for this copy.
    uint8_t m_heldValues = 0;
};

class DistanceCons : public Constraint
{
public:
    DistanceCons(ConsPoint* a, ConsPoint* b, ConsValue* c, Axis axis, Undo* undo);
    DistanceCons();

    const char* desc() override;
    Dim error() const override;
    ConsRule* simpleSolve(Solver* solver) override;
    void query(DynList<ConsRule>& rules, Solver* solver) override;

    // met() of a distance along one axis (X or Y), which is cheap inline.
    bool axisMet() const { return axisMet(axis == X); }
    // The same for a caller that knows the axis already.
    bool axisMet(bool isX) const
    {
        const ConsPoint* a = point(0);
        const ConsPoint* b = point(1);
        return errorMet(double(val(2)->value) - (isX ? double(b->x) - double(a->x) : double(b->y) - double(a->y)));
    }

    static bool solveSingle(double* coord, double centre, double length, double offset);
    void solveCompLinear(DynList<ConsRule>& rules, ConsPoint* p, ConsPoint* r, ConsPoint* q,
                         ConsPoint* t, ConsValue* v, const char* name);
    void solveAngLinear(DynList<ConsRule>& rules, ConsPoint* p, ConsPoint* m, ConsPoint* q,
                        ConsValue* v, const char* name);

    Axis axis = Both;
    bool composite = false;

protected:
    bool saveTail(Fio* f) const override;
    bool loadTail(Fio* f) override;

private:
    ConsRule* simpleSolveAxis(Solver* solver);
    void queryAxis(DynList<ConsRule>& rules, Solver* solver);
    ConsRule* connMirror(Solver* solver);
    void solveCompanion(DynList<ConsRule>& rules, Solver* solver, ConsPoint* p, ConsPoint* m);
};

class AngleCons : public Constraint
{
public:
    AngleCons(ConsPoint* a, ConsPoint* b, ConsPoint* c, ConsValue* d, Undo* undo);
    AngleCons();

    const char* desc() override;
    Dim error() const override;
    ConsRule* simpleSolve(Solver* solver) override;
    void query(DynList<ConsRule>& rules, Solver* solver) override;

    // The angle from arm BC to arm BA, counter-clockwise, in [0, 360).
    static Dim angle(const ConsPoint* a, const ConsPoint* b, const ConsPoint* c);

    // The cosine and sine of the angle value, for met(); kept for the value
    // they were taken of.
    mutable double metFor = std::nan("");
    mutable double metCos = 1;
    mutable double metSin = 0;

    bool solveForAxy(Dim* x, Dim* y) const;
    bool solveForCxy(Dim* x, Dim* y) const;
    bool solveForBxy(bool fromC, Dim* x, Dim* y) const;
    ConsRule* solveAxy();
    ConsRule* solveBxy(bool fromC);
    ConsRule* solveCxy();

    bool isSub = false;
};

class MidpointCons : public Constraint
{
public:
    MidpointCons(ConsPoint* a, ConsPoint* b, ConsPoint* c, Undo* undo);
    MidpointCons();

    const char* desc() override;
    Dim error() const override;
    ConsRule* simpleSolve(Solver* solver) override;
    void query(DynList<ConsRule>& rules, Solver* solver) override;
};

// A point A on a curve around a second point B, walked by a parameter: the
// spiral and the sine wave. A's error is its distance from the curve point
// of its own parameter.
class CurveCons : public Constraint
{
public:
    Dim error() const override;

    virtual double pos2Theta(double x, double y) const = 0;
    virtual void theta2Pos(double theta, double* x, double* y) const = 0;

    bool reversed = false;

protected:
    CurveCons(ConsType kind, Undo* undo, std::initializer_list<ConsVar*> vars, bool reversed);
    CurveCons(ConsType kind, int count);
    // The curve's angle that the record keeps after the reversed flag.
    virtual double recordAngle() const = 0;
    virtual void setRecordAngle(double angle) = 0;
    bool saveTail(Fio* f) const override;
    bool loadTail(Fio* f) override;
    // The one search rule: A follows B when B is firmer, else A moves onto
    // the curve.
    void queryOnCurve(DynList<ConsRule>& rules, const char* follow, const char* snap);
};

class SpiralCons : public CurveCons
{
public:
    SpiralCons(ConsPoint* a, ConsPoint* b, ConsValue* c, bool reversed, double startAngle, Undo* undo);
    SpiralCons();

    const char* desc() override;
    ConsRule* simpleSolve(Solver* solver) override;
    void query(DynList<ConsRule>& rules, Solver* solver) override;
    double pos2Theta(double x, double y) const override;
    void theta2Pos(double theta, double* x, double* y) const override;

    double startAngle = 0.0;

protected:
    double recordAngle() const override { return startAngle; }
    void setRecordAngle(double angle) override { startAngle = angle; }
};

class SineCons : public CurveCons
{
public:
    SineCons(ConsPoint* a, ConsPoint* b, ConsValue* amplitude, ConsValue* wavelength, bool reversed,
             double phase, Undo* undo);
    SineCons();

    const char* desc() override;
    ConsRule* simpleSolve(Solver* solver) override;
    void query(DynList<ConsRule>& rules, Solver* solver) override;
    double pos2Theta(double x, double y) const override;
    void theta2Pos(double theta, double* x, double* y) const override;

    double phase = 0.0;

protected:
    double recordAngle() const override { return phase; }
    void setRecordAngle(double angle) override { phase = angle; }
};

class AngleSubCons;

// A fixed distance between the outer points of an angle whose arms have
// fixed lengths; stands in for the three while a solve runs.
class CompositeCons : public DistanceCons
{
public:
    ~CompositeCons() override;

    static CompositeCons* create(AngleCons* angle, DistanceCons* distAB, DistanceCons* distBC);
    const char* desc() override;
    // Puts the middle point back by construction.
    void demolish();
    void appendNew(DynList<Constraint>& list);
    void removeNew(DynList<Constraint>& list);

    AngleCons* angle = nullptr;
    DistanceCons* distAB = nullptr;
    DistanceCons* distBC = nullptr;
    double angleA = 0.0; // degrees
    double angleC = 0.0;
    DynList<AngleSubCons> subAngles;

private:
    CompositeCons(ConsPoint* a, ConsPoint* c, ConsValue* length);
};

// An angle rewritten to refer to the other end of a composite.
class AngleSubCons : public AngleCons
{
public:
    AngleSubCons(AngleCons* parent, ConsPoint* a, ConsPoint* b, ConsPoint* c, Dim offset);
    ~AngleSubCons() override;
    const char* desc() override;

    AngleCons* parent;
};
