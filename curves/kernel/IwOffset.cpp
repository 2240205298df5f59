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

// Intersection of segments ab and cd (proper or touching): parameter on ab.
bool segmentHit(const IwVector3d& a, const IwVector3d& b, const IwVector3d& c, const IwVector3d& d, double& s,
                double& t)
{
    const double rx = b.x - a.x, ry = b.y - a.y, qx = d.x - c.x, qy = d.y - c.y;
    const double den = cross(rx, ry, qx, qy);
    if (std::fabs(den) < 1e-300)
        return false;
    const double wx = c.x - a.x, wy = c.y - a.y;
    s = cross(wx, wy, qx, qy) / den;
    t = cross(wx, wy, rx, ry) / den;
    return s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0;
}

// Cuts out the loops of a polyline that crosses itself: between two crossing
// segments, the part in between is replaced by the crossing point. Segments
// are bucketed on a grid so that only neighbours are compared.
std::vector<IwVector3d> removeLoops(std::vector<IwVector3d> p, double cell)
{
    bool changed = true;
    for (int pass = 0; changed && pass < 64 && p.size() > 3; ++pass) {
        changed = false;
        const size_t n = p.size() - 1; // segments
        double minX = p[0].x, minY = p[0].y, maxX = minX, maxY = minY;
        for (const IwVector3d& q : p) {
            minX = std::min(minX, q.x);
            minY = std::min(minY, q.y);
            maxX = std::max(maxX, q.x);
            maxY = std::max(maxY, q.y);
        }
        cell = std::max(cell, std::max(maxX - minX, maxY - minY) / 512.0);
        const long gw = long((maxX - minX) / cell) + 1, gh = long((maxY - minY) / cell) + 1;
        std::vector<std::vector<size_t>> grid(size_t(gw * gh));
        auto cellsOf = [&](size_t i, auto&& fn) {
            const long x0 = long((std::min(p[i].x, p[i + 1].x) - minX) / cell);
            const long x1 = long((std::max(p[i].x, p[i + 1].x) - minX) / cell);
            const long y0 = long((std::min(p[i].y, p[i + 1].y) - minY) / cell);
            const long y1 = long((std::max(p[i].y, p[i + 1].y) - minY) / cell);
            for (long y = y0; y <= y1; ++y)
                for (long x = x0; x <= x1; ++x)
                    fn(size_t(y * gw + x));
        };
        for (size_t i = 0; i < n; ++i)
            cellsOf(i, [&](size_t c) { grid[c].push_back(i); });
        // The first crossing (lowest i, then farthest j) is cut out; the scan
        // then starts again over the shortened line.
        for (size_t i = 0; i < n && !changed; ++i) {
            size_t best = 0;
            double bestS = 0;
            cellsOf(i, [&](size_t c) {
                for (size_t j : grid[c]) {
                    if (j <= i + 1 || j <= best)
                        continue;
                    double s, t;
                    if (segmentHit(p[i], p[i + 1], p[j], p[j + 1], s, t) && !(i == 0 && j == n - 1)) {
                        best = j;
                        bestS = s;
                    }
                }
            });
            if (best) {
                double s, t;
                segmentHit(p[i], p[i + 1], p[best], p[best + 1], s, t);
                const IwVector3d x = p[i] + (p[i + 1] - p[i]) * s;
                std::vector<IwVector3d> q(p.begin(), p.begin() + long(i) + 1);
                q.push_back(x);
                q.insert(q.end(), p.begin() + long(best) + 1, p.end());
                p = dedupe(q, 1e-9);
                changed = true;
            }
        }
    }
    return p;
}

