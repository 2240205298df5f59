#include "dxf/reader/DXFWrittenDigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace dxf {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Exponents beyond these make no double; clamping keeps the sums finite.
constexpr int exponentLimit = 1000;

// Half a unit in the last place of a float.
double floatHalfUlp(float f)
{
    const float a = std::fabs(f);
    return 0.5 * (double(std::nextafter(a, std::numeric_limits<float>::infinity())) - double(a));
}

// A writer of single-precision floats prints either every digit of the
// float's value (the text is the float) or the shortest text that reads
// back as the float (as many figures as the float's own shortest text,
// nine at most). Its value was rounded to
// the float first: it lies within half the float's last place of it.
// (Short texts are floats' texts by chance as well: the entity's long
// texts decide whether its writer printed floats.)
double floatSlackOf(const char* b, const char* e, int figures)
{
    double v = 0;
    float f = 0;
    if (std::from_chars(b, e, v).ec != std::errc() || std::from_chars(b, e, f).ec != std::errc() || !std::isfinite(f)
        || v == 0.0)
        return 0.0;
    if (double(f) == v)
        return floatHalfUlp(f);
    if (figures > 9)
        return 0.0;
    char shortest[32];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, f, std::chars_format::scientific);
    // The text is that shortest text (as a number: "1000000450" is
    // 1.00000045e+09), not another that reads back as the same float.
    double shortestValue = 0;
    if (written.ec != std::errc() || std::from_chars(shortest, written.ptr, shortestValue).ec != std::errc()
        || shortestValue != v)
        return 0.0;
    return std::fabs(v - double(f)) + floatHalfUlp(f);
}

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
    if (firstIndex >= 0) {
        // The count less the zeros at the mantissa's end.
        int zeros = 0;
        for (qsizetype k = intStart + before + (after ? after : -1); k >= intStart && zeros < d.count; --k) {
            if (t[k] == '.' || t[k] == ',')
                continue;
            if (t[k] != '0')
                break;
            ++zeros;
        }
        d.figures = d.count - zeros;
        // The number's own text, without its sign (from_chars takes no '+')
        // and with a comma read as the point.
        QByteArray plain = t.sliced(intStart, n - intStart).toByteArray();
        plain.replace(',', '.');
        d.floatSlack = floatSlackOf(plain.constData(), plain.constData() + plain.size(), d.figures);
    }
    return d;
}

namespace {

// Half a unit in the place of the writer's last digit for a number whose
// first significant digit stands at the power lead; where the texts show
// their digits, the coarser of that and their decimals' place.
double halfUnit(const DXFWriterPrecision& w, int lead)
{
    double h = 0.0;
    switch (w.kind) {
    case DXFWriterPrecision::Significant:
        h = 0.5 * std::pow(10.0, lead - w.digits + 1);
        break;
    case DXFWriterPrecision::Decimals:
        h = 0.5 * std::pow(10.0, -w.digits);
        break;
    case DXFWriterPrecision::Exact:
        break;
    }
    if (w.shownByTexts && w.kind == DXFWriterPrecision::Significant && w.decimals >= 0)
        h = std::max(h, 0.5 * std::pow(10.0, -w.decimals));
    return h;
}

// Figures of a value written as it is beside a text printed at length.
constexpr int roundFigures = 3;

// A round value beside a text printed at length: written as it is.
bool writtenAsItIs(const DXFWriterPrecision& w, const DXFWrittenDigits& d)
{
    if (!w.shownByTexts || (w.floats && d.floatSlack > 0.0))
        return false;
    return (d.figures <= roundFigures && d.figures <= w.textDigits - 2) || (d.pointZero && w.decimals > 1);
}

// What a float's rounding adds to a text of a writer of floats.
double floatSlack(const DXFWriterPrecision& w, const DXFWrittenDigits& d)
{
    return w.floats ? d.floatSlack : 0.0;
}

// How far the number may lie from its text towards zero and away from it.
// A zero is exact but for fixed decimals (which print small numbers as
// zeros). The numbers just below a power of ten in size are printed with
// a place more by a writer of significant digits.
// Half a unit where the writer's last digit stands for this text: a
// round one written as it is beside one printed at length is known to the
// digits its routine's other numbers show (exact where none of its style
// shows any).
double halfUnitOf(const DXFWriterPrecision& w, const DXFWrittenDigits& d, int lead)
{
    if (!writtenAsItIs(w, d))
        return std::max(halfUnit(w, lead), floatSlack(w, d));
    // Where the other numbers show no more than the angles, a text three
    // figures shorter than the longer angle is a round value far more often
    // than a value cut to one ("-270" beside "89.9999").
    if (w.roundTextDigits == 0 || w.kind == DXFWriterPrecision::Exact || w.roundTextDigits >= 17
        || (w.roundTextAtOwn && d.figures + 3 <= w.textDigits))
        return 0.0;
    if (w.kind == DXFWriterPrecision::Decimals)
        return 0.5 * std::pow(10.0, -w.roundTextDigits);
    return 0.5 * std::pow(10.0, lead - w.roundTextDigits + 1);
}

double towardsZero(const DXFWriterPrecision& w, const DXFWrittenDigits& d)
{
    if (!d.number || (d.count == 0 && w.kind != DXFWriterPrecision::Decimals))
        return 0.0;
    const bool finer = d.powerOfTen && w.kind == DXFWriterPrecision::Significant;
    return halfUnitOf(w, d, finer ? d.lead - 1 : d.lead);
}

double awayFromZero(const DXFWriterPrecision& w, const DXFWrittenDigits& d)
{
    if (!d.number || (d.count == 0 && w.kind != DXFWriterPrecision::Decimals))
        return 0.0;
    return halfUnitOf(w, d, d.lead);
}

// Significant digits a writer of round numbers only is not judged by: it
// prints 0.5, 100 and 12.75 short whatever its precision.
constexpr int roundDigits = 6;

} // namespace

