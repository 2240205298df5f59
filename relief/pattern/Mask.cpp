/*
 * Measures, outlines and combines selections held as 16-bit values over a rectangle. Mask passes
 * the work to its Data, which indexes values from the rectangle's top left corner. Copies of a
 * Mask share one Data, so a bitblt through one shows in the others.
 */
#include "relief/pattern/Mask.h"

#include "relief/paths/MooreTrace.h"

#include <algorithm>

namespace {
const QRect emptyRect(QPoint(0, 0), QPoint(-1, -1));
}

// An invalid rectangle becomes the empty one, whose width and height are 0, so values stays empty.
Mask::Data::Data(const QRect& r) : rect(r.isValid() ? r : emptyRect)
{
    values.assign(size_t(std::max(0, rect.width())) * size_t(std::max(0, rect.height())), 0);
}

bool Mask::Data::isSet(int x, int y) const
{
    return rect.contains(x, y) &&
           values[size_t(y - rect.top()) * rect.width() + (x - rect.left())] != 0;
}

QRect Mask::Data::bounds() const
{
    int l = 0, t = 0, r = -1, b = -1;
    bool any = false;
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
            if (!values[size_t(y) * rect.width() + x])
                continue;
            if (!any) {
                l = r = x;
                t = y;
                any = true;
            }
            l = std::min(l, x);
            r = std::max(r, x);
            // Rows run downwards, so the first hit fixes the top and the latest hit the bottom;
            // columns need a minimum and maximum.
            b = y;
        }
    if (!any)
        return emptyRect;
    // The scan counted from 0: column 3 in a rectangle whose left is 10 becomes 13.
    return QRect(QPoint(l, t), QPoint(r, b)).translated(rect.topLeft());
}

PathList Mask::Data::paths() const
{
    if (rect.isEmpty())
        return {};
    return mooreTrace(values.data(), rect.width(), rect.height(), 0, rect.left(), rect.top(), -1);
}

void Mask::Data::bitblt(BitBltOp op, int x, int y, const Data& source, QRect r)
{
    r &= source.rect;
    for (int sy = r.top(); sy <= r.bottom(); ++sy) {
        const int ty = y + (sy - r.top());
        if (ty < rect.top() || ty > rect.bottom())
            continue;
        for (int sx = r.left(); sx <= r.right(); ++sx) {
            // With r starting at column 10 inside the source and x = 50, source column 12 lands on
            // 52.
            const int tx = x + (sx - r.left());
            if (tx < rect.left() || tx > rect.right())
                continue;
            const uint16_t v =
                source.values[size_t(sy - source.rect.top()) * source.rect.width() +
                              (sx - source.rect.left())];
            uint16_t& t = row(ty)[tx - rect.left()];
            // Copy carries zeros over too; Set and Clear leave the target alone where the source
            // is zero.
            if (op == Copy)
                t = v;
            else if (v)
                t = op == Set ? 1 : 0;
        }
    }
}

QRect Mask::bounds() const
{
    return data ? data->bounds() : emptyRect;
}

PathList Mask::paths() const
{
    return data ? data->paths() : PathList();
}

void Mask::bitblt(BitBltOp op, int x, int y, const Mask& source, QRect r)
{
    if (!data || !source.data)
        return;
    data->bitblt(op, x + dx, y + dy, *source.data, r.translated(source.dx, source.dy));
}
