#pragma once
// The digits a number was written with in a drawing's text, what a file's
// numbers tell of the precision of the program that wrote them, and how
// far that precision leaves two angle texts of one entity open.
//
// A text's precision is its writer's, not its own length: a writer that
// drops trailing zeros ("%g", or the shortest text that reads back) writes
// "100" or "100.0" at its full precision, and only a number printed with
// all the writer's digits was cut. The writer shows itself across its
// numbers: a writer of fixed decimals gives every number as many; one of
// significant digits shows its count in its longest numbers; one that
// writes a whole number as "100.0" beside longer numbers prints the
// shortest text that reads back, which is exact.
#include "dxf/entity/DXFGeometry.h"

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
    // The digits written after the point, and whether an exponent follows.
    int decimals = 0;
    bool exponent = false;
    bool negative = false;
    // A one followed by zeros only ("100", "0.010", "1e3"): the numbers just
    // below it in size are written with a place more.
    bool powerOfTen = false;
    // A whole number written with one zero after the point ("100.0"), and
    // any number whose last decimal written is a zero ("2.50").
    bool pointZero = false;
    bool trailingZero = false;
    // False for a text that is no number.
    bool number = false;

    // Reads a number as drawing files write it: a sign, digits with a
    // decimal point (or a comma, which dxflib reads as one), an exponent;
    // blanks around it.
    static DXFWrittenDigits of(QByteArrayView text);
};

// How many digits a writer keeps.
struct DXFWriterPrecision
{
    enum Kind {
        // Significant digits (trailing zeros may be dropped).
        Significant,
        // A fixed count of decimals.
        Decimals,
        // The shortest text that reads back: the double itself.
        Exact
    };
    Kind kind = Exact;
    int digits = 0;

    // How far below and above the value its text gives the number it was
    // printed from may lie (a tie rounded either way included).
    double below(const DXFWrittenDigits& d) const;
    double above(const DXFWrittenDigits& d) const;
};

// What the real numbers of a group of texts (one entity's, or a file's)
// show of their writer.
class DXFNumberEvidence
{
public:
    void add(const DXFWrittenDigits& d);
    bool empty() const { return _numbers == 0; }
    // The most significant digits any of the numbers shows.
    int largestCount() const { return _largestCount; }
    // Every number written with the same count of decimals (at least one)
    // and no exponent, one of them with a trailing zero (which a writer of
    // significant digits drops): that count; else -1.
    int fixedDecimals() const;

private:
    int _numbers = 0;
    int _largestCount = 0;
    int _decimals = -1;
    bool _mixed = false;
    bool _trailingZero = false;
};

// The precision of the writer of an entity's two angle texts, from the
// entity's own numbers and, where those are round ones only (fewer than
// six significant digits, as a writer of any precision prints a round
// number) or one digit short of it (a last zero dropped), from the longest
// number of the whole file. (Files whose entities were printed again by
// other writers keep each entity's own precision.)
DXFWriterPrecision inferWriterPrecision(const DXFNumberEvidence& entity, const DXFNumberEvidence& file,
                                        const DXFWrittenDigits& start, const DXFWrittenDigits& end);

// How far rounding the two texts may have moved the span end - start. A
// text that is no number (or none: the reader's default) is exact.
DXFSpanRounding spanRounding(const DXFWrittenDigits& start, const DXFWrittenDigits& end,
                             const DXFWriterPrecision& writer);

} // namespace dxf
