#pragma once
// A chain of B-spline curves meeting end to start, each used in its own
// direction (sense 1) or reversed (sense 0). Owns its curves.
#include "curves/kernel/IwCurve.h"

class IwCompositeCurve
{
public:
    ~IwCompositeCurve();
    IwCompositeCurve(const IwCompositeCurve&) = delete;
    IwCompositeCurve& operator=(const IwCompositeCurve&) = delete;

    // Groups the curves, in order, into composites: a curve joins the
    // composite before it when one of its ends meets that composite's end
    // within gapTolerance; otherwise it starts a new composite. The curves
    // are copied.
    static IwStatus CreateCompositeCurves(IwContext& context, const IwTA<IwBSplineCurve*>& curves,
                                          double gapTolerance, IwTA<IwCompositeCurve*>& out);

    size_t GetNumberOfCurves() const { return m_curves.size(); }
    const IwBSplineCurve* GetCurve(size_t i) const { return m_curves[i]; }
    long GetSense(size_t i) const { return m_senses[i]; }
    IwVector3d StartPoint() const;
    IwVector3d EndPoint() const;
    bool IsClosed(double tolerance) const;

    // The canonical form: a closed planar composite runs counter-clockwise
    // about +z, an open one as built. Appends the curves in canonical order
    // and, per curve, 1 when the curve runs along the canonical direction,
    // 0 when against it. The curves stay owned by the composite.
    IwStatus GetCanonicalForm(long kind, IwTA<const IwBSplineCurve*>& curves, IwTA<long>& senses) const;

    // One B-spline through the whole chain, in the chain's direction.
    IwStatus CreateBSpline(IwContext& context, IwBSplineCurve*& out) const;

private:
    IwCompositeCurve() = default;
    std::vector<IwBSplineCurve*> m_curves;
    std::vector<long> m_senses;
    double m_gap = 0.0;
};
