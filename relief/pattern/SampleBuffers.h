#pragma once
// The memory of height maps. The program keeps every block of 32 MiB or
// more in a mapping of its own, so that it goes back to the system when it
// is freed (setUpHeap), and smaller ones that a worker frees stay in that
// worker's heap; but the map transforms make a new map
// of about the same size on every call, on any thread, and a fresh mapping
// costs a page fault and a zeroed page for every page the map writes,
// several times the transform itself. So maps of a megabyte or more come
// from a pool of mappings that keeps a few freed ones for the next map of
// about their size, and gives the rest back.
// The pool is one for the whole process (any thread reuses what any other
// freed, so nothing piles up per thread), and what it keeps is bounded by
// the blocks its callers asked for lately and given back once no work has
// used it for a moment (see SamplePool).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// Whether maps of a megabyte or more come from the pool at all: under a
// sanitizer every map comes from the heap, where it watches reads and writes
// past a map's end and after its release.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QEL_SAMPLES_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QEL_SAMPLES_ON_HEAP 1
#endif
#endif
#ifdef QEL_SAMPLES_ON_HEAP
inline constexpr bool mapsFromPool = false;
#else
inline constexpr bool mapsFromPool = true;
#endif

// Gives a map's samples back: to the process's pool when they came from it,
// which their count tells, else to the heap.
struct SampleRelease
{
    size_t count = 0;
    void operator()(uint16_t* samples) const;
};

using Samples = std::unique_ptr<uint16_t[], SampleRelease>;

// A map of count samples (at least one), zero-filled when zero; otherwise
// its values are left as they are (a reused block holds an earlier map's).
Samples takeSamples(size_t count, bool zero);

class SamplePool
{
public:
    using Clock = std::chrono::steady_clock;

    // Blocks of at least this many bytes come from the pool; smaller ones
    // from the heap, which reuses them by itself.
    static constexpr size_t MinBytes = size_t(1) << 20;
    // The free blocks kept: at most MaxFree, no more bytes than the blocks
    // the last MaxFree takes were given (with their room, see
    // Options::headroomParts) together, and none larger than twice the
    // largest of the last Window takes (no take of the recent sizes could
    // use it). A piece of work that takes several blocks at once (a
    // rotation's store, the rotated map, the map placed on the board) gets
    // all of them again on its next round; the oldest go first beyond
    // that.
    static constexpr int MaxFree = 8;
    static constexpr int Window = 16;
    // A kept block that no take has reused for this long is given back:
    // the work that needed it is over. Kept blocks are looked at then by a
    // thread of the pool's own (see trimInBackground), so that memory goes
    // back also when nothing is taken any more.
    static constexpr Clock::duration IdleTime = std::chrono::seconds(2);
    // Fresh blocks of at least this size are advised for huge pages: each
    // first touch of a 2 MiB page is one fault rather than 512.
    static constexpr size_t HugePageBytes = size_t(2) << 20;

    struct Figures
    {
        size_t liveBytes = 0; // taken and not given back
        size_t freeBytes = 0; // kept for reuse
        int freeBlocks = 0;
        long long taken = 0;  // blocks taken
        long long reused = 0; // of them from a kept block
        // Mappings made (fresh blocks, and extensions of kept ones that
        // had to map what they lacked), and the bytes they mapped.
        long long mapped = 0;
        size_t mappedBytes = 0;
    };

    struct Options
    {
        // The time blocks are stamped with as they are given back and that
        // trim() measures idleness with (tests put in a clock of their own).
        std::function<Clock::time_point()> clock = Clock::now;
        Clock::duration idleTime = IdleTime;
        // A thread of the pool's own calls trim() once the oldest kept
        // block has been idle for idleTime.
        bool trimInBackground = false;
        // A block that has to be mapped or extended is made this many
        // parts larger than the take (4: a quarter; 0: none), so that the
        // next map a little larger (a relief turned a few degrees further)
        // is served by it whole instead of mapping pages fresh again on
        // every turn.
        int headroomParts = 0;
    };

