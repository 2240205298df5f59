// Revolutions: each profile turned about the centre of its map.
#include "model/generated/GeneratedSurfaces.h"

#include "curves/SmCurve.h"
#include "foundation/io/Fio.h"
#include "foundation/runtime/AppHooks.h"
#include "relief/pattern/Pattern.h"

#include <memory>
#include <vector>

// ---- RevolveSurface ----------------------------------------------------------

RevolveSurface::RevolveSurface() : GeneratedSurface(Revolve) { }

bool RevolveSurface::savePayload(Fio* f) const
{
    return saveLevels(f) && saveProfiles(f) && savePatternIfAny(f);
}

bool RevolveSurface::loadPayload(Fio* f, int flags, Reading& reading)
{
    // Everything is read into a local first, in the order savePayload() writes it, so a read that
    // breaks off halfway leaves the surface with its old values.
    CommonFields read;
    if (!(loadLevels(f, read) && loadProfiles(f, reading, read) && loadPatternUnlessFlag(f, flags, read)))
        return false;
    takeCommon(read, flags);
    return true;
}

bool RevolveSurface::sameFields(const GeneratedSurface& other) const
{
    // The cast is unchecked, so other must already be known to be a RevolveSurface.
    const auto& o = static_cast<const RevolveSurface&>(other);
    return patternX == o.patternX && patternY == o.patternY;
}

void RevolveSurface::copyFields(const GeneratedSurface& other)
{
    const auto& o = static_cast<const RevolveSurface&>(other);
    patternX = o.patternX;
    patternY = o.patternY;
}

Pattern* RevolveSurface::fill(float, int w, int h, int* x, int* y)
{
    if (w <= 0 || h <= 0 || w > MaxMapSide || h > MaxMapSide)
        return failed(false);
    // Three extra cells on every side, with the origin moved back to match: a 24 x 24 map at (50,
    // 70) becomes 30 x 30 at (47, 67). Both x and y are written without a test, so neither may be
    // null.
    const int W = w + 6, H = h + 6;
    *x -= 3;
    *y -= 3;
    // One map serves all profiles, so each revolve() works on what the earlier ones left there.
    std::vector<double> map(size_t(W) * size_t(H), -1.0);
    ProgressReporter* progress = nullptr;
    auto own = progressFor("Revolve", progress);
    bool ok = true;
    // Each profile, and right after a mirror copy the carving it mirrors; a
    // profile that joins into nothing is skipped.
    auto revolveOne = [&](const SmPath& outline) {
        std::unique_ptr<SmCurve> curve(outline.join(false));
        return !curve || curve->revolve(map.data(), *x, *y, W, H, mapDepth, progress);
    };
    for (const ProfilePtr& profile : profiles) {
        SmPath outline, mirrored;
        profileOutline(profile, outline);
        ok = revolveOne(outline);
        if (ok && mirroredOutline(profile, mirrored))
            ok = revolveOne(mirrored);
        // The first failure ends the loop with ok false, which finishFill() is then given.
        if (!ok)
            break;
    }
    return finishFill(ok, progress, map, W, H, *x, *y, QStringLiteral("Revolve"));
}
