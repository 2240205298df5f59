#include "model/carving/OffsetClearance.h"
#include "curves/kernel/IwOffset.h"
#include "foundation/math/BezierUtil.h"

#include <algorithm>
#include <cmath>
#include <utility>

using QelMath::Point2d;

namespace offsetclear {

namespace {

using Spans = std::vector<std::pair<double, double>>;

// Where the cut points of pieces are looked for: samples this far apart at
// most (board cells), and at most this many along one piece.
constexpr double kStep = 0.25;
constexpr int kMaxSamples = 20000;

// The sweep of an arc from its start to its end, signed by its direction
// (a whole turn when they meet).
double sweepOf(const QelMath::Arc& a)
{
    const double a0 = std::atan2(a.start.y - a.center.y, a.start.x - a.center.x);
    const double a1 = std::atan2(a.end.y - a.center.y, a.end.x - a.center.x);
    double sweep = a1 - a0;
    if (a.reversed) {
        while (sweep >= 0)
            sweep -= 2 * M_PI;
    } else {
        while (sweep <= 0)
            sweep += 2 * M_PI;
    }
    return sweep;
}

void controlsOf(const QelMath::Bezier& b, Point2d* c)
{
    c[0] = b.start;
    c[1] = b.control1;
    c[2] = b.control2;
    c[3] = b.end;
}

// The point at parameter t in [0, 1] of a line, an arc or a cubic.
Point2d pointAt(const QelMath::Segment& s, double t)
{
    switch (s.kind) {
    case QelMath::Segment::ArcKind: {
        const auto& a = static_cast<const QelMath::Arc&>(s);
        const double r = a.start.distanceTo(a.center);
        const double angle = std::atan2(a.start.y - a.center.y, a.start.x - a.center.x) + t * sweepOf(a);
        return Point2d(a.center.x + r * std::cos(angle), a.center.y + r * std::sin(angle));
    }
    case QelMath::Segment::BezierKind: {
        Point2d c[4];
        controlsOf(static_cast<const QelMath::Bezier&>(s), c);
        return QelMath::cubicEval(c, t);
    }
    default:
        return Point2d(s.start.x + t * (s.end.x - s.start.x), s.start.y + t * (s.end.y - s.start.y));
    }
}

// How long the segment is, near enough to choose its samples.
double roughLength(const QelMath::Segment& s)
{
    switch (s.kind) {
    case QelMath::Segment::ArcKind: {
        const auto& a = static_cast<const QelMath::Arc&>(s);
        return std::fabs(sweepOf(a)) * a.start.distanceTo(a.center);
    }
    case QelMath::Segment::BezierKind: {
        const auto& b = static_cast<const QelMath::Bezier&>(s);
        return b.start.distanceTo(b.control1) + b.control1.distanceTo(b.control2) + b.control2.distanceTo(b.end);
    }
    default:
        return s.start.distanceTo(s.end);
    }
}

int samplesOf(const QelMath::Segment& s, double step)
{
    if (s.kind == QelMath::Segment::LineKind)
        return 1;
    return std::clamp(int(std::ceil(roughLength(s) / step)), 1, kMaxSamples);
}

// The part of s between parameters t0 < t1, a new segment of its kind.
QelMath::Segment* partOf(const QelMath::Segment& s, double t0, double t1)
{
    QelMath::Segment* part;
    switch (s.kind) {
    case QelMath::Segment::ArcKind: {
        auto* a = new QelMath::Arc(pointAt(s, t0), static_cast<const QelMath::Arc&>(s).center, pointAt(s, t1));
        a->reversed = static_cast<const QelMath::Arc&>(s).reversed;
        part = a;
        break;
    }
    case QelMath::Segment::BezierKind: {
        Point2d c[4];
        controlsOf(static_cast<const QelMath::Bezier&>(s), c);
        part = bezierPart(c, t0, t1);
        break;
    }
    default:
        part = new QelMath::Line(pointAt(s, t0), pointAt(s, t1));
        break;
    }
    part->tag = s.tag;
    return part;
}

IwVector3d kernelPoint(const Point2d& p)
{
    return IwVector3d(p.x, p.y, 0.0);
}

// The rail without the piece's own segments, as polylines: a segment
// without points, or one that does not start where the one before ended,
// starts another.
std::vector<std::vector<IwVector3d>> railApart(const Rail& rail, int ownFirst, int ownLast, bool wraps)
{
    std::vector<std::vector<IwVector3d>> lines;
    bool broken = true;
    for (int i = 0; i < int(rail.size()); ++i) {
        const std::vector<Point2d>& points = rail[size_t(i)];
        const bool own = wraps ? (i >= ownFirst || i <= ownLast) : (i >= ownFirst && i <= ownLast);
        if (own || points.empty()) {
            broken = true;
            continue;
        }
        if (broken || lines.back().empty() || points.front().distanceTo(Point2d(lines.back().back().x,
                                                                                 lines.back().back().y)) > 1e-9)
            lines.emplace_back();
        for (const Point2d& p : points)
            if (lines.back().empty() || p.distanceTo(Point2d(lines.back().back().x, lines.back().back().y)) > 0)
                lines.back().push_back(kernelPoint(p));
        broken = false;
    }
    return lines;
}

// The parameters of the piece (sampled at `params`) that lie within rho of
// any of the rail's polylines.
Spans spansNear(const std::vector<IwVector3d>& line, const std::vector<double>& params,
                const std::vector<std::vector<IwVector3d>>& rails, double rho)
{
    Spans out = IwOffsetEngine::SpansNear(line, rails, rho);
    // From the polyline's parameter (segment k from k to k + 1) to the
    // piece's own.
    const auto toPiece = [&](double s) {
        const size_t k = std::min(size_t(s), params.size() - 2);
        return params[k] + (s - double(k)) * (params[k + 1] - params[k]);
    };
    for (auto& [lo, hi] : out) {
        lo = toPiece(lo);
        hi = toPiece(hi);
    }
    return out;
}

// One segment to check: a line, an arc or a single cubic.
struct Flat
{
    const QelMath::Segment* segment;
    int ownFirst, ownLast;
    bool wraps;
};

// The parts of [0, 1] to cut from the flat piece: wherever it comes nearer
// than `distance` to the rest of the rail, by more than `slack` somewhere.
// A cut reaches out to where the piece is at the distance again, so that
// what stays keeps it; the slack lets pieces that are only close to the
// distance (offsets fitted within a tolerance, corners met exactly) stay.
Spans cutsOf(const Flat& f, const Rail& rail, double distance, double slack)
{
    const int n = samplesOf(*f.segment, kStep);
    std::vector<IwVector3d> line;
    std::vector<double> params;
    for (int k = 0; k <= n; ++k) {
        params.push_back(double(k) / n);
        line.push_back(kernelPoint(pointAt(*f.segment, params.back())));
    }
    const auto rails = railApart(rail, f.ownFirst, f.ownLast, f.wraps);
    const Spans deep = spansNear(line, params, rails, distance - slack);
    if (deep.empty())
        return {};
    Spans cuts;
    for (const auto& sp : spansNear(line, params, rails, distance * (1 - 1e-9)))
        if (std::any_of(deep.begin(), deep.end(),
                        [&](const auto& d) { return d.first < sp.second && d.second > sp.first; }))
            cuts.push_back(sp);
    return cuts;
}

// What is left of [0, 1] between the cuts, leaving out slivers.
Spans keptOf(const Spans& cuts, double minimum)
{
    Spans kept;
    double from = 0;
    for (const auto& [lo, hi] : cuts) {
        if (lo - from > minimum)
            kept.emplace_back(from, lo);
        from = std::max(from, hi);
    }
    if (1 - from > minimum)
        kept.emplace_back(from, 1.0);
    return kept;
}

double lengthOf(const SegmentList& run)
{
    double length = 0;
    for (const auto& s : run)
        length += roughLength(*s);
    return length;
}

} // namespace

std::vector<Point2d> sample(const QelMath::Segment& s, double step)
{
    const int n = samplesOf(s, step);
    std::vector<Point2d> out;
    out.reserve(size_t(n) + 1);
    for (int k = 0; k <= n; ++k)
        out.push_back(pointAt(s, double(k) / n));
    return out;
}

QelMath::Bezier* bezierPart(const Point2d* c, double t0, double t1)
{
    Point2d head[4], tail[4], part[4];
    QelMath::cubicSplit(c, t1, head, tail);
    if (t0 > 0) {
        QelMath::cubicSplit(head, t0 / t1, tail, part);
        return new QelMath::Bezier(part[0], part[1], part[2], part[3]);
    }
    return new QelMath::Bezier(head[0], head[1], head[2], head[3]);
}

std::vector<SegmentList> keepClear(std::vector<Piece> pieces, const Rail& rail, double distance)
{
    const double r = std::fabs(distance);
    // Cuts are made where a piece comes nearer than the distance by more
    // than a cell (a quarter of a small distance): a Bezier's offset is
    // fitted to within half a cell of its own segment, and near a smooth
    // joint the next segment is all but its own.
    const double slack = std::min(1.0, 0.25 * r);
    std::vector<Flat> flat;
    for (const Piece& p : pieces) {
        if (p.segment->kind != QelMath::Segment::PolyBezierKind) {
            flat.push_back({p.segment.get(), p.ownFirst, p.ownLast, p.wraps});
            continue;
        }
        const auto* chain = static_cast<const QelMath::PolyBezier*>(p.segment.get());
        for (int i = 0; i < chain->count(); ++i)
            flat.push_back({chain->piece(i), p.ownFirst, p.ownLast, p.wraps});
    }
    std::vector<Spans> cuts;
    bool cut = false;
    for (const Flat& f : flat) {
        cuts.push_back(r > 0 ? cutsOf(f, rail, r, slack) : Spans());
        cut = cut || !cuts.back().empty();
    }
    std::vector<SegmentList> runs;
    if (!cut) {
        runs.emplace_back();
        for (Piece& p : pieces)
            runs.back().push_back(std::move(p.segment));
        return runs;
    }
    // A run goes on only across an uncut joint between connected pieces.
    SegmentList current;
    bool open = false;
    auto close = [&] {
        if (!current.empty() && lengthOf(current) > slack)
            runs.push_back(std::move(current));
        current.clear();
        open = false;
    };
    for (size_t i = 0; i < flat.size(); ++i) {
        const QelMath::Segment& s = *flat[i].segment;
        const double length = std::max(roughLength(s), 1e-12);
        if (open && current.back()->endPt().distanceTo(s.startPt()) > 1e-6)
            close();
        for (const auto& [from, to] : keptOf(cuts[i], slack / length)) {
            if (from > 0)
                close();
            current.emplace_back(partOf(s, from, to));
            open = to == 1;
        }
        if (!open)
            close();
    }
    close();
    return runs;
}

std::vector<SegmentList> linkLoops(std::vector<SegmentList> runs)
{
    std::vector<SegmentList> loops;
    std::vector<bool> used(runs.size(), false);
    for (size_t first = 0; first < runs.size(); ++first) {
        if (used[first] || runs[first].empty())
            continue;
        used[first] = true;
        SegmentList loop = std::move(runs[first]);
        const Point2d start = loop.front()->startPt();
        for (;;) {
            const Point2d end = loop.back()->endPt();
            double best = end.distanceTo(start);
            size_t next = runs.size();
            for (size_t i = 0; i < runs.size(); ++i) {
                if (used[i] || runs[i].empty())
                    continue;
                const double gap = end.distanceTo(runs[i].front()->startPt());
                if (gap < best) {
                    best = gap;
                    next = i;
                }
            }
            if (next == runs.size())
                break;
            used[next] = true;
            for (auto& s : runs[next])
                loop.push_back(std::move(s));
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

} // namespace offsetclear
