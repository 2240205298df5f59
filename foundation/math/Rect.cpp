/*
 * Carries out the arithmetic of the integer and the floating-point rectangle directly on their
 * four edges. Scaling, division, shifting and intersection go through templates that both types
 * share; the compound operators work in place and the const versions run them on a copy. No
 * constructor puts inverted edges in order. The types differ in the union: the integer one
 * replaces an empty target, the floating-point one merges the edges without looking.
 */
#include "foundation/math/Rect.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace QelMath {

namespace {

// Edge arithmetic shared by both rectangle types (integer division
// truncates toward zero).
template <typename R, typename K>
R& scaleEdges(R& r, K k)
{
    r.left *= k;
    r.top *= k;
    r.right *= k;
    r.bottom *= k;
    return r;
}

template <typename R, typename K>
R& divideEdges(R& r, K k, const char* fatalText)
{
    // The test comes first because integer division by zero is undefined. qFatal ends the program,
    // so a zero k never reaches the edges.
    if (k == K(0))
        qFatal("%s", fatalText);
    r.left /= k;
    r.top /= k;
    r.right /= k;
    r.bottom /= k;
    return r;
}

template <typename R, typename K>
R& shiftEdges(R& r, K dx, K dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// The overlap when the rectangles meet (touching counts), else all zero.
template <typename R>
R& intersectEdges(R& a, const R& b)
{
    // With a from 0 to 10 and b from 10 to 20 the test holds and left = right = 10, a rectangle
    // without width that keeps its place; a real miss gives four zeros instead.
    if (b.left <= a.right && b.top <= a.bottom && b.right >= a.left && b.bottom >= a.top)
        a.setCoords(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
    else
        a.setCoords(0, 0, 0, 0);
    return a;
}

} // namespace

// ---- Rect2di ----

Rect2di::Rect2di(int x, int y, int width, int height)
    : left(x), top(y), right(x + width), bottom(y + height)
{
}

Rect2di::Rect2di(const QSize& s) : right(s.width()), bottom(s.height()) {}

Rect2di::Rect2di(const QRect& r) : left(r.left()), top(r.top()), right(r.right()), bottom(r.bottom()) {}

Rect2di::Rect2di(const QPoint& tl, const QPoint& br) : left(tl.x()), top(tl.y()), right(br.x()), bottom(br.y()) {}

Rect2di::Rect2di(const Rect2d& r)
    : left(int(std::floor(r.left))), top(int(std::floor(r.top))),
      right(int(std::ceil(r.right))), bottom(int(std::ceil(r.bottom)))
{
}

Rect2di::Rect2di(const Rect2d& r, int margin) : Rect2di(r)
{
    left -= margin;
    top -= margin;
    right += margin;
    bottom += margin;
}

Rect2di::Rect2di(const Rect2di& r, int margin)
    : left(r.left - margin), top(r.top - margin), right(r.right + margin), bottom(r.bottom + margin)
{
}

void Rect2di::setCoords(int l, int t, int r, int b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
}

Point2d Rect2di::relCenter() const
{
    // An odd size rounds the half up: width 5 gives 2 + 1 = 3, width 4 gives 2. centered()
    // subtracts the same amount, so both agree on where the middle lies.
    const int w = width(), h = height();
    return Point2d(w / 2 + (w % 2 != 0 ? 1 : 0), h / 2 + (h % 2 != 0 ? 1 : 0));
}

Point2d Rect2di::absCenter() const { return relCenter().translated(left, top); }

bool Rect2di::contains(const QPoint& p) const
{
    return left <= p.x() && p.x() <= right && top <= p.y() && p.y() <= bottom;
}

bool Rect2di::contains(const Rect2di& r) const
{
    return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
}

bool Rect2di::intersects(const Rect2di& r) const
{
    return !(right < r.left || bottom < r.top || r.right < left || r.bottom < top);
}

bool Rect2di::operator==(const Rect2di& r) const
{
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}

// QRect stores its last column and row, hence the - 1: edges 0 and 10 become a QRect of width 10.
// The constructor from QRect does not add it back, so a round trip loses one unit of width and
// height.
QRect Rect2di::qRect() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

Rect2di& Rect2di::operator*=(int k) { return scaleEdges(*this, k); }
Rect2di& Rect2di::operator/=(int k) { return divideEdges(*this, k, "Rect2di::operator /=(): division by zero!"); }
Rect2di& Rect2di::translate(int dx, int dy) { return shiftEdges(*this, dx, dy); }

Rect2di& Rect2di::translate(const QPoint& d) { return translate(d.x(), d.y()); }

Rect2di& Rect2di::translate(const Point2d& d)
{
    // Each edge is added in double and cut toward zero by itself, so edges of different sign can
    // move differently: with d.x = 0.5 a left of -1 becomes 0 while a right of 3 stays 3.
    left = int(left + d.x);
    right = int(right + d.x);
    top = int(top + d.y);
    bottom = int(bottom + d.y);
    return *this;
}

Rect2di& Rect2di::operator|=(const QPoint& p)
{
    // An empty rectangle is not replaced here: a default one joined with the point (5, 5) spans 0
    // to 5 on both axes.
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
    return *this;
}

Rect2di& Rect2di::operator|=(const Rect2di& r)
{
    // Only the target is tested. The edges of an empty r still take part, so a zero r stretches a
    // filled rectangle to the origin.
    if (left < right && top < bottom) {
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
    } else {
        *this = r;
    }
    return *this;
}

Rect2di& Rect2di::operator&=(const Rect2di& r) { return intersectEdges(*this, r); }

Rect2di Rect2di::operator|(const Rect2di& r) const { return Rect2di(*this) |= r; }
Rect2di Rect2di::operator|(const QPoint& p) const { return Rect2di(*this) |= p; }
Rect2di Rect2di::operator&(const Rect2di& r) const { return Rect2di(*this) &= r; }
Rect2di Rect2di::padded(int m) const { return Rect2di(*this, m); }

Rect2di Rect2di::centered(Point2d c) const
{
    const int w = width(), h = height();
    // For width 5 and c.x = 10 this gives 10 - 2 - 1 = 7, hence edges 7 and 12, and absCenter() of
    // the result is 10 again. A fractional position is cut toward zero.
    const int x = int(c.x - w / 2 - (w % 2 != 0 ? 1 : 0));
    const int y = int(c.y - h / 2 - (h % 2 != 0 ? 1 : 0));
    Rect2di r;
    r.setCoords(x, y, x + w, y + h);
    return r;
}

Rect2di Rect2di::translated(int dx, int dy) const { return Rect2di(*this).translate(dx, dy); }
Rect2di Rect2di::translated(const QPoint& d) const { return Rect2di(*this).translate(d); }

// ---- Rect2d ----

Rect2d::Rect2d(double x, double y, double width, double height)
    : left(x), top(y), right(x + width), bottom(y + height)
{
}

Rect2d::Rect2d(const Size2d& s) : right(s.width), bottom(s.height) {}

Rect2d::Rect2d(const Rect2di& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}

Rect2d::Rect2d(const QRect& r) : left(r.left()), top(r.top()), right(r.right()), bottom(r.bottom()) {}

Rect2d::Rect2d(const Point2d& tl, const Point2d& br) : left(tl.x), top(tl.y), right(br.x), bottom(br.y) {}

Rect2d::Rect2d(const Rect2d& r, double margin)
    : left(r.left - margin), top(r.top - margin), right(r.right + margin), bottom(r.bottom + margin)
{
}

void Rect2d::setCoords(double l, double t, double r, double b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
}

bool Rect2d::contains(const Point2d& p) const
{
    return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

bool Rect2d::contains(const Rect2d& r) const
{
    return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
}

bool Rect2d::fuzzyContains(const Point2d& p, double e) const
{
    // The comparisons are strict, so with e = 0 a point on the edge is outside, whereas contains()
    // accepts it.
    return left - e < p.x && p.x < right + e && top - e < p.y && p.y < bottom + e;
}

bool Rect2d::fuzzyContains(const Rect2d& r, double e) const
{
    // Two opposite corners are enough, since the other two share their coordinates.
    return fuzzyContains(r.topLeft(), e) && fuzzyContains(r.bottomRight(), e);
}

bool Rect2d::intersects(const Rect2d& r) const
{
    return right >= r.left && bottom >= r.top && r.right >= left && r.bottom >= top;
}

bool Rect2d::operator==(const Rect2d& r) const
{
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}

QRect Rect2d::qRect() const
{
    // Sends 2.5 to 3 and -2.5 to -2. The size is rounded by itself, not taken from rounded edges:
    // 0.4 to 1.6 gives x = 0 and width 1, though the right edge alone would round to 2.
    auto round = [](double v) { return int(std::floor(v + 0.5)); };
    return QRect(round(left), round(top), round(right - left), round(bottom - top));
}

Rect2d& Rect2d::operator*=(double k) { return scaleEdges(*this, k); }
Rect2d& Rect2d::operator/=(double k) { return divideEdges(*this, k, "Rect2d::operator /=(): division by zero!"); }
Rect2d& Rect2d::translate(double dx, double dy) { return shiftEdges(*this, dx, dy); }

Rect2d& Rect2d::translate(const Point2d& d) { return translate(d.x, d.y); }
Rect2d& Rect2d::translate(const Vector2d& d) { return translate(d.x, d.y); }

Rect2d& Rect2d::operator|=(const Rect2d& r)
{
    setCoords(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom));
    return *this;
}

Rect2d& Rect2d::operator|=(const Point2d& p)
{
    setCoords(std::min(left, p.x), std::min(top, p.y), std::max(right, p.x), std::max(bottom, p.y));
    return *this;
}

Rect2d& Rect2d::operator&=(const Rect2d& r) { return intersectEdges(*this, r); }

namespace {
// The constructor takes a size, so right is rebuilt as left + (right - left). In floating point
// that can differ from the original edge in the last bits, and a | b need not compare equal to the
// result of a |= b.
Rect2d fromEdges(const Rect2d& e) { return Rect2d(e.left, e.top, e.right - e.left, e.bottom - e.top); }
} // namespace

Rect2d Rect2d::operator|(const Rect2d& r) const { return fromEdges(Rect2d(*this) |= r); }
Rect2d Rect2d::operator|(const Point2d& p) const { return fromEdges(Rect2d(*this) |= p); }
Rect2d Rect2d::operator&(const Rect2d& r) const { return fromEdges(Rect2d(*this) &= r); }

Rect2d Rect2d::padded(double m) const
{
    // The size grows by twice m because the origin has already moved out by m: 0 to 10 with m = 1
    // gives left -1, width 12 and so right 11.
    return Rect2d(left - m, top - m, (right - left) + 2 * m, (bottom - top) + 2 * m);
}

Rect2d Rect2d::centered(const Point2d& c) const
{
    const double w = width(), h = height();
    Rect2d r;
    r.left = c.x - w / 2;
    r.top = c.y - h / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

Rect2d Rect2d::translated(const Point2d& d) const
{
    return Rect2d(topLeft().translated(d.x, d.y), bottomRight().translated(d.x, d.y));
}

Rect2d Rect2d::translated(const Vector2d& d) const { return translated(Point2d(d)); }

} // namespace QelMath
