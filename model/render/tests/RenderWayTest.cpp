// The fast map passes of the render against the plain ones they replaced:
// whole renders (every face's depth and owner maps) and programs, cell for
// cell and byte for byte, over demo boards, the sample projects and random
// boards. QEL_RENDER_WAY_ROUNDS sets how many random boards (the large set
// is run by hand).
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "machine/program/Script.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/compile/DemoBoard.h"
#include "model/cut/Cut.h"
#include "model/render/BitApply.h"
#include "model/render/RenderWay.h"
#include "model/render/StampBands.h"
#include "model/render/tests/HeldMaps.h"
#include "model/render/tests/WholeRenders.h"
#include "tests/common/Fixture.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using heldmaps::Maps;
using heldmaps::Random;
using namespace wholerenders;

int rounds(int usual)
{
    const char* asked = std::getenv("QEL_RENDER_WAY_ROUNDS");
    return asked ? std::max(1, std::atoi(asked)) : usual;
}

// The board that make() builds renders and compiles the same the fast way
// and the plain way.
void expectTheSameRenders(const std::function<std::unique_ptr<Board>()>& make, const std::string& what, bool multiBit,
                          int* compiled)
{
    std::unique_ptr<Board> a = make(), b = make();
    ASSERT_TRUE(a && b) << what;
    const RenderResult fast = renderAndCompile(*a, multiBit);
    useRenderWay(RenderWay::Reference);
    useBitStampWay(BitStampWay::Sequential);
    const RenderResult plain = renderAndCompile(*b, multiBit);
    useRenderWay(RenderWay::Fastest);
    useBitStampWay(BitStampWay::Fastest);
    EXPECT_TRUE(fast.depths == plain.depths) << what;
    EXPECT_TRUE(fast.owners == plain.owners) << what;
    EXPECT_TRUE(fast.program == plain.program) << what;
    *compiled += !fast.program.isEmpty();
}

} // namespace

TEST(RenderWay, DemoBoardsAndSampleProjectsMatchThePlainRender)
{
    const std::vector<BoardMaker> boards =
        demoBoardsAndSampleProjects({3, 8, 13}, std::getenv("QEL_RENDER_WAY_ROUNDS") != nullptr);
    int compiled = 0;
    for (size_t i = 0; i < boards.size(); ++i)
        expectTheSameRenders(boards[i], "board " + std::to_string(i), i % 2 == 1, &compiled);
    EXPECT_GE(compiled, 4);
}

TEST(RenderWay, RandomBoardsMatchThePlainRender)
{
    int compiled = 0;
    const int count = rounds(8);
    for (int i = 0; i < count; ++i)
        expectTheSameRenders([i] { return randomBoard(uint32_t(5000 + i), Reliefs::HoledAndDrafted); },
                             "random board " + std::to_string(i), i % 3 == 2, &compiled);
    EXPECT_GT(compiled, count / 2);
}

