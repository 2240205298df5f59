/*
 * Chains curves into composites that own copies of them, and reads a chain back as an oriented
 * list or as one B-spline. Curves and senses are parallel arrays: sense 1 walks a curve from its
 * interval's minimum to its maximum, sense 0 the other way, and the end points, the loop area and
 * the joined curve follow that walk. Grouping compares a new curve only with the latest composite,
 * so input order decides the result.
 */
#include "curves/kernel/IwCompositeCurve.h"

#include <algorithm>

IwCompositeCurve::~IwCompositeCurve()
{
    for (IwBSplineCurve* c : m_curves)
        delete c;
}

static IwVector3d startOf(const IwBSplineCurve* c, long sense)
{
    IwExtent1d iv = c->GetNaturalInterval();
    return c->PointAt(sense ? iv.min : iv.max);
}

static IwVector3d endOf(const IwBSplineCurve* c, long sense)
{
    return startOf(c, sense ? 0 : 1);
}

IwVector3d IwCompositeCurve::StartPoint() const
{
    return startOf(m_curves.front(), m_senses.front());
}

IwVector3d IwCompositeCurve::EndPoint() const
{
    return endOf(m_curves.back(), m_senses.back());
}

bool IwCompositeCurve::IsClosed(double tolerance) const
{
    // Emptiness is tested first because the end points read front() and back().
    return !m_curves.empty() && StartPoint().DistanceBetween(EndPoint()) <= tolerance;
}

IwStatus IwCompositeCurve::CreateCompositeCurves(IwContext& context, const IwTA<IwBSplineCurve*>& curves,
                                                 double gapTolerance, IwTA<IwCompositeCurve*>& out)
{
    // The composite being extended. A null curve is passed over without ending it, and the caller
    // takes over the composites added to out.
    IwCompositeCurve* cur = nullptr;
    for (size_t i = 0; i < curves.GetSize(); ++i) {
        const IwBSplineCurve* c = curves[i];
        if (!c)
            continue;
        IwExtent1d iv = c->GetNaturalInterval();
        IwVector3d s = c->PointAt(iv.min), e = c->PointAt(iv.max);
        const double tol = std::max(gapTolerance, 1e-9 * (1.0 + s.Length()));
        long sense = 1;
        bool joins = false;
        if (cur) {
            IwVector3d end = cur->EndPoint();
            if (end.DistanceBetween(s) <= tol)
                joins = true;
            else if (end.DistanceBetween(e) <= tol) {
                joins = true;
                sense = 0;
            } else if (cur->m_curves.size() == 1) {
                // The first curve may itself run backwards into this one.
                IwVector3d start = cur->StartPoint();
                if (start.DistanceBetween(s) <= tol || start.DistanceBetween(e) <= tol) {
                    // Turning the first curve round makes its natural start the chain's end:
                    // curves 0 to 1 and 0 to 2 on a line get senses 0 and 1, and the chain runs 1,
                    // 0, 2. With more curves, such a flip would break an earlier joint.
                    cur->m_senses[0] = 0;
                    joins = true;
                    sense = start.DistanceBetween(s) <= tol ? 1 : 0;
                }
            }
        }
        if (!joins) {
            cur = new IwCompositeCurve();
            cur->m_gap = gapTolerance;
            out.Add(cur);
        }
        cur->m_curves.push_back(c->Copy(context));
        cur->m_senses.push_back(sense);
    }
    return IW_SUCCESS;
}

IwStatus IwCompositeCurve::GetCanonicalForm(long /*kind*/, IwTA<const IwBSplineCurve*>& curves,
                                            IwTA<long>& senses) const
{
    bool flip = false;
    if (IsClosed(std::max(m_gap, 1e-9))) {
        // Signed area of the loop in the chain's direction.
        IwVector3d first = StartPoint(), prev = first;
        IwVector3d area(0, 0, 0);
        for (size_t i = 0; i < m_curves.size(); ++i) {
            const IwBSplineCurve* c = m_curves[i];
            IwExtent1d iv = c->GetNaturalInterval();
            long steps = std::max(16L, 16 * c->GetBezierSpanCount());
            for (long k = 1; k <= steps; ++k) {
                double f = double(k) / double(steps);
                double t = m_senses[i] ? iv.min + f * iv.GetLength() : iv.max - f * iv.GetLength();
                IwVector3d p = c->PointAt(t);
                // A fan of triangles from the first point sums to twice the area vector; only the
                // sign of its z is used.
                area += (prev - first).Cross(p - first);
                prev = p;
            }
        }
        flip = area.z < 0;
    }
    const size_t n = m_curves.size();
    for (size_t k = 0; k < n; ++k) {
        // Running the loop backwards takes both the reverse order and opposite senses: A, B with
        // senses 1, 0 come out as B, A with senses 1, 0.
        size_t i = flip ? n - 1 - k : k;
        curves.Add(m_curves[i]);
        senses.Add(flip ? 1 - m_senses[i] : m_senses[i]);
    }
    return IW_SUCCESS;
}

IwStatus IwCompositeCurve::CreateBSpline(IwContext& context, IwBSplineCurve*& out) const
{
    out = nullptr;
    if (m_curves.empty())
        return IW_ERR_BAD_ARGUMENT;
    IwBSplineCurve* joined = nullptr;
    for (size_t i = 0; i < m_curves.size(); ++i) {
        IwBSplineCurve* piece = m_curves[i]->Copy(context);
        // Each copy is turned to the chain's direction first, so the join can forbid reversal.
        if (!m_senses[i])
            piece->Reverse();
        if (!joined) {
            joined = piece;
            continue;
        }
        IwStatus s = joined->JoinWith(*piece, std::max(m_gap, 1e-9) * 1.0001 + 1e-12, false);
        delete piece;
        if (s != IW_SUCCESS) {
            delete joined;
            return s;
        }
    }
    out = joined;
    return IW_SUCCESS;
}
