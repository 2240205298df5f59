#include "stl/mesh/CapTessellator.h"

#include "stl/mesh/ProgressSteps.h"
#include "stl/mesh/SinglePrecision.h"
#include "stl/mesh/StlShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

namespace stl::cap {

namespace {

bool advance(ProgressShare* share, qint64 n = 1)
{
    return !share || share->advance(n);
}

bool poll(ProgressShare* share)
{
    return !share || share->poll();
}

} // namespace

QList<Segment> edgesInPlane(const QList<StlFile::Facet>& pieces, double z, ProgressShare* share)
{
    QList<Segment> all;
    for (const StlFile::Facet& f : pieces) {
        if (!advance(share))
            return {};
        const Point3d<double> c[3] = {f.corner1, f.corner2, f.corner3};
        for (int i = 0; i < 3; ++i)
            if (c[i].z == z && c[(i + 1) % 3].z == z)
                all.append({c[i], c[(i + 1) % 3]});
    }
    // An edge met by two pieces running opposite ways is closed already
    // (a face lying in the plane beside a wall, or two walls folding at
    // the plane); what is left is the outline the cap must close. Edges are
    // sorted by their ends regardless of direction, so that each one's
    // partners sit next to it.
    struct Entry
    {
        std::array<double, 6> key; // the lesser end first
        bool forward; // the edge runs from the lesser end
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(all.size()));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Point3d<double>& a = all[i].start;
        const Point3d<double>& b = all[i].end;
        const bool forward = std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        const Point3d<double>& lo = forward ? a : b;
        const Point3d<double>& hi = forward ? b : a;
        entries.push_back({{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}, forward, i});
    }
    std::sort(entries.begin(), entries.end(),
        [](const Entry& p, const Entry& q) { return std::tie(p.key, p.index) < std::tie(q.key, q.index); });
    std::vector<char> closed(size_t(all.size()), 0);
    for (size_t i = 0; i < entries.size();) {
        size_t j = i;
        while (j < entries.size() && entries[j].key == entries[i].key)
            ++j;
        // Within one edge, pair each forward run with a backward one.
        std::vector<qsizetype> forward, backward;
        for (size_t k = i; k < j; ++k)
            (entries[k].forward ? forward : backward).push_back(entries[k].index);
        for (size_t k = 0; k < std::min(forward.size(), backward.size()); ++k)
            closed[size_t(forward[k])] = closed[size_t(backward[k])] = 1;
        i = j;
    }
    QList<Segment> out;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (!closed[size_t(i)])
            out.append(all[i]);
    return out;
}

namespace {

using P = Point3d<double>;

// The widest gap between two chained ends, in x and y.
constexpr double Gap = 1e-6;

// The segments by the grid cell (of the gap's size) of their ends, so that
// the segment ending at a point is found among a few neighbours.
class EndIndex
{
public:
    explicit EndIndex(const QList<Segment>& segments)
    {
        m_entries.reserve(size_t(segments.size()));
        m_exact.reserve(size_t(segments.size()));
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const P& e = segments[i].end;
            m_entries.push_back({cell(e.x), cell(e.y), i});
            m_exact.push_back({e.x, e.y, i});
        }
        std::sort(m_entries.begin(), m_entries.end());
        std::sort(m_exact.begin(), m_exact.end());
    }

    // Calls visit(j) for every segment ending exactly at p (in x and y).
    template <typename Visit> void at(const P& p, Visit&& visit) const
    {
        const Entry key {p.x, p.y, -1};
        for (auto it = std::lower_bound(m_exact.begin(), m_exact.end(), key);
             it != m_exact.end() && it->cx == p.x && it->cy == p.y; ++it)
            visit(it->index);
    }

    // Calls visit(j) for every segment whose end lies in the cell of p or
    // one next to it.
    template <typename Visit> void near(const P& p, Visit&& visit) const
    {
        const double cx = cell(p.x), cy = cell(p.y);
        for (double dx = -1; dx <= 1; ++dx) {
            for (double dy = -1; dy <= 1; ++dy) {
                const Entry key {cx + dx, cy + dy, -1};
                auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key);
                for (; it != m_entries.end() && it->cx == key.cx && it->cy == key.cy; ++it)
                    visit(it->index);
            }
        }
    }

