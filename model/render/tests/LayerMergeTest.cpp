#include "model/board/Board.h"
#include "model/render/BoardRenderer.h"
#include "model/render/RenderWay.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "bits/StandardBits.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// An 8 x 8 relief whose samples rise from 1 at the top left to 141 at the
// bottom right, cut 4 cells deep at half the pattern's rise.
Carving* relief(Board* b, int x, int y, int depth = 4, int mergeType = 1, int clipType = 0)
{
    std::vector<uint16_t> cells(64);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            cells[size_t(j) * 8 + i] = uint16_t(1 + (i + j) * 10);
    Pattern p("p", 8, 8, cells.data());
    auto* c = new Carving(b, TopFace, p, Dim(x), Dim(y), Dim(8), Dim(8), Dim(depth));
    c->cut->rise = Dim(50);
    c->floorFeather = false;
    c->setMergeType(mergeType);
    c->setClipType(clipType);
    return c;
}

struct MergeBoard
{
    MergeBoard() : board(16, 120, 120, 20, Inches, "merge") { initStandardBits(); }
    int d(int x, int y) { return board.depthRow(TopFace, y)[x]; }
    int o(int x, int y) { return board.ownerRow(TopFace, y)[x]; }
    void merge() { board.render(TopFace, true, nullptr); }
    Board board;
};

TEST(LayerMerge, SamplesMapBetweenBaseMinusRiseAndBaseMinusOne)
{
    MergeBoard m;
    Carving* c = relief(&m.board, 10, 10);
    m.merge();
    // base 64, rise 0.25 in x 16 cells x 16 x 50 % = 32.
    EXPECT_EQ(m.d(10, 10), 63);
    EXPECT_EQ(m.d(17, 17), 32);
    EXPECT_EQ(m.o(10, 10), renderDataOf(c).index);
    EXPECT_EQ(m.d(9, 10), 0);
    EXPECT_EQ(m.o(9, 10), 0);
}

TEST(LayerMerge, ClipTypesOverBareBoardAndOverCarvings)
{
    MergeBoard m;
    Carving* a = relief(&m.board, 10, 10);
    relief(&m.board, 40, 40, 6, 1, 1); // inclusive over bare board: nothing
    Carving* ex = relief(&m.board, 14, 10, 6, 1, 2); // exclusive: only bare cells
    m.merge();
    for (int y = 40; y < 48; ++y)
        for (int x = 40; x < 48; ++x)
            ASSERT_EQ(m.d(x, y), 0);
    EXPECT_EQ(m.o(15, 12), renderDataOf(a).index);
    EXPECT_EQ(m.o(19, 12), renderDataOf(ex).index);
    EXPECT_GT(m.d(19, 12), 0);
}

TEST(LayerMerge, NormalMergeKeepsTheShallowerValueAndItsOwner)
{
    MergeBoard m;
    Carving* deep = relief(&m.board, 10, 10, 8);
    Carving* shallow = relief(&m.board, 10, 10, 4);
    m.merge();
    EXPECT_EQ(m.d(10, 10), 63);
    EXPECT_EQ(m.o(10, 10), renderDataOf(shallow).index);
    (void)deep;
}

TEST(LayerMerge, FlattenAndShallowerOnlyTypes)
{
    MergeBoard m;
    relief(&m.board, 10, 10, 8);
    Carving* flat = relief(&m.board, 10, 10, 4, 10);
    Carving* only = relief(&m.board, 60, 60, 4, 12); // over bare cells
    m.merge();
    EXPECT_EQ(m.d(12, 12), 0);
    EXPECT_EQ(m.o(12, 12), renderDataOf(flat).index);
    EXPECT_EQ(m.d(62, 62), 0);
    EXPECT_EQ(m.o(62, 62), renderDataOf(only).index);
}

