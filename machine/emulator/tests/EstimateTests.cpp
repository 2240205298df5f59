// The time-estimate fixture suite: whole cut programs run through the
// emulated firmware at every quality. Every case is also checked against
// the invariants of a run: the seconds recomputed in float from the
// counters, ticks within the axis limits, speed changes within the
// planner's step, the run ending at home, and a repeat after a different
// program giving the same result.
#include "machine/emulator/Frame.h"
#include "machine/emulator/Motion.h"
#include "machine/emulator/exec/Estimate.h"
#include "machine/emulator/exec/Project.h"
#include "machine/emulator/exec/Carve.h"
#include "machine/emulator/exec/Reader.h"
#include "machine/emulator/tests/EmuTestUtil.h"
#include "machine/emulator/tests/ProgramBuilder.h"
#include "machine/program/Script.h"
#include "machine/program/tests/FakeBoard.h"
#include "bits/Bit.h"
#include "tests/common/Fixture.h"
#include <bit>
#include <cstring>
#include <gtest/gtest.h>

using namespace emu;
using emutest::ProgramBuilder;

namespace {

struct Tick
{
    int x, y, z, v;
};
std::vector<Tick> g_ticks;

void recordTick(int x, int y, int z)
{
    g_ticks.push_back({x, y, z, lastOutVelocity});
}

// The estimate formula, written out again from its float constants.
float recompute(const EstimateReport& r, int quality)
{
    const float tick = std::bit_cast<float>(0x3a7fda40u);
    const float factors[5] = {1.0f, std::bit_cast<float>(0x3f895810u), std::bit_cast<float>(0x3f8c49bau),
        std::bit_cast<float>(0x3f89ba5eu), std::bit_cast<float>(0x3f818937u)};
    float t = static_cast<float>(r.rasterPoints) * tick;
    if (quality >= 1 && quality <= 4)
        t = t * factors[quality];
    t = (static_cast<float>(r.vectorPoints) * tick) * std::bit_cast<float>(0x3f8a3d71u) + t;
    return static_cast<float>(45 * r.bitChanges) + t;
}

bool sameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

EstimateReport run(const QByteArray& program, int quality, std::vector<Tick>* ticks = nullptr)
{
    g_ticks.clear();
    emulator_callback(EM_CB_OUTPOINT, reinterpret_cast<em_fn>(&recordTick));
    EstimateReport r
        = estimateProgram(program.isNull() ? nullptr : reinterpret_cast<const uint8_t*>(program.constData()),
            static_cast<size_t>(program.size()), quality);
    emulator_callback(EM_CB_OUTPOINT, nullptr);
    if (ticks)
        *ticks = g_ticks;
    return r;
}

bool sameReport(const EstimateReport& a, const EstimateReport& b)
{
    return a.code == b.code && a.errorCode == b.errorCode && a.errorLine == b.errorLine
        && a.rasterPoints == b.rasterPoints && a.vectorPoints == b.vectorPoints
        && a.bitChanges == b.bitChanges && a.moves == b.moves && a.sqrts == b.sqrts
        && sameBits(a.seconds, b.seconds) && a.warnings == b.warnings;
}

// A program that moves the machine elsewhere first, so that a repeat shows
// whether anything of the previous run leaks into the next.
QByteArray otherProgram()
{
    ProgramBuilder p;
    p.flatBoard();
    p.bitHeader(1);
    p.bitEntry(0, 2, 0x10, 2, 16);
    p.loadBit(0);
    p.drill(100, 50, 6, 8, 16);
    p.end();
    return p.bytes;
}

// Runs the program at every quality and checks the invariants; returns the
// four reports.
std::vector<EstimateReport> checked(const QByteArray& program, const char* name)
{
    std::vector<EstimateReport> reports;
    for (int q = 1; q <= 4; ++q) {
        SCOPED_TRACE(std::string(name) + " q" + std::to_string(q));
        std::vector<Tick> ticks;
        const EstimateReport r = run(program, q, &ticks);
        EXPECT_TRUE(sameBits(r.seconds, recompute(r, q))) << r.seconds << " vs " << recompute(r, q);
        EXPECT_EQ(static_cast<size_t>(r.rasterPoints) + static_cast<size_t>(r.vectorPoints), ticks.size());
        // The planner starts from rest at a velocity of 2 counts per tick.
        Tick prev {0, 0, 0, 2};
        int worstStep[3] = {0, 0, 0};
        int worstSpeed = 0;
        for (const Tick& t : ticks) {
            worstStep[0] = std::max(worstStep[0], std::abs(t.x - prev.x));
            worstStep[1] = std::max(worstStep[1], std::abs(t.y - prev.y));
            worstStep[2] = std::max(worstStep[2], std::abs(t.z - prev.z));
            if (t.v > prev.v)
                worstSpeed = std::max(worstSpeed, t.v - prev.v);
            prev = t;
        }
        // The planner caps each axis's planned delta at 60, 60 and 30 counts
        // per tick; the velocity rounded to whole counts per tick along the
        // path and the truncated positions may add one count to a tick.
        EXPECT_LE(worstStep[0], 61);
        EXPECT_LE(worstStep[1], 61);
        EXPECT_LE(worstStep[2], 31);
        // Acceleration: at most 2 counts per tick per tick.
        EXPECT_LE(worstSpeed, 2);
        if (r.code == 0 && !ticks.empty()) {
            EXPECT_EQ(ticks.back().y, 0);
            EXPECT_EQ(ticks.back().z, 0);
        }
        if (r.code == 0) {
            EXPECT_EQ(MotionEndingPosition().y, 0);
            EXPECT_EQ(MotionEndingPosition().z, 0);
        }
        // The same program again, and again after a different one.
        EXPECT_TRUE(sameReport(r, run(program, q)));
        run(otherProgram(), q % 4 + 1);
        std::vector<Tick> again;
        EXPECT_TRUE(sameReport(r, run(program, q, &again)));
        EXPECT_EQ(again.size(), ticks.size());
        reports.push_back(r);
    }
    return reports;
}

QByteArray minimalProgram()
{
    ProgramBuilder p;
    p.projectInfo();
    p.setQuality(2);
    p.end();
    return p.bytes;
}

class ProgramEstimate : public ::testing::Test
{
protected:
    void TearDown() override
    {
        emulator_callback(EM_CB_OUTPOINT, nullptr);
        duz_setQuality(0);
    }
};

TEST_F(ProgramEstimate, MinimalProgramCostsNothingAtEveryQuality)
{
    for (const EstimateReport& r : checked(minimalProgram(), "minimal")) {
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.rasterPoints, 0);
        EXPECT_EQ(r.vectorPoints, 0);
        EXPECT_EQ(r.bitChanges, 0);
        EXPECT_EQ(r.moves, 0);
        EXPECT_EQ(r.sqrts, 0);
        EXPECT_EQ(std::bit_cast<uint32_t>(r.seconds), 0u);
        EXPECT_TRUE(r.warnings.empty());
    }
}

