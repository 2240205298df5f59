#include "relief/pattern/SampleBuffers.h"

#include "foundation/threads/ThreadStart.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool pooled(size_t bytes)
{
    return mapsFromPool && bytes >= SamplePool::MinBytes;
}

thread_local size_t roomOnThread = 0;

} // namespace

void SampleRelease::operator()(uint16_t* samples) const
{
    if (!samples)
        return;
    const size_t bytes = count * sizeof(uint16_t);
    if (pooled(bytes))
        samplePool().give(samples, bytes);
    else
        delete[] samples;
}

Samples takeSamples(size_t count, bool zero)
{
    count = std::max<size_t>(count, 1);
    const size_t bytes = count * sizeof(uint16_t);
    uint16_t* at;
    if (pooled(bytes))
        at = static_cast<uint16_t*>(samplePool().take(bytes, zero));
    else
        at = zero ? new uint16_t[count]() : new uint16_t[count];
    return Samples(at, SampleRelease{count});
}

SamplePool& samplePool()
{
    static SamplePool* pool = [] {
        SamplePool::Options options;
        options.trimInBackground = true;
        options.headroomParts = 4;
        return new SamplePool(options);
    }();
    return *pool;
}

SamplePool::Room::Room(size_t bytes) : m_outer(roomOnThread) { roomOnThread = bytes; }

SamplePool::Room::~Room() { roomOnThread = m_outer; }

size_t SamplePool::Room::current() { return roomOnThread; }

SamplePool::SamplePool(Options options)
    : m_options(std::move(options))
{
    if (!m_options.trimInBackground)
        return;
    // A trimmer the system refuses (no memory for its stack, no thread
    // left): the pool goes without, kept blocks then going back as later
    // blocks are given back rather than once they lie idle.
    try {
        if (QelThreads::refusedNow())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        m_trimmer = std::thread([this] { trimmer(); });
    } catch (const std::system_error&) {
        m_options.trimInBackground = false;
    }
}

SamplePool::~SamplePool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    if (m_trimmer.joinable())
        m_trimmer.join();
    unmap(m_free);
}

size_t SamplePool::pages(size_t bytes)
{
    static const size_t page = size_t(std::max(sysconf(_SC_PAGESIZE), 1L));
    return (std::max<size_t>(bytes, 1) + page - 1) / page * page;
}

void* SamplePool::mapFresh(size_t bytes)
{
    constexpr int prot = PROT_READ | PROT_WRITE, flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (bytes < HugePageBytes) {
        void* at = ::mmap(nullptr, bytes, prot, flags, -1, 0);
        return at == MAP_FAILED ? nullptr : at;
    }
    // Mapped with room to start on a huge page's boundary, the rest cut
    // off, so that the whole block can lie in huge pages.
    const size_t room = bytes + HugePageBytes - pages(1);
    void* got = ::mmap(nullptr, room, prot, flags, -1, 0);
    if (got == MAP_FAILED)
        return nullptr;
    const uintptr_t from = reinterpret_cast<uintptr_t>(got);
    const uintptr_t at = (from + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    if (at > from)
        ::munmap(got, at - from);
    if (from + room > at + bytes)
        ::munmap(reinterpret_cast<void*>(at + bytes), from + room - (at + bytes));
    ::madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(at);
}

size_t SamplePool::bound() const
{
    size_t sum = 0;
    for (int k = 1; k <= MaxFree; ++k)
        sum += m_recent[(m_next - k + Window) % Window];
    return sum;
}

SamplePool::Block SamplePool::pick(size_t bytes, size_t want, size_t limit)
{
    // The smallest block that holds `want` (the room of the take, which
    // serves its larger successors too), else the smallest that holds bytes
    // (whole, it maps nothing fresh), else the largest that holds half of
    // them (extended, only what it lacks is fresh); of equals the newest,
    // the one most likely still in the processor's caches.
    auto rank = [&](size_t b) { return b >= want ? 0 : b >= bytes ? 1 : 2; };
    size_t best = m_free.size();
    for (size_t i = m_free.size(); i-- > 0;) {
        const size_t b = m_free[i].bytes;
        if (b < bytes / 2 || b / 2 > limit)
            continue;
        if (best == m_free.size()) {
            best = i;
            continue;
        }
        const size_t held = m_free[best].bytes;
        const int r = rank(b), h = rank(held);
        const bool better = r != h ? r < h : r < 2 ? b < held : b > held;
        if (better)
            best = i;
    }
    if (best == m_free.size())
        return Block{nullptr, 0, {}};
    const Block b = m_free[best];
    m_free.erase(m_free.begin() + std::ptrdiff_t(best));
    m_figures.freeBytes -= b.bytes;
    m_lessKept.notify_all();
    m_figures.freeBlocks = int(m_free.size());
    return b;
}

void SamplePool::drop(size_t i, std::vector<Block>& gone)
{
    gone.push_back(m_free[i]);
    m_figures.freeBytes -= m_free[i].bytes;
    m_lessKept.notify_all();
    m_free.erase(m_free.begin() + std::ptrdiff_t(i));
}

std::vector<SamplePool::Block> SamplePool::excess(Clock::time_point now)
{
    std::vector<Block> gone;
    const size_t largest = *std::max_element(m_recent, m_recent + Window);
    // A block larger than twice the largest recent take serves no take of
    // the recent sizes; one no take reused for the idle time was needed by
    // work that is over.
    for (size_t i = 0; i < m_free.size();) {
        if (m_free[i].bytes / 2 > largest || now - m_free[i].since >= m_options.idleTime)
            drop(i, gone);
        else
            ++i;
    }
    const size_t limit = bound();
    while (!m_free.empty() && (m_free.size() > size_t(MaxFree) || m_figures.freeBytes > limit))
        drop(0, gone);
    m_figures.freeBlocks = int(m_free.size());
    return gone;
}

void SamplePool::unmap(const std::vector<Block>& blocks)
{
    for (const Block& b : blocks)
        ::munmap(b.at, b.bytes);
}

void* SamplePool::take(size_t bytes, bool zero)
{
    bytes = pages(bytes);
    const Clock::time_point now = m_options.clock();
    const size_t room = withHeadroom(bytes);
    Block kept{nullptr, 0, {}};
    std::vector<Block> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        kept = Room::current() ? pick(bytes, room, room) : pick(bytes, bytes, bytes);
        m_recent[m_next] = room; // the block such a take is given
        m_next = (m_next + 1) % Window;
        m_figures.liveBytes += bytes;
        ++m_figures.taken;
        if (kept.at)
            ++m_figures.reused;
        gone = excess(now); // the window moved on: the bound may be lower
    }
    unmap(gone);
    // The block's bytes that hold an earlier map's values; the rest is
    // fresh, and zero.
    void* at = nullptr;
    size_t used = 0;
    // A kept block short of the take is extended; inside a room, one that
    // holds the take but falls short of the room (left by other work) is
    // grown to the room now, so that the larger takes after it find it
    // ready (the growth is address space: no page is touched until a map
    // writes it). A room is measured at the current angle, which moves it
    // by a row or two of cells: within a sixteenth of it is close enough.
    const bool holds = kept.at && kept.bytes >= bytes;
    const size_t wish = pages(Room::current());
    const bool grow = kept.at && (!holds || kept.bytes + wish / 16 < wish);
    if (grow) {
        void* grown = ::mremap(kept.at, kept.bytes, room, MREMAP_MAYMOVE);
        if (grown != MAP_FAILED) {
            at = grown;
            used = std::min(kept.bytes, bytes);
            served(at, bytes, room);
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_figures.mapped;
            m_figures.mappedBytes += room - kept.bytes;
        } else if (!holds) {
            ::munmap(kept.at, kept.bytes);
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_figures.reused;
        }
    }
    if (!at && holds) {
        at = kept.at;
        used = bytes;
        served(at, bytes, kept.bytes);
    }
    if (!at) {
        // The room is a wish: without address space for it, the take's own
        // size will do.
        size_t block = room;
        at = mapFresh(block);
        if (!at && room > bytes)
            at = mapFresh(block = bytes);
        if (!at) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_figures.liveBytes -= bytes;
            throw std::bad_alloc();
        }
        served(at, bytes, block);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_figures.mapped;
        m_figures.mappedBytes += block;
    }
    if (zero && used)
        std::memset(at, 0, used);
    return at;
}

