// Sampling an outline's segments into the point path's polylines: the one
// part of the point path that reads the outline itself.
#include "relief/paths/PointPath.h"
#include "relief/vector/SplineData.h"

#include <algorithm>
#include <cmath>
#include <vector>

using QelMath::Point2d;
using MPoint = QelMath::Point3d;

namespace {

const double sampleStep = 0.4;
const double minSpacing = 0.1;
// At most this many samples are taken along one outline: some 1.6 million
// units (13,000 inches at 128 cells per inch), more than any board holds. A
// damaged outline with far points reaches it; the rest of that outline is
// then sampled at its segments' ends only and the point path says it is
// incomplete, so that nothing is carved from it unawares.
const int maxOutlineSamples = 1 << 22;
// Curves are walked in pieces of this length (at most maxCurvePieces per
// segment) to measure their length; samples lie on the pieces.
const double pieceLength = 0.05;
const int maxCurvePieces = 1 << 16;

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

// Walks a run of joined segments and takes a sample every sampleStep of its
// length (and its end), keeping only points more than minSpacing from the
// last kept one. The budget of samples is shared by the whole outline.
class RunSampler
{
public:
    RunSampler(int& budget, bool& complete) : m_budget(budget), m_complete(complete) {}

    void walk(const Controls& c)
    {
        double polygon = 0;
        for (int i = 1; i < c.n; ++i)
            polygon += c.p[i - 1].distanceTo(c.p[i]);
        int pieces = 1;
        if (c.n > 2 && m_budget > 0 && std::isfinite(polygon))
            pieces = int(std::clamp(std::ceil(polygon / pieceLength), 1.0, double(maxCurvePieces)));
        for (int i = m_started ? 1 : 0; i <= pieces; ++i)
            to(bezier(c, double(i) / pieces));
    }

    QVector<Point2d> finish()
    {
        if (m_started)
            keep(m_last);
        return m_line;
    }

private:
    void keep(const MPoint& p)
    {
        const Point2d q(p.x, p.y);
        if (m_line.isEmpty() || m_line.back().distanceTo(q) > minSpacing)
            m_line.append(q);
    }

    void to(const MPoint& p)
    {
        if (!m_started) {
            m_started = true;
            m_last = p;
            m_next = sampleStep;
            keep(p);
            return;
        }
        const double d = m_last.distanceTo(p);
        if (m_budget <= 0 || !std::isfinite(d) || !std::isfinite(m_walked + d)) {
            // Past the budget (or not a length at all): the piece's end only.
            m_complete = false;
            keep(p);
        } else {
            for (; m_next <= m_walked + d; m_next += sampleStep) {
                if (m_budget <= 0) {
                    m_complete = false;
                    keep(p);
                    break;
                }
                --m_budget;
                // A sample at the piece's end is its end, exactly.
                const double t = d > 0 ? (m_next - m_walked) / d : 1;
                keep(t >= 1 - 1e-9 ? p : lerp(m_last, p, t));
            }
        }
        if (std::isfinite(d))
            m_walked += d;
        m_last = p;
    }

    int& m_budget;
    bool& m_complete;
    QVector<Point2d> m_line;
    MPoint m_last;
    double m_walked = 0, m_next = 0;
    bool m_started = false;
};

QVector<Point2d> sampleRun(const std::vector<const VSplineBase*>& run, const QelMath::Transform3d& t, int& budget,
                           bool& complete)
{
    RunSampler sampler(budget, complete);
    for (const VSplineBase* s : run)
        sampler.walk(controls(s, t));
    return sampler.finish();
}

bool differs(const MPoint& a, const MPoint& b)
{
    // A NaN counts as different.
    return !(a.x == b.x && a.y == b.y && a.z == b.z);
}

} // namespace

PointPath::Polylines PointPath::initPoints(const SplineData* outline, bool* complete)
{
    Polylines result;
    bool whole = true;
    if (complete)
        *complete = true;
    if (!outline)
        return result;
    const QelMath::Transform3d t = outline->transform();
    std::vector<const VSplineBase*> run;
    const VSplineBase* previous = nullptr;
    int budget = maxOutlineSamples;
    for (const VSplineBase* s : *outline->splines()) {
        const int order = s->order();
        if (order == 4)
            continue;
        // A spacer ends its glyph: no run goes on into the next one.
        if (order == 0 || (previous && differs(s->start, previous->end))) {
            if (!run.empty())
                result.append(sampleRun(run, t, budget, whole));
            run.clear();
            if (order == 0)
                continue;
        }
        run.push_back(s);
        previous = s;
    }
    if (!run.empty())
        result.append(sampleRun(run, t, budget, whole));
    if (complete)
        *complete = whole;
    return result;
}
