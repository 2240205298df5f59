#include "stl/simplify/StlUtil.h"

#include "relief/pattern/Pattern.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <vector>

using stl::StlFile;
using stl::StlShape;
using stl::StlUtil;

namespace {

using P = Point3d<double>;

double area(const StlShape& s)
{
    double a = 0;
    for (const StlFile::Facet& f : s.facets) {
        const P n = crossProduct(f.corner1, f.corner2, f.corner3);
        a += std::sqrt(dot(n, n)) / 2;
    }
    return a;
}

// Whether every directed edge appears once and its reverse once: a closed,
// consistently wound surface.
bool closedAndWound(const StlShape& s)
{
    std::map<std::tuple<double, double, double, double, double, double>, int> directed;
    for (const StlFile::Facet& f : s.facets) {
        const P c[3] = {f.corner1, f.corner2, f.corner3};
        for (int k = 0; k < 3; ++k) {
            const P a = c[k], b = c[(k + 1) % 3];
            ++directed[{a.x, a.y, a.z, b.x, b.y, b.z}];
        }
    }
    for (const auto& [key, count] : directed) {
        const auto [ax, ay, az, bx, by, bz] = key;
        if (count != 1 || !directed.count({bx, by, bz, ax, ay, az}))
            return false;
    }
    return true;
}

// A unit cube, each face an n x n grid of squares, facing outwards.
StlShape gridCube(int n)
{
    StlShape s;
    auto face = [&](P origin, P u, P v) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                auto at = [&](int p, int q) { return origin + u * (double(p) / n) + v * (double(q) / n); };
                const P a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                StlFile::Facet f;
                f.corner1 = a, f.corner2 = b, f.corner3 = c;
                s.append(f);
                f.corner1 = a, f.corner2 = c, f.corner3 = d;
                s.append(f);
            }
    };
    face(P(0, 0, 0), P(0, 1, 0), P(1, 0, 0)); // bottom, facing -z
    face(P(0, 0, 1), P(1, 0, 0), P(0, 1, 0)); // top
    face(P(0, 0, 0), P(1, 0, 0), P(0, 0, 1)); // y = 0, facing -y
    face(P(0, 1, 0), P(0, 0, 1), P(1, 0, 0)); // y = 1
    face(P(0, 0, 0), P(0, 0, 1), P(0, 1, 0)); // x = 0, facing -x
    face(P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)); // x = 1
    return s;
}

Pattern pattern(int w, int h, const std::vector<uint16_t>& v)
{
    return Pattern(QStringLiteral("relief"), w, h, v.data());
}

} // namespace

TEST(StlUtil, ClosedMeshReducesToATenthAndStaysClosed)
{
    const StlShape cube = gridCube(10);
    ASSERT_EQ(cube.facets.size(), 1200);
    ASSERT_TRUE(closedAndWound(cube));
    StlUtil util;
    const StlShape small = util.simplify(cube);
    EXPECT_LE(small.facets.size(), 120);
    EXPECT_GE(small.facets.size(), 12);
    EXPECT_TRUE(closedAndWound(small));
    // Between re-sorts a pass follows costs from before the latest collapses,
    // so a little may be shaved off near the corners, but not more.
    EXPECT_NEAR(area(small), 6, 0.06);
    EXPECT_EQ(small.minCorner, P(0, 0, 0));
    EXPECT_EQ(small.maxCorner, P(1, 1, 1));

    // A facet with a corner that is no number takes no part.
    StlShape odd = cube;
    StlFile::Facet f;
    f.corner1 = P(0, 0, 0), f.corner2 = P(std::nan(""), 0, 0), f.corner3 = P(0, 1, 0);
    odd.facets.append(f);
    EXPECT_TRUE(closedAndWound(util.simplify(odd)));
}

TEST(StlUtil, ReliefMeshes)
{
    StlUtil util;
    // All zero: nothing.
    EXPECT_TRUE(util.fromPattern(pattern(4, 4, std::vector<uint16_t>(16, 0)), nullptr, -1, 0).facets.isEmpty());
    // No data at all, or a single row: nothing.
    EXPECT_TRUE(util.fromPattern(Pattern(), nullptr, -1, 0).facets.isEmpty());
    EXPECT_TRUE(util.fromPattern(pattern(3, 1, {1, 2, 3}), nullptr, -1, 0).facets.isEmpty());

    // One raised pixel: two triangles in the square where it comes first,
    // two where it comes last, one in each of the others; every edge
    // touches the open border, so all six stay.
    std::vector<uint16_t> one(25, 0);
    one[12] = 100;
    const StlShape six = util.fromPattern(pattern(5, 5, one), nullptr, -1, 1);
    EXPECT_EQ(six.facets.size(), 6);
    EXPECT_EQ(six.name, "relief");
    // Centred, with picture rows turned into +y upwards: the box spans the
    // 3 x 3 pixels around the peak.
    EXPECT_DOUBLE_EQ(six.maxCorner.x - six.minCorner.x, 2.0 / 128);
    EXPECT_DOUBLE_EQ(six.minCorner.x, -1.0 / 128);

    // A flat plateau with no error allowed: only zero-cost collapses, the
    // surface keeps its area and loses triangles.
    const int n = 9;
    const std::vector<uint16_t> flat(size_t(n * n), 50);
    const StlShape plateau = util.fromPattern(pattern(n, n, flat), nullptr, 0, 1);
    EXPECT_LT(plateau.facets.size(), 2 * (n - 1) * (n - 1));
    EXPECT_NEAR(area(plateau), (n - 1) * (n - 1) / (128.0 * 128.0), 1e-12);
}

TEST(StlUtil, BandsMeetAgain)
{
    // Wider than one band's share of rows: 163840 / 40960 = 4 rows per
    // band, so 9 rows make 3 bands whose shared rows must link again.
    const int w = 40960, h = 9;
    std::vector<uint16_t> v(size_t(w) * h, 0);
    for (int r = 2; r <= 6; ++r)
        for (int c = 10; c <= 14; ++c)
            v[size_t(r) * w + c] = 100;
    StlUtil util;
    const StlShape s = util.fromPattern(pattern(w, h, v), nullptr, 0, 1);
    ASSERT_FALSE(s.facets.isEmpty());
    // The top of the block is flat and its sides slope down one pixel: the
    // covered area is what a single mesh of the whole map would cover.
    StlShape whole;
    {
        StlUtil single;
        std::vector<uint16_t> small(size_t(30) * h, 0);
        for (int r = 2; r <= 6; ++r)
            for (int c = 10; c <= 14; ++c)
                small[size_t(r) * 30 + c] = 100;
        Pattern p = pattern(30, h, small);
        whole = single.fromPattern(p, nullptr, 0, 1);
    }
    EXPECT_NEAR(area(s), area(whole), 1e-9);
}
