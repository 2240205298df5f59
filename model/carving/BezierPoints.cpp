// Shaping the segments of a vector outline without changing its vertex list:
// the Bezier control points a user has not placed, the smooth joins of older
// records turned into Bezier segments, a cubic curve's control points copied
// onto a segment, and an open profile outline stretched onto a new span.
//
// Angles are radians; the direction of angle a is (cos a, -sin a), since y
// grows downward on a face.
#include "curves/SmCurve.h"
#include "curves/SmPointArray.h"
#include "foundation/math/Plane.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include <QtDebug>
#include <cmath>

namespace {

double px(const Vertex* v)
{
    return v->x().value();
}
double py(const Vertex* v)
{
    return v->y().value();
}

double chordAngle(const Vertex* p, const Vertex* q)
{
    return calcAngle(px(p), py(p), px(q), py(q));
}

double dist(const Vertex* a, const Vertex* b)
{
    return std::hypot(px(b) - px(a), py(b) - py(a));
}

// A control offset counts as zero when both coordinates compare equal to 0.
bool isZero(const ConsPoint* c)
{
    return !c || (c->x == 0 && c->y == 0);
}

void place(ConsPoint* c, double x, double y)
{
    if (c)
        c->moveTo(Dim(x), Dim(y), SolveQuick, nullptr);
}

bool straightOrBezier(const Vertex* v)
{
    return v->form() == Vertex::FLine || v->form() == Vertex::FBezier;
}

} // namespace

void Carving::calcBezier()
{
    Vertex* f = first(Vertex::VDimension);
    if (!f)
        return;
    double a = 0, dNext = 0;
    int visited = 0;
    // The successor of v in the walk: its next point, and for the last
    // point the first one on a closed outline that has enough points.
    auto successor = [&](Vertex* v, int before, int needed) -> Vertex* {
        Vertex* n = v->next();
        if (n && n != f)
            return n;
        return autoClose && before >= needed ? f : nullptr;
    };
    auto isLast = [&](Vertex* v) { return !v->next() || v->next() == f; };

    for (Vertex* v = f; v; v = isLast(v) ? nullptr : v->next()) {
        Vertex* p = v->prev();
        Vertex* n = successor(v, visited, 2);
        if (v->form() == Vertex::FBezier && p && n) {
            const double dPrev = dist(p, v) / 3;
            dNext = dist(v, n) / 3;
            if (straightOrBezier(p)) {
                a = v->innerAngle(p, n, nullptr, nullptr) + M_PI / 2;
            } else {
                double size = 0;
                a = p->endAngle(v, &size);
                if (p->form() == Vertex::FSine || p->form() == Vertex::FSpiral)
                    dNext = size;
            }
            if (v->autoCtrlPts && v->intersect() != Vertex::ICorner) {
                place(v->prevBezPt, -dPrev * std::cos(a), dPrev * std::sin(a));
                place(v->nextBezPt, dNext * std::cos(a), -dNext * std::sin(a));
            }
            if (straightOrBezier(p) && isZero(p->nextBezPt) && p->autoCtrlPts) {
                const double t = 2 * chordAngle(p, v) - a;
                place(p->nextBezPt, dPrev * std::cos(t), -dPrev * std::sin(t));
            }
        } else if (p) {
            if (!isZero(p->nextBezPt) && v != f) {
                a = 2 * chordAngle(p, v) - a;
                if (v->autoCtrlPts)
                    place(v->prevBezPt, -dNext * std::cos(a), dNext * std::sin(a));
            }
            place(v->nextBezPt, 0, 0);
        }
        ++visited;
    }

    // A closed outline whose first point ends a curved segment: its incoming
    // control point continues the last tangent.
    if (Vertex* p = f->prev(); f->form() != Vertex::FBezier && f->autoCtrlPts && p && !isZero(p->nextBezPt)) {
        const double t = 2 * chordAngle(p, f) - a;
        place(f->prevBezPt, -dNext * std::cos(t), dNext * std::sin(t));
    }

    // Bezier segments still without a shape become straight ones with their
    // control points at a third and two thirds of the chord.
    visited = 0;
    for (Vertex* v = f; v; v = isLast(v) ? nullptr : v->next()) {
        Vertex* s = successor(v, visited, 1);
        ++visited;
        if (!s || v->form() != Vertex::FBezier || !isZero(v->nextBezPt) || !isZero(s->prevBezPt))
            continue;
        const double dx = px(s) - px(v), dy = py(s) - py(v);
        if (v->autoCtrlPts)
            place(v->nextBezPt, dx / 3, dy / 3);
        if (s->autoCtrlPts)
            place(s->prevBezPt, -dx / 3, -dy / 3);
    }
}