private:
    struct Entry
    {
        double cx, cy;
        qsizetype index;
        bool operator<(const Entry& o) const
        {
            return std::tie(cx, cy, index) < std::tie(o.cx, o.cy, o.index);
        }
    };

    static double cell(double v) { return std::floor(v / Gap); }

    std::vector<Entry> m_entries; // by cell
    std::vector<Entry> m_exact; // by position
};

} // namespace

QList<QList<Point3d<double>>> chainLoops(QList<Segment> segments, ProgressShare* share, int* open)
{
    if (open)
        *open = 0;
    // Only edges of no length at all are dropped: every other one is an
    // edge of a wall that the cap must meet.
    segments.removeIf([](const Segment& s) { return s.start == s.end; });
    const qsizetype n = segments.size();
    const EndIndex index(segments);
    std::vector<char> used(size_t(n), 0);
    QList<QList<Point3d<double>>> loops;
    for (qsizetype first = 0; first < n; ++first) {
        if (used[size_t(first)])
            continue;
        if (!advance(share))
            return {};
        used[size_t(first)] = 1;
        QList<Point3d<double>> points {segments[first].end};
        qsizetype cur = first;
        bool closed = false;
        for (;;) {
            // The segment ending where this one starts: an equal end first
            // (closing the loop when it can), else the nearest within the gap.
            const P want = segments[cur].start;
            qsizetype found = -1;
            bool exact = false;
            double best = Gap;
            const auto consider = [&](qsizetype j) {
                if (j == cur || (used[size_t(j)] && j != first))
                    return;
                const P& end = segments[j].end;
                if (eq(end, want)) {
                    if (!exact || j == first)
                        found = j;
                    exact = true;
                    return;
                }
                const double d = std::hypot(end.x - want.x, end.y - want.y);
                if (!exact && d < best) {
                    best = d;
                    found = j;
                }
            };
            index.at(want, consider);
            if (found < 0)
                index.near(want, consider);
            if (found < 0)
                break; // the chain stays open: give the loop up
            if (found == first) {
                closed = true;
                break;
            }
            used[size_t(found)] = 1;
            points.append(segments[found].end);
            cur = found;
            if (!advance(share))
                return {};
        }
        if (closed) {
            points.append(points.first());
            if (points.size() > 3)
                loops.append(points);
        } else if (open) {
            ++*open;
        }
    }
    return loops;
}

namespace {

// One closed loop of a cap without its repeated last point.
struct Ring
{
    std::vector<P> points;
    double area = 0; // positive when counter-clockwise seen from above
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    int depth = 0; // how many other loops enclose it
    int parent = -1; // the loop that encloses it most closely
};

Ring makeRing(const QList<P>& loop)
{
    Ring r;
    r.points.assign(loop.begin(), loop.end() - 1);
    r.minX = r.maxX = r.points[0].x;
    r.minY = r.maxY = r.points[0].y;
    for (size_t i = 0; i < r.points.size(); ++i) {
        const P& a = r.points[i];
        const P& b = r.points[(i + 1) % r.points.size()];
        r.area += (a.x * b.y - b.x * a.y) / 2;
        r.minX = std::min(r.minX, a.x);
        r.maxX = std::max(r.maxX, a.x);
        r.minY = std::min(r.minY, a.y);
        r.maxY = std::max(r.maxY, a.y);
    }
    return r;
}

// 1 inside, -1 outside, 0 on the outline (even-odd rule).
int locate(const P& p, const std::vector<P>& ring)
{
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const P& a = ring[j];
        const P& b = ring[i];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross == 0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y)
            && p.y <= std::max(a.y, b.y))
            return 0;
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x)
                inside = !inside;
        }
    }
    return inside ? 1 : -1;
}

