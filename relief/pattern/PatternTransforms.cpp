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
#include <memory>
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

Pattern Pattern::bitmapResult(int w, int h, bool zero) const
{
    Pattern r;
    r.data = new Data(w, h, data, false);
    r.data->allocate(zero);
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
        Pattern r = bitmapResult(data->w, data->h, false);
        const uint16_t* s = data->heights.get();
        uint16_t* t = r.data->heights.get();
        const size_t n = data->sampleCount();
        const int top = data->depth + 1;
        // A sample above the stated depth (an inconsistent record) stays
        // inside rather than wrapping round.
        for (size_t i = 0; i < n; ++i)
            t[i] = s[i] ? uint16_t(std::max(top - s[i], 1)) : 0;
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
        if (!data->hasSamples())
            return bitmapResult(w, h);
        Pattern r = bitmapResult(w, h, false);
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
        Pattern r = bitmapResult(b.width(), b.height(), false);
        const uint16_t* s = data->heights.get();
        for (int y = 0; y < b.height(); ++y)
            std::memcpy(r.data->heights.get() + size_t(y) * b.width(),
                        s + size_t(b.top() + y) * data->w + b.left(),
                        size_t(b.width()) * sizeof(uint16_t));
        return r;
    });
}

namespace {

// The first index of [0, n) at which pred changes, for a pred that holds on
// a prefix or on a suffix: the interval where it holds.
template <class Pred>
std::pair<int, int> heldInterval(int n, Pred pred)
{
    if (n == 0)
        return {0, 0};
    int lo = 0, hi = n;
    const bool prefix = pred(0);
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (pred(mid) == prefix)
            lo = mid + 1;
        else
            hi = mid;
    }
    return prefix ? std::make_pair(0, lo) : std::make_pair(lo, n);
}

std::pair<int, int> meet(std::pair<int, int> a, std::pair<int, int> b)
{
    const int lo = std::max(a.first, b.first), hi = std::min(a.second, b.second);
    return lo < hi ? std::make_pair(lo, hi) : std::make_pair(0, 0);
}

// The rotation's working store, kept by each thread between rotations so that
// rotating large maps again does not fault in fresh pages every time; a store
// beyond keepLimit samples is given back after use.
class RotationScratch
{
public:
    uint16_t* take(size_t n)
    {
        if (n > m_size) {
            m_data.reset(new uint16_t[n]);
            m_size = n;
        }
        return m_data.get();
    }
    void release()
    {
        if (m_size > keepLimit) {
            m_data.reset();
            m_size = 0;
        }
    }

private:
    static constexpr size_t keepLimit = size_t(1) << 24; // 32 MiB
    std::unique_ptr<uint16_t[]> m_data;
    size_t m_size = 0;
};

RotationScratch& rotationScratch()
{
    thread_local RotationScratch scratch;
    return scratch;
}

// Rotation of a w x h map as Filter::rotate does it on the map framed by one
// row and column of zeros (so that the rotated edge blends into the
// background), without making the framed copy and without a bounds test per
// cell. The sample positions are the filter's own: each output row starts
// from the previous row's start plus (s, c) and steps by (s2, c2), summed in
// float one step at a time as the filter sums them, so every output is the
// filter's. Eight rows are stepped side by side (their sums are independent),
// which keeps their source reads close together; per row, the columns whose
// four neighbours lie inside the map are found by bisection (positions grow
// monotonically along a row) and take the unchecked path, the few columns
// on the frame a checked one, the rest are zero.
class Rotation
{
    static constexpr int R = 8; // rows stepped together

    // One row's positions within a tile, R apart.
    struct Positions
    {
        const float* at;
        float operator[](int i) const { return at[size_t(i) * R]; }
    };

public:
    Rotation(float degrees, const uint16_t* source, int w, int h, bool strict)
        : m_src(source), m_w(w), m_h(h), m_strict(strict)
    {
        const int pw = w + 2, ph = h + 2; // the framed map
        m_side = int(std::sqrt(double(pw) * pw + double(ph) * ph)) + 1;
        const float alpha = degrees * float(-M_PI / 180.0);
        s = std::sin(alpha);
        c = std::cos(alpha);
        s2 = std::sin(alpha + float(M_PI / 2));
        c2 = std::cos(alpha + float(M_PI / 2));
        const int d = (m_side + 1) / 2;
        const int f = (m_side + 1) / 2;
        rowU = float((pw + 1) / 2) - s * d - s2 * f + 1e-6f;
        rowV = float((ph + 1) / 2) - c * d - c2 * f + 1e-6f;
    }

