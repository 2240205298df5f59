/*
 * Judges typed board dimensions, flat or rotary, and turns the verdict into the message for the
 * user. Each check first converts the raw input to grid units, whatever the verdict, then compares
 * inches rounded to hundredths with the limits. Missing is tested before too large, and too large
 * before too small, so a board that breaks several rules gets the first of these. The verdict then
 * goes to the message function of the same board kind, since the texts and buttons differ.
 */
#include "model/board/BoardSize.h"
#include "foundation/math/QelMath.h"
#include <climits>
#include <cmath>

#include <QCoreApplication>

namespace BoardSize {

namespace {

constexpr double cmToInch = 0.39370078740157477;
constexpr double pi = 3.141592653589793;

QString tr(const char* text)
{
    return QCoreApplication::translate("BoardSettingsDialog", text);
}

// Round to the nearest whole number, halves away from zero (in doubles:
// typed values may be anything).
double wholeRound(double v)
{
    return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
}

// Truncation toward zero, kept inside int range: a typed length is never
// that large once it passed the checks, but the grid is written for every
// verdict.
int cells(double v)
{
    // The negated test also catches NaN, which becomes 0. Both bounds are needed because
    // converting a double outside int range is undefined.
    if (!(v > double(INT_MIN)))
        return v != v ? 0 : INT_MIN;
    if (!(v < double(INT_MAX)))
        return INT_MAX;
    return int(v);
}

// A typed length in inches, to hundredths.
double inches(double typed, bool metric)
{
    // Rounding keeps conversion noise from failing a value typed exactly at a limit: 365.76 cm
    // gives 144. It also turns 0.004 inches into 0, which then counts as missing.
    return QelMath::rnd(typed * (metric ? cmToInch : 1.0), 2);
}

int gridUnits(bool metric)
{
    return metric ? unitsPerCentimetre : unitsPerInch;
}

// "%1" etc. filled in the toolkit's general number format.
QString fill(QString text, std::initializer_list<double> values)
{
    // Each arg() call fills the lowest-numbered placeholder left, so the values must come in
    // placeholder order.
    for (double v : values)
        text = text.arg(v);
    return text;
}

} // namespace

Verdict checkFlat(double length, double width, double thickness, bool metric, FlatGrid* grid)
{
    if (grid) {
        const int units = gridUnits(metric);
        grid->unitsPerMeasure = units;
        // Adding a half before truncation rounds a positive size to the nearest unit: 127.6
        // becomes 128.1, then 128.
        grid->length = cells(units * length + 0.5);
        grid->width = cells(units * width + 0.5);
        grid->thickness = cells(units * thickness + 0.5);
    }
    const double l = inches(length, metric), w = inches(width, metric), t = inches(thickness, metric);
    // Written as negated comparisons so that NaN is reported as missing, along with zero and
    // negative sizes.
    if (!(l > 0) || !(w > 0) || !(t > 0))
        return Missing;
    if (l > maxFlatLength || w > maxFlatWidth || t > maxFlatThickness)
        return TooLarge;
    if (l < minFlatLength || w < minFlatWidth || t < minFlatThickness)
        return TooSmall;
    return Fits;
}

Verdict checkRotary(double length, double diameter, double partOff, bool metric, RotaryGrid* grid)
{
    if (grid) {
        const int units = gridUnits(metric);
        grid->unitsPerMeasure = units;
        grid->length = cells(units * length + 0.5);
        // The diameter is made whole first, so circumference and radius both derive from the same
        // number: 101 units give 317 (from 317.3) and 50 (from 50.5).
        const double d = wholeRound(units * diameter);
        grid->circumference = cells(d * pi);
        grid->radius = cells(d * 0.5);
        grid->partOffRadius = cells(wholeRound(units * partOff) * 0.5);
    }
    const double l = inches(length, metric), d = inches(diameter, metric), p = inches(partOff, metric);
    if (!(l > 0) || !(d > 0) || !(p > 0))
        return Missing;
    // The part-off has no fixed maximum; it may equal the diameter but not exceed it.
    if (l > maxRotaryLength || d > maxRotaryDiameter || p > d)
        return TooLarge;
    if (l < minRotaryLength || d < minRotaryDiameter || p < minRotaryPartOff)
        return TooSmall;
    return Fits;
}

namespace {

Message missing()
{
    Message m;
    m.title = tr("Missing Dimension");
    m.text = tr("Please enter values for each board dimension.");
    return m;
}

Message invalid(const QString& text)
{
    Message m;
    m.title = tr("Invalid Dimension");
    m.text = text;
    m.buttons = QStringList{tr("Retry")};
    return m;
}

} // namespace

Message flatMessage(Verdict verdict)
{
    switch (verdict) {
    case Missing:
        return missing();
    case TooLarge:
        // These figures are literals, apart from the constants checkFlat compares with, so a
        // changed limit must be changed here too, in inches and centimetres.
        return invalid(fill(tr("Your requested dimesions are outside machine limits.  The maximum\n"
                               "size is %1\" (%2 cm) long by %3\" (%4 cm) wide by %5\" (%6 cm) thick."),
                            {144, 365.76, 15, 38.1, 5, 12.7}));
    case TooSmall: {
        Message m = invalid(fill(tr("Your requested dimesions are below the minimum board size.  The minimum\n"
                                    "size is %1\" (%2 cm) long by %3\" (%4 cm) wide by %5\" (%6 cm) thick.\n"
                                    "If you proceed with your dimensions, the piece will either need to be \n"
                                    "laminated onto a larger board or cut after carving."),
                                 {6, 15.24, 1.75, 4.445, 0.5, 1.27}));
        // Appended after Retry, this gets index 1; the two button indexes below depend on that
        // order.
        m.buttons.append(tr("Proceed"));
        m.escapeButton = 0;
        m.proceedButton = 1;
        return m;
    }
    case Fits:
        break;
    }
    return Message();
}

Message rotaryMessage(Verdict verdict)
{
    switch (verdict) {
    case Missing:
        return missing();
    case TooLarge:
        return invalid(fill(tr("Your requested dimesions are outside machine limits. The maximum\n"
                               "length is %1\" (%2 cm) long by %3\" (%4 cm) diameter with partOff <= diameter."),
                            {13, 33.02, 4.25, 10.795}));
    // Unlike the flat case, no Proceed button is added, so Retry is the sole choice.
    case TooSmall:
        return invalid(fill(tr("Your requested dimesions are below the minimum board size. The minimum\n"
                               "size is %1\" (%2 cm) long by %3\" (%4 cm) diameter with %5\" (%6 cm) part-off.\n"),
                            {5.5, 13.97, 1, 2.54, 0.5, 1.27}));
    case Fits:
        break;
    }
    return Message();
}

} // namespace BoardSize
