/*
 * Writes the heights of a profile curve into a map, either swept straight, swept along a slanted
 * base line, or turned about a centre. extrude and revolve first give the profile an arc-length
 * parameter, trim it in place to the part they need and refresh the box; only then do they walk it
 * in steps of one cell. The profile lookup is handed the parameter of the last hit as its seed, so
 * the walk stays on one branch of the curve. Cells are raised and not lowered in the loops here,
 * so a map can take several profiles in turn.
 */
#include "curves/generate/ProfileMaps.h"

#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "curves/kernel/IwThreadedContext.h"
#include "curves/path/SmMap.h"
#include "foundation/runtime/AppHooks.h"

#include <QtDebug>
#include <cmath>
#include <memory>

namespace genmap {
// Without a reporter there is nothing to cancel, hence false. The flag is read after letEventsRun,
// so a cancel that arrives during that call already counts for this step.
bool step(ProgressReporter* progress, int count)
{
    if (!progress)
        return false;
    progress->setCount(count);
    AppHooks::letEventsRun();
    return progress->wasCancelled();
}

// The list must own its curves. It is emptied after the deletes so that no dangling pointer stays
// in it; a null entry does no harm.
void freeCurves(IwTA<IwBSplineCurve*>& curves)
{
    for (IwBSplineCurve* c : curves)
        delete c;
    curves.RemoveAll();
}
} // namespace genmap

namespace {
// The pointer is dereferenced at once, so a context must exist before a generator runs.
IwContext& context()
{
    return *IwThreadedContext::getContext();
}

// Parameter of the first point where the profile meets the vertical line at
// x from y 0 to depth, within the whole interval; false when the first
// answer is not a single point.
bool meetVertical(
    const IwBSplineCurve* profile, const IwExtent1d& interval, double x, double depth, double& t)
{
    IwBSplineCurve* line = nullptr;
    if (IwBSplineCurve::CreateLineSegment(context(), 3, IwVector3d(x, 0, 0), IwVector3d(x, depth, 0), line)
            != IW_SUCCESS
        || !line)
        return false;
    // Owned from here on, so that each return below frees the line.
    std::unique_ptr<IwBSplineCurve> owned(line);
    IwTA<IwSolution> hits;
    profile->Intersect(interval, *line, line->GetNaturalInterval(), 0.1, hits);
    if (hits.IsEmpty() || hits[0].kind != IW_SO_POINT)
        return false;
    // Callers use this value as a trim bound of the profile. On false, t keeps its old value.
    t = hits[0].params[0];
    return true;
}
} // namespace

// Solves x(t) = point.x in two stages: up to 12 Newton steps from the seed, then a full solve when
// those fail. Only point.x is read, and param is written only on success.
bool DropPointOnProfile(
    const IwBSplineCurve* profile, const IwVector3d& point, double, double seed, double& param)
{
    if (!profile)
        return false;
    const IwExtent1d iv = profile->GetNaturalInterval();
    const double x = point.x;
    // The tolerance grows with x: 1e-9 at x = 0, about 1e-6 at x = 1000, since a fixed one could
    // fall below the rounding of large coordinates.
    const double scale = 1e-9 * (1.0 + std::fabs(x));
    // Newton from the seed: successive lookups lie close together.
    double t = std::clamp(seed, iv.min, iv.max);
    IwVector3d d[2];
    for (int it = 0; it < 12; ++it) {
        profile->Evaluate(t, 1, false, d);
        double f = d[0].x - x;
        if (std::fabs(f) <= scale) {
            param = t;
            return true;
        }
        // Where the curve runs vertically dx/dt is nearly zero and the step below would blow up,
        // so the full solve takes over.
        if (std::fabs(d[1].x) < 1e-12)
            break;
        // With x still 1 too small and dx/dt = 0.5, f is -1 and t grows by 2.
        double next = t - f / d[1].x;
        // A step out of the interval ends Newton rather than being clamped, as the root may lie on
        // another stretch of the curve.
        if (next < iv.min || next > iv.max)
            break;
        t = next;
    }
    // Otherwise every crossing, and the one nearest the seed.
    IwTA<double> params;
    if (profile->SolveCoordinate(0, x, iv, params) != IW_SUCCESS || params.IsEmpty())
        return false;
    // The nearest to the seed wins: for seed 10 and solutions 4, 12 and 15 it is 12. On a tie the
    // earlier one in the list stays.
    double best = params[0];
    for (double p : params)
        if (std::fabs(p - seed) < std::fabs(best - seed))
            best = p;
    param = best;
    return true;
}

