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

TEST(DXFWrittenDigits, TheAnglesRoutineSPrecisionAndWhatItLeavesOpen)
{
    // The file's angle texts, an entity's other numbers (centre, radius,
    // axes), the file's entities' numbers and the two angle texts: the
    // precision of the routine that printed the angles, and how far the
    // span end - start may lie below and above what the texts give;
    // worked out by hand.
    const DXFNumberEvidence none;
    const DXFNumberEvidence sixDigitFile = evidence({"12.3457", "0.5"});
    const DXFNumberEvidence roundFile = evidence({"0.5", "100"});
    const DXFNumberEvidence fixedSix = evidence({"12.345678", "20.000000", "5.123457"});
    DXFNumberEvidence floats;
    for (int i = 0; i < DXFNumberEvidence::floatTextsNeeded; ++i)
        floats.add(DXFWrittenDigits::of(QByteArrayView("3.922879457473755")));
    const struct
    {
        const char* what;
        DXFNumberEvidence angles, entity;
        const DXFNumberEvidence& file;
        const char *start, *end;
        DXFWriterPrecision::Kind kind;
        int digits;
        double below, above;
    } cases[] = {
        // %g: the file's angles are round and show nothing of their
        // routine; the entity's numbers are round too, the file's show six
        // digits. 100 is known to half a unit of its sixth digit above
        // (5e-4) and of the next place below (5e-5).
        {"%g 100 to 99.5", evidence({"100", "99.5"}), evidence({"0", "5"}), sixDigitFile, "100", "99.5",
         DXFWriterPrecision::Significant, 6, 5e-5 + 5e-4, 5e-5 + 5e-5},
        // The same texts from a file of round numbers only: three digits.
        {"round 100 to 99.5", evidence({"100", "99.5"}), evidence({"0", "5"}), roundFile, "100", "99.5",
         DXFWriterPrecision::Significant, 3, 0.05 + 0.5, 0.05 + 0.05},
        // -300 is negative: its larger half unit lies below it.
        {"%g -300 to 59.5", evidence({"-300", "59.5"}), evidence({"0", "5"}), sixDigitFile, "-300", "59.5",
         DXFWriterPrecision::Significant, 6, 5e-5 + 5e-4, 5e-5 + 5e-4},
        // The file's other angles show six significant digits (459.123 as
        // long as 0.123457, with fewer decimals): the same, whatever the
        // other numbers show.
        {"%g angles", evidence({"100", "99.5", "0.123457", "459.123"}), evidence({"0", "5"}), roundFile, "100", "99.5",
         DXFWriterPrecision::Significant, 6, 5e-5 + 5e-4, 5e-5 + 5e-5},
        // Eight digits: 1208.9914 is known to 5e-5, 848.99138 to 5e-6.
        {"eight digits", evidence({"848.99138", "1208.9914"}), evidence({"1.2345678"}), sixDigitFile, "848.99138",
         "1208.9914", DXFWriterPrecision::Significant, 8, 5e-5 + 5e-6, 5e-5 + 5e-6},
        // Fixed decimals: a kept zero.
        {"%.2f", evidence({"100.00", "99.95"}), evidence({"0.00", "5.00"}), sixDigitFile, "100.00", "99.95",
         DXFWriterPrecision::Decimals, 2, 0.01, 0.01},
        // "-270.0" beside "89.95", and the file's other angles of 17 digits
        // (which cannot tell significant digits from decimals): the
        // shortest text of each double, known to the most decimals shown,
        // 14 (5e-15 each).
        {"ezdxf", evidence({"-270.0", "89.95", "123.45678901234568", "483.4567890123457"}), evidence({"0.0", "5.0"}),
         roundFile, "-270.0", "89.95", DXFWriterPrecision::Exact, 0, 1e-14, 1e-14},
        // Round angles only; the entity's radius has seventeen digits.
        {"%.17g", evidence({"10", "370"}), evidence({"1.2345678901234567"}), roundFile, "10", "370",
         DXFWriterPrecision::Exact, 0, 0, 0},
        // A missing angle is the reader's exact default; 360.25 alone shows
        // five digits (and two decimals): 5e-3.
        {"no end", evidence({"360.25"}), evidence({"1.23457"}), roundFile, "360.25", "", DXFWriterPrecision::Significant,
         5, 5e-3, 5e-3},
        // Coordinates of fixed decimals beside "%g" angles: another
        // routine's; the angles' six digits (459.123 to 5e-4, 99.1234 to
        // 5e-5), not the coordinates' eight.
        {"%.6f beside %g", evidence({"99.1234", "459.123", "0.123457"}), fixedSix, fixedSix, "99.1234", "459.123",
         DXFWriterPrecision::Significant, 6, 5e-4 + 5e-5, 5e-4 + 5e-5},
        // The shortest text of the coordinates beside "%.8g" angles: the
        // angles' eight digits, not the coordinates' seventeen.
        {"shortest beside %.8g", evidence({"99.123457", "459.12346"}),
         evidence({"12.345678901234567", "5.1234567890123456"}), roundFile, "99.123457", "459.12346",
         DXFWriterPrecision::Significant, 8, 5e-6 + 5e-7, 5e-6 + 5e-7},
        // toFixed(4) with whole numbers bare: the entity's kept zero and
        // four decimals; the bare "0" of the start is rounded there too.
        {"toFixed(4)", evidence({"0", "6.2832"}), evidence({"100", "50", "7.2691", "0.5000"}), none, "0", "6.2832",
         DXFWriterPrecision::Decimals, 4, 1e-4, 1e-4},
        // Rounded to four decimals, zeros dropped: 0.1235 is shorter than
        // 1234.5678 with as many decimals.
        {"rounded to 4 decimals", evidence({"0", "6.2832", "1234.5678", "0.1235"}), none, none, "0", "6.2832",
         DXFWriterPrecision::Decimals, 4, 1e-4, 1e-4},
        // Python's str(round(x, 9)): "8.283185307" is cut at its ten digits
        // (5e-10); "2.0" beside it is a whole number known to the twelve
        // digits the file's angles show (5e-12).
        {"round(x, 9)", evidence({"2.0", "8.283185307", "459.123456789", "-0.5555555"}), evidence({"20.0", "5.123456789"}),
         none, "2.0", "8.283185307", DXFWriterPrecision::Significant, 10, 5.05e-10, 5.05e-10},
        // Every digit of single-precision floats: the end is known to half
        // the float's last place, 2^-22.
        {"float32", evidence({"0", "6.2831854820251465", "1", "7.2831854820251465"}), evidence({"3.922879457473755"}),
         floats, "0", "6.2831854820251465", DXFWriterPrecision::Exact, 0, 0x1p-22, 0x1p-22},
    };
    for (const auto& c : cases) {
        const DXFWrittenDigits start = DXFWrittenDigits::of(QByteArrayView(c.start));
        const DXFWrittenDigits end = DXFWrittenDigits::of(QByteArrayView(c.end));
        const DXFWriterPrecision w = inferWriterPrecision({c.angles, c.entity, c.file}, start, end);
        EXPECT_EQ(w.kind, c.kind) << c.what;
        if (w.kind != DXFWriterPrecision::Exact) {
            EXPECT_EQ(w.digits, c.digits) << c.what;
        }
        const DXFSpanRounding r = spanRounding(start, end, w);
        EXPECT_NEAR(r.below, c.below, 1e-12 * c.below) << c.what;
        EXPECT_NEAR(r.above, c.above, 1e-12 * c.above) << c.what;
    }
}

