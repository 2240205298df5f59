/*
 * Turns lists of points into straight-line curves in several forms: one degree-1 curve, the same
 * wrapped, separate segments in a composite, a joined outline or a path. The segment builders hand
 * polylineCurve two points at a time, and joinedPolyline leaves the joining to a temporary
 * composite.
 */
#include "curves/Polylines.h"
#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "curves/kernel/IwThreadedContext.h"
#include "curves/path/SmPath.h"

IwBSplineCurve* polylineCurve(const std::vector<IwVector3d>& points)
{
    if (points.size() < 2)
        return nullptr;
    IwTA<IwVector3d> list;
    for (const IwVector3d& p : points)
        list.Add(p);
    IwBSplineCurve* c = nullptr;
    IwBSplineCurve::InterpolatePoints(*IwThreadedContext::getContext(), list, 1, nullptr, nullptr, c);
    return c;
}

SmCurve* polylineSmCurve(const std::vector<IwVector3d>& points)
{
    auto* c = new SmCurve;
    // With fewer than two points setCurve ignores the null, so the wrapper comes back empty, not
    // null.
    c->setCurve(polylineCurve(points));
    return c;
}

void addPolylineSegments(SmCompositeCurve& composite, const std::vector<IwVector3d>& points)
{
    for (size_t i = 1; i < points.size(); ++i) {
        // addCurve stores a copy, so the segment built here is still ours and is freed at the end
        // of the turn.
        std::unique_ptr<IwBSplineCurve> c(polylineCurve({points[i - 1], points[i]}));
        if (c)
            composite.addCurve(c.get());
    }
}

SmCurve* joinedPolyline(const std::vector<IwVector3d>& points)
{
    SmCompositeCurve composite;
    addPolylineSegments(composite, points);
    SmCurve* out = nullptr;
    if (!composite.join(out)) {
        delete out;
        return nullptr;
    }
    return out;
}

std::shared_ptr<SmPath> polylinePath(const std::vector<IwVector3d>& points)
{
    auto path = std::make_shared<SmPath>();
    for (size_t i = 1; i < points.size(); ++i)
        if (!(points[i] == points[i - 1]))
            path->append(polylineSmCurve({points[i - 1], points[i]}));
    return path;
}
