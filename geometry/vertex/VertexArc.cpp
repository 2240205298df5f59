// Arcs: their centres, the constraints that hold a centre, direction and
// radius.
#include "foundation/math/Plane.h"
#include "geometry/solver/Constraint.h"
#include "geometry/solver/Solver.h"
#include "geometry/vertex/Vertex.h"
#include "geometry/vertex/VertexOwner.h"
#include "geometry/vertex/VertexUtil.h"
#include <QtGlobal>
#include <cmath>

using vtx::X;
using vtx::Y;

// ---- the centre point ----

Vertex::CenterPt::CenterPt(Vertex* v, Dim x_, Dim y_)
    : ConsPoint(x_, y_, false), vertex(v), radius(0, false), endAngle(0, true), startAngle(0, true)
{
    // copyAngle compares className with "Vertex" to tell a segment's end from a base point, so
    // this string has to stay different from "Vertex".
    className = "CenterPt";
    sticky = true;
}

// The base is built from x and y rather than from o, so no constraint is carried over here.
// Constraints refer to the addresses of radius and the two angles, so a copy needs its own set,
// which checkConstraints creates. The copy still points at the same vertex as the source until
// someone reassigns it.
Vertex::CenterPt::CenterPt(const CenterPt& o)
    : ConsPoint(o.x, o.y, false), vertex(o.vertex), set(o.set), radius(o.radius.value, o.radius.readOnly),
      endAngle(o.endAngle.value, true), startAngle(o.startAngle.value, true)
{
    className = "CenterPt";
    sticky = true;
}

Vertex::CenterPt::~CenterPt() = default;

// A moved centre alters the shape of the owner and of its mirrors, so both are marked dirty. A
// centre without a vertex, or whose vertex has no owner, has nothing to notify.
void Vertex::CenterPt::changed() const
{
    if (!vertex || !vertex->carving)
        return;
    vertex->carving->setDirty();
    for (const VertexSibling& s : vertex->carving->mirrorSiblings())
        if (s.owner)
            s.owner->setDirty();
}

// Sorts the constraints on this centre into four roles by comparing variable addresses, not
// values. The first match for a role wins, a role without a match yields null, and a caller may
// pass null for a role it does not need.
void Vertex::CenterPt::findConstraints(
    Constraint** sr, Constraint** er, Constraint** st, Constraint** et) const
{
    Constraint* found[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < constraints.count(); ++i) {
        Constraint* c = constraints.at(i);
        if (c->varCount < 3 || c->vars[0] != this)
            continue;
        if (c->kind == Constraint::Distance && c->vars[2] == &radius) {
            if (c->vars[1] == vertex) {
                if (!found[0])
                    found[0] = c;
            } else if (!found[1]) {
                // The other end is not compared with the current next vertex. A radius constraint
                // still tied to a former neighbour therefore lands here too, which lets
                // checkConstraints notice and replace it.
                found[1] = c;
            }
        } else if (c->kind == Constraint::Angle && c->varCount >= 4) {
            if (c->vars[3] == &startAngle && !found[2])
                found[2] = c;
            else if (c->vars[3] == &endAngle && !found[3])
                found[3] = c;
        }
    }
    if (sr)
        *sr = found[0];
    if (er)
        *er = found[1];
    if (st)
        *st = found[2];
    if (et)
        *et = found[3];
}

