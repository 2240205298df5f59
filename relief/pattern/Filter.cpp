/*
 * Rotates a height map by working backwards from each destination cell to a position in the
 * source, and tracks the rectangle its non-zero cells cover. turnSteps gives the starting position
 * and the steps per row and column. rotate sums these in float and takes each value from
 * rotatedCell.
 */
#include "relief/pattern/Filter.h"

#include <cmath>

Filter::TurnSteps Filter::turnSteps(float degrees, int w, int h, int W, int H)
{
    TurnSteps t;
    const float alpha = degrees * float(-M_PI / 180.0);
    t.s = std::sin(alpha);
    t.c = std::cos(alpha);
    t.s2 = std::sin(alpha + float(M_PI / 2));
    t.c2 = std::cos(alpha + float(M_PI / 2));
    const int d = (H + 1) / 2;
    const int f = (W + 1) / 2;
    // Solved so that row d, column f lands on the source's centre: at 0 degrees with w = W = 5,
    // rowU is 3 - 0 - 3 = 0. The 1e-6 lifts positions that rounding leaves just below 0, which
    // rotatedCell would reject.
    t.rowU = float((w + 1) / 2) - t.s * d - t.s2 * f + 1e-6f;
    t.rowV = float((h + 1) / 2) - t.c * d - t.c2 * f + 1e-6f;
    return t;
}

QRect Filter::rotate(float degrees, const uint16_t* source, int w, int h, uint16_t* dest,
                     int W, int H, bool strict)
{
    if (!dest)
        W = H = int(std::sqrt(double(w) * w + double(h) * h)) + 1;

    const TurnSteps t = turnSteps(degrees, w, h, W, H);
    const float s = t.s, c = t.c, s2 = t.s2, c2 = t.c2;
    float rowU = t.rowU, rowV = t.rowV;

    int left = 0, top = 0, right = -1, bottom = -1;
    bool any = false;
    for (int row = 0; row < H; ++row, rowU += s, rowV += c) {
        float u = rowU, v = rowV;
        int first = -1, last = -1;
        uint16_t* out = dest ? dest + size_t(row) * W : nullptr;
        for (int col = 0; col < W; ++col, u += s2, v += c2) {
            const int value = rotatedCell(source, w, h, u, v, strict);
            if (out)
                out[col] = uint16_t(value);
            if (value != 0) {
                if (first < 0)
                    first = col;
                last = col;
            }
        }
        if (first >= 0) {
            if (!any) {
                left = first;
                right = last;
                top = row;
                any = true;
            }
            left = std::min(left, first);
            right = std::max(right, last);
            bottom = row;
        }
    }
    if (!any)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
