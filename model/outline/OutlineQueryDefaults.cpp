/*
 * Answers position questions about a carving's outline by treating it as straight chords between
 * its VDimension points. Most queries start with chords(), which turns the vertex list into points
 * plus the running length at each, and then search or divide those lengths. Positions are whole
 * numbers from 0 to 10000, in ten-thousandths of the total length. instance() hands out the
 * installed object while there is one, and a function-local CurveOutlineQueries otherwise.
 */
#include "model/carving/OutlineQueries.h"
#include "model/carving/Carving.h"
#include "model/outline/CarvingOutline.h"
#include <cmath>

namespace {
CarvingOutlineQueries* installed = nullptr;

// Projects the point onto the line through a and b and clamps the result to the segment. A segment
// of no length keeps u at 0, so the distance is taken to a. For p (3,4), a (0,0), b (10,0): u is
// 0.3 and the result is 16, the squared distance.
double segDist2(double px, double py, double ax, double ay, double bx, double by, double* t)
{
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    double u = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    u = std::clamp(u, 0.0, 1.0);
    double qx = ax + u * dx - px, qy = ay + u * dy - py;
    if (t)
        *t = u;
    return qx * qx + qy * qy;
}
} // namespace

CarvingOutlineQueries* CarvingOutlineQueries::instance()
{
    static CurveOutlineQueries curves;
    return installed ? installed : &curves;
}

// Installing null brings back the built-in curves. Only the pointer is stored, so the object must
// live as long as it is installed.
void CarvingOutlineQueries::install(CarvingOutlineQueries* queries) { installed = queries; }

// Appends to both lists, so callers pass them empty. A closed square of side 10 gives five points
// with lengths 0, 10, 20, 30, 40.
void CarvingOutlineQueries::chords(const Carving* c, QList<Vertex*>* points, QList<double>* along)
{
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::VDimension)
            points->append(v);
    if (points->size() > 1 && c->outlineClosed())
        points->append(points->first());
    double total = 0;
    for (int i = 0; i < points->size(); ++i) {
        if (i > 0) {
            Vertex* a = (*points)[i - 1];
            Vertex* b = (*points)[i];
            total += std::hypot(b->x().value() - a->x().value(), b->y().value() - a->y().value());
        }
        along->append(total);
    }
}

bool CarvingOutlineQueries::pointAtDistance(Carving* c, int position, Dim* x, Dim* y, Vertex** before,
                                            Vertex** after, Vertex::Type type)
{
    QList<Vertex*> pts;
    QList<double> along;
    chords(c, &pts, &along);
    // The size is tested first because last() needs a non-empty list.
    if (pts.size() < 2 || along.last() <= 0 || position < 0 || position > 10000)
        return false;
    double d = along.last() * position / 10000.0;
    // A position exactly on a point stays on the chord ending there, and the bound keeps i on the
    // last chord if rounding leaves d past the end.
    int i = 1;
    while (i < pts.size() - 1 && along[i] < d)
        ++i;
    Vertex* a = pts[i - 1];
    Vertex* b = pts[i];
    double seg = along[i] - along[i - 1];
    double u = seg > 0 ? (d - along[i - 1]) / seg : 0.0;
    *x = Dim(a->x().value() + u * (b->x().value() - a->x().value()));
    *y = Dim(a->y().value() + u * (b->y().value() - a->y().value()));
    // The closing segment ends at the first point: nothing follows it in
    // the list.
    bool closing = c->outlineClosed() && i == pts.size() - 1;
    Vertex* next = closing ? nullptr : b;
    if (type == Vertex::VSegment) {
        // Points placed along the outline are kept in order of position:
        // the vertex that follows is the first outline point or placed point
        // beyond the position.
        next = nullptr;
        const VertexList& list = c->vertices();
        int ai = int(list.indexOf(a));
        for (int k = ai + 1; k < list.size(); ++k) {
            Vertex* v = list[k];
            if (v->type() == Vertex::VSegment && v->offsetAlong() > position) {
                next = v;
                break;
            }
            if (v->type() == Vertex::VDimension && v == b && !closing) {
                next = v;
                break;
            }
        }
    }
    if (before)
        *before = a;
    if (after)
        *after = next;
    return true;
}

bool CarvingOutlineQueries::distanceAtPoint(Carving* c, Dim x, Dim y, int* position)
{
    return closestOffset(c, x, y, position);
}

bool CarvingOutlineQueries::closestOffset(Carving* c, Dim x, Dim y, int* position)
{
    QList<Vertex*> pts;
    QList<double> along;
    chords(c, &pts, &along);
    if (pts.size() < 2 || along.last() <= 0)
        return false;
    // A negative best means nothing measured yet. The strict comparison keeps the earlier chord on
    // a tie.
    double best = -1, bestAlong = 0;
    for (int i = 1; i < pts.size(); ++i) {
        double t;
        double d2 = segDist2(x.value(), y.value(), pts[i - 1]->x().value(), pts[i - 1]->y().value(),
                             pts[i]->x().value(), pts[i]->y().value(), &t);
        if (best < 0 || d2 < best) {
            best = d2;
            bestAlong = along[i - 1] + t * (along[i] - along[i - 1]);
        }
    }
    *position = int(std::lround(bestAlong / along.last() * 10000.0));
    return true;
}

int CarvingOutlineQueries::distance(Carving* c, int length)
{
    QList<Vertex*> pts;
    QList<double> along;
    chords(c, &pts, &along);
    if (pts.size() < 2 || along.last() <= 0)
        return 0;
    // Truncated, not rounded: a length of 25 on an outline of 100 gives 2500.
    return int(std::trunc(length * 10000.0 / along.last()));
}

bool CarvingOutlineQueries::isNear(Carving* c, int x, int y, int tolerance)
{
    QList<Vertex*> pts;
    QList<double> along;
    chords(c, &pts, &along);
    // The reach is twice the tolerance: 3 accepts anything within 6, compared as 36 against the
    // squared distance.
    double lim = 2.0 * tolerance;
    if (pts.size() == 1)
        return std::hypot(pts[0]->x().value() - x, pts[0]->y().value() - y) <= lim;
    for (int i = 1; i < pts.size(); ++i)
        if (segDist2(x, y, pts[i - 1]->x().value(), pts[i - 1]->y().value(), pts[i]->x().value(),
                     pts[i]->y().value(), nullptr) <= lim * lim)
            return true;
    return false;
}
