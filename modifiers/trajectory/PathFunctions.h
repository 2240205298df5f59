#pragma once
// Positions along a sampled path: the samples of a curve path's last
// evaluation (one cell apart for a carving's outline), numbered 0 to n - 1.
// An index outside the samples is clamped to them; a path without samples
// answers 0 for every index and length and a zero vector for directions.
#include "foundation/math/QelMath.h"

class SmPath;

namespace TrajectoryPath {

// The sample nearest to (x, y); the first of equally near samples wins.
long closestIndex(const SmPath* path, double x, double y);
// The sample about `distance` cells of path length from `start`, forward
// for a non-negative distance and backward for a negative one; the walk
// stops at the ends.
long indexAtDistance(const SmPath* path, long start, double distance);
// The unit tangent at sample i (from its previous to its next sample).
QelMath::Vector2d tangent(const SmPath* path, long i);
// The unit normal at sample i: the tangent turned a quarter clockwise on
// the board, (t.y, -t.x).
QelMath::Vector2d normal(const SmPath* path, long i);
// The length of the path between two samples, in either order.
double arcLengthBetween(const SmPath* path, long a, long b);
// Whether the path's first and last samples lie less than 2 cells apart.
bool isClosed(const SmPath* path);

} // namespace TrajectoryPath
