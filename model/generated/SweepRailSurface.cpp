// Sweeps of a profile between two rails: across from each point of the
// first rail to the matching point of the second.
#include "model/generated/GeneratedSurfaces.h"

#include "curves/SmCurve.h"
#include "foundation/io/Fio.h"
#include "foundation/runtime/AppHooks.h"
#include "relief/pattern/Pattern.h"

#include <algorithm>
#include <cmath>
#include <vector>

// ---- SweepRailSurface --------------------------------------------------------

SweepRailSurface::SweepRailSurface() : GeneratedSurface(None) { }

bool SweepRailSurface::save(Fio* hf, Fio* df) const
{
    // The flags tell the reader which optional records are absent. The mate counts as present in
    // any of its three forms: a live region, a carving read with the surface, or a bare outline.
    // savePayload() makes the same test, and the two must stay in step or the reader would look
    // for a record that was not written.
    unsigned flags = hasPatternData() ? 0u : unsigned(NoPattern);
    if (!sweepMate && !mateRead && mateOutline.count() == 0)
        flags |= NoSweepMate;
    bool body = false;
    if (!saveRecord(hf, df, flags, body))
        return false;
    // When saveRecord() leaves body false there is no payload to add, and the save still counts as
    // done.
    return !body || savePayload(hf);
}

bool SweepRailSurface::savePayload(Fio* f) const
{
    // The mate's record follows exactly when save() left flag 2 unset.
    const bool hasMate = sweepMate || mateRead || mateOutline.count() > 0;
    // The chain stops at the first failed write, and its order is the record's layout.
    // loadPayload() must read in the same order, with the mate last, after the pattern.
    return saveLevels(f) && f->writeInt(patternX) && f->writeInt(patternY) && f->writeByte(reverseMate ? 1 : 0)
        && f->writeByte(scaleByWidth ? 1 : 0) && saveProfiles(f)
        && saveOutlineCarving(f, region, regionRead, regionOutline) && savePatternIfAny(f)
        && (!hasMate || saveOutlineCarving(f, sweepMate, mateRead, mateOutline));
}

bool SweepRailSurface::loadPayload(Fio* f, int flags, Reading& reading)
{
    int px, py;
    unsigned char rev = 0, scale = 0;
    CommonFields read;
    Carving* regionCarving = nullptr;
    Carving* mateCarving = nullptr;
    // A null carving fails the chain just as a failed read does. With NoSweepMate set the last
    // term is true without reading anything, and mateCarving stays null. The members are assigned
    // only once the whole chain has succeeded, so px and py are not used unread.
    if (!(loadLevels(f, read) && f->readInt(px) && f->readInt(py) && f->readByte(rev) && f->readByte(scale)
            && loadProfiles(f, reading, read) && (regionCarving = loadCarving(reading))
            && loadPatternUnlessFlag(f, flags, read)
            && ((flags & NoSweepMate) || (mateCarving = loadCarving(reading)))))
        return false;
    patternX = px;
    patternY = py;
    reverseMate = rev != 0;
    scaleByWidth = scale != 0;
    takeCommon(read, flags);
    takeRegion(regionCarving, region, regionRead);
    SurfaceRegion* mate = nullptr;
    // Cleared first, so that a record without a mate also drops a mate this surface held before.
    mateRead = nullptr;
    if (mateCarving)
        takeRegion(mateCarving, mate, mateRead);
    // Without a mate record this casts null and gives null, which unlinks the old mate. A region
    // that is not a CurveRegion gives null as well.
    sweepMate = dynamic_cast<CurveRegion*>(mate);
    return true;
}

bool SweepRailSurface::sameFields(const GeneratedSurface& other) const
{
    // The mate is compared by identity: two different regions with equal outlines count as
    // different mates.
    const auto& o = static_cast<const SweepRailSurface&>(other);
    return sweepMate == o.sweepMate && patternX == o.patternX && patternY == o.patternY
        && reverseMate == o.reverseMate && scaleByWidth == o.scaleByWidth;
}

void SweepRailSurface::copyFields(const GeneratedSurface& other)
{
    const auto& o = static_cast<const SweepRailSurface&>(other);
    sweepMate = o.sweepMate;
    patternX = o.patternX;
    patternY = o.patternY;
    reverseMate = o.reverseMate;
    scaleByWidth = o.scaleByWidth;
    // The region itself is not copied here, only the outline and carving that can stand in for it.
    regionOutline = o.regionOutline;
    mateOutline = o.mateOutline;
    regionRead = o.regionRead;
    mateRead = o.mateRead;
}

