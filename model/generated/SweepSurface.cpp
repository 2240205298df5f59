// Sweeps of profiles along a rail, by offsets of the whole rail or along
// its normals.
#include "model/generated/GeneratedSurfaces.h"

#include "curves/SmCurve.h"
#include "foundation/io/Fio.h"
#include "foundation/runtime/AppHooks.h"
#include "relief/pattern/Pattern.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// Copies of the path's curves as one rail composite.
void addToComposite(const SmPath& path, SmCompositeCurve& rail)
{
    // Entries that are null or hold no curve are passed over, so the composite may end up with
    // fewer curves than the path.
    for (SmCurve* c : path.curves())
        if (c && c->getCurve())
            rail.addCurve(c->getCurve());
}
} // namespace

// ---- SweepSurface ------------------------------------------------------------

SweepSurface::SweepSurface(Type t) : GeneratedSurface(t) { }

bool SweepSurface::railCurves(SmPath& out) const
{
    // The stored outline is offered for when the region yields none. If neither gives a path the
    // function fails here, before any mirror master is looked at.
    const SmPath fallback = outlineOf(regionRead, regionOutline);
    if (!regionPath(out, &fallback))
        return false;
    // A mirror copy sweeps its master's outline too.
    if (auto* master = region ? dynamic_cast<CurveRegion*>(region->mirrorSource()) : nullptr) {
        SmPath more;
        if (master->outlineCurves(more))
            for (SmCurve* c : more.curves())
                out.append(new SmCurve(*c));
    }
    return true;
}

void SweepSurface::getPatternSize()
{
    // The empty extent, with its minimum above its maximum. It is set before the tests below, so
    // that each early return leaves this value and not an extent from an earlier call.
    patternX = patternY = 5000;
    patternMaxX = patternMaxY = 0;
    SmPath outline;
    // No fallback is passed here, unlike in railCurves(): the extent is worked out only for a live
    // region, whose board gives the face size needed below.
    if (!region || profiles.isEmpty() || !regionPath(outline))
        return;
    std::unique_ptr<SmCurve> rail(outline.join(false));
    auto* r = dynamic_cast<CurveRegion*>(region);
    if (!rail || !r)
        return;
    int w = r->boardWidth(), h = r->boardHeight(), in = 0, out = 0;
    bool reversed = false;
    SmCompositeCurve inner, outer;
    // The extent is the box around both boundaries. For a rail from (100, 100) to (300, 200) on a
    // 400 x 400 face, the outer boundary lies 100 outside the rail, and the result runs from (0,
    // 0) to (400, 300).
    rail->getBoardDimensions(true, w, h, in, out, &inner, &outer, reversed);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    inner.updateBoundingBox(minX, minY, maxX, maxY);
    outer.updateBoundingBox(minX, minY, maxX, maxY);
    // Neither boundary had a box, so the empty extent stands.
    if (minX > maxX)
        return;
    patternX = int(minX);
    patternY = int(minY);
    patternMaxX = int(maxX);
    patternMaxY = int(maxY);
}

bool SweepSurface::savePayload(Fio* f) const
{
    // The order of these writes is the record's layout, and loadPayload() must follow it exactly.
    // railOrientation takes a whole int, where any value but 0 reads back as true.
    return f->writeFloat(railX) && f->writeInt(patternX) && f->writeInt(patternY) && f->writeInt(patternMaxX)
        && f->writeInt(patternMaxY) && f->writeInt(regionX) && f->writeInt(regionY) && saveLevels(f)
        && f->writeInt(railOrientation ? 1 : 0) && saveProfiles(f)
        && saveOutlineCarving(f, region, regionRead, regionOutline) && savePatternIfAny(f);
}

bool SweepSurface::loadPayload(Fio* f, int flags, Reading& reading)
{
    // As long as the chain below can still fail, values go to locals only, so a damaged record
    // does not leave the surface half changed.
    double rx = 0;
    int px, py, pmx, pmy, rgx, rgy, orient;
    CommonFields read;
    Carving* regionCarving = nullptr;
    if (!(f->readFloat(rx) && f->readInt(px) && f->readInt(py) && f->readInt(pmx) && f->readInt(pmy)
            && f->readInt(rgx) && f->readInt(rgy) && loadLevels(f, read) && f->readInt(orient)
            && loadProfiles(f, reading, read) && (regionCarving = loadCarving(reading))
            && loadPatternUnlessFlag(f, flags, read)))
        return false;
    railX = rx;
    patternX = px;
    patternY = py;
    patternMaxX = pmx;
    patternMaxY = pmy;
    regionX = rgx;
    regionY = rgy;
    railOrientation = orient != 0;
    takeCommon(read, flags);
    takeRegion(regionCarving, region, regionRead);
    // The whole extent, minima and maxima, has just come from the record and belongs together.
    sizeValid = true;
    return true;
}

bool SweepSurface::sameFields(const GeneratedSurface& other) const
{
    const auto& o = static_cast<const SweepSurface&>(other);
    // railX is compared exactly, without a tolerance, so even a tiny shift of the rail makes two
    // sweeps differ.
    return railX == o.railX && railOrientation == o.railOrientation && patternX == o.patternX
        && patternY == o.patternY && patternMaxX == o.patternMaxX && patternMaxY == o.patternMaxY
        && regionX == o.regionX && regionY == o.regionY;
}

