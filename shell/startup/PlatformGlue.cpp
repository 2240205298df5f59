/*
 * Takes files that the platform delivers as file-open events and either opens them in the main
 * window or keeps them in a shared list until one exists. The application-wide event filter ends
 * in openFile(), which makes that choice. Web addresses go to the desktop instead.
 */
#include "shell/startup/PlatformGlue.h"
#include "shell/window/ShellWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileOpenEvent>
#include <QUrl>

namespace {

class FileOpenCatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event that names no local file is passed on unhandled.
        if (event->type() == QEvent::FileOpen) {
            const QString file = static_cast<QFileOpenEvent*>(event)->file();
            if (!file.isEmpty()) {
                openFile(file);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QStringList& filesToOpen()
{
    static QStringList files;
    return files;
}

void initMac()
{
    static QObject* catcher = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || catcher)
        return;
    // The application owns the catcher; the static pointer turns repeat calls into no-ops.
    catcher = new FileOpenCatcher(app);
    app->installEventFilter(catcher);
}

void openFile(const QString& path)
{
    if (ShellWindow* w = ShellWindow::instance())
        w->fileOpen(path, true);
    else
        filesToOpen() << path;
}

bool macLaunchURL(const char* url)
{
    // A text such as "index.htm" parses but has no scheme, so it is refused.
    const QUrl u(QString::fromUtf8(url), QUrl::StrictMode);
    if (!u.isValid() || u.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(u);
}

void pollEvents()
{
    QCoreApplication::processEvents();
}
