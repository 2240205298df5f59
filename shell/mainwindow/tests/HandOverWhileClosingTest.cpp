// A later start's hand-over while the window is closing: from the moment
// File > Exit begins the quit, the link refuses it (the start exits 1); once
// the user cancels the quit, a hand-over opens its file again. The window
// serves the link as the program does; the later starts are the program
// itself.
#include "shell/core/link/IpcRequestQueue.h"
#include "shell/core/link/IpcServerThread.h"
#include "shell/link/OpenRequests.h"
#include "model/document/DocumentController.h"
#include "shell/mainwindow/ViewManager.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "views/area/ViewArea.h"
#include "widgets/PromptToSaveDlg.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// A runtime folder of the test's own, so that the link meets no other
// instance on this machine; the earlier one is put back after.
class RuntimeFolder
{
public:
    RuntimeFolder() : m_dir(QStringLiteral("/tmp/qel-run-XXXXXX")), m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~RuntimeFolder()
    {
        if (m_old.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// The link as the program serves it: the server thread, its queue handing
// requests to the window, refusing them while a quit is under way.
struct Link
{
    Link()
    {
        queue.setHandler(&handler);
        queue.startPolling();
        refuseHandOversWhileQuitting(&queue);
        server.start();
    }
    ~Link()
    {
        refuseHandOversWhileQuitting(nullptr);
        server.stopServer();
        queue.close();
    }
    IpcRequestQueue queue;
    ShellRequestHandler handler;
    IpcServerThread server{&queue};
};

// A later start of the program handing `file` over; runs without blocking
// the window's events.
struct LaterStart
{
    explicit LaterStart(const QString& file)
    {
        process.setProgram(QStringLiteral(QEL_PROGRAM_DIR "/bin/designer"));
        process.setArguments({file});
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
    }
    bool done() const { return process.state() == QProcess::NotRunning; }
    QString said() { return QString::fromLocal8Bit(process.readAllStandardError()); }
    QProcess process;
};

PromptToSaveDlg* shownSaveQuestion()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<PromptToSaveDlg*>(top); d && d->isVisible())
            return d;
    return nullptr;
}

bool opened(MainForm& w, const QString& path)
{
    for (QWidget* sub : w.windows().list())
        if (BoardWin* canvas = ViewManager::canvasOf(w.windows().views().getViewArea(sub));
            canvas && canvas->fileName() == path)
            return true;
    return false;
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