// The region is needed only for slanted angles, where it supplies the base line and H. Without one
// W stays 0. The map is touched only after the profile has been trimmed.
bool SmCurve::extrude(double* map, SmCurve* region, int x0, int y0, int w, int h, int depth, double angle,
    ProgressReporter* progress)
{
    int W = 0;
    int H = 0;
    std::unique_ptr<IwBSplineCurve> base(region ? region->getOrientedWidthAndHeight(angle, W, H) : nullptr);
    IwBSplineCurve* profile = bspline();
    if (!profile) {
        qWarning("Error in SmCurve::extrude(), getCurve() failed.");
        return false;
    }
    // With arc length as parameter, differences of parameters are lengths, which the choice of the
    // longer side below depends on.
    if (profile->ReparametrizeWithArcLength() != IW_SUCCESS) {
        qWarning("Error in SmCurve::extrude(), ReparametrizeWithArcLength() failed.");
        return false;
    }
    const IwExtent1d full = profile->GetNaturalInterval();
    double tMin = full.min;
    double tMax = full.max;
    double c = 0;
    if (meetVertical(profile, full, 0.0, depth, c)) {
        // Each crossing cuts off the shorter side. On 0..100 a crossing at 5 leaves 95 against 5,
        // so tMin becomes 5; a crossing at 90 then leaves 10 against 85, so tMax becomes 90.
        if (tMax - c > c - tMin)
            tMin = c;
        else
            tMax = c;
    }
    if (meetVertical(profile, full, W, depth, c)) {
        if (tMax - c > c - tMin)
            tMin = c;
        else
            tMax = c;
    }
    // Trims only if a crossing moved an end and something remains; the box must then follow the
    // new shape.
    if (tMax > tMin && (tMin > full.min || tMax < full.max))
        profile->Trim(IwExtent1d(tMin, tMax));
    updateBox();

    // Both comparisons are exact, so 89.99 takes the slanted path. The two straight paths ignore
    // x0 and y0: profile x = 0 falls on the first row or column.
    if (angle == 0.0)
        return extrudeMapHoriz(map, w, h, depth, progress);
    if (angle == 90.0)
        return extrudeMapVertical(map, w, h, depth, progress);
    if (!base) // no region curve: there is no line to stand the profile on
        return false;
    return extrudeMapAtAngle(map, base.get(), H, x0, y0, w, h, depth, false, progress);
}

namespace {
// Rows (across == false: the profile's x is the row) or columns.
bool extrudeStraight(IwBSplineCurve* profile, double* map, int w, int h, double depth, bool columns,
    ProgressReporter* progress)
{
    // The search starts at the profile's beginning and moves on with each hit; a miss leaves the
    // seed where it was.
    double seed = profile->GetNaturalInterval().min;
    const int count = columns ? w : h;
    if (progress) {
        progress->setTotal(count);
        progress->show();
    }
    for (int i = 0; i < count; ++i) {
        // A cancel returns false, but the rows or columns raised so far stay in the map.
        if (genmap::step(progress, i))
            return false;
        double t = 0;
        // No profile over this x: the row or column keeps what it held.
        if (!DropPointOnProfile(profile, IwVector3d(i, 0, 0), 0.0, seed, t))
            continue;
        // With depth 20, y = 5 gives 15 and y = 25 is held at 0.
        const double v = genmap::height(depth, profile->PointAt(t).y);
        if (columns) {
            // Cells of a column lie w apart: with w = 100, column 3 of row 2 is cell 203.
            for (int r = 0; r < h; ++r)
                genmap::raise(map, i + r * w, v);
        } else {
            double* row = map + size_t(i) * w;
            for (int k = 0; k < w; ++k)
                if (v > row[k])
                    row[k] = v;
        }
        seed = t;
    }
    return true;
}
} // namespace