bool encloses(const Ring& outer, const Ring& inner)
{
    if (inner.minX < outer.minX || inner.maxX > outer.maxX || inner.minY < outer.minY
        || inner.maxY > outer.maxY)
        return false;
    for (const P& p : inner.points)
        if (const int where = locate(p, outer.points))
            return where > 0;
    return false; // the same outline
}

// Which loops lie inside which: an even depth is an outline, an odd one a
// hole of its parent.
bool nest(std::vector<Ring>& rings, ProgressShare* share)
{
    for (size_t i = 0; i < rings.size(); ++i) {
        if (!advance(share))
            return false;
        for (size_t j = 0; j < rings.size(); ++j) {
            if (!poll(share))
                return false;
            if (i == j || !encloses(rings[j], rings[i]))
                continue;
            ++rings[i].depth;
            const int p = rings[i].parent;
            if (p < 0 || std::abs(rings[j].area) < std::abs(rings[size_t(p)].area))
                rings[i].parent = int(j);
        }
    }
    return true;
}

// Ear clipping of one outline with its holes, on a ring of linked corners
// at their positions in single precision, where the caps are written: an
// ear is cut only where its corners turn there, so that no triangle lies
// on one line as written (corners of single precision values give exact
// differences, and products that are equal come out equal). Coordinates are
// mirrored when the outline runs clockwise, so that here it always runs
// counter-clockwise and its holes clockwise; the triangles come out wound
// like the outline in the real plane.
class EarClipper
{
public:
    EarClipper(double mirror, const std::vector<P>* points, ProgressShare* share)
        : m_mirror(mirror), m_points(points), m_share(share)
    {
    }

    // Links a loop of point indices into a ring; returns its first node.
    int addRing(const std::vector<int>& indices, bool reversed)
    {
        const int first = int(m_nodes.size());
        const int n = int(indices.size());
        for (int k = 0; k < n; ++k) {
            const int i = indices[size_t(reversed ? n - 1 - k : k)];
            m_nodes.push_back({m_mirror * (*m_points)[size_t(i)].x, (*m_points)[size_t(i)].y, i,
                first + (k + n - 1) % n, first + (k + 1) % n});
        }
        return first;
    }

    // Joins a hole's ring to the outline's through a pair of edges running
    // both ways between a corner of each, seen from one another.
    void bridge(int outer, int hole)
    {
        int left = hole;
        for (int p = m_nodes[size_t(hole)].next; p != hole; p = m_nodes[size_t(p)].next)
            if (m_nodes[size_t(p)].x < m_nodes[size_t(left)].x
                || (m_nodes[size_t(p)].x == m_nodes[size_t(left)].x
                    && m_nodes[size_t(p)].y < m_nodes[size_t(left)].y))
                left = p;
        int to = findBridge(left, outer);
        if (to < 0)
            to = nearest(left, outer);
        split(to, left);
    }

    // Triangles of point indices, each wound like the ring; false after a
    // cancel.
    bool clip(int start, std::vector<std::array<int, 3>>* out)
    {
        indexReflex(start);
        int count = 1;
        for (int p = next(start); p != start; p = next(p))
            ++count;
        int ear = start, stop = start;
        while (count > 3) {
            if (!poll(m_share))
                return false;
            const int c = next(ear);
            if (isEar(ear)) {
                if (!advance(m_share))
                    return false;
                cut(ear, out);
                --count;
                ear = next(c);
                stop = ear;
                continue;
            }
            ear = c;
            if (ear == stop) {
                // No ear in a whole round (a loop that touches itself or
                // runs back on itself): clip a convex corner, or any, so
                // that every edge of the loop still gets its triangle.
                int pick = ear;
                for (int p = next(ear); p != ear; p = next(p))
                    if (turn(prev(p), p, next(p)) > 0) {
                        pick = p;
                        break;
                    }
                ear = next(pick);
                cut(pick, out);
                --count;
                stop = ear;
            }
        }
        out->push_back(
            {m_nodes[size_t(prev(ear))].point, m_nodes[size_t(ear)].point, m_nodes[size_t(next(ear))].point});
        return true;
    }

private:
    struct Node
    {
        double x, y;
        int point;
        int prev, next;
        bool gone = false;
    };

