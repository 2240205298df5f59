/*
 * Measures how far each cell of an area lies from its rim and turns those distances into relief
 * heights. The area comes from a region, an image or a pattern; processMap() spreads distances
 * inwards through a queue filled by prepMap(), while processMapSmooth() relaxes a grid between
 * fixed rim values. Both set mapWidth, mapHeight and maxDistance, which the gen...Pattern()
 * methods need: each builds a generator for one profile and genPattern() applies it cell by cell.
 * In a map -1 marks cells without a distance, and they become height 0.
 */
#include "relief/surface/Puffer.h"

#include "foundation/runtime/AppHooks.h"
#include "relief/surface/SurfaceRegion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double HalfPi = Pi / 2;
// The relaxation converges long before this; the cap only bounds the loop.
constexpr int MaxSweeps = 1000000;

// The negated test sends NaN to 0 as well, and the cap comes before the cast, which would be
// undefined for larger values.
uint16_t clampHeight(double v)
{
    if (!(v > 0))
        return 0;
    return uint16_t(std::min(v, double(Pattern::MaxHeight)));
}

} // namespace

// ---- generators ----

FlatGenerator::FlatGenerator(float maxDistance, float h, double a) : PufferGenerator(maxDistance, h), angle(a)
{
    // A slope cannot climb higher than it has room for: at 45 degrees and a largest distance of
    // 20, a height of 64 is lowered to 20.
    if (angle < HalfPi)
        height = std::min(height, float(maxDistance * std::tan(angle)));
}

uint16_t FlatGenerator::generate(double d)
{
    // Upright walls: rim cells, at distance 1, stay at the lowest height, and the next possible
    // distance, 1.41, is already on top.
    if (angle >= HalfPi)
        return d > 1.1 ? 16383 : 1;
    // The climb in cells at this distance. For height 10 at 45 degrees, d = 4 gives 4 * 16383 /
    // 10, cut to 6553, and d = 12 lies on the plateau.
    const float c = float(d * std::tan(angle));
    if (c > height)
        return 16383;
    if (!(height > 0))
        return 1; // no slope (angle 0): a flat relief at its lowest
    return clampHeight(std::trunc(c * 16383.0f / height));
}

// Rises evenly to 16383 at the deepest cell: d = 5 of 20 gives 4095. The height does not enter
// here; it reaches the relief through its rise. With no distance the result is 1, as 0 would mean
// outside the area.
uint16_t WedgeGenerator::generate(double d)
{
    if (!(maxDistance > 0))
        return 1;
    return clampHeight(std::trunc(16383 * d / maxDistance));
}

// Prepares an arc of an ellipse centred at d = maxDistance and level k, with vertical half-axis b
// and squared horizontal half-axis A. It passes through 0 at d = 0 and through the height at the
// centre. For distance 20, 45 degrees and height 5: b = 12.5, k = -7.5, A = 625, C = 0.25.
CurveGenerator::CurveGenerator(float maxDistance, float h, double ang)
    : PufferGenerator(maxDistance, h), angle(ang)
{
    const float a = maxDistance;
    const float t = float(std::tan(angle));
    // The tangent is of no use from a right angle on, so the arc becomes a plain quarter ellipse
    // that leaves the rim vertically.
    if (angle >= HalfPi) {
        k = 0;
        b = height;
    } else {
        // The divisor c - 2e below reaches zero at half of a * t, so the height is held 0.1 under
        // that.
        if (height + 0.1f > a * t * 0.5f)
            height = a * t * 0.5f - 0.1f;
        const float e = height;
        const float c = t * a;
        b = (c * e + e * e) / (c - 2 * e);
        k = e - b;
    }
    A = a * a / (1 - k * k / (b * b));
    C = b * b / A;
}

// With the constructor's example, d = 20 gives -7.5 + 12.5 = 5, scaled to 16383, and d = 10 gives
// 3.956, about 12963.
uint16_t CurveGenerator::generate(double d)
{
    const double a = maxDistance;
    const double v = (k + std::sqrt((A - (d - a) * (d - a)) * C)) * 16383 / height;
    return clampHeight(std::trunc(v));
}

BubbleGenerator::BubbleGenerator(float maxDistance, float h, double ang)
    : PufferGenerator(maxDistance, h), angle(ang)
{
    // The exponent runs from 1 at angle 0 through 2 at 45 degrees to 3 at a right angle.
    p = 2 * angle / HalfPi + 1;
    D = std::pow(double(maxDistance), p) / 16382;
}

