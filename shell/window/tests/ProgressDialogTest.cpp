/*
 * Checks which parts of the progress window show as label, total and count change, that a click on
 * Cancel is kept, and that worker threads get no window. A ProgressDialog is a handle whose
 * window() may be null; its setters and getters can be called either way. The visibility tests
 * read the window's widgets through one helper that returns a three-letter string. The thread
 * tests use a registry shared by all threads.
 */
#include "widgets/ProgressDialog.h"
#include "widgets/VProgressDialog.h"
#include "shell/window/tests/ShellTestUtil.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// Which of label, Cancel button and bar are shown: "LCB" with '-' for hidden.
std::string visible(const ProgressDialog& p)
{
    // Needs a dialog that has a window: the pointer is used unchecked.
    VProgressDialog* w = p.window();
    // Asks whether the widget would show if its window did, so the tests need not call show()
    // first. The label and Cancel sit behind ctrlFrame, so each also needs that frame shown.
    auto shown = [](QWidget* x) { return x->isVisibleTo(x->window()); };
    return std::string() + (shown(w->label) && shown(w->ctrlFrame) ? 'L' : '-')
           + (shown(w->cancelButton) && shown(w->ctrlFrame) ? 'C' : '-') + (shown(w->progressBar) ? 'B' : '-');
}

} // namespace

TEST(ProgressDialog, WhatShowsWhen)
{
    ProgressDialog p(nullptr, "progress", false, false);
    ASSERT_NE(p.window(), nullptr);
    EXPECT_EQ(p.window()->windowTitle(), QStringLiteral("Progress"));
    EXPECT_GE(p.window()->width(), 333);
    EXPECT_EQ(visible(p), "---");
    p.setLabel(QStringLiteral("Reading the card"));
    EXPECT_EQ(visible(p), "L--"); // Cancel waits for a positive total
    p.setTotal(0);
    EXPECT_EQ(visible(p), "L--");
    p.setTotal(40);
    EXPECT_EQ(visible(p), "LCB");
    p.setCount(10);
    EXPECT_EQ(p.getTotal(), 40);
    EXPECT_EQ(p.getCount(), 10);
    // Cancel has been shown by the total of 40 and stays when the total turns negative; only the
    // bar goes.
    p.setTotal(-1); // hides the bar, keeps the label
    EXPECT_EQ(visible(p), "LC-");
    p.setTotal(40);
    EXPECT_EQ(visible(p), "LCB");

    // With the last flag true only the bar can appear: neither setting a label nor a positive
    // total brings up the label or Cancel.
    ProgressDialog bar(nullptr, "bar", false, true);
    bar.setLabel(QStringLiteral("never seen"));
    bar.setTotal(5);
    EXPECT_EQ(visible(bar), "--B");
}

TEST(ProgressDialog, CancelIsRemembered)
{
    ProgressDialog p(nullptr, "progress", false, false);
    p.setCaption(QStringLiteral("Uploading"));
    p.setLabel(QStringLiteral("Writing carving.mpc to the memory card"));
    p.setTotal(100);
    p.setCount(42);
    p.show();
    EXPECT_EQ(p.caption(), QStringLiteral("Uploading"));
    QCoreApplication::processEvents(); // the layout takes the label's width
    shelltest::screenshot(p.window(), QStringLiteral("progress-dialog"));
    EXPECT_FALSE(p.wasCancelled());
    QTest::mouseClick(p.window()->cancelButton, Qt::LeftButton);
    EXPECT_TRUE(p.wasCancelled());
}

TEST(ProgressDialog, SilentThreadsGetNoWindow)
{
    std::unique_ptr<QThread> worker(QThread::create([] {
        // Registered before the dialog is made, since the constructor decides whether there is a
        // window.
        ProgressDialog::setSupressWidgetThread(QThread::currentThread());
        ProgressDialog p(nullptr, "worker", false, false);
        EXPECT_EQ(p.window(), nullptr);
        p.setCaption(QStringLiteral("x"));
        p.setLabel(QStringLiteral("x"));
        p.setTotal(10);
        p.setCount(5);
        p.show();
        // Without a window the values set above are dropped, so the getters return 0 and an empty
        // caption. The cancelled flag is held apart from the window and still works.
        EXPECT_EQ(p.getTotal(), 0);
        EXPECT_EQ(p.getCount(), 0);
        EXPECT_EQ(p.caption(), QString());
        EXPECT_FALSE(p.wasCancelled());
        p.setCancelled(); // only the caller sets it
        EXPECT_TRUE(p.wasCancelled());
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
}

TEST(ProgressDialog, RegistryTakesThreadsWhileOthersAsk)
{
    // Workers register while others make dialogs (the registry is shared and
    // locked): no worker thread ever gets a window.
    std::atomic<int> windows{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back(QThread::create([&windows] {
            for (int i = 0; i < 200; ++i) {
                // The first three dialogs of each thread are made before it registers, so a worker
                // must get no window even when it is not in the registry yet.
                if (i == 3)
                    ProgressDialog::setSupressWidgetThread(QThread::currentThread());
                ProgressDialog p;
                if (p.window())
                    ++windows;
            }
        }));
    }
    // All threads are built before the first one starts, so that their runs overlap.
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        ASSERT_TRUE(t->wait(10000));
    // Read after every wait has returned, so the count covers all 1600 dialogs.
    EXPECT_EQ(windows.load(), 0);
    // The GUI thread still gets its window.
    ProgressDialog here;
    EXPECT_NE(here.window(), nullptr);
}
