// The results a user of the transforms made last, let go from the render
// cache when it asks for results of other inputs.
#include "foundation/runtime/Cache.h"
#include "relief/pattern/KeptResults.h"
#include "relief/pattern/Pattern.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

Pattern ramp(int w, int h)
{
    std::vector<uint16_t> cells(size_t(w) * h);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = uint16_t(1 + i % 4000);
    return Pattern(QStringLiteral("Ramp"), w, h, cells.data());
}

bool cached(const QString& key)
{
    CacheItem* item = renderCache->find(key);
    if (item)
        item->unlock();
    return item != nullptr;
}

} // namespace

TEST(KeptResults, OtherInputsLetTheLastRunsResultsGoAndTheSameKeepThem)
{
    initCaches();
    renderCache->clear();
    KeptResults owner;
    Pattern source = ramp(60, 40);
    Pattern turned, fitted;
    {
        const KeptResults::Run run(owner, QStringLiteral("a"));
        turned = source.rotate(30, false);
        fitted = turned.scaleToSize(50, 50);
    }
    const QString turnKey = PatOpCache::genKey(QStringLiteral("rot30"), source);
    const QString fitKey = PatOpCache::genKey(QStringLiteral("scl50.50"), turned);
    EXPECT_EQ(owner.keys(), QStringList({turnKey, fitKey}));
    const std::vector<uint16_t> before(fitted.data->heights.get(), fitted.data->heights.get() + 2500);
    {
        // The same inputs: found again, nothing let go.
        const KeptResults::Run run(owner, QStringLiteral("a"));
        EXPECT_EQ(source.rotate(30, false).data, turned.data);
    }
    EXPECT_TRUE(cached(turnKey));
    EXPECT_TRUE(cached(fitKey));
    // Others: the last run's results leave the cache as the run starts;
    // those still held keep their samples.
    {
        const KeptResults::Run run(owner, QStringLiteral("b"));
        EXPECT_FALSE(cached(turnKey));
        EXPECT_FALSE(cached(fitKey));
        source.rotate(60, false);
    }
    EXPECT_EQ(owner.keys(), QStringList({PatOpCache::genKey(QStringLiteral("rot60"), source)}));
    EXPECT_EQ(std::vector<uint16_t>(fitted.data->heights.get(), fitted.data->heights.get() + 2500), before);
    // Results made outside a run are nobody's.
    source.rotate(90, false);
    EXPECT_EQ(owner.keys().size(), 1);
    renderCache->clear();
}

TEST(KeptResults, KeepsTheKeysOfItsLatestResultsOnly)
{
    initCaches();
    renderCache->clear();
    KeptResults owner;
    const Pattern source = ramp(30, 20);
    // A box resized at one angle: a fit for every size.
    for (int size = 10; size < 60; ++size) {
        const KeptResults::Run run(owner, QStringLiteral("a"));
        source.scaleToSize(size, size);
    }
    const QStringList keys = owner.keys();
    ASSERT_EQ(keys.size(), 32);
    EXPECT_EQ(keys.last(), PatOpCache::genKey(QStringLiteral("scl59.59"), source));
    EXPECT_EQ(keys.first(), PatOpCache::genKey(QStringLiteral("scl28.28"), source));
    renderCache->clear();
}
