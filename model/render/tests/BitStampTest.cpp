#include "machine/program/Script.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/compile/DemoBoard.h"
#include "model/render/BitApply.h"
#include "model/render/BitStamp.h"
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "model/render/tests/HeldMaps.h"
#include "model/render/tests/WholeRenders.h"
#include "tests/common/Fixture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using heldmaps::Maps;
using heldmaps::Random;
using namespace wholerenders;

// Carvings as smooth humps with flat tops (equal depths, so that the first
// source must win ties), noise, bare and cut-through cells; owners 1..4 by
// region, owner 4 a carving the bit may not change, bare cells owned by
// none or by it.
Maps randomFace(int w, int h, Random& rnd)
{
    Maps m(w, h);
    struct Hump
    {
        int x, y, radius, height, owner;
        bool flat;
    };
    std::vector<Hump> humps;
    for (int i = 0, n = 3 + rnd(6); i < n; ++i)
        humps.push_back({rnd(w), rnd(h), 4 + rnd(w / 3), 20 + rnd(600), 1 + rnd(4), rnd(3) == 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int depth = 0, owner = 0;
            for (const Hump& p : humps) {
                const double d = std::hypot(x - p.x, y - p.y);
                if (d >= p.radius)
                    continue;
                int v = p.flat ? p.height : int(p.height * std::sqrt(1 - d * d / (p.radius * p.radius)));
                v += rnd(8) == 0 ? rnd(30) : 0;
                if (v > depth) {
                    depth = v;
                    owner = p.owner;
                }
            }
            if (rnd(40) == 0)
                depth = -1;
            if (depth <= 0)
                owner = rnd(5) == 0 ? 4 : 0;
            m.depth[size_t(y) * w + x] = int16_t(depth);
            m.owner[size_t(y) * w + x] = uint16_t(owner);
        }
    return m;
}

// How many random faces the comparison runs: a few in the ordinary runs,
// any number when QEL_BIT_STAMP_ROUNDS asks (the large set run by hand).
int rounds(int usual)
{
    const char* asked = std::getenv("QEL_BIT_STAMP_ROUNDS");
    return asked ? std::max(1, std::atoi(asked)) : usual;
}

// Whole renders and programs of the board that make() builds, every stamp
// gathered and every stamp sequential, are the same.
void expectTheSameRenders(const std::function<std::unique_ptr<Board>()>& make, const std::string& what,
                          int* compiled)
{
    std::unique_ptr<Board> a = make(), b = make();
    ASSERT_TRUE(a && b) << what;
    useBitStampWay(BitStampWay::Gather);
    const RenderResult gathered = renderAndCompile(*a);
    useBitStampWay(BitStampWay::Sequential);
    const RenderResult sequential = renderAndCompile(*b);
    useBitStampWay(BitStampWay::Fastest);
    EXPECT_EQ(gathered.depths, sequential.depths) << what;
    EXPECT_EQ(gathered.owners, sequential.owners) << what;
    EXPECT_EQ(gathered.program, sequential.program) << what;
    *compiled += !gathered.program.isEmpty();
}

} // namespace

