// Patterns come back as they were saved: a pattern record or a ".ptr"
// stream that loads, saved, loads again and saves to the same bytes, for
// bitmaps and text patterns with odd texts and fonts made through the API.
#include "relief/pattern/tests/RandomRelief.h"
#include "relief/pattern/tests/ReliefRoundTrips.h"
#include "tests/common/Property.h"

#include <QDataStream>

namespace {

TEST(PatternRoundTrip, RecordsOfRandomPatterns)
{
    property::forSeeds("pattern records", 100, [](std::uint32_t seed) {
        randomrelief::Rng r(seed);
        const Pattern p = randomrelief::pattern(r);
        QString error;
        const QByteArray bytes = reliefrt::written([&](Fio& f) { return p.save(&f, nullptr); }, &error);
        ASSERT_FALSE(bytes.isNull()) << "seed " << seed << ": a pattern made through the API does not save: "
                                     << qPrintable(error);
        EXPECT_TRUE(property::roundTrips(bytes, reliefrt::pattern)) << "seed " << seed;
    });
}

TEST(PatternRoundTrip, ExchangeStreamsOfRandomBitmaps)
{
    property::forSeeds("ptr streams", 300, [](std::uint32_t seed) {
        randomrelief::Rng r(seed);
        const Pattern p = randomrelief::bitmap(r);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        p.toPtr(out);
        const roundtrip::Outcome o = roundtrip::check(bytes, reliefrt::ptr);
        // An all-zero map trims to nothing, which is no pattern.
        if (!o.loaded && !p.boundsRect().isEmpty())
            ADD_FAILURE() << "seed " << seed << ": " << o.detail.toStdString();
        EXPECT_TRUE(o.holds) << "seed " << seed << ": " << o.detail.toStdString();
    });
}

} // namespace
