#include "stl/car/CarLayout.h"

#include <gtest/gtest.h>

using namespace stl::car;

namespace {

// A map from text rows: '1' body, '0' empty.
std::vector<uint16_t> map(const std::vector<const char*>& rows)
{
    std::vector<uint16_t> out;
    for (const char* r : rows)
        for (const char* c = r; *c; ++c)
            out.push_back(*c == '1' ? 7 : 0);
    return out;
}

} // namespace

TEST(CarLayout, PlaneOffsetsInCells)
{
    struct Case
    {
        double minZ, maxZ, plane, unit, front, back;
    } cases[] = {
        {-1, 1, 0, 1, 0, 0},           // at mid-height: both 0
        {-1, 1, 0.25, 1, 32, -32},     // a quarter inch up
        {-20, 30, 5 + 2.54, 25.4, 12.8, -12.8}, // millimetres: mid 5
    };
    for (const Case& c : cases) {
        const PlaneOffsets o = planeOffsets(c.minZ, c.maxZ, c.plane, c.unit);
        EXPECT_NEAR(o.front, c.front, 1e-9) << c.plane;
        EXPECT_NEAR(o.back, c.back, 1e-9) << c.plane;
    }
}

// Two one-cell holes; the openings at the top (reached by spreading down
// from the edge) and the notch in the bottom row touch the outline and are
// outside.
TEST(CarLayout, AxleHolesAreTheEmptyCellsNotReachedFromTheEdge)
{
    const auto cells = map({"0000000000",
                            "0111101110",
                            "0101101010",
                            "0111111110",
                            "0111001110",
                            "0000000000"});
    const std::vector<QRect> holes = findAxleHoles(cells.data(), 10, 6);
    ASSERT_EQ(holes.size(), 2u);
    EXPECT_EQ(holes[0], QRect(QPoint(2, 2), QPoint(2, 2)));
    EXPECT_EQ(holes[1], QRect(QPoint(7, 2), QPoint(7, 2)));

    // Cells touching only at a corner are one hole.
    const auto diagonal = map({"000000", "011110", "010110", "011010", "011110", "000000"});
    const auto one = findAxleHoles(diagonal.data(), 6, 6);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], QRect(QPoint(2, 2), QPoint(3, 3)));

    // No body at all: everything is outside.
    const std::vector<uint16_t> empty(12, 0);
    EXPECT_TRUE(findAxleHoles(empty.data(), 4, 3).empty());
}

TEST(CarLayout, AxleHoleSearchStopsAfter253Holes)
{
    // A row of 300 single-cell holes between rows of body.
    const int w = 601;
    std::vector<uint16_t> cells(size_t(w) * 3, 1);
    for (int x = 1; x < w; x += 2)
        cells[size_t(w + x)] = 0;
    const auto holes = findAxleHoles(cells.data(), w, 3);
    ASSERT_EQ(holes.size(), 253u);
    EXPECT_EQ(holes.back(), QRect(QPoint(505, 1), QPoint(505, 1)));
}

// A relief 1400 x 300: a hole with box columns 10..20, rows 30..40 drills at
// (1536 + 15 - 1400, 352 + 35 - 300) = (151, 87).
TEST(CarLayout, AxleDrillsFromHolesOrDefaults)
{
    const QRect left(QPoint(10, 30), QPoint(20, 40)), middle(QPoint(100, 30), QPoint(110, 41)),
        right(QPoint(1000, 30), QPoint(1000, 30));
    QString warning = QStringLiteral("stale");
    EXPECT_EQ(axleDrills({left, middle}, 1400, 300, &warning), (std::vector<QPoint>{{151, 87}, {241, 87}}));
    EXPECT_TRUE(warning.isEmpty());

    // One hole in the left half: the second at (1536 - 0.3 x 1400, 272).
    EXPECT_EQ(axleDrills({left}, 1400, 300, &warning), (std::vector<QPoint>{{151, 87}, {1116, 272}}));
    EXPECT_EQ(warning, "Only one axle hole was found during import\n"
                       "An additional drill has been added at the default location\n"
                       "You will need to adjust its position manually");
    // One at x 1136 (right half): the second at (1536 - 0.8 x 1400, 304).
    EXPECT_EQ(axleDrills({right}, 1400, 300, &warning), (std::vector<QPoint>{{1136, 82}, {416, 304}}));
    // None: both defaults.
    EXPECT_EQ(axleDrills({}, 1400, 300, &warning), (std::vector<QPoint>{{416, 304}, {1116, 272}}));
    EXPECT_EQ(warning, "No Axle holes were found during import\n"
                       "Drills have been added at default locations\n"
                       "You will need to adjust their positions manually");
    // More than two: all kept.
    EXPECT_EQ(axleDrills({left, middle, right}, 1400, 300, &warning).size(), 3u);
    EXPECT_EQ(warning, "More than two axle holes were found during import\n"
                       "Please delete any extra drills from the model");
    EXPECT_EQ(axleWarningTitle(), "Problem finding axle holes");

    EXPECT_EQ(mirroredDrill(QPoint(151, 87)), QPoint(151, 264));
}

