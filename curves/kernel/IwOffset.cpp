#include "curves/kernel/IwOffset.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kScale = 1000.0; // polygon coordinates in 1/1000 cell

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Removes consecutive points closer than eps.
std::vector<IwVector3d> dedupe(const std::vector<IwVector3d>& in, double eps)
{
    std::vector<IwVector3d> out;
    out.reserve(in.size());
    for (const IwVector3d& p : in)
        if (out.empty() || (p - out.back()).Length() > eps)
            out.push_back(p);
    return out;
}

// Segments bucketed on a grid, so that a query visits only the segments
// near a box. Segment i runs from pts[i * stride] to pts[i * stride + 1]:
// stride 2 for loose pairs of points.
template <size_t stride> class Grid
{
public:
    Grid(const std::vector<IwVector3d>& pts, double cell)
    {
        const size_t count = pts.size() < 2 ? 0 : (pts.size() - 2) / stride + 1;
        m_seen.assign(count, 0);
        m_minX = m_maxX = pts.empty() ? 0.0 : pts[0].x;
        m_minY = m_maxY = pts.empty() ? 0.0 : pts[0].y;
        for (const IwVector3d& q : pts) {
            m_minX = std::min(m_minX, q.x);
            m_minY = std::min(m_minY, q.y);
            m_maxX = std::max(m_maxX, q.x);
            m_maxY = std::max(m_maxY, q.y);
        }
        // At most about a million cells, however small the cell asked for.
        m_cell = std::max({cell, (m_maxX - m_minX) / 1024.0, (m_maxY - m_minY) / 1024.0, 1e-9});
        m_w = long((m_maxX - m_minX) / m_cell) + 1;
        m_h = long((m_maxY - m_minY) / m_cell) + 1;
        m_cells.resize(size_t(m_w * m_h));
        for (size_t i = 0; i < count; ++i) {
            const IwVector3d &a = pts[i * stride], &b = pts[i * stride + 1];
            forCells(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y),
                     [&](size_t c) { m_cells[c].push_back(i); });
        }
    }
    // Calls f(i) once for every segment i whose cells meet the box.
    template <typename F> void near(double x0, double y0, double x1, double y1, const F& f)
    {
        ++m_stamp;
        forCells(x0, y0, x1, y1, [&](size_t c) {
            for (size_t i : m_cells[c])
                if (m_seen[i] != m_stamp) {
                    m_seen[i] = m_stamp;
                    f(i);
                }
        });
    }

private:
    template <typename F> void forCells(double x0, double y0, double x1, double y1, const F& f) const
    {
        const long cx0 = std::clamp(long(std::floor((x0 - m_minX) / m_cell)), 0L, m_w - 1);
        const long cx1 = std::clamp(long(std::floor((x1 - m_minX) / m_cell)), 0L, m_w - 1);
        const long cy0 = std::clamp(long(std::floor((y0 - m_minY) / m_cell)), 0L, m_h - 1);
        const long cy1 = std::clamp(long(std::floor((y1 - m_minY) / m_cell)), 0L, m_h - 1);
        for (long y = cy0; y <= cy1; ++y)
            for (long x = cx0; x <= cx1; ++x)
                f(size_t(y * m_w + x));
    }

    std::vector<std::vector<size_t>> m_cells;
    std::vector<unsigned> m_seen;
    unsigned m_stamp = 0;
    double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0, m_cell = 1;
    long m_w = 1, m_h = 1;
};
typedef Grid<2> PairGrid;

double pointSegmentDistance(const IwVector3d& q, const IwVector3d& a, const IwVector3d& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(q.x - a.x - t * dx, q.y - a.y - t * dy);
}

double segmentSegmentDistance(const IwVector3d& a, const IwVector3d& b, const IwVector3d& c, const IwVector3d& d)
{
    const double d1 = cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
    const double d2 = cross(b.x - a.x, b.y - a.y, d.x - a.x, d.y - a.y);
    const double d3 = cross(d.x - c.x, d.y - c.y, a.x - c.x, a.y - c.y);
    const double d4 = cross(d.x - c.x, d.y - c.y, b.x - c.x, b.y - c.y);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return 0.0;
    return std::min({pointSegmentDistance(a, c, d), pointSegmentDistance(b, c, d), pointSegmentDistance(c, a, b),
                     pointSegmentDistance(d, a, b)});
}

