#include "stl/mesh/CapTessellator.h"

#include "stl/mesh/StlShape.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace stl::cap {

QList<Segment> edgesInPlane(const QList<StlFile::Facet>& pieces, double z)
{
    QList<Segment> out;
    for (const StlFile::Facet& f : pieces) {
        const bool on1 = f.corner1.z == z, on2 = f.corner2.z == z, on3 = f.corner3.z == z;
        if (int(on1) + int(on2) + int(on3) != 2)
            continue;
        if (on1 && on2)
            out.append({f.corner1, f.corner2});
        else if (on2 && on3)
            out.append({f.corner2, f.corner3});
        else
            out.append({f.corner3, f.corner1});
    }
    return out;
}

QList<QList<Point3d<double>>> chainLoops(QList<Segment> segments)
{
    segments.removeIf([](const Segment& s) { return eq(s.start, s.end); });
    QList<QList<Point3d<double>>> loops;
    while (!segments.isEmpty()) {
        const qsizetype n = segments.size();
        std::vector<bool> used(size_t(n), false);
        QList<Point3d<double>> points;
        const qsizetype first = 0;
        qsizetype cur = first;
        used[size_t(first)] = true;
        points.append(segments[first].end);
        bool closed = false;
        for (;;) {
            const Point3d<double> want = segments[cur].start;
            qsizetype found = -1;
            for (qsizetype k = 0; k < n && found < 0; ++k) {
                const qsizetype j = (cur + k) % n;
                if ((!used[size_t(j)] || j == first) && eq(segments[j].end, want))
                    found = j;
            }
            if (found < 0) {
                double best = 1e-6;
                for (qsizetype k = 0; k < n; ++k) {
                    const qsizetype j = (cur + k) % n;
                    if (j == cur || (used[size_t(j)] && j != first))
                        continue;
                    const double d = std::hypot(segments[j].end.x - want.x, segments[j].end.y - want.y);
                    if (d < best) {
                        best = d;
                        found = j;
                    }
                }
            }
            if (found < 0)
                break; // the chain stays open: give the loop up
            if (found == first) {
                closed = true;
                break;
            }
            used[size_t(found)] = true;
            points.append(segments[found].end);
            cur = found;
        }
        if (closed) {
            points.append(points.first());
            if (points.size() > 3)
                loops.append(points);
        }
        QList<Segment> rest;
        for (qsizetype j = 0; j < n; ++j)
            if (!used[size_t(j)])
                rest.append(segments[j]);
        segments = rest;
    }
    return loops;
}

namespace {

struct Edge
{
    double x0, y0, x1, y1; // y0 < y1
    double xAt(double y) const { return x0 + (x1 - x0) * (y - y0) / (y1 - y0); }
};

} // namespace

QList<StlFile::Facet> triangulate(const QList<QList<Point3d<double>>>& loops, int32_t tag)
{
    QList<StlFile::Facet> out;
    std::vector<Edge> edges;
    std::vector<double> ys;
    double area = 0, z = 0;
    for (const QList<Point3d<double>>& loop : loops) {
        for (qsizetype i = 0; i + 1 < loop.size(); ++i) {
            const Point3d<double>& a = loop[i];
            const Point3d<double>& b = loop[i + 1];
            z = a.z;
            area += a.x * b.y - b.x * a.y;
            ys.push_back(a.y);
            if (a.y < b.y)
                edges.push_back({a.x, a.y, b.x, b.y});
            else if (b.y < a.y)
                edges.push_back({b.x, b.y, a.x, a.y});
        }
    }
    if (edges.empty())
        return out;
    // Where two edges cross inside, the bands must split too.
    for (size_t i = 0; i < edges.size(); ++i) {
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const Edge& p = edges[i];
            const Edge& q = edges[j];
            const double lo = std::max(p.y0, q.y0), hi = std::min(p.y1, q.y1);
            if (!(lo < hi))
                continue;
            const double dl = p.xAt(lo) - q.xAt(lo), dh = p.xAt(hi) - q.xAt(hi);
            if ((dl < 0 && dh > 0) || (dl > 0 && dh < 0))
                ys.push_back(lo + (hi - lo) * dl / (dl - dh));
        }
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const bool clockwise = area < 0;
    const Point3d<double> normal(0, 0, clockwise ? -1 : 1);
    auto addTriangle = [&](Point3d<double> a, Point3d<double> b, Point3d<double> c) {
        const Point3d<double> n = crossProduct(a, b, c);
        if (n.z == 0)
            return;
        StlFile::Facet f;
        f.normal = normal;
        f.corner1 = a;
        f.corner2 = clockwise ? c : b;
        f.corner3 = clockwise ? b : c;
        f.tag = tag;
        out.append(f);
    };
    std::vector<const Edge*> across;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const double ya = ys[k], yb = ys[k + 1], ym = (ya + yb) / 2;
        across.clear();
        for (const Edge& e : edges)
            if (e.y0 <= ya && e.y1 >= yb)
                across.push_back(&e);
        std::sort(across.begin(), across.end(),
                  [ym](const Edge* a, const Edge* b) { return a->xAt(ym) < b->xAt(ym); });
        for (size_t i = 0; i + 1 < across.size(); i += 2) {
            const Edge* l = across[i];
            const Edge* r = across[i + 1];
            const Point3d<double> la(l->xAt(ya), ya, z), ra(r->xAt(ya), ya, z);
            const Point3d<double> rb(r->xAt(yb), yb, z), lb(l->xAt(yb), yb, z);
            addTriangle(la, ra, rb);
            addTriangle(la, rb, lb);
        }
    }
    return out;
}

} // namespace stl::cap
