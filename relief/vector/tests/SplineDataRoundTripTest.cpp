// Outlines come back as they were saved: an outline record that loads,
// saved, loads again and saves to the same bytes, for outlines of every
// segment kind, turned and scaled, with bits and centrelines.
#include "relief/pattern/tests/RandomRelief.h"
#include "relief/pattern/tests/ReliefRoundTrips.h"
#include "tests/common/Property.h"

namespace {

TEST(SplineDataRoundTrip, RandomOutlines)
{
    property::forSeeds("outline records", 500, [](std::uint32_t seed) {
        randomrelief::Rng r(seed);
        const SplineData sd = randomrelief::outline(r);
        const QByteArray bytes = reliefrt::written([&](Fio& f) { return sd.save(&f); });
        ASSERT_FALSE(bytes.isNull()) << "seed " << seed;
        EXPECT_TRUE(property::roundTrips(bytes, reliefrt::outline)) << "seed " << seed;
    });
}

} // namespace
