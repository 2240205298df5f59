// Outputs that replace their target whole or not at all.
#include "foundation/io/SafeFile.h"
#include "tests/common/AsOtherUser.h"
#include "tests/common/FullDisk.h"
#include "tests/common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened yields a marker text, so a comparison tells a missing or locked
// file from an empty one.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// An ASSERT that fails here returns from this helper only: the test is marked failed, but its next
// line still runs. The bytes reach the file when f goes out of scope and closes.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The names in the folder, hidden ones too.
QStringList names(const QString& folder)
{
    // QDir::System is needed for pipes and dangling links to be listed. Sorting by name lets
    // callers compare the result with a fixed list, which also catches a leftover temporary under
    // whatever name it has.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Google Test builds a new fixture for each test, so each starts with an empty folder of its own,
// which QTemporaryDir removes at the end.
class SafeFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString at(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(SafeFileTest, ReplacesTheTargetKeepingItsPermissionsAndLeavesNoTemporary)
{
    put(at("out.bin"), "old");
    // Under the usual mask of 022 a new file would get 0644, so finding 0640 afterwards shows that
    // the old file's mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(at("out.bin")).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(writeFileSafely(at("out.bin"), "new bytes", &error)) << qPrintable(error);
    EXPECT_EQ(contents(at("out.bin")), "new bytes");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(at("out.bin")).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with the set-id and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(names(dir.path()), QStringList {"out.bin"});

    // A new file is made as any new file is: the process's mask applies.
    const mode_t mask = ::umask(022);
    // With the mask pinned to 022 the result does not depend on who runs the test: 0666 without
    // 022 is 0644. The mask belongs to the whole process, so the former one is put back for the
    // tests that follow.
    ASSERT_TRUE(writeFileSafely(at("fresh.bin"), "x", &error)) << qPrintable(error);
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(at("fresh.bin")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(SafeFileTest, RefusesTargetsThatAreInputsOrNoRegularFiles)
{
    put(at("in.mpc"), "input");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(at("in.mpc"), at("link.mpc")));
    // A hard link is an equal second name of the same file. Resolving paths cannot reveal that, so
    // this case needs a comparison of the files themselves.
    ASSERT_EQ(::link(QFile::encodeName(at("in.mpc")).constData(), QFile::encodeName(at("hard.mpc")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0600), 0);
    // "nowhere" is never created, so this link exists while its destination does not.
    ASSERT_TRUE(QFile::link(at("nowhere"), at("dangling")));
    const QStringList inputs {at("in.mpc")};
    const struct
    {
        // The paths through "sub/.." and "/./" spell the input differently, while "sub/in.mpc"
        // shares only its last name with it and must be allowed.
        QString target;
        const char* reason; // null: allowed
    } cases[] = {
        {at("in.mpc"), "it is also an input; choose another output"},
        {at("sub/../in.mpc"), "it is also an input; choose another output"},
        {at("link.mpc"), "it is also an input; choose another output"},
        {at("hard.mpc"), "it is also an input; choose another output"},
        {dir.path() + "/./in.mpc", "it is also an input; choose another output"},
        {at("sub"), "it is a folder"},
        {at("pipe"), "it is not a regular file (a device, pipe or socket)"},
        {QStringLiteral("/dev/full"), "it is not a regular file (a device, pipe or socket)"},
        {QStringLiteral("/dev/null"), "it is not a regular file (a device, pipe or socket)"},
        {at("dangling"), "it is a link to a file that cannot be reached"},
        {QString(), "no file name"},
        {at("other.mpc"), nullptr},
        {at("sub/in.mpc"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // The static check and open() must agree: each refused target is tried both ways and has
        // to give the same reason.
        const QString why = SafeFile::refusal(c.target, inputs);
        if (!c.reason) {
            // Permission is signalled by a null string, not merely an empty one.
            EXPECT_TRUE(why.isNull()) << qPrintable(why);
            continue;
        }
        EXPECT_EQ(why, QString::fromLatin1(c.reason));
        SafeFile f(c.target, inputs);
        EXPECT_FALSE(f.open());
        EXPECT_EQ(f.errorString(), QString::fromLatin1(c.reason));
    }
    // A refused open must not have truncated the input, which could also have happened through one
    // of its links.
    EXPECT_EQ(contents(at("in.mpc")), "input");
    EXPECT_EQ(QFileInfo(at("pipe")).isFile(), false) << "the pipe is still a pipe";
    // "other.mpc" is absent because allowed targets are only asked about, never opened. Any
    // further name would be a temporary left by a refused open.
    EXPECT_EQ(names(dir.path()), (QStringList {"dangling", "hard.mpc", "in.mpc", "link.mpc", "pipe", "sub"}));
}

TEST_F(SafeFileTest, AMissingFolderIsNamedAsSuch)
{
    QString error;
    // Several levels are missing, and the save must report that rather than create them.
    EXPECT_FALSE(writeFileSafely(at("no/such/folder/x.bin"), "x", &error));
    EXPECT_EQ(error, "its folder does not exist");
}

TEST_F(SafeFileTest, ALinkedTargetIsReplacedThroughItsLink)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    put(at("real/data.bin"), "old");
    ASSERT_TRUE(QFile::link(at("real/data.bin"), at("link.bin")));
    QString error;
    ASSERT_TRUE(writeFileSafely(at("link.bin"), "new", &error)) << qPrintable(error);
    // A rename onto the link's own path would turn the link into a plain file and leave the old
    // data in "real".
    EXPECT_TRUE(QFileInfo(at("link.bin")).isSymLink());
    EXPECT_EQ(contents(at("real/data.bin")), "new");
    // The destination's folder is the one searched for leftovers here.
    EXPECT_EQ(names(at("real")), QStringList {"data.bin"});
}

TEST_F(SafeFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    // A file size limit makes a write fail the way a full disk does.
    put(at("out.bin"), "the earlier contents");
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Once it is ignored,
    // the write returns EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again afterwards. The 10000 bytes
    // written below cannot fit in 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    SafeFile f(at("out.bin"));
    const bool opened = f.open();
    // The outcome is only stored here and is checked after the limit and the handler are restored,
    // so that a failing ASSERT cannot leave the process with either of them changed.
    const bool wrote = opened && f.write(QByteArray(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(opened) << qPrintable(f.errorString());
    EXPECT_FALSE(wrote);
    EXPECT_EQ(f.errorString(), QString::fromLocal8Bit(std::strerror(EFBIG)));
    // A commit after a failed write must fail too, or a cut-off file would replace the good one.
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(contents(at("out.bin")), "the earlier contents");
    EXPECT_EQ(names(dir.path()), QStringList {"out.bin"});
}

TEST_F(SafeFileTest, AFullDiskKeepsTheOldFileAndSaysSo)
{
    FullDisk disk;
    // Without such a disk the test is skipped, not failed.
    if (!disk.mounted())
        GTEST_SKIP() << qPrintable(disk.reason());
    const QString target = disk.path(QStringLiteral("x.cod"));
    // The old file has to be written before the disk is filled, as there is no room for it later.
    put(target, "the earlier program");
    ASSERT_TRUE(disk.fill());
    // Small and large outputs alike: nothing fits, the old bytes stay.
    for (const qsizetype size : {qsizetype(1), qsizetype(100), qsizetype(200000)}) {
        QString error;
        EXPECT_FALSE(writeFileSafely(target, QByteArray(size, 'x'), &error)) << size;
        EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOSPC))) << size;
        EXPECT_EQ(contents(target), "the earlier program");
        EXPECT_EQ(disk.names(), QStringList {"x.cod"}) << "no temporary left";
    }
}

// File names up to the file system's limit of 255 bytes save and replace,
// whatever characters fill them; one byte more is refused by the system.
TEST_F(SafeFileTest, NamesUpToTheLimitSaveAndReplace)
{
    // The limit counts bytes, not characters: 123 of these plus ".ptn" make 250 bytes but only 127
    // characters.
    const QString e = QString::fromUtf8("\xc3\xa9"); // two bytes in UTF-8
    const struct
    {
        QString name;
        int bytes;
    } cases[] = {
        {QString(236, 'a') + ".mpc", 240},
        {QString(237, 'a') + ".mpc", 241},
        {QString(246, 'b') + ".ptn", 250},
        {e.repeated(123) + ".ptn", 250},
        {QString(251, 'c') + ".cod", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // This guards the table itself: if file names were encoded differently, the byte counts
        // would not test what they claim.
        ASSERT_EQ(QFile::encodeName(c.name).size(), c.bytes);
        QString error;
        // The first save creates the file and the second replaces it, so both paths meet each name
        // length.
        ASSERT_TRUE(writeFileSafely(at(c.name), "first", &error)) << qPrintable(error);
        ASSERT_TRUE(writeFileSafely(at(c.name), "second", &error)) << qPrintable(error);
        EXPECT_EQ(contents(at(c.name)), "second");
        EXPECT_EQ(names(dir.path()), QStringList {c.name}) << "no temporary left";
        ASSERT_TRUE(QFile::remove(at(c.name)));
    }
    QString error;
    // 252 characters plus ".cod" make 256 bytes, one over the limit.
    EXPECT_FALSE(writeFileSafely(at(QString(252, 'd') + ".cod"), "x", &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
    EXPECT_TRUE(names(dir.path()).isEmpty()) << qPrintable(names(dir.path()).join(' '));
}

TEST_F(SafeFileTest, OutputsFinishedTogetherReplaceNothingUntilCommitted)
{
    put(at("a.png"), "old a");
    {
        // The inner scope matters: its end destroys both objects while they are finished but not
        // committed, and that must remove their temporaries.
        SafeFile a(at("a.png")), b(at("b.cut"));
        ASSERT_TRUE(a.open() && a.write("new a") && a.finish());
        ASSERT_TRUE(b.open() && b.write("new b") && b.finish());
        EXPECT_EQ(contents(at("a.png")), "old a");
        EXPECT_FALSE(QFileInfo::exists(at("b.cut")));
        EXPECT_EQ(names(dir.path()).size(), 3) << "the target and two temporaries";
        // Dropped without a commit, as when a later step fails.
    }
    EXPECT_EQ(names(dir.path()), QStringList {"a.png"});
    EXPECT_EQ(contents(at("a.png")), "old a");

    SafeFile a(at("a.png")), b(at("b.cut"));
    ASSERT_TRUE(a.open() && a.write("new a") && a.finish());
    ASSERT_TRUE(b.open() && b.write("new b") && b.finish());
    // The commits run one after the other, and b is tried only if a succeeded.
    ASSERT_TRUE(a.commit() && b.commit());
    EXPECT_EQ(contents(at("a.png")), "new a");
    EXPECT_EQ(contents(at("b.cut")), "new b");
    EXPECT_EQ(names(dir.path()), (QStringList {"a.png", "b.cut"}));
}

// A folder the user may write in but not list (mode 0733, another's): the
// rename replaces the file and the folder cannot be opened for its sync.
// The save has succeeded all the same, and says so. The super-user lists
// any folder, so under the super-user the save runs as another user.
TEST_F(SafeFileTest, AFolderThatMayBeWrittenButNotListedTakesTheSave)
{
    // The test runs itself again as another user. The variable marks that second run and carries
    // the target, so it does just the save and returns; the first run checks the result.
    if (const QByteArray given = qgetenv("SAFEFILE_UNLISTED_TARGET"); !given.isEmpty()) {
        QString error;
        EXPECT_TRUE(writeFileSafely(QFile::decodeName(given), "new bytes", &error)) << qPrintable(error);
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        return;
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("box"));
    const QString target = at("box/out.bin");
    put(target, "old");
    const QByteArray box = QFile::encodeName(at("box"));
    if (::geteuid() == 0) {
        if (const QString why = testutil::otherUserUnavailable(); !why.isNull())
            GTEST_SKIP() << qPrintable(why);
        // QTemporaryDir makes its folder for the owner alone. With 0711 the other user can pass
        // through it to "box" without listing it.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        ASSERT_EQ(::chmod(box.constData(), 0733), 0);
        QProcessEnvironment env;
        env.insert(QStringLiteral("SAFEFILE_UNLISTED_TARGET"), target);
        EXPECT_EQ(testutil::runTestAsOtherUser(
                      QStringLiteral("SafeFileTest.AFolderThatMayBeWrittenButNotListedTakesTheSave"), env),
                  0)
            << "the save as another user";
    } else {
        // Its owner's own folder without the right to list it.
        ASSERT_EQ(::chmod(box.constData(), 0333), 0);
        QString error;
        EXPECT_TRUE(writeFileSafely(target, "new bytes", &error)) << qPrintable(error);
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    }
    // Reading is allowed again so that names() can list the folder and the fixture can delete it.
    ASSERT_EQ(::chmod(box.constData(), 0755), 0);
    EXPECT_EQ(contents(target), "new bytes");
    EXPECT_EQ(names(at("box")), QStringList {"out.bin"});
}

} // namespace
