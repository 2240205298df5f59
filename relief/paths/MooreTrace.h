#pragma once
// Outline tracing: turns a raster into closed tool paths around each figure
// of non-zero cells, optionally at a distance (the track of the centre of a
// round pen that touches the figure without overlapping it). Every outline
// is walked twice: the first lap only marks cells, the path is recorded on
// the second lap and closes where it meets a recorded cell.
#include "relief/paths/Path.h"

#include <QPoint>
#include <QPolygon>

// Bits of the flag map.
enum MooreFlag : unsigned short {
    MooreFigure = 1,   // the cell belongs to a figure
    MooreExcluded = 2, // the pen must not cover the cell (set by callers)
    MooreVisited = 4,  // passed once by a trace
    MooreRecorded = 8, // part of a recorded path
};

// Integer cell offsets of a pen.
class Pen
{
public:
    virtual ~Pen() = default;
    void add(int x, int y) { points.append(QPoint(x, y)); }
    void add(const QPoint& p) { points.append(p); }

    QPolygon points;
};

// The eight neighbour offsets in search order.
extern const int mooreDir[8][2];

PathList mooreTrace(const unsigned short* map, int width, int height, int radius, int x0, int y0,
                    int maxPaths);
PathList mooreTrace2(unsigned short* flags, int width, int height, int radius, int x0, int y0,
                     int maxPaths);
bool inFigure(const unsigned short* flags, int width, int height, int x, int y, const Pen& pen,
              unsigned short mask);
