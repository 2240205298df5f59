// The software matrices against values worked out by hand.
#include "views/gl/GlMatrix.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(GlMatrix, ProjectAndUnprojectAsOpenGLDoes)
{
    const int viewport[4] = {0, 0, 200, 100};
    const GlMat proj = glm4::ortho(-100, 100, -50, 50, -5000, 5000);
    const GlMat model = glm4::multiply(glm4::translation(10, -5, 0), glm4::scaling(2, 2, 2));
    double wx, wy, wz;
    ASSERT_TRUE(glm4::project(3, 4, 0, model.data(), proj.data(), viewport, &wx, &wy, &wz));
    // (3, 4) scaled by 2 and moved by (10, -5): (16, 3) from the centre (100, 50).
    EXPECT_DOUBLE_EQ(wx, 116);
    EXPECT_DOUBLE_EQ(wy, 53);
    EXPECT_DOUBLE_EQ(wz, 0.5);
    double x, y, z;
    ASSERT_TRUE(glm4::unproject(116, 53, 0, model.data(), proj.data(), viewport, &x, &y, &z));
    EXPECT_NEAR(x, 3, 1e-9);
    EXPECT_NEAR(y, 4, 1e-9);
    EXPECT_NEAR(z, 2500, 1e-6); // the near plane, z = 5000, halved by the scale
    // A singular matrix cannot be unprojected.
    const GlMat flat = glm4::scaling(1, 1, 0);
    EXPECT_FALSE(glm4::unproject(0, 0, 0, flat.data(), proj.data(), viewport, &x, &y, &z));
}

TEST(GlMatrix, RotationsAndPerspective)
{
    const GlMat r = glm4::rotation(90, 0, 0, 2); // the axis is normalised
    // x goes to y.
    EXPECT_NEAR(r[0], 0, 1e-12);
    EXPECT_NEAR(r[1], 1, 1e-12);
    EXPECT_NEAR(r[4], -1, 1e-12);
    const GlMat p = glm4::perspective(90, 2, 1, 3);
    EXPECT_NEAR(p[0], 0.5, 1e-12);
    EXPECT_NEAR(p[5], 1, 1e-12);
    EXPECT_NEAR(p[10], -2, 1e-12);
    EXPECT_NEAR(p[14], -3, 1e-12);
    EXPECT_EQ(p[11], -1);
    GlMat inv;
    ASSERT_TRUE(glm4::invert(glm4::multiply(r, glm4::translation(1, 2, 3)), inv));
    const GlMat back = glm4::multiply(inv, glm4::multiply(r, glm4::translation(1, 2, 3)));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back[size_t(i)], i % 5 == 0 ? 1 : 0, 1e-12);
}
