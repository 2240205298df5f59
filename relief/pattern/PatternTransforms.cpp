// Pattern transforms. Each returns a new pattern and leaves its source alone;
// most keep their result in the render cache under the operation and the
// unique id of the source's data, so a carving rendered again does not repeat
// them. A change of samples gives the data a new id, so a cached result never
// goes stale.
#include "relief/pattern/Pattern.h"

#include "relief/pattern/Filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---- the operation cache ----

QString PatOpCache::genKey(const QString& op, const Pattern& source)
{
    return QStringLiteral("PatOp:%1:%2").arg(op).arg(source.data ? source.data->uniqueId : 0);
}

void PatOpCache::insert(const QString& op, const Pattern& source, const Pattern& result,
                        long long cost)
{
    if (renderCache)
        renderCache->insert(new PatOpCache(genKey(op, source), cost, result));
}

Pattern PatOpCache::find(const QString& op, const Pattern& source)
{
    if (!renderCache)
        return Pattern();
    CacheItem* item = renderCache->find(genKey(op, source));
    if (!item)
        return Pattern();
    Pattern result = static_cast<PatOpCache*>(item)->result;
    item->unlock();
    return result;
}

unsigned int PatOpCache::size() const
{
    const Pattern::Data* d = result.data;
    if (!d)
        return 0;
    if (d->isVectorMode() && d->splines)
        return d->outlineListSize() + 192;
    return unsigned(d->width()) * unsigned(d->height());
}

namespace {

// The cached-transform protocol: a hit is returned as it is; a miss is
// computed, timed and inserted.
template <class Compute>
Pattern cached(const QString& op, const Pattern& source, Compute compute, bool onlyWithData = false)
{
    Pattern hit = PatOpCache::find(op, source);
    if (hit.data)
        return hit;
    const long long start = Cache::getTimer();
    Pattern result = compute();
    const long long cost = Cache::getTimer() - start;
    if (!onlyWithData || result.data)
        PatOpCache::insert(op, source, result, cost);
    return result;
}

bool outlinePath(const Pattern::Data* d)
{
    return d->isVectorMode() || (d->isText() && d->splines);
}

} // namespace

Pattern Pattern::bitmapResult(int w, int h) const
{
    Pattern r;
    r.data = new Data(w, h, data, true);
    r.data->depth = data->depth;
    r.data->rise = data->rise;
    r.data->resolution = data->resolution;
    return r;
}

// ---- transforms ----

Pattern Pattern::invert() const
{
    if (!data || !data->hasSamples())
        return *this;
    return cached(QStringLiteral("inv"), *this, [this] {
        if (data->isText()) {
            Pattern r(name);
            r.data = new Data(data->text, data->font, data->alignment, !data->inverted,
                              data->arcDegrees, data->renderMode, data->conform, data->splines,
                              true);
            r.data->spacing = data->spacing;
            r.data->rise = data->rise;
            r.data->resolution = data->resolution;
            return r;
        }
        Pattern r = bitmapResult(data->w, data->h);
        const uint16_t* s = data->heights.get();
        uint16_t* t = r.data->heights.get();
        const size_t n = data->sampleCount();
        // A sample above the stated depth (an inconsistent record) stays
        // inside rather than wrapping round.
        for (size_t i = 0; i < n; ++i)
            t[i] = s[i] ? uint16_t(std::max(data->depth + 1 - s[i], 1)) : 0;
        return r;
    });
}

Pattern Pattern::flip(bool horizontal, bool vertical) const
{
    if (!data || (!horizontal && !vertical))
        return *this;
    QString op = QStringLiteral("flp");
    if (horizontal)
        op += QLatin1Char('H');
    if (vertical)
        op += QLatin1Char('V');
    return cached(op, *this, [&] {
        if (outlinePath(data))
            return outlineTransform(OutlineFlip, horizontal, vertical);
        const int w = data->w, h = data->h;
        Pattern r = bitmapResult(w, h);
        if (!data->hasSamples())
            return r;
        const uint16_t* s = data->heights.get();
        uint16_t* t = r.data->heights.get();
        for (int y = 0; y < h; ++y) {
            const uint16_t* from = s + size_t(vertical ? h - 1 - y : y) * w;
            uint16_t* to = t + size_t(y) * w;
            if (horizontal)
                std::reverse_copy(from, from + w, to);
            else
                std::copy(from, from + w, to);
        }
        return r;
    });
}

