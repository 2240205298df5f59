#pragma once
// Helpers of the composite centre line: veins are point lists followed from
// an outline's corners inward. In a namespace of their own, as SmCurve has
// members of the same names.
#include "curves/kernel/IwCurve.h"

#include <vector>

namespace veins {

typedef std::vector<IwVector3d> Vein;

// A straight curve from the first point to the last; null when none.
void makeLine(const Vein& points, IwBSplineCurve*& out);
// Null for fewer than 2 points, a line for 2 or 3, else a smooth curve
// through the points.
void makeCurve(const Vein& points, IwBSplineCurve*& out);
// As makeCurve with every point lowered to minus its distance from outline.
void makeCurve3d(const IwBSplineCurve* outline, const Vein& points, IwBSplineCurve*& out);
// Appends the curve's corner points (no point twice).
void getDiscontinuities(const IwBSplineCurve* curve, Vein& points);
// The two nearest foot points of p on the curve, nearest first, with their
// distances (9999 when missing).
bool getClosestTwoPoints(
    const IwBSplineCurve* curve, const IwVector3d& p, IwVector3d& q1, IwVector3d& q2, double& d1, double& d2);

// The vein lists of one centre-line run.
struct State
{
    std::vector<Vein> growing; // still growing
    std::vector<Vein> leaves; // pairs that met, each ending at the meeting point
    std::vector<Vein> stems; // started at a meeting point
};

// True when growing veins a and b meet; both then move to the leaves.
bool convergeVeins(State& state, size_t a, size_t b);

} // namespace veins
