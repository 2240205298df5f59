#include "dxf/reader/DXFWrittenDigits.h"

#include <algorithm>
#include <cmath>

namespace dxf {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Exponents beyond these make no double; clamping keeps the sums finite.
constexpr int exponentLimit = 1000;

} // namespace

DXFWrittenDigits DXFWrittenDigits::of(QByteArrayView t)
{
    qsizetype i = 0, n = t.size();
    while (i < n && isBlank(t[i]))
        ++i;
    while (n > i && isBlank(t[n - 1]))
        --n;
    if (i < n && (t[i] == '-' || t[i] == '+'))
        ++i;
    int before = 0;
    const qsizetype intStart = i;
    while (i < n && isDigit(t[i])) {
        ++i;
        ++before;
    }
    int after = 0;
    if (i < n && (t[i] == '.' || t[i] == ',')) {
        for (++i; i < n && isDigit(t[i]); ++i)
            ++after;
    }
    if (before + after == 0)
        return {};
    int exponent = 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negative = i < n && t[i] == '-';
        if (i < n && (t[i] == '-' || t[i] == '+'))
            ++i;
        if (i == n || !isDigit(t[i]))
            return {};
        for (; i < n && isDigit(t[i]); ++i)
            exponent = std::min(exponent * 10 + (t[i] - '0'), exponentLimit);
        exponent = negative ? -exponent : exponent;
    }
    if (i != n)
        return {};
    // The mantissa's digits in order, the point skipped: the first that is
    // not 0 leads. Digit k stands at the power before - 1 - k.
    int index = 0, firstIndex = -1;
    for (qsizetype k = intStart; k < intStart + before + (after ? after + 1 : 0); ++k) {
        if (!isDigit(t[k]))
            continue;
        if (firstIndex < 0 && t[k] != '0')
            firstIndex = index;
        ++index;
    }
    DXFWrittenDigits d;
    d.number = true;
    d.last = std::clamp(-after + exponent, -exponentLimit, exponentLimit);
    if (firstIndex >= 0) {
        d.count = before + after - firstIndex;
        d.lead = std::clamp(before - 1 - firstIndex + exponent, -exponentLimit, exponentLimit);
    }
    return d;
}

double pairRounding(const DXFWrittenDigits& a, const DXFWrittenDigits& b)
{
    // An angle the file does not give (or gives as no number, which refuses
    // its entity) is the reader's default, which is exact.
    const int digits = std::max(a.number ? a.count : 0, b.number ? b.count : 0);
    auto half = [digits](const DXFWrittenDigits& d) {
        return !d.number || d.count == 0 ? 0.0 : 0.5 * std::pow(10.0, d.lead - digits + 1);
    };
    const double significant = half(a) + half(b);
    if (!a.number && !b.number)
        return significant;
    const int last = !a.number ? b.last : !b.number ? a.last : std::min(a.last, b.last);
    const double decimals = 0.5 * std::pow(10.0, last) * ((a.number ? 1 : 0) + (b.number ? 1 : 0));
    return std::max(significant, decimals);
}

} // namespace dxf