Pattern Pattern::trim() const
{
    if (!data || data->isText() || data->isVectorMode() || !data->hasSamples())
        return *this;
    return cached(QStringLiteral("trm"), *this, [this] {
        const QRect b = findBounds(data->heights.get(), data->w, data->h);
        if (b == QRect(0, 0, data->w, data->h))
            return *this;
        Pattern r = bitmapResult(b.width(), b.height());
        const uint16_t* s = data->heights.get();
        for (int y = 0; y < b.height(); ++y)
            std::memcpy(r.data->heights.get() + size_t(y) * b.width(),
                        s + size_t(b.top() + y) * data->w + b.left(),
                        size_t(b.width()) * sizeof(uint16_t));
        return r;
    });
}

Pattern Pattern::rotate(int degrees, bool strict)
{
    if (!data)
        return *this;
    return cached(QStringLiteral("rot%1").arg(degrees), *this, [&] {
        if (outlinePath(data))
            return outlineTransform(OutlineRotate, -degrees * M_PI / 180, 0);
        const int w = data->w, h = data->h;
        const int pw = w + 2, ph = h + 2;
        std::vector<uint16_t> padded(size_t(pw) * ph, 0);
        if (data->hasSamples())
            for (int y = 0; y < h; ++y)
                std::memcpy(&padded[size_t(y + 1) * pw + 1], data->heights.get() + size_t(y) * w,
                            size_t(w) * sizeof(uint16_t));
        const int g = int(std::sqrt(double(pw) * pw + double(ph) * ph)) + 1;
        std::vector<uint16_t> out(size_t(g) * g);
        const QRect b = Filter::rotate(float(degrees), padded.data(), pw, ph, out.data(), g, g,
                                       strict);
        const int rw = b.right() - b.left() + 1, rh = b.bottom() - b.top() + 1;
        Pattern r = bitmapResult(rw, rh);
        r.name = name;
        for (int y = 0; y < rh; ++y)
            std::memcpy(r.data->heights.get() + size_t(y) * rw,
                        &out[size_t(b.top() + y) * g + b.left()], size_t(rw) * sizeof(uint16_t));
        return r;
    });
}

QSize Pattern::rotateDim(int degrees)
{
    if (!data)
        return QSize(0, 0);
    if (data->splines)
        return rotatedOutlineSize(-degrees * M_PI / 180);
    if (!data->hasSamples())
        return QSize(0, 0);
    const QRect b = Filter::rotate(float(degrees), data->heights.get(), data->w, data->h, nullptr,
                                   0, 0, false);
    return QSize(b.right() - b.left() + 1, b.bottom() - b.top() + 1);
}

Pattern Pattern::scaleToSize(int width, int height) const
{
    if (!data)
        return *this;
    return cached(
        QStringLiteral("scl%1.%2").arg(width).arg(height), *this,
        [&] {
            if (!outlinePath(data))
                return scale2(width, height, false);
            const int sw = data->width(), sh = data->height();
            const double sx = (width == 0 || sw == 0) ? 1.0 : double(width) / sw;
            const double sy = (height == 0 || sh == 0) ? 1.0 : double(height) / sh;
            return outlineTransform(OutlineScale, sx, sy);
        },
        true);
}

