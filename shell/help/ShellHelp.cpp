#include "shell/help/ShellHelp.h"
#include "foundation/runtime/QelMessageBox.h"
#include "foundation/runtime/QelSettings.h"
#include "foundation/runtime/Util.h"
#include "shell/core/help/UpdateCheck.h"
#include "shell/help/HelpWindow.h"
#include "shell/startup/PlatformGlue.h"
#include "shell/startup/Splash.h"
#include "shell/startup/StartWizard.h"
#include "shell/window/ShellWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QtDebug>

namespace {

QPointer<HelpWindow> g_helpWindow;

QWidget* mainWindow()
{
    ShellWindow* w = ShellWindow::instance();
    return w ? w->window() : nullptr;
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
    g_helpWindow->showPage(page);
}

HelpWindow* ShellHelp::helpWindow()
{
    return g_helpWindow;
}

void ShellHelp::openPdf(const QString& fileName)
{
    const QString copy = QelSettings::libraryDir() + QLatin1Char('/') + fileName;
    if (QFileInfo(fileName).completeSuffix() == QLatin1String("pdf") && !QFileInfo::exists(copy)) {
        const QString error = fileCopy(fileName, copy);
        if (!error.isNull())
            QelMessageBox::critical(mainWindow(), QObject::tr("Operation failed:Check your Samples directory"),
                                    QObject::tr("Operation failed due to the following error:\n") + error);
    }
    const QList<QStringList> commands = pdfViewerCommands(qEnvironmentVariable("BROWSER"), fileName);
    for (const QStringList& c : commands) {
        // Detached: the viewer stays open when the program ends.
        if (QProcess::startDetached(c.first(), c.mid(1), QDir::currentPath()))
            return;
    }
}

void ShellHelp::helpOpenInBrowser(const QString& senderName)
{
    if (!launchURL(webAddressFor(senderName)))
        QelMessageBox::critical(mainWindow(), QObject::tr("Critical!"), QObject::tr("Browser reports error!"));
}

bool ShellHelp::launchURL(const QString& url)
{
    return macLaunchURL(url.toUtf8().constData());
}

void ShellHelp::checkForUpdates(QAction* automaticUpdateAction)
{
    if (automaticUpdateAction)
        automaticUpdateAction->setChecked(UpdateCheck::enabled());
    QWidget* owner = mainWindow();
    auto* check = new UpdateCheck(owner);
    QObject::connect(check, &UpdateCheck::finished, check, [check](bool newer, const QUrl& page) {
        if (newer)
            launchURL(page.toString());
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

StartWizard* ShellHelp::helpStartWizard()
{
    QWidget* owner = mainWindow();
    if (!owner)
        return nullptr;
    if (auto* existing = owner->findChild<StartWizard*>(QStringLiteral("startWizard"), Qt::FindDirectChildrenOnly)) {
        existing->show();
        return existing;
    }
    return new StartWizard(owner, "startWizard");
}
