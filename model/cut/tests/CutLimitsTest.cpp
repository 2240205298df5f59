// The limits of the cut dialogs' fields and the tables behind their lists,
// worked out by hand for a board 96 units deep at 128 units per inch and
// for metric boards at 50 units per centimetre.
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "model/cut/CutLimits.h"

#include <gtest/gtest.h>

using namespace CutLimits;

namespace {
struct Bits : ::testing::Test
{
    static void SetUpTestSuite() { initStandardBits(); }
};
using CutLimitsTest = Bits;
} // namespace

TEST_F(CutLimitsTest, BitSelection)
{
    // (96 + 0.5 + 128 x 0.063) / 128
    EXPECT_DOUBLE_EQ(bitDepthMaximum(96, 128, 128), 0.81690625);
    EXPECT_DOUBLE_EQ(passDepthMinimum(128, 128), 0.0625);
    EXPECT_DOUBLE_EQ(passDepthMinimum(127, 50), 0.15875);

    const struct
    {
        const Bit* bit;
        bool metric;
        double minimum, maximum;
    } insets[] = {
        {st16, false, -0.0625, 0.0625},
        {bn2, false, -0.25, 0.2},
        {st8, false, -0.125, 0.125},
        {st3_16, false, -0.1875, 0.1875},
        {nullptr, false, -0.25, 0.2},
        {nullptr, true, -0.635, 0.508},
    };
    for (const auto& c : insets) {
        const Range r = bitInset(c.bit, c.metric);
        EXPECT_NEAR(r.minimum, c.minimum, 1e-7) << (c.bit ? c.bit->name.toStdString() : "no bit");
        EXPECT_NEAR(r.maximum, c.maximum, 1e-7) << (c.bit ? c.bit->name.toStdString() : "no bit");
    }
    // A composite counts as an inch wide.
    Bit* macro = nullptr;
    for (Bit* b : Bit::bits())
        if (b->type == Bit::Composite)
            macro = b;
    ASSERT_TRUE(macro);
    EXPECT_DOUBLE_EQ(bitInset(macro, false).minimum, -0.25);
    EXPECT_DOUBLE_EQ(bitInset(macro, false).maximum, 0.2);
}

TEST_F(CutLimitsTest, CutOutsAndDrillHoles)
{
    EXPECT_DOUBLE_EQ(cutOutInset(false).maximum, 0.125);
    EXPECT_DOUBLE_EQ(cutOutInset(true).minimum, -0.3175);
    EXPECT_DOUBLE_EQ(cutOutPassDepthMaximum(96, 128), 96.05 / 128);
    EXPECT_NEAR(cutOutPassDepthMaximum(96, 128), 0.75039, 1e-5);

    // The 1/16 inch bit reaches 0.26 inch, the 1/8 inch bit an inch.
    EXPECT_FALSE(cutsThrough(st16, 192, 128, false));
    EXPECT_FALSE(cutsThrough(st8, 192, 128, false));
    EXPECT_TRUE(cutsThrough(st8, 96, 128, false));
    EXPECT_TRUE(cutsThrough(st8, 128, 128, false)); // exactly its reach
    EXPECT_FALSE(cutsThrough(st16, 96, 128, false));
    EXPECT_FALSE(cutsThrough(nullptr, 10, 128, false));
    // Metric: 0.26 inch is 0.6604 cm; 33 units at 50 per cm are 0.66 cm.
    EXPECT_TRUE(cutsThrough(st16, 33, 50, true));
    EXPECT_FALSE(cutsThrough(st16, 34, 50, true));

    const struct
    {
        int index;
        Bit* cutOut;
        Bit* drill;
    } items[] = {{0, st8, st8}, {1, st3_16, st3_16}, {2, st16, st16}, {3, nullptr, st8}, {-1, nullptr, st8}};
    for (const auto& c : items) {
        EXPECT_EQ(cutOutBit(c.index), c.cutOut) << c.index;
        EXPECT_EQ(drillBit(c.index), c.drill) << c.index;
    }
    EXPECT_EQ(cutOutBitIndex(st3_16), 1);
    EXPECT_EQ(cutOutBitIndex(st16), 2);
    EXPECT_EQ(cutOutBitIndex(bn2), 0);
    EXPECT_EQ(drillBitIndex(nullptr), 0);

    // (96 + 0.05) / 128 below the 1/8 inch bit's inch; the 1/16 inch bit's
    // 0.26 below the board.
    EXPECT_NEAR(drillDepthMaximum(st8, 96, 128, false), 0.7504, 1e-4);
    EXPECT_NEAR(drillDepthMaximum(st16, 96, 128, false), 0.26, 1e-6);
    EXPECT_NEAR(drillDepthMaximum(st16, 96, 50, true), 0.26 * 2.54, 1e-6);
    EXPECT_DOUBLE_EQ(drillDiameterFloor(false), 0.125);
    EXPECT_DOUBLE_EQ(drillDiameterFloor(true), 0.3175);
    EXPECT_FALSE(drillDiameterFits(st8, 0.1, false));
    EXPECT_TRUE(drillDiameterFits(st8, 0.125, false));
    EXPECT_FALSE(drillDiameterFits(st3_16, 0.125, false));
    EXPECT_FALSE(drillDiameterFits(st8, 0.317, true));
    EXPECT_TRUE(drillDiameterFits(st8, 0.3175, true));
    EXPECT_TRUE(suggestCircle(2, false));
    EXPECT_FALSE(suggestCircle(1.5, false));
    EXPECT_FALSE(suggestCircle(3.5, true));
    EXPECT_TRUE(suggestCircle(3.9, true));
}

