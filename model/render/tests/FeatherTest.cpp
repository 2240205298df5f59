#include "model/render/Feather.h"
#include "model/render/tests/HeldMaps.h"
#include <gtest/gtest.h>
#include <array>
#include <vector>

namespace {

using heldmaps::Maps;
using heldmaps::Random;

constexpr uint16_t kIndex = 3;

} // namespace

// Small cases worked out by hand. Outward from a single boundary cell of
// depth 128 with a feather of 2: one cell away a bare cell rises to
// trunc(129 - 64) - 1 = 64, diagonally to trunc(129 - 128 * 1.414 / 2) - 1
// = 37, two away to 0; owned cells stay. Inward over a 5 x 5 relief with a
// ramp to 100: the boundary ring sinks to 0, the ring inside it (one cell
// from the boundary) to trunc(100 * 1 / 2 + 1) - 1 = 50, the centre to 100;
// the cells around that the carving does not own stay.
TEST(Feather, WorkedExamples)
{
    Maps out(5, 5);
    out.depth[12] = 128;
    out.owner[12] = kIndex;
    out.owner[13] = 9; // a cell another carving owns stays at 0
    const uint16_t one = 500;
    featherMaps(out.face(), &one, 1, 1, 2, 2, kIndex, 2, 0, false);
    const std::vector<int16_t> outward = {0, 0, 0,  0, 0, //
                                          0, 37, 64, 37, 0, //
                                          0, 64, 128, 0, 0, //
                                          0, 37, 64, 37, 0, //
                                          0, 0, 0,  0, 0};
    EXPECT_EQ(out.depth, outward);

    Maps in(7, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            in.depth[size_t(y) * 7 + x] = 200;
            in.owner[size_t(y) * 7 + x] = x >= 1 && x <= 5 && y >= 1 && y <= 5 ? kIndex : 0;
        }
    const std::vector<uint16_t> relief(25, 7);
    featherMaps(in.face(), relief.data(), 5, 5, 1, 1, kIndex, 2, 100, true);
    const std::vector<int16_t> inward = {200, 200, 200, 200, 200, 200, 200, //
                                         200, 0,   0,   0,   0,   0,   200, //
                                         200, 0,   50,  50,  50,  0,   200, //
                                         200, 0,   50,  100, 50,  0,   200, //
                                         200, 0,   50,  50,  50,  0,   200, //
                                         200, 0,   0,   0,   0,   0,   200, //
                                         200, 200, 200, 200, 200, 200, 200};
    EXPECT_EQ(in.depth, inward);
}

// The feather a block at a time against the plain walk over the cells each
// disc row may change: random faces with cells of the carving, of others
// and bare ones (some raised, some cut through), reliefs with holes placed
// partly off the face, feathers wider than the face, outward and inward,
// relief edges at many depths and at a few.
TEST(Feather, BlocksMatchThePlainWalkCellForCell)
{
    Random rnd{31};
    int changed = 0;
    for (int round = 0; round < 60; ++round) {
        const bool wide = round % 4 == 0 || round % 8 == 7, whole = round % 8 == 4 || round % 8 == 7;
        const int w = wide ? 70 + rnd(150) : 5 + rnd(60), h = 5 + rnd(50);
        Maps start(w, h);
        for (size_t i = 0; i < start.depth.size(); ++i) {
            const int kind = rnd(6);
            start.owner[i] = kind == 0 ? 0 : kind <= 3 ? kIndex : uint16_t(1 + rnd(5));
            start.depth[i] = int16_t(kind == 5 ? -1 : rnd(4) == 0 ? 0 : rnd(3000));
        }
        // Some reliefs wide and whole, their edges longer than a run of
        // columns is taken at once.
        const int pw = wide ? w - 10 + rnd(20) : 1 + rnd(40), ph = 1 + rnd(40);
        std::vector<uint16_t> relief(size_t(pw) * ph);
        for (uint16_t& v : relief)
            v = uint16_t(rnd(5) == 0 && !whole ? 0 : 1 + rnd(900));
        const int ox = wide ? rnd(10) - 5 : rnd(w + 10) - 10, oy = rnd(h + 10) - 10;
        if (round % 3 == 0) {
            // A relief laid as the merge leaves it: its cells the carving's,
            // most others bare, so that whole stretches of a disc row are
            // closed to the feather.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int i = x - ox, j = y - oy;
                    const bool in = i >= 0 && j >= 0 && i < pw && j < ph && relief[size_t(j) * pw + i] != 0;
                    start.owner[size_t(y) * w + x] = in ? kIndex : rnd(8) == 0 ? uint16_t(2) : uint16_t(0);
                    // Its edge at a few depths, as a relief's edge mostly
                    // is: the feather then goes by rows.
                    if (in && round % 2 == 0)
                        start.depth[size_t(y) * w + x] =
                            int16_t(std::array{255, 0, 1000, 2900}[size_t(rnd(1 + round / 6 % 4))]);
                }
        }
        const int f = 1 + rnd(round % 5 == 0 ? 40 : 12), max = rnd(3000);
        const bool inner = round % 2;
        Maps fast(start), plain(start);
        featherMaps(fast.face(), relief.data(), pw, ph, ox, oy, kIndex, f, max, inner);
        featherMapsReference(plain.face(), relief.data(), pw, ph, ox, oy, kIndex, f, max, inner);
        ASSERT_EQ(fast.depth, plain.depth) << "round " << round;
        ASSERT_EQ(fast.owner, plain.owner) << "round " << round;
        EXPECT_EQ(fast.owner, start.owner);
        changed += fast.depth != start.depth;
    }
    EXPECT_GT(changed, 40);
}
