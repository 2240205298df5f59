/*
 * Builds the centre lines of a closed outline from its corners and a series of inward offset
 * rings. The composite's entry point collects its curves and drives one run in a fixed order:
 * start seeds a one-point vein per corner, grow lengthens the veins and pairs them off, and output
 * turns the point lists into curves. The shared state moves points from growing veins to finished
 * leaves, and each meeting point becomes a stem. Flat curves come from the points as they are;
 * lifted ones take their depth from the distance to the outline. The run owns its composites,
 * outline and last ring, while curves made for output are deleted once added.
 */
#include "curves/generate/Centerline.h"

#include "curves/SmCompositeCurve.h"
#include "curves/kernel/IwOffset.h"
#include "curves/kernel/IwThreadedContext.h"
#include "curves/path/Chain.h"

#include <cmath>
#include <memory>

namespace veins {
namespace {
IwContext& context()
{
    return *IwThreadedContext::getContext();
}

// Keeps the order of the points and skips one that equals any earlier point, not just the last.
// Later code takes directions from neighbouring points, and a repeated point would give a
// zero-length step.
void addUnique(Vein& v, const IwVector3d& p)
{
    for (const IwVector3d& q : v)
        if (q.IsEqualRelative(p))
            return;
    v.push_back(p);
}

// A failed projection also gives 0, which callers can't tell from a point on the curve: a lifted
// point then stays at z = 0, and a stem counts as having reached the ring.
double distanceTo(const IwBSplineCurve* curve, const IwVector3d& p)
{
    IwTA<IwSolution> found;
    curve->DropPoint(p, curve->GetNaturalInterval(), 0.1, 1.0, IW_PS_NEAREST, found);
    return found.IsEmpty() ? 0.0 : found[0].distance;
}
} // namespace

// Uses just the first and last points. Fewer than two points, or equal ends, give null; otherwise
// the caller owns the curve.
void makeLine(const Vein& points, IwBSplineCurve*& out)
{
    out = nullptr;
    if (points.size() < 2 || points.front() == points.back())
        return;
    if (IwBSplineCurve::CreateLineSegment(context(), 3, points.front(), points.back(), out) != IW_SUCCESS)
        out = nullptr;
}

// Interpolates a cubic from four points up. Two or three become a straight line, so the middle one
// of three is dropped: (0, 0), (5, 1), (10, 0) gives the line from (0, 0) to (10, 0).
void makeCurve(const Vein& points, IwBSplineCurve*& out)
{
    out = nullptr;
    if (points.size() < 2)
        return;
    if (points.size() <= 3) {
        makeLine(points, out);
        return;
    }
    IwTA<IwVector3d> pts;
    for (const IwVector3d& p : points)
        pts.Add(p);
    if (IwBSplineCurve::InterpolatePoints(context(), pts, 3, nullptr, nullptr, out) != IW_SUCCESS)
        out = nullptr;
}

// Gives each point a z of minus its distance to the outline, measured in the plane, so a vein
// starts at z = 0 in its corner and a point 7 inside lies at -7. The input points are not changed.
void makeCurve3d(const IwBSplineCurve* outline, const Vein& points, IwBSplineCurve*& out)
{
    out = nullptr;
    if (points.size() < 2)
        return;
    Vein lifted = points;
    for (IwVector3d& p : lifted)
        p.z = -distanceTo(outline, IwVector3d(p.x, p.y, 0));
    makeCurve(lifted, out);
}

// Collects the corners of a curve: inner knots where the direction breaks, plus the ends of an
// open curve. A circle with a smooth seam yields none.
void getDiscontinuities(const IwBSplineCurve* curve, Vein& points)
{
    IwTA<double> knots;
    IwTA<long> codes;
    curve->GetKnotContinuities(1.0, knots, codes);
    if (knots.GetSize() != codes.GetSize() || knots.IsEmpty())
        return;
    const bool closed = curve->IsClosed(0.01);
    bool smooth = false;
    if (closed) {
        IwVector3d a[2], b[2];
        curve->Evaluate(knots[0], 1, false, a);
        curve->Evaluate(knots.GetLast(), 1, true, b);
        const double dot = a[1].Unit().Dot(b[1].Unit());
        // Both tangents are unit vectors, so above 0.99 means they differ by less than about 8
        // degrees; the upper bound only leaves room for rounding.
        smooth = dot > 0.99 && dot < 1.01;
    }
    const size_t n = knots.GetSize();
    for (size_t i = 0; i < n; ++i) {
        const bool first = i == 0, last = i + 1 == n;
        if (first) {
            if (!smooth)
                addUnique(points, curve->PointAt(knots[i]));
            continue;
        }
        // On a closed curve the last knot is the same place as the first, where the seam has
        // already been judged.
        if (last) {
            if (!closed)
                addUnique(points, curve->PointAt(knots[i]));
            continue;
        }
        if (codes[i] <= IW_CONT_C0)
            addUnique(points, curve->PointAt(knots[i]));
    }
}

// Keeps the two smallest distances among the local minima, nearest first. Distances 8, 5, 6 leave
// d1 = 5 and d2 = 6. A distance of 9999 means no such point was found, and its q is then
// untouched; the return value doesn't tell, so callers must check the distance.
bool getClosestTwoPoints(
    const IwBSplineCurve* curve, const IwVector3d& p, IwVector3d& q1, IwVector3d& q2, double& d1, double& d2)
{
    d1 = d2 = 9999;
    IwTA<IwSolution> found;
    curve->DropPoint(p, curve->GetNaturalInterval(), 0.1, 1.0, IW_PS_ALL_MINIMA, found);
    for (const IwSolution& s : found) {
        if (s.distance < d1) {
            d2 = d1;
            q2 = q1;
            d1 = s.distance;
            q1 = s.point;
        } else if (s.distance < d2) {
            d2 = s.distance;
            q2 = s.point;
        }
    }
    return true;
}

// Joins two growing veins whose tips are close and moves both to the leaves, each ending at the
// meeting point. False leaves the state unchanged, so the pair can be tried again after the next
// ring.
bool convergeVeins(State& state, size_t a, size_t b)
{
    Vein& A = state.growing[a];
    Vein& B = state.growing[b];
    if (A.size() < 2 || B.size() < 2)
        return false;
    const double d = A.back().DistanceBetween(B.back());
    const double s = A.back().DistanceBetween(A[A.size() - 2]);
    // The tips must be nearer than twice A's last step: with a last step of 4, a gap of 7
    // qualifies and 8 does not.
    if (!(d < 2 * s))
        return false;
    // Tips that coincide already share their end point, so nothing needs to be extended or added.
    if (d > 0) {
        IwBSplineCurve* ca = nullptr;
        IwBSplineCurve* cb = nullptr;
        makeCurve(A, ca);
        makeCurve(B, cb);
        std::unique_ptr<IwBSplineCurve> oa(ca), ob(cb);
        if (!ca || !cb)
            return false;
        const IwExtent1d ia = ca->GetNaturalInterval(), ib = cb->GetNaturalInterval();
        const IwVector3d ends[2][2]
            = {{ca->PointAt(ia.min), ca->PointAt(ia.max)}, {cb->PointAt(ib.min), cb->PointAt(ib.max)}};
        // Finds which ends of the two curves face each other, since only those should be extended.
        double best = 1e300;
        int ea = 1, eb = 1;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                const double dd = ends[0][i].DistanceBetweenSquared(ends[1][j]);
                if (dd < best) {
                    best = dd;
                    ea = i;
                    eb = j;
                }
            }
        IwVector3d meet;
        if (best >= 1e-12) {
            // Each curve is doubled in length at its facing end, so that veins which stop short of
            // each other can cross.
            ca->ExtendByLength(ea == 1, ca->Length(ia));
            cb->ExtendByLength(eb == 1, cb->Length(ib));
            IwTA<IwSolution> hits;
            ca->Intersect(ca->GetNaturalInterval(), *cb, cb->GetNaturalInterval(), 0.1, hits);
            bool found = false;
            for (const IwSolution& h : hits)
                if (h.kind == IW_SO_POINT) {
                    meet = ca->PointAt(h.params[0]);
                    found = true;
                }
            if (!found)
                return false;
        } else {
            // The vein curves already touch: they meet where they touch.
            meet = ends[0][ea];
        }
        A.push_back(meet);
        B.push_back(meet);
    }
    state.leaves.push_back(A);
    state.leaves.push_back(B);
    // The leaves hold copies by now. The higher index goes first because erasing the lower one
    // would shift it; A and B are no longer valid after this.
    const size_t hi = std::max(a, b), lo = std::min(a, b);
    state.growing.erase(state.growing.begin() + long(hi));
    state.growing.erase(state.growing.begin() + long(lo));
    return true;
}
} // namespace veins