// Falls as d grows, the reverse of the other profiles, because processMapSmooth() gives the rim
// the largest values. With exponent 2 and maxDistance 10000, a rim cell comes out at 16384 - 16378
// = 6.
uint16_t BubbleGenerator::generate(double d)
{
    if (!(D > 0))
        return 1;
    // Held at 0 or more, since a negative base with a fractional exponent gives NaN.
    const double q = std::pow(std::max(d - 1, 0.0), p) / D;
    if (!std::isfinite(q))
        return 1;
    // 16-bit arithmetic, as the heights are stored.
    return uint16_t(16384 - (long long)std::trunc(q));
}

// ---- puffer ----

void Puffer::init()
{
    // Must be null before prepMap() or the destructor deletes it.
    items = nullptr;
    padded = false;
}

Puffer::Puffer(float ppi, const SurfaceRegion& carving) : pixelsPerInch(ppi)
{
    init();
    const Pattern area = carving.areaRelief();
    if (area.data && area.data->hasSamples())
        pattern = trimPattern(area);
}

Puffer::Puffer(float ppi, const QImage& area) : pixelsPerInch(ppi)
{
    init();
    // inArea() asks for pixelIndex(), which only works on palette images, so other formats are
    // converted. Index 0 marks the area.
    image = area.format() == QImage::Format_Indexed8 || area.format() == QImage::Format_Mono
            || area.format() == QImage::Format_MonoLSB
        ? area
        : area.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
}

// Taken as it is, with no margin added. processMap() does not measure the outermost cells, so the
// area should not reach them.
Puffer::Puffer(float ppi, const Pattern& area) : pattern(area), pixelsPerInch(ppi)
{
    init();
}

Puffer::~Puffer()
{
    delete[] items;
}

// Returns the relief with a margin of one cell on each side: 3 x 2 becomes 5 x 4, and the first
// cell moves to index 6. The margin must hold 0, so that cells on the old edge find an empty
// neighbour and count as rim.
Pattern Puffer::trimPattern(const Pattern& p)
{
    if (!p.data || !p.data->hasSamples())
        return Pattern(p.name);
    const int w = p.data->w, h = p.data->h;
    Pattern r(p.name, w + 2, h + 2, nullptr);
    const uint16_t* src = p.data->heights.get();
    uint16_t* dst = r.data->heights.get();
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + size_t(y + 1) * (w + 2) + 1, src + size_t(y) * w, size_t(w) * 2);
    r.data->depth = p.data->depth;
    r.data->rise = p.data->rise;
    return r;
}

bool Puffer::inArea(int x, int y) const
{
    if (x < 0 || y < 0 || x >= mapWidth || y >= mapHeight)
        return false;
    if (!image.isNull()) {
        // Map coordinates include the margin, so the image starts at (1, 1).
        const int ix = x - 1, iy = y - 1;
        return ix >= 0 && iy >= 0 && ix < image.width() && iy < image.height()
            && image.pixelIndex(ix, iy) == 0;
    }
    return pattern.data->heights[size_t(y) * mapWidth + x] != 0;
}

// Sorts the area's cells into rim cells, which get a distance of one cell and enter the queue, and
// inner ones, marked pending until the wave reaches them. The queue points into items, so it must
// not be used after items is replaced.
void Puffer::prepMap(std::deque<PufferMapItem*>* queue)
{
    delete[] items;
    items = nullptr;
    if (!image.isNull()) {
        mapWidth = image.width() + 2;
        mapHeight = image.height() + 2;
        padded = true;
    } else if (hasArea()) {
        mapWidth = pattern.data->w;
        mapHeight = pattern.data->h;
    } else {
        mapWidth = mapHeight = 0;
        return;
    }
    items = new PufferMapItem[size_t(mapWidth) * size_t(mapHeight)]();
    const bool fromImage = !image.isNull();
    const uint16_t* cells = fromImage ? nullptr : pattern.data->heights.get();
    // Image cells of index above 0, inside the image only.
    auto imageOutside = [&](int x, int y) {
        const int ix = x - 1, iy = y - 1;
        return ix >= 0 && iy >= 0 && ix < image.width() && iy < image.height()
            && image.pixelIndex(ix, iy) > 0;
    };
    // The outermost cells are skipped, so a queued cell has all eight neighbours inside the array.
    for (int y = 1; y < mapHeight - 1; ++y) {
        for (int x = 1; x < mapWidth - 1; ++x) {
            PufferMapItem& it = items[size_t(y) * mapWidth + x];
            it.index = y * mapWidth + x;
            if (fromImage ? !inArea(x, y) : !cells[size_t(y) * mapWidth + x])
                continue;
            if (fromImage) {
                if (imageOutside(x - 1, y) || imageOutside(x + 1, y)) {
                    it.setDist(1, 0);
                    queue->push_back(&it);
                } else if (imageOutside(x, y - 1) || imageOutside(x, y + 1)) {
                    it.setDist(0, 1);
                    queue->push_back(&it);
                } else {
                    it.pending = 1;
                }
                continue;
            }
            const uint16_t* c = cells + size_t(y) * mapWidth + x;
            // A side neighbour is tested before those above and below, so a corner cell gets (1,
            // 0). Both vectors have length 1.
            if (!c[-1] || !c[1]) {
                it.setDist(1, 0);
                queue->push_back(&it);
            } else if (c[-mapWidth] && c[mapWidth]) {
                it.pending = 1;
            } else {
                it.setDist(0, 1);
                queue->push_back(&it);
            }
        }
    }
}

