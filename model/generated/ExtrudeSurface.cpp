// Extrusions: each profile drawn along the region's outline at an angle.
#include "model/generated/GeneratedSurfaces.h"

#include "curves/SmCurve.h"
#include "foundation/io/Fio.h"
#include "foundation/runtime/AppHooks.h"
#include "relief/pattern/Pattern.h"

#include <memory>
#include <vector>

// ---- ExtrudeSurface ----------------------------------------------------------

ExtrudeSurface::ExtrudeSurface() : GeneratedSurface(Extrude)
{
    regenerate = true;
}

// The order here is the record's layout, and loadPayload must read in the same order. The pattern
// comes last and is left out when there is none; save sets NoPattern for that case.
bool ExtrudeSurface::savePayload(Fio* f) const
{
    return f->writeFloat(angle) && saveLevels(f) && saveProfiles(f) && savePatternIfAny(f);
}

bool ExtrudeSurface::loadPayload(Fio* f, int flags, Reading& reading)
{
    // Values go into locals and are taken over only once the whole payload was read, so a short
    // record leaves the fields untouched.
    double a = 0;
    CommonFields read;
    if (!(f->readFloat(a) && loadLevels(f, read) && loadProfiles(f, reading, read)
            && loadPatternUnlessFlag(f, flags, read)))
        return false;
    angle = a;
    takeCommon(read, flags);
    return true;
}

bool ExtrudeSurface::sameFields(const GeneratedSurface& other) const
{
    // The cast relies on operator== having compared the typeid of both surfaces first.
    const auto& o = static_cast<const ExtrudeSurface&>(other);
    return angle == o.angle;
}

void ExtrudeSurface::copyFields(const GeneratedSurface& other)
{
    angle = static_cast<const ExtrudeSurface&>(other).angle;
}

// Joins the region outline into one curve, lets each profile write its extrusion into one shared
// map, and has finishFill turn that map into the pattern.
Pattern* ExtrudeSurface::fill(float, int w, int h, int* x, int* y)
{
    SmPath outline;
    if (w <= 0 || h <= 0 || w > MaxMapSide || h > MaxMapSide || !regionPath(outline))
        return failed(false);
    std::unique_ptr<SmCurve> regionCurve(outline.join(false));
    if (!regionCurve)
        return failed(false);
    std::vector<double> map(size_t(w) * size_t(h), -1.0);
    ProgressReporter* progress = nullptr;
    // Holds a reporter made for this fill; it must live until finishFill, which still uses the raw
    // pointer.
    auto own = progressFor("Extrude", progress);
    bool ok = true;
    // Each profile, and right after a mirror copy the carving it mirrors.
    auto extrudeOne = [&](SmPath& outline) {
        outline.orientProfile();
        std::unique_ptr<SmCurve> curve(outline.join(false));
        return curve && curve->extrude(map.data(), regionCurve.get(), *x, *y, w, h, mapDepth, angle, progress);
    };
    for (const ProfilePtr& profile : profiles) {
        SmPath outline, mirrored;
        ok = profileOutline(profile, outline) && extrudeOne(outline);
        // A profile without a mirrored outline is no failure: ok stays true and the loop goes on.
        if (ok && mirroredOutline(profile, mirrored))
            ok = extrudeOne(mirrored);
        if (!ok)
            break;
    }
    return finishFill(ok, progress, map, w, h, *x, *y, QStringLiteral("Extrude"));
}

// Runs from finishFill through clipToRegion, once the pattern has its samples. Each early return
// leaves the pattern unclipped.
void ExtrudeSurface::regionMask(int w, int h, int x, int y)
{
    SmPath outline;
    if (!regionPath(outline) || outline.isRectangular() || !hasPatternData())
        return;
    const int mw = w + 3, mh = h + 3;
    std::vector<unsigned short> mask(size_t(mw) * size_t(mh), 0);
    if (!outline.map(mask.data(), x - 1, y - 1, mw, mh))
        return;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (mask[size_t(i + 1) + size_t(j) * mw] == 2)
                pattern->setZ(i, j, 0);
}