// The segments of a polyline in a binary tree over runs of consecutive
// points: each run is bounded by the capsule around its chord that holds
// all its points. A query descends only into runs that may come within a
// distance of a segment, so that the cost grows with the log of the
// polyline's size and not with how many of its segments lie near.
class CapsuleTree
{
public:
    explicit CapsuleTree(const std::vector<IwVector3d>& p) : m_p(p)
    {
        if (p.size() >= 2)
            build(0, p.size() - 1);
    }
    // Calls f(j) for every segment j (from p[j] to p[j + 1]) that may lie
    // within rho of the segment ab, until f answers false.
    template <typename F> void near(const IwVector3d& a, const IwVector3d& b, double rho, const F& f) const
    {
        if (!m_nodes.empty())
            visit(0, a, b, rho, f);
    }

private:
    struct Node
    {
        size_t first, last; // points; segments first .. last - 1
        double spread;      // largest distance of its points from the chord
        size_t left = 0, right = 0;
    };

    size_t build(size_t first, size_t last)
    {
        const size_t at = m_nodes.size();
        m_nodes.push_back({first, last, 0.0});
        double spread = 0;
        for (size_t k = first + 1; k < last; ++k)
            spread = std::max(spread, pointSegmentDistance(m_p[k], m_p[first], m_p[last]));
        m_nodes[at].spread = spread;
        if (last - first > 1) {
            const size_t mid = (first + last) / 2;
            const size_t l = build(first, mid);
            const size_t r = build(mid, last);
            m_nodes[at].left = l;
            m_nodes[at].right = r;
        }
        return at;
    }

    template <typename F>
    bool visit(size_t i, const IwVector3d& a, const IwVector3d& b, double rho, const F& f) const
    {
        const Node& n = m_nodes[i];
        if (segmentSegmentDistance(a, b, m_p[n.first], m_p[n.last]) - n.spread >= rho)
            return true;
        if (n.last - n.first == 1)
            return f(n.first);
        return visit(n.left, a, b, rho, f) && visit(n.right, a, b, rho, f);
    }

    const std::vector<IwVector3d>& m_p;
    std::vector<Node> m_nodes;
};

// The parameters u in [0, 1] of a + u (b - a) that lie within rho of the
// segment s0 s1: the line meets the segment's capsule (a rectangle and two
// half discs, a convex shape) in one interval, the union of its meetings
// with the rectangle and the two discs. False when they do not meet.
bool capsuleInterval(const IwVector3d& a, const IwVector3d& b, const IwVector3d& s0, const IwVector3d& s1,
                     double rho, double& lo, double& hi)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double A = dx * dx + dy * dy;
    if (!(A > 0))
        return false;
    lo = 1e300;
    hi = -1e300;
    auto take = [&](double l, double h) {
        if (l < h) {
            lo = std::min(lo, l);
            hi = std::max(hi, h);
        }
    };
    for (const IwVector3d& c : {s0, s1}) {
        const double ox = a.x - c.x, oy = a.y - c.y;
        const double B = 2 * (dx * ox + dy * oy), C = ox * ox + oy * oy - rho * rho;
        const double disc = B * B - 4 * A * C;
        if (disc > 0) {
            const double root = std::sqrt(disc);
            take((-B - root) / (2 * A), (-B + root) / (2 * A));
        }
    }
    const double ex = s1.x - s0.x, ey = s1.y - s0.y, len = std::hypot(ex, ey);
    if (len > 0) {
        const double ux = ex / len, uy = ey / len;
        // Along the segment: 0 <= t0 + u t1 <= len; across: |w0 + u w1| < rho.
        const double t0 = (a.x - s0.x) * ux + (a.y - s0.y) * uy, t1 = dx * ux + dy * uy;
        const double w0 = -(a.x - s0.x) * uy + (a.y - s0.y) * ux, w1 = -dx * uy + dy * ux;
        double l = -1e300, h = 1e300;
        auto slab = [&](double v0, double v1, double from, double to) {
            if (v1 == 0.0) {
                if (v0 < from || v0 > to)
                    h = l - 1;
                return;
            }
            double x = (from - v0) / v1, y = (to - v0) / v1;
            if (x > y)
                std::swap(x, y);
            l = std::max(l, x);
            h = std::min(h, y);
        };
        slab(t0, t1, 0.0, len);
        slab(w0, w1, -rho, rho);
        take(l, h);
    }
    lo = std::max(lo, 0.0);
    hi = std::min(hi, 1.0);
    return lo < hi;
}

