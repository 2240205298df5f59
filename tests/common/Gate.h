#pragma once
// A one-shot gate for tests that order two threads by events, never by time:
// pass() blocks until open() was called.
#include <condition_variable>
#include <mutex>

namespace testutil {

class Gate
{
public:
    void open()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_open = true;
        m_cond.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_cond.wait(l, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_open = false;
};

} // namespace testutil
