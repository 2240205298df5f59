// The pool of large map blocks: what it keeps, what it hands out again, and
// that what it lets go really goes back to the system (told by the kernel:
// mincore refuses an address range that is no longer mapped).
#include "relief/pattern/SampleBuffers.h"

#include "foundation/threads/ThreadStart.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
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
        {4 * MiB, 3 * MiB, true},  // served whole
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
            // A larger block serves the take whole and counts whole.
            const bool whole = c.reused && c.asked < c.kept;
            EXPECT_EQ(f.liveBytes, whole ? c.kept : c.asked);
            // Mapped fresh: the first block, then a new one or what an
            // extended one lacked; a block served whole maps nothing.
            const bool extended = c.reused && c.asked > c.kept;
            EXPECT_EQ(f.mapped, c.reused && !extended ? 1 : 2) << c.kept << " for " << c.asked;
            EXPECT_EQ(f.mappedBytes, c.kept + (!c.reused ? c.asked : extended ? c.asked - c.kept : 0));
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
            // Given back whole, with the pages of its earlier larger map.
            const SamplePool::Figures back = pool.figures();
            EXPECT_EQ(back.liveBytes, 0u);
            if (whole) {
                EXPECT_EQ(back.freeBytes, c.kept);
                EXPECT_TRUE(mapped(static_cast<char*>(first) + c.kept - 4096));
            }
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

