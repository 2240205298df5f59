/*
 * Checks the heights that a Surface produces for its numbered textures and its material noise, and
 * the step that turns a map of doubles into heights. Heights run from 1 to 16384, and 0 is kept
 * for cells the mask leaves out or that Surface::fix leaves empty. The texture tests go through
 * fillOf, which returns one window row by row, and the golden test reduces each window to a
 * checksum. The noise tests call Material directly where they need its raw floats, and go through
 * fillOf where the final heights matter.
 */
#include "foundation/io/Fio.h"
#include "foundation/io/Md5.h"
#include "relief/surface/Material.h"
#include "relief/surface/Surface.h"
#include "relief/surface/tests/SurfaceTestUtil.h"
#include "tests/common/StreamTestUtil.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace surfacetest;

namespace {

std::vector<unsigned short> fillOf(const Surface& s, int w, int h, float ppi = 32, int x = 0, int y = 0,
    const unsigned short* mask = nullptr)
{
    // 0xBEEF is 48879, far above the top height of 16384, so a cell that fill does not write shows
    // up in the value checks.
    std::vector<unsigned short> out(size_t(w) * h, 0xBEEF);
    s.fill(out.data(), w, h, ppi, x, y, mask);
    return out;
}

QString sum(const std::vector<unsigned short>& v)
{
    Md5 md5;
    for (unsigned short x : v) {
        // High byte first, so the checksum does not depend on the byte order of the machine.
        md5.addByte(uint8_t(x >> 8));
        md5.addByte(uint8_t(x));
    }
    return md5.finish();
}

} // namespace

// The checksums of every texture on a 256 x 256 window at 32 cells per inch
// with offsets (5, 9), frozen from a checked run: any change to a formula
// shows here.
TEST(TextureFill, GoldenChecksums)
{
    const char* golden[23] = {
#include "relief/surface/tests/TextureGolden.inc"
    };
    for (int n = 0; n <= 22; ++n) {
        SCOPED_TRACE(n);
        Surface s(n);
        s.interval = 0.5f;
        EXPECT_EQ(sum(fillOf(s, 256, 256, 32, 5, 9)), QString::fromLatin1(golden[n]));
    }
}

TEST(TextureFill, HandCheckedCells)
{
    // 2 cells per inch and an interval of 1: a quarter period per cell.
    Surface ridges(1);
    auto r = fillOf(ridges, 3, 3, 2);
    EXPECT_EQ(r[0], 1); // sin 0
    // The window is 3 cells wide, so indices 0, 3 and 6 are the first cells of three rows: this
    // sine runs down the window.
    EXPECT_EQ(r[3], 16384); // sin pi/2
    EXPECT_EQ(r[6], 1); // sin pi (rounding leaves 1)
    Surface wrap(3);
    auto w = fillOf(wrap, 2, 2, 2);
    EXPECT_EQ(w[0], 1) << "both sines 0: 1, not 0";
    EXPECT_EQ(w[3], 16382) << "both sines 1: 32766 wraps to 16382";
    Surface down(18);
    auto d = fillOf(down, 4, 5);
    EXPECT_EQ(d[0], 1);
    // Index 19 is the last cell of the 4 x 5 window, at the far corner from the 1 above.
    EXPECT_EQ(d[4 * 4 + 3], 16384);
    Surface dome(17);
    auto m = fillOf(dome, 101, 101);
    EXPECT_EQ(m[50 * 101 + 50], 16384) << "the dome's top";
    EXPECT_EQ(m[50 * 101], 1) << "the middle of a side";
    Surface across(21);
    auto a = fillOf(across, 5, 1);
    EXPECT_EQ(a[0], 16384);
    EXPECT_EQ(a[4], 1);
}

TEST(TextureFill, FlatCasesAndMask)
{
    // Number 0 and numbers outside 1 to 22, negative ones included, give the lowest height
    // everywhere.
    for (int n : {0, 23, 99, -1, -32768}) {
        SCOPED_TRACE(n);
        for (unsigned short v : fillOf(Surface(n), 7, 5))
            EXPECT_EQ(v, 1);
    }
    for (int w : {32, 20}) {
        for (unsigned short v : fillOf(Surface(16), w, 300))
            EXPECT_EQ(v, 1) << "a panel at most 32 wide is all rim";
    }
    std::vector<unsigned short> mask(16, 1);
    // Cell 5 is column 1 of row 1. A zero in the mask must give height 0 there, while its unmasked
    // neighbour, cell 6, must stay above 0.
    mask[5] = 0;
    for (int n : {1, 9, 16, 22}) {
        auto v = fillOf(Surface(n), 4, 4, 32, 0, 0, mask.data());
        EXPECT_EQ(v[5], 0);
        EXPECT_NE(v[6], 0);
    }
    Surface m(Surface::Material);
    m.setMaterial(new Material(0.5, 0.5, 1, false, 0.5, 0, 1, 0, false));
    auto mv = fillOf(m, 4, 4, 32, 0, 0, mask.data());
    EXPECT_EQ(mv[5], 0);
    EXPECT_NE(mv[6], 0);
}

