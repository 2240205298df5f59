#pragma once
// Where help lives: the HTML pages of the help topics, the commands that
// open a PDF manual, and the web addresses behind the Help menu.
#include <QList>
#include <QString>
#include <QStringList>

namespace Help {

enum Topic {
    Routing = 0,
    DepthProfile = 1,
    FlashDialog = 2,
    CreatingABoard = 3,
    CopyOffset = 4,
    EditingText = 5,
    Index = 6,
    Import = 7,
    SnapAndGrid = 8,
    ChangingBoardDimensions = 9,
    Surfaces = 10,
    Textures = 11,
    DrillTool = 12,
    Preferences = 13,
    ToolBars = 14,
    PatternSettings = 15,
    // The tab dialog's own part of the routing page.
    Tabs = 16,
    // The tracing-image dialog's own part of the import page.
    TracingImage = 17,
    // The pattern library's part of the patterns page.
    PatternLibrary = 18,
};

} // namespace Help

// The page ("file.htm#anchor") of a help topic below the HTML help folder;
// "index.htm" for a value without a page of its own. *known tells which.
QString helpTopicPage(int topic, bool* known = nullptr);

// The PDF manuals, shipped in the program folder.
inline constexpr const char* kSoftwareManual = "Tessellan_Software_Manual.pdf";
inline constexpr const char* kHardwareManualNewer = "Tessellan_Manual.pdf";
inline constexpr const char* kHardwareManualOlder = "Tessellan_manual_Elder_SN.pdf";

// The commands tried in order to show a PDF: each command of the "BROWSER"
// value (split at ':'), then "xdg-open". A command holding "%s" gets the file
// name there, any other one gets it appended after a blank; "%%" becomes
// "%". Each entry is a program followed by its arguments (split at blanks).
QList<QStringList> pdfViewerCommands(const QString& browserVariable, const QString& fileName);

// The settings keys of the sites and their defaults (HTTPS).
inline constexpr const char* kHomeSiteKey = "/state/support/homeUrl";
inline constexpr const char* kForumSiteKey = "/state/support/forumUrl";
inline constexpr const char* kStoreSiteKey = "/state/support/storeUrl";
inline constexpr const char* kAccountSiteKey = "/state/support/accountUrl";
inline constexpr const char* kSupportSiteKey = "/state/support/supportUrl";

// A site's root as configured, without a trailing slash.
QString siteRoot(const char* key);

// The address a Help menu action opens, chosen by its object name.
QString webAddressFor(const QString& senderName);

// The platform word sent to the support site.
inline constexpr const char* kPlatformWord = "linux";
