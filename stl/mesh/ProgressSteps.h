#pragma once
// Progress in at most about a thousand reports, whatever the item count:
// every step items the reporter's count rises by the items since the last
// report and its cancel flag is read.
#include "foundation/runtime/AppHooks.h"

#include <algorithm>

namespace stl {

class ProgressSteps
{
public:
    explicit ProgressSteps(ProgressReporter* progress)
        : m_progress(progress), m_step(progress ? std::max(1, progress->getTotal() / 1000) : 1)
    {
    }
    // One more item done; false once cancelled.
    bool advance()
    {
        if (!m_progress)
            return true;
        return ++m_pending < m_step || report();
    }
    // Reports what is left over; false when cancelled.
    bool finish() { return !m_progress || report(); }

private:
    bool report()
    {
        m_progress->setCount(m_progress->getCount() + m_pending);
        m_pending = 0;
        return !m_progress->wasCancelled();
    }

    ProgressReporter* m_progress;
    int m_step;
    int m_pending = 0;
};

} // namespace stl
