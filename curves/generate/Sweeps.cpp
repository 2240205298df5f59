// Sweeps of a profile along a rail: by offsets of the whole rail every two
// cells, along the rail's normals with a claim map, and cell by cell from the
// nearest point of a single rail curve.
#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "curves/generate/ProfileMaps.h"
#include "curves/kernel/IwOffset.h"
#include "curves/kernel/IwThreadedContext.h"
#include "curves/path/SmMap.h"
#include "foundation/runtime/AppHooks.h"

#include <QtDebug>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// Carries a profile along a rail and writes the resulting heights into a w by h map stored row by
// row. Profile x = s lies on the rail, so a cell at distance d takes the height at s - d on one
// side and s + d on the other. The offset sweep draws whole offset curves of the rail, the normal
// sweep casts rays from points along it, and the single-rail sweep starts from the cells and looks
// for the rail. NormalSweep holds state between its calls: profile and rail must be taken before
// walkRail, and fillCorners runs last because it only writes where the map still holds -1.
IwContext& context()
{
    return *IwThreadedContext::getContext();
}

void freeComposites(IwTA<IwCompositeCurve*>& composites)
{
    for (IwCompositeCurve* c : composites)
        delete c;
    // Emptying the list after the deletes leaves no dangling pointers for a later loop to free
    // again.
    composites.RemoveAll();
}

// The profile's curve in arc length; null (with a warning naming the
// caller) when there is none or it cannot be.
IwBSplineCurve* arcLengthProfile(SmCurve* profileCurve, const char* warning)
{
    // The curve still belongs to profileCurve and is changed in place below, so callers must not
    // delete it. A missing curve returns null silently; the warning is printed only when the
    // reparametrization fails.
    IwBSplineCurve* profile
        = profileCurve ? profileCurve->getCurve() ? profileCurve->getCurve()->AsBSpline() : nullptr : nullptr;
    if (!profile)
        return nullptr;
    if (profile->ReparametrizeWithArcLength() != IW_SUCCESS) {
        qWarning("%s", warning);
        return nullptr;
    }
    return profile;
}

// The profile's heights at evenly spaced x from xLo to xHi: n entries
// (rounded half away from zero), entry i at xLo + i dx.
struct HeightTable
{
    // Until build has run, v is empty and at() gives 0 for every x.
    double xLo = 0, xHi = 0, dx = 1;
    std::vector<double> v;

    void build(const IwBSplineCurve* profile, double depth)
    {
        const double span = xHi - xLo;
        // The number of entries is the rounded span, and dx is then stretched to fit it exactly: a
        // profile from 0 to 20.4 gets 20 entries 1.02 apart. A span under half a cell gives no
        // entries and leaves dx as it was.
        const int n = int(span < 0 ? span - 0.5 : span + 0.5);
        v.assign(size_t(std::max(0, n)), 0.0);
        if (n <= 0)
            return;
        dx = span / n;
        double seed = 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = xLo + i * dx;
            double t = 0;
            // Each lookup starts from the parameter found for the previous entry, so on a profile
            // that doubles back the table keeps to one branch. An entry whose lookup fails keeps
            // the height 0.
            if (DropPointOnProfile(profile, IwVector3d(x, 0, 0), 0.0, seed, t)) {
                v[size_t(i)] = genmap::height(depth, profile->PointAt(t).y);
                seed = t;
            } else {
                seed = x;
            }
        }
    }
    // Height at x strictly inside the profile's range, else 0.
    double at(double x) const
    {
        // Both ends are excluded, so a lookup exactly at xLo or xHi gives 0. Written as a negated
        // test, it also turns a NaN away before the conversion to an index.
        if (!(x > xLo && x < xHi) || v.empty())
            return 0.0;
        // The index is cut down, not rounded: with xLo = 0 and dx = 1, x = 7.6 reads entry 7. Just
        // below xHi the division can round up to the size of the table, and the last entry is used
        // then.
        size_t i = size_t((x - xLo) / dx);
        return i < v.size() ? v[i] : v.back();
    }
};

