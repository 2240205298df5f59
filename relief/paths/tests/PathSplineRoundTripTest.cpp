// Packed path splines come back as they were saved: a record that loads,
// saved, loads again and saves to the same bytes, for splines fitted to
// random tool paths and for points put one by one.
#include "relief/pattern/tests/RandomRelief.h"
#include "relief/pattern/tests/ReliefRoundTrips.h"
#include "tests/common/Property.h"

namespace {

TEST(PathSplineRoundTrip, RandomSplines)
{
    property::forSeeds("path spline records", 150, [](std::uint32_t seed) {
        randomrelief::Rng r(seed);
        PathSpline spline;
        if (r.chance(0.5)) {
            spline = randomrelief::pathSpline(r);
        } else {
            spline.init();
            spline.scale = r.integer(1, 500);
            spline.hasZ = r.chance(0.5);
            spline.closed = r.chance(0.5);
            for (int i = r.integer(0, 12); i > 0; --i)
                spline.put(r.integer(0, 1), r.awkward(-100, 100), r.awkward(-100, 100), r.awkward(-5, 5));
        }
        const QByteArray bytes = reliefrt::written([&](Fio& f) { return spline.save(&f); });
        ASSERT_FALSE(bytes.isNull()) << "seed " << seed;
        EXPECT_TRUE(property::roundTrips(bytes, reliefrt::pathSpline))
            << "seed " << seed << " scale " << spline.scale << " origin " << spline.originX << "," << spline.originY
            << " size " << spline.sizeX << "," << spline.sizeY << " points " << spline.pointCount();
    });
}

} // namespace
