// Editing vertices: dragging, group moves, forms, midpoints, copies in
// mirror copies, joining free ends and moving runs between carvings.
#include "foundation/math/Plane.h"
#include "geometry/solver/Constraint.h"
#include "geometry/solver/Solver.h"
#include "geometry/vertex/Vertex.h"
#include "geometry/vertex/VertexOwner.h"
#include "geometry/vertex/VertexUtil.h"
#include <cmath>

using vtx::X;
using vtx::Y;

namespace {

// Reads a solver result as a yes or no: a displacement with both parts zero means the move was
// refused. The flag is not looked at, so a caller that cares about it tests it separately, as the
// Reference case of move() does.
bool achieved(const D<Dim>& d)
{
    return d.x != 0 || d.y != 0;
}

} // namespace

// ---- the copy in a mirror or offset copy ----

Vertex::Vertex(VertexOwner* k, Vertex* o, MirrorType m, ConsValue* vx, ConsValue* vy)
{
    // Either offset value may be null and then counts as 0, so a plain mirror copy starts on its
    // original's coordinates until the block below places it.
    const double ox = vx ? double(vx->value) : 0.0;
    const double oy = vy ? double(vy->value) : 0.0;
    init(k, o->vertexType, X(o) + ox, Y(o) + oy);
    VertexBoard* board = k ? k->vertexBoard() : nullptr;
    if (!vx && !vy && k && o->carving) {
        const D<Dim> p = k->mapToSibling(VertexSibling {o->carving, m}, X(o), Y(o));
        // A mapped point of exactly (0, 0) counts as an answer when its flag is set; without the
        // flag it means no mapping, and the point is reflected within the face instead.
        if (p.flag || p.x != 0 || p.y != 0) {
            ConsPoint::set(p.x, p.y, nullptr);
        } else if (board) {
            // Reflection by hand: on a face 100 wide, an original at x = 30 gives 100 - 30 = 70.
            // An axis that is not mirrored keeps the original's coordinate.
            double nx = X(o), ny = Y(o);
            if (m == MirrorH || m == MirrorBoth)
                nx = board->faceWidth(k->ownerFace()) - nx;
            if (m == MirrorV || m == MirrorBoth)
                ny = board->faceHeight(k->ownerFace()) - ny;
            ConsPoint::set(nx, ny, nullptr);
        }
    }
    setCut(o->cut);
    allowX = o->allowX;
    allowY = o->allowY;
    keepAspect = o->keepAspect;
    _form = o->_form;
    _intersect = o->_intersect;
    _offset = o->_offset;
    // Of the original's flags just the arc direction carries over; the rest describe the original
    // itself.
    flags = o->flags & VArcRev;

    if (m != MirrorNone && m != MirrorUnlinked && isConstrainable() && board && o->carving) {
        const int faceO = o->carving->ownerFace();
        const int faceK = k->ownerFace();
        // Holds two points at distance v along one axis. A null point makes it do nothing, so an
        // absent anchor leaves that side unconstrained. Null is passed for the undo stack in both
        // calls.
        auto tie = [](ConsPoint* a, ConsPoint* b, ConsValue* v, Constraint::Axis axis) {
            if (!a || !b)
                return;
            auto* c = new DistanceCons(a, b, v, axis, nullptr);
            c->activate(SolveFull, nullptr);
        };
        const bool mx = (m == MirrorH || m == MirrorBoth);
        const bool my = (m == MirrorV || m == MirrorBoth);
        if (mx) {
            // One value object serves both constraints, with the point order swapped: the original
            // lies v after its anchor and the copy lies v before its own. With v = 30 and the
            // copy's anchor at 100 the copy sits at 70, and a change of v moves both in opposite
            // directions.
            ConsValue* v = ConsValue::global(X(o), false);
            tie(board->mirrorAnchor(faceO, VertexBoard::VertAxisOriginals), o, v, Constraint::X);
            tie(this, board->mirrorAnchor(faceK, VertexBoard::VertAxisCopies), v, Constraint::X);
        } else {
            // On an unmirrored axis one constraint keeps the gap, second point minus first: an
            // original at 30 and a copy at 45 give 15. The caller's value is used when there is
            // one, so the copy follows later changes to it.
            ConsValue* v = vx ? vx : ConsValue::global(X(this) - X(o), true);
            tie(o, this, v, Constraint::X);
        }
        if (my) {
            ConsValue* v = ConsValue::global(Y(o), false);
            tie(board->mirrorAnchor(faceO, VertexBoard::HorizAxisOriginals), o, v, Constraint::Y);
            tie(this, board->mirrorAnchor(faceK, VertexBoard::HorizAxisCopies), v, Constraint::Y);
        } else {
            ConsValue* v = vy ? vy : ConsValue::global(Y(this) - Y(o), true);
            tie(o, this, v, Constraint::Y);
        }
        if (_form == BezierForm || _form == LineForm || _form == ArcForm) {
            // Control points are tied through the board's origin. If the original's x is 4, v is
            // -4: the copy's point lies v after the origin, and the origin lies v after the
            // original's point.
            ConsPoint* z = board->originPoint();
            ConsPoint* mine[2] = {prevBezPt, nextBezPt};
            ConsPoint* theirs[2] = {o->prevBezPt, o->nextBezPt};
            for (int i = 0; i < 2; ++i) {
                if (mx) {
                    // The current, saved and target coordinates are written together so that none
                    // of them keeps an older position when the constraints are activated.
                    mine[i]->x = mine[i]->savedX = mine[i]->targetX = -X(theirs[i]);
                    // This y is provisional; the next loop writes y in both of its branches.
                    mine[i]->y = mine[i]->savedY = mine[i]->targetY = 0;
                    ConsValue* v = ConsValue::global(-X(theirs[i]), false);
                    tie(z, mine[i], v, Constraint::X);
                    tie(theirs[i], z, v, Constraint::X);
                } else {
                    mine[i]->x = mine[i]->savedX = mine[i]->targetX = X(theirs[i]);
                    tie(theirs[i], mine[i], ConsValue::zero(), Constraint::X);
                }
            }
            for (int i = 0; i < 2; ++i) {
                if (my) {
                    mine[i]->y = mine[i]->savedY = mine[i]->targetY = -Y(theirs[i]);
                    ConsValue* v = ConsValue::global(-Y(theirs[i]), false);
                    tie(z, mine[i], v, Constraint::Y);
                    tie(theirs[i], z, v, Constraint::Y);
                } else {
                    mine[i]->y = mine[i]->savedY = mine[i]->targetY = Y(theirs[i]);
                    tie(theirs[i], mine[i], ConsValue::zero(), Constraint::Y);
                }
            }
        }
        if (_form == ArcForm) {
            // One reflection turns an arc the other way, two cancel out. An unreversed original
            // becomes reversed under MirrorH, but stays unreversed under MirrorBoth.
            const bool rev = o->arcReversed() != (m == MirrorH || m == MirrorV);
            flags = rev ? (flags | VArcRev) : (flags & ~VArcRev);
        }
    }
    // A copied midpoint finds its neighbours by list position, so the two owners must list their
    // vertices in the same order. The type checks guard against lists that do not match, and a
    // segment that already has a midpoint is left alone.
    if (vertexType == Midpoint && o->_prev && o->_next && o->carving && k) {
        const VertexList& ol = o->carving->vertexList();
        const VertexList& kl = k->vertexList();
        const int i = ol.indexOf(o->_prev), j = ol.indexOf(o->_next);
        if (i >= 0 && j >= 0 && i < kl.size() && j < kl.size()) {
            Vertex* a = kl.at(i);
            Vertex* b = kl.at(j);
            if (a->vertexType == o->_prev->vertexType && b->vertexType == o->_next->vertexType
                && !a->_midpoint) {
                _prev = a;
                _next = b;
            }
        }
    }
}

