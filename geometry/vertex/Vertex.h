#pragma once
// The vertices of a carving: outline corners, segment midpoints, handles,
// placed points and the reference point. Every vertex is a solver point, so
// constraints hold between vertices and dragging one keeps them. A vertex
// also carries the shape of the segment that leaves it, its join, two
// Bezier control points (offsets from the vertex), an optional arc centre,
// the sine or spiral parameters and two base points for line angles.
//
// The vertex reaches its carving and board only through VertexOwner and
// VertexBoard (VertexOwner.h), which the board model implements.
#include "foundation/math/Dim.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/vertex/VertexKinds.h"
#include <QList>
#include <cstdint>

class Cut; // cutting parameters of the board model; handled through the owner
class Fio;
class SnapShot;
class Vertex;
class VertexOwner;
class VertexBoard;
class VertexPath;
class AngleCons;

class Vertex : public ConsPoint
{
public:
    using Type = vertexkind::Type;
    using enum vertexkind::Type;
    // The segment that leaves the vertex towards the next one. Form 4 exists
    // only in old records and reads as LineForm.
    enum Form : int32_t {
        LineForm = 1,
        SineForm = 2,
        SpiralForm = 3,
        OldArcForm = 4,
        ArcForm = 5,
        BezierForm = 6,
        SplineForm = 7,
        FLine = LineForm,
        FSine = SineForm,
        FSpiral = SpiralForm,
        FOldArc = OldArcForm,
        FArc = ArcForm,
        FBezier = BezierForm,
        FSpline = SplineForm,
    };
    // The join between the incoming and the outgoing segment.
    enum Intersect : int32_t {
        Corner = 1,
        Smooth = 2,
        Tangent = 3,
        BezierJoin = 4,
        ICorner = Corner,
        ISpline = Smooth,
        ITangent = Tangent,
        IBezier = BezierJoin,
    };
    // Bits of `flags`. Only VArcRev has a meaning here; the others are kept.
    enum Flag : int32_t {
        VSticky = 1,
        VArcRev = 2,
        VMovingX = 4,
        VMovingY = 8,
        VHilite = 16,
    };
    using MoveWhich = vertexkind::MoveWhich;
    using enum vertexkind::MoveWhich;
    using UndoCode = vertexkind::UndoCode;
    using enum vertexkind::UndoCode;

    // The centre of the arc that starts at its vertex.
    class CenterPt : public ConsPoint
    {
    public:
        CenterPt(Vertex* vertex, Dim x, Dim y);
        CenterPt(const CenterPt& o);
        ~CenterPt() override;
        void changed() const override;

        // Creates, refreshes or parks the constraints that hold the centre.
        bool checkConstraints(bool undoable);
        // The centre's own constraints among those attached to it (null
        // when missing).
        void findConstraints(Constraint** startRadius, Constraint** endRadius, Constraint** startTangent,
            Constraint** endTangent) const;

        Vertex* vertex;
        bool set = false;
        ConsValue radius;
        ConsValue endAngle;
        ConsValue startAngle;
    };

    // ---- construction ----
    Vertex(VertexOwner* carving, Type type);
    Vertex(VertexOwner* carving, Type type, Dim x, Dim y);
    // At a position along the outline, in ten-thousandths of its length.
    Vertex(VertexOwner* carving, Type type, int position);
    // The copy of `source` in a mirror or offset copy `carving` of its
    // carving; the two values are optional x and y offsets.
    Vertex(VertexOwner* carving, Vertex* source, MirrorType mirror, ConsValue* xOffset, ConsValue* yOffset);
    ~Vertex() override;
    Vertex(const Vertex&) = delete;
    Vertex& operator=(const Vertex&) = delete;

    bool undo(UndoEvent* event, bool redo) override;
    void finalize(UndoEvent* event, bool undone) override;
    void changed() const override;

