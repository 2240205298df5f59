#pragma once
// Figures the benchmarks derive from their measurements.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

// The exponent k of a cost that grows as size^k, from a least-squares line
// through the logarithms of the sizes and the times: 1 is linear.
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

// The middle value (the mean of the two middle ones for an even count; 0
// for none).
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The machine's load average over the last minute (-1 where it cannot be
// read): timings are reported with it, as a busy machine stretches them.
inline double loadAverage()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}
