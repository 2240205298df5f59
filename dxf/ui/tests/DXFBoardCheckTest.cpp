// The board page's field check against the machine's board limits, with
// the cases worked out by hand from the limits (inches: total length 6 to
// 144, total width 1.75 to 15).
#include "dxf/ui/DXFBoardCheck.h"

#include <gtest/gtest.h>

using namespace dxf;

namespace {

// One row of the table below. The test copies the texts and stored numbers into a
// DXFBoardCheckInput and compares the result index by index, so text, expected and flagged must
// all keep the field order given for text.
struct Case
{
    const char* name;
    const char* text[6]; // length, width, margin x, margin y, total length, total width
    // The stored numbers at full precision, which the shown text may round. The "unchanged" row
    // types 20.0004 over a stored 20.0004321 and expects the stored figure back.
    double boardLength, boardWidth, marginX, marginY;
    // Decides which other value gives way. With Length committed, 20 turns the total into 21; with
    // TotalLength committed, a total of 10 turns the length into 10 - 2 * 0.5 = 9.
    DXFBoardField committed;
    double expected[6];
    // True only where the committed entry itself had to be replaced; a value recomputed to follow
    // it stays unflagged. An empty {} leaves all six false.
    bool flagged[6];
};

} // namespace

TEST(DXFBoardCheck, LimitsInEachUnit)
{
    const struct
    {
        // The same limits in inches (0), centimetres (1) and millimetres (2): 6 inches is 15.24 or
        // 152.4, and 1.75 inches is 4.445 or 44.45.
        int units;
        double minL, maxL, minW, maxW;
    } rows[] = {{0, 6, 144, 1.75, 15}, {1, 15.24, 365.76, 4.445, 38.1}, {2, 152.4, 3657.6, 44.45, 381}};
    for (const auto& r : rows) {
        const DXFBoardLimits l = DXFBoardLimits::inUnits(r.units);
        EXPECT_NEAR(l.minL, r.minL, 1e-9) << r.units;
        EXPECT_NEAR(l.maxL, r.maxL, 1e-9) << r.units;
        EXPECT_NEAR(l.minW, r.minW, 1e-9) << r.units;
        EXPECT_NEAR(l.maxW, r.maxW, 1e-9) << r.units;
    }
}

TEST(DXFBoardCheck, ReplacesAndSharesOutAsWorkedByHand)
{
    using F = DXFBoardField;
    // A margin counts on both sides, so total = size + 2 * margin. A margin that is too large
    // shrinks to what the limit leaves: (144 - 20) / 2 = 62 for x and (15 - 5) / 2 = 5 for y. A
    // width of 0 or an empty one becomes the smallest, 1.75, giving a total of 2.75.
    const Case cases[] = {
        {"length 20", {"20", "5", "0.5", "0.5", "11", "6"}, 10, 5, 0.5, 0.5, F::Length,
         {20, 5, 0.5, 0.5, 21, 6}, {}},
        // 144 + 1 does not fit: the length gives way.
        {"length 200", {"200", "5", "0.5", "0.5", "11", "6"}, 10, 5, 0.5, 0.5, F::Length,
         {143, 5, 0.5, 0.5, 144, 6}, {true, false, false, false, false, false}},
        // 3 + 1 is below 6: the length grows to 5.
        {"length 3", {"3", "5", "0.5", "0.5", "11", "6"}, 10, 5, 0.5, 0.5, F::Length,
         {5, 5, 0.5, 0.5, 6, 6}, {true, false, false, false, false, false}},
        {"total 10", {"20", "5", "0.5", "0.5", "10", "6"}, 20, 5, 0.5, 0.5, F::TotalLength,
         {9, 5, 0.5, 0.5, 10, 6}, {}},
        {"total 0.8", {"20", "5", "0.5", "0.5", "0.8", "6"}, 20, 5, 0.5, 0.5, F::TotalLength,
         {5, 5, 0.5, 0.5, 6, 6}, {false, false, false, false, true, false}},
        {"margin x 80", {"20", "5", "80", "0.5", "21", "6"}, 20, 5, 0.5, 0.5, F::MarginX,
         {20, 5, 62, 0.5, 144, 6}, {false, false, true, false, false, false}},
        {"margin y 7.5", {"20", "5", "0.5", "7.5", "21", "6"}, 20, 5, 0.5, 0.5, F::MarginY,
         {20, 5, 0.5, 5, 21, 15}, {false, false, false, true, false, false}},
        {"width 0", {"20", "0", "0.5", "0.5", "21", "6"}, 20, 5, 0.5, 0.5, F::Width,
         {20, 1.75, 0.5, 0.5, 21, 2.75}, {false, true, false, false, false, false}},
        {"empty width", {"20", "", "0.5", "0.5", "21", "6"}, 20, 5, 0.5, 0.5, F::Width,
         {20, 1.75, 0.5, 0.5, 21, 2.75}, {false, true, false, false, false, false}},
        // A value within 0.001 of the one shown keeps the stored one.
        {"unchanged", {"20.0004", "5", "0.5", "0.5", "21", "6"}, 20.0004321, 5, 0.5, 0.5, F::Length,
         {20.0004321, 5, 0.5, 0.5, 21.0004321, 6}, {}},
        {"negative margin", {"20", "5", "-1", "0.5", "21", "6"}, 20, 5, 0.5, 0.5, F::MarginX,
         {20, 5, 0, 0.5, 20, 6}, {false, false, true, false, false, false}},
    };
    const DXFBoardLimits inches = DXFBoardLimits::inUnits(0);
    for (const Case& c : cases) {
        DXFBoardCheckInput in;
        for (int i = 0; i < 6; ++i)
            in.text[i] = QString::fromLatin1(c.text[i]);
        in.boardLength = c.boardLength;
        in.boardWidth = c.boardWidth;
        in.marginX = c.marginX;
        in.marginY = c.marginY;
        in.committed = c.committed;
        const DXFBoardCheckResult r = checkBoardFields(in, inches);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(r.value[i], c.expected[i], 1e-9) << c.name << " field " << i;
            EXPECT_EQ(r.flagged[i], c.flagged[i]) << c.name << " field " << i;
        }
    }
}

TEST(DXFBoardCheck, StoredMarginChangesOnlyWhileTheTotalFits)
{
    DXFBoardCheckInput in;
    // The typed x margin, 0.75, differs from the stored 0.5, so the test can tell which one comes
    // back.
    const char* texts[6] = {"200", "5", "0.75", "0.5", "0", "6"};
    for (int i = 0; i < 6; ++i)
        in.text[i] = QString::fromLatin1(texts[i]);
    in.boardLength = 20;
    in.boardWidth = 5;
    in.marginX = 0.5;
    in.marginY = 0.5;
    in.committed = DXFBoardField::Length;
    DXFBoardCheckResult r = checkBoardFields(in, DXFBoardLimits::inUnits(0));
    EXPECT_FALSE(r.storeMarginX); // 200 + 1.5 does not fit
    EXPECT_TRUE(r.storeMarginY);
    // Only the length changes between the two calls: 20 + 2 * 0.75 = 21.5 is within 144, so the
    // typed margin may now be stored.
    in.text[0] = QStringLiteral("20");
    r = checkBoardFields(in, DXFBoardLimits::inUnits(0));
    EXPECT_TRUE(r.storeMarginX);
    EXPECT_DOUBLE_EQ(r.storedMarginX, 0.75);
}
