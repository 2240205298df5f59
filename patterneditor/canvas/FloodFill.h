#pragma once
// The two fills the pattern editor uses for its fill tool and magic wand,
// over a w x h map of 16-bit samples. Both return the inclusive rectangle of
// the samples they wrote (empty (0, 0, -1, -1) when none).
#include <QPoint>
#include <QRect>
#include <cstdint>

// Every sample with low <= in <= high gets value in out; the start point is
// not used.
QRect areaFill(const QPoint& start, int w, int h, const uint16_t* in, uint16_t low, uint16_t high,
               uint16_t* out, uint16_t value);

// 4-connected scanline fill from start over samples with low <= in <= high
// whose visited entry is 0; each filled sample gets value in out (when out
// is given) and visited 1, so visited doubles as the blocking map. An
// explicit stack of points, no recursion.
QRect boundaryFill(const QPoint& start, int w, int h, const uint16_t* in, uint16_t* visited,
                   uint16_t low, uint16_t high, uint16_t* out, uint16_t value);