// ---- dragging ----

bool Vertex::move(Dim tx, Dim ty, SnapShot* snap)
{
    // The target is an absolute position, and what it changes depends on the vertex type: an
    // offset along the carving, the whole carving's place, its angle, or this point alone.
    if (!carving)
        return false;
    Undo* u = undoStack();
    vtx::Rollback rb(u);
    switch (vertexType) {
    case Placed: {
        // The target is turned into a distance along the carving. setOffset() may clamp that
        // distance to stay between neighbours, and a clamped result still counts as a move.
        int pos = 0;
        if (!carving->distanceAtPoint(tx, ty, &pos) || !setOffset(pos))
            return rb.fail();
        break;
    }
    case Reference: {
        // A locked axis gets its present coordinate as target, which makes its displacement zero.
        if (!allowX)
            tx = X(this);
        if (!allowY)
            ty = Y(this);
        const D<Dim> got = carving->offset(double(tx) - X(this), double(ty) - Y(this));
        // Zero movement is a failure just when some movement was asked for, so dropping the vertex
        // where it already is succeeds.
        if (!got.flag && !achieved(got) && (double(tx) != X(this) || double(ty) != Y(this)))
            return rb.fail();
        break;
    }
    case Handle: {
        Dim bx, by, bw, bh;
        carving->dimensions(&bx, &by, &bw, &bh);
        const double cx = double(bx) + double(bw) / 2, cy = double(by) + double(bh) / 2;
        const long e = std::lround(calcAngle(cx, cy, tx, ty) * 180.0 / M_PI);
        // The flips are undone in this order: for a drag direction of 30 degrees, a horizontal
        // flip gives 150, and a vertical flip on top of it gives -150.
        long a = carving->isFlippedH() ? 180 - e : e;
        if (carving->isFlippedV())
            a = -a;
        if (!carving->setAngle(int(a)))
            return rb.fail();
        break;
    }
    default: {
        if (!allowX)
            tx = X(this);
        if (!allowY)
            ty = Y(this);
        const double dx = double(tx) - X(this), dy = double(ty) - Y(this);
        if (keepAspect && !carving->resizing()) {
            const double ratio = carving->aspectRatio();
            // While this flag is up, a nested move() on the same carving takes the plain branch
            // below and leaves the stored ratio alone. Every way out of this block must lower it
            // again.
            carving->setResizing(true);
            // The axis with the larger displacement leads and the other dimension is derived from
            // it. Dragging by (8, 5) moves x; if the width is then 40 and the ratio 2, the height
            // is set to 20. A locked y axis makes x lead regardless.
            const bool xDrives = !allowY || Dim(std::fabs(dx)) >= Dim(std::fabs(dy));
            bool ok = false;
            if (xDrives) {
                if (allowX && achieved(ConsPoint::move(D<Dim>(dx, 0), SolveQuick, u, 0, snap))) {
                    Dim w, h;
                    carving->dimensions(nullptr, nullptr, &w, &h);
                    if (!carving->setDimension(false, double(w) / ratio, this, MoveParms)) {
                        carving->setResizing(false);
                        return rb.fail();
                    }
                    ok = true;
                }
            } else if (achieved(ConsPoint::move(D<Dim>(0, dy), SolveQuick, u, 0, snap))) {
                Dim w, h;
                carving->dimensions(nullptr, nullptr, &w, &h);
                if (!carving->setDimension(true, ratio * double(h), this, MoveParms)) {
                    carving->setResizing(false);
                    return rb.fail();
                }
                ok = true;
            }
            carving->setResizing(false);
            if (!ok)
                return rb.fail();
        } else {
            // The base class move takes a displacement, not a target. If the diagonal is refused,
            // x alone and then y alone are tried, so the vertex can slide along an obstacle.
            bool ok = achieved(ConsPoint::move(D<Dim>(dx, dy), SolveQuick, u, 0, snap));
            if (!ok) {
                // With one displacement already zero, a single-axis retry would merely repeat the
                // move that has just failed.
                if (Dim(tx) == X(this) || Dim(ty) == Y(this))
                    return rb.fail();
                ok = achieved(ConsPoint::move(D<Dim>(dx, 0), SolveQuick, u, 0, snap))
                    || achieved(ConsPoint::move(D<Dim>(0, dy), SolveQuick, u, 0, snap));
                if (!ok)
                    return rb.fail();
            }
            // A free drag changes the proportions, so the remembered ratio is reset. During a
            // proportional resize it must survive.
            if (!carving->resizing())
                carving->setAspectRatio(0);
        }
        break;
    }
    }
    if (!(isEndpoint() && _form == BezierForm))
        fixControlPts();
    // Done last, once the geometry has settled; if it fails the whole move is reported as failed.
    if (!carving->recenter())
        return rb.fail();
    return true;
}