// Kept: at most MaxFree blocks and no more bytes than the last MaxFree
// takes asked for; the oldest go first, and a block larger than twice the
// largest block of the last Window takes is not kept at all. Each block let
// go is unmapped.
TEST(SamplePool, KeepsNoMoreThanItsBounds)
{
    SamplePool pool;
    std::vector<void*> blocks;
    for (int i = 0; i < SamplePool::MaxFree + 3; ++i)
        blocks.push_back(filled(pool, MiB, 7));
    for (void* b : blocks)
        pool.give(b, MiB);
    SamplePool::Figures f = pool.figures();
    EXPECT_EQ(f.freeBlocks, SamplePool::MaxFree);
    EXPECT_EQ(f.freeBytes, SamplePool::MaxFree * MiB);
    EXPECT_EQ(f.liveBytes, 0u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(mapped(blocks[i])) << i;
    EXPECT_TRUE(mapped(blocks[3]));
    EXPECT_TRUE(mapped(blocks.back()));

    // Bytes: four blocks of 3 MiB given back after seven takes of a MiB
    // keep no more than the last eight takes asked for (3 + 7 MiB): the
    // kept MiB and the oldest of the four go.
    SamplePool bytes;
    void* big[4];
    for (int i = 0; i < 4; ++i)
        big[i] = filled(bytes, 3 * MiB, static_cast<unsigned char>(i));
    for (int i = 0; i < SamplePool::MaxFree - 1; ++i)
        bytes.give(bytes.take(MiB, false), MiB);
    for (void* l : big)
        bytes.give(l, 3 * MiB);
    f = bytes.figures();
    EXPECT_EQ(f.freeBytes, 9 * MiB);
    EXPECT_EQ(f.freeBlocks, 3);
    EXPECT_FALSE(mapped(big[0]));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(mapped(big[i])) << i;

    // Many blocks of one size within the bound: no more than MaxFree; a
    // large block is over the bound once Window small takes have passed it.
    SamplePool many;
    blocks.clear();
    void* large = many.take(64 * MiB, false);
    for (int i = 0; i < SamplePool::MaxFree + 3; ++i)
        blocks.push_back(filled(many, MiB, 7));
    for (void* b : blocks)
        many.give(b, MiB);
    EXPECT_EQ(many.figures().freeBlocks, SamplePool::MaxFree);
    EXPECT_FALSE(mapped(blocks.front()));
    for (int i = 0; i < SamplePool::Window; ++i)
        many.give(many.take(MiB, false), MiB);
    many.give(large, 64 * MiB);
    f = many.figures();
    EXPECT_FALSE(mapped(large));
    EXPECT_LE(f.freeBytes, SamplePool::MaxFree * MiB);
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
    EXPECT_LE(f.freeBytes, SamplePool::MaxFree * 6 * MiB);
    EXPECT_LE(f.freeBlocks, SamplePool::MaxFree);
}

// A piece of work that takes several blocks at once and gives them back in
// another order, as a carving's update does (the rotation's store, the
// rotated map, the map placed on the board, which replaces the one placed
// last time): from its second round on it maps nothing fresh, and every
// block it takes is a kept one.
TEST(SamplePool, ARepeatedUpdateMapsNothingFresh)
{
    // A 2400 x 1300 relief's (the store's size first) and a 4064 x 2032
    // one's.
    for (const std::vector<size_t>& sizes : {std::vector<size_t>{15'100'000, 12'400'000, 6'240'000},
                                             std::vector<size_t>{41'000'000, 34'500'000, 16'500'000}}) {
        SamplePool pool;
        void* placed = pool.take(sizes[2], false);
        SamplePool::Figures first{};
        for (int round = 0; round < 6; ++round) {
            void* store = pool.take(sizes[0], false);
            void* rotated = pool.take(sizes[1], false);
            pool.give(store, sizes[0]);
            void* next = pool.take(sizes[2], false);
            pool.give(rotated, sizes[1]);
            pool.give(placed, sizes[2]);
            placed = next;
            if (round == 0)
                first = pool.figures();
        }
        const SamplePool::Figures f = pool.figures();
        EXPECT_EQ(f.mapped, first.mapped) << sizes[0];
        EXPECT_EQ(f.mappedBytes, first.mappedBytes) << sizes[0];
        EXPECT_EQ(f.reused - first.reused, 5 * 3) << sizes[0];
        pool.give(placed, sizes[2]);
    }
}

// A relief turned a few degrees at a time: its maps grow 3 % a turn. With
// room a quarter larger, a block mapped or extended serves the next turns
// whole (and holds what the map wrote there); without, every turn extends
// the blocks again.
TEST(SamplePool, RoomToGrowServesTheNextTurnsWhole)
{
    for (const int parts : {0, 4}) {
        SamplePool::Options options;
        options.headroomParts = parts;
        SamplePool pool(options);
        size_t size = 6 * MiB;
        void* placed = pool.take(size, false);
        std::memset(placed, 7, size);
        long long mappedBefore = 0;
        for (int turn = 0; turn < 12; ++turn) {
            if (turn == 1)
                mappedBefore = pool.figures().mapped;
            const size_t next = size + size * 3 / 100;
            void* map = pool.take(next, false);
            std::memset(map, turn, next);
            pool.give(placed, size);
            placed = map;
            size = next;
        }
        const SamplePool::Figures f = pool.figures();
        if (parts == 0) {
            EXPECT_EQ(f.mapped - mappedBefore, 11);
        } else {
            // 6.2 MiB grows to 8.6 MiB over the 11 turns: each of the two
            // blocks taken in turn is extended once (by a quarter more than
            // asked), not 11 times between them.
            EXPECT_EQ(f.mapped - mappedBefore, 2);
            EXPECT_GE(f.liveBytes, size + size / 4 - SamplePool::HugePageBytes);
        }
        EXPECT_TRUE(all(placed, size, 11));
        pool.give(placed, size);
        EXPECT_EQ(pool.figures().liveBytes, 0u);
    }
}

// A relief turned from 0 to 90 degrees and back: its maps grow to more
// than twice their cells and shrink again. Under a room as large as the
// largest, the first round maps its blocks once and every later turn is
// served by them, whether its maps are larger or smaller; a kept block that
// holds the room is preferred to a smaller one that would do for now.
TEST(SamplePool, ARoomMapsATurnsBlocksOnceForEveryAngle)
{
    SamplePool::Options options;
    options.headroomParts = 4;
    SamplePool pool(options);
    const size_t smallest = 4 * MiB, largest = 9 * MiB;
    auto cells = [&](int degrees) {
        const double a = degrees * M_PI / 180;
        return smallest + size_t(double(largest - smallest) * std::fabs(std::sin(2 * a)));
    };
    const size_t store = 10 * MiB;
    SamplePool::Room room(store);
    void* placed = pool.take(cells(0), false);
    long long mappedAfterFirst = 0;
    for (int degrees = 5; degrees <= 180; degrees += 5) {
        void* work = pool.take(store, false);
        void* turned = pool.take(cells(degrees), false);
        std::memset(turned, degrees, cells(degrees));
        pool.give(work, store);
        pool.give(placed, cells(degrees - 5));
        placed = turned;
        if (degrees == 5)
            mappedAfterFirst = pool.figures().mapped;
    }
    EXPECT_EQ(pool.figures().mapped, mappedAfterFirst);
    EXPECT_TRUE(all(placed, cells(180), 180));
    pool.give(placed, cells(180));
    // Outside the room, a take far smaller than the room's blocks is not
    // given one of them.
    {
        SamplePool::Room none(0);
        void* small = pool.take(2 * MiB, false);
        EXPECT_EQ(pool.figures().mapped, mappedAfterFirst + 1);
        pool.give(small, 2 * MiB);
    }
    EXPECT_EQ(SamplePool::Room::current(), store);
}

// Inside a room, a kept block that holds the take but falls short of the
// room (left by other work) is grown to the room as it is taken, keeping
// its values; the larger takes after it then map nothing.
TEST(SamplePool, AKeptBlockShortOfTheRoomGrowsToItWhenTaken)
{
    SamplePool pool;
    void* other = filled(pool, 6 * MiB, 3);
    pool.give(other, 6 * MiB);
    const long long before = pool.figures().mapped;
    SamplePool::Room room(12 * MiB);
    void* first = pool.take(5 * MiB, false);
    EXPECT_EQ(pool.figures().reused, 1);
    EXPECT_EQ(pool.figures().mapped, before + 1); // the growth
    EXPECT_TRUE(all(first, 5 * MiB, 3));
    void* zeroed = pool.take(4 * MiB, true); // a fresh block of the room
    EXPECT_TRUE(all(zeroed, 4 * MiB, 0));
    pool.give(zeroed, 4 * MiB);
    pool.give(first, 5 * MiB);
    const long long grown = pool.figures().mapped;
    for (size_t size : {11 * MiB, 12 * MiB, 7 * MiB}) {
        void* a = pool.take(size, true);
        void* b = pool.take(size, false);
        EXPECT_TRUE(all(a, size, 0));
        std::memset(b, 9, size);
        pool.give(a, size);
        pool.give(b, size);
    }
    EXPECT_EQ(pool.figures().mapped, grown);
    // A block within a sixteenth of the room is served as it is (a room
    // moves by a row or two of cells with the angle).
    SamplePool::Room slightlyLarger(12 * MiB + 12 * MiB / 32);
    void* c = pool.take(6 * MiB, false);
    EXPECT_EQ(pool.figures().mapped, grown);
    pool.give(c, 6 * MiB);
}

// A room no mapping can have (more address space than the machine's) still
// serves its takes, each with its own size.
TEST(SamplePool, ARoomTooLargeToMapServesTheTakeItself)
{
    SamplePool pool;
    SamplePool::Room room(size_t(1) << 60);
    void* block = pool.take(3 * MiB, true);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(all(block, 3 * MiB, 0));
    std::memset(block, 5, 3 * MiB);
    EXPECT_EQ(pool.figures().mappedBytes, 3 * MiB);
    pool.give(block, 3 * MiB);
    EXPECT_EQ(pool.figures().liveBytes, 0u);
}

namespace {

// A clock the test moves by hand.
struct HandClock
{
    SamplePool::Clock::time_point now{std::chrono::hours(1)};
    SamplePool::Options options()
    {
        SamplePool::Options o;
        o.clock = [this] { return now; };
        return o;
    }
};

} // namespace

// Kept blocks go back once no take has reused them for the idle time: a
// block reused meanwhile is kept for its own idle time from its last
// return, and the takes and returns of other work let idle ones go too.
TEST(SamplePool, GivesBackBlocksIdleForTheIdleTime)
{
    using std::chrono::milliseconds;
    const SamplePool::Clock::duration idle = SamplePool::IdleTime;
    HandClock clock;
    SamplePool pool(clock.options());
    void* a = filled(pool, 4 * MiB, 1);
    void* b = filled(pool, 6 * MiB, 2);
    pool.give(a, 4 * MiB);
    pool.give(b, 6 * MiB);
    clock.now += idle / 2;
    // a taken again and given back: its idleness starts over.
    void* again = pool.take(4 * MiB, false);
    EXPECT_EQ(again, a);
    pool.give(again, 4 * MiB);
    clock.now += idle / 2 - milliseconds(1);
    EXPECT_EQ(pool.trim(), 0u);
    EXPECT_EQ(pool.figures().freeBytes, 10 * MiB);
    // Nothing lets them go without a trim here: a wait for it gives up.
    EXPECT_FALSE(pool.waitUntilKeptAtMost(4 * MiB, milliseconds(1)));
    clock.now += milliseconds(1);
    EXPECT_EQ(pool.trim(), 6 * MiB);
    EXPECT_TRUE(pool.waitUntilKeptAtMost(4 * MiB, milliseconds(0)));
    EXPECT_FALSE(mapped(b));
    EXPECT_TRUE(mapped(a));
    EXPECT_EQ(pool.figures().freeBlocks, 1);
    // Other work's take lets the idle block go without a trim.
    clock.now += idle / 4;
    void* other = pool.take(MiB, false);
    EXPECT_TRUE(mapped(a));
    clock.now += idle / 4;
    pool.give(other, MiB);
    EXPECT_FALSE(mapped(a));
    const SamplePool::Figures f = pool.figures();
    EXPECT_EQ(f.freeBytes, MiB);
    EXPECT_EQ(f.liveBytes, 0u);
    clock.now += idle;
    EXPECT_EQ(pool.trim(), MiB);
    EXPECT_EQ(pool.figures().freeBlocks, 0);
}

// With nothing taken any more, the pool's own thread gives the kept blocks
// back once they have been idle: a pool of the test's with a short idle
// time, and the process's pool as the program runs it.
TEST(SamplePool, TrimsItselfWhenNothingIsTaken)
{
    SamplePool::Options options;
    options.idleTime = std::chrono::milliseconds(20);
    options.trimInBackground = true;
    SamplePool pool(options);
    for (int round = 0; round < 2; ++round) { // also once the trimmer has slept on an empty pool
        void* a = filled(pool, 3 * MiB, 1);
        void* b = filled(pool, 5 * MiB, 2);
        pool.give(a, 3 * MiB);
        pool.give(b, 5 * MiB);
        // The pool's own figures, not the addresses: once given back to the
        // system an address may be mapped again at once by another thread.
        EXPECT_TRUE(pool.waitUntilKeptAtMost(0, std::chrono::seconds(60))) << round;
        EXPECT_EQ(pool.figures().freeBlocks, 0) << round;
    }
    if (!mapsFromPool)
        return;
    const uint16_t* at = nullptr;
    {
        Samples map = takeSamples(4 * MiB / sizeof(uint16_t), true);
        at = map.get();
    }
    EXPECT_TRUE(mapped(at));
    EXPECT_TRUE(samplePool().waitUntilKeptAtMost(0, std::chrono::seconds(60)));
}

// A pool whose own thread the system refuses to start (no memory for its
// stack, no thread left) is made all the same and goes without it: blocks
// are taken and kept, and an idle one goes back with the next block given
// back. Before, the refusal left the pool's constructor by an exception,
// in the middle of the first map the program made.
TEST(SamplePool, GoesWithoutItsOwnThreadWhenTheSystemRefusesIt)
{
    HandClock clock;
    SamplePool::Options options = clock.options();
    options.trimInBackground = true;
    QelThreads::refuseStarts(1);
    std::unique_ptr<SamplePool> pool;
    ASSERT_NO_THROW(pool = std::make_unique<SamplePool>(options));
    EXPECT_FALSE(QelThreads::refusedNow()); // the pool's start took the refusal
    void* a = filled(*pool, 4 * MiB, 1);
    pool->give(a, 4 * MiB);
    EXPECT_EQ(pool->figures().freeBytes, 4 * MiB);
    clock.now += SamplePool::IdleTime;
    void* b = filled(*pool, MiB, 2);
    pool->give(b, MiB);
    EXPECT_FALSE(mapped(a));
    EXPECT_EQ(pool->figures().freeBytes, MiB);
}

namespace {

// The system's mode of transparent huge pages ("always [madvise] never").
std::string hugePageMode()
{
    std::string mode;
    if (FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f))
            mode = line;
        std::fclose(f);
    }
    return mode;
}

