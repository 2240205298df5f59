#pragma once
// The pieces of an offset carving: each outline segment moved sideways by a
// signed distance as a 2D path segment. A positive distance moves toward the
// normal (dy, -dx) of the direction of travel (dx, dy). A segment's `tag`
// is 1 when it continues its predecessor smoothly, else 0.
#include "foundation/math/Segment.h"

class Vertex;

// The smooth-join flag kept in a segment's tag.
bool isSmoothJoin(const QelMath::Segment* s);
void setSmoothJoin(QelMath::Segment* s, bool on);

// The segment a -> b moved by d; smooth when a's join is tangent.
QelMath::Line* offsetLine(double d, Vertex* a, Vertex* b);
// The arc a -> b moved by d along its radii, or null when its radius would
// fall to 1 or less.
QelMath::Arc* offsetArc(double d, Vertex* a, Vertex* b);
// The parts of the Bezier segment a -> b whose offset by d does not fold
// back on itself, or null when none is left.
QelMath::PolyBezier* filterBez(double d, Vertex* a, Vertex* b);
// Cubic pieces approximating the curve at distance d beside b.
QelMath::PolyBezier* offsetBez(double d, const QelMath::Bezier* b);
// The signed curvature of a cubic at its start.
double startCurvature(const QelMath::Bezier* b);
// Whether the line through the two points runs within 0.005 of the slope
// held in *slope; the line's slope (1000 for a vertical one) replaces it.
bool isTangent(double x1, double y1, double x2, double y2, double* slope);
