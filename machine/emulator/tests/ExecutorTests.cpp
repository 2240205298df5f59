// The project executor: quality rules, rotary boards, cut-out passes.
#include "machine/emulator/Frame.h"
#include "machine/emulator/exec/Estimate.h"
#include "machine/emulator/exec/Project.h"
#include "machine/emulator/tests/ProgramBuilder.h"
#include <algorithm>
#include <gtest/gtest.h>

using namespace emu;
using emutest::ProgramBuilder;

namespace {

int g_deepest = 0;
void deepest(int, int, int z)
{
    g_deepest = std::max(g_deepest, z);
}

EstimateReport run(const QByteArray& p, int quality)
{
    return estimateProgram(reinterpret_cast<const uint8_t*>(p.constData()), size_t(p.size()), quality);
}

class Executor : public ::testing::Test
{
protected:
    void TearDown() override
    {
        emulator_callback(EM_CB_OUTPOINT, nullptr);
        duz_setQuality(0);
    }
};

TEST_F(Executor, QualityCommandAndUserQuality)
{
    ProgramBuilder p;
    p.projectInfo();
    p.setQuality(4);
    p.end();
    EXPECT_EQ(run(p.bytes, 0).code, 0);
    EXPECT_EQ(currQuality, 4);
    EXPECT_EQ(run(p.bytes, 3).code, 0);
    EXPECT_EQ(currQuality, 3);
}

// On a rotary board drill holes, keyholes, edge routs and cut-outs are
// skipped without effect.
TEST_F(Executor, RotaryBoardSkipsHolesRoutsAndCutOuts)
{
    auto program = [](bool withSkipped) {
        ProgramBuilder p;
        p.projectInfo();
        p.setQuality(2);
        p.boardHeader(16, 32, 64, 160, 0x40, 0x2000, 0, 16);
        p.loadWood();
        p.bitHeader(1);
        p.bitEntry(0, 2, 0x10, 2, 16);
        p.loadBit(0);
        if (withSkipped) {
            p.drill(10, 10, 4, 8, 16);
            p.keyhole(20, 10, 4, 8);
            p.edgeRout(0, 4, 16);
            p.cutVector({{0, 0, 0}, {20, 0, 0}}, 0, 0, 0, 0x43, 16);
        }
        p.end();
        return p.bytes;
    };
    const EstimateReport a = run(program(false), 2);
    const EstimateReport b = run(program(true), 2);
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(b.code, 0);
    EXPECT_EQ(a.vectorPoints, b.vectorPoints);
    EXPECT_EQ(a.bitChanges, b.bitChanges);
}

// A cut-out on a 0.75 in board with a cut-through: three passes of
// 0.82 / 3 in with a pass limit of 1/4 in, the last at the full depth.
TEST_F(Executor, CutOutPasses)
{
    auto program = [](unsigned pass1) {
        ProgramBuilder p;
        p.flatBoard(0x2040);
        p.bitHeader(1);
        p.bitEntry(0, 2, 0x10, 2, 16);
        p.loadBit(0);
        p.cutVector({{32, 32, 0}, {96, 32, 0}}, 0, pass1, 0, 0x43, 4);
        p.end();
        return p.bytes;
    };
    emulator_callback(EM_CB_OUTPOINT, reinterpret_cast<em_fn>(&deepest));
    g_deepest = 0;
    const EstimateReport r = run(program(0), 2);
    EXPECT_EQ(r.code, 0);
    // 13 cells (0.82 in rounded to cells) of 411 counts below the surface
    // at 2500; the pecking descent may pass the target by less than one
    // 0.008 in peck.
    EXPECT_GE(g_deepest, 2500 + 13 * 411);
    EXPECT_LT(g_deepest, 2500 + 13 * 411 + 53);
    // With a first pass word covering the whole cut depth (less than
    // 0.05 in left) nothing is cut: the run moves no more than the load and
    // the way home.
    ProgramBuilder none;
    none.flatBoard(0x2040);
    none.bitHeader(1);
    none.bitEntry(0, 2, 0x10, 2, 16);
    none.loadBit(0);
    none.end();
    g_deepest = 0;
    const EstimateReport skipped = run(program(12), 2);
    const EstimateReport baseline = run(none.bytes, 2);
    EXPECT_EQ(skipped.code, 0);
    EXPECT_EQ(skipped.vectorPoints, baseline.vectorPoints);
}

} // namespace
