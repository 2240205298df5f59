#pragma once
// One selection area of the pattern-editor canvas: rectangles and closed
// outlines that add to or subtract from the selection. Its rectangles can be
// picked at a corner or an edge and dragged to a new size.
#include "relief/pattern/Mask.h"
#include "relief/paths/Path.h"

#include <QList>
#include <QPoint>
#include <QRect>

class SelectArea
{
public:
    enum Type { Add = 0, Subtract = 1 };

    // A picked handle: 10 x rectangle index + part, 0 for no hit.
    struct Hit
    {
        enum Part {
            None = 0,
            TopLeft = 1,
            TopRight = 2,
            BottomRight = 3,
            BottomLeft = 4,
            Left = 5,
            Right = 6,
            Top = 7,
            Bottom = 8,
        };
        // The cursor a view shows over a handle; the view maps it to its
        // shared cursors.
        enum Cursor { DiagonalDown, DiagonalUp, Horizontal, Vertical, Vertex };

        int code = 0;
        int rectIndex() const { return code / 10; }
        int part() const { return code % 10; }
        Cursor cursor() const;
    };

    SelectArea(const QRect& rect, Type type);

    void addRect(const QRect& rect);
    void addPath(const Path& path);
    void addPaths(const PathList& paths);

    Hit pick(int x, int y, double tolerance) const;
    Hit pick(const QPoint& p, double tolerance) const { return pick(p.x(), p.y(), tolerance); }
    bool move(const Hit& hit, int x, int y);
    bool move(const Hit& hit, const QPoint& p) { return move(hit, p.x(), p.y()); }

    // Closed outlines of every rectangle (five points each) and path.
    PathList paths();
    // Writes the area into the mask: 1 for an add area, 0 for a subtract
    // area; nothing when the mask has no data.
    void updateMask(Mask& mask) const;

    Type type() const { return m_type; }
    const QList<QRect>& rects() const { return m_rects; }

private:
    void init(Type type);

    QList<QRect> m_rects;
    PathList m_outlines;
    PathList m_paths;
    bool m_dirty = false;
    Type m_type = Add;
};