TEST_F(ProgramEstimate, NullAndEmptyPrograms)
{
    EXPECT_EQ(run(QByteArray(), 2).code, 50);
    double seconds = -1;
    installProjectExecutor();
    EXPECT_EQ(duz_emulate(QByteArray(), &seconds), 50);
    EXPECT_EQ(seconds, -1.0);
    const EstimateReport empty = run(QByteArray(""), 2);
    EXPECT_EQ(empty.code, 0);
    ASSERT_EQ(empty.warnings.size(), 1u);
    EXPECT_EQ(empty.warnings[0], "EMULATOR: duzError(9,0)");
    EXPECT_EQ(duz_emulate(QByteArray(""), &seconds), 0);
    EXPECT_EQ(seconds, 0.0);
    checked(QByteArray(""), "empty");
}

// One program per error code of the reader and the executor.
TEST_F(ProgramEstimate, ErrorCodes)
{
    struct Case
    {
        const char* name;
        int code;
        int line;
        std::function<void(ProgramBuilder&)> build;
        bool end = true; // append the end command
    };
    const std::vector<Case> cases = {
        {"bad framing", 52, 0,
            [](ProgramBuilder& p) {
                p.projectInfo();
                p.bytes.append("\xE3\x3E\x08\x00", 4);
            }},
        {"unknown code", 54, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.header(0);
            }},
        {"code 5", 27, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.header(5);
            }},
        {"bit entry before board", 23, 0,
            [](ProgramBuilder& p) {
                p.projectInfo();
                p.bitHeader(1);
                p.bitEntry(0, 2, 1, 1, 16);
            }},
        {"zero resolution", 23, 0,
            [](ProgramBuilder& p) {
                p.projectInfo();
                p.boardHeader(0, 12, 192, 384);
            }},
        {"bit count 19", 66, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.bitHeader(19);
            }},
        {"quality 0", 26, 0,
            [](ProgramBuilder& p) {
                p.projectInfo();
                p.setQuality(0);
            }},
        {"format 9", 25, 0, [](ProgramBuilder& p) { p.projectInfo(9); }},
        {"raster 2.25 in deep", 24, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.bitHeader(1);
                p.bitEntry(0, 2, 1, 1, 16);
                p.loadBit(0);
                p.raster(10, 10, 2, 2, 36, {{1, 2}, {3, 4}});
            }},
        {"vector pass below 1/16 in", 59, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.vector({{0, 0, 1}, {10, 0, 1}}, 1, 0);
            }},
        {"bit entry index", 20, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.bitHeader(1);
                p.bitEntry(1, 2, 1, 1, 16);
            }},
        {"bit use", 21, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.bitHeader(1);
                p.bitEntry(0, 2, 1, 13, 16);
            }},
        {"load bit index", 22, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.bitHeader(1);
                p.bitEntry(0, 2, 1, 1, 16);
                p.loadBit(2);
            }},
        {"board header in format 4", 63, 0,
            [](ProgramBuilder& p) {
                p.projectInfo(4);
                p.boardHeader(16, 12, 192, 384);
            }},
        {"load bit body missing", 55, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.header(1);
            },
            false},
        {"load wood name missing", 56, 0,
            [](ProgramBuilder& p) {
                p.projectInfo();
                p.boardHeader(16, 12, 192, 384);
                p.header(2);
                p.bytes.append("Short", 5);
            }},
        {"raster data out of reach", 57, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.header(3);
                p.u32(0x7fffff);
                p.bytes.append(QByteArray(18, '\0'));
            }},
        {"vector data out of reach", 60, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.header(4);
                p.u32(0x7fffff);
                p.u16(0x200);
                p.u24(0);
                p.u24(0);
                p.u16(1);
                p.u16(16);
            }},
        {"edge rout pass below 1/16 in", 61, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.edgeRout(0, 4, 0);
            }},
        {"drill pass below 1/16 in", 62, 0,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.drill(10, 10, 4, 8, 0);
            }},
        {"drill deeper than the board", 8192, 395,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.drill(100, 50, 14, 8, 16);
            }},
        {"drill narrower than every bit", 12288, 388,
            [](ProgramBuilder& p) {
                p.flatBoard();
                p.drill(100, 50, 6, 0, 16);
            }},
        {"rotary board 13.002 in across", 12, 637,
            [](ProgramBuilder& p) {
                p.projectInfo();
                p.setQuality(2);
                p.boardHeader(1000, 1000, 13002, 10000, 0x40, 0x2000, 0, 500);
                p.loadWood();
            }},
    };
    for (const Case& c : cases) {
        ProgramBuilder p;
        c.build(p);
        if (c.end)
            p.end();
        const std::vector<EstimateReport> reports = checked(p.bytes, c.name);
        for (const EstimateReport& r : reports) {
            EXPECT_EQ(r.code, c.code) << c.name;
            EXPECT_EQ(r.errorLine, c.line) << c.name;
            if (c.line != 0) {
                EXPECT_EQ(r.errorCode, c.code) << c.name;
            }
        }
        if (c.code == 12288) {
            ASSERT_FALSE(reports[0].warnings.empty());
            EXPECT_EQ(reports[0].warnings[0], "EMULATOR: called to ui_getSelect(\"^Abort Project?\",0,2)");
        } else if (c.line == 0) {
            ASSERT_FALSE(reports[0].warnings.empty()) << c.name;
            EXPECT_EQ(reports[0].warnings.back(), "EMULATOR: duzError(" + std::to_string(c.code) + ",0)");
        }
    }
    // A rotary board of 13.0005 in across is accepted.
    ProgramBuilder ok;
    ok.projectInfo();
    ok.setQuality(2);
    ok.boardHeader(10000, 10000, 130005, 100000, 0x40, 0x2000, 0, 5000);
    ok.loadWood();
    ok.end();
    EXPECT_EQ(run(ok.bytes, 2).code, 0);
}

