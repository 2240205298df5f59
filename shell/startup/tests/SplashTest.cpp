#include "shell/startup/Splash.h"
#include "shell/window/tests/ShellTestUtil.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

TEST(Splash, TheProgramsPictureAndTextArea)
{
    Splash s;
    EXPECT_EQ(s.picture().size(), QSize(560, 300));
    EXPECT_EQ(s.textArea(), QRect(QPoint(300, 120), QPoint(539, 234)));
    EXPECT_EQ(s.size(), s.picture().size());
    EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(s.isModal());
}

TEST(Splash, MissingPictureGivesAWhitePageCentredLines)
{
    Splash s(QStringLiteral("no-such-picture.png"), QRect(10, 10, 50, 50));
    ASSERT_EQ(s.picture().size(), QSize(480, 288));
    EXPECT_EQ(s.textArea(), QRect(QPoint(0, 0), QPoint(479, 287)));
    EXPECT_EQ(s.picture().toImage().pixelColor(5, 280), QColor(Qt::white));
    s.addText(QStringLiteral("WWWWWWWW"));
    s.addText(QStringLiteral("WWWWWWWW"));
    const QFontMetrics fm(QFont(QStringLiteral("Helvetica"), 10, QFont::Bold));
    // The area's top moved down one line per line added.
    EXPECT_EQ(s.textArea().top(), 2 * fm.height());
    s.show();
    s.repaint();
    // The second line sits centred across the whole width, its baseline at
    // one line's height: ink left and right of the middle, none at the edges.
    const QImage img = s.picture().toImage();
    auto inkIn = [&](int x0, int x1) {
        for (int y = fm.height() - fm.ascent(); y < fm.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    const int w = fm.horizontalAdvance(QStringLiteral("WWWWWWWW"));
    const int left = (480 - w) / 2;
    EXPECT_TRUE(inkIn(left, 240));
    EXPECT_TRUE(inkIn(240, left + w));
    EXPECT_FALSE(inkIn(0, left - 2));
    EXPECT_FALSE(inkIn(left + w + 2, 480));
}

TEST(Splash, HoldsForTheMinimumTime)
{
    // Start-up that finishes early: its dismissal only ends the hold, and
    // the minimum timer closes the splash.
    QPointer<Splash> early = Splash::versionSplash(QStringLiteral("Loading..."));
    early->show();
    early->setTimeouts(300, 0);
    early->dismiss();
    EXPECT_TRUE(early->isVisible());
    EXPECT_FALSE(early->holding());
    // Not before the minimum time (a lower bound: a busy machine only makes
    // it later).
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(shelltest::waitFor([&] { return early.isNull(); }));
    EXPECT_GE(t.elapsed(), 250);

    // Start-up that takes longer: the dismissal closes it at once.
    QPointer<Splash> late = Splash::versionSplash(QStringLiteral("Loading..."));
    late->show();
    late->setTimeouts(50, 0);
    // The minimum time runs out (waited for, not slept: a loaded machine may
    // fire the timer late).
    ASSERT_TRUE(shelltest::waitFor([&] { return !late->holding(); }));
    late->dismiss();
    EXPECT_FALSE(late->isVisible());
    // A second dismissal (a maximum timer firing too) is harmless.
    late->dismiss();
    ASSERT_TRUE(shelltest::waitFor([&] { return late.isNull(); }));

    // Both timers armed: closed once, deleted once.
    QPointer<Splash> both = Splash::versionSplash(QString());
    both->show();
    both->setTimeouts(30, 60);
    const QDeadlineTimer secondTimer(60);
    ASSERT_TRUE(shelltest::waitFor([&] { return both.isNull(); }));
    // The other timer's time comes too, and its firing finds nothing.
    ASSERT_TRUE(shelltest::waitFor([&] { return secondTimer.hasExpired(); }));
    QCoreApplication::processEvents();
}

TEST(Splash, VersionSplashAndItsPicture)
{
    Splash* s = Splash::versionSplash(QStringLiteral("Loading..."));
    const QFontMetrics fm(QFont(QStringLiteral("Helvetica"), 10, QFont::Bold));
    // Version, build, two empty lines, two notice lines, the message.
    EXPECT_EQ(s->textArea().top(), 120 + 7 * fm.height());
    s->show();
    shelltest::screenshot(s, QStringLiteral("splash"));
    // A click closes the About box.
    QTimer::singleShot(0, s, [s] { QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(20, 20)); });
    EXPECT_EQ(s->exec(), QDialog::Accepted);
    delete s;
}

// While the program loads, its splash blocks no window: the main window
// shown behind it takes input and the window system's close requests;
// the About box's splash stays modal.
TEST(Splash, TheLoadingSplashBlocksNoWindow)
{
    struct Row
    {
        const char* name;
        bool loading;
    };
    for (const Row& row : {Row{"loading", true}, Row{"about box", false}}) {
        SCOPED_TRACE(row.name);
        QPointer<Splash> s = row.loading ? Splash::loadingSplash(QStringLiteral("Loading..."))
                                         : Splash::versionSplash(QString());
        s->show();
        QWidget window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A modal window blocks every other: the application drops their
        // input and their close requests.
        EXPECT_EQ(s->isModal(), !row.loading);
        EXPECT_EQ(QApplication::activeModalWidget() == s.data(), !row.loading);
        EXPECT_EQ(QGuiApplication::modalWindow() != nullptr, !row.loading);
        s->kill();
        QTest::qWait(10);
    }
}