// Stricter than move(): for Outline and Midpoint vertices success means standing exactly on the
// target. If move() stops at x = 42 on the way to 50, the whole carving is shifted by the
// remaining 8. The result of move() itself is then ignored and the final position decides.
bool Vertex::move2(Dim tx, Dim ty, SnapShot* snap)
{
    const bool r = move(tx, ty, snap);
    if (vertexType != Outline && vertexType != Midpoint)
        return r;
    if (Dim(X(this)) != tx || Dim(Y(this)) != ty)
        carving->offset(double(tx) - X(this), double(ty) - Y(this));
    return Dim(X(this)) == tx && Dim(Y(this)) == ty;
}

// Moves all listed vertices by one common displacement or reports none. The full delta is tried
// first, then x alone, then y alone; the returned delta is the one that worked, with its flag
// true. The last argument is ignored.
D<Dim> Vertex::offset(const VertexList& list, const D<Dim>& delta, bool)
{
    if ((delta.x == 0 && delta.y == 0) || list.isEmpty())
        return D<Dim>(0, 0, false);
    Vertex* first = list.first();
    VertexBoard* board = first->carving ? first->carving->vertexBoard() : nullptr;
    Undo* u = first->undoStack();
    // Five thousandths of an inch in board units: 1000 units to the inch would give 5. Without a
    // board the tolerance is 0.
    const double tol = (board ? board->unitsPerInch() : 0.0) * 0.005;
    const double attempts[4][2] = {{delta.x, delta.y}, {delta.x, 0}, {0, delta.y}, {0, 0}};
    for (const auto& a : attempts) {
        // Skips empty attempts, including the closing (0, 0) pair; a purely horizontal delta has
        // no y attempt.
        if (!lenNonZero(a[0]) && !lenNonZero(a[1]))
            continue;
        // Each attempt gets a fresh solver. The first vertex enters through the constructor, which
        // is why the loop starts at 1.
        Solver solver(first);
        for (int i = 1; i < list.size(); ++i)
            solver.addVar(list.at(i));
        // Arc centres travel with their vertices, so that the arcs keep their shape.
        for (Vertex* v : list)
            if (v->_center && v->_center->set)
                solver.addVar(v->_center);
        if (!solver.reset())
            continue;
        for (Vertex* v : list) {
            v->moveTarget = D<Dim>(X(v) + a[0], Y(v) + a[1]);
            solver.set(v, v->moveTarget.x, v->moveTarget.y);
            if (v->_center && v->_center->set)
                solver.set(v->_center, X(v->_center) + a[0], Y(v->_center) + a[1]);
        }
        bool ok = solver.solve(SolveQuick);
        // A solved system may still have put a vertex elsewhere, so each one is compared with its
        // remembered target before the attempt is accepted.
        for (Vertex* v : list) {
            if (!ok)
                break;
            if (Dim(std::fabs(X(v) - double(v->moveTarget.x))) > Dim(tol)
                || Dim(std::fabs(Y(v) - double(v->moveTarget.y))) > Dim(tol))
                ok = false;
        }
        solver.finish(ok, u);
        if (ok)
            return D<Dim>(a[0], a[1], true);
    }
    return D<Dim>(0, 0, false);
}

