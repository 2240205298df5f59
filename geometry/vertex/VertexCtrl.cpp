// Bezier control points (offsets from their vertex) and join types.
#include "geometry/solver/Solver.h"
#include "geometry/vertex/Vertex.h"
#include "geometry/vertex/VertexOwner.h"
#include "geometry/vertex/VertexUtil.h"
#include <cmath>

using vtx::X;
using vtx::Y;

namespace {

// Accepts null, which counts as not set.
bool offsetSet(const ConsPoint* p)
{
    return p && p->isSet();
}

// Moves a control point to an offset with a quick solve.
void moveOffset(ConsPoint* p, double ox, double oy, Undo* u)
{
    // The target is an offset, but move wants a difference. Skipping a negligible one avoids a
    // needless solve.
    const double dx = ox - X(p), dy = oy - Y(p);
    if (!lenNonZero(dx) && !lenNonZero(dy))
        return;
    p->move(D<Dim>(dx, dy), SolveQuick, u);
}

} // namespace

// Writes the absolute position even if the control point is not set; it then comes from whatever
// offset is stored. Look at the result before relying on it.
bool Vertex::getNextBezierControlPoint(double& ox, double& oy) const
{
    ox = X(this) + X(nextBezPt);
    oy = Y(this) + Y(nextBezPt);
    return nextBezPt->isSet();
}

bool Vertex::getPrevBezierControlPoint(double& ox, double& oy) const
{
    ox = X(this) + X(prevBezPt);
    oy = Y(this) + Y(prevBezPt);
    return prevBezPt->isSet();
}

// Takes an absolute position and stores it as an offset from the vertex. Returns this vertex.
Vertex* Vertex::setNextBezierControlPoint(double ax, double ay, SnapShot* snap)
{
    const double ox = ax - X(this), oy = ay - Y(this);
    // The difference is old minus new, which is what the undo event records, so the move uses its
    // negative. With the vertex at x = 10, an offset of 5 and ax = 18, the new offset is 8, dx is
    // -3 and the point moves by +3.
    const double dx = X(nextBezPt) - ox, dy = Y(nextBezPt) - oy;
    if (lenNonZero(dx) || lenNonZero(dy)) {
        Undo* u = undoStack();
        if (u)
            u->add(new UndoEv2<Dim, Dim>(this, NextCtrlChanged, dx, dy));
        nextBezPt->move(D<Dim>(-dx, -dy), SolveQuick, u, 0, snap);
        if (carving)
            carving->setDirty();
    }
    // Placing a control point explicitly ends automatic placement, even if the point was already
    // there.
    autoCtrlPts = false;
    return this;
}

Vertex* Vertex::setPrevBezierControlPoint(double ax, double ay, SnapShot* snap)
{
    const double ox = ax - X(this), oy = ay - Y(this);
    const double dx = X(prevBezPt) - ox, dy = Y(prevBezPt) - oy;
    if (lenNonZero(dx) || lenNonZero(dy)) {
        Undo* u = undoStack();
        if (u)
            u->add(new UndoEv2<Dim, Dim>(this, PrevCtrlChanged, dx, dy));
        prevBezPt->move(D<Dim>(-dx, -dy), SolveQuick, u, 0, snap);
        if (carving)
            carving->setDirty();
    }
    autoCtrlPts = false;
    return this;
}

// Mirrors both offsets about the vertex by negating x or y. An offset that lies on the mirror axis
// needs no change and is skipped; one that should move but does not makes the call fail.
bool Vertex::flipBezControlPoints(bool horizontal)
{
    if (!nextBezPt)
        return false;
    Undo* u = undoStack();
    for (ConsPoint* p : {nextBezPt, prevBezPt}) {
        if (!p)
            return true;
        const double nx = horizontal ? -X(p) : X(p);
        const double ny = horizontal ? Y(p) : -Y(p);
        const double dx = nx - X(p), dy = ny - Y(p);
        if (!lenNonZero(dx) && !lenNonZero(dy))
            continue;
        const D<Dim> got = p->move(D<Dim>(dx, dy), SolveQuick, u);
        if (got.x == 0 && got.y == 0)
            return false;
    }
    return true;
}