// Brings the constraints in line with the current neighbours, forms and join types: two distances
// sharing one radius value keep both ends on the circle, and up to two angles keep the joins
// tangent. Call it after changing the set flag, the direction or a join type, since it reads all
// of these. It returns false on a mirror, whose centre is derived from its master.
bool Vertex::CenterPt::checkConstraints(bool undoable)
{
    if (!vertex || !vertex->carving || vertex->carving->isMirror())
        return false;
    Undo* u = undoable ? vtx::undoOf(vertex->carving) : nullptr;
    Constraint *sr, *er, *st, *et;
    findConstraints(&sr, &er, &st, &et);
    Vertex* next = vertex->_next;
    // Without a usable centre or end, or while vertices are being moved, the arc must not hold
    // anything. The radius constraints are only deactivated and can be activated again by a later
    // call; the tangent ones are removed and rebuilt.
    if (!set || !next || Vertex::movingVertices) {
        if (sr)
            sr->deactivate(u);
        if (er)
            er->deactivate(u);
        if (st)
            st->remove(u);
        if (et)
            et->remove(u);
        return true;
    }
    bool ok = true;
    // Start radius.
    if (!sr || !sr->active) {
        // The radius is measured before the constraint is activated, so the start constraint
        // already agrees with the geometry. With the centre at (3, 4) and the vertex at (0, 0) the
        // value becomes 5. An active constraint skips this and keeps its radius.
        radius.set(std::hypot(X(this) - X(vertex), Y(this) - Y(vertex)), u);
        if (!sr)
            sr = new DistanceCons(this, vertex, &radius, Constraint::Both, u);
        ok = sr->activate(SolveFull, u);
    }
    // End radius.
    if (er && er->vars[1] != next) {
        // The arc now ends at another vertex, for example after an insertion, so the constraint to
        // the old end must go before a new one is made.
        er->remove(u);
        er = nullptr;
    }
    if (!er)
        er = new DistanceCons(this, next, &radius, Constraint::Both, u);
    if (!er->active && !er->activate(SolveFull, u))
        ok = false;
    // Start tangent.
    Vertex* prev = vertex->_prev;
    // Bezier neighbours are left out because their tangency is kept by moving control points, not
    // by an angle constraint.
    if (prev && vertex->_intersect == Tangent && prev->_form != BezierForm && vertex->_form != BezierForm) {
        ConsPoint* p = prev;
        double ang;
        // Two arcs are tangent where the joint and both centres lie on one line. Arcs turning the
        // same way have their centres on the same side, an angle of 0; arcs turning opposite ways
        // have the joint between the centres, an angle of 180.
        if (prev->_form == ArcForm) {
            if (!prev->_center)
                p = nullptr;
            else
                p = prev->_center;
            ang = (prev->arcReversed() != vertex->arcReversed()) ? 180 : 0;
        } else {
            // Against a straight segment the radius must be perpendicular. The turning direction
            // decides on which side of the line the centre lies, hence 90 or 270.
            ang = vertex->arcReversed() ? 90 : 270;
        }
        if (p) {
            // An existing constraint is reused only if the apex, the far point and the angle all
            // match. The angles are compared as Dim, so differences below that type's resolution
            // do not cause a rebuild.
            const bool same
                = st && st->vars[1] == vertex && st->vars[2] == p && Dim(startAngle.value) == Dim(ang);
            if (same) {
                if (!st->active && !st->activate(SolveFull, u))
                    ok = false;
            } else {
                if (st)
                    st->remove(u);
                // The three fields are written together so that none of them still holds the angle
                // of an earlier constraint.
                startAngle.value = startAngle.saved = startAngle.target = ang;
                st = new AngleCons(this, vertex, p, &startAngle, u);
                if (!st->activate(SolveFull, u))
                    ok = false;
            }
        } else if (st) {
            st->remove(u);
        }
    } else if (st) {
        st->remove(u);
    }
    // End tangent.
    Vertex* after = next->_next;
    // Only a following straight segment is handled here. If an arc follows, that arc holds the
    // same joint through its own start tangent, and a second constraint would duplicate it.
    if (after && next->_intersect == Tangent && next->_form == LineForm) {
        // The angles are swapped compared with the start, because the line is now seen from the
        // arc's other end.
        const double ang = vertex->arcReversed() ? 270 : 90;
        const bool same
            = et && et->vars[1] == next && et->vars[2] == after && Dim(endAngle.value) == Dim(ang);
        if (same) {
            if (!et->active && !et->activate(SolveFull, u))
                return false;
        } else {
            if (et)
                et->remove(u);
            endAngle.value = endAngle.saved = endAngle.target = ang;
            et = new AngleCons(this, next, after, &endAngle, u);
            if (!et->activate(SolveFull, u))
                return false;
        }
    } else if (et) {
        et->remove(u);
    }
    return ok;
}

// ---- queries ----