// The offset is kept strictly between the neighbours of the same type, whichever way the offsets
// run. With neighbours at 10 and 30, asking for 7 gives 11 and asking for 35 gives 29. On a mirror
// the request goes to the master, which passes the result on to its siblings.
bool Vertex::setOffset(int d)
{
    if (carving && carving->isMirror()) {
        Vertex* m = sameIndexIn(carving->directMaster());
        if (m && m != this)
            return m->setOffset(d);
    }
    const int asked = d;
    if (Vertex* p = prev(vertexType); p && p != this) {
        const int pv = p->_offset;
        if (pv < _offset) {
            if (d <= pv)
                d = pv + 1;
        } else if (_offset < pv) {
            if (d >= pv)
                d = pv - 1;
        }
    }
    // A value clamped against the previous vertex is not tested against the next one: between two
    // neighbours, it cannot pass the present offset on its way there.
    if (d == asked) {
        if (Vertex* n = next(vertexType); n && n != this) {
            const int nv = n->_offset;
            if (_offset < nv) {
                if (d >= nv)
                    d = nv - 1;
            } else if (nv < _offset) {
                if (d <= nv)
                    d = nv + 1;
            }
        }
    }
    if (d == _offset)
        return true;
    Undo* u = undoStack();
    // Undo stores the difference, not the old value. Each sibling gets its own: going to 26
    // records 6 for a vertex at 20 and 8 for one at 18.
    const int diff = d - _offset;
    if (u)
        u->add(new UndoEv1<int>(this, OffsetChanged, diff));
    _offset = d;
    if (carving) {
        carving->setDirty();
        for (const VertexSibling& s : carving->mirrorSiblings()) {
            Vertex* v = sameIndexIn(s.owner);
            if (!v)
                continue;
            const int dv = d - v->_offset;
            if (u)
                u->add(new UndoEv1<int>(v, OffsetChanged, dv));
            v->_offset = d;
            s.owner->setDirty();
        }
    }
    return true;
}

