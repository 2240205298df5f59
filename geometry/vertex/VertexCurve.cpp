// Sine and spiral segments, the angle of straight segments and the corner
// bisector helpers.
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

// A missing or negligible value reads as 1, so wavelength() can be used as a divisor without a
// check.
double readValue(const ConsValue* v)
{
    if (!v || !lenNonZero(v->value))
        return 1.0;
    return v->value;
}

// The whole-unit bound of a segment's path that MoveWhich keeps.
bool pathBound(Vertex* v, Vertex::MoveWhich which, long* bound)
{
    // The path is cleared first so that the bounds belong to the current parameters, not to those
    // used when it was last built. The result is rounded, so shifts within the same whole unit do
    // not count.
    v->clearPath();
    VertexPath* p = v->path();
    double minX, minY, maxX, maxY;
    if (!p || !p->bounds(&minX, &minY, &maxX, &maxY))
        return false;
    double b = 0;
    switch (which) {
    case Vertex::KeepMaxY:
        b = maxY;
        break;
    case Vertex::KeepMinY:
        b = minY;
        break;
    case Vertex::KeepMaxX:
        b = maxX;
        break;
    default:
        b = minX;
        break;
    }
    *bound = std::lround(b);
    return true;
}

ConsValue* baseDist(const char* name, double v)
{
    return ConsValue::global(QString::fromLatin1(name), v, true);
}

} // namespace

// ---- sine and spiral ----

Dim Vertex::amplitude() const
{
    return readValue(masterVertex()->_amplitude);
}

Dim Vertex::wavelength() const
{
    return readValue(masterVertex()->_wavelength);
}

// Gives the point of a sine or spiral at the curve parameter theta, relative to the midpoint.
// Other forms, and a curve without a midpoint, give the vertex's own position.
void Vertex::theta2Pos(double theta, Dim* ox, Dim* oy) const
{
    double rx = X(this), ry = Y(this);
    if ((_form == SineForm || _form == SpiralForm) && _midpoint) {
        double dx, dy;
        if (_form == SineForm) {
            // One wavelength corresponds to a full turn of theta, and a positive sine goes towards
            // smaller y. With wavelength 40 and amplitude 10, a quarter turn gives dx = 10 and dy
            // = -10.
            dx = theta * double(wavelength()) / (2 * M_PI);
            dy = -double(amplitude()) * std::sin(theta);
        } else {
            // The spiral's radius grows by one amplitude per turn, so with amplitude 10 it is 10
            // after the first turn and 20 after the second.
            const double r = double(amplitude()) * theta / (2 * M_PI);
            dx = r * std::cos(theta);
            dy = -r * std::sin(theta);
        }
        if (carving && carving->isFlippedH())
            dx = -dx;
        if (carving && carving->isFlippedV())
            dy = -dy;
        rx = X(_midpoint) + dx;
        ry = Y(_midpoint) + dy;
    }
    if (ox)
        *ox = rx;
    if (oy)
        *oy = ry;
}

// The inverse of theta2Pos, with flips taken out first. A sine uses x only, so a point off the
// curve is judged by its horizontal position. Forms without a parameter give 0.
double Vertex::pos2Theta(Dim px, Dim py) const
{
    if ((_form != SineForm && _form != SpiralForm) || !_midpoint)
        return 0;
    const bool fh = carving && carving->isFlippedH();
    const bool fv = carving && carving->isFlippedV();
    const double dx = fh ? X(_midpoint) - double(px) : double(px) - X(_midpoint);
    const double dy = fv ? Y(_midpoint) - double(py) : double(py) - Y(_midpoint);
    if (_form == SineForm)
        return dx * 2 * M_PI / double(wavelength());
    const double k = double(amplitude()) / (2 * M_PI);
    const double a = calcAngle(0, 0, dx, dy);
    double q;
    // Works out the theta that the distance from the midpoint implies. It divides by the cosine or
    // the sine depending on which coordinate is non-zero, which avoids dividing by zero on the
    // vertical axis. At the midpoint itself there is no distance to use.
    if (lenNonZero(dx))
        q = dx / (k * std::cos(a));
    else if (lenNonZero(dy))
        q = dy / (-k * std::sin(a));
    else
        return a;
    // The direction fixes theta only up to whole turns, and the distance tells how many. With
    // amplitude 10 and a point 10 away in direction a = 0, q is one full turn, so n is 1 and theta
    // is 2 pi. A negative count is clamped to theta 0.
    const long n = std::lround((q - a) / (2 * M_PI));
    return n >= 0 ? 2 * M_PI * double(n) + a : 0;
}

