#pragma once
// Height maps generated from a profile curve: the profile lookup shared by
// every generator, and small helpers of the map writers. A profile lies in
// its own plane with x across it and y the depth below the top.
#include "curves/kernel/IwCurve.h"

class IwCompositeCurve;
class ProgressReporter;

// The parameter where the profile's x equals point.x, searched from seed so
// that successive lookups follow the profile; false when there is none.
// The third argument is kept for callers that pass a tolerance; it is unused.
bool DropPointOnProfile(
    const IwBSplineCurve* profile, const IwVector3d& point, double unused, double seed, double& param);

// The largest distance in [lo, hi] (to within 25 cells) whose offsets of the
// composites fit inside box; best receives the offsets of the last distance
// that fitted (the caller owns them and any it held before is freed).
double FindMaxDistance(const IwTA<IwCompositeCurve*>& composites, double lo, double hi, bool outward,
    bool corner, const IwExtent3d& box, IwTA<IwBSplineCurve*>& best, ProgressReporter* progress, int total);

// Whether point lies outside the polygon through the curve's points at its
// knots (even-odd rule); a curve without knots has no inside.
bool IsOutside(const IwBSplineCurve* curve, const IwVector3d& point);

namespace genmap {
// Height of a profile point of depth y below the top, within [0, depth].
inline double height(double depth, double y)
{
    double v = depth - y;
    if (v < 0)
        v = 0;
    if (v > depth)
        v = depth;
    return v;
}

// Raises a map cell to v.
inline void raise(double* map, int index, double v)
{
    if (v > map[index])
        map[index] = v;
}

// Polls the reporter; true when the user cancelled.
bool step(ProgressReporter* progress, int count);

// Frees every curve of the list and empties it.
void freeCurves(IwTA<IwBSplineCurve*>& curves);
} // namespace genmap
