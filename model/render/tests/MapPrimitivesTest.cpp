#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/render/LayerMerge.h"
#include "model/render/MapOps.h"
#include "model/render/RenderWay.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// A board of the given size in cells at 16 cells an inch.
struct SmallBoard
{
    explicit SmallBoard(int length = 40, int width = 30, int thickness = 10)
        : board(16, length, width, thickness, Inches, "maps")
    {
        initStandardBits();
    }
    int16_t& d(int x, int y, Face f = TopFace) { return board.depthRow(f, y)[x]; }
    uint16_t& o(int x, int y, Face f = TopFace) { return board.ownerRow(f, y)[x]; }
    std::vector<int16_t> copy(Face f = TopFace) const
    {
        const int16_t* m = board.depthMap(f);
        return std::vector<int16_t>(m, m + size_t(board.faceWidth(f)) * board.faceHeight(f));
    }
    Board board;
};

TEST(MapOps, TrimZerosStepsOverEmptyColumnsAndRows)
{
    const int W = 20, H = 4;
    std::vector<int16_t> map(size_t(W) * H, 0);
    map[size_t(2) * W + 14] = 5;
    // Only column 14 holds data: the last empty column before it.
    EXPECT_EQ(trimZeros(0, map.data(), W, H, 10, 10, 0, H), 13);
    map[size_t(1) * W + 10] = 3;
    EXPECT_EQ(trimZeros(0, map.data(), W, H, 10, 10, 0, H), 10);
    // All empty: start + count x step, in both directions.
    EXPECT_EQ(trimZeros(0, map.data(), W, H, 15, 5, 0, H), 20);
    EXPECT_EQ(trimZeros(0, map.data(), W, H, 9, -5, 0, H), 4);
    // Rows, scanning upwards from the last row.
    EXPECT_EQ(trimZeros(1, map.data(), W, H, 0, W, 3, -4), 3);
    EXPECT_EQ(trimZeros(1, map.data(), W, H, 0, 5, 3, -4), -1);
    EXPECT_EQ(trimZeros(1, map.data(), W, H, 0, W, 0, 4), 0);
    // A zero length returns the start.
    EXPECT_EQ(trimZeros(1, map.data(), W, H, 0, W, 2, 0), 2);
}

TEST(MapOps, IsZeroRegionHonoursNegativeLengths)
{
    const int W = 8, H = 6;
    std::vector<int16_t> map(size_t(W) * H, 0);
    map[size_t(3) * W + 5] = 1;
    EXPECT_TRUE(isZeroRegion(map.data(), W, H, 0, 5, 0, H));
    EXPECT_FALSE(isZeroRegion(map.data(), W, H, 0, 6, 0, H));
    EXPECT_FALSE(isZeroRegion(map.data(), W, H, 7, -3, 5, -3));
    EXPECT_TRUE(isZeroRegion(map.data(), W, H, 7, -2, 5, -6));
}

TEST(MapOpsDeathTest, IsZeroRegionChecksTheHeight)
{
    const int W = 8, H = 6;
    std::vector<int16_t> map(size_t(W) * H, 0);
    EXPECT_DEATH(isZeroRegion(map.data(), W, H, 0, 1, 4, 3), "yStart\\+yLen\\) too large");
    EXPECT_DEATH(isZeroRegion(map.data(), W, H, 6, 3, 0, 1), "xStart\\+xLen\\) too large");
    EXPECT_DEATH(isZeroRegion(map.data(), W, H, -1, 1, 0, 1), "Negative xStart");
}

