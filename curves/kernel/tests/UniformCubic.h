#pragma once
// Test and benchmark curves: a cubic B-spline on the given poles over the
// knots 0, 1, ..., poles - 3, interior knots once and the ends clamped, so
// that each unit of parameter is one span. Null when the poles are too few.
#include "curves/kernel/IwCurve.h"

#include <memory>

inline std::unique_ptr<IwBSplineCurve> uniformCubic(IwContext& context, const IwTA<IwVector3d>& poles)
{
    const int spans = int(poles.GetSize()) - 3;
    IwTA<double> knots;
    IwTA<long> mults;
    for (int i = 0; i <= spans; ++i) {
        knots.Add(i);
        mults.Add(i == 0 || i == spans ? 4 : 1);
    }
    IwBSplineCurve* c = nullptr;
    IwBSplineCurve::CreateCanonical(context, 3, poles, nullptr, mults, knots, c);
    return std::unique_ptr<IwBSplineCurve>(c);
}
