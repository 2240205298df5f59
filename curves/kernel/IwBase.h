#pragma once
// Basic types of the geometry kernel: result codes, vectors, extents, growable
// arrays and the library context every kernel object is created in.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// Result of a kernel call. IW_SUCCESS is the only success code.
typedef long IwStatus;
enum : long {
    IW_SUCCESS = 1000,
    IW_ERR_BAD_ARGUMENT = 1001,
    IW_ERR_NOT_CONVERGED = 1002,
    IW_ERR_NO_SOLUTION = 1003,
    IW_ERR_TOLERANCE_NOT_MET = 1004,
    IW_ERR_INVALID_CURVE = 1005,
};

class IwVector3d
{
public:
    double x = 0.0, y = 0.0, z = 0.0;

    constexpr IwVector3d() = default;
    constexpr IwVector3d(double ax, double ay, double az = 0.0) : x(ax), y(ay), z(az) {}

    IwVector3d operator+(const IwVector3d& b) const { return {x + b.x, y + b.y, z + b.z}; }
    IwVector3d operator-(const IwVector3d& b) const { return {x - b.x, y - b.y, z - b.z}; }
    IwVector3d operator-() const { return {-x, -y, -z}; }
    IwVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    IwVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    IwVector3d& operator+=(const IwVector3d& b) { x += b.x; y += b.y; z += b.z; return *this; }
    IwVector3d& operator-=(const IwVector3d& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    IwVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const IwVector3d& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const IwVector3d& b) const { return !(*this == b); }

    double Dot(const IwVector3d& b) const { return x * b.x + y * b.y + z * b.z; }
    IwVector3d Cross(const IwVector3d& b) const
    {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    double LengthSquared() const { return x * x + y * y + z * z; }
    double DistanceBetween(const IwVector3d& b) const { return (*this - b).Length(); }
    double DistanceBetweenSquared(const IwVector3d& b) const { return (*this - b).LengthSquared(); }
    // Scales to unit length; a zero vector stays zero and answers false.
    bool Unitize()
    {
        double l = Length();
        if (l == 0.0 || !std::isfinite(l))
            return false;
        x /= l; y /= l; z /= l;
        return true;
    }
    IwVector3d Unit() const { IwVector3d v = *this; v.Unitize(); return v; }
    // Equal within a tolerance relative to this point's size: the sum of the
    // coordinate differences is below tol * (1 + the largest coordinate).
    bool IsEqualRelative(const IwVector3d& b, double tol = 1e-12) const
    {
        double m = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
        return std::fabs(b.x - x) + std::fabs(b.y - y) + std::fabs(b.z - z) < tol * (1.0 + m);
    }
    // Angle to b in [0, pi]; with a reference axis, the signed angle about it
    // (counter-clockwise positive) in [0, 2 pi).
    double AngleBetween(const IwVector3d& b) const;
    double AngleBetween(const IwVector3d& b, const IwVector3d& refAxis) const;
};

inline IwVector3d operator*(double s, const IwVector3d& v) { return v * s; }

// A closed parameter interval [min, max].
class IwExtent1d
{
public:
    double min = 0.0, max = 0.0;
    constexpr IwExtent1d() = default;
    constexpr IwExtent1d(double a, double b) : min(a), max(b) {}
    double GetMin() const { return min; }
    double GetMax() const { return max; }
    double GetLength() const { return max - min; }
    double GetMid() const { return 0.5 * (min + max); }
    bool Contains(double t) const { return t >= min && t <= max; }
};

// An axis-aligned box; empty until the first point is added.
class IwExtent3d
{
public:
    IwVector3d min, max;
    bool initialized = false;

    void Add(const IwVector3d& p)
    {
        if (!initialized) {
            min = max = p;
            initialized = true;
            return;
        }
        min.x = std::min(min.x, p.x); min.y = std::min(min.y, p.y); min.z = std::min(min.z, p.z);
        max.x = std::max(max.x, p.x); max.y = std::max(max.y, p.y); max.z = std::max(max.z, p.z);
    }
    void Add(const IwExtent3d& e)
    {
        if (e.initialized) { Add(e.min); Add(e.max); }
    }
    bool IsInitialized() const { return initialized; }
    const IwVector3d& GetMin() const { return min; }
    const IwVector3d& GetMax() const { return max; }
    bool Overlaps(const IwExtent3d& b, double tol) const
    {
        return initialized && b.initialized && min.x <= b.max.x + tol && b.min.x <= max.x + tol
            && min.y <= b.max.y + tol && b.min.y <= max.y + tol && min.z <= b.max.z + tol
            && b.min.z <= max.z + tol;
    }
    double Diagonal() const { return initialized ? (max - min).Length() : 0.0; }
};

// Growable array of the kernel: ordered append, insert, remove and a unique
// append for points and numbers (equality within a relative 1e-12).
template <typename T> class IwTA
{
public:
    IwTA() = default;
    explicit IwTA(std::vector<T> v) : m_items(std::move(v)) {}

    size_t GetSize() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    T& operator[](size_t i) { return m_items[i]; }
    const T& operator[](size_t i) const { return m_items[i]; }
    T& GetLast() { return m_items.back(); }
    const T& GetLast() const { return m_items.back(); }
    void Add(const T& v) { m_items.push_back(v); }
    void InsertAt(size_t i, const T& v) { m_items.insert(m_items.begin() + long(i), v); }
    void RemoveAt(size_t i) { m_items.erase(m_items.begin() + long(i)); }
    void RemoveLast() { m_items.pop_back(); }
    void RemoveAll() { m_items.clear(); }
    void ReSize(size_t n) { m_items.resize(n); }
    void Reverse() { std::reverse(m_items.begin(), m_items.end()); }
    // Index of the first element equal to v (under the unique rule), or -1.
    long FindElement(const T& v) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (same(m_items[i], v))
                return long(i);
        return -1;
    }
    // Appends unless an equal element is already held; true when appended.
    bool AddUnique(const T& v)
    {
        if (FindElement(v) >= 0)
            return false;
        m_items.push_back(v);
        return true;
    }
    std::vector<T>& Items() { return m_items; }
    const std::vector<T>& Items() const { return m_items; }
    typename std::vector<T>::iterator begin() { return m_items.begin(); }
    typename std::vector<T>::iterator end() { return m_items.end(); }
    typename std::vector<T>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_items.end(); }

private:
    static bool same(const IwVector3d& a, const IwVector3d& b) { return a.IsEqualRelative(b); }
    static bool same(double a, double b)
    {
        return std::fabs(a - b) < 1e-12 * (1.0 + std::max(std::fabs(a), std::fabs(b)));
    }
    template <typename U> static bool same(const U& a, const U& b) { return a == b; }

    std::vector<T> m_items;
};

// The state kernel objects are created in. Each thread uses its own (see
// IwThreadedContext); the kernel keeps no global state outside contexts.
class IwContext
{
public:
    IwContext(long cacheSize = 1000, long a = 200, long b = 200, long c = 200, long d = 0,
              long e = 0, long f = 0, long g = 0);
    IwContext(const IwContext&) = delete;
    IwContext& operator=(const IwContext&) = delete;

    // Tolerance under which two points are the same point.
    double GetDistanceTolerance() const { return m_distanceTolerance; }
    // Number of objects created in this context so far (diagnostics).
    long GetObjectCount() const { return m_objects; }
    void NoteObjectCreated() { ++m_objects; }

private:
    long m_settings[8];
    double m_distanceTolerance = 1e-9;
    long m_objects = 0;
};
