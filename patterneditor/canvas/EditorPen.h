#pragma once
// The pen of the pattern editor's brush tools: a square footprint of 16-bit
// weights with an inside flag per cell, built once per stroke from one of
// the eleven brushes, a size and a value, and shared by reference between
// the window that builds it and the canvas that paints with it.
#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One entry of the brush collection. Shapes (kind 0) have a footprint of
// their own; carving brushes (kind 1) a radial profile given by a cubic
// Bezier curve in percent (x along the radius, y the depth).
struct EditBrush
{
    enum Kind { Shape = 0, Carving = 1 };
    const char* name; // icon base name
    const char* text; // shown in the chooser
    QPolygon curve;   // four control points for carving brushes
    int kind;
};

// The eleven brushes, in chooser order; a shape's index is its shape number.
const std::array<EditBrush, 11>& brushCollection();

class EditorPen
{
public:
    struct Data
    {
        int brush = 0;
        double size = 0;
        int value = 0;
        int side = 1;  // odd side of the footprint square
        QRect bounds;  // (-r, -r, side, side), r = side / 2
        std::vector<uint16_t> values;  // side x side, row by row from -r
        std::vector<uint8_t> inside;   // 1 where the footprint counts
        QPolygon curve;                // the profile of a carving brush
        // Per row, the first and last inside column (-r .. r); first > last
        // for a row with nothing inside.
        std::vector<std::pair<int, int>> spans;

        int radius() const { return side / 2; }
        uint16_t at(int x, int y) const { return values[size_t(y + radius()) * side + (x + radius())]; }
        bool isInside(int x, int y) const
        {
            return inside[size_t(y + radius()) * side + (x + radius())] != 0;
        }
    };

    EditorPen() = default;
    EditorPen(int brush, double size, int value) { set(brush, size, value); }

    // Builds the footprint of that brush; a carving brush always uses 16384.
    void set(int brush, double size, int value);
    // An empty handle.
    void init() { m_data.reset(); }

    bool isNull() const { return !m_data; }
    // The outline of the footprint's non-zero samples as a side x side
    // picture (the brush preview the canvas shows as its cursor); null when
    // the footprint is empty.
    QImage outline() const;
    const Data* data() const { return m_data.get(); }
    int useCount() const { return int(m_data.use_count()); }

    // The footprint of a shape: 0 circle, 1 soft circle, 2 square, 3 to 6
    // the horizontal, back, vertical and forward slashes; other numbers are
    // empty.
    static std::shared_ptr<Data> shape(int shape, double size, int value);
    // The footprint of a radial profile curve.
    static std::shared_ptr<Data> profile(int brush, const QPolygon& curve, double size, int value);
    // Side of the footprint square for a size: rounded half away from zero,
    // then made odd (1 at least).
    static int sideFor(double size);

private:
    std::shared_ptr<const Data> m_data;
};
