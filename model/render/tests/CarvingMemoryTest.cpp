// The memory of a relief carving's turns: rotated step by step as the
// program rotates it (the carving's angle command, then the board's render,
// which places the rotated pattern). The render cache keeps each turn's
// rotated and fitted maps until it is full, and a kept map's block does not
// go back to the maps' pool; once the cache is full each turn's maps push
// out older ones of about their size, and the blocks a turn takes are ones
// an earlier turn gave back: next to nothing is mapped fresh (a fresh block
// costs a page fault and a zeroed page for every page a map writes).
// The turns go from 45 degrees down, so that no turn's maps are larger than
// the first's.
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

TEST(CarvingMemory, TurningAReliefAgainMapsNextToNothingFreshOnceTheCacheIsFull)
{
    if (!mapsFromPool)
        GTEST_SKIP() << "maps come from the heap in this build";
    initCaches(); // the program's render cache
    renderCache->clear();
    TurningBoard b;
    // Each turn keeps two maps of 1.6 to 3.3 MB in the cache: full after
    // a dozen turns (it keeps other results too).
    constexpr int warm = 14, turns = 30;
    SamplePool::Figures full{};
    size_t cached = 0;
    for (int turn = 1; turn <= turns; ++turn) {
        ASSERT_TRUE(b.turn(46 - turn));
        const SamplePool::Figures f = samplePool().figures();
        if (turn < warm)
            continue;
        if (turn == warm) {
            full = f;
            cached = renderCache->curSize();
            EXPECT_GT(f.taken, 0);
            continue;
        }
        // The cache's evictions do not come in the order its maps were
        // made, so now and then a turn's map finds no kept block of its
        // size: a couple over the turns, against several on every turn
        // when kept blocks were cut down to each map and grown again.
        EXPECT_LE(f.mapped - full.mapped, 2) << turn;
        EXPECT_LE((f.taken - full.taken) - (f.reused - full.reused), 2) << turn;
        // Each turn rotated afresh (a store and the rotated map at least).
        EXPECT_GE(f.taken - full.taken, 2 * (turn - warm)) << turn;
    }
    // The cache was full by then: what it keeps no longer grows.
    EXPECT_GT(cached, renderCache->maxSize() / 2);
}

// Turned the other way, from 0 degrees up, a relief twice as wide as it is
// tall: its maps grow to more than twice the cells by 45 degrees, shrink to
// 90 and grow again. The blocks its maps take are made for its largest turn
// from the first map placed, so once the maps a turn leaves behind for the
// next are there (after the second turn), no turn maps or extends a block.
// (The render cache is made too small to keep a turn's maps: which blocks
// it gives back, and when, depends on how long each map took to make.)
TEST(CarvingMemory, TurningAReliefToLargerMapsMapsNothingOnceItsBlocksAreThere)
{
    if (!mapsFromPool)
        GTEST_SKIP() << "maps come from the heap in this build";
    initCaches();
    renderCache->clear();
    const unsigned int capacity = renderCache->maxSize();
    renderCache->setMaxSize(2'000'000);
    TurningBoard b(1600, 800);
    constexpr int warm = 2, turns = 16;
    SamplePool::Figures first{};
    for (int turn = 1; turn <= turns; ++turn) {
        ASSERT_TRUE(b.turn(7 * turn));
        if (turn == warm)
            first = samplePool().figures();
    }
    const SamplePool::Figures f = samplePool().figures();
    renderCache->setMaxSize(capacity);
    // Each turn takes a store and at least the rotated and fitted maps.
    EXPECT_GE(f.taken - first.taken, 3 * (turns - warm));
    // Against two every turn when each block was mapped to its map's size
    // alone, and a few over the turns with a quarter's room.
    EXPECT_EQ(f.mapped - first.mapped, 0);
    EXPECT_EQ(f.taken - first.taken, f.reused - first.reused);
}
