#include "foundation/runtime/PixmapPool.h"

#include <QImage>
#include "tests/common/Gate.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

std::atomic<unsigned> g_now{1000};
unsigned fakeClock()
{
    return g_now.load();
}

using testutil::Gate;

// A list row: keeps one pool pixmap under its own lock, as the library's
// list items do.
class Row : public PixmapBorrower
{
public:
    void clearCachedPixmap(const QPixmap* pixmap) const override
    {
        if (m_calledBack)
            m_calledBack->open();  // before the row's lock, which may be held
        std::lock_guard<std::mutex> l(m_mutex);
        if (m_cached == pixmap) {
            m_cached = nullptr;
            ++m_cleared;
        }
        ++m_told;
    }
    // Opened whenever the pool starts telling this row.
    void signalCallBacks(Gate* gate) { m_calledBack = gate; }
    // The row's own lock, as held while it paints or goes away.
    std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(m_mutex); }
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
    // Call backs that have returned, whether or not they cleared anything.
    int told() const
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_told;
    }

private:
    mutable std::mutex m_mutex;
    mutable const QPixmap* m_cached = nullptr;
    mutable int m_cleared = 0;
    mutable int m_told = 0;
    Gate* m_calledBack = nullptr;
};

// Every row's cached pixmap is lent to that row alone, and every slot is
// either lent to a row or free.
void expectConsistent(PixmapManager& pool, const std::vector<Row>& rows)
{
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

// The pool tells an owner without its own lock: while a pass waits for a
// row's lock, the row (holding it) can still use the pool, and the slot
// being taken back is neither lent again nor stamped back into use. A row
// going away waits in forgetOwner until the pass has finished telling it.
TEST(PixmapPool, OwnerIsToldWithoutThePoolLock)
{
    PixmapManager pool(&fakeClock, 0);
    const unsigned t0 = g_now;
    Row filler;
    for (int i = 0; i <= PixmapManager::FreeTarget; ++i)
        pool.borrowPixmap(&filler);  // never stamped: not in the use list
    auto* row = new Row;
    Gate calledBack;
    row->signalCallBacks(&calledBack);
    const QPixmap* mine = row->paint(pool);
    ASSERT_NE(mine, nullptr);
    const int freeBefore = pool.freeCount();

    int reclaimed = -1;
    std::thread pass;
    {
        std::unique_lock<std::mutex> rowLock = row->lock();
        pass = std::thread([&] { reclaimed = pool.cleanupPass(t0 + 2); });
        calledBack.pass();  // the pass is telling the row and needs its lock
        pool.stampPixmap(mine);
        Row other;
        QPixmap* lent = pool.borrowPixmap(&other);
        EXPECT_NE(lent, nullptr);
        EXPECT_NE(lent, mine);
        pool.returnPixmap(lent);
        EXPECT_EQ(pool.freeCount(), freeBefore);  // the slot is not free yet
        pool.returnPixmap(mine);                  // the row drops its image
    }
    pool.forgetOwner(row);
    EXPECT_EQ(row->told(), 1);  // told before forgetOwner returned
    delete row;
    pass.join();
    EXPECT_EQ(reclaimed, 1);
    EXPECT_EQ(pool.freeCount(), freeBefore + 1);
    EXPECT_EQ(pool.ownerOf(mine), nullptr);
}

TEST(PixmapPool, ForgetOwnerGivesBackWhatItStillHolds)
{
    PixmapManager pool(&fakeClock, 0);
    Row filler, row, other;
    for (int i = 0; i < PixmapManager::FreeTarget; ++i)
        pool.borrowPixmap(&filler);  // never stamped: not in the use list
    row.paint(pool);
    pool.borrowPixmap(&row);
    const QPixmap* kept = other.paint(pool);
    pool.forgetOwner(&row);
    EXPECT_EQ(pool.freeCount(), PixmapManager::FreeTarget - 1);
    EXPECT_EQ(pool.ownerOf(kept), &other);
    // The row's stamped slot left the use list: the pass takes other's.
    EXPECT_EQ(pool.cleanupPass(g_now + 2), 1);
    EXPECT_EQ(row.told(), 0);
    EXPECT_EQ(other.cleared(), 1);
}

// Rows borrow, stamp and drop under their own locks while the pool's cleanup
// thread takes pixmaps back and calls into the rows. The rows do a fixed
// amount of work whatever the thread's pace; afterwards no pixmap is lent to
// two rows and none is lost, and a last pass reclaims down to the target.
TEST(PixmapPool, CleanupThreadAndBorrowersTakeLocksInOneOrder)
{
    std::vector<Row> rows(700);
    PixmapManager pool(&fakeClock, 1);
    for (int round = 0; round < 200; ++round) {
        for (Row& r : rows)
            r.paint(pool);
        rows[size_t(round * 31 % 700)].drop(pool);
        ++g_now;
    }
    pool.stopCleanup();
    expectConsistent(pool, rows);

    const int freeBefore = pool.freeCount();
    const int reclaimed = pool.cleanupPass(g_now + 2);
    EXPECT_EQ(reclaimed, std::max(0, PixmapManager::FreeTarget - freeBefore));
    EXPECT_EQ(pool.freeCount(), std::max(freeBefore, PixmapManager::FreeTarget));
    expectConsistent(pool, rows);
}

} // namespace