bool Carving::convertISpline()
{
    bool result = true;
    Vertex* f = first(Vertex::VDimension);
    for (Vertex* v = f; v;) {
        Vertex* n = v->next();
        if (v->intersect() == Vertex::ISpline) {
            result = v->_setForm(Vertex::FBezier, false);
            if (result)
                result = v->_setIntersect(Vertex::ITangent, false);
        } else if (n && n->intersect() == Vertex::ISpline) {
            result = v->_setForm(Vertex::FBezier, false);
        }
        v = n == f ? nullptr : n;
    }
    return result;
}

void fixup(SmCurve* curve, Vertex* a, Vertex* b)
{
    if (!curve || !a || !b || curve->getKind() != SmCurve::Bezier)
        return;
    SmPointArray poles;
    curve->getControlPoints(&poles);
    if (poles.getNumberOfPoints() != 4) {
        // Only cubic spans can shape a segment; the segment keeps its form
        // rather than ending the program.
        qWarning("Unrecognized Bezier type.  Only Cubics are supported (%u control points)",
            poles.getNumberOfPoints());
        return;
    }
    a->_setForm(Vertex::FBezier, false);
    if (a->intersect() != Vertex::ITangent)
        a->_setIntersect(Vertex::ITangent, false);
    if (b->intersect() != Vertex::ITangent)
        b->_setIntersect(Vertex::ITangent, false);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (!curve->startPt(sx, sy) || !curve->endPt(ex, ey))
        return;
    auto* owner = dynamic_cast<Carving*>(a->owner());
    Undo* u = owner && owner->board() ? owner->board()->undoStack() : nullptr;
    if (a->nextBezPt)
        a->nextBezPt->moveTo(Dim(poles.x(1) - sx), Dim(poles.y(1) - sy), SolveQuick, u);
    if (b->prevBezPt)
        b->prevBezPt->moveTo(Dim(poles.x(2) - ex), Dim(poles.y(2) - ey), SolveQuick, u);
}

bool Carving::fitVertices(double left, double right)
{
    if (isReliefKind(type))
        return false;
    Vertex* f = first(Vertex::VDimension);
    if (!f)
        return false;
    long minimum = long(std::trunc(px(f))), maximum = minimum;
    for (Vertex* v : m_vertices) {
        if (v->type() != Vertex::VDimension || !v->isEndpoint())
            continue;
        const long x = long(std::trunc(px(v)));
        if (x > maximum)
            maximum = x;
        else
            minimum = x;
    }
    const long width = maximum - minimum;
    // An outline without two free ends apart (closed, or its ends joined to
    // other carvings) has no span to stretch; it is left as it is.
    if (width == 0)
        return false;
    const double span = std::trunc(right - left);
    auto scaled = [&](double x) { return span * (x - double(minimum)) / double(width); };
    auto setPoint = [](Vertex* v, double x, double y) { v->ConsPoint::set(Dim(x), Dim(y), nullptr); };
    auto afterArc = [](const Vertex* v) { return v->prev() && v->prev()->form() == Vertex::FArc; };

    const VertexList list = m_vertices;
    for (Vertex* v : list) {
        if (v->type() != Vertex::VDimension)
            continue;
        const double t = scaled(px(v));
        if (v->form() == Vertex::FArc && v->centerPt() && v->centerPt()->set) {
            const double start = afterArc(v) ? px(v) - left : t;
            const double y = py(v);
            Dim mx, my;
            if (!v->arcMidpoint(&mx, &my)) {
                mx = Dim(px(v));
                my = Dim(y);
            }
            Vertex* e = v->next() ? v->next() : v->prev();
            if (!e)
                continue;
            const double mxs = scaled(mx.value()), exs = scaled(px(e)), ey = py(e);
            double cx = 0, cy = 0;
            if (!findCenter(start, y, mxs, my.value(), exs, ey, &cx, &cy))
                continue; // collinear after scaling: no circle to keep
            const double r = std::hypot(start - cx, y - cy);
            setPoint(v, start + left, y);
            setPoint(e, exs + left, ey);
            v->setCenter(Dim(cx + left), Dim(cy), true, nullptr, true);
            v->setRadius(Dim(r), false);
        } else if (!afterArc(v)) {
            setPoint(v, left + t, py(v));
        }
    }
    for (Vertex* m : list)
        if (m->type() == Vertex::VMidpoint && m->prev() && m->next())
            setPoint(m, (px(m->prev()) + px(m->next())) / 2, py(m));
    return true;
}
