/*
 * Exercises the file copy, the log and the timer against real files in temporary folders. fileCopy
 * answers with a null string on success and otherwise with a message that starts with the path at
 * fault. The log tests run initUtilAt, send messages through Qt's own logging calls, and compare
 * the file's bytes. The death test checks how a fatal message ends the process, which needs a
 * child process for each case.
 */
#include "foundation/runtime/Util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include "tests/common/TestUtil.h"
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so compare the result with non-empty data.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE leaves only this helper; the calling test goes on. The data is flushed when
// f is destroyed at the return.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(Util, FileCopyCopiesAndReportsErrors)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src.bin"));
    QByteArray data(10000, 'x');
    // The odd last byte makes a lost or wrong tail visible.
    data[9999] = 'y';
    writeFile(src, data);
    const QString dst = dir.filePath(QStringLiteral("dst.bin"));
    EXPECT_TRUE(fileCopy(src, dst).isNull());
    EXPECT_EQ(readAll(dst), data);

    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_EQ(fileCopy(missing, dst), missing + QStringLiteral(": No such file or directory"));

    const QString badDst = dir.filePath(QStringLiteral("no/such/dir"));
    EXPECT_EQ(fileCopy(src, badDst), badDst + QStringLiteral(": No such file or directory"));
}

TEST(Util, FileCopyOntoAFullDiskFailsAndLeavesTheDeviceAlone)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src.bin"));
    writeFile(src, QByteArray(100, 'a'));
    EXPECT_EQ(fileCopy(src, QStringLiteral("/dev/full")),
              QStringLiteral("/dev/full: short write -- disk full?"));
    // A failed copy removes its partial target, as the next test shows, but a device node must
    // survive that clean-up.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full")));
}

TEST(Util, FileCopyFromAnUnreadableSourceRemovesThePartialCopy)
{
    QTemporaryDir dir;
    // A folder opens for reading but yields no bytes before an error.
    const QString src = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(src));
    const QString dst = dir.filePath(QStringLiteral("dst.bin"));
    EXPECT_EQ(fileCopy(src, dst), src + QStringLiteral(": premature end-of-file?"));
    EXPECT_FALSE(QFileInfo::exists(dst));
}

TEST(Util, LogReceivesToolkitMessagesAndTimingLines)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("tslog.txt"));
    initUtilAt(log);
    qWarning("first line");
    qDebug() << "second";
    perfPrintInSeconds("step %d", 3);
    closeUtil();
    const QList<QByteArray> lines = readAll(log).split('\n');
    // Guards the indexing below; the newline after the last message adds an empty element to the
    // split.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "first line");
    EXPECT_EQ(lines[1], "second");
    EXPECT_TRUE(lines[2].startsWith("step 3: 0 ")) << lines[2].constData();
}

TEST(Util, LogKeptOrEmptiedButNeverOverwritesOtherWriters)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("tslog.txt"));
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier\n");
    }
    initUtilAt(log, true);
    qWarning("mine");
    {
        // Another process appends to the same log meanwhile.
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("theirs\n");
    }
    // The file held 13 bytes ("earlier" and "mine" with their newlines) before the other writer
    // came. A log writing at its own remembered offset would now put this line over "theirs".
    qWarning("mine again");
    closeUtil();
    EXPECT_EQ(readAll(log), QByteArray("earlier\nmine\ntheirs\nmine again\n"));

    initUtilAt(log);
    qWarning("fresh");
    // Read while the log is still open, so a message must reach the file without waiting for
    // closeUtil.
    EXPECT_EQ(readAll(log), QByteArray("fresh\n"));
    truncateLog();
    qWarning("after");
    closeUtil();
    EXPECT_EQ(readAll(log), QByteArray("after\n"));
}

TEST(Util, TimerCountsMicroseconds)
{
    uint64_t a = hrTimer();
    uint64_t b = hrTimer();
    EXPECT_GE(b, a);
    // The bound is 1.6e15 microseconds, about 50 years, so a count since boot would fail; the
    // timer must count from a far earlier epoch, as Unix time does.
    EXPECT_GT(a, uint64_t(1600000000) * 1000000u);
}

using UtilDeathTest = ::testing::Test;

TEST_F(UtilDeathTest, FatalMessageEndsTheProcessWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each child runs the test again in a new process and ends without
    // destructors, so a folder it made would be left behind: the children
    // take the folder the parent made, named in their environment.
    const char* folderVariable = "QEL_UTIL_DEATH_TEST_DIR";
    std::optional<QTemporaryDir> made;
    QString folder = qEnvironmentVariable(folderVariable);
    if (folder.isEmpty()) {
        made.emplace();
        ASSERT_TRUE(made->isValid());
        folder = made->path();
        qputenv(folderVariable, QFile::encodeName(folder));
    }
    const QDir dir(folder);
    const QString log = dir.filePath(QStringLiteral("tslog.txt"));
    // qFatal aborts by default; exit status 1 shows that the installed handler ended the process
    // first. The empty pattern accepts whatever the child prints.
    EXPECT_EXIT(
        {
            initUtilAt(log);
            qFatal("broken invariant");
        },
        ::testing::ExitedWithCode(1), "");
    // Without a writable log folder the messages go to /dev/null and a fatal
    // message still ends the process with status 1.
    EXPECT_EXIT(
        {
            initUtilAt(dir.filePath(QStringLiteral("missing/dir/tslog.txt")));
            qFatal("still fatal");
        },
        ::testing::ExitedWithCode(1), "");
    // Only the process that made the folder clears the variable; otherwise a repeated run would
    // pick up a folder already deleted.
    if (made)
        qunsetenv(folderVariable);
}
