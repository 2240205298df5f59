#pragma once
// Where two path segments of any kinds cross: one point or none. Straight
// and circular pairs are solved exactly; every pair with a Bezier by Bezier
// clipping with fat lines (lines as degenerate cubics, arcs as runs of cubic
// pieces). The clipping uses absolute thresholds of 0.5 and 1 unit, so it
// suits board coordinates and finds a crossing up to about one unit.
#include "foundation/math/Segment.h"

namespace QelMath {

// The band about the chord of a clipping curve.
struct FatLine
{
    Point2d start;
    Point2d end;
    // The chord as a.x + b.y + c = 0 with (a, b) of unit length.
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double dmin = 0.0;
    double dmax = 0.0;

    explicit FatLine(const Bezier& clipper);
    explicit FatLine(const Line& line);
    // From the four control points of a cubic.
    explicit FatLine(const Point2d* ctrl);
    // Signed distance from the chord.
    double distance(const Point2d& p) const { return a * p.x + b * p.y + c; }
};

// Distances of a curve's four control points from a fat line, placed at the
// parameters 0, 1/3, 2/3 and 1.
struct BoundingHull
{
    double d0 = 0.0;
    double d1 = 0.0;
    double d2 = 0.0;
    double d3 = 0.0;

    // The parameter range (x = tmin, y = tmax) that can lie in the band.
    Point2d trimRange(double dmin, double dmax) const;
};

// The parameter range of curve that can lie within clipper's fat line.
Point2d clipRange(const Bezier* clipper, const Bezier* curve);

// Dispatches on the kinds of a and b; kinds other than 1 to 4 give false.
// Pairs with a PolyBezier record the piece hit in its hitIndex.
bool findIntersection(const Segment* a, const Segment* b, Point2d* out);

// Every ordered pair; out may be null to ask only whether they cross.
bool intersection(const Line* a, const Line* b, Point2d* out);
bool intersection(const Line* a, const Arc* b, Point2d* out);
bool intersection(const Line* a, const Bezier* b, Point2d* out);
bool intersection(const Line* a, const PolyBezier* b, Point2d* out);
bool intersection(const Arc* a, const Line* b, Point2d* out);
bool intersection(const Arc* a, const Arc* b, Point2d* out);
bool intersection(const Arc* a, const Bezier* b, Point2d* out);
bool intersection(const Arc* a, const PolyBezier* b, Point2d* out);
bool intersection(const Bezier* a, const Line* b, Point2d* out);
bool intersection(const Bezier* a, const Arc* b, Point2d* out);
bool intersection(const Bezier* a, const Bezier* b, Point2d* out);
bool intersection(const Bezier* a, const PolyBezier* b, Point2d* out);
bool intersection(const PolyBezier* a, const Line* b, Point2d* out);
bool intersection(const PolyBezier* a, const Arc* b, Point2d* out);
bool intersection(const PolyBezier* a, const Bezier* b, Point2d* out);
bool intersection(const PolyBezier* a, const PolyBezier* b, Point2d* out);

// The arc as cubic pieces, from its start along its sweep as this file
// measures it (angles -atan2 about the center, see arcAngles).
void arcToBeziers(const Arc* arc, PolyBezier* pieces);
// The start angle B and sweep E of an arc in that measure.
void arcAngles(const Arc* arc, double* B, double* E);

} // namespace QelMath
