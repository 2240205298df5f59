#pragma once
// Curves made of straight lines through given points, for outlines and
// profiles typed as numbers (tool descriptions, tests, benchmarks).
#include "curves/kernel/IwCurve.h"

#include <memory>
#include <vector>

class SmCompositeCurve;
class SmCurve;
class SmPath;

// One degree-1 curve through the points (the caller owns it); null with
// fewer than two points.
IwBSplineCurve* polylineCurve(const std::vector<IwVector3d>& points);
// The same wrapped in an SmCurve (the caller owns it).
SmCurve* polylineSmCurve(const std::vector<IwVector3d>& points);
// Adds one straight curve per segment to `composite`.
void addPolylineSegments(SmCompositeCurve& composite, const std::vector<IwVector3d>& points);
// The segments joined into one curve (the caller owns it): a closed outline
// when the last point repeats the first. Null when they do not join.
SmCurve* joinedPolyline(const std::vector<IwVector3d>& points);
// A path of one straight curve per segment; a point repeating the one
// before it makes no segment.
std::shared_ptr<SmPath> polylinePath(const std::vector<IwVector3d>& points);