// Works out the direction of the curve at one of its ends. Here t1 is the parameter at the chosen
// end and t2 the one at the other end. size is written only for sines and spirals.
double Vertex::endAngle(Vertex* which, double* size) const
{
    Vertex* n = _next;
    double t1, t2;
    if (which == this) {
        t1 = pos2Theta(ConsPoint::x, ConsPoint::y);
        t2 = n ? pos2Theta(n->ConsPoint::x, n->ConsPoint::y) : 0;
    } else {
        t1 = n ? pos2Theta(n->ConsPoint::x, n->ConsPoint::y) : 0;
        t2 = pos2Theta(ConsPoint::x, ConsPoint::y);
    }
    double a;
    if (_form == SineForm) {
        // The cosine stands in for the slope: at a crest it is 0 and the direction is level, at a
        // crossing it gives a quarter turn. Half a turn is added if the curve runs on towards
        // larger theta.
        a = std::cos(t1) * M_PI / 2;
        if (t2 > t1)
            a += M_PI;
        if (size)
            *size = 2 * double(amplitude());
    } else if (_form == SpiralForm) {
        a = t1 < t2 ? t1 - M_PI / 2 : t1 + M_PI / 2;
        if (size)
            *size = 2 * double(amplitude());
    } else {
        a = t1;
    }
    if (carving && carving->isFlippedH())
        a = M_PI - a;
    if (carving && carving->isFlippedV())
        a = -a;
    return a;
}

// A zero argument leaves that parameter alone, so two zeros succeed without change. A spiral has
// an amplitude but accepts no wavelength, and negative values are refused.
bool Vertex::setCurveParms(Dim a, Dim w)
{
    Vertex* m = masterVertex();
    if (m != this)
        return m->setCurveParms(a, w);
    const bool setA = double(a) != 0, setW = double(w) != 0;
    if (setA && ((_form != SineForm && _form != SpiralForm) || double(a) < 0 || !_amplitude))
        return false;
    if (setW && (_form != SineForm || double(w) < 0 || !_wavelength))
        return false;
    if (!setA && !setW)
        return true;
    Solver solver;
    // Variables are registered before the reset and given their targets after it. Both are solved
    // together, so a change of two parameters succeeds or fails as one.
    if (setA)
        solver.addVar(_amplitude);
    if (setW)
        solver.addVar(_wavelength);
    solver.reset();
    if (setA)
        solver.set(_amplitude, a);
    if (setW)
        solver.set(_wavelength, w);
    const bool ok = solver.solve(SolveQuick);
    solver.finish(ok, undoStack());
    if (ok && carving) {
        carving->setDirty();
        for (const VertexSibling& s : carving->mirrorSiblings())
            if (s.owner)
                s.owner->setDirty();
    }
    return ok;
}

// Apart from the two MoveParms modes, this keeps one side of the segment's bounds in place while
// the parameters change. The ends stay at the same theta on the new curve, then the whole segment
// is shifted back.
bool Vertex::setCurveParms(Dim a, Dim w, MoveWhich which)
{
    if (int(which) < 0 || int(which) > 5)
        return false;
    Undo* u = undoStack();
    vtx::Rollback rb(u);
    if (which == MoveParms || which == MoveParms2) {
        if (!setCurveParms(a, w))
            return rb.fail();
        return true;
    }
    Vertex* n = _next;
    long noted = 0;
    if (!n || (_form != SineForm && _form != SpiralForm) || !pathBound(this, which, &noted))
        return rb.fail();
    // The parameters of the ends must be read before the change, because the same positions would
    // give different values on the new curve.
    const double t1 = pos2Theta(ConsPoint::x, ConsPoint::y);
    const double t2 = pos2Theta(n->ConsPoint::x, n->ConsPoint::y);
    if (!setCurveParms(a, w))
        return rb.fail();
    for (auto [v, t] : {std::pair<Vertex*, double> {this, t1}, {n, t2}}) {
        Dim px, py;
        theta2Pos(t, &px, &py);
        const double dx = double(px) - X(v), dy = double(py) - Y(v);
        if (!lenNonZero(dx) && !lenNonZero(dy))
            continue;
        const D<Dim> got = v->ConsPoint::move(D<Dim>(dx, dy), SolveFull, u);
        // A move that only gets part of the way would leave the end off the curve, so anything but
        // the full distance fails.
        if (got.x != dx || got.y != dy)
            return rb.fail();
    }
    long now = 0;
    if (!pathBound(this, which, &now))
        return rb.fail();
    if (now == noted)
        return true;
    // If the kept side was at 100 and is now at 93, the segment has to move by 7. The midpoint
    // goes along because the curve is positioned relative to it.
    const double diff = double(noted - now);
    VertexList group {this};
    if (_midpoint)
        group.append(_midpoint);
    group.append(n);
    const bool inX = which == KeepMaxX || which == KeepMinX;
    const D<Dim> got = offset(group, D<Dim>(inX ? diff : 0, inX ? 0 : diff));
    if (!got.flag && got.x == 0 && got.y == 0)
        return rb.fail();
    return true;
}