TEST_F(ProgramEstimate, HeaderCutShortIsEndOfDataForTheReader)
{
    const QByteArray bytes("\xE3\x3E\x07", 3);
    codeptr = reinterpret_cast<const u8*>(bytes.constData());
    codelen = bytes.size();
    FileUtil file;
    file.mount();
    file.identity = codeptr;
    ProjectNew reader;
    ASSERT_EQ(reader.open(file, false), 0);
    int code = 0;
    EXPECT_EQ(reader.getNextCmdHeader(code), 53);
    reader.close();
    file.unmount();
    // In a run the end of the data ends the program successfully.
    const EstimateReport r = run(bytes, 2);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.warnings.back(), "EMULATOR: duzError(9,0)");
}

// Mended: zero rows, columns or level word in a raster's data fail with the
// row error instead of dividing by zero.
TEST_F(ProgramEstimate, ZeroRasterDimensionsFailWithTheRowError)
{
    struct Case
    {
        std::vector<std::vector<int>> rows;
        int level;
    };
    for (const Case& c : {Case {{}, 4096}, Case {{{}}, 4096}, Case {{{1, 2}, {3, 4}}, 0}}) {
        ProgramBuilder p;
        p.flatBoard();
        p.bitHeader(1);
        p.bitEntry(0, 2, 1, 1, 16);
        p.loadBit(0);
        p.raster(10, 10, 2, 2, 4, c.rows, c.level);
        p.end();
        EXPECT_EQ(checked(p.bytes, "zero raster")[0].code, 9);
    }
}

