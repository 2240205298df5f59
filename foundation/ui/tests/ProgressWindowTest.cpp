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

using testutil::HeldQuestions;
using testutil::waitFor;

namespace {

// What a box showed while a progress window was hidden behind it.
struct Outcome
{
    bool boxOnTop = false;      // the box took input when it was answered
    bool progressShown = false; // the progress window showed meanwhile
    int answer = -1;            // the box's answer (-1: it never took one)
};

// A window with a progress window made and `started` the way its owner
// starts its work, then hidden for a question; the question held open past
// the progress window's delay, then answered by Return.
template <typename Dialog, typename Start>
Outcome questionOver(Start started)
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
    QElapsedTimer held;
    held.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = window.findChild<QMessageBox*>();
        if (!box || !box->isVisible() || held.elapsed() < HeldQuestions::holdPastProgressDelay())
            return;
        poll.stop();
        out.boxOnTop = QApplication::activeModalWidget() == box;
        out.progressShown = progress.isVisible();
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        // A box that took no key is closed without an answer, for the test
        // to go on.
        QTimer::singleShot(2000, box, [box] { box->done(-1); });
    });
    poll.start(30);
    const int chosen = QMessageBox::question(&window, QStringLiteral("Question"), QStringLiteral("Held open"),
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    out.answer = chosen == QMessageBox::Yes ? 0 : (chosen == QMessageBox::No ? 1 : -1);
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
        EXPECT_FALSE(plain.boxOnTop);
        EXPECT_EQ(plain.answer, -1);
        // The program's stays hidden: the question takes its answer.
        EXPECT_FALSE(ours.progressShown);
        EXPECT_TRUE(ours.boxOnTop);
        EXPECT_EQ(ours.answer, 0);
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
    bool shownUnderBox = false, boxOnTop = false;
    QElapsedTimer held;
    held.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = window.findChild<QMessageBox*>();
        if (!box || !box->isVisible())
            return;
        shownUnderBox = shownUnderBox || progress.isVisible();
        if (held.elapsed() < 1000)
            return;
        poll.stop();
        boxOnTop = QApplication::activeModalWidget() == box;
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        QTimer::singleShot(2000, box, [box] { box->done(-1); });
    });
    poll.start(20);
    EXPECT_EQ(QMessageBox::question(&window, QStringLiteral("Question"), QStringLiteral("Held open"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::Yes);
    EXPECT_TRUE(boxOnTop);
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

    // Work that lets no event run shows it from its steps once it is due.
    progress.showAfter(30);
    QElapsedTimer work;
    work.start();
    while (!progress.isVisible() && work.elapsed() < testutil::patience)
        progress.showIfDue();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_GE(work.elapsed(), 30);
}

TEST(WorkerProgress, AQuestionAskedWhileTheWorkRunsIsNeverCovered)
{
    // A question comes up from the event loop while the worker runs (a
    // later start's file, a notice), before the progress window's delay:
    // the window waits for the answer, then shows while the work goes on.
    QWidget window;
    window.resize(400, 300);
    window.show();
    std::atomic<bool> release{false};
    bool boxOnTop = false, progressUnderBox = false, progressAfter = false;
    int answer = -1;
    QTimer::singleShot(0, &window, [&] {
        QElapsedTimer held;
        held.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QMessageBox* box = window.findChild<QMessageBox*>();
            if (!box || !box->isVisible())
                return;
            progressUnderBox = progressUnderBox || !HeldQuestions::shownProgress().isEmpty();
            if (held.elapsed() < 300 + 1500)
                return;
            poll.stop();
            boxOnTop = QApplication::activeModalWidget() == box;
            QPushButton* no = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (box->standardButton(b) == QMessageBox::No)
                    no = static_cast<QPushButton*>(b);
            QTest::mouseClick(no, Qt::LeftButton);
            QTimer::singleShot(2000, box, [box] { box->done(-1); });
        });
        poll.start(20);
        answer = QMessageBox::question(&window, QStringLiteral("Question"), QStringLiteral("Held open"),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Answered: the progress window of the work that still runs shows.
        progressAfter = waitFor([] { return HeldQuestions::shownProgress() == QStringList{"Working"}; });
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
    EXPECT_EQ(answer, QMessageBox::No);
    EXPECT_TRUE(boxOnTop);
    EXPECT_FALSE(progressUnderBox);
    EXPECT_TRUE(progressAfter);
    EXPECT_TRUE(HeldQuestions::shownProgress().isEmpty());
}
