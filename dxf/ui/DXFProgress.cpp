#include "dxf/ui/DXFProgress.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace dxf {

DXFProgress::DXFProgress(QWidget* parent, const QString& objectName, const QString& caption, const QString& label,
                         const QString& cancelText, int total)
    : _dialog(label, cancelText, 0, total, parent)
{
    _dialog.setObjectName(objectName);
    _dialog.setWindowModality(Qt::WindowModal);
    _dialog.setWindowTitle(caption);
    _dialog.setAutoClose(false);
    _dialog.setAutoReset(false);
}

void DXFProgress::setCount(int count)
{
    // Values beyond the total would reset the bar.
    _dialog.setValue(std::min(count, std::max(_dialog.maximum(), 0)));
}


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

} // namespace

bool runWithProgress(QWidget* parent, const QString& caption, const QString& label, const char* name,
                     const std::function<void(ProgressReporter*)>& job)
{
    SharedProgress progress;
    QProgressDialog dialog(label, QObject::tr("Cancel"), 0, 1, parent);
    dialog.setObjectName(QLatin1String(name));
    dialog.setWindowTitle(caption);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(300);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setValue(0);

    QEventLoop loop;
    QThread* worker = QThread::create([&] { job(&progress); });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (dialog.wasCanceled())
            progress.cancelled = true;
        const int total = std::max(1, progress.total.load());
        if (dialog.maximum() != total)
            dialog.setMaximum(total);
        dialog.setValue(std::min(total - 1, progress.count.load()));
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { progress.cancelled = true; });
    poll.start(50);
    worker->start();
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    delete worker;
    return !progress.cancelled;
}

} // namespace dxf
