/*
 * Builds a map of floats by summing octaves of lattice noise, each on a lattice twice as fine (up
 * to a cap) and weighted by a further factor of the persistence. generate() fills lattice rows,
 * smooths them if asked, interpolates each output row between two of them, then normalises,
 * thresholds, scales and blurs the sum. getMaterial() stands in front of it, keeping one large map
 * under a lock and handing out copies. save() and load() carry the parameters alone, so a loaded
 * material starts without a map.
 */
#include "relief/surface/Material.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/runtime/AppHooks.h"

#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;
// Lattice rows longer than this add nothing a map can show and would only
// exhaust memory; later octaves stop growing there.
constexpr double MaxLattice = double(1 << 22);
// More octaves than this are below the resolution of a float.
constexpr int MaxOctaves = 64;

// Rounds up: 10 cells at a frequency of 0.25 give 2.5, so a lattice of 3. The test is written as
// "not >= 1" so that a NaN product, like a zero or negative one, yields 1.
int latticeSize(double cells, double frequency)
{
    const double v = std::ceil(cells * frequency);
    if (!(v >= 1))
        return 1;
    // Capped while still a double, because converting a value beyond the range of int is
    // undefined.
    return int(std::min(v, MaxLattice));
}

} // namespace

Material::Material(double hf, double vf, int oct, bool sm, double pers, double thr, int sc, int bl, bool cf)
    : hFrequency(hf), vFrequency(vf), octaves(oct), smoothing(sm), persistence(pers), threshold(thr),
      scale(sc), blur(bl), cosineFilter(cf)
{
}

// Takes the parameters only: a QMutex cannot be copied, and the new object starts dirty with no
// map of its own.
Material::Material(const Material& o)
    : Material(o.hFrequency, o.vFrequency, o.octaves, o.smoothing, o.persistence, o.threshold, o.scale,
        o.blur, o.cosineFilter)
{
}

Material::~Material() = default;

// The kept map and the dirty flag are left out. A NaN parameter makes a material unequal even to
// itself.
bool Material::operator==(const Material& o) const
{
    return hFrequency == o.hFrequency && vFrequency == o.vFrequency && octaves == o.octaves
        && smoothing == o.smoothing && persistence == o.persistence && threshold == o.threshold
        && scale == o.scale && blur == o.blur && cosineFilter == o.cosineFilter;
}

bool Material::save(Fio* f) const
{
    bool written = false;
    if (!f->writeMagic(Magic::Material, MagicVersion::Material)
        || !f->writeTag(Magic::Material, this, written))
        return false;
    // The stream already holds this object under its tag, so the parameters are not repeated.
    if (written)
        return true;
    // load() reads the fields back in exactly this order.
    return f->writeFloat(hFrequency) && f->writeFloat(vFrequency) && f->writeInt(octaves)
        && f->writeInt(smoothing ? 1 : 0) && f->writeFloat(persistence) && f->writeFloat(threshold)
        && f->writeInt(scale) && f->writeInt(blur) && f->writeInt(cosineFilter ? 1 : 0);
}

Material* Material::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::Material, MagicVersion::Material))
        return nullptr;
    void* known = nullptr;
    if (!f->readTag(Magic::Material, known))
        return nullptr;
    // Every reader owns its material; the stream keeps the one registered
    // under the tag and hands out copies of it.
    if (known)
        return new Material(*static_cast<Material*>(known));
    double hf, vf, pers, thr;
    int oct, sm, sc, bl, cf;
    if (!f->readFloat(hf) || !f->readFloat(vf) || !f->readInt(oct) || !f->readInt(sm) || !f->readFloat(pers)
        || !f->readFloat(thr) || !f->readInt(sc) || !f->readInt(bl) || !f->readInt(cf))
        return nullptr;
    // Later records with the same tag are copied from this instance, so it must outlive the call;
    // own() shares it with the stream. If setTag() fails it is freed on return.
    auto kept = std::make_shared<Material>(hf, vf, oct, sm != 0, pers, thr, sc, bl, cf != 0);
    int id;
    if (!f->setTag(Magic::Material, kept.get(), id))
        return nullptr;
    f->own(kept);
    return new Material(*kept);
}