bool Vertex::setAmplitude(Dim a, MoveWhich which)
{
    // The zero tells setCurveParms to leave the wavelength as it is.
    return setCurveParms(a, 0, which);
}

bool Vertex::setWavelength(Dim w, MoveWhich which)
{
    return setCurveParms(0, w, which);
}

// ---- line angles ----

AngleCons* findAngleCons(ConsPoint* base, Vertex* apex, Vertex* other)
{
    // Searches the constraints of the base point for an angle at apex with other on either arm.
    // Both arms are compared because the setters build the constraint in different orders.
    if (!base)
        return nullptr;
    for (int i = 0; i < base->constraints.count(); ++i) {
        Constraint* c = base->constraints.at(i);
        if (c->kind != Constraint::Angle || c->varCount < 4)
            continue;
        if (c->vars[1] == apex && (c->vars[0] == other || c->vars[2] == other))
            return static_cast<AngleCons*>(c);
    }
    return nullptr;
}

// Looks for the angle of this segment at the horizontal base points of both ends, then at the
// vertical ones. The constraint found may be inactive, so callers that need a holding angle have
// to test that.
AngleCons* Vertex::angleConstraint(bool* vertical) const
{
    Vertex* self = const_cast<Vertex*>(this);
    Vertex* n = _next;
    AngleCons* c = nullptr;
    bool vert = false;
    if (n) {
        c = findAngleCons(horizBasePt, self, n);
        if (!c)
            c = findAngleCons(n->horizBasePt, n, self);
        if (!c) {
            c = findAngleCons(vertBasePt, self, n);
            if (!c)
                c = findAngleCons(n->vertBasePt, n, self);
            vert = c != nullptr;
        }
    }
    if (vertical)
        *vertical = vert;
    return c;
}

Dim Vertex::angle() const
{
    if (_form != LineForm || !_next)
        return 0;
    bool vertical = false;
    AngleCons* c = angleConstraint(&vertical);
    if (c && c->active) {
        double v = c->val(3)->value;
        // An angle held against the vertical base is a quarter turn off, so it is converted to the
        // horizontal: 300 becomes 390 and then 30.
        if (vertical) {
            v += 90;
            if (v > 360)
                v -= 360;
        }
        return v;
    }
    // Without a constraint the angle is measured against a temporary point to the right and folded
    // into 0 to 90. A raw 200 becomes 160 and then 20, so the direction of slope is lost.
    ConsPoint h(X(this) + 100, Y(this));
    double a = AngleCons::angle(&h, this, _next);
    if (a > 180)
        a = 360 - a;
    if (a > 90)
        a = 180 - a;
    return a;
}

bool Vertex::hasAngle() const
{
    if (_form != LineForm || !_next)
        return false;
    AngleCons* c = angleConstraint(nullptr);
    return c && c->active;
}

// Also removes an inactive constraint, and succeeds if there is none.
bool Vertex::clrAngle()
{
    if (AngleCons* c = angleConstraint(nullptr))
        c->remove(undoStack());
    return true;
}

// Created on first use and then shared by later angle constraints. One constraint keeps the point
// level with the vertex and the other at a set distance in x, so it follows the vertex and
// represents the horizontal. No undo is recorded for this helper.
ConsPoint* Vertex::getHorizBasePt()
{
    if (!horizBasePt) {
        ConsValue* h = baseDist("__horizBaseDist", 100);
        horizBasePt = new ConsPoint(X(this) + double(h->value), Y(this));
        auto* same = new DistanceCons(this, horizBasePt, ConsValue::zero(), Constraint::Y, nullptr);
        same->activate(SolveFull, nullptr);
        auto* dist = new DistanceCons(this, horizBasePt, h, Constraint::X, nullptr);
        dist->activate(SolveFull, nullptr);
    }
    return horizBasePt;
}

