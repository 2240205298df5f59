/*
 * Grows, tests and rounds rectangles. Because a default rectangle is the point (0, 0), a union
 * that starts from one keeps the origin inside.
 */
#include "foundation/math/DoubleRect.h"

#include <algorithm>

DoubleRect::DoubleRect(const DoublePoint& a, const DoublePoint& b)
    : _left(std::min(a.x, b.x)), _top(std::min(a.y, b.y)), _right(std::max(a.x, b.x)), _bottom(std::max(a.y, b.y))
{
}

void DoubleRect::unionRect(const DoublePoint& p)
{
    _left = std::min(_left, p.x);
    _top = std::min(_top, p.y);
    _right = std::max(_right, p.x);
    _bottom = std::max(_bottom, p.y);
}

void DoubleRect::unionRect(const DoubleRect& r)
{
    _left = std::min(_left, r._left);
    _top = std::min(_top, r._top);
    _right = std::max(_right, r._right);
    _bottom = std::max(_bottom, r._bottom);
}

bool DoubleRect::intersects(DoubleRect r) const
{
    return !(r._left > _right || _left > r._right || r._top > _bottom || _top > r._bottom);
}

QRect DoubleRect::qRect() const
{
    // Width is rounded from the difference, not from rounded edges: 0.4 to 1.6 gives left 0 and
    // width 1.
    return QRect(int(_left + 0.5), int(_top + 0.5), int(_right - _left + 0.5), int(_bottom - _top + 0.5));
}
