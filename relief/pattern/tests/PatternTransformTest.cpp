#include "relief/pattern/Filter.h"
#include "relief/pattern/Pattern.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Map = std::vector<uint16_t>;

Map samples(const Pattern& p)
{
    return Map(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

Pattern make(int w, int h, const Map& m)
{
    return Pattern(QStringLiteral("src"), w, h, m.data());
}

class PatternTransform : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initCaches();
        renderCache->clear();
    }
};

} // namespace

TEST_F(PatternTransform, Flip)
{
    const Pattern p = make(3, 2, {1, 2, 3, 4, 5, 6});
    struct Case { bool h, v; Map out; };
    const Case cases[] = {
        {true, false, {3, 2, 1, 6, 5, 4}},
        {false, true, {4, 5, 6, 1, 2, 3}},
        {true, true, {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        const Pattern r = p.flip(c.h, c.v);
        EXPECT_EQ(samples(r), c.out);
        EXPECT_EQ(r.data->w, 3);
        EXPECT_TRUE(r.name.isEmpty());
    }
    EXPECT_EQ(p.flip(false, false).data, p.data);
    EXPECT_EQ(samples(p), (Map{1, 2, 3, 4, 5, 6})); // the source is untouched
}

TEST_F(PatternTransform, TrimInvertMirror)
{
    const Pattern framed = make(4, 3, {0, 0, 0, 0, 0, 7, 8, 0, 0, 0, 0, 0});
    const Pattern t = framed.trim();
    EXPECT_EQ(t.data->w, 2);
    EXPECT_EQ(t.data->h, 1);
    EXPECT_EQ(samples(t), (Map{7, 8}));
    EXPECT_FLOAT_EQ(t.data->rise, framed.data->rise);

    const Pattern full = make(2, 1, {3, 4});
    EXPECT_EQ(full.trim().data, full.data);
    const Pattern zero = make(3, 3, Map(9, 0));
    EXPECT_EQ(samples(zero.trim()), (Map{0}));

    const Pattern inv = full.invert();
    EXPECT_EQ(samples(inv), (Map{2, 1})); // depth 4: 5 - v
    EXPECT_EQ(samples(inv.invert()), (Map{3, 4}));
    Pattern none(QStringLiteral("none"));
    EXPECT_EQ(none.invert().data, nullptr);
    Pattern understated = make(2, 1, {3, 9});
    understated.setDepth(5);
    EXPECT_EQ(samples(understated.invert()), (Map{3, 1}));

    const Pattern m = make(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(samples(m.mirror(1)), (Map{2, 1, 4, 3}));
    EXPECT_EQ(samples(m.mirror(2)), (Map{3, 4, 1, 2}));
    EXPECT_EQ(samples(m.mirror(3)), (Map{4, 3, 2, 1}));
    EXPECT_EQ(m.mirror(1).data->resolution, 128);
}

TEST_F(PatternTransform, Rotate)
{
    Pattern p = make(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(samples(p.rotate(0, false)), (Map{1, 2, 3, 4, 5, 6}));
    struct Case { int degrees; int w, h; Map out; };
    const Case cases[] = {
        {90, 2, 3, {3, 6, 2, 5, 1, 4}},
        {180, 3, 2, {6, 5, 4, 3, 2, 1}},
        {-90, 2, 3, {4, 1, 5, 2, 6, 3}},
    };
    for (const Case& c : cases) {
        const Pattern t = p.rotate(c.degrees, false);
        EXPECT_EQ(QSize(t.data->w, t.data->h), QSize(c.w, c.h)) << c.degrees;
        EXPECT_EQ(samples(t), c.out) << c.degrees;
    }
    const Pattern r = p.rotate(90, false);
    EXPECT_EQ(r.name, QStringLiteral("src"));
    EXPECT_EQ(p.rotateDim(0), QSize(3, 2));

    Pattern none(QStringLiteral("none"));
    EXPECT_EQ(none.rotate(30, true).data, nullptr);
    EXPECT_EQ(none.rotateDim(30), QSize(0, 0));
}

TEST_F(PatternTransform, FilterRotateStrictAndMeasure)
{
    // Strict drops samples whose neighbours are not all non-zero.
    const Map src = {0, 0, 0, 0, 0, 9, 9, 0, 0, 9, 9, 0, 0, 0, 0, 0};
    Map loose(16), strict(16);
    Filter::rotate(0.5f, src.data(), 4, 4, loose.data(), 4, 4, false);
    const QRect b = Filter::rotate(0.5f, src.data(), 4, 4, strict.data(), 4, 4, true);
    int looseCount = 0, strictCount = 0;
    for (int i = 0; i < 16; ++i) {
        looseCount += loose[i] != 0;
        strictCount += strict[i] != 0;
        EXPECT_TRUE(strict[i] == 0 || strict[i] == 9);
    }
    EXPECT_LT(strictCount, looseCount);
    EXPECT_FALSE(b.isEmpty());
    EXPECT_EQ(Filter::rotate(45, Map(16, 0).data(), 4, 4, nullptr, 0, 0, false), QRect());
    const QRect measured = Filter::rotate(0, src.data(), 4, 4, nullptr, 0, 0, false);
    EXPECT_EQ(measured.size(), QSize(2, 2));
}

TEST_F(PatternTransform, ScaleKeepsEdgesSharp)
{
    Map m(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            m[y * 8 + x] = 5000;
    const Pattern p = make(8, 4, m);
    const Pattern up = p.scale2(13, 7, false);
    EXPECT_EQ(up.data->w, 13);
    EXPECT_EQ(up.data->h, 7);
    bool sawZero = false, sawRelief = false;
    for (uint16_t v : samples(up)) {
        EXPECT_TRUE(v == 0 || v == 5000) << v;
        sawZero |= v == 0;
        sawRelief |= v == 5000;
    }
    EXPECT_TRUE(sawZero && sawRelief);
    EXPECT_FLOAT_EQ(up.data->rise, float(0.25 * std::sqrt(13.0 * 7) / std::sqrt(8.0 * 4)));

    // Bilinear inside, linear along the last column and row, the corner
    // sample as it is.
    const Pattern square = make(2, 2, {100, 200, 300, 400});
    EXPECT_EQ(samples(square.scale2(3, 3, false)),
              (Map{100, 167, 200, 233, 300, 333, 300, 367, 400}));

    const Pattern ramp = make(3, 1, {100, 200, 9000});
    EXPECT_EQ(samples(ramp.scale2(3, 1, true)), (Map{1, 1, 16384}));
    const Pattern empty = p.scale2(0, 0, false);
    ASSERT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.data->sampleCount(), 0u);
    EXPECT_FLOAT_EQ(empty.data->rise, 0.0f);
}

TEST_F(PatternTransform, Tilt)
{
    Pattern p = make(2, 1, {100, 200});
    EXPECT_EQ(samples(p.tilt(0, 0, true, nullptr)), (Map{1, 16384}));

    // A flat map tilts into a ramp; its rise comes from the angles.
    Pattern flat = make(4, 1, {50, 50, 50, 50});
    flat.setRise(0.25f);
    const Pattern ramp = flat.tilt(45, 0, false, nullptr);
    const Map r = samples(ramp);
    EXPECT_EQ(r.front(), 16384);
    EXPECT_EQ(r.back(), 1);
    EXPECT_FLOAT_EQ(ramp.data->rise, float(4.0 / 128));
    // Flat and untilted: a flat result at full height, no division by zero.
    EXPECT_EQ(samples(flat.tilt(0, 0, false, nullptr)), (Map{16384, 16384, 16384, 16384}));

    // A ramp 100, 200, 300 (depth 300, rise 0.25, 128 per inch: k = 9.375)
    // tilted by 45 degrees about y. With clip, what falls below the lowest
    // source height drops out; without, the scale follows the new range.
    struct Case { double angle; bool clip; Map out; double scale; };
    const Case cases[] = {
        {45, true, {1, 8193, 16384}, 2.0},
        {-45, true, {0, 6984, 16384}, 2.0},
        {45, false, {1, 8193, 16384}, 2.0 * 181.25 / 200},
    };
    for (const Case& c : cases) {
        Pattern ramp3 = make(3, 1, {100, 200, 300});
        double scale = 2.0;
        const Pattern t = ramp3.tilt(c.angle, 0, c.clip, &scale);
        EXPECT_EQ(samples(t), c.out) << c.angle << c.clip;
        EXPECT_NEAR(scale, c.scale, 1e-9) << c.angle << c.clip;
        EXPECT_EQ(t.data->depth, 16384);
        EXPECT_FLOAT_EQ(t.data->rise, 0.25f);
        EXPECT_EQ(samples(ramp3), (Map{100, 200, 300}));
    }

    double scale = 2.0;
    Pattern two = make(2, 1, {100, 200});
    two.tilt(0, 0, false, &scale);
    EXPECT_DOUBLE_EQ(scale, 2.0); // E range equals D range
}

TEST_F(PatternTransform, Edges)
{
    Pattern p = make(3, 3, Map(9, 100));
    EXPECT_EQ(samples(p.floorEdges()), (Map{1, 1, 1, 1, 100, 1, 1, 1, 1}));
    EXPECT_EQ(samples(p.roundEdges()), (Map{1, 1, 1, 1, 100, 1, 1, 1, 1}));
    EXPECT_EQ(samples(p), Map(9, 100));
    // A hole and a notch: cells beside them (not diagonally) drop to 1, the
    // rest keep their heights; cells without data stay 0.
    // clang-format off
    Pattern q = make(5, 4, {50, 60, 70, 80, 90,
                            51, 61,  0, 81, 91,
                            52, 62, 72, 82, 92,
                             0, 63, 73, 83, 93});
    EXPECT_EQ(samples(q.floorEdges()), (Map{1, 1, 1, 1, 1,
                                            1, 1, 0, 1, 1,
                                            1, 62, 1, 82, 1,
                                            0, 1, 1, 1, 1}));
    Pattern r = make(6, 5, {9, 9, 9, 9, 9, 9,
                            9, 8, 7, 6, 5, 9,
                            9, 8, 7, 6, 5, 9,
                            9, 8, 7, 0, 5, 9,
                            9, 9, 9, 9, 9, 9});
    EXPECT_EQ(samples(r.floorEdges()), (Map{1, 1, 1, 1, 1, 1,
                                            1, 8, 7, 6, 5, 1,
                                            1, 8, 7, 1, 5, 1,
                                            1, 8, 1, 0, 1, 1,
                                            1, 1, 1, 1, 1, 1}));
    // clang-format on
    EXPECT_EQ(samples(make(1, 3, {4, 0, 5}).floorEdges()), (Map{1, 0, 1}));
    EXPECT_EQ(samples(make(3, 1, {4, 6, 5}).floorEdges()), (Map{1, 1, 1}));
}

TEST_F(PatternTransform, CachedUntilTheSourceChanges)
{
    Pattern p = make(3, 2, {1, 2, 3, 4, 5, 6});
    const Pattern a = p.flip(true, false);
    const Pattern b = p.flip(true, false);
    EXPECT_EQ(a.data, b.data); // served from the cache
    EXPECT_EQ(PatOpCache::find(QStringLiteral("flpH"), p).data, a.data);
    EXPECT_EQ(PatOpCache::genKey(QStringLiteral("flpH"), p),
              QStringLiteral("PatOp:flpH:%1").arg(p.data->uniqueId));

    p.setZ(0, 9);
    const Pattern c = p.flip(true, false);
    EXPECT_NE(c.data, a.data);
    EXPECT_EQ(samples(c), (Map{3, 2, 9, 6, 5, 4}));
    EXPECT_EQ(samples(a), (Map{3, 2, 1, 6, 5, 4}));

    const Pattern s1 = p.scaleToSize(6, 4), s2 = p.scaleToSize(6, 4);
    EXPECT_EQ(s1.data, s2.data);
    EXPECT_EQ(p.rotate(90, false).data, p.rotate(90, false).data);
    EXPECT_EQ(p.trim().data, p.data);

    // Without the cache every request computes.
    renderCache->setMaxSize(0);
    EXPECT_NE(p.invert().data, p.invert().data);
    renderCache->setMaxSize(kRenderCacheDefaultSize);
}

TEST(PatternBlend, Modes)
{
    struct Case { Blender::BlendType mode; int base, top; float opacity; int out; };
    const Case cases[] = {
        {Blender::Normal, 100, 200, 1.0f, 200},
        {Blender::Normal, 100, 200, 0.5f, 150},
        {Blender::Add, 100, 200, 0.5f, 200},
        {Blender::Subtract, 10, 100, 1.0f, 1},
        {Blender::Multiply, 128, 128, 1.0f, 64},
        {Blender::Darken, 100, 50, 1.0f, 50},
        {Blender::Lighten, 100, 50, 1.0f, 100},
        {Blender::Difference, 100, 155, 1.0f, 1},
        {Blender::AbsSubtract, 100, 40, 1.0f, 60},
        {Blender::ColorDodge, 100, 255, 1.0f, 255},
        {Blender::ColorBurn, 100, 0, 1.0f, 0},
        {Blender::BlendType(999), 100, 42, 0.5f, 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blender::blendPixel(uint8_t(c.base), uint8_t(c.top), c.mode, c.opacity), c.out)
            << c.mode;
}

TEST(PatternBlend, CombineAndNormals)
{
    const Pattern a = make(2, 1, {10, 20});
    const Pattern b = make(1, 1, {30});
    const Pattern c = a.combine(b, 3, 2, 0, 0, 1, 1, Blender::Normal, 1.0f);
    EXPECT_EQ(samples(c), (Map{10, 20, 0, 0, 30, 0}));
    EXPECT_EQ(c.data->depth, 30);
    EXPECT_EQ(samples(a.combine(b, 2, 1, 0, 0, 1, 0, Blender::Normal, 1.0f)), (Map{10, 30}));

    const Pattern flat = make(3, 3, Map(9, 500));
    const QelMath::Vector3d n = flat.getNormal(1, 1);
    EXPECT_DOUBLE_EQ(std::fabs(n.z), 1.0);
    EXPECT_DOUBLE_EQ(n.x, 0.0);
    EXPECT_EQ(flat.getNormal(0, 1), QelMath::Vector3d());
    EXPECT_EQ(make(3, 3, Map(9, 0)).getNormal(1, 1), QelMath::Vector3d());
}

// The measure of a rotation (what rotateDim sizes a turned relief's box by)
// against the filter's own cell-by-cell measure, on maps whose non-zero
// cells touch the edges or not, with holes, lines and lone cells, at every
// whole angle.
TEST(RotatedBounds, EqualsTheFiltersMeasure)
{
    struct Case
    {
        const char* name;
        int w, h;
        Map m;
    };
    std::mt19937 rng(7);
    auto blobs = [&](int w, int h) {
        Map m(size_t(w) * h, 0);
        for (int b = 0; b < 3; ++b) {
            const int cx = int(rng() % w), cy = int(rng() % h), r = 1 + int(rng() % 6);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                        m[size_t(y) * w + x] = uint16_t(1 + rng() % 16384);
        }
        return m;
    };
    auto ring = [](int w, int h) {
        Map m(size_t(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
                const double r = dx * dx + dy * dy;
                if (r > 0.5 && r < 1)
                    m[size_t(y) * w + x] = uint16_t(1 + (x * 37 + y * 11) % 9000);
            }
        return m;
    };
    auto lone = [](int w, int h, int x, int y, uint16_t v) {
        Map m(size_t(w) * h, 0);
        m[size_t(y) * w + x] = v;
        return m;
    };
    // Wide empty stretches (passed over a span of columns at a time) with
    // single cells in them, on and beside the edges of the zero blocks.
    auto ringAndStrays = [&] {
        Map m = ring(150, 90);
        for (const auto& [x, y] : {std::pair{0, 0}, {149, 0}, {0, 89}, {149, 89}})
            m[size_t(y) * 150 + x] = uint16_t(1 + x + y);
        return m;
    };
    // Lone cells on the first or last column or row of a 16-cell block
    // whose neighbours are empty: each is the end of the rows it falls in.
    auto strays = [] {
        Map m(size_t(150) * 90, 0);
        for (const auto& [x, y] : {std::pair{16, 16}, {47, 47}, {64, 31}, {100, 80}, {133, 48}})
            m[size_t(y) * 150 + x] = uint16_t(1 + x + y);
        return m;
    };
    const std::vector<Case> cases = {
        {"full", 23, 11, Map(23 * 11, 5000)},
        {"blobs", 37, 21, blobs(37, 21)},
        {"blobs tall", 9, 40, blobs(9, 40)},
        {"ring", 31, 19, ring(31, 19)},
        {"corner cell", 12, 8, lone(12, 8, 11, 7, 16384)},
        {"low cell", 12, 8, lone(12, 8, 0, 0, 1)},
        {"middle cell", 13, 9, lone(13, 9, 6, 4, 3)},
        {"row", 30, 1, Map(30, 200)},
        {"one", 1, 1, Map(1, 9)},
        {"empty", 10, 6, Map(60, 0)},
        {"ring and strays", 150, 90, ringAndStrays()},
        {"strays", 150, 90, strays()},
    };
    for (const Case& c : cases)
        for (int degrees = -45; degrees < 360; ++degrees) {
            const QRect want = Filter::rotate(float(degrees), c.m.data(), c.w, c.h, nullptr, 0, 0, false);
            ASSERT_EQ(Filter::rotatedBounds(float(degrees), c.m.data(), c.w, c.h), want)
                << c.name << " at " << degrees;
        }
    // Random sizes, blobs and lone cells at every seventh angle: rows are
    // searched only where they could move the bounds found so far, so the
    // order rows are measured in must not change the answer.
    for (int i = 0; i < 40; ++i) {
        const int w = 1 + int(rng() % 140), h = 1 + int(rng() % 90);
        Map m = blobs(w, h);
        for (int k = int(rng() % 4); k > 0; --k)
            m[rng() % m.size()] = uint16_t(1 + rng() % 16384);
        for (int degrees = -40; degrees < 360; degrees += 7) {
            const QRect want = Filter::rotate(float(degrees), m.data(), w, h, nullptr, 0, 0, false);
            ASSERT_EQ(Filter::rotatedBounds(float(degrees), m.data(), w, h), want)
                << i << ": " << w << "x" << h << " at " << degrees;
        }
    }
    // One large enough to be measured on several threads, against the
    // rotated map itself.
    const int w = 700, h = 450;
    const Map big = ring(w, h);
    const int g = int(std::sqrt(double(w) * w + double(h) * h)) + 1;
    Map out(size_t(g) * g);
    for (int degrees : {0, 17, 90, 133, 270}) {
        const QRect want = Filter::rotate(float(degrees), big.data(), w, h, out.data(), g, g, false);
        int left = g, right = -1, top = -1, bottom = -1;
        for (int y = 0; y < g; ++y)
            for (int x = 0; x < g; ++x)
                if (out[size_t(y) * g + x]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        EXPECT_EQ(want, QRect(QPoint(left, top), QPoint(right, bottom))) << degrees;
        EXPECT_EQ(Filter::rotatedBounds(float(degrees), big.data(), w, h), want) << degrees;
    }
}

// On a map as large as a relief from a picture, where the float sums of
// the turned positions drift furthest from the exact ones: a dome with lone
// cells just inside its corners and edges, at angles close to the axes
// (where every row may hold a bound) and between them.
TEST(RotatedBounds, LargeMapsEqualTheFiltersMeasure)
{
    const int w = 3100, h = 1700;
    Map m(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            if (dx * dx + dy * dy < 0.8)
                m[size_t(y) * w + x] = uint16_t(1 + (x + 3 * y) % 7000);
        }
    for (const auto& [x, y] : {std::pair{2, 1}, {w - 2, 3}, {1, h - 2}, {w - 1, h - 1}, {w / 2, 0}, {0, h / 2}})
        m[size_t(y) * w + x] = 7;
    for (const int degrees : {1, 45, 89, 133, 181, 269}) {
        const QRect want = Filter::rotate(float(degrees), m.data(), w, h, nullptr, 0, 0, false);
        EXPECT_EQ(Filter::rotatedBounds(float(degrees), m.data(), w, h), want) << degrees;
    }
}

namespace {

// A w x h map (300 x 170 at least) with a slanted band of cells and a lone
// cell far out.
Map slanted(int w, int h)
{
    Map m(size_t(w) * h, 0);
    for (int y = 20; y < 150; ++y)
        for (int x = 40 + y / 3; x < 260 - y / 4; ++x)
            m[size_t(y) * w + x] = uint16_t(1 + (x * 7 + y) % 5000);
    m[size_t(3) * w + 290] = 9;
    return m;
}

} // namespace

// A pattern's turned measure comes from what is kept of it (its summary, and
// each angle's measure) once it has been measured: the same at every angle,
// in any order, as measuring afresh; a changed map is measured afresh.
TEST_F(PatternTransform, KeptTurnedMeasuresEqualFreshOnes)
{
    const int w = 300, h = 170;
    Map m = slanted(w, h);
    Pattern p(QStringLiteral("p"), w, h, m.data());
    for (const int degrees : {0, 33, 90, 33, 200, 0, 359, 91, 200}) {
        const QRect b = Filter::rotatedBounds(float(degrees), m.data(), w, h);
        EXPECT_EQ(p.rotateDim(degrees), QSize(b.width(), b.height())) << degrees;
    }
    // A cell set where the kept summary knew only zeros.
    const QSize before = p.rotateDim(33);
    p.setZ(160 * w + 2, 500);
    m[size_t(160) * w + 2] = 500;
    const QRect b = Filter::rotatedBounds(33.0f, m.data(), w, h);
    EXPECT_EQ(p.rotateDim(33), QSize(b.width(), b.height()));
    EXPECT_NE(p.rotateDim(33), before);
}

// A map measured first (its summary kept: its non-zero rectangle, and the
// empty blocks the measure found) turns cell for cell as a copy of it that
// nothing is known of.
TEST_F(PatternTransform, ARotationAfterAMeasureEqualsOneOfAFreshCopy)
{
    const int w = 300, h = 170;
    const Map m = slanted(w, h);
    Pattern p(QStringLiteral("p"), w, h, m.data());
    p.rotateDim(33);
    for (const int degrees : {33, 90, 200, 7}) {
        const Pattern copy(QStringLiteral("q"), w, h, m.data());
        Cache* kept = renderCache;
        renderCache = nullptr;
        Pattern fresh = copy;
        const Pattern want = fresh.rotate(degrees, false);
        renderCache = kept;
        const Pattern got = p.rotate(degrees, false);
        ASSERT_EQ(got.data->w, want.data->w) << degrees;
        ASSERT_EQ(got.data->h, want.data->h) << degrees;
        EXPECT_EQ(samples(got), samples(want)) << degrees;
    }
}
