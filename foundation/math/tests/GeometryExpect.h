#pragma once
// Coordinate-wise comparison of points, vectors and quaternions of either
// math family (any type with x and y, and z or w when it has them).
#include <gtest/gtest.h>

namespace geomtest {

template <typename T>
void expectNear(const T& a, const T& b, double eps = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    if constexpr (requires { a.z; }) {
        EXPECT_NEAR(a.z, b.z, eps);
    }
    if constexpr (requires { a.w; }) {
        EXPECT_NEAR(a.w, b.w, eps);
    }
}

} // namespace geomtest
