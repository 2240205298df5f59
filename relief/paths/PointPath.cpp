#include "relief/paths/PointPath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

using QelMath::Point2d;
using MPoint = QelMath::Point3d;
using QelMath::Rect2d;
using QelMath::Rect2di;

namespace {

std::atomic<PointPath::CenterlineMaker> g_centerlineMaker{nullptr};

// Where the nesting levels of the fill and the crossing rule disagree, the
// crossing rule holds: a self-crossing outline (a pentagram) encloses a
// region the fill reaches from inside it (through the crossing point), but
// a line from it to the outside crosses the outline an even number of
// times, so it is outside. Such a region moves one level deeper, to the
// level the rule gives it (odd levels are inside), when most of its cells
// say so; the outside and outline cells keep their labels. Crossings are
// taken through each cell's centre along its row, every polyline closed
// back to its start.
void evenOddLevels(const PointPath::Polylines& polylines, const Rect2di& rect, unsigned int* m,
                   const std::vector<int>& region, const std::vector<unsigned int>& labels)
{
    const int regions = int(labels.size());
    const int W = rect.width(), H = rect.height();
    std::vector<std::vector<double>> crossings(static_cast<size_t>(H));
    for (const auto& line : polylines) {
        const int count = int(line.size());
        for (int i = 0; count > 1 && i < count; ++i) {
            const Point2d& a = line[i];
            const Point2d& b = line[(i + 1) % count];
            const double ya = a.y - rect.top, yb = b.y - rect.top;
            if (!std::isfinite(ya) || !std::isfinite(yb) || !std::isfinite(a.x) || !std::isfinite(b.x) || ya == yb)
                continue;
            const double lo = std::max(0.0, std::ceil(std::min(ya, yb)));
            const double hi = std::min(double(H - 1), std::floor(std::max(ya, yb)));
            for (double y = lo; y <= hi; ++y)
                if ((ya < y && y <= yb) || (yb < y && y <= ya))
                    crossings[size_t(y)].push_back(a.x - rect.left + (y - ya) / (yb - ya) * (b.x - a.x));
        }
    }
    // Per region: cells the rule puts inside, minus those it puts outside.
    std::vector<long> vote(size_t(regions), 0);
    for (int r = 0; r < H; ++r) {
        std::vector<double>& xs = crossings[size_t(r)];
        std::sort(xs.begin(), xs.end());
        size_t k = 0;
        for (int c = 0; c < W; ++c) {
            while (k < xs.size() && xs[k] < c)
                ++k;
            const int id = region[size_t(r) * W + c];
            if (id >= 0)
                vote[size_t(id)] += (k & 1) ? 1 : -1;
        }
    }
    std::vector<bool> deeper(size_t(regions), false);
    bool any = false;
    for (int id = 0; id < regions; ++id) {
        // Region 0 is the outside.
        const bool inside = vote[size_t(id)] > 0;
        any |= deeper[size_t(id)] = id > 0 && vote[size_t(id)] != 0 && inside != bool(labels[size_t(id)] & 1);
    }
    if (!any)
        return;
    for (size_t i = 0; i < size_t(W) * size_t(H); ++i)
        if (region[i] >= 0 && deeper[size_t(region[i])])
            m[i] += 1;
}

} // namespace

PointPath::PointPath(const SplineData* outline)
{
    m_polylines = initPoints(outline, &m_complete);
    m_bounds = boundingBox(m_polylines);
}

PointPath::PointPath(const Polylines& polylines)
    : m_bounds(boundingBox(polylines)), m_polylines(polylines)
{
}

PointPath::PointPath(const PointPath& o)
    : m_paths(o.m_paths), m_bounds(o.m_bounds), m_polylines(o.m_polylines), m_complete(o.m_complete),
      m_stale(o.m_stale), m_scale(o.m_scale)
{
}

PointPath::~PointPath() = default;

Rect2d PointPath::boundingBox(const Polylines& polylines)
{
    bool any = false;
    Rect2d r;
    for (const auto& line : polylines)
        for (const Point2d& p : line) {
            if (!any) {
                r.setCoords(p.x, p.y, p.x, p.y);
                any = true;
            } else {
                r.left = std::min(r.left, p.x);
                r.right = std::max(r.right, p.x);
                r.top = std::min(r.top, p.y);
                r.bottom = std::max(r.bottom, p.y);
            }
        }
    return r;
}

