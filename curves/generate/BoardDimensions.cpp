// How far a sweep can reach from its rail inside the board face, and the
// largest offset distance that still fits a box.
#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "curves/generate/ProfileMaps.h"
#include "curves/kernel/IwOffset.h"
#include "curves/kernel/IwThreadedContext.h"
#include "foundation/runtime/AppHooks.h"

#include <cmath>
#include <memory>

namespace {
IwContext& context()
{
    return *IwThreadedContext::getContext();
}

// Returns null when the kernel can't build the segment, so callers test the result before use. The
// caller owns the curve.
IwBSplineCurve* line(const IwVector3d& a, const IwVector3d& b)
{
    IwBSplineCurve* c = nullptr;
    if (IwBSplineCurve::CreateLineSegment(context(), 3, a, b, c) != IW_SUCCESS)
        return nullptr;
    return c;
}

IwBSplineCurve* circle(const IwVector3d& centre, double radius)
{
    IwBSplineCurve* c = nullptr;
    IwAxis2Placement at(centre, IwVector3d(1, 0, 0), IwVector3d(0, 1, 0));
    if (IwBSplineCurve::CreateCircleSegment(context(), 3, at, radius, 0.0, 360.0, c) != IW_SUCCESS)
        return nullptr;
    return c;
}

// Offsets each composite by one distance and leaves the pieces in result, for the caller to free.
// Right of travel serves as outward and Left as inward, which holds for a rail running
// counter-clockwise seen from +z; getBoardDimensions turns the rail round first for that reason.
void offsetAll(const IwTA<IwCompositeCurve*>& composites, bool outward, bool corner, double distance,
    IwTA<IwBSplineCurve*>& result)
{
    // The side list needs one entry per curve of the canonical form, not one per composite, so a
    // composite of four curves adds four equal entries.
    IwTA<long> sides;
    for (IwCompositeCurve* comp : composites) {
        IwTA<const IwBSplineCurve*> canonical;
        IwTA<long> senses;
        comp->GetCanonicalForm(3, canonical, senses);
        for (size_t i = 0; i < senses.GetSize(); ++i)
            sides.Add(outward ? IwOffsetEngine::Right : IwOffsetEngine::Left);
    }
    IwOffsetEngine::CreateOffsetsOfManyCurves(context(), composites, sides, 1.0, IwVector3d(0, 0, 1),
        corner ? IwOffsetEngine::Sharp : IwOffsetEngine::Round, 1, distance, result, 0);
}

// Distance from P to where the ray from P to end first meets the face.
bool rayToFace(const IwBSplineCurve* face, const IwVector3d& P, const IwVector3d& end, double& distance)
{
    std::unique_ptr<IwBSplineCurve> ray(line(P, end));
    if (!ray)
        return false;
    IwTA<IwSolution> hits;
    ray->Intersect(ray->GetNaturalInterval(), *face, face->GetNaturalInterval(), 0.1, hits);
    if (hits.IsEmpty() || hits[0].kind != IW_SO_POINT)
        return false;
    // The hits are not taken to be in order along the ray, so the nearest one is searched for. -1
    // marks that none has been measured yet.
    double best = -1;
    for (const IwSolution& s : hits)
        if (s.kind == IW_SO_POINT) {
            const double d = (ray->PointAt(s.params[0]) - P).Length();
            if (best < 0 || d < best)
                best = d;
        }
    distance = best;
    return best >= 0;
}
} // namespace

// Returns the largest probed distance whose offset fits the box, and leaves that offset's curves
// in best, owned by the caller. With lo 0 and hi 100, a fit at 50 raises lo to 50, a miss at 75
// lowers hi to 75, and the remaining 25 ends the loop with 50. If no probe fits, or the range
// starts at 25 or less, lo comes back unchanged and best is left as it was.
double FindMaxDistance(const IwTA<IwCompositeCurve*>& composites, double lo, double hi, bool outward,
    bool corner, const IwExtent3d& box, IwTA<IwBSplineCurve*>& best, ProgressReporter* progress, int total)
{
    // Iterative form of the bisection: each round keeps the half that holds
    // the limit, until the interval is 25 cells or narrower.
    while (std::fabs(hi) - std::fabs(lo) > 25) {
        if (progress) {
            progress->setCount(int(total - (hi - lo)));
            progress->show();
        }
        const double mid = (lo + hi) / 2;
        IwTA<IwBSplineCurve*> pieces;
        offsetAll(composites, outward, corner, mid, pieces);
        // An offset without pieces counts as a miss, so an inward distance at which the shape has
        // vanished lowers hi.
        bool fits = !pieces.IsEmpty();
        if (fits) {
            IwExtent3d all;
            for (IwBSplineCurve* p : pieces) {
                IwExtent3d b;
                p->CalculateTightBoundingBox(p->GetNaturalInterval(), b);
                all.Add(b.min);
                all.Add(b.max);
            }
            // One unit of slack on each side keeps an offset that just touches the board edge from
            // being rejected.
            fits = all.min.x >= box.min.x - 1.0 && all.min.y >= box.min.y - 1.0
                && all.max.x <= box.max.x + 1.0 && all.max.y <= box.max.y + 1.0;
        }
        if (fits) {
            // The curves of the previous fit are freed before best takes over the new pointers.
            // Thus best and lo describe the same distance after each successful probe.
            genmap::freeCurves(best);
            best = pieces;
            lo = mid;
        } else {
            genmap::freeCurves(pieces);
            hi = mid;
        }
    }
    return lo;
}

