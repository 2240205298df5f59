/*
 * Turns a carving's outline points into curves and measures positions along them. Vertices of type
 * VDimension form a chain, and the form held by a segment's first vertex decides which curve runs
 * to the next one. A path is filled segment by segment, then its bounding box is reset. The
 * queries mark the outline stale before fetching the path, and give a place as ten-thousandths of
 * its length, counted from the other end when exactly one flip is set. Hit tests turn to the tool
 * paths when there is no curve.
 */
#include "model/outline/CarvingOutline.h"

#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/outline/ArcCenter.h"
#include "model/outline/ToolPaths.h"
#include "relief/paths/Path.h"

#include <QtGlobal>
#include <cmath>
#include <memory>

namespace {
struct P
{
    double x, y;
};

P pos(const Vertex* v)
{
    return {v->x().value(), v->y().value()};
}

// Control points are kept as offsets from their vertex, so a missing one reads as (0, 0) and falls
// on the vertex itself.
P offsetOf(const ConsPoint* c)
{
    return c ? P {c->x.value(), c->y.value()} : P {0, 0};
}
bool isSet(const ConsPoint* c)
{
    return c && c->isSet();
}

// One unit from `from` along the dominant axis of the vector to `to`.
P nudge(P from, P to)
{
    // From (0, 0) towards (100, 20) gives (1, 0). An exact diagonal has no dominant axis and, like
    // two equal points, returns from unmoved.
    const double dx = to.x - from.x, dy = to.y - from.y;
    if (std::fabs(dx) > std::fabs(dy))
        return {from.x + (dx > 0 ? 1 : -1), from.y};
    if (std::fabs(dy) > std::fabs(dx))
        return {from.x, from.y + (dy > 0 ? 1 : -1)};
    return from;
}

// The curve of the segment v -> n, or null when its form gives none.
SmCurve* segmentCurve(const Carving& carving, Vertex* v, Vertex* n)
{
    const P p0 = pos(v), p3 = pos(n);
    switch (v->form()) {
    case Vertex::FLine: {
        // A spline joint at either end bends the line into a Bezier, which control points can
        // shape even when both ends coincide.
        const bool spline = v->intersect() == Vertex::ISpline || n->intersect() == Vertex::ISpline;
        if (!spline && p0.x == p3.x && p0.y == p3.y)
            return nullptr; // a line of no length: nothing to build
        auto* c = new SmCurve();
        if (spline) {
            const P a = offsetOf(v->nextBezPt), b = offsetOf(n->prevBezPt);
            c->makeBezier(p0.x, p0.y, 0, p0.x + a.x, p0.y + a.y, 0, p3.x + b.x, p3.y + b.y, 0, p3.x, p3.y, 0);
        } else {
            c->makeLine(p0.x, p0.y, 0, p3.x, p3.y, 0);
        }
        return c;
    }
    case Vertex::FBezier: {
        const P a = offsetOf(v->nextBezPt), b = offsetOf(n->prevBezPt);
        const P c1raw {p0.x + a.x, p0.y + a.y};
        P c1 = c1raw, c2 {p3.x + b.x, p3.y + b.y};
        // An unset handle is placed one unit from its end towards the opposite control point. Both
        // use the raw positions, so c2 aims at c1raw and not at the nudged c1. With zero offsets,
        // p0 (0, 0) and p3 (100, 20) give c1 (1, 0) and c2 (99, 20).
        if (!isSet(v->nextBezPt))
            c1 = nudge(p0, c2);
        if (!isSet(n->prevBezPt))
            c2 = nudge(p3, c1raw);
        auto* c = new SmCurve();
        c->makeBezier(p0.x, p0.y, 0, c1.x, c1.y, 0, c2.x, c2.y, 0, p3.x, p3.y, 0);
        return c;
    }
    case Vertex::FArc: {
        // May write a centre into v, so the test for one has to come after it.
        ensureArcCenter(carving, v, n);
        if (!v->hasCenter())
            return nullptr;
        const D<Dim> ctr = v->center();
        const double cx = ctr.x.value(), cy = ctr.y.value();
        // The radius comes from the start point alone; the end point only supplies a1. Centre (0,
        // 0), p0 (10, 0) and p3 (0, 10) give radius 10 and angles 0 and pi/2.
        const double r0 = std::hypot(p0.x - cx, p0.y - cy);
        if (r0 == 0)
            return nullptr;
        const double a0 = std::atan2(p0.y - cy, p0.x - cx), a1 = std::atan2(p3.y - cy, p3.x - cx);
        auto* c = new SmCurve();
        c->makeArc(cx, cy, 0, r0, a0, a1, v->arcReversed());
        return c;
    }
    default:
        // Sines, spirals and other forms leave a gap in the outline.
        return nullptr;
    }
}

// False when the segment has a curve to build but the kernel could not
// build it.
bool appendSegment(SmPath& path, const Carving& carving, Vertex* v, Vertex* n)
{
    std::unique_ptr<SmCurve> c(segmentCurve(carving, v, n));
    // A form with no curve counts as success, so gaps do not make the outline fail.
    if (!c)
        return true;
    // The unique_ptr frees a curve the kernel could not build; release() hands a good one over to
    // the path.
    if (!c->getCurve())
        return false;
    path.append(c.release());
    return true;
}

// The outline of a circle carving: one ellipse, or nothing when the kernel
// could not build it (never an empty curve in the outline).
bool appendEllipse(SmPath& path, const Carving& carving, Vertex* q)
{
    const VertexList& list = carving.vertices();
    // The list's first vertex is the centre; q and the vertex after it set the two radii. Centre
    // (0, 0), q (30, 0) and n (0, 20) give radii 30 and 20 and an elliptical path.
    Vertex* c = list.first();
    Vertex* n = q->next();
    if (!n)
        return true;
    const P pc = pos(c), pq = pos(q), pn = pos(n);
    const double r1 = std::hypot(pq.x - pc.x, pq.y - pc.y), r2 = std::hypot(pn.x - pc.x, pn.y - pc.y);
    path.elliptical = std::fabs(r1 - r2) > 0.5;
    auto curve = std::make_unique<SmCurve>();
    if (!curve->makeCircle(pc.x, pc.y, 0, r1, r2, std::atan2(pq.y - pc.y, pq.x - pc.x)))
        return false;
    path.append(curve.release());
    return true;
}
} // namespace

