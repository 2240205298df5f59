/*
 * Checks the cache's eviction order, size accounting, item lifetime and use from two threads, and
 * that the render cache takes its capacity from the settings. Test items write their key to a list
 * when deleted, so a test can see which items died and in what order. The eviction rules are a
 * table of scripted steps run by one parameterized test; the other tests follow single items by
 * hand. An item from find carries a reference that the caller gives back with unlock.
 */
#include "foundation/runtime/Cache.h"

#include "foundation/settings/QelSettings.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace {

// Records its key in a shared list when deleted.
class Item : public CacheItem
{
public:
    // `deleted` and `guard` are borrowed and must outlive the item, so tests declare them before
    // the cache. A null `deleted` records nothing.
    Item(const QString& key, long long cost, unsigned size, QStringList* deleted,
         std::mutex* guard = nullptr)
        : CacheItem(key, cost), m_size(size), m_deleted(deleted), m_guard(guard)
    {
    }
    // key() still works here because the CacheItem part is destroyed after this body. The guard is
    // needed when items can die on several threads.
    ~Item() override
    {
        if (!m_deleted)
            return;
        if (m_guard) {
            std::lock_guard<std::mutex> l(*m_guard);
            *m_deleted << key();
        } else {
            *m_deleted << key();
        }
    }
    unsigned int size() const override { return m_size; }

private:
    unsigned m_size;
    QStringList* m_deleted;
    std::mutex* m_guard;
};

// One scripted cache call. For 'm' only `cost` counts; for 'f' only `key` does.
struct Step
{
    char op;  // 'i' insert, 'f' find and let go, 'm' set capacity to `cost`
    const char* key;
    long long cost;
    unsigned size;
};

struct EvictionCase
{
    const char* name;
    unsigned maxSize;
    std::vector<Step> steps;
    const char* entries;  // key:priority, next to be evicted first
    long long ageOffset;
    unsigned curSize;
    const char* deleted;
};

// Found by GoogleTest through the argument's namespace, so a failing case is printed by name
// instead of as raw bytes.
void PrintTo(const EvictionCase& c, std::ostream* os)
{
    *os << c.name;
}

class CacheEviction : public ::testing::TestWithParam<EvictionCase> {};

TEST_P(CacheEviction, Runs)
{
    const EvictionCase& c = GetParam();
    QStringList deleted;
    {
        Cache cache(c.maxSize);
        for (const Step& s : c.steps) {
            if (s.op == 'i') {
                cache.insert(new Item(s.key, s.cost, s.size, &deleted));
            } else if (s.op == 'f') {
                CacheItem* item = cache.find(s.key);
                ASSERT_NE(item, nullptr) << s.key;
                item->unlock();
            } else {
                cache.setMaxSize(unsigned(s.cost));
            }
        }
        // Checked while the cache still exists, since its destruction would add the remaining
        // items to `deleted`.
        EXPECT_EQ(cache.describe().toStdString(), c.entries);
        EXPECT_EQ(cache.ageOffset(), c.ageOffset);
        EXPECT_EQ(cache.curSize(), c.curSize);
        EXPECT_EQ(deleted.join(' ').toStdString(), c.deleted);
    }
}

// Priority is cost plus the age offset at insertion or last hit, and an eviction raises the offset
// to the victim's priority. In the hit case A, B and C total 120, over 100, so A leaves and the
// offset becomes 10; finding B then gives 20 + 10 = 30, behind C's equal 30. An insert goes ahead
// of its equals instead. Items of half the capacity or more are refused and deleted: 50 of 100 is,
// 49 is not.
const EvictionCase kEvictions[] = {
    {"HalfCapacityIsRefused", 100, {{'i', "A", 1, 50}, {'i', "B", 1, 49}}, "B:1", 0, 49, "A"},
    {"EvictsCheapestAndRaisesOffset",
     100,
     {{'i', "A", 10, 40}, {'i', "B", 20, 40}, {'i', "C", 30, 40}},
     "B:20 C:30",
     10,
     80,
     "A"},
    {"CheapNewcomerGoesAtOnce",
     100,
     {{'i', "A", 10, 40}, {'i', "B", 20, 40}, {'i', "C", 5, 40}},
     "A:10 B:20",
     5,
     80,
     "C"},
    {"HitMovesBehindEqualPriorities",
     100,
     {{'i', "A", 10, 40}, {'i', "B", 20, 40}, {'i', "C", 30, 40}, {'f', "B", 0, 0}},
     "C:30 B:30",
     10,
     80,
     "A"},
    {"LaterInsertOfEqualPriorityGoesFirst",
     100,
     {{'i', "A", 10, 10}, {'i', "B", 10, 10}},
     "B:10 A:10",
     0,
     20,
     ""},
    {"SameKeyReplacesAndSubtracts", 100, {{'i', "A", 10, 40}, {'i', "A", 20, 30}}, "A:20", 0, 30, "A"},
    {"ZeroCapacityEvictsEverything",
     100,
     {{'i', "A", 10, 10}, {'i', "B", 20, 10}, {'m', "", 0, 0}},
     "",
     20,
     0,
     "A B"},
    {"ZeroCapacityCachesNothing", 0, {{'i', "A", 10, 0}}, "", 0, 0, "A"},
};

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cache, CacheEviction, ::testing::ValuesIn(kEvictions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cache, EvictedItemLivesUntilFinderLetsGo)
{
    QStringList deleted;
    Cache cache(100);
    cache.insert(new Item("A", 10, 10, &deleted));
    CacheItem* held = cache.find("A");
    ASSERT_NE(held, nullptr);
    // One reference is the cache's, the other the finder's.
    EXPECT_EQ(held->refCount(), 2);
    cache.setMaxSize(0);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(held->key(), "A");
    // This drops the last reference and deletes the item, so `held` must not be used after it.
    held->unlock();
    EXPECT_EQ(deleted, QStringList({"A"}));
    EXPECT_EQ(cache.find("A"), nullptr);
}

