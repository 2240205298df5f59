// Pattern transforms. Each returns a new pattern and leaves its source alone;
// most keep their result in the render cache under the operation and the
// unique id of the source's data, so a carving rendered again does not repeat
// them. A change of samples gives the data a new id, so a cached result never
// goes stale.
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternTransformCache.h"
#include "relief/pattern/KeptResults.h"

#include "relief/pattern/Filter.h"
#include "relief/pattern/MapSummary.h"
#include "foundation/threads/ParallelFor.h"
#include "foundation/runtime/VectorState.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

// ---- the operation cache ----

QString PatOpCache::genKey(const QString& op, const Pattern& source)
{
    return QStringLiteral("PatOp:%1:%2").arg(op).arg(source.data ? source.data->uniqueId : 0);
}

void PatOpCache::insert(const QString& op, const Pattern& source, const Pattern& result,
                        long long cost)
{
    if (!renderCache)
        return;
    const QString key = genKey(op, source);
    KeptResults::note(key);
    renderCache->insert(new PatOpCache(key, cost, result));
}

Pattern PatOpCache::find(const QString& op, const Pattern& source)
{
    if (!renderCache)
        return Pattern();
    const QString key = genKey(op, source);
    CacheItem* item = renderCache->find(key);
    if (!item)
        return Pattern();
    KeptResults::note(key);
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

using namespace patterntransform;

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

QSize Pattern::rotateDim(int degrees)
{
    if (!data)
        return QSize(0, 0);
    if (data->splines)
        return rotatedOutlineSize(-degrees * M_PI / 180);
    if (!data->hasSamples())
        return QSize(0, 0);
    const QRect b = summarized(*this, [&](const MapSummary& map) { return map.rotatedBounds(float(degrees)); });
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

namespace {

// Down each source column of a scaled row: the blend of two source rows at
// fy, an empty sample taking the other's value. Both sides of each choice
// are made, so that the loop runs without branches on vector lanes.
QEL_VECTOR_CLONES void scaleDownRow(const uint16_t* __restrict a0, const uint16_t* __restrict b0, float fy,
                                    float* __restrict vs, int sw)
{
    for (int c = 0; c < sw; ++c) {
        const float a = a0[c], b = b0[c];
        const float mixed = a + (b - a) * fy;
        const float notA = b == 0 ? a : mixed;
        vs[c] = a == 0 ? b : notA;
    }
}

// One inner row of the floored border: a cell with data drops to 1 where a
// neighbour across or along the row has none. cur and above are the row
// and the one before it as they were; below is not written yet.
QEL_VECTOR_CLONES void floorBorderRow(const uint16_t* __restrict above, const uint16_t* __restrict cur,
                                      const uint16_t* __restrict below, uint16_t* __restrict out, int w)
{
    out[0] = cur[0] ? uint16_t(1) : uint16_t(0);
    for (int x = 1; x < w - 1; ++x) {
        const bool edge = !cur[x - 1] || !cur[x + 1] || !above[x] || !below[x];
        out[x] = cur[x] && edge ? uint16_t(1) : cur[x];
    }
    if (w > 1)
        out[w - 1] = cur[w - 1] ? uint16_t(1) : uint16_t(0);
}

// A row of the map's first or last: every cell with data drops to 1.
void floorWholeRow(const uint16_t* row, uint16_t* to, int n)
{
    for (int x = 0; x < n; ++x)
        to[x] = row[x] ? uint16_t(1) : uint16_t(0);
}

constexpr int acrossBlock = 256;

// Per block of acrossBlock output columns: whether they read one source
// column after another (all but a few blocks where a map is fitted to a
// size a cell or two off its own), so that their sides are read straight
// from the blends.
std::vector<uint8_t> straightBlocks(const std::vector<int>& cols, int inner)
{
    std::vector<uint8_t> straight(size_t((inner + acrossBlock - 1) / acrossBlock), 0);
    for (size_t b = 0; b < straight.size(); ++b) {
        const int i0 = int(b) * acrossBlock, len = std::min(acrossBlock, inner - i0);
        int steps = 0;
        for (int i = 0; i < len; ++i)
            steps += cols[size_t(i0 + i)] == cols[size_t(i0)] + i;
        straight[b] = steps == len;
    }
    return straight;
}

// Across a scaled row from the blends down the columns, in blocks: the two
// sides read one by one (or straight, see straightBlocks), then blended on
// vector lanes; with twoLevel a sample is 0, 1 or full height.
QEL_VECTOR_CLONES void scaleAcrossRow(const float* __restrict vs, const int* __restrict cols,
                                      const uint8_t* __restrict straight, const float* __restrict fxs,
                                      bool twoLevel, uint16_t* __restrict out, int inner)
{
    constexpr int block = acrossBlock;
    float lefts[block], rights[block];
    for (int i0 = 0; i0 < inner; i0 += block) {
        const int len = std::min(block, inner - i0);
        const int* cs = cols + i0;
        const float* ls = lefts;
        const float* rs = rights;
        if (straight[i0 / block]) {
            ls = vs + cs[0];
            rs = vs + cs[0] + 1;
        } else {
            for (int i = 0; i < len; ++i) {
                lefts[i] = vs[cs[i]];
                rights[i] = vs[cs[i] + 1];
            }
        }
        const float* fs = fxs + i0;
        uint16_t* o = out + i0;
        for (int i = 0; i < len; ++i) {
            const float left = ls[i], right = rs[i], fx = fs[i];
            const int mixed = int(left * (1 - fx) + right * fx + 0.5f);
            const int notLeft = right == 0 ? int(left) : mixed;
            const int value = left == 0 ? int(right) : notLeft;
            const int two = value == 0 ? 0 : value < 8192 ? 1 : int(Pattern::MaxHeight);
            o[i] = uint16_t(twoLevel ? two : value);
        }
    }
}

} // namespace

Pattern Pattern::scaleToSizeFloored(int width, int height) const
{
    if (!data)
        return *this;
    if (outlinePath(data) || !data->hasSamples())
        return scaleToSize(width, height);
    return cached(QStringLiteral("sclf%1.%2").arg(width).arg(height), *this,
                  [&] { return scaled(width, height, false, true); }, true);
}

Pattern Pattern::scale2(int width, int height, bool twoLevel) const
{
    return scaled(width, height, twoLevel, false);
}

Pattern Pattern::fitResult(const Data* like, int sw, int sh, int width, int height, bool sampled)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    Pattern r;
    r.data = new Data(width, height, like, false);
    r.data->depth = like->depth;
    r.data->rise = (sw > 0 && sh > 0)
                       ? float(like->rise * std::sqrt(double(width) * height) / std::sqrt(double(sw) * sh))
                       : like->rise;
    // Nothing to sample from, or nothing asked for: a zero map; else the
    // fit writes every sample.
    r.data->allocate(!sampled || sw == 0 || sh == 0 || width == 0 || height == 0);
    return r;
}

Pattern Pattern::scaled(int width, int height, bool twoLevel, bool floored) const
{
    if (!data)
        return *this;
    const int sw = data->w, sh = data->h;
    Pattern r = fitResult(data, sw, sh, width, height, data->hasSamples());
    if (sw == 0 || sh == 0 || r.data->w == 0 || r.data->h == 0 || !data->hasSamples())
        return r;
    MapRows rows(data->heights.get(), sw);
    fitRows(rows, sw, sh, r.data->heights.get(), r.data->w, r.data->h, twoLevel, floored);
    return r;
}

void patterntransform::fitRows(FitSource& source, int sw, int sh, uint16_t* t, int width, int height,
                               bool twoLevel, bool floored)
{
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
    // Blending down whole source rows pays when most source columns are
    // read.
    const bool across = sw <= 2 * inner + 64;
    const std::vector<uint8_t> straight = across ? straightBlocks(cols, inner) : std::vector<uint8_t>();
    // The source row and fraction of each output row, summed in float one
    // step at a time as they always were, so that bands of rows can start
    // anywhere.
    std::vector<float> sys(static_cast<size_t>(height));
    {
        float sy = 0;
        for (int j = 0; j < height; ++j, sy += stepY)
            sys[size_t(j)] = sy;
    }
    // Bands of rows on the crew (a thread is worth starting for a quarter
    // of a million cells or more), each thread with a row of blends of its
    // own.
    constexpr int bandRows = 64;
    const int bands = (height + bandRows - 1) / bandRows;
    const int workers = int(std::clamp<size_t>(size_t(width) * size_t(height) >> 18, 1,
                                               size_t(std::clamp(bands, 1, QelParallel::threads()))));
    std::vector<std::vector<float>> downs(static_cast<size_t>(workers));
    // Floored, each thread makes the rows of a band and the one on either
    // side into three rows of its own, and writes them floored.
    std::vector<std::vector<uint16_t>> rings(static_cast<size_t>(floored ? workers : 0));
    // Row j of the result into out, made once for each choice of twoLevel
    // so that the choice is not made per sample.
    auto makeRow = [&](auto two, int worker, int j, uint16_t* out) {
        auto finish = [](int value) {
            if (decltype(two)::value && value)
                value = value < 8192 ? 1 : Pattern::MaxHeight;
            return uint16_t(value);
        };
        std::vector<float>& down = downs[size_t(worker)];
        if (across && down.empty())
            down.resize(size_t(sw));
        {
            const float sy = sys[size_t(j)];
            const int row = std::min(int(sy), sh - 1);
            const float fy = sy - row;
            const uint16_t* a0 = source.row(worker, row);
            if (row < sh - 1 && across) {
                // Down each source column first, the same float for every
                // output column that reads it, then across.
                const uint16_t* b0 = source.row(worker, row + 1);
                float* vs = down.data();
                scaleDownRow(a0, b0, fy, vs, sw);
                scaleAcrossRow(vs, cols.data(), straight.data(), fxs.data(), decltype(two)::value, out, inner);
                for (int i = inner; i < width; ++i) { // the last source column
                    const int c = cols[size_t(i)];
                    const float a = a0[c], b = b0[c];
                    out[i] = finish(a == 0 ? int(b) : b == 0 ? int(a) : int((b - a) * fy + a + 0.5f));
                }
            } else if (row < sh - 1) {
                const uint16_t* b0 = source.row(worker, row + 1);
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
    };
    auto rows = [&](auto two, int worker, int band) {
        const int j0 = band * bandRows, j1 = std::min(height, j0 + bandRows);
        if (!floored) {
            for (int j = j0; j < j1; ++j)
                makeRow(two, worker, j, t + size_t(j) * width);
            return;
        }
        std::vector<uint16_t>& ring = rings[size_t(worker)];
        ring.resize(size_t(3) * width);
        uint16_t *above = ring.data(), *cur = above + width, *below = cur + width;
        if (j0 > 0)
            makeRow(two, worker, j0 - 1, above);
        makeRow(two, worker, j0, cur);
        for (int j = j0; j < j1; ++j) {
            uint16_t* out = t + size_t(j) * width;
            if (j + 1 < height)
                makeRow(two, worker, j + 1, below);
            if (j == 0 || j == height - 1)
                floorWholeRow(cur, out, width);
            else
                floorBorderRow(above, cur, below, out, width);
            std::swap(above, cur);
            std::swap(cur, below);
        }
    };
    QelParallel::forEach(
        bands,
        [&](int worker, int band) {
            if (twoLevel)
                rows(std::true_type(), worker, band);
            else
                rows(std::false_type(), worker, band);
        },
        workers);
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

namespace {

// The elevations' extremes over one row of a tilt, folded into the given
// ones. Four lanes of extremes, so that each step does not wait for the
// one before (the extremes do not depend on the order).
void tiltRowExtremes(const uint16_t* row, const double* across, double down, double k, int w, double& maxE,
                     double& minE, double& minD, double& maxD)
{
    constexpr int L = 4;
    double rowMaxE[L], rowMinE[L];
    int rowMin[L], rowMax[L];
    for (int u = 0; u < L; ++u) {
        rowMaxE[u] = maxE;
        rowMinE[u] = minE;
        rowMin[u] = Pattern::MaxHeight;
        rowMax[u] = 0;
    }
    auto step = [&](int u, int x) {
        const int v = row[x];
        const double e = k * (across[x] + down) + v;
        // Empty cells count as neither.
        rowMaxE[u] = std::max(rowMaxE[u], v ? e : rowMaxE[u]);
        rowMinE[u] = std::min(rowMinE[u], v ? e : rowMinE[u]);
        rowMin[u] = std::min(rowMin[u], v ? v : rowMin[u]);
        rowMax[u] = std::max(rowMax[u], v);
    };
    int x = 0;
    for (; x + L <= w; x += L)
        for (int u = 0; u < L; ++u)
            step(u, x + u);
    for (; x < w; ++x)
        step(0, x);
    for (int u = 0; u < L; ++u) {
        maxE = std::max(maxE, rowMaxE[u]);
        minE = std::min(minE, rowMinE[u]);
        minD = std::min<double>(minD, rowMin[u]);
        maxD = std::max<double>(maxD, rowMax[u]);
    }
}

// One row of a tilt's cells: empty cells stay empty, cells below the
// lowest depth are cut off when clipping, the rest spread over the levels.
// Both sides of each choice are computed (the level is bounded before it
// becomes an integer), so that the row runs on vector lanes.
QEL_VECTOR_CLONES void tiltRow(const uint16_t* __restrict from, const double* __restrict across, double down,
                               double k, bool clip, double minD, double low, double range, uint16_t* __restrict row,
                               int w)
{
    for (int x = 0; x < w; ++x) {
        const int v = from[x];
        const double e = k * (across[x] + down) + v;
        const double level = std::max(0.0, std::min((e - low) / range * 16383 + 1.5, double(Pattern::MaxHeight)));
        const bool cut = v == 0 || (clip && e < minD);
        row[x] = cut ? uint16_t(0) : uint16_t(int(level));
    }
}

// The same where every cell of the result stands at one height (a flat
// result stands at full height).
void tiltRowFlat(const uint16_t* from, const double* across, double down, double k, bool clip, double minD,
                 uint16_t* row, int w)
{
    for (int x = 0; x < w; ++x) {
        const int v = from[x];
        const double e = k * (across[x] + down) + v;
        row[x] = v == 0 || (clip && e < minD) ? uint16_t(0) : uint16_t(Pattern::MaxHeight);
    }
}

} // namespace

Pattern Pattern::tilt(double angleX, double angleY, bool clip, double* scale)
{
    if (!data || !data->hasSamples())
        return *this;
    Pattern r(*this);
    if (data->isText() || data->isVectorMode()) {
        r.detach(); // keeps the text's fields
    } else {
        // Every sample of the result is written below.
        Data* made = new Data(data->w, data->h, data, false);
        made->allocate(false);
        made->copyFields(*data);
        r.adopt(made);
    }
    Data* d = r.data;
    const int w = d->w, h = d->h;
    const double tx = std::tan(M_PI * angleX / 180), ty = std::tan(M_PI * angleY / 180);
    const double k = (data->rise > 0 && data->resolution > 0)
                         ? data->depth / double(data->rise) / data->resolution
                         : 0.0;
    const uint16_t* s = data->heights.get();
    uint16_t* t = d->heights.get();
    // offset(x, y) is a column term plus a row term; both are computed as
    // offset computes them, so every elevation is the same double.
    const int x0 = clip ? (-tx > 0 ? w : 0) : w / 2;
    const int y0 = clip ? (ty > 0 ? h : 0) : h / 2;
    std::vector<double> across(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        across[size_t(x)] = (x - x0) * -tx;
    // Bands of rows on the crew, as for scaling: first the extremes of
    // each band (max and min do not depend on the order they are taken
    // in), then the cells.
    constexpr int bandRows = 64;
    const int bands = (h + bandRows - 1) / bandRows;
    const int workers = int(std::clamp<size_t>(size_t(w) * size_t(h) >> 18, 1,
                                               size_t(std::clamp(bands, 1, QelParallel::threads()))));
    struct Extremes
    {
        double minD = MaxHeight, maxD = 0, maxE = 0, minE = MaxHeight;
    };
    std::vector<Extremes> found(static_cast<size_t>(bands));
    QelParallel::forEach(
        bands,
        [&](int, int band) {
            Extremes& f = found[size_t(band)];
            for (int y = band * bandRows; y < std::min(h, band * bandRows + bandRows); ++y)
                tiltRowExtremes(s + size_t(y) * w, across.data(), (y - y0) * ty, k, w, f.maxE, f.minE,
                                f.minD, f.maxD);
        },
        workers);
    double minD = MaxHeight, maxD = 0, maxE = 0, minE = MaxHeight;
    for (const Extremes& f : found) {
        maxE = std::max(maxE, f.maxE);
        minE = std::min(minE, f.minE);
        minD = std::min(minD, f.minD);
        maxD = std::max(maxD, f.maxD);
    }
    const double low = clip ? minD : minE;
    const double range = maxE - low;
    QelParallel::forEach(
        bands,
        [&](int, int band) {
            for (int y = band * bandRows; y < std::min(h, band * bandRows + bandRows); ++y) {
                uint16_t* row = t + size_t(y) * w;
                const uint16_t* from = s + size_t(y) * w;
                if (range <= 0)
                    tiltRowFlat(from, across.data(), (y - y0) * ty, k, clip, minD, row, w);
                else
                    tiltRow(from, across.data(), (y - y0) * ty, k, clip, minD, low, range, row, w);
            }
        },
        workers);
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

// In place, row by row: only the rows before and at the one being written
// are kept as they were.
void floorBorder(Pattern::Data* d)
{
    const int w = d->w, h = d->h;
    if (w <= 0 || h <= 0)
        return;
    uint16_t* s = d->heights.get();
    std::vector<uint16_t> kept(size_t(2) * w);
    uint16_t *above = kept.data(), *cur = kept.data() + w;
    std::copy(s, s + w, above);
    floorWholeRow(s, s, w);
    for (int y = 1; y < h - 1; ++y) {
        uint16_t* row = s + size_t(y) * w;
        std::copy(row, row + w, cur);
        floorBorderRow(above, cur, row + w, row, w);
        std::swap(above, cur);
    }
    if (h > 1)
        floorWholeRow(s + size_t(h - 1) * w, s + size_t(h - 1) * w, w);
}

} // namespace

void patterntransform::floorRows(FitSource& source, int w, int h, uint16_t* out)
{
    if (w <= 0 || h <= 0)
        return;
    constexpr int band = 64;
    const int bands = (h + band - 1) / band;
    const int workers = int(std::clamp<size_t>(size_t(w) * size_t(h) >> 19, 1,
                                               size_t(std::min(QelParallel::threads(), bands))));
    QelParallel::forEach(
        bands,
        [&](int worker, int index) {
            for (int y = index * band; y < std::min(h, (index + 1) * band); ++y) {
                uint16_t* to = out + size_t(y) * w;
                if (y == 0 || y == h - 1) {
                    floorWholeRow(source.row(worker, y), to, w);
                    continue;
                }
                const uint16_t* above = source.row(worker, y - 1);
                const uint16_t* cur = source.row(worker, y);
                floorBorderRow(above, cur, source.row(worker, y + 1), to, w);
            }
        },
        workers);
}

Pattern Pattern::floorEdges()
{
    if (!data || !data->hasSamples())
        return *this;
    if (data->isText() || data->isVectorMode()) {
        Pattern r(*this, true);
        floorBorder(r.data);
        return r;
    }
    // A map's copy is written floored straight from its samples (copying
    // them first, then flooring the copy, passed over it twice).
    Pattern r(*this);
    auto* d = new Data(data->w, data->h, data, false);
    d->allocate(false);
    d->copyFields(*data);
    r.adopt(d);
    MapRows rows(data->heights.get(), data->w);
    floorRows(rows, data->w, data->h, r.data->heights.get());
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