    int side() const { return m_side; }

    // Computes each row's span [spans[2 row], spans[2 row + 1]) of cells
    // that may be non-zero (the rest are zero) and writes the span's values
    // to rowStore(row, length), indexed from the span's start.
    template <class RowStore>
    void run(std::vector<int>& spans, RowStore rowStore)
    {
        const int n = m_side;
        spans.assign(size_t(2) * n, 0);
        std::vector<float> us(size_t(R) * n), vs(size_t(R) * n);
        float startU[R], startV[R];
        for (int r0 = 0; r0 < n; r0 += R) {
            const int rows = std::min(R, n - r0);
            for (int k = 0; k < R; ++k) {
                startU[k] = rowU;
                startV[k] = rowV;
                if (k < rows) {
                    rowU += s;
                    rowV += c;
                }
            }
            // Column-major within the tile: each step stores the eight rows'
            // positions side by side.
            float* uo = us.data();
            float* vo = vs.data();
            for (int col = 0; col < n; ++col, uo += R, vo += R)
                for (int k = 0; k < R; ++k) {
                    uo[k] = startU[k];
                    vo[k] = startV[k];
                    startU[k] += s2;
                    startV[k] += c2;
                }
            for (int k = 0; k < rows; ++k) {
                int* span = &spans[size_t(2) * (r0 + k)];
                runRow(Positions{us.data() + k}, Positions{vs.data() + k}, span,
                       [&](int length) { return rowStore(r0 + k, length) - span[0]; });
            }
        }
    }

private:
    // The framed map's sample (l, m).
    float framed(int l, int m) const
    {
        return (l >= 1 && l <= m_w && m >= 1 && m <= m_h)
                   ? float(m_src[size_t(m - 1) * m_w + (l - 1)])
                   : 0.0f;
    }

    int blend(float u, float v, float p, float q, float r, float t) const
    {
        const int l = int(u), m = int(v);
        const float a = u - l, b = v - m;
        if (m_strict && (p == 0 || q == 0 || r == 0 || t == 0))
            return 0;
        return int((p + b * (q - p)) * (1 - a) + a * (r + b * (t - r)) + 0.5f);
    }

    template <class Store>
    void runRow(Positions us, Positions vs, int* span, Store store) const
    {
        const int n = m_side, w = m_w, h = m_h;
        // Framed positions with all four neighbours in the framed map.
        auto inFrame = meet(meet(heldInterval(n, [&](int i) { return us[i] >= 0; }),
                                 heldInterval(n, [&](int i) { return vs[i] >= 0; })),
                            meet(heldInterval(n, [&](int i) { return int(us[i]) <= w; }),
                                 heldInterval(n, [&](int i) { return int(vs[i]) <= h; })));
        // And with all four in the map itself.
        auto inside = meet(meet(meet(heldInterval(n, [&](int i) { return us[i] >= 1; }),
                                     heldInterval(n, [&](int i) { return int(us[i]) <= w - 1; })),
                                meet(heldInterval(n, [&](int i) { return vs[i] >= 1; }),
                                     heldInterval(n, [&](int i) { return int(vs[i]) <= h - 1; }))),
                           inFrame);
        span[0] = inFrame.first;
        span[1] = inFrame.second;
        if (inFrame.first >= inFrame.second)
            return;
        uint16_t* out = store(inFrame.second - inFrame.first);
        if (inside.first >= inside.second)
            inside = {inFrame.second, inFrame.second};
        auto checked = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                const int l = int(us[i]), m = int(vs[i]);
                out[i] = uint16_t(blend(us[i], vs[i], framed(l, m), framed(l, m + 1),
                                        framed(l + 1, m), framed(l + 1, m + 1)));
            }
        };
        checked(inFrame.first, inside.first);
        const uint16_t* src = m_src;
        for (int i = inside.first; i < inside.second; ++i) {
            const float u = us[i], v = vs[i];
            const uint16_t* at = src + size_t(int(v) - 1) * w + (int(u) - 1);
            out[i] = uint16_t(
                blend(u, v, float(at[0]), float(at[w]), float(at[1]), float(at[w + 1])));
        }
        checked(inside.second, inFrame.second);
    }

    const uint16_t* m_src;
    int m_w, m_h;
    bool m_strict;
    int m_side = 0;
    float s = 0, c = 0, s2 = 0, c2 = 0, rowU = 0, rowV = 0;
};

} // namespace