// The pointers are exchanged, not the coordinates, so constraints attached to a control point stay
// with it. A mirror hands the call to its direct master, which then swaps the siblings as well;
// swapping here too would undo the exchange.
void Vertex::swapControlPoints(bool undoable)
{
    if (carving && carving->isMirror()) {
        if (Vertex* m = sameIndexIn(carving->directMaster()); m && m != this) {
            m->swapControlPoints(undoable);
            return;
        }
    }
    if (carving)
        for (const VertexSibling& s : carving->mirrorSiblings())
            if (Vertex* v = sameIndexIn(s.owner))
                std::swap(v->prevBezPt, v->nextBezPt);
    std::swap(prevBezPt, nextBezPt);
    if (undoable)
        if (Undo* u = undoStack())
            u->add(new UndoEvent(this, CtrlPointsSwapped));
    if (carving)
        carving->setDirty();
}

// Keeps the control points of a straight or arc segment from a to b in line with its shape
// although they are not used to draw it. Neighbouring joins can then read a sensible tangent from
// them. Other forms are left untouched.
void Vertex::fixHiddenControlPts(Vertex* a, Vertex* b)
{
    if (!a || !b)
        return;
    Undo* u = a->undoStack();
    if (a->_form == ArcForm && a->hasCenter()) {
        const D<Dim> c = a->center();
        const double r = a->radius();
        // These angles point from the ends towards the centre, so a quarter turn gives the
        // tangent. With centre (0, 0), a at (10, 0) and b at (0, 10), forward, the offsets are (0,
        // 10) at a and (10, 0) at b: one points along the arc, the other back along it.
        const double ta = std::atan2(double(c.y) - Y(a), double(c.x) - X(a));
        const double tb = std::atan2(double(c.y) - Y(b), double(c.x) - X(b));
        double pa, pb;
        if (!a->arcReversed()) {
            pa = ta - M_PI / 2;
            pb = tb + M_PI / 2;
        } else {
            pa = ta + M_PI / 2;
            pb = tb - M_PI / 2;
        }
        moveOffset(a->nextBezPt, r * std::cos(pa), r * std::sin(pa), u);
        moveOffset(b->prevBezPt, r * std::cos(pb), r * std::sin(pb), u);
    } else if (a->_form == LineForm || a->_form == ArcForm) {
        // An arc without a centre is treated like a line. From (0, 0) to (30, 0) the offsets are
        // (10, 0) and (-10, 0), a third of the way from each end.
        const double dx = (X(b) - X(a)) / 3, dy = (Y(b) - Y(a)) / 3;
        moveOffset(a->nextBezPt, dx, dy, u);
        moveOffset(b->prevBezPt, -dx, -dy, u);
    }
}

void Vertex::fixBezierControlPts(Vertex* v)
{
    if (!v)
        return;
    // At an open end the control point outside the path is put onto the vertex, an offset of zero.
    // This goes through the public setter and so also clears autoCtrlPts.
    if (!v->_prev)
        v->setPrevBezierControlPoint(X(v), Y(v), nullptr);
    if (!v->_next)
        v->setNextBezierControlPoint(X(v), Y(v), nullptr);
    if (v->_intersect == Tangent) {
        v->fixBezierTangent();
        return;
    }
    // For a join that is not tangent, only control points that are not set get a default; existing
    // ones are kept.
    if (Vertex* n = v->_next) {
        Undo* u = v->undoStack();
        const double dx = (X(n) - X(v)) / 3, dy = (Y(n) - Y(v)) / 3;
        if (!v->nextBezPt->isSet())
            moveOffset(v->nextBezPt, dx, dy, u);
        if (!n->prevBezPt->isSet())
            moveOffset(n->prevBezPt, -dx, -dy, u);
    }
}

// Only a vertex with a Bezier segment on at least one side needs work. Automatic placement is
// switched on when both sides are Bezier, because then both control points depend on each other.
bool Vertex::fixBezierTangent()
{
    const bool out = _next && _form == BezierForm;
    const bool in = _prev && _prev->_form == BezierForm;
    if (!out && !in)
        return true;
    updateTangentBezPoint(out, in);
    if (out && in)
        autoCtrlPts = true;
    return true;
}

