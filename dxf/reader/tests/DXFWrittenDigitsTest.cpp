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

TEST(DXFWrittenDigits, WhatRoundingLeavesOpenBetweenTwoTexts)
{
    // Half a unit of each one's last place counted to as many significant
    // digits as the longer shows, or half a unit of the finer last decimal
    // for each, whichever is more; a missing text is exact.
    const struct
    {
        const char* a;
        const char* b;
        double rounding;
    } cases[] = {
        // Eight digits each: 0.000005 + 0.00005.
        {"848.99138", "1208.9914", 0.000055},
        // "0.0" and "359.99": five digits give 0.005, two decimals 0.01.
        {"0.0", "359.99", 0.01},
        // 0.5 has dropped its zeros: at four digits (as 360.5 shows)
        // 0.00005 + 0.05; the decimals' 0.1 is more.
        {"0.5", "360.5", 0.1},
        // Eleven digits each: a tenth of a degree between them.
        {"1000000000.5", "1000000359.5", 0.1},
        // %.6f: six decimals each.
        {"12.345679", "372.345679", 0.000001},
        // Zeros alone, and a missing text.
        {"0", "0", 1},
        {"", "", 0},
        {"", "360.25", 0.005},
        // Parameters of an ellipse written to eight digits: 4.1 kept at
        // least eight, 0.00000005 + 0.0000005; the six decimals of the
        // other leave 0.000001.
        {"4.1", "10.383185", 0.000001},
    };
    for (const auto& c : cases) {
        const double r
            = pairRounding(DXFWrittenDigits::of(QByteArrayView(c.a)), DXFWrittenDigits::of(QByteArrayView(c.b)));
        EXPECT_NEAR(r, c.rounding, 1e-12 * c.rounding + 1e-300) << c.a << " " << c.b;
    }
}

TEST(DXFWrittenDigits, TheWalkNotesEveryArcsAndEllipsesAngleTexts)
{
    // Per arc and ellipse in file order, whatever else they hold: an
    // entity's last value of a code is the one dxflib keeps; a missing one
    // is dxflib's exact default; lines and circles have none.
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
    const std::vector<double>& arcs = check.angleRounding[DXFByteCheck::Arc];
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_NEAR(arcs[0], 0.000055, 1e-17);
    // 10.25 and 370.5 (not 0.5, which would leave 0.1): four digits each,
    // 0.005 + 0.05.
    EXPECT_NEAR(arcs[1], 0.055, 1e-15);
    EXPECT_NEAR(arcs[2], 0.005, 1e-15);
    const std::vector<double>& ellipses = check.angleRounding[DXFByteCheck::Ellipse];
    ASSERT_EQ(ellipses.size(), 2u);
    EXPECT_NEAR(ellipses[0], 0.000001, 1e-18);
    EXPECT_EQ(ellipses[1], 0.0);
    EXPECT_TRUE(check.angleRounding[DXFByteCheck::Line].empty());
    EXPECT_TRUE(check.angleRounding[DXFByteCheck::Circle].empty());
}