// The gathered stamp against stamping the sources one by one, over random
// faces, bits from 1/16 to 1 inch (footprint radii of 1 to 32 cells),
// partial regions, a compile skim and sources of a carving the bit may not
// change (applied only once cut).
TEST(BitStamp, GatherMatchesTheSequentialStampCellForCell)
{
    initStandardBits();
    Bit inch("inch", Bit::Ballnose, 1.0f, 0);
    Bit* bits[] = {bn16, bn8, bn4, bn2, &inch, vg90, st8, ogee8_p};
    const std::vector<int> levels = {0, 0, 30, 0, 255};
    Random rnd{2024};
    int gathered = 0, chained = 0;
    const int count = rounds(24);
    for (int round = 0; round < count; ++round) {
        Bit* bit = bits[round % std::size(bits)];
        const float resolution = round % 3 == 0 ? 16.0f : round % 3 == 1 ? 32.0f : 64.0f;
        const int w = 40 + rnd(90), h = 30 + rnd(70);
        const Maps start = randomFace(w, h, rnd);
        Maps a(start), b(start);
        const int x0 = rnd(3) == 0 ? -5 : rnd(w / 4), y0 = rnd(h / 4);
        const int x1 = w - rnd(w / 4) + (rnd(3) == 0 ? 7 : 0), y1 = h - rnd(h / 4);
        const int bare = round % 4 == 1 ? 25 : 0;
        applyBitToMaps(a.face(), x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, levels, bare, nullptr);
        applyBitToMapsSequential(b.face(), x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, levels, bare,
                                 nullptr);
        const std::string what = bit->name.toStdString() + " round " + std::to_string(round);
        ASSERT_EQ(a.depth, b.depth) << what;
        ASSERT_EQ(a.owner, b.owner) << what;
        // The plain way, source by source over the starting depths, agrees.
        Maps p(start);
        applyBitPlainly(p.face(), x0, y0, x1, y1, bit, resolution, BitApplyMode::Stamp, levels, bare, nullptr);
        ASSERT_EQ(p.depth, b.depth) << what;
        ASSERT_EQ(p.owner, b.owner) << what;
        for (size_t i = 0; i < a.owner.size(); ++i)
            chained += start.depth[i] > 0 && a.owner[i] != start.owner[i];
        // The gather itself at every size, over the whole face.
        int r = 0;
        const short* footprint = Bit::isEdgeType(bit->type) ? nullptr : bit->getData(resolution, &r, 16);
        Maps c(start), e(start);
        if (stampBitByGather(c.face(), 0, 0, w, h, footprint, r, levels, bare, nullptr)) {
            ++gathered;
            applyBitToMapsSequential(e.face(), 0, 0, w, h, bit, resolution, BitApplyMode::Stamp, levels, bare,
                                     nullptr);
            ASSERT_EQ(c.depth, e.depth) << what;
            ASSERT_EQ(c.owner, e.owner) << what;
        }
    }
    // The gather took every bit, and the cases ran into
    // carved cells that changed hands.
    EXPECT_EQ(gathered, count);
    EXPECT_GT(chained, 100);
}

// Faces of several strips and bands gathered on several threads, the next
// band gathered while the owners of the last are followed: the same cells
// and owners as stamping the sources one by one. The widest faces hold
// enough strips that each thread prepares and gathers whole strips.
TEST(BitStamp, ThreadedGatherOverSeveralBandsMatchesTheSequentialStamp)
{
    initStandardBits();
    Bit inch("inch", Bit::Ballnose, 1.0f, 0);
    struct Case
    {
        Bit* bit;
        float resolution;
        int threads;
        int width = 0; // 0: about 600 columns
    };
    const Case cases[] = {{bn2, 32, 3},       {bn2, 64, 2},        {&inch, 32, 4}, {bn8, 64, 3},
                          {vg90, 32, 2},      {bn2, 32, 2, 2300}, {vg90, 64, 2, 2100}};
    const std::vector<int> levels = {0, 0, 30, 0, 255};
    Random rnd{4242};
    for (const Case& c : cases) {
        const int w = c.width ? c.width + rnd(100) : 560 + rnd(100), h = 300 + rnd(150);
        const Maps start = randomFace(w, h, rnd);
        Maps a(start), b(start);
        int r = 0;
        const short* footprint = c.bit->getData(c.resolution, &r, 16);
        useBitStampThreads(c.threads);
        const bool gathered = stampBitByGather(a.face(), 0, 0, w, h, footprint, r, levels, 0, nullptr);
        useBitStampThreads(0);
        ASSERT_TRUE(gathered) << c.bit->name.toStdString();
        applyBitToMapsSequential(b.face(), 0, 0, w, h, c.bit, c.resolution, BitApplyMode::Stamp, levels, 0, nullptr);
        const std::string what = c.bit->name.toStdString() + " at " + std::to_string(int(c.resolution));
        ASSERT_EQ(a.depth, b.depth) << what;
        ASSERT_EQ(a.owner, b.owner) << what;
        EXPECT_NE(a.depth, start.depth) << what;
    }
}