// Mended: a rotary board whose turned depth is 0 fails with 23 instead of
// dividing the circumference by it.
TEST_F(ProgramEstimate, RotaryRasterWithoutDepthFails)
{
    ProgramBuilder p;
    p.projectInfo();
    p.setQuality(2);
    p.boardHeader(16, 16, 64, 64, 0x40, 0x2000, 0, 0);
    p.loadWood();
    p.bitHeader(1);
    p.bitEntry(0, 2, 1, 1, 16);
    p.loadBit(0);
    p.raster(0, 0, 2, 2, 4, {{1, 2}, {3, 4}});
    p.end();
    EXPECT_EQ(checked(p.bytes, "rotary without depth")[0].code, 23);
}

// Mended: a carve-on-scan board's load runs as a first-face load.
TEST_F(ProgramEstimate, CarveOnScanBoardRuns)
{
    ProgramBuilder scan;
    scan.projectInfo();
    scan.setQuality(2);
    scan.boardHeader(16, 12, 192, 384, 0x80);
    scan.loadScanWood();
    scan.end();
    ProgramBuilder flat;
    flat.projectInfo();
    flat.setQuality(2);
    flat.boardHeader(16, 12, 192, 384, 0x80);
    flat.loadWood(1);
    flat.end();
    const auto a = checked(scan.bytes, "scan");
    const auto b = checked(flat.bytes, "flat");
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(a[q].code, 0);
        EXPECT_EQ(a[q].vectorPoints, b[q].vectorPoints);
        EXPECT_TRUE(sameBits(a[q].seconds, b[q].seconds));
    }
}

TEST_F(ProgramEstimate, ThroughDrillIsTheSameAtEveryQuality)
{
    ProgramBuilder p;
    p.flatBoard(0x2040);
    p.bitHeader(1);
    p.bitEntry(0, 2, 0x10, 2, 16);
    p.loadBit(0);
    p.drill(192, 96, 0, 8, 16, true);
    p.end();
    const auto reports = checked(p.bytes, "through drill");
    for (const EstimateReport& r : reports) {
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.rasterPoints, 0);
        EXPECT_GT(r.vectorPoints, 0);
        EXPECT_EQ(r.vectorPoints, reports[0].vectorPoints);
        EXPECT_EQ(r.bitChanges, reports[0].bitChanges);
        EXPECT_TRUE(sameBits(r.seconds, reports[0].seconds));
    }
    // Hand bound: the travel of 12 in along X to the hole at no more than
    // 60 counts per tick (7690 ticks), the plunge of 0.82 in (0.75 + 0.07)
    // at the drill feed of 102/256 in/s (2100 ticks) and the widening
    // spiral of about 4.2 in at that feed (10900 ticks).
    EXPECT_GE(reports[0].vectorPoints, 7690 + 2100 + 10000);
    EXPECT_EQ(reports[0].vectorPoints, 23497); // regression pin
    EXPECT_EQ(reports[0].bitChanges, 1);
}

