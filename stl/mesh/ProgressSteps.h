#pragma once
// Progress in at most about a thousand reports, whatever the item count:
// every step items the reporter's count rises by the items since the last
// report and its cancel flag is read.
#include "foundation/runtime/AppHooks.h"

#include <QtGlobal>
#include <algorithm>

namespace stl {

class ProgressSteps
{
public:
    explicit ProgressSteps(ProgressReporter* progress)
        : m_progress(progress), m_step(progress ? std::max(1, progress->getTotal() / 1000) : 1)
    {
    }
    // n more items done; false once cancelled.
    bool advance(int n = 1)
    {
        if (!m_progress)
            return true;
        m_pending += n;
        return m_pending < m_step || report();
    }
    // Reports what is left over; false when cancelled.
    bool finish() { return !m_progress || report(); }
    // Whether the user cancelled, without counting anything: for loops
    // whose items cannot be counted ahead.
    bool cancelled() const { return m_progress && m_progress->wasCancelled(); }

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

// A share of a progress: `work` units of a job shown as `budget` items of
// the whole, so that the count rises evenly however the job's size compares
// with the items the caller counted it as. Without steps nothing is
// reported and nothing is ever cancelled.
class ProgressShare
{
public:
    ProgressShare(ProgressSteps* steps, qint64 budget, qint64 work)
        : m_steps(steps), m_budget(std::max<qint64>(0, budget)), m_work(std::max<qint64>(1, work))
    {
    }
    // n more units of work done (beyond the estimate they count nothing);
    // false once cancelled.
    bool advance(qint64 n = 1)
    {
        if (!m_steps)
            return true;
        m_done = std::min(m_work, m_done + n);
        const qint64 due = m_done * m_budget / m_work;
        const int step = int(due - m_shown);
        m_shown = due;
        return step > 0 ? keep(m_steps->advance(step)) : poll();
    }
    // Every 1024 calls, whether the user cancelled (for inner loops whose
    // work is not counted); false once cancelled.
    bool poll() { return !m_steps || ++m_polls % 1024 != 0 || keep(!m_steps->cancelled()); }
    // The rest of the budget; false when cancelled.
    bool finish()
    {
        if (!m_steps)
            return true;
        const int step = int(m_budget - m_shown);
        m_shown = m_budget;
        return keep(m_steps->advance(step));
    }
    // Whether a call above saw a cancel.
    bool wasCancelled() const { return m_cancelled; }

private:
    bool keep(bool going)
    {
        m_cancelled = m_cancelled || !going;
        return going;
    }

    ProgressSteps* m_steps;
    qint64 m_budget;
    qint64 m_work;
    qint64 m_done = 0;
    qint64 m_shown = 0;
    qint64 m_polls = 0;
    bool m_cancelled = false;
};

} // namespace stl
