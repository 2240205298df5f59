#include "relief/pattern/Pattern.h"
#include "stl/mesh/ReliefRaster.h"
#include "stl/mesh/StlShape.h"
#include "stl/mesh/tests/MeshCheck.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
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
// they lie exactly on a line.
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
    // Facets across 200 inches with corners p, p + d and p + 2d exactly on
    // one line (every coordinate a multiple of 1/64).
    for (int k = 0; k < 200; ++k) {
        const float x = 0.375f * float(k), y = 0.125f * float(k % 7);
        const float dx = 0.75f, dy = 0.015625f, dz = 0.28125f;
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

namespace {

// A closed block of terrain on a grid of unit squares, nx by ny, its top at
// heights that are multiples of 1/64 between 2 and about 9, its walls
// straight down to z = 0, with its grid corner at (x0, y0). Every corner is a
// float wherever the block stands on whole units up to 2^23.
StlShape terrainBlock(int nx, int ny, double x0, double y0)
{
    auto h = [](int i, int j) {
        return 2 + std::round(64 * (3 + 2.5 * std::sin(0.37 * i) * std::cos(0.23 * j) + 0.9 * std::sin(0.71 * i + 0.53 * j))) / 64;
    };
    auto top = [&](int i, int j) { return P(x0 + i, y0 + j, h(i, j)); };
    auto foot = [&](int i, int j) { return P(x0 + i, y0 + j, 0); };
    StlShape s;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            add(s, top(i, j), top(i + 1, j), top(i + 1, j + 1));
            add(s, top(i, j), top(i + 1, j + 1), top(i, j + 1));
            add(s, foot(i, j), foot(i + 1, j + 1), foot(i + 1, j));
            add(s, foot(i, j), foot(i, j + 1), foot(i + 1, j + 1));
        }
    // The walls, each square of them split along its diagonal, facing out.
    auto wall = [&](P a, P b, P c, P d) { // a, b along the foot; c over b, d over a
        add(s, a, b, c);
        add(s, a, c, d);
    };
    for (int i = 0; i < nx; ++i) {
        wall(foot(i, 0), foot(i + 1, 0), top(i + 1, 0), top(i, 0));
        wall(foot(i + 1, ny), foot(i, ny), top(i, ny), top(i + 1, ny));
    }
    for (int j = 0; j < ny; ++j) {
        wall(foot(nx, j), foot(nx, j + 1), top(nx, j + 1), top(nx, j));
        wall(foot(0, j + 1), foot(0, j), top(0, j), top(0, j + 1));
    }
    s.transform(TransformMatrix::factory(TransformMatrix::MatrixType::Identity));
    return s;
}

// A closed sphere of radius 20 whose corners lie on a grid of half units in
// x and y (and are floats in z), centred at (x0, y0, z0): the same corners,
// moved, wherever it stands on whole units up to 2^23.
StlShape gridSphere(double x0, double y0, double z0)
{
    StlShape s = meshcheck::uvSphere(24, 48, 20);
    for (StlFile::Facet& f : s.facets)
        for (P* c : {&f.corner1, &f.corner2, &f.corner3})
            *c = P(x0 + std::round(2 * c->x) / 2, y0 + std::round(2 * c->y) / 2, z0 + double(float(c->z)));
    s.transform(TransformMatrix::factory(TransformMatrix::MatrixType::Identity));
    return s;
}

} // namespace

// A mesh gives the same relief wherever it stands: a terrain block on a
// unit grid and a sphere, at the origin, at survey coordinates (500 km east,
// 5,400 km north) and at 5,000 km in x and y, every corner exact in single
// precision at each place. The reliefs stltool makes (the mesh turned in
// place) and those the wizard makes (turned as rasterised, front and back)
// agree sample for sample, and none loses its surface: the block covers
// its whole footprint, the sphere its whole disc.
TEST(StlRelief, SameReliefWhereverTheMeshStands)
{
    const P places[] = {P(0, 0, 0), P(500000, 5400000, 0), P(5000000, 5000000, 0)};
    const TransformMatrix backTurn = TransformMatrix::factory(TransformMatrix::MatrixType::RotY180);
    struct Shape
    {
        const char* what;
        std::function<StlShape(const P&)> make;
    } shapes[] = {
        {"terrain block", [](const P& o) { return terrainBlock(40, 30, o.x, o.y); }},
        {"sphere", [](const P& o) { return gridSphere(o.x, o.y, o.z); }},
    };
    for (const Shape& shape : shapes) {
        std::vector<int> first[3];
        for (const P& o : places) {
            const std::string what = std::string(shape.what) + " at " + std::to_string(o.x) + ", " + std::to_string(o.y);
            const StlShape mesh = shape.make(o);
            ASSERT_EQ(mesh.minCorner.x - o.x, shape.make(P(0, 0, 0)).minCorner.x) << what << ": corners exact";
            StlShape turned = mesh;
            const Pattern tool = turned.makePattern(StlShape::Front, 4, 1, true, nullptr, true, true);
            const Pattern front = mesh.turnedPattern(nullptr, StlShape::Front, 4, 1, true, nullptr, true, true);
            const Pattern back = mesh.turnedPattern(&backTurn, StlShape::Front, 4, 1, true, nullptr, true, true);
            ASSERT_TRUE(tool.data && front.data && back.data) << what;
            const std::vector<int> got[3] = {rows(tool), rows(front), rows(back)};
            EXPECT_EQ(got[0], got[1]) << what << ": the tool's relief and the wizard's";
            for (int k = 0; k < 3; ++k) {
                if (first[k].empty())
                    first[k] = got[k];
                else
                    EXPECT_EQ(got[k], first[k]) << what << ", relief " << k << ", against the one at the origin";
            }
            // Independently: every cell inside the footprint holds surface.
            const int w = tool.data->width(), h = tool.data->height();
            int holes = 0;
            for (int j = 2; j < h - 2; ++j)
                for (int i = 2; i < w - 2; ++i) {
                    bool inside = true;
                    if (std::string(shape.what) == "sphere") {
                        // Cell centres 1..w-2 span the sphere's 40 units.
                        const double x = (i - 1) * 40.0 / (w - 3) - 20, y = (j - 1) * 40.0 / (h - 3) - 20;
                        inside = std::hypot(x, y) < 19;
                    }
                    holes += inside && tool.data->heights[size_t(j) * size_t(w) + size_t(i)] == 0;
                }
            EXPECT_EQ(holes, 0) << what << ": empty cells inside the footprint";
        }
    }
}
