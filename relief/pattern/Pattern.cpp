/*
 * Keeps relief height maps and the handles that share them. A Pattern points at a
 * reference-counted Data: copying raises the count, and setZ calls detach for a private copy
 * before it changes a sample, while rise, depth and render mode are written straight into the
 * shared Data. A zero sample lies outside the relief, so fix leaves it alone, the bounds search
 * skips it, and the face and half-cylinder builders start their heights at 1.
 */
#include "relief/pattern/Pattern.h"

#include "foundation/io/SystemConstants.h"
#include "relief/paths/MooreTrace.h"
#include "relief/vector/SplineData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Atomic, so that maps made on several threads at once still get different ids.
std::atomic<int> nextUniqueId{1};

} // namespace

uint16_t bounds(uint16_t v)
{
    return std::min<uint16_t>(v, Pattern::MaxHeight);
}

// low is tested first, so it wins for a v below it even if high is smaller still.
int bounds(int v, int low, int high)
{
    return v < low ? low : std::min(v, high);
}

// Eight samples at a time.
const uint16_t* firstSet(const uint16_t* from, const uint16_t* to)
{
    // Two 8-byte words cover eight samples, and memcpy reads them whatever their alignment. A
    // block with a non-zero sample ends the skipping, and the loop below finds the sample itself.
    for (; to - from >= 8; from += 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + 4, 8);
        if (a | b)
            break;
    }
    while (from < to && !*from)
        ++from;
    return from;
}

// The end `to` is exclusive. An empty or all-zero range gives null, unlike firstSet, which gives
// `to`.
const uint16_t* lastSet(const uint16_t* from, const uint16_t* to)
{
    for (; to - from >= 8; to -= 8) {
        uint64_t a, b;
        std::memcpy(&a, to - 8, 8);
        std::memcpy(&b, to - 4, 8);
        if (a | b)
            break;
    }
    while (to > from && !to[-1])
        --to;
    return to > from ? to - 1 : nullptr;
}

