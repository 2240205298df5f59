// The surface wrapper: evaluation, box, moving, scaling, the file form and
// the height map seen from above.
#include "curves/generate/SmSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
// A bicubic patch over [0, 30] x [0, 20] with z = k (a plane when k is
// the same everywhere), or a dome when bump is set.
std::unique_ptr<SmBSplineSurface> patch(double z, double bump)
{
    std::vector<IwVector3d> poles;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            poles.emplace_back(
                10.0 * i, 20.0 * j / 3, z + ((i == 1 || i == 2) && (j == 1 || j == 2) ? bump : 0));
    return SmBSplineSurface::create(3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, 4, 4, poles);
}
} // namespace

TEST(SmSurface, MoveAndScaleSetTheBox)
{
    SmSurface s;
    double z = 0;
    EXPECT_FALSE(s.evaluate(0, 0, z));
    s.setSurface(patch(5, 0));
    ASSERT_TRUE(s.evaluate(0.5, 0.5, z));
    EXPECT_NEAR(z, 5, 1e-12);
    s.scaleTo(60, 10, 7); // flat: z is not scaled
    IwExtent3d b = s.getSurface()->box();
    EXPECT_NEAR(b.max.x - b.min.x, 60, 1e-9);
    EXPECT_NEAR(b.max.y - b.min.y, 10, 1e-9);
    EXPECT_NEAR(b.min.z, 5, 1e-12);
    s.moveTo(100, 200, 3);
    b = s.getSurface()->box();
    EXPECT_NEAR(b.min.x, 100, 1e-9);
    EXPECT_NEAR(b.min.y, 200, 1e-9);
    EXPECT_NEAR(b.min.z, 3, 1e-9);
    double u0, v0, u1, v1;
    ASSERT_TRUE(s.range(u0, v0, u1, v1));
    EXPECT_EQ(u1, 1);
}

TEST(SmSurface, HeightMapFromAbove)
{
    SmSurface s;
    s.setSurface(patch(-4, 6));
    int x0, y0, w, h;
    double* map = nullptr;
    ASSERT_TRUE(s.evaluateForHeightData(x0, y0, w, h, map));
    std::unique_ptr<double[]> own(map);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(w, 31);
    EXPECT_EQ(h, 21);
    // The edge lies at z = -4 (stored as 4); the middle rises toward 0.
    EXPECT_NEAR(map[size_t(h - 1) * w], 4, 1e-6);
    double z = 0;
    s.evaluate(0.5, 0.5, z);
    EXPECT_NEAR(map[size_t(h - 1 - 10) * w + 15], std::fabs(z), 0.05);
}

TEST(SmSurface, FileFormIsCheckedBeforeUse)
{
    const std::string good = "SMSURFACE 1 1 1 2 2 0 0 1 1 0 0 1 1  0 0 1  10 0 1  0 10 1  10 10 2";
    auto s = SmSurface::parse(reinterpret_cast<const uint8_t*>(good.data()), good.size());
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->evaluate(1, 1).z, 2, 1e-12);
    for (const std::string bad : {std::string("SMSURFACE 1 1 1 2 2 0 0 1 1 0 0 1 1 0 0 1"),
             std::string("SMSURFACE 1 1 1 2000000 2000000 0"),
             std::string("SMSURFACE 1 1 1 2 2 1 0 1 1 0 0 1 1  0 0 1 10 0 1 0 10 1 10 10 2"),
             std::string("SURFACE 1"), std::string("")}) {
        EXPECT_FALSE(SmSurface::parse(reinterpret_cast<const uint8_t*>(bad.data()), bad.size())) << bad;
    }
    SmSurface w;
    EXPECT_FALSE(w.readFromFile("/nonexistent/surface.txt"));
}

TEST(SmSurface, HeightMapAgreesWithTheProjectedSectionLines)
{
    // Each row of the map is the surface's section under a line at that y,
    // seen from above. The map takes each cell's height by a Newton solve
    // for the surface point over the cell; here the sections are found
    // another way, by walking the surface's u lines and bisecting in v for
    // the point at the row's y, and read at each cell's x. The heights
    // agree within a ten-thousandth of a cell.
    std::vector<IwVector3d> poles;
    const double xs[4] = {0, 3, 17, 30}; // unevenly spaced: x is no linear function of u
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            poles.emplace_back(xs[i] + 1.5 * j, 20.0 * j / 3 + 0.8 * i * (i - 3), 3.0 + 2.0 * i - 1.5 * j * j + (i * j == 2 ? 4 : 0));
    auto surface = SmBSplineSurface::create(3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, 4, 4, poles);
    ASSERT_TRUE(surface);
    const SmBSplineSurface& s = *surface;
    SmSurface wrapper;
    wrapper.setSurface(SmBSplineSurface::create(3, 3, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}, 4, 4, poles));
    int x0, y0, w, h;
    double* raw = nullptr;
    ASSERT_TRUE(wrapper.evaluateForHeightData(x0, y0, w, h, raw));
    std::unique_ptr<double[]> map(raw);

    int compared = 0;
    for (int row = 0; row < h; ++row) {
        const double y = y0 + row;
        // The section under the line, as polylines: for each u, the v
        // where y is met (y grows with v on every u line of this patch);
        // where a u line does not reach the row, the section breaks.
        struct Point { double x, z; int k; };
        std::vector<Point> section;
        const int steps = 4000;
        for (int k = 0; k <= steps; ++k) {
            const double u = double(k) / steps;
            double lo = 0, hi = 1;
            if (s.evaluate(u, lo).y > y || s.evaluate(u, hi).y < y)
                continue;
            for (int it = 0; it < 60; ++it) {
                const double mid = 0.5 * (lo + hi);
                (s.evaluate(u, mid).y < y ? lo : hi) = mid;
            }
            const IwVector3d p = s.evaluate(u, 0.5 * (lo + hi));
            section.push_back({p.x, std::fabs(p.z), k});
        }
        for (int i = 0; i < w; ++i) {
            const double x = x0 + i;
            const double cell = map[size_t(h - 1 - row) * size_t(w) + size_t(i)];
            bool over = false;
            for (size_t j = 0; j + 1 < section.size() && !over; ++j) {
                const Point &a = section[j], &b = section[j + 1];
                if (b.k != a.k + 1 || x < std::min(a.x, b.x) || x > std::max(a.x, b.x) || a.x == b.x)
                    continue;
                const double z = a.z + (b.z - a.z) * (x - a.x) / (b.x - a.x);
                EXPECT_NEAR(cell, z, 1e-4) << i << " " << row;
                ++compared;
                over = true;
            }
            // A cell the section does not pass over stays empty (unless it
            // lies at the very end of the section, a corner of the patch).
            bool end = false;
            for (const Point& q : section)
                end = end || std::fabs(q.x - x) < 0.01;
            if (!over && !end) {
                EXPECT_EQ(cell, 0.0) << i << " " << row;
            }
        }
    }
    EXPECT_GT(compared, w * h / 2);
}
