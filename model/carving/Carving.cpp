/*
 * Builds carvings, which are outlines held as lists of vertices together with their relief
 * settings, and keeps them consistent through edits, undo, mirroring and removal. The constructors
 * that set up a carving themselves call init() for defaults, then fill in values and vertices, and
 * use finishConstruction() to place the result on its board. Setters record an event before they
 * change a field, and undo() later applies that event in either direction. Linked copies form a
 * tree through master and copies, and updates run from the root of that tree. Questions about the
 * shape go to CarvingOutlineQueries.
 */
#include "model/carving/Carving.h"
#include "curves/SmCurve.h"
#include "curves/SmPointArray.h"
#include "curves/path/SmPath.h"
#include "foundation/io/SystemConstants.h"
#include "model/board/NodeHost.h"
#include "model/carving/OutlineQueries.h"
#include "model/carving/CarvingRegion.h"
#include "relief/paths/Path.h"
#include "relief/paths/PathSpline.h"
#include <QtDebug>
#include <cmath>

namespace {
// undo() picks the event type from the event code alone and casts without a check, so code that
// records an event must build exactly the type its case expects. In the pairs, v1 is the new value
// and v2 the old one.
typedef UndoEv2<int, int> IntPair;
typedef UndoEv2<double, double> DoublePair;
typedef UndoEv2<float, float> FloatPair;
typedef UndoEv2<bool, bool> BoolPair;
typedef UndoEv2<Carving*, Carving*> CarvingPair;
typedef UndoEv2<PathSpline*, PathSpline*> SplinePair;
typedef UndoEv2<Pattern, Pattern> PatternPair;
typedef UndoEv1<Carving*> ChildEvent;
} // namespace

// --------------------------------------------------------------- construction

Carving::Carving(NodeHost* host, Face face, Type type_) : CarvingNode(CarvingNodeType, host, face)
{
    init(type_);
    if (host)
        giveOwnCut();
    finishConstruction();
}

Carving::Carving(NodeHost* host, Face face, const Pattern& pat, Dim x, Dim y, Dim width, Dim height, Dim depth)
    : CarvingNode(CarvingNodeType, host, face)
{
    m_name = pat.name;
    // Without a host the scale is 0, so the default depth and the feather below both come out as
    // 0.
    double upi = host ? host->terms().unitsPerInch : 0.0;
    // A zero depth asks for the pattern's own rise, scaled to board units: a rise of 0.25 at 1000
    // units per inch gives 250.
    if (!depth.toBool())
        depth = Dim((pat.data ? double(pat.data->rise) : 0.0) * upi);
    // This must come before the settings below, because init() resets optLevel, feather and the
    // other fields to their defaults.
    init(ReliefPattern);
    pattern = pat;
    giveOwnCut(depth);
    // The feather is a quarter inch in whole units, rounded down by the integer division: 1000
    // units per inch gives 250, and 1002 also gives 250.
    feather = int(std::lround(upi)) / 4;
    if (pat.data && pat.data->isText())
        optLevel = 100;
    // The corners must exist before initPattern(), which ties them together and does nothing when
    // there are fewer than four.
    addCorners(x, y, width, height, true);
    initPattern();
    finishConstruction();
}

Carving::Carving(NodeHost* host, Face face, const Path* path, Dim x, Dim y, Dim width, Dim height, bool keepId)
    : CarvingNode(CarvingNodeType, host, face)
{
    m_name = QStringLiteral("Path");
    init(PathCarving);
    if (!keepId)
        reservedId = Base32(0u);
    if (path) {
        PathIterator it(path);
        pathSpline = new PathSpline(it, 1.5, 32);
        // The spline knows whether it is a loop, so its answer replaces the default that init()
        // took from the carving type.
        closed = pathSpline->closed;
        m_icon = path->toImage(16, 16);
    }
    giveOwnCut();
    addCorners(x, y, width, height, false);
    initPattern();
    finishConstruction();
}