TEST(LayerMerge, TypeEightLaysTheReliefOnTheHighestPointUnderIt)
{
    // The first relief (4 cells deep, half rise) spans 63 at its corner to 32
    // at the far one. The second (8 cells deep, type 8) starts from the
    // shallowest of those instead of its own 128: its samples run from 32 - 1
    // down to 32 - 32 (kept at 1), all below the first, so it takes every
    // cell. Started from 128 it would be deeper nowhere and take none.
    MergeBoard m;
    relief(&m.board, 10, 10, 4);
    Carving* laid = relief(&m.board, 10, 10, 8, 8);
    m.merge();
    EXPECT_EQ(m.d(10, 10), 31);
    EXPECT_EQ(m.d(17, 17), 1);
    EXPECT_EQ(m.o(10, 10), renderDataOf(laid).index);
    EXPECT_EQ(m.o(17, 17), renderDataOf(laid).index);
}

TEST(LayerMerge, GroupWithRaisedAreasIsRescaledIntoRange)
{
    // The additive relief, at eight times the rise, digs below the low one's
    // floor and leaves the group's buffer above the surface. The group is
    // scaled back: its highest point lands on the surface, its shallowest
    // cell (the low relief's corner, 64 - 1) keeps its depth.
    MergeBoard m;
    auto* g = new CarvingGroup(&m.board, TopFace);
    Carving* low = relief(&m.board, 10, 10, 4);
    Carving* add = relief(&m.board, 12, 12, 8, 4); // additive over it: c + E - base
    add->cut->rise = Dim(400);
    ASSERT_TRUE(add->moveTo(g, nullptr));
    ASSERT_TRUE(low->moveTo(g, nullptr));
    m.merge();
    int lowest = 1 << 20, highest = -(1 << 20), owned = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            if (m.o(x, y)) {
                lowest = std::min(lowest, m.d(x, y));
                highest = std::max(highest, m.d(x, y));
                ++owned;
            }
    EXPECT_GT(owned, 64);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(m.d(17, 17), 0) << "the deepest point of the additive relief";
    EXPECT_EQ(highest, 63);
    EXPECT_EQ(m.d(10, 10), 63);
    // Order is kept along the additive relief's diagonal.
    for (int k = 12; k < 17; ++k)
        EXPECT_GT(m.d(k, k), m.d(k + 1, k + 1)) << k;
    EXPECT_FALSE(g->depthBuffer.empty());
    EXPECT_EQ(g->bufferRect.width(), 12);
}

// A 24 x 24 relief of heights 1 to 40 repeating every 5 cells down the
// diagonal, so two of them 5 cells apart on both axes meet sample for
// sample. Its cells outnumber its heights, which the merge takes by a
// table of depths per height; heightCap below 40 leaves heights above the
// relief's depth.
Carving* tiledRelief(Board* b, int x, int y, int depth, int mergeType, int clipType, int heightCap = 0)
{
    std::vector<uint16_t> cells(24 * 24);
    for (int j = 0; j < 24; ++j)
        for (int i = 0; i < 24; ++i)
            cells[size_t(j) * 24 + i] = uint16_t(1 + (3 * i + 5 * j) % 40);
    Pattern p("t", 24, 24, cells.data());
    if (heightCap)
        p.setDepth(heightCap);
    auto* c = new Carving(b, TopFace, p, Dim(x), Dim(y), Dim(24), Dim(24), Dim(depth));
    c->cut->rise = Dim(50);
    c->floorFeather = false;
    c->setMergeType(mergeType);
    c->setClipType(clipType);
    return c;
}

