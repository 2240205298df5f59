// A later start's hand-over while the window is closing: from the moment
// File > Exit begins the quit, the link refuses it (the start exits 1); once
// the user cancels the quit, a hand-over opens its file again, and so it
// does once the window has closed while another window keeps the program
// running. The window serves the link as the program does; the later starts
// are the program itself.
#include "model/document/DocumentController.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "shell/mainwindow/ViewManager.h"
#include "shell/mainwindow/tests/LinkFixture.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "views/area/ViewArea.h"
#include "widgets/PromptToSaveDlg.h"

#include <QFile>
#include <QImage>
#include <QScreen>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

using namespace shelltest;

namespace {

PromptToSaveDlg* shownSaveQuestion()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<PromptToSaveDlg*>(top); d && d->isVisible())
            return d;
    return nullptr;
}


} // namespace

TEST(HandOverWhileClosing, RefusedWhileTheSaveQuestionShowsAndTakenAgainAfterCancel)
{
    SKIP_WITHOUT_X();
    RuntimeFolder runtime;
    Window t;
    const QString project = copyInto(t.home, samplesDir() + QStringLiteral("/Plaque.mpc"));
    const QString during = copyInto(t.home, samplesDir() + QStringLiteral("/Showcase.mpc"));
    ASSERT_TRUE(QFile::copy(project, t.home.path(QStringLiteral("after.mpc"))));
    const QString after = t.home.path(QStringLiteral("after.mpc"));
    BoardWin* canvas = openShown(t, project);
    ASSERT_TRUE(canvas);
    Link link;
    ASSERT_TRUE(link.server.waitUntilListening(testutil::patience));

    // The user changes the project: Edit > Select All, Edit > Delete.
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editSelectAllAction}));
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editDeleteAction}));
    ASSERT_TRUE(canvas->document()->isModified());

    // File > Exit; while the question shows, a later start hands a file
    // over. Its answer in, the user presses Cancel.
    std::unique_ptr<LaterStart> start;
    int status = -1;
    QString said;
    bool questionShown = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        PromptToSaveDlg* question = shownSaveQuestion();
        if (!question)
            return;
        questionShown = true;
        if (!start)
            start = std::make_unique<LaterStart>(during);
        if (!start->done())
            return;
        watch.stop();
        status = start->process.exitCode();
        said = start->said();
        QTest::mouseClick(question->buttonCancel, Qt::LeftButton);
    });
    watch.start();
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.fileExitAction}));
    ASSERT_TRUE(waitFor([&] { return !watch.isActive(); }));
    ASSERT_TRUE(questionShown);
    EXPECT_EQ(status, 1) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("did not take the request"))) << qPrintable(said);
    // Cancelled: the window and its project stay, and nothing was opened.
    ASSERT_TRUE(waitFor([&] { return !shownSaveQuestion(); }));
    EXPECT_TRUE(t.w.isVisible());
    EXPECT_TRUE(opened(t.w, project));
    EXPECT_FALSE(opened(t.w, during));

    // The quit cancelled, a hand-over is taken and its file opens.
    LaterStart again(after);
    ASSERT_TRUE(waitFor([&] { return again.done(); }));
    EXPECT_EQ(again.process.exitCode(), 0) << qPrintable(again.said());
    EXPECT_TRUE(waitFor([&] { return opened(t.w, after); }));
}

TEST(HandOverWhileClosing, TakenAfterTheWindowClosedWhileThePatternEditorStaysOpen)
{
    // The main window closed (File > Exit, nothing to save) with the pattern
    // editor still open: the program runs on, so a later start's file is
    // taken, opens, and brings the window back.
    SKIP_WITHOUT_X();
    RuntimeFolder runtime;
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    const QString project = copyInto(t.home, samplesDir() + QStringLiteral("/Plaque.mpc"));
    Link link;
    ASSERT_TRUE(link.server.waitUntilListening(testutil::patience));
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.launchPatternEditorAction}));
    QPointer<PatternEditor> editor = PatternEditor::instance();
    ASSERT_TRUE(editor && editor->isVisible());
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.fileExitAction}));
    ASSERT_TRUE(waitFor([&] { return !t.w.isVisible(); }));
    ASSERT_TRUE(editor && editor->isVisible());

    LaterStart start(project);
    ASSERT_TRUE(waitFor([&] { return start.done(); }));
    EXPECT_EQ(start.process.exitCode(), 0) << qPrintable(start.said());
    EXPECT_TRUE(waitFor([&] { return opened(t.w, project); }));
    EXPECT_TRUE(waitFor([&] { return t.w.isVisible(); })) << "the file opened in a window nobody sees";
    delete editor.data();
}