Carving::Carving(Carving* source, MirrorType m, D<Dim> axis, NodeHost* host_, Face face_)
    : CarvingNode(CarvingNodeType, host_ ? host_ : source->host(),
                  face_ == Face(-1) ? source->face() : face_)
{
    m_name = source->name();
    m_icon = source->m_icon;
    init(source->type);
    // Only a linked copy gets a master and joins the source's copies. With MirrorUnlinked or
    // MirrorBroken, master stays null and mirrorType stays MirrorNone, which mirrorVertices()
    // tests later.
    if (m != MirrorUnlinked && m != MirrorBroken) {
        mirrorType = m;
        master = source;
        source->addChild(this, true);
    }
    reservedId = source->reservedId;
    reservedTexts = source->reservedTexts;
    // The copy owns a spline of its own, since each destructor deletes its pathSpline. It is built
    // with the mirror mode and half the size of the top face: a face 800 wide and 600 high gives
    // 400 and 300.
    if (source->type == PathCarving && source->pathSpline) {
        NodeHost* h = m_host;
        double ax = h ? h->faceWidth(TopFace) / 2.0 : 0.0;
        double ay = h ? h->faceHeight(TopFace) / 2.0 : 0.0;
        pathSpline = new PathSpline(*source->pathSpline, int(m), ax, ay);
    }
    if (host_ || m == MirrorBroken) {
        if (m_host)
            giveOwnCut();
    } else {
        // The copy only borrows the source's cut here. The source remains the owner, and its
        // destructor clears this pointer in the linked copies that still use it.
        cut = source->cut;
        selectedCut = source->selectedCut;
    }
    pattern = source->pattern;
    angle = source->angle;
    hFlipped = source->hFlipped;
    vFlipped = source->vFlipped;
    hTilt = source->hTilt;
    vTilt = source->vTilt;
    // The flip is toggled rather than set, because the source may be flipped already: a source
    // with hFlipped true and hTilt 5 gives a copy with false and -5. MirrorBoth goes through this
    // block and the next one.
    if (m == MirrorH || m == MirrorBoth) {
        hFlipped = !hFlipped;
        hTilt = -hTilt;
    }
    if (m == MirrorV || m == MirrorBoth) {
        vFlipped = !vFlipped;
        vTilt = -vTilt;
    }
    tiltMaskFallThrough = source->tiltMaskFallThrough;
    autoClose = source->autoClose;
    closed = source->closed;
    region = source->region;
    inverted = source->inverted;
    m_mergeType = source->m_mergeType;
    m_hidden = source->m_hidden;
    feather = source->feather;
    m_aspectRatio = source->m_aspectRatio;
    featherFlip = source->featherFlip;
    floorFeather = source->floorFeather;
    draftLevel = source->draftLevel;
    optLevel = source->optLevel;
    vCentered = source->vCentered;
    hCentered = source->hCentered;
    tabProfile = source->tabProfile;
    tabWidth = source->tabWidth;
    tabHeight = source->tabHeight;
    tabDepth = source->tabDepth;
    decorated = source->decorated;
    envelope = source->envelope;
    sweepMate = source->sweepMate;
    flattened = source->flattened;
    trajectory = source->trajectory;
    // A copy on another board shares the modifiers with it; not one on a
    // board that lives inside a modifier (a trajectory's path, an
    // envelope's relief), which would keep its own modifier alive.
    if (m_host && m_host->adoptsModifiers())
        adoptModifiers(m_board);
    // The surface is cloned, so later changes to the source's surface object do not reach the
    // copy.
    if (source->surface)
        surface = QelPtr<Surface>(source->surface->clone(nullptr));
    // An unlinked outline copies vertices and constraints as they stand. An unlinked relief goes
    // to mirrorVertices() instead, which rebuilds its rectangle, and a MirrorBroken copy receives
    // no vertices here.
    if (m == MirrorUnlinked && !isReliefKind(type))
        initVerticesForMCopy(source);
    else if (m != MirrorBroken)
        mirrorVertices(source, axis);
    finishConstruction();
}

Carving::Carving(NodeHost* host, Face face, const std::vector<const SmCurve*>& curves, bool loop)
    : CarvingNode(CarvingNodeType, host, face)
{
    m_name = QStringLiteral("Path");
    init(VectorOutline);
    // The caller decides whether the outline is a loop, which replaces the default for the type
    // set by init().
    closed = loop;
    if (host)
        giveOwnCut();
    // Placed first so that vertex edits below run inside the tree and on the
    // board's undo stack like any later edit.
    finishConstruction();
    buildFromCurves(curves);
}

namespace {
// A null path gives an empty list, from which the constructor below builds a carving without
// vertices.
std::vector<const SmCurve*> curvesOf(const SmPath* path)
{
    std::vector<const SmCurve*> out;
    if (path)
        out.assign(path->curves().begin(), path->curves().end());
    return out;
}
} // namespace

Carving::Carving(NodeHost* host, Face face, const SmPath* path)
    : Carving(host, face, curvesOf(path), path && path->isLoop())
{
    // The vertices describe the path, so it serves as the outline until an
    // edit makes it stale.
    if (path)
        setSmPath(path);
}

// Gives the fields their starting values. Constructors must call it before they assign anything of
// their own, because it also clears master, mirrorType, closed and the modifier pointers.
void Carving::init(Type t)
{
    type = t;
    region = false;
    angle = 0;
    hFlipped = vFlipped = false;
    closed = closedByKind(t);
    autoClose = false;
    inverted = false;
    feather = 0;
    featherFlip = false;
    floorFeather = true;
    draftLevel = 0;
    m_aspectRatio = 0;
    optLevel = 0;
    vCentered = hCentered = false;
    cutOut = false;
    cutInner = true;
    cutHidden = false;
    cutSize = 0;
    tabProfile = 1;
    tabWidth = tabHeight = tabDepth = 0;
    hTilt = vTilt = 0;
    tiltMaskFallThrough = false;
    mirrorType = MirrorNone;
    master = nullptr;
    sweepMate = nullptr;
    envelope = envelopeFrame = nullptr;
    trajectory = nullptr;
    decorated = flattened = false;
    outlineStale = true;
    dirty = true;
    // Set while an update runs: updateCarving() returns at once when it finds this flag on the
    // carving.
    updating = false;
    needsRender = true;
    resizeGuard = false;
    keyText = QLatin1String(SystemConstants::defaultCarvingKey);
}

// Placing needs a board, so a carving built without a host stays unplaced. Most constructors call
// this last, when vertices and settings are complete; the curve constructor calls it before adding
// its vertices.
void Carving::finishConstruction()
{
    if (m_host)
        moveTo(nullptr, nullptr);
}

// Adds the four corners in order around the rectangle, and initPattern() and mirrorVertices()
// depend on that order. For x 10, y 20, width 100 and height 50 they are (10,20), (110,20),
// (110,70) and (10,70), with the optional rotate vertex last at the centre, (60,45).
void Carving::addCorners(Dim x, Dim y, Dim w, Dim h, bool withRotate)
{
    const double X = x.value(), Y = y.value(), R = X + w.value(), B = Y + h.value();
    const Dim pts[4][2] = {{X, Y}, {R, Y}, {R, B}, {X, B}};
    for (auto& p : pts) {
        auto* v = new Vertex(this, Vertex::VDimension, p[0], p[1]);
        v->insert(-1, false, true, false);
    }
    if (withRotate) {
        auto* v = new Vertex(this, Vertex::VRotate, Dim(X + w.value() / 2), Dim(Y + h.value() / 2));
        v->insert(-1, false, true, false);
    }
}

