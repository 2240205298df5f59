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
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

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