TEST(MapOps, JoinCutThroughsMarksBothSidesWhereEitherIsThroughOrTheyMeet)
{
    // Rows long enough for whole blocks and a tail; the cuts sit in a few
    // places only, so most blocks hold none. full = 100.
    const int n = 200;
    std::vector<int16_t> top(n, 10), back(n, 20);
    top[3] = -1;     // through from the top
    back[70] = -1;   // through from the back
    top[130] = 60;   // meeting: 60 + 40 = 100
    back[130] = 40;
    top[131] = 60;   // one short of meeting
    back[131] = 39;
    top[199] = 100;  // the tail: through alone
    std::vector<int16_t> wantTop = top, wantBack = back;
    for (int i : {3, 70, 130, 199})
        wantTop[size_t(i)] = wantBack[size_t(i)] = -1;
    joinCutThroughs(top.data(), back.data(), n, 100);
    EXPECT_EQ(top, wantTop);
    EXPECT_EQ(back, wantBack);
}

TEST(MapOps, MarkOwnersSeesEveryOwnerOfTheRowBelowTheCount)
{
    // Long runs (whole blocks of one owner), short ones, an owner past the
    // count and one only in the tail.
    std::vector<uint16_t> row(150, 0);
    std::fill(row.begin() + 5, row.begin() + 90, uint16_t(3));
    row[40] = 7;
    row[95] = 12; // past the count: not marked
    row[96] = 2;
    row[149] = 5;
    std::vector<char> seen(10, 0);
    markOwners(row.data(), int(row.size()), seen.data(), seen.size());
    EXPECT_EQ(seen, (std::vector<char>{0, 0, 1, 1, 0, 1, 0, 1, 0, 0}));
}

// The range and owners of a window's rows taken in bands side by side
// against one row after another: the deepest and shallowest owned cells and
// an owner each in a band of their own, away from the first.
TEST(MapOps, OwnedDepthRangeOfRowsJoinsTheBands)
{
    const int w = 53, h = 41;
    std::vector<int16_t> depth(size_t(w) * h, 0);
    std::vector<uint16_t> owner(depth.size(), 0);
    uint32_t seed = 77;
    for (size_t at = 0; at < depth.size(); ++at) {
        seed = seed * 1664525u + 1013904223u;
        owner[at] = uint16_t((seed >> 9) % 3);
        depth[at] = int16_t((seed >> 13) % 400);
    }
    depth[size_t(37) * w + 20] = -1;   // owned only if its owner is not 0
    owner[size_t(37) * w + 20] = 1;
    depth[size_t(29) * w + 30] = 900;  // deepest, owned
    owner[size_t(29) * w + 30] = 2;
    depth[size_t(33) * w + 10] = 5000; // deeper but unowned
    owner[size_t(33) * w + 10] = 0;
    owner[size_t(35) * w + 40] = 6;    // seen only there
    owner[size_t(5) * w + 2] = 9;      // left of the window
    std::vector<const int16_t*> drows;
    std::vector<const uint16_t*> orows;
    for (int y = 0; y < h; ++y) {
        drows.push_back(&depth[size_t(y) * w]);
        orows.push_back(&owner[size_t(y) * w]);
    }
    const int l = 3, t = 2, r = 50, b = 40;
    int least = 0, most = 0;
    std::vector<char> want(8, 0);
    for (int y = t; y < b; ++y) {
        ownedDepthRange(drows[size_t(y)] + l, orows[size_t(y)] + l, r - l, least, most);
        markOwners(orows[size_t(y)] + l, r - l, want.data(), want.size());
    }
    ASSERT_EQ(least, -1);
    ASSERT_EQ(most, 900);
    ASSERT_EQ(want, (std::vector<char>{0, 1, 1, 0, 0, 0, 1, 0}));
    struct Case
    {
        int threads, minRows;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 4}, Case{3, 1}, Case{8, 2}, Case{8, 64}}) {
        useRenderThreads(c.threads);
        int lo = 0, hi = 0;
        std::vector<char> seen(8, 0);
        ownedDepthRangeOfRows(drows.data(), orows.data(), l, t, r, b, lo, hi, seen.data(), seen.size(), c.minRows);
        EXPECT_EQ(lo, least) << c.threads << " threads";
        EXPECT_EQ(hi, most) << c.threads << " threads";
        EXPECT_EQ(seen, want) << c.threads << " threads";
    }
    useRenderThreads(0);
}