// Turns the first four dimension vertices into a rectangle that keeps its shape when one corner
// moves. The type test passes over the rotate vertex.
void Carving::initPattern()
{
    QList<Vertex*> c;
    for (Vertex* v : m_vertices)
        if (v->type() == Vertex::VDimension && c.size() < 4)
            c.append(v);
    if (c.size() < 4)
        return;
    // Each row names two corners and the axis on which their distance is held at zero. Corners 3
    // and 0 share x, 0 and 1 share y, 1 and 2 share x, 2 and 3 share y, so moving corner 0 takes
    // corner 3 along in x and corner 1 along in y.
    const int ties[4][3] = {{3, 0, Constraint::X}, {0, 1, Constraint::Y}, {1, 2, Constraint::X},
                            {2, 3, Constraint::Y}};
    for (auto& t : ties) {
        auto* dc = new DistanceCons(c[t[0]], c[t[1]], ConsValue::zero(), Constraint::Axis(t[2]), nullptr);
        dc->activate(SolveFull, nullptr);
    }
    Vertex* m12 = makeMidpoint(c[0], c[1]);
    Vertex* m23 = makeMidpoint(c[1], c[2]);
    Vertex* m34 = makeMidpoint(c[2], c[3]);
    Vertex* m41 = makeMidpoint(c[3], c[0]);
    // Corners get all three motion flags, while a midpoint gets just one: the second flag on the
    // two sides of constant y, the first on the two sides of constant x. makeMidpoint() may give
    // null, hence the tests.
    for (Vertex* v : c)
        v->allowMotion(true, true, true);
    if (m12)
        m12->allowMotion(false, true, false);
    if (m34)
        m34->allowMotion(false, true, false);
    if (m23)
        m23->allowMotion(true, false, false);
    if (m41)
        m41->allowMotion(true, false, false);
}

namespace {
// The slope used to decide whether two curves meet smoothly; vertical is
// 1000.
double slope(double sx, double sy, double ex, double ey)
{
    // Testing for equal x first avoids a division by zero. The direction of travel does not show
    // in the result: (0,0) to (4,2) and the way back both give 0.5.
    return ex == sx ? 1000.0 : (ey - sy) / (ex - sx);
}
} // namespace

