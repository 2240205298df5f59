#pragma once
// A plain-text form of closed outlines, for trying the centreline engine
// from the command line and for fuzzing it:
//
//   # a comment; blank lines are skipped
//   10 20          a corner "x y" of the current polyline (outline units)
//   -              ends the polyline (each is closed back to its start)
//   =              ends a group: the polylines carved together (a glyph
//                  with its holes)
//
// Numbers are decimal, finite, separated by spaces, tabs or one comma.
#include "relief/paths/PointPath.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

class SplineData;

namespace PolylineText {

struct Input
{
    PointPath::Polylines polylines;
    // How many polylines, in order, each group holds.
    QVector<int> groups;
};

// Inputs larger than this are refused.
constexpr qsizetype maxBytes = 64 * 1024 * 1024;

// Parses the text; false with "line N: reason" in *error on bad input.
bool parse(const QByteArray& text, Input* out, QString* error);

// The outline the polylines draw: straight segments from corner to corner
// and back to the first, a spacer between groups. Sampled like any
// outline, its loops between spacers are the groups.
std::unique_ptr<SplineData> outline(const Input& in);

} // namespace PolylineText
