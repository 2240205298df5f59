// The work a start leaves until the first picture (the preview builder):
// it waits for the opened project's finished frame (render done, refined
// to the end, on the screen), not for the first frame of the board before
// its render; a window without a project runs it once the event loop runs;
// a picture that never comes holds it back only until the deadline.
#include "model/board/Board.h"
#include "model/document/DocumentController.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/startup/StartupMilestones.h"
#include "views/gl/GLWin.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

bool hasGl()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && GLWin::hasOpenGL();
}

// What the canvas showed when the work ran.
struct Seen
{
    bool ran = false;
    bool renderCurrent = false;
    int frames = 0;
    bool refining = true;
};

} // namespace

TEST(StartupMilestones, TheWorkWaitsForTheOpenedProjectsFinishedPicture)
{
    if (!hasGl())
        GTEST_SKIP() << "needs an X server with OpenGL";
    Window t;
    t.w.resize(800, 600);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    ASSERT_TRUE(t.w.fileOpen(copyInto(t.home, samplesDir() + QStringLiteral("/Showcase.mpc")), true));
    BoardWin* canvas = t.w.activeWin();
    ASSERT_NE(canvas, nullptr);
    Seen seen;
    StartupMilestones::afterFirstFrame(&t.w, [&] {
        seen = {true, canvas->document()->isRenderCurrent(), canvas->presentedFrames(), canvas->refinePending()};
    }, 60000);
    EXPECT_FALSE(seen.ran);
    ASSERT_TRUE(waitFor([&] { return seen.ran; }));
    EXPECT_TRUE(seen.renderCurrent);
    EXPECT_GT(seen.frames, 0);
    EXPECT_FALSE(seen.refining);
    shelltest::screenshot(&t.w, QStringLiteral("startup-first-picture"));
}

TEST(StartupMilestones, WithoutAProjectOnceTheEventLoopRunsAndWithoutAPictureAtTheDeadline)
{
    if (!hasGl())
        GTEST_SKIP() << "needs an X server with OpenGL";
    Window t;
    bool ran = false;
    StartupMilestones::afterFirstFrame(&t.w, [&] { ran = true; }, 60000);
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);

    // The window stays hidden: its canvas never shows a frame.
    t.w.hide();
    ASSERT_TRUE(t.w.fileOpen(copyInto(t.home, samplesDir() + QStringLiteral("/Showcase.mpc")), true));
    ASSERT_NE(t.w.activeWin(), nullptr);
    int runs = 0;
    QElapsedTimer clock;
    clock.start();
    StartupMilestones::afterFirstFrame(&t.w, [&] { ++runs; }, 1000);
    QCoreApplication::processEvents();
    // A loaded machine (a sanitizer run) may pass the deadline meanwhile.
    if (clock.elapsed() < 900) {
        EXPECT_EQ(runs, 0);
    }
    ASSERT_TRUE(waitFor([&] { return runs > 0; }));
    EXPECT_EQ(runs, 1);
    // Once: a second deadline's time passes without a second run.
    ASSERT_TRUE(waitFor([&] { return clock.elapsed() > 2100; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

// A start slower than the deadline: the work runs at the deadline, and the
// finished picture is still reported when it comes (a slow start is a
// figure, not a missing one), once.
TEST(StartupMilestones, APictureAfterTheDeadlineIsStillReported)
{
    if (!hasGl())
        GTEST_SKIP() << "needs an X server with OpenGL";
    Window t;
    t.w.hide();
    ASSERT_TRUE(t.w.fileOpen(copyInto(t.home, samplesDir() + QStringLiteral("/Showcase.mpc")), true));
    ASSERT_NE(t.w.activeWin(), nullptr);
    int runs = 0, framed = 0;
    bool ranBeforeThePicture = false;
    StartupMilestones::afterFirstFrame(&t.w, [&] {
        ++runs;
        ranBeforeThePicture = framed == 0;
    }, 200, [&] { ++framed; });
    ASSERT_TRUE(waitFor([&] { return runs > 0; }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(framed, 0) << "a hidden window shows no picture";

    t.w.resize(800, 600);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    ASSERT_TRUE(waitFor([&] { return framed > 0; }));
    EXPECT_EQ(framed, 1);
    EXPECT_TRUE(ranBeforeThePicture);
    // Later pictures are not reported again: the window resized, the canvas
    // shows a new frame.
    BoardWin* canvas = t.w.activeWin();
    ASSERT_TRUE(waitFor([&] { return !canvas->refinePending(); }));
    const int frames = canvas->presentedFrames();
    t.w.resize(900, 650);
    ASSERT_TRUE(waitFor([&] { return canvas->presentedFrames() > frames && !canvas->refinePending(); }));
    EXPECT_EQ(framed, 1);
    EXPECT_EQ(runs, 1);
    shelltest::screenshot(&t.w, QStringLiteral("startup-late-picture"));
}
