#pragma once
// The digits a number was written with in a drawing's text, what they
// tell of the precision of the routine that printed an entity's angles,
// and how far that precision leaves two angle texts of one entity open.
//
// A text's precision is its routine's, not its own length: a routine that
// drops trailing zeros ("%g", or the shortest text that reads back) writes
// "100" or "100.0" at its full precision, and only a number printed with
// all the routine's digits was cut. Two angle texts cut at length show
// their routine's precision themselves; short or round ones are known to
// the digits the file's other angle texts show (that routine's own output).
// Other numbers speak only where every angle of the file is round, and
// then only those of the angles' style; the header never does (written
// once, often by another routine, and holding time stamps), nor do numbers
// of another style (fixed decimals beside significant digits).
#include "dxf/entity/DXFGeometry.h"

#include <QByteArrayView>

#include <algorithm>
#include <iterator>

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
    // The significant digits without the trailing zeros written ("100.0"
    // and "300" have one, "12.50" three; 0 for a zero).
    int figures = 0;
    // Where the text is what a writer of single-precision floats prints
    // (every digit of a float's value, or the shortest text that reads back
    // as that float): how far the value the writer held before it was made
    // a float may lie from the text; else 0.
    double floatSlack = 0.0;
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
    // Where the file's angles show their routine: the most decimals they
    // show, whose rounding is taken where it is coarser than the
    // significant digits' (a routine of rounded decimals that drops zeros
    // prints "6.2832" beside "1234.5678"); -1 for none.
    int decimals = -1;
    // Where the texts are cut at length: the longer one's digits, and the
    // digits the file's angles show, to which a round text beside them
    // ("-300" beside "59.9999") is known (0 for none: exact).
    int textDigits = 0;
    int roundTextDigits = 0;
    // Every text of the entity printed at length, an angle's among them,
    // and of the file's entities is a single-precision float's: each text's
    // float slack widens its rounding.
    bool floats = false;

    static DXFWriterPrecision significant(int digits);

    // How far below and above the value its text gives the number it was
    // printed from may lie (a tie rounded either way included).
    double below(const DXFWrittenDigits& d) const;
    double above(const DXFWrittenDigits& d) const;
};

// What the real numbers of a group of texts (one entity's, or the file's
// entities') show of the routines that printed them, by style.
class DXFNumberEvidence
{
public:
    DXFNumberEvidence()
    {
        std::fill(std::begin(_decimalsAtCount), std::end(_decimalsAtCount), places);
        std::fill(std::begin(_countAtDecimals), std::end(_countAtDecimals), places);
    }
    void add(const DXFWrittenDigits& d);
    bool empty() const { return _numbers == 0; }
    // The most significant digits shown by a number a routine that drops
    // trailing zeros could have printed beside the angles: no written
    // trailing zero, or (pointZero: where an angle is written "100.0", as
    // the shortest text of some languages has it) a whole number's ".0".
    int largestCount(bool pointZero = false) const
    {
        return pointZero ? _largestPointZero : _largestPlain;
    }
    // The most decimals a number without an exponent shows.
    int largestDecimals() const { return _largestDecimals; }
    // Whether the numbers were rounded to significant digits (some number
    // as long as the longest shows fewer decimals than the most: "459.123"
    // beside "0.123457"), to decimals (some number with the most decimals
    // is shorter than the longest: "0.1235" beside "1234.5678"), or the
    // numbers cannot tell (both, or neither); a difference of one is a
    // last zero dropped.
    enum Rounding { Unknown, ToSignificant, ToDecimals };
    Rounding rounding() const;
    // Every number with a point written with the same count of decimals (at
    // least one) and no exponent, one of them with a trailing zero (which a
    // writer of significant digits drops): that count; else -1. Whole
    // numbers written bare do not count against it (some writers of fixed
    // decimals print integers as they are).
    int fixedDecimals() const;
    // Some number of seven figures or more is no single-precision float's
    // text.
    bool longTextsNotFloats() const { return _otherLongTexts > 0; }
    // Every number of seven figures or more is a single-precision float's
    // text, there are a few of them, and some show more figures than a
    // writer of seven significant digits prints (whose texts are floats'
    // texts too).
    bool floats() const { return _otherLongTexts == 0 && _floatTexts >= floatTextsNeeded && _longerFloatTexts > 0; }
    static constexpr int floatTextsNeeded = 8;

private:
    int _numbers = 0;
    int _largestPlain = 0;
    int _largestPointZero = 0;
    int _largestDecimals = 0;
    // Per count, the fewest decimals a number of that count shows, and per
    // count of decimals the shortest number (numbers without an exponent
    // or a kept zero; places that no number shows hold `places`).
    static constexpr int places = 32;
    signed char _decimalsAtCount[places];
    signed char _countAtDecimals[places];

    int _floatTexts = 0;
    int _longerFloatTexts = 0;
    int _otherLongTexts = 0;
    int _decimals = -1;
    bool _mixed = false;
    bool _trailingZero = false;
};

// What speaks for the routine that printed an entity's angles: the
// angle texts of every arc and ellipse of the file (that routine's own
// output), the entity's other numbers, and the numbers of the file's
// entities (never its header's or tables').
struct DXFAngleEvidence
{
    DXFNumberEvidence angles;
    DXFNumberEvidence entity;
    DXFNumberEvidence file;
};

// The precision of the routine that printed an entity's two angle texts.
// Fixed decimals where an angle text keeps a trailing zero, or where the
// file's angles, the entity's other numbers or the file's entities'
// numbers are fixed decimals and these angles are printed with as many
// (or as bare whole numbers). Else, where the texts are cut at length (six
// digits or more, the coarser one too), their own digits. Else, where the
// file's angles show their routine's digits (five or more), those: the
// entity's other numbers may be another routine's, with more digits or
// fewer. Only where every angle of the file is round do other numbers of
// the angles' style speak: the entity's longest, and where that is short
// too (fewer than six digits, or one digit short of the file's: a last
// zero dropped), the longest of the file's entities.
DXFWriterPrecision inferWriterPrecision(const DXFAngleEvidence& evidence, const DXFWrittenDigits& start,
                                        const DXFWrittenDigits& end);

// How far rounding the two texts may have moved the span end - start. A
// text that is no number (or none: the reader's default) is exact.
DXFSpanRounding spanRounding(const DXFWrittenDigits& start, const DXFWrittenDigits& end,
                             const DXFWriterPrecision& writer);

} // namespace dxf