    // ---- queries ----
    Type type() const { return vertexType; }
    Form form() const { return _form; }
    Intersect intersect() const { return _intersect; }
    VertexOwner* owner() const { return carving; }
    Dim x() const;
    Dim y() const;
    Vertex* prev() const { return _prev; }
    Vertex* next() const { return _next; }
    Vertex* midpoint() const { return _midpoint; }
    Vertex* prev(Type type) const;
    Vertex* next(Type type) const;
    void findPeers(Vertex** prev, Vertex** next) const;
    bool isConstrainable() const;
    bool hasMidpoint() const;
    bool canIntersect() const;
    bool canIntersect(Intersect value) const;
    bool canForm() const;
    bool isFirst() const;
    bool isLast() const;
    bool isEndpoint() const;
    bool isHorizontal() const;
    bool isVertical() const;
    bool arcReversed() const { return (flags & VArcRev) != 0; }
    int offsetAlong() const { return _offset; }
    // The index of the vertex in its carving's list, or -1.
    int index() const;
    // This vertex's counterpart (same list index) in another carving.
    Vertex* sameIndexIn(VertexOwner* other) const;
    // The vertex at the same index in the top mirror master (this vertex on
    // a master).
    Vertex* masterVertex() const;

    static Dim delta(const Vertex* a, const Vertex* b);
    static void dimensions(const VertexList& list, Dim* x, Dim* y, Dim* width, Dim* height);
    bool getExtent(Dim* x, Dim* y) const;
    // The tool path of the outgoing segment, built on request; null when the
    // carving has no single path.
    VertexPath* path();
    // Drops the cached path (the carving calls it when it recomputes).
    void clearPath();
    bool carvOffset(int* offset) const;
    void allowMotion(bool x, bool y, bool keepAspect);

    // ---- list membership ----
    bool insert(int index, bool undoable, bool refresh, bool dispose);
    bool reinsert(int index, bool undoable, bool refresh);
    bool remove(bool undoable, bool refresh, bool dispose);
    void removeConstraints(bool undoable);
    bool reparent(VertexOwner* carving);
    void swapMidpoint(bool undoable);

    // ---- arcs ----
    D<Dim> center() const;
    bool hasCenter() const;
    Dim radius() const;
    bool radiusFixed() const;
    bool arcMidpoint(Dim* x, Dim* y) const;
    bool getCenterForFreeArc(int endX, int endY, int width, int height, double* cx, double* cy) const;
    // 0 when no tangent centre exists, +1 when the arc must be reversed, -1
    // when it must not.
    int getCenterForTangentArc(int endX, int endY, double* cx, double* cy, bool ownSegment) const;
    bool setCenter(Dim x, Dim y, bool undoable, SnapShot* snap, bool repair);
    bool clrCenter(bool undoable);
    bool chkCenter(bool undoable);
    bool reverseArc(bool reversed);
    bool setRadius(Dim r, bool fixed);
    bool fixArc();
    CenterPt* centerPt() const { return _center; }

    // ---- record ----
    bool save(Fio* f) const;
    static Vertex* load(Fio* f, VertexOwner* carving);

    // ---- editing ----
    bool move(Dim x, Dim y, SnapShot* snap);
    bool move2(Dim x, Dim y, SnapShot* snap);
    // Moves every vertex of the list (and their set centres) by one delta in
    // one solver run. Answers the delta achieved, or (0, 0) with a false
    // flag when nothing moved.
    static D<Dim> offset(const VertexList& list, const D<Dim>& delta, bool unused = false);
    bool setOffset(int position);
    bool _setForm(Form form, bool check);
    bool setMidpoint(bool replace);
    bool updateMidpoints(bool replace);
    Vertex* connect(Vertex* other);
    Vertex* isConnected() const;
    bool disconnect();
    bool sendTo(VertexOwner* dest, Vertex* at, bool forward);
    bool copyCons(Vertex* from);
    bool copyInfo(Vertex* from, bool reversed);

    // ---- control points and joins ----
    bool getNextBezierControlPoint(double& x, double& y) const;
    bool getPrevBezierControlPoint(double& x, double& y) const;
    Vertex* setNextBezierControlPoint(double x, double y, SnapShot* snap);
    Vertex* setPrevBezierControlPoint(double x, double y, SnapShot* snap);
    bool flipBezControlPoints(bool horizontal);
    void swapControlPoints(bool undoable);
    static void fixHiddenControlPts(Vertex* a, Vertex* b);
    static void fixBezierControlPts(Vertex* v);
    bool fixBezierTangent();
    void updateTangentBezPoint(bool out, bool in);
    void fixControlPts();
    bool _setIntersect(Intersect value, bool check);