DXFWriterPrecision DXFWriterPrecision::significant(int digits)
{
    // Seventeen digits tell every double apart.
    if (digits >= 17)
        return {Exact, 0};
    return {Significant, std::max(digits, 1)};
}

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
    if (!d.trailingZero)
        _largestPlain = std::max(_largestPlain, d.count);
    if (!d.trailingZero || d.pointZero)
        _largestPointZero = std::max(_largestPointZero, d.pointZero ? d.count - 1 : d.count);
    if (!d.exponent && (!d.trailingZero || d.pointZero))
        _largestDecimals = std::max(_largestDecimals, d.decimals);
    _pointZero = _pointZero || d.pointZero;
    if (d.figures >= 7)
        ++(d.floatSlack > 0.0 ? _floatTexts : _otherLongTexts);
    if (d.decimals == 0 && !d.exponent)
        return;
    if (d.exponent || (_decimals >= 0 && d.decimals != _decimals))
        _mixed = true;
    _decimals = d.decimals;
    _trailingZero = _trailingZero || d.trailingZero;
}

int DXFNumberEvidence::fixedDecimals() const
{
    return _decimals > 0 && !_mixed && _trailingZero ? _decimals : -1;
}

namespace {

// Printed with d decimals, or a whole number written bare.
bool fitsDecimals(const DXFWrittenDigits& t, int d)
{
    return !t.number || (!t.exponent && (t.decimals == d || t.decimals == 0));
}

// The fixed decimals the angles were printed with: a trailing zero an
// angle text keeps, or the entity's (else the file's entities') numbers
// printed with fixed decimals, as many as the angles show; else -1.
int keptDecimals(const DXFNumberEvidence& entity, const DXFNumberEvidence& file, const DXFWrittenDigits& start,
                 const DXFWrittenDigits& end)
{
    for (const DXFWrittenDigits* t : {&start, &end}) {
        if (t->number && t->trailingZero && !t->exponent && fitsDecimals(start, t->decimals)
            && fitsDecimals(end, t->decimals))
            return t->decimals;
    }
    for (const DXFNumberEvidence* e : {&entity, &file}) {
        const int d = e->fixedDecimals();
        if (d > 0 && fitsDecimals(start, d) && fitsDecimals(end, d))
            return d;
    }
    return -1;
}

// Digits from which a text is printed at length: a value of five
// significant digits is seldom a round one.
constexpr int lengthDigits = 5;

// Whether the angle texts show their routine's digits: one printed at
// length, or, at four digits, the text whose last place is the coarser
// (the larger one; the longer of two alike) printed with as many digits as
// the longer shows: a turn rounded there is a turn.
bool showsItsDigits(const DXFWrittenDigits& start, const DXFWrittenDigits& end, int digits)
{
    if (digits >= lengthDigits)
        return true;
    if (digits < 4)
        return false;
    const DXFWrittenDigits* coarse = &start;
    if (!start.number || start.count == 0
        || (end.number && end.count > 0 && (end.lead > start.lead || (end.lead == start.lead && end.count > start.count))))
        coarse = &end;
    return coarse->count == digits;
}

// Every angle text that is not round shows exactly this many decimals.
bool allAtDecimals(const DXFWrittenDigits& start, const DXFWrittenDigits& end, int decimals)
{
    for (const DXFWrittenDigits* t : {&start, &end})
        if (t->number && t->figures > roundFigures && (t->exponent || t->decimals != decimals))
            return false;
    return true;
}

// The precision of angle texts that show their routine's digits. The
// entity's numbers of their style add a digit (or a decimal) where they
// show one more: both angles dropped a last zero. A routine that writes
// whole numbers "100.0" and whose angles that are not round show as many
// decimals rounds decimals: its angles are known to them, not to their
// significant digits. Floats are told by every long text of the entity.
DXFWriterPrecision shownByTheTexts(const DXFNumberEvidence& entity, const DXFNumberEvidence& file,
                                   const DXFWrittenDigits& start, const DXFWrittenDigits& end, int digits)
{
    const bool pointZero = (start.number && start.pointZero) || (end.number && end.pointZero);
    const bool exponent = (start.number && start.exponent) || (end.number && end.exponent);
    const int decimals = exponent ? -1 : std::max(start.number ? start.decimals : 0, end.number ? end.decimals : 0);
    const bool roundedDecimals = (pointZero || entity.pointZero()) && decimals > 0 && allAtDecimals(start, end, decimals);
    // One more digit (or decimal) shown by the entity's or the file's
    // entities' numbers of the angles' style.
    auto oneMore = [&](int shown, auto largest) {
        for (const DXFNumberEvidence* e : {&entity, &file})
            if (e->fixedDecimals() < 0 && largest(*e) == shown + 1)
                return shown + 1;
        return shown;
    };
    DXFWriterPrecision w;
    if (roundedDecimals) {
        w = {DXFWriterPrecision::Decimals, oneMore(decimals, [](const DXFNumberEvidence& e) { return e.largestDecimals(); })};
        w.decimals = decimals;
    } else {
        const int shown = oneMore(digits, [pointZero](const DXFNumberEvidence& e) { return e.largestCount(pointZero); });
        w = DXFWriterPrecision::significant(shown);
        // A dropped zero drops a decimal too.
        w.decimals = decimals >= 0 ? decimals + shown - digits : -1;
    }
    w.shownByTexts = true;
    w.textDigits = digits;
    // A round text is known to the digits (decimals) the entity's other
    // numbers of the angles' style show where they show as many as the
    // angles or more; where they show fewer, they are another routine's
    // and the round text is taken as written.
    auto others = [&](auto largest) {
        int shown = entity.fixedDecimals() < 0 ? largest(entity) : 0;
        if (shown < roundDigits && file.fixedDecimals() < 0)
            shown = std::max(shown, largest(file));
        return shown;
    };
    const int own = w.kind == DXFWriterPrecision::Decimals ? decimals : digits;
    const int shown = w.kind == DXFWriterPrecision::Decimals
        ? others([](const DXFNumberEvidence& e) { return e.largestDecimals(); })
        : others([pointZero](const DXFNumberEvidence& e) { return e.largestCount(pointZero); });
    w.roundTextDigits = shown >= own ? shown : 0;
    w.roundTextAtOwn = shown == own;
    // A writer of floats prints every text of seven figures or more as a
    // float's: the angles', the entity's other numbers and the file's
    // entities' alike (a few texts of a writer of doubles are floats' texts
    // by chance).
    auto longText = [](const DXFWrittenDigits& t) { return t.number && t.figures >= 7; };
    auto longFloat = [&](const DXFWrittenDigits& t) { return longText(t) && t.floatSlack > 0.0; };
    w.floats = file.floats() && !entity.longTextsNotFloats() && (longFloat(start) || longFloat(end))
        && (!longText(start) || longFloat(start)) && (!longText(end) || longFloat(end));
    return w;
}

} // namespace

