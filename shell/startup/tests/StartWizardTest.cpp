/*
 * Runs the start panel against a fake main window that records the calls it receives. The fixture
 * supplies the current folder from which the panel loads its page, the window and a recorder of
 * message boxes. The tests cover placement, the links both as direct handler calls and as clicks
 * in the rendered page, the check box's exchange with the window's flag, a missing page and reuse
 * of the panel.
 */
#include "shell/help/HelpWindow.h"
#include "shell/help/ShellHelp.h"
#include "shell/startup/StartWizard.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "tests/common/LinkClick.h"

#include <QCheckBox>
#include <QTextBrowser>
#include <QUrl>

using namespace shelltest;

namespace {

class StartWizardTest : public ::testing::Test
{
protected:
    // The panel looks for "forms" below the current folder, so the folder is set before a test
    // body creates one.
    StartWizardTest() : m_folder(QStringLiteral(QEL_SHARE_DIR))
    {
        // A fixed size gives the placement test known numbers to work from.
        m_window.main.resize(800, 600);
    }
    PrivateHome m_home;
    CurrentFolder m_folder;
    FakeWindow m_window;
    BoxRecorder m_boxes;
};

} // namespace

TEST_F(StartWizardTest, FloatsInTheMiddleWithThePage)
{
    // Qt holds back the resize event of a hidden widget until it is shown, so the window must be
    // visible for the panel to follow the resizes below.
    m_window.main.show();
    // The window owns this panel and deletes it.
    auto* w = new StartWizard(&m_window.main);
    EXPECT_EQ(w->objectName(), QStringLiteral("startWizard"));
    // The 410 x 340 panel with its centre on the window's: (800 - 410) / 2,
    // (600 - 340) / 2; again when the window is resized.
    EXPECT_EQ(w->geometry(), QRect(195, 130, 410, 340));
    m_window.main.resize(1001, 700);
    // (1001 - 410) / 2 is 295 after integer division, and (700 - 340) / 2 is 180.
    EXPECT_EQ(w->geometry(), QRect(295, 180, 410, 340));
    m_window.main.resize(800, 600);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("Start a new project")));
    EXPECT_EQ(w->showOnStartupBox()->text(), QStringLiteral("Show on Startup"));
    EXPECT_TRUE(w->showOnStartupBox()->isChecked());
    shelltest::screenshot(&m_window.main, QStringLiteral("start-wizard"));
}

// The handler itself, on the bare anchors the page names.
TEST_F(StartWizardTest, TheLinkHandlerTakesBareAnchors)
{
    // Without this entry the previous-project link would raise a warning instead of opening a
    // file.
    QelSettings().writeEntry(QStringLiteral("/startwizard/prev_path"), QStringLiteral("/w/last.mpc"));
    StartWizard w(&m_window.main);
    struct Case
    {
        const char* link;
        QStringList calls;
    };
    // The trailing 1 is the true that jobClicked() passes to fileOpen(). The last row shows that
    // an unknown link calls nothing and yet hides the panel.
    const Case cases[] = {
        {"#new_project", {"new"}},
        {"#previous_project", {"open /w/last.mpc 1"}},
        {"#open_project", {"navigate"}},
        {"#something_else", {}},
    };
    for (const Case& c : cases) {
        m_window.calls.clear();
        // The link before has hidden the panel, so it is shown again for the hidden check to mean
        // something.
        w.show();
        w.jobClicked(QString::fromLatin1(c.link));
        EXPECT_EQ(m_window.calls, c.calls) << c.link;
        EXPECT_FALSE(w.isVisible()) << c.link;
    }
    // The tutorial and the documentation open in the help window.
    w.jobClicked(QStringLiteral("#tutorial"));
    // Stops the test here when no help window came up, since the next line dereferences it.
    ASSERT_NE(ShellHelp::helpWindow(), nullptr);
    EXPECT_TRUE(ShellHelp::helpWindow()->browser()->source().toString().endsWith(QStringLiteral("tutorials.htm")));
    w.jobClicked(QStringLiteral("#documentation"));
    EXPECT_TRUE(ShellHelp::helpWindow()->browser()->source().toString().endsWith(QStringLiteral("index.htm")));
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
}

