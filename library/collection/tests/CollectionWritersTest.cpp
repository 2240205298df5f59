// Collections written by more than one program at a time, and collection
// files another program locks, damages or protects: nothing stored is lost
// or given a taken ID, a refused write leaves the file as it was, and every
// failure says which file and why, without changing a byte of it.
#include "library/collection/Collection.h"
#include "library/tests/LibraryTestUtil.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/AsOtherUser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using libtest::bytesOf;
using libtest::rows;
using libtest::shell;
using library::DbFault;

namespace {

Pattern* ramp(const QString& name, uint16_t top = 16384)
{
    const uint16_t h[6] = {0, 100, 200, 300, 400, top};
    auto* p = new Pattern(name, 3, 2, h);
    p->setItemName(name, false);
    return p;
}

// What one racing writer does, reproducibly from its tag: adds its own
// items, now and then overwrites the shared item and deletes one of its
// own. The names it must leave behind are those it added and kept.
struct WriterPlan
{
    static constexpr int kSteps = 40;
    static QString name(const QString& tag, int i) { return QStringLiteral("%1-%2").arg(tag).arg(i); }
    static bool overwrites(int i) { return i % 5 == 0; }
    static bool deletes(int i) { return i % 7 == 6; }
    static QSet<QString> kept(const QString& tag)
    {
        QSet<QString> out;
        for (int i = 0; i < kSteps; ++i) {
            out << name(tag, i);
            if (deletes(i))
                out.remove(name(tag, i - 3));
        }
        return out;
    }
};

// The child's side: exits 0 when every step stored what it should.
int runWriter(const QString& path, const QString& tag)
{
    CollectionRef c(Collection::open(path, false));
    if (!c)
        return 2;
    QMap<QString, int> ids;
    for (int i = 0; i < WriterPlan::kSteps; ++i) {
        const QString name = WriterPlan::name(tag, i);
        const int id = c->addItem(ramp(name), 0);
        if (id <= 0) {
            fprintf(stderr, "add %s failed: %s\n", qPrintable(name), qPrintable(c->lastError()));
            return 3;
        }
        ids[name] = id;
        if (WriterPlan::overwrites(i) && c->replaceItem(ramp(QStringLiteral("shared"), 1000 + i), 0) <= 0) {
            fprintf(stderr, "overwrite failed: %s\n", qPrintable(c->lastError()));
            return 4;
        }
        if (WriterPlan::deletes(i) && !c->deleteItem(ids[WriterPlan::name(tag, i - 3)])) {
            fprintf(stderr, "delete failed: %s\n", qPrintable(c->lastError()));
            return 5;
        }
    }
    return 0;
}

} // namespace

// Not a test of its own: the body of a writer process the race test starts.
TEST(CollectionWriters, WriterProcess)
{
    const QString path = qEnvironmentVariable("LIBRARY_WRITER_FILE");
    if (path.isEmpty())
        GTEST_SKIP() << "run by TwoProcessesAddOverwriteAndDeleteWithoutLossOrCollision";
    const int status = runWriter(path, qEnvironmentVariable("LIBRARY_WRITER_TAG"));
    fflush(stderr);
    _exit(status);
}

TEST(CollectionWriters, TwoProcessesAddOverwriteAndDeleteWithoutLossOrCollision)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("favorites.mpn");
    {
        CollectionRef c(Collection::open(path, true));
        ASSERT_TRUE(c);
    }
    QList<QProcess*> writers;
    for (const QString& tag : {QStringLiteral("a"), QStringLiteral("b")}) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LIBRARY_WRITER_FILE"), path);
        env.insert(QStringLiteral("LIBRARY_WRITER_TAG"), tag);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=CollectionWriters.WriterProcess")});
        writers << p;
    }
    for (QProcess* p : writers) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << "a writer's add, overwrite or delete failed";
        delete p;
    }
    // Every item each writer kept is there once, the shared one exactly
    // once (the last overwrite), and no ID was handed out twice.
    const QStringList names = rows(path, "SELECT Name FROM Item ORDER BY ID");
    QSet<QString> expected = WriterPlan::kept("a") + WriterPlan::kept("b");
    expected << QStringLiteral("shared");
    QStringList want(expected.begin(), expected.end()), got = names;
    want.sort();
    got.sort();
    EXPECT_EQ(got.join(' ').toStdString(), want.join(' ').toStdString());
    EXPECT_EQ(names.size(), expected.size()) << "no name is stored twice";
    EXPECT_EQ(rows(path, "SELECT COUNT(DISTINCT ID) = COUNT(*) FROM Item"), QStringList({"1"}));
    EXPECT_EQ(rows(path, "PRAGMA integrity_check"), QStringList({"ok"}));
}