// Hashes x + 57y in unsigned arithmetic, which may wrap, and maps the low 31 bits from 0..2 to
// 1..-1. At (0, 0) the hash is 1376312589, giving 1 - 1.2818 = -0.2818.
float Material::noise(int x, int y)
{
    uint32_t n = uint32_t(x) + 57u * uint32_t(y);
    n = (n << 13) ^ n;
    const uint32_t t = n * (n * n * 15731u + 789221u) + 1376312589u;
    return float(1.0 - double(t & 0x7fffffffu) / 1073741824.0);
}

// Weights a cell by 1/4, its edge neighbours by 1/8 and its corners by 1/16. Missing neighbours
// count as 0 without reweighting, so a row of ones with no row above starts at 0.5625. The output
// must not overlap the inputs, which are still read after a cell is written.
void Material::smooth(float* out, const float* prev, const float* cur, const float* next, int n)
{
    for (int i = 0; i < n; ++i) {
        double v = cur[i] * 0.25;
        double edge = 0, corner = 0;
        if (prev)
            edge += prev[i];
        if (next)
            edge += next[i];
        if (i > 0)
            edge += cur[i - 1];
        if (i + 1 < n)
            edge += cur[i + 1];
        if (prev) {
            if (i > 0)
                corner += prev[i - 1];
            if (i + 1 < n)
                corner += prev[i + 1];
        }
        if (next) {
            if (i > 0)
                corner += next[i - 1];
            if (i + 1 < n)
                corner += next[i + 1];
        }
        out[i] = float(v + edge * 0.125 + corner * 0.0625);
    }
}

// Blends four lattice points with cosine-eased weights; x must lie in 0..n-1. At x = n-1 the right
// neighbour falls back to column 0, which keeps the read in bounds and has weight 0. Only the
// fraction of y is used, as the caller has already picked the rows.
float Material::interpolate(const float* row0, const float* row1, int n, double x, double y)
{
    const int d = int(x);
    const int d1 = x < n - 1 ? d + 1 : 0;
    const double fx = (1 - std::cos((x - d) * Pi)) / 2;
    const double fy = (1 - std::cos((y - std::trunc(y)) * Pi)) / 2;
    const double A = row0[d], B = row0[d1], C = row1[d], D = row1[d1];
    return float(A + (B - A) * fx + (C - A) * fy + fx * fy * (D + A - B - C));
}