// Proper crossing of segments ab and cd: parameters strictly inside both.
bool crossing(const IwVector3d& a, const IwVector3d& b, const IwVector3d& c, const IwVector3d& d, double& s,
              double& t)
{
    const double rx = b.x - a.x, ry = b.y - a.y, qx = d.x - c.x, qy = d.y - c.y;
    const double den = cross(rx, ry, qx, qy);
    if (std::fabs(den) < 1e-300)
        return false;
    const double wx = c.x - a.x, wy = c.y - a.y;
    s = cross(wx, wy, qx, qy) / den;
    t = cross(wx, wy, rx, ry) / den;
    const double eps = 1e-12;
    return s > eps && s < 1.0 - eps && t > eps && t < 1.0 - eps;
}

// The foot of q on the segments first .. of a polyline (from line[i] to
// line[i + 1]), the nearest one: its distance, with the segment and the
// point.
double footOn(const std::vector<IwVector3d>& line, size_t first, size_t end, const IwVector3d& q,
    size_t& segment, IwVector3d& at)
{
    double best = 1e300;
    for (size_t i = first; i + 1 < end; ++i) {
        const IwVector3d &a = line[i], &b = line[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        const IwVector3d f = a + (b - a) * t;
        const double dist = std::hypot(q.x - f.x, q.y - f.y);
        if (dist < best) {
            best = dist;
            segment = i;
            at = f;
        }
    }
    return best;
}

// The index of the first point of a polyline's last `length` (0 for a
// shorter line).
size_t tailStart(const std::vector<IwVector3d>& line, double length)
{
    size_t i = line.size() - 1;
    for (double walked = 0; i > 0 && walked < length; --i)
        walked += (line[i] - line[i - 1]).Length();
    return i;
}
// One past the index of the last point of a polyline's first `length`.
size_t headEnd(const std::vector<IwVector3d>& line, double length)
{
    size_t i = 0;
    for (double walked = 0; i + 1 < line.size() && walked < length; ++i)
        walked += (line[i + 1] - line[i]).Length();
    return i + 1;
}

// Whether every point of line from index `from` on lies within `near` of
// the first `length` of other.
bool besideHead(const std::vector<IwVector3d>& line, size_t from, const std::vector<IwVector3d>& other,
    double length, double near)
{
    const size_t head = headEnd(other, length);
    size_t s;
    IwVector3d at;
    for (size_t i = from; i < line.size(); ++i)
        if (footOn(other, 0, head, line[i], s, at) > near)
            return false;
    return true;
}

enum class Meeting { Apart, Covered, Joined };

// Joins next to cur where next, having started beside the last `reach` of
// cur, leaves it, provided the part of cur after that point lies beside
// next too. Covered: next lies wholly beside cur and adds nothing.
Meeting joinBeside(
    std::vector<IwVector3d>& cur, const std::vector<IwVector3d>& next, double near, double reach)
{
    const size_t tail = tailStart(cur, reach);
    // The run at the start of next that keeps beside the tail, and the foot
    // on cur of its last point.
    size_t beside = 0, segment = 0;
    IwVector3d foot;
    for (size_t s; beside < next.size(); ++beside) {
        IwVector3d at;
        if (footOn(cur, tail, cur.size(), next[beside], s, at) > near)
            break;
        segment = s;
        foot = at;
    }
    if (beside == next.size())
        return Meeting::Covered;
    if (beside == 0 || !besideHead(cur, segment + 1, next, 2 * reach + near, near))
        return Meeting::Apart;
    cur.resize(segment + 1);
    cur.push_back(foot);
    cur.insert(cur.end(), next.begin() + std::ptrdiff_t(beside - 1), next.end());
    return Meeting::Joined;
}

// A rail that wiggles by less than the tolerance (a spline fitted to grid
// points does) bends tighter than the distance at each wiggle, and its raw
// offset folds back there in slivers thinner than the tolerance. Their
// sides lie almost over each other and seldom cross cleanly, so the cuts
// leave short pieces over the piece before them or the one after, or
// starting a little behind the end of the one before. They are all one
// line: a piece lying wholly within `near` of a neighbour goes, and a piece
// that starts beside the end of the one before joins it where it leaves it
// (see joinBeside). Whatever goes lies within `near` of what stays.
std::vector<std::vector<IwVector3d>> joinSlivers(
    std::vector<std::vector<IwVector3d>> pieces, double near, double reach)
{
    std::vector<std::vector<IwVector3d>> out;
    for (std::vector<IwVector3d>& next : pieces) {
        for (;;) {
            if (out.empty()) {
                out.push_back(std::move(next));
                break;
            }
            if (joinBeside(out.back(), next, near, reach) != Meeting::Apart)
                break;
            if (!besideHead(out.back(), 0, next, 2 * reach + near, near)) {
                out.push_back(std::move(next));
                break;
            }
            out.pop_back(); // the piece before lies over the start of this one
        }
    }
    return out;
}

// The one-sided offset of an open polyline, as the polygon offset of the
// rail gives it: the raw offset (each segment moved by d, outside corners
// joined by an arc or a miter, inside corners through the rail's vertex)
// loses every part that comes closer to the rail than the distance. The
// raw line is cut where it crosses itself and where it enters the band of
// another part of the rail; a part stays when its middle keeps the
// distance (within the tolerance). Pieces come in the rail's order and
// direction.
class OpenOffset
{
public:
    OpenOffset(double d, bool sharp) : d(d), r(std::fabs(d)), sharp(sharp) { }
    std::vector<std::vector<IwVector3d>> run(const std::vector<IwVector3d>& in, double tol);

private:
    typedef std::vector<std::pair<double, double>> Spans;

    void setRail(const std::vector<IwVector3d>& in, double tol);
    void rawLine();
    void corner(size_t i);
    void roundCorner(const IwVector3d& v, const IwVector3d& a1, const IwVector3d& b0);
    void bands();
    void selfCrossings();
    void assemble();
    void cutSegment(size_t k);
    bool backTo(const IwVector3d& q);
    void extend(const IwVector3d& q0, const IwVector3d& q1);
    std::vector<std::vector<IwVector3d>> finish();

    const double d, r;
    const bool sharp;
    // The rail (repeated points dropped) and its segments' left normals.
    std::vector<IwVector3d> p;
    size_t n = 0;
    std::vector<IwVector3d> nrm;
    double extent = 0;
    // A part is kept when its middle lies no closer than r - delta / 4; the
    // cuts fall where the raw line comes within r - delta. Arcs are drawn
    // with chords that dip at most delta / 8 inside the circle.
    double delta = 0, sagitta = 0;
    // The raw offset and, per segment of it, the parts within r - delta of
    // the rail (where it is cut), within r - delta / 4 (what a part between
    // cuts must keep clear of at its middle), whether it goes whole, and
    // where the line crosses it.
    std::vector<IwVector3d> raw;
    size_t m = 0;
    std::vector<Spans> cutSpans, clearSpans;
    std::vector<char> gone;
    std::vector<std::vector<double>> crossings;
    // The pieces kept, and the one being built.
    std::vector<std::vector<IwVector3d>> pieces;
    std::vector<IwVector3d> cur;
    // A piece broken off goes on where the line comes back to the point it
    // left (the two sides of a cut-out loop meet at their crossing).
    bool broken = false;
    double same = 0;
};

void mergeSpans(std::vector<std::pair<double, double>>& spans)
{
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> out;
    for (const auto& sp : spans)
        if (!out.empty() && sp.first <= out.back().second)
            out.back().second = std::max(out.back().second, sp.second);
        else
            out.push_back(sp);
    spans.swap(out);
}

void OpenOffset::setRail(const std::vector<IwVector3d>& in, double tol)
{
    p = dedupe(in, 1e-9);
    if (p.size() < 2)
        return;
    n = p.size() - 1;
    nrm.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y;
        const double len = std::hypot(dx, dy);
        nrm[i] = IwVector3d(-dy / len, dx / len, 0.0);
        extent = std::max({extent, std::fabs(p[i].x), std::fabs(p[i].y)});
    }
    delta = std::max(std::min(0.5 * tol, 0.25 * r), 1e-9 * (1.0 + extent));
    sagitta = delta / 8.0;
}