Pattern Pattern::scale2(int width, int height, bool twoLevel) const
{
    if (!data)
        return *this;
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int sw = data->w, sh = data->h;
    Pattern r;
    r.data = new Data(width, height, data, true);
    r.data->depth = data->depth;
    r.data->rise = (sw > 0 && sh > 0)
                       ? float(data->rise * std::sqrt(double(width) * height)
                               / std::sqrt(double(sw) * sh))
                       : data->rise;
    // Nothing to sample from, or nothing asked for: a zero map.
    if (sw == 0 || sh == 0 || width == 0 || height == 0 || !data->hasSamples())
        return r;

    const uint16_t* s = data->heights.get();
    uint16_t* t = r.data->heights.get();
    auto at = [&](int c, int row) -> float { return float(s[size_t(row) * sw + c]); };
    const float stepX = float(sw) / width, stepY = float(sh) / height;
    float sy = 0;
    for (int j = 0; j < height; ++j, sy += stepY) {
        const int row = std::min(int(sy), sh - 1);
        const float fy = sy - row;
        float sx = 0;
        for (int i = 0; i < width; ++i, sx += stepX) {
            const int c = std::min(int(sx), sw - 1);
            const float fx = sx - c;
            const float a = at(c, row);
            int value;
            if (c == sw - 1 && row == sh - 1) {
                value = int(a);
            } else if (c == sw - 1) {
                const float b = at(c, row + 1);
                value = a == 0 ? int(b) : b == 0 ? int(a) : int((b - a) * fy + a + 0.5f);
            } else if (row == sh - 1) {
                const float p = at(c + 1, row);
                value = a == 0 ? int(p) : p == 0 ? int(a) : int((p - a) * fx + a + 0.5f);
            } else {
                const float b = at(c, row + 1), p = at(c + 1, row), q = at(c + 1, row + 1);
                const float left = a == 0 ? b : b == 0 ? a : a + (b - a) * fy;
                const float right = p == 0 ? q : q == 0 ? p : p + (q - p) * fy;
                value = left == 0    ? int(right)
                        : right == 0 ? int(left)
                                     : int(left * (1 - fx) + right * fx + 0.5f);
            }
            if (twoLevel && value)
                value = value < 8192 ? 1 : MaxHeight;
            t[size_t(j) * width + i] = uint16_t(value);
        }
    }
    return r;
}

Pattern Pattern::mirror(int type) const
{
    if (!data || !data->hasSamples())
        return *this;
    const int w = data->w, h = data->h;
    Pattern r;
    r.data = new Data(w, h, nullptr, true);
    r.data->depth = data->depth;
    r.data->rise = data->rise;
    const bool rows = type == 1 || type == 3;
    const bool order = type == 2 || type == 3;
    for (int y = 0; y < h; ++y) {
        const uint16_t* from = data->heights.get() + size_t(order ? h - 1 - y : y) * w;
        uint16_t* to = r.data->heights.get() + size_t(y) * w;
        if (rows)
            std::reverse_copy(from, from + w, to);
        else
            std::copy(from, from + w, to);
    }
    return r;
}

Pattern Pattern::tilt(double angleX, double angleY, bool clip, double* scale)
{
    if (!data || !data->hasSamples())
        return *this;
    Pattern r(*this, true);
    Data* d = r.data;
    const int w = d->w, h = d->h;
    const double tx = std::tan(M_PI * angleX / 180), ty = std::tan(M_PI * angleY / 180);
    const double k = (data->rise > 0 && data->resolution > 0)
                         ? data->depth / double(data->rise) / data->resolution
                         : 0.0;
    auto offset = [&](int x, int y) {
        if (clip)
            return (x - (-tx > 0 ? w : 0)) * -tx + (y - (ty > 0 ? h : 0)) * ty;
        return (x - w / 2) * -tx + (y - h / 2) * ty;
    };
    uint16_t* s = d->heights.get();
    double minD = MaxHeight, maxD = 0, maxE = 0, minE = MaxHeight;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = s[size_t(y) * w + x];
            if (!v)
                continue;
            const double e = k * offset(x, y) + v;
            minD = std::min<double>(minD, v);
            maxD = std::max<double>(maxD, v);
            maxE = std::max(maxE, e);
            minE = std::min(minE, e);
        }
    const double low = clip ? minD : minE;
    const double range = maxE - low;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t& v = s[size_t(y) * w + x];
            if (!v)
                continue;
            const double e = k * offset(x, y) + v;
            if (clip && e < minD)
                v = 0;
            else if (range <= 0) // a flat result stands at full height
                v = MaxHeight;
            else
                v = uint16_t(std::min(int((e - low) / range * 16383 + 1.5), int(MaxHeight)));
        }
    d->depth = MaxHeight;
    if (minD != maxD) {
        if (scale && !clip && maxD > minD)
            *scale = std::min(999.0, (maxE - minE) * *scale / (maxD - minD));
    } else if (d->resolution > 0) {
        d->rise = float((std::fabs(tx) * w + h * std::fabs(ty)) / d->resolution);
    }
    return r;
}