// What a ray needs to write into the map. It owns nothing: table, claim and map must outlive it,
// and claim must hold w * h entries laid out like the map. In claim, -1 means that no ray has
// taken the cell yet; any other value is the key of the ray that holds it.
struct NormalWalk
{
    double s = 0, maxExt = 0;
    const HeightTable* table = nullptr;
    std::vector<double>* claim = nullptr;
    double* map = nullptr;
    int x0 = 0, y0 = 0, w = 0, h = 0;

    // Gives the row-by-row index of the cell under a point; index is left untouched when the
    // result is false.
    bool cell(double x, double y, int& index) const
    {
        const int cx = int(x - x0);
        const int cy = int(y - y0);
        // Truncation toward zero: a point just left of the map lands in
        // column 0 only when it is within one cell, as the walk expects.
        if (x - x0 <= -1.0 || y - y0 <= -1.0 || cx >= w || cy >= h)
            return false;
        index = cx + cy * w;
        return true;
    }

    // Casts one ray from P along the unit normal n in half-cell steps, starting one cell out so
    // that it clears P. With s = 10 an inner ray at t = 2.5 reads the profile at x = 7.5 and
    // claims its cell with key 3. Points off the map are skipped rather than ending the ray, since
    // a ray that starts outside may still enter.
    void walkOut(const IwVector3d& P, const IwVector3d& n, bool inner) const
    {
        for (double t = 1.0; t <= maxExt; t += 0.5) {
            const double px = P.x + t * n.x;
            const double py = P.y + t * n.y;
            const double x = inner ? s - t : s + t;
            const double key = t + 0.5;
            const double v = table->at(x);
            int index = 0;
            if (!cell(px, py, index))
                continue;
            double& c = (*claim)[size_t(index)];
            // The smallest key wins whatever the order of the rays, and on a tie the first ray
            // keeps the cell. Map and claim must change together, or a later ray would be compared
            // with the wrong distance.
            if (c == -1.0 || c > key) {
                map[index] = v;
                c = key;
            }
        }
    }

    // Tests the map and not the claims, so it never replaces a height that a ray has written.
    void fillEmpty(double x, double y, double v) const
    {
        int index = 0;
        if (cell(x, y, index) && map[index] == -1.0)
            map[index] = v;
    }
};

double ccwAngle(const IwVector3d& v)
{
    return std::atan2(v.y, v.x);
}

double angleBetween(const IwVector3d& a, const IwVector3d& b)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const double d = a.Unit().Dot(b.Unit());
    return std::acos(std::clamp(d, -1.0, 1.0));
}

// Turns v counterclockwise about z for a positive a, and drops its z.
IwVector3d turned(const IwVector3d& v, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return IwVector3d(v.x * c - v.y * s, v.x * s + v.y * c, 0);
}
} // namespace

// Casts a single ray for callers that keep their own table and claims. xLo, xHi and dx must be
// those the table was sampled with. The table is copied on every call, which costs more than the
// ray itself when it is long.
void walkOutNormal(const IwVector3d& P, const IwVector3d& n, bool inner, double maxExt, double s, double xLo,
    double xHi, double dx, const std::vector<double>& table, std::vector<double>& claim, double* map, int x0,
    int y0, int w, int h)
{
    HeightTable t;
    t.xLo = xLo;
    t.xHi = xHi;
    t.dx = dx;
    t.v = table;
    NormalWalk walk {s, maxExt, &t, &claim, map, x0, y0, w, h};
    walk.walkOut(P, n, inner);
}

