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
    const bool hasExponent = i < n && (t[i] == 'e' || t[i] == 'E');
    if (hasExponent) {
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
    int index = 0, firstIndex = -1, nonZeros = 0;
    for (qsizetype k = intStart; k < intStart + before + (after ? after + 1 : 0); ++k) {
        if (!isDigit(t[k]))
            continue;
        if (firstIndex < 0 && t[k] != '0')
            firstIndex = index;
        nonZeros += t[k] != '0' ? 1 : 0;
        ++index;
    }
    DXFWrittenDigits d;
    d.number = true;
    d.decimals = after;
    d.exponent = exponent != 0 || hasExponent;
    d.negative = t[intStart > 0 ? intStart - 1 : 0] == '-';
    d.last = std::clamp(-after + exponent, -exponentLimit, exponentLimit);
    if (firstIndex >= 0) {
        d.count = before + after - firstIndex;
        d.lead = std::clamp(before - 1 - firstIndex + exponent, -exponentLimit, exponentLimit);
        d.powerOfTen = t[intStart + firstIndex + (firstIndex >= before ? 1 : 0)] == '1' && nonZeros == 1;
    }
    d.pointZero = !d.exponent && before > 0 && after == 1 && t[intStart + before + 1] == '0';
    d.trailingZero = after > 0 && t[intStart + before + after] == '0';
    return d;
}

namespace {

// Half a unit in the place of the writer's last digit for a number whose
// first significant digit stands at the power lead.
double halfUnit(const DXFWriterPrecision& w, int lead)
{
    switch (w.kind) {
    case DXFWriterPrecision::Significant:
        return 0.5 * std::pow(10.0, lead - w.digits + 1);
    case DXFWriterPrecision::Decimals:
        return 0.5 * std::pow(10.0, -w.digits);
    case DXFWriterPrecision::Exact:
        break;
    }
    return 0.0;
}

// How far the number may lie from its text towards zero and away from it.
// A zero is exact but for fixed decimals (which print small numbers as
// zeros). The numbers just below a power of ten in size are printed with
// a place more by a writer of significant digits.
double towardsZero(const DXFWriterPrecision& w, const DXFWrittenDigits& d)
{
    if (!d.number || (d.count == 0 && w.kind != DXFWriterPrecision::Decimals))
        return 0.0;
    const bool finer = d.powerOfTen && w.kind == DXFWriterPrecision::Significant;
    return halfUnit(w, finer ? d.lead - 1 : d.lead);
}

double awayFromZero(const DXFWriterPrecision& w, const DXFWrittenDigits& d)
{
    if (!d.number || (d.count == 0 && w.kind != DXFWriterPrecision::Decimals))
        return 0.0;
    return halfUnit(w, d.lead);
}

// Significant digits a writer of round numbers only is not judged by: it
// prints 0.5, 100 and 12.75 short whatever its precision.
constexpr int roundDigits = 6;

} // namespace

double DXFWriterPrecision::below(const DXFWrittenDigits& d) const
{
    return d.negative ? awayFromZero(*this, d) : towardsZero(*this, d);
}

double DXFWriterPrecision::above(const DXFWrittenDigits& d) const
{
    return d.negative ? towardsZero(*this, d) : awayFromZero(*this, d);
}

void DXFNumberEvidence::add(const DXFWrittenDigits& d)
{
    if (!d.number)
        return;
    ++_numbers;
    _largestCount = std::max(_largestCount, d.count);
    if (d.exponent || d.decimals == 0 || (_decimals >= 0 && d.decimals != _decimals))
        _mixed = true;
    _decimals = d.decimals;
    _trailingZero = _trailingZero || d.trailingZero;
}

int DXFNumberEvidence::fixedDecimals() const
{
    return _numbers > 0 && !_mixed && _trailingZero ? _decimals : -1;
}

DXFWriterPrecision inferWriterPrecision(const DXFNumberEvidence& entity, const DXFNumberEvidence& file,
                                        const DXFWrittenDigits& start, const DXFWrittenDigits& end)
{
    if (const int decimals = entity.fixedDecimals(); decimals > 0)
        return {DXFWriterPrecision::Decimals, decimals};
    // "100.0" beside an angle of more decimals: neither a writer of fixed
    // decimals nor one that drops zeros wrote it.
    auto roundBeside = [](const DXFWrittenDigits& a, const DXFWrittenDigits& b) {
        return a.number && a.pointZero && b.number && b.decimals > 1;
    };
    if (roundBeside(start, end) || roundBeside(end, start))
        return {DXFWriterPrecision::Exact, 0};
    // The entity's longest number shows its writer's digits, or one fewer
    // where the last one was a zero it dropped; round numbers alone show
    // nothing, and the file's longest number stands for them.
    int digits = entity.largestCount();
    if (digits < roundDigits || file.largestCount() == digits + 1)
        digits = std::max(digits, file.largestCount());
    // Seventeen digits tell every double apart.
    if (digits >= 17)
        return {DXFWriterPrecision::Exact, 0};
    return {DXFWriterPrecision::Significant, std::max(digits, 1)};
}

DXFSpanRounding spanRounding(const DXFWrittenDigits& start, const DXFWrittenDigits& end,
                             const DXFWriterPrecision& writer)
{
    // The span end - start is smallest with the end low and the start high.
    return {writer.below(end) + writer.above(start), writer.above(end) + writer.below(start)};
}

} // namespace dxf