// ---- forms and midpoints ----

bool Vertex::_setForm(Form f, bool check)
{
    // Mirrors take their form from the master, so the change is made there and spread by the
    // sibling loop.
    if (carving && carving->isMirror()) {
        Vertex* m = sameIndexIn(carving->directMaster());
        if (m && m != this)
            return m->_setForm(f, check);
    }
    if (!inList || !carving)
        return false;
    if (check && !canForm())
        return false;
    if (f == _form)
        return true;
    Undo* u = undoStack();
    vtx::Rollback rb(u);
    if (u)
        u->add(new UndoEv1<int>(this, FormChanged, int(f) - int(_form)));
    _form = f;
    carving->setDirty();
    for (const VertexSibling& s : carving->mirrorSiblings()) {
        Vertex* v = sameIndexIn(s.owner);
        if (!v)
            continue;
        if (u)
            u->add(new UndoEv1<int>(v, FormChanged, int(f) - int(v->_form)));
        v->_form = f;
        s.owner->setDirty();
    }
    // With check off, only the form and its undo steps are written. copyInfo() relies on this
    // while a run is being moved, when neighbours, midpoints and centres are not yet consistent.
    if (!check)
        return true;
    bool ok = true;
    // A centre has meaning for an arc alone and would otherwise outlive the form that needed it.
    if (_center && _center->set && f != ArcForm)
        clrCenter(true);
    ok = updateMidpoints(true);
    if (ok) {
        if (!canIntersect(_intersect))
            ok = _setIntersect(Corner, true);
        else if (_prev && !_prev->canIntersect(_prev->_intersect))
            ok = _prev->_setIntersect(Corner, true);
        else if (f == ArcForm)
            ok = fixArc();
    }
    fixControlPts();
    if (!ok)
        return rb.fail();
    return true;
}

