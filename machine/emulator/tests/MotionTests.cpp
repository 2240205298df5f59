/*
 * Drives the emulated motion code with moves and checks the positions it leaves tick by tick,
 * along with global counters, queue and trajectory state. A move goes in directly through
 * MoveToPoint, or waits in the backlash queue through MoveToPointP until later requests or
 * MotionFlush release it; ticks() then holds the path to examine. Positions in the ticks include
 * the backlash take-up, while MotionEndingPosition reports the commanded target without it. The
 * square root and sine cases stand apart and use no machine fixture.
 */
#include "machine/emulator/Config.h"
#include "machine/emulator/Motion.h"
#include "machine/emulator/Substitutes.h"
#include "machine/emulator/tests/EmuTestUtil.h"
#include <cmath>
#include <cstdlib>

using namespace emu;
using emutest::ticks;

namespace {

class Planner : public emutest::Machine
{
};

// Largest per-axis step between consecutive ticks, starting from `start`.
Point maxStep(const Point& start)
{
    Point m;
    Point prev = start;
    for (const auto& t : ticks()) {
        m.x = std::max(m.x, std::abs(t.x - prev.x));
        m.y = std::max(m.y, std::abs(t.y - prev.y));
        m.z = std::max(m.z, std::abs(t.z - prev.z));
        prev = Point {t.x, t.y, t.z};
    }
    return m;
}

// Largest change of the per-tick step along X from one tick to the next.
int maxXAcceleration(int startX)
{
    // A previous step of zero treats the axis as at rest before the first tick, so the first step
    // is itself a change: positions 2 and 6 are steps 2 and 4, and both changes are 2.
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
    ASSERT_EQ(emutest::guarded([] { MoveToPoint(Point {10000, 0, 0}, 3072); }), 0);
    ASSERT_FALSE(ticks().empty());
    EXPECT_EQ(ticks().back().x, 10000);
    EXPECT_EQ(maxStep(Point {}).x, 60);
    // Ramp steps 2 to 58 cover 870 counts in 29 ticks, so both ramps take 58 ticks for 1740
    // counts. The other 8260 need 138 ticks at 60, which gives the lower bound of 196 below.
    EXPECT_LE(maxXAcceleration(0), 2);
    // 10000 counts at 60 per tick with ramps of 2 per tick up and down.
    EXPECT_GE(ticks().size(), 167u + 29u);
    EXPECT_EQ(counters.totPointsVector, static_cast<i32>(ticks().size()));
    EXPECT_EQ(counters.totPointsRaster, 0);
    EXPECT_GT(counters.totMoves, 0);
    EXPECT_EQ(MotionEndingPosition(), (Point {10000, 0, 0}));
    // The ramp: 2, 4, 6 ... counts on the first ticks.
    EXPECT_EQ(ticks()[0].x, 2);
    EXPECT_EQ(ticks()[1].x, 6);
}

TEST_F(Planner, MoveToTheCurrentPositionEmitsNothing)
{
    ASSERT_EQ(emutest::guarded([] {
        MoveToPoint(Point {0, 0, 0}, 3072);
        MoveToHome();
    }),
        0);
    EXPECT_TRUE(ticks().empty());
    EXPECT_EQ(counters.totPointsVector, 0);
    EXPECT_EQ(counters.totMoves, 0);
}

TEST_F(Planner, MovesOfFourCountsOrLessAreDropped)
{
    // The single-axis points sit exactly on the limit of 4. The diagonal is about 3.5 counts long
    // although its axes add up to 6, so the limit cannot apply to their sum.
    for (const Point& p : {Point {4, 0, 0}, Point {0, 4, 0}, Point {0, 0, 4}, Point {2, 2, 2}}) {
        // The framework runs SetUp once per test, so it is repeated by hand to give each point the
        // fixture's starting state instead of the end of the previous case.
        SetUp();
        ASSERT_EQ(emutest::guarded([&] { MoveToPoint(p, 3072); }), 0);
        EXPECT_TRUE(ticks().empty()) << p.x << "," << p.y << "," << p.z;
    }
    // At the segment level a short segment is measured again with the next.
    SetUp();
    ASSERT_EQ(emutest::guarded([] {
        traj->insert(Point {}, Point {4, 0, 0}, 10, 0);
        EXPECT_EQ(traj->spCur->prev->steps, 0);
        EXPECT_EQ(traj->spCur->prev->x, 0);
        traj->insert(Point {4, 0, 0}, Point {200, 0, 0}, 10, 0);
        // A count of 200 rather than 196 shows that the second segment is measured from x = 0, so
        // the 4 counts of the short one are carried over and not lost.
        EXPECT_EQ(traj->spCur->prev->prev->steps, 200);
        EXPECT_EQ(traj->spCur->prev->prev->x, 0);
        traj->flush();
    }),
        0);
    ASSERT_FALSE(ticks().empty());
    EXPECT_EQ(ticks().back().x, 200);
}

TEST_F(Planner, BacklashQueueHoldsFifteenRequests)
{
    ASSERT_EQ(config.backlashComp, 1);
    MotionEnable();
    for (int i = 1; i <= 15; ++i)
        ASSERT_EQ(emutest::guarded([i] { MoveToPointP(Point {i * 1000, 0, 0}, 3072); }), 0);
    // Fifteen requests fit the ring of 16 slots. While they wait there, the trajectory stays empty
    // and the ending position stays at the origin, because queued targets do not count until they
    // are released.
    EXPECT_TRUE(traj->isEmpty());
    EXPECT_EQ(MotionEndingPosition(), Point {});
    // The sixteenth request releases the first move.
    ASSERT_EQ(emutest::guarded([] { MoveToPointP(Point {16000, 0, 0}, 3072); }), 0);
    EXPECT_FALSE(traj->isEmpty());
    EXPECT_EQ(MotionEndingPosition(), (Point {1000, 0, 0}));
    // A flush drains the rest.
    ASSERT_EQ(emutest::guarded([] { MotionFlush(true); }), 0);
    EXPECT_TRUE(traj->isEmpty());
    EXPECT_EQ(ticks().back().x, 16000);
    EXPECT_EQ(counters.totPointsVector, static_cast<i32>(ticks().size()));
}

TEST_F(Planner, XReversalOfMoreThan37CountsTakesUpBacklash)
{
    struct Case
    {
        int back;
        int offset;
    };
    for (const Case c : {Case {37, 0}, Case {38, -100}}) {
        SetUp();
        ASSERT_EQ(emutest::guarded([&] {
            MotionEnable();
            // The outward move gives X a direction to reverse from. Going back 38 ends at 962 with
            // an offset of -100, so the encoder stops at 862; going back 37 ends at 963 with none.
            MoveToPointP(Point {1000, 0, 0}, 3072);
            MoveToPointP(Point {1000 - c.back, 0, 0}, 3072);
            MotionFlush(true);
        }),
            0);
        EXPECT_EQ(traj->offset.x, c.offset) << c.back;
        // The encoder holds the target plus the take-up.
        EXPECT_EQ(ticks().back().x, 1000 - c.back + c.offset) << c.back;
        EXPECT_EQ(MotionEndingPosition().x, 1000 - c.back) << c.back;
    }
}

TEST_F(Planner, ReversalSpreadOverSeveralMovesIsConfirmedOnceItExceeds37)
{
    ASSERT_EQ(emutest::guarded([] {
        MotionEnable();
        MoveToPointP(Point {1000, 0, 0}, 3072);
        MoveToPointP(Point {980, 0, 0}, 3072); // 20 back: pending
        MoveToPointP(Point {980, 500, 0}, 3072); // X unchanged
        // 65535 in XPend means no reversal is pending. A move that leaves X unchanged neither
        // confirms nor cancels one.
        EXPECT_NE(blq.XPend, 65535);
        // The distance counts from the turning point: 1000 - 960 = 40 exceeds 37, although neither
        // step of 20 does so alone.
        MoveToPointP(Point {960, 500, 0}, 3072); // 40 back in all
        EXPECT_EQ(blq.XPend, 65535);
        EXPECT_EQ(blq.XTravDir, -1);
        // The take-up goes with the move that confirmed the reversal, not
        // with the one that started it.
        auto queued = [](int back) { return blq.q[(blq.head - back + 16) % 16]; };
        // queued(1) is the newest request, one slot behind head. Adding 16 before the modulo keeps
        // the index from going negative: head 2 and back 3 give 15.
        EXPECT_EQ(queued(1).x, 960);
        EXPECT_EQ(queued(1).marker, -1);
        EXPECT_EQ(queued(3).x, 980);
        EXPECT_EQ(queued(3).marker, 0);
        MotionFlush(true);
    }),
        0);
    EXPECT_EQ(traj->offset.x, -100);
}

TEST_F(Planner, CornerSlowsDownWithinTheAccelerationLimit)
{
    ASSERT_EQ(emutest::guarded([] {
        MotionEnable();
        // Both legs are queued before the flush, so the corner is known before the first tick and
        // X can brake ahead of it.
        MoveToPointP(Point {3000, 0, 0}, 3072);
        MoveToPointP(Point {3000, 3000, 0}, 3072);
        MotionFlush(true);
    }),
        0);
    EXPECT_EQ(ticks().back().x, 3000);
    EXPECT_EQ(ticks().back().y, 3000);
    const Point m = maxStep(Point {});
    EXPECT_LE(m.x, 60);
    EXPECT_LE(m.y, 60);
    // Each tick's step differs from its neighbour's by at most 2 per axis.
    Point prev {}, prevStep {};
    for (const auto& t : ticks()) {
        const Point step {t.x - prev.x, t.y - prev.y, t.z - prev.z};
        EXPECT_LE(std::abs(step.x - prevStep.x), 2);
        EXPECT_LE(std::abs(step.y - prevStep.y), 2);
        prevStep = step;
        prev = Point {t.x, t.y, t.z};
    }
}

TEST_F(Planner, TicksCountAsRasterOnlyDuringARasterCut)
{
    // 3 is the command code that ProgramBuilder::raster also writes. While it is current, ticks go
    // to the raster counter; with 5 they go to the vector counter.
    DUZCommand = 3;
    ASSERT_EQ(emutest::guarded([] { MoveToPoint(Point {0, 2000, 0}, 3072); }), 0);
    const i32 raster = counters.totPointsRaster;
    EXPECT_GT(raster, 0);
    EXPECT_EQ(counters.totPointsVector, 0);
    DUZCommand = 5;
    ASSERT_EQ(emutest::guarded([] { MoveToPoint(Point {0, 0, 0}, 3072); }), 0);
    EXPECT_EQ(counters.totPointsRaster, raster);
    EXPECT_GT(counters.totPointsVector, 0);
}

TEST_F(Planner, FlushWhileServoingIsForbiddenRaises48)
{
    allowServoingFlag = false;
    try {
        MotionFlush(true);
        FAIL() << "no error raised";
    } catch (const FirmwareError& e) {
        EXPECT_EQ(e.code, 48);
        EXPECT_EQ(e.line, 634);
    }
    // The entry point keeps the exception from escaping: it returns the code, and the code and
    // line stay readable in ex_last and ex_line.
    EXPECT_EQ(emulator_flush(), 48);
    EXPECT_EQ(ex_last, 48);
    EXPECT_EQ(ex_line, 634);
}

TEST_F(Planner, SlowMotionKeepsYAtEightTimesResolution)
{
    EXPECT_TRUE(IsVelSlowMotion(298));
    EXPECT_FALSE(IsVelSlowMotion(299));
    ASSERT_EQ(emutest::guarded([] {
        // SetSlowMotion returns the previous mode, so turning it on gives false and turning it off
        // gives true. The velocity of 256 in between lies below the slow limit of 298.
        EXPECT_FALSE(SetSlowMotion(true));
        EXPECT_EQ(config.servoA[AXIS_Y], 384);
        MoveToPoint(Point {0, 1000, 0}, 256);
        EXPECT_TRUE(SetSlowMotion(false));
        EXPECT_EQ(config.servoC[AXIS_Y], 5120);
    }),
        0);
    ASSERT_FALSE(ticks().empty());
    EXPECT_EQ(ticks().back().y, 1000);
    EXPECT_EQ(MotionEndingPosition(), (Point {0, 1000, 0}));
}

TEST_F(Planner, MovepEntryPointQueuesAtTheGivenVelocity)
{
    ASSERT_EQ(emulator_movep(5000, 0, 0, 12.0f), 0);
    ASSERT_EQ(emulator_flush(), 0);
    ASSERT_FALSE(ticks().empty());
    EXPECT_EQ(ticks().back().x, 5000);
    EXPECT_EQ(emulator_halt(), 0);
    EXPECT_FALSE(IsMotionEnabled());
    EXPECT_EQ(emulator_enable(), 0);
    EXPECT_TRUE(IsMotionEnabled());
}

TEST(Sqrt, ApproximatesWithinTableResolutionAndCounts)
{
    const i32 before = counters.sqrts;
    for (u32 n : {0u, 1u, 2u, 100u, 2047u, 2048u, 100000u, 1u << 20, 123456789u, 4000000000u}) {
        const double exact = 256.0 * std::sqrt(static_cast<double>(n));
        // Above the table the argument keeps six fewer bits per step: within 2 %.
        EXPECT_NEAR(static_cast<double>(approx_sqrt(n)), exact, 1.0 + exact * 0.02) << n;
    }
    EXPECT_EQ(approx_sqrt(4), 512u);
    EXPECT_EQ(approx_sqrt(2048), 11676u); // (T[32] + T[33] + 1)
    EXPECT_EQ(counters.sqrts, before + 12);
}

TEST(Trig, QuadrantsOfTheSineTable)
{
    constexpr i32 one = 1 << 22;
    struct Case
    {
        u16 angle;
        i32 sin;
        i32 cos;
    };
    for (const Case c :
        {Case {0, 0, one}, Case {16384, one, 0}, Case {32768, 0, -one}, Case {49152, -one, 0}}) {
        EXPECT_EQ(sin_f(c.angle), c.sin) << c.angle;
        EXPECT_EQ(cos_f(c.angle), c.cos) << c.angle;
    }
    // 30 degrees: 65536 / 12.
    EXPECT_NEAR(sin_f(5461) / double(one), 0.5, 1e-3);
    EXPECT_NEAR(sin_f(65536 - 5461) / double(one), -0.5, 1e-3);
    EXPECT_NEAR(sin_f(32768 - 5461) / double(one), 0.5, 1e-3);
}

TEST_F(Planner, BoardParamsFromInches)
{
    setBoardParams(12, 24, 0.75f);
    EXPECT_EQ(ZeroPosition, (Point {0, 0, 2500}));
    // X runs along the board at 922800 / 24 = 38450 counts per inch; Y and Z have 6580, as 78960 /
    // 12 and 4935 / 0.75 show.
    EXPECT_EQ(SizeVector, (Point {922800, 78960, 4935}));
}

TEST_F(Planner, ZReversalTakesUpTheConfiguredBacklash)
{
    config.backlash[AXIS_Z] = 50;
    struct Step
    {
        int z;
        int offset; // Z take-up in force after the move
    };
    // The rise to -900 reverses Z and puts 50 in force, so the encoder ends at -850. Going down to
    // -950 removes it again, and -990 continues the same way. Unlike on X, the take-up belongs to
    // the positive direction.
    const Step steps[] = {{-1000, 0}, {-900, 50}, {-950, 0}, {-990, 0}};
    MotionEnable();
    for (const Step& st : steps) {
        ASSERT_EQ(emutest::guarded([&] {
            MoveToPointP(Point {0, 0, st.z}, 1536);
            MotionFlush(true);
        }),
            0);
        EXPECT_EQ(traj->offset.z, st.offset) << st.z;
        EXPECT_EQ(ticks().back().z, st.z + st.offset) << st.z;
        EXPECT_EQ(MotionEndingPosition().z, st.z);
    }
    EXPECT_EQ(motionDir[AXIS_Z], -1);
}

TEST_F(Planner, PushedTrajectoryBypassesTheBacklashQueue)
{
    static TrajMain second;
    second.reset();
    ASSERT_EQ(TrajPush(&second), &trajMain);
    EXPECT_EQ(traj, &second);
    ASSERT_EQ(emutest::guarded([] {
        MoveToPointP(Point {500, 0, 0}, 3072);
        // Inserted at once: the trajectory already ends there.
        EXPECT_EQ(MotionEndingPosition(), (Point {500, 0, 0}));
        MotionFlush(true);
    }),
        0);
    EXPECT_EQ(ticks().back().x, 500);
    EXPECT_TRUE(TrajPop());
    EXPECT_EQ(traj, &trajMain);
    EXPECT_FALSE(TrajPop());
}

TEST_F(Planner, EncodersAndReorigin)
{
    UpdateEncoders(10, 20, 30);
    EXPECT_EQ(CorrectedPosition(AXIS_Y), 20);
    EXPECT_EQ(MotionEndingPosition(), (Point {10, 20, 30}));
    ReoriginX(500);
    EXPECT_EQ(currEncoder[AXIS_X], 500);
    EXPECT_EQ(CorrectedPosition(AXIS_X), 500);
    EXPECT_TRUE(allowServoingFlag);
    // With servo flags set, a flag change corrects the backlash once.
    PIDSetFlags = 4;
    UpdateEncoder(AXIS_X, 600);
    UpdateEncoder(AXIS_X, 700);
    // The total is 100 and not 200: the second update finds the flags equal to those remembered in
    // PIDLastFlags and corrects nothing.
    EXPECT_EQ(currBacklash[AXIS_X], 100);
    EXPECT_EQ(PIDLastFlags & 0xf, 4);
    PIDSetFlags = 0;
    ResetEncoder(AXIS_X, 0);
    EXPECT_EQ(currBacklash[AXIS_X], 0);
    EXPECT_EQ(servoSetPoint[AXIS_X], 0);
    // The next start of motion takes the X travel direction from the flags.
    MotionInit();
    EXPECT_EQ(blq.XTravDir, 1);
}

} // namespace