size_t SamplePool::withHeadroom(size_t bytes) const
{
    const size_t parts = m_options.headroomParts > 0 ? size_t(m_options.headroomParts) : 0;
    const size_t grown = parts ? pages(bytes + bytes / parts) : bytes;
    return std::max(grown, roomOnThread ? pages(roomOnThread) : 0);
}

void SamplePool::served(void* at, size_t bytes, size_t block)
{
    if (block <= bytes)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_larger[at] = block;
    m_figures.liveBytes += block - bytes;
}

void SamplePool::give(void* block, size_t bytes)
{
    bytes = pages(bytes);
    const Clock::time_point now = m_options.clock();
    std::vector<Block> gone;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto larger = m_larger.find(block); larger != m_larger.end()) {
            bytes = larger->second;
            m_larger.erase(larger);
        }
        m_figures.liveBytes -= bytes;
        first = m_free.empty();
        m_free.push_back(Block{block, bytes, now});
        m_figures.freeBytes += bytes;
        gone = excess(now);
    }
    // The trimmer waits without a deadline while nothing is kept.
    if (first && m_options.trimInBackground)
        m_wake.notify_one();
    unmap(gone);
}

size_t SamplePool::trim()
{
    const Clock::time_point now = m_options.clock();
    std::vector<Block> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gone = excess(now);
    }
    unmap(gone);
    size_t bytes = 0;
    for (const Block& b : gone)
        bytes += b.bytes;
    return bytes;
}

void SamplePool::trimmer()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_closing) {
        if (m_free.empty()) {
            m_wake.wait(lock);
            continue;
        }
        Clock::time_point oldest = m_free.front().since;
        for (const Block& b : m_free)
            oldest = std::min(oldest, b.since);
        const Clock::time_point now = m_options.clock();
        const Clock::duration left = oldest + m_options.idleTime - now;
        if (left > Clock::duration::zero()) {
            m_wake.wait_for(lock, left);
            continue;
        }
        const std::vector<Block> gone = excess(now);
        lock.unlock();
        unmap(gone);
        lock.lock();
    }
}

bool SamplePool::waitUntilKeptAtMost(size_t bytes, std::chrono::steady_clock::duration cap) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_lessKept.wait_for(lock, cap, [&] { return m_figures.freeBytes <= bytes; });
}

SamplePool::Figures SamplePool::figures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_figures;
}