// A block of deep flat cells that nothing cuts, whose cuts the gather
// therefore never sets, first cuts shallower sources across the border of
// the strips two threads follow the owners in: the walk from each of them
// must take the block as uncut, whatever the working store still holds
// from the stamp before (there, a deep column a few cells past the border
// that cut every cell around it, owned by 3). The shallower sources pass
// the block's owner on to the cells past the block's reach.
TEST(BitStamp, AWalkIntoABlockNothingCutsTakesItsOwnOwner)
{
    initStandardBits();
    const int w = 600, h = 120;
    const std::vector<int> levels = {0, 0, 0, 0};
    int r = 0;
    const short* footprint = bn2->getData(64, &r, 16);
    ASSERT_EQ(r, 15); // bounded before gathering (at least 8), reaching 15 cells
    Maps column(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            column.depth[size_t(y) * w + x] = int16_t(x == 170 ? 9000 : 1);
            column.owner[size_t(y) * w + x] = 3;
        }
    // The block (owner 1) on columns 128..159, rows 50..69, the shallower
    // sources (owner 2) on columns 160..163, past the strips' border at 160.
    Maps start(w, h);
    for (int y = 50; y < 70; ++y) {
        for (int x = 128; x < 164; ++x) {
            start.depth[size_t(y) * w + x] = int16_t(x < 160 ? 2000 : 1000);
            start.owner[size_t(y) * w + x] = uint16_t(x < 160 ? 1 : 2);
        }
    }
    useBitStampThreads(2);
    const bool first = stampBitByGather(column.face(), 0, 0, w, h, footprint, r, levels, 0, nullptr);
    Maps a(start), b(start);
    const bool gathered = stampBitByGather(a.face(), 0, 0, w, h, footprint, r, levels, 0, nullptr);
    useBitStampThreads(0);
    ASSERT_TRUE(first && gathered);
    applyBitToMapsSequential(b.face(), 0, 0, w, h, bn2, 64, BitApplyMode::Stamp, levels, 0, nullptr);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.owner, b.owner);
    // Column 176 lies 13 cells from the shallower sources and 17 from the
    // block: cut by the former, owned by the latter.
    EXPECT_GT(b.depth[size_t(60) * w + 176], 0);
    EXPECT_EQ(b.owner[size_t(60) * w + 176], 1);
}

// Footprint values the packed lanes cannot hold are left to the sequential
// stamp; a lopsided footprint is taken, its cuts checked by hand.
TEST(BitStamp, GatherTakesLopsidedFootprintsAndDeclinesNegativeValues)
{
    const short negative[9] = {0, -2, 0, -2, 1, -2, 0, -2, 0};
    const short huge[9] = {0, 20000, 0, 1, 1, 1, 0, 1, 0};
    Maps m(10, 10);
    m.depth[55] = 100;
    m.owner[55] = 1;
    m.depth[57] = 99;
    m.owner[57] = 2;
    const Maps before(m);
    const std::vector<int> levels = {0, 0, 0};
    EXPECT_FALSE(stampBitByGather(m.face(), 0, 0, 10, 10, negative, 1, levels, 0, nullptr));
    EXPECT_FALSE(stampBitByGather(m.face(), 0, 0, 10, 10, huge, 1, levels, 0, nullptr));
    EXPECT_EQ(m.depth, before.depth);
    // Reaching only right (3 deep) and down (5 deep) of the source.
    const short lopsided[9] = {0, 0, 0, 0, 1, 3, 0, 5, 0};
    EXPECT_TRUE(stampBitByGather(m.face(), 0, 0, 10, 10, lopsided, 1, levels, 0, nullptr));
    // Cell 56 is cut 98 by 55 and 57 keeps its 99; 57 cuts 58 to 97 and
    // 67 to 95; 55 cuts 65 to 96.
    const std::vector<std::pair<int, int>> cuts = {{56, 98}, {57, 99}, {58, 97}, {65, 96}, {67, 95}};
    for (const auto& [at, depth] : cuts)
        EXPECT_EQ(m.depth[size_t(at)], depth) << at;
    EXPECT_EQ(m.owner[56], 1);
    EXPECT_EQ(m.owner[58], 2);
    EXPECT_EQ(m.depth[54], 0);
}

// A flat bit over a level face with one cell a step higher: the cells the
// bit reaches from it are cut one deeper, however little that passes them
// by (the bound that lets the gather pass over blocks must not drop it).
TEST(BitStamp, AOneStepCutOfAFlatBitIsNotPassedOver)
{
    const int r = 13, n = 2 * r + 1;
    std::vector<short> flat(size_t(n) * n, 0);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            flat[size_t(dy + r) * n + size_t(dx + r)] = short(dx * dx + dy * dy <= r * r ? 1 : 0);
    const int w = 300, h = 120, cx = 170, cy = 77;
    Maps m(w, h);
    std::fill(m.depth.begin(), m.depth.end(), int16_t(100));
    std::fill(m.owner.begin(), m.owner.end(), uint16_t(1));
    m.depth[size_t(cy) * w + cx] = 101;
    m.owner[size_t(cy) * w + cx] = 2;
    ASSERT_TRUE(stampBitByGather(m.face(), 0, 0, w, h, flat.data(), r, {0, 0, 0}, 0, nullptr));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool reached = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
            ASSERT_EQ(m.depth[size_t(y) * w + x], reached ? 101 : 100) << x << "," << y;
            ASSERT_EQ(m.owner[size_t(y) * w + x], reached ? 2 : 1) << x << "," << y;
        }
}

