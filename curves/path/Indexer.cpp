/*
 * Computes neighbour indices in a row-major grid, where index i lies in column i % m_width and row
 * i / m_width. The four side lookups hold the border rules; the diagonals, neighborOf and the
 * neighbour tests are built on them, with -1 standing for no cell.
 */
#include "curves/path/Indexer.h"

#include <QtGlobal>

int Indexer::leftOf(int i) const
{
    // The column test stops a step from wrapping into the previous row: at width 5, cell 5 is in
    // column 0, so 4 is not its left neighbour. inside() comes first and is false for a zero
    // width, which keeps the modulo from dividing by zero.
    return inside(i) && i % m_width > 0 ? i - 1 : -1;
}

int Indexer::rightOf(int i) const
{
    return inside(i) && i % m_width < m_width - 1 ? i + 1 : -1;
}

int Indexer::topOf(int i) const
{
    return inside(i) && i / m_width > 0 ? i - m_width : -1;
}

int Indexer::bottomOf(int i) const
{
    return inside(i) && i / m_width < m_height - 1 ? i + m_width : -1;
}

int Indexer::topLeftOf(int i) const
{
    return leftOf(i) >= 0 && topOf(i) >= 0 ? i - m_width - 1 : -1;
}

int Indexer::topRightOf(int i) const
{
    return rightOf(i) >= 0 && topOf(i) >= 0 ? i - m_width + 1 : -1;
}

int Indexer::bottomLeftOf(int i) const
{
    return leftOf(i) >= 0 && bottomOf(i) >= 0 ? i + m_width - 1 : -1;
}

int Indexer::bottomRightOf(int i) const
{
    return rightOf(i) >= 0 && bottomOf(i) >= 0 ? i + m_width + 1 : -1;
}

int Indexer::neighborOf(int i, Neighbors n) const
{
    switch (n) {
    case Left:
        return leftOf(i);
    case Right:
        return rightOf(i);
    case Top:
        return topOf(i);
    case Bottom:
        return bottomOf(i);
    case TopLeft:
        return topLeftOf(i);
    case TopRight:
        return topRightOf(i);
    case BottomLeft:
        return bottomLeftOf(i);
    case BottomRight:
        return bottomRightOf(i);
    }
    qWarning("Bad Neighbor!");
    return -1;
}

Indexer::Neighbors Indexer::oppositeNeighborOf(Neighbors n)
{
    switch (n) {
    case Left:
        return Right;
    case Right:
        return Left;
    case Top:
        return Bottom;
    case Bottom:
        return Top;
    case TopLeft:
        return BottomRight;
    case TopRight:
        return BottomLeft;
    case BottomLeft:
        return TopRight;
    case BottomRight:
        return TopLeft;
    }
    qWarning("Bad Neighbor!");
    return n;
}

bool Indexer::areHorizontalNeighbors(int a, int b) const
{
    // Without the check on a, a = -1 would match the -1 that a border cell answers.
    return a >= 0 && (leftOf(b) == a || rightOf(b) == a);
}

bool Indexer::areVerticalNeighbors(int a, int b) const
{
    return a >= 0 && (topOf(b) == a || bottomOf(b) == a);
}

bool Indexer::areDiagonalNeighbors(int a, int b) const
{
    return a >= 0
        && (topLeftOf(b) == a || topRightOf(b) == a || bottomLeftOf(b) == a || bottomRightOf(b) == a);
}

bool Indexer::areNeighbors(int a, int b) const
{
    if (b < 0)
        return false;
    for (int n = 0; n < 8; ++n)
        if (neighborOf(a, Neighbors(n)) == b)
            return true;
    return false;
}

std::pair<double, double> Indexer::toNeighbor(int a, int b) const
{
    if (!areNeighbors(a, b))
        return {0.0, 0.0};
    // Column step first, then row step: at width 5, going from 7 to 11 gives (-1, 1).
    return {double(b % m_width - a % m_width), double(b / m_width - a / m_width)};
}
