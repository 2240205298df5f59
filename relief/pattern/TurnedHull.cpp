/*
 * Bounds the non-zero cells of a map by a convex polygon, then rasterises that polygon into column
 * ranges for a given turn. The constructor reduces each row to its outermost set cells, in
 * parallel for large maps, and hulls their grown corners into m_x and m_y. After that the map is
 * not read again: spans() carries the stored corners through the inverse of the turn and walks the
 * polygon's edges. A map without set cells leaves the corners empty, which spans() answers with
 * empty pairs.
 */
#include "relief/pattern/TurnedHull.h"

#include "foundation/threads/ParallelFor.h"
#include "relief/pattern/Pattern.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Point
{
    double x, y;
};

// Positive when o, a, b turn counter-clockwise, zero when they lie on one line.
double cross(const Point& o, const Point& a, const Point& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull, counter-clockwise, by the monotone chain.
std::vector<Point> convexHull(std::vector<Point> p)
{
    std::sort(p.begin(), p.end(), [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end(), [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
            p.end());
    if (p.size() < 3)
        return p;
    std::vector<Point> h(2 * p.size());
    size_t k = 0;
    for (const Point& q : p) {
        // Zero counts as a wrong turn too, so points in the middle of a straight edge are dropped.
        while (k >= 2 && cross(h[k - 2], h[k - 1], q) <= 0)
            --k;
        h[k++] = q;
    }
    // Starts at the last point but one; the bound k + 1 stops this chain from popping the lower
    // chain's end.
    for (size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The second chain ends on the starting point again, so the repeat is cut off.
    h.resize(k - 1);
    return h;
}

} // namespace

TurnedHull::TurnedHull(const uint16_t* map, int w, int h, double margin)
{
    if (w <= 0 || h <= 0)
        return;
    // Each row's first and last non-zero cells, runs of rows on several
    // threads for a large map (a quarter of a million cells a thread).
    std::vector<int> first(static_cast<size_t>(h), w), last(static_cast<size_t>(h), -1);
    // The product is taken before the shift: 2000 x 2000 cells give 15 runs, if there are that
    // many threads.
    const int runs = int(std::clamp<size_t>(size_t(w) * size_t(h) >> 18, 1,
                                            size_t(std::min(QelParallel::threads(), h))));
    QelParallel::forEach(
        runs,
        [&](int, int run) {
            // Neighbouring runs share their boundary formula, so each row belongs to exactly one
            // run and no two threads write the same element.
            for (int y = int(int64_t(h) * run / runs); y < int(int64_t(h) * (run + 1) / runs); ++y) {
                const uint16_t* row = map + size_t(y) * w;
                const uint16_t* f = firstSet(row, row + w);
                if (f == row + w)
                    continue;
                first[size_t(y)] = int(f - row);
                last[size_t(y)] = int(lastSet(f, row + w) - row);
            }
        },
        runs);
    std::vector<Point> corners;
    int left = w, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const int a = first[size_t(y)], b = last[size_t(y)];
        if (b < 0)
            continue;
        left = std::min(left, a);
        right = std::max(right, b);
        top = top < 0 ? y : top;
        bottom = y;
        for (const double dy : {-margin, margin}) {
            corners.push_back(Point{a - margin, y + dy});
            corners.push_back(Point{b + margin, y + dy});
        }
    }
    if (top < 0)
        return;
    m_set = QRect(QPoint(left, top), QPoint(right, bottom));
    for (const Point& p : convexHull(std::move(corners))) {
        m_x.push_back(p.x);
        m_y.push_back(p.y);
    }
}

void TurnedHull::spans(double u0, double v0, double su, double sv, double cu, double cv, int n,
                       std::vector<int>& spans) const
{
    spans.assign(size_t(2) * size_t(std::max(n, 0)), 0);
    const size_t count = m_x.size();
    const double det = cu * sv - su * cv;
    if (count == 0 || n <= 0 || det == 0)
        return;
    // The hull's corners in the square: (x, y) solves
    // u - u0 = x cu + y su, v - v0 = x cv + y sv.
    std::vector<double> xs(count), ys(count);
    for (size_t i = 0; i < count; ++i) {
        const double du = m_x[i] - u0, dv = m_y[i] - v0;
        xs[i] = (du * sv - su * dv) / det;
        ys[i] = (cu * dv - cv * du) / det;
    }
    // Each edge widens the rows it crosses to where it crosses them.
    constexpr double none = std::numeric_limits<double>::infinity();
    std::vector<double> lo(static_cast<size_t>(n), none), hi(static_cast<size_t>(n), -none);
    for (size_t i = 0; i < count; ++i) {
        const size_t j = (i + 1) % count;
        const double y0 = std::min(ys[i], ys[j]), y1 = std::max(ys[i], ys[j]);
        // Only whole rows within the edge count: y from 1.2 to 3.7 gives rows 2 and 3, from 1.2 to
        // 1.8 none. Clamping happens before the conversion, so distant corners cannot overflow
        // int.
        const int r0 = int(std::clamp(std::ceil(y0), 0.0, double(n)));
        const int r1 = int(std::clamp(std::floor(y1), -1.0, double(n - 1)));
        for (int r = r0; r <= r1; ++r) {
            double a = xs[i], b = xs[j];
            // An edge lying along a row has no single crossing and would divide by zero; both its
            // ends count instead.
            if (ys[j] != ys[i]) {
                a = b = xs[i] + (r - ys[i]) / (ys[j] - ys[i]) * (xs[j] - xs[i]);
            }
            lo[size_t(r)] = std::min({lo[size_t(r)], a, b});
            hi[size_t(r)] = std::max({hi[size_t(r)], a, b});
        }
    }
    // A column more on either side for the rounding of the corners.
    for (int r = 0; r < n; ++r) {
        if (lo[size_t(r)] > hi[size_t(r)])
            continue;
        const int a = int(std::max(0.0, std::floor(lo[size_t(r)]) - 1));
        // One past the last column: lo 2.3 and hi 5.6 give 1 and 8, columns 1 to 7.
        const int b = int(std::min(double(n), std::ceil(hi[size_t(r)]) + 2));
        if (a < b) {
            spans[size_t(2) * r] = a;
            spans[size_t(2) * r + 1] = b;
        }
    }
}