namespace {
using veins::Vein;

IwContext& ctx()
{
    return *IwThreadedContext::getContext();
}

// Rings: the composites offset inward by distance, regrouped into chains,
// each made one B-spline.
std::vector<IwBSplineCurve*> rings(
    const IwTA<IwCompositeCurve*>& composites, const IwTA<long>& sides, double distance, long reserved)
{
    // The offset pieces are intermediate and freed once chained. The returned curves belong to the
    // caller, a chain that can't be converted is left out, and an empty list tells grow that no
    // ring is left at this distance.
    IwTA<IwBSplineCurve*> pieces;
    IwOffsetEngine::CreateOffsetsOfManyCurves(ctx(), composites, sides, 0.1, IwVector3d(0, 0, 1),
        IwOffsetEngine::Round, reserved, distance, pieces, 0);
    fixListOfCurves(pieces, 0.1, true);
    IwTA<IwCompositeCurve*> chains;
    IwCompositeCurve::CreateCompositeCurves(ctx(), pieces, 0.1, chains);
    for (IwBSplineCurve* p : pieces)
        delete p;
    std::vector<IwBSplineCurve*> out;
    for (IwCompositeCurve* c : chains) {
        IwBSplineCurve* b = nullptr;
        if (c->CreateBSpline(ctx(), b) == IW_SUCCESS && b)
            out.push_back(b);
        delete c;
    }
    return out;
}

void freeAll(std::vector<IwBSplineCurve*>& v)
{
    for (IwBSplineCurve* c : v)
        delete c;
    v.clear();
}

// Counts a curve even when there is no target, so the total doesn't depend on whether flat output
// was asked for. Ownership of c stays with the caller.
void addTo(SmCompositeCurve* out, IwBSplineCurve* c, int& count)
{
    if (!c)
        return;
    if (out)
        out->addCurve(c);
    ++count;
}


// One centre-line run: veins grow inward from the outline's corners, ring
// by ring of inward offsets, until they meet in pairs; stems then run on
// from the meeting points along the ridge between the outline's sides.
class CenterlineRun
{
public:
    // Going one step inward moves a right-angled corner by step times the square root of 2 along
    // its diagonal; the radius allows 1.5 times that. A maxDistance of 10 gives step 2, a diagonal
    // of 2.83 and a radius of 4.24.
    explicit CenterlineRun(double maxDistance)
        : maxDistance(maxDistance), step(maxDistance / 5), radius(1.5 * step * std::sqrt(2.0)), distance(step)
    {
    }
    ~CenterlineRun()
    {
        freeAll(last);
        for (IwCompositeCurve* c : composites)
            delete c;
    }
    // The destructor deletes raw pointers, so a copy would free them twice.
    CenterlineRun(const CenterlineRun&) = delete;
    CenterlineRun& operator=(const CenterlineRun&) = delete;

