// Long work of the import window runs on a worker thread while the window's
// event loop goes on, and the progress window's Cancel reaches the work.
#include "dxf/ui/DXFProgress.h"
#include "tests/common/Wait.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>

using namespace dxf;

TEST(DXFProgress, JobRunsOffTheGuiThreadAndCanBeCancelled)
{
    QWidget window;
    window.show();
    QThread* gui = QThread::currentThread();
    std::atomic<bool> release{false};
    QThread* jobThread = nullptr;
    int ticks = 0;
    bool sawCancel = false;
    // While the job waits, the window's timers keep firing; the progress
    // window appears, and its Cancel button is pressed.
    const QDeadlineTimer giveUp(testutil::patience);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        auto* dialog = window.findChild<QProgressDialog*>("ReadDrawing");
        if (ticks > 10 && dialog && dialog->isVisible())
            if (auto* button = dialog->findChild<QPushButton*>())
                button->click();
        if (giveUp.hasExpired())
            release = true; // never wait forever
    });
    tick.start(5);
    const bool finished = runWithProgress(&window, "Import DXF File", "Reading", "ReadDrawing", [&](ProgressReporter* p) {
        jobThread = QThread::currentThread();
        p->setTotal(1000);
        for (int i = 0; !release && i < 100000; ++i) {
            p->setCount(i % 1000);
            if (p->wasCancelled()) {
                sawCancel = true;
                return;
            }
            QThread::msleep(1);
        }
    });
    EXPECT_NE(jobThread, gui);
    EXPECT_GT(ticks, 10);
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(finished);

    // A job that ends by itself reports it.
    EXPECT_TRUE(runWithProgress(&window, "Import DXF File", "Reading", "ReadDrawing", [](ProgressReporter*) {}));
}