// Neighbouring curves share one vertex: the end vertex of one curve is given the form of the next
// and becomes its start. Lines from (0,0) to (10,0) to (10,10) therefore make three dimension
// vertices, not four. The code does not check that a curve starts where the previous one ended.
void Carving::buildFromCurves(const std::vector<const SmCurve*>& curves)
{
    double p = 0;
    Vertex::Intersect join = Vertex::ICorner;
    Vertex* end = nullptr;
    bool firstCurve = true;
    auto add = [&](double x, double y, Vertex::Form f, Vertex::Intersect j) {
        return addVertex(Dim(x), Dim(y), Vertex::VDimension, f, j, nullptr);
    };
    auto joinAt = [&](double s) {
        // Slopes closer than 0.005 count as a smooth join: 0.500 and 0.503 give a tangent, 0.500
        // and 0.510 a corner.
        return std::fabs(s - p) < 0.005 ? Vertex::ITangent : Vertex::ICorner;
    };
    for (const SmCurve* c : curves) {
        if (!c)
            continue;
        double sx, sy, ex, ey;
        if (!c->startPt(sx, sy) || !c->endPt(ex, ey)) {
            qWarning("Carving: curve without end points skipped");
            continue;
        }
        switch (c->getKind()) {
        case SmCurve::Line: {
            double s = slope(sx, sy, ex, ey);
            Vertex::Intersect j = joinAt(s);
            // Both tests are needed: a leading circle clears firstCurve but leaves end null, and
            // the line after it must still add its own start.
            if (firstCurve || !end)
                end = add(sx, sy, Vertex::FLine, Vertex::ICorner);
            else {
                // The form on a vertex describes the segment that leaves it, so the previous end
                // vertex is changed to suit this curve.
                end->_setForm(Vertex::FLine, true);
                end->_setIntersect(j, false);
            }
            Vertex* e = add(ex, ey, Vertex::FLine, Vertex::ICorner);
            // Of the curve kinds, only straight lines get a midpoint vertex here.
            if (end && e)
                makeMidpoint(end, e);
            end = e;
            p = s;
            join = j;
            break;
        }
        case SmCurve::Arc: {
            double cx = 0, cy = 0;
            bool hasC = c->getCenter(cx, cy);
            // The tangent is perpendicular to the radius, so its slope is the negative inverse of
            // the radius slope. For a start at (3,4) and a centre at (0,0) this gives 3 / -4 =
            // -0.75.
            double s = (hasC && cy != sy) ? -(cx - sx) / (cy - sy) : 0.0;
            Vertex::Intersect j = joinAt(s);
            Vertex* start = end;
            if (firstCurve || !end)
                start = add(sx, sy, Vertex::FArc, Vertex::ICorner);
            else {
                end->_setForm(Vertex::FArc, true);
                end->_setIntersect(j, false);
            }
            // FLine is only a starting form; the next curve that joins here replaces it.
            end = add(ex, ey, Vertex::FLine, Vertex::ICorner);
            // The centre is kept on the start vertex of the arc, and is set once both ends have
            // been added.
            if (hasC && start)
                start->setCenter(Dim(cx), Dim(cy), true, nullptr, true);
            p = s;
            join = j;
            break;
        }
        case SmCurve::Circle: {
            double cx = 0, cy = 0;
            // One vertex with an arc form and a centre stands for the whole circle.
            Vertex* v = add(sx, sy, Vertex::FArc, Vertex::ICorner);
            if (v && c->getCenter(cx, cy))
                v->setCenter(Dim(cx), Dim(cy), true, nullptr, true);
            // A full circle ends where it starts: the curves after it go on
            // from the end vertex before it.
            break;
        }
        case SmCurve::Bezier: {
            SmPointArray poles;
            c->getControlPoints(&poles);
            if (poles.getNumberOfPoints() != 4) {
                // A Bezier span that is not cubic cannot be an outline
                // segment: it is left out rather than ending the program.
                qWarning("Carving: Bezier curve with %u control points skipped (only cubics are supported)",
                         poles.getNumberOfPoints());
                continue;
            }
            // Poles 0 and 3 are the end points, already read as start and end. Poles 1 and 2 are
            // the handles next to them.
            double p1x = poles.x(1), p1y = poles.y(1), p2x = poles.x(2), p2y = poles.y(2);
            // A cubic leaves its start towards pole 1, so that line gives the slope for the join.
            double s = slope(sx, sy, p1x, p1y);
            Vertex::Intersect j = joinAt(s);
            Vertex* start = end;
            if (firstCurve || !end)
                start = add(sx, sy, Vertex::FBezier, Vertex::ITangent);
            else {
                end->_setForm(Vertex::FBezier, true);
                end->_setIntersect(j, false);
            }
            end = add(ex, ey, Vertex::FBezier, Vertex::ITangent);
            // Handles are stored relative to their vertex: a start at (10,10) with pole 1 at
            // (13,14) gives (3,4).
            if (start && start->nextBezPt)
                start->nextBezPt->moveTo(Dim(p1x - sx), Dim(p1y - sy), SolveQuick, nullptr);
            if (end && end->prevBezPt)
                end->prevBezPt->moveTo(Dim(p2x - ex), Dim(p2y - ey), SolveQuick, nullptr);
            p = s;
            join = j;
            break;
        }
        case SmCurve::General: {
            SmPointArray pts;
            c->getEditPoints(&pts);
            unsigned n = pts.getNumberOfPoints();
            // Leaving through continue keeps firstCurve as it was, so an empty curve does not
            // count as the first one.
            if (n == 0)
                continue;
            if (firstCurve || !end)
                end = add(pts.x(0), pts.y(0), Vertex::FSpline, Vertex::ITangent);
            else
                end->_setForm(Vertex::FSpline, true);
            // Point 0 is the shared vertex, so the loop starts at 1. Five edit points add four
            // vertices to an existing end, and five when the curve stands first.
            for (unsigned i = 1; i < n; ++i)
                end = add(pts.x(int(i)), pts.y(int(i)), Vertex::FSpline, Vertex::ITangent);
            break;
        }
        default:
            // Spirals and rectangles have no vertex form: left out and
            // logged rather than ending the program.
            qWarning("Carving: unknown segment type %d skipped", c->getKind());
            continue;
        }
        // Skipped curves never get here because they use continue. The first usable curve
        // therefore still adds its own start point.
        firstCurve = false;
    }
    // The joins of a built outline follow the curves as they are, also where
    // an interactive edit would refuse them (two lines meeting smoothly).
    if (end)
        end->_setIntersect(join, false);
}

Carving::~Carving()
{
    // A surface may outlive the carving (it is shared): it must not keep
    // pointing at this carving as its region.
    if (m_surfaceRegion && surface && surface->region == static_cast<SurfaceRegion*>(m_surfaceRegion.get()))
        surface->region = nullptr;
    // Constraints go first, while the vertices they refer to still exist.
    removeConstraints(false);
    // The member list is emptied before the first delete and each vertex is marked as no longer
    // listed, so nothing reached from a vertex destructor can find a half-deleted list through
    // this carving.
    const VertexList list = m_vertices;
    m_vertices.clear();
    for (Vertex* v : list) {
        v->inList = false;
        delete v;
    }
    delete pathSpline;
    // The spline in use must not also be in this list, or it would be deleted twice.
    for (PathSpline* s : m_retiredSplines)
        delete s;
    if (m_ownCut) {
        // Copies that shared the cut, and their own copies, must not see it
        // any more.
        QList<Carving*> sharing = copies;
        // The walk goes level by level through a list that grows inside the loop. It therefore
        // uses an index, since appending could invalidate iterators, and the contains() test keeps
        // a carving from being queued twice.
        for (int i = 0; i < sharing.size() && i < 65536; ++i) {
            Carving* c = sharing.at(i);
            // A copy with another cut is left alone, and the search does not go on to its own
            // copies from here.
            if (c->cut != m_ownCut)
                continue;
            c->cut = nullptr;
            c->selectedCut = nullptr;
            for (Carving* d : c->copies)
                if (!sharing.contains(d))
                    sharing << d;
        }
        // The cut goes only after the pointers to it found above have been cleared.
        dropOwnCut();
    }
    // Both directions of the tree are untied, so that neither the master nor the copies keep a
    // pointer to this carving. The copies live on without a master.
    if (master)
        master->copies.removeAll(this);
    for (Carving* c : copies)
        if (c->master == this)
            c->master = nullptr;
}

// ----------------------------------------------------------------- flags


