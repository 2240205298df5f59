// The render's seams: a compile pass writes each cut through the output it
// is handed, in the order it makes them; the renderer keeps what it learns
// of a carving in its plan, apart from the carving, for as long as the
// carving is on the board; and the plain way of applying a bit, which the
// faster ways are checked against, on a face small enough to work out by
// hand.
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/render/BitApply.h"
#include "model/render/BoardRenderer.h"
#include "model/render/RenderOutput.h"
#include "model/render/RenderWay.h"
#include "model/render/tests/HeldMaps.h"
#include "tests/common/Fixture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Every call the render makes, as a line of text.
class RecordingOutput final : public RenderOutput
{
public:
    std::vector<std::string> calls;

    void beginPiece(Face face, int kind) override { add("piece", {double(face), double(kind)}); }
    void setSource(const CarvingNode* source) override
    {
        calls.push_back("source " + (source ? source->name().toStdString() : std::string("none")));
    }
    void outlineTooLong() override { add("too long", {}); }
    void backDepth(int depth) override { add("back depth", {double(depth)}); }
    void carveRaster(Face face, int x0, int y0, int w, int h, Bit* bit, int floor, unsigned short flags) override
    {
        add("raster " + name(bit), {double(face), double(x0), double(y0), double(w), double(h), double(floor),
                                    double(flags)});
    }
    void vectorBegin(Bit* bit, unsigned short flags, unsigned short maxPassDepth) override
    {
        add("vector " + name(bit), {double(flags), double(maxPassDepth)});
    }
    void vectorPoint(int x, int y, int z) override { add("point", {double(x), double(y), double(z)}); }
    void vectorOptimal(double x, double y, double z, double surface) override { ++optimal; }
    void vectorFlush() override {}
    void vectorEnd() override { add("end", {}); }
    void cutBegin(unsigned short flags, int pass1, int pass2, int pass3, int minX, int maxX, int minY, int maxY,
                  unsigned short tabHeight, unsigned short minTabs, unsigned short tabSpacing,
                  unsigned short maxPassDepth, Bit* bit) override
    {
        add("cut " + name(bit), {double(flags), double(minX), double(maxX), double(minY), double(maxY)});
    }
    void cutEnd() override { add("cut end", {}); }
    void drill(Face face, Bit* bit, double diameter, double x, double y, double depth,
               unsigned short maxPassDepth) override
    {
        add("drill " + name(bit), {double(face), diameter, x, y, depth});
    }
    void drillThrough(Face face, Bit* bit, double diameter, double x, double y, unsigned short maxPassDepth) override
    {
        add("drill through " + name(bit), {double(face), diameter, x, y});
    }
    void keyhole(int x1, int y1, Bit* bit, int x2, int y2, int depth) override
    {
        add("keyhole " + name(bit), {double(x1), double(y1), double(x2), double(y2), double(depth)});
    }
    void edgeRout(Bit* bit, int depth, int inset, unsigned short maxPassDepth) override
    {
        add("edge rout " + name(bit), {double(depth), double(inset)});
    }

    // vectorOptimal points, counted only (many per path).
    int optimal = 0;

private:
    static std::string name(const Bit* bit) { return bit ? bit->name.toStdString() : std::string("-"); }
    void add(const std::string& what, std::initializer_list<double> values)
    {
        std::string line = what;
        for (double v : values)
            line += " " + std::to_string(int(std::lround(v)));
        calls.push_back(line);
    }
};

int cellsOwnedBy(const Board& board, Face face, int owner)
{
    const size_t n = size_t(board.faceWidth(face)) * size_t(board.faceHeight(face));
    return int(std::count(board.ownerMap(face), board.ownerMap(face) + n, uint16_t(owner)));
}

Carving* drillHole(Board& board, double x, double y, double depth, double diameter, const char* name)
{
    auto* drill = new Carving(&board, TopFace, Carving::DrillHole);
    drill->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    drill->cut->cutBit = st16;
    drill->cut->depth = Dim(depth);
    drill->cut->diameter = Dim(diameter);
    drill->setName(name);
    return drill;
}

} // namespace