bool outlineFromVertices(SmPath& path, const Carving& carving)
{
    const VertexList& list = carving.vertices();
    Vertex* q = nullptr;
    for (Vertex* v : list)
        if (v->type() == Vertex::VDimension) {
            q = v;
            break;
        }
    // No outline points means an empty outline, not an error.
    if (!q)
        return true;
    if (carving.type == Carving::Circle) {
        const bool ok = appendEllipse(path, carving, q);
        path.resetBoundingBox();
        return ok;
    }
    bool ok = true;
    Vertex* v = q;
    // The chain cannot hold more segments than vertices; the bound keeps a
    // damaged chain from walking forever.
    for (int guard = 0; guard <= list.size(); ++guard) {
        Vertex* n = v->next(Vertex::VDimension);
        if (!n)
            break;
        // The call stands before ok so that later segments are still appended after one has
        // failed.
        ok = appendSegment(path, carving, v, n) && ok;
        if (n == q)
            break;
        v = n;
    }
    path.resetBoundingBox();
    return ok;
}

SmPath* buildCarvingOutline(const Carving& carving, bool mirrorAware)
{
    auto* path = new SmPath();
    if (!outlineFromVertices(*path, carving))
        qWarning("Error building the outline of carving \"%s\": a curve could not be built.",
            qUtf8Printable(carving.name()));
    // A flip in one axis turns the running direction round; flips in both make a half turn, which
    // keeps it.
    if (mirrorAware && carving.hFlipped != carving.vFlipped)
        path->reverse();
    return path;
}

bool outlineRun(SmPath& path, const Carving* carving, Vertex* from, Vertex* to)
{
    if (!carving || !hasDrawnPoints(carving->type)) {
        qWarning("Only CLines Carvings allowed!");
        return false;
    }
    const VertexList& list = carving->vertices();
    const int N = int(list.size());
    int i = int(list.indexOf(from)), j = int(list.indexOf(to));
    if (i < 0 || j < 0) {
        carving->dumpVertices();
        qWarning("Oops, vertex list doesn't containg both start (%p)  and end (%p) vertices", (void*)from,
            (void*)to);
        return false;
    }
    // Unrolls the wrap: with 6 vertices, from at 4 and to at 1, j becomes 7 and i runs over 4, 5
    // and 6, the last read as list[0]. Equal vertices give an empty run, not a full lap.
    if (j < i)
        j += N;
    bool built = true;
    while (i < j) {
        Vertex* v = list[i % N];
        ++i;
        if (v->type() != Vertex::VDimension)
            continue;
        for (int k = i; k <= j; ++k) {
            Vertex* w = list[k % N];
            if (w->type() == Vertex::VDimension) {
                built = appendSegment(path, *carving, v, w) && built;
                break;
            }
        }
    }
    // resetBoundingBox() stands first so the box is refreshed even when a curve failed.
    return path.resetBoundingBox() && built;
}

// ---------------------------------------------------------------------------