// The first and last rows that hold a non-zero sample are found from the
// top and from the bottom; each row between them is read only outside the
// columns the bounds already hold, from the left up to the bounds' left
// column and from the right down to their right one.
QRect findBounds(const uint16_t* map, int w, int h)
{
    auto row = [&](int y) { return map + size_t(y) * w; };
    int top = 0;
    const uint16_t* first = nullptr;
    for (; top < h; ++top) {
        first = firstSet(row(top), row(top) + w);
        if (first != row(top) + w)
            break;
    }
    // An all-zero map yields one cell at the origin, not an empty rectangle, so the result alone
    // does not tell it from a map with a single sample there.
    if (top == h)
        return QRect(0, 0, 1, 1);
    int left = int(first - row(top));
    // Never null here: the range starts at a sample known to be non-zero.
    int right = int(lastSet(first, row(top) + w) - row(top));
    int bottom = h - 1;
    while (bottom > top && firstSet(row(bottom), row(bottom) + w) == row(bottom) + w)
        --bottom;
    for (int y = top + 1; y <= bottom; ++y) {
        const uint16_t* r = row(y);
        const uint16_t* found = firstSet(r, r + left);
        if (found != r + left)
            left = int(found - r);
        // With bounds of columns 5 to 9, a row holding samples at 3 and 12 is searched in 0 to 4
        // and from 10 on, which moves the bounds to 3 and 12. When right is already the last
        // column the range is empty and null leaves it.
        if (const uint16_t* last = lastSet(r + right + 1, r + w))
            right = int(last - r);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// ---- Pattern::Data ----

int Pattern::Data::takeUniqueId()
{
    return nextUniqueId++;
}

Pattern::Data::Data(int w, int h, const Data* from, bool allocate)
    : w(w)
    , h(h)
    , uniqueId(takeUniqueId())
    , headerKey(QString::fromLatin1(SystemConstants::defaultPatternHeaderKey))
    , detailKey(QString::fromLatin1(SystemConstants::defaultPatternDetailKey))
{
    if (from)
        resolution = from->resolution;
    if (allocate)
        this->allocate();
}

void Pattern::Data::allocate(bool zero)
{
    heights = takeSamples(sampleCount(), zero);
}

// With outlines and a mode other than Raster the size follows the outlines, so it can differ from
// w, the row length of the stored samples. Index heights by w, not by this.
int Pattern::Data::width() const
{
    if (splines && renderMode != Raster)
        return outlineSize().width();
    return w;
}

int Pattern::Data::height() const
{
    if (splines && renderMode != Raster)
        return outlineSize().height();
    return h;
}

// Stretches the non-zero samples over the height range, scaled by percent and turned over when
// invert is set. A first pass finds their minimum and maximum, a second rewrites them in place;
// depth is set on every path. Without samples both passes do nothing.
void Pattern::Data::fix(bool invert, int percent)
{
    percent = std::clamp(percent, 0, 100);
    const size_t n = heights ? sampleCount() : 0;
    uint16_t* s = heights.get();
    int minV = MaxHeight, maxV = 0;
    for (size_t i = 0; i < n; ++i) {
        const int v = s[i];
        if (v) {
            minV = std::min(minV, v);
            maxV = std::max(maxV, v);
        }
    }
    depth = maxV;
    if (minV == maxV) {
        // All non-zero samples equal: a flat relief at full height.
        for (size_t i = 0; i < n; ++i)
            if (s[i])
                s[i] = invert ? 1 : MaxHeight;
        depth = MaxHeight;
        return;
    }
    // A span above 13106 is wide enough to keep when neither a percentage nor inversion is asked
    // for; depth already holds the maximum.
    if (maxV - minV > 13106 && percent == 0 && !invert)
        return;
    // 0 percent means full scale here, not a flattened map.
    const double f = percent > 0 ? percent / 100.0 : 1.0;
    // An all-zero map has maxV < minV; it only gets its depth.
    const double scale = maxV > minV ? 16383.0 / (maxV - minV) * f : 0.0;
    for (size_t i = 0; i < n; ++i) {
        const int v = s[i];
        if (!v)
            continue;
        // For samples 100 to 1100 at 50 percent the scale is about 8.19: 600 becomes 4095, 1100
        // becomes 8191 and depth 8192. The minimum is set to 1, since a computed 0 would drop it
        // from the relief.
        int out = v == minV ? 1 : std::min(int((v - minV) * scale), int(MaxHeight));
        if (invert)
            out = MaxHeight + 1 - out;
        s[i] = uint16_t(out);
    }
    depth = std::clamp(int(16383 * f) + 1, 1, int(MaxHeight));
}

void Pattern::Data::copyFields(const Data& from)
{
    depth = from.depth;
    rise = from.rise;
    resolution = from.resolution;
    recordVersion = from.recordVersion;
    recordKind = from.recordKind;
    fullDepth = from.fullDepth;
    conform = from.conform;
}

// ---- Pattern ----

Pattern::Pattern(const QString& name)
    : name(name)
{
}

// Copies a w x h window of src whose top left is at (x, y). A stride of 0 means rows of w samples,
// and a limit of 0 means no check on the index, so src must then cover the whole window.
Pattern::Pattern(const QString& name, int w, int h, const uint16_t* src, int minDepth, int x, int y,
                 int stride, int limit)
    : name(name)
{
    data = new Data(w, h, nullptr, true);
    if (!src)
        return;
    if (stride == 0)
        stride = w;
    int depth = std::max(minDepth, 1);
    uint16_t* dst = data->heights.get();
    for (int r = std::max(0, -y); r < h; ++r) {
        int taken = 0;
        // A negative x shifts the source right: with x = -2 columns 0 and 1 are not written and
        // column 2 reads source column 0. Rows do the same with y.
        for (int c = std::max(0, -x); c < w; ++c) {
            const long long index = (long long)(y + r) * stride + x + c;
            if ((limit && index >= limit) || taken >= stride)
                continue;
            ++taken;
            const uint16_t v = src[index];
            dst[size_t(r) * w + c] = v;
            depth = std::max<int>(depth, v);
        }
    }
    data->depth = depth;
}

// Turns a window of a face into a relief with the heights reversed: the face's highest cell gets 1
// and lower cells more. Cells without an owner are not written. A w or h of 0 reaches to the
// face's edge; the window must lie inside the face, as its cells are read unchecked.
Pattern::Pattern(const FaceView& face, int x, int y, int w, int h)
{
    if (w == 0)
        w = face.width - x;
    if (h == 0)
        h = face.height - y;
    w = std::max(w, 0);
    h = std::max(h, 0);
    int maxV = -32768, minV = 32767;
    bool any = false;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int v = face.heights[y + r][x + c];
            // The maximum counts zero heights, the minimum does not.
            maxV = any ? std::max(maxV, v) : v;
            any = true;
            if (v)
                minV = std::min(minV, v);
        }
    // Happens when no cell is non-zero or the window is empty; the range then becomes 0.
    if (minV > maxV)
        minV = maxV;
    // A flat window (max = min) has no height range; it becomes a flat
    // relief at the lowest height instead of dividing by zero.
    const double e = maxV > minV ? 16383.0 / (maxV - minV) : 0.0;
    data = new Data(w, h, nullptr, true);
    uint16_t* dst = data->heights.get();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (face.owners[y + r][x + c])
                dst[size_t(r) * w + c] = uint16_t(int((maxV - face.heights[y + r][x + c]) * e) + 1);
    data->depth = std::max(int((maxV - minV) * e), 1);
    // Dividing by e undoes the stretching, so rise follows the face's own heights; a flat window
    // gets 0.
    data->rise = e > 0 ? float((data->depth - 1) / (16.0 * face.unitsPerInch * e)) : 0.0f;
    data->resolution = int(std::lround(face.unitsPerInch));
}

Pattern::Pattern(const Pattern& other, bool deep)
    : CollectionItem(other)
    , name(other.name)
    , data(other.data)
{
    if (data)
        ++data->refCount;
    if (deep)
        detach();
}

Pattern& Pattern::operator=(const Pattern& other)
{
    name = other.name;
    Data* d = other.data;
    // The new reference is counted before the old one is released; otherwise assigning a pattern
    // to itself could delete the data it is about to keep.
    if (d)
        ++d->refCount;
    release();
    data = d;
    return *this;
}

Pattern::~Pattern()
{
    release();
}

void Pattern::release()
{
    if (data && --data->refCount == 0)
        delete data;
    data = nullptr;
}

// Takes over the caller's reference: the count is not raised, so the caller must not release d as
// well.
void Pattern::adopt(Data* d)
{
    if (d == data)
        return;
    release();
    data = d;
}

// Builds a half cylinder lying along the given axis at 128 samples per unit of length. The caller
// owns the result, which is null for an axis other than X or Y.
Pattern* Pattern::createHalfCylinder(double diameter, double length, Axis axis)
{
    if (axis != AxisX && axis != AxisY)
        return nullptr;
    const int across = int(diameter * 128);
    const int along = int(length * 128);
    const int w = axis == AxisX ? along : across;
    const int h = axis == AxisX ? across : along;
    auto* p = new Pattern(QStringLiteral("halfCylinder"), w, h, nullptr);
    const double r = diameter / 2;
    p->data->depth = MaxHeight;
    p->data->rise = float(r);
    uint16_t* s = p->data->heights.get();
    for (int i = 0; i < across; ++i) {
        // u is the distance from the cylinder's axis. For a diameter of 2, row 0 has u = 1 and
        // height 1, row 64 has u = 0.5 and 14189, and row 128 has u = 0 and 16384.
        const double u = (128 * r - i) / 128;
        const double z = r > 0 ? std::sqrt(std::max(0.0, r * r - u * u)) * 16383 / r : 0.0;
        const uint16_t v = uint16_t(int(z) + 1);
        for (int j = 0; j < along; ++j) {
            if (axis == AxisX)
                s[size_t(i) * w + j] = v;
            else
                s[size_t(j) * w + i] = v;
        }
    }
    return p;
}

// Makes data private to this pattern. Returns the Data held on entry: still equal to data if it
// was not shared, otherwise the old one, which the other sharers keep alive.
Pattern::Data* Pattern::detach()
{
    if (!data || data->refCount <= 1)
        return data;
    Data* old = data;
    Data* copy;
    if (!old->isText() && !old->isVectorMode()) {
        copy = new Data(old->w, old->h, old, false);
        if (old->hasSamples()) // filled from the old samples below
            copy->allocate(old->sampleCount() == 0);
    } else {
        copy = new Data(old->text, old->font, old->alignment, old->inverted, old->arcDegrees,
                        old->renderMode, old->conform, old->splines, true);
        copy->spacing = old->spacing;
        if (old->splines) {
            // A private copy of the segments, so that bending this copy's
            // outlines leaves the other sharers' alone.
            auto* outlines = new SplineData(old->splines->deepCopy());
            outlines->setCenterline(old->splines->centerline());
            copy->setOutlines(outlines);
        }
        // Compared before w and h are overwritten: the new Data may have come out at another size,
        // and a buffer of that size must not stay under the old dimensions.
        const bool sameSize = copy->w == old->w && copy->h == old->h;
        copy->w = old->w;
        copy->h = old->h;
        if (old->hasSamples())
            copy->allocate(false); // filled from the old samples below
        else if (!sameSize)
            copy->heights.reset();
    }
    if (old->hasSamples())
        std::memcpy(copy->heights.get(), old->heights.get(), old->sampleCount() * sizeof(uint16_t));
    copy->copyFields(*old);
    data = copy;
    // Cannot reach 0, because the count was above 1 on entry, so nothing needs deleting.
    --old->refCount;
    return old;
}

Pattern::Data* Pattern::setZ(int index, int v)
{
    if (!data)
        return nullptr;
    // A private data changed in place takes a new id too, so that results
    // cached under the old one are not served for the changed samples.
    if (detach() == data)
        data->uniqueId = Data::takeUniqueId();
    data->heights[index] = uint16_t(v);
    // Depth only grows here; lowering the highest sample leaves it as it was.
    if (v > data->depth)
        data->depth = v;
    return data;
}

Pattern::Data* Pattern::setZ(int x, int y, int v)
{
    if (!data)
        return nullptr;
    // Uses the stored row length w, since width() may give the outlines' size. Neither x nor y is
    // checked.
    return setZ(y * data->w + x, v);
}

// Does not detach: every pattern sharing this data sees the new rise. setDepth and setRenderMode
// work the same way.
void Pattern::setRise(float rise)
{
    if (data)
        data->rise = rise;
}

void Pattern::setDepth(int depth)
{
    if (data)
        data->depth = depth;
}

bool Pattern::setRenderMode(RenderMode mode)
{
    if (!data)
        return false;
    data->renderMode = mode;
    return true;
}

// A map without samples gives a null rectangle, while an all-zero one gives the single cell of
// findBounds.
QRect Pattern::boundsRect() const
{
    if (!data || !data->hasSamples())
        return QRect();
    return findBounds(data->heights.get(), data->w, data->h);
}

PathList Pattern::trace(int radius, int x0, int y0) const
{
    if (!data || !data->hasSamples())
        return PathList();
    return mooreTrace(data->heights.get(), data->w, data->h, radius, x0, y0, -1);
}

bool Pattern::isVector() const
{
    return data && data->isVectorMode();
}

QList<QPoint> Pattern::vectorSpacing() const
{
    return data ? data->spacing : QList<QPoint>();
}

CollectionItem* Pattern::itemClone() const
{
    return new Pattern(*this);
}

// Compares identity, not samples: two patterns with equal maps in separate Data differ. The cast
// is unchecked, so other must be a Pattern.
bool Pattern::sameItem(const CollectionItem& other) const
{
    return data == static_cast<const Pattern&>(other).data;
}

QImage Pattern::itemThumb() const
{
    if (data && data->thumbnail)
        return *data->thumbnail;
    return QImage();
}