// Spreads vectors to the rim rather than plain lengths, so diagonal distances come out as true
// roots. The caller owns the returned array; it is null if there is no area or the user cancels.
float* Puffer::processMap(ProgressReporter* progress)
{
    ProgressReporter none;
    ProgressReporter* pr = progress ? progress : &none;
    std::deque<PufferMapItem*> queue;
    prepMap(&queue);
    if (!items)
        return nullptr;
    const int W = mapWidth;
    const long long total = (long long)mapWidth * mapHeight;
    long long step = std::llabs(total) >= 100 ? total / 100 : 1;
    if (step <= 0)
        step = 1;
    pr->setTotal(int(std::min<long long>(total, INT32_MAX)));
    pr->setCount(0);
    pr->show();

    const int offsets[8] = {-W, 1, W, -1, -W - 1, -W + 1, W + 1, W - 1};
    const PufferVect steps[8] = {{0, 1}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
    long long count = 0;
    while (!queue.empty()) {
        PufferMapItem* p = queue.front();
        queue.pop_front();
        PufferVect best;
        // Takes the shortest way through a neighbour. Two cells in from a straight left edge, the
        // left neighbour offers (1, 0) + (1, 0), length 2, and a diagonal one (2, 1), length 2.24.
        for (int n = 0; n < 8; ++n) {
            PufferMapItem& nb = items[p->index + offsets[n]];
            if (nb.hasDistance) {
                const PufferVect candidate = nb.vect() + steps[n];
                if (candidate < best)
                    best = candidate;
            } else if (nb.pending && n < 4) {
                // Clearing the mark lets a waiting cell enter this way only once. Only the four
                // direct neighbours are woken, so the wave advances evenly.
                nb.pending = 0;
                queue.push_back(&nb);
            }
        }
        // A cell that got shorter may shorten its neighbours, so the farther ones are queued
        // again. The loop ends because vectors are only ever replaced by shorter ones.
        if ((!p->hasDistance && best.isVector()) || best < p->vect()) {
            p->setDist(best.x, best.y);
            for (int n = 0; n < 8; ++n) {
                PufferMapItem& nb = items[p->index + offsets[n]];
                if (nb.hasDistance && nb.vect() > best)
                    queue.push_back(&nb);
            }
        }
        if (++count % step == 0) {
            // Cells can be queued more than once, so the count may pass the total and is capped.
            pr->setCount(int(std::min(count, total)));
            if (pr->wasCancelled()) {
                pr->hide();
                return nullptr;
            }
        }
    }

    const size_t n = size_t(mapWidth) * size_t(mapHeight);
    float* map = new float[n];
    PufferVect largest(0, 0);
    for (size_t i = 0; i < n; ++i) {
        if (items[i].hasDistance) {
            const PufferVect v = items[i].vect();
            // Squares order the same way as lengths and spare a root for each cell.
            if (v.sq() > largest.sq())
                largest = v;
            map[i] = v.mag();
        } else {
            map[i] = -1.0f;
        }
    }
    maxDistance = largest.mag();
    pr->hide();
    return map;
}

// Gives a smooth hollow instead of true distances: rim cells stay at 10000 and inner cells start
// at 1 and are drawn towards their neighbours. The caller owns the array; it is null without an
// area or on cancelling.
float* Puffer::processMapSmooth(ProgressReporter* progress)
{
    ProgressReporter none;
    ProgressReporter* pr = progress ? progress : &none;
    pr->setTotal(3500);
    pr->setCount(0);
    Pattern area = pattern;
    if (!image.isNull()) {
        Pattern cells(QString(), image.width(), image.height(), nullptr);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                cells.data->heights[size_t(y) * image.width() + x] = image.pixelIndex(x, y) == 0 ? 1 : 0;
        // The margin added here is dropped again by genPattern(), which is why padded is set.
        area = trimPattern(cells);
        padded = true;
    }
    if (!area.data || !area.data->hasSamples()) {
        qWarning("Pattern not set");
        return nullptr;
    }
    const int w = area.data->w, h = area.data->h;
    mapWidth = w;
    mapHeight = h;
    const uint16_t* s = area.data->heights.get();
    const size_t n = size_t(w) * size_t(h);
    float* map = new float[n];
    std::vector<uint8_t> inner(n, 0);
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && s[size_t(y) * w + x] != 0; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t k = size_t(y) * w + x;
            if (!s[k]) {
                map[k] = -1.0f;
                continue;
            }
            // An inner cell has all eight neighbours in the area. Cells on the map's edge never
            // qualify, so the sweeps can read four neighbours without bounds checks.
            bool all = true;
            for (int dy = -1; dy <= 1 && all; ++dy)
                for (int dx = -1; dx <= 1 && all; ++dx)
                    if ((dx || dy) && !in(x + dx, y + dy))
                        all = false;
            inner[k] = all;
            map[k] = all ? 1.0f : 10000.0f;
        }
    }
    pr->show();
    for (int sweep = 1; sweep <= MaxSweeps; ++sweep) {
        double largest = 0;
        for (int y = 1; y < h - 1; ++y) {
            for (int x = 1; x < w - 1; ++x) {
                const size_t k = size_t(y) * w + x;
                if (!inner[k])
                    continue;
                const float old = map[k];
                // Moves 1.5 times the way to the neighbours' mean, using values already updated in
                // this sweep. On the first sweep a cell with two rim neighbours and two at 1 goes
                // from 1 to 7500.25.
                const float v = -0.5f * old + 1.5f * (map[k - 1] + map[k + 1] + map[k - w] + map[k + w]) / 4;
                map[k] = v;
                if (v != 0)
                    largest = std::max(largest, std::fabs(double(v - old) / v));
            }
        }
        if (sweep % 35 == 0) {
            pr->setCount(pr->getCount() + 35);
            if (pr->wasCancelled()) {
                delete[] map;
                pr->hide();
                return nullptr;
            }
        }
        // The stopping point shapes the result: fully settled, every inner cell would reach 10000
        // and the hollow would vanish, so a tighter limit flattens the bubble.
        if (largest <= 0.002)
            break;
    }
    // Equal to the rim value, so that BubbleGenerator puts the rim near its lowest height.
    maxDistance = 10000;
    pr->hide();
    return map;
}

