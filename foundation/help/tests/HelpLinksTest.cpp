/*
 * Checks three look-ups: topic number to manual page, viewer setting to command lines, and action
 * name to web address. The first two tests pass all their input as arguments; the address test
 * depends on stored settings and so points QSettings at a temporary directory before its first
 * look-up.
 */
#include "foundation/help/HelpLinks.h"
#include "foundation/settings/QelSettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HelpLinks, TopicPages)
{
    bool known = false;
    EXPECT_EQ(helpTopicPage(0, &known), QStringLiteral("using_two_dimensional_geometry.htm#_Routing"));
    EXPECT_TRUE(known);
    EXPECT_EQ(helpTopicPage(11), QStringLiteral("using_two_dimensional_geometry.htm#_Textures_1"));
    EXPECT_EQ(helpTopicPage(12), QStringLiteral("Patterns.htm#_Drill_Tool"));
    EXPECT_EQ(helpTopicPage(14), QStringLiteral("using_software.htm#_Tool_bars"));
    EXPECT_EQ(helpTopicPage(16), QStringLiteral("using_two_dimensional_geometry.htm#_Tabs"));
    EXPECT_EQ(helpTopicPage(17), QStringLiteral("Import_and_upload.htm#_Tracing_Image"));
    EXPECT_EQ(helpTopicPage(18), QStringLiteral("Patterns.htm#_Pattern_Library"));
    // Topics without a page fall back to the index and set known to false: 6 and 15 lie between
    // valid numbers, -1 and 99 outside those tested above.
    for (int t : {6, 15, -1, 99}) {
        EXPECT_EQ(helpTopicPage(t, &known), QStringLiteral("index.htm")) << t;
        EXPECT_FALSE(known) << t;
    }
}

TEST(HelpLinks, PdfViewersAreTriedInOrder)
{
    // The setting is a colon-separated list in which %s takes the file name and %% gives a plain
    // percent sign. evince has no %s and gets the file appended; xdg-open closes the list and is
    // all that remains for a null setting.
    const QList<QStringList> cmds =
        pdfViewerCommands(QStringLiteral("evince:okular --page 1 %s %%x"), QStringLiteral("Manual.pdf"));
    ASSERT_EQ(cmds.size(), 3);
    EXPECT_EQ(cmds[0], (QStringList{"evince", "Manual.pdf"}));
    EXPECT_EQ(cmds[1], (QStringList{"okular", "--page", "1", "Manual.pdf", "%x"}));
    EXPECT_EQ(cmds[2], (QStringList{"xdg-open", "Manual.pdf"}));
    EXPECT_EQ(pdfViewerCommands(QString(), QStringLiteral("M.pdf")), (QList<QStringList>{{"xdg-open", "M.pdf"}}));
}

TEST(HelpLinks, WebAddressesFollowTheSettings)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QelSettings::resetCaches();
    EXPECT_EQ(webAddressFor(QStringLiteral("helpUpdate_SoftwareAction")),
              QStringLiteral("https://www.tessellan.com/update.php?major=3&minor=102&os=linux"));
    EXPECT_EQ(webAddressFor(QStringLiteral("patternStoreAction")),
              QStringLiteral("https://store.tessellan.com/home.php?cat=295"));
    EXPECT_EQ(webAddressFor(QStringLiteral("helpTutorialsAction")),
              QStringLiteral("https://www.tessellan.com/support-page/getting-started/tutorials/"));
    EXPECT_EQ(webAddressFor(QStringLiteral("somethingElse")), QStringLiteral("https://www.tessellan.com/"));
    {
        // The inner scope destroys the settings object first, so the look-up below cannot depend
        // on it still being alive.
        QelSettings s;
        s.writeEntry(QString::fromLatin1(kForumSiteKey), QStringLiteral("https://forum.example.org/"));
    }
    EXPECT_EQ(webAddressFor(QStringLiteral("helpForumAction")), QStringLiteral("https://forum.example.org/"));
    QelSettings::resetCaches();
}
