#include "foundation/threads/ParallelFor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

namespace QelParallel {

namespace {

std::atomic<int> asked{0};

// Waking a sleeping thread costs tens of microseconds on a virtual machine,
// more than many loops' items. So a helper that has served a loop, and a
// caller waiting for the last items, first spin this long on the atomics,
// and only then sleep. The stamp's loops mostly follow each other within
// ten microseconds and nearly all within fifty; the render's come
// milliseconds apart, where spinning longer would only take cores from the
// rest of the machine.
constexpr std::chrono::microseconds helperSpin{50};
constexpr std::chrono::microseconds callerSpin{50};

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins on `ready` until it holds or `budget` has gone by.
template <class F>
bool spinUntil(F ready, std::chrono::microseconds budget)
{
    const auto until = std::chrono::steady_clock::now() + budget;
    for (int k = 1;; ++k) {
        if (ready())
            return true;
        relax();
        if (k % 64 == 0 && std::chrono::steady_clock::now() > until)
            return ready();
    }
}

// One loop being served. A few are kept in turn, so that a helper that
// wakes late for a finished loop can still look at it (and find no item)
// while the next loop fills another.
struct alignas(64) Loop
{
    // Written by the caller while no helper holds the loop.
    const std::function<void(int, int)>* job = nullptr;
    int count = 0;
    int workers = 0;
    alignas(64) std::atomic<int> next{0}; // the next item to take
    std::atomic<int> done{0};             // items finished
    std::atomic<int> seats{1};            // the next helper's worker number
    std::atomic<bool> callerAsleep{false};
    // Helpers looking at this loop: it is not filled again until none is.
    alignas(64) std::atomic<int> holders{0};
};

enum : int { Awake, Asleep, Woken };

// One helper's state, on its own line: the caller wakes each sleeping helper
// it needs by itself, so that they do not all wake and queue for a lock.
struct alignas(64) Helper
{
    std::atomic<int> state{Awake};
    std::atomic<uint32_t> bell{0};
};

constexpr int loopsKept = 4;
constexpr int maxHelpers = 63;

// The helpers: started as loops ask for them, kept for the life of the
// process (detached, never destroyed, so that nothing waits for them at
// exit), spinning briefly and then asleep between loops.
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
        if (!m_busy.compare_exchange_strong(idle, true, std::memory_order_acquire))
            return false;
        workers = std::min(workers, maxHelpers + 1);
        const uint64_t gen = m_generation.load(std::memory_order_relaxed) + 1;
        Loop& loop = m_loops[gen % loopsKept];
        // A helper that looked at this loop a few loops ago and has not let
        // go yet (it was descheduled): rare, and short.
        while (loop.holders.load() != 0)
            std::this_thread::yield();
        // A helper the system cannot start now (no memory for its stack,
        // no thread left) is done without: the loop runs on those there are.
        for (; m_helpers < workers - 1; ++m_helpers) {
            Helper* h = &m_helper[size_t(m_helpers)];
            try {
                std::thread([this, h, seen = gen - 1] { serve(*h, seen); }).detach();
            } catch (const std::exception&) {
                workers = m_helpers + 1;
                break;
            }
        }
        loop.job = &job;
        loop.count = count;
        loop.workers = workers;
        loop.next.store(0, std::memory_order_relaxed);
        loop.done.store(0, std::memory_order_relaxed);
        loop.seats.store(1, std::memory_order_relaxed);
        loop.callerAsleep.store(false, std::memory_order_relaxed);
        m_generation.store(gen);
        wake(workers - 1);
        take(loop, 0);
        if (!spinUntil([&] { return loop.done.load(std::memory_order_acquire) == count; },
                       callerSpin)) {
            loop.callerAsleep.store(true);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_finished.wait(lock, [&] { return loop.done.load() == count; });
        }
        m_busy.store(false, std::memory_order_release);
        return true;
    }

private:
    // Helpers that are awake see the new loop by themselves; as many of the
    // sleeping ones are woken as the loop still needs.
    void wake(int needed)
    {
        for (int k = 0; k < m_helpers && needed > 0; ++k)
            if (m_helper[size_t(k)].state.load() == Awake)
                --needed;
        for (int k = 0; k < m_helpers && needed > 0; ++k) {
            Helper& h = m_helper[size_t(k)];
            int asleep = Asleep;
            if (h.state.load() == Asleep && h.state.compare_exchange_strong(asleep, Woken)) {
                h.bell.fetch_add(1);
                h.bell.notify_one();
                --needed;
            }
        }
    }

    // Items are counted done once per worker, when it finds no item left,
    // so that the items share one contended counter, not two.
    void take(Loop& loop, int worker)
    {
        int ran = 0;
        for (int i; (i = loop.next.fetch_add(1, std::memory_order_relaxed)) < loop.count; ++ran)
            (*loop.job)(worker, i);
        if (ran > 0 && loop.done.fetch_add(ran) + ran == loop.count && loop.callerAsleep.load()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished.notify_one();
        }
    }

    // The next loop after `seen`: spins a while, then sleeps until woken.
    uint64_t await(Helper& me, uint64_t seen)
    {
        uint64_t gen = seen;
        if (spinUntil([&] { return (gen = m_generation.load(std::memory_order_acquire)) != seen; },
                      helperSpin))
            return gen;
        for (;;) {
            const uint32_t bell = me.bell.load();
            me.state.store(Asleep);
            gen = m_generation.load();
            if (gen == seen)
                me.bell.wait(bell);
            me.state.store(Awake);
            gen = m_generation.load();
            if (gen != seen)
                return gen;
        }
    }

    void serve(Helper& me, uint64_t seen)
    {
        for (;;) {
            seen = await(me, seen);
            Loop& loop = m_loops[seen % loopsKept];
            loop.holders.fetch_add(1);
            // Only the newest loop can still have items; an older one may
            // already be filled again for a later loop.
            if (m_generation.load() == seen) {
                const int seat = loop.seats.fetch_add(1, std::memory_order_relaxed);
                if (seat < loop.workers)
                    take(loop, seat);
            }
            loop.holders.fetch_sub(1, std::memory_order_release);
        }
    }

    std::atomic<bool> m_busy{false};
    alignas(64) std::atomic<uint64_t> m_generation{0};
    std::array<Loop, loopsKept> m_loops;
    std::array<Helper, maxHelpers> m_helper;
    int m_helpers = 0; // only the caller holding m_busy reads or changes it
    std::mutex m_mutex;
    std::condition_variable m_finished;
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