TEST(Cache, ClearResetsOffsetAndRemoveChecksIdentity)
{
    QStringList deleted;
    Cache cache(100);
    cache.insert(new Item("A", 10, 40, &deleted));
    cache.insert(new Item("B", 20, 40, &deleted));
    cache.insert(new Item("C", 30, 40, &deleted));
    EXPECT_EQ(cache.ageOffset(), 10);

    // Has the cached item's key but is another object, so remove must refuse it. It lives on the
    // stack and records nothing.
    Item stranger("B", 1, 1, nullptr);
    EXPECT_FALSE(cache.remove(&stranger));
    CacheItem* b = cache.find("B");
    EXPECT_TRUE(cache.remove(b));
    // A was evicted by the third insert and B has just been removed, leaving C's 40.
    EXPECT_EQ(cache.curSize(), 40u);
    b->unlock();

    cache.clear();
    EXPECT_EQ(cache.ageOffset(), 0);
    EXPECT_EQ(cache.curSize(), 0u);
    EXPECT_EQ(deleted, QStringList({"A", "B", "C"}));
}

TEST(Cache, SharedBetweenThreads)
{
    QStringList deleted;
    std::mutex guard;
    int created = 0;
    {
        Cache cache(1000);
        auto work = [&](int seed, int* made) {
            for (int i = 0; i < 2000; ++i) {
                // Only 23 keys exist, so both threads keep meeting the same ones and may both miss
                // and insert one key.
                QString key = QString::number((i * 7 + seed) % 23);
                if (CacheItem* item = cache.find(key)) {
                    EXPECT_EQ(item->key(), key);
                    item->unlock();
                } else {
                    cache.insert(new Item(key, (i % 13) + 1, 40 + unsigned(i % 5) * 30, &deleted, &guard));
                    ++*made;
                }
                // Capacity falls to 300 at i = 0 and 1000 and returns to 1000 at 500 and 1500,
                // forcing evictions while the other thread works.
                if (i % 500 == 0)
                    cache.setMaxSize(i % 1000 == 0 ? 300 : 1000);
            }
        };
        int made1 = 0, made2 = 0;
        std::thread t1(work, 1, &made1);
        std::thread t2(work, 5, &made2);
        t1.join();
        t2.join();
        // Each thread counts into its own variable, read only after the joins, so no atomic is
        // needed.
        created = made1 + made2;
        EXPECT_LE(cache.curSize(), cache.maxSize());
    }
    std::lock_guard<std::mutex> l(guard);
    EXPECT_EQ(deleted.size(), created);  // every item deleted exactly once
}

TEST(Cache, RenderCacheTakesCapacityFromSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The path affects only QSettings objects made later, so it is set before initCaches; the
    // user's own settings stay out of the test.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QelSettings::resetCaches();

    initCaches();
    ASSERT_NE(renderCache, nullptr);
    EXPECT_EQ(renderCache->maxSize(), kRenderCacheDefaultSize);

    {
        QelSettings s;
        s.writeEntry(kRenderCacheSettingKey, 2 * 1048576);
    }
    // A second call must apply the newly written capacity to the render cache.
    initCaches();
    EXPECT_EQ(renderCache->maxSize(), 2u * 1048576u);

    // The render cache is global and outlives this test, so its default capacity is put back.
    renderCache->setMaxSize(kRenderCacheDefaultSize);
    QelSettings::resetCaches();
}

} // namespace
