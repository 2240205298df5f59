#include "dxf/reader/DXFWrittenDigits.h"

#include <QByteArray>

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
// first significant digit stands at the power lead.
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
    return h;
}

// What a float's rounding adds to a text of a writer of floats.
double floatSlack(const DXFWriterPrecision& w, const DXFWrittenDigits& d)
{
    return w.floats ? d.floatSlack : 0.0;
}

// Figures of a round value written as it is beside a text cut at length.
constexpr int roundFigures = 3;

// A round value beside a text cut at length ("-300" beside "59.9999"): its
// value is what it shows, to the digits the routine shows elsewhere.
bool writtenAsItIs(const DXFWriterPrecision& w, const DXFWrittenDigits& d)
{
    if (w.textDigits == 0 || (w.floats && d.floatSlack > 0.0))
        return false;
    return (d.figures <= roundFigures && d.figures <= w.textDigits - 2) || (d.pointZero && w.decimals > 1);
}

// Half a unit of the writer's last digit for this text. A routine that
// rounds to decimals and drops zeros leaves a text open to its decimals'
// half unit where that is the coarser; a float's rounding widens the
// text's.
double halfUnitOf(const DXFWriterPrecision& w, const DXFWrittenDigits& d, int lead)
{
    if (writtenAsItIs(w, d)) {
        // Where the file's angles show no more digits than these, a text
        // three figures shorter is a round value far more often than one
        // cut to it.
        if (w.roundTextDigits == 0 || w.roundTextDigits >= 17
            || (w.roundTextDigits == w.textDigits && d.figures + roundFigures <= w.textDigits))
            return 0.0;
        if (w.kind == DXFWriterPrecision::Decimals)
            return halfUnit(w, lead);
        return 0.5 * std::pow(10.0, lead - w.roundTextDigits + 1);
    }
    double h = halfUnit(w, lead);
    if (w.kind != DXFWriterPrecision::Decimals && w.decimals >= 0 && !d.exponent)
        h = std::max(h, 0.5 * std::pow(10.0, -w.decimals));
    return std::max(h, floatSlack(w, d));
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
    if (!d.exponent && (!d.trailingZero || d.pointZero)) {
        _largestDecimals = std::max(_largestDecimals, d.decimals);
        const int c = std::min(d.count, places - 1), p = std::min(d.decimals, places - 1);
        _decimalsAtCount[c] = std::min<signed char>(_decimalsAtCount[c], static_cast<signed char>(p));
        _countAtDecimals[p] = std::min<signed char>(_countAtDecimals[p], static_cast<signed char>(c));
    }
    if (d.figures >= 7)
        ++(d.floatSlack > 0.0 ? _floatTexts : _otherLongTexts);
    if (d.figures >= 8 && d.floatSlack > 0.0)
        ++_longerFloatTexts;
    if (d.decimals == 0 && !d.exponent)
        return;
    if (d.exponent || (_decimals >= 0 && d.decimals != _decimals))
        _mixed = true;
    _decimals = d.decimals;
    _trailingZero = _trailingZero || d.trailingZero;
}

DXFNumberEvidence::Rounding DXFNumberEvidence::rounding() const
{
    int longest = -1, most = -1;
    for (int i = 0; i < places; ++i) {
        if (_decimalsAtCount[i] < places)
            longest = i;
        if (_countAtDecimals[i] < places)
            most = i;
    }
    if (longest < 0 || most <= 0)
        return Unknown;
    // (A last zero dropped takes a digit and a decimal off a number.)
    const bool significant = _decimalsAtCount[longest] < most - 1;
    const bool decimals = _countAtDecimals[most] < longest - 1;
    return significant == decimals ? Unknown : significant ? ToSignificant : ToDecimals;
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
// angle text keeps; or the file's angles, the entity's other numbers or
// the file's entities' printed with fixed decimals, as many as these
// angles show; else -1.
int keptDecimals(const DXFAngleEvidence& e, const DXFWrittenDigits& start, const DXFWrittenDigits& end)
{
    for (const DXFWrittenDigits* t : {&start, &end}) {
        if (t->number && t->trailingZero && !t->exponent && fitsDecimals(start, t->decimals)
            && fitsDecimals(end, t->decimals))
            return t->decimals;
    }
    for (const DXFNumberEvidence* n : {&e.angles, &e.entity, &e.file}) {
        const int d = n->fixedDecimals();
        if (d > 0 && fitsDecimals(start, d) && fitsDecimals(end, d))
            return d;
    }
    return -1;
}

// Texts cut at length: six digits or more, and the one whose last place is
// the coarser (the larger; the longer of two alike) no round value (more
// than three figures, or not two digits shorter). A turn rounded there is
// a turn whatever other numbers show. (A round text beside a long one, as
// -300 beside 59.9999, is not cut: its routine may show more digits.)
bool cutAtLength(const DXFWrittenDigits& start, const DXFWrittenDigits& end, int digits)
{
    if (digits < 6)
        return false;
    const DXFWrittenDigits* coarse = &start;
    if (!start.number || start.count == 0
        || (end.number && end.count > 0 && (end.lead > start.lead || (end.lead == start.lead && end.count > start.count))))
        coarse = &end;
    return coarse->figures > roundFigures || coarse->figures > digits - 2;
}

// A writer of floats prints every text of seven figures or more as a
// float's: the angles', the entity's other numbers and the file's
// entities' alike (a few texts of a writer of doubles are floats' texts by
// chance).
bool floatsWritten(const DXFAngleEvidence& e, const DXFWrittenDigits& start, const DXFWrittenDigits& end)
{
    auto longText = [](const DXFWrittenDigits& t) { return t.number && t.figures >= 7; };
    auto longFloat = [&](const DXFWrittenDigits& t) { return longText(t) && t.floatSlack > 0.0; };
    return e.file.floats() && !e.entity.longTextsNotFloats() && (longFloat(start) || longFloat(end))
        && (!longText(start) || longFloat(start)) && (!longText(end) || longFloat(end));
}

// The digits from which the file's angles show their routine: a routine
// of any precision prints round angles (0, 90, 22.5, 359.5) short, and
// one of five digits prints the others with five.
constexpr int routineDigits = 5;

} // namespace

