#pragma once
// The exponent k of a cost that grows as size^k, from a least-squares line
// through the logarithms of the sizes and the times: 1 is linear.
#include <cmath>
#include <cstddef>

inline double growthExponent(const double* sizes, const double* times, size_t n)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = std::log(sizes[i]), y = std::log(times[i]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (double(n) * sxy - sx * sy) / (double(n) * sxx - sx * sx);
}
