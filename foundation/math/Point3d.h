#pragma once
// The older global 3D point and segment templates of the views, the STL
// import and the curve fitting. Point3d<T> is a plain point; Vector3d<T> is
// a directed segment (start and end point), not a displacement.
#include <cmath>

template <typename T>
struct Point3d
{
    T x{};
    T y{};
    T z{};

    Point3d() = default;
    Point3d(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    Point3d operator+(const Point3d& o) const { return Point3d(x + o.x, y + o.y, z + o.z); }
    Point3d operator-(const Point3d& o) const { return Point3d(x - o.x, y - o.y, z - o.z); }
    Point3d operator-() const { return Point3d(-x, -y, -z); }
    Point3d operator*(T k) const { return Point3d(x * k, y * k, z * k); }
    Point3d& operator+=(const Point3d& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    bool operator==(const Point3d& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Point3d& o) const { return !(*this == o); }
};

template <typename T>
Point3d<T> operator*(T k, const Point3d<T>& p)
{
    return p * k;
}

template <typename T>
T dot(const Point3d<T>& a, const Point3d<T>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

template <typename T>
struct Vector3d
{
    Point3d<T> start;
    Point3d<T> end;

    Vector3d() = default;
    Vector3d(const Point3d<T>& s, const Point3d<T>& e) : start(s), end(e) {}
    Vector3d(T x1, T y1, T z1, T x2, T y2, T z2) : start(x1, y1, z1), end(x2, y2, z2) {}
};

// a x b
template <typename T>
Point3d<T> crossProduct(const Point3d<T>& a, const Point3d<T>& b)
{
    return Point3d<T>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// (p2 - p1) x (p3 - p1): the normal of a triangle, not normalised.
template <typename T>
Point3d<T> crossProduct(const Point3d<T>& p1, const Point3d<T>& p2, const Point3d<T>& p3)
{
    return crossProduct(p2 - p1, p3 - p1);
}

template <typename T>
T sqrDistance(const Point3d<T>& p, const Point3d<T>& q)
{
    const Point3d<T> d = q - p;
    return dot(d, d);
}

template <typename T>
T distance(const Point3d<T>& p, const Point3d<T>& q)
{
    return std::sqrt(sqrDistance(p, q));
}

template <typename T>
T sqrMagnitude(const Vector3d<T>& s)
{
    return sqrDistance(s.start, s.end);
}

// No test for zero.
template <typename T, typename I>
Point3d<T>& operator/=(Point3d<T>& p, I n)
{
    p.x /= T(n);
    p.y /= T(n);
    p.z /= T(n);
    return p;
}

template <typename T, typename I>
Point3d<T> operator/(const Point3d<T>& p, I n)
{
    Point3d<T> r = p;
    return r /= n;
}

// p divided by its length; a zero point stays as it is.
inline Point3d<double> normalize(Point3d<double> p)
{
    const double len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return len == 0.0 ? p : p / len;
}

// The length is computed in double from the float coordinates, rounded to
// float, and the division done in float.
inline Point3d<float> normalize(Point3d<float> p)
{
    const double dx = p.x, dy = p.y, dz = p.z;
    const float len = float(std::sqrt(dx * dx + dy * dy + dz * dz));
    return len == 0.0f ? p : p / len;
}

// A zero length is replaced by 1, so a zero point gives a zero point.
inline void normalize(const Point3d<float>& p, Point3d<float>* out)
{
    const double dx = p.x, dy = p.y, dz = p.z;
    float len = float(std::sqrt(dx * dx + dy * dy + dz * dz));
    if (len == 0.0f)
        len = 1.0f;
    *out = p / len;
}