// A raster of 1 x 1 in at quality 1 to 4: finer steps and lower top speeds
// never make it faster.
TEST_F(ProgramEstimate, RasterPointsDoNotDropFromQuality1To4)
{
    ProgramBuilder p;
    p.flatBoard();
    p.bitHeader(1);
    p.bitEntry(0, 2, 1, 1, 16);
    p.loadBit(0);
    std::vector<std::vector<int>> rows(16, std::vector<int>(16));
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            rows[size_t(r)][size_t(c)] = (r * 97 + c * 61) % 2048 + 1024;
    p.raster(40, 40, 16, 16, 4, rows);
    p.end();
    const auto reports = checked(p.bytes, "raster");
    for (size_t q = 0; q < 4; ++q) {
        EXPECT_EQ(reports[q].code, 0);
        EXPECT_GT(reports[q].rasterPoints, 0);
        if (q > 0) {
            EXPECT_GE(reports[q].rasterPoints, reports[q - 1].rasterPoints);
        }
    }
    // Hand bound: the lines of a 1 in square at quality 2 with a 1/16 in
    // radius bit are 300 counts apart, so 128 lines of 1 in across (6580
    // counts at no more than 60 counts per tick).
    EXPECT_GE(reports[1].rasterPoints, 128 * 6580 / 60);
    const int expected[4] = {30317, 38814, 65141, 151956};
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(reports[size_t(q)].rasterPoints, expected[q]) << "q" << q + 1;
}

TEST_F(ProgramEstimate, LineAndCubic)
{
    ProgramBuilder line;
    line.flatBoard();
    line.bitHeader(1);
    line.bitEntry(0, 2, 8, 3, 16);
    line.loadBit(0);
    line.vector({{16, 16, 2}, {160, 16, 2}}, 2, 16);
    line.end();
    ProgramBuilder cubic;
    cubic.flatBoard();
    cubic.bitHeader(1);
    cubic.bitEntry(0, 2, 8, 3, 16);
    cubic.loadBit(0);
    cubic.vector({{16, 16, 2}, {64, 100, 0, true}, {112, -60, 0, true}, {160, 16, 2}}, 2, 16);
    cubic.end();
    // Hand bound for the line: 9 in along X (346050 counts) plus the 1 in
    // travel from home, at no more than 60 counts per tick: 6409 ticks.
    const int kLine[4] = {10034, 11608, 14031, 18026};
    const int kCubic[4] = {11389, 13165, 15814, 20286};
    const auto l = checked(line.bytes, "line");
    const auto c = checked(cubic.bytes, "cubic");
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(l[size_t(q)].code, 0);
        EXPECT_EQ(c[size_t(q)].code, 0);
        EXPECT_GE(l[size_t(q)].vectorPoints, (9 * 38450 + 38450) / 60);
        // The curve is longer than the chord and slows in its bends.
        EXPECT_GT(c[size_t(q)].vectorPoints, l[size_t(q)].vectorPoints);
        EXPECT_GT(c[size_t(q)].sqrts, l[size_t(q)].sqrts);
        EXPECT_EQ(l[size_t(q)].vectorPoints, kLine[q]) << "q" << q + 1;
        EXPECT_EQ(c[size_t(q)].vectorPoints, kCubic[q]) << "q" << q + 1;
    }
}

TEST_F(ProgramEstimate, ASplineCountsOneRootPerLeg)
{
    // A spline whose four points coincide: its three legs take one root
    // each and nothing else moves.
    installProjectExecutor();
    emulator_init();
    const i32 before = counters.sqrts;
    EXPECT_EQ(emutest::guarded([] { ProcessVectorSpline(5, 5, 0, 5, 5, 5, 5, 5, 5, 0, 1000, 500); }), 0);
    EXPECT_EQ(counters.sqrts, before + 3);
}

TEST_F(ProgramEstimate, ATruncatedRasterRowFailsWithTheReadIndex)
{
    // Two rows of two samples (two bytes each, then two check words); the
    // second row's last check byte is cut off, so its data ends 7 bytes after
    // the row start. Each of the three attempts rereads the row from its
    // start; the last fails at the read index the buffer reached: 7.
    ProgramBuilder p;
    p.flatBoard();
    p.bitHeader(1);
    p.bitEntry(0, 2, 1, 1, 16);
    p.loadBit(0);
    p.raster(10, 10, 2, 2, 4, {{1, 2}, {3, 4}});
    p.end();
    QByteArray cut = p.bytes;
    cut.chop(1); // the raster data is the last block
    EXPECT_EQ(run(cut, 2).code, 7);
    // fuzz/regressions/estimate/truncated-raster-row holds this program after
    // a quality byte.
}

