#include "shell/core/link/tests/LinkTestUtil.h"
#include "shell/startup/StartWizard.h"
#include "shell/window/StandInMainWindow.h"
#include "shell/widgets/tests/ShellTestUtil.h"

#include "tests/common/Fixture.h"
#include <QListWidget>
#include <QStatusBar>

using namespace shelltest;

TEST(StandInMainWindow, StandsInForTheMainWindow)
{
    PrivateHome home;
    CurrentFolder folder(QStringLiteral(QEL_SHARE_DIR));
    BoxRecorder boxes;
    linktest::LogCapture log;
    {
        StandInMainWindow w(true);
        EXPECT_EQ(ShellWindow::instance(), &w);
        auto* wizard = w.findChild<StartWizard*>(QStringLiteral("startWizard"));
        ASSERT_NE(wizard, nullptr);
        EXPECT_TRUE(wizard->isVisible());
        shelltest::screenshot(&w, QStringLiteral("stand-in-main-window"));

        // A file is listed (and the wizard steps aside); a missing one is refused.
        const QString file = fixture::path("ipc", "greeting");
        EXPECT_TRUE(w.fileOpen(file, true));
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_EQ(w.requestedFiles(), QStringList{file});
        EXPECT_TRUE(log.contains(QStringLiteral("fileOpen: ") + file));
        EXPECT_FALSE(w.fileOpen(QStringLiteral("/no/such/file.mpc"), true));
        EXPECT_EQ(boxes.boxes, QStringList{"Read Error: /no/such/file.mpc: No such file"});

        // A collection is installed, not listed.
        EXPECT_TRUE(w.fileOpen(fixture::path("collection", "garden.mpn"), false));
        EXPECT_TRUE(QFile::exists(QelSettings::libraryDir() + QStringLiteral("/garden.mpn")));
        EXPECT_EQ(w.requestedFiles().size(), 1);

        // What it cannot do yet it says, and reports as not done.
        EXPECT_FALSE(w.compile(QStringLiteral("/w/x.mpc")));
        EXPECT_FALSE(log.lines().filter(QStringLiteral("Compile Failed /w/x.mpc")).isEmpty());
        w.fileNew();
        EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("New projects arrive with the full main window."));

        w.setShowStartWizard(false);
        w.close();
    }
    EXPECT_EQ(ShellWindow::instance(), nullptr);
    EXPECT_FALSE(QelSettings().readBoolEntry(QStringLiteral("/startwizard/startup"), true));
    // The next start, with the wizard switched off, shows none.
    StandInMainWindow again(true);
    EXPECT_EQ(again.findChild<StartWizard*>(QStringLiteral("startWizard")), nullptr);
}
