// Bits come back as they were saved: a bit record that loads, saved, loads
// again and saves to the same bytes, for the standard bits, custom kernels,
// composites and odd sizes made through the API.
#include "relief/pattern/tests/RandomRelief.h"
#include "relief/pattern/tests/ReliefRoundTrips.h"
#include "tests/common/Property.h"

namespace {

TEST(BitRoundTrip, StandardAndRandomBits)
{
    initStandardBits();
    // Reading a bit's record shows the bit it matches: the standard bits'
    // hidden flags are put back afterwards.
    std::vector<std::pair<Bit*, bool>> hidden;
    for (Bit* b : Bit::bits())
        hidden.emplace_back(b, b->hidden);
    for (Bit* b : Bit::bits()) {
        const QByteArray bytes = reliefrt::written([&](Fio& f) { return b->save(&f); });
        EXPECT_TRUE(property::roundTrips(bytes, reliefrt::bit)) << qPrintable(b->name);
    }
    const std::vector<Bit*> before = Bit::bits();
    property::forSeeds("bit records", 300, [](std::uint32_t seed) {
        randomrelief::Rng r(seed);
        std::unique_ptr<Bit> b(randomrelief::bit(r));
        const QByteArray bytes = reliefrt::written([&](Fio& f) { return b->save(&f); });
        ASSERT_FALSE(bytes.isNull()) << "seed " << seed;
        EXPECT_TRUE(property::roundTrips(bytes, reliefrt::bit)) << "seed " << seed;
    });
    // Bits read that matched none of the list joined it: they go again.
    for (Bit* b : Bit::bits())
        if (std::find(before.begin(), before.end(), b) == before.end())
            delete b;
    for (auto [b, h] : hidden)
        b->hidden = h;
}

} // namespace
