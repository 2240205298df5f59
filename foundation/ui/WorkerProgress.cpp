#include "foundation/ui/WorkerProgress.h"
#include "foundation/ui/ProgressWindow.h"

#include "foundation/threads/ThreadStart.h"

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

namespace {

// Counts written by the worker, read by the window's timer.
class SharedProgress : public ProgressReporter
{
public:
    void setTotal(int t) override { total = t; }
    void setCount(int c) override { count = c; }
    int getTotal() const override { return total; }
    int getCount() const override { return count; }
    bool wasCancelled() const override { return cancelled; }

    std::atomic<int> total{0};
    std::atomic<int> count{0};
    std::atomic<bool> cancelled{false};
};

// The job with every exception caught; the reason lands in *failure.
void runGuarded(const std::function<void(ProgressReporter*)>& job, ProgressReporter* progress,
                const QString& outOfMemory, QString* failure)
{
    try {
        job(progress);
    } catch (const std::bad_alloc&) {
        *failure = outOfMemory;
    } catch (const std::exception& e) {
        *failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        *failure = QObject::tr("An unexpected failure.");
    }
}

} // namespace

WorkerOutcome runOnWorker(QWidget* parent, const QString& caption, const QString& label, const char* name,
                          const std::function<void(ProgressReporter*)>& job, const QString& outOfMemory,
                          int showAfterMs)
{
    SharedProgress progress;
    ProgressWindow dialog(label, QObject::tr("Cancel"), 0, 1, parent);
    dialog.setObjectName(QLatin1String(name));
    dialog.setWindowTitle(caption);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    // Shown once the work takes a while, never over a question that came
    // up meanwhile (it waits for the answer).
    dialog.showAfter(showAfterMs);

    WorkerOutcome outcome;
    QEventLoop loop;
    QThread* worker = QThread::create([&] { runGuarded(job, &progress, outOfMemory, &outcome.failure); });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        const int total = std::max(1, progress.total.load());
        if (dialog.maximum() != total)
            dialog.setMaximum(total);
        // Below the total: a full bar would reset the window.
        dialog.setValue(std::min(total - 1, progress.count.load()));
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { progress.cancelled = true; });
    poll.start(50);
    // A worker the system refuses (no memory for its stack, no thread
    // left) never reports: the job ends at once, for the same reason as
    // memory running out in it.
    if (!QelThreads::start(*worker)) {
        delete worker;
        dialog.hide();
        outcome.failure = outOfMemory;
        return outcome;
    }
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    delete worker;
    dialog.hide();
    outcome.finished = !progress.cancelled && outcome.failure.isEmpty();
    return outcome;
}