ConsPoint* Vertex::getVertBasePt()
{
    if (!vertBasePt) {
        // The negative distance puts this point on the side of smaller y.
        ConsValue* v = baseDist("__vertBaseDist", -100);
        vertBasePt = new ConsPoint(X(this), Y(this) + double(v->value));
        auto* same = new DistanceCons(this, vertBasePt, ConsValue::zero(), Constraint::X, nullptr);
        same->activate(SolveFull, nullptr);
        auto* dist = new DistanceCons(this, vertBasePt, v, Constraint::Y, nullptr);
        dist->activate(SolveFull, nullptr);
    }
    return vertBasePt;
}

// Only base points flagged as legacy are dropped; getHorizBasePt then makes a new one when needed.
// Constraints on the old point must go first, as they refer to it.
void Vertex::checkHorizBasePt()
{
    if (!legacyHorizBase)
        return;
    Undo* u = undoStack();
    if (horizBasePt) {
        while (horizBasePt->constraints.count() > 0) {
            Constraint* c = horizBasePt->constraints.at(0);
            const int before = horizBasePt->constraints.count();
            c->remove(u);
            // If remove left the list unchanged, the entry is taken out by hand, otherwise the
            // loop would not end.
            if (horizBasePt->constraints.count() == before)
                horizBasePt->constraints.remove(0);
        }
        // With undo the point must survive, because the event refers to it; without undo nobody
        // needs it any more.
        if (u)
            u->add(new vtx::BaseDropEvent(this, horizBasePt));
        else
            delete horizBasePt;
    }
    horizBasePt = nullptr;
    legacyHorizBase = false;
}

// An active constraint is kept and its value driven to the new angle, which also affects other
// segments sharing that value. Otherwise a new constraint is built.
bool Vertex::setAngle(Dim degrees)
{
    if (_form != LineForm || !_next)
        return false;
    Undo* u = undoStack();
    bool vertical = false;
    AngleCons* c = angleConstraint(&vertical);
    if (c && c->active) {
        ConsValue* v = c->val(3);
        v->setReadOnly(true, u);
        Solver solver(v);
        solver.reset();
        double a = degrees;
        // Undoes the conversion in angle(): 30 becomes -60 and then 300.
        if (vertical) {
            a -= 90;
            if (a < 0)
                a += 360;
        }
        solver.set(v, a);
        const bool ok = solver.solve(SolveFull);
        solver.finish(ok, u);
        return ok;
    }
    vtx::Rollback rb(u);
    if (c)
        c->remove(u);
    // Both ends are cleared of legacy points first, so that the base point fetched below is a
    // current one.
    checkHorizBasePt();
    Vertex* n = _next;
    n->checkHorizBasePt();
    ConsPoint *a, *b, *d;
    // The apex is the end with the smaller x, or the next vertex if they are equal, because the
    // base point lies to its right. That keeps the angle within 0 to 90. The order of the arms
    // depends on whether the other end has the larger y, so that the angle is measured the same
    // way round.
    const bool yGe = Dim(Y(this)) >= Y(n);
    const bool xGe = Dim(X(this)) >= X(n);
    if (yGe && xGe) {
        a = this;
        b = n;
        d = n->getHorizBasePt();
    } else if (yGe) {
        a = getHorizBasePt();
        b = this;
        d = n;
    } else if (xGe) {
        a = n->getHorizBasePt();
        b = n;
        d = this;
    } else {
        a = n;
        b = this;
        d = getHorizBasePt();
    }
    ConsValue* val = ConsValue::global(degrees, true);
    auto* nc = new AngleCons(a, b, d, val, u);
    if (!nc->activate(SolveFull, u)) {
        nc->remove(u);
        return rb.fail();
    }
    return true;
}