TEST(CollectionWriters, AnOverwriteThatCannotStoreLeavesTheOldItem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("favorites.mpn");
    {
        CollectionRef c(Collection::open(path, true));
        ASSERT_EQ(c->addItem(ramp("keep"), 0), 1);
        ASSERT_EQ(c->addItem(ramp("other"), 0), 2);
    }
    // Another program refuses new rows of that name: the delete of the old
    // row has run when the insert fails.
    ASSERT_EQ(shell(path, "CREATE TRIGGER refuse BEFORE INSERT ON Item WHEN NEW.Name='keep' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              QString());
    {
        CollectionRef c(Collection::open(path, false));
        std::unique_ptr<Pattern> again(ramp("keep", 999));
        EXPECT_EQ(c->replaceItem(again.get(), 0), 0);
        EXPECT_TRUE(c->lastError().contains("refused")) << c->lastError().toStdString();
        EXPECT_EQ(again->collection(), nullptr) << "the refused item stays the caller's";
    }
    EXPECT_EQ(rows(path, "SELECT ID, Name FROM Item ORDER BY ID"), QStringList({"1|keep", "2|other"}));
    ASSERT_EQ(shell(path, "DROP TRIGGER refuse;"), QString());
    // Without the refusal the same overwrite replaces the one item of that
    // name in that category, and only that.
    CollectionRef c(Collection::open(path, false));
    ASSERT_EQ(c->addItem(ramp("keep"), 5), 3);
    EXPECT_EQ(c->replaceItem(ramp("keep", 999), 0), 4);
    EXPECT_EQ(rows(path, "SELECT ID, CategoryID, Name FROM Item ORDER BY ID"),
              QStringList({"2|0|other", "3|5|keep", "4|0|keep"}));
}

TEST(CollectionWriters, ALockedCollectionIsBusyAndReadsOnceTheLockEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("favorites.mpn");
    {
        CollectionRef c(Collection::open(path, true));
        ASSERT_EQ(c->addItem(ramp("held"), 0), 1);
    }
    libtest::LockHolder holder(path);
    ASSERT_TRUE(holder.locked());

    QString error;
    DbFault fault = DbFault::None;
    // The caller's wait, longer than the default one (5 s): the open gives
    // up no sooner. (A lower bound only: a busy machine makes it longer.)
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Collection::open(QUrl::fromLocalFile(path), false, &error, false, &fault, 6000), nullptr);
    EXPECT_GE(clock.elapsed(), 6000) << "the default wait, not the caller's";
    EXPECT_EQ(fault, DbFault::Busy);
    EXPECT_TRUE(error.contains("favorites.mpn") && error.contains("busy")) << error.toStdString();
    EXPECT_FALSE(error.contains("not a collection")) << error.toStdString();

    ASSERT_TRUE(holder.release());
    CollectionRef c(Collection::open(QUrl::fromLocalFile(path), false, &error, false, &fault, 200));
    ASSERT_TRUE(c) << error.toStdString();
    EXPECT_EQ(c->itemList(), QList<int>({1}));
}

TEST(CollectionWriters, DamagedAndTruncatedFilesSayWhyAndStayAsTheyWere)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.mpn");
    {
        CollectionRef c(Collection::open(good, true));
        // Enough items for the file to span several pages.
        for (int i = 0; i < 40; ++i)
            ASSERT_GT(c->addItem(ramp(QStringLiteral("p%1").arg(i)), 0), 0);
    }
    const QByteArray goodBytes = bytesOf(good);
    ASSERT_GT(goodBytes.size(), 8192);
    auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        return libtest::writeFile(dir.path(), name, bytes);
    };
    struct Case
    {
        QString path;
        DbFault fault;
        const char* says;
    };
    const QList<Case> cases = {
        {writeFile("noise.mpn", QByteArray(4096, 'x')), DbFault::NotDatabase, "not a collection file"},
        {writeFile("scrambled.mpn", libtest::scrambled(goodBytes)), DbFault::Damaged, "damaged"},
        {writeFile("cut.mpn", goodBytes.left(goodBytes.size() / 2)), DbFault::Damaged, "damaged"},
    };
    for (const Case& c : cases) {
        const QByteArray before = bytesOf(c.path);
        for (bool create : {false, true}) {
            QString error;
            DbFault fault = DbFault::None;
            EXPECT_EQ(Collection::open(QUrl::fromLocalFile(c.path), create, &error, false, &fault), nullptr);
            EXPECT_EQ(fault, c.fault) << c.path.toStdString() << ": " << error.toStdString();
            EXPECT_TRUE(error.contains(QFileInfo(c.path).fileName()) && error.contains(c.says)) << error.toStdString();
        }
        EXPECT_EQ(bytesOf(c.path), before) << c.path.toStdString();
    }

}

// The checks on a file this process may not write (run as another user
// when this one writes anything).
void checkProtected(const QString& locked)
{
    CollectionRef c(Collection::open(locked, false));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->writeProtected());
    EXPECT_EQ(c->itemList().size(), 3);
    std::unique_ptr<Pattern> more(ramp("more"));
    EXPECT_EQ(c->addItem(more.get(), 0), 0);
    EXPECT_FALSE(c->renameItem(1, "x"));
}

TEST(CollectionWriters, AFileTheUserMayNotWriteIsReadAndNeverWritten)
{
    if (const QString given = qEnvironmentVariable("LIBRARY_PROTECTED_FILE"); !given.isEmpty()) {
        checkProtected(given);
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked.mpn");
    {
        CollectionRef c(Collection::open(locked, true));
        for (int i = 0; i < 3; ++i)
            ASSERT_GT(c->addItem(ramp(QStringLiteral("p%1").arg(i)), 0), 0);
    }
    const QByteArray goodBytes = bytesOf(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_TRUE(Collection::faultText(locked, DbFault::ReadOnly, {}).contains("read-only"));
    if (!QFileInfo(locked).isWritable()) {
        checkProtected(locked);
    } else {
        // The super-user writes anything: the checks run as nobody.
        if (const QString why = testutil::otherUserUnavailable(); !why.isNull())
            GTEST_SKIP() << qPrintable(why);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther);
        QProcessEnvironment env;
        env.insert(QStringLiteral("LIBRARY_PROTECTED_FILE"), locked);
        env.insert(QStringLiteral("HOME"), dir.path());
        EXPECT_EQ(testutil::runTestAsOtherUser(
                      QStringLiteral("CollectionWriters.AFileTheUserMayNotWriteIsReadAndNeverWritten"), env, 30000),
                  0)
            << "the checks as nobody";
    }
    EXPECT_EQ(bytesOf(locked), goodBytes);
}