    // ---- sine, spiral and line angles ----
    Dim amplitude() const;
    Dim wavelength() const;
    void theta2Pos(double theta, Dim* x, Dim* y) const;
    double pos2Theta(Dim x, Dim y) const;
    double endAngle(Vertex* which, double* size) const;
    bool setCurveParms(Dim amplitude, Dim wavelength);
    bool setCurveParms(Dim amplitude, Dim wavelength, MoveWhich which);
    bool setAmplitude(Dim amplitude, MoveWhich which);
    bool setWavelength(Dim wavelength, MoveWhich which);
    Dim angle() const;
    bool setAngle(Dim degrees);
    bool hasAngle() const;
    bool clrAngle();
    AngleCons* angleConstraint(bool* vertical) const;
    bool copyAngle(Vertex* from, bool flip);
    bool setAngle(Vertex* other, bool flip);
    ConsPoint* getHorizBasePt();
    ConsPoint* getVertBasePt();
    void checkHorizBasePt();
    // The bisector angle of the corner between the two neighbours (radians);
    // the outputs receive the two side angles (9.99999999e99 when missing).
    double innerAngle(Vertex* prev, Vertex* next, double* a1, double* a2) const;
    D<Dim> calcOffset(double distance, Dim* x, Dim* y, bool perpendicular) const;

    // Set while vertices move between carvings: arc centres park their
    // constraints meanwhile.
    static bool movingVertices;

    // ---- fields ----
    VertexOwner* carving;
    Type vertexType = Outline;
    int32_t flags = 0;
    D<Dim> moveTarget;
    bool inList = false;
    bool allowX = true;
    bool allowY = true;
    bool keepAspect = false;
    ConsPoint* prevBezPt = nullptr; // owned; offset from the vertex
    ConsPoint* nextBezPt = nullptr; // owned
    int32_t _offset = 0;
    Cut* cut = nullptr; // shared with the vertex's copies in mirror copies
    Form _form = LineForm;
    Intersect _intersect = Corner;
    Vertex* _prev = nullptr;
    Vertex* _next = nullptr;
    Vertex* _midpoint = nullptr;
    VertexPath* pathCache = nullptr; // owned
    ConsValue* _amplitude = nullptr; // global value, not owned
    ConsValue* _wavelength = nullptr;
    ConsPoint* horizBasePt = nullptr; // owned
    ConsPoint* vertBasePt = nullptr; // owned
    bool legacyHorizBase = false;
    CenterPt* _center = nullptr; // owned
    bool autoCtrlPts = true;
    // The record stored type 7 (an anchor), read as Reference.
    bool readAsAnchor = false;
    // A reader left the vertex to its stream, which deletes it on closing
    // unless a later record claimed it back.
    bool heldByStream = false;

    // Shares a cut with this vertex (counted, so that the last holder lets
    // the owner dispose of it).
    void setCut(Cut* c);
    // Whether any vertex holds the cut.
    static bool cutHeld(const Cut* c);
    // A reader that has listed what it read hands the stream what it read
    // (listed or not) and the ends its midpoints link to: a later record may
    // still list them; the stream frees those still unlisted on closing, and
    // the midpoints let go of them (see VertexRecord.cpp).
    static void holdUnlistedLinks(Fio* f, const VertexList& listed);
    // Tells such a stream that this vertex goes.
    static void forgetLinks(Vertex* v);

private:
    void init(VertexOwner* carving, Type type, Dim x, Dim y);
    Undo* undoStack() const;
    void markBoardChanged() const;
};

// The first angle constraint at `base` whose apex is `apex` and whose other
// arm ends at `other`; null for a null base point.
AngleCons* findAngleCons(ConsPoint* base, Vertex* apex, Vertex* other);

// The coincidence constraint that joins the vertex to another vertex, or
// null.
Constraint* connectCons(const Vertex* v);
