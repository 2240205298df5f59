#pragma once
// Navigation of a row-major grid of cells by index: the four side and four
// diagonal neighbours of a cell, or -1 where the grid ends.
#include <utility>

class Indexer
{
public:
    enum Neighbors {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
        TopLeft = 4,
        TopRight = 5,
        BottomLeft = 6,
        BottomRight = 7
    };

    // Walks the eight directions in order.
    class NeighborIterator
    {
    public:
        virtual ~NeighborIterator() = default;
        virtual bool atEnd() const { return direction >= 8; }
        void next() { ++direction; }
        Neighbors current() const { return Neighbors(direction); }
        int direction = 0;
    };

    Indexer(int width, int height) : m_width(width), m_height(height) { }

    int width() const { return m_width; }
    int height() const { return m_height; }

    int leftOf(int i) const;
    int rightOf(int i) const;
    int topOf(int i) const;
    int bottomOf(int i) const;
    int topLeftOf(int i) const;
    int topRightOf(int i) const;
    int bottomLeftOf(int i) const;
    int bottomRightOf(int i) const;
    // -1 for a direction outside 0..7 as well (with a log line).
    int neighborOf(int i, Neighbors n) const;
    static Neighbors oppositeNeighborOf(Neighbors n);
    bool areHorizontalNeighbors(int a, int b) const;
    bool areVerticalNeighbors(int a, int b) const;
    bool areDiagonalNeighbors(int a, int b) const;
    bool areNeighbors(int a, int b) const;
    std::pair<double, double> toNeighbor(int a, int b) const;

private:
    bool inside(int i) const { return i >= 0 && i < m_width * m_height; }
    int m_width;
    int m_height;
};
