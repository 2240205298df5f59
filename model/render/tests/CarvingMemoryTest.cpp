// The memory of a relief carving's turns: rotated step by step as the
// program rotates it (the carving's angle command, then the board's render,
// which places the rotated pattern). Turned to another angle, the carving
// lets the render cache's maps of its last angle go before it makes the
// new ones, so that their blocks go back to the maps' pool and serve the
// new maps: after the first turn nothing is mapped fresh (a fresh block
// costs a page fault and a zeroed page for every page a map writes).
#include "foundation/runtime/Cache.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/render/BoardRenderer.h"
#include "relief/pattern/SampleBuffers.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A w x h relief: a dome over the whole of it.
Pattern dome(int w, int h)
{
    std::vector<uint16_t> cells(size_t(w) * h, 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const double x = (i - w / 2.0) / (w / 2.0), y = (j - h / 2.0) / (h / 2.0);
            const double r = x * x + y * y;
            cells[size_t(j) * w + i] = r < 1 ? uint16_t(1 + std::lround(std::sqrt(1 - r) * 3000)) : 0;
        }
    Pattern p(QStringLiteral("Dome"), w, h, cells.data());
    p.setRise(0.25f);
    return p;
}

// A board with a w x h dome carving on it (1100 x 700: 1.5 MB of samples,
// from the pool), rendered once.
struct TurningBoard
{
    explicit TurningBoard(int w = 1100, int h = 700)
        : board(64, 2400, std::max(1600, w + h), 48, Inches, QStringLiteral("rotate"))
    {
        board.synchronousRender = true;
        carving = new Carving(&board, TopFace, dome(w, h), Dim(300), Dim(300), Dim(w), Dim(h), Dim(20));
        carving->cut->rise = Dim(100);
        board.render(TopFace, true, nullptr);
    }
    // The carving turned to degrees and the face rendered.
    bool turn(int degrees)
    {
        if (!carving->setAngle(degrees))
            return false;
        board.render(TopFace, true, nullptr);
        return true;
    }
    Board board;
    Carving* carving = nullptr; // the board's
};

} // namespace

// Turned from 45 degrees down, with the program's render cache, large
// enough to keep several turns' maps.
TEST(CarvingMemory, TurningAReliefAgainMapsNothingFreshAfterItsFirstTurn)
{
    if (!mapsFromPool)
        GTEST_SKIP() << "maps come from the heap in this build";
    initCaches(); // the program's render cache
    renderCache->clear();
    TurningBoard b;
    constexpr int turns = 20;
    SamplePool::Figures first{};
    size_t cachedAfterFirst = 0;
    for (int turn = 1; turn <= turns; ++turn) {
        ASSERT_TRUE(b.turn(46 - turn));
        const SamplePool::Figures f = samplePool().figures();
        if (turn == 1) {
            first = f;
            cachedAfterFirst = renderCache->curSize();
            continue;
        }
        EXPECT_EQ(f.mapped - first.mapped, 0) << turn;
        EXPECT_EQ(f.taken - first.taken, f.reused - first.reused) << turn;
        // Each turn rotated afresh (a store and the rotated map at least).
        EXPECT_GE(f.taken - first.taken, 2 * (turn - 1)) << turn;
        // The cache holds the carving's maps of one angle, not of every
        // angle it passed through.
        EXPECT_LE(renderCache->curSize(), cachedAfterFirst + cachedAfterFirst / 4) << turn;
    }
}

// Turned the other way, from 0 degrees up, a relief twice as wide as it is
// tall: its maps grow to more than twice the cells by 45 degrees, shrink to
// 90 and grow again. The blocks its maps take are made for its largest turn
// from the first map placed, so after the first turn no turn maps or
// extends a block.
TEST(CarvingMemory, TurningAReliefToLargerMapsMapsNothingOnceItsBlocksAreThere)
{
    if (!mapsFromPool)
        GTEST_SKIP() << "maps come from the heap in this build";
    initCaches();
    renderCache->clear();
    TurningBoard b(1600, 800);
    constexpr int turns = 16;
    SamplePool::Figures first{};
    for (int turn = 1; turn <= turns; ++turn) {
        ASSERT_TRUE(b.turn(7 * turn));
        if (turn == 1)
            first = samplePool().figures();
    }
    const SamplePool::Figures f = samplePool().figures();
    // Each turn takes a store and the fitted map at least (the turned map
    // is read as it is fitted, not written out).
    EXPECT_GE(f.taken - first.taken, 2 * (turns - 1));
    // Against two every turn when each block was mapped to its map's size
    // alone, and a few over the turns with a quarter's room.
    EXPECT_EQ(f.mapped - first.mapped, 0);
    EXPECT_EQ(f.taken - first.taken, f.reused - first.reused);
}
