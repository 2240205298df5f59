#pragma once
// The depth curve of the pattern settings dialog, without its widgets: the
// histogram of heights drawn as a square of coloured bars, and a node on its
// left edge whose height chooses how far the used height range of the
// pattern is stretched (a percentage of the full range). Positions are in
// the pixels of the dialog's 500 x 500 drawing.
#include <QImage>
#include <QRgb>
#include <vector>

namespace depthcurve {

constexpr int CanvasSide = 500;
constexpr int LeftMargin = 40;
constexpr int TopMargin = 40;
constexpr int Levels = 256;

// The range of y positions the bottom node may take: from half way down
// the histogram to its last row.
inline double nodeMinY(int levels = Levels) { return levels * 0.5 + TopMargin; }
inline double nodeMaxY(int levels = Levels) { return levels + TopMargin - 1; }

// The percentage a node at y stands for: 50 at the top of its range, 100 at
// the bottom.
int percentAt(double y, int levels = Levels);
// The depth the pattern would need for its used range to fill the full
// depth at that percentage.
double maxDepth(double depth, int percent);
// The largest bar of levels 1.. (the row the bottom node starts at): the
// last row for a pattern with samples, 0 for an empty one.
int bottomLevel(const std::vector<int>& histogram);

// The part of a vertical drag by dy that a node at y makes: all of it, or
// nothing when it would leave [minY, maxY] (dropped, not clamped; the test
// is on whole pixels).
double nodeStep(double y, double dy, double minY, double maxY);

// The colour of height level i (its hue steps 1.2 degrees a level from
// level 100); level 0 is transparent.
QRgb levelColour(int level);
// The histogram as an indexed picture of n x n pixels: row r holds a bar of
// histogram[r] + 1 pixels in the colour of level r; row 0 is transparent.
QImage histogramImage(const std::vector<int>& histogram);

} // namespace depthcurve
