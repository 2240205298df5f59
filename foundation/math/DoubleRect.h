#pragma once
// An axis-aligned rectangle of doubles: _left/_right the smallest and
// largest x, _top/_bottom the smallest and largest y.
#include "foundation/math/DoublePoint.h"

#include <QRect>

class DoubleRect
{
public:
    double _left = 0.0;
    double _top = 0.0;
    double _right = 0.0;
    double _bottom = 0.0;

    DoubleRect() = default;
    // The rectangle spanned by two corners in any order.
    DoubleRect(const DoublePoint& a, const DoublePoint& b);
    DoubleRect(const DoubleRect&) = default;
    DoubleRect& operator=(const DoubleRect&) = default;
    virtual ~DoubleRect() = default;

    void unionRect(const DoublePoint& p);
    void unionRect(const DoubleRect& r);
    // Rectangles that merely touch intersect.
    bool intersects(DoubleRect r) const;
    // Each value + 0.5 truncated toward zero.
    QRect qRect() const;
};
