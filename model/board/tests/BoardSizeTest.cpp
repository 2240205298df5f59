// The machine's size limits and the grid of new boards: flat boards and
// rotary pieces in inches and centimetres, the order of the checks, the
// inclusive limits, and the messages the user is told.
#include "model/board/Board.h"
#include "model/board/BoardSize.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

using namespace BoardSize;

TEST(BoardSize, FlatBoards)
{
    const struct
    {
        double l, w, t;
        bool metric;
        Verdict verdict;
        FlatGrid grid;
    } cases[] = {
        {24, 6, 0.75, false, Fits, {128, 3072, 768, 96}},
        // Compared as 23.62, 5.91 and 0.79 inch; cells from the centimetres.
        {60, 15, 2, true, Fits, {50, 3000, 750, 100}},
        // 365.76 cm is 144.00 inch exactly: the maximum itself.
        {365.76, 10, 2, true, Fits, {50, 18288, 500, 100}},
        {144.01, 6, 1, false, TooLarge, {128, 18433, 768, 128}},
        {24, 15.01, 1, false, TooLarge, {128, 3072, 1921, 128}},
        {24, 6, 5.01, false, TooLarge, {128, 3072, 768, 641}},
        {144, 15, 5, false, Fits, {128, 18432, 1920, 640}},
        {6, 1.75, 0.5, false, Fits, {128, 768, 224, 64}},
        // 0.004 rounds to 0.00: missing, not below the minimum.
        {24, 6, 0.004, false, Missing, {128, 3072, 768, 1}},
        {0, 0, 0, false, Missing, {128, 0, 0, 0}},
        {-3, 6, 1, false, Missing, {128, -383, 768, 128}},
        // Missing is told before too large, too large before too small.
        {200, 0, 1, false, Missing, {128, 25600, 0, 128}},
        {200, 1, 0.1, false, TooLarge, {128, 25600, 128, 13}},
        {5, 3, 1, false, TooSmall, {128, 640, 384, 128}},
        {5.994, 3, 1, false, TooSmall, {128, 767, 384, 128}},
        // 5.995 rounds to 6.00 and passes.
        {5.995, 3, 1, false, Fits, {128, 767, 384, 128}},
    };
    for (const auto& c : cases) {
        FlatGrid g{-1, -1, -1, -1};
        EXPECT_EQ(checkFlat(c.l, c.w, c.t, c.metric, &g), c.verdict) << c.l << " x " << c.w << " x " << c.t;
        EXPECT_EQ(g.unitsPerMeasure, c.grid.unitsPerMeasure);
        EXPECT_EQ(g.length, c.grid.length) << c.l;
        EXPECT_EQ(g.width, c.grid.width) << c.w;
        EXPECT_EQ(g.thickness, c.grid.thickness) << c.t;
    }
    EXPECT_EQ(checkFlat(24, 6, 0.75, false), Fits); // no grid asked for
}

TEST(BoardSize, RotaryPieces)
{
    const struct
    {
        double l, d, p;
        bool metric;
        Verdict verdict;
        RotaryGrid grid;
    } cases[] = {
        // d = 384 cells: circumference trunc(384 pi) = 1206, radius 192.
        {12, 3, 1, false, Fits, {128, 1206, 1536, 192, 64}},
        // Compared as 11.81, 3.15 and 0.79 inch; d = 400 cells.
        {30, 8, 2, true, Fits, {50, 1256, 1500, 200, 50}},
        // A part-off wider than the piece is outside the limits, although
        // both are below 4.25 inch.
        {12, 3, 3.5, false, TooLarge, {128, 1206, 1536, 192, 224}},
        {13.01, 3, 1, false, TooLarge, {128, 1206, 1665, 192, 64}},
        {12, 4.26, 1, false, TooLarge, {128, 1712, 1536, 272, 64}},
        {13, 4.25, 4.25, false, Fits, {128, 1709, 1664, 272, 272}},
        {5, 3, 1, false, TooSmall, {128, 1206, 640, 192, 64}},
        {12, 0.99, 0.5, false, TooSmall, {128, 398, 1536, 63, 32}},
        {12, 3, 0.49, false, TooSmall, {128, 1206, 1536, 192, 31}},
        {12, 3, 0, false, Missing, {128, 1206, 1536, 192, 0}},
    };
    for (const auto& c : cases) {
        RotaryGrid g{-1, -1, -1, -1, -1};
        EXPECT_EQ(checkRotary(c.l, c.d, c.p, c.metric, &g), c.verdict) << c.l << " / " << c.d << " / " << c.p;
        EXPECT_EQ(g.unitsPerMeasure, c.grid.unitsPerMeasure);
        EXPECT_EQ(g.circumference, c.grid.circumference) << c.d;
        EXPECT_EQ(g.length, c.grid.length) << c.l;
        EXPECT_EQ(g.radius, c.grid.radius) << c.d;
        EXPECT_EQ(g.partOffRadius, c.grid.partOffRadius) << c.p;
    }
}

