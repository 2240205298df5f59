/*
 * Holds a selection as rectangles and paths, lets the rectangles be reshaped by their corners and
 * edges, and writes the covered cells into a mask. pick() returns a code naming a rectangle and a
 * part of it, which move() uses to set that corner or edge. Adding or moving marks the outlines
 * dirty, and paths() rebuilds them on its next call. updateMask() reads the rectangles and paths
 * directly, so it does not depend on those cached outlines.
 */
#include "patterneditor/canvas/SelectArea.h"

#include <algorithm>
#include <cmath>
#include <vector>

SelectArea::SelectArea(const QRect& rect, Type type)
{
    // init() has to come first because it clears m_dirty; run after addRect(), it would keep
    // paths() from building the outline.
    init(type);
    addRect(rect);
}

void SelectArea::init(Type type)
{
    m_type = type;
    m_dirty = false;
}

void SelectArea::addRect(const QRect& rect)
{
    m_rects.append(rect);
    m_dirty = true;
}

void SelectArea::addPath(const Path& path)
{
    // A copy is stored, so later changes to the caller's path do not reach the selection.
    m_paths.append(new Path(path));
    m_dirty = true;
}

void SelectArea::addPaths(const PathList& paths)
{
    for (int i = 0; i < paths.count(); ++i)
        m_paths.append(new Path(*paths.at(i)));
    m_dirty = true;
}

SelectArea::Hit SelectArea::pick(int x, int y, double tolerance) const
{
    Hit hit;
    double t = tolerance;
    // t shrinks to the distance of the best hit so far, so a later rectangle wins only when
    // strictly closer. An exact hit brings it to 0 and ends the search.
    for (int i = 0; i < m_rects.size() && t > 0; ++i) {
        const QRect& r = m_rects[i];
        const int L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
        const QPoint corners[4] = {{L, T}, {R, T}, {R, B}, {L, B}};
        int part = 0;
        double d = 0;
        for (int c = 0; c < 4 && !part; ++c) {
            const double dist = std::hypot(double(x - corners[c].x()), double(y - corners[c].y()));
            if (dist < t) {
                // The corner array must follow the order of the part codes, since the code is
                // formed by adding the index. The first corner in reach wins, even if a later one
                // is nearer.
                part = Hit::TopLeft + c;
                d = dist;
            }
        }
        if (!part) {
            // Corners take precedence, and edges count only at least 5 away from their ends. A
            // rectangle with rows 0 to 9 has no such band (5 to 4), so its left and right edges
            // cannot be picked.
            if (y >= T + 5 && y <= B - 5) {
                if (std::abs(x - L) < t) {
                    part = Hit::Left;
                    d = std::abs(x - L);
                } else if (std::abs(x - R) < t) {
                    part = Hit::Right;
                    d = std::abs(x - R);
                }
            } else if (x >= L + 5 && x <= R - 5) {
                if (std::abs(y - T) < t) {
                    part = Hit::Top;
                    d = std::abs(y - T);
                } else if (std::abs(y - B) < t) {
                    part = Hit::Bottom;
                    d = std::abs(y - B);
                }
            }
        }
        if (part) {
            hit.code = 10 * i + part;
            t = d;
        }
    }
    return hit;
}

bool SelectArea::move(const Hit& hit, int x, int y)
{
    const int i = hit.rectIndex();
    if (i < 0 || i >= m_rects.size())
        return false;
    // The rectangle keeps its index and may be dragged past its opposite edge, leaving left
    // greater than right. It is not normalized here, so the same hit stays usable throughout a
    // drag; updateMask() sorts the edges itself.
    QRect& r = m_rects[i];
    switch (hit.part()) {
    case Hit::TopLeft: r.setTopLeft(QPoint(x, y)); break;
    case Hit::TopRight: r.setTopRight(QPoint(x, y)); break;
    case Hit::BottomRight: r.setBottomRight(QPoint(x, y)); break;
    case Hit::BottomLeft: r.setBottomLeft(QPoint(x, y)); break;
    case Hit::Left: r.setLeft(x); break;
    case Hit::Right: r.setRight(x); break;
    case Hit::Top: r.setTop(y); break;
    case Hit::Bottom: r.setBottom(y); break;
    default: return false;
    }
    m_dirty = true;
    return true;
}

SelectArea::Hit::Cursor SelectArea::Hit::cursor() const
{
    switch (part()) {
    case TopLeft:
    case BottomRight: return DiagonalDown;
    case TopRight:
    case BottomLeft: return DiagonalUp;
    case Left:
    case Right: return Horizontal;
    case Top:
    case Bottom: return Vertical;
    default: return Vertex;
    }
}

PathList SelectArea::paths()
{
    if (m_dirty) {
        m_outlines = PathList();
        for (const QRect& r : m_rects) {
            auto* p = new Path();
            const int L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
            p->put(L, T, 0);
            p->put(R, T, 0);
            p->put(R, B, 0);
            p->put(L, B, 0);
            // Repeating the first corner closes the outline.
            p->put(L, T, 0);
            p->end();
            m_outlines.append(p);
        }
        for (int i = 0; i < m_paths.count(); ++i)
            m_outlines.append(new Path(*m_paths.at(i)));
        m_dirty = false;
    }
    return m_outlines;
}

void SelectArea::updateMask(Mask& mask) const
{
    if (!mask.data)
        return;
    Mask::Data& d = *mask.data;
    // Cells outside the shapes keep their value, so where areas are applied to one mask in turn,
    // the later one decides the overlap.
    const uint16_t value = m_type == Add ? 1 : 0;
    auto put = [&](int x, int y) {
        // Coordinates are shifted by the mask's offset before the bounds test, and cells that fall
        // outside are skipped.
        const int mx = x + mask.dx, my = y + mask.dy;
        if (d.rect.contains(mx, my))
            d.row(my)[mx - d.rect.left()] = value;
    };
    for (const QRect& r : m_rects) {
        const int x0 = std::min(r.left(), r.right()), x1 = std::max(r.left(), r.right());
        const int y0 = std::min(r.top(), r.bottom()), y1 = std::max(r.top(), r.bottom());
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                put(x, y);
    }
    for (int i = 0; i < m_paths.count(); ++i) {
        const Path& p = *m_paths.at(i);
        if (p.isEmpty())
            continue;
        const int x0 = int(std::lround(p.minX())), x1 = int(std::lround(p.maxX()));
        const int y0 = int(std::lround(p.minY())), y1 = int(std::lround(p.maxY()));
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        if (w <= 0 || h <= 0)
            continue;
        std::vector<unsigned short> cross(size_t(w) * size_t(h), 0);
        p.crossHoriz(cross.data(), x0, y0, w, h);
        for (int y = 0; y < h; ++y) {
            // Cells are filled by the even-odd rule, starting afresh on each row. Wrapping at 256
            // does no harm because only the lowest bit is used.
            uint8_t count = 0;
            for (int x = 0; x < w; ++x) {
                const unsigned short e = cross[size_t(y) * w + x];
                if (e) {
                    // Outline cells are written whatever the parity. With entries of 1 at columns
                    // 3 and 7, columns 4 to 6 are filled by the odd count, 3 and 7 as outline, and
                    // 8 onward stays out.
                    count = uint8_t(count + (e & 0x7F));
                    put(x0 + x, y0 + y);
                } else if (count & 1) {
                    put(x0 + x, y0 + y);
                }
            }
        }
    }
}
