#include "relief/pattern/Pattern.h"
#include "stl/mesh/ReliefRaster.h"
#include "stl/mesh/StlShape.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using stl::StlFile;
using stl::StlShape;

namespace {

using P = Point3d<double>;

void add(StlShape& s, P a, P b, P c)
{
    StlFile::Facet f;
    f.corner1 = a;
    f.corner2 = b;
    f.corner3 = c;
    s.append(f);
}

// The unit square rising from z = 0 at x = 0 to z = 1 at x = 1, as two
// triangles.
void ramp(StlShape& s)
{
    add(s, P(0, 0, 0), P(1, 0, 1), P(1, 1, 1));
    add(s, P(0, 0, 0), P(1, 1, 1), P(0, 1, 0));
}

std::vector<int> rows(const Pattern& p)
{
    std::vector<int> v;
    const int n = p.data->width() * p.data->height();
    for (int i = 0; i < n; ++i)
        v.push_back(p.data->heights[size_t(i)]);
    return v;
}

} // namespace

TEST(StlRelief, ValueRoundsHalfAwayAndStaysInRange)
{
    struct Case
    {
        double h;
        int v;
    } cases[] = {{0, 1},       {0.49, 1},     {0.5, 2},         {-0.49, 1}, {-0.5, 1},
                 {-1.6, 1},    {-40000, 1},   {16382.5, 16384}, {16383, 16384},
                 {16383.6, 16384}, {1e300, 16384}, {5461.0000001, 5462}};
    for (const Case& c : cases)
        EXPECT_EQ(stl::relief::value(c.h), c.v) << c.h;
}

TEST(StlRelief, RampWorkedOutByHand)
{
    // 1 inch square at 4 pixels per inch: a 4 x 4 grid whose pixel centres
    // 0..3 span the box, so column i lies at x = i/3 and the mapped height
    // there is 16383 i / 3 = 5461 i; the value is that plus 1.
    StlShape s;
    ramp(s);
    const Pattern p = s.makePattern(StlShape::Front, 4, 1, true, nullptr, false, true);
    ASSERT_TRUE(p.data);
    EXPECT_EQ(p.name, "Face0");
    ASSERT_EQ(p.data->width(), 4);
    ASSERT_EQ(p.data->height(), 4);
    const std::vector<int> row = {1, 5462, 10923, 16384};
    std::vector<int> all;
    for (int j = 0; j < 4; ++j)
        all.insert(all.end(), row.begin(), row.end());
    // The lowest corner's pixel is covered too (no hole where a pixel
    // centre falls on a corner at the bottom of the depth).
    EXPECT_EQ(rows(p), all);
    EXPECT_FLOAT_EQ(p.data->rise, 1.0f); // 1 inch deep x 16384 / 16384
    EXPECT_TRUE(p.data->fullDepth);
    // The mesh was turned over y in place.
    EXPECT_EQ(s.maxCorner.y, 0.0);
    EXPECT_EQ(s.minCorner.y, -1.0);

    // The same seen from the back: z negated, so the ramp falls.
    StlShape back;
    ramp(back);
    const Pattern b = back.makePattern(StlShape::Back, 4, 1, true, nullptr, false, false);
    ASSERT_TRUE(b.data);
    EXPECT_EQ(b.name, "Face3");
    EXPECT_EQ(rows(b)[0], 16384);
    EXPECT_EQ(rows(b)[3], 1);
    EXPECT_FALSE(b.data->fullDepth);
}