D<Dim> Vertex::center() const
{
    // A mirror's centre is the one of the vertex at the same index in the top master, mapped into
    // this owner's coordinates. The flag in the result tells whether a centre exists; without one
    // the result is (0, 0) with the flag off.
    if (carving && carving->isMirror()) {
        const VertexSibling top = carving->topMaster();
        Vertex* m = sameIndexIn(top.owner);
        if (!m || m == this || !m->_center || !m->_center->set)
            return D<Dim>(0, 0, false);
        D<Dim> p = carving->mapToSibling(VertexSibling {top.owner, top.type}, X(m->_center), Y(m->_center));
        p.flag = true;
        return p;
    }
    if (_center && _center->set)
        return D<Dim>(_center->x, _center->y, true);
    return D<Dim>(0, 0, false);
}

bool Vertex::hasCenter() const
{
    const D<Dim> c = center();
    // The flag is tested first, so a real centre at (0, 0) counts.
    return c.flag || c.x != 0 || c.y != 0;
}

// Measured from the current positions, not read from the centre's radius value. Because center()
// maps mirrors, this works on them too. Anything but an arc with a centre gives 0.
Dim Vertex::radius() const
{
    if (_form != ArcForm || !hasCenter())
        return 0;
    const D<Dim> c = center();
    return std::hypot(X(this) - double(c.x), Y(this) - double(c.y));
}

// The read-only flag on the master's radius value is the record of a fixed radius; setRadius
// writes it.
bool Vertex::radiusFixed() const
{
    const Vertex* m = masterVertex();
    if (m->_form != ArcForm || !m->_center || !m->_center->set)
        return false;
    return m->_center->radius.readOnly;
}

// Takes the point halfway along the sweep from this vertex to the next. An arc without a centre
// falls back to the middle of its chord. Either output may be null.
bool Vertex::arcMidpoint(Dim* ox, Dim* oy) const
{
    if (_form != ArcForm || !_next)
        return false;
    const double x0 = X(this), y0 = Y(this), x1 = X(_next), y1 = Y(_next);
    if (!hasCenter()) {
        if (ox)
            *ox = (x0 + x1) / 2;
        if (oy)
            *oy = (y0 + y1) / 2;
        return true;
    }
    const D<Dim> c = center();
    const double cx = c.x, cy = c.y;
    const double r = std::hypot(x0 - cx, y0 - cy);
    const double a1 = std::atan2(y0 - cy, x0 - cx);
    double a2 = std::atan2(y1 - cy, x1 - cx);
    // atan2 gives angles within one turn, so the end angle is shifted until it lies on the
    // travelled side of the start. With centre (0, 0), start (10, 0) and end (0, 10), the middle
    // angle is 45 degrees; reversed, the end becomes -270 and the middle -135, on the far side of
    // the circle.
    if (arcReversed()) {
        if (a2 > a1)
            a2 -= 2 * M_PI;
    } else if (a2 < a1) {
        a2 += 2 * M_PI;
    }
    const double m = (a1 + a2) / 2;
    if (ox)
        *ox = cx + r * std::cos(m);
    if (oy)
        *oy = cy + r * std::sin(m);
    return true;
}

// ---- finding a centre ----

bool Vertex::getCenterForFreeArc(int ex, int ey, int w, int h, double* cx, double* cy) const
{
    // Chooses a centre for an arc from this vertex to (ex, ey) inside an area of w by h. The arc
    // bulges to one side of its chord, and o is the room from the chord's middle to the edge on
    // that side. With enough room the middle itself is the centre, giving a half circle.
    const double x0 = X(this), y0 = Y(this), x1 = ex, y1 = ey;
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    const double dx = x1 - x0, dy = y1 - y0;
    const double half = std::hypot(dx, dy) / 2;
    double o;
    if (std::fabs(dx) > std::fabs(dy))
        o = x1 > x0 ? my : h - my;
    else
        o = y1 > y0 ? w - mx : mx;
    double rx = mx, ry = my;
    if (o != 0 && o < half) {
        const double th = std::atan2(dy, dx) + M_PI / 2;
        // Radius of the circle whose bow over the chord is exactly o high. From (0, 3) to (10, 3),
        // o is 3 and half is 5, so r is 34 / 6 = 5.67 and the centre lands at (5, 5.67): the arc
        // just touches y = 0.
        const double r = (o * o + half * half) / (2 * o);
        rx = mx + (r - o) * std::cos(th);
        ry = my + (r - o) * std::sin(th);
    }
    if (cx)
        *cx = rx;
    if (cy)
        *cy = ry;
    return true;
}