bool Carving::isNear(int x, int y, int tolerance)
{
    // Marking the outline stale first keeps the hit test from relying on an outline worked out
    // earlier.
    markOutlineStale();
    return CarvingOutlineQueries::instance()->isNear(this, x, y, tolerance);
}

int Carving::distance(int length) { return CarvingOutlineQueries::instance()->distance(this, length); }

Undo* Carving::undoStack() const { return m_host ? m_host->undoStack() : nullptr; }

// Takes over the event: it goes to the undo stack, or is deleted when there is none. Callers must
// not use the pointer afterwards.
void Carving::record(UndoEvent* e)
{
    if (Undo* u = undoStack())
        u->add(e, true);
    else
        delete e;
}

void Carving::infoChanged()
{
    if (m_host)
        m_host->nodeInfoChanged(this);
}

// ------------------------------------------------------------ simple setters

bool Carving::setAngleValue(int degrees)
{
    // An unchanged value leaves no event, so the undo stack gets no empty steps. The result is
    // still true.
    if (degrees == angle)
        return true;
    // The event stores the difference, so it must be made before the field changes: going from 30
    // to 45 records 15.
    record(new UndoEv1<int>(this, AngleDelta, degrees - angle));
    angle = degrees;
    setDirty();
    return true;
}

bool Carving::setTabWidth(Dim w)
{
    // As in the other setters here, true does not mean that an event was recorded, because an
    // equal value also returns true.
    if (w == tabWidth)
        return true;
    // The new value comes first and the old one second, the order in which undo() reads them.
    record(new IntPair(this, TabWidthChanged, int(w.value()), int(tabWidth.value())));
    tabWidth = w;
    return true;
}

bool Carving::setTabHeightValue(Dim h)
{
    if (h == tabHeight)
        return true;
    record(new IntPair(this, TabHeightChanged, int(h.value()), int(tabHeight.value())));
    tabHeight = h;
    return true;
}

bool Carving::setTabDepth(Dim d)
{
    if (d == tabDepth)
        return true;
    record(new IntPair(this, TabDepthChanged, int(d.value()), int(tabDepth.value())));
    tabDepth = d;
    return true;
}


// --------------------------------------------------------------------- undo

bool Carving::undo(UndoEvent* event, bool redo)
{
    // Codes outside this range belong to the base class. The test relies on the carving's codes
    // lying between these two, so a new code must be placed inside the range to reach the switch.
    int code = event->code;
    if (code < AngleDelta || code > TrajectoryChanged)
        return CarvingNode::undo(event, redo);
    // Flipping a flag is its own inverse, so these events need no stored value and ignore the
    // direction.
    auto toggle = [&](bool& f) { f = !f; };
    auto pairInt = [&](auto& f) {
        auto* e = static_cast<IntPair*>(event);
        f = redo ? e->v1 : e->v2;
    };
    // Dimensions travel in integer pairs, the type the tab setters record, and are turned back
    // into a Dim here.
    auto pairDim = [&](Dim& f) {
        auto* e = static_cast<IntPair*>(event);
        f = Dim(redo ? e->v1 : e->v2);
    };
    auto pairBool = [&](bool& f) {
        auto* e = static_cast<BoolPair*>(event);
        f = redo ? e->v1 : e->v2;
    };
    auto pairFloat = [&](float& f) {
        auto* e = static_cast<FloatPair*>(event);
        f = redo ? e->v1 : e->v2;
    };
    // The event type is derived from the field: for a field of type T* the event must be a pair of
    // exactly T* and T*, not of a base class pointer.
    auto pairPtr = [&](auto*& f) {
        using P = UndoEv2<std::remove_reference_t<decltype(f)>, std::remove_reference_t<decltype(f)>>;
        auto* e = static_cast<P*>(event);
        f = redo ? e->v1 : e->v2;
    };
    // A stored 15 adds 15 on redo and takes 15 off on undo, which gives the old value back only if
    // events are replayed in order.
    auto delta = [&](int& f) {
        int d = static_cast<UndoEv1<int>*>(event)->v1;
        f += redo ? d : -d;
    };
    switch (code) {
    case AngleDelta: delta(angle); setDirty(); break;
    case HFlipToggled: toggle(hFlipped); setDirty(); break;
    case VFlipToggled: toggle(vFlipped); setDirty(); break;
    case RegionToggled: toggle(region); setDirty(); infoChanged(); break;
    case InvertedToggled: toggle(inverted); break;
    case CopyAdded:
    case CopyRemoved: {
        Carving* child = static_cast<ChildEvent*>(event)->v1;
        // Redoing an addition and undoing a removal both add the child; the other two combinations
        // take it out. For CopyRemoved with redo false, the comparison is false == false, hence
        // true.
        bool add = (code == CopyAdded) == redo;
        if (add) {
            // The child may be listed already, and a second entry would break the rule that a copy
            // appears once.
            if (!copies.contains(child))
                copies.append(child);
        } else {
            copies.removeAll(child);
        }
        break;
    }
    case AutoCloseToggled:
        toggle(autoClose);
        setDirty();
        updateVertices(false);
        break;
    case SurfaceChanged: {
        auto* e = static_cast<UndoEv2<QelPtr<Surface>, QelPtr<Surface>>*>(event);
        surface = redo ? e->v1 : e->v2;
        setDirty();
        infoChanged();
        break;
    }
    case FeatherDelta: delta(feather); break;
    case AspectRatioChanged: {
        auto* e = static_cast<DoublePair*>(event);
        m_aspectRatio = redo ? e->v1 : e->v2;
        break;
    }
    case PatternChanged: {
        auto* e = static_cast<PatternPair*>(event);
        pattern = redo ? e->v1 : e->v2;
        setDirty();
        break;
    }
    case OptLevelDelta: delta(optLevel); break;
    case VCenteredToggled: toggle(vCentered); break;
    case HCenteredToggled: toggle(hCentered); break;
    case PathSplineChanged: {
        auto* e = static_cast<SplinePair*>(event);
        pathSpline = redo ? e->v1 : e->v2;
        // The event carries only the splines, so closed is worked out again from the one now in
        // use. Without a spline the carving is open.
        closed = pathSpline && pathSpline->closed;
        setDirty();
        break;
    }
    case CutOutToggled: toggle(cutOut); setDirty(); infoChanged(); break;
    case CutInnerToggled: toggle(cutInner); setDirty(); break;
    case CutHiddenToggled: toggle(cutHidden); setDirty(); break;
    case CutSizeChanged: pairInt(cutSize); setDirty(); break;
    case DraftLevelChanged: pairInt(draftLevel); break;
    case TabProfileChanged: pairInt(tabProfile); break;
    case TabHeightChanged: pairDim(tabHeight); break;
    case TabWidthChanged: pairDim(tabWidth); break;
    case FeatherFlipToggled: toggle(featherFlip); break;
    case TabDepthChanged: pairDim(tabDepth); break;
    // No tilt-changed mark: the rise the tilt gave is an event of the same
    // step and comes back with it.
    case HTiltChanged: pairFloat(hTilt); setDirty(); break;
    case VTiltChanged: pairFloat(vTilt); setDirty(); break;
    case TiltMaskChanged: pairBool(tiltMaskFallThrough); setDirty(); break;
    case SweepMateChanged: {
        auto* e = static_cast<CarvingPair*>(event);
        sweepMate = redo ? e->v1 : e->v2;
        setDirty();
        break;
    }
    case EnvelopeChanged: pairPtr(envelope); setDirty(); infoChanged(); break;
    case DecoratedChanged: pairBool(decorated); setDirty(); break;
    case FloorFeatherToggled: toggle(floorFeather); break;
    case FlattenedChanged: pairBool(flattened); setDirty(); break;
    case TrajectoryChanged: pairPtr(trajectory); setDirty(); infoChanged(); break;
    // A code within the range but without a case is reported as not handled, and the host is not
    // told of a change.
    default: return false;
    }
    if (m_host)
        m_host->markUndoChanged();
    return true;
}