    // While one lives on a thread, every block that thread's takes map or
    // extend is made at least `bytes` large, and a kept block up to twice
    // that serves any of them: work whose maps grow and shrink from one
    // round to the next (a relief turned step by step) says how large they
    // may grow, and its first round maps that once. Pages a map never
    // writes stay unbacked, so the room costs address space only. Scopes
    // nest; the innermost holds.
    class Room
    {
    public:
        explicit Room(size_t bytes);
        ~Room();
        Room(const Room&) = delete;
        Room& operator=(const Room&) = delete;
        // The room of the innermost scope on this thread (0: none).
        static size_t current();

    private:
        size_t m_outer;
    };

    SamplePool() : SamplePool(Options()) {}
    explicit SamplePool(Options options);
    // Stops the trimming thread and unmaps the kept blocks; the taken ones
    // must have been given back.
    ~SamplePool();
    SamplePool(const SamplePool&) = delete;
    SamplePool& operator=(const SamplePool&) = delete;

    // A block of `bytes`, zero-filled when zero. A kept block within a
    // factor of two of the size (of the room, inside a Room) serves it
    // whole, or extended to it (the smallest that holds the room, else the
    // smallest that holds the size, else the largest below it), so that only
    // what it lacks is mapped fresh; without one a fresh mapping is made.
    // Taken and kept bytes count a whole block's. Throws
    // std::bad_alloc when the system has no memory.
    void* take(size_t bytes, bool zero);
    // A block taken with the same size.
    void give(void* block, size_t bytes);
    // Gives back the kept blocks idle for the pool's idle time or longer by
    // its clock; returns the bytes given back.
    size_t trim();
    Figures figures() const;
    // Waits until the pool keeps no more than `bytes` (its own thread, a
    // take or a trim gives them back) or `cap` has passed; whether it does.
    bool waitUntilKeptAtMost(size_t bytes, std::chrono::steady_clock::duration cap) const;

private:
    struct Block
    {
        void* at;
        size_t bytes;
        Clock::time_point since; // given back then
    };
    static size_t pages(size_t bytes);
    static void* mapFresh(size_t bytes);
    // The bytes to map for a take of bytes (see Options::headroomParts and
    // Room).
    size_t withHeadroom(size_t bytes) const;
    // A block of `block` bytes handed out for a take of bytes: a larger one
    // is remembered, to be kept whole when given back.
    void served(void* at, size_t bytes, size_t block);
    // The kept block nearest to `want` (at least bytes) and no larger than
    // twice `limit`, taken out of the list; none: null.
    Block pick(size_t bytes, size_t want, size_t limit);
    // The oldest kept blocks beyond the bounds, and those idle too long,
    // taken out of the list.
    std::vector<Block> excess(Clock::time_point now);
    void drop(size_t i, std::vector<Block>& gone);
    size_t bound() const;
    static void unmap(const std::vector<Block>& blocks);
    void trimmer();

    Options m_options;
    mutable std::mutex m_mutex;
    std::vector<Block> m_free; // oldest first
    // Taken blocks larger than what their take asked for, by address: a
    // kept block serves a smaller map whole, so that the next larger map
    // it serves finds its pages still there (cutting it down and growing
    // it again mapped them fresh, a fault and a zeroed page each).
    std::unordered_map<void*, size_t> m_larger;
    size_t m_recent[Window] = {}; // sizes of the last takes
    int m_next = 0;
    Figures m_figures;
    std::condition_variable m_wake; // a block kept, or the pool closing
    mutable std::condition_variable m_lessKept; // a kept block taken or let go
    bool m_closing = false;
    std::thread m_trimmer;
};

// The process's pool (never destroyed: maps may outlive static objects); it
// trims itself in the background.
SamplePool& samplePool();