TEST_F(CutLimitsTest, KeyholesInEitherUnit)
{
    // The keyhole bit reaches 0.45 inch.
    EXPECT_NEAR(keyholeDepthMaximum(96, 128, false), 0.45, 1e-6);
    EXPECT_DOUBLE_EQ(keyholeDepthMaximum(48, 128, false), 0.375);
    // Metric: a board 95 units thick at 50 per centimetre is 1.9 cm; the
    // bit's reach is 0.45 x 2.54 = 1.143 cm, not 0.45 read as centimetres.
    EXPECT_NEAR(keyholeDepthMaximum(95, 50, true), 1.143, 1e-6);
    EXPECT_DOUBLE_EQ(keyholeDepthMaximum(40, 50, true), 0.8);

    const struct
    {
        int direction;
        Face face;
        double x, y;
    } slotCases[] = {
        {Up, TopFace, 0, -96},    {Down, TopFace, 0, 96},  {Left, TopFace, -96, 0},
        {Right, TopFace, 96, 0},  {Up, BackFace, 0, 96},   {Down, BackFace, 0, -96},
        {Up, LongEdge1, 0, 96},   {Left, EndEdge2, -96, 0},
    };
    for (const auto& c : slotCases) {
        const QelMath::Vector2d v = keyholeSlot(c.direction, 0.75, 128, c.face);
        EXPECT_DOUBLE_EQ(v.x, c.x) << c.direction << " on face " << c.face;
        EXPECT_DOUBLE_EQ(v.y, c.y) << c.direction << " on face " << c.face;
        EXPECT_EQ(keyholeDirection(v, c.face), c.direction);
    }
    // Lengths go into board units by the board's units per measure: 1.905
    // cm at 50 per centimetre, not at 127 units per inch.
    const QelMath::Vector2d metric = keyholeSlot(Up, 1.905, 50, TopFace);
    EXPECT_DOUBLE_EQ(metric.y, -95.25);
    // Off the axes: Left.
    EXPECT_EQ(keyholeDirection({10, 10}, TopFace), Left);
    EXPECT_EQ(keyholeDirection({0, 0}, TopFace), Right); // atan2(0, 0) is 0
    EXPECT_EQ(keyholeDirection({100, 0.5}, TopFace), Right);
    EXPECT_EQ(keyholeDirection({100, 2}, TopFace), Left);
}

TEST_F(CutLimitsTest, PlacedTabs)
{
    const double lengths[] = {0, 16, 24, 32, 0};
    for (int item = 0; item < 5; ++item)
        EXPECT_EQ(tabItemLength(item).value(), lengths[item]) << item;
    const struct
    {
        double length;
        int item;
    } items[] = {{0, 0}, {15.9, 0}, {15.995, 1}, {16, 1}, {20, 1}, {24, 2}, {31.9, 2}, {32, 3}, {40, 3}};
    for (const auto& c : items)
        EXPECT_EQ(tabItemFor(Dim(c.length)), c.item) << c.length;

    // A board 96 units thick at 128 per inch.
    EXPECT_TRUE(tabDepthFits(96, 128, 0.75, Dim(16)));
    EXPECT_FALSE(tabDepthFits(96, 128, 0.76, Dim(16)));
    EXPECT_FALSE(tabDepthFits(96, 128, 0.1, Dim(16))); // 12.8 units, shallower than the tab
    EXPECT_TRUE(tabDepthFits(96, 128, 0.25, Dim(32)));
    EXPECT_TRUE(tabDepthFits(96, 128, 0.125, Dim(16)));
}

TEST_F(CutLimitsTest, DepthProfileTable)
{
    for (int i = 0; i < DepthProfiles::count; ++i) {
        EXPECT_EQ(DepthProfiles::entry(i).vGroove, i < 5) << i;
        EXPECT_EQ(DepthProfiles::entry(i).profile, i % 5 + 1) << i;
        EXPECT_EQ(DepthProfiles::bitOf(i), i < 5 ? vg90 : bn2) << i;
    }
    EXPECT_EQ(DepthProfiles::entry(10).profile, 0);
    EXPECT_EQ(DepthProfiles::bitOf(10), nullptr);
    // A straight bit shows in the V-groove row, a ballnose in its own.
    EXPECT_EQ(DepthProfiles::indexFor(st8, DepthProfiles::EndStraight), 2);
    EXPECT_EQ(DepthProfiles::indexFor(bn8, DepthProfiles::Leaf), 9);
    EXPECT_EQ(DepthProfiles::indexFor(nullptr, DepthProfiles::MidStraight), 0);
    EXPECT_EQ(DepthProfiles::indexFor(bn2, DepthProfiles::None), -1);
    EXPECT_EQ(DepthProfiles::indexFor(st8, 7), -1);
}
