#pragma once
// The system's own 2D/3D geometry value types: points, vectors, rays, 3D
// segments and planes, with the free helpers that work on them.
//
// Coordinates are doubles in the caller's units; angles are radians.
// Normalising a zero vector is a programming error and ends the program.
#include <cmath>

namespace QelMath {

class Quaternion;
struct Point2d;
struct Point3d;
struct Vector2d;
struct Vector3d;

// 0 = x; any other value counts as y.
enum Axis { AxisX = 0, AxisY = 1 };

struct Vector2d
{
    double x = 0.0;
    double y = 0.0;

    Vector2d() = default;
    Vector2d(double x_, double y_) : x(x_), y(y_) {}
    explicit Vector2d(const Point2d& p);
    explicit Vector2d(const Vector3d& v);
    // b - a
    Vector2d(const Point2d& a, const Point2d& b);

    Vector2d operator-() const { return Vector2d(-x, -y); }
    Vector2d operator+(const Vector2d& o) const { return Vector2d(x + o.x, y + o.y); }
    Vector2d operator-(const Vector2d& o) const { return Vector2d(x - o.x, y - o.y); }
    bool operator==(const Vector2d& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2d& o) const { return !(*this == o); }
    double dot(const Vector2d& o) const { return x * o.x + y * o.y; }
    // z of the 3D cross product.
    double cross(const Vector2d& o) const { return x * o.y - y * o.x; }
    double magnitude() const { return std::hypot(x, y); }
    Vector2d& normalize();
    Vector2d normalized() const;
};

inline Vector2d operator*(const Vector2d& v, double k) { return Vector2d(v.x * k, v.y * k); }

struct Point2d
{
    double x = 0.0;
    double y = 0.0;

    Point2d() = default;
    Point2d(double x_, double y_) : x(x_), y(y_) {}
    explicit Point2d(const Vector2d& v) : x(v.x), y(v.y) {}
    explicit Point2d(const Point3d& p);

    Point2d& translate(const Vector2d& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Point2d translated(const Vector2d& v) const { return Point2d(x + v.x, y + v.y); }
    Point2d translated(double dx, double dy) const { return Point2d(x + dx, y + dy); }
    double distanceTo(const Point2d& p) const { return std::sqrt(squaredDistanceTo(p)); }
    double squaredDistanceTo(const Point2d& p) const
    {
        return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
    }

    bool operator==(const Point2d& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point2d& o) const { return !(*this == o); }
    // Lexicographic order, so that points can key a map.
    bool operator<(const Point2d& o) const { return x < o.x || (x == o.x && y < o.y); }
};

inline Point2d operator+(const Point2d& p, const Vector2d& v) { return Point2d(p.x + v.x, p.y + v.y); }
inline Vector2d operator-(const Point2d& a, const Point2d& b) { return Vector2d(a.x - b.x, a.y - b.y); }

inline Vector2d::Vector2d(const Point2d& p) : x(p.x), y(p.y) {}
inline Vector2d::Vector2d(const Point2d& a, const Point2d& b) : x(b.x - a.x), y(b.y - a.y) {}

struct Vector3d
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vector3d() = default;
    Vector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    explicit Vector3d(const Point3d& p);
    explicit Vector3d(const Vector2d& v) : x(v.x), y(v.y), z(0.0) {}
    // b - a
    Vector3d(const Point3d& a, const Point3d& b);

    Vector3d operator-() const { return Vector3d(-x, -y, -z); }
    Vector3d operator+(const Vector3d& o) const { return Vector3d(x + o.x, y + o.y, z + o.z); }
    Vector3d operator-(const Vector3d& o) const { return Vector3d(x - o.x, y - o.y, z - o.z); }
    Vector3d& operator+=(const Vector3d& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    bool operator==(const Vector3d& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3d& o) const { return !(*this == o); }
    double dot(const Vector3d& o) const { return x * o.x + y * o.y + z * o.z; }
    double magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    Vector3d crossProduct(const Vector3d& v) const
    {
        return Vector3d(y * v.z - v.y * z, z * v.x - v.z * x, x * v.y - y * v.x);
    }
    Vector3d& normalize();
    Vector3d normalized() const;
    // The rotation that turns this direction into the direction of v.
    Quaternion rotationTo(const Vector3d& v) const;
};

inline Vector3d operator*(const Vector3d& v, double k) { return Vector3d(v.x * k, v.y * k, v.z * k); }
inline Vector2d::Vector2d(const Vector3d& v) : x(v.x), y(v.y) {}

struct Point3d
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Point3d() = default;
    Point3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    Point3d(const Point2d& p, double z_) : x(p.x), y(p.y), z(z_) {}
    explicit Point3d(const Vector3d& v) : x(v.x), y(v.y), z(v.z) {}

