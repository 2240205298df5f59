#include "model/render/Feather.h"
#include "model/render/tests/HeldMaps.h"
#include <gtest/gtest.h>
#include <algorithm>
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

// Several carvings' feathers together against the plain walk of each one
// after another: overlapping reliefs laid as the merge leaves them (each
// relief's cells its own, a later one over an earlier), every feather
// outward, outward ones before inward ones (both banded), an inward one
// before an outward one that may read a cell it sank, and a relief with a
// bare boundary cell (both one after another), on several threads.
TEST(Feather, FeathersTogetherMatchOneAfterAnother)
{
    struct Case
    {
        const char* what;
        std::vector<bool> inner;
        bool bareBoundary;
    };
    const Case cases[] = {{"outward", {false, false, false, false, false}, false},
                          {"outward then inward", {false, false, false, true, true}, false},
                          {"inward first", {true, false, false, true, false}, false},
                          {"a bare boundary cell", {false, false, false, false, false}, true}};
    Random rnd{57};
    for (int round = 0; round < 8; ++round) {
        const Case& k = cases[size_t(round) % std::size(cases)];
        const int w = 150 + rnd(60), h = 130 + rnd(60);
        Maps start(w, h);
        std::vector<std::vector<uint16_t>> reliefs;
        std::vector<FeatherJob> jobs;
        // Laid last first where an inward feather comes first, so that
        // the earlier carvings own cells on the later ones' rims.
        const bool underFirst = k.inner.front();
        for (size_t c = 0; c < k.inner.size(); ++c) {
            const int pw = 30 + rnd(50), ph = 30 + rnd(50);
            // The last relief wholly on the face where it gets a bare cell.
            const bool inside = k.bareBoundary && c + 1 == k.inner.size();
            const int ox = inside ? 1 + rnd(w - pw - 2) : rnd(w - 20) - 10;
            const int oy = inside ? 1 + rnd(h - ph - 2) : rnd(h - 20) - 10;
            std::vector<uint16_t>& relief = reliefs.emplace_back(size_t(pw) * ph);
            for (int j = 0; j < ph; ++j)
                for (int i = 0; i < pw; ++i) {
                    // A disc with a hole.
                    const int dx = 2 * i - pw, dy = 2 * j - ph, d2 = dx * dx + dy * dy;
                    const bool in = d2 <= pw * ph && d2 > 25;
                    relief[size_t(j) * pw + i] = in ? uint16_t(1 + rnd(900)) : 0;
                    const int x = ox + i, y = oy + j;
                    if (in && x >= 0 && y >= 0 && x < w && y < h
                        && !(underFirst && start.owner[size_t(y) * w + x] != 0)) {
                        start.owner[size_t(y) * w + x] = uint16_t(c + 1);
                        start.depth[size_t(y) * w + x] = int16_t(rnd(20) == 0 ? -1 : 200 + rnd(2500));
                    }
                }
            jobs.push_back({nullptr, pw, ph, ox, oy, uint16_t(c + 1), 3 + rnd(10), 500 + rnd(2000), k.inner[c]});
        }
        for (size_t c = 0; c < jobs.size(); ++c)
            jobs[c].heights = reliefs[c].data();
        if (k.bareBoundary) {
            // The last relief's first cell, a boundary cell, left bare.
            const FeatherJob& j = jobs.back();
            const std::vector<uint16_t>& relief = reliefs.back();
            const size_t first = size_t(std::find_if(relief.begin(), relief.end(), [](uint16_t v) { return v != 0; })
                                        - relief.begin());
            // The cell right of the relief's first, on its top row too: a
            // boundary cell the first one's disc raises, further than the
            // relief's other cells (all shallow) reach.
            for (size_t at = 0; at < start.owner.size(); ++at)
                if (start.owner[at] == j.index)
                    start.depth[at] = 100;
            const int x = j.ox + int(first % size_t(j.pw)), y = j.oy + int(first / size_t(j.pw));
            ASSERT_NE(relief[first + 1], 0);
            start.depth[size_t(y) * w + x] = 3000;
            start.owner[size_t(y) * w + x + 1] = 0;
            start.depth[size_t(y) * w + x + 1] = 0;
        }
        Maps together(start), plain(start);
        featherMapsTogether(together.face(), jobs, 2 + round % 3);
        for (const FeatherJob& j : jobs)
            featherMapsReference(plain.face(), j.heights, j.pw, j.ph, j.ox, j.oy, j.index, j.f, j.max, j.inner);
        ASSERT_EQ(together.depth, plain.depth) << k.what << ", round " << round;
        ASSERT_EQ(together.owner, start.owner) << k.what << ", round " << round;
        ASSERT_NE(together.depth, start.depth) << k.what << ", round " << round;
    }
}