// Called with an event that is being given up, and acts only on spline changes. If the change was
// undone, the new spline v1 is the unused one; otherwise it is the old one, v2.
void Carving::finalize(UndoEvent* event, bool undone)
{
    if (event->code != PathSplineChanged)
        return;
    // The spline the carving no longer uses goes with the event.
    auto* e = static_cast<SplinePair*>(event);
    PathSpline* unused = undone ? e->v1 : e->v2;
    // Comparing with pathSpline protects the spline in use, whatever the event says.
    if (unused && unused != pathSpline) {
        // Taking the pointer off the retired list first keeps the destructor from deleting it a
        // second time.
        m_retiredSplines.erase(std::remove(m_retiredSplines.begin(), m_retiredSplines.end(), unused),
                               m_retiredSplines.end());
        delete unused;
    }
}

// Removes the carving with its whole subtree of copies. Constraints and tree links go first, then
// the copies, and the node itself last.
bool Carving::remove(bool undoable)
{
    removeConstraints(undoable);
    if (master)
        master->delChild(this, undoable);
    // The loop needs its own copy of the list, because removing a child changes copies.
    const QList<Carving*> kids = copies;
    for (Carving* c : kids) {
        c->remove(undoable);
        // A child whose master is this carving has already left the list in its own remove(). This
        // call then finds nothing and records no second event.
        delChild(c, undoable);
    }
    releaseSweepMate();
    bool ok = CarvingNode::remove(undoable);
    // delChild() does not clear the master pointer, so the master can still be reached here and
    // recentred without this carving.
    if (ok && master)
        master->recenter();
    return ok;
}

// -------------------------------------------------------------- mirror tree

MirrorType Carving::compose(MirrorType a, MirrorType b)
{
    auto mirrored = [](MirrorType t) { return t == MirrorH || t == MirrorV || t == MirrorBoth; };
    // The same mirror twice cancels out. Two different ones make the third, which 6 - a - b finds
    // provided the three mirrored values add up to 6: MirrorH and MirrorV leave MirrorBoth.
    if (mirrored(a) && mirrored(b))
        return a == b ? MirrorSlave : MirrorType(6 - a - b);
    // With at most one mirrored type there is nothing to combine: the mirrored one wins, and if
    // neither is mirrored the result is b.
    if (mirrored(a))
        return a;
    return b;
}

// Climbs to the root of the copy tree and gathers the mirroring on the way. A MirrorH copy of a
// MirrorV copy reaches the root with MirrorBoth; a carving without a master returns itself with
// MirrorSlave.
Carving::Sibling Carving::masterOf() const
{
    Sibling s{const_cast<Carving*>(this), MirrorSlave};
    while (s.carving->master) {
        // The type must be combined before stepping up, because mirrorType relates a carving to
        // its own master.
        s.type = compose(s.type, s.carving->mirrorType);
        s.carving = s.carving->master;
    }
    return s;
}

// A carving that is itself a mirror of this type answers with itself. Otherwise only its direct
// copies are searched, and null means there is none.
Carving* Carving::getMirror(MirrorType t) const
{
    if (master && mirrorType == t)
        return const_cast<Carving*>(this);
    for (Carving* c : copies)
        if (c->mirrorType == t)
            return c;
    return nullptr;
}

