#include "model/render/Feather.h"
#include "model/render/tests/HeldMaps.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

using heldmaps::Maps;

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