TEST(StlRelief, HighestSurfaceWinsInAnyOrder)
{
    // A flat square at half depth over the ramp: 16383 / 2 = 8191.5 rounds
    // to 8192, value 8193, which beats the ramp's first two columns.
    const std::vector<int> row = {8193, 8193, 10923, 16384};
    for (bool flatFirst : {false, true}) {
        StlShape s;
        if (!flatFirst)
            ramp(s);
        add(s, P(0, 0, 0.5), P(1, 0, 0.5), P(1, 1, 0.5));
        add(s, P(0, 0, 0.5), P(1, 1, 0.5), P(0, 1, 0.5));
        if (flatFirst)
            ramp(s);
        const Pattern p = s.makePattern(StlShape::Front, 4, 1, true, nullptr, false, false);
        ASSERT_TRUE(p.data);
        const std::vector<int> v = rows(p);
        EXPECT_EQ(std::vector<int>(v.begin() + 8, v.begin() + 12), row) << flatFirst;
    }
}

TEST(StlRelief, RimAndSizeOnly)
{
    StlShape s;
    ramp(s);
    const Pattern p = s.makePattern(StlShape::Front, 4, 1, true, nullptr, true, false);
    ASSERT_TRUE(p.data);
    ASSERT_EQ(p.data->width(), 6);
    ASSERT_EQ(p.data->height(), 6);
    const std::vector<int> expected = {
        0, 0, 0, 0,    0, 0, //
        0, 1, 1, 1,    1, 0, //
        0, 1, 5462, 10923, 1, 0, //
        0, 1, 5462, 10923, 1, 0, //
        0, 1, 1, 1,    1, 0, //
        0, 0, 0, 0,    0, 0,
    };
    EXPECT_EQ(rows(p), expected);

    StlShape t;
    ramp(t);
    const Pattern sized = t.makePattern(StlShape::Front, 8, 1, false, nullptr, false, false);
    ASSERT_TRUE(sized.data);
    EXPECT_EQ(sized.data->width(), 8);
    EXPECT_EQ(rows(sized), std::vector<int>(64, 0));
}

TEST(StlRelief, RefusedCases)
{
    // Another face: null, and the mesh stays as it was.
    StlShape s;
    ramp(s);
    const StlShape before = s;
    EXPECT_FALSE(s.makePattern(1, 4, 1, true, nullptr, false, false).data);
    EXPECT_EQ(s.facets[0].corner2, before.facets[0].corner2);
    EXPECT_EQ(s.matrix, before.matrix);

    // Only vertical walls: nothing covered; flat, empty or lineal meshes
    // have a zero extent. All give a null pattern instead of an endless rise.
    StlShape walls;
    add(walls, P(0, 0, 0), P(1, 0, 0), P(1, 0, 1));
    add(walls, P(0, 1, 0), P(0, 0, 0), P(0, 0, 1));
    StlShape flat;
    add(flat, P(0, 0, 0), P(1, 0, 0), P(1, 1, 0));
    for (StlShape* m : {&walls, &flat}) {
        EXPECT_FALSE(m->makePattern(StlShape::Front, 4, 1, true, nullptr, false, false).data);
    }
    StlShape empty;
    EXPECT_FALSE(empty.makePattern(StlShape::Front, 4, 1, true, nullptr, false, false).data);
    // A facet with a corner that is no number is passed over.
    StlShape odd;
    ramp(odd);
    add(odd, P(0, 0, 0), P(std::nan(""), 0.5, 0.5), P(1, 1, 1));
    const Pattern p = odd.makePattern(StlShape::Front, 4, 1, true, nullptr, false, false);
    ASSERT_TRUE(p.data);
    EXPECT_EQ(p.data->heights[3], 16384);
    // A scale that asks for an absurd grid.
    StlShape huge;
    ramp(huge);
    EXPECT_FALSE(huge.makePattern(StlShape::Front, 1e9, 1, true, nullptr, false, false).data);
}

