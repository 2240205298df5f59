// The Help menu's web pages and manuals, chosen in the window where no
// browser or viewer opens them: the window says which page or manual could
// not be opened. Where one opens them, nothing is said and each is handed
// over as it should be. While the opener works the window says what it
// opens, and goes on working. The desktop's opener is a stand-in program on a PATH
// of the test's own: none at all, one that finds no browser (as xdg-open
// ends on a desktop without one), one that opens.
#include "foundation/help/HelpLinks.h"
#include "shell/help/HelpWindow.h"
#include "shell/help/ShellHelp.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

void writeFile(const QString& path, const QByteArray& bytes, bool program = false)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (program)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The environment variable set for the test's length, the earlier value
// put back after.
class Environment
{
public:
    Environment(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Environment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(HelpMenu, APageOrManualThatNothingOpensIsSaidInTheWindow)
{
    SKIP_WITHOUT_X();
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    // The manuals in the program folder.
    QTemporaryDir program;
    CurrentFolder folder(program.path());
    for (const char* manual : {kSoftwareManual, kHardwareManualNewer, kHardwareManualOlder})
        writeFile(program.filePath(QString::fromLatin1(manual)), "%PDF-1.4\n");
    QTemporaryDir bin;

    struct Entry
    {
        QList<QAction*> path;
        QString opens; // the address or manual handed to the opener
    };
    VMainForm& f = t.w;
    const auto web = [](QAction* a) { return webAddressFor(a->objectName()); };
    const QList<Entry> entries = {
        {{f.helpMenu->menuAction(), f.patternStoreAction}, web(f.patternStoreAction)},
        {{f.helpMenu->menuAction(), f.homepageAction}, web(f.homepageAction)},
        {{f.helpMenu->menuAction(), f.helpUpdate_SoftwareAction}, web(f.helpUpdate_SoftwareAction)},
        {{f.helpMenu->menuAction(), f.helpWebLoginAction}, web(f.helpWebLoginAction)},
        {{f.helpMenu->menuAction(), f.helpForumAction}, web(f.helpForumAction)},
        {{f.helpMenu->menuAction(), f.helpSoftwareManualAction}, QString::fromLatin1(kSoftwareManual)},
        {{f.helpMenu->menuAction(), f.hardwareManualsMenu->menuAction(), f.helpHardwareManualNewerAction},
            QString::fromLatin1(kHardwareManualNewer)},
        {{f.helpMenu->menuAction(), f.hardwareManualsMenu->menuAction(), f.helpHardwareManualOlderAction},
            QString::fromLatin1(kHardwareManualOlder)},
    };

    struct Opener
    {
        const char* what;
        const char* script; // null: no opener at all
        bool opens;
    };
    const Opener openers[] = {
        {"no opener installed", nullptr, false},
        {"an opener that finds no browser",
            "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", false},
        {"an opener that opens", "#!/bin/sh\necho \"$1\" >> \"$0.txt\"\nexit 0\n", true},
    };
    Environment browser("BROWSER", QByteArray());
    for (const Opener& o : openers) {
        SCOPED_TRACE(o.what);
        QFile::remove(bin.filePath(QStringLiteral("xdg-open")));
        QFile::remove(bin.filePath(QStringLiteral("xdg-open.txt")));
        if (o.script)
            writeFile(bin.filePath(QStringLiteral("xdg-open")), o.script, true);
        Environment path("PATH", QFile::encodeName(bin.path()));
        t.boxes.boxes.clear();
        int n = 0;
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.opens.toStdString());
            ++n;
            ASSERT_TRUE(chooseFromMenus(t.w, e.path));
            if (o.opens) {
                // Handed to the opener, and nothing said.
                ASSERT_TRUE(waitFor([&] {
                    QFile r(bin.filePath(QStringLiteral("xdg-open.txt")));
                    return r.open(QIODevice::ReadOnly) && r.readAll().count('\n') == n;
                }));
                continue;
            }
            // Said in a box that names what was not opened.
            ASSERT_TRUE(waitFor([&] { return t.boxes.boxes.size() == n; }))
                << qPrintable(t.boxes.boxes.join('\n'));
            EXPECT_TRUE(t.boxes.boxes.last().contains(e.opens)) << qPrintable(t.boxes.boxes.last());
        }
        if (o.opens) {
            QFile r(bin.filePath(QStringLiteral("xdg-open.txt")));
            ASSERT_TRUE(r.open(QIODevice::ReadOnly));
            QStringList handed;
            for (const Entry& e : entries)
                handed << e.opens;
            EXPECT_EQ(QString::fromLocal8Bit(r.readAll()), handed.join('\n') + QLatin1Char('\n'));
            EXPECT_TRUE(t.boxes.boxes.isEmpty()) << qPrintable(t.boxes.boxes.join('\n'));
        } else {
            EXPECT_EQ(t.boxes.boxes.size(), entries.size());
        }
    }
}

