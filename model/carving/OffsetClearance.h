#pragma once
// What an open outline's offset keeps: offsetting segment by segment puts
// each piece at the distance from its own segment only, so where a leg is
// shorter than the distance, or the outline bends back toward itself, parts
// of the pieces (and of the joins between them) lie nearer than the
// distance to another part of the outline. Those parts are cut away, as
// the open offset of a traced path loses them; what is left falls into
// runs of connected pieces.
#include "foundation/math/QelMath.h"
#include "foundation/math/Segment.h"

#include <memory>
#include <vector>

namespace offsetclear {

using SegmentList = std::vector<std::unique_ptr<QelMath::Segment>>;

// One piece of the offset, in outline order: a segment moved sideways, or
// a join between two of them. It may lie beside the source segments
// ownFirst .. ownLast (its own segment; both segments of an outside
// corner); the rest of the outline must keep the distance. No own segment
// (ownLast < ownFirst) for a bridge across an inside corner or a gap. A
// join at the corner where a closed outline's last segment meets its first
// wraps: it lies beside ownFirst .. the last segment and 0 .. ownLast.
struct Piece
{
    std::unique_ptr<QelMath::Segment> segment;
    int ownFirst = 0;
    int ownLast = -1;
    bool wraps = false;
};

// The outline itself: per source segment, points along it (none for a
// segment that is not part of the outline's curve).
using Rail = std::vector<std::vector<QelMath::Point2d>>;

// Points along a line, an arc or a cubic, no two more than `step` apart.
std::vector<QelMath::Point2d> sample(const QelMath::Segment& s, double step);
// The part of a cubic's control polygon c between parameters t0 < t1.
QelMath::Bezier* bezierPart(const QelMath::Point2d* c, double t0, double t1);

// Cuts away every part of the pieces that comes nearer than `distance` to
// the rail (their own segments apart); the runs of what is left, each a
// chain of connected segments in outline order. Pieces that are runs of
// Bezier pieces are taken apart first. Nothing is cut (one run, the pieces
// as they were, PolyBeziers whole) when nothing comes near; an empty list
// when nothing keeps the distance.
std::vector<SegmentList> keepClear(std::vector<Piece> pieces, const Rail& rail, double distance);

// The runs of a closed outline's offset that keepClear left, joined into
// loops: each run goes on with the run that starts nearest to where it ends
// (the offset crossed itself there and the parts between were cut), or
// closes on its own start when that is nearer. One list per loop; the runs
// as they were when nothing was cut.
std::vector<SegmentList> linkLoops(std::vector<SegmentList> runs);

} // namespace offsetclear