// The centre lies where the normal at the tangent point meets the perpendicular bisector of the
// chord to (ex, ey). The tangent comes from the previous segment, else from the next one, or from
// this segment if ownSegment is set. Returns 0 when no centre can be found, otherwise 1 or -1 for
// the side of the tangent the centre is on.
int Vertex::getCenterForTangentArc(int ex, int ey, double* cx, double* cy, bool ownSegment) const
{
    if (!_prev && !_next)
        return 0;
    double tx, ty, tdx = 0, tdy = 0, nx = 0, ny = 0;
    bool haveN = false;
    // Uses tx and ty, so they must be set before the call. The normal runs through the arc's
    // centre, and s picks the tangent's direction along the arc.
    auto arcTangent = [&](const Vertex* arc, double s) -> bool {
        const D<Dim> c = arc->center();
        if (!arc->hasCenter())
            return false;
        nx = double(c.x) - tx;
        ny = double(c.y) - ty;
        // n x (0, 0, s)
        tdx = ny * s;
        tdy = -nx * s;
        haveN = true;
        return true;
    };
    if (_prev) {
        tx = X(this);
        ty = Y(this);
        switch (_prev->_form) {
        case LineForm:
            tdx = X(_prev) - tx;
            tdy = Y(_prev) - ty;
            break;
        case BezierForm:
            // Control points are offsets from their vertex, so the offset is already the tangent
            // direction.
            tdx = X(prevBezPt);
            tdy = Y(prevBezPt);
            break;
        case ArcForm:
            if (!arcTangent(_prev, _prev->arcReversed() ? 1 : -1))
                return 0;
            break;
        default:
            qWarning("Unexpected _form at %d", 1);
            return 0;
        }
    } else if (!ownSegment) {
        tx = X(_next);
        ty = Y(_next);
        switch (_next->_form) {
        case LineForm:
            if (_next->_next) {
                tdx = tx - X(_next->_next);
                tdy = ty - Y(_next->_next);
            } else {
                tdx = tx;
                tdy = ty;
            }
            break;
        case BezierForm:
            tdx = -X(_next->nextBezPt);
            tdy = -Y(_next->nextBezPt);
            break;
        case ArcForm:
            if (!arcTangent(_next, _next->arcReversed() ? 1 : -1))
                return 0;
            break;
        default:
            qWarning("Unexpected _form at %d", 2);
            return 0;
        }
    } else {
        // Here the tangent points forward along the path, while the two branches above make it
        // point backward. The sign returned at the end follows that direction.
        tx = X(this);
        ty = Y(this);
        switch (_form) {
        case LineForm:
            if (!_next)
                return 0;
            tdx = X(_next) - tx;
            tdy = Y(_next) - ty;
            break;
        case BezierForm:
            tdx = X(nextBezPt);
            tdy = Y(nextBezPt);
            break;
        case ArcForm:
            if (!arcTangent(this, arcReversed() ? -1 : 1))
                return 0;
            break;
        default:
            qWarning("Unexpected _form at %d", 3);
            return 0;
        }
    }
    if (!haveN) {
        nx = tdy;
        ny = -tdx;
    }
    const double x0 = X(this), y0 = Y(this);
    const double mx = (x0 + ex) / 2, my = (y0 + ey) / 2;
    const double ux = x0 - mx, uy = y0 - my;
    // u x (0, 0, 1) = (uy, -ux)
    double ix, iy;
    // With this vertex at (0, 0), a line arriving from (-10, 0) and an end at (10, 10), the normal
    // is x = 0 and the bisector passes through (5, 5) and (0, 10). The centre is (0, 10) and the
    // result is -1.
    if (!findIntersection(tx, ty, tx + nx, ty + ny, mx, my, mx + uy, my - ux, &ix, &iy))
        return 0;
    if (cx)
        *cx = ix;
    if (cy)
        *cy = iy;
    return ((tx - ix) * tdy - (ty - iy) * tdx > 0) ? 1 : -1;
}