void OpenOffset::rawLine()
{
    raw.reserve(n * 3 + 2);
    raw.push_back(p[0] + nrm[0] * d);
    for (size_t i = 0; i + 1 < n; ++i)
        corner(i);
    raw.push_back(p[n] + nrm[n - 1] * d);
    raw = dedupe(raw, 1e-12 * (1.0 + extent));
}

// The raw line about the rail's vertex i + 1.
void OpenOffset::corner(size_t i)
{
    const IwVector3d& v = p[i + 1];
    const IwVector3d a1 = v + nrm[i] * d, b0 = v + nrm[i + 1] * d;
    const double turn
        = cross(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y, p[i + 2].x - p[i + 1].x, p[i + 2].y - p[i + 1].y);
    const double cosA = std::clamp(nrm[i].x * nrm[i + 1].x + nrm[i].y * nrm[i + 1].y, -1.0, 1.0);
    // The offset lies on the outside of the bend when it turns away from it.
    const bool outside = (turn > 0) != (d > 0);
    // How far the offset lines' meeting point lies from the vertex along
    // either segment.
    const double reach = r * std::sqrt(std::max(0.0, (1.0 - cosA) / (1.0 + cosA)));
    if (turn == 0.0 && cosA > 0) {
        raw.push_back(a1);
    } else if (!outside) {
        if (cosA > 0 && reach < std::min((p[i + 1] - p[i]).Length(), (p[i + 2] - p[i + 1]).Length())) {
            // Both offset segments reach the point where they meet: it
            // is the corner.
            raw.push_back(v + (nrm[i] + nrm[i + 1]) * (d / (1.0 + cosA)));
        } else {
            // Otherwise through the vertex; what comes too close goes
            // below.
            raw.push_back(a1);
            raw.push_back(v);
            raw.push_back(b0);
        }
    } else if (sharp) {
        // The miter point where the offset lines meet, unless it runs out
        // beyond ten times the distance: then the corner is squared off
        // at the distance, across the bend's bisector.
        const double half = 0.5 * std::acos(cosA); // half the turn
        if (std::cos(half) > 0.1) {
            const IwVector3d bis = (nrm[i] + nrm[i + 1]).Unit();
            raw.push_back(v + bis * (d / std::cos(half)));
        } else {
            // Directions of travel along both segments.
            const IwVector3d t0(nrm[i].y, -nrm[i].x, 0), t1(nrm[i + 1].y, -nrm[i + 1].x, 0);
            const double along = r * std::tan(0.5 * half);
            raw.push_back(a1 + t0 * along);
            raw.push_back(b0 - t1 * along);
        }
    } else {
        roundCorner(v, a1, b0);
    }
}