TEST(TextureFill, OnePixelWindowsStayInRange)
{
    // Windows one cell wide or high have no span to divide by: they come out
    // flat and defined instead of not-a-number.
    for (int n = 0; n <= 22; ++n) {
        SCOPED_TRACE(n);
        for (auto [w, h] : {std::pair {1, 1}, {1, 40}, {40, 1}}) {
            auto v = fillOf(Surface(n), w, h);
            for (unsigned short x : v) {
                EXPECT_GE(x, 1);
                EXPECT_LE(x, 16384);
            }
            EXPECT_EQ(v, fillOf(Surface(n), w, h)) << "deterministic";
        }
    }
}

// ---- material ----

TEST(MaterialNoise, LatticeValueAndSteps)
{
    // n = 0: t = 1376312589; 1 - t / 2^30.
    EXPECT_NEAR(Material::noise(0, 0), 1 - 1376312589.0 / 1073741824.0, 1e-6);
    // Starts at -3 to cover negative lattice positions too. The range is half open: t = 0 gives
    // exactly 1, but -1 must not be reached.
    for (int x = -3; x < 50; x += 7)
        for (int y = 0; y < 40; y += 9) {
            const float v = Material::noise(x, y);
            EXPECT_GT(v, -1.0f);
            EXPECT_LE(v, 1.0f);
        }
    // Smoothing leaves out missing terms without renormalising.
    const float row[3] = {4, 8, 4};
    float out[3];
    // Without rows above and below, only the centre at 0.25 and the side neighbours at 0.125
    // count: out[0] is 1 + 1 = 2 and out[1] is 2 + 0.5 + 0.5 = 3.
    Material::smooth(out, nullptr, row, nullptr, 3);
    EXPECT_FLOAT_EQ(out[0], 4 * 0.25f + 8 * 0.125f);
    EXPECT_FLOAT_EQ(out[1], 8 * 0.25f + 8 * 0.125f);
    // Interpolation hits the lattice at whole positions and wraps at the end.
    const float r0[3] = {0, 1, 2}, r1[3] = {10, 11, 12};
    EXPECT_FLOAT_EQ(Material::interpolate(r0, r1, 3, 1.0, 0.0), 1);
    EXPECT_FLOAT_EQ(Material::interpolate(r0, r1, 3, 0.5, 0.5), (0 + 1 + 10 + 11) / 4.0f);
    // Position 2.5 lies halfway between r0[2] = 2 and, past the end, r0[0] = 0.
    EXPECT_FLOAT_EQ(Material::interpolate(r0, r1, 3, 2.5, 0.0), 1.0f) << "d1 wraps to 0";
}

TEST(MaterialNoise, GenerateNormalisesThresholdsAndIsRepeatable)
{
    Material m(0.1, 0.1, 3, true, 0.5, 0.0, 1, 0, false);
    std::unique_ptr<float[]> a(m.generate(60, 40, nullptr));
    std::unique_ptr<float[]> b(m.generate(60, 40, nullptr));
    // Each bound starts at the opposite end, so the noise itself has to pull it to 0 or 1.
    float lo = 1, hi = 0;
    for (int i = 0; i < 2400; ++i) {
        EXPECT_EQ(a[i], b[i]);
        lo = std::min(lo, a[i]);
        hi = std::max(hi, a[i]);
    }
    EXPECT_FLOAT_EQ(lo, 0);
    EXPECT_FLOAT_EQ(hi, 1);

    // With the threshold at 1 only the peak of the normalised noise is left, as 1, and the rest
    // drops to 0. A second cell is allowed for a tie at the peak.
    Material top(0.1, 0.1, 3, true, 0.5, 1.0, 1, 0, false);
    std::unique_ptr<float[]> t(top.generate(60, 40, nullptr));
    int ones = 0;
    for (int i = 0; i < 2400; ++i) {
        EXPECT_TRUE(t[i] == 0 || t[i] == 1);
        ones += t[i] == 1;
    }
    EXPECT_GE(ones, 1);
    EXPECT_LE(ones, 2);
}

