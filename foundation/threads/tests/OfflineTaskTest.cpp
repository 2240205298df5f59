/*
 * Checks how tasks linked parent to child are run, cancelled, waited for and deleted, using a
 * small task whose outcome and timing each test sets. The tasks append their names to a shared
 * log, which then tells what ran and in which order. Where a test must look at a task in the
 * middle of its run, one gate reports that run() has begun and a second holds it there, so the
 * checks need no sleeps. Objects that tasks point to are declared before the group or task, so
 * that they are destroyed after it.
 */
#include "foundation/threads/OfflineTask.h"

#include "tests/common/Gate.h"

#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace {

// The names of the tasks that ran, in order.
class RunLog
{
public:
    // Called from run() while the test thread may be reading through text(), hence the lock in
    // both. Names are joined by one space: A, then B, gives "A B".
    void add(const std::string& name)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_text += m_text.empty() ? name : " " + name;
    }
    std::string text()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_text;
    }

private:
    std::mutex m_mutex;
    std::string m_text;
};

using testutil::Gate;

struct TaskSetup
{
    // What run() returns; false makes the task end as TaskFailed.
    bool result = true;
    Gate* entered = nullptr;  // opened when run() starts
    Gate* hold = nullptr;     // run() waits for it
    // Set by the destructor. The flag lives outside the task, so a test can read it after the task
    // is gone.
    std::atomic<bool>* deleted = nullptr;
};

// Reports 4 units of work: 2 once running.
class TestTask : public OfflineTask
{
public:
    // The log and whatever the setup points to are borrowed, not owned, and must outlive the task.
    TestTask(OfflineTask* parent, std::string name, RunLog* log, TaskSetup setup = {})
        : OfflineTask(parent), m_name(std::move(name)), m_log(log), m_setup(setup)
    {
        setTaskName("TestTask");
    }
    ~TestTask() override
    {
        if (m_setup.deleted)
            *m_setup.deleted = true;
    }
    bool run() override
    {
        // Set before the gate opens, so that a test which has passed `entered` is sure to read 2
        // as the units done.
        m_done = 2;
        if (m_setup.entered)
            m_setup.entered->open();
        // The name is logged only after this wait, so the log stays empty while the task is held.
        // run() never looks at its own state: a task cancelled here still logs its name and
        // returns its result.
        if (m_setup.hold)
            m_setup.hold->pass();
        m_log->add(m_name);
        return m_setup.result;
    }
    // Called from the test thread while run() may be on a worker, which is why m_done is atomic.
    // The text is optional.
    void progress(unsigned* done, unsigned* total, QString* text) const override
    {
        *done = m_done;
        *total = 4;
        if (text)
            *text = QString::fromStdString(m_name);
    }

private:
    std::string m_name;
    RunLog* m_log;
    TaskSetup m_setup;
    std::atomic<unsigned> m_done{0};
};

// A group's progress as "done/total text", the text "null" when null.
std::string progressOf(const TaskGroup& group)
{
    // Start values no group here would report, so that an output left unwritten shows up in the
    // compared string.
    unsigned done = 99, total = 99;
    QString text = "x";
    group.progress(&done, &total, &text);
    return std::to_string(done) + "/" + std::to_string(total) + " " +
           (text.isNull() ? std::string("null") : text.toStdString());
}