TEST(RenderOutput, ACompileWritesEachCarvingsCutsWhereTheCarvingPlacesThem)
{
    initStandardBits();
    ASSERT_TRUE(st16 && st8);
    Board board(16, 64, 32, 8, Inches, "output");
    board.synchronousRender = true;
    drillHole(board, 40, 20, 0, 6, "Through");
    drillHole(board, 10, 12, 3, 4, "Blind");
    // The edge rout goes to the program as it stands (its depth and inset)
    // and cuts nothing into the maps while compiling.
    Carving* rout = board.setEdgeBit(st8);
    ASSERT_TRUE(rout);
    rout->cut->depth = Dim(5);
    rout->cut->inset = Dim(2);
    rout->setName("Edge");

    RecordingOutput out;
    board.renderer().compile(out, false);
    // The carvings one after another in the face's render order, the last
    // made first; a blind hole to its depth, the other through the board.
    const std::string s8 = st8->name.toStdString(), s16 = st16->name.toStdString();
    const std::vector<std::string> expected = {
        "piece 0 0",     "source Edge",    "edge rout " + s8 + " 5 2",
        "source Blind",  "drill " + s16 + " 0 4 10 12 3",
        "source Through", "drill through " + s16 + " 0 6 40 20",
        "source none",
    };
    ASSERT_EQ(board.renderList(TopFace).size(), 3);
    EXPECT_EQ(out.calls, expected);
    const int routOwner = renderDataOf(rout).index;
    EXPECT_EQ(routOwner, 1);
    EXPECT_EQ(cellsOwnedBy(board, TopFace, routOwner), 0);

    // An interactive render cuts it into the maps instead.
    board.render();
    EXPECT_GT(cellsOwnedBy(board, TopFace, routOwner), 0);
}

TEST(RenderOutput, TwoBitsCarveEachClusterRoughThenFine)
{
    initStandardBits();
    ASSERT_TRUE(bn4);
    Board board(16, 64, 32, 8, Inches, "two bits");
    board.synchronousRender = true;
    std::vector<uint16_t> dome(64);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            dome[size_t(j) * 8 + size_t(i)] = uint16_t(1 + 10 * std::min({i, j, 7 - i, 7 - j}));
    auto* relief = new Carving(&board, TopFace, Pattern("dome", 8, 8, dome.data()), Dim(20), Dim(10), Dim(8), Dim(8),
                               Dim(4));
    relief->setName("Dome");
    for (bool multiBit : {false, true}) {
        SCOPED_TRACE(multiBit ? "two bits" : "one bit");
        RecordingOutput out;
        board.renderer().compile(out, multiBit);
        std::vector<std::string> rasters;
        for (const std::string& call : out.calls)
            if (call.rfind("raster", 0) == 0)
                rasters.push_back(call);
        auto by = [](const std::string& call, const Bit* bit) {
            return call.rfind("raster " + bit->name.toStdString() + " ", 0) == 0;
        };
        auto flags = [](const std::string& call) { return call.substr(call.rfind(' ') + 1); };
        // Two bits: the quarter-inch ballnose roughs the cluster's window,
        // then the relief bit finishes it (flags 0, then 1).
        ASSERT_EQ(rasters.size(), multiBit ? 2u : 1u);
        EXPECT_TRUE(by(rasters.back(), board.reliefBit())) << rasters.back();
        if (multiBit) {
            EXPECT_TRUE(by(rasters[0], bn4)) << rasters[0];
            EXPECT_EQ(flags(rasters[0]), "0");
            EXPECT_EQ(flags(rasters[1]), "1");
        }
    }
}