// ---- reliefs ----

Pattern Puffer::genPattern(PufferGenerator* generator, const float* map)
{
    if (!map || mapWidth <= 0 || mapHeight <= 0)
        return Pattern();
    const int border = padded ? 1 : 0;
    const int w = mapWidth - 2 * border, h = mapHeight - 2 * border;
    if (w <= 0 || h <= 0)
        return Pattern();
    Pattern r(QStringLiteral("Puff"), w, h, nullptr);
    uint16_t* out = r.data->heights.get();
    int depth = 1;
    for (int y = 0; y < h; ++y) {
        const float* row = map + size_t(y + border) * mapWidth + border;
        for (int x = 0; x < w; ++x) {
            // Cells marked -1 become 0, the flat ground around the relief.
            const uint16_t v = row[x] > 0 ? generator->generate(row[x]) : 0;
            out[size_t(y) * w + x] = v;
            depth = std::max<int>(depth, v);
        }
    }
    r.data->depth = depth;
    // Uses the generator's height, which its constructor may have lowered, and turns cells back
    // into inches: 20 at 128 per inch is 0.156.
    r.data->rise = pixelsPerInch > 0 ? generator->height / pixelsPerInch : 0.0f;
    return r;
}

Pattern Puffer::genFlatPattern(double angle, float height, const float* map)
{
    // The height arrives in inches, while the generators work in cells like the distances.
    FlatGenerator g(float(maxDistance), height * pixelsPerInch, angle);
    return genPattern(&g, map);
}

Pattern Puffer::genWedgePattern(float height, const float* map)
{
    WedgeGenerator g(float(maxDistance), height * pixelsPerInch);
    return genPattern(&g, map);
}

Pattern Puffer::genCurvePattern(double angle, float height, const float* map)
{
    CurveGenerator g(float(maxDistance), height * pixelsPerInch, angle);
    return genPattern(&g, map);
}

Pattern Puffer::genBubblePattern(double angle, float height, const float* map)
{
    BubbleGenerator g(float(maxDistance), height * pixelsPerInch, angle);
    return genPattern(&g, map);
}