// The midpoint belongs to the segment from this vertex to the next one, and line, sine and spiral
// segments are the ones that have it. Other forms lose theirs. A last vertex without a next one
// succeeds without a midpoint.
bool Vertex::setMidpoint(bool replace)
{
    if (!carving)
        return false;
    if (_form == LineForm || _form == SineForm || _form == SpiralForm) {
        if (replace && _midpoint) {
            if (!carving->rmVertex(_midpoint))
                return false;
            // Must be cleared, or the test below would take the removed midpoint for a live one
            // and add none.
            _midpoint = nullptr;
        }
        if (_next && !_midpoint)
            return carving->addMidpoint(this, _next);
        return true;
    }
    if (_midpoint) {
        if (!carving->rmVertex(_midpoint))
            return false;
        _midpoint = nullptr;
    }
    return true;
}

bool Vertex::updateMidpoints(bool replace)
{
    bool ok = setMidpoint(replace);
    // The incoming segment belongs to the previous vertex. It is handled even if the first call
    // failed, and its existing midpoint is kept.
    if (_prev && _prev != this)
        ok = _prev->setMidpoint(false) && ok;
    return ok;
}

// ---- joining ends ----

Constraint* connectCons(const Vertex* v)
{
    for (int i = 0; i < v->constraints.count(); ++i) {
        Constraint* c = v->constraints.at(i);
        if (!c->active || c->kind != Constraint::Distance || c->varCount < 3)
            continue;
        // A joint is recognised by the shared zero value object on both axes; a distance that
        // merely happens to be 0 is not one.
        if (static_cast<DistanceCons*>(c)->axis != Constraint::Both || c->vars[2] != ConsValue::zero())
            continue;
        ConsVar* other = nullptr;
        if (c->vars[0] == v)
            other = c->vars[1];
        else if (c->vars[1] == v)
            other = c->vars[0];
        // The class name test is what makes the cast in isConnected() valid, since other kinds of
        // point can share such a constraint.
        if (other && other->type == ConsVar::Point && qstrcmp(other->className, "Vertex") == 0)
            return c;
    }
    return nullptr;
}

Vertex* Vertex::isConnected() const
{
    Constraint* c = connectCons(this);
    if (!c)
        return nullptr;
    return static_cast<Vertex*>(c->vars[0] == this ? c->vars[1] : c->vars[0]);
}

bool Vertex::disconnect()
{
    // Having no joint is also a success.
    if (Constraint* c = connectCons(this))
        c->remove(undoStack());
    return true;
}