// Bands of columns stamped apart against the whole region stamped source
// by source: random faces of carved stripes with gaps narrower and wider
// than the footprint (chained owners, a carving that may not be changed,
// bare and cut-through cells), partial regions, on several threads.
TEST(StampBands, BandsMatchTheSequentialStamp)
{
    initStandardBits();
    Bit* bits[] = {bn16, bn8, bn4};
    const std::vector<int> levels = {0, 0, 30, 0, 255};
    Random rnd{808};
    int split = 0;
    for (int round = 0; round < 50; ++round) {
        Bit* bit = bits[round % 3];
        const float resolution = round % 2 ? 32.0f : 64.0f;
        const int w = 60 + rnd(200), h = 20 + rnd(60);
        Maps start(w, h);
        // From round 30 on, patches with uncarved rows between them too.
        for (int x = 0; x < w && round >= 30;) {
            const int run = 1 + rnd(40), gap = rnd(3) == 0 ? rnd(40) : rnd(6);
            for (int y = 0; y < h;) {
                const int tall = 1 + rnd(25), between = rnd(2) == 0 ? rnd(30) : rnd(6);
                for (int i = x; i < std::min(w, x + run); ++i)
                    for (int k = y; k < std::min(h, y + tall); ++k) {
                        const size_t at = size_t(k) * w + i;
                        start.depth[at] = int16_t(rnd(9) == 0 ? -1 : rnd(5) == 0 ? 0 : 200 + rnd(400));
                        start.owner[at] = uint16_t(rnd(5));
                    }
                y += tall + between;
            }
            x += run + gap;
        }
        for (int x = 0; x < w && round < 30;) {
            const int run = 1 + rnd(30), gap = rnd(3) == 0 ? rnd(40) : rnd(6);
            for (int i = x; i < std::min(w, x + run); ++i)
                for (int y = 0; y < h; ++y) {
                    const size_t at = size_t(y) * w + i;
                    start.depth[at] = int16_t(rnd(9) == 0 ? -1 : rnd(5) == 0 ? 0 : 200 + rnd(400) + 20 * (i % 7));
                    start.owner[at] = uint16_t(rnd(5));
                }
            x += run + gap;
        }
        const int x0 = rnd(3) == 0 ? -4 : rnd(w / 5), x1 = w - rnd(w / 5), y0 = rnd(h / 5), y1 = h - rnd(h / 5);
        const int bare = round % 4 == 1 ? 25 : 0;
        Maps banded(start), whole(start);
        stampInBands(banded.face(), x0, y0, x1, y1, bit, resolution, levels, bare, nullptr, 1 + round % 4);
        // Against the plain stamp, source by source (the row stamp the small
        // bits take on the caller included).
        useRenderWay(RenderWay::Reference);
        applyBitToMapsSequential(whole.face(), x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, levels, bare,
                                 nullptr);
        useRenderWay(RenderWay::Fastest);
        ASSERT_EQ(banded.depth, whole.depth) << "round " << round;
        ASSERT_EQ(banded.owner, whole.owner) << "round " << round;
        split += banded.depth != start.depth;
    }
    EXPECT_GT(split, 35);
}

// Bands of rows searched apart against the whole region searched at once:
// random faces of carved, bare and cut-through cells with random owners,
// both searching modes, partial regions, on several threads.
TEST(StampBands, SearchBandsMatchTheWholeSearch)
{
    initStandardBits();
    Bit* bits[] = {bn16, bn8, bn4};
    const std::vector<int> optimise = {0, 0, 30, 0, 255}, fit = {100, 100, 100, 100, 255};
    Random rnd{909};
    int changed = 0;
    for (int round = 0; round < 24; ++round) {
        Bit* bit = bits[round % 3];
        const float resolution = round % 2 ? 32.0f : 64.0f;
        const BitApplyMode mode = round % 4 < 2 ? BitApplyMode::Optimize : BitApplyMode::Fit;
        const int w = 30 + rnd(80), h = 60 + rnd(120);
        Maps start(w, h);
        for (size_t at = 0; at < start.depth.size(); ++at) {
            start.depth[at] = int16_t(rnd(12) == 0 ? -1 : rnd(4) == 0 ? 0 : 100 + rnd(500));
            start.owner[at] = uint16_t(rnd(5));
        }
        const int x0 = rnd(w / 4), x1 = w - rnd(w / 4), y0 = rnd(3) == 0 ? -5 : rnd(h / 4), y1 = h - rnd(h / 4);
        const int bare = round % 3 == 1 ? 25 : 0;
        Maps banded(start), whole(start);
        const auto& levels = mode == BitApplyMode::Fit ? fit : optimise;
        searchInBands(banded.face(), x0, y0, x1, y1, bit, resolution, mode, levels, bare, nullptr, 2 + round % 3);
        applyBitToMapsSequential(whole.face(), x0, y0, x1, y1, bit, resolution, mode, levels, bare, nullptr);
        ASSERT_EQ(banded.depth, whole.depth) << "round " << round;
        ASSERT_EQ(banded.owner, whole.owner) << "round " << round;
        changed += banded.depth != start.depth;
    }
    EXPECT_GT(changed, 12);
}