    Point3d& translate(const Vector3d& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Point3d translated(const Vector3d& v) const { return Point3d(x + v.x, y + v.y, z + v.z); }
    double distanceTo(const Point3d& p) const { return std::sqrt(squaredDistanceTo(p)); }
    double squaredDistanceTo(const Point3d& p) const
    {
        return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) + (p.z - z) * (p.z - z);
    }
    double xyDistanceTo(const Point3d& p) const { return std::hypot(p.x - x, p.y - y); }

    bool operator==(const Point3d& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Point3d& o) const { return !(*this == o); }
};

inline Point3d operator+(const Point3d& p, const Vector3d& v) { return p.translated(v); }
inline Vector3d operator-(const Point3d& a, const Point3d& b) { return Vector3d(a.x - b.x, a.y - b.y, a.z - b.z); }

inline Point2d::Point2d(const Point3d& p) : x(p.x), y(p.y) {}
inline Vector3d::Vector3d(const Point3d& p) : x(p.x), y(p.y), z(p.z) {}
inline Vector3d::Vector3d(const Point3d& a, const Point3d& b) : x(b.x - a.x), y(b.y - a.y), z(b.z - a.z) {}

// A half-line; the direction may have any length.
struct Ray
{
    Point2d origin;
    Vector2d direction;

    Ray() = default;
    Ray(const Point2d& o, const Vector2d& d) : origin(o), direction(d) {}
};

// The 3D segment from point to point + direction.
struct Line3d
{
    Point3d point;
    Vector3d direction;

    Line3d() = default;
    Line3d(const Point3d& a, const Point3d& b) : point(a), direction(a, b) {}
    Point3d endPoint() const { return point + direction; }
};

// The points p with normal . p + d = 0; the normal is kept unit length.
struct Plane3d
{
    Vector3d normal;
    double d = 0.0;

    Plane3d(const Vector3d& n, double d_);
    Plane3d(const Point3d& p1, const Point3d& p2, const Point3d& p3);

    bool isCoplanar(const Point3d& p) const;
    // The missing coordinate of the plane point with the two others given.
    double x(double y, double z) const { return -(y * normal.y + z * normal.z + d) / normal.x; }
    double y(double x, double z) const { return -(x * normal.x + z * normal.z + d) / normal.y; }
    double z(double x, double y) const { return -(x * normal.x + y * normal.y + d) / normal.z; }
    // Whether the segment reaches the plane; out receives the crossing.
    bool hasIntersection(const Line3d& segment, Point3d* out) const;
};

Point2d midPoint(const Point2d& a, const Point2d& b);
Point3d midPoint(const Point3d& a, const Point3d& b);
double pointDistance(const Point2d& a, const Point2d& b);
double pointDistanceSquared(const Point2d& a, const Point2d& b);
Point2d& translate(Point2d& p, double dx, double dy);
// Multiplies the coordinates (scales about the origin).
Point2d& scale(Point2d& p, double sx, double sy);
// Turns p about the centre; a positive angle turns from +x towards +y.
Point2d& rotate(Point2d& p, const Point2d& centre, double angle);
// Mirrors one coordinate about the line at c.
Point2d& flip(Point2d& p, double c, Axis axis);
// The direction's angle in [0, 2pi), growing from +x towards -y; 0 for a
// zero vector.
double slopeAngle(const Vector2d& v);
double slopeAngle(const Point2d& a, const Point2d& b);
// The centre of the circle through three points; false (and NaN) when they
// are collinear. Without out, only whether there is one.
bool findCenter(const Point2d& p1, const Point2d& p2, const Point2d& p3, Point2d* out);
// x rounded to n decimals, halves away from zero.
double rnd(double x, int n);

// The point of the segment nearest to p.
Point3d closestPoint(const Line3d& segment, const Point3d& p);
// The shortest segment from a point of a to a point of b.
Line3d shortestSpan(const Line3d& a, const Line3d& b);

template <typename R, typename A, typename O>
void polarToCartesian(const R& r, const A& angle, O& x, O& y)
{
    x = O(double(r) * std::cos(double(angle)));
    y = O(double(r) * std::sin(double(angle)));
}

template <typename X, typename R, typename A>
void cartesianToPolar(const X& x, const X& y, R& r, A& angle)
{
    r = R(std::hypot(double(x), double(y)));
    angle = A(std::atan2(double(y), double(x)));
}

} // namespace QelMath
