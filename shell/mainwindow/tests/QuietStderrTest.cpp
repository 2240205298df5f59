// What the program says on standard error while a user works: nothing but
// debug lines. Edit > Board Settings chosen from the menu and answered, and
// the file dialog's previews of a project with text (the shipped showcase)
// built in the background while the window is open, each log no warning.
#include "bits/StandardBits.h"
#include "dialogs/board/BoardSettingsDialog.h"
#include "foundation/runtime/AppHooks.h"
#include "library/preview/PreviewBuilder.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/ShellHooks.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// The warnings (and worse) Qt and the program log while `work` runs, from
// any thread.
class Warnings
{
public:
    Warnings()
    {
        s_sink = this;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtDebugMsg || type == QtInfoMsg || !s_sink)
                return;
            const QMutexLocker locked(&s_sink->m_lock);
            s_sink->m_lines << m;
        });
    }
    ~Warnings()
    {
        qInstallMessageHandler(m_previous);
        s_sink = nullptr;
    }
    QStringList lines()
    {
        const QMutexLocker locked(&m_lock);
        return m_lines;
    }

private:
    static inline Warnings* s_sink = nullptr;
    QtMessageHandler m_previous = nullptr;
    QMutex m_lock;
    QStringList m_lines;
};

// The window with the program's own hooks, as the program runs it.
struct ProgramWindow
{
    ProgramWindow() : before(AppHooks::instance())
    {
        ShellHooks::installDefault();
        initStandardBits();
    }
    ~ProgramWindow() { AppHooks::install(before); }
    AppHooks* before;
    Window t;
};

} // namespace

TEST(QuietStderr, BoardSettingsChosenFromTheMenuLogsNothing)
{
    SKIP_WITHOUT_X();
    ProgramWindow p;
    Window& t = p.t;
    ASSERT_TRUE(showNew(t, std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, QString())));
    for (const char* button : {"cancel", "ok"}) {
        SCOPED_TRACE(button);
        Warnings warnings;
        bool answered = false;
        whileShown(modalOf<BoardSettingsDialog>(), [&](QWidget* shown) {
            auto* d = static_cast<BoardSettingsDialog*>(shown);
            answered = true;
            QTest::mouseClick(std::string(button) == "ok" ? d->buttonOk : d->buttonCancel, Qt::LeftButton);
        }, [&] { ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.boardSettingsAction})); });
        EXPECT_TRUE(answered);
        EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}

// The preview builder renders each project of a folder on its own thread;
// the showcase's text checks its fonts there and its render starts
// background tasks there, neither of which the window may be told of from
// that thread.
TEST(QuietStderr, APreviewOfAProjectWithTextBuiltInTheBackgroundLogsNothing)
{
    SKIP_WITHOUT_X();
    ProgramWindow p;
    Window& t = p.t;
    ASSERT_TRUE(shownEmpty(t));
    QTemporaryDir folder;
    const QString project = folder.filePath(QStringLiteral("Showcase.mpc"));
    ASSERT_TRUE(QFile::copy(samplesDir() + QStringLiteral("/Showcase.mpc"), project));
    Warnings warnings;
    {
        library::PreviewBuilder builder(folder.filePath(QStringLiteral("previewCache")), true, QString());
        builder.addDirectory(folder.path());
        builder.requestRescan();
        // The window stays responsive meanwhile: the wait runs its events.
        EXPECT_TRUE(waitFor([&] { return !builder.getPreview(project).isNull(); }, 120000));
    }
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(QLatin1Char('\n')).toStdString();
    // The same project rendered in the window (its tasks shown on the status
    // bar, from the window's thread) logs nothing either.
    BoardWin* canvas = openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Showcase.mpc")));
    ASSERT_TRUE(canvas);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(QLatin1Char('\n')).toStdString();
}