TEST(HandOverWhileClosing, DontSaveWithThePatternEditorOpenDropsTheChangeBeforeTheWindowComesBack)
{
    // File > Exit with a changed project and the pattern editor open; the
    // user answers Don't Save. The editor keeps the program running, and a
    // later start hands the same project over: the window comes back with
    // the project as it is on disk, the discarded change gone.
    SKIP_WITHOUT_X();
    RuntimeFolder runtime;
    Window t;
    const QString project = copyInto(t.home, samplesDir() + QStringLiteral("/Plaque.mpc"));
    QFile disk(project);
    ASSERT_TRUE(disk.open(QIODevice::ReadOnly));
    const QByteArray saved = disk.readAll();
    disk.close();
    BoardWin* canvas = openShown(t, project);
    ASSERT_TRUE(canvas);
    const int carvings = int(topFaceCarvings(canvas->board()).size());
    ASSERT_GT(carvings, 0);
    Link link;
    ASSERT_TRUE(link.server.waitUntilListening(testutil::patience));

    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editSelectAllAction}));
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editDeleteAction}));
    ASSERT_TRUE(canvas->document()->isModified());
    ASSERT_TRUE(topFaceCarvings(canvas->board()).isEmpty());
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.launchPatternEditorAction}));
    QPointer<PatternEditor> editor = PatternEditor::instance();
    ASSERT_TRUE(editor && editor->isVisible());

    bool asked = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (PromptToSaveDlg* question = shownSaveQuestion()) {
            asked = true;
            watch.stop();
            QTest::mouseClick(question->buttonNo, Qt::LeftButton);
        }
    });
    watch.start();
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.fileExitAction}));
    ASSERT_TRUE(waitFor([&] { return !t.w.isVisible(); }));
    EXPECT_TRUE(asked);
    ASSERT_TRUE(editor && editor->isVisible());

    LaterStart start(project);
    ASSERT_TRUE(waitFor([&] { return start.done(); }));
    EXPECT_EQ(start.process.exitCode(), 0) << qPrintable(start.said());
    ASSERT_TRUE(waitFor([&] { return t.w.isVisible() && opened(t.w, project); }));
    // One document: the project read again from its file.
    ASSERT_EQ(t.w.windows().list().size(), 1);
    BoardWin* again = t.w.activeWin();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->document()->isModified());
    EXPECT_EQ(int(topFaceCarvings(again->board()).size()), carvings);
    EXPECT_FALSE(t.w.isWindowModified());
    ASSERT_TRUE(disk.open(QIODevice::ReadOnly));
    EXPECT_EQ(disk.readAll(), saved);
    delete editor.data();
}

namespace {

// How much of the screen where `w` lies shows `w` itself: the share of
// its pixels the screen shows as the window draws them (1: nothing covers
// it).
double shownShare(QWidget* w)
{
    const QRect r = w->frameGeometry();
    const QImage screen = w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int width = std::min(screen.width(), own.width()), height = std::min(screen.height(), own.height());
    if (width <= 0 || height <= 0)
        return 0;
    long same = 0, all = 0;
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4, ++all)
            same += screen.pixel(x, y) == own.pixel(x, y);
    return double(same) / double(all);
}

} // namespace

TEST(HandOverInFront, AnArtworkOrAPatternHandedOverOpensTheEditorInFrontOfTheWindow)
{
    // The user works in the main window; a later start hands over an
    // artwork, then a relief pattern: each opens in the pattern editor,
    // which comes in front of the window and takes the keyboard.
    SKIP_WITHOUT_X();
    RuntimeFolder runtime;
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    Link link;
    ASSERT_TRUE(link.server.waitUntilListening(testutil::patience));
    // Everything asked of the X server done, and what it answered seen.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QGuiApplication::sync();
            QCoreApplication::processEvents();
        }
    };
    for (const char* name : {"Rosette.mpw", "Rosette.ptn"}) {
        SCOPED_TRACE(name);
        const QString file = copyInto(t.home, samplesDir() + QLatin1Char('/') + QLatin1String(name));
        t.w.raise();
        t.w.activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &t.w; }));
        PatternEditor* before = PatternEditor::instance();
        const int tabs = before ? before->tabWidget()->count() : 0;
        if (before) {
            // The window covers the editor now (a witness that the screen
            // tells them apart).
            settle();
            EXPECT_LT(shownShare(before), 0.5);
        }

        LaterStart start(file);
        ASSERT_TRUE(waitFor([&] { return start.done(); }));
        EXPECT_EQ(start.process.exitCode(), 0) << qPrintable(start.said());
        // The hand-over handled: the editor shows the file in a tab of its own.
        ASSERT_TRUE(waitFor([&] {
            PatternEditor* e = PatternEditor::instance();
            return e && e->isVisible() && e->tabWidget()->count() == tabs + 1;
        }));
        PatternEditor* editor = PatternEditor::instance();
        settle();
        EXPECT_EQ(QApplication::activeWindow(), editor)
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        EXPECT_GT(shownShare(editor), 0.9);
    }
    delete PatternEditor::instance();
}