TEST(RenderPlan, ACarvingsRenderDataGoesWithTheCarving)
{
    initStandardBits();
    Board board(16, 64, 32, 8, Inches, "plan");
    board.synchronousRender = true;
    Carving* first = drillHole(board, 10, 12, 3, 4, "First");
    Carving* second = drillHole(board, 40, 20, 3, 4, "Second");
    board.render();
    const RenderPlan& plan = board.renderer().plan();
    ASSERT_TRUE(plan.find(first) && plan.find(second));
    // The owner values are the places in the render list, the last made first.
    EXPECT_EQ(plan.find(second)->index, 1);
    EXPECT_EQ(plan.find(first)->index, 2);
    EXPECT_EQ(board.ownerRow(TopFace, 12)[10], 2);

    // A carving that leaves the board takes its data along: nothing of it
    // is left for a carving made later at the same address to find.
    board.clearUndo();
    const CarvingNode* gone = first;
    delete first;
    EXPECT_EQ(plan.find(gone), nullptr);
    Board other(16, 64, 32, 8, Inches, "other");
    ASSERT_TRUE(second->remove(false));
    second->setBoard(&other, TopFace);
    EXPECT_EQ(plan.find(second), nullptr);
    EXPECT_EQ(renderDataOf(second).index, 0) << "on its new board it starts afresh";
}

// The plain way on a 5 x 3 face under a straight bit 0.15 in wide at 16
// cells an inch: a disc 1.2 cells across the centre, so the cell and its
// four neighbours, each cut as deep as the source (depth + 1 - 1), worked
// out by hand.
TEST(BitApplyPlainly, StampAndSearchAsWorkedOutByHand)
{
    Bit bit("cross", Bit::Straight, 0.15f, 0);
    int r = 0;
    const short* footprint = bit.getData(16, &r, 16);
    ASSERT_TRUE(footprint);
    ASSERT_EQ(r, 1);
    EXPECT_EQ(std::vector<short>(footprint, footprint + 9), (std::vector<short>{0, 1, 0, 1, 1, 1, 0, 1, 0}));
    struct Case
    {
        const char* name;
        BitApplyMode mode;
        std::vector<int> levels;
        std::vector<int16_t> depth;
        std::vector<uint16_t> owner;
        std::vector<int16_t> wantDepth;
        std::vector<uint16_t> wantOwner;
    };
    const Case cases[] = {
        // Sources (2, 1) 10 deep and (4, 1) 12 deep, in raster order: the
        // first cuts 10 around it (never the cut-through cell above it), the
        // second 12 around it, over the first's 10 where it is deeper.
        {"stamp", BitApplyMode::Stamp, {0, 0, 0},
         {0, 0, -1, 0, 0, /**/ 0, 0, 10, 0, 12, /**/ 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, /**/ 0, 0, 1, 0, 2, /**/ 0, 0, 0, 0, 0},
         {0, 0, -1, 0, 12, /**/ 0, 10, 10, 12, 12, /**/ 0, 0, 10, 0, 12},
         {0, 0, 0, 0, 2, /**/ 0, 1, 1, 2, 2, /**/ 0, 0, 1, 0, 2}},
        // One source 10 deep among bare cells of level 50: at t the centre
        // leaves 11 - t of good volume and the four sides gouge t each, so
        // the deepest t with 100 (11 - t) >= 50 (11 + 3t) is 2.
        {"search", BitApplyMode::Optimize, {50, 0},
         {0, 0, 0, 0, 0, /**/ 0, 0, 10, 0, 0, /**/ 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, /**/ 0, 0, 1, 0, 0, /**/ 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, /**/ 0, 0, 2, 0, 0, /**/ 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, /**/ 0, 0, 1, 0, 0, /**/ 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heldmaps::Maps plain(5, 3), fast(5, 3);
        plain.depth = fast.depth = c.depth;
        plain.owner = fast.owner = c.owner;
        applyBitPlainly(plain.face(), 0, 0, 5, 3, &bit, 16, c.mode, c.levels, 0, nullptr);
        EXPECT_EQ(plain.depth, c.wantDepth);
        EXPECT_EQ(plain.owner, c.wantOwner);
        // The faster ways come to the same.
        applyBitToMapsSequential(fast.face(), 0, 0, 5, 3, &bit, 16, c.mode, c.levels, 0, nullptr);
        EXPECT_EQ(fast.depth, c.wantDepth);
        EXPECT_EQ(fast.owner, c.wantOwner);
    }
}
