#include "machine/emulator/Config.h"
#include "machine/emulator/Motion.h"
#include "machine/emulator/Substitutes.h"
#include "machine/emulator/tests/EmuTestUtil.h"
#include <cmath>
#include <cstdlib>

using namespace emu;
using emutest::ticks;

namespace {

class Planner : public emutest::Machine {};

// Largest per-axis step between consecutive ticks, starting from `start`.
Point maxStep(const Point& start)
{
    Point m;
    Point prev = start;
    for (const auto& t : ticks()) {
        m.x = std::max(m.x, std::abs(t.x - prev.x));
        m.y = std::max(m.y, std::abs(t.y - prev.y));
        m.z = std::max(m.z, std::abs(t.z - prev.z));
        prev = Point{t.x, t.y, t.z};
    }
    return m;
}

// Largest change of the per-tick step along X from one tick to the next.
int maxXAcceleration(int startX)
{
    int prevX = startX, prevStep = 0, worst = 0;
    for (const auto& t : ticks()) {
        const int step = t.x - prevX;
        worst = std::max(worst, std::abs(step - prevStep));
        prevStep = step;
        prevX = t.x;
    }
    return worst;
}

TEST_F(Planner, LongXMoveIsCappedAt60CountsPerTickAndRampsBy2)
{
    ASSERT_EQ(emutest::guarded([] { MoveToPoint(Point{10000, 0, 0}, 3072); }), 0);
    ASSERT_FALSE(ticks().empty());
    EXPECT_EQ(ticks().back().x, 10000);
    EXPECT_EQ(maxStep(Point{}).x, 60);
    EXPECT_LE(maxXAcceleration(0), 2);
    // 10000 counts at 60 per tick with ramps of 2 per tick up and down.
    EXPECT_GE(ticks().size(), 167u + 29u);
    EXPECT_EQ(counters.totPointsVector, static_cast<i32>(ticks().size()));
    EXPECT_EQ(counters.totPointsRaster, 0);
    EXPECT_GT(counters.totMoves, 0);
    EXPECT_EQ(MotionEndingPosition(), (Point{10000, 0, 0}));
    // The ramp: 2, 4, 6 ... counts on the first ticks.
    EXPECT_EQ(ticks()[0].x, 2);
    EXPECT_EQ(ticks()[1].x, 6);
}

} // namespace