void SweepSurface::copyFields(const GeneratedSurface& other)
{
    const auto& o = static_cast<const SweepSurface&>(other);
    railX = o.railX;
    railOrientation = o.railOrientation;
    patternX = o.patternX;
    patternY = o.patternY;
    patternMaxX = o.patternMaxX;
    patternMaxY = o.patternMaxY;
    regionX = o.regionX;
    regionY = o.regionY;
    regionOutline = o.regionOutline;
    regionRead = o.regionRead;
}

void SweepSurface::followMirrorOrigin(const Surface& source, int* x, int* y)
{
    // A source of another kind changes nothing, neither the members nor x and y. From another
    // sweep the origin is taken over even when the caller passes no pointers.
    if (const auto* s = dynamic_cast<const SweepSurface*>(&source)) {
        patternX = s->patternX;
        patternY = s->patternY;
        if (x && y) {
            *x = patternX;
            *y = patternY;
        }
    }
}

Pattern* SweepSurface::fill(float, int, int, int* x, int* y)
{
    const bool corner = type == SweepCorner;
    SmPath railPath;
    if (!railCurves(railPath))
        return failed(false);
    SmCompositeCurve rail;
    addToComposite(railPath, rail);

    // Profile extent about the rail position.
    double lo = 1e300, hi = -1e300;
    // The extent spans all profiles together, so one map can hold each of them. Sides are rounded
    // to whole units: -0.4 to 10.6 becomes 0 to 11. A profile without a box adds nothing, and if
    // that is true of all of them, lo stays above hi and the fill fails.
    for (const ProfilePtr& p : profiles) {
        double minX = 1e300, maxX = -1e300;
        SmPath outline;
        profileOutline(p, outline);
        for (SmCurve* c : outline.curves()) {
            double a, b, cx, d;
            if (c->getBoundingBox(a, b, cx, d, false)) {
                minX = std::min(minX, a);
                maxX = std::max(maxX, cx);
            }
        }
        if (minX <= maxX) {
            lo = std::min(lo, double(std::lround(minX)));
            hi = std::max(hi, double(std::lround(maxX)));
        }
    }
    if (lo > hi)
        return failed(false);
    // railX is a position in the profile's own x coordinates, so these are the reaches to either
    // side of the rail: a profile from 0 to 10 with railX = 3 gives left 3 and right 7.
    const double left = std::fabs(railX - lo), right = std::fabs(hi - railX);

    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    rail.updateBoundingBox(minX, minY, maxX, maxY);
    SmCompositeCurve one, other;
    // The rail is offset by each reach on its own side so that the box covers the swept band,
    // corners included.
    rail.offset(right, true, corner, &one);
    rail.offset(left, false, corner, &other);
    one.updateBoundingBox(minX, minY, maxX, maxY);
    other.updateBoundingBox(minX, minY, maxX, maxY);
    // The larger reach is added once more around the box. If the box runs from 15 to 85 in x and
    // both reaches are 5, px is 10 and w is 70 + 10 + 1 = 81.
    const int margin = int(std::max(left, right));
    // The origin does not go below 0: with minX = 3 and a margin of 5 the map starts at 0, while
    // its width stays as computed.
    int px = minX > margin ? int(minX - margin) : 0;
    int py = minY > margin ? int(minY - margin) : 0;
    int w = int(maxX - minX) + 2 * margin + 1;
    int h = int(maxY - minY) + 2 * margin + 1;
    if (w <= 0 || h <= 0 || w > MaxMapSide || h > MaxMapSide)
        return failed(false);

    std::vector<double> map(size_t(w) * size_t(h), -1.0);
    // A path carving is swept along the rail's normals; any other region, or none, by offsets of
    // the whole rail.
    const bool normals
        = dynamic_cast<CurveRegion*>(region) && static_cast<CurveRegion*>(region)->isPathCarving();
    ProgressReporter* progress = nullptr;
    auto own = progressFor(normals ? "Sweep Using Normals" : "Sweep Using Offsets", progress);
    bool ok = true;
    for (const ProfilePtr& profile : profiles) {
        SmPath outline;
        profileOutline(profile, outline);
        std::unique_ptr<SmCurve> curve(outline.join(false));
        double* m = map.data();
        // A profile that does not join into a curve counts as a failure, and the test of curve
        // comes first so that neither sweep is handed a null one.
        ok = curve
            && (normals ? rail.sweepNormal(
                    curve.get(), corner, railX, mapDepth, !railOrientation, m, px, py, w, h, progress)
                        : rail.sweepOffset(curve.get(), corner, railX, mapDepth, !railOrientation, m, px, py,
                            w, h, progress));
        if (!ok)
            break;
    }
    // Called after a failure too, since it settles what becomes of the pattern: a cancelled sweep
    // keeps the previous one and stays marked for regeneration, while another failure leaves no
    // relief.
    Pattern* made = finishFill(ok, progress, map, w, h, px, py, QStringLiteral("Sweep"));
    // Returning here leaves patternX and patternY alone, so a pattern kept after a cancel still
    // has the origin it was made with.
    if (!ok)
        return made;
    patternX = px;
    patternY = py;
    if (x && y) {
        *x = px;
        *y = py;
    }
    // Only the origin was renewed above, not patternMaxX and patternMaxY, so the four values no
    // longer form one extent.
    sizeValid = false;
    return pattern;
}