// The page as the browser shows it: its links come back resolved against
// the page's file, and each does what it says.
TEST_F(StartWizardTest, TheRenderedLinksDoWhatTheySay)
{
    QelSettings().writeEntry(QStringLiteral("/startwizard/prev_path"), QStringLiteral("/w/last.mpc"));
    m_window.main.show();
    StartWizard w(&m_window.main);
    // The panel is a child widget and is on screen only when its window is, which the clicks below
    // rely on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window.main));
    const struct
    {
        const char* link;
        QStringList calls;
    } cases[] = {
        {"#new_project", {"new"}},
        {"#previous_project", {"open /w/last.mpc 1"}},
        {"#open_project", {"navigate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        m_window.calls.clear();
        w.show();
        // Takes the path through linkActivated(), which must turn the resolved address back into
        // the bare anchor before a job can match.
        ASSERT_TRUE(linkclick::clickLink(w.browser(), QLatin1String(c.link)));
        EXPECT_EQ(m_window.calls, c.calls);
        EXPECT_FALSE(w.isVisible());
    }
    // The tutorial and the documentation open in the help window.
    w.show();
    ASSERT_TRUE(linkclick::clickLink(w.browser(), QStringLiteral("#tutorial")));
    ASSERT_NE(ShellHelp::helpWindow(), nullptr);
    EXPECT_TRUE(ShellHelp::helpWindow()->browser()->source().toString().endsWith(QStringLiteral("tutorials.htm")));
    w.show();
    ASSERT_TRUE(linkclick::clickLink(w.browser(), QStringLiteral("#documentation")));
    EXPECT_TRUE(ShellHelp::helpWindow()->browser()->source().toString().endsWith(QStringLiteral("index.htm")));
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
}

TEST_F(StartWizardTest, NoPreviousProjectAndTheCheckBox)
{
    StartWizard w(&m_window.main);
    // The box starts checked, so this fires toggled and the flag follows at once.
    w.showOnStartupBox()->setChecked(false);
    EXPECT_FALSE(m_window.wizardFlag);
    // Set behind the panel's back: the box stays unchecked, so only the write at the end of
    // jobClicked() can make the flag false again.
    m_window.wizardFlag = true;
    // Even when the link's action ends without doing anything, the box's
    // state reaches the main window.
    w.jobClicked(QStringLiteral("#previous_project"));
    EXPECT_EQ(m_boxes.boxes, QStringList{"File Not Found: No previous file exists."});
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(m_window.wizardFlag);
    EXPECT_TRUE(m_window.calls.isEmpty());

    // Shown again, it takes the main window's flag.
    m_window.wizardFlag = true;
    // The box is still unchecked from above; show() has to read the flag to check it.
    w.show();
    EXPECT_TRUE(w.showOnStartupBox()->isChecked());
}

TEST_F(StartWizardTest, MissingPageLeavesTheBrowserEmpty)
{
    QTemporaryDir empty;
    // Declared after the temporary folder and therefore destroyed before that folder is removed.
    CurrentFolder elsewhere(empty.path());
    StartWizard w(&m_window.main);
    EXPECT_TRUE(w.browser()->toPlainText().isEmpty());
    // The check box does not depend on the page and still reaches the main window.
    w.showOnStartupBox()->setChecked(false);
    EXPECT_FALSE(m_window.wizardFlag);
}

TEST_F(StartWizardTest, HelpMenuReusesThePanel)
{
    m_window.main.show();
    StartWizard* first = StartWizard::showOnMainWindow();
    ASSERT_NE(first, nullptr);
    // Hidden first, so that the visibility check proves the second call shows the panel as well as
    // finding it.
    first->hide();
    EXPECT_EQ(StartWizard::showOnMainWindow(), first);
    EXPECT_TRUE(first->isVisible());
}
