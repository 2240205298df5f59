// Progress windows and the questions asked while they exist. QProgressDialog
// shows itself from its own timer and from its values even while its owner
// keeps it hidden to ask something; shown window-modal over the open box, it
// takes the box's input. The program's progress windows show only when their
// owner says so, and one shown after a delay waits for the question's answer.
#include "foundation/ui/ProgressWindow.h"
#include "foundation/ui/WorkerProgress.h"
#include "tests/common/HeldQuestion.h"
#include "tests/common/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using testutil::HeldQuestions;
using testutil::waitFor;

namespace {

// What a question box showed.
struct Asked
{
    bool onTop = false; // it took input when it was answered
    int answer = -1; // 0 Yes, 1 No, -1 none taken
};

// A question box over `window`, held open `holdMs` as a reader would, then
// answered as the user does (`answer`, which may look around first);
// `whileOpen` is called at each look at it meanwhile.
Asked askHeld(QWidget& window, int holdMs, const std::function<void(QMessageBox*)>& answer,
    const std::function<void()>& whileOpen = {})
{
    Asked out;
    QElapsedTimer held;
    held.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = window.findChild<QMessageBox*>();
        if (!box || !box->isVisible())
            return;
        if (whileOpen)
            whileOpen();
        if (held.elapsed() < holdMs)
            return;
        poll.stop();
        out.onTop = QApplication::activeModalWidget() == box;
        answer(box);
        // A box that took no answer is closed without one, for the test to
        // go on.
        QTimer::singleShot(2000, box, [box] { box->done(-1); });
    });
    poll.start(20);
    const int chosen = QMessageBox::question(&window, QStringLiteral("Question"), QStringLiteral("Held open"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    out.answer = chosen == QMessageBox::Yes ? 0 : (chosen == QMessageBox::No ? 1 : -1);
    return out;
}

void pressReturn(QMessageBox* box)
{
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
}

// What a box showed while a progress window was hidden behind it.
struct Outcome
{
    Asked asked;
    bool progressShown = false; // the progress window showed meanwhile
};

// A window with a progress window made and `started` the way its owner
// starts its work, then hidden for a question; the question held open past
// the progress window's delay, then answered by Return.
template <typename Dialog, typename Start> Outcome questionOver(Start started)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    Dialog progress(QStringLiteral("Working"), QString(), 0, 10, &window);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    started(progress);
    progress.hide();
    Outcome out;
    out.asked = askHeld(window, HeldQuestions::holdPastProgressDelay(), [&](QMessageBox* box) {
        out.progressShown = progress.isVisible();
        pressReturn(box);
    });
    progress.hide();
    return out;
}

} // namespace

TEST(ProgressWindow, ShowsOnlyWhenItsOwnerSaysSoNotOverAQuestion)
{
    // The ways QProgressDialog shows itself behind its owner's back: the
    // timer started as it is made; the timer started again by the work's
    // first value, at its minimum, after it was shown and hidden.
    const auto made = [](auto&) {};
    const auto valueAtMinimum = [](auto& p) {
        p.show();
        p.hide();
        p.setValue(0);
    };
    const auto check = [](const char* what, const Outcome& plain, const Outcome& ours) {
        SCOPED_TRACE(what);
        // The toolkit's window covers the question, which then takes no key.
        EXPECT_TRUE(plain.progressShown);
        EXPECT_FALSE(plain.asked.onTop);
        EXPECT_EQ(plain.asked.answer, -1);
        // The program's stays hidden: the question takes its answer.
        EXPECT_FALSE(ours.progressShown);
        EXPECT_TRUE(ours.asked.onTop);
        EXPECT_EQ(ours.asked.answer, 0);
    };
    check("made", questionOver<QProgressDialog>(made), questionOver<ProgressWindow>(made));
    check("value at its minimum", questionOver<QProgressDialog>(valueAtMinimum),
        questionOver<ProgressWindow>(valueAtMinimum));
}

TEST(ProgressWindow, ADelayedWindowWaitsForTheQuestionOpenAtItsTime)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    ProgressWindow progress(QStringLiteral("Working"), QStringLiteral("Cancel"), 0, 10, &window);
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    ASSERT_TRUE(progress.isVisible());
    progress.hide();
    EXPECT_FALSE(progress.isVisible());

    // Due while a question is open: shown once it was answered.
    progress.showAfter(50);
    bool shownUnderBox = false;
    const Asked asked
        = askHeld(window, 1000, pressReturn, [&] { shownUnderBox = shownUnderBox || progress.isVisible(); });
    EXPECT_EQ(asked.answer, 0);
    EXPECT_TRUE(asked.onTop);
    EXPECT_FALSE(shownUnderBox);
    EXPECT_TRUE(waitFor([&] { return progress.isVisible(); }));

    // Hidden before it is due: it stays hidden.
    progress.hide();
    progress.showAfter(20);
    progress.hide();
    EXPECT_FALSE(progress.showPending());
    QElapsedTimer since;
    since.start();
    EXPECT_TRUE(waitFor([&] { return since.elapsed() > 500; }));
    EXPECT_FALSE(progress.isVisible());

    // Work that lets no event run: its steps do not show the window before
    // it is due (a delay no test outlasts), and show it once it is.
    progress.showAfter(10 * 60 * 1000);
    for (int step = 0; step < 100; ++step)
        progress.showIfDue();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(progress.showPending());
    progress.hide();
    progress.showAfter(30);
    QElapsedTimer work;
    work.start();
    while (!progress.isVisible() && work.elapsed() < testutil::patience)
        progress.showIfDue();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(progress.showPending());
}

TEST(WorkerProgress, AQuestionAskedWhileTheWorkRunsIsNeverCovered)
{
    // A question comes up from the event loop while the worker runs (a
    // later start's file, a notice), before the progress window's delay:
    // the window waits for the answer, then shows while the work goes on.
    QWidget window;
    window.resize(400, 300);
    window.show();
    std::atomic<bool> release {false};
    bool progressUnderBox = false, progressAfter = false;
    Asked asked;
    QTimer::singleShot(0, &window, [&] {
        // Held past the window's delay (300 ms), then No clicked.
        asked = askHeld(
            window, 300 + 1500,
            [](QMessageBox* box) {
                for (QAbstractButton* b : box->buttons())
                    if (box->standardButton(b) == QMessageBox::No)
                        QTest::mouseClick(b, Qt::LeftButton);
            },
            [&] { progressUnderBox = progressUnderBox || !HeldQuestions::shownProgress().isEmpty(); });
        // Answered: the progress window of the work that still runs shows.
        progressAfter = waitFor([] { return HeldQuestions::shownProgress() == QStringList {"Working"}; });
        release = true;
    });
    const WorkerOutcome outcome = runOnWorker(
        &window, QStringLiteral("Working"), QStringLiteral("Reading"), "work",
        [&](ProgressReporter* p) {
            p->setTotal(10);
            while (!release && !p->wasCancelled())
                QThread::msleep(5);
        },
        QStringLiteral("out of memory"), 300);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(asked.answer, 1);
    EXPECT_TRUE(asked.onTop);
    EXPECT_FALSE(progressUnderBox);
    EXPECT_TRUE(progressAfter);
    EXPECT_TRUE(HeldQuestions::shownProgress().isEmpty());
}
