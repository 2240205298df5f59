#include "shell/help/ShellHelp.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/Util.h"
#include "foundation/settings/QelSettings.h"
#include "shell/core/help/UpdateCheck.h"
#include "shell/help/HelpWindow.h"
#include "shell/help/OpenOutside.h"
#include "shell/startup/Splash.h"
#include "shell/window/ShellWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QtDebug>

namespace {

QPointer<HelpWindow> g_helpWindow;

QWidget* mainWindow()
{
    ShellWindow* w = ShellWindow::instance();
    return w ? w->window() : nullptr;
}

// An opener may take long to find out (xdg-open looks for a browser for
// many seconds before it gives up): the status bar says at once what is
// being opened, and what came of it once the opener has ended.
void sayOnStatusBar(const QString& text)
{
    if (ShellWindow* w = ShellWindow::instance())
        w->showStatus(text);
}

} // namespace

namespace Help {

bool showTopic(int topic)
{
    bool known = false;
    ShellHelp::launchHelp(helpTopicPage(topic, &known));
    return known;
}

bool showContents()
{
    return false;
}

} // namespace Help

void ShellHelp::launchHelp(const QString& page)
{
    const QString folder = QDir(QStringLiteral("docs/html")).absolutePath();
    if (!g_helpWindow || g_helpWindow->helpFolder() != folder) {
        delete g_helpWindow;
        g_helpWindow = new HelpWindow(folder, mainWindow());
        QObject::connect(g_helpWindow, &HelpWindow::error, [](const QString& message) {
            qWarning("Help Encountered an Error: %s", qPrintable(message));
        });
    }
    keepUsable(g_helpWindow);
    g_helpWindow->showPage(page);
}

void ShellHelp::keepUsable(QWidget* help)
{
    // A modal dialog blocks every window but its own: help asked for from
    // one becomes its window while it is open, and goes back to the main
    // window (still open) when the dialog ends.
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QWidget* owner = modal && modal != help ? static_cast<QWidget*>(modal) : mainWindow();
    if (help->parentWidget() == owner)
        return;
    const bool shown = help->isVisible();
    const QRect place = help->geometry();
    help->setParent(owner, Qt::Window);
    help->setGeometry(place);
    if (shown)
        help->show();
    if (modal)
        QObject::connect(modal, &QDialog::finished, help, [help] { keepUsable(help); },
                         Qt::SingleShotConnection);
}

HelpWindow* ShellHelp::helpWindow()
{
    return g_helpWindow;
}

void ShellHelp::openPdf(const QString& fileName)
{
    // The manuals ship in the program folder, the current folder.
    const QString shipped = QDir::current().absoluteFilePath(fileName);
    if (!QFileInfo(shipped).isFile()) {
        QelMessageBox::critical(mainWindow(), QObject::tr("Manual missing"),
                                QObject::tr("The manual %1 is not installed: %2 was not found.")
                                    .arg(fileName, QDir::toNativeSeparators(shipped)));
        return;
    }
    const QString copy = QelSettings::libraryDir() + QLatin1Char('/') + fileName;
    if (QFileInfo(fileName).completeSuffix() == QLatin1String("pdf") && !QFileInfo::exists(copy)) {
        const QString error = fileCopy(fileName, copy);
        if (!error.isNull())
            QelMessageBox::critical(mainWindow(), QObject::tr("Operation failed:Check your Samples directory"),
                                    QObject::tr("Operation failed due to the following error:\n") + error);
    }
    // The viewer stays open when the program ends; one that cannot start
    // or fails (xdg-open with no viewer behind it) is said in a box.
    const QList<QStringList> commands = pdfViewerCommands(qEnvironmentVariable("BROWSER"), fileName);
    sayOnStatusBar(QObject::tr("Opening the manual %1 in a PDF viewer...").arg(fileName));
    const auto opened = [] { sayOnStatusBar(QObject::tr("Ready")); };
    outside::open(commands, [fileName, shipped](const QStringList& tried) {
        sayOnStatusBar(QObject::tr("The manual %1 was not opened.").arg(fileName));
        QelMessageBox::critical(mainWindow(), QObject::tr("No PDF viewer"),
                                QObject::tr("The manual %1 could not be opened: no program to show PDF files "
                                            "opened it (tried: %2). The manual is %3.")
                                    .arg(fileName, tried.join(QStringLiteral(", ")),
                                         QDir::toNativeSeparators(shipped)));
    }, opened);
}

void ShellHelp::helpOpenInBrowser(const QString& senderName)
{
    // The tutorial ships with the help pages: no network needed.
    if (senderName == QLatin1String("helpTutorialsAction")) {
        launchHelp(QStringLiteral("tutorials.htm"));
        return;
    }
    openWebPage(webAddressFor(senderName));
}

void ShellHelp::openWebPage(const QString& url)
{
    const auto failed = [url](const QStringList&) {
        sayOnStatusBar(QObject::tr("%1 was not opened.").arg(url));
        QelMessageBox::critical(mainWindow(), QObject::tr("Web page not opened"),
                                QObject::tr("Browser reports error!") + QStringLiteral("\n\n")
                                    + browserFailure(url, QStandardPaths::findExecutable(QStringLiteral("xdg-open"))));
    };
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty()) {
        failed({});
        return;
    }
    // The browser the user named ("BROWSER"), else the desktop's opener;
    // said in a box when none of them opened the page.
    sayOnStatusBar(QObject::tr("Opening %1 in the web browser...").arg(url));
    outside::open(pdfViewerCommands(qEnvironmentVariable("BROWSER"), u.toString(QUrl::FullyEncoded)), failed,
                  [] { sayOnStatusBar(QObject::tr("Ready")); });
}

QString ShellHelp::browserFailure(const QString& url, const QString& opener)
{
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty())
        return QObject::tr("The address %1 is not a valid web address.").arg(url);
    if (opener.isEmpty())
        return QObject::tr("%1 could not be opened: no program to open web pages was found "
                           "(xdg-open, from the package xdg-utils, is not installed).")
            .arg(url);
    return QObject::tr("%1 could not be opened: %2 did not start a web browser.").arg(url, opener);
}

void ShellHelp::checkForUpdates(QAction* automaticUpdateAction)
{
    if (automaticUpdateAction)
        automaticUpdateAction->setChecked(UpdateCheck::enabled());
    QWidget* owner = mainWindow();
    auto* check = new UpdateCheck(owner);
    QObject::connect(check, &UpdateCheck::finished, check, [check](bool newer, const QUrl& page) {
        if (newer)
            openWebPage(page.toString());
        check->deleteLater();
    });
    if (!check->startIfDue())
        delete check;
}

void ShellHelp::setAutomaticUpdates(bool on)
{
    QelSettings().writeEntry(QString::fromLatin1(UpdateCheck::kEnabledKey), on);
}

void ShellHelp::helpAbout()
{
    Splash* about = Splash::versionSplash(QObject::tr("Click to Dismiss"));
    about->exec();
    delete about;
}
