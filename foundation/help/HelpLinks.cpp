/*
 * Turns help requests into strings for a caller to use: a topic number into a page, a file name
 * into viewer command lines, a menu action's object name into a web address. Nothing is opened
 * here. The web addresses are all built on siteRoot, which looks up the settings on each call and
 * falls back to a built-in table.
 */
#include "foundation/help/HelpLinks.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/settings/Version.h"

#include <QRegularExpression>

QString helpTopicPage(int topic, bool* known)
{
    // Indexed by the Help::Topic numbers, so a new topic needs its entry at the matching position.
    // The null entries hold the places of Index (6) and PatternSettings (15); without them the
    // later topics would get the wrong pages.
    static const char* const pages[] = {
        "using_two_dimensional_geometry.htm#_Routing",
        "using_two_dimensional_geometry.htm#_Depth_Profile",
        "Import_and_upload.htm#_Flash_Dialog",
        "board_manipulation_and_view_2.htm#CreatingABoard",
        "Layout.htm#_Copy_Offset",
        "Patterns.htm#_Editing_Text",
        nullptr,
        "Import_and_upload.htm#_Import",
        "Layout.htm#_Snap_and_Grid",
        "board_manipulation_and_view_2.htm#ChangingBoardDimensions",
        "using_two_dimensional_geometry.htm#_Surfaces_1",
        "using_two_dimensional_geometry.htm#_Textures_1",
        "Patterns.htm#_Drill_Tool",
        "using_software.htm#_Preferences",
        "using_software.htm#_Tool_bars",
        nullptr,
        "using_two_dimensional_geometry.htm#_Tabs",
        "Import_and_upload.htm#_Tracing_Image",
        "Patterns.htm#_Pattern_Library",
    };
    // The range test must come first, since -1 or 19 would read outside the table.
    const bool has = topic >= 0 && topic < int(std::size(pages)) && pages[topic];
    if (known)
        *known = has;
    return has ? QString::fromLatin1(pages[topic]) : QStringLiteral("index.htm");
}

QList<QStringList> pdfViewerCommands(const QString& browserVariable, const QString& fileName)
{
    // With "viewer -a %s:other" and "m.pdf" the result is viewer -a m.pdf, then other m.pdf, then
    // xdg-open m.pdf.
    QStringList commands;
    if (!browserVariable.isEmpty())
        commands = browserVariable.split(QLatin1Char(':'));
    commands << QStringLiteral("xdg-open");
    static const QRegularExpression blanks(QStringLiteral(" +"));
    QList<QStringList> out;
    for (QString c : commands) {
        if (c.contains(QLatin1String("%s")))
            c.replace(QLatin1String("%s"), fileName);
        else
            c += QLatin1Char(' ') + fileName;
        c.replace(QLatin1String("%%"), QLatin1String("%"));
        QStringList words = c.split(blanks, Qt::SkipEmptyParts);
        if (!words.isEmpty())
            out << words;
    }
    return out;
}

QString siteRoot(const char* key)
{
    struct Default
    {
        const char* key;
        const char* url;
    };
    static const Default defaults[] = {
        {kHomeSiteKey, "https://www.tessellan.com"},
        {kForumSiteKey, "https://forum.tessellan.com"},
        {kStoreSiteKey, "https://store.tessellan.com"},
        {kAccountSiteKey, "https://my.tessellan.com"},
        {kSupportSiteKey, "https://support.tessellan.com"},
    };
    QString fallback;
    // Compares the characters, not the pointers. A key that is not in the table leaves the
    // fallback empty.
    for (const Default& d : defaults)
        if (qstrcmp(d.key, key) == 0)
            fallback = QString::fromLatin1(d.url);
    QString root = QelSettings().readEntry(QString::fromLatin1(key), fallback);
    // webAddressFor appends paths that begin with a slash, so every trailing one is removed here;
    // a root configured with a final slash would otherwise give two in a row.
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QString webAddressFor(const QString& senderName)
{
    if (senderName == QLatin1String("helpForumAction"))
        return siteRoot(kForumSiteKey) + QLatin1Char('/');
    if (senderName == QLatin1String("patternStoreAction"))
        return siteRoot(kStoreSiteKey) + QStringLiteral("/home.php?cat=295");
    if (senderName == QLatin1String("helpTutorialsAction"))
        return siteRoot(kHomeSiteKey) + QStringLiteral("/support-page/getting-started/tutorials/");
    if (senderName == QLatin1String("helpWebLoginAction"))
        return siteRoot(kAccountSiteKey) + QLatin1Char('/');
    // %03d pads the minor revision with zeros, so 7 is sent as 007.
    if (senderName == QLatin1String("helpUpdate_SoftwareAction"))
        return siteRoot(kHomeSiteKey)
               + QString::asprintf("/update.php?major=%d&minor=%03d&os=%s", Version::s_majorRevision,
                                   Version::s_minorRevision, kPlatformWord);
    return siteRoot(kHomeSiteKey) + QLatin1Char('/'); // "homepageAction" and any other sender
}