float* Material::generate(int w, int h, ProgressReporter* progress)
{
    // One zeroed element instead of null, so the caller can delete[] the result here too.
    if (w <= 0 || h <= 0)
        return new float[1]();
    const size_t n = size_t(w) * size_t(h);
    int step = 1;
    // Reports about a hundred times over the total; a smaller total is reported cell by cell.
    if (progress && std::abs(progress->getTotal()) >= 100)
        step = progress->getTotal() / 100;
    if (step == 0)
        step = 1;
    // Must start at zero, since each octave adds to it.
    float* out = new float[n]();
    int lw = latticeSize(w, hFrequency);
    int lh = latticeSize(h, vFrequency);
    double amplitude = 1;
    long long count = 0;
    const int passes = std::clamp(octaves, 0, MaxOctaves);
    for (int o = 0; o < passes; ++o) {
        std::vector<float> raw[4], sm[2];
        for (auto& r : raw)
            r.assign(size_t(lw), 0.0f);
        for (auto& r : sm)
            r.assign(size_t(lw), 0.0f);
        auto makeRow = [&](std::vector<float>& row, int y) {
            for (int x = 0; x < lw; ++x)
                row[size_t(x)] = noise(x, y);
        };
        makeRow(raw[0], 0);
        makeRow(raw[1], 1);
        if (smoothing)
            smooth(sm[0].data(), nullptr, raw[0].data(), raw[1].data(), lw);
        // Rows taken so far: after t takes the pair is the lattice rows in
        // ring positions t - 1 and t (the first take makes it rows 0 and 1).
        long long taken = 0;
        long long last = -1;
        int smFirst = 0; // smoothed buffer holding the pair's first row
        const float* a = raw[0].data();
        const float* b = raw[1].data();
        // Dividing by w rather than w - 1 keeps the positions below lw - 1: with w = 300 and lw =
        // 15 the last one is 299 * 14 / 300 = 13.95, so column 14 is still there to its right.
        const double xs = double(lw - 1) / w;
        const double ys = double(lh - 1) / h;
        for (int m = 0; m < h; ++m) {
            const double y = ys * m;
            const long long k = (long long)std::floor(y);
            if (k > last) {
                last = k;
                const long long t = taken++;
                // Loads one row ahead, as smoothing the pair's second row needs the row below it.
                // At t = 2 the pair is raw[2] and raw[3], and the new row overwrites raw[0], no
                // longer needed.
                makeRow(raw[(t + 2) % 4], int((k + 2) % lh));
                if (smoothing) {
                    // The former second row becomes the first, already smoothed; only the new
                    // second row is worked out.
                    if (t > 0)
                        smFirst ^= 1;
                    float* second = sm[smFirst ^ 1].data();
                    // False for a lattice of one row, where y stays 0 and the second row has no
                    // weight.
                    if (k < lh - 1)
                        smooth(
                            second, raw[t % 4].data(), raw[(t + 1) % 4].data(), raw[(t + 2) % 4].data(), lw);
                    a = sm[smFirst].data();
                    b = second;
                } else {
                    a = raw[t % 4].data();
                    b = raw[(t + 1) % 4].data();
                }
            }
            float* row = out + size_t(m) * w;
            for (int i = 0; i < w; ++i) {
                row[i] += float(interpolate(a, b, lw, xs * i, y) * amplitude);
                if (progress && ++count % step == 0)
                    progress->setCount(int(std::min<long long>(count, INT32_MAX)));
            }
        }
        lw = int(std::min(double(lw) * 2, MaxLattice));
        lh = int(std::min(double(lh) * 2, MaxLattice));
        amplitude *= persistence;
    }

    float lo = out[0], hi = out[0];
    for (size_t k = 1; k < n; ++k) {
        lo = std::min(lo, out[k]);
        hi = std::max(hi, out[k]);
    }
    for (size_t k = 0; k < n; ++k) {
        // A map of one value everywhere normalises to 0.
        const double u = hi > lo ? (double(out[k]) - lo) / (double(hi) - lo) : 0.0;
        // With threshold 0.5 and scale 3, u = 0.6 gives 1.8, which the cosine filter turns into
        // 0.095; scales above 1 thus fold into bands. Without the filter values run up to the
        // scale.
        double c = u < threshold ? 0.0 : scale * u;
        if (cosineFilter)
            c = (1 - std::cos(Pi * c)) / 2;
        out[k] = float(c);
    }

    // Works in place, so the cells above and to the left are already blurred when read; a separate
    // buffer would give different maps. Beyond the border the centre value stands in, keeping the
    // weights at 16.
    for (int pass = 0; pass < blur; ++pass) {
        for (int i = 0; i < h; ++i) {
            for (int j = 0; j < w; ++j) {
                float* p = out + size_t(i) * w + j;
                const double v = *p;
                auto at = [&](int di, int dj) -> double {
                    const int r = i + di, c = j + dj;
                    if (r < 0 || r >= h || c < 0 || c >= w)
                        return v;
                    return out[size_t(r) * w + c];
                };
                const double edges = at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1);
                const double corners = at(-1, -1) + at(-1, 1) + at(1, -1) + at(1, 1);
                *p = float((4 * v + 2 * edges + corners) / 16);
            }
        }
    }
    return out;
}

float* Material::getMaterial(int w, int h)
{
    if (w <= 0 || h <= 0 || (w < 257 && h < 257))
        return generate(w, h, nullptr);
    // Held while the map is made, so a second caller waits and then copies the finished one.
    QMutexLocker lock(&cacheMutex);
    // The parameters are not compared here, so code that changes one must also set dirty.
    if (dirty || !cache || w != cacheWidth || h != cacheHeight) {
        // Frees the old map first, so that two large ones are not held at once.
        cache.reset();
        std::unique_ptr<ProgressReporter> progress
            = AppHooks::progress("Material", true, true);
        progress->setCaption(QStringLiteral("Generating Material... please wait"));
        // Counted in 64 bits: 20000 x 20000 cells in 8 octaves make 3.2 billion, more than an int
        // holds.
        const long long total = (long long)w * h * std::max(octaves, 0);
        progress->setTotal(int(std::min<long long>(total, INT32_MAX)));
        progress->setCount(0);
        progress->show();
        cache.reset(generate(w, h, progress.get()));
        progress->hide();
        cacheWidth = w;
        cacheHeight = h;
        dirty = false;
    }
    const size_t n = size_t(w) * size_t(h);
    float* copy = new float[n];
    std::memcpy(copy, cache.get(), n * sizeof(float));
    return copy;
}