// Even-odd test: counts how often a ray from the point towards +x crosses the polygon through the
// curve's knot points. Spans are treated as straight chords. In a square from 0 to 10, the point
// (5, 5) crosses just the right edge, and one crossing means inside. A null curve or one without
// knots puts the point outside.
bool IsOutside(const IwBSplineCurve* curve, const IwVector3d& point)
{
    if (!curve)
        return true;
    IwTA<double> knots;
    IwTA<long> mult;
    curve->GetKnotsAndMultiplicities(knots, mult);
    const size_t m = knots.GetSize();
    if (m == 0)
        return true;
    IwVector3d prev = curve->PointAt(knots[0]);
    int crossings = 0;
    for (size_t i = 1; i <= m; ++i) {
        // The index wraps at m, so the last edge runs back to the first knot and closes the
        // polygon even for an open curve.
        const IwVector3d cur = curve->PointAt(knots[i % m]);
        // The y range is open below and closed above, so a ray through a vertex shared by a rising
        // pair of edges counts once, not twice. Horizontal edges drop out, which also keeps the
        // division below away from zero.
        if (point.y > std::min(prev.y, cur.y) && point.y <= std::max(prev.y, cur.y)
            && point.x <= std::max(prev.x, cur.x) && prev.y != cur.y) {
            const double xCross = (point.y - prev.y) * (cur.x - prev.x) / (cur.y - prev.y) + prev.x;
            if (prev.x == cur.x || point.x <= xCross)
                ++crossings;
        }
        prev = cur;
    }
    return crossings % 2 == 0;
}