TEST(MergeTable, EveryMergeTypeOverOwnedAndBareCells)
{
    struct Case
    {
        int type, E, base, c;
        bool owned;
        bool written;
        int result;
        bool owner;
    };
    const Case cases[] = {
        {1, 20, 40, 30, true, true, 20, true},   {1, 35, 40, 30, true, false, 30, false},
        {1, 35, 40, 0, false, true, 35, true},   {8, 20, 40, 30, true, true, 20, true},
        {2, 20, 40, 30, true, false, 30, false}, {2, 20, 40, 0, false, true, 20, true},
        {3, 20, 40, 31, true, true, 25, true},   {3, 20, 40, 0, false, true, 20, true},
        {4, 20, 40, 30, true, true, 10, true},   {4, 20, 40, 0, false, true, 20, true},
        {5, 20, 40, 30, true, true, 50, true},   {5, 20, 40, 0, false, true, 20, true},
        {10, 20, 40, 30, true, true, 0, true},   {10, 20, 40, 0, false, true, 0, true},
        {12, 20, 40, 30, true, true, 20, true},  {12, 35, 40, 30, true, false, 30, true},
        {12, 20, 40, 0, false, false, 0, true},  {7, 20, 40, 30, true, false, 30, false},
        {0, 20, 40, 0, false, false, 0, false},
    };
    for (const Case& k : cases) {
        int c = k.c;
        bool setOwner = false;
        bool written = mergeCell(k.type, k.E, k.base, c, k.owned, &setOwner);
        EXPECT_EQ(written, k.written) << "type " << k.type << " c " << k.c;
        EXPECT_EQ(c, k.result) << "type " << k.type << " c " << k.c;
        EXPECT_EQ(setOwner, k.owner) << "type " << k.type << " c " << k.c;
    }
}

TEST(Rout, WithoutABitANegativeDepthRaisesMaterialBack)
{
    SmallBoard b;
    b.d(3, 3) = 16;
    b.o(3, 3) = 7;
    b.board.rout(3, 3, -2, 9, nullptr, TopFace);
    EXPECT_EQ(b.d(3, 3), 0);
    EXPECT_EQ(b.o(3, 3), 0);
    b.board.rout(4, 4, 2, 9, nullptr, TopFace);
    EXPECT_EQ(b.d(4, 4), 32);
    EXPECT_EQ(b.o(4, 4), 9);
    // Outside the face nothing happens.
    b.board.rout(-1, 4, 2, 9, nullptr, TopFace);
    b.board.rout(4, 400, 2, 9, bn8, TopFace);
}

TEST(Rout, WithABitNeverTouchesCutThroughCells)
{
    SmallBoard b;
    b.d(10, 10) = -1;
    b.board.rout(10, 10, 3, 4, bn4, TopFace);
    EXPECT_EQ(b.d(10, 10), -1);
    EXPECT_GT(b.d(11, 10), 0);
    EXPECT_EQ(b.o(11, 10), 4);
}

TEST(ApplyBit, ARegionWithoutCarvedCellsIsLeftAlone)
{
    SmallBoard b;
    for (auto mode : {Board::ApplyMode, Board::OptimizeMode, Board::FitMode}) {
        b.board.applyBit(TopFace, 0, 0, 40, 30, bn4, mode, nullptr, 0);
        for (int16_t v : b.copy())
            ASSERT_EQ(v, 0);
    }
}