    int next(int i) const { return m_nodes[size_t(i)].next; }
    int prev(int i) const { return m_nodes[size_t(i)].prev; }

    // Positive when a, b, c turn left (counter-clockwise).
    double turn(int a, int b, int c) const
    {
        const Node& p = m_nodes[size_t(a)];
        const Node& q = m_nodes[size_t(b)];
        const Node& r = m_nodes[size_t(c)];
        return (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
    }

    static bool inTriangle(
        double ax, double ay, double bx, double by, double cx, double cy, double px, double py)
    {
        return (cx - px) * (ay - py) >= (ax - px) * (cy - py)
            && (ax - px) * (by - py) >= (bx - px) * (ay - py)
            && (bx - px) * (cy - py) >= (cx - px) * (by - py);
    }

    bool sameSpot(int i, int j) const
    {
        return m_nodes[size_t(i)].x == m_nodes[size_t(j)].x && m_nodes[size_t(i)].y == m_nodes[size_t(j)].y;
    }

    // The corner of the outline a hole's leftmost corner sees to its left.
    int findBridge(int hole, int outer) const
    {
        const double hx = m_nodes[size_t(hole)].x, hy = m_nodes[size_t(hole)].y;
        double qx = -INFINITY;
        int m = -1;
        int p = outer;
        do {
            const Node& a = m_nodes[size_t(p)];
            const Node& b = m_nodes[size_t(a.next)];
            if (hy <= a.y && hy >= b.y && b.y != a.y) {
                const double x = a.x + (hy - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x <= hx && x > qx) {
                    qx = x;
                    m = a.x < b.x ? p : a.next;
                    if (x == hx)
                        return m;
                }
            }
            p = a.next;
        } while (p != outer);
        if (m < 0)
            return -1;
        // A corner inside the triangle of the hole's corner, the ray's hit
        // and the candidate may hide it; take the one nearest the ray.
        const int stop = m;
        const double mx = m_nodes[size_t(m)].x, my = m_nodes[size_t(m)].y;
        double tanMin = INFINITY;
        p = m;
        do {
            const Node& n = m_nodes[size_t(p)];
            if (hx >= n.x && n.x >= mx && hx != n.x
                && inTriangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, n.x, n.y)) {
                const double tan = std::abs(hy - n.y) / (hx - n.x);
                if (locallyInside(p, hole)
                    && (tan < tanMin || (tan == tanMin && n.x > m_nodes[size_t(m)].x))) {
                    m = p;
                    tanMin = tan;
                }
            }
            p = n.next;
        } while (p != stop);
        return m;
    }

    bool locallyInside(int a, int b) const
    {
        return turn(prev(a), a, next(a)) > 0 ? turn(a, b, next(a)) <= 0 && turn(a, prev(a), b) <= 0
                                             : turn(a, b, prev(a)) > 0 || turn(a, next(a), b) > 0;
    }

    int nearest(int hole, int outer) const
    {
        int best = outer;
        double bestD = INFINITY;
        int p = outer;
        do {
            const double dx = m_nodes[size_t(p)].x - m_nodes[size_t(hole)].x;
            const double dy = m_nodes[size_t(p)].y - m_nodes[size_t(hole)].y;
            if (dx * dx + dy * dy < bestD) {
                bestD = dx * dx + dy * dy;
                best = p;
            }
            p = next(p);
        } while (p != outer);
        return best;
    }