// The profile's x picks the row, and each row gets one height across its full width.
bool SmCurve::extrudeMapHoriz(double* map, int w, int h, double depth, ProgressReporter* progress)
{
    if (!bspline()) {
        qWarning("Error in SmCurve::extrudeMapHoriz(), getCurve() failed.");
        return false;
    }
    return extrudeStraight(bspline(), map, w, h, depth, false, progress);
}

// The same walk with the profile's x picking the column, over the full height of the map.
bool SmCurve::extrudeMapVertical(double* map, int w, int h, double depth, ProgressReporter* progress)
{
    if (!bspline()) {
        qWarning("Error in SmCurve::extrudeMapVertical(), getCurve() failed.");
        return false;
    }
    return extrudeStraight(bspline(), map, w, h, depth, true, progress);
}

bool SmCurve::alignForExtrude(
    const IwVector3d& dir, const IwVector3d& start, float depth, IwBSplineCurve*& curve)
{
    // A profile point (x, y, z) goes to start + x dir + z perp + (depth - y) up,
    // perp being dir turned a quarter counter-clockwise: the profile stands
    // on the base line with its top at depth.
    const IwVector3d perp(-dir.y, dir.x, 0);
    // Moving the control points moves the whole curve; the weights go back unchanged. With depth
    // 20, start (10, 0, 0) and dir (0, 1, 0), the point (5, 8, 0) lands on (10, 5, 12).
    for (size_t i = 0; i < curve->GetNumberOfControlPoints(); ++i) {
        double wt = 1.0;
        IwVector3d p = curve->GetControlPoint(i, &wt);
        IwVector3d q = start + dir * p.x + perp * p.z + IwVector3d(0, 0, double(depth) - p.y);
        curve->SetControlPoint(i, q, wt);
    }
    return true;
}

// Stands the profile on the base line, then walks that line and carries each height sideways over
// H cells. The lookup compares x only, so the line must advance in x; extrude sends angle 0 to the
// row writer instead.
bool SmCurve::extrudeMapAtAngle(double* map, IwBSplineCurve* baseLine, double H, int x0, int y0, int w, int h,
    double depth, bool flip, ProgressReporter* progress)
{
    if (!bspline() || !baseLine)
        return false;
    // alignForExtrude overwrites the control points, so it gets a copy and the object's own
    // profile stays flat.
    std::unique_ptr<IwBSplineCurve> copy(bspline()->Copy(context()));
    IwBSplineCurve* standing = copy.get();
    double seed = standing->GetNaturalInterval().min;
    const IwExtent1d bi = baseLine->GetNaturalInterval();
    const IwVector3d s = baseLine->PointAt(bi.min);
    const IwVector3d e = baseLine->PointAt(bi.max);
    IwVector3d dir = e - s;
    // Taken before dir becomes a unit vector. A length of 10.2 gives 11 steps, 0 to 10.
    const int n = int(std::ceil(dir.Length()));
    dir.Unitize();
    // The right-hand normal of the line: dir (0, 1, 0) gives (1, 0, 0). flip sweeps to the other
    // side.
    IwVector3d perp = dir.Cross(IwVector3d(0, 0, 1)).Unit();
    if (flip)
        perp = -perp;
    alignForExtrude(dir, s, float(depth), standing);
    if (progress) {
        progress->setTotal(n);
        progress->show();
    }
    for (int i = 0; i < n; ++i) {
        if (genmap::step(progress, i))
            return false;
        const IwVector3d p = s + dir * double(i);
        double t = 0;
        if (!DropPointOnProfile(standing, p, 0.0, seed, t))
            continue;
        const IwVector3d q = standing->PointAt(t);
        // Standing up turned depth into z, so the height is read directly and only clamped to
        // 0..depth.
        const double v = std::min(depth, std::max(0.0, q.z));
        for (int k = 0; k < H; ++k) {
            // Board coordinates become map cells: q.x = 12.7 with 3 cells sideways and x0 = 10
            // gives int(15.7) - 10 = 5. A slanted strip can run past the map, hence the range test
            // below.
            const int cx = int(k * perp.x + q.x) - x0;
            const int cy = int(k * perp.y + q.y) - y0;
            if (cx >= 0 && cy >= 0 && cx < w && cy < h)
                genmap::raise(map, cx + cy * w, v);
        }
        seed = t;
    }
    return true;
}