TEST(BoardSize, EveryBoardItAcceptsTheBoardCanHold)
{
    // The largest sizes the check lets through, in either unit, make grids
    // the board (and so the project reader) takes.
    FlatGrid g;
    ASSERT_EQ(checkFlat(maxFlatLength, maxFlatWidth, maxFlatThickness, false, &g), Fits);
    EXPECT_TRUE(Board::checkSize(g.unitsPerMeasure, g.length, g.width, g.thickness).isNull());
    ASSERT_EQ(checkFlat(365.76, 38.1, 12.7, true, &g), Fits);
    EXPECT_TRUE(Board::checkSize(g.unitsPerMeasure, g.length, g.width, g.thickness).isNull());
    RotaryGrid r;
    ASSERT_EQ(checkRotary(maxRotaryLength, maxRotaryDiameter, maxRotaryDiameter, false, &r), Fits);
    EXPECT_TRUE(Board::checkSize(r.unitsPerMeasure, r.circumference, r.length, r.radius).isNull());
}

TEST(BoardSize, NumbersFromAnywhere)
{
    // Sizes may come from a settings file anyone can edit: they are
    // checked and turned into cells without overflowing.
    const double nan = std::nan(""), inf = HUGE_VAL;
    FlatGrid g;
    EXPECT_EQ(checkFlat(nan, 6, 1, false, &g), Missing);
    EXPECT_EQ(g.length, 0);
    EXPECT_EQ(checkFlat(1e300, 6, 1, false, &g), TooLarge);
    EXPECT_EQ(g.length, INT_MAX);
    EXPECT_EQ(checkFlat(inf, 6, 1, true, &g), TooLarge);
    EXPECT_EQ(checkFlat(-inf, 6, 1, true, &g), Missing);
    EXPECT_EQ(g.length, INT_MIN);
    RotaryGrid r;
    EXPECT_EQ(checkRotary(12, 1e300, 1, false, &r), TooLarge);
    EXPECT_EQ(r.circumference, INT_MAX);
    EXPECT_EQ(r.radius, INT_MAX);
    EXPECT_EQ(checkRotary(12, 3, nan, false, &r), Missing);
    EXPECT_EQ(r.partOffRadius, 0);
}

TEST(BoardSize, WhatTheUserIsTold)
{
    EXPECT_TRUE(flatMessage(Fits).title.isEmpty());
    EXPECT_TRUE(rotaryMessage(Fits).title.isEmpty());

    for (const Message& m : {flatMessage(Missing), rotaryMessage(Missing)}) {
        EXPECT_EQ(m.title, QStringLiteral("Missing Dimension"));
        EXPECT_EQ(m.text, QStringLiteral("Please enter values for each board dimension."));
        EXPECT_TRUE(m.buttons.isEmpty()); // the toolkit's OK
        EXPECT_EQ(m.proceedButton, -1);
    }

    const Message large = flatMessage(TooLarge);
    EXPECT_EQ(large.title, QStringLiteral("Invalid Dimension"));
    EXPECT_EQ(large.text, QStringLiteral("Your requested dimesions are outside machine limits.  The maximum\n"
                                         "size is 144\" (365.76 cm) long by 15\" (38.1 cm) wide by 5\" (12.7 cm) thick."));
    EXPECT_EQ(large.buttons, QStringList{QStringLiteral("Retry")});
    EXPECT_EQ(large.proceedButton, -1);

    const Message small = flatMessage(TooSmall);
    EXPECT_EQ(small.title, QStringLiteral("Invalid Dimension"));
    EXPECT_EQ(small.text,
              QStringLiteral("Your requested dimesions are below the minimum board size.  The minimum\n"
                             "size is 6\" (15.24 cm) long by 1.75\" (4.445 cm) wide by 0.5\" (1.27 cm) thick.\n"
                             "If you proceed with your dimensions, the piece will either need to be \n"
                             "laminated onto a larger board or cut after carving."));
    EXPECT_EQ(small.buttons, (QStringList{QStringLiteral("Retry"), QStringLiteral("Proceed")}));
    EXPECT_EQ(small.defaultButton, 0);
    EXPECT_EQ(small.escapeButton, 0);
    EXPECT_EQ(small.proceedButton, 1);

    const Message rLarge = rotaryMessage(TooLarge);
    EXPECT_EQ(rLarge.text, QStringLiteral("Your requested dimesions are outside machine limits. The maximum\n"
                                          "length is 13\" (33.02 cm) long by 4.25\" (10.795 cm) diameter with "
                                          "partOff <= diameter."));
    EXPECT_EQ(rLarge.buttons, QStringList{QStringLiteral("Retry")});
    const Message rSmall = rotaryMessage(TooSmall);
    EXPECT_EQ(rSmall.title, QStringLiteral("Invalid Dimension"));
    EXPECT_EQ(rSmall.text, QStringLiteral("Your requested dimesions are below the minimum board size. The minimum\n"
                                          "size is 5.5\" (13.97 cm) long by 1\" (2.54 cm) diameter with 0.5\" "
                                          "(1.27 cm) part-off.\n"));
    EXPECT_EQ(rSmall.buttons, QStringList{QStringLiteral("Retry")}); // no way through for a rotary piece
    EXPECT_EQ(rSmall.proceedButton, -1);
}
