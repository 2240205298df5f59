#pragma once
// The cubic Bezier pieces of a rational spline, within the Bezier tolerance
// of the curve; empty when the spline's lists do not fit its degree.
#include "dxf/entity/DXFEntity.h"

#include <memory>

namespace dxf {

QList<DXFBezierSpline*> rationalToBeziers(const DXFSpline& spline);

} // namespace dxf