Pattern Pattern::rotate(int degrees, bool strict)
{
    if (!data)
        return *this;
    return cached(QStringLiteral("rot%1").arg(degrees), *this, [&] {
        if (outlinePath(data))
            return outlineTransform(OutlineRotate, -degrees * M_PI / 180, 0);
        if (!data->hasSamples() || data->w <= 0 || data->h <= 0) {
            Pattern r = bitmapResult(0, 0);
            r.name = name;
            return r;
        }
        Rotation rotation(float(degrees), data->heights.get(), data->w, data->h, strict);
        const int g = rotation.side();
        // The spans are stored one after another; together they cover about
        // the framed map's area, plus at most a few cells per row.
        const size_t guess = size_t(data->w + 3) * size_t(data->h + 3) + size_t(4) * g;
        RotationScratch& scratch = rotationScratch();
        uint16_t* store = scratch.take(guess);
        std::vector<size_t> offsets(size_t(g), 0);
        std::vector<uint16_t> overflow; // should the guess ever fall short
        size_t used = 0;
        std::vector<int> spans;
        rotation.run(spans, [&](int row, int length) {
            offsets[size_t(row)] = used;
            used += size_t(length);
            if (used <= guess)
                return store + offsets[size_t(row)];
            if (overflow.empty())
                overflow.assign(store, store + offsets[size_t(row)]);
            overflow.resize(used);
            return overflow.data() + offsets[size_t(row)];
        });
        const uint16_t* stored = overflow.empty() ? store : overflow.data();
        auto rowAt = [&](int y) { return stored + offsets[size_t(y)] - spans[size_t(2) * y]; };
        int left = g, right = -1, top = -1, bottom = -1;
        for (int y = 0; y < g; ++y) {
            int a = spans[size_t(2) * y], b = spans[size_t(2) * y + 1];
            if (a >= b)
                continue;
            const uint16_t* row = rowAt(y);
            while (a < b && !row[a])
                ++a;
            if (a == b)
                continue;
            while (!row[b - 1])
                --b;
            left = std::min(left, a);
            right = std::max(right, b - 1);
            if (top < 0)
                top = y;
            bottom = y;
        }
        const int rw = top < 0 ? 0 : right - left + 1, rh = top < 0 ? 0 : bottom - top + 1;
        Pattern r = bitmapResult(rw, rh, false);
        r.name = name;
        for (int y = 0; y < rh; ++y) {
            uint16_t* to = r.data->heights.get() + size_t(y) * rw;
            const int a = std::clamp(spans[size_t(2) * (top + y)], left, right + 1);
            const int b = std::clamp(spans[size_t(2) * (top + y) + 1], a, right + 1);
            std::fill(to, to + (a - left), uint16_t(0));
            if (b > a)
                std::memcpy(to + (a - left), rowAt(top + y) + a, size_t(b - a) * sizeof(uint16_t));
            std::fill(to + (b - left), to + rw, uint16_t(0));
        }
        scratch.release();
        if (rw == 0 || rh == 0)
            r.data->heights[0] = 0;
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
    r.data = new Data(width, height, data, false);
    r.data->depth = data->depth;
    r.data->rise = (sw > 0 && sh > 0)
                       ? float(data->rise * std::sqrt(double(width) * height)
                               / std::sqrt(double(sw) * sh))
                       : data->rise;
    // Nothing to sample from, or nothing asked for: a zero map.
    const bool nothing = sw == 0 || sh == 0 || width == 0 || height == 0 || !data->hasSamples();
    // Unless nothing is sampled, every sample is written below.
    r.data->allocate(nothing);
    if (nothing)
        return r;

    const uint16_t* s = data->heights.get();
    uint16_t* t = r.data->heights.get();
    const float stepX = float(sw) / width, stepY = float(sh) / height;
    // The source column and fraction of each output column: the same for
    // every row, summed in float one step at a time as positions always
    // were. Columns grow along a row, so those with a right neighbour form
    // a prefix [0, inner).
    std::vector<int> cols(static_cast<size_t>(width));
    std::vector<float> fxs(static_cast<size_t>(width));
    int inner = 0;
    {
        float sx = 0;
        for (int i = 0; i < width; ++i, sx += stepX) {
            const int c = std::min(int(sx), sw - 1);
            cols[size_t(i)] = c;
            fxs[size_t(i)] = sx - c;
            if (c < sw - 1)
                inner = i + 1;
        }
    }
    auto finish = [twoLevel](int value) {
        if (twoLevel && value)
            value = value < 8192 ? 1 : MaxHeight;
        return uint16_t(value);
    };
    float sy = 0;
    for (int j = 0; j < height; ++j, sy += stepY) {
        const int row = std::min(int(sy), sh - 1);
        const float fy = sy - row;
        const uint16_t* a0 = s + size_t(row) * sw;
        uint16_t* out = t + size_t(j) * width;
        if (row < sh - 1) {
            const uint16_t* b0 = a0 + sw;
            for (int i = 0; i < inner; ++i) {
                const int c = cols[size_t(i)];
                const float fx = fxs[size_t(i)];
                const float a = a0[c], b = b0[c], p = a0[c + 1], q = b0[c + 1];
                const float left = a == 0 ? b : b == 0 ? a : a + (b - a) * fy;
                const float right = p == 0 ? q : q == 0 ? p : p + (q - p) * fy;
                const int value = left == 0    ? int(right)
                                  : right == 0 ? int(left)
                                               : int(left * (1 - fx) + right * fx + 0.5f);
                out[i] = finish(value);
            }
            for (int i = inner; i < width; ++i) { // the last source column
                const int c = cols[size_t(i)];
                const float a = a0[c], b = b0[c];
                out[i] = finish(a == 0 ? int(b) : b == 0 ? int(a) : int((b - a) * fy + a + 0.5f));
            }
        } else { // the last source row
            for (int i = 0; i < inner; ++i) {
                const int c = cols[size_t(i)];
                const float fx = fxs[size_t(i)];
                const float a = a0[c], p = a0[c + 1];
                out[i] = finish(a == 0 ? int(p) : p == 0 ? int(a) : int((p - a) * fx + a + 0.5f));
            }
            for (int i = inner; i < width; ++i)
                out[i] = finish(int(float(a0[cols[size_t(i)]])));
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
    uint16_t* s = d->heights.get();
    // offset(x, y) is a column term plus a row term; both are computed as
    // offset computes them, so every elevation is the same double.
    const int x0 = clip ? (-tx > 0 ? w : 0) : w / 2;
    const int y0 = clip ? (ty > 0 ? h : 0) : h / 2;
    std::vector<double> across(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        across[size_t(x)] = (x - x0) * -tx;
    double minD = MaxHeight, maxD = 0, maxE = 0, minE = MaxHeight;
    for (int y = 0; y < h; ++y) {
        const double down = (y - y0) * ty;
        const uint16_t* row = s + size_t(y) * w;
        double rowMaxE = maxE, rowMinE = minE;
        int rowMin = MaxHeight, rowMax = 0;
        for (int x = 0; x < w; ++x) {
            const int v = row[x];
            const double e = k * (across[size_t(x)] + down) + v;
            // Empty cells count as neither (branch-free, so it vectorises).
            rowMaxE = std::max(rowMaxE, v ? e : rowMaxE);
            rowMinE = std::min(rowMinE, v ? e : rowMinE);
            rowMin = std::min(rowMin, v ? v : rowMin);
            rowMax = std::max(rowMax, v);
        }
        maxE = rowMaxE;
        minE = rowMinE;
        minD = std::min<double>(minD, rowMin);
        maxD = std::max<double>(maxD, rowMax);
    }
    const double low = clip ? minD : minE;
    const double range = maxE - low;
    for (int y = 0; y < h; ++y) {
        const double down = (y - y0) * ty;
        uint16_t* row = s + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            uint16_t& v = row[x];
            if (!v)
                continue;
            const double e = k * (across[size_t(x)] + down) + v;
            if (clip && e < minD)
                v = 0;
            else if (range <= 0) // a flat result stands at full height
                v = MaxHeight;
            else
                v = uint16_t(std::min(int((e - low) / range * 16383 + 1.5), int(MaxHeight)));
        }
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
