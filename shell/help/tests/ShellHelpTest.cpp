#include "shell/core/help/UpdateCheck.h"
#include "shell/core/help/tests/FakeSite.h"
#include "shell/core/link/tests/LinkTestUtil.h"
#include "shell/help/HelpWindow.h"
#include "shell/help/ShellHelp.h"
#include "shell/startup/PlatformGlue.h"
#include "shell/window/tests/ShellTestUtil.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

using namespace shelltest;

namespace {

// The desktop's opener for a test's length: a program named xdg-open on a
// PATH of its own, which writes down each address it is given; no
// "BROWSER". The earlier values go back after.
class OpenerOnPath
{
public:
    OpenerOnPath() : m_path(qgetenv("PATH")), m_browser(qgetenv("BROWSER")), m_hadBrowser(qEnvironmentVariableIsSet("BROWSER"))
    {
        QFile opener(m_bin.filePath(QStringLiteral("xdg-open")));
        opener.open(QIODevice::WriteOnly);
        opener.write("#!/bin/sh\necho \"$1\" >> \"$0.txt\"\n");
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_bin.path()));
        qunsetenv("BROWSER");
    }
    ~OpenerOnPath()
    {
        qputenv("PATH", m_path);
        if (m_hadBrowser)
            qputenv("BROWSER", m_browser);
    }
    // The addresses opened so far.
    QStringList urls() const
    {
        QFile f(m_bin.filePath(QStringLiteral("xdg-open.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_bin;
    QByteArray m_path, m_browser;
    bool m_hadBrowser;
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

    // A page that is not installed: named in the window and the log.
    ShellHelp::launchHelp(QStringLiteral("Missing_page.htm#_Anchor"));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Missing_page.htm")));
    EXPECT_TRUE(log.contains(QStringLiteral("Help Encountered an Error: no page Missing_page.htm in %1")
                                 .arg(QStringLiteral(QEL_SHARE_DIR "/docs/html"))));
    EXPECT_FALSE(Help::showContents());
}

TEST(ShellHelp, EveryTopicAndEveryLinkHasItsPageAndAnchor)
{
    // The pages the dialogs' Help buttons open, and the pages they link
    // to, are all shipped, each with the anchor asked for.
    const QDir html(QStringLiteral(QEL_SHARE_DIR "/docs/html"));
    QStringList targets;
    for (int topic = 0; topic <= Help::PatternLibrary; ++topic)
        targets << helpTopicPage(topic);
    targets << QStringLiteral("index.htm") << QStringLiteral("tutorials.htm");
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    for (const QString& page : html.entryList({QStringLiteral("*.htm")}, QDir::Files)) {
        const QString text = QString::fromUtf8(readFile(html.filePath(page)));
        for (auto m = href.globalMatch(text); m.hasNext();)
            targets << m.next().captured(1);
    }
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        const QString file = target.section(QLatin1Char('#'), 0, 0);
        const QString anchor = target.section(QLatin1Char('#'), 1);
        const QString text = QString::fromUtf8(readFile(html.filePath(file)));
        ASSERT_FALSE(text.isEmpty());
        if (!anchor.isEmpty()) {
            EXPECT_TRUE(text.contains(QStringLiteral("name=\"%1\"").arg(anchor)));
        }
    }
}

TEST(ShellHelp, HelpFromAModalDialogCanBeUsedWhileTheDialogIsOpen)
{
    PrivateHome home;
    CurrentFolder folder(QStringLiteral(QEL_SHARE_DIR));
    FakeWindow window;
    QDialog dialog(&window.main);
    bool inside = false;
    QTimer::singleShot(0, &dialog, [&] {
        Help::showTopic(Help::Preferences);
        HelpWindow* help = ShellHelp::helpWindow();
        // A window of the modal dialog's own is not blocked by it.
        inside = help && help->parentWidget() == &dialog && help->isVisible();
        shelltest::screenshot(help, QStringLiteral("help-over-modal-dialog"));
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(inside);
    // The dialog gone, the help stays open with the main window.
    HelpWindow* help = ShellHelp::helpWindow();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->parentWidget(), &window.main);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->browser()->source().toString().endsWith(QStringLiteral("using_software.htm#_Preferences")));
}

TEST(ShellHelp, ABrowserThatCannotStartIsExplained)
{
    struct Row
    {
        const char* url;
        const char* opener;
        const char* says;
    };
    const Row rows[] = {
        {"https://example.org/", "", "xdg-open, from the package xdg-utils, is not installed"},
        {"https://example.org/", "/usr/bin/xdg-open", "/usr/bin/xdg-open did not start a web browser"},
        {"not an address", "/usr/bin/xdg-open", "is not a valid web address"},
    };
    for (const Row& r : rows) {
        const QString why = ShellHelp::browserFailure(QString::fromLatin1(r.url), QString::fromLatin1(r.opener));
        EXPECT_TRUE(why.contains(QString::fromLatin1(r.says))) << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromLatin1(r.url))) << why.toStdString();
    }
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
    writeFile(viewer, QStringLiteral("#!/bin/sh\necho \"$(pwd) $*\" >> %1\n").arg(record).toUtf8());
    QFile::setPermissions(viewer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    qputenv("BROWSER", QStringLiteral("/no/such/viewer:%1 --page 1 %s").arg(viewer).toUtf8());
    ShellHelp::helpSoftwareManual();
    qunsetenv("BROWSER");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(record) && !readFile(record).isEmpty(); }));
    EXPECT_EQ(readFile(record), QStringLiteral("%1 --page 1 %2\n").arg(program.path(), manual).toUtf8());
    // The library keeps a copy, made once.
    const QString copy = QelSettings::libraryDir() + QLatin1Char('/') + manual;
    EXPECT_EQ(readFile(copy), QByteArray("%PDF-1.4 first\n"));
    writeFile(program.filePath(manual), "%PDF-1.4 newer\n");
    qputenv("BROWSER", QStringLiteral("%1").arg(viewer).toUtf8());
    ShellHelp::helpSoftwareManual();
    qunsetenv("BROWSER");
    EXPECT_TRUE(waitFor([&] { return readFile(record).count('\n') == 2; }));
    EXPECT_EQ(readFile(copy), QByteArray("%PDF-1.4 first\n"));
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // A manual that is not installed: said so, with the file named; no
    // viewer is started on nothing.
    qputenv("BROWSER", viewer.toUtf8());
    ShellHelp::helpHardwareManualOlder();
    qunsetenv("BROWSER");
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0], QStringLiteral("Manual missing: The manual Tessellan_manual_Elder_SN.pdf is not "
                                             "installed: %1 was not found.")
                                  .arg(program.filePath(QStringLiteral("Tessellan_manual_Elder_SN.pdf"))));
    // No viewer was started for it: one started after it writes its line,
    // and the record holds that one since.
    qputenv("BROWSER", viewer.toUtf8());
    ShellHelp::helpSoftwareManual();
    qunsetenv("BROWSER");
    EXPECT_TRUE(waitFor([&] { return readFile(record).count('\n') >= 3; }));
    EXPECT_EQ(readFile(record).count('\n'), 3);
    EXPECT_FALSE(readFile(record).contains("Elder"));

    // No viewer starts: said so, with where the manual is.
    boxes.boxes.clear();
    qputenv("BROWSER", "/no/such/viewer");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", program.path().toUtf8());
    ShellHelp::helpSoftwareManual();
    qputenv("PATH", path);
    qunsetenv("BROWSER");
    ASSERT_TRUE(waitFor([&] { return !boxes.boxes.isEmpty(); }));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].startsWith(QStringLiteral("No PDF viewer: The manual %1 could not be opened: no program "
                                                         "to show PDF files opened it (tried: /no/such/viewer, "
                                                         "xdg-open)")
                                              .arg(manual)))
        << boxes.boxes[0].toStdString();
    EXPECT_TRUE(boxes.boxes[0].endsWith(program.filePath(manual) + QLatin1Char('.')));
}