// Whole renders and programs with the gathered stamp (for every bit) and
// with the sequential one: demo boards of several sizes (with QEL_BIT_STAMP_ROUNDS
// also the 24 x 12 in benchmark face at 128 cells an inch) and the sample
// projects.
TEST(BitStamp, RendersAndProgramsMatchTheSequentialStamp)
{
    const std::vector<BoardMaker> boards =
        demoBoardsAndSampleProjects({2, 7, 12}, std::getenv("QEL_BIT_STAMP_ROUNDS") != nullptr);
    int compared = 0;
    for (size_t i = 0; i < boards.size(); ++i)
        expectTheSameRenders(boards[i], "board " + std::to_string(i), &compared);
    // Most of them compile to a program.
    EXPECT_GE(compared, 4);
}

// ... and random boards: random reliefs, merge types, levels (so that the
// bit is also searched), feathers, relief and groove bits from 1/16 to 1
// inch (QEL_BIT_STAMP_ROUNDS: any number of them).
TEST(BitStamp, RandomBoardsRenderAndCompileAsWithTheSequentialStamp)
{
    int compiled = 0;
    const int count = rounds(6);
    for (int i = 0; i < count; ++i)
        expectTheSameRenders([i] { return randomBoard(uint32_t(1000 + i), Reliefs::Solid); },
                             "random board " + std::to_string(i), &compiled);
    EXPECT_GT(compiled, count / 2);
}

// Many sources cutting a cell equally deep, with owners changing from cell
// to cell: the gather against stamping the sources one by one in raster
// order, written out here (each source with its starting depth and the
// owner its cell holds when its turn comes; a cell written only when
// strictly deeper). Terraced footprints (a flat disc, a few steps) wide
// enough that blocks and footprint rows are passed over by their bounds,
// faces wide enough for several strips, gathered on one thread or three.
TEST(BitStamp, EqualCutsGoToTheFirstSourceInRasterOrder)
{
    const std::vector<int> levels = {0, 0, 0, 0, 255};
    auto reference = [&](Maps& m, const std::vector<short>& fp, int r, int bare) {
        const std::vector<int16_t> start = m.depth;
        const int n = 2 * r + 1;
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                const int E = start[size_t(y) * m.w + x];
                const uint16_t own = m.owner[size_t(y) * m.w + x];
                if (E <= 0 || levels[own < levels.size() ? own : 0] == 255)
                    continue;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        const int v = fp[size_t(dy + r) * n + size_t(dx + r)], tx = x + dx, ty = y + dy;
                        if (!v || tx < 0 || ty < 0 || tx >= m.w || ty >= m.h)
                            continue;
                        const size_t t = size_t(ty) * m.w + tx;
                        const int c = m.depth[t], cut = E + 1 - v;
                        if (c != -1 && cut > (c == 0 ? bare : c)) {
                            m.depth[t] = int16_t(cut);
                            m.owner[t] = own;
                        }
                    }
            }
    };
    Random rnd{77};
    int changed = 0;
    for (int round = 0; round < 6; ++round) {
        const int r = 12 + 4 * (round % 3), n = 2 * r + 1;
        const int steps = round < 3 ? 1 : 4; // a flat disc, or four terraces
        std::vector<short> fp(size_t(n) * n, 0);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r)
                    fp[size_t(dy + r) * n + size_t(dx + r)] = short(1 + 3 * ((dx * dx + dy * dy) * steps / (r * r + 1)));
        // Plateaus of a few depths whose cells belong to random owners.
        const int w = 200 + rnd(600), h = 100 + rnd(60);
        Maps m(w, h);
        for (int i = 0; i < 30; ++i) {
            const int px = rnd(w), py = rnd(h), size = 3 + rnd(30), depth = 1 + 3 * rnd(5);
            for (int y = std::max(0, py - size); y < std::min(h, py + size); ++y)
                for (int x = std::max(0, px - size); x < std::min(w, px + size); ++x) {
                    m.depth[size_t(y) * w + x] = int16_t(depth);
                    m.owner[size_t(y) * w + x] = uint16_t(1 + rnd(4));
                }
        }
        const int bare = round % 2 ? 2 : 0;
        const Maps start(m);
        Maps want(m);
        reference(want, fp, r, bare);
        useBitStampThreads(1 + 2 * (round % 2));
        ASSERT_TRUE(stampBitByGather(m.face(), 0, 0, w, h, fp.data(), r, levels, bare, nullptr));
        useBitStampThreads(0);
        ASSERT_EQ(m.depth, want.depth) << round;
        ASSERT_EQ(m.owner, want.owner) << round;
        for (size_t i = 0; i < start.owner.size(); ++i)
            changed += start.depth[i] > 0 && want.owner[i] != start.owner[i];
    }
    // Carved cells changed hands, not only bare ones.
    EXPECT_GT(changed, 1000);
}