std::vector<IwVector3d> offsetOpen(const std::vector<IwVector3d>& in, double d, bool sharp, double tol)
{
    const std::vector<IwVector3d> p = dedupe(in, 1e-9);
    if (p.size() < 2)
        return {};
    const size_t n = p.size() - 1;
    std::vector<IwVector3d> nrm(n);
    for (size_t i = 0; i < n; ++i) {
        const double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y;
        const double len = std::hypot(dx, dy);
        nrm[i] = IwVector3d(-dy / len, dx / len, 0.0);
    }
    const double r = std::fabs(d);
    std::vector<IwVector3d> out;
    out.reserve(n * 2 + 2);
    out.push_back(p[0] + nrm[0] * d);
    for (size_t i = 0; i + 1 < n; ++i) {
        const IwVector3d a0 = p[i] + nrm[i] * d, a1 = p[i + 1] + nrm[i] * d;
        const IwVector3d b0 = p[i + 1] + nrm[i + 1] * d, b1 = p[i + 2] + nrm[i + 1] * d;
        const double turn = cross(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y, p[i + 2].x - p[i + 1].x,
                                  p[i + 2].y - p[i + 1].y);
        const double cosA = nrm[i].x * nrm[i + 1].x + nrm[i].y * nrm[i + 1].y;
        // The offset lies on the outside of the bend when it turns away from it.
        const bool outside = (turn > 0) != (d > 0);
        // Lines of the two offset segments meet at the miter point.
        const double den = cross(a1.x - a0.x, a1.y - a0.y, b1.x - b0.x, b1.y - b0.y);
        IwVector3d miter = a1;
        bool haveMiter = false;
        if (std::fabs(den) > 1e-300) {
            const double s = cross(b0.x - a0.x, b0.y - a0.y, b1.x - b0.x, b1.y - b0.y) / den;
            miter = a0 + (a1 - a0) * s;
            haveMiter = true;
        }
        if (cosA > 0.995 || !outside) {
            // A gentle bend, or the inside of a bend: the lines' meeting point
            // (loops a short segment leaves are cut out afterwards).
            if (haveMiter && (miter - p[i + 1]).Length() < 4 * r + 1e-9)
                out.push_back(miter);
            else {
                out.push_back(a1);
                out.push_back(b0);
            }
        } else if (sharp) {
            // The miter point unless the bend is so tight that it runs far
            // out; then a bevel.
            if (haveMiter && (miter - p[i + 1]).Length() <= 10 * r)
                out.push_back(miter);
            else {
                out.push_back(a1);
                out.push_back(b0);
            }
        } else {
            // A round corner: an arc about the vertex within the tolerance.
            const double a = std::atan2(a1.y - p[i + 1].y, a1.x - p[i + 1].x);
            double b = std::atan2(b0.y - p[i + 1].y, b0.x - p[i + 1].x);
            double sweep = b - a;
            if (d > 0) { // the offset is on the left: the bend turns right, the arc clockwise
                while (sweep > 0)
                    sweep -= 2 * M_PI;
            } else {
                while (sweep < 0)
                    sweep += 2 * M_PI;
            }
            const double step = 2 * std::acos(std::max(-1.0, 1 - std::min(tol, r) / std::max(r, 1e-12)));
            const int k = std::max(1, int(std::ceil(std::fabs(sweep) / std::max(step, 1e-3))));
            for (int j = 0; j <= k; ++j) {
                const double ang = a + sweep * j / k;
                out.push_back(IwVector3d(p[i + 1].x + r * std::cos(ang), p[i + 1].y + r * std::sin(ang), p[i + 1].z));
            }
        }
    }
    out.push_back(p[n] + nrm[n - 1] * d);
    return removeLoops(dedupe(out, 1e-9), std::max(r, 1e-3));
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
        // Keep the direction of the input.
        if (ClipperLib::Orientation(poly) != ccw)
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
    std::vector<IwVector3d> one = offsetOpen(points, distance, sharp, tolerance);
    if (one.size() < 2)
        return {};
    return {one};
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
        for (size_t i = 0; i < curves.GetSize(); ++i) {
            const IwBSplineCurve* c = curves[i];
            IwTA<double> params;
            IwTA<IwVector3d> p, tangents;
            if (c->Tessellate(c->GetNaturalInterval(), sampleTol, 0.1, 1, params, p, tangents) != IW_SUCCESS)
                return IW_ERR_INVALID_CURVE;
            std::vector<IwVector3d> run = p.Items();
            if (senses[i] == 0)
                std::reverse(run.begin(), run.end());
            pts.insert(pts.end(), run.begin(), run.end());
        }
        pts = dedupe(pts, 1e-9);
        const bool closed = comp->IsClosed(std::max(tolerance * 0.01, 1e-6)) && pts.size() > 3;
        if (closed && (pts.front() - pts.back()).Length() > 0)
            pts.push_back(pts.front());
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