// Offsets all composites at once to one side and returns the number of curves produced, which can
// be 0. The caller owns the curves in result and must free them before passing the list in again,
// because it is only emptied here.
int SmCompositeCurve::sweep(const IwTA<IwCompositeCurve*>& composites, double distance, bool side,
    bool corner, IwTA<IwBSplineCurve*>& result)
{
    result.RemoveAll();
    if (composites.IsEmpty())
        return 0;
    IwTA<long> sides;
    for (IwCompositeCurve* comp : composites) {
        IwTA<const IwBSplineCurve*> canonical;
        IwTA<long> senses;
        comp->GetCanonicalForm(3, canonical, senses);
        // Each canonical curve needs its own entry, in the order of the composites. A curve that
        // runs against its composite gets the opposite side, so that the offset stays on one side
        // of the whole composite.
        for (long sense : senses)
            sides.Add((sense != 0) == side ? IwOffsetEngine::Right : IwOffsetEngine::Left);
    }
    IwOffsetEngine::CreateOffsetsOfManyCurves(context(), composites, sides, 0.001, IwVector3d(0, 0, 1),
        corner ? IwOffsetEngine::Sharp : IwOffsetEngine::Round, 1, distance, result, 0);
    return int(result.GetSize());
}

bool SmCompositeCurve::sweepOffset(SmCurve* profileCurve, bool corner, double s, int depth, bool side,
    double*& map, int& x0, int& y0, int& w, int& h, ProgressReporter* progress)
{
    IwBSplineCurve* profile = arcLengthProfile(
        profileCurve, "Error in SmCompositeCurve::sweepOffset(), ReparametrizeWithArcLength() failed.");
    if (!profile)
        return false;
    const IwExtent1d iv = profile->GetNaturalInterval();
    const double tMin = iv.min, tMax = iv.max;
    const double xa = profile->PointAt(tMin).x, xb = profile->PointAt(tMax).x;
    const double xLo = std::min(xa, xb), xHi = std::max(xa, xb);
    const double relLo = xLo - s, relHi = xHi - s;

    IwTA<IwCompositeCurve*> composites;
    buildCompositeCurve(composites);
    // Stations lie two cells apart and the loop includes both ends: a profile 20 wide with s = 10
    // gives N = 10 and eleven stations, off running from -10 to 10. A width of 21 also gives 10,
    // so the last station then stands one cell short of xHi.
    const int N = int(std::ceil(relHi - relLo) * 0.5);
    const double dt = N > 0 ? (tMax - tMin) / N : (tMax - tMin);
    if (progress) {
        progress->setTotal(N);
        progress->show();
    }
    SmMap mapper;
    double tPrev = tMin;
    double off = relLo;
    double x = xLo;
    IwTA<IwBSplineCurve*> pieces;
    bool ok = true;
    for (int e = 0; e <= N; ++e) {
        if (genmap::step(progress, e)) {
            ok = false;
            break;
        }
        // Distances passed on are not negative, so the part of the profile below s is reached by
        // flipping the side. The station on the rail takes the second branch with distance 0.
        if (off > 0)
            sweep(composites, off, side, corner, pieces);
        else
            sweep(composites, std::fabs(off), !side, corner, pieces);
        if (!pieces.IsEmpty()) {
            double t = 0;
            bool have = DropPointOnProfile(profile, IwVector3d(x, 0, 0), 0.0, tPrev, t);
            // If the lookup fails while more than one station's share of the profile is left, the
            // profile's end stands in. That sets tPrev to tMax, so this can happen only once in a
            // sweep.
            if (!have && tMax - tPrev > dt) {
                t = tMax;
                have = true;
            }
            if (have) {
                const double v = genmap::height(depth, profile->PointAt(t).y);
                for (IwBSplineCurve* piece : pieces)
                    mapper.mapCurve(piece, v, map, x0, y0, w, h);
                tPrev = t;
            }
            genmap::freeCurves(pieces);
        }
        // The offset and the profile position advance even when the rail has no offset at this
        // distance, as when a closed rail is swept inward past its middle. Skipping either would
        // shift all later heights.
        off += 2;
        x += 2;
    }
    // Reached after a cancel as well, so the composites are freed on both ways out. Stations drawn
    // before the cancel stay in the map.
    freeComposites(composites);
    return ok;
}