// A round corner: an arc about the vertex v from a1 to b0.
void OpenOffset::roundCorner(const IwVector3d& v, const IwVector3d& a1, const IwVector3d& b0)
{
    const double a = std::atan2(a1.y - v.y, a1.x - v.x);
    double sweep = std::atan2(b0.y - v.y, b0.x - v.x) - a;
    if (d > 0) { // the offset is on the left: the bend turns right, the arc clockwise
        while (sweep > 0)
            sweep -= 2 * M_PI;
    } else {
        while (sweep < 0)
            sweep += 2 * M_PI;
    }
    const double step = 2 * std::acos(std::max(-1.0, 1 - sagitta / r));
    const int k = std::max(1, int(std::ceil(std::fabs(sweep) / std::max(step, 1e-4))));
    for (int j = 0; j <= k; ++j) {
        const double ang = a + sweep * j / k;
        raw.push_back(IwVector3d(v.x + r * std::cos(ang), v.y + r * std::sin(ang), v.z));
    }
}

// Per raw segment, the spans near the rail, each the union of the capsules
// of the rail segments near it. A segment wholly too close goes at once.
void OpenOffset::bands()
{
    const CapsuleTree railTree(p);
    cutSpans.assign(m, Spans());
    clearSpans.assign(m, Spans());
    gone.assign(m, 0);
    for (size_t k = 0; k < m; ++k) {
        const IwVector3d &a = raw[k], &b = raw[k + 1];
        Spans& cut = cutSpans[k];
        Spans& clear = clearSpans[k];
        bool whole = false;
        railTree.near(a, b, r - 0.25 * delta, [&](size_t j) {
            double lo, hi;
            if (capsuleInterval(a, b, p[j], p[j + 1], r - delta, lo, hi)) {
                cut.emplace_back(lo, hi);
                // Within one segment's reach from end to end: gone.
                whole = lo <= 0.0 && hi >= 1.0;
            }
            if (capsuleInterval(a, b, p[j], p[j + 1], r - 0.25 * delta, lo, hi))
                clear.emplace_back(lo, hi);
            return !whole;
        });
        mergeSpans(cut);
        mergeSpans(clear);
        gone[k] = whole || (cut.size() == 1 && cut[0].first <= 0.0 && cut[0].second >= 1.0);
    }
}