// An opener that takes long to find that no browser is there (xdg-open on
// a desktop without one searches for many seconds): the window says at
// once what is being opened, goes on working while the opener searches,
// and says what came of it once the opener has ended.
TEST(HelpMenu, TheWindowSaysAtOnceWhatIsBeingOpenedAndGoesOnWorkingMeanwhile)
{
    SKIP_WITHOUT_X();
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    QTemporaryDir program;
    CurrentFolder folder(program.path());
    writeFile(program.filePath(QString::fromLatin1(kSoftwareManual)), "%PDF-1.4\n");
    QTemporaryDir bin;
    // The stand-in opener notes that it runs, searches until the test lets
    // it go (or for five minutes), then ends with the status the test
    // wrote: 3, as xdg-open without a browser, or 0.
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    writeFile(opener,
              "#!/bin/sh\nPATH=/usr/bin:/bin\n: > \"$0.running\"\nn=0\n"
              "while [ ! -s \"$0.release\" ] && [ $n -lt 3000 ]; do sleep 0.1; n=$((n + 1)); done\n"
              "status=$(cat \"$0.release\" 2> /dev/null)\n: > \"$0.ended\"\nexit ${status:-3}\n",
              true);
    const auto exists = [&](const char* suffix) { return QFile::exists(opener + QLatin1String(suffix)); };
    // An opener left searching by a failed check is let go.
    struct Release
    {
        QString file;
        ~Release() { writeFile(file, "3"); }
    } release{opener + QStringLiteral(".release")};
    Environment browser("BROWSER", QByteArray());
    Environment path("PATH", QFile::encodeName(bin.path()));
    auto* status = t.w.findChild<QLabel*>(QStringLiteral("statusLabel"));
    ASSERT_TRUE(status);
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(10);

    VMainForm& f = t.w;
    struct Row
    {
        QList<QAction*> path;
        QString opening, failed; // the status bar's texts
        QString named;           // what the box names
        QByteArray exit;         // the opener's status
    };
    const QString page = webAddressFor(f.patternStoreAction->objectName());
    const QString manual = QString::fromLatin1(kSoftwareManual);
    const Row rows[] = {
        {{f.helpMenu->menuAction(), f.patternStoreAction}, QStringLiteral("Opening %1 in the web browser...").arg(page),
            QStringLiteral("%1 was not opened.").arg(page), page, "3"},
        {{f.helpMenu->menuAction(), f.helpSoftwareManualAction},
            QStringLiteral("Opening the manual %1 in a PDF viewer...").arg(manual),
            QStringLiteral("The manual %1 was not opened.").arg(manual), manual, "3"},
        {{f.helpMenu->menuAction(), f.patternStoreAction}, QStringLiteral("Opening %1 in the web browser...").arg(page),
            QStringLiteral("Ready"), QString(), "0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.opening.toStdString() + " ending with " + r.exit.toStdString());
        for (const char* s : {".running", ".ended", ".release"})
            QFile::remove(opener + QLatin1String(s));
        t.boxes.boxes.clear();
        if (HelpWindow* help = ShellHelp::helpWindow())
            help->close();

        ASSERT_TRUE(chooseFromMenus(t.w, r.path));
        // Said at once, before the opener has even started.
        EXPECT_EQ(status->text(), r.opening);
        if (&r == rows)
            shelltest::screenshot(&t.w, QStringLiteral("help-opening-a-page"));
        ASSERT_TRUE(waitFor([&] { return exists(".running"); }));
        // The choice came back while the opener searches, and the window
        // works meanwhile: its timers run, another entry opens the help.
        EXPECT_FALSE(exists(".ended"));
        const int before = ticks;
        EXPECT_TRUE(waitFor([&] { return ticks >= before + 5; }));
        ASSERT_TRUE(chooseFromMenus(t.w, {f.helpMenu->menuAction(), f.helpTutorialsAction}));
        ASSERT_TRUE(waitFor([&] { return ShellHelp::helpWindow() && ShellHelp::helpWindow()->isVisible(); }));
        EXPECT_EQ(status->text(), r.opening);
        EXPECT_FALSE(exists(".ended")) << "the opener was still searching";
        EXPECT_TRUE(t.boxes.boxes.isEmpty());

        writeFile(opener + QStringLiteral(".release"), r.exit);
        ASSERT_TRUE(waitFor([&] { return status->text() == r.failed; })) << qPrintable(status->text());
        if (r.named.isEmpty()) {
            EXPECT_TRUE(t.boxes.boxes.isEmpty()) << qPrintable(t.boxes.boxes.join('\n'));
            continue;
        }
        ASSERT_EQ(t.boxes.boxes.size(), 1);
        EXPECT_TRUE(t.boxes.boxes.first().contains(r.named)) << qPrintable(t.boxes.boxes.first());
    }
}