// Lines up control points with the tangent at this vertex. If both segments are Bezier, the two
// points are made opposite; if only one is, its point follows the neighbouring line or arc.
void Vertex::updateTangentBezPoint(bool out, bool in)
{
    Undo* u = undoStack();
    Vertex* P = prev(Outline);
    Vertex* N = next(Outline);
    const double vx = X(this), vy = Y(this);
    auto len = [](const ConsPoint* p) { return std::hypot(X(p), Y(p)); };
    if (out && in) {
        // The next control point leads when it is set. The previous one is turned to face the
        // opposite way but keeps its length, or takes the same length if it had none. With next
        // (6, 0) and previous (0, 3), s is 0.5 and previous becomes (-3, 0).
        if (offsetSet(nextBezPt)) {
            const double ln = len(nextBezPt), lp = len(prevBezPt);
            const double s = lp == 0 ? 1 : lp / ln;
            moveOffset(prevBezPt, -X(nextBezPt) * s, -Y(nextBezPt) * s, u);
        } else if (offsetSet(prevBezPt)) {
            const double ln = len(nextBezPt), lp = len(prevBezPt);
            const double s = ln == 0 ? 1 : ln / lp;
            moveOffset(nextBezPt, -X(prevBezPt) * s, -Y(prevBezPt) * s, u);
        } else if (N) {
            // With neither point set, the tangent aims at the next vertex's control point, a tenth
            // of the chord long. The lower limit of 1.0 prevents a division by zero when the
            // target coincides with this vertex.
            double ux = X(N) + X(N->prevBezPt) - vx, uy = Y(N) + Y(N->prevBezPt) - vy;
            const double d = std::max(std::hypot(ux, uy), 1.0);
            const double l = std::hypot(X(N) - vx, Y(N) - vy) / 10;
            ux = ux / d * l;
            uy = uy / d * l;
            moveOffset(nextBezPt, ux, uy, u);
            moveOffset(prevBezPt, -ux, -uy, u);
        }
    } else if (out) {
        double ox = X(nextBezPt), oy = Y(nextBezPt);
        if (P && _intersect == Tangent) {
            // A length already chosen is kept, so only the direction changes; otherwise a third of
            // the distance to the neighbour is used.
            const double l = offsetSet(nextBezPt) ? len(nextBezPt) : std::hypot(vx - X(P), vy - Y(P)) / 3;
            if (P->_form == LineForm) {
                const double a = std::atan2(vy - Y(P), vx - X(P));
                ox = l * std::cos(a);
                oy = l * std::sin(a);
            } else if (P->_form == ArcForm && P->_center) {
                const double s = P->arcReversed() ? 1 : -1;
                // The arguments are exchanged on purpose of the geometry: the angle built this way
                // yields the tangent instead of the radius. With the centre at (0, 0), this vertex
                // at (10, 0), a forward arc and l = 5, the offset is (0, 5), continuing the arc.
                const double a = std::atan2(s * (vx - X(P->_center)), s * (vy - Y(P->_center)));
                ox = l * std::cos(a);
                oy = -l * std::sin(a);
            }
        } else if (!offsetSet(nextBezPt) && N) {
            double ux = X(N) + X(N->prevBezPt) - vx, uy = Y(N) + Y(N->prevBezPt) - vy;
            const double d = std::max(std::hypot(ux, uy), 1.0);
            const double l = std::hypot(X(N) - vx, Y(N) - vy) / 10;
            ox = ux / d * l;
            oy = uy / d * l;
        }
        moveOffset(nextBezPt, ox, oy, u);
    } else if (in) {
        double ox = X(prevBezPt), oy = Y(prevBezPt);
        if (N && _intersect == Tangent) {
            const double l = offsetSet(prevBezPt) ? len(prevBezPt) : std::hypot(vx - X(N), vy - Y(N)) / 3;
            if (_form == LineForm) {
                const double a = std::atan2(vy - Y(N), vx - X(N));
                ox = l * std::cos(a);
                oy = l * std::sin(a);
            } else if (_form == ArcForm && _center) {
                // The sign is the opposite of the one used for the outgoing point, since the
                // incoming control point must point back against the arc's direction.
                const double s = arcReversed() ? -1 : 1;
                const double a = std::atan2(s * (vx - X(_center)), s * (vy - Y(_center)));
                ox = l * std::cos(a);
                oy = -l * std::sin(a);
            }
        } else if (!offsetSet(prevBezPt) && P) {
            double ux = X(P) + X(P->nextBezPt) - vx, uy = Y(P) + Y(P->nextBezPt) - vy;
            const double d = std::max(std::hypot(ux, uy), 1.0);
            const double l = std::hypot(vx - X(P), vy - Y(P)) / 10;
            ox = ux / d * l;
            oy = uy / d * l;
        }
        moveOffset(prevBezPt, ox, oy, u);
    }
    if (carving)
        carving->setDirty();
}

