#include "relief/paths/PointPath.h"

#include "relief/outline/SplineData.h"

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

const double sampleStep = 0.4;
const double minSpacing = 0.1;
// At most this many curve pieces are measured along one outline, enough for
// some 50000 cells of outline at full density: a damaged outline with far
// points samples coarsely instead of walking for seconds.
const int maxOutlinePieces = 1 << 20;

MPoint lerp(const MPoint& a, const MPoint& b, double t)
{
    return MPoint(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Control points of a drawable segment, mapped through t (at most four).
struct Controls
{
    MPoint p[4];
    int n = 0;
};

Controls controls(const VSplineBase* s, const QelMath::Transform3d& t)
{
    Controls c;
    c.p[c.n++] = s->start;
    if (const auto* q = dynamic_cast<const VQuadraticSpline*>(s))
        c.p[c.n++] = q->control;
    if (const auto* k = dynamic_cast<const VCubicSpline*>(s)) {
        c.p[c.n++] = k->control1;
        c.p[c.n++] = k->control2;
    }
    c.p[c.n++] = s->end;
    for (int i = 0; i < c.n; ++i)
        c.p[i] = t.mapped(c.p[i]);
    return c;
}

// De Casteljau, level by level, on registers: the same arithmetic as the
// general scheme, without copying the points for every piece.
MPoint bezier(const Controls& c, double t)
{
    switch (c.n) {
    case 2:
        return lerp(c.p[0], c.p[1], t);
    case 3:
        return lerp(lerp(c.p[0], c.p[1], t), lerp(c.p[1], c.p[2], t), t);
    case 4: {
        const MPoint a = lerp(c.p[0], c.p[1], t), b = lerp(c.p[1], c.p[2], t), d = lerp(c.p[2], c.p[3], t);
        return lerp(lerp(a, b, t), lerp(b, d, t), t);
    }
    default:
        return c.p[0];
    }
}

// Samples a run of joined segments every sampleStep of its length (and its
// end), keeping only points more than minSpacing from the last kept one.
QVector<Point2d> sampleRun(const std::vector<const VSplineBase*>& run, const QelMath::Transform3d& t, int& budget)
{
    std::vector<MPoint> samples;
    double walked = 0, next = 0;
    MPoint prev;
    bool first = true;
    for (const VSplineBase* s : run) {
        const Controls c = controls(s, t);
        double polygon = 0;
        for (int i = 1; i < c.n; ++i)
            polygon += c.p[i - 1].distanceTo(c.p[i]);
        int pieces = std::isfinite(polygon) ? std::max(1, int(std::min(1e6, std::ceil(polygon / 0.05)))) : 1;
        pieces = std::max(1, std::min(pieces, budget));
        budget = std::max(0, budget - pieces);
        for (int i = first ? 0 : 1; i <= pieces; ++i) {
            const MPoint p = bezier(c, double(i) / pieces);
            if (first) {
                samples.push_back(p);
                prev = p;
                first = false;
                next = sampleStep;
                continue;
            }
            walked += prev.distanceTo(p);
            prev = p;
            if (walked >= next) {
                samples.push_back(p);
                if (walked - next > sampleStep * 1024)
                    next = (std::floor(walked / sampleStep) + 1) * sampleStep;
                while (next <= walked) {
                    // So far out that a step no longer counts: the next
                    // sample is the next piece.
                    if (!(next + sampleStep > next)) {
                        next = std::nextafter(walked, HUGE_VAL);
                        break;
                    }
                    next += sampleStep;
                }
            }
        }
    }
    if (!first && (samples.empty() || samples.back() != prev))
        samples.push_back(prev);

    QVector<Point2d> line;
    for (const MPoint& p : samples)
        if (line.isEmpty() || line.back().distanceTo(Point2d(p.x, p.y)) > minSpacing)
            line.append(Point2d(p.x, p.y));
    return line;
}

bool differs(const MPoint& a, const MPoint& b)
{
    // A NaN counts as different.
    return !(a.x == b.x && a.y == b.y && a.z == b.z);
}

} // namespace

PointPath::PointPath(const SplineData* outline) : PointPath(initPoints(outline)) {}

PointPath::PointPath(const Polylines& polylines)
    : m_bounds(boundingBox(polylines)), m_polylines(polylines)
{
}

PointPath::PointPath(const PointPath& o)
    : m_paths(o.m_paths), m_bounds(o.m_bounds), m_polylines(o.m_polylines), m_stale(o.m_stale),
      m_scale(o.m_scale)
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

PointPath::Polylines PointPath::initPoints(const SplineData* outline)
{
    Polylines result;
    if (!outline)
        return result;
    const QelMath::Transform3d t = outline->transform();
    std::vector<const VSplineBase*> run;
    const VSplineBase* previous = nullptr;
    int budget = maxOutlinePieces;
    for (const VSplineBase* s : *outline->splines()) {
        const int order = s->order();
        if (order == 4)
            continue;
        // A spacer ends its glyph: no run goes on into the next one.
        if (order == 0 || (previous && differs(s->start, previous->end))) {
            if (!run.empty())
                result.append(sampleRun(run, t, budget));
            run.clear();
            if (order == 0)
                continue;
        }
        run.push_back(s);
        previous = s;
    }
    if (!run.empty())
        result.append(sampleRun(run, t, budget));
    return result;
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
    for (unsigned int previous = 1, next = 2;; previous = next, ++next) {
        bool filled = false;
        for (size_t i = 0; i < n; ++i) {
            if (previous == 1 && i > 0)
                break; // the outside is seeded from cell 0 only
            if (m[i] != 0 || (previous != 1 && !hasNeighbour(i, previous)))
                continue;
            filled = true;
            stack.push_back(i);
            m[i] = next;
            while (!stack.empty()) {
                const size_t k = stack.back();
                stack.pop_back();
                const int kc = int(k % size_t(W)), kr = int(k / size_t(W));
                const size_t around[4] = {kc > 0 ? k - 1 : n, kc + 1 < W ? k + 1 : n,
                                          kr > 0 ? k - size_t(W) : n, kr + 1 < H ? k + size_t(W) : n};
                for (size_t j : around)
                    if (j < n && m[j] == 0) {
                        m[j] = next;
                        stack.push_back(j);
                    }
            }
        }
        for (size_t i = 0; i < n; ++i)
            if (m[i] == 1 && hasNeighbour(i, next))
                m[i] = next;
        if (!filled)
            break;
    }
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
