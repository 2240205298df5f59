#include "foundation/PixmapPool.h"

#include <QImage>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace {

std::atomic<unsigned> g_now{1000};
unsigned fakeClock()
{
    return g_now.load();
}

// A list row: keeps one pool pixmap under its own lock, as the library's
// list items do.
class Row : public PixmapBorrower
{
public:
    void clearCachedPixmap(const QPixmap* pixmap) const override
    {
        std::lock_guard<std::mutex> l(m_mutex);
        if (m_cached == pixmap) {
            m_cached = nullptr;
            ++m_cleared;
        }
    }
    // Borrows when needed and stamps, all under the row's lock.
    const QPixmap* paint(PixmapManager& pool)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        if (!m_cached)
            m_cached = pool.borrowPixmap(this);
        if (m_cached)
            pool.stampPixmap(m_cached);
        return m_cached;
    }
    // The row's image changed: its pixmap goes back to the pool.
    void drop(PixmapManager& pool)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        pool.returnPixmap(m_cached);
        m_cached = nullptr;
    }
    const QPixmap* cached() const
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_cached;
    }
    int cleared() const
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_cleared;
    }

private:
    mutable std::mutex m_mutex;
    mutable const QPixmap* m_cached = nullptr;
    mutable int m_cleared = 0;
};

TEST(PixmapPool, LendsEveryPixmapOnceAndFreesToTheBack)
{
    PixmapManager pool(&fakeClock, 0);
    Row row;
    QPixmap* first = pool.borrowPixmap(&row);
    EXPECT_EQ(pool.pixmapIndex(first), 0);
    EXPECT_EQ(pool.ownerOf(first), &row);
    pool.returnPixmap(first);
    EXPECT_EQ(pool.ownerOf(first), nullptr);
    EXPECT_EQ(pool.pixmapIndex(pool.borrowPixmap(&row)), 1);  // slot 0 went to the back

    for (int i = 2; i <= PixmapManager::PoolSize; ++i)
        EXPECT_NE(pool.borrowPixmap(&row), nullptr) << i;
    EXPECT_EQ(pool.freeCount(), 0);
    EXPECT_EQ(pool.borrowPixmap(&row), nullptr);

    QPixmap stranger;
    EXPECT_EQ(pool.pixmapIndex(&stranger), -1);
    pool.returnPixmap(&stranger);
    pool.stampPixmap(&stranger);
    EXPECT_EQ(pool.freeCount(), 0);

    // A borrowed pixmap takes an image on the GUI thread.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    *first = QPixmap::fromImage(image);
    EXPECT_EQ(first->size(), QSize(4, 3));
}

struct PassCase
{
    const char* name;
    int lent;
    unsigned passAt;   // seconds after the stamps
    int reclaimed;
    bool restampFirst;  // row 0 used again after the others
};

void PrintTo(const PassCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixmapPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(PixmapPass, ReclaimsLeastRecentlyUsed)
{
    const PassCase& c = GetParam();
    PixmapManager pool(&fakeClock, 0);
    std::vector<Row> rows(size_t(c.lent));
    const unsigned t0 = g_now;
    for (Row& r : rows)
        r.paint(pool);
    if (c.restampFirst)
        rows[0].paint(pool);
    EXPECT_EQ(pool.cleanupPass(t0 + c.passAt), c.reclaimed);
    EXPECT_EQ(pool.freeCount(), PixmapManager::PoolSize - c.lent + c.reclaimed);

    // The least recently used rows were told, each once; the rest keep theirs.
    int told = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        size_t order = c.restampFirst ? (i == 0 ? rows.size() - 1 : i - 1) : i;
        bool expectTold = int(order) < c.reclaimed;
        EXPECT_EQ(rows[i].cleared(), expectTold ? 1 : 0) << i;
        EXPECT_EQ(rows[i].cached() == nullptr, expectTold) << i;
        if (!expectTold) {
            EXPECT_EQ(pool.ownerOf(rows[i].cached()), &rows[i]) << i;
        }
        told += rows[i].cleared();
    }
    EXPECT_EQ(told, c.reclaimed);
}

const PassCase kPasses[] = {
    {"ReclaimsUntilHalfIsFree", 600, 2, 100, false},
    {"RecentUseMovesToTheBack", 600, 2, 100, true},
    {"NothingWhenHalfIsFree", 500, 2, 0, false},
    {"NeverOneUsedThisSecond", 600, 0, 0, false},
};

INSTANTIATE_TEST_SUITE_P(PixmapPool, PixmapPass, ::testing::ValuesIn(kPasses),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows borrow and stamp under their own locks while the cleanup thread takes
// pixmaps back and calls into the rows: neither may wait for the other, and
// no pixmap may end up with two rows.
TEST(PixmapPool, CleanupThreadAndBorrowersTakeLocksInOneOrder)
{
    std::vector<Row> rows(700);
    {
        PixmapManager pool(&fakeClock, 1);
        int totalCleared = 0;
        for (long i = 0; totalCleared < 300; ++i) {
            rows[size_t(i % 700)].paint(pool);
            if (i % 700 == 699) {
                ++g_now;
                totalCleared = 0;
                for (const Row& r : rows)
                    totalCleared += r.cleared();
            }
            if (i % 1400 == 5)
                rows[5].drop(pool);
        }
        pool.stopCleanup();
        int lent = 0;
        std::set<const QPixmap*> seen;
        for (const Row& r : rows) {
            if (const QPixmap* p = r.cached()) {
                EXPECT_EQ(pool.ownerOf(p), &r);
                ++lent;
                EXPECT_TRUE(seen.insert(p).second) << "a pixmap lent to two rows";
            }
        }
        EXPECT_EQ(lent + pool.freeCount(), PixmapManager::PoolSize);
    }
}

} // namespace