    // Links a to b by two new edges, duplicating both corners.
    void split(int a, int b)
    {
        const int a2 = int(m_nodes.size()), b2 = a2 + 1;
        const int an = next(a), bp = prev(b);
        m_nodes.push_back(m_nodes[size_t(a)]);
        m_nodes.push_back(m_nodes[size_t(b)]);
        m_nodes[size_t(a)].next = b;
        m_nodes[size_t(b)].prev = a;
        m_nodes[size_t(a2)].next = an;
        m_nodes[size_t(an)].prev = a2;
        m_nodes[size_t(b2)].next = a2;
        m_nodes[size_t(a2)].prev = b2;
        m_nodes[size_t(bp)].next = b2;
        m_nodes[size_t(b2)].prev = bp;
    }

    // Only corners that do not turn left can lie inside an ear; they are
    // kept in a grid so that each ear looks at the few near it.
    void indexReflex(int start)
    {
        std::vector<int> reflex;
        double minX = m_nodes[size_t(start)].x, maxX = minX, minY = m_nodes[size_t(start)].y, maxY = minY;
        int p = start;
        do {
            const Node& n = m_nodes[size_t(p)];
            minX = std::min(minX, n.x);
            maxX = std::max(maxX, n.x);
            minY = std::min(minY, n.y);
            maxY = std::max(maxY, n.y);
            if (turn(n.prev, p, n.next) <= 0)
                reflex.push_back(p);
            p = n.next;
        } while (p != start);
        m_side = std::max(1, int(std::sqrt(double(reflex.size()))));
        m_minX = minX;
        m_minY = minY;
        m_cellW = (maxX - minX) / m_side;
        m_cellH = (maxY - minY) / m_side;
        m_grid.assign(size_t(m_side) * size_t(m_side), {});
        for (int r : reflex)
            m_grid[size_t(cellY(m_nodes[size_t(r)].y)) * size_t(m_side) + size_t(cellX(m_nodes[size_t(r)].x))]
                .push_back(r);
    }

    int cellX(double x) const { return cellOf((x - m_minX) / m_cellW); }
    int cellY(double y) const { return cellOf((y - m_minY) / m_cellH); }
    // Clamped before it becomes an integer: coordinates near the range of
    // a double make the quotient huge, infinite or not a number.
    int cellOf(double t) const
    {
        if (!(t > 0))
            return 0;
        return t < m_side - 1 ? int(t) : m_side - 1;
    }

    bool isEar(int ear)
    {
        const int a = prev(ear), c = next(ear);
        if (turn(a, ear, c) <= 0)
            return false;
        const Node& A = m_nodes[size_t(a)];
        const Node& B = m_nodes[size_t(ear)];
        const Node& C = m_nodes[size_t(c)];
        const int x0 = cellX(std::min({A.x, B.x, C.x})), x1 = cellX(std::max({A.x, B.x, C.x}));
        const int y0 = cellY(std::min({A.y, B.y, C.y})), y1 = cellY(std::max({A.y, B.y, C.y}));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                std::vector<int>& cell = m_grid[size_t(y) * size_t(m_side) + size_t(x)];
                for (size_t k = 0; k < cell.size();) {
                    const int p = cell[k];
                    const Node& n = m_nodes[size_t(p)];
                    // Corners clipped away or turned convex never count
                    // again: they leave the grid as they are met.
                    if (n.gone || turn(n.prev, p, n.next) > 0) {
                        cell[k] = cell.back();
                        cell.pop_back();
                        continue;
                    }
                    ++k;
                    if (p == a || p == ear || p == c || sameSpot(p, a) || sameSpot(p, ear) || sameSpot(p, c))
                        continue;
                    if (inTriangle(A.x, A.y, B.x, B.y, C.x, C.y, n.x, n.y))
                        return false;
                }
            }
        }
        return true;
    }

    void cut(int ear, std::vector<std::array<int, 3>>* out)
    {
        const int a = prev(ear), c = next(ear);
        out->push_back({m_nodes[size_t(a)].point, m_nodes[size_t(ear)].point, m_nodes[size_t(c)].point});
        m_nodes[size_t(a)].next = c;
        m_nodes[size_t(c)].prev = a;
        m_nodes[size_t(ear)].gone = true;
    }

    double m_mirror;
    const std::vector<P>* m_points;
    ProgressShare* m_share;
    std::vector<Node> m_nodes;
    std::vector<std::vector<int>> m_grid;
    int m_side = 1;
    double m_minX = 0, m_minY = 0, m_cellW = 0, m_cellH = 0;
};