TEST(DXFWrittenDigits, FloatsTextsAndTheirFigures)
{
    // Significant figures without the zeros written at the end, and how
    // far a text may lie from the value a writer of floats held: half the
    // float's last place where the text is the float; that plus the text's
    // distance from it where it is the float's shortest text; none where
    // it is neither (worked out by hand from the floats' bits).
    const struct
    {
        const char* text;
        int figures;
        double floatSlack;
    } cases[] = {
        {"100.0", 1, 0x1p-18},         // 100 is a float: half of 2^-17
        {"-300", 1, 0x1p-16},          // half of 2^-15
        {"12.50", 3, 0x1p-21},         //
        {"6.2831854820251465", 17, 0x1p-22},
        {"6.2831855", 8, 0x1p-22 + (6.2831855 - 6.2831854820251465)},
        {"1000000450", 9, 32 + 2},     // 1000000448 is the float; its last place 64
        {"6.283185307179586", 16, 0},  // 2 pi as a double: no float
        {"459.12346", 8, 0},           // the float's shortest text is 459.12347
        {"459.12347", 8, 0x1p-16 + (459.12347412109375 - 459.12347)},
        {"0", 0, 0},
    };
    for (const auto& c : cases) {
        const DXFWrittenDigits d = DXFWrittenDigits::of(QByteArrayView(c.text));
        EXPECT_EQ(d.figures, c.figures) << c.text;
        EXPECT_NEAR(d.floatSlack, c.floatSlack, 1e-9 * c.floatSlack) << c.text;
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
    // is dxflib's exact default; lines and circles have none. Every angle
    // text of the file speaks for the angles' routine (eight digits here).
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
    const std::vector<DXFSpanRounding>& arcs = check.angleRounding[DXFByteCheck::Arc];
    ASSERT_EQ(arcs.size(), 3u);
    // Eight digits: 5e-5 + 5e-6.
    EXPECT_NEAR(arcs[0].below, 0.000055, 1e-17);
    EXPECT_NEAR(arcs[0].above, 0.000055, 1e-17);
    // 10.25 and 370.5 (not 0.5) at the eight digits the file's other
    // angles show: 5e-7 + 5e-6.
    EXPECT_NEAR(arcs[1].below, 0.0000055, 1e-18);
    // No start: 360.25 at eight digits alone.
    EXPECT_NEAR(arcs[2].above, 0.000005, 1e-18);
    const std::vector<DXFSpanRounding>& ellipses = check.angleRounding[DXFByteCheck::Ellipse];
    ASSERT_EQ(ellipses.size(), 2u);
    // 10.383185 cut at eight digits (5e-7); 4.1 beside it is a round value,
    // as written, where the file's angles show no more than eight digits.
    EXPECT_NEAR(ellipses[0].below, 0.0000005, 1e-20);
    EXPECT_EQ(ellipses[1].below, 0.0);
    EXPECT_TRUE(check.angleRounding[DXFByteCheck::Line].empty());
    EXPECT_TRUE(check.angleRounding[DXFByteCheck::Circle].empty());
}

TEST(DXFWrittenDigits, NothingOutsideTheEntitiesSpeaksForTheAngles)
{
    // The same entities beneath headers whose values (a scale, a time
    // stamp) were printed with more digits than any entity number, or none:
    // every arc's rounding is the same. "%g" angles 99.1234 to 459.123 (a
    // turn rounded to six digits) beside a "%g" radius and a CIRCLE;
    // "%.15g" angles 119.504290878615 to 479.504290878616 (a turn the sum
    // put a last digit over); round angles "100" to "99.5" whose precision
    // the entities' six-digit numbers give.
    const QByteArray g = "0\nSECTION\n2\nENTITIES\n"
                         "0\nARC\n10\n0\n20\n0\n40\n5.12346\n50\n99.1234\n51\n459.123\n"
                         "0\nARC\n10\n0\n20\n0\n40\n5\n50\n100\n51\n99.5\n"
                         "0\nCIRCLE\n10\n1.23457\n20\n0\n40\n2\n"
                         "0\nENDSEC\n0\nEOF\n";
    const QByteArray g15 = "0\nSECTION\n2\nENTITIES\n"
                           "0\nARC\n10\n0\n20\n0\n40\n7.81234567890123\n50\n119.504290878615\n51\n"
                           "479.504290878616\n"
                           "0\nENDSEC\n0\nEOF\n";
    const char* headers[] = {
        "",
        "0\nSECTION\n2\nHEADER\n9\n$DIMSCALE\n40\n1.234567\n0\nENDSEC\n",
        "0\nSECTION\n2\nHEADER\n9\n$TDCREATE\n40\n2460000.123456789\n0\nENDSEC\n",
        "0\nSECTION\n2\nHEADER\n9\n$TDCREATE\n40\n2460000.1234567891\n0\nENDSEC\n",
        "0\nSECTION\n2\nHEADER\n9\n$TDCREATE\n40\n2460000.12345678912\n9\n$DIMSCALE\n40\n1.2345678"
        "\n0\nENDSEC\n",
    };
    const double deg = M_PI / 180;
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        const DXFByteCheck check = DXFByteCheck::check(QByteArray(header) + g);
        ASSERT_EQ(check.fault, DXFByteCheck::None);
        const std::vector<DXFSpanRounding>& arcs = check.angleRounding[DXFByteCheck::Arc];
        ASSERT_EQ(arcs.size(), 2u);
        // 459.123 to 5e-4, 99.1234 to 5e-5: a turn.
        EXPECT_NEAR(arcs[0].below, 5.5e-4, 1e-15);
        EXPECT_TRUE(DXFArcRange(99.1234, 459.123, false, arcs[0]).isFullTurn());
        // 100 to 99.5 at the entities' six digits: an arc of 359.5.
        EXPECT_NEAR(arcs[1].above, 1e-4, 1e-16);
        EXPECT_NEAR(DXFArcRange(100, 99.5, false, arcs[1]).range() / deg, 359.5, 1e-9);
        // Fifteen digits at a lead of 2: 5e-13 each, and a turn.
        const DXFByteCheck fifteen = DXFByteCheck::check(QByteArray(header) + g15);
        ASSERT_EQ(fifteen.angleRounding[DXFByteCheck::Arc].size(), 1u);
        const DXFSpanRounding r = fifteen.angleRounding[DXFByteCheck::Arc][0];
        EXPECT_NEAR(r.above, 1e-12, 1e-24);
        EXPECT_TRUE(DXFArcRange(119.504290878615, 479.504290878616, false, r).isFullTurn());
    }
}
