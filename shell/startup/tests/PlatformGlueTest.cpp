/*
 * Checks that a file-open event sent to the application queues its file while no main window
 * exists and opens it directly once one does.
 */
#include "shell/startup/PlatformGlue.h"
#include "shell/window/tests/ShellTestUtil.h"

#include <QApplication>
#include <QFileOpenEvent>

TEST(PlatformGlue, FilesFromTheDesktopWaitForTheWindow)
{
    initMac();
    initMac(); // once is enough
    // The list is static and outlives the test, so it is emptied before and after.
    filesToOpen().clear();
    {
        QFileOpenEvent early(QStringLiteral("/d/early.mpc"));
        QCoreApplication::sendEvent(qApp, &early);
    }
    EXPECT_EQ(filesToOpen(), QStringList{"/d/early.mpc"});

    shelltest::FakeWindow window;
    QFileOpenEvent late(QStringLiteral("/d/late.mpc"));
    QCoreApplication::sendEvent(qApp, &late);
    EXPECT_EQ(window.calls, QStringList{"open /d/late.mpc 1"});
    EXPECT_EQ(filesToOpen(), QStringList{"/d/early.mpc"});
    filesToOpen().clear();
}