namespace {

// A sweep along the rail's normals: each point of the rail claims the
// cells along its normals on both sides, a cell taking the height of the
// profile at the nearest claim; fans fill the gaps on the outside of
// bends, and a pass over the rail's corners fills what the normals miss.
class NormalSweep
{
public:
    NormalSweep(double s, bool corner) : s(s), corner(corner) { }
    bool takeProfile(IwBSplineCurve* profile, int depth);
    bool takeRail(IwBSplineCurve* rail);
    bool walkRail(double* map, int x0, int y0, int w, int h, ProgressReporter* progress);
    void fillCorners() const;

private:
    // The rail at one step: its point, the normals either side and the
    // points one cell out along them.
    struct Station
    {
        IwVector3d P, n, m, Qp, Qm;
    };
    void fan(const Station& before, const Station& at, double dist) const;
    void fillCorner(const IwVector3d& A, const IwVector3d& tIn, const IwVector3d& tOut) const;

    const double s;
    const bool corner;
    HeightTable table;
    double extIn = 0, extOut = 0;
    // Borrowed: sweepNormal keeps the joined curve alive for as long as the sweep is used.
    IwBSplineCurve* rail = nullptr;
    std::vector<double> claim;
    // Set by walkRail and used again by fillCorners. It points at this object's table and claim,
    // so a copy of the sweep would still write through the original.
    NormalWalk walk;
};

const IwVector3d up(0, 0, 1);

// The profile's heights, and how far it reaches in and out of the rail.
bool NormalSweep::takeProfile(IwBSplineCurve* profile, int depth)
{
    const IwExtent1d piv = profile->GetNaturalInterval();
    const double xa = profile->PointAt(piv.min).x, xb = profile->PointAt(piv.max).x;
    table.xLo = std::min(xa, xb);
    table.xHi = std::max(xa, xb);
    // A side that the profile does not reach gets 0, not a negative length. With s = 6 and a
    // profile from 0 to 20, the reach is 6 inward and 14 outward.
    extIn = s > table.xLo ? s - table.xLo : 0.0;
    extOut = table.xHi > s ? table.xHi - s : 0.0;
    table.build(profile, depth);
    return true;
}

// The rail in arc length, turned clockwise so that its left normals point
// inward.
bool NormalSweep::takeRail(IwBSplineCurve* r)
{
    rail = r;
    if (rail->ReparametrizeWithArcLength() != IW_SUCCESS) {
        qWarning("Error in SmCompositeCurve::sweepNormal(), ReparametrizeWithArcLength() failed.");
        return false;
    }
    IwTA<IwBSplineCurve*> one;
    one.Add(rail);
    IwVector3d normal(0, 0, 1);
    // The direction decides which half of the profile lands where: walkRail treats D x up as the
    // inner side, and that points into a closed rail only when it runs clockwise.
    if (IwBSplineCurve::GetCommonNormal(one, normal) == IW_SUCCESS && normal.z == 1.0)
        rail->Reverse();
    return true;
}

// Where the normals spread apart between two stations (more than the
// step along the rail), fans of normals turned in between fill the gap.
void NormalSweep::fan(const Station& before, const Station& at, double dist) const
{
    // The tips one cell out lie farther apart than the rail points only on the outside of a bend,
    // so normally at most one of the two blocks runs. The turning signs are fixed for the same
    // reason: n spreads on a counterclockwise bend and m on a clockwise one.
    const double a = angleBetween(before.n, at.n);
    if ((at.Qp - before.Qp).Length() > dist) {
        // Eight rays per degree: a bend of 10 degrees gives k = 80 and 79 rays between the two
        // stations, whose own normals are cast by walkRail. Below a quarter of a degree k is at
        // most 1 and nothing is added.
        const int k = int(a * 180 / M_PI * 8);
        for (int j = 1; j < k; ++j) {
            const IwVector3d start = before.P + (at.P - before.P) * (double(j) / k);
            walk.walkOut(start, turned(before.n, j * a / k), true);
        }
    }
    if ((at.Qm - before.Qm).Length() > dist) {
        const int k = int(a * 180 / M_PI * 25);
        for (int j = 1; j < k; ++j) {
            const IwVector3d start = before.P + (at.P - before.P) * (double(j) / k);
            walk.walkOut(start, turned(before.m, -j * a / k), false);
        }
    }
}

// Along the rail in steps of 0.9 cells (halved where a step runs long);
// false when cancelled.
bool NormalSweep::walkRail(double* map, int x0, int y0, int w, int h, ProgressReporter* progress)
{
    const IwExtent1d riv = rail->GetNaturalInterval();
    const double tMin = riv.min, tMax = riv.max;
    // Claims start afresh with each sweep, so heights already in the map from earlier work do not
    // hold back the rays.
    claim.assign(size_t(w) * size_t(h), -1.0);
    // Both sides are walked to the longer reach. On the shorter side the rays run past the
    // profile's end, where the table gives 0, and claim those cells with height 0.
    walk = NormalWalk {s, std::max(extIn, extOut), &table, &claim, map, x0, y0, w, h};
    if (progress) {
        progress->setTotal(int((tMax - tMin) / 0.9));
        progress->show();
    }
    double t = tMin, tPrev = tMin;
    Station before;
    for (int l = 0;; ++l) {
        if (genmap::step(progress, l)) {
            if (progress)
                progress->hide();
            return false;
        }
        IwVector3d d[2];
        rail->Evaluate(t, 1, false, d);
        IwVector3d P = d[0], D = d[1];
        double dist = (P - before.P).Length();
        // On a straight stretch the full step of 0.9 always exceeds 0.8, so t goes back to the
        // midpoint and the rail advances by 0.45. The full step stands only where a bend brings
        // the points within 0.8 of each other. At the first station there is no previous point to
        // measure from.
        if (l >= 1 && dist > 0.8) {
            t = (t + tPrev) / 2;
            rail->Evaluate(t, 1, false, d);
            P = d[0];
            D = d[1];
            dist = (P - before.P).Length();
        }
        int index = 0;
        // A claim of 0 is below the smallest key a ray can have, 1.5, so no later ray can write on
        // the rail. Resetting the map also removes a height that an earlier station's ray left
        // here.
        if (walk.cell(P.x, P.y, index)) {
            map[index] = -1.0;
            claim[size_t(index)] = 0.0;
        }
        // For a rail heading along +x this gives (0, -1).
        const IwVector3d n = D.Cross(up).Unit();
        const Station at {P, n, -n, P + n, P + -n};
        if (l >= 1)
            fan(before, at, dist);
        walk.walkOut(P, at.n, true);
        walk.walkOut(P, at.m, false);
        before = at;
        if (t >= tMax)
            break;
        tPrev = t;
        // Clamping makes the last station fall exactly on tMax, which is what ends the loop after
        // that station's rays are cast.
        t = std::min(tMax, t + 0.9);
    }
    if (progress)
        progress->hide();
    return true;
}

// One corner of the rail at A: offset lines mitred to the bisector, or
// arcs, on its convex side.
void NormalSweep::fillCorner(const IwVector3d& A, const IwVector3d& tIn, const IwVector3d& tOut) const
{
    // The signed angle from the incoming to the outgoing tangent, positive for a counterclockwise
    // turn. A right-angle corner gives about 1.57 or -1.57.
    double turn = std::atan2(tIn.x * tOut.y - tIn.y * tOut.x, tIn.Dot(tOut));
    IwVector3d nIn = tIn.Cross(up), nOut = tOut.Cross(up);
    bool inner = true;
    double extent = extIn;
    // Mitres are made only for turns of more than one radian, about 57 degrees; gentler corners
    // are left to the fans. Arcs are made for every turn. In both modes the normals are flipped
    // for a clockwise turn, because its convex side is the outer one.
    if (corner) {
        if (turn > 1) {
        } else if (turn < -1) {
            nIn = -nIn;
            nOut = -nOut;
            inner = false;
            extent = extOut;
        } else {
            return;
        }
    } else if (turn <= 0) {
        nIn = -nIn;
        nOut = -nOut;
        inner = false;
        extent = extOut;
    }
    const double a1 = ccwAngle(nIn);
    double a2 = ccwAngle(nOut);
    if (a2 - a1 > M_PI)
        a2 -= 2 * M_PI;
    const IwVector3d bis = (nIn + nOut) * 0.5;
    // Each normal makes half the turn with the bisector, and r times the tangent of that angle is
    // how far the offset line at r runs before it meets its partner.
    const double h1 = angleBetween(nIn, bis), h2 = angleBetween(nOut, bis);
    for (int r = 1; r - 1 <= extent; ++r) {
        const double x = inner ? s - r : s + r;
        if (!(x > table.xLo && x < table.xHi))
            continue;
        const double v = table.at(x);
        if (corner) {
            const IwVector3d p1 = A + IwVector3d(std::cos(a1), std::sin(a1)) * double(r);
            const IwVector3d p2 = A + IwVector3d(std::cos(a2), std::sin(a2)) * double(r);
            const double d1 = a1 + (inner ? M_PI / 2 : -M_PI / 2);
            const double d2 = a2 + (inner ? -M_PI / 2 : M_PI / 2);
            // For a right angle at r = 9 both lengths are 9: one line leaves p1 along the rail's
            // old direction, the other leaves p2 backwards along the new one, and they close the
            // outer corner of the square.
            const int L1 = int(std::lround(std::tan(h1) * r));
            const int L2 = int(std::lround(std::tan(h2) * r));
            for (int q = 0; q < L1; ++q)
                walk.fillEmpty(p1.x + q * std::cos(d1), p1.y + q * std::sin(d1), v);
            for (int q = 0; q < L2; ++q)
                walk.fillEmpty(p2.x + q * std::cos(d2), p2.y + q * std::sin(d2), v);
        } else {
            // One point per cell of radius, stopping short of a2: over a quarter turn r = 4 fills
            // at 0, 22.5, 45 and 67.5 degrees from a1. The sign of a2 - a1 carries the direction.
            const int steps = r;
            for (int q = 0; q < steps; ++q) {
                const double a = a1 + q * (a2 - a1) / steps;
                walk.fillEmpty(r * std::cos(a) + A.x, r * std::sin(a) + A.y, v);
            }
        }
    }
}

// Every corner of the rail (where it is not tangent-continuous).
void NormalSweep::fillCorners() const
{
    IwTA<double> knots;
    IwTA<long> codes;
    rail->GetKnotContinuities(1.0, knots, codes);
    const bool closed = rail->IsClosed(1.0);
    const size_t count = codes.GetSize();
    // An open rail has no corner at its two ends, so both are left out. On a closed rail the first
    // and last knots are the same point, which is visited once, as k = 0.
    for (size_t k = closed ? 0 : 1; k + 1 < count; ++k) {
        if (codes[k] >= IW_CONT_G1) // tangent-continuous: no corner
            continue;
        IwVector3d before[2], after[2];
        const double at = knots[k];
        // At the closing point the incoming tangent has to come from the far end of the rail,
        // since nothing precedes the first knot.
        if (k == 0 && closed)
            rail->Evaluate(knots[count - 1], 1, true, before);
        else
            rail->Evaluate(at, 1, true, before);
        rail->Evaluate(at, 1, false, after);
        fillCorner(after[0], before[1].Unit(), after[1].Unit());
    }
}

} // namespace

