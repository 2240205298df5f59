#pragma once
// A length in board units (angles in degrees use it too). Two lengths are
// equal when they differ by less than 0.01; every comparison of lengths goes
// through that test.
#include <cmath>
#include <type_traits>

class Fio;

class Dim
{
public:
    static constexpr double tolerance = 0.01;

    constexpr Dim() : m_value(0.0) {}
    constexpr Dim(double v) : m_value(v) {}
    constexpr Dim(int v) : m_value(double(v)) {}

    constexpr double value() const { return m_value; }
    constexpr operator double() const { return m_value; }

    bool isEqual(const Dim& o) const
    {
        // A difference that is not a number is never below the tolerance.
        return std::fabs(m_value - o.m_value) < tolerance;
    }
    bool toBool() const { return !isEqual(Dim(0.0)); }
    Dim next() const { return Dim(m_value + tolerance); }

    template <typename T> bool operator==(const T& b) const { return isEqual(Dim(b)); }
    template <typename T> bool operator!=(const T& b) const { return !isEqual(Dim(b)); }
    template <typename T> bool operator<(const T& b) const { return !isEqual(Dim(b)) && m_value < Dim(b).m_value; }
    template <typename T> bool operator>(const T& b) const { return !isEqual(Dim(b)) && m_value > Dim(b).m_value; }
    template <typename T> bool operator<=(const T& b) const { return isEqual(Dim(b)) || m_value < Dim(b).m_value; }
    template <typename T> bool operator>=(const T& b) const { return isEqual(Dim(b)) || m_value > Dim(b).m_value; }

    bool operator||(const Dim& b) const { return toBool() || b.toBool(); }

    Dim operator*(const Dim& b) const { return Dim(m_value * b.m_value); }
    Dim operator/(int b) const { return Dim(m_value / b); }
    Dim operator-(int b) const { return Dim(m_value - b); }
    Dim operator+(int b) const { return Dim(m_value + b); }
    Dim operator-() const { return Dim(-m_value); }

    bool save(Fio* f) const;
    bool load(Fio* f);

private:
    double m_value;
};

inline Dim operator-(int a, const Dim& b) { return Dim(a - b.value()); }
inline Dim operator*(int a, const Dim& b) { return Dim(a * b.value()); }
inline Dim abs(const Dim& d) { return Dim(std::fabs(d.value())); }
// A plain number on the left compares through the same tolerance.
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
bool operator==(T a, const Dim& b) { return Dim(double(a)) == b; }
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
bool operator!=(T a, const Dim& b) { return Dim(double(a)) != b; }
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
bool operator<(T a, const Dim& b) { return Dim(double(a)) < b; }
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
bool operator>(T a, const Dim& b) { return Dim(double(a)) > b; }
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
bool operator<=(T a, const Dim& b) { return Dim(double(a)) <= b; }
template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
bool operator>=(T a, const Dim& b) { return Dim(double(a)) >= b; }

// A 2D pair of coordinates with a present flag. Equality compares x and y
// only.
template <typename T>
class D
{
public:
    T x{};
    T y{};
    bool flag = false;

    D() = default;
    D(const T& x_, const T& y_, bool f = false) : x(x_), y(y_), flag(f) {}
    void set(const T& x_, const T& y_, bool f)
    {
        x = x_;
        y = y_;
        flag = f;
    }
    bool operator==(const D& o) const { return x == o.x && y == o.y; }
    bool operator!=(const D& o) const { return !(*this == o); }
};