TEST(CarLayout, NoseTabReachesThePartTheReliefLeaves)
{
    EXPECT_EQ(noseTab(Top, 1400), QPolygon({{0, 352}, {136, 352}, {136, 64}, {0, 64}, {0, 352}}));
    EXPECT_EQ(noseTab(Back, 1400), QPolygon({{0, 0}, {168, 0}, {168, 288}, {0, 288}, {0, 0}}));
    // 1536 - 1450 = 86 is raised to 112.
    EXPECT_EQ(noseTab(Top, 1450).at(1), QPoint(112, 352));
    EXPECT_EQ(noseTab(Back, 1500).at(1), QPoint(112, 0));
}

TEST(CarLayout, OutlineRegionOfTheTopFace)
{
    // A 4 x 3 relief; the region is 35 rows taller.
    const auto relief = map({"0100", "0110", "1110"});
    OutlineRegion r;
    ASSERT_TRUE(outlineRegion(Top, relief.data(), 4, 3, &r));
    EXPECT_EQ(r.x, 1532);
    EXPECT_EQ(r.y, 352 - 38);
    EXPECT_EQ(r.width, 4);
    EXPECT_EQ(r.height, 38);
    // Each column from its first body row (from the top) down to the end.
    const int firstRow[4] = {2, 0, 1, -1};
    for (int c = 0; c < 4; ++c)
        for (int y = 0; y < 38; ++y)
            EXPECT_EQ(r.mask[size_t(y * 4 + c)], firstRow[c] >= 0 && y >= firstRow[c] ? 1 : 0) << c << "," << y;
    EXPECT_FALSE(outlineRegion(Top, nullptr, 4, 3, &r));
    EXPECT_FALSE(outlineRegion(Top, relief.data(), 0, 3, &r));
}

TEST(CarLayout, OutlineRegionOfTheBackFace)
{
    // 36 x 3: only columns from 32 on count on the back; column 33's last
    // body row is 1, column 34's is 2 (then 35 rows lower, clipped to 37).
    std::vector<uint16_t> relief(36 * 3, 0);
    relief[2 * 36 + 0] = 5;
    relief[0 * 36 + 33] = relief[1 * 36 + 33] = 5;
    relief[2 * 36 + 34] = 5;
    OutlineRegion r;
    ASSERT_TRUE(outlineRegion(Back, relief.data(), 36, 3, &r));
    EXPECT_EQ(r.x, 1500);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.height, 38);
    EXPECT_EQ(r.bandY, 0);
    for (int c = 0; c < 36; ++c)
        for (int y = 0; y < 38; ++y) {
            const int expected = (c == 33 && y <= 36) || c == 34 ? 1 : 0;
            EXPECT_EQ(r.mask[size_t(y * 36 + c)], expected) << c << "," << y;
        }
}

// The band for a relief 1400 wide: x0 = 136 on the top face,
// (136 + 136 + 32) x 256 / 1536 + 96 = 146.67 -> 146 rows; on the back
// x0 = 168: (136 + 168 + 32) x 256 / 1536 + 96 = 152.
TEST(CarLayout, OutlineBandRows)
{
    std::vector<uint16_t> relief(1400 * 2, 1);
    OutlineRegion top, back;
    ASSERT_TRUE(outlineRegion(Top, relief.data(), 1400, 2, &top));
    ASSERT_TRUE(outlineRegion(Back, relief.data(), 1400, 2, &back));
    EXPECT_EQ(top.bandRows, 146);
    EXPECT_EQ(top.bandY, 352 - 146);
    EXPECT_EQ(back.bandRows, 152);
    EXPECT_EQ(back.bandY, 0);
    EXPECT_EQ(reliefPlace(Top, 1400, 300), QPoint(136, 52));
    EXPECT_EQ(reliefPlace(Back, 1400, 300), QPoint(136, 0));
    EXPECT_EQ(cartridgePlace(Top, 240), QPoint(1296, 120));
    EXPECT_EQ(cartridgePlace(Back, 240), QPoint(1296, 112));
}