namespace {
// Points of the path's curves every step along their length.
std::vector<IwVector3d> samplePath(const SmPath& path, double step)
{
    std::vector<IwVector3d> out;
    for (SmCurve* c : path.curves()) {
        if (!c || !c->getCurve())
            continue;
        const double len = c->length();
        // Rounding up keeps the spacing at or below step: a length of 10.4 with step 1 gives 11
        // spans of about 0.945. At least one span is used, so a curve of length 0 does not divide
        // by zero below.
        const int n = std::max(1, int(std::ceil(len / step)));
        // Once there are points, a curve starts at i = 1, because its start is taken to be the end
        // of the curve before it and would be doubled.
        for (int i = out.empty() ? 0 : 1; i <= n; ++i) {
            double x = 0, y = 0;
            if (c->getPointAtDistance(len * i / n, x, y))
                out.emplace_back(x, y, 0);
        }
    }
    return out;
}

// Every point with the midpoint of each pair of neighbours between them.
std::vector<IwVector3d> densify(const std::vector<IwVector3d>& p)
{
    std::vector<IwVector3d> out;
    // n points become 2n - 1, so 3 give 5; an empty list stays empty.
    for (size_t i = 0; i < p.size(); ++i) {
        if (i > 0)
            out.push_back((p[i - 1] + p[i]) * 0.5);
        out.push_back(p[i]);
    }
    return out;
}

void widen(const SmPath& path, double& minX, double& minY, double& maxX, double& maxY)
{
    // The bounds only grow. Callers start them inverted (minimum 1e300, maximum -1e300), so the
    // first box found replaces them.
    for (SmCurve* c : path.curves()) {
        double a, b, cx, d;
        if (c && c->getBoundingBox(a, b, cx, d, false)) {
            minX = std::min(minX, a);
            minY = std::min(minY, b);
            maxX = std::max(maxX, cx);
            maxY = std::max(maxY, d);
        }
    }
}
} // namespace

