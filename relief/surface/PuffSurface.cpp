/*
 * Turns the area of a carving region into a raised relief, held in the surface's own pattern.
 * fill() takes the area from the region through a Puffer, compares its digest with the one kept
 * beside the distance map, rebuilds the map if they differ, and lets the mode pick the profile
 * that converts distances to heights. Copies and clones take the map along, and save() and load()
 * store it, so that it need not be worked out again for the same area.
 */
#include "relief/surface/PuffSurface.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/runtime/AppHooks.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/NewPuffSurface.h"
#include "relief/surface/Puffer.h"
#include "relief/surface/SurfaceRegion.h"

#include <cmath>
#include <cstring>

Surface* newPuffSurface()
{
    return new PuffSurface();
}

PuffSurface::PuffSurface() : Surface(Puff)
{
    itemName = QStringLiteral("Unknown");
    cutDepth = 1;
    regenerate = true;
}

// Goes through assignAll(), because operator= would copy nothing if the fresh object happened to
// compare equal.
PuffSurface::PuffSurface(const PuffSurface& other) : Surface()
{
    assignAll(other);
}

PuffSurface::~PuffSurface() = default;

void PuffSurface::assignAll(const PuffSurface& other)
{
    // Needed for more than speed: resetting the map below would free the very samples being
    // copied.
    if (&other == this)
        return;
    assignBase(other);
    mode = other.mode;
    angle = other.angle;
    height = other.height;
    regionWidth = other.regionWidth;
    regionHeight = other.regionHeight;
    mapKey = other.mapKey;
    mapWidth = other.mapWidth;
    mapHeight = other.mapHeight;
    maxDistance = other.maxDistance;
    // Each surface owns its samples, so they are copied in full. The sizes assigned above give the
    // count.
    if (other.distanceMap) {
        const size_t n = size_t(mapWidth) * size_t(mapHeight);
        distanceMap.reset(new float[n]);
        std::memcpy(distanceMap.get(), other.distanceMap.get(), n * sizeof(float));
    } else {
        distanceMap.reset();
    }
}

PuffSurface& PuffSurface::operator=(const PuffSurface& other)
{
    // Equality does not cover the map, its key or the region size, so an equal target keeps its
    // own.
    if (*this == other)
        return *this;
    assignAll(other);
    return *this;
}

// From another kind of surface only the base part is taken; mode, angle, height and map stay as
// they were.
Surface& PuffSurface::operator=(const Surface& other)
{
    if (const auto* puff = dynamic_cast<const PuffSurface*>(&other))
        return operator=(*puff);
    assignBase(other);
    return *this;
}

// Compares the settings that shape the relief and leaves out the map, which is derived from the
// area.
bool PuffSurface::operator==(const Surface& other) const
{
    const auto* o = dynamic_cast<const PuffSurface*>(&other);
    if (!o)
        return false;
    return Surface::operator==(other) && mode == o->mode && height == o->height && angle == o->angle;
}

// The caller owns the result. It carries a copy of the distance map, so its first fill can skip
// that step if the new region has the same area.
Surface* PuffSurface::clone(SurfaceRegion* carving) const
{
    auto* s = new PuffSurface(*this);
    s->setRegion(carving, true);
    if (carving)
        carving->setDirty();
    return s;
}

void PuffSurface::setPatternRise(float rise)
{
    pattern->setRise(rise);
}

float PuffSurface::getPatternRise() const
{
    return hasPatternData() ? pattern->data->rise : 0.0f;
}

// Asks for a new fill either way; regen only decides whether the region's size is left unrecorded.
void PuffSurface::setRegion(SurfaceRegion* carving, bool regen)
{
    region = carving;
    regenerate = true;
    if (!regen && carving) {
        regionWidth = carving->regionWidth();
        regionHeight = carving->regionHeight();
    }
}