// Reads the profile's x as a radius: one ring for each whole step outward from the centre, with
// the height found at that x.
bool SmCurve::revolve(double* map, int x0, int y0, int w, int h, int depth, ProgressReporter* progress)
{
    IwBSplineCurve* profile = bspline();
    if (!profile) {
        qWarning("Error in SmCurve::revolve(), getCurve() failed.");
        return false;
    }
    if (profile->ReparametrizeWithArcLength() != IW_SUCCESS) {
        qWarning("Error in SmCurve::revolve(), ReparametrizeWithArcLength() failed.");
        return false;
    }
    const IwExtent1d full = profile->GetNaturalInterval();
    double tMin = full.min;
    double tMax = full.max;
    double c = 0;
    // The part kept lies between x = 0, the axis, and half the map's width; w / 2 is an integer
    // division, so 101 gives 50.
    if (meetVertical(profile, full, 0.0, depth, c))
        tMin = c;
    if (meetVertical(profile, full, w / 2, depth, c))
        tMax = c;
    // A profile running from the rim to the axis meets x = 0 at the larger parameter; the swap
    // puts the bounds in order for Trim.
    if (tMax < tMin)
        std::swap(tMin, tMax);
    if (tMax > tMin && (tMin > full.min || tMax < full.max))
        profile->Trim(IwExtent1d(tMin, tMax));
    updateBox();

    const IwVector3d centre(x0 + w / 2, y0 + h / 2, 0);
    const IwExtent1d iv = profile->GetNaturalInterval();
    const double xa = profile->PointAt(iv.min).x;
    const double xb = profile->PointAt(iv.max).x;
    // The ends may come in either order, so the smaller x becomes the first radius.
    const double rStart = std::min(xa, xb);
    const double rEnd = std::max(xa, xb);
    if (progress) {
        progress->setTotal(int(rEnd - rStart));
        progress->show();
    }
    SmMap mapper;
    double r = rStart;
    int i = 0;
    double seed = iv.min;
    // The body runs at least once, even if both ends share one x. rEnd itself is left out: from 0
    // to 50 the radii are 0 to 49.
    do {
        if (genmap::step(progress, i))
            return false;
        double t = 0;
        if (DropPointOnProfile(profile, IwVector3d(r, 0, 0), 0.0, seed, t)) {
            const double v = genmap::height(depth, profile->PointAt(t).y);
            if (r < 0.5) {
                // A circle of no radius is the centre cell.
                const int cx = int(centre.x) - x0;
                const int cy = int(centre.y) - y0;
                if (cx >= 0 && cy >= 0 && cx < w && cy < h)
                    genmap::raise(map, cx + cy * w, v);
            } else {
                IwBSplineCurve* circle = nullptr;
                IwAxis2Placement at(centre, IwVector3d(1, 0, 0), IwVector3d(0, 1, 0));
                // A hundredth of a cell is far below what the walk can resolve.
                if (IwBSplineCurve::CreateCircleSegment(context(), 2, at, r, 0.0, 360.0, circle, 0.01)
                        == IW_SUCCESS
                    && circle) {
                    std::unique_ptr<IwBSplineCurve> owned(circle);
                    mapper.mapCurve(circle, v, map, x0, y0, w, h);
                }
            }
            // Moves on only after a hit, while the radius grows either way, so a gap in the
            // profile cannot stall the loop.
            seed = t;
        }
        r += 1.0;
        ++i;
    } while (rEnd > r);
    return true;
}