// Whether the mapping that holds `p` may be given huge pages (the kernel's
// own word in smaps; -1 where it does not say).
int hugePageEligible(const void* p)
{
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f)
        return -1;
    const auto at = reinterpret_cast<unsigned long>(p);
    bool inside = false;
    int answer = -1;
    char line[512];
    unsigned long from = 0, to = 0;
    while (answer < 0 && std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2)
            inside = from <= at && at < to;
        else if (inside)
            std::sscanf(line, "THPeligible: %d", &answer);
    }
    std::fclose(f);
    return answer;
}

} // namespace

// Where the system gives huge pages on request, the pool asks for them for
// its blocks of a huge page or more (starting on a huge page's boundary,
// so the whole block can lie in them), and an extended block keeps them;
// smaller blocks are left as they are.
TEST(SamplePool, AsksForHugePagesForLargeBlocks)
{
    if (hugePageMode().find("[madvise]") == std::string::npos)
        GTEST_SKIP() << "the system does not give huge pages on request";
    SamplePool pool;
    void* small = pool.take(SamplePool::HugePageBytes - MiB, false);
    void* large = pool.take(3 * SamplePool::HugePageBytes + 12345, false);
    EXPECT_EQ(hugePageEligible(small), 0);
    EXPECT_EQ(hugePageEligible(large), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % SamplePool::HugePageBytes, 0u);
    // The whole block is there, and writable.
    std::memset(large, 3, 3 * SamplePool::HugePageBytes + 12345);
    pool.give(large, 3 * SamplePool::HugePageBytes + 12345);
    void* grown = pool.take(5 * SamplePool::HugePageBytes, false);
    EXPECT_EQ(hugePageEligible(grown), 1);
    EXPECT_TRUE(all(grown, 3 * SamplePool::HugePageBytes, 3));
    pool.give(grown, 5 * SamplePool::HugePageBytes);
    pool.give(small, SamplePool::HugePageBytes - MiB);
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
