// The pool of large map blocks: what it keeps, what it hands out again, and
// that what it lets go really goes back to the system (told by the kernel:
// mincore refuses an address range that is no longer mapped).
#include "relief/pattern/SampleBuffers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t MiB = size_t(1) << 20;

// Whether the system still has the page at `at` mapped for this process.
bool mapped(const void* at)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) / page * page);
    return mincore(start, 1, &resident) == 0 || errno != ENOMEM;
}

bool all(const void* at, size_t bytes, unsigned char value)
{
    const auto* b = static_cast<const unsigned char*>(at);
    return std::all_of(b, b + bytes, [value](unsigned char c) { return c == value; });
}

void* filled(SamplePool& pool, size_t bytes, unsigned char value)
{
    void* at = pool.take(bytes, false);
    std::memset(at, value, bytes);
    return at;
}

} // namespace

// A block given back is handed out again for the next take of about its
// size; asked for zeros, the reused bytes are cleared (the grown part of an
// extended block is fresh, and zero, too).
TEST(SamplePool, ReusesAKeptBlockWithinAFactorOfTwo)
{
    struct Case
    {
        size_t kept, asked;
        bool reused;
    };
    const Case cases[] = {
        {4 * MiB, 4 * MiB, true},  // the same size
        {4 * MiB, 3 * MiB, true},  // cut down
        {4 * MiB, 7 * MiB, true},  // extended
        {4 * MiB, 9 * MiB, false}, // too small: a fresh block
        {4 * MiB, MiB, false},     // too large to cut down to it
    };
    for (const Case& c : cases) {
        for (bool zero : {false, true}) {
            SamplePool pool;
            void* first = filled(pool, c.kept, 0xa5);
            pool.give(first, c.kept);
            void* again = pool.take(c.asked, zero);
            const SamplePool::Figures f = pool.figures();
            EXPECT_EQ(f.reused, c.reused ? 1 : 0) << c.kept << " for " << c.asked;
            EXPECT_EQ(f.taken, 2);
            EXPECT_EQ(f.liveBytes, c.asked);
            if (c.reused && c.asked <= c.kept) {
                EXPECT_EQ(again, first);
            }
            if (zero || !c.reused) {
                EXPECT_TRUE(all(again, c.asked, 0)) << c.kept << " for " << c.asked;
            } else {
                EXPECT_TRUE(all(again, std::min(c.kept, c.asked), 0xa5));
            }
            // A block that was not reused is still kept for a later take.
            EXPECT_EQ(f.freeBlocks, c.reused ? 0 : 1);
            if (!c.reused) {
                EXPECT_TRUE(mapped(first));
            }
            pool.give(again, c.asked);
        }
    }
}

// Among several kept blocks: the smallest that holds the size asked for,
// else the largest below it.
TEST(SamplePool, PicksTheSmallestKeptBlockThatHoldsTheSize)
{
    struct Case
    {
        size_t asked;
        unsigned char from; // the value of the block it should get
    };
    const size_t sizes[] = {2 * MiB, 5 * MiB, 8 * MiB, 3 * MiB}; // values 1, 2, 3, 4
    for (const Case& c : {Case{5 * MiB, 2}, Case{4 * MiB, 2}, Case{6 * MiB, 3}, Case{3 * MiB, 4},
                          Case{10 * MiB, 3}, Case{2 * MiB, 1}, Case{MiB, 1}}) {
        SamplePool pool;
        // A large block held meanwhile keeps the bound above all four.
        void* held = pool.take(20 * MiB, false);
        void* blocks[4];
        for (int i = 0; i < 4; ++i)
            blocks[i] = filled(pool, sizes[i], static_cast<unsigned char>(i + 1));
        for (int i = 0; i < 4; ++i)
            pool.give(blocks[i], sizes[i]);
        void* got = pool.take(c.asked, false);
        EXPECT_EQ(*static_cast<unsigned char*>(got), c.from) << c.asked;
        EXPECT_EQ(pool.figures().freeBlocks, 3) << c.asked;
        pool.give(got, c.asked);
        pool.give(held, 20 * MiB);
    }
}

