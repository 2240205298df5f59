#include "foundation/runtime/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace QelParallel {

namespace {

std::atomic<int> asked{0};

// One loop being served. Helpers hold it by a shared pointer, so that one
// that wakes after the caller has gone finds it still there, and no item.
struct Loop
{
    const std::function<void(int, int)>* job;
    int count;
    int workers;
    std::atomic<int> next{0};  // the next item to take
    std::atomic<int> done{0};  // items finished
    std::atomic<int> seats{1}; // the next helper's worker number
};

// The helpers: started as loops ask for them, kept for the life of the
// process (detached, never destroyed, so that nothing waits for them at
// exit), asleep between loops.
class Crew
{
public:
    static Crew& instance()
    {
        static Crew* crew = new Crew;
        return *crew;
    }

    // False when the crew is serving another loop.
    bool run(int count, const std::function<void(int, int)>& job, int workers)
    {
        bool idle = false;
        if (!m_busy.compare_exchange_strong(idle, true))
            return false;
        auto loop = std::make_shared<Loop>();
        loop->job = &job;
        loop->count = count;
        loop->workers = workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int k = m_helpers; k < workers - 1; ++k)
                std::thread([this] { serve(); }).detach();
            m_helpers = std::max(m_helpers, workers - 1);
            m_loop = loop;
            ++m_generation;
        }
        m_start.notify_all();
        take(*loop, 0);
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_finished.wait(lock, [&] { return loop->done.load() == count; });
            m_loop.reset();
        }
        m_busy.store(false);
        return true;
    }

private:
    void take(Loop& loop, int worker)
    {
        for (int i; (i = loop.next.fetch_add(1)) < loop.count;) {
            (*loop.job)(worker, i);
            if (loop.done.fetch_add(1) + 1 == loop.count) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_finished.notify_all();
            }
        }
    }

    void serve()
    {
        uint64_t seen = 0;
        for (;;) {
            std::shared_ptr<Loop> loop;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_start.wait(lock, [&] { return m_generation != seen; });
                seen = m_generation;
                loop = m_loop;
            }
            if (!loop)
                continue;
            const int seat = loop->seats.fetch_add(1);
            if (seat < loop->workers)
                take(*loop, seat);
        }
    }

    std::atomic<bool> m_busy{false};
    std::mutex m_mutex;
    std::condition_variable m_start, m_finished;
    std::shared_ptr<Loop> m_loop;
    uint64_t m_generation = 0;
    int m_helpers = 0;
};

} // namespace

int threads()
{
    const int n = asked.load(std::memory_order_relaxed);
    if (n > 0)
        return n;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

void setThreads(int n) { asked.store(std::max(0, n), std::memory_order_relaxed); }

void forEach(int count, const std::function<void(int, int)>& job, int workers)
{
    workers = std::max(1, std::min(workers, count));
    if (workers > 1 && Crew::instance().run(count, job, workers))
        return;
    for (int i = 0; i < count; ++i)
        job(0, i);
}

} // namespace QelParallel
