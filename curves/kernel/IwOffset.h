#pragma once
// Offsets of composite curves: the outline that runs at a fixed distance
// beside each composite, as loose B-spline pieces. Closed composites are
// offset as polygons (with their islands and splits handled by a polygon
// clipper); open rails are offset on one side, joined at their corners, and
// every part that comes closer to the rail than the distance (loops of a
// tight bend, legs shorter than the distance, neighbouring arms) is cut
// away.
#include "curves/kernel/IwCompositeCurve.h"

class IwOffsetEngine
{
public:
    enum Side : long { Left = 1, Right = 2 };
    enum Corner : long { Sharp = 0, Round = 1 };

    // sides: one code per curve of the composites' canonical forms, in order
    // (1 offsets to the left of the curve's own direction about normal, 2 to
    // the right); distance is signed (negative swaps the side). tolerance
    // bounds the deviation of the result from the true offset. The pieces
    // appended to result belong to the caller.
    static IwStatus CreateOffsetsOfManyCurves(IwContext& context, const IwTA<IwCompositeCurve*>& composites,
                                              const IwTA<long>& sides, double tolerance,
                                              const IwVector3d& normal, long cornerType, long reserved1,
                                              double distance, IwTA<IwBSplineCurve*>& result, long reserved2);

    // The same for one polyline (points in order; closed when the last point
    // equals the first): the offset polylines, left of the direction when
    // distance > 0. A closed polyline gives closed loops, the outer ones in
    // its own direction and holes against it; an open one gives the pieces
    // of its one-sided offset that keep the distance from the whole rail
    // (within the tolerance), in its order and direction. Exposed for tests
    // and benchmarks.
    static std::vector<std::vector<IwVector3d>> OffsetPolyline(const std::vector<IwVector3d>& points,
                                                               bool closed, double distance, bool sharp,
                                                               double tolerance);

    // The parts of a polyline that come closer than rho to any of the rails
    // (the band an open offset loses), as sorted, merged spans of the
    // line's parameter s in [0, n] for its n segments (s = k + u on segment
    // k, line[k] + u (line[k + 1] - line[k])). For callers that offset piece
    // by piece and must drop what other parts of the rail come too near.
    static std::vector<std::pair<double, double>> SpansNear(const std::vector<IwVector3d>& line,
                                                            const std::vector<std::vector<IwVector3d>>& rails,
                                                            double rho);
};
