// The surface wrapper: evaluation, box, moving, scaling, the file form and
// the height map seen from above.
#include "curves/generate/SmSurface.h"

#include <gtest/gtest.h>
#include <string>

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