TEST(ShellHelp, WebPagesAndTheUpdateCheck)
{
    PrivateHome home;
    FakeWindow window;
    BoxRecorder boxes;
    OpenerOnPath browser;
    ShellHelp::helpOpenInBrowser(QStringLiteral("patternStoreAction"));
    ASSERT_TRUE(waitFor([&] { return !browser.urls().isEmpty(); }));
    EXPECT_EQ(browser.urls(), QStringList{"https://store.tessellan.com/home.php?cat=295"});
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
    ShellHelp::checkForUpdates(&automatic);
    EXPECT_TRUE(automatic.isChecked());
    EXPECT_EQ(browser.urls().size(), 1); // not waited for
    ASSERT_TRUE(waitFor([&] { return browser.urls().size() == 2; }));
    EXPECT_EQ(browser.urls().value(1), site.root() + "/update.php/?major=3&minor=102&os=linux");
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // The same day again: nothing is asked. (A check made after it reaches
    // the site, and is the only one since.)
    ShellHelp::checkForUpdates(&automatic);
    UpdateCheck probe;
    QSignalSpy probed(&probe, &UpdateCheck::finished);
    probe.start(QUrl(site.root()));
    ASSERT_TRUE(probed.wait(testutil::patience));
    EXPECT_EQ(site.paths.size(), 2);
}

