#pragma once
// Axis-aligned rectangles of the geometry library, stored as their four
// edges. y grows downwards, so top <= bottom in a well-formed rectangle;
// nothing normalises a rectangle.
#include "foundation/math/QelMath.h"

#include <QPoint>
#include <QRect>
#include <QSize>

namespace QelMath {

class Rect2d;

struct Size2d
{
    double width = 0.0;
    double height = 0.0;

    Size2d() = default;
    Size2d(double w, double h) : width(w), height(h) {}
};

// Integer rectangle; right and bottom are exclusive edges (width is
// right - left), unlike QRect's inclusive ones.
class Rect2di
{
public:
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    Rect2di() = default;
    Rect2di(int x, int y, int width, int height);
    explicit Rect2di(const QSize& s);
    // Copies the QRect's inclusive right and bottom unchanged.
    explicit Rect2di(const QRect& r);
    Rect2di(const QPoint& topLeft, const QPoint& bottomRight);
    // The smallest integer rectangle that covers r.
    explicit Rect2di(const Rect2d& r);
    Rect2di(const Rect2d& r, int margin);
    Rect2di(const Rect2di& r, int margin);
    Rect2di(const Rect2di&) = default;
    Rect2di& operator=(const Rect2di&) = default;
    virtual ~Rect2di() = default;

    void setCoords(int l, int t, int r, int b);
    int width() const { return right - left; }
    int height() const { return bottom - top; }

    QPoint topLeft() const { return QPoint(left, top); }
    QPoint topRight() const { return QPoint(right, top); }
    QPoint bottomLeft() const { return QPoint(left, bottom); }
    QPoint bottomRight() const { return QPoint(right, bottom); }
    QSize size() const { return QSize(width(), height()); }
    int area() const { return width() * height(); }
    Point2d relCenter() const;
    Point2d absCenter() const;
    bool contains(const QPoint& p) const;
    bool contains(const Rect2di& r) const;
    bool intersects(const Rect2di& r) const;
    bool operator==(const Rect2di& r) const;
    bool operator!=(const Rect2di& r) const { return !(*this == r); }
    QRect qRect() const;

    Rect2di& operator*=(int k);
    Rect2di& operator/=(int k);
    Rect2di& translate(int dx, int dy);
    Rect2di& translate(const QPoint& d);
    Rect2di& translate(const Point2d& d);
    Rect2di& operator|=(const QPoint& p);
    // An empty rectangle (no width or height) is replaced by r.
    Rect2di& operator|=(const Rect2di& r);
    // The zero rectangle when they do not meet.
    Rect2di& operator&=(const Rect2di& r);

    Rect2di operator|(const Rect2di& r) const;
    Rect2di operator|(const QPoint& p) const;
    Rect2di operator&(const Rect2di& r) const;
    Rect2di padded(int m) const;
    Rect2di centered(Point2d c) const;
    Rect2di translated(int dx, int dy) const;
    Rect2di translated(const QPoint& d) const;
};

class Rect2d
{
public:
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    Rect2d() = default;
    Rect2d(double x, double y, double width, double height);
    explicit Rect2d(const Size2d& s);
    explicit Rect2d(const Rect2di& r);
    // Copies the QRect's inclusive right and bottom unchanged.
    explicit Rect2d(const QRect& r);
    Rect2d(const Point2d& topLeft, const Point2d& bottomRight);
    // r grown by margin on all four sides.
    Rect2d(const Rect2d& r, double margin);
    Rect2d(const Rect2d&) = default;
    Rect2d& operator=(const Rect2d&) = default;
    virtual ~Rect2d() = default;

    void setCoords(double l, double t, double r, double b);
    double width() const { return right - left; }
    double height() const { return bottom - top; }

    Point2d center() const { return Point2d((left + right) / 2, (top + bottom) / 2); }
    Point2d topLeft() const { return Point2d(left, top); }
    Point2d topRight() const { return Point2d(right, top); }
    Point2d bottomLeft() const { return Point2d(left, bottom); }
    Point2d bottomRight() const { return Point2d(right, bottom); }
    double area() const { return width() * height(); }
    // Edges inside.
    bool contains(const Point2d& p) const;
    bool contains(const Rect2d& r) const;
    // Strictly inside the rectangle widened by e.
    bool fuzzyContains(const Point2d& p, double e) const;
    bool fuzzyContains(const Rect2d& r, double e) const;
    // Touching edges count.
    bool intersects(const Rect2d& r) const;
    bool operator==(const Rect2d& r) const;
    bool operator!=(const Rect2d& r) const { return !(*this == r); }
    // Origin and size rounded to the nearest integer (halves upward).
    QRect qRect() const;

    Rect2d& operator*=(double k);
    Rect2d& operator/=(double k);
    Rect2d& translate(double dx, double dy);
    Rect2d& translate(const Point2d& d);
    Rect2d& translate(const Vector2d& d);
    // No test for an empty rectangle: the zero rectangle pulls the union out
    // to the origin.
    Rect2d& operator|=(const Rect2d& r);
    Rect2d& operator|=(const Point2d& p);
    // The zero rectangle when they do not meet.
    Rect2d& operator&=(const Rect2d& r);

    Rect2d operator|(const Rect2d& r) const;
    Rect2d operator|(const Point2d& p) const;
    Rect2d operator&(const Rect2d& r) const;
    Rect2d padded(double m) const;
    Rect2d centered(const Point2d& c) const;
    Rect2d translated(const Point2d& d) const;
    Rect2d translated(const Vector2d& d) const;
};

} // namespace QelMath