DXFWriterPrecision inferWriterPrecision(const DXFNumberEvidence& entity, const DXFNumberEvidence& file,
                                        const DXFWrittenDigits& start, const DXFWrittenDigits& end)
{
    if (const int decimals = keptDecimals(entity, file, start, end); decimals > 0)
        return {DXFWriterPrecision::Decimals, decimals};
    const int digits = std::max(start.number ? start.count : 0, end.number ? end.count : 0);
    if (showsItsDigits(start, end, digits))
        return shownByTheTexts(entity, file, start, end, digits);
    // Round texts alone show nothing of their routine: the entity's numbers
    // of their style speak for it, or, where those are round too or one
    // digit short of the file's entities' (a last zero dropped), the file's.
    const bool pointZero = (start.number && start.pointZero) || (end.number && end.pointZero);
    int shown = std::max(digits, entity.largestCount(pointZero));
    if (shown < roundDigits || file.largestCount(pointZero) == shown + 1)
        shown = std::max(shown, file.largestCount(pointZero));
    return DXFWriterPrecision::significant(shown);
}

DXFSpanRounding spanRounding(const DXFWrittenDigits& start, const DXFWrittenDigits& end,
                             const DXFWriterPrecision& writer)
{
    // The span end - start is smallest with the end low and the start high.
    return {writer.below(end) + writer.above(start), writer.above(end) + writer.below(start)};
}

} // namespace dxf