TEST(ApplyBit, ApplyDilatesButSparesCutThroughAndShallowBareCells)
{
    SmallBoard b(60, 60, 10);
    b.d(30, 30) = 100;
    b.o(30, 30) = 1;
    b.d(31, 30) = -1;
    b.board.applyBit(TopFace, 0, 0, 60, 60, bn4, Board::ApplyMode, nullptr, 0);
    EXPECT_EQ(b.d(31, 30), -1);
    EXPECT_EQ(b.d(30, 30), 100);
    EXPECT_GT(b.d(30, 31), 0);
    EXPECT_LT(b.d(30, 31), 100);
    EXPECT_EQ(b.o(30, 31), 1);

    // With a feather-above depth, bare cells are deepened only below it.
    SmallBoard c(60, 60, 10);
    c.d(30, 30) = 100;
    c.o(30, 30) = 1;
    SmallBoard e(60, 60, 10);
    e.d(30, 30) = 100;
    e.o(30, 30) = 1;
    c.board.applyBit(TopFace, 0, 0, 60, 60, bn4, Board::ApplyMode, nullptr, 0);
    e.board.applyBit(TopFace, 0, 0, 60, 60, bn4, Board::ApplyMode, nullptr, 99);
    int bareC = 0, bareE = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            bareC += c.d(x, y) > 0;
            bareE += e.d(x, y) > 0;
            if (e.d(x, y) > 0 && !(x == 30 && y == 30)) {
                EXPECT_GT(e.d(x, y), 99);
            }
        }
    EXPECT_EQ(bareE, 1);
    EXPECT_GT(bareC, 1);
}

TEST(ApplyBit, OptimiseNeverLetsBareNeighboursLimitButFitDoes)
{
    // A narrow deep slot of an optimisable relief (owner 1) on bare board.
    auto run = [](Board::BitMode mode) {
        SmallBoard b(60, 60, 10);
        auto* c = new Carving(&b.board, TopFace, Carving::ReliefPattern);
        b.board.renderList(TopFace).append(c);
        c->optLevel = 0;
        for (int y = 20; y < 40; ++y) {
            b.d(30, y) = 200;
            b.o(30, y) = 1;
        }
        b.board.applyBit(TopFace, 30, 20, 31, 40, bn4, mode, nullptr, 0);
        return int(b.d(30, 30));
    };
    // Optimise: level 0 accepts any gouge, the slot keeps its depth.
    EXPECT_EQ(run(Board::OptimizeMode), 200);
    // Fit: bare neighbours do not accept gouging, the bit rides on them.
    EXPECT_LT(run(Board::FitMode), 200);
}

TEST(ApplyBit, SearchSumsDoNotOverflowForLargeBits)
{
    // A flat bit of radius 150 whose every offset reaches 30000 sixteenths:
    // the good volume passes 2^31 and a 32-bit sum would turn negative.
    const int r = 150, n = 2 * r + 1;
    std::vector<short> kernel(size_t(n) * n, 30000);
    Bit big("big", Bit::Custom, 1.0f, 0);
    big.setData(16, r, kernel.data());
    SmallBoard b(400, 400, 10);
    auto* c = new Carving(&b.board, TopFace, Carving::ReliefPattern);
    b.board.renderList(TopFace).append(c);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            b.d(x, y) = 1000;
            b.o(x, y) = 1;
        }
    b.board.applyBit(TopFace, 200, 200, 201, 201, &big, Board::FitMode, nullptr, 0);
    EXPECT_EQ(b.d(200, 200), 1000);
}

TEST(EdgeRout, CutsTheProfileAlongAllFourEdges)
{
    SmallBoard b(60, 40, 10);
    b.board.edgeRout(0, 60, 2, over4_p, LongEdge1, 0, 3);
    EXPECT_GT(b.d(20, 0), 0);
    EXPECT_EQ(b.o(20, 0), 3);
    EXPECT_EQ(b.d(20, 39), 0);
    b.board.edgeRout(0, 40, 2, over4_p, EndEdge2, 0, 3);
    EXPECT_GT(b.d(59, 20), 0);
    b.board.edgeRout(0, 60, 2, nullptr, LongEdge2, 0, 3);
    EXPECT_EQ(b.d(20, 39), 0);
}