bool CurveOutlineQueries::pointAtDistance(
    Carving* c, int position, Dim* x, Dim* y, Vertex** before, Vertex** after, Vertex::Type type)
{
    if (c)
        c->markOutlineStale();
    SmPath* path = c ? c->getSmPath() : nullptr;
    if (!path || path->count() == 0)
        return CarvingOutlineQueries::pointAtDistance(c, position, x, y, before, after, type);
    const bool flippedOnce = c->hFlipped != c->vFlipped;
    const double L = path->length();
    // With one flip the position is counted from the path's other end, and the curve index found
    // is turned back into chain order below. On a length of 3000, position 2500 becomes 7500,
    // which is 2250 along; index 0 of four curves becomes 3.
    const int p = flippedOnce ? 10000 - position : position;
    double px = 0, py = 0;
    long index = path->getPointAtDistance(double(long(double(p) * L / 10000.0)), px, py);
    if (index < 0)
        return false;
    if (flippedOnce)
        index = path->count() - 1 - index;
    if (x)
        *x = Dim(px);
    if (y)
        *y = Dim(py);
    Vertex* first = c->first(Vertex::VDimension);
    Vertex* v = first;
    for (long k = 0; v && k < index; ++k) {
        v = v->next(Vertex::VDimension);
        if (v == first)
            break;
    }
    if (before)
        *before = v;
    if (after)
        *after = v ? v->next(Vertex::VDimension) : nullptr;
    return v != nullptr;
}

bool CurveOutlineQueries::distanceAtPoint(Carving* c, Dim x, Dim y, int* position)
{
    if (c)
        c->markOutlineStale();
    SmPath* path = c ? c->getSmPath() : nullptr;
    if (!path || path->count() == 0)
        return false;
    int along = 0;
    if (!path->closestPoint(int(x.value()), int(y.value()), &along))
        return false;
    const double L = path->length();
    if (!(L > 0))
        return false;
    // 1000 along a path of 4000 is position 2500, or 7500 with one flip; int() drops the fraction.
    const double f = double(along) / L * 10000.0;
    if (position)
        *position = c->hFlipped != c->vFlipped ? int(10000.0 - f) : int(f);
    return true;
}

bool CurveOutlineQueries::closestOffset(Carving* c, Dim x, Dim y, int* position)
{
    return distanceAtPoint(c, x, y, position);
}

int CurveOutlineQueries::distance(Carving* c, int length)
{
    if (c)
        c->markOutlineStale();
    SmPath* path = c ? c->getSmPath() : nullptr;
    const double L = path ? path->length() : 0.0;
    // Without a measurable length the answer is the middle of the scale. Otherwise 300 on a path
    // of 1200 gives 2500; a length beyond the path's goes above 10000.
    if (!(L > 0))
        return 5000;
    return int(double(length) * 10000.0 / L);
}

namespace {
// The box, each bound rounded half away from zero and grown by the
// tolerance, holds the point.
bool inGrownBox(double minX, double minY, double maxX, double maxY, int x, int y, int tolerance)
{
    return x >= std::lround(minX) - tolerance && x <= std::lround(maxX) + tolerance
        && y >= std::lround(minY) - tolerance && y <= std::lround(maxY) + tolerance;
}
} // namespace

bool CurveOutlineQueries::isNear(Carving* c, int x, int y, int tolerance)
{
    if (!c)
        return false;
    c->markOutlineStale();
    SmPath* path = c->getSmPath();
    if (path && path->count() > 0)
        return inGrownBox(path->minX, path->minY, path->maxX, path->maxY, x, y, tolerance)
            && path->isNear(x, y, 2 * tolerance);
    // Without an outline curve the carving is found along the cells of its
    // tool paths.
    const long long reach = (long long)tolerance * tolerance;
    const PathList list = c->paths();
    for (int i = 0; i < list.count(); ++i) {
        const Path* p = list.at(i);
        if (!p || p->isEmpty() || !inGrownBox(p->minX(), p->minY(), p->maxX(), p->maxY(), x, y, tolerance))
            continue;
        PathIterator it(p);
        int px = 0, py = 0;
        for (bool more = it.first(px, py); more; more = it.next(px, py)) {
            // Squared distances are compared, with 64-bit products: tolerance 5 gives reach 25,
            // which a cell 3 across and 4 up just meets.
            const long long dx = px - x, dy = py - y;
            if (dx * dx + dy * dy <= reach)
                return true;
        }
    }
    return false;
}

namespace {
class SegmentPath : public VertexPath
{
public:
    bool bounds(double* minX, double* minY, double* maxX, double* maxY) const override
    {
        if (path.isEmpty())
            return false;
        *minX = path.minX();
        *minY = path.minY();
        *maxX = path.maxX();
        *maxY = path.maxY();
        return true;
    }
    Path path;
};
} // namespace

VertexPath* CurveOutlineQueries::genSegmentPath(Carving* c, Vertex* v)
{
    if (!c || !v)
        return nullptr;
    auto* out = new SegmentPath();
    // The caller receives the object even when the generator leaves the path empty; bounds() then
    // returns false.
    CarvingToolPaths(*c).genPath(&out->path, 1, 0, v);
    return out;
}