// The crossings of what is left with itself: a cut-out loop ends where the
// raw line crosses itself.
void OpenOffset::selfCrossings()
{
    double rawLength = 0;
    for (size_t k = 0; k < m; ++k)
        rawLength += (raw[k + 1] - raw[k]).Length();
    std::vector<IwVector3d> kept; // the segments not gone, as pairs
    std::vector<size_t> keptIndex;
    for (size_t k = 0; k < m; ++k)
        if (!gone[k]) {
            kept.push_back(raw[k]);
            kept.push_back(raw[k + 1]);
            keptIndex.push_back(k);
        }
    PairGrid rawGrid(kept, std::max(4.0 * rawLength / double(m), r / 64.0));
    crossings.assign(m, std::vector<double>());
    for (size_t e = 0; e < keptIndex.size(); ++e) {
        const IwVector3d &a = kept[2 * e], &b = kept[2 * e + 1];
        rawGrid.near(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), [&](size_t f) {
            double s, t;
            if (f != e && crossing(a, b, kept[2 * f], kept[2 * f + 1], s, t))
                crossings[keptIndex[e]].push_back(s);
        });
    }
}

// Where the line comes back after a break to a point the piece passed a
// little before (the crossing of a cut-out loop, reached from either
// side), the piece is cut back to that point and goes on from there.
bool OpenOffset::backTo(const IwVector3d& q)
{
    for (size_t back = 0; back < 64 && back < cur.size(); ++back)
        if ((cur[cur.size() - 1 - back] - q).Length() <= same) {
            cur.resize(cur.size() - back);
            return true;
        }
    return false;
}

void OpenOffset::extend(const IwVector3d& q0, const IwVector3d& q1)
{
    if (broken && !cur.empty()) {
        broken = false;
        if (backTo(q0)) {
            cur.push_back(q1);
            return;
        }
        if (backTo(q1))
            return; // the part before the crossing lies behind the piece's end
        if (cur.size() >= 2)
            pieces.push_back(std::move(cur));
        cur.clear();
    }
    broken = false;
    if (cur.empty())
        cur.push_back(q0);
    cur.push_back(q1);
}

// The parts of raw segment k between its cuts that keep clear of the rail.
void OpenOffset::cutSegment(size_t k)
{
    const IwVector3d &a = raw[k], &b = raw[k + 1];
    std::vector<double> cuts = crossings[k];
    cuts.push_back(0.0);
    cuts.push_back(1.0);
    for (const auto& sp : cutSpans[k]) {
        cuts.push_back(std::max(sp.first, 0.0));
        cuts.push_back(std::min(sp.second, 1.0));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const Spans& clear = clearSpans[k];
    size_t c = 0;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double u0 = cuts[i], u1 = cuts[i + 1], mid = 0.5 * (u0 + u1);
        while (c < clear.size() && clear[c].second <= mid)
            ++c;
        if (c < clear.size() && clear[c].first < mid) {
            broken = true;
            continue;
        }
        extend(a + (b - a) * u0, a + (b - a) * u1);
    }
}

void OpenOffset::assemble()
{
    same = 1e-9 * (1.0 + extent);
    for (size_t k = 0; k < m; ++k) {
        if (gone[k]) {
            broken = true;
            continue;
        }
        cutSegment(k);
    }
    if (cur.size() >= 2)
        pieces.push_back(std::move(cur));
}

