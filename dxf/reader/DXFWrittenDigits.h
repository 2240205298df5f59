#pragma once
// The significant digits a number was written with in a drawing's text, and
// how far rounding to them may have moved two such numbers apart.
//
// Programs write angles with as few as six significant digits ("%g", which
// drops trailing zeros: 0.5 for 0.50000000) or with a fixed number of
// decimals ("%f"). The two angles of one arc come from one writer, which
// kept at least as many significant digits as either text shows, and at
// least as many decimals: each angle is known to half a unit in the place
// of its last digit by either count, and the wider of the two bounds is
// what the texts leave open. A circle written as a to a + 360 with each end
// rounded so lands within it of a whole turn; an arc whose span lies
// farther from one is what its text says.
#include <QByteArrayView>

namespace dxf {

struct DXFWrittenDigits
{
    // The power of ten of the first significant digit, how many digits
    // stand from it to the last one written (trailing zeros that were
    // written count; 0 for a zero), and the power of ten of the last digit
    // written (a zero's too: "0.000" shows three decimals).
    int lead = 0;
    int count = 0;
    int last = 0;
    // False for a text that is no number.
    bool number = false;

    // Reads a number as drawing files write it: a sign, digits with a
    // decimal point (or a comma, which dxflib reads as one), an exponent;
    // blanks around it.
    static DXFWrittenDigits of(QByteArrayView text);
};

// How far rounding two numbers of one writer to the digits their texts show
// may have moved them apart, in their own unit: the larger of half a unit in
// the place of each one's last digit counted to as many significant digits
// as the longer of the two shows, and a unit in the place of the last
// decimal the more precise of the two shows. A text that is no number (or
// none) stands for an exact value.
double pairRounding(const DXFWrittenDigits& a, const DXFWrittenDigits& b);

} // namespace dxf
