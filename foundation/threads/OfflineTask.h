#pragma once
// The background task pool: long computations run off the GUI thread on one
// low-priority worker. Tasks form a tree through their parent; a task runs
// only after its parent has ended, and a task whose parent failed or was
// cancelled ends cancelled without running. Submitting a group last releases
// a whole prepared chain at once.
//
// One process-wide lock guards the state of every task and the task list.
// It is never held while a task runs or while a waiter sleeps. Deletion is
// deferred while a worker or waiter holds a task: a task asked to go away is
// deleted by whoever lets go of it last.
#include <QString>
#include <thread>

enum TaskState {
    TaskNew = 0,         // constructed or reset, never submitted
    TaskQueued = 1,      // submitted, waiting for its parent and a worker
    TaskRunning = 2,     // a worker is inside run()
    TaskCancelling = 3,  // cancelled while running, or its parent did not succeed
    TaskCancelled = 4,   // ended without a result
    TaskFailed = 5,      // run() returned false
    TaskDone = 6,        // run() returned true
};

class OfflineTask
{
public:
    explicit OfflineTask(OfflineTask* parent = nullptr);
    virtual ~OfflineTask();

    OfflineTask(const OfflineTask&) = delete;
    OfflineTask& operator=(const OfflineTask&) = delete;

    // Work done and total; text, when asked for, describes the work. The base
    // reports 1 of 1 once the task has ended, 0 of 1 before, and a null text.
    // Called with the pool lock held when a group sums its subtree.
    virtual void progress(unsigned* done, unsigned* total, QString* text) const;
    // Does the work on a worker thread, without the pool lock; true on success.
    virtual bool run() = 0;

    // Name := prefix followed by a running number.
    void setTaskName(const QString& prefix);
    QString taskName() const;

    void submit();
    // Cancels the task and its whole subtree.
    void cancel();
    // Asks for deletion; the task is deleted at once unless someone holds it.
    // The task must not be used by its creator afterwards.
    void remove();
    // The same, for code that already runs under the pool lock (a
    // descendant's progress). The pool lock is re-entrant for its own thread,
    // so this is remove() under another name.
    void removeLocked();

    // Returns when the task has ended.
    void wait() const;
    // Returns when the task and its whole subtree have ended; deletes the
    // tasks of the subtree that were asked to go away meanwhile.
    void waitAll() const;

    int state() const;
    bool hasEnded() const { return state() > TaskCancelling; }
    OfflineTask* parent() const;
    int holdCount() const;
    bool isRemoveRequested() const;

private:
    friend class OfflineThread;
    friend class TaskGroup;
    friend struct TaskPool;

    int m_state = TaskNew;
    OfflineTask* m_parent;
    bool m_removeRequested = false;
    int m_holdCount = 0;
    QString m_name = QStringLiteral("NoTaskName");

    static int _taskNum;
};

// Orders its children: runs at once and reports the summed progress of its
// subtree. A document owns one and hangs its chains under it. A group is
// never placed below another group.
class TaskGroup : public OfflineTask
{
public:
    explicit TaskGroup(OfflineTask* parent = nullptr);
    ~TaskGroup() override;

    void progress(unsigned* done, unsigned* total, QString* text) const override;
    bool run() override { return true; }

    // Cancels the subtree, asks every descendant to go away and makes the
    // group new again so that it can be reused.
    void clear();
};

// A worker: runs runnable tasks in creation order until none is left, then
// ends. Created on demand by submit() and started at once; it lowers its own
// scheduling priority. A standard thread rather than the toolkit's, so that
// joining a finished worker is a join the race detector can see.
class OfflineThread
{
public:
    OfflineThread();
    ~OfflineThread();

    OfflineThread(const OfflineThread&) = delete;
    OfflineThread& operator=(const OfflineThread&) = delete;

    void join();
    void detach();

private:
    friend class OfflineTask;
    friend struct TaskPool;

    void run();

    bool m_finished = false;  // set under the pool lock when nothing was left
    std::thread m_thread;
};