namespace {

void floorBorder(Pattern::Data* d)
{
    const int w = d->w, h = d->h;
    const uint16_t* s = d->heights.get();
    std::vector<uint16_t> out(s, s + d->sampleCount());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            if (!s[i])
                continue;
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || !s[i - 1] || !s[i + 1] || !s[i - w]
                || !s[i + w])
                out[i] = 1;
        }
    std::copy(out.begin(), out.end(), d->heights.get());
}

} // namespace

Pattern Pattern::floorEdges()
{
    if (!data || !data->hasSamples())
        return *this;
    Pattern r(*this, true);
    floorBorder(r.data);
    return r;
}

Pattern Pattern::roundEdges() const
{
    if (!data || !data->hasSamples())
        return *this;
    Pattern r(*this, true);
    floorBorder(r.data);
    r.data->depth = std::max(r.data->depth, 1);
    return r;
}

// ---- combining and normals ----

Pattern Pattern::combine(const Pattern& other, int width, int height, int x1, int y1, int x2,
                         int y2, Blender::BlendType mode, float opacity) const
{
    if (!data || !other.data || data->renderMode != Raster || other.data->renderMode != Raster
        || !data->hasSamples() || !other.data->hasSamples())
        return *this;
    width = std::max(width, 0);
    height = std::max(height, 0);
    Pattern r;
    r.data = new Data(width, height, data, true);
    r.data->rise = data->rise;
    uint16_t* t = r.data->heights.get();
    auto place = [&](const Data* d, int ox, int oy, bool top) {
        for (int y = 0; y < d->h; ++y)
            for (int x = 0; x < d->w; ++x) {
                const int tx = ox + x, ty = oy + y;
                if (tx < 0 || ty < 0 || tx >= width || ty >= height)
                    continue;
                const uint16_t v = d->heights[size_t(y) * d->w + x];
                uint16_t& out = t[size_t(ty) * width + tx];
                if (!top) {
                    out = v;
                } else if (v) {
                    if (!out || (mode == Blender::Normal && opacity >= 1)) {
                        out = v;
                    } else {
                        // Blend on 8-bit levels of the 16-bit heights.
                        const uint8_t b = uint8_t(out * 255 / MaxHeight);
                        const uint8_t p = uint8_t(v * 255 / MaxHeight);
                        const int mixed = Blender::blendPixel(b, p, mode, opacity) * MaxHeight / 255;
                        out = uint16_t(std::clamp(mixed, 1, int(MaxHeight)));
                    }
                }
            }
    };
    place(data, x1, y1, false);
    place(other.data, x2, y2, true);
    int depth = 1;
    for (size_t i = 0; i < r.data->sampleCount(); ++i)
        depth = std::max<int>(depth, t[i]);
    r.data->depth = depth;
    return r;
}

QelMath::Vector3d Pattern::getNormal(int x, int y) const
{
    using QelMath::Vector3d;
    if (!data || !data->hasSamples() || x <= 0 || y <= 0 || x >= data->w - 1 || y >= data->h - 1)
        return Vector3d();
    auto point = [&](int px, int py) {
        return Vector3d(px, py, data->heights[size_t(py) * data->w + px]);
    };
    const Vector3d a = point(x, y);
    const Vector3d pairs[3][2] = {{point(x + 1, y - 1), point(x, y - 1)},
                                  {point(x, y + 1), point(x + 1, y)},
                                  {point(x - 1, y), point(x - 1, y + 1)}};
    bool any = a.z != 0;
    Vector3d sum;
    for (const auto& pair : pairs) {
        any = any || pair[0].z != 0 || pair[1].z != 0;
        // faceNormal(A, B, C) = (B - A) x (B - C)
        sum += (pair[0] - a).crossProduct(pair[0] - pair[1]);
    }
    if (!any || sum.magnitude() == 0)
        return Vector3d();
    return (sum * (1.0 / 3)).normalized();
}