// The side argument is ignored: the rail's direction alone decides which half of the profile goes
// where. False can also mean a cancel, and the map then keeps what was written so far.
bool SmCompositeCurve::sweepNormal(SmCurve* profileCurve, bool corner, double s, int depth, bool,
    double*& map, int& x0, int& y0, int& w, int& h, ProgressReporter* progress)
{
    IwBSplineCurve* profile = arcLengthProfile(
        profileCurve, "Error in SmCompositeCurve::sweepNormal(), ReparametrizeWithArcLength() failed.");
    if (!profile)
        return false;
    NormalSweep sweep(s, corner);
    sweep.takeProfile(profile, depth);
    SmCurve* joined = nullptr;
    if (!join(joined) || !joined || !joined->getCurve() || !joined->getCurve()->AsBSpline()) {
        delete joined;
        return false;
    }
    // The joined curve is a new one owned here, and is freed on every return below.
    std::unique_ptr<SmCurve> railOwner(joined);
    if (!sweep.takeRail(joined->getCurve()->AsBSpline()) || !sweep.walkRail(map, x0, y0, w, h, progress))
        return false;
    sweep.fillCorners();
    return true;
}

bool SmCurve::sweep(SmCurve* profileCurve, double s, int depth, bool side, double*& map, int& x0, int& y0,
    int& w, int& h, ProgressReporter* progress)
{
    IwBSplineCurve* profile
        = profileCurve && profileCurve->getCurve() ? profileCurve->getCurve()->AsBSpline() : nullptr;
    IwBSplineCurve* rail = bspline();
    if (!profile || !rail) {
        qWarning(!profile ? "Error1 in SmCurve::sweep(), getCurve() failed."
                          : "Error2 in SmCurve::sweep(), getCurve() failed.");
        // Zeroed sizes tell the caller that there is no map to use.
        x0 = y0 = w = h = 0;
        return false;
    }
    if (profile->ReparametrizeWithArcLength() != IW_SUCCESS || rail->ReparametrizeWithArcLength() != IW_SUCCESS) {
        qWarning("Error in SmCurve::sweep(), ReparametrizeWithArcLength() failed.");
        x0 = y0 = w = h = 0;
        return false;
    }
    const IwExtent1d piv = profile->GetNaturalInterval();
    double xa = profile->PointAt(piv.min).x, xb = profile->PointAt(piv.max).x;
    if (xb < xa)
        std::swap(xa, xb); // a profile drawn right to left reads the same
    const double maxDist = std::max(s - xa, xb - s);
    // The width is cut down here, so a profile less than one cell wide succeeds without touching
    // the map.
    const int n = int(xb - xa);
    if (n <= 0)
        return true;
    const double dx = (xb - xa) / n;
    std::vector<double> table(size_t(n), 0.0);
    // Keeps a failed lookup apart from a true height of 0: cells that fall on an unknown entry are
    // left as they were.
    std::vector<bool> known(size_t(n), false);
    double seed = 0.0;
    for (int i = 0; i < n; ++i) {
        double t = 0;
        if (DropPointOnProfile(profile, IwVector3d(xa + i * dx, 0, 0), 0.0, seed, t)) {
            table[size_t(i)] = depth - profile->PointAt(t).y;
            known[size_t(i)] = true;
            seed = t;
        }
    }
    if (progress) {
        progress->setTotal(w * h);
        progress->show();
    }
    const IwExtent1d riv = rail->GetNaturalInterval();
    double last = riv.min;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            if (progress)
                progress->setCount(i + w * j);
            const IwVector3d p(i + x0, j + y0, 0);
            IwTA<IwSolution> found;
            // Nearby first, from the last foot; then the whole rail within reach.
            IwExtent1d near(
                std::max(riv.min, last - 2 * maxDist - 2), std::min(riv.max, last + 2 * maxDist + 2));
            rail->DropPoint(p, near, 1e-6, maxDist, IW_PS_NEAREST, found);
            if (found.IsEmpty() || found[0].distance > maxDist)
                rail->DropPoint(p, riv, 1e-6, maxDist, IW_PS_NEAREST, found);
            if (found.IsEmpty() || found[0].distance > maxDist)
                continue;
            const double tr = found[0].params[0];
            // The search window for the next cell is centred on this foot, and a cell out of reach
            // leaves it unchanged.
            last = tr;
            IwVector3d d[2];
            rail->Evaluate(tr, 1, false, d);
            IwVector3d normal = d[1].Cross(IwVector3d(0, 0, 1));
            if (!side)
                normal = -normal;
            const double dist = (p - d[0]).Length();
            // The vector from the cell to its foot agrees with the normal when the cell lies on
            // the other side. For a rail along +x at y = 20 with side set and s = 10, the cell at
            // y = 25 reads the profile at 5 and the one at y = 15 reads it at 15. On the rail
            // itself both branches give s.
            const double b = normal.Dot((d[0] - p).Unit()) > 0 ? s - dist : s + dist;
            if (b > xa && b < xb) {
                const size_t k = std::min(size_t((b - xa) / dx), size_t(n - 1));
                if (known[k])
                    map[i + j * w] = table[k];
            }
        }
    }
    return true;
}
