// The digits a number was written with, and what rounding to them leaves
// open between two numbers of one writer: each case worked out by hand.
#include "dxf/reader/DXFByteCheck.h"
#include "dxf/reader/DXFWrittenDigits.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace dxf;

TEST(DXFWrittenDigits, TextsAsDrawingProgramsWriteThem)
{
    const struct
    {
        const char* text;
        bool number;
        int lead, count, last;
    } cases[] = {
        {"848.99138", true, 2, 8, -5},
        {"  1208.9914 ", true, 3, 8, -4},
        {"360.0", true, 2, 4, -1},  // a written trailing zero counts
        {"360", true, 2, 3, 0},
        {"0.0", true, 0, 0, -1},    // a zero has no first digit, but decimals
        {"0", true, 0, 0, 0},
        {"-0.0012345679", true, -3, 8, -10},
        {"+00012.50", true, 1, 4, -2},
        {".5", true, -1, 1, -1},
        {"5.", true, 0, 1, 0},
        {"1,5", true, 0, 2, -1},    // dxflib reads the comma as a point
        {"1.23457e+06", true, 6, 6, 1},
        {"1E-12", true, -12, 1, -12},
        {"1e99999", true, 1000, 1, 1000}, // no double: the place is clamped
        {"nan", false, 0, 0, 0},
        {"1.5abc", false, 0, 0, 0},
        {"1e", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"-", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const DXFWrittenDigits d = DXFWrittenDigits::of(QByteArrayView(c.text));
        EXPECT_EQ(d.number, c.number) << c.text;
        if (!c.number)
            continue;
        EXPECT_EQ(d.lead, c.lead) << c.text;
        EXPECT_EQ(d.count, c.count) << c.text;
        EXPECT_EQ(d.last, c.last) << c.text;
    }
}

TEST(DXFWrittenDigits, RoundNumbersAndTheirZeros)
{
    // A one and zeros is a power of ten (the numbers just below it in size
    // carry a place more); a whole number with one written zero after the
    // point is what a writer of the shortest text that reads back writes.
    const struct
    {
        const char* text;
        bool powerOfTen, pointZero, negative;
        int decimals;
    } cases[] = {
        {"100", true, false, false, 0},     {"100.0", true, true, false, 1}, {"-0.010", true, false, true, 3},
        {"1e3", true, false, false, 0},     {"99.95", false, false, false, 2}, {"101", false, false, false, 0},
        {"-270.0", false, true, true, 1},   {"0.0", false, true, false, 1},  {"100.00", true, false, false, 2},
    };
    for (const auto& c : cases) {
        const DXFWrittenDigits d = DXFWrittenDigits::of(QByteArrayView(c.text));
        EXPECT_EQ(d.powerOfTen, c.powerOfTen) << c.text;
        EXPECT_EQ(d.pointZero, c.pointZero) << c.text;
        EXPECT_EQ(d.negative, c.negative) << c.text;
        EXPECT_EQ(d.decimals, c.decimals) << c.text;
    }
}

namespace {

DXFNumberEvidence evidence(std::initializer_list<const char*> texts)
{
    DXFNumberEvidence e;
    for (const char* t : texts)
        e.add(DXFWrittenDigits::of(QByteArrayView(t)));
    return e;
}

} // namespace

TEST(DXFWrittenDigits, TheWriterSPrecisionAndWhatItLeavesOpen)
{
    // An entity's numbers (centre, radius, the two angles) and the file's
    // longest: the writer each shows, and how far the span end - start may
    // lie below and above what the texts give; worked out by hand.
    const DXFNumberEvidence sixDigitFile = evidence({"12.3457", "0.5"});
    const DXFNumberEvidence roundFile = evidence({"0.5", "100"});
    const struct
    {
        const char* what;
        DXFNumberEvidence entity;
        const DXFNumberEvidence& file;
        const char *start, *end;
        DXFWriterPrecision::Kind kind;
        int digits;
        double below, above;
    } cases[] = {
        // %g: the entity's round numbers say nothing of the writer, the
        // file's six digits do. 100 is known to half a unit of its sixth
        // digit above (5e-4) and of the next place below (5e-5).
        {"%g 100 to 99.5", evidence({"0", "5", "100", "99.5"}), sixDigitFile, "100", "99.5",
         DXFWriterPrecision::Significant, 6, 5e-5 + 5e-4, 5e-5 + 5e-5},
        // The same texts from a file of round numbers only: three digits.
        {"round 100 to 99.5", evidence({"0", "5", "100", "99.5"}), roundFile, "100", "99.5",
         DXFWriterPrecision::Significant, 3, 0.05 + 0.5, 0.05 + 0.05},
        // -300 is negative: its larger half unit lies below it.
        {"%g -300 to 59.5", evidence({"0", "5", "-300", "59.5"}), sixDigitFile, "-300", "59.5",
         DXFWriterPrecision::Significant, 6, 5e-5 + 5e-4, 5e-5 + 5e-4},
        // An entity that shows eight digits is judged by them alone.
        {"eight digits", evidence({"1.2345678", "848.99138", "1208.9914"}), sixDigitFile, "848.99138", "1208.9914",
         DXFWriterPrecision::Significant, 8, 5e-5 + 5e-6, 5e-5 + 5e-6},
        // Fixed decimals: every number with two.
        {"%.2f", evidence({"0.00", "5.00", "100.00", "99.95"}), sixDigitFile, "100.00", "99.95",
         DXFWriterPrecision::Decimals, 2, 0.01, 0.01},
        // "-270.0" beside "89.95": the shortest text that reads back, exact.
        {"ezdxf", evidence({"0.0", "5.0", "-270.0", "89.95"}), roundFile, "-270.0", "89.95",
         DXFWriterPrecision::Exact, 0, 0, 0},
        // Seventeen digits tell every double apart.
        {"%.17g", evidence({"1.2345678901234567", "10", "370"}), roundFile, "10", "370",
         DXFWriterPrecision::Exact, 0, 0, 0},
        // A missing angle is the reader's exact default.
        {"no end", evidence({"1.23457", "360.25"}), roundFile, "360.25", "", DXFWriterPrecision::Significant, 6,
         5e-4, 5e-4},
    };
    for (const auto& c : cases) {
        const DXFWrittenDigits start = DXFWrittenDigits::of(QByteArrayView(c.start));
        const DXFWrittenDigits end = DXFWrittenDigits::of(QByteArrayView(c.end));
        const DXFWriterPrecision w = inferWriterPrecision(c.entity, c.file, start, end);
        EXPECT_EQ(w.kind, c.kind) << c.what;
        if (w.kind != DXFWriterPrecision::Exact)
            EXPECT_EQ(w.digits, c.digits) << c.what;
        const DXFSpanRounding r = spanRounding(start, end, w);
        EXPECT_NEAR(r.below, c.below, 1e-12 * c.below) << c.what;
        EXPECT_NEAR(r.above, c.above, 1e-12 * c.above) << c.what;
    }
}

TEST(DXFWrittenDigits, SpansJudgedByTheirWriterSPrecision)
{
    // What the ranges make of such texts (degrees): one angle, or a turn,
    // only when the span the writer meant may be that.
    const double deg = M_PI / 180;
    const struct
    {
        const char* what;
        double start, end;
        DXFSpanRounding rounding;
        double extent; // degrees; 0 refused as one angle, 360 a turn
    } cases[] = {
        // 100 to 99.5 at six digits (or three: 100 may lie only 0.05 below).
        {"%g", 100, 99.5, {5.5e-4, 1e-4}, 359.5},
        {"three digits", 100, 99.5, {0.55, 0.1}, 359.5},
        // -300 to 59.5 at six digits is an arc; at three it may be a turn.
        {"%g negative", -300, 59.5, {5.5e-4, 5.5e-4}, 359.5},
        {"three digits negative", -300, 59.5, {0.55, 0.55}, 360},
        // Exact texts: the arc ezdxf writes.
        {"exact", -270, 89.95, {}, 359.95},
        // 848.99138 to 1208.9914, eight digits: a turn.
        {"eight digits", 848.99138, 1208.9914, {5.5e-5, 5.5e-5}, 360},
        // The edge of coarse texts is the span they tell: 0.0 to 359.9 at
        // one decimal.
        {"%.1f edge", 0.0, 359.9, {0.1, 0.1}, 359.9},
        // Sixteen digits near 1e6, a turn the doubles' sum put 4e-10 short:
        // the slack of the doubles widens the rounding of 5.5e-10.
        {"%.16g near 1e6", 1000081.528926694, 999721.5289266944, {5.5e-10, 5.5e-10}, 360},
        // Eleven decimals near 1e6, one last digit past a turn.
        {"%.11f near 1e6", 1000081.52892669439, 1000441.52892669440, {1e-11, 1e-11}, 360},
    };
    for (const auto& c : cases) {
        const DXFArcRange r(c.start, c.end, false, c.rounding);
        EXPECT_NEAR(r.range() / deg, c.extent, 1e-7) << c.what;
        EXPECT_EQ(r.isFullTurn(), c.extent == 360) << c.what;
    }
}

TEST(DXFWrittenDigits, TheWalkNotesEveryArcsAndEllipsesAngleTexts)
{
    // Per arc and ellipse in file order, whatever else they hold: an
    // entity's last value of a code is the one dxflib keeps; a missing one
    // is dxflib's exact default; lines and circles have none. Every real
    // number of the file counts for the writer's precision.
    const QByteArray bytes = "0\nARC\n50\n848.99138\n51\n1208.9914\n"
                             "0\nLINE\n10\n0\n"
                             "0\nARC\n50\n0.5\n50\n10.25\n51\n370.5\n"
                             "0\nELLIPSE\n41\n4.1\n42\n10.383185\n"
                             "0\nARC\n51\n360.25\n"
                             "0\nCIRCLE\n40\n1\n"
                             "0\nELLIPSE\n40\n0.5\n"
                             "0\nEOF\n";
    const DXFByteCheck check = DXFByteCheck::check(bytes);
    ASSERT_EQ(check.fault, DXFByteCheck::None);
    // The file's longest number has eight digits; no entity shows six.
    const std::vector<DXFSpanRounding>& arcs = check.angleRounding[DXFByteCheck::Arc];
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_NEAR(arcs[0].below, 0.000055, 1e-17);
    EXPECT_NEAR(arcs[0].above, 0.000055, 1e-17);
    // 10.25 and 370.5 (not 0.5) at eight digits: 5e-7 + 5e-6.
    EXPECT_NEAR(arcs[1].below, 0.0000055, 1e-18);
    // No start: 360.25 at eight digits alone.
    EXPECT_NEAR(arcs[2].above, 0.000005, 1e-18);
    const std::vector<DXFSpanRounding>& ellipses = check.angleRounding[DXFByteCheck::Ellipse];
    ASSERT_EQ(ellipses.size(), 2u);
    // Fixed decimals? 4.1 has one, 10.383185 six: eight digits,
    // 5e-8 + 5e-7.
    EXPECT_NEAR(ellipses[0].below, 0.00000055, 1e-20);
    EXPECT_EQ(ellipses[1].below, 0.0);
    EXPECT_TRUE(check.angleRounding[DXFByteCheck::Line].empty());
    EXPECT_TRUE(check.angleRounding[DXFByteCheck::Circle].empty());
}