unsigned int* PointPath::genMask(const Polylines& polylines, Rect2di rect, bool reportTouching)
{
    const int W = rect.width(), H = rect.height();
    if (W <= 0 || H <= 0)
        return new unsigned int[1]{0};
    const size_t n = size_t(W) * size_t(H);
    unsigned int* m = new unsigned int[n]();
    unsigned int label = 2;
    for (const auto& line : polylines) {
        for (const Point2d& p : line) {
            const double c = std::round(p.x - rect.left), r = std::round(p.y - rect.top);
            // Callers pad the rectangle; a point outside it (or not a number)
            // is not drawn.
            if (c >= 0 && c < W && r >= 0 && r < H)
                m[size_t(r) * W + size_t(c)] = label;
        }
        ++label;
    }
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            unsigned int& v = m[size_t(r) * W + c];
            if (v <= 1)
                continue;
            if (reportTouching) {
                static const int around[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1},
                                                 {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
                for (const auto& d : around) {
                    const int nc = c + d[0], nr = r + d[1];
                    if (nc < 0 || nc >= W || nr < 0 || nr >= H)
                        continue;
                    const unsigned int o = m[size_t(nr) * W + nc];
                    if (o > 1 && o != v) {
                        delete[] m;
                        return nullptr;
                    }
                }
            }
            v = 1;
        }

    // Regions by nesting level: the outside 2 (filled from cell 0), inside
    // an outline 3, a hole in it 4, an island in the hole 5, ...; outline
    // cells take the level of the first region they touch. Each level is
    // seeded by the empty cells next to the previous one.
    auto hasNeighbour = [&](size_t i, unsigned int value) {
        const int c = int(i % size_t(W)), r = int(i / size_t(W));
        return (c > 0 && m[i - 1] == value) || (c + 1 < W && m[i + 1] == value) ||
               (r > 0 && m[i - size_t(W)] == value) || (r + 1 < H && m[i + size_t(W)] == value);
    };
    std::vector<size_t> stack;
    std::vector<int> region(n, -1); // the fill each cell took its label from
    std::vector<unsigned int> labels;
    for (unsigned int previous = 1, next = 2;; previous = next, ++next) {
        bool filled = false;
        for (size_t i = 0; i < n; ++i) {
            if (previous == 1 && i > 0)
                break; // the outside is seeded from cell 0 only
            if (m[i] != 0 || (previous != 1 && !hasNeighbour(i, previous)))
                continue;
            filled = true;
            const int id = int(labels.size());
            labels.push_back(next);
            stack.push_back(i);
            m[i] = next;
            region[i] = id;
            while (!stack.empty()) {
                const size_t k = stack.back();
                stack.pop_back();
                const int kc = int(k % size_t(W)), kr = int(k / size_t(W));
                const size_t around[4] = {kc > 0 ? k - 1 : n, kc + 1 < W ? k + 1 : n,
                                          kr > 0 ? k - size_t(W) : n, kr + 1 < H ? k + size_t(W) : n};
                for (size_t j : around)
                    if (j < n && m[j] == 0) {
                        m[j] = next;
                        region[j] = id;
                        stack.push_back(j);
                    }
            }
        }
        // All at once: an outline cell relabelled here must not pass the
        // label on to the outline cells after it (a self-crossing outline's
        // inner edges would join its outside, and the region they enclose
        // would count as inside).
        std::vector<size_t> touching;
        for (size_t i = 0; i < n; ++i)
            if (m[i] == 1 && hasNeighbour(i, next))
                touching.push_back(i);
        for (size_t i : touching)
            m[i] = next;
        if (!filled)
            break;
    }
    evenOddLevels(polylines, rect, m, region, labels);
    return m;
}

bool PointPath::isInside(unsigned int region)
{
    return region >= 3 && (region & 1);
}

PathList PointPath::getPaths(int scale) const
{
    if (m_stale || scale != m_scale) {
        m_paths.clear();
        for (const auto& line : m_polylines) {
            Path* p = new Path(scale);
            for (const Point2d& q : line)
                p->put(q.x, q.y, 0);
            p->end();
            m_paths.append(p);
        }
        m_scale = scale;
        m_stale = false;
    }
    return m_paths;
}

PointPath* PointPath::makeCenterline(const SplineData* outline, Bit* bit)
{
    if (CenterlineMaker maker = g_centerlineMaker.load())
        return maker(outline, bit);
    return new PointPath(outline);
}

void PointPath::setCenterlineMaker(CenterlineMaker maker)
{
    g_centerlineMaker.store(maker);
}