// The size and offset arguments are ignored, since the region sets the size. The returned pointer
// is the surface's own pattern, overwritten in place.
Pattern* PuffSurface::fill(float pixelsPerInch, int, int, int*, int*)
{
    if (!region) {
        *pattern = Pattern();
        return pattern;
    }
    if (mode < Flat || mode > Bubble) {
        // Only a damaged record holds another mode; it makes no relief.
        qWarning("PuffSurface::fill(): Invalid Puff mode (%d)", mode);
        *pattern = Pattern();
        return pattern;
    }
    const int w = region->regionWidth();
    const int h = region->regionHeight();
    // From inches to cells: 0.5 at 128 cells per inch is 64.
    cutDepth = int(pixelsPerInch * height);

    std::unique_ptr<ProgressReporter> progress
        = AppHooks::progress("Puff", true, true);
    progress->setCaption(QStringLiteral("Puffing surface... please wait"));

    Puffer puffer(pixelsPerInch, *region);
    if (!puffer.hasArea()) {
        // Nothing to puff.
        *pattern = Pattern();
        return pattern;
    }
    const QString key = puffer.pattern.md5Sum();
    puffer.mapWidth = puffer.pattern.data->w;
    puffer.mapHeight = puffer.pattern.data->h;
    // When the kept map is reused nothing else sets this, and the profiles scale by it. A rebuild
    // overwrites it.
    puffer.maxDistance = maxDistance;

    // Angle and height have no part in the test, as they only affect how distances become heights,
    // so changing them keeps the map.
    if (key.isEmpty() || key != mapKey || !distanceMap || mapWidth != puffer.mapWidth
        || mapHeight != puffer.mapHeight) {
        float* made
            = mode == Bubble ? puffer.processMapSmooth(progress.get()) : puffer.processMap(progress.get());
        // The surface takes over the array, and a null result drops the old map.
        distanceMap.reset(made);
        if (!made) {
            // Cancelled: no relief and no kept map.
            mapKey.clear();
            mapWidth = mapHeight = 0;
            maxDistance = 0;
            *pattern = Pattern();
            return pattern;
        }
        mapKey = key;
        mapWidth = puffer.mapWidth;
        mapHeight = puffer.mapHeight;
        maxDistance = float(puffer.maxDistance);
    }

    const float* m = distanceMap.get();
    switch (mode) {
    case Flat:
        *pattern = puffer.genFlatPattern(angle, height, m);
        break;
    case Wedge:
        *pattern = puffer.genWedgePattern(height, m);
        break;
    case Curve:
        *pattern = puffer.genCurvePattern(angle, height, m);
        break;
    // Bubble; other values were turned away above.
    default:
        *pattern = puffer.genBubblePattern(angle, height, m);
        break;
    }
    regionWidth = w;
    regionHeight = h;
    return pattern;
}

// Writes the base record first, then the body in the order load() expects, all of it to hf. The
// NoPattern flag tells load() whether a pattern follows.
bool PuffSurface::save(Fio* hf, Fio* df) const
{
    const bool noPattern = !hasPatternData();
    bool body = false;
    if (!saveRecord(hf, df, noPattern ? NoPattern : 0u, body))
        return false;
    // Without a body the record is already complete.
    if (!body)
        return true;
    if (!hf->writeInt(mode) || !hf->writeFloat(angle) || !hf->writeFloat(height) || !hf->writeInt(cutDepth))
        return false;
    if (!noPattern && !pattern->save(hf, nullptr))
        return false;
    // Sizes of 0 tell load() that no samples follow.
    const bool withMap = bool(distanceMap);
    if (!hf->writeString(mapKey) || !hf->writeInt(withMap ? mapWidth : 0)
        || !hf->writeInt(withMap ? mapHeight : 0) || !hf->writeFloat(maxDistance))
        return false;
    if (withMap) {
        const size_t n = size_t(mapWidth) * size_t(mapHeight);
        for (size_t i = 0; i < n; ++i)
            if (!hf->writeFloat(distanceMap[i]))
                return false;
    }
    return true;
}

bool PuffSurface::load(Fio* f, bool header, bool detail, int version, int flags)
{
    // loadBase() works on this object directly, so a copy is kept to restore if the body proves
    // damaged.
    PuffSurface saved(*this);
    bool shared = false;
    if (!loadBase(f, header, detail, version, flags, shared))
        return false;
    if (shared)
        return true;
    // Without the detail part there is no body to read; a surface lacking a pattern is marked to
    // be filled.
    if (!detail) {
        regenerate = !hasPatternData();
        return true;
    }
    // The body is read into locals and assigned only once all of it has been read.
    int m, cut, mw, mh;
    double a, maxD;
    float ht;
    Pattern p;
    QString key;
    bool ok = f->readInt(m) && f->readFloat(a) && f->readFloat(ht) && f->readInt(cut);
    if (ok && !(flags & NoPattern)) {
        p = Pattern::load(f);
        ok = p.data && p.data->hasSamples();
        if (!ok)
            f->setError(QString::fromLatin1(badMagic));
    }
    ok = ok && f->readString(key) && f->readInt(mw) && f->readInt(mh) && f->readFloat(maxD);
    std::unique_ptr<float[]> values;
    if (ok) {
        if (mw < 0 || mh < 0 || mw > MaxMapSide || mh > MaxMapSide) {
            f->setError(QString::fromLatin1(badMagic));
            ok = false;
        } else if (mw > 0 && mh > 0) {
            // Multiplied in 64 bits and checked against the stream before allocating, so damaged
            // sizes cannot ask for an enormous array.
            const qint64 n = qint64(mw) * mh;
            // Each real takes at least three bytes (a length and a digit).
            ok = f->checkCount(n, 3);
            if (ok) {
                values.reset(new float[size_t(n)]);
                for (qint64 i = 0; i < n && ok; ++i)
                    ok = f->readFloat(values[size_t(i)]);
            }
        }
    }
    if (!ok) {
        assignAll(saved);
        return false;
    }
    mode = m;
    angle = a;
    height = ht;
    cutDepth = cut;
    *pattern = (flags & NoPattern) ? Pattern() : p;
    mapKey = key;
    if (values) {
        mapWidth = mw;
        mapHeight = mh;
        distanceMap = std::move(values);
    } else {
        mapWidth = mapHeight = 0;
        distanceMap.reset();
    }
    maxDistance = float(maxD);
    regenerate = !hasPatternData();
    return true;
}
