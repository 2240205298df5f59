#include "stl/ui/wizard/StlProgress.h"

#include "foundation/runtime/QelMessageBox.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <new>

namespace stl {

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

bool runWithProgress(QWidget* parent, const QString& label, const char* name,
                     const std::function<void(ProgressReporter*)>& job)
{
    SharedProgress progress;
    QProgressDialog dialog(label, QObject::tr("Cancel"), 0, 1, parent);
    dialog.setObjectName(QLatin1String(name));
    dialog.setWindowTitle(QStringLiteral("Tessellan"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(300);
    dialog.setValue(0);

    QEventLoop loop;
    // Nothing may leave the worker by an exception: that would end the
    // program. A failure (most likely memory running out on a huge mesh)
    // is told on the window's thread once the worker is done.
    QString failure;
    QThread* worker = QThread::create([&] {
        try {
            job(&progress);
        } catch (const std::bad_alloc&) {
            failure = QObject::tr("There is not enough memory for this mesh.");
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            failure = QObject::tr("An unexpected failure.");
        }
    });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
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
    if (!failure.isEmpty()) {
        dialog.hide();
        QelMessageBox::critical(parent, label, failure, QObject::tr("dismiss"));
        return false;
    }
    return !progress.cancelled;
}

} // namespace stl
