#pragma once
// A picture of V-carve tool paths over the outline they carve: white
// ground, the outline's polylines (closed) in black, the paths on top in a
// colour from blue (shallowest cut) to red (deepest), hover retraces (the
// steps between a pair of marks) in light grey. Outline units grow right and down, as the image's pixels do.
#include "relief/paths/Path.h"
#include "relief/paths/PointPath.h"

#include <QImage>

namespace VCarvePicture {

// Fitted into at most maxSide pixels each way, with a 10-pixel margin.
QImage draw(const PointPath::Polylines& outline, const PathList& paths, int maxSide);

} // namespace VCarvePicture