struct ChainCase
{
    const char* name;
    bool aResult;
    const char* ran;
    int aState, bState;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class TaskChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(TaskChain, RunsAfterGroupAndCancelsAfterFailure)
{
    const ChainCase& c = GetParam();
    RunLog log;
    TaskGroup group;
    auto* a = new TestTask(&group, "A", &log, {c.aResult});
    a->submit();
    // A is the parent of B, so B waits for A to end and runs only if A succeeded.
    auto* b = new TestTask(a, "B", &log);
    b->submit();
    // The group is still new, so nothing may start.
    EXPECT_EQ(a->state(), TaskQueued);
    EXPECT_EQ(b->state(), TaskQueued);
    EXPECT_EQ(log.text(), "");

    group.submit();
    group.waitAll();
    EXPECT_EQ(log.text(), c.ran);
    // The group ends as done even in the case where A failed and B was cancelled.
    EXPECT_EQ(group.state(), TaskDone);
    EXPECT_EQ(a->state(), c.aState);
    EXPECT_EQ(b->state(), c.bState);

    // Ended items count in full, whatever their own report says.
    EXPECT_EQ(progressOf(group), "8/8 null");

    std::atomic<bool> cDeleted{false};
    // C hangs two levels below the group and is never submitted, so its flag shows that clear()
    // deletes the whole depth, not just direct children.
    auto* c2 = new TestTask(b, "C", &log, {true, nullptr, nullptr, &cDeleted});
    group.clear();
    EXPECT_TRUE(cDeleted);
    EXPECT_EQ(group.state(), TaskNew);
    (void)c2;
}

const ChainCase kChains[] = {
    {"Success", true, "A B", TaskDone, TaskDone},
    {"FailureCancelsSuccessor", false, "A", TaskFailed, TaskCancelled},
};

INSTANTIATE_TEST_SUITE_P(TaskPool, TaskChain, ::testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TaskPool, CancelWhileRunningDropsResultAndCancelsSuccessors)
{
    RunLog log;
    Gate entered, hold;
    TaskGroup group;
    auto* a = new TestTask(&group, "A", &log, {true, &entered, &hold});
    a->submit();
    auto* b = new TestTask(a, "B", &log);
    b->submit();
    group.submit();
    // Returns once A is inside run(). Without it, cancel() could find A still queued and the
    // states below would differ.
    entered.pass();

    // A reports 2 of 4 and the waiting B 0 of 4, which adds up to 2/8; the text is that of the
    // running task.
    EXPECT_EQ(progressOf(group), "2/8 A");

    // A running task cannot be broken off, so A only becomes cancelling, while B, not yet started,
    // is cancelled at once.
    group.cancel();
    EXPECT_EQ(a->state(), TaskCancelling);
    EXPECT_EQ(b->state(), TaskCancelled);
    a->submit();  // a running task is left alone
    EXPECT_EQ(a->state(), TaskCancelling);
    // Opened only after the checks above, since A could otherwise end before its cancelling state
    // was seen. A then returns true, yet ends as cancelled.
    hold.open();
    group.waitAll();
    EXPECT_EQ(log.text(), "A");
    EXPECT_EQ(a->state(), TaskCancelled);
    EXPECT_EQ(group.state(), TaskCancelled);
}

TEST(TaskPool, SubmitBelowCancelledParentCancelsAtOnce)
{
    RunLog log;
    TestTask a(nullptr, "A", &log);
    a.cancel();
    EXPECT_EQ(a.state(), TaskCancelled);
    // Declared after its parent, so that it is destroyed first.
    TestTask b(&a, "B", &log);
    b.submit();
    EXPECT_EQ(b.state(), TaskCancelled);
}

TEST(TaskPool, EndedTaskCanBeCancelledAndSubmittedAgain)
{
    RunLog log;
    TestTask t(nullptr, "T", &log);
    t.submit();
    t.wait();
    EXPECT_EQ(t.state(), TaskDone);
    // Cancelling a task already done still changes its state, and submitting it from there runs it
    // a second time.
    t.cancel();
    EXPECT_EQ(t.state(), TaskCancelled);
    t.submit();
    t.wait();
    EXPECT_EQ(t.state(), TaskDone);
    EXPECT_EQ(log.text(), "T T");
}

TEST(TaskPool, WaiterDefersRemovalUntilItLetsGo)
{
    RunLog log;
    Gate entered, hold;
    std::atomic<bool> deleted{false};
    TaskGroup group;
    auto* a = new TestTask(&group, "A", &log, {true, &entered, &hold, &deleted});
    a->submit();
    group.submit();
    entered.pass();

    std::thread waiter([&] { group.waitAll(); });
    // Removing A before the waiter holds it would not test the deferral, so spin until both holds
    // are counted.
    while (a->holdCount() < 2)  // the worker and the waiter
        std::this_thread::yield();
    // From here on `a` may be deleted at any moment after the gate opens, so only the outside flag
    // is read.
    a->remove();
    EXPECT_FALSE(deleted);
    hold.open();
    waiter.join();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(log.text(), "A");
}

TEST(TaskPool, DeletingTaskMovesChildrenToGrandparent)
{
    RunLog log;
    TestTask g(nullptr, "G", &log);
    auto* p = new TestTask(&g, "P", &log);
    TestTask c(p, "C", &log);
    // Only P is on the heap, as it must go while its child C lives on.
    delete p;
    EXPECT_EQ(c.parent(), &g);
}

TEST(TaskPool, NamesAndEmptyGroup)
{
    RunLog log;
    TestTask a(nullptr, "A", &log);
    TestTask b(nullptr, "B", &log);
    a.setTaskName("ApplyBitTask");
    b.setTaskName("ApplyBitTask");
    ASSERT_TRUE(a.taskName().startsWith("ApplyBitTask"));
    // "ApplyBitTask" has 12 letters, so this reads the number after it. Only the step between two
    // names is checked: if A got 5, B must get 6.
    int n = a.taskName().mid(12).toInt();
    EXPECT_EQ(b.taskName(), "ApplyBitTask" + QString::number(n + 1));

    TaskGroup group;
    EXPECT_EQ(group.taskName(), "NoTaskName");
    EXPECT_EQ(progressOf(group), "0/0 null");
}

} // namespace
