#include "shell/core/help/UpdateCheck.h"
#include "shell/core/help/tests/FakeSite.h"
#include "shell/core/link/tests/LinkTestUtil.h"
#include "shell/help/HelpWindow.h"
#include "shell/help/ShellHelp.h"
#include "shell/startup/PlatformGlue.h"
#include "shell/widgets/tests/ShellTestUtil.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

using namespace shelltest;

namespace {

// Takes the addresses the desktop is asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QStringList urls;

public slots:
    void open(const QUrl& url) { urls << url.toString(); }
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ShellHelp, PagesAndTopicsInTheHelpWindow)
{
    PrivateHome home;
    CurrentFolder folder(QStringLiteral(QEL_SHARE_DIR));
    FakeWindow window;
    linktest::LogCapture log;

    ShellHelp::launchHelp(QStringLiteral("tutorials.htm#steps"));
    HelpWindow* help = ShellHelp::helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    QUrl page = QUrl::fromLocalFile(QStringLiteral(QEL_SHARE_DIR "/docs/html/tutorials.htm"));
    page.setFragment(QStringLiteral("steps"));
    EXPECT_EQ(help->browser()->source().toString(), page.toString());
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("your first carving")));

    // Topic 6 has no page of its own: the contents, and false.
    EXPECT_FALSE(Help::showTopic(Help::Index));
    EXPECT_TRUE(help->browser()->source().toString().endsWith(QStringLiteral("/docs/html/index.htm")));
    shelltest::screenshot(help, QStringLiteral("help-window"));

    // A topic whose page is not installed: named in the window and the log.
    EXPECT_TRUE(Help::showTopic(Help::DrillTool));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Patterns.htm")));
    EXPECT_TRUE(log.contains(QStringLiteral("Help Encountered an Error: no page Patterns.htm in %1")
                                 .arg(QStringLiteral(QEL_SHARE_DIR "/docs/html"))));
    EXPECT_FALSE(Help::showContents());
}

TEST(ShellHelp, ManualsOpenInTheFirstViewerThatStarts)
{
    PrivateHome home;
    QTemporaryDir program;
    CurrentFolder folder(program.path());
    BoxRecorder boxes;
    const QString manual = QString::fromLatin1(kSoftwareManual);
    writeFile(program.filePath(manual), "%PDF-1.4 first\n");
    // A viewer that writes down its folder and arguments.
    const QString record = program.filePath(QStringLiteral("viewer.txt"));
    const QString viewer = program.filePath(QStringLiteral("viewer.sh"));
    writeFile(viewer, QStringLiteral("#!/bin/sh\necho \"$(pwd) $*\" > %1\n").arg(record).toUtf8());
    QFile::setPermissions(viewer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    qputenv("BROWSER", QStringLiteral("/no/such/viewer:%1 --page 1 %s").arg(viewer).toUtf8());
    ShellHelp::helpSoftwareManual();
    qunsetenv("BROWSER");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(record) && !readFile(record).isEmpty(); }, 5000));
    EXPECT_EQ(readFile(record), QStringLiteral("%1 --page 1 %2\n").arg(program.path(), manual).toUtf8());
    // The library keeps a copy, made once.
    const QString copy = QelSettings::libraryDir() + QLatin1Char('/') + manual;
    EXPECT_EQ(readFile(copy), QByteArray("%PDF-1.4 first\n"));
    writeFile(program.filePath(manual), "%PDF-1.4 newer\n");
    qputenv("BROWSER", QStringLiteral("%1").arg(viewer).toUtf8());
    ShellHelp::helpSoftwareManual();
    qunsetenv("BROWSER");
    EXPECT_EQ(readFile(copy), QByteArray("%PDF-1.4 first\n"));
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // A manual that is not installed: the copy's error is shown.
    QFile::remove(record);
    qputenv("BROWSER", viewer.toUtf8());
    ShellHelp::helpHardwareManualOlder();
    qunsetenv("BROWSER");
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].startsWith(QStringLiteral(
        "Operation failed:Check your Samples directory: Operation failed due to the following error:\n")));
}

TEST(ShellHelp, WebPagesAndTheUpdateCheck)
{
    PrivateHome home;
    FakeWindow window;
    BoxRecorder boxes;
    UrlCatcher browser;
    ShellHelp::helpOpenInBrowser(QStringLiteral("patternStoreAction"));
    EXPECT_EQ(browser.urls, QStringList{"https://store.tessellan.com/home.php?cat=295"});
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_FALSE(macLaunchURL("not an address"));
    EXPECT_FALSE(macLaunchURL(""));

    // Switched on and due: the check runs in the background and a newer
    // version opens its page.
    linktest::FakeSite site(200, "3.103");
    {
        QelSettings s;
        s.writeEntry(QString::fromLatin1(kSupportSiteKey), site.root());
        s.writeEntry(QString::fromLatin1(UpdateCheck::kEnabledKey), true);
    }
    QAction automatic(nullptr);
    automatic.setCheckable(true);
    browser.urls.clear();
    ShellHelp::checkForUpdates(&automatic);
    EXPECT_TRUE(automatic.isChecked());
    EXPECT_TRUE(browser.urls.isEmpty()); // not waited for
    ASSERT_TRUE(waitFor([&] { return !browser.urls.isEmpty(); }, 8000));
    EXPECT_EQ(browser.urls, QStringList{site.root() + "/update.php/?major=3&minor=102&os=linux"});

    // The same day again: nothing is asked.
    ShellHelp::checkForUpdates(&automatic);
    QTest::qWait(200);
    EXPECT_EQ(site.paths.size(), 1);
}

#include "ShellHelpTest.moc"