Pattern* SweepRailSurface::fill(float, int, int, int* x, int* y)
{
    SmPath railPath, matePath, profilePath;
    const SmPath fallback = outlineOf(regionRead, regionOutline);
    // Only the first profile is swept; further ones in the list have no effect here.
    if (!regionPath(railPath, &fallback) || profiles.isEmpty() || !profileOutline(profiles.first(), profilePath))
        return failed(false);
    // A live mate takes precedence over what was read or stored with the surface.
    if (sweepMate)
        sweepMate->outlineCurves(matePath);
    else
        matePath = outlineOf(mateRead, mateOutline);
    if (matePath.count() == 0)
        return failed(false); // no second rail: nothing defined to fill
    // Points of the rails are paired by their order along each rail, so rails drawn in opposite
    // directions need one of them turned round, or the strips between them would cross.
    SmPath mateCopy = reverseMate ? matePath.reversed() : matePath;
    const std::vector<IwVector3d> P1 = densify(samplePath(railPath, 1.0));
    const std::vector<IwVector3d> P2 = densify(samplePath(mateCopy, 1.0));
    const std::vector<IwVector3d> Pr = samplePath(profilePath, 1.0);
    if (P1.empty() || P2.empty() || Pr.empty())
        return failed(false);
    const size_t a = P1.size(), b = P2.size();
    // The rail with more points sets the number of steps and the other is walked more slowly. With
    // a = 81 and b = 41, s1 is 1 and s2 about 0.506, so the last step, t = 80, reaches index 40,
    // the end of the second rail.
    const size_t steps = std::max(a, b);
    const double s1 = b < a ? 1.0 : double(a) / b;
    const double s2 = b < a ? double(b) / a : 1.0;

    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    widen(railPath, minX, minY, maxX, maxY);
    widen(matePath, minX, minY, maxX, maxY);
    const int W = int(maxX - minX + 1), H = int(maxY - minY + 1);
    if (W <= 0 || H <= 0 || W > MaxMapSide || H > MaxMapSide)
        return failed(false);
    // Cells that no strip reaches keep the height 0.
    std::vector<unsigned short> heights(size_t(W) * size_t(H), 0);

    // Profile columns: the largest depth below the top per whole cell.
    double pminX = 1e300, pminY = 1e300, pmaxX = -1e300, pmaxY = -1e300;
    widen(profilePath, pminX, pminY, pmaxX, pmaxY);
    // A thickness of 0 means that no board limits the depth.
    const int thickness
        = dynamic_cast<CurveRegion*>(region) ? static_cast<CurveRegion*>(region)->boardThickness() : 0;
    // T and B are the profile's y range, held within the board: y from -2 to 50 on a board 40
    // thick gives T = 40 and B = 0.
    double T = pmaxY, B = pminY;
    if (thickness > 0 && T > thickness)
        T = thickness;
    if (B < 0)
        B = 0;
    const int count = int(pmaxX - pminX + 1);
    // T must lie above B, since the height scale below divides by their difference.
    if (count <= 0 || count > MaxMapSide || T <= B)
        return failed(false);
    std::vector<double> column(size_t(count), 0.0);
    // Samples that fall in the same column keep the largest y, and a negative y counts as 0. The
    // next loop takes 0 as the mark of a column still to be filled.
    for (const IwVector3d& p : Pr) {
        const int c = int(p.x - pminX);
        if (c >= 0 && c < count)
            column[size_t(c)] = std::max(column[size_t(c)], std::max(0.0, p.y));
    }
    // Empty columns ramp between their filled neighbours; a trailing run
    // ramps toward 0 over the run itself.
    int lastFilled = -1;
    // The loop goes one past the last column so that a trailing run is handled too.
    for (int c = 0; c <= count; ++c) {
        if (c < count && column[size_t(c)] == 0)
            continue;
        const int from = lastFilled;
        const double v0 = from >= 0 ? column[size_t(from)] : 0.0;
        if (c < count) {
            const double v1 = column[size_t(c)];
            // With 10 in column 4 and 4 in column 7, columns 5 and 6 become 8 and 6. A leading run
            // starts from 0 at column -1: a first value of 6 in column 2 gives 2 and 4 before it.
            for (int k = from + 1; k < c; ++k)
                column[size_t(k)] = v0 + (v1 - v0) * (k - from) / double(c - from);
            lastFilled = c;
        } else if (from >= 0) {
            const int run = count - 1 - from;
            // A value of 8 followed by three empty columns continues as 6, 4, 2.
            for (int k = from + 1; k < count; ++k)
                column[size_t(k)] = v0 * (1.0 - double(k - from) / (run + 1));
        }
    }
    // Spreads the range over the heights used below: v = T gives 1 and v = B gives 16384.
    const double k = 16383.0 / (T - B);
    // The index is held to the last point in case rounding carries it past the end. The list must
    // not be empty, which the test after sampling ensures.
    auto sampleAt
        = [](const std::vector<IwVector3d>& v, double t) { return v[std::min(v.size() - 1, size_t(t))]; };

    // A first pass finds the widest strip, in the same doubled units as across, so the ratio taken
    // below is at most 1.
    double maxWidth = 0;
    if (scaleByWidth)
        for (size_t t = 0; t < steps; ++t)
            maxWidth = std::max(maxWidth, 2 * (sampleAt(P2, t * s2) - sampleAt(P1, t * s1)).Length());
    for (size_t t = 0; t < steps; ++t) {
        const IwVector3d A = sampleAt(P1, t * s1), C = sampleAt(P2, t * s2);
        // Two samples per unit of width leave no gaps between cells. Where the rails come closer
        // than half a unit, across is 0 and the inner loop is skipped, so nothing divides by it.
        const int across = int(2 * (C - A).Length());
        for (int n = 0; n < across; ++n) {
            // The profile is stretched over the strip whatever its width. With 21 columns and
            // across = 20, n = 10 gives q = 10.5, halfway between columns 10 and 11.
            const double q = double(n) * count / across;
            const int c = int(q);
            const int c1 = std::min(c + 1, count - 1);
            const double lim = thickness > 0 ? thickness : 1e300;
            const double va = std::clamp(column[size_t(std::min(c, count - 1))], 0.0, lim);
            const double vb = std::clamp(column[size_t(c1)], 0.0, lim);
            const double v = va + (vb - va) * (q - c);
            double height = (T - v) * k + 1;
            // The widest strip keeps its full height; one half as wide gets half of it.
            if (scaleByWidth && maxWidth > 0)
                height *= across / maxWidth;
            const IwVector3d p = A + (C - A) * (double(n) / across);
            const int px = int(p.x - minX), py = int(p.y - minY);
            if (px >= 0 && py >= 0 && px < W && py < H) {
                unsigned short& cell = heights[size_t(px) + size_t(py) * W];
                // Clamped before the cast, because converting a double outside the range of
                // unsigned short is undefined.
                const double hv = std::clamp(height, 0.0, 65535.0);
                // Where strips overlap the higher value stays, so the order of the steps does not
                // matter.
                if (hv > cell)
                    cell = (unsigned short)hv;
            }
        }
    }
    *pattern = Pattern(QStringLiteral("SweepRail"), W, H, heights.data());
    pattern->setRise(patternRise);
    patternX = int(minX);
    patternY = int(minY);
    // The origin is kept in the surface in any case and handed back only when both pointers are
    // given.
    if (x && y) {
        *x = patternX;
        *y = patternY;
    }
    regenerate = false;
    return pattern;
}