// Long chains of first cuts: ramps whose every cell is cut first by its
// neighbour before it in raster order, so that owners and the cuts of a
// fixed carving's sources (made active only by such a chain) run across
// strips of columns and bands of rows, some of them crossing a band of
// several owners. Ramps of a fixed carving that reach hundreds of cells
// from the source that starts them, and carvings of one owner beside ones
// of two, gathered on one thread and on three.
TEST(BitStamp, LongChainsOfCutsAcrossStripsAndBandsMatchTheSequentialStamp)
{
    initStandardBits();
    const std::vector<int> levels = {0, 0, 0, 0, 255};
    struct Case
    {
        Bit* bit;
        float resolution;
        int threads;
    };
    const Case cases[] = {{bn2, 32, 1}, {bn2, 32, 3}, {bn4, 64, 3}, {bn8, 64, 2}};
    for (const Case& c : cases) {
        int r = 0;
        const short* fp = c.bit->getData(c.resolution, &r, 16);
        const int n = 2 * r + 1;
        // Steps at which a cell is cut by its neighbour before it (dx = 1
        // along a row, dy = 1 down a column) and by no farther cell.
        const int across = fp[size_t(r) * n + size_t(r + 1)], down = fp[size_t(r + 1) * n + size_t(r)];
        const int w = 700, h = 330;
        Maps m(w, h);
        auto ramp = [&](int xa, int xb, int ya, int yb, int top, int ownerFirst, int ownerRest, bool alongRows) {
            for (int y = ya; y < yb; ++y)
                for (int x = xa; x < xb; ++x) {
                    const int k = alongRows ? x - xa : y - ya;
                    m.depth[size_t(y) * w + x] = int16_t(top - k * (alongRows ? across : down));
                    m.owner[size_t(y) * w + x] = uint16_t(k == 0 ? ownerFirst : ownerRest);
                }
        };
        // A fixed carving's ramp over two bands and two strips, started by owner 1.
        ramp(10, 450, 120, 136, 3000, 1, 4, true);
        // Owners 2 then 3 along the rows, across all three strips.
        ramp(5, 550, 200, 212, 3000, 2, 3, true);
        // Down the columns, across the bands, started by owner 1.
        ramp(600, 606, 20, 320, 3000, 1, 3, false);
        // A fixed ramp down a column started by owner 2 beside one owner's plateau.
        ramp(650, 654, 30, 300, 3000, 2, 4, false);
        for (int y = 240; y < 300; ++y)
            for (int x = 480; x < 560; ++x) {
                m.depth[size_t(y) * w + x] = int16_t(1500);
                m.owner[size_t(y) * w + x] = 1;
            }
        const Maps start(m);
        Maps want(m);
        useBitStampThreads(c.threads);
        const bool gathered = stampBitByGather(m.face(), 0, 0, w, h, fp, r, levels, 0, nullptr);
        useBitStampThreads(0);
        ASSERT_TRUE(gathered);
        applyBitToMapsSequential(want.face(), 0, 0, w, h, c.bit, c.resolution, BitApplyMode::Stamp, levels, 0, nullptr);
        const std::string what = c.bit->name.toStdString() + " at " + std::to_string(int(c.resolution));
        ASSERT_EQ(m.depth, want.depth) << what;
        ASSERT_EQ(m.owner, want.owner) << what;
        // The chains ran: far along the fixed ramps the cells took the
        // owner that started them, and so along the rows and columns.
        EXPECT_EQ(want.owner[size_t(128) * w + 440], 1) << what;
        EXPECT_EQ(want.owner[size_t(205) * w + 540], 2) << what;
        EXPECT_EQ(want.owner[size_t(310) * w + 602], 1) << what;
        EXPECT_EQ(want.owner[size_t(290) * w + 651], 2) << what;
    }
}

