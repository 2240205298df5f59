#pragma once
// Where a map's non-zero cells can show once the map is turned: the convex
// hull of its rows' first and last non-zero cells, each grown by a margin,
// and, for a turn, the columns of each row of the turned square that it
// covers. Made once for a map (it reads every row), asked for every turn.
#include <QRect>

#include <cstdint>
#include <vector>

class TurnedHull
{
public:
    // margin: how far (in cells, along either axis) a position may lie from
    // a non-zero cell and still read it.
    TurnedHull(const uint16_t* map, int w, int h, double margin);

    // The rectangle of the map's non-zero cells (null when it has none).
    QRect set() const { return m_set; }

    // A turn places column x of row y of an n x n square at source
    // position (u0 + y su + x cu, v0 + y sv + x cv), exactly. Into
    // spans[2 y], spans[2 y + 1]: the first and one past the last column
    // of row y whose position lies within the margin of a non-zero cell,
    // or more; an empty pair where none can.
    void spans(double u0, double v0, double su, double sv, double cu, double cv, int n,
               std::vector<int>& spans) const;

private:
    QRect m_set;
    std::vector<double> m_x, m_y; // the grown hull, counter-clockwise
};