std::vector<std::vector<IwVector3d>> OpenOffset::finish()
{
    // A sliver reaches back along the line by the distance times the turn
    // of a wiggle at most, well under a radian.
    pieces = joinSlivers(std::move(pieces), delta, r + 8 * delta);
    // What is left of a cut line shorter than the tolerance is noise.
    std::vector<std::vector<IwVector3d>> out;
    for (std::vector<IwVector3d>& piece : pieces) {
        piece = dedupe(piece, 1e-12 * (1.0 + extent));
        double len = 0;
        for (size_t i = 0; i + 1 < piece.size(); ++i)
            len += (piece[i + 1] - piece[i]).Length();
        if (piece.size() >= 2 && len > delta)
            out.push_back(std::move(piece));
    }
    return out;
}

std::vector<std::vector<IwVector3d>> OpenOffset::run(const std::vector<IwVector3d>& in, double tol)
{
    setRail(in, tol);
    if (p.size() < 2)
        return {};
    rawLine();
    if (raw.size() < 2)
        return {};
    m = raw.size() - 1;
    bands();
    selfCrossings();
    assemble();
    return finish();
}

std::vector<std::vector<IwVector3d>> offsetOpen(const std::vector<IwVector3d>& in, double d, bool sharp,
                                                double tol)
{
    return OpenOffset(d, sharp).run(in, tol);
}

std::vector<std::vector<IwVector3d>> offsetClosed(const std::vector<IwVector3d>& in, double d, bool sharp,
                                                  double tol)
{
    ClipperLib::Path path;
    path.reserve(in.size());
    for (const IwVector3d& q : in)
        path.emplace_back(ClipperLib::cInt(std::llround(q.x * kScale)), ClipperLib::cInt(std::llround(q.y * kScale)));
    if (path.size() > 1 && path.front() == path.back())
        path.pop_back();
    ClipperLib::CleanPolygon(path);
    if (path.size() < 3)
        return {};
    // Offsets are measured to the left of the direction; the clipper grows a
    // counter-clockwise polygon outward, which lies to the right.
    const bool ccw = ClipperLib::Orientation(path);
    const double delta = (ccw ? -d : d) * kScale;
    ClipperLib::ClipperOffset co(10.0, std::max(1.0, std::min(tol, 0.05) * kScale));
    co.AddPath(path, sharp ? ClipperLib::jtMiter : ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    co.Execute(solution, delta);
    std::vector<std::vector<IwVector3d>> out;
    const double z = in.empty() ? 0.0 : in.front().z;
    for (ClipperLib::Path& poly : solution) {
        // Outer loops keep the direction of the input; holes run the other
        // way, as everywhere in the outline code. The clipper gives outer
        // loops counter-clockwise and holes clockwise.
        if (!ccw)
            std::reverse(poly.begin(), poly.end());
        std::vector<IwVector3d> pts;
        pts.reserve(poly.size() + 1);
        for (const ClipperLib::IntPoint& ip : poly)
            pts.emplace_back(double(ip.X) / kScale, double(ip.Y) / kScale, z);
        if (!pts.empty())
            pts.push_back(pts.front());
        out.push_back(std::move(pts));
    }
    return out;
}

} // namespace

std::vector<std::vector<IwVector3d>> IwOffsetEngine::OffsetPolyline(const std::vector<IwVector3d>& points,
                                                                    bool closed, double distance, bool sharp,
                                                                    double tolerance)
{
    if (distance == 0.0 || !std::isfinite(distance)) {
        if (points.size() < 2)
            return {};
        return {points};
    }
    if (closed)
        return offsetClosed(points, distance, sharp, tolerance);
    return offsetOpen(points, distance, sharp, tolerance);
}

std::vector<std::pair<double, double>> IwOffsetEngine::SpansNear(const std::vector<IwVector3d>& line,
                                                                const std::vector<std::vector<IwVector3d>>& rails,
                                                                double rho)
{
    std::vector<std::pair<double, double>> out;
    if (line.size() < 2 || !(rho > 0))
        return out;
    for (const std::vector<IwVector3d>& rail : rails) {
        if (rail.empty())
            continue;
        // A rail of one point is a segment of no length.
        const std::vector<IwVector3d> points = rail.size() == 1 ? std::vector<IwVector3d>{rail[0], rail[0]} : rail;
        const CapsuleTree tree(points);
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            const IwVector3d &a = line[k], &b = line[k + 1];
            tree.near(a, b, rho, [&](size_t j) {
                double lo, hi;
                if (capsuleInterval(a, b, points[j], points[j + 1], rho, lo, hi))
                    out.emplace_back(double(k) + lo, double(k) + hi);
                return true;
            });
        }
    }
    mergeSpans(out);
    return out;
}

