// The program itself: its command line, its version line, the files it
// makes, and one job answered through the files while it runs.
#include "foundation/runtime/Version.h"
#include "runeloom/protocol/GlyphProtocol.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct HelperRun
{
    int status;
    QByteArray out, err;
};

HelperRun runHelper(const QStringList& args, const QString& cwd)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(QStringLiteral(RUNELOOM_PATH), args);
    EXPECT_TRUE(p.waitForFinished(20000));
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QStringList files(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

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
                                   "output first. It runs until it is killed.\n"));
    EXPECT_EQ(help.err, QByteArray());
    // Wrong argument counts and a command file that cannot be opened:
    // status 1, nothing written anywhere.
    const QStringList bad[] = {{},
                               {QStringLiteral("one")},
                               {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                               {dir.filePath(QStringLiteral("missing.txt")), dir.filePath(QStringLiteral("reply.txt"))}};
    for (const QStringList& args : bad) {
        const HelperRun r = runHelper(args, dir.path());
        EXPECT_EQ(r.status, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.out, QByteArray());
        EXPECT_EQ(r.err, QByteArray());
        EXPECT_TRUE(files(dir.path()).isEmpty()) << files(dir.path()).join(QLatin1Char(' ')).toStdString();
    }
    // A reply file that cannot be made.
    QFile(dir.filePath(QStringLiteral("c.txt"))).open(QIODevice::WriteOnly);
    const HelperRun r = runHelper({dir.filePath(QStringLiteral("c.txt")), dir.filePath(QStringLiteral("no/such/r.txt"))},
                            dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(files(dir.path()), QStringList{QStringLiteral("c.txt")});
}

TEST(RuneloomProgram, VersionLineThenJobs)
{
    QTemporaryDir dir, runtime;
    const QString cmd = dir.filePath(QStringLiteral("guitoruneloom.txt"));
    const QString reply = dir.filePath(QStringLiteral("runeloomtogui.txt"));
    QFile commands(cmd);
    ASSERT_TRUE(commands.open(QIODevice::WriteOnly));
    QFile(reply).open(QIODevice::WriteOnly); // stale content is emptied
    QFile stale(reply);
    stale.open(QIODevice::WriteOnly);
    stale.write("old lines\n");
    stale.close();

    QProcess p;
    p.setProcessEnvironment(quietEnvironment(runtime.path()));
    p.start(QStringLiteral(RUNELOOM_PATH), {cmd, reply});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForReadyRead(20000));
    while (!p.canReadLine())
        ASSERT_TRUE(p.waitForReadyRead(20000));
    EXPECT_EQ(p.readLine(), QByteArray(Version::s_fullVersion) + '\n');
    QFile replies(reply);
    ASSERT_TRUE(replies.open(QIODevice::ReadOnly));
    EXPECT_EQ(replies.size(), 0);

    commands.write("QEL_STARTEOL\nQEL_CMD_PREFIX spacing EOL\nQEL_CMD_PREFIX family DejaVu SansEOL\n"
                   "QEL_CMD_PREFIX pointSize 24EOL\nQEL_CMD_PREFIX fontWeight 50EOL\n"
                   "QEL_CMD_PREFIX fontStyle EOL\nQEL_CMD_PREFIX alignment 48EOL\n"
                   "QEL_CMD_PREFIX arcDegrees 0EOL\nG%45OLOGYEOL\nQEL_EOFEOL\n");
    commands.flush();
    QByteArray got;
    for (int i = 0; i < 1000 && !got.contains("QEL_EOFEOL\n"); ++i) {
        QThread::msleep(10);
        got += replies.readAll();
    }
    ASSERT_TRUE(got.startsWith("QEL_STARTEOL\n55 G%45OLOGYEOL\n53 0 0 EOL\n")) << got.left(80).constData();
    ASSERT_TRUE(got.endsWith("QEL_EOFEOL\n"));
    EXPECT_EQ(got.count("\n52 0 0 EOL\n"), 7); // one per character of GEOLOGY
    EXPECT_EQ(got.count("\n54 "), 1);

    p.kill();
    p.waitForFinished();
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray()); // the version line only
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
    EXPECT_EQ(files(dir.path()),
              (QStringList{QStringLiteral("guitoruneloom.txt"), QStringLiteral("runeloomtogui.txt")}));
}
