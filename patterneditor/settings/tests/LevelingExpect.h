#pragma once
// What levelling an 8 x 8 map without empty samples must give, worked out
// here from the rules rather than from the code: the picked point (px, py)
// and the two points on the map's last column and row, lowered by the
// slopes of the two angles; every sample less the plane's rise over the
// picked point plus the offset; the result stretched so that its range
// fills the full height; its edges rounded down to 1.
#include <cmath>
#include <cstdint>
#include <vector>

namespace levelexpect {

constexpr double Pi = 3.14159265358979323846;

inline int slope(int length, double degrees, double depth, int upi)
{
    if (degrees == 0)
        return 0;
    return int(16384.0 / depth * (std::tan(degrees * Pi / 180.0) * length / upi));
}

// samples: 64 values row by row; xTenths and yTenths as the sliders hold
// them. The result may differ by one step of the stretch where the plane
// passes through a sample exactly (a truncation of a rounding error).
inline std::vector<double> levelled(const std::vector<uint16_t>& s, int px, int py, int xTenths, int yTenths,
                                    int offset, double depth, int upi, double* stretch)
{
    const int picked = s[size_t(py) * 8 + px];
    const int a1 = slope(px - 7, yTenths / 10.0, depth, upi);
    const int a2 = slope(py - 7, xTenths / 10.0, depth, upi);
    const double z0 = picked + offset, z1 = picked + offset - a1, z2 = picked + offset - a2;
    const double gx = (z1 - z0) / (7 - px), gy = (z2 - z0) / (7 - py);
    std::vector<double> v(64);
    double lo = 1e9, hi = -1e9;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const double plane = z0 + (x - px) * gx + (y - py) * gy;
            const double value = std::trunc(s[size_t(y) * 8 + x] + offset + z0 - plane);
            v[size_t(y) * 8 + x] = value;
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
    const double scale = 16384.0 / std::max(hi - lo, 1.0);
    const double base = std::trunc(-lo + 1);
    std::vector<double> z(64); // stretched
    for (int i = 0; i < 64; ++i)
        z[size_t(i)] = std::min(16384.0, std::trunc(scale * (base + v[size_t(i)])));
    // Rounded edges: a non-zero sample on the border or beside an empty
    // one becomes 1.
    auto empty = [&](int x, int y) { return x < 0 || y < 0 || x > 7 || y > 7 || z[size_t(y) * 8 + x] == 0; };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const double here = z[size_t(y) * 8 + x];
            const bool edge = empty(x - 1, y) || empty(x + 1, y) || empty(x, y - 1) || empty(x, y + 1);
            v[size_t(y) * 8 + x] = here == 0 ? 0 : edge ? 1 : here;
        }
    *stretch = scale;
    return v;
}

} // namespace levelexpect