// Two searches of one face side by side, as the render runs kept tasks
// whose regions lie apart: each reads and writes only the columns within
// its reach, so both match the searches one after the other (and the
// thread checker finds no cell that one reads while the other writes).
TEST(StampBands, SearchesOfRegionsApartRunSideBySide)
{
    initStandardBits();
    const std::vector<int> optimise = {0, 0, 30, 0, 255};
    Random rnd{707};
    for (int round = 0; round < 6; ++round) {
        Bit* bit = round % 2 ? bn8 : bn16;
        const float resolution = 64.0f;
        const int w = 160 + rnd(80), h = 80 + rnd(80);
        Maps start(w, h);
        for (size_t at = 0; at < start.depth.size(); ++at) {
            start.depth[at] = int16_t(rnd(12) == 0 ? -1 : rnd(4) == 0 ? 0 : 100 + rnd(500));
            start.owner[at] = uint16_t(rnd(5));
        }
        // Regions 2 (2r + 1) columns apart, as the render keeps them.
        int r = 0;
        bit->getData(resolution, &r, 16);
        const int mid = w / 2, gap = 2 * (2 * r + 1);
        Maps apart(start), after(start);
        std::thread left([&] {
            searchInBands(apart.face(), 0, 0, mid - gap / 2, h, bit, resolution, BitApplyMode::Optimize, optimise, 0,
                          nullptr, 3);
        });
        searchInBands(apart.face(), mid + gap - gap / 2, 0, w, h, bit, resolution, BitApplyMode::Optimize, optimise,
                      0, nullptr, 3);
        left.join();
        applyBitToMapsSequential(after.face(), 0, 0, mid - gap / 2, h, bit, resolution, BitApplyMode::Optimize,
                                 optimise, 0, nullptr);
        applyBitToMapsSequential(after.face(), mid + gap - gap / 2, 0, w, h, bit, resolution,
                                 BitApplyMode::Optimize, optimise, 0, nullptr);
        ASSERT_EQ(apart.depth, after.depth) << "round " << round;
        ASSERT_NE(apart.depth, start.depth) << "round " << round;
    }
}