TEST(Preview, GreyImageOfTheFace)
{
    SmallBoard b(64, 32, 10);
    b.d(0, 0) = 100;
    b.d(63, 31) = -1;
    QImage img = b.board.getPreview(TopFace);
    ASSERT_EQ(img.size(), QSize(640, 320));
    EXPECT_EQ(img.pixelIndex(0, 0), 255);
    EXPECT_EQ(img.pixelIndex(639, 319), 0);
    EXPECT_EQ(img.pixelIndex(300, 100), 1);
    EXPECT_EQ(b.board.maxZRowDepth(0), 100);
    EXPECT_EQ(b.board.maxZRowDepth(-1), 0);
}

} // namespace

namespace {

// The apply stamp written plainly: every source cell in row order takes the
// bit's footprint to its starting depth, a cell deepens when the footprint
// reaches below it (a bare cell only below d, a cut-through cell never) and
// takes the owner the source holds at that moment.
void plainApply(Board& b, int x0, int y0, int x1, int y1, Bit* bit, int d, const std::vector<int>& table)
{
    int r = 0;
    const short* fp = bit->getData(16, &r, 16);
    const int n = 2 * r + 1, W = b.faceWidth(TopFace);
    std::vector<int16_t> start(b.depthMap(TopFace), b.depthMap(TopFace) + size_t(W) * b.faceHeight(TopFace));
    for (int j = y0; j < y1; ++j)
        for (int k = x0; k < x1; ++k) {
            const int E = start[size_t(j) * W + k];
            const unsigned owner = b.ownerRow(TopFace, j)[k];
            if (E <= 0 || (owner < table.size() ? table[owner] : 0) == 255)
                continue;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int y = j + dy, x = k + dx, v = fp[(dy + r) * n + dx + r];
                    if (y < y0 || y >= y1 || x < x0 || x >= x1 || v == 0)
                        continue;
                    int16_t& c = b.depthRow(TopFace, y)[x];
                    const int cand = E + 1 - v;
                    if (c < cand && c != -1 && (c != 0 || cand > d)) {
                        c = int16_t(cand);
                        b.ownerRow(TopFace, y)[x] = uint16_t(owner);
                    }
                }
        }
}

// The search written plainly: per source cell in row order, halving
// between 0 and its starting depth for the deepest level at which the
// share of the bit's volume left above the starting surface is no less
// than the largest level of the owners it gouges.
void plainSearch(Board& b, int x0, int y0, int x1, int y1, Bit* bit, int d, const std::vector<int>& table)
{
    int r = 0;
    const short* fp = bit->getData(16, &r, 16);
    const int n = 2 * r + 1, W = b.faceWidth(TopFace);
    std::vector<int16_t> start(b.depthMap(TopFace), b.depthMap(TopFace) + size_t(W) * b.faceHeight(TopFace));
    auto entry = [&](unsigned o) { return o < table.size() ? table[o] : table[0]; };
    for (int j = y0; j < y1; ++j)
        for (int k = x0; k < x1; ++k) {
            const int E = start[size_t(j) * W + k];
            if (E <= 0 || entry(b.ownerRow(TopFace, j)[k]) == 255)
                continue;
            int lo = 0, hi = E, t = E;
            do {
                int64_t good = 0, bad = 0;
                int m = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        const int y = j + dy, x = k + dx, v = fp[(dy + r) * n + dx + r];
                        if (y < y0 || y >= y1 || x < x0 || x >= x1 || v == 0)
                            continue;
                        const int o = start[size_t(y) * W + x] == 0 ? d : start[size_t(y) * W + x];
                        const int p = o + v - t - 1;
                        if (p >= 0) {
                            good += p + 1;
                        } else {
                            bad += -p;
                            m = std::max(m, entry(b.ownerRow(TopFace, y)[x]));
                        }
                    }
                if (good * 100 / (good + bad) < m)
                    hi = t;
                else
                    lo = t;
                t = (lo + hi) / 2;
            } while (lo < t);
            b.depthRow(TopFace, j)[k] = int16_t(t);
        }
}

} // namespace