// A mesh that makes no relief says why, in words the user is told: flat,
// too large for a relief (the size named, never an endless rise), or
// showing no surface from the front. An octahedron of 2e38 and one stray
// facet at 1e38 are too large; facets of no area cover nothing, even where
// single-precision corners are a rounding error off their line.
TEST(StlRelief, RefusalsSayWhy)
{
    auto octahedron = [](double r) {
        StlShape s;
        const P px(r, 0, 0), nx(-r, 0, 0), py(0, r, 0), ny(0, -r, 0), pz(0, 0, r), nz(0, 0, -r);
        add(s, px, py, pz);
        add(s, py, nx, pz);
        add(s, nx, ny, pz);
        add(s, ny, px, pz);
        add(s, py, px, nz);
        add(s, nx, py, nz);
        add(s, ny, nx, nz);
        add(s, px, ny, nz);
        return s;
    };
    StlShape plate, walls, huge = octahedron(1e38), stray, deep, lines;
    add(plate, P(0, 0, 0), P(1, 0, 0), P(1, 1, 0));
    add(plate, P(0, 0, 0), P(1, 1, 0), P(0, 1, 0));
    add(walls, P(0, 0, 0), P(1, 0, 0), P(1, 0, 1));
    add(walls, P(0, 1, 0), P(0, 0, 0), P(0, 0, 1));
    ramp(stray);
    add(stray, P(1e38, 0, 0), P(1e38, 1, 0), P(1e38, 0, 1));
    ramp(deep);
    add(deep, P(0, 0, 0), P(1, 0, 3.4e38), P(0, 1, 0));
    // Slivers across 200 inches: corners p, p + d and p + 2d, each rounded
    // to single precision.
    for (int k = 0; k < 200; ++k) {
        const float x = 0.37f * float(k), y = 0.11f * float(k % 7);
        const float dx = 0.731f, dy = 0.0173f, dz = 0.29f;
        add(lines, P(x, y, 0), P(x + dx, y + dy, dz), P(x + 2 * dx, y + 2 * dy, 2 * dz));
        add(lines, P(x, y, 1), P(x, y, 1), P(x + dx, y + dy, 0.5f));
    }
    struct Case
    {
        const char* what;
        StlShape& mesh;
        stl::ReliefRefusal::Kind kind;
        QString text;
    } cases[] = {
        {"a flat plate", plate, stl::ReliefRefusal::Flat, "it is flat: it has no depth"},
        {"only vertical facets", walls, stl::ReliefRefusal::NoSurface,
         "seen from the front it shows no surface: every facet is edge-on or has no area"},
        {"an octahedron 2e38 wide", huge, stl::ReliefRefusal::TooLarge,
         "it is too large: 2e+38 inches wide (a relief is at most 512 inches)"},
        {"a stray facet at 1e38", stray, stl::ReliefRefusal::TooLarge,
         "it is too large: 1e+38 inches wide (a relief is at most 512 inches)"},
        {"a corner 3.4e38 deep", deep, stl::ReliefRefusal::TooLarge,
         "it is too large: 3.4e+38 inches deep (a relief is at most 512 inches)"},
        {"facets of no area", lines, stl::ReliefRefusal::NoSurface,
         "seen from the front it shows no surface: every facet is edge-on or has no area"},
    };
    for (const Case& c : cases) {
        stl::ReliefRefusal why;
        StlShape copy = c.mesh;
        EXPECT_FALSE(copy.makePattern(StlShape::Front, 128, 1, true, nullptr, true, false, &why).data) << c.what;
        EXPECT_EQ(why.kind, c.kind) << c.what;
        EXPECT_EQ(why.text, c.text) << c.what;
    }
    // At the size limit the rise is finite and what the depth says.
    StlShape big;
    add(big, P(0, 0, 0), P(1, 0, 512), P(1, 1, 512));
    add(big, P(0, 0, 0), P(1, 1, 512), P(0, 1, 0));
    stl::ReliefRefusal why;
    const Pattern p = big.makePattern(StlShape::Front, 128, 1, true, nullptr, false, false, &why);
    ASSERT_TRUE(p.data) << qPrintable(why.text);
    EXPECT_EQ(why.kind, stl::ReliefRefusal::None);
    EXPECT_FLOAT_EQ(p.data->rise, 512.0f * 16384 / 16384);
}