// ---- changing a centre ----

bool Vertex::setCenter(Dim cx, Dim cy, bool undoable, SnapShot* snap, bool repair)
{
    if (!inList || !carving)
        return false;
    // A mirror stores no centre of its own: the point is mapped into the top master's coordinates
    // and set there. The snapshot is not passed on, and control points are repaired.
    if (carving->isMirror()) {
        const VertexSibling top = carving->topMaster();
        Vertex* m = sameIndexIn(top.owner);
        if (!m || m == this)
            return false;
        const D<Dim> p = top.owner->mapToSibling(VertexSibling {carving, top.type}, cx, cy);
        return m->setCenter(p.x, p.y, undoable, nullptr, true);
    }
    Undo* u = undoable ? undoStack() : nullptr;
    vtx::Rollback rb(undoStack());
    if (_center) {
        // move takes a distance, not a position. A result of zero without the flag is treated as a
        // refused move.
        const D<Dim> d
            = _center->move(D<Dim>(double(cx) - X(_center), double(cy) - Y(_center)), SolveQuick, u, 0, snap);
        if (d.x == 0 && d.y == 0 && !d.flag)
            return rb.fail();
    } else {
        _center = new CenterPt(this, cx, cy);
        carving->setDirty();
    }
    // The point object and its set flag are separate, because clrCenter keeps the object and only
    // clears the flag. Setting a centre again reuses it, and undo only has to flip the flag.
    if (!_center->set) {
        _center->set = true;
        carving->setDirty();
        if (u)
            u->add(new UndoEvent(this, CenterSetFlipped));
    }
    if (repair)
        fixControlPts();
    _center->checkConstraints(undoable);
    for (const VertexSibling& s : carving->mirrorSiblings())
        if (s.owner)
            s.owner->setDirty();
    if (!carving->recenter())
        return rb.fail();
    return true;
}

// The flag must be cleared before checkConstraints runs, since that is what makes it release the
// radius and tangent constraints. Returns false if there was no centre to clear.
bool Vertex::clrCenter(bool undoable)
{
    Vertex* m = masterVertex();
    if (!m->_center || !m->_center->set)
        return false;
    m->_center->set = false;
    if (undoable)
        if (Undo* u = m->undoStack())
            u->add(new UndoEvent(m, CenterSetFlipped));
    if (m->carving)
        m->carving->setDirty();
    m->_center->checkConstraints(undoable);
    return true;
}

// An arc without a centre has nothing to check and counts as fine. On a mirror the master is
// checked, with undo regardless of the argument.
bool Vertex::chkCenter(bool undoable)
{
    if (carving && carving->isMirror()) {
        Vertex* m = masterVertex();
        if (m == this)
            return true;
        return m->chkCenter(true);
    }
    if (!_center || !_center->set)
        return true;
    return _center->checkConstraints(undoable);
}

// Returns false also when the arc already runs the requested way, so a false result need not mean
// a failure.
bool Vertex::reverseArc(bool reversed)
{
    Vertex* m = masterVertex();
    if (m != this)
        return m->reverseArc(reversed);
    if (arcReversed() == reversed || !carving)
        return false;
    Undo* u = undoStack();
    vtx::Rollback rb(u);
    flags ^= VArcRev;
    if (u)
        u->add(new UndoEvent(this, ArcReversed));
    for (const VertexSibling& s : carving->mirrorSiblings()) {
        Vertex* v = sameIndexIn(s.owner);
        if (!v)
            continue;
        // The bit is toggled rather than assigned, so a sibling that differed from its master
        // still differs afterwards. Each sibling gets its own undo event.
        v->flags ^= VArcRev;
        if (u)
            u->add(new UndoEvent(v, ArcReversed));
        s.owner->setDirty();
    }
    carving->setDirty();
    // The tangent angles depend on the direction, for example 90 against 270 at a line, so the
    // constraints have to be rebuilt after the flip.
    if (_center && !_center->checkConstraints(true))
        return rb.fail();
    return true;
}