TEST(ApplyBit, ApplyMatchesThePlainStampOnRandomMaps)
{
    initStandardBits();
    // A bit with holes and uneven values inside its footprint besides the
    // standard ballnoses.
    const int cr = 6, cn = 2 * cr + 1;
    std::vector<short> kernel(size_t(cn) * cn);
    uint32_t seed = 12345;
    auto rnd = [&](int m) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % unsigned(m));
    };
    for (short& v : kernel)
        v = short(rnd(4) == 0 ? 0 : 1 + rnd(120));
    Bit custom("holes", Bit::Custom, 1.0f, 0);
    custom.setData(16, cr, kernel.data());
    // A ballnose 24 cells across at this resolution.
    Bit wide("wide", Bit::Ballnose, 1.5f, 0);
    for (Bit* bit : {bn2, bn4, &custom, &wide}) {
        int r = 0;
        bit->getData(16, &r, 16);
        for (int d : {0, 40, -3}) {
            SmallBoard a(90, 70, 40), e(90, 70, 40);
            // Owners 1 and 2 are reliefs the bit may cut, 3 an outline it may not.
            for (SmallBoard* s : {&a, &e}) {
                for (int i = 0; i < 3; ++i) {
                    auto* c = new Carving(&s->board, TopFace, i == 2 ? Carving::VectorOutline : Carving::ReliefPattern);
                    c->optLevel = i == 1 ? 50 : 0;
                    s->board.renderList(TopFace).append(c);
                }
            }
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 90; ++x) {
                    const int kind = rnd(10);
                    const int v = kind == 0 ? -1 : kind < 4 ? 0 : 50 + (x * 7 + y * 3) % 200 + rnd(60);
                    const uint16_t o = uint16_t(v > 0 ? 1 + rnd(3) : rnd(2) ? 0 : 3);
                    a.d(x, y) = e.d(x, y) = int16_t(v);
                    a.o(x, y) = e.o(x, y) = o;
                }
            std::vector<int16_t> depths = a.copy();
            std::vector<uint16_t> owners(a.board.ownerMap(TopFace), a.board.ownerMap(TopFace) + depths.size());
            auto restore = [&](SmallBoard& s) {
                std::copy(depths.begin(), depths.end(), s.board.depthMap(TopFace));
                std::copy(owners.begin(), owners.end(), s.board.ownerMap(TopFace));
            };
            a.board.applyBit(TopFace, 5, 3, 85, 66, bit, Board::ApplyMode, nullptr, d);
            plainApply(e.board, 5, 3, 85, 66, bit, d, {0, 0, 0, 255});
            ASSERT_EQ(a.copy(), e.copy()) << bit->name.toStdString() << " d " << d;
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 90; ++x)
                    ASSERT_EQ(a.o(x, y), e.o(x, y)) << x << "," << y;
            // The searches, with a window narrower than the stamp so that
            // the optimising one grows it by the bit's radius.
            restore(a);
            restore(e);
            a.board.applyBit(TopFace, 20, 15, 70, 50, bit, Board::OptimizeMode, nullptr, d);
            plainSearch(e.board, std::max(0, 20 - r), std::max(0, 15 - r), std::min(90, 70 + r), std::min(70, 50 + r),
                        bit, d, {0, 0, 50, 255});
            ASSERT_EQ(a.copy(), e.copy()) << "optimise " << bit->name.toStdString() << " d " << d;
            restore(a);
            restore(e);
            a.board.applyBit(TopFace, 20, 15, 70, 50, bit, Board::FitMode, nullptr, d);
            plainSearch(e.board, std::max(0, 20 - r), std::max(0, 15 - r), std::min(90, 70 + r), std::min(70, 50 + r),
                        bit, d, {100, 100, 100, 255});
            ASSERT_EQ(a.copy(), e.copy()) << "fit " << bit->name.toStdString() << " d " << d;
        }
    }
}