// Kept: at most MaxFree blocks and twice the largest block of the last
// Window takes; the oldest go first, and a block larger than that bound is
// not kept at all. Each block let go is unmapped.
TEST(SamplePool, KeepsNoMoreThanItsBounds)
{
    SamplePool pool;
    std::vector<void*> blocks;
    for (int i = 0; i < SamplePool::MaxFree + 3; ++i)
        blocks.push_back(filled(pool, MiB, 7));
    for (void* b : blocks)
        pool.give(b, MiB);
    SamplePool::Figures f = pool.figures();
    EXPECT_EQ(f.freeBlocks, 2); // twice the largest: two blocks of a MiB
    EXPECT_EQ(f.freeBytes, 2 * MiB);
    EXPECT_EQ(f.liveBytes, 0u);
    for (size_t i = 0; i + 2 < blocks.size(); ++i)
        EXPECT_FALSE(mapped(blocks[i])) << i;
    EXPECT_TRUE(mapped(blocks.back()));

    // Many blocks of one size within the bound: no more than MaxFree.
    SamplePool many;
    blocks.clear();
    void* large = many.take(64 * MiB, false);
    for (int i = 0; i < SamplePool::MaxFree + 3; ++i)
        blocks.push_back(filled(many, MiB, 7));
    for (void* b : blocks)
        many.give(b, MiB);
    EXPECT_EQ(many.figures().freeBlocks, SamplePool::MaxFree);
    EXPECT_FALSE(mapped(blocks.front()));
    // The large block is over the bound once Window small takes have
    // passed it.
    for (int i = 0; i < SamplePool::Window; ++i)
        many.give(many.take(MiB, false), MiB);
    many.give(large, 64 * MiB);
    f = many.figures();
    EXPECT_FALSE(mapped(large));
    EXPECT_LE(f.freeBytes, 2 * MiB);
    EXPECT_EQ(f.liveBytes, 0u);
}

// After a large piece of work the pool holds that work's blocks, and lets
// them go once later work takes only smaller ones.
TEST(SamplePool, LetsLargeBlocksGoWhenLaterWorkIsSmaller)
{
    SamplePool pool;
    void* store = filled(pool, 40 * MiB, 1);
    void* result = filled(pool, 30 * MiB, 2);
    pool.give(store, 40 * MiB);
    pool.give(result, 30 * MiB);
    EXPECT_EQ(pool.figures().freeBytes, 70 * MiB);
    EXPECT_TRUE(mapped(store));
    for (int i = 0; i < SamplePool::Window; ++i)
        pool.give(pool.take(2 * MiB, false), 2 * MiB);
    EXPECT_FALSE(mapped(store));
    EXPECT_FALSE(mapped(result));
    EXPECT_LE(pool.figures().freeBytes, 4 * MiB);
}

// Workers that make and drop large maps side by side: each gets a block of
// its own (what it writes stays its own), and afterwards the pool keeps no
// more than its bound however many workers there were.
TEST(SamplePool, WorkersShareOnePoolWithoutPilingUpMemory)
{
    SamplePool pool;
    constexpr int workers = 8, rounds = 20;
    std::vector<int> wrong(workers, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t)
        threads.emplace_back([&pool, &wrong, t] {
            for (int r = 0; r < rounds; ++r) {
                const size_t bytes = (2 + size_t((t + r) % 5)) * MiB;
                void* at = pool.take(bytes, r % 2 == 0);
                std::memset(at, t + 1, bytes);
                std::this_thread::yield();
                if (!all(at, bytes, static_cast<unsigned char>(t + 1)))
                    ++wrong[size_t(t)];
                pool.give(at, bytes);
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < workers; ++t)
        EXPECT_EQ(wrong[size_t(t)], 0) << t;
    const SamplePool::Figures f = pool.figures();
    EXPECT_EQ(f.liveBytes, 0u);
    EXPECT_EQ(f.taken, workers * rounds);
    EXPECT_LE(f.freeBytes, 2 * 6 * MiB);
    EXPECT_LE(f.freeBlocks, SamplePool::MaxFree);
}

// Maps of every size: a megabyte or more from the process's pool, smaller
// ones from the heap; zero-filled when asked, also over a block an earlier
// map left its values in.
TEST(SampleBuffers, MapsAreZeroFilledWhenAskedWhereverTheyComeFrom)
{
    for (size_t count : {size_t(1), size_t(1000), SamplePool::MinBytes / 2 - 1, SamplePool::MinBytes / 2,
                         size_t(3) * MiB + 17}) {
        {
            Samples dirty = takeSamples(count, false);
            std::fill(dirty.get(), dirty.get() + count, uint16_t(0xbeef));
        }
        const Samples clean = takeSamples(count, true);
        EXPECT_TRUE(std::all_of(clean.get(), clean.get() + count, [](uint16_t v) { return v == 0; }))
            << count;
    }
    const Samples none = takeSamples(0, true);
    ASSERT_TRUE(none);
    EXPECT_EQ(none[0], 0);
}
