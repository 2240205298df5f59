#pragma once
// Flat caps for the cuts of a sliced mesh: the cut edges lying in one plane
// are chained into closed loops, and the loops are split into triangles by
// the odd winding rule (holes and islands come out right).
#include "stl/file/StlFile.h"

#include <QList>

namespace stl {
class ProgressShare;
}

// Each step takes an optional share of a progress, advanced as it goes and
// asked about a cancel (after which it stops with what it has; the share
// tells). Its work: a unit per piece, per segment, and per corner of a loop.
namespace stl::cap {

struct Segment
{
    Point3d<double> start;
    Point3d<double> end;
};

// The edges of the pieces that lie exactly at height z, in each piece's
// winding, less the pairs that two pieces share running opposite ways.
QList<Segment> edgesInPlane(const QList<StlFile::Facet>& pieces, double z, ProgressShare* share = nullptr);

// Closed loops, each ending with a repeat of its first point. The walk runs
// backwards along the segments, so that a loop closes the side wall it came
// from; a chain whose ends do not meet within 1e-6 is dropped (*open, when
// given, counts the pieces given up: a hole in the mesh where it was cut).
QList<QList<Point3d<double>>> chainLoops(QList<Segment> segments, ProgressShare* share = nullptr,
                                         int* open = nullptr);

// Triangles covering the loops by the odd rule, wound like the loops as a
// whole, with the normal (0, 0, +-1) of that winding and the given tag.
QList<StlFile::Facet> triangulate(const QList<QList<Point3d<double>>>& loops, int32_t tag,
                                  ProgressShare* share = nullptr);

} // namespace stl::cap