bool Vertex::setRadius(Dim r, bool fixed)
{
    Vertex* m = masterVertex();
    if (m != this)
        return m->setRadius(r, fixed);
    if (_form != ArcForm || !_center || !_center->set)
        return false;
    Undo* u = undoStack();
    vtx::Rollback rb(u);
    // The radius is locked while the solver drives it to r; whether it stays locked afterwards is
    // decided by fixed, once the solve has succeeded.
    _center->radius.setReadOnly(true, u);
    Solver solver(&_center->radius);
    solver.reset();
    solver.set(&_center->radius, r);
    const bool ok = solver.solve(SolveFull);
    solver.finish(ok, u);
    if (!ok)
        return rb.fail();
    _center->radius.setReadOnly(fixed, u);
    return true;
}

// Gives an arc between two straight segments a centre if it has none, then renews its constraints
// and solves. An arc that still has no centre is left as it is and counts as success.
bool Vertex::fixArc()
{
    Undo* u = undoStack();
    if (!_center || !_center->set) {
        Vertex* p = _prev;
        Vertex* n = _next;
        Vertex* n2 = n ? n->_next : nullptr;
        if (p && n && n2 && p->_form == LineForm && n->_form == LineForm) {
            const double v0x = X(this), v0y = Y(this), px = X(p), py = Y(p);
            const double v1x = X(n), v1y = Y(n), v2x = X(n2), v2y = Y(n2);
            double cx, cy;
            // Each line is the normal to a neighbouring segment at the end it shares with the arc.
            // Where they cross, a circle could touch both segments, provided both distances were
            // equal.
            if (findIntersection(v0x, v0y, v0x - (v0y - py), v0y + (v0x - px), v1x, v1y, v1x - (v1y - v2y),
                    v1y + (v1x - v2x), &cx, &cy)) {
                // Evens out the two distances: each end proposes a centre at the average distance,
                // and the middle of both proposals is taken. With ends (0, 0) and (8, 0) and a
                // centre at (0, 6), the distances are 6 and 10, the proposals (0, 8) and (1.6,
                // 4.8), the new centre (0.8, 6.4). It stops once the centre no longer changes as
                // Dim.
                for (int iter = 0; iter < 1000; ++iter) {
                    const double m = std::hypot(cx - v0x, cy - v0y);
                    const double o = std::hypot(cx - v1x, cy - v1y);
                    if (m == 0 || o == 0)
                        break;
                    const double t = (m + o) / 2;
                    const double nx = ((v0x + (cx - v0x) * t / m) + (v1x + (cx - v1x) * t / o)) / 2;
                    const double ny = ((v0y + (cy - v0y) * t / m) + (v1y + (cy - v1y) * t / o)) / 2;
                    const bool same = Dim(nx) == Dim(cx) && Dim(ny) == Dim(cy);
                    cx = nx;
                    cy = ny;
                    if (same)
                        break;
                }
                const double a1 = std::atan2(v0y - cy, v0x - cx);
                double a2 = std::atan2(v1y - cy, v1x - cx);
                double a3 = std::atan2(v2y - cy, v2x - cx);
                // Lifts the end and the vertex after it above the start angle. A forward arc
                // reaches the end first and the line then leads further on. Around (0, 0), a start
                // at (10, 0), end at (0, 10) and next vertex at (-10, 10) give 0, 90 and 135
                // degrees, so the arc is not reversed.
                if (a1 > a2)
                    a2 += 2 * M_PI;
                if (a1 > a3)
                    a3 += 2 * M_PI;
                // The direction is set first, so that the constraints made by setCenter already
                // use the right tangent angles.
                reverseArc(a3 <= a2);
                setCenter(cx, cy, true, nullptr, true);
            }
        }
    }
    if (!_center || !_center->set)
        return true;
    if (!_center->checkConstraints(true))
        return false;
    Solver solver(this);
    solver.reset();
    const bool ok = solver.solve(SolveFull);
    solver.finish(ok, u);
    return ok;
}
