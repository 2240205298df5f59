#pragma once
// Everything behind the Help menu and the help buttons of the dialogs: the
// HTML help in the program's own viewer, the topics of the dialogs, the PDF
// manuals in an outside viewer, the web pages in the browser, the automatic
// update check and the About box. GUI thread only.
#include "foundation/help/HelpLinks.h"

#include <QString>

class QAction;
class QWidget;
class HelpWindow;

namespace Help {
// Opens a topic's page; true for the topics that have a page of their own.
bool showTopic(int topic);
// Does nothing.
bool showContents();
} // namespace Help

class ShellHelp
{
public:
    // Shows a page ("file.htm#anchor") of "docs/html" below the current
    // folder (the program folder).
    static void launchHelp(const QString& page);
    // Makes the help window usable beside the modal dialog that is open, if
    // any (its window while it lasts), else a window of the main window's.
    static void keepUsable(QWidget* help);
    static void helpContents() { launchHelp(QStringLiteral("index.htm")); }
    // The viewer, once it was opened; null before.
    static HelpWindow* helpWindow();

    // Opens a PDF manual of the program folder in the first viewer that
    // opens it (the "BROWSER" commands, then xdg-open); a copy is kept in
    // the library folder. The status bar says at once that it is being
    // opened (never waited for); when no viewer opens it, a box says so.
    static void openPdf(const QString& fileName);
    static void helpSoftwareManual() { openPdf(QString::fromLatin1(kSoftwareManual)); }
    static void helpHardwareManualNewer() { openPdf(QString::fromLatin1(kHardwareManualNewer)); }
    static void helpHardwareManualOlder() { openPdf(QString::fromLatin1(kHardwareManualOlder)); }

    // Opens the web page of a Help menu action (by its object name).
    static void helpOpenInBrowser(const QString& senderName);
    // Opens a web address in the browser ("BROWSER", else xdg-open); when
    // none opens it, a box says so (browserFailure), once they have ended;
    // meanwhile the status bar says that it is being opened.
    static void openWebPage(const QString& url);
    // Why a web page did not open, for the user: `opener` is the program
    // that opens addresses on this desktop (empty: none is installed).
    static QString browserFailure(const QString& url, const QString& opener);

    // Starts the automatic update check when it is on and due; the action
    // shows whether it is on. Never waits for the network.
    static void checkForUpdates(QAction* automaticUpdateAction);
    // Remembers the user's choice of automatic checks.
    static void setAutomaticUpdates(bool on);

    // The version splash as About box; a click closes it.
    static void helpAbout();
};