// A corner as a binary file holds it.
P written(const P& p)
{
    return inSingle(p);
}

// The corners of a loop, in the order given, less those that become one
// with a neighbour, or make a spike out and back, once written: each one
// taken out leaves a triangle of it and its neighbours (*vanishing), which
// closes the cap in double precision and is left out of the file, where
// two of its corners are one point. What remains has no two neighbouring
// corners at one point as written; fewer than three corners: nothing to
// clip.
std::vector<int> withoutCollapses(const std::vector<int>& loop, const std::vector<P>& flat,
                                  std::vector<std::array<int, 3>>* vanishing)
{
    const auto same = [&](int a, int b) { return flat[size_t(a)].x == flat[size_t(b)].x && flat[size_t(a)].y == flat[size_t(b)].y; };
    const auto degenerate = [&](int a, int b, int c) { return same(a, b) || same(b, c) || same(c, a); };
    std::deque<int> ring;
    for (int i : loop) {
        ring.push_back(i);
        while (ring.size() >= 3 && degenerate(ring[ring.size() - 3], ring[ring.size() - 2], ring.back())) {
            const int c = ring.back();
            ring.pop_back();
            vanishing->push_back({ring[ring.size() - 2], ring.back(), c});
            ring.back() = c;
        }
    }
    // Across the loop's seam.
    while (ring.size() >= 3) {
        const size_t n = ring.size();
        if (degenerate(ring[n - 2], ring[n - 1], ring[0])) {
            vanishing->push_back({ring[n - 2], ring[n - 1], ring[0]});
            ring.pop_back();
        } else if (degenerate(ring[n - 1], ring[0], ring[1])) {
            vanishing->push_back({ring[n - 1], ring[0], ring[1]});
            ring.pop_front();
        } else {
            break;
        }
    }
    if (ring.size() < 3) {
        // A loop that collapses to a point or a line out and back: its
        // last two corners' edges run both ways and close each other.
        return {};
    }
    return std::vector<int>(ring.begin(), ring.end());
}

// Ear clipping leaves a triangle on one line where a corner of the
// outline lies on the straight line between its neighbours as written
// (outlines sampled from curves have many): its middle corner is then split
// into the triangle across its long side, which keeps every edge it had.
// Triangles of two corners at one point are left: the file leaves them out.
void splitFlatTriangles(std::vector<std::array<int, 3>>* triangles, const std::vector<P>& flat)
{
    auto& tris = *triangles;
    auto at = [&](int i) -> const P& { return flat[size_t(i)]; };
    auto flatOnLine = [&](const std::array<int, 3>& t) {
        const P &a = at(t[0]), &b = at(t[1]), &c = at(t[2]);
        if ((a.x == b.x && a.y == b.y) || (b.x == c.x && b.y == c.y) || (c.x == a.x && c.y == a.y))
            return false;
        return (b.x - a.x) * (c.y - a.y) == (b.y - a.y) * (c.x - a.x);
    };
    std::map<std::pair<int, int>, size_t> byEdge;
    for (size_t k = 0; k < tris.size(); ++k)
        for (int i = 0; i < 3; ++i)
            byEdge[{tris[k][size_t(i)], tris[k][size_t((i + 1) % 3)]}] = k;
    for (size_t round = 0; round < tris.size() + 8; ++round) {
        bool changed = false;
        for (size_t k = 0; k < tris.size(); ++k) {
            if (!flatOnLine(tris[k]))
                continue;
            // The middle corner: the one between the other two.
            int mid = 0;
            for (int i = 0; i < 3; ++i) {
                const P &p = at(tris[k][size_t((i + 2) % 3)]), &m = at(tris[k][size_t(i)]), &q = at(tris[k][size_t((i + 1) % 3)]);
                if ((m.x - p.x) * (q.x - m.x) + (m.y - p.y) * (q.y - m.y) > 0)
                    mid = i;
            }
            const int a = tris[k][size_t((mid + 2) % 3)], m = tris[k][size_t(mid)], b = tris[k][size_t((mid + 1) % 3)];
            const auto across = byEdge.find({a, b});
            if (across == byEdge.end())
                continue;
            const size_t n = across->second;
            int x = -1;
            for (int v : tris[n])
                if (v != a && v != b)
                    x = v;
            if (x < 0)
                continue;
            for (size_t t : {k, n})
                for (int i = 0; i < 3; ++i)
                    byEdge.erase({tris[t][size_t(i)], tris[t][size_t((i + 1) % 3)]});
            tris[k] = {a, m, x};
            tris[n] = {m, b, x};
            for (size_t t : {k, n})
                for (int i = 0; i < 3; ++i)
                    byEdge[{tris[t][size_t(i)], tris[t][size_t((i + 1) % 3)]}] = t;
            changed = true;
        }
        if (!changed)
            break;
    }
}

} // namespace

