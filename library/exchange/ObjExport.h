#pragma once
// A relief as a Wavefront OBJ mesh: one vertex per height sample (1/128 of
// a unit apart, heights scaled so the highest sample lies at the rise) and
// up to two triangles per grid cell, left out where a corner is 0 (outside
// the relief). The library browser's export writes this text to a file.
#include <QTextStream>

class Pattern;

namespace library {

// Writes the OBJ text; a pattern without a height map gives the comment
// line alone. False when the stream reports a write error.
bool savePatternToObj(QTextStream& out, const Pattern& pattern);

} // namespace library