Vertex* Vertex::connect(Vertex* other)
{
    // Both vertices must be free ends on the same face and already at the same place; nothing is
    // dragged together here. The survivor is returned, and it need not be this vertex, so callers
    // should go on with the result.
    if (!other || other == this || !carving || !other->carving)
        return nullptr;
    if (!isEndpoint() || !other->isEndpoint())
        return nullptr;
    if (carving->ownerFace() != other->carving->ownerFace())
        return nullptr;
    if (Dim(X(this)) != X(other) || Dim(Y(this)) != Y(other))
        return nullptr;
    Undo* u = undoStack();
    vtx::Rollback rb(u);
    Vertex* remains = nullptr;
    if (carving == other->carving) {
        if (carving->ownerType() != 2)
            return nullptr;
        // F is the start of the open outline, having a next vertex, and L is its end. L goes away,
        // so its control point and join are read first.
        Vertex* F = _next ? this : other;
        Vertex* L = F == this ? other : this;
        const double lpx = X(L->prevBezPt), lpy = Y(L->prevBezPt);
        const Intersect li = L->_intersect;
        const Intersect fi = F->_intersect;
        if (!carving->delVertex(L)) {
            rb.fail();
            return nullptr;
        }
        // F inherits the incoming control point, which keeps the shape of the segment that used to
        // end in L.
        F->prevBezPt->moveTo(lpx, lpy, SolveQuick, u);
        if (fi == Tangent && li == Tangent)
            F->_setIntersect(Tangent, true);
        carving->setAutoClose(true);
        remains = F;
    } else if (carving->isMirrorOf(other->carving) || other->carving->isMirrorOf(carving)) {
        // A mirror and its master cannot be merged, so the two ends stay separate and are held
        // together by the constraint that connectCons() looks for.
        auto* c = new DistanceCons(this, other, ConsValue::zero(), Constraint::Both, u);
        if (!c->activate(SolveFull, u)) {
            c->remove(u);
            rb.fail();
            return nullptr;
        }
        remains = this;
    } else {
        if (carving->isSiblingOf(other->carving))
            return nullptr;
        // The free side of the other end takes over the control point on the used side of this
        // one. If the other vertex has a previous one, that is its next side.
        ConsPoint* theirs = other->_prev ? other->nextBezPt : other->prevBezPt;
        ConsPoint* mine = _prev ? prevBezPt : nextBezPt;
        theirs->moveTo(X(mine), Y(mine), SolveQuick, u);
        VertexOwner* source = carving;
        // When the other vertex starts its outline the run goes in front of it; otherwise null
        // appends the run at the end.
        if (!sendTo(other->carving, other->_next ? other : nullptr, _next != nullptr)) {
            rb.fail();
            return nullptr;
        }
        if (other->_form == BezierForm && _intersect == Corner)
            other->_setIntersect(Corner, true);
        else if (other->_intersect == Smooth && _intersect == Corner)
            other->_setIntersect(Corner, true);
        // This vertex stays behind in the source, its place taken by the other one, so it does not
        // count when deciding whether the source is now empty.
        bool empty = true;
        for (Vertex* v : source->vertexList())
            if (v != this && v->vertexType == Outline)
                empty = false;
        if (empty)
            source->removeOwner(true);
        remains = other;
    }
    remains->fixControlPts();
    return remains;
}

// Moves the vertices beyond this one into dest, where a vertex already there takes over its role;
// this vertex itself is not moved. Forms describe the segment to the next vertex, so when the run
// ends up in opposite order each form must shift by one vertex and control points must swap sides.
bool Vertex::sendTo(VertexOwner* dest, Vertex* at, bool forward)
{
    if (!dest || !carving)
        return false;
    VertexOwner* source = carving;
    Undo* u = undoStack();
    vtx::Rollback rb(u);
    // The shared moving flag must not stay up after a failure.
    auto failed = [&]() {
        movingVertices = false;
        return rb.fail();
    };
    if (at && !dest->vertexList().contains(at))
        at = nullptr;
    Vertex* E = nullptr;
    // The last outline vertex has to be found now; after the move the last one would belong to the
    // run.
    if (!at)
        for (Vertex* v : dest->vertexList())
            if (v->vertexType == Outline)
                E = v;
    // The run beyond this vertex.
    VertexList run;
    // Collected from the nearest vertex outwards. The repeat checks end the walk on a closed
    // outline.
    for (Vertex* v = forward ? _next : _prev; v && v != this && !run.contains(v);
         v = forward ? v->_next : v->_prev)
        run.append(v);
    movingVertices = true;
    Vertex* before = at;
    for (Vertex* v : run) {
        if (!source->mvVertex(v, dest, before))
            return failed();
        // Each vertex goes in front of the one before it, so a run A, B placed at P becomes B, A,
        // P and A stays next to the joint.
        if (at)
            before = v;
    }
    if (!at) {
        if (E) {
            E->copyCons(this);
            if (forward) {
                E->copyInfo(this, false);
            } else {
                // The run B, A, this becomes E, A, B. E takes A's form and A takes B's, each read
                // before its own vertex is overwritten.
                Vertex* pred = E;
                for (Vertex* v : run) {
                    v->swapControlPoints(true);
                    pred->copyInfo(v, true);
                    pred = v;
                }
            }
        }
    } else if (!forward) {
        at->copyCons(this);
    } else {
        // The run this, A, B becomes B, A, at. Working from the far end lets B take A's form
        // before A is overwritten with the form of this vertex.
        for (int i = run.size() - 1; i >= 1; --i) {
            run.at(i)->swapControlPoints(true);
            run.at(i)->copyInfo(run.at(i - 1), true);
        }
        if (!run.isEmpty()) {
            run.first()->swapControlPoints(true);
            // The run now runs the other way: so does the segment it takes.
            run.first()->copyInfo(this, true);
        }
        at->copyCons(this);
    }
    // The order is reversed when a forward run is put in front of a vertex, or a backward run is
    // appended.
    const bool reversedRun = forward == (at != nullptr);
    const VertexList srcList = source->vertexList();
    for (Vertex* m : srcList) {
        if (m->vertexType != Midpoint)
            continue;
        // A midpoint travels if both its neighbours did. One at the cut has lost its segment and
        // is removed; the loop below creates what is then needed.
        const bool a = run.contains(m->_prev), b = run.contains(m->_next);
        if (a && b) {
            if (reversedRun)
                m->swapMidpoint(true);
            if (!source->mvVertex(m, dest, nullptr))
                return failed();
        } else if (a || b) {
            if (!source->rmVertex(m))
                return failed();
        }
    }
    for (VertexOwner* c : {source, dest}) {
        const VertexList l = c->vertexList();
        for (Vertex* v : l)
            if (v->vertexType == Outline)
                v->updateMidpoints(false);
    }
    movingVertices = false;
    // Centres are checked last, when both outlines have their final order and the moving flag is
    // down.
    for (VertexOwner* c : {source, dest}) {
        const VertexList l = c->vertexList();
        for (Vertex* v : l)
            if (v->_form == ArcForm)
                v->chkCenter(true);
    }
    return true;
}