QList<StlFile::Facet> triangulate(const QList<QList<Point3d<double>>>& loops, int32_t tag, ProgressShare* share)
{
    std::vector<Ring> rings;
    for (const QList<P>& loop : loops)
        if (loop.size() > 3)
            rings.push_back(makeRing(loop));
    if (!nest(rings, share))
        return {};
    // Every corner once, by ring, so that triangles name corners by index.
    std::vector<P> points;
    std::vector<std::vector<int>> indices(rings.size());
    for (size_t r = 0; r < rings.size(); ++r)
        for (const P& p : rings[r].points) {
            indices[r].push_back(int(points.size()));
            points.push_back(p);
        }

    // The corners as written: the clipping works there.
    std::vector<P> flat;
    flat.reserve(points.size());
    for (const P& p : points)
        flat.push_back(written(p));

    QList<StlFile::Facet> out;
    std::vector<std::array<int, 3>> triangles;
    for (size_t r = 0; r < rings.size(); ++r) {
        if (rings[r].depth % 2 != 0)
            continue;
        const double mirror = rings[r].area < 0 ? -1 : 1;
        triangles.clear();
        // Each loop in the order the clipping takes it (a hole against the
        // outline), less the corners that collapse as written.
        auto loop = [&](size_t k, bool reversed) {
            std::vector<int> order = indices[k];
            if (reversed)
                std::reverse(order.begin(), order.end());
            return withoutCollapses(order, flat, &triangles);
        };
        const std::vector<int> outline = loop(r, false);
        EarClipper clipper(mirror, &flat, share);
        const int outer = outline.empty() ? -1 : clipper.addRing(outline, false);
        // Holes, leftmost first, each wound against the outline.
        std::vector<size_t> holes;
        for (size_t h = 0; h < rings.size(); ++h)
            if (rings[h].parent == int(r) && rings[h].depth % 2 != 0)
                holes.push_back(h);
        std::sort(holes.begin(), holes.end(), [&](size_t a, size_t b) {
            return mirror > 0 ? rings[a].minX < rings[b].minX : -rings[a].maxX < -rings[b].maxX;
        });
        for (size_t h : holes) {
            if (!advance(share))
                return {};
            const std::vector<int> hole = loop(h, mirror * rings[h].area > 0);
            if (outer >= 0 && !hole.empty())
                clipper.bridge(outer, clipper.addRing(hole, false));
        }
        if (outer >= 0 && !clipper.clip(outer, &triangles))
            return {};
        splitFlatTriangles(&triangles, flat);
        const Point3d<double> normal(0, 0, mirror);
        for (const auto& t : triangles) {
            StlFile::Facet f;
            f.normal = normal;
            f.corner1 = points[size_t(t[0])];
            f.corner2 = points[size_t(t[1])];
            f.corner3 = points[size_t(t[2])];
            f.tag = tag;
            out.append(f);
        }
    }
    return out;
}

} // namespace stl::cap