DXFWriterPrecision inferWriterPrecision(const DXFAngleEvidence& e, const DXFWrittenDigits& start,
                                        const DXFWrittenDigits& end)
{
    if (const int decimals = keptDecimals(e, start, end); decimals > 0)
        return {DXFWriterPrecision::Decimals, decimals};
    const int digits = std::max(start.number ? start.count : 0, end.number ? end.count : 0);
    const bool pointZero = (start.number && start.pointZero) || (end.number && end.pointZero);
    const int routine = e.angles.largestCount(pointZero);
    if (cutAtLength(start, end, digits)) {
        // The texts show their routine's digits themselves (files whose
        // arcs were printed by routines of several precisions keep each
        // arc's own), one more where the file's angles show one more (both
        // dropped a last zero), and the most decimals they show where those
        // are the coarser.
        const bool exponent = (start.number && start.exponent) || (end.number && end.exponent);
        const int decimals = std::max(start.number ? start.decimals : 0, end.number ? end.decimals : 0);
        // A digit more where the file's angles show one more digit, or, from
        // a routine that may round decimals, one more decimal.
        const bool dropped = routine == digits + 1
            || (!exponent && e.angles.rounding() != DXFNumberEvidence::ToSignificant
                && e.angles.largestDecimals() == decimals + 1);
        DXFWriterPrecision w = DXFWriterPrecision::significant(digits + (dropped ? 1 : 0));
        // (Seventeen digits are the double itself, whatever their decimals.)
        w.decimals = exponent || w.kind == DXFWriterPrecision::Exact ? -1 : decimals + (dropped ? 1 : 0);
        w.floats = floatsWritten(e, start, end);
        w.textDigits = digits;
        w.roundTextDigits = std::max(routine, digits);
        return w;
    }
    if (routine >= routineDigits) {
        // The routine that printed the angles shows its digits in the
        // file's angles: these texts, short or round, are known to them; to
        // the most decimals they show where the angles are rounded to
        // decimals, and where they cannot tell, to the coarser of the two.
        const int decimals = e.angles.largestDecimals();
        const DXFNumberEvidence::Rounding rounding = e.angles.rounding();
        DXFWriterPrecision w = DXFWriterPrecision::significant(std::max(digits, routine));
        if (rounding == DXFNumberEvidence::ToDecimals && decimals > 0)
            w = {DXFWriterPrecision::Decimals, decimals};
        else if (rounding == DXFNumberEvidence::Unknown)
            w.decimals = decimals;
        w.floats = floatsWritten(e, start, end);
        return w;
    }
    // A whole number written "100.0" beside an angle of more decimals: a
    // routine of the shortest text, or of rounded decimals, wrote both;
    // the whole number is what it shows, the other known to its decimals.
    const DXFWrittenDigits* zero = start.number && start.pointZero ? &start : end.number && end.pointZero ? &end : nullptr;
    const DXFWrittenDigits* other = zero == &start ? &end : &start;
    if (zero && other->number && !other->exponent && other->decimals > 1) {
        DXFWriterPrecision w{DXFWriterPrecision::Decimals, other->decimals};
        w.decimals = other->decimals;
        w.textDigits = digits;
        return w;
    }
    // The file's angles are round ones only and show nothing of their
    // routine: the entity's other numbers of their style speak for it, or,
    // where those are round too or one digit short of the file's entities'
    // (a last zero dropped), the file's. Numbers of fixed decimals beside
    // angles that are not are another routine's.
    auto largest = [pointZero](const DXFNumberEvidence& n) {
        return n.fixedDecimals() < 0 ? n.largestCount(pointZero) : 0;
    };
    int shown = std::max(digits, largest(e.entity));
    if (shown < roundDigits || largest(e.file) == shown + 1)
        shown = std::max(shown, largest(e.file));
    return DXFWriterPrecision::significant(shown);
}

DXFSpanRounding spanRounding(const DXFWrittenDigits& start, const DXFWrittenDigits& end,
                             const DXFWriterPrecision& writer)
{
    // The span end - start is smallest with the end low and the start high.
    return {writer.below(end) + writer.above(start), writer.above(end) + writer.below(start)};
}

} // namespace dxf
