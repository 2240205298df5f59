#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "machine/program/Script.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/compile/DemoBoard.h"
#include "model/cut/Cut.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

int depth(const Board& b, int x, int y) { return b.depthRow(TopFace, y)[x]; }

} // namespace

TEST(MultiBit, TheFinishingPassKeepsOnlyWhatTheRoughingBitLeft)
{
    initStandardBits();
    Board board(16, 64, 64, 20, Inches, "multi");
    // A wide pocket the 1/4 inch ballnose clears, and a slot one cell wide
    // that only the finishing bit reaches.
    for (int j = 8; j < 32; ++j)
        for (int i = 8; i < 32; ++i)
            board.depthRow(TopFace, j)[i] = 64;
    for (int j = 10; j < 40; ++j)
        board.depthRow(TopFace, j)[50] = 64;
    board.multiBit(TopFace, 0, 0, 64, 64, st16, 0);
    EXPECT_EQ(depth(board, 20, 20), 0);  // roughed out: nothing left to finish
    EXPECT_EQ(depth(board, 50, 25), 64); // the slot is finished to full depth
    EXPECT_EQ(depth(board, 45, 25), 0);
    EXPECT_EQ(depth(board, 60, 60), 0);
}

TEST(MultiBit, CompilingWithTwoBitsGivesAnotherProgram)
{
    DemoBoardOptions options;
    options.cellsPerInch = 16;
    options.reliefs = 2;
    auto board = buildDemoBoard(options);
    board->synchronousRender = true;
    board->authorId = board->ownerId = Base32(0x1234u);
    QString error;
    const QByteArray one = board->compile(false, &error);
    ASSERT_TRUE(error.isNull()) << error.toStdString();
    const QByteArray two = board->compile(true, &error);
    ASSERT_TRUE(error.isNull()) << error.toStdString();
    ASSERT_FALSE(two.isEmpty());
    const int m1 = Script::getMetaDataOffset(one), m2 = Script::getMetaDataOffset(two);
    EXPECT_NE(m1 > 0 ? one.left(m1) : one, m2 > 0 ? two.left(m2) : two);
    // Compiling ends with the board back in its interactive state.
    EXPECT_FALSE(board->compilePassRunning());
}

TEST(CompositeBits, EveryMemberCutsAlongItsOwnOffsetAndLift)
{
    initStandardBits();
    Bit composite("pair", Bit::Composite, 0.5f, 0);
    composite.members = {{st16, 0.25f, 0.0f}, {st16, -0.25f, 0.125f}};
    auto run = [&](bool flipped, int* rowPlus, int* rowMinus) {
        Board board(16, 100, 60, 10, Inches, "composite");
        board.synchronousRender = true;
        auto* line = new Carving(&board, TopFace, Carving::VectorOutline);
        line->addVertex(Dim(20), Dim(30), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        line->addVertex(Dim(80), Dim(30), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
        line->cut->bit = &composite;
        line->cut->depth = Dim(4);
        line->hFlipped = flipped;
        board.render();
        EXPECT_EQ(depth(board, 50, 30), 0); // nothing on the line itself
        *rowPlus = depth(board, 50, 34);
        *rowMinus = depth(board, 50, 26);
    };
    int plus = 0, minus = 0;
    run(false, &plus, &minus);
    // One member 4 cells to each side; the lifted one cuts 2 cells higher.
    EXPECT_EQ(std::max(plus, minus), 64);
    EXPECT_EQ(std::min(plus, minus), 32);
    // A carving flipped on one axis swaps the members' sides.
    int fplus = 0, fminus = 0;
    run(true, &fplus, &fminus);
    EXPECT_EQ(fplus, minus);
    EXPECT_EQ(fminus, plus);
}

TEST(RotaryRender, KeepOutsFlatAndPartingRowsRamp)
{
    initStandardBits();
    Board board(64, 256, 256, 20, Inches, "rotary");
    board.rotary = true;
    board.partOffDepth = 5;
    const int W = board.faceWidth(TopFace), H = board.faceHeight(TopFace);
    // A flat relief over the whole face carves 31/16 cells everywhere.
    std::vector<uint16_t> cells(size_t(W) * H, 100);
    auto* c = new Carving(&board, TopFace, Pattern("flat", W, H, cells.data()), Dim(0), Dim(0), Dim(W), Dim(H),
                          Dim(2));
    c->cut->rise = Dim(0);
    c->feather = 0;
    c->optLevel = 0;
    board.render(TopFace, true, nullptr);
    EXPECT_EQ(board.minimumBodyDepth, 31);
    auto row = [&](int j) {
        const int16_t* r = board.depthRow(TopFace, j);
        for (int i = 1; i < W; ++i)
            EXPECT_EQ(r[i], r[0]) << "row " << j << " is not level";
        return int(r[0]);
    };
    // Head keep-out: rows 0 .. 31 (half an inch); tail keep-out: the last 19.
    for (int j : {0, 31, H - 19, H - 1})
        EXPECT_EQ(row(j), 31) << j;
    // The parting rows ramp from the body's shallowest depth towards the
    // part-off depth (20 - 5 cells) over a tenth of an inch.
    const int ramp[] = {31, 63, 96, 128, 161, 194};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(row(32 + k), ramp[k]) << "head parting row " << k;
        EXPECT_EQ(row(H - 20 - k), ramp[k]) << "tail parting row " << k;
    }
    EXPECT_EQ(row(38), 31); // the body is left as carved
    EXPECT_EQ(row(H - 26), 31);
}
