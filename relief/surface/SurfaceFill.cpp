// The procedural fill of contour, texture and material surfaces: heights for
// any window of the board, computed on demand.
#include "relief/surface/Surface.h"

#include "relief/pattern/Pattern.h"
#include "relief/surface/Material.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Ratio that stays defined on a window one cell wide or high, where the
// divisor is 0: such a window is flat.
inline double ratio(double a, double b)
{
    return b != 0 ? a / b : 0.0;
}

// |v| scaled to 1..16384.
inline int S(double v)
{
    return int(std::fabs(v) * 16383 + 0.5) + 1;
}

// Values above 16384 wrap.
inline int W(int n)
{
    if (n > 16384)
        return n & 16383;
    if (n == 0)
        return 1;
    return n;
}

} // namespace

// A dome that is round near the middle and square near the edges; x and y run
// from 0 at the centre to 1 at the edges.
static double doubledome(double x, double y)
{
    double c = 1;
    if (x != 0) {
        const double q = x >= y ? y / x : x / y;
        c = 1 + q * q;
    }
    const double s = x * x + y * y;
    const double e = std::sqrt(s / c);
    const double a = std::sin(std::atan2(y, x) + Pi / 4);
    const double f = std::sin((1 - e) * Pi / 2);
    const double k = std::sin((1 - std::sqrt(s * 0.5)) * Pi / 2);
    const double hh = (1 - e) * a * 20;
    const double d = e + hh;
    if (d == 0)
        return k; // the centre itself
    return (f * e + k * hh) / d;
}

void Surface::fill(unsigned short* heights, int w, int h, float pixelsPerInch, int xOffset, int yOffset,
    const unsigned short* mask) const
{
    if (!heights || w <= 0 || h <= 0)
        return;
    const size_t n = size_t(w) * size_t(h);
    if (type == Material) {
        // Without a material there is nothing to compute: the lowest height.
        std::unique_ptr<float[]> m(material ? material->getMaterial(w, h) : nullptr);
        for (size_t k = 0; k < n; ++k) {
            if (mask && !mask[k]) {
                heights[k] = 0;
                continue;
            }
            // Values above 1 (a scale beyond 1 without the cosine filter)
            // are held at full height rather than wrapped.
            double v = m ? double(m[k]) : 0.0;
            v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
            heights[k] = uint16_t(std::min(int(16383.0 * v + 0.5) + 1, int(Pattern::MaxHeight)));
        }
        return;
    }

    const int number = textureNumber;
    double g = Pi / (double(pixelsPerInch) * double(interval));
    if (!std::isfinite(g))
        g = 0; // no interval or resolution: no phase change
    const int cx = w / 2, cy = h / 2;
    const double R = std::sqrt(double(cx) * cx + double(cy) * cy);
    const double ux = (w - 1) / 2.0, uy = (h - 1) / 2.0;
    const bool usePhase = number >= 1 && number <= 6;
    // The phase across depends on the column only: its sines once per column.
    std::vector<double> across;
    if ((number >= 2 && number <= 6) || number == 22) {
        across.resize(size_t(w));
        for (int j = 0; j < w; ++j) {
            const double ax = (j - xOffset) * g;
            across[size_t(j)] = number == 4 ? std::cos(ax) : number == 22 ? std::sin(2 * ax) : std::sin(ax);
        }
    }
    for (int i = 0; i < h; ++i) {
        unsigned short* out = heights + size_t(i) * w;
        const unsigned short* mrow = mask ? mask + size_t(i) * w : nullptr;
        const double ay = usePhase || number == 22 ? (i - yOffset) * g : 0.0;
        const double ty = ratio(i, h - 1);
        const double ey = std::fabs(uy - i);
        const double by = uy - ey;
        const double sinAy = std::sin(ay);
        const double sin2Ay = number == 22 ? std::sin(2 * ay) : 0.0;
        for (int j = 0; j < w; ++j) {
            if (mrow && !mrow[j]) {
                out[j] = 0;
                continue;
            }
            int v = 1;
            switch (number) {
            case 1:
                v = S(sinAy);
                break;
            case 2:
                v = S(across[size_t(j)]);
                break;
            case 3:
                v = W(int((std::fabs(across[size_t(j)]) + std::fabs(sinAy)) * 16383 + 0.5));
                break;
            case 4:
                v = W(int((std::fabs(across[size_t(j)]) + 1 - std::fabs(sinAy)) * 16383 + 0.5) + 1);
                break;
            case 5:
                v = int((std::fabs(across[size_t(j)]) + std::fabs(sinAy)) * 8191 + 0.5) + 1;
                break;
            case 6:
                v = int(std::fabs(across[size_t(j)]) * std::fabs(sinAy) * 16383 + 0.5) + 1;
                break;
            case 7:
                v = S(std::sin(Pi * ratio(j, w - 1)));
                break;
            case 8:
                v = S(std::sin(Pi * ty));
                break;
            case 9: {
                const double r = std::sqrt(double(cx - j) * (cx - j) + double(cy - i) * (cy - i));
                v = S(std::sin((1 - ratio(r, R)) * Pi / 2));
                break;
            }
            case 10: {
                const double r = std::sqrt(double(cx - j) * (cx - j) + double(cy - i) * (cy - i));
                v = S(std::sin((1 - ratio(r, cx)) * Pi));
                break;
            }
            case 11: {
                const double r = std::sqrt(double(cx - j) * (cx - j) + double(cy - i) * (cy - i));
                v = S(std::sin(ratio(r, R) * Pi));
                break;
            }
            case 12:
                v = S(std::sin(ratio(j, w - 1) * Pi / 2));
                break;
            case 13:
                v = S(std::sin((1 - ratio(j, w - 1)) * Pi / 2));
                break;
            case 14:
                v = S(std::sin(ty * Pi / 2));
                break;
            case 15:
                v = S(std::sin((1 - ty) * Pi / 2));
                break;
            case 16: {
                // A framed panel: flat rim, rising edge, groove, falling
                // moulding and a raised field.
                const double ex = std::fabs(ux - j);
                const double bx = ux - ex;
                const double m = std::min(bx, by);
                if (bx < 16 || by < 16)
                    v = 1;
                else if (bx < 96 || by < 96)
                    v = int(std::fabs(std::sin((m - 16) / 80 * Pi / 2)) * 0.625 / 0.75 * 16383 + 0.5) + 1;
                else if (bx < 121.6 || by < 121.6)
                    v = 255;
                else if (bx < 153.6 || by < 153.6)
                    v = S(std::cos((m - 121.6) * 0.03125 * Pi / 2));
                else
                    v = int(doubledome(ratio(ex, ux - 153.6), ratio(ey, uy - 153.6)) * 13055.799215686273
                            + 0.5)
                        + 1;
                break;
            }
            case 17: {
                const double ex = std::fabs(ux - j);
                v = int(doubledome(ratio(ex, ux), ratio(ey, uy)) * 16383 + 0.5) + 1;
                break;
            }
            case 18:
                v = int(ty * 16383 + 0.5) + 1;
                break;
            case 19:
                v = int((1 - ty) * 16383 + 0.5) + 1;
                break;
            case 20:
                v = int(ratio(j, w - 1) * 16383 + 0.5) + 1;
                break;
            case 21:
                v = int((1 - ratio(j, w - 1)) * 16383 + 0.5) + 1;
                break;
            case 22:
                v = W(int((across[size_t(j)] + sin2Ay + 2) * 4079.937254901961 + 0.5));
                break;
            default:
                v = 1;
                break;
            }
            out[j] = uint16_t(v);
        }
    }
}
