#include "foundation/threads/OfflineTask.h"

#include <QList>
#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// The pool's lock and condition are the standard library's (pthread-backed),
// which the thread sanitizer follows through waits as well as locks.
struct TaskPool
{
    static std::mutex mutex;
    static std::condition_variable_any waitCond;
    static thread_local bool held;  // this thread holds `mutex`
    static QList<OfflineTask*> taskList;
    static QList<OfflineThread*> threadList;
    static const int maxThreads = 1;

    // Takes the lock unless this thread already holds it: operations that
    // run under the lock (deleting a task, a descendant's progress) may call
    // public operations again.
    class Lock
    {
    public:
        Lock() : m_owns(!held)
        {
            if (m_owns) {
                mutex.lock();
                held = true;
            }
        }
        ~Lock()
        {
            if (m_owns) {
                held = false;
                mutex.unlock();
            }
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        bool m_owns;
    };

    // The raw lock as the condition sees it while a waiter sleeps.
    struct Raw
    {
        void lock()
        {
            mutex.lock();
            held = true;
        }
        void unlock()
        {
            held = false;
            mutex.unlock();
        }
    };

    static void sleep()
    {
        Raw raw;
        waitCond.wait_for(raw, std::chrono::milliseconds(100));
    }

    // The task first, then its descendants breadth first, siblings in
    // creation order.
    static QList<OfflineTask*> navList(OfflineTask* task)
    {
        QList<OfflineTask*> list;
        list.append(task);
        for (qsizetype i = 0; i < list.size(); ++i) {
            OfflineTask* entry = list[i];
            for (OfflineTask* t : std::as_const(taskList))
                if (t->m_parent == entry && !list.contains(t))
                    list.append(t);
        }
        return list;
    }

    static void deleteIfUnheld(OfflineTask* t)
    {
        if (t->m_removeRequested && t->m_holdCount < 1)
            delete t;
    }

    // Called with the lock held. May delete tasks of the subtree that were
    // asked to go away, `task` included.
    static void cancelLocked(OfflineTask* task)
    {
        bool woke = false;
        const QList<OfflineTask*> list = navList(task);
        for (OfflineTask* t : list) {
            switch (t->m_state) {
            case TaskRunning:
                t->m_state = TaskCancelling;
                break;
            case TaskDone:
                t->m_state = TaskCancelled;
                break;
            case TaskNew:
            case TaskQueued:
                t->m_state = TaskCancelled;
                woke = true;
                deleteIfUnheld(t);
                break;
            default:
                break;
            }
        }
        if (woke)
            waitCond.notify_all();
    }

    static void reapWorkers();

