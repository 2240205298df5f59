#pragma once
// Fixed-point coordinates of the Voronoi generator. Sites are held at 1/100
// of an outline unit and every computed point at 1/1000, so that its
// equality tests (two sites on one row, a site on the sweep line) compare
// exact integers; arithmetic between conversions is done in doubles.
#include <QString>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace Voronoi {

// Geometry the generator cannot handle (a coordinate out of range, an
// inconsistent sweep). The text is the message the caller logs.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

namespace detail {
[[noreturn]] void rangeError(const char* name, double scale, double value);
}

template<int64_t Scale>
struct FixedCoord
{
    static constexpr int64_t scale = Scale;
    int64_t value = 0;

    constexpr FixedCoord() = default;
    // Rounds v·scale half away from zero; out of range throws.
    explicit FixedCoord(double v) : value(convert(v)) {}

    static constexpr FixedCoord raw(int64_t v)
    {
        FixedCoord c;
        c.value = v;
        return c;
    }

    // −2^63 ≤ v·scale ≤ 2^63; false for a NaN.
    static bool rangeCheck(double v)
    {
        const double a = v * double(Scale);
        return a >= -twoTo63 && a <= twoTo63;
    }

    double toDouble() const { return double(value) / double(Scale); }

    // The product of two coordinates in this scale, truncated toward zero.
    // Computed in 128 bits and saturated, so that far points cannot wrap.
    FixedCoord operator*(const FixedCoord& o) const
    {
        return raw(saturate((__int128(value) * o.value) / Scale));
    }

    bool operator==(const FixedCoord& o) const { return value == o.value; }
    bool operator!=(const FixedCoord& o) const { return value != o.value; }
    bool operator<(const FixedCoord& o) const { return value < o.value; }
    bool operator<=(const FixedCoord& o) const { return value <= o.value; }
    bool operator>(const FixedCoord& o) const { return value > o.value; }
    bool operator>=(const FixedCoord& o) const { return value >= o.value; }

    static int64_t saturate(__int128 v)
    {
        if (v > __int128(INT64_MAX))
            return INT64_MAX;
        if (v < __int128(INT64_MIN))
            return INT64_MIN;
        return int64_t(v);
    }

private:
    static constexpr double twoTo63 = 9223372036854775808.0;

    static int64_t convert(double v)
    {
        const double a = v * double(Scale);
        if (a > twoTo63 || a < -twoTo63)
            detail::rangeError(Scale == 100 ? "VertexCoord" : "GeneralCoord", double(Scale), v);
        // A NaN passes the range test; it takes the lowest value, as the
        // processor's own conversion gives it.
        if (std::isnan(a))
            return INT64_MIN;
        const double r = std::trunc(v >= 0 ? a + 0.5 : a - 0.5);
        if (r >= twoTo63)
            return INT64_MAX;
        if (r <= -twoTo63)
            return INT64_MIN;
        return int64_t(r);
    }
};

// A site coordinate: value × 100.
typedef FixedCoord<100> VertexCoord;
// A computed coordinate: value × 1000.
typedef FixedCoord<1000> GeneralCoord;

} // namespace Voronoi
