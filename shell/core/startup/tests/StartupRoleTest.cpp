/*
 * Tests the start-up decision, the installation check and the log's version lines. Most cases live
 * in one table whose rows go through parseCommandLine and then decideStartup, as a real start
 * would, and are compared by role, request line and file list. The counters get a test of their
 * own because the table sees just their effect. The installation test changes the current folder
 * of the whole process and puts it back at its end.
 */
#include "shell/core/startup/StartupRole.h"

#include "tests/common/TestUtil.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives roles a readable name, so that a failing row prints "install" and not a number. A role
// added to the enum needs a case here, or it shows up as "?".
const char* roleName(StartupRole r)
{
    switch (r) {
    case StartupRole::HandOff: return "hand-off";
    case StartupRole::Install: return "install";
    case StartupRole::Firmware: return "firmware";
    case StartupRole::Compile: return "compile";
    case StartupRole::CompileRefused: return "compile refused";
    case StartupRole::Interactive: return "interactive";
    }
    return "?";
}

} // namespace

// Each row is one start from the folder "/w", so a relative "x.mpc" is expected as "/w/x.mpc" and
// "../p/y.mpc" as "/p/y.mpc". Rows with the same arguments but a different `server` value show
// what a running instance changes: "-t x.mpc" is refused with one and compiled without.
TEST(StartupRole, DecisionTable)
{
    struct Case
    {
        QStringList args;
        bool server;
        const char* role;
        // Rows for the other roles hold "", which equals the null QByteArray that decideStartup
        // leaves there, since the comparison looks at the contents alone.
        QByteArray request; // hand-off only
        QStringList files;
    };
    const Case cases[] = {
        {{}, true, "hand-off", "TSclient,notify\n", {}},
        {{"-t"}, true, "hand-off", "TSclient,notify\n", {}},
        {{"-install", "a", "b"}, true, "hand-off", "TSclient,open,0,/w/a,/w/b\n", {"/w/a", "/w/b"}},
        {{"-install", "lib.mpn"}, true, "hand-off", "TSclient,open,0,/w/lib.mpn\n", {"/w/lib.mpn"}},
        {{"/fw/Control.DUZ"}, true, "hand-off", "TSclient,open,3,/fw/Control.DUZ\n", {"/fw/Control.DUZ"}},
        // A compile while an instance runs: nothing is handed to it.
        {{"-t", "x.mpc"}, true, "compile refused", "", {"/w/x.mpc"}},
        {{"x.mpc", "-t", "y.mpc"}, true, "compile refused", "", {"/w/x.mpc", "/w/y.mpc"}},
        // A collection or a firmware image goes to the instance, "-t" or
        // not, as a start without one takes them before a compile.
        {{"-t", "-install", "lib.mpn"}, true, "hand-off", "TSclient,open,0,/w/lib.mpn\n", {"/w/lib.mpn"}},
        {{"-t", "-install", "lib.mpn"}, false, "install", "", {"/w/lib.mpn"}},
        {{"-t", "c.duz"}, true, "hand-off", "TSclient,open,3,/w/c.duz\n", {"/w/c.duz"}},
        {{"-t", "c.duz"}, false, "firmware", "", {"/w/c.duz"}},
        {{"-x", "../p/y.mpc"}, true, "hand-off", "TSclient,open,0,/p/y.mpc\n", {"/p/y.mpc"}},
        {{"-firmware"}, true, "hand-off", "TSclient,open,3,\n", {}},
        {{}, false, "interactive", "", {}},
        {{"-x"}, false, "interactive", "", {}},
        {{"x.mpc"}, false, "interactive", "", {"/w/x.mpc"}},
        {{"-t", "x.mpc"}, false, "compile", "", {"/w/x.mpc"}},
        {{"-t"}, false, "compile", "", {}},
        {{"a.MPN", "b.mpn"}, false, "install", "", {"/w/a.MPN", "/w/b.mpn"}},
        {{"-install", "-firmware", "c.mpn"}, false, "install", "", {"/w/c.mpn"}},
        {{"c.duz"}, false, "firmware", "", {"/w/c.duz"}},
        {{"-firmware"}, false, "firmware", "", {}},
        // Only the first file selects a mode.
        {{"x.mpc", "c.duz"}, false, "interactive", "", {"/w/x.mpc", "/w/c.duz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.args.join(' ') + (c.server ? " (server)" : "")).toStdString());
        // A new state for each row is needed, because parseCommandLine adds to the counters and
        // the file list and does not reset them.
        StartupState s;
        parseCommandLine(s, c.args, QStringLiteral("/w"));
        const StartupDecision d = decideStartup(s, c.server);
        EXPECT_STREQ(roleName(d.role), c.role);
        EXPECT_EQ(d.request, c.request);
        EXPECT_EQ(d.files, c.files);
    }
}

TEST(StartupRole, CommandLineCounters)
{
    StartupState s;
    // "-T", "-Install" and "-" begin with a dash but match no option and are ignored; the empty
    // argument names no file. What remains is "-t" twice, hence a count of 2.
    parseCommandLine(s, {"-t", "-t", "-T", "-Install", "", "-"}, QStringLiteral("/w"));
    EXPECT_EQ(s.testMode, 2);
    EXPECT_EQ(s.installMode, 0); // options are compared with regard to case
    EXPECT_EQ(s.operation, 0);   // "-t" leaves the operation alone
    EXPECT_TRUE(s.filesToOpen.isEmpty());

    // Files handed over by the desktop before the command line come first.
    StartupState q;
    // The path put in beforehand is kept as it is; only the argument is resolved against "/w" and
    // appended after it.
    q.filesToOpen << QStringLiteral("/d/first.mpc");
    parseCommandLine(q, {"second.mpc"}, QStringLiteral("/w"));
    EXPECT_EQ(q.filesToOpen, (QStringList{"/d/first.mpc", "/w/second.mpc"}));
    EXPECT_EQ(q.operation, 1);
}

TEST(StartupRole, InstallationCheckTriesTheParentFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString bin = root + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // findInstallation changes the current folder even when it fails, so the old one is remembered
    // here and restored in the last line, before the temporary folder is removed.
    const QString old = QDir::currentPath();
    EXPECT_FALSE(findInstallation(bin));

    const char* const files[] = {"/data/surfaces.mpn", "/woods1/Pine_Natural.jpg", "/forms/StartupWizard.html"};
    for (const char* f : files) {
        // Checked before each file is made, thus with none, one and two of the three present: an
        // incomplete set must not pass.
        EXPECT_FALSE(validateDir(root));
        const QString path = root + QLatin1String(f);
        QDir().mkpath(QFileInfo(path).path());
        QFile(path).open(QIODevice::WriteOnly);
    }
    EXPECT_TRUE(validateDir(root));
    EXPECT_TRUE(findInstallation(bin));
    // The parent was accepted, so it is now the current folder. canonicalPath() resolves symbolic
    // links, as the system may do for the current folder when the temporary folder lies behind
    // one.
    EXPECT_EQ(QDir::currentPath(), QDir(root).canonicalPath());
    // A folder where a file should be does not count.
    QFile::remove(root + QStringLiteral("/forms/StartupWizard.html"));
    QDir().mkpath(root + QStringLiteral("/forms/StartupWizard.html"));
    EXPECT_FALSE(validateDir(root));
    // Here the folder itself cannot be entered, so the answer is false at once and the parent is
    // not tried.
    EXPECT_FALSE(findInstallation(root + QStringLiteral("/missing")));
    QDir::setCurrent(old);
}

// The expected texts repeat the values held in Version and have to change along with them. They
// contain no " DEV:" part, which would stand between the version (or " Beta") and " Build".
TEST(StartupRole, VersionLinesOfTheLog)
{
    EXPECT_EQ(versionLogText(false), QByteArray("Tessellan Version 3.102 Build 12440\nLinux x86_64, Qt 6\n"));
    EXPECT_EQ(versionLogText(true), QByteArray("Tessellan Version 3.102 Beta Build 12440\nLinux x86_64, Qt 6\n"));
}