// The searches the fast way against the plain way: rough slopes under
// standard bits and a custom footprint with a hole that reaches further
// right than left, owners in runs at levels about the half (owner 8 past
// the table), bare and cut-through cells, feather depths below, within and
// past 16 bits, partial regions.
TEST(RenderWay, OptimiseAndFitSearchesMatchThePlainSearch)
{
    initStandardBits();
    const int cr = 3, cn = 2 * cr + 1;
    std::vector<short> holed(size_t(cn) * cn, 0);
    for (int dy = -cr; dy <= cr; ++dy)
        for (int dx = -cr + 1; dx <= cr; ++dx)
            if (dx * dx + dy * dy <= 10 && !(dx == 1 && dy == -1))
                holed[size_t(dy + cr) * cn + size_t(dx + cr)] = short(1 + 3 * (dx * dx + dy * dy));
    Bit custom("holed", Bit::Custom, 1.0f, 0);
    custom.setData(16, cr, holed.data());
    struct Case
    {
        Bit* bit;
        float resolution;
    };
    const Case cases[] = {{bn4, 64}, {bn8, 64}, {bn16, 32}, {bn4, 128}, {&custom, 16}};
    const std::vector<int> optimise = {0, 50, 30, 51, 100, 255, 49, 10};
    const std::vector<int> fit = {100, 50, 100, 100, 100, 255, 50, 50}, half(8, 50);
    const int roughness[] = {2, 20, 60, 200}, bares[] = {0, 1700, 40000};
    Random rnd{5151};
    int raised = 0;
    const int count = rounds(30);
    for (int round = 0; round < count; ++round) {
        const Case& c = cases[round % 5];
        const BitApplyMode mode = (round / 5) % 3 == 1 ? BitApplyMode::Fit : BitApplyMode::Optimize;
        const int w = 50 + rnd(120), h = 30 + rnd(50), rough = roughness[rnd(4)];
        const int sx = rnd(7) - 3, sy = rnd(7) - 3;
        Maps start(w, h);
        uint16_t owner = 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (rnd(12) == 0)
                    owner = uint16_t(rnd(9));
                const size_t at = size_t(y) * w + x;
                start.depth[at] = int16_t(rnd(20) == 0   ? -1
                                          : rnd(12) == 0 ? 0
                                                         : 1500 + sx * x + sy * y + rnd(rough));
                start.owner[at] = owner;
            }
        const int x0 = rnd(3) == 0 ? -4 : rnd(w / 4), x1 = w - rnd(w / 4);
        const int y0 = rnd(h / 4), y1 = h - rnd(h / 4), bare = bares[rnd(3)];
        const auto& levels = mode == BitApplyMode::Fit ? fit : (round / 5) % 3 ? half : optimise;
        Maps fast(start), plain(start);
        applyBitToMapsSequential(fast.face(), x0, y0, x1, y1, c.bit, c.resolution, mode, levels, bare, nullptr);
        applyBitPlainly(plain.face(), x0, y0, x1, y1, c.bit, c.resolution, mode, levels, bare, nullptr);
        ASSERT_EQ(fast.depth, plain.depth) << "round " << round;
        ASSERT_EQ(fast.owner, start.owner) << "round " << round;
        raised += fast.depth != start.depth;
    }
    EXPECT_GT(raised, count * 2 / 3);
}

// The stamp in waves against the sources one after another: faces wide
// enough for the waves, carved densely enough that owners chain across
// rows and bands, a level-255 owner, cut-through and bare cells, partial
// regions, on several threads.
TEST(StampBands, WavesMatchTheSequentialStamp)
{
    initStandardBits();
    Bit* bits[] = {bn16, bn8};
    const std::vector<int> levels = {0, 0, 30, 0, 255};
    Random rnd{606};
    int waved = 0;
    for (int round = 0; round < 8; ++round) {
        Bit* bit = bits[round % 2];
        const float resolution = round % 4 < 2 ? 64.0f : 128.0f;
        const int w = 1500 + rnd(800), h = 40 + rnd(60);
        Maps start(w, h);
        for (size_t at = 0; at < start.depth.size(); ++at) {
            const int x = int(at % size_t(w));
            // Stretches of carved cells with bare ones between.
            const bool carved = (x / 97 + round) % 5 != 0;
            start.depth[at] = int16_t(!carved || rnd(5) == 0 ? 0
                                      : rnd(20) == 0        ? -1
                                      : rnd(3) == 0         ? 2000 + rnd(3000)
                                                            : 200 + rnd(400));
            start.owner[at] = uint16_t(carved ? rnd(5) : 0);
        }
        const int x0 = round % 3 == 0 ? -3 : rnd(40), x1 = w - rnd(40), y0 = rnd(5), y1 = h - rnd(5);
        const int bare = round % 4 == 1 ? 25 : 0;
        int r = 0;
        bit->getData(resolution, &r, 16);
        waved += stampInWavesGains(y1 - y0, std::min(w, x1) - std::max(0, x0), r);
        Maps waves(start), whole(start);
        stampInWaves(waves.face(), x0, y0, x1, y1, bit, resolution, levels, bare, nullptr, 2 + round % 3);
        applyBitToMapsSequential(whole.face(), x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, levels, bare,
                                 nullptr);
        ASSERT_EQ(waves.depth, whole.depth) << "round " << round;
        ASSERT_EQ(waves.owner, whole.owner) << "round " << round;
        ASSERT_NE(waves.depth, start.depth) << "round " << round;
    }
    EXPECT_EQ(waved, 8);
}