// On entry w and h are the board's size; on return they hold the largest inward and outward reach,
// while inDist and outDist hold the offset distances used. The rail itself may be turned round,
// and reversed is then set to true but is not cleared otherwise, so the caller must initialise it.
// Failure zeroes all four numbers.
bool SmCurve::getBoardDimensions(bool corner, int& w, int& h, int& inDist, int& outDist,
    SmCompositeCurve* inner, SmCompositeCurve* outer, bool& reversed, ProgressReporter* progress)
{
    IwTA<IwBSplineCurve*> sides;
    const IwVector3d corners[4]
        = {{0, 0, 0}, {double(w), 0, 0}, {double(w), double(h), 0}, {0, double(h), 0}};
    for (int i = 0; i < 4; ++i)
        if (IwBSplineCurve* c = line(corners[i], corners[(i + 1) % 4]))
            sides.Add(c);
    IwBSplineCurve* faceCurve = nullptr;
    IwBSplineCurve::JoinCurves(context(), sides, 0.01, false, faceCurve);
    genmap::freeCurves(sides);
    std::unique_ptr<IwBSplineCurve> face(faceCurve);

    IwBSplineCurve* rail = bspline();
    if (!rail || !face) {
        qWarning("Error in SmCurve::getBoardDimensions(), getCurve() failed.");
        w = h = inDist = outDist = 0;
        return false;
    }
    {
        IwTA<IwBSplineCurve*> one;
        one.Add(rail);
        IwVector3d normal(0, 0, 1);
        if (IwBSplineCurve::GetCommonNormal(one, normal) == IW_SUCCESS
            && normal.Dot(IwVector3d(0, 0, 1)) < 0) {
            // With the normal facing +z, the right-hand side of travel is outward, as offsetAll
            // and the knot rays below both assume.
            rail->Reverse();
            updateBox();
            reversed = true;
        }
    }
    // The minima start at w + h, longer than the w-long rays cast below, so the first hit replaces
    // them. They keep that value if no ray hits.
    double minOut = w + h, minIn = w + h, maxOut = 0, maxIn = 0;
    {
        IwTA<double> knots;
        IwTA<long> mult;
        rail->GetKnotsAndMultiplicities(knots, mult);
        for (double k : knots) {
            IwVector3d d[2];
            rail->Evaluate(k, 1, false, d);
            // Tangent cross +z points to the right of travel: a tangent of (1, 0, 0) gives (0, -1,
            // 0), outward on the bottom edge of a counter-clockwise rail.
            const IwVector3d n = d[1].Cross(IwVector3d(0, 0, 1)).Unit();
            double dist = 0;
            if (rayToFace(face.get(), d[0], d[0] + n * double(w), dist)) {
                minOut = std::min(minOut, dist);
                maxOut = std::max(maxOut, dist);
            }
            if (rayToFace(face.get(), d[0], d[0] - n * double(w), dist)) {
                minIn = std::min(minIn, dist);
                maxIn = std::max(maxIn, dist);
            }
        }
    }
    SmCompositeCurve railComposite;
    railComposite.addCurve(rail);
    IwTA<IwCompositeCurve*> composites;
    railComposite.buildCompositeCurve(composites);
    IwExtent3d box;
    box.Add(IwVector3d(0, 0, 0));
    box.Add(IwVector3d(w, h, 0));
    const bool closed = rail->IsClosed(1.0);
    IwTA<IwBSplineCurve*> innerCurves, outerCurves;
    double in = 0, out = 0;
    if (closed) {
        IwExtent3d rb;
        rail->CalculateTightBoundingBox(rail->GetNaturalInterval(), rb);
        const double Wr = rb.max.x - rb.min.x, Hr = rb.max.y - rb.min.y;
        const IwVector3d mid((rb.min.x + rb.max.x) / 2, (rb.min.y + rb.max.y) / 2, 0);
        // A circle shrinks to its centre, so the inward distance is simply its radius and no
        // search is needed. A small circle stands in for the point.
        if (getKind() == Circle) {
            double cx = 0, cy = 0;
            getCenter(cx, cy);
            if (IwBSplineCurve* c = circle(IwVector3d(cx, cy, 0), 20))
                innerCurves.Add(c);
            in = std::min(Wr, Hr) / 2;
        } else if (getKind() == Rectangle) {
            if (std::fabs(Wr - Hr) < (std::max(std::fabs(Wr), std::fabs(Hr)) + 1) * 1e-12) {
                if (IwBSplineCurve* c = circle(mid, 10))
                    innerCurves.Add(c);
                in = Wr / 2;
            } else {
                const double half = std::min(Wr, Hr) / 2;
                IwBSplineCurve* c = Wr > Hr
                    ? line(IwVector3d(rb.min.x + half, mid.y, 0), IwVector3d(rb.max.x - half, mid.y, 0))
                    : line(IwVector3d(mid.x, rb.min.y + half, 0), IwVector3d(mid.x, rb.max.y - half, 0));
                if (c)
                    innerCurves.Add(c);
                in = half;
            }
        } else {
            if (progress) {
                progress->setCaption(QStringLiteral("Sweep"));
                progress->setLabel(QStringLiteral("Calculating boundaries... please wait"));
            }
            IwTA<double> knots;
            IwTA<long> mult;
            rail->GetKnotsAndMultiplicities(knots, mult);
            double A = 0, sx = 0, sy = 0;
            IwVector3d last;
            for (size_t i = 1; i < knots.GetSize(); ++i) {
                const IwVector3d p = rail->PointAt(knots[i - 1]), q = rail->PointAt(knots[i]);
                A += (q.y + p.y) * (q.x - p.x) / 2;
                const double c = p.x * q.y - q.x * p.y;
                sx += (p.x + q.x) * c;
                sy += (p.y + q.y) * c;
                last = q;
            }
            // Centroid of the polygon through the knots. For a counter-clockwise rail A is
            // negative while the moments are positive, so fabs restores the sign; this relies on
            // board coordinates being non-negative. The square from 0 to 2 gives A = -4 and sx =
            // 24, hence 24 / -24 and x = 1. With zero area the box centre is used.
            const IwVector3d G
                = A != 0 ? IwVector3d(std::fabs(sx / (6 * A)), std::fabs(sy / (6 * A)), 0) : mid;
            // The distance from the centroid to the rail's end point bounds the search, which
            // starts at a third of it. For d = 90 the range is 30 to 90 and the progress total is
            // 60.
            const double d = (G - last).Length();
            if (progress) {
                progress->setTotal(int(int(d) - d / 3));
                progress->show();
            }
            in = FindMaxDistance(
                composites, d / 3, d, false, corner, box, innerCurves, progress, int(int(d) - d / 3));
            if (progress)
                progress->hide();
            // Nothing was kept, so lo never moved and the distance is still d / 3. A small circle
            // at the centroid gives the inner side some geometry.
            if (innerCurves.IsEmpty())
                if (IwBSplineCurve* c = circle(G, 3))
                    innerCurves.Add(c);
        }
        offsetAll(composites, true, corner, minOut, outerCurves);
        out = minOut;
    } else {
        in = FindMaxDistance(composites, 0, minIn, false, corner, box, innerCurves, nullptr, 0);
        out = FindMaxDistance(composites, 0, minOut, true, corner, box, outerCurves, nullptr, 0);
    }
    // The composites were needed for the offsets above and belong to this function.
    for (IwCompositeCurve* c : composites)
        delete c;
    if (inner)
        for (IwBSplineCurve* c : innerCurves)
            inner->addCurve(c);
    if (outer)
        for (IwBSplineCurve* c : outerCurves)
            outer->addCurve(c);
    genmap::freeCurves(innerCurves);
    genmap::freeCurves(outerCurves);
    if (closed) {
        // The knot rays run to the board face, even straight across a closed rail. For a circle of
        // radius 50 centred on a 400 by 400 board with knots at its quadrants, minIn is 250 but in
        // is 50, so the reach is cut to 50.
        if (std::fabs(minIn - in) > 15)
            maxIn = in;
        if (std::fabs(minOut - out) > 15)
            maxOut = out;
    }
    w = int(maxIn);
    h = int(maxOut);
    inDist = int(in);
    outDist = int(out);
    return true;
}
