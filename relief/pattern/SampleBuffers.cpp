#include "relief/pattern/SampleBuffers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

bool pooled(size_t bytes)
{
    return mapsFromPool && bytes >= SamplePool::MinBytes;
}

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
    static SamplePool* pool = new SamplePool;
    return *pool;
}

SamplePool::~SamplePool()
{
    unmap(m_free);
}

size_t SamplePool::pages(size_t bytes)
{
    static const size_t page = size_t(std::max(sysconf(_SC_PAGESIZE), 1L));
    return (std::max<size_t>(bytes, 1) + page - 1) / page * page;
}

size_t SamplePool::bound() const
{
    return 2 * *std::max_element(m_recent, m_recent + Window);
}

SamplePool::Block SamplePool::pick(size_t bytes)
{
    // The smallest block that holds bytes (cut down, it maps nothing
    // fresh), else the largest that holds half of them (extended, only what
    // it lacks is fresh); of equals the newest, the one most likely still
    // in the processor's caches.
    size_t best = m_free.size();
    for (size_t i = m_free.size(); i-- > 0;) {
        const size_t b = m_free[i].bytes;
        if (b < bytes / 2 || b / 2 > bytes)
            continue;
        if (best == m_free.size()) {
            best = i;
            continue;
        }
        const size_t held = m_free[best].bytes;
        const bool better = b >= bytes ? (held < bytes || b < held) : (held < bytes && b > held);
        if (better)
            best = i;
    }
    if (best == m_free.size())
        return Block{nullptr, 0};
    const Block b = m_free[best];
    m_free.erase(m_free.begin() + std::ptrdiff_t(best));
    m_figures.freeBytes -= b.bytes;
    m_figures.freeBlocks = int(m_free.size());
    return b;
}

std::vector<SamplePool::Block> SamplePool::excess()
{
    std::vector<Block> gone;
    const size_t limit = bound();
    // A block larger than the bound serves no take of the recent sizes.
    for (size_t i = 0; i < m_free.size();) {
        if (m_free[i].bytes > limit) {
            gone.push_back(m_free[i]);
            m_figures.freeBytes -= m_free[i].bytes;
            m_free.erase(m_free.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    while (!m_free.empty() && (m_free.size() > size_t(MaxFree) || m_figures.freeBytes > limit)) {
        gone.push_back(m_free.front());
        m_figures.freeBytes -= m_free.front().bytes;
        m_free.erase(m_free.begin());
    }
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
    Block kept{nullptr, 0};
    std::vector<Block> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        kept = pick(bytes);
        m_recent[m_next] = bytes;
        m_next = (m_next + 1) % Window;
        m_figures.liveBytes += bytes;
        ++m_figures.taken;
        if (kept.at)
            ++m_figures.reused;
        gone = excess(); // the window moved on: the bound may be lower
    }
    unmap(gone);
    // The block's bytes that hold an earlier map's values; the rest is
    // fresh, and zero.
    void* at = nullptr;
    size_t used = 0;
    if (kept.at && kept.bytes >= bytes) {
        if (kept.bytes > bytes)
            ::munmap(static_cast<char*>(kept.at) + bytes, kept.bytes - bytes);
        at = kept.at;
        used = bytes;
    } else if (kept.at) {
        void* grown = ::mremap(kept.at, kept.bytes, bytes, MREMAP_MAYMOVE);
        if (grown != MAP_FAILED) {
            at = grown;
            used = kept.bytes;
        } else {
            ::munmap(kept.at, kept.bytes);
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_figures.reused;
        }
    }
    if (!at) {
        void* fresh = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh == MAP_FAILED) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_figures.liveBytes -= bytes;
            throw std::bad_alloc();
        }
        at = fresh;
    }
    if (zero && used)
        std::memset(at, 0, used);
    return at;
}

void SamplePool::give(void* block, size_t bytes)
{
    bytes = pages(bytes);
    std::vector<Block> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_figures.liveBytes -= bytes;
        m_free.push_back(Block{block, bytes});
        m_figures.freeBytes += bytes;
        gone = excess();
    }
    unmap(gone);
}

SamplePool::Figures SamplePool::figures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_figures;
}
