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

namespace {

// Without a material there is nothing to compute: the lowest height.
void fillMaterial(::Material* material, unsigned short* heights, int w, int h, const unsigned short* mask)
{
    const size_t n = size_t(w) * size_t(h);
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
}

// The formulas of the textures over one window: what they read of the
// window, of the row (set by setRow) and of the column.
class TextureWindow
{
public:
    TextureWindow(int number, int w, int h, double g, int xOffset, int yOffset)
        : number(number), w(w), h(h), g(g), yOffset(yOffset), cx(w / 2), cy(h / 2),
          R(std::sqrt(double(cx) * cx + double(cy) * cy)), ux((w - 1) / 2.0), uy((h - 1) / 2.0),
          usePhase(number >= 1 && number <= 6)
    {
        // The phase across depends on the column only: its sines once per column.
        if ((number >= 2 && number <= 6) || number == 22) {
            across.resize(size_t(w));
            for (int j = 0; j < w; ++j) {
                const double ax = (j - xOffset) * g;
                across[size_t(j)] = number == 4 ? std::cos(ax) : number == 22 ? std::sin(2 * ax) : std::sin(ax);
            }
        }
    }

    void setRow(int row)
    {
        i = row;
        const double ay = usePhase || number == 22 ? (i - yOffset) * g : 0.0;
        ty = ratio(i, h - 1);
        ey = std::fabs(uy - i);
        by = uy - ey;
        sinAy = std::sin(ay);
        sin2Ay = number == 22 ? std::sin(2 * ay) : 0.0;
    }

    // One row of heights, the row set by setRow. The texture's group is
    // chosen once a row, so the loop over the columns runs without it.
    void fillRow(unsigned short* out, const unsigned short* mrow) const
    {
        if ((number >= 1 && number <= 6) || number == 22)
            eachCell(out, mrow, [this](int j) { return wave(j); });
        else if (number >= 7 && number <= 15)
            eachCell(out, mrow, [this](int j) { return arch(j); });
        else if (number == 16)
            eachCell(out, mrow, [this](int j) { return panel(j); });
        else if (number == 17)
            eachCell(out, mrow, [this](int j) { return dome(j); });
        else if (number >= 18 && number <= 21)
            eachCell(out, mrow, [this](int j) { return ramp(j); });
        else
            eachCell(out, mrow, [](int) { return 1; });
    }

private:
    // Sets each cell of the row, those outside the mask to 0.
    template <class Cell>
    void eachCell(unsigned short* out, const unsigned short* mrow, Cell cell) const
    {
        for (int j = 0; j < w; ++j)
            out[j] = mrow && !mrow[j] ? 0 : uint16_t(cell(j));
    }

    // Sines of the phase down the rows and across the columns.
    int wave(int j) const
    {
        switch (number) {
        case 1:
            return S(sinAy);
        case 2:
            return S(across[size_t(j)]);
        case 3:
            return W(int((std::fabs(across[size_t(j)]) + std::fabs(sinAy)) * 16383 + 0.5));
        case 4:
            return W(int((std::fabs(across[size_t(j)]) + 1 - std::fabs(sinAy)) * 16383 + 0.5) + 1);
        case 5:
            return int((std::fabs(across[size_t(j)]) + std::fabs(sinAy)) * 8191 + 0.5) + 1;
        case 6:
            return int(std::fabs(across[size_t(j)]) * std::fabs(sinAy) * 16383 + 0.5) + 1;
        default: // 22
            return W(int((across[size_t(j)] + sin2Ay + 2) * 4079.937254901961 + 0.5));
        }
    }

    // One arch of a sine across the window, down it, or about its centre.
    int arch(int j) const
    {
        switch (number) {
        case 7:
            return S(std::sin(Pi * ratio(j, w - 1)));
        case 8:
            return S(std::sin(Pi * ty));
        case 9:
            return S(std::sin((1 - ratio(fromCentre(j), R)) * Pi / 2));
        case 10:
            return S(std::sin((1 - ratio(fromCentre(j), cx)) * Pi));
        case 11:
            return S(std::sin(ratio(fromCentre(j), R) * Pi));
        case 12:
            return S(std::sin(ratio(j, w - 1) * Pi / 2));
        case 13:
            return S(std::sin((1 - ratio(j, w - 1)) * Pi / 2));
        case 14:
            return S(std::sin(ty * Pi / 2));
        default: // 15
            return S(std::sin((1 - ty) * Pi / 2));
        }
    }

    // A framed panel: flat rim, rising edge, groove, falling moulding and
    // a raised field.
    int panel(int j) const
    {
        const double ex = std::fabs(ux - j);
        const double bx = ux - ex;
        const double m = std::min(bx, by);
        if (bx < 16 || by < 16)
            return 1;
        if (bx < 96 || by < 96)
            return int(std::fabs(std::sin((m - 16) / 80 * Pi / 2)) * 0.625 / 0.75 * 16383 + 0.5) + 1;
        if (bx < 121.6 || by < 121.6)
            return 255;
        if (bx < 153.6 || by < 153.6)
            return S(std::cos((m - 121.6) * 0.03125 * Pi / 2));
        return int(doubledome(ratio(ex, ux - 153.6), ratio(ey, uy - 153.6)) * 13055.799215686273 + 0.5) + 1;
    }

    int dome(int j) const
    {
        return int(doubledome(ratio(std::fabs(ux - j), ux), ratio(ey, uy)) * 16383 + 0.5) + 1;
    }

    // Straight slopes down or across.
    int ramp(int j) const
    {
        switch (number) {
        case 18:
            return int(ty * 16383 + 0.5) + 1;
        case 19:
            return int((1 - ty) * 16383 + 0.5) + 1;
        case 20:
            return int(ratio(j, w - 1) * 16383 + 0.5) + 1;
        default: // 21
            return int((1 - ratio(j, w - 1)) * 16383 + 0.5) + 1;
        }
    }

    double fromCentre(int j) const { return std::sqrt(double(cx - j) * (cx - j) + double(cy - i) * (cy - i)); }

    const int number, w, h;
    const double g;
    const int yOffset;
    const int cx, cy;
    const double R, ux, uy;
    const bool usePhase;
    std::vector<double> across;
    int i = 0;
    double ty = 0, ey = 0, by = 0, sinAy = 0, sin2Ay = 0;
};

} // namespace

void Surface::fill(unsigned short* heights, int w, int h, float pixelsPerInch, int xOffset, int yOffset,
    const unsigned short* mask) const
{
    if (!heights || w <= 0 || h <= 0)
        return;
    if (type == Material) {
        fillMaterial(material, heights, w, h, mask);
        return;
    }
    double g = Pi / (double(pixelsPerInch) * double(interval));
    if (!std::isfinite(g))
        g = 0; // no interval or resolution: no phase change
    TextureWindow window(textureNumber, w, h, g, xOffset, yOffset);
    for (int i = 0; i < h; ++i) {
        unsigned short* out = heights + size_t(i) * w;
        const unsigned short* mrow = mask ? mask + size_t(i) * w : nullptr;
        window.setRow(i);
        window.fillRow(out, mrow);
    }
}