    static bool parentReady(const OfflineTask* t)
    {
        return !t->m_parent || t->m_parent->m_state > TaskCancelling;
    }
};

std::mutex TaskPool::mutex;
std::condition_variable_any TaskPool::waitCond;
thread_local bool TaskPool::held = false;
QList<OfflineTask*> TaskPool::taskList;
QList<OfflineThread*> TaskPool::threadList;

int OfflineTask::_taskNum = 0;

OfflineTask::OfflineTask(OfflineTask* parent) : m_parent(parent)
{
    TaskPool::Lock lock;
    TaskPool::taskList.append(this);
}

OfflineTask::~OfflineTask()
{
    TaskPool::Lock lock;
    TaskPool::taskList.removeAll(this);
    // Children move up to the grandparent.
    for (OfflineTask* t : std::as_const(TaskPool::taskList))
        if (t->m_parent == this)
            t->m_parent = m_parent;
}

void OfflineTask::setTaskName(const QString& prefix)
{
    TaskPool::Lock lock;
    m_name = prefix + QString::number(_taskNum++);
}

QString OfflineTask::taskName() const
{
    TaskPool::Lock lock;
    return m_name;
}

int OfflineTask::state() const
{
    TaskPool::Lock lock;
    return m_state;
}

OfflineTask* OfflineTask::parent() const
{
    TaskPool::Lock lock;
    return m_parent;
}

int OfflineTask::holdCount() const
{
    TaskPool::Lock lock;
    return m_holdCount;
}

bool OfflineTask::isRemoveRequested() const
{
    TaskPool::Lock lock;
    return m_removeRequested;
}

void OfflineTask::progress(unsigned* done, unsigned* total, QString* text) const
{
    TaskPool::Lock lock;
    if (done)
        *done = m_state > TaskCancelling ? 1 : 0;
    if (total)
        *total = 1;
    if (text)
        *text = QString();
}

void OfflineTask::submit()
{
    std::vector<OfflineThread*> leaving;
    {
        TaskPool::Lock lock;
        if (m_state == TaskRunning || m_state == TaskCancelling)
            return;
        if (m_parent && (m_parent->m_state == TaskCancelled || m_parent->m_state == TaskFailed)) {
            m_state = TaskCancelled;
            TaskPool::waitCond.notify_all();
            return;
        }
        m_state = TaskQueued;
        for (qsizetype i = TaskPool::threadList.size() - 1; i >= 0; --i) {
            if (TaskPool::threadList[i]->m_finished)
                leaving.push_back(TaskPool::threadList.takeAt(i));
        }
        if (TaskPool::threadList.size() < TaskPool::maxThreads)
            TaskPool::threadList.append(new OfflineThread);
    }
    // A finished worker needs the lock no more; it is only leaving its run.
    for (OfflineThread* w : leaving) {
        w->join();
        delete w;
    }
}

void OfflineTask::cancel()
{
    TaskPool::Lock lock;
    TaskPool::cancelLocked(this);
}

void OfflineTask::remove()
{
    TaskPool::Lock lock;
    m_removeRequested = true;
    TaskPool::deleteIfUnheld(this);
}

void OfflineTask::removeLocked()
{
    remove();
}

void OfflineTask::wait() const
{
    TaskPool::Lock lock;
    while (m_state <= TaskCancelling)
        TaskPool::sleep();
}

void OfflineTask::waitAll() const
{
    QList<OfflineTask*> list;
    {
        TaskPool::Lock lock;
        list = TaskPool::navList(const_cast<OfflineTask*>(this));
        for (OfflineTask* t : std::as_const(list))
            ++t->m_holdCount;
    }
    for (OfflineTask* t : std::as_const(list)) {
        t->wait();
        TaskPool::Lock lock;
        --t->m_holdCount;
        TaskPool::deleteIfUnheld(t);
    }
}

TaskGroup::TaskGroup(OfflineTask* parent) : OfflineTask(parent) {}

TaskGroup::~TaskGroup()
{
    clear();
    // A worker may still be between taking the group and putting it down.
    TaskPool::Lock lock;
    while (m_holdCount > 0)
        TaskPool::sleep();
}

void TaskGroup::progress(unsigned* done, unsigned* total, QString* text) const
{
    TaskPool::Lock lock;
    unsigned sumDone = 0, sumTotal = 0;
    QString running;
    const QList<OfflineTask*> list = TaskPool::navList(const_cast<TaskGroup*>(this));
    for (qsizetype i = 1; i < list.size(); ++i) {
        const OfflineTask* t = list[i];
        unsigned d = 0, n = 0;
        QString s;
        t->progress(&d, &n, &s);
        if (n == 0)
            n = 1;
        d = t->m_state > TaskCancelling ? n : std::min(d, n);
        if (t->m_state == TaskRunning)
            running = s;
        sumDone += d;
        sumTotal += n;
    }
    if (done)
        *done = sumDone;
    if (total)
        *total = sumTotal;
    if (text)
        *text = running;
}

void TaskGroup::clear()
{
    TaskPool::Lock lock;
    TaskPool::cancelLocked(this);
    const QList<OfflineTask*> list = TaskPool::navList(this);
    for (qsizetype i = 1; i < list.size(); ++i) {
        list[i]->m_removeRequested = true;
        TaskPool::deleteIfUnheld(list[i]);
    }
    m_state = TaskNew;
}

OfflineThread::OfflineThread() : m_thread([this] { run(); }) {}

OfflineThread::~OfflineThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

void OfflineThread::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void OfflineThread::detach()
{
    if (m_thread.joinable())
        m_thread.detach();
}

void TaskPool::reapWorkers()
{
    std::vector<std::pair<OfflineThread*, bool>> workers;
    {
        Lock lock;
        for (OfflineThread* w : std::as_const(threadList))
            workers.emplace_back(w, w->m_finished);
        threadList.clear();
    }
    for (auto& [w, finished] : workers) {
        if (finished) {
            w->join();
            delete w;
        } else {
            // Still busy at exit: let it go. Its thread goes on using the
            // worker object, so the object stays, held where it can be seen.
            static auto* const leftRunning = new std::vector<OfflineThread*>;
            leftRunning->push_back(w);
            w->detach();
        }
    }
}

namespace {

// At exit, join the workers that have finished.
struct WorkerReaper
{
    ~WorkerReaper() { TaskPool::reapWorkers(); }
} g_reaper;

} // namespace

void OfflineThread::run()
{
    // Background work yields to the user interface.
    setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
    for (;;) {
        OfflineTask* task = nullptr;
        int state = TaskNew;
        {
            TaskPool::Lock lock;
            for (OfflineTask* t : std::as_const(TaskPool::taskList)) {
                if (t->m_state == TaskQueued && TaskPool::parentReady(t)) {
                    task = t;
                    break;
                }
            }
            if (!task) {
                m_finished = true;
                return;
            }
            ++task->m_holdCount;
            task->m_state = task->m_parent && task->m_parent->m_state != TaskDone ? TaskCancelling
                                                                                  : TaskRunning;
            state = task->m_state;
        }

        bool ok = true;
        if (state == TaskRunning)
            ok = task->run();

        // Ending, cancelling the subtree and deleting happen under one hold
        // of the lock, so the owner cannot delete the task in between.
        TaskPool::Lock lock;
        if (task->m_state == TaskRunning)
            task->m_state = ok ? TaskDone : TaskFailed;
        else if (task->m_state == TaskCancelling)
            task->m_state = TaskCancelled;
        --task->m_holdCount;
        if (task->m_state != TaskDone)
            TaskPool::cancelLocked(task);
        // A group cleared while it ran is new again, and cancelling may
        // have deleted it already.
        if (TaskPool::taskList.contains(task))
            TaskPool::deleteIfUnheld(task);
        TaskPool::waitCond.notify_all();
    }
}
