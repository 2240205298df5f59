// The program itself: its command line, its version line, the files it
// makes, and one job answered through the files while it runs.
#include "foundation/settings/Version.h"
#include "tests/common/Wait.h"
#include "runeloom/protocol/GlyphProtocol.h"
#include "tests/common/FullDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// runHelper fills this by position, so the order of the fields matters.
struct HelperRun
{
    int status;
    QByteArray out, err;
};

// Runs the program to its end and collects what it printed, so it suits only command lines that
// end by themselves. A run that outlasts the patience fails the expectation but still returns.
// Relative names in args resolve in cwd, so a stray output file lands in the folder the caller
// lists.
HelperRun runHelper(const QStringList& args, const QString& cwd)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(QStringLiteral(RUNELOOM_PATH), args);
    EXPECT_TRUE(p.waitForFinished(testutil::patience));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Hidden files are included so that a leftover dot file shows up too. entryList sorts by name,
// which lets callers compare whole lists; subfolders are left out.
QStringList files(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

// Used where a test compares standard error byte for byte. The folder must outlive the process
// started with this environment.
QProcessEnvironment quietEnvironment(const QString& runtimeDir)
{
    // Without a runtime folder the toolkit warns on standard error.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return env;
}

} // namespace

TEST(RuneloomProgram, CommandLine)
{
    QTemporaryDir dir;
    const HelperRun help = runHelper({QStringLiteral("--help")}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, QByteArray("Usage: runeloom COMMAND_FILE REPLY_FILE\n"
                                   "Font outline helper of designer. Reads font queries and glyph jobs from\n"
                                   "COMMAND_FILE as the other side appends them, writes the answers to\n"
                                   "REPLY_FILE (created or emptied), and prints its version on standard\n"
                                   "output first. It runs until it is killed, or until an answer cannot be\n"
                                   "written (then it says why on standard error and exits with 1).\n"));
    EXPECT_EQ(help.err, QByteArray());
    // Wrong argument counts, unknown options and files that cannot be
    // used: status 1, the reason on standard error, nothing written.
    const QString command = dir.filePath(QStringLiteral("c.txt"));
    {
        // The block closes the file, which puts its content on disk before the first run reads it.
        QFile f(command);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("QEL_START EOL\n");
    }
    // The link gives the command file a second name, so comparing the two paths as text would not
    // show that they are one file.
    ASSERT_TRUE(QFile::link(command, dir.filePath(QStringLiteral("link.txt"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    // Without write permission the owner can list and enter this folder but not create files in
    // it.
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString usage = QStringLiteral("runeloom: expects a command file and a reply file (try --help)\n");
    const QString sameFile = QStringLiteral(": it is also an input; choose another output\n");
    // Each row holds the arguments and the whole of standard error. The "-x" row has three
    // arguments yet expects the unknown option message, so options are judged before the count.
    const struct
    {
        QStringList args;
        QString err;
    } bad[] = {
        {{}, usage},
        {{QStringLiteral("one")}, usage},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, usage},
        {{QStringLiteral("--version")}, QStringLiteral("runeloom: --version: unknown option (try --help)\n")},
        {{QStringLiteral("-x"), command, QStringLiteral("r.txt")},
         QStringLiteral("runeloom: -x: unknown option (try --help)\n")},
        {{dir.filePath(QStringLiteral("missing.txt")), dir.filePath(QStringLiteral("reply.txt"))},
         QStringLiteral("runeloom: %1: No such file or directory\n").arg(dir.filePath(QStringLiteral("missing.txt")))},
        {{command, command}, QStringLiteral("runeloom: ") + command + sameFile},
        {{command, dir.filePath(QStringLiteral("link.txt"))},
         QStringLiteral("runeloom: ") + dir.filePath(QStringLiteral("link.txt")) + sameFile},
        {{command, dir.filePath(QStringLiteral("no/such/r.txt"))},
         QStringLiteral("runeloom: %1: No such file or directory\n").arg(dir.filePath(QStringLiteral("no/such/r.txt")))},
    };
    // Taken after the setup, so it already holds c.txt and link.txt, and any further name comes
    // from a run.
    const QStringList before = files(dir.path());
    for (const auto& c : bad) {
        const HelperRun r = runHelper(c.args, dir.path());
        EXPECT_EQ(r.status, 1) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_EQ(QString::fromLocal8Bit(r.err), c.err);
        EXPECT_EQ(files(dir.path()), before) << files(dir.path()).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(files(dir.filePath(QStringLiteral("locked"))), QStringList());
    }
    // The listing shows names only and would miss an emptied file. The two rows that name the
    // command file as reply would empty it if the reply were opened before the check for the same
    // file.
    QFile f(command);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("QEL_START EOL\n")) << "the command file is left as it was";
    // A reply folder that takes no files (root writes anyway).
    if (::geteuid() != 0) {
        const QString reply = dir.filePath(QStringLiteral("locked/r.txt"));
        const HelperRun r = runHelper({command, reply}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(QString::fromLocal8Bit(r.err), QStringLiteral("runeloom: %1: Permission denied\n").arg(reply));
    }
    // A file inside a folder without write permission cannot be unlinked by its owner, so the
    // permission returns before the scratch folder is removed.
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(RuneloomProgram, VersionLineThenJobs)
{
    // The runtime folder is separate because the listing of dir at the end must hold exactly the
    // two exchange files.
    QTemporaryDir dir, runtime;
    const QString cmd = dir.filePath(QStringLiteral("guitoruneloom.txt"));
    const QString reply = dir.filePath(QStringLiteral("runeloomtogui.txt"));
    QFile commands(cmd);
    // This creates the command file, which must exist before the helper starts, and keeps it open
    // for the job written later.
    ASSERT_TRUE(commands.open(QIODevice::WriteOnly));
    QFile(reply).open(QIODevice::WriteOnly); // stale content is emptied
    QFile stale(reply);
    stale.open(QIODevice::WriteOnly);
    stale.write("old lines\n");
    // Closing puts the old line on disk before the helper starts, so the size of 0 checked below
    // shows that the helper emptied the file.
    stale.close();

    QProcess p;
    p.setProcessEnvironment(quietEnvironment(runtime.path()));
    p.start(QStringLiteral(RUNELOOM_PATH), {cmd, reply});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForReadyRead(testutil::patience));
    // The first read may bring only part of the line. When the whole line is already there no
    // further wait is made, as nothing more would come and it would time out.
    while (!p.canReadLine())
        ASSERT_TRUE(p.waitForReadyRead(testutil::patience));
    EXPECT_EQ(p.readLine(), QByteArray(Version::s_fullVersion) + '\n');
    QFile replies(reply);
    ASSERT_TRUE(replies.open(QIODevice::ReadOnly));
    // Checked with no wait after the version line, so the helper has to empty the reply file
    // before it prints that line.
    EXPECT_EQ(replies.size(), 0);

    // GEOLOGY contains the letters EOL, which would end the text line after "G". The E is
    // therefore sent as %45, its hexadecimal code.
    commands.write("QEL_STARTEOL\nQEL_CMD_PREFIX spacing EOL\nQEL_CMD_PREFIX family DejaVu SansEOL\n"
                   "QEL_CMD_PREFIX pointSize 24EOL\nQEL_CMD_PREFIX fontWeight 50EOL\n"
                   "QEL_CMD_PREFIX fontStyle EOL\nQEL_CMD_PREFIX alignment 48EOL\n"
                   "QEL_CMD_PREFIX arcDegrees 0EOL\nG%45OLOGYEOL\nQEL_EOFEOL\n");
    // The file stays open, so without the flush the job could sit in the buffer while the loop
    // below runs to its deadline.
    commands.flush();
    QByteArray got;
    // One deadline covers the whole answer. The end mark is looked for in all the bytes so far, as
    // it may be split between two reads; readAll returns only what was added since the last one.
    const QDeadlineTimer patience(testutil::patience);
    while (!got.contains("QEL_EOFEOL\n") && !patience.hasExpired()) {
        QThread::msleep(10);
        got += replies.readAll();
    }
    ASSERT_TRUE(got.startsWith("QEL_STARTEOL\n55 G%45OLOGYEOL\n53 0 0 EOL\n")) << got.left(80).constData();
    ASSERT_TRUE(got.endsWith("QEL_EOFEOL\n"));
    // The escaped word is 9 bytes long but gives 7 of these records, so %45 counts as one
    // character.
    EXPECT_EQ(got.count("\n52 0 0 EOL\n"), 7); // one per character of GEOLOGY
    EXPECT_EQ(got.count("\n54 "), 1);

    // The helper does not end by itself after a job. Waiting for its end before reading gathers
    // all it still had to say.
    p.kill();
    p.waitForFinished();
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray()); // the version line only
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
    EXPECT_EQ(files(dir.path()),
              (QStringList{QStringLiteral("guitoruneloom.txt"), QStringLiteral("runeloomtogui.txt")}));
}

// Output that cannot be written ends the helper with a message and status 1,
// never a silent run: its help and its version line on a full standard
// output, and a reply on a full disk (the other side then sees it gone
// instead of waiting on an empty reply).
TEST(RuneloomProgram, WhatCannotBeWrittenEndsItWithAMessage)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir, runtime;
    // The reason is taken from the system's own text for ENOSPC, not spelled out here.
    const QString full = QStringLiteral("runeloom: standard output: %1\n").arg(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    {
        QProcess p;
        // Each write to this device fails with ENOSPC, so the helper has to notice that its help
        // text was lost.
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(RUNELOOM_PATH), {QStringLiteral("--help")});
        ASSERT_TRUE(p.waitForFinished(testutil::patience));
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardError()), full);
    }
    const QString cmd = dir.filePath(QStringLiteral("guitoruneloom.txt"));
    // With an empty command file the helper would wait for jobs, so the end expected next has to
    // come from the lost version line.
    QFile(cmd).open(QIODevice::WriteOnly);
    {
        QProcess p;
        p.setProcessEnvironment(quietEnvironment(runtime.path()));
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(RUNELOOM_PATH), {cmd, dir.filePath(QStringLiteral("reply.txt"))});
        ASSERT_TRUE(p.waitForFinished(testutil::patience)) << "the helper kept running without its version line out";
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardError()), full);
    }

    FullDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << qPrintable(disk.reason());
    // Only the reply is on the small disk. The command file stays in dir and can still be written
    // once the disk is full.
    const QString reply = disk.path(QStringLiteral("runeloomtogui.txt"));
    QProcess p;
    p.setProcessEnvironment(quietEnvironment(runtime.path()));
    p.start(QStringLiteral(RUNELOOM_PATH), {cmd, reply});
    ASSERT_TRUE(p.waitForReadyRead(testutil::patience));
    EXPECT_EQ(p.readLine(), QByteArray(Version::s_fullVersion) + '\n');
    // Filled only after the version line, when the reply file is already open, so that the answer
    // fails and not the start.
    ASSERT_TRUE(disk.fill());
    QFile commands(cmd);
    ASSERT_TRUE(commands.open(QIODevice::Append));
    commands.write("QEL_STARTEOL\nQEL_CMD_PREFIX queryFont 1EOL\nQEL_EOFEOL\n");
    commands.flush();
    // The result is kept so that a helper still running is killed before the assertion leaves the
    // test.
    const bool ended = p.waitForFinished(testutil::patience);
    if (!ended)
        p.kill();
    ASSERT_TRUE(ended) << "the helper kept running after a reply was lost";
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardError()),
              QStringLiteral("runeloom: %1: %2\n").arg(reply, QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_EQ(disk.names(), QStringList{QStringLiteral("runeloomtogui.txt")});
}