IwStatus IwOffsetEngine::CreateOffsetsOfManyCurves(IwContext& context, const IwTA<IwCompositeCurve*>& composites,
                                                   const IwTA<long>& sides, double tolerance,
                                                   const IwVector3d& normal, long cornerType, long,
                                                   double distance, IwTA<IwBSplineCurve*>& result, long)
{
    if (!(tolerance > 0) || !std::isfinite(distance))
        return IW_ERR_BAD_ARGUMENT;
    const double sampleTol = std::min(0.005, tolerance * 0.01);
    size_t sideIndex = 0;
    for (const IwCompositeCurve* comp : composites) {
        if (!comp || comp->GetNumberOfCurves() == 0)
            continue;
        IwTA<const IwBSplineCurve*> curves;
        IwTA<long> senses;
        if (comp->GetCanonicalForm(3, curves, senses) != IW_SUCCESS)
            return IW_ERR_INVALID_CURVE;
        // The side, in the canonical direction, from the first curve's code.
        long code = sideIndex < sides.GetSize() ? sides[sideIndex] : long(Left);
        const long sense0 = senses.IsEmpty() ? 1 : senses[0];
        sideIndex += curves.GetSize();
        bool left = code == Left;
        if (sense0 == 0)
            left = !left;
        if (normal.z < 0)
            left = !left;
        const double d = left ? distance : -distance;

        std::vector<IwVector3d> pts;
        IwVector3d startTangent, endTangent;
        for (size_t i = 0; i < curves.GetSize(); ++i) {
            const IwBSplineCurve* c = curves[i];
            IwTA<double> params;
            IwTA<IwVector3d> p, tangents;
            if (c->Tessellate(c->GetNaturalInterval(), sampleTol, 0.1, 1, params, p, tangents) != IW_SUCCESS)
                return IW_ERR_INVALID_CURVE;
            std::vector<IwVector3d> run = p.Items();
            IwVector3d first = tangents[0], last = tangents.GetLast();
            if (senses[i] == 0) {
                std::reverse(run.begin(), run.end());
                std::swap(first, last);
                first = -first;
                last = -last;
            }
            if (i == 0)
                startTangent = first;
            endTangent = last;
            pts.insert(pts.end(), run.begin(), run.end());
        }
        pts = dedupe(pts, 1e-9);
        const bool closed = comp->IsClosed(std::max(tolerance * 0.01, 1e-6)) && pts.size() > 3;
        if (closed && (pts.front() - pts.back()).Length() > 0)
            pts.push_back(pts.front());
        if (!closed && pts.size() >= 2 && startTangent.Unitize() && endTangent.Unitize()) {
            // The end chords of the polyline turn from the curve's end
            // tangents by half a step, which would move the offset's ends
            // along it by the distance times that angle: short first and
            // last segments along the true tangents put them on the curve's
            // own end normals.
            const size_t n = pts.size();
            const double e0 = 0.25 * std::min(sampleTol, (pts[1] - pts[0]).Length());
            const double e1 = 0.25 * std::min(sampleTol, (pts[n - 1] - pts[n - 2]).Length());
            const IwVector3d end = pts.back();
            pts.insert(pts.begin() + 1, pts[0] + startTangent * e0);
            pts.insert(pts.end() - 1, end - endTangent * e1);
        }
        for (const std::vector<IwVector3d>& line : OffsetPolyline(pts, closed, d, cornerType == Sharp, tolerance)) {
            IwTA<IwVector3d> poles(dedupe(line, 1e-9));
            if (poles.GetSize() < 2)
                continue;
            IwBSplineCurve* piece = nullptr;
            if (IwBSplineCurve::InterpolatePoints(context, poles, 1, nullptr, nullptr, piece) == IW_SUCCESS && piece)
                result.Add(piece);
        }
    }
    return IW_SUCCESS;
}
