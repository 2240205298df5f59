// Positions along a sampled path.
#include "modifiers/trajectory/PathFunctions.h"

#include "curves/path/SmPath.h"

#include <gtest/gtest.h>

using namespace TrajectoryPath;

namespace {

// Samples along the x axis, `step` apart.
SmPath line(int n, double step = 1.0)
{
    SmPath p;
    // Each sample takes three numbers, of which the first two are x and y.
    for (int i = 0; i < n; ++i)
        p.samples << i * step << 0.0 << 0.0;
    return p;
}

} // namespace

TEST(TrajectoryPath, IndexAtDistanceRoundsToTheNearerSample)
{
    const SmPath p = line(20);
    struct Case
    {
        long start;
        double distance;
        long expected;
    } cases[] = {
        {5, -3, 2}, {5, 3.4, 8}, {5, 3.6, 9}, {5, 3.5, 9}, // a tie keeps the sample reached
        {5, 0, 5},  {-4, 0, 0}, {40, 0, 19},               // the start is clamped
        {5, 100, 19}, {5, -100, 0},                         // the walk stops at the ends
    };
    // From sample 5, a distance of 3.4 reaches 8.4 and rounds to 8, while 3.6 reaches 8.6 and
    // rounds to 9.
    for (const Case& c : cases)
        EXPECT_EQ(indexAtDistance(&p, c.start, c.distance), c.expected) << c.start << " " << c.distance;
}

TEST(TrajectoryPath, ClosestTangentNormalAndLength)
{
    SmPath p;
    // (0,0) (10,0) (10,10) (0,10): a square's three sides.
    for (double v : {0.0, 0.0, 0.0, 10.0, 0.0, 0.0, 10.0, 10.0, 0.0, 0.0, 10.0, 0.0})
        p.samples << v;
    EXPECT_EQ(closestIndex(&p, 9, 1), 1);
    EXPECT_EQ(closestIndex(&p, 5, 5), 0); // all four equally near: the first wins
    EXPECT_EQ(closestIndex(nullptr, 5, 5), 0);

    const QelMath::Vector2d t0 = tangent(&p, 0), t1 = tangent(&p, 1);
    EXPECT_DOUBLE_EQ(t0.x, 1);
    EXPECT_DOUBLE_EQ(t0.y, 0);
    // At an inner sample the direction runs between its neighbours: from (0,0) to (10,10), scaled
    // to length 1.
    EXPECT_NEAR(t1.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(t1.y, std::sqrt(0.5), 1e-12);
    const QelMath::Vector2d n0 = normal(&p, 0);
    EXPECT_DOUBLE_EQ(n0.x, 0);
    // A path running towards larger x has its normal towards smaller y. The signs of normal
    // offsets rest on this.
    EXPECT_DOUBLE_EQ(n0.y, -1);

    EXPECT_DOUBLE_EQ(arcLengthBetween(&p, 0, 3), 30);
    // The order of the two indices does not matter: the sides from 1 to 3 add up to 20.
    EXPECT_DOUBLE_EQ(arcLengthBetween(&p, 3, 1), 20);
    // Indices outside the path are clamped to its ends.
    EXPECT_DOUBLE_EQ(arcLengthBetween(&p, -5, 99), 30);
    EXPECT_DOUBLE_EQ(arcLengthBetween(&p, 2, 2), 0);
    EXPECT_FALSE(isClosed(&p));

    // A lone sample has no neighbour to give a direction, yet counts as closed because its first
    // and last sample coincide.
    SmPath one;
    one.samples << 3.0 << 4.0 << 0.0;
    EXPECT_EQ(tangent(&one, 0).x, 0);
    EXPECT_TRUE(isClosed(&one));
    // A path without samples must yield zeros instead of reading a sample.
    SmPath none;
    EXPECT_EQ(indexAtDistance(&none, 3, 5), 0);
    EXPECT_EQ(arcLengthBetween(&none, 0, 10), 0);
    EXPECT_FALSE(isClosed(&none));
}
