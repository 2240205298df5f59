#pragma once
// The tool paths a carving's bit follows, drawn from its outline points on
// the board grid: per carving kind and segment form, and the raster offset
// that builds cut-out outlines (closing open lines along the face first).
#include "foundation/math/Dim.h"
#include "relief/paths/Path.h"

#include <cstddef>
#include <utility>
#include <vector>

class Carving;
class Vertex;

// Scale: grid units per cell; offsets in cells. Reads the carving, and
// writes only the region an open line's offset closes (its extendedPath).
class CarvingToolPaths
{
public:
    explicit CarvingToolPaths(Carving& carving) : m_carving(carving) {}

    // Clears path, sets its scale and draws the carving's tool path (only:
    // that vertex's own segment); answers path, ended. cornerMarks: mark
    // every corner the path reaches (the cut program slows down there).
    Path* genPath(Path* path, int scale, double offset, Vertex* only = nullptr, bool cornerMarks = false);
    // The outlines at distance cells beside path (negative: inward); an open
    // line is first closed into a region along the face (extendedPath).
    PathList offsetPath(const Path* path, int distance, bool trim);
    // One sine period of the amplitude between two points.
    static void genSine(Path* path, Dim x0, Dim y0, Dim x1, Dim y1, double amplitude);

private:
    void genLines(Path* path, double offset, Vertex* only, bool cornerMarks);
    void genArc(Path* path, Vertex* v, double offset);
    void genSine(Path* path, Vertex* v, double offset);
    void genSpiral(Path* path, Vertex* v, double offset);
    void genCircle(Path* path, double offset);
    void genKeyhole(Path* path);

    Carving& m_carving;
};

// Walks the points of `walk` from (x, y) until the walk crosses the nearer
// margin line of a W x H face widened by m (true, with *taken the points
// used). False when the walk ends, turns back into the face across one of
// its sides, or moves away from both margin lines.
bool extendToMargin(
    const std::vector<std::pair<int, int>>& walk, double x, double y, int W, int H, int m, size_t* taken);