// Repairs the control points around this vertex after it or an adjacent arc has changed. Segments
// that are not Bezier are derived first, and the join at their far end is then adjusted to them.
void Vertex::fixControlPts()
{
    Vertex* v = this;
    // A midpoint stands for its segment: repair both its ends.
    while (v->vertexType == Midpoint && v->_prev && v->_next) {
        v->_prev->fixControlPts();
        Vertex* end = v->_next;
        // Stops when the path closes on this same vertex, which would otherwise loop forever.
        if (end == v)
            return;
        v = end;
    }
    Vertex* P = v->_prev;
    Vertex* N = v->_next;
    bool before = false, after = false;
    if (P && P->_form != BezierForm) {
        fixHiddenControlPts(P, v);
        fixBezierControlPts(P);
        before = true;
    }
    if (N && v->_form != BezierForm) {
        fixHiddenControlPts(v, N);
        fixBezierControlPts(N);
        after = true;
    }
    // With both neighbouring segments derived above, both control points of this vertex are
    // already placed and need no Bezier repair.
    if (!(before && after))
        fixBezierControlPts(v);
}

// With check off, the value is stored for the vertex and its siblings without validation or
// repair. With check on, the join must be allowed, and midpoints, control points and arcs are
// brought up to date.
bool Vertex::_setIntersect(Intersect value, bool check)
{
    if (carving && carving->isMirror()) {
        Vertex* m = sameIndexIn(carving->directMaster());
        if (m && m != this)
            return m->_setIntersect(value, check);
    }
    if (!inList || !carving)
        return false;
    if (check && !canIntersect(value))
        return false;
    if (value == _intersect)
        return true;
    Undo* u = undoStack();
    vtx::Rollback rb(u);
    // Undo stores the difference between the enum values. Siblings may start from another value,
    // so a difference is computed for each.
    const int d = int(value) - int(_intersect);
    _intersect = value;
    if (u)
        u->add(new UndoEv1<int>(this, IntersectChanged, d));
    carving->setDirty();
    for (const VertexSibling& s : carving->mirrorSiblings()) {
        Vertex* v = sameIndexIn(s.owner);
        if (!v)
            continue;
        const int dv = int(value) - int(v->_intersect);
        v->_intersect = value;
        if (u)
            u->add(new UndoEv1<int>(v, IntersectChanged, dv));
        s.owner->setDirty();
    }
    if (!check)
        return true;
    if (!updateMidpoints(false))
        return rb.fail();
    // Only a change to Tangent has to move control points; for other join types the existing ones
    // can stay.
    if ((_form == BezierForm || (_prev && _prev->_form == BezierForm)) && value == Tangent)
        fixBezierTangent();
    // The tangent constraints belong to the arcs on either side, so both have to be refitted. If
    // the join is no longer tangent, this is also where those constraints are removed.
    if (_form == ArcForm && !fixArc())
        return rb.fail();
    if (_prev && _prev->_form == ArcForm && !_prev->fixArc())
        return rb.fail();
    return true;
}
