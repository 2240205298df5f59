#pragma once
// Basic types of the emulated control core: encoder-count points and the
// explicit wrapping arithmetic the machine's 32-bit integers follow.
#include <cstdint>

namespace emu {

using i8 = int8_t;
using u8 = uint8_t;
using i16 = int16_t;
using u16 = uint16_t;
using i32 = int32_t;
using u32 = uint32_t;
using i64 = int64_t;
using u64 = uint64_t;

// A position in encoder counts of the X, Y and Z axes.
struct Point
{
    i32 x = 0;
    i32 y = 0;
    i32 z = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// 32-bit two's complement arithmetic without undefined overflow.
inline i32 wadd(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b));
}
inline i32 wsub(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b));
}
inline i32 wmul(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b));
}
inline i32 wneg(i32 a)
{
    return static_cast<i32>(0u - static_cast<u32>(a));
}
// Integer division toward zero that cannot trap (INT_MIN / -1 wraps, a
// divisor of 0 gives 0).
inline i32 wdiv(i32 a, i32 b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return wneg(a);
    return a / b;
}
inline i32 wabs(i32 a)
{
    return a < 0 ? wneg(a) : a;
}
inline i32 sign(i32 a)
{
    return a > 0 ? 1 : (a < 0 ? -1 : 0);
}
// Arithmetic shift right of a signed value.
inline i32 asr(i32 a, int n)
{
    return a >= 0 ? (a >> n) : static_cast<i32>(~(~static_cast<u32>(a) >> n));
}

// Float to integer the way the machine truncates, without undefined
// behaviour for values outside the i32 range (NaN gives 0, the rest saturate).
inline i32 ftoi(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<i32>(v);
}

} // namespace emu
