/*
 * Fills samples whose value lies in an inclusive range, either across the whole map or only where
 * they connect to a start point. Both fills work in horizontal runs and pass the extent of each to
 * Bounds, which grows the returned rectangle. Neither clears its buffers first, so boundaryFill()
 * relies on the caller to prepare visited.
 */
#include "patterneditor/canvas/FloodFill.h"

#include <algorithm>
#include <vector>

namespace {
const QRect emptyRect(QPoint(0, 0), QPoint(-1, -1));

struct Bounds
{
    int left = 0, top = 0, right = -1, bottom = -1;
    bool any = false;
    void add(int x0, int x1, int y)
    {
        // The first run must replace the initial values; merging with them would stretch the
        // rectangle to column 0 and row 0.
        if (!any) {
            left = x0, right = x1, top = bottom = y;
            any = true;
            return;
        }
        left = std::min(left, x0);
        right = std::max(right, x1);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    QRect rect() const { return any ? QRect(QPoint(left, top), QPoint(right, bottom)) : emptyRect; }
};
} // namespace

QRect areaFill(const QPoint&, int w, int h, const uint16_t* in, uint16_t low, uint16_t high,
               uint16_t* out, uint16_t value)
{
    Bounds b;
    if (!in || !out || w <= 0 || h <= 0)
        return b.rect();
    for (int y = 0; y < h; ++y) {
        const uint16_t* row = in + size_t(y) * w;
        uint16_t* dst = out + size_t(y) * w;
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x) {
            const uint16_t s = row[x];
            if (s >= low && s <= high) {
                dst[x] = value;
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0)
            b.add(first, last, y);
    }
    return b.rect();
}

QRect boundaryFill(const QPoint& start, int w, int h, const uint16_t* in, uint16_t* visited,
                   uint16_t low, uint16_t high, uint16_t* out, uint16_t value)
{
    Bounds b;
    if (!in || !visited || w <= 0 || h <= 0 || start.x() < 0 || start.y() < 0 || start.x() >= w ||
        start.y() >= h)
        return b.rect();
    // The visited test is what ends the fill: a filled sample may still be in range in the input
    // and would otherwise match again.
    auto fillable = [&](size_t i) { return !visited[i] && in[i] >= low && in[i] <= high; };
    std::vector<QPoint> stack;
    stack.push_back(start);
    while (!stack.empty()) {
        QPoint p = stack.back();
        stack.pop_back();
        const int y = p.y();
        const size_t row = size_t(y) * w;
        int x = p.x();
        // Another run may have filled this point after it was pushed, so it is tested again.
        if (!fillable(row + x))
            continue;
        while (x > 0 && fillable(row + x - 1))
            --x;
        const int runStart = x;
        bool above = false, below = false;
        for (; x < w && fillable(row + x); ++x) {
            if (out)
                out[row + x] = value;
            visited[row + x] = 1;
            if (y >= 1) {
                // Only the start of each fillable stretch is pushed: if columns 2, 3 and 5 match
                // above, 2 and 5 go on the stack. Any part further left is found by the leftward
                // scan after the pop.
                const bool f = fillable(row - w + x);
                if (f && !above)
                    stack.emplace_back(x, y - 1);
                above = f;
            }
            if (y + 1 < h) {
                const bool f = fillable(row + w + x);
                if (f && !below)
                    stack.emplace_back(x, y + 1);
                below = f;
            }
        }
        // The loop stops one past the run, hence x - 1.
        b.add(runStart, x - 1, y);
    }
    return b.rect();
}