// Ties this segment to the angle of another by using the same value object, so a later change of
// one reaches both. flip exchanges the horizontal and vertical base, which turns the result by 90
// degrees. This segment's own angle is removed first and stays removed if copying fails.
bool Vertex::copyAngle(Vertex* from, bool flip)
{
    if (!from || !_next)
        return false;
    clrAngle();
    bool vertical = false;
    AngleCons* src = from->angleConstraint(&vertical);
    if (!src)
        return false;
    vertical = vertical != flip;
    ConsPoint* apexP = src->point(1);
    // The arm of the source that is a vertex rather than a base point.
    ConsPoint* otherP = qstrcmp(src->point(0)->className, "Vertex") == 0 ? src->point(0) : src->point(2);
    // The new apex is chosen at the end that matches the source's apex in y, upper or lower, so
    // that both segments slope consistently. For a level source both tests hold and this vertex is
    // the apex.
    const bool fromApexHigh = Dim(Y(apexP)) >= Y(otherP);
    const bool fromApexLow = Dim(Y(apexP)) <= Y(otherP);
    Vertex* n = _next;
    const bool apexHere = (fromApexHigh && Dim(Y(this)) >= Y(n)) || (fromApexLow && Dim(Y(this)) <= Y(n));
    Vertex* apex = apexHere ? this : n;
    Vertex* other = apexHere ? n : this;
    ConsPoint* base = vertical ? apex->getVertBasePt() : apex->getHorizBasePt();
    Undo* u = undoStack();
    auto* c = new AngleCons(base, apex, other, src->val(3), u);
    if (!c->activate(SolveFull, u)) {
        c->remove(u);
        return false;
    }
    return true;
}

bool Vertex::setAngle(Vertex* other, bool flip)
{
    if (!other)
        return false;
    Undo* u = undoStack();
    vtx::Rollback rb(u);
    checkHorizBasePt();
    other->checkHorizBasePt();
    // This segment provides the angle unless only the other has one, or only the other's value is
    // locked. If neither has one, the current angle of this segment is fixed first and then
    // copied.
    AngleCons* mine = angleConstraint(nullptr);
    AngleCons* theirs = other->angleConstraint(nullptr);
    Vertex* source = this;
    Vertex* target = other;
    if (!mine && !theirs) {
        if (!setAngle(angle()))
            return rb.fail();
    } else if (!mine || (theirs && theirs->val(3)->readOnly && !mine->val(3)->readOnly)) {
        source = other;
        target = this;
    }
    if (!target->copyAngle(source, flip))
        return rb.fail();
    return true;
}

// ---- corner bisector ----

double Vertex::innerAngle(Vertex* p, Vertex* n, double* a1out, double* a2out) const
{
    // Marks a neighbour that is absent or lies on this very position, where no direction exists.
    // calcOffset compares with the same number, so the two must stay equal.
    const double missing = 9.99999999e99;
    auto usable = [this](const Vertex* v) { return v && !(Dim(X(v)) == X(this) && Dim(Y(v)) == Y(this)); };
    const bool hp = usable(p), hn = usable(n);
    const double a1 = hp ? calcAngle(X(this), Y(this), X(p), Y(p)) : missing;
    const double a2 = hn ? calcAngle(X(this), Y(this), X(n), Y(n)) : missing;
    double b = 0;
    if (hp && hn) {
        b = (a1 + a2) / 2;
        // Without this, the bisector would flip to the other side depending on where the angles
        // wrap. For a straight run with the previous vertex at 180 degrees and the next at 0, the
        // result is 90 - 180 = -90, the same side as the single-neighbour cases below.
        if (a2 < a1)
            b -= M_PI;
    } else if (hp) {
        b = a1 + M_PI / 2;
    } else if (hn) {
        b = a2 - M_PI / 2;
    }
    if (a1out)
        *a1out = a1;
    if (a2out)
        *a2out = a2;
    return b;
}

// Gives a point at distance d along the corner's bisector. A vertex without neighbours has no
// bisector and yields its own position.
D<Dim> Vertex::calcOffset(double d, Dim* ox, Dim* oy, bool perpendicular) const
{
    double a1 = 0, a2 = 0;
    double b = 0;
    if (_prev || _next) {
        b = innerAngle(_prev, _next, &a1, &a2);
        const double missing = 9.99999999e99;
        if (perpendicular && a1 != missing && a2 != missing && a1 != a2) {
            // Stretches d so that it becomes the distance to the adjoining segments instead of
            // along the bisector. At a right angle with a1 = 180 and a2 = 90 degrees, the bisector
            // is -45, the sine 0.707, and 10 becomes 14.14.
            const double s = std::sin(b - a1);
            if (s != 0)
                d /= s;
        }
    } else {
        d = 0;
    }
    const double rx = X(this) + d * std::cos(b);
    const double ry = Y(this) - d * std::sin(b);
    if (ox)
        *ox = rx;
    if (oy)
        *oy = ry;
    return D<Dim>(rx, ry, true);
}