TEST(MaterialNoise, ScaleAboveOneIsClampedNotWrapped)
{
    Surface s(Surface::Material);
    // Scale 3 stretches the normalised noise to 0 to 3. A value of 1.5 would come to 24576 and
    // must be held at 16384.
    s.setMaterial(new Material(0.1, 0.1, 2, false, 0.5, 0.0, 3, 0, false));
    int full = 0;
    for (unsigned short v : fillOf(s, 50, 50)) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 16384);
        full += v == 16384;
    }
    EXPECT_GT(full, 50 * 50 / 4) << "two thirds of the range lies above 1";
    // With the cosine filter a scale forms bands inside the range.
    s.material->cosineFilter = true;
    for (unsigned short v : fillOf(s, 50, 50))
        EXPECT_LE(v, 16384);
}

TEST(MaterialNoise, LargeWindowsAreCachedWithProgress)
{
    // Declared before the material, so the recorder is in place before the first call and outlives
    // the last.
    Hooks hooks;
    Material m(0.05, 0.05, 2, false, 0.5, 0.0, 1, 1, false);
    delete[] m.getMaterial(256, 256);
    EXPECT_TRUE(hooks.record.created.isEmpty()) << "small windows are made directly";
    // 257 x 10 has far fewer cells than 256 x 256, so it is the longer side that brings in the
    // progress window, not the area. The total is cells times octaves: 2570 x 2 = 5140.
    std::unique_ptr<float[]> a(m.getMaterial(257, 10));
    EXPECT_EQ(hooks.record.created, QStringList {QStringLiteral("Material")});
    EXPECT_EQ(hooks.record.totals, QList<int> {257 * 10 * 2});
    std::unique_ptr<float[]> b(m.getMaterial(257, 10));
    EXPECT_EQ(hooks.record.created.size(), 1) << "the second call uses the cache";
    for (int i = 0; i < 2570; ++i)
        ASSERT_EQ(a[i], b[i]);
    // A dirty material is computed again even for the size it has cached.
    m.dirty = true;
    delete[] m.getMaterial(257, 10);
    EXPECT_EQ(hooks.record.created.size(), 2);
    delete[] m.getMaterial(300, 10);
    EXPECT_EQ(hooks.record.created.size(), 3) << "another size is made again";
}

TEST(MaterialNoise, RecordRoundTripAndSharedTag)
{
    Material m(0.125, 0.5, 4, true, 0.75, 0.1, 2, 3, true);
    const QByteArray bytes = testutil::written([&](Fio& f) {
        ASSERT_TRUE(m.save(&f));
        ASSERT_TRUE(m.save(&f));
    });
    testutil::Reader r(bytes);
    // Unlike a surface, a material saved twice under one tag is read back as two objects, so each
    // pointer can own its result.
    std::unique_ptr<Material> a(Material::load(&r.f));
    std::unique_ptr<Material> b(Material::load(&r.f));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a == m);
    EXPECT_TRUE(*b == m);
    EXPECT_NE(a.get(), b.get()) << "each reader owns its copy";
    EXPECT_TRUE(a->dirty);
    testutil::Reader bad(bytes.left(20));
    EXPECT_EQ(Material::load(&bad.f), nullptr);
}

// ---- fix ----

TEST(SurfaceFix, Table)
{
    struct Case
    {
        const char* name;
        int w, h, depth;
        // Row by row, w * h values; -1 marks a hole.
        std::vector<double> map;
        std::vector<unsigned short> heights;
    };
    // In the lone hole case only the last cell, index 8, has a value. The cells above it (5) and
    // left of it (7) take that value, but the diagonal cell 4 stays 0, so only direct neighbours
    // count and a filled hole does not fill the next one.
    const Case cases[] = {
        {"flat divides by depth", 2, 1, 1, {0.5, 0.5}, {8193, 8193}},
        {"flat without depth is full height", 2, 1, 0, {0.5, 0.5}, {16384, 16384}},
        {"range", 3, 1, 5, {0, 1, 2}, {0, 8193, 16384}},
        {"hole takes the mean of its neighbours", 3, 1, 5, {1, -1, 3}, {1, 8193, 16384}},
        {"lone hole stays 0", 3, 3, 1, {-1, -1, -1, -1, -1, -1, -1, -1, 2},
            {0, 0, 0, 0, 0, 16384, 0, 16384, 16384}},
        {"negatives stay 0", 2, 1, 1, {-0.5, 1}, {0, 16384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fix takes a writable map, so it gets a copy and the table stays constant.
        std::vector<double> map = c.map;
        // 7 is not an expected height, so a cell left unwritten fails the comparison.
        std::vector<unsigned short> out(map.size(), 7);
        EXPECT_TRUE(Surface::fix(map.data(), c.w, c.h, c.depth, out.data()));
        EXPECT_EQ(out, c.heights);
    }
}