// Maps a point by its distance from the first dimension vertex of each carving. With MirrorH,
// anchors at (10,10) and (100,10) and the point (15,12), the result is (95,12).
D<Dim> Carving::mapToSibling(const Sibling& sibling, Dim x, Dim y) const
{
    Vertex* f = first(Vertex::VDimension);
    Vertex* s = sibling.carving ? sibling.carving->first(Vertex::VDimension) : nullptr;
    // Without an anchor on both sides no mapping is possible, which the false flag tells the
    // caller; the zeros are not a position.
    if (!f || !s)
        return D<Dim>(Dim(0), Dim(0), false);
    double fx = f->x().value(), fy = f->y().value(), sx = s->x().value(), sy = s->y().value();
    double X = x.value(), Y = y.value();
    switch (sibling.type) {
    case MirrorH: return D<Dim>(Dim(sx - (X - fx)), Dim((Y - fy) + sy), true);
    case MirrorV: return D<Dim>(Dim((X - fx) + sx), Dim(sy - (Y - fy)), true);
    case MirrorBoth: return D<Dim>(Dim(sx - (X - fx)), Dim(sy - (Y - fy)), true);
    default: return D<Dim>(Dim((X - sx) + fx), Dim((Y - sy) + fy), true);
    }
}

void Carving::mirrorVertices(Carving* source, D<Dim> off)
{
    ConsValue* ox = nullptr;
    ConsValue* oy = nullptr;
    // The flag lets a caller ask for an explicit offset of zero. Without it, zero in both axes
    // leaves the two values null.
    if (off.x.toBool() || off.y.toBool() || off.flag) {
        ox = ConsValue::global(off.x, true);
        oy = ConsValue::global(off.y, true);
    }
    // An unlinked relief takes the first five vertices, which addCorners() lays down as four
    // corners and the rotate vertex. The source's midpoints are left out because initPattern()
    // makes new ones along with the constraints.
    if (isReliefKind(type) && mirrorType == MirrorNone) {
        int n = 0;
        for (Vertex* sv : source->m_vertices) {
            // The count starts at 0, so the loop stops on reaching the sixth vertex.
            if (n++ == 5)
                break;
            auto* v = new Vertex(this, sv, MirrorNone, ox, oy);
            v->insert(-1, false, true, false);
        }
        initPattern();
        return;
    }
    for (Vertex* sv : source->m_vertices) {
        auto* v = new Vertex(this, sv, mirrorType, ox, oy);
        v->insert(-1, false, true, false);
    }
}

// Makes an independent copy of an outline: vertices are created with MirrorNone and no offsets,
// and handles, centres and constraints are carried over afterwards.
void Carving::initVerticesForMCopy(Carving* source)
{
    for (Vertex* sv : source->m_vertices) {
        auto* v = new Vertex(this, sv, MirrorNone, nullptr, nullptr);
        v->insert(-1, false, true, false);
        if (sv->prevBezPt && v->prevBezPt) {
            v->prevBezPt->x = sv->prevBezPt->x;
            v->prevBezPt->y = sv->prevBezPt->y;
        }
        if (sv->nextBezPt && v->nextBezPt) {
            v->nextBezPt->x = sv->nextBezPt->x;
            v->nextBezPt->y = sv->nextBezPt->y;
        }
        if (sv->centerPt() && !v->centerPt()) {
            auto* c = new Vertex::CenterPt(*sv->centerPt());
            // The copied centre must be pointed at its new vertex, or it would go on referring to
            // the source's.
            c->vertex = v;
            // Radius and angles are not taken over from the source but start at zero.
            c->radius.value = c->startAngle.value = c->endAngle.value = Dim(0);
            v->_center = c;
        }
    }
    // Constraints tie vertices together, so they are copied only when all the vertices exist.
    Constraint::copy(source, this);
}

// A copy is listed once: adding it again changes nothing and records no event.
void Carving::addChild(Carving* copy, bool undoable)
{
    if (copies.contains(copy))
        return;
    copies.append(copy);
    if (undoable)
        record(new ChildEvent(this, CopyAdded, copy));
}

// Returns false when the copy is not listed, which remove() counts on. Only the list changes; the
// copy's own master pointer stays as it was.
bool Carving::delChild(Carving* copy, bool undoable)
{
    if (!copies.contains(copy))
        return false;
    copies.removeAll(copy);
    if (undoable)
        record(new ChildEvent(this, CopyRemoved, copy));
    return true;
}

// ------------------------------------------------------------ VertexOwner

VertexBoard* Carving::vertexBoard() const { return m_host ? m_host->vertexBoard() : nullptr; }

VertexSibling Carving::topMaster() const
{
    Sibling s = masterOf();
    return VertexSibling{s.carving, s.type};
}

QList<VertexSibling> Carving::mirrorSiblings() const
{
    QList<VertexSibling> out;
    for (const Sibling& s : siblings())
        out.append(VertexSibling{s.carving, s.type});
    return out;
}

bool Carving::isSiblingOf(const VertexOwner* other) const
{
    // Siblings are compared as VertexOwner pointers, the only type the caller has for the other
    // side.
    for (const Sibling& s : siblings())
        if (static_cast<const VertexOwner*>(s.carving) == other)
            return true;
    return false;
}

D<Dim> Carving::mapToSibling(const VertexSibling& sibling, Dim x, Dim y) const
{
    // The cast is unchecked, so the owner in the sibling must really be a Carving.
    return mapToSibling(Sibling{static_cast<Carving*>(sibling.owner), sibling.type}, x, y);
}