bool Vertex::copyCons(Vertex* from)
{
    if (!from)
        return false;
    Undo* u = undoStack();
    QList<DistanceCons*> found;
    for (int i = 0; i < from->constraints.count(); ++i) {
        Constraint* c = from->constraints.at(i);
        if (!c->active || c->kind != Constraint::Distance || c->varCount < 3)
            continue;
        ConsValue* v = c->val(2);
        // Unnamed values that are not read-only are left out, so ordinary dimensions are not
        // duplicated.
        if (!v->readOnly && v->name.isEmpty())
            continue;
        found.append(static_cast<DistanceCons*>(c));
    }
    for (DistanceCons* c : found) {
        // The point order is kept because the distance has a direction, and the same value object
        // is passed on, so both constraints refer to it.
        ConsPoint* a = c->point(0) == from ? this : c->point(0);
        ConsPoint* b = c->point(1) == from ? this : c->point(1);
        auto* n = new DistanceCons(a, b, c->val(2), c->axis, u);
        if (!n->activate(SolveFull, u)) {
            n->remove(u);
            return false;
        }
    }
    return true;
}

bool Vertex::copyInfo(Vertex* from, bool reversed)
{
    if (!from)
        return false;
    _setForm(from->_form, false);
    if (from->_form == SineForm || from->_form == SpiralForm) {
        // An existing value of this vertex wins; the source's is shared just when there is none.
        if (from->_amplitude && !_amplitude)
            _amplitude = from->_amplitude;
        if (from->_wavelength && !_wavelength)
            _wavelength = from->_wavelength;
        setCurveParms(from->amplitude(), from->_form == SineForm ? from->wavelength() : Dim(0));
    }
    if (from->_form == ArcForm)
        reverseArc(from->arcReversed() != reversed);
    if (from->_center && from->_center->set) {
        // The centre is handed over, not duplicated, so its position is read before the source's
        // centre is cleared.
        const double cx = X(from->_center), cy = Y(from->_center);
        from->clrCenter(true);
        setCenter(cx, cy, true, nullptr, false);
    } else if (_center && _center->set) {
        clrCenter(true);
    }
    allowX = from->allowX;
    allowY = from->allowY;
    keepAspect = from->keepAspect;
    return true;
}