    bool start(const IwTA<IwBSplineCurve*>& live);
    void grow();
    int output(SmCompositeCurve* flat, SmCompositeCurve* lifted);

private:
    void reachCorners(const std::vector<IwBSplineCurve*>& pass);
    void reachCorner(const IwVector3d& P);
    void keepLastRing();
    bool runStem(Vein& stem) const;
    void endStemAtCorner(Vein& stem) const;
    std::vector<Vein> grownStems() const;
    void addLifted(SmCompositeCurve* lifted, const std::vector<Vein>& stems) const;

    // The initialisers use one another, and members are initialised in declaration order, so
    // maxDistance, step, radius and distance must stay in this order.
    const double maxDistance, step, radius;
    // Depth of the next ring to make. After grow it is one step past the last ring tried, which is
    // why later code subtracts step.
    double distance;
    veins::State state;
    IwTA<IwCompositeCurve*> composites;
    IwTA<long> sides;
    std::unique_ptr<IwBSplineCurve> outline;
    // The innermost ring made.
    std::vector<IwBSplineCurve*> last;
};

// The outline's composites, the side each offsets to, and a vein at each
// corner; false without an outline.
bool CenterlineRun::start(const IwTA<IwBSplineCurve*>& live)
{
    IwVector3d normal(0, 0, 1);
    IwBSplineCurve::GetCommonNormal(live, normal);
    // The inside lies to the left of a counter-clockwise outline and to the right when the normal
    // points straight down.
    const long side = normal.z != -1.0 ? IwOffsetEngine::Left : IwOffsetEngine::Right;
    IwCompositeCurve::CreateCompositeCurves(ctx(), live, 0.01, composites);
    for (IwCompositeCurve* comp : composites) {
        IwTA<const IwBSplineCurve*> canonical;
        IwTA<long> senses;
        comp->GetCanonicalForm(3, canonical, senses);
        // As many entries as canonical curves, because the offset call takes one side for each of
        // them.
        for (size_t i = 0; i < senses.GetSize(); ++i)
            sides.Add(side);
        IwBSplineCurve* b = nullptr;
        if (comp->CreateBSpline(ctx(), b) != IW_SUCCESS || !b)
            continue;
        Vein corners;
        veins::getDiscontinuities(b, corners);
        // A single point has no direction yet; the first ring corner within reach will supply it.
        for (const IwVector3d& p : corners)
            state.growing.push_back(Vein {p});
        outline.reset(b);
    }
    return outline != nullptr;
}

// A ring's corner P extends the (at most two) growing veins that end near
// it and point its way.
void CenterlineRun::reachCorner(const IwVector3d& P)
{
    // If more than two veins end within the radius, the first and the last in the list are used.
    long first = -1, other = -1;
    for (size_t i = 0; i < state.growing.size(); ++i)
        if (state.growing[i].back().DistanceBetween(P) <= radius) {
            if (first < 0)
                first = long(i);
            else
                other = long(i);
        }
    for (long m : {first, other}) {
        if (m < 0)
            continue;
        Vein& v = state.growing[size_t(m)];
        bool take = v.size() == 1;
        if (!take) {
            const IwVector3d& l = v.back();
            const IwVector3d& prev = v[v.size() - 2];
            const double seg = l.DistanceBetween(prev);
            // For prev (0, 0), l (2, 2) and P (4, 4) both unit vectors are equal and the dot
            // product is 1. The limit of 0.9 allows a bend of about 25 degrees.
            const double dot = (prev - l).Unit().Dot((l - P).Unit());
            // Continuing the vein's line: the step back along
            // the vein and the step on to P point alike.
            take = l.DistanceBetween(P) <= seg + 1 && dot > 0.9 && dot < 1.1;
        }
        // Two veins may take the same corner; their tips then coincide, and convergeVeins joins
        // them without extending.
        if (take)
            veins::addUnique(v, P);
    }
}

void CenterlineRun::reachCorners(const std::vector<IwBSplineCurve*>& pass)
{
    for (IwBSplineCurve* ring : pass) {
        Vein corners;
        veins::getDiscontinuities(ring, corners);
        for (const IwVector3d& P : corners)
            reachCorner(P);
    }
}

// Ring after ring inward, each a step deeper, while veins grow and rings
// come; a pair of veins that meet starts a stem at their meeting point.
void CenterlineRun::grow()
{
    for (;;) {
        std::vector<IwBSplineCurve*> pass = rings(composites, sides, distance, 1);
        // The veins must reach this ring's corners before pairs are tested, as the test compares
        // their newest points.
        reachCorners(pass);
        if (distance < maxDistance) {
            const size_t n = state.growing.size();
            // Each vein is tried with its successor, the last with the first, since corners follow
            // one another around the outline.
            for (size_t i = 0; n > 1 && i < n; ++i)
                if (veins::convergeVeins(state, i, (i + 1) % n)) {
                    state.stems.push_back(Vein {state.leaves.back().back()});
                    // The pair has been erased, so n and i no longer fit the list. At most one
                    // pair is joined per ring.
                    break;
                }
        }
        const bool any = !pass.empty();
        // The previous ring is kept when this pass came out empty, so last holds the deepest ring
        // that exists. It takes over the pointers of pass.
        if (any) {
            freeAll(last);
            last = pass;
        }
        // Runs before each exit too, which keeps distance - step equal to the last depth tried.
        // With maxDistance 10 the depths are 2, 4, 6, 8 and 10, and distance ends at 12.
        distance += step;
        if (state.growing.empty() || !any || distance > maxDistance)
            break;
    }
}

// Where the growth stopped short of the distance, the last ring is the one
// through the stem farthest inside (its short pieces left out).
void CenterlineRun::keepLastRing()
{
    if (!(distance - step < maxDistance && !state.stems.empty()))
        return;
    double far = 0;
    for (const Vein& s : state.stems)
        far = std::max(far, veins::distanceTo(outline.get(), s.front()));
    if (!(far > 0))
        return;
    std::vector<IwBSplineCurve*> pass = rings(composites, sides, far, 0);
    std::vector<IwBSplineCurve*> kept;
    for (IwBSplineCurve* r : pass) {
        if (r->Length(r->GetNaturalInterval()) < 2)
            delete r;
        else
            kept.push_back(r);
    }
    // If nothing long enough remains, the ring from grow stays in place.
    if (!kept.empty()) {
        freeAll(last);
        last = kept;
    }
}

// A stem from a single meeting point runs on between the outline's two
// nearest sides until it reaches a ring or leaves the ridge; false when
// it has no way to go (it is near a ring already, or fewer than two
// leaves meet there).
bool CenterlineRun::runStem(Vein& stem) const
{
    const IwVector3d P = stem.front();
    bool nearRing = false;
    for (IwBSplineCurve* r : last)
        nearRing = nearRing || veins::distanceTo(r, P) < 4;
    if (nearRing)
        return false;
    IwVector3d dir;
    double firstSeg = 0;
    int leaves = 0;
    // A leaf takes part if it ends within 1 of P. The stem's direction is the sum of their last
    // unit steps: (0.71, 0.71) and (0.71, -0.71) add up to a heading along +x. Opposite steps
    // cancel, and the failed Unitize below ends the attempt.
    for (const Vein& l : state.leaves)
        if (l.size() >= 2 && l.back().DistanceBetween(P) <= 1.0) {
            dir += (l.back() - l[l.size() - 2]).Unit();
            if (leaves++ == 0)
                firstSeg = l[0].DistanceBetween(l[1]);
        }
    if (leaves < 2 || !dir.Unitize())
        return false;
    IwVector3d p = P + dir * (firstSeg / 2);
    IwVector3d q1, q2;
    double d1, d2;
    veins::getClosestTwoPoints(outline.get(), p, q1, q2, d1, d2);
    double sum = d1 + d2;
    // Each round advances by a unit vector, so the outline's length serves as an upper bound that
    // guarantees the loop ends.
    const int limit = int(outline->Length(outline->GetNaturalInterval()));
    for (int k = 0; k < limit; ++k) {
        // Centre the point between the two nearest sides.
        if (d2 < 9999 && std::fabs(d1 - d2) > 1) {
            const IwVector3d away = (p - q1).Unit();
            p += away * ((d2 - d1) / 2);
        }
        stem.push_back(p);
        bool reached = false;
        for (IwBSplineCurve* r : last)
            reached = reached || veins::distanceTo(r, p) < 1;
        if (reached)
            break;
        p += dir;
        veins::getClosestTwoPoints(outline.get(), p, q1, q2, d1, d2);
        // A jump in the summed distance of more than a tenth, such as from 10 to 11.5, means the
        // point has left the ridge, and it is not added. The sum is renewed each round, so a
        // gradual taper is followed.
        if (std::fabs(d1 + d2 - sum) > 0.1 * sum)
            break;
        sum = d1 + d2;
    }
    return true;
}

// A longer stem ends at the nearest corner of the last ring.
void CenterlineRun::endStemAtCorner(Vein& stem) const
{
    IwVector3d best;
    double bestD = 1e300;
    for (IwBSplineCurve* r : last) {
        Vein corners;
        veins::getDiscontinuities(r, corners);
        for (const IwVector3d& c : corners)
            if (c.DistanceBetween(stem.back()) < bestD) {
                bestD = c.DistanceBetween(stem.back());
                best = c;
            }
    }
    if (bestD < 1e300)
        stem.push_back(best);
}

std::vector<Vein> CenterlineRun::grownStems() const
{
    std::vector<Vein> stems;
    // Each stem is a copy, so running it on doesn't alter the state. Stems that can't go anywhere
    // are missing from the result.
    for (Vein stem : state.stems) {
        if (stem.size() == 1) {
            if (!runStem(stem))
                continue;
        } else {
            endStemAtCorner(stem);
        }
        stems.push_back(stem);
    }
    return stems;
}

// The veins lowered to their depth below the outline, and the last ring at
// the depth where the growth stopped.
void CenterlineRun::addLifted(SmCompositeCurve* lifted, const std::vector<Vein>& stems) const
{
    int ignored = 0;
    for (const std::vector<Vein>* list : {&state.growing, &state.leaves, &stems})
        for (const Vein& v : *list) {
            IwBSplineCurve* c = nullptr;
            veins::makeCurve3d(outline.get(), v, c);
            addTo(lifted, c, ignored);
            delete c;
        }
    const double down = distance - step;
    for (IwBSplineCurve* r : last) {
        // Works on a copy because last still belongs to the run and must stay flat.
        std::unique_ptr<IwBSplineCurve> moved(r->Copy(ctx()));
        moved->Transform(IwAxis2Placement(IwVector3d(0, 0, -down), IwVector3d(1, 0, 0), IwVector3d(0, 1, 0)),
            IwVector3d(1, 1, 1));
        lifted->addCurve(moved.get());
    }
}

// The veins, the last ring and the stems as curves: the count of flat ones.
int CenterlineRun::output(SmCompositeCurve* flat, SmCompositeCurve* lifted)
{
    int count = 0;
    for (const std::vector<Vein>* list : {&state.growing, &state.leaves})
        for (const Vein& v : *list) {
            IwBSplineCurve* c = nullptr;
            veins::makeCurve(v, c);
            addTo(flat, c, count);
            delete c;
        }
    // Must come before the stems are grown, because runStem measures its start and its end against
    // the last ring.
    keepLastRing();
    // These rings are not deleted here, unlike the curves made in the loops: addLifted still needs
    // them and the destructor frees them.
    for (IwBSplineCurve* r : last)
        addTo(flat, r, count);
    const std::vector<Vein> stems = grownStems();
    for (const Vein& s : stems) {
        IwBSplineCurve* c = nullptr;
        veins::makeCurve(s, c);
        addTo(flat, c, count);
        delete c;
    }
    if (lifted)
        addLifted(lifted, stems);
    return count;
}
} // namespace

// Returns the number of flat curves made, or 0 when there is nothing to work on. Either target may
// be null. The composite's own curves are only borrowed.
int SmCompositeCurve::centerline(double maxDistance, SmCompositeCurve* flat, SmCompositeCurve* lifted)
{
    IwTA<IwBSplineCurve*> live;
    for (IwBSplineCurve* c : pieces())
        if (c)
            live.Add(c);
    // Written as a negation so that a NaN distance is refused as well as zero and negative ones.
    if (live.IsEmpty() || !(maxDistance > 0))
        return 0;
    CenterlineRun run(maxDistance);
    if (!run.start(live))
        return 0;
    run.grow();
    return run.output(flat, lifted);
}