TEST_F(ProgramEstimate, ADrillAlreadyAtItsDepthRunsItsFirstPeck)
{
    // The pecks repeat until the depth is reached, so the first runs even
    // at depth 0: its widening spiral costs about what it costs one step
    // deeper, where a skipped peck would cost nothing.
    auto points = [](int depth) {
        ProgramBuilder p;
        p.flatBoard(0x2040);
        p.bitHeader(1);
        p.bitEntry(0, 2, 0x10, 2, 16);
        p.loadBit(0);
        p.drill(192, 96, depth, 8, 16);
        p.end();
        const EstimateReport r = run(p.bytes, 2);
        EXPECT_EQ(r.code, 0) << depth;
        return r.vectorPoints;
    };
    ProgramBuilder none;
    none.flatBoard(0x2040);
    none.end();
    const int travelOnly = run(none.bytes, 2).vectorPoints;
    const int atZero = points(0), oneStep = points(1);
    EXPECT_GT(atZero - travelOnly, (oneStep - travelOnly) * 9 / 10);
    EXPECT_LE(atZero, oneStep);
}

TEST_F(ProgramEstimate, TwoBitsCountOneChangeBetweenCuts)
{
    auto program = [](bool second) {
        ProgramBuilder p;
        p.flatBoard();
        p.bitHeader(2);
        p.bitEntry(0, 2, 0x10, 2, 16);
        p.bitEntry(1, 8, 0x4000, 11, 16);
        p.loadBit(0);
        p.drill(100, 50, 6, 8, 16);
        if (second) {
            p.loadBit(1);
            p.keyhole(200, 50, 4, 16);
        }
        p.end();
        return p.bytes;
    };
    const auto one = checked(program(false), "one cut");
    const auto two = checked(program(true), "two cuts");
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(two[size_t(q)].code, 0);
        // Hand count: the two bit entries load their bits, the first load
        // goes back to the cutting bit, the second to the keyhole bit, which
        // the keyhole finds loaded.
        EXPECT_EQ(one[size_t(q)].bitChanges, 3);
        EXPECT_EQ(two[size_t(q)].bitChanges, 4);
        EXPECT_GE(two[size_t(q)].seconds - one[size_t(q)].seconds, 45.0f);
    }
}

// A pocket of 128 x 128 cells (2 x 2 in at 64 cells per inch, 1/16 in
// deep) written by the cut program builder, kept byte for byte as a
// fixture, then estimated.
TEST_F(ProgramEstimate, PocketFromTheBuilder)
{
    static Bit ball("Ballnose 1/4", Bit::Ballnose, 0.25f, 0);
    FakeBoard board(1536, 768, 48, 64);
    for (int y = 64; y < 192; ++y)
        for (int x = 128; x < 256; ++x)
            board.set(0, x, y, 64);
    Script s(0x01020304, 0x0A0B0C0D);
    s.loadPiece(&board, 0, 0);
    s.carveRaster(&board, 0, 128, 64, 128, 128, &ball, 0, 0);
    const QByteArray program = s.data();
    ASSERT_FALSE(program.isEmpty()) << qPrintable(s.error());
    fixture::writeIfAsked("estimate", "pocket.cut", program);
    EXPECT_TRUE(fixture::sameBytes(fixture::read("estimate", "pocket.cut"), program));
    const auto reports = checked(program, "pocket");
    // Hand bound at quality 2: lines 300 counts apart over 2 in of X are
    // 256 lines of 2 in across Y (13160 counts at no more than 60 per tick).
    EXPECT_GE(reports[1].rasterPoints, 256 * 13160 / 60);
    const int expected[4][3] = {{91202, 601, 1}, {120343, 601, 1}, {216699, 601, 1}, {544753, 601, 1}};
    for (size_t q = 0; q < 4; ++q) {
        EXPECT_EQ(reports[q].code, 0);
        if (q > 0) {
            EXPECT_GE(reports[q].rasterPoints, reports[q - 1].rasterPoints);
        }
        EXPECT_EQ(reports[q].rasterPoints, expected[q][0]) << "q" << q + 1;
        EXPECT_EQ(reports[q].vectorPoints, expected[q][1]) << "q" << q + 1;
        EXPECT_EQ(reports[q].bitChanges, expected[q][2]) << "q" << q + 1;
    }
}

} // namespace
