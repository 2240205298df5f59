// The window pictures the tests keep show what the OpenGL views drew, even
// when taken right after the window shows (before the views have drawn).
#include "shell/mainwindow/MainForm.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "tests/common/Fixture.h"
#include "views/board/BoardWin.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelltest;

TEST(DocumentWindows, TheWindowPictureShowsTheCanvas)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "document windows hold OpenGL views (run under xvfb-run)";
    PrivateHome home;
    BoxRecorder boxes;
    MainForm w{false};
    const QString path = home.path(QStringLiteral("sample.mpc"));
    QFile::copy(fixture::path("project", "sample.mpc"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(w.fileOpen(path, true));
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    BoardWin* canvas = w.activeWin();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(waitFor([&] { return canvas->presentedFrames() > 0 && !canvas->refinePending(); }));

    const QImage picture = grabWithViews(&w);
    shelltest::screenshot(&w, QStringLiteral("canvas-in-window"));
    const QImage own = canvas->grabFramebuffer();
    const QImage plain = w.grab().toImage();
    // The canvas's centre, in the window and in the view's own frame.
    const QPoint centre(canvas->width() / 2, canvas->height() / 2);
    const QPoint at = canvas->mapTo(&w, centre) * picture.devicePixelRatio();
    const QColor seen = picture.pixelColor(at), drawn = own.pixelColor(centre * own.devicePixelRatio());
    EXPECT_EQ(seen.rgb(), drawn.rgb());
    EXPECT_GT(drawn.red() + drawn.green() + drawn.blue(), 60) << "the board's face lies under the centre";
    EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.join(QLatin1Char('\n')));
}