// The gather on vectors of eight lanes (as on processors without the
// widest registers) against the sequential stamp and the gather on the
// widest vectors: random faces, the shipped bits at several resolutions,
// a compile skim, one strip and several, one thread and several; through
// the board's way too. Footprints the gather does not take are declined
// alike.
TEST(BitStamp, GatherOnEightLanesMatchesTheSequentialStampAndTheWidestLanes)
{
    initStandardBits();
    Bit inch("inch", Bit::Ballnose, 1.0f, 0);
    struct Case
    {
        Bit* bit;
        float resolution;
        int threads, w, h;
    };
    const Case cases[] = {{bn2, 128, 1, 150, 110}, {bn2, 64, 3, 560, 300}, {bn16, 128, 2, 600, 200},
                          {bn8, 64, 1, 300, 160},  {bn4, 32, 2, 520, 140}, {&inch, 32, 1, 200, 150},
                          {vg90, 64, 1, 200, 120}, {vg90, 16, 3, 540, 200}, {st8, 128, 1, 300, 140},
                          {ogee8_p, 32, 1, 160, 100}};
    const std::vector<int> levels = {0, 0, 30, 0, 255};
    Random rnd{6868};
    int gathered = 0;
    for (const Case& c : cases) {
        const Maps start = randomFace(c.w, c.h, rnd);
        Maps narrow(start), widest(start), board(start), sequential(start);
        const int bare = rnd(2) ? 25 : 0;
        int r = 0;
        const short* footprint = Bit::isEdgeType(c.bit->type) ? nullptr : c.bit->getData(c.resolution, &r, 16);
        useBitStampThreads(c.threads);
        useBitStampNarrowLanes(true);
        const bool took = stampBitByGather(narrow.face(), 0, 0, c.w, c.h, footprint, r, levels, bare, nullptr);
        applyBitToMaps(board.face(), 0, 0, c.w, c.h, c.bit, c.resolution, BitApplyMode::Stamp, levels, bare, nullptr);
        useBitStampNarrowLanes(false);
        const bool tookWidest = stampBitByGather(widest.face(), 0, 0, c.w, c.h, footprint, r, levels, bare, nullptr);
        useBitStampThreads(0);
        applyBitToMapsSequential(sequential.face(), 0, 0, c.w, c.h, c.bit, c.resolution, BitApplyMode::Stamp, levels,
                                 bare, nullptr);
        const std::string what = c.bit->name.toStdString() + " at " + std::to_string(int(c.resolution));
        ASSERT_EQ(took, tookWidest) << what;
        ASSERT_NE(sequential.depth, start.depth) << what;
        if (took) {
            ++gathered;
            ASSERT_EQ(narrow.depth, sequential.depth) << what;
            ASSERT_EQ(narrow.owner, sequential.owner) << what;
            ASSERT_EQ(widest.depth, sequential.depth) << what;
            ASSERT_EQ(widest.owner, sequential.owner) << what;
        } else {
            EXPECT_EQ(narrow.depth, start.depth) << what;
        }
        ASSERT_EQ(board.depth, sequential.depth) << what;
        ASSERT_EQ(board.owner, sequential.owner) << what;
    }
    EXPECT_EQ(gathered, int(std::size(cases)));
    // Footprint values the packed lanes cannot hold are declined on eight
    // lanes too, the maps untouched.
    const short negative[9] = {0, -2, 0, -2, 1, -2, 0, -2, 0};
    const short huge[9] = {0, 20000, 0, 1, 1, 1, 0, 1, 0};
    Maps m(10, 10);
    m.depth[55] = 100;
    m.owner[55] = 1;
    const Maps before(m);
    useBitStampNarrowLanes(true);
    EXPECT_FALSE(stampBitByGather(m.face(), 0, 0, 10, 10, negative, 1, levels, 0, nullptr));
    EXPECT_FALSE(stampBitByGather(m.face(), 0, 0, 10, 10, huge, 1, levels, 0, nullptr));
    useBitStampNarrowLanes(false);
    EXPECT_EQ(m.depth, before.depth);
    EXPECT_EQ(m.owner, before.owner);
}