// Returns the line at the given angle that touches the outline's box and spans the outline, or
// null on failure; the caller owns it. W is its length and H the farthest reach of the outline
// from it, both cut to whole cells.
IwBSplineCurve* SmCurve::getOrientedWidthAndHeight(double angle, int& W, int& H, SmCompositeCurve* guide1,
    SmCompositeCurve* guide2, SmCompositeCurve* guide3, SmCompositeCurve* guide4)
{
    IwBSplineCurve* outline = bspline();
    if (!outline) {
        qWarning("Error in SmCurve::getOrientedWidthAndHeight(), getCurve() failed.");
        return nullptr;
    }
    IwExtent3d box;
    outline->CalculateTightBoundingBox(outline->GetNaturalInterval(), box);
    const IwVector3d A(box.min.x, box.max.y, 0);
    const IwVector3d B(box.max.x, box.max.y, 0);
    const IwVector3d C(box.min.x, box.min.y, 0);
    const double largest = std::max(box.max.x - box.min.x, box.max.y - box.min.y);
    const double rad = angle * M_PI / 180.0;
    // The line runs along (sin angle, cos angle); its right-hand normal, the
    // direction of the extrusion, points into the box.
    const IwVector3d dir = angle == 0.0 ? IwVector3d(0, 1, 0)
        : angle == 90.0                 ? IwVector3d(1, 0, 0)
                                        : IwVector3d(std::sin(rad), std::cos(rad), 0);
    const double ab = B.x - A.x;
    // Picks the box corner the line passes through: bottom left at 0, top left up to 90, top right
    // beyond. The shifts back along dir stay on the same line, and the projections below fix its
    // real ends.
    IwVector3d s;
    if (angle == 0.0)
        s = C;
    else if (angle == 90.0)
        s = A;
    else if (angle < 90.0)
        s = A - dir * largest;
    else
        s = B - dir * ab;

    double tLo = 9999, tHi = -9999, dMax = -9999;
    IwTA<IwVector3d> poles;
    outline->GetControlPoints(poles);
    // t is the distance along the line and d the distance across it. At angle 90 with s = (0, 50),
    // the pole (30, 10) gives t = 30 and d = 40. Poles stand in for the curve, so the extents can
    // exceed it a little.
    for (const IwVector3d& p : poles) {
        const IwVector3d rel = p - s;
        const double t = rel.x * dir.x + rel.y * dir.y;
        const double d = std::fabs(rel.x * dir.y - rel.y * dir.x);
        tLo = std::min(tLo, t);
        tHi = std::max(tHi, t);
        dMax = std::max(dMax, d);
    }
    const IwVector3d P0 = s + dir * tLo;
    const IwVector3d P1 = s + dir * tHi;
    W = int((P1 - P0).Length());
    H = int(dMax);
    IwBSplineCurve* line = nullptr;
    if (IwBSplineCurve::CreateLineSegment(context(), 3, P0, P1, line) != IW_SUCCESS || !line)
        return nullptr;
    if (line->ReparametrizeWithArcLength() != IW_SUCCESS) {
        qWarning("Error in SmCurve::getOrientedWidthAndHeight(), ReparametrizeWithArcLength() failed.");
        delete line;
        return nullptr;
    }
    // Guides are filled only if all four are given: lines of length H across from both ends and
    // the middle, then the base line itself.
    if (guide1 && guide2 && guide3 && guide4) {
        const IwVector3d perp = dir.Cross(IwVector3d(0, 0, 1)).Unit();
        const IwVector3d M = (P0 + P1) * 0.5;
        const IwVector3d from[3] = {P0, P1, M};
        SmCompositeCurve* into[3] = {guide1, guide2, guide3};
        for (int k = 0; k < 3; ++k) {
            IwBSplineCurve* g = nullptr;
            if (IwBSplineCurve::CreateLineSegment(context(), 3, from[k], from[k] + perp * double(H), g)
                    == IW_SUCCESS
                && g) {
                // The piece is freed right after addCurve, and line is still returned to the
                // caller below; both rely on addCurve not keeping the pointer.
                into[k]->addCurve(g);
                delete g;
            }
        }
        guide4->addCurve(line);
    }
    return line;
}