bool Carving::pointAtDistance(int position, Dim* x, Dim* y, Vertex** before, Vertex** after, Vertex::Type t)
{
    return CarvingOutlineQueries::instance()->pointAtDistance(this, position, x, y, before, after, t);
}

bool Carving::pointAtDistance(int position, double* x, double* y, Vertex** before, Vertex** after, Vertex::Type t)
{
    Dim dx, dy;
    // The Dim arguments select the other overload. On failure the caller's x and y are left
    // untouched.
    if (!pointAtDistance(position, &dx, &dy, before, after, t))
        return false;
    // Either output may be null when the caller needs only one coordinate.
    if (x)
        *x = dx.value();
    if (y)
        *y = dy.value();
    return true;
}

bool Carving::distanceAtPoint(Dim x, Dim y, int* position)
{
    return CarvingOutlineQueries::instance()->distanceAtPoint(this, x, y, position);
}

bool Carving::closestOffset(Dim x, Dim y, int* position)
{
    return CarvingOutlineQueries::instance()->closestOffset(this, x, y, position);
}

VertexPath* Carving::genSegmentPath(Vertex* v)
{
    return CarvingOutlineQueries::instance()->genSegmentPath(this, v);
}


void Carving::updateCarving(int how)
{
    // A copy is brought up to date through its master, which then updates
    // every other member of the family.
    if (updating)
        return;
    if (master) {
        masterOf().carving->updateCarving(how);
        return;
    }
    // Copies regenerate their surfaces when the master's was waiting.
    const bool waiting = surface && surface->regenerate;
    // The surface's regenerate flag is read before this call, because the update may clear it and
    // the copies would then not learn of it.
    updateSelf(how);
    for (Carving* c : family()) {
        // This carving has just been updated, and a member in the middle of its own update must
        // not be entered again.
        if (c == this || c->updating)
            continue;
        if (waiting && c->surface)
            c->surface->regenerate = true;
        c->updateSelf(how);
    }
}

D<Dim> Carving::offset(Dim dx, Dim dy)
{
    // A centred carving stays centred across its centred axis.
    if (hCentered)
        dx = 0;
    if (vCentered)
        dy = 0;
    // The result is what Vertex::offset reports, which can differ from the request: with hCentered
    // set, a request of (5,3) is passed on as (0,3).
    D<Dim> moved = Vertex::offset(m_vertices, D<Dim>(dx, dy));
    setDirty();
    return moved;
}




// ------------------------------------------------------------ ConsOutline

ConsPoint* Carving::vertexAt(int i) const
{
    // An index outside the list gives null instead of failing, and arcCenterAt() relies on that.
    return i >= 0 && i < m_vertices.size() ? m_vertices[i] : nullptr;
}

ConsPoint* Carving::arcCenterAt(int i) const
{
    Vertex* v = static_cast<Vertex*>(vertexAt(i));
    // A centre that exists but is not marked as set is treated as no centre.
    return v && v->centerPt() && v->centerPt()->set ? v->centerPt() : nullptr;
}

// -------------------------------------------------------- SplineFitTarget

namespace {
// Any form other than FBezier becomes a line, and in joinOf() any join other than ITangent becomes
// a corner.
Vertex::Form formOf(SplineFitTarget::Form f)
{
    return f == SplineFitTarget::FBezier ? Vertex::FBezier : Vertex::FLine;
}
Vertex::Intersect joinOf(SplineFitTarget::Join j)
{
    return j == SplineFitTarget::ITangent ? Vertex::ITangent : Vertex::ICorner;
}
} // namespace

// The handle returned is the vertex itself, which the methods below cast back. It is valid only as
// long as the carving keeps that vertex.
SplineFitTarget::VertexHandle Carving::addDimensionVertex(const DoublePoint& p, SplineFitTarget::Form form,
                                                          SplineFitTarget::Join join)
{
    return addVertex(Dim(p.x), Dim(p.y), Vertex::VDimension, formOf(form), joinOf(join), nullptr);
}

DoublePoint Carving::position(VertexHandle h) const
{
    auto* v = static_cast<Vertex*>(h);
    // A null handle gives a default point, so callers cannot tell it from a real position by the
    // result alone.
    return v ? DoublePoint(v->x().value(), v->y().value()) : DoublePoint();
}

void Carving::setJoin(VertexHandle h, SplineFitTarget::Join join)
{
    if (auto* v = static_cast<Vertex*>(h))
        v->_setIntersect(joinOf(join), true);
}

void Carving::setForm(VertexHandle h, SplineFitTarget::Form form)
{
    if (auto* v = static_cast<Vertex*>(h))
        v->_setForm(formOf(form), true);
}

DoublePoint Carving::prevControl(VertexHandle h) const
{
    auto* v = static_cast<Vertex*>(h);
    // These zeros are the result for a null handle.
    double x = 0, y = 0;
    if (v)
        v->getPrevBezierControlPoint(x, y);
    return DoublePoint(x, y);
}

void Carving::setPrevControl(VertexHandle h, const DoublePoint& p)
{
    // A null handle is ignored, here and in the other handle setters.
    if (auto* v = static_cast<Vertex*>(h))
        v->setPrevBezierControlPoint(p.x, p.y, nullptr);
}

void Carving::setNextControl(VertexHandle h, const DoublePoint& p)
{
    if (auto* v = static_cast<Vertex*>(h))
        v->setNextBezierControlPoint(p.x, p.y, nullptr);
}

// Appends to whatever the target already holds. Only pointers are copied, so both lists then refer
// to the same vertices.
void copyVertices(const VertexList& from, VertexList& to)
{
    for (Vertex* v : from)
        to.append(v);
}