TEST(LayerMerge, MergesByHeightTableMatchTheCellByCellMerge)
{
    struct Maps
    {
        std::vector<int16_t> depth;
        std::vector<uint16_t> owner;
    };
    for (int mergeType : {1, 2, 3, 4, 5, 8, 10, 12})
        for (int clipType : {0, 1, 2})
            for (int cap : {0, 30}) {
                auto render = [&](RenderWay way) {
                    MergeBoard m;
                    tiledRelief(&m.board, 10, 10, 4, 1, 0);
                    tiledRelief(&m.board, 15, 15, 4, mergeType, clipType, cap); // ties with the first
                    tiledRelief(&m.board, 30, 12, 6, mergeType, clipType, cap); // partly over bare board
                    useRenderWay(way);
                    m.merge();
                    useRenderWay(RenderWay::Fastest);
                    Maps r;
                    for (int y = 0; y < 64; ++y)
                        for (int x = 0; x < 64; ++x) {
                            r.depth.push_back(int16_t(m.d(x, y)));
                            r.owner.push_back(uint16_t(m.o(x, y)));
                        }
                    return r;
                };
                const Maps fast = render(RenderWay::Fastest), plain = render(RenderWay::Reference);
                EXPECT_TRUE(fast.depth == plain.depth) << mergeType << " " << clipType << " " << cap;
                EXPECT_TRUE(fast.owner == plain.owner) << mergeType << " " << clipType << " " << cap;
            }
    // By hand: where the two meet sample for sample (every fifth cell down
    // the diagonal the highest sample, 1 below the base of 64), the carving
    // merged first keeps the cell: the one that alone holds the far corner.
    MergeBoard m;
    Carving* first = tiledRelief(&m.board, 10, 10, 4, 1, 0);
    Carving* second = tiledRelief(&m.board, 15, 15, 4, 1, 0);
    m.merge();
    EXPECT_EQ(m.o(14, 14), renderDataOf(first).index);
    EXPECT_EQ(m.o(36, 36), renderDataOf(second).index);
    for (int k = 15; k < 34; k += 5) {
        EXPECT_EQ(m.d(k, k), 63) << k;
        EXPECT_EQ(m.o(k, k), renderDataOf(second).index) << k;
    }
}

TEST(LayerMerge, ACarvingThatKeepsNoCellIsObscured)
{
    // Sample for sample on the same cells: the carving merged first keeps
    // every cell, the other none.
    MergeBoard m;
    Carving* first = tiledRelief(&m.board, 10, 10, 4, 1, 0);
    Carving* second = tiledRelief(&m.board, 10, 10, 4, 1, 0);
    Carving* apart = tiledRelief(&m.board, 60, 60, 4, 1, 0);
    m.merge();
    const bool firstKept = m.o(12, 12) == renderDataOf(first).index;
    EXPECT_EQ(renderDataOf(first).obscured, !firstKept);
    EXPECT_EQ(renderDataOf(second).obscured, firstKept);
    EXPECT_FALSE(renderDataOf(apart).obscured);
}

TEST(LayerMerge, GroupBuffersAreReusedForTheSameArea)
{
    MergeBoard m;
    auto* g = new CarvingGroup(&m.board, TopFace);
    g->makeBuffer(QRect(QPoint(0, 0), QPoint(9, 4)));
    const int16_t* first = g->depthBuffer.data();
    g->makeBuffer(QRect(QPoint(3, 3), QPoint(7, 12)));
    EXPECT_EQ(g->depthBuffer.data(), first);
    EXPECT_EQ(g->bufferRect.left(), 3);
    g->makeBuffer(QRect(QPoint(3, 3), QPoint(2, 12)));
    EXPECT_TRUE(g->depthBuffer.empty());
}

TEST(Clusters, OverlappingColumnsJoinOverlappingRowsDoNot)
{
    auto clusters = [](int x2, int y2) {
        MergeBoard m;
        m.board.synchronousRender = true;
        relief(&m.board, 10, 10)->optLevel = 50;
        relief(&m.board, x2, y2)->optLevel = 50;
        OfflineTask* last = &m.board.renderTasks();
        m.board.render(TopFace, false, &last);
        const int n = int(m.board.renderer().keptTasks().size()) - 1; // the last one is the face's apply task
        m.board.renderer().discardKeptTasks();
        return n;
    };
    EXPECT_EQ(clusters(12, 100), 1); // far apart in rows, same columns
    EXPECT_EQ(clusters(100, 12), 2); // same rows, separate columns
}

TEST(ScanBoard, AScanPatternWithoutDepthIsSkipped)
{
    MergeBoard m;
    m.board.scanBoard = true;
    std::vector<uint16_t> cells(16, 5);
    m.board.scanPattern = Pattern("scan", 4, 4, cells.data());
    m.board.scanPattern.setDepth(0);
    m.merge();
    EXPECT_EQ(m.d(1, 1), 0);
    m.board.scanPattern.setDepth(10);
    m.merge();
    EXPECT_GT(m.d(1, 1), 0);
}

} // namespace
