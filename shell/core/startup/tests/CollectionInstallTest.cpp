/*
 * Checks how collection files are recognised and installed, working on fixture files and temporary
 * folders. The first tests go from the plain yes or no of isCollectionFile to the problem texts of
 * checkCollectionFile, and look at the files afterwards to show that checking wrote nothing. The
 * shipped collection is then read directly through Qt's SQLite driver. The last tests run
 * installCollection against a fresh library folder and compare the returned target and error with
 * what is on disk.
 */
#include "shell/core/startup/CollectionInstall.h"

#include "library/tests/LibraryTestUtil.h"
#include "tests/common/Fixture.h"
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CollectionInstall, RecognisesCollectionsByTheirTables)
{
    EXPECT_TRUE(isCollectionFile(fixture::path("collection", "garden.mpn")));
    EXPECT_FALSE(isCollectionFile(fixture::path("collection", "other-tables.mpn")));
    EXPECT_FALSE(isCollectionFile(fixture::path("collection", "text.mpn")));
    EXPECT_FALSE(isCollectionFile(fixture::path("collection", "missing.mpn")));
    EXPECT_FALSE(isCollectionFile(fixture::path("collection", "")));
    QTemporaryDir dir;
    // SQLite accepts a zero-length file as a database without tables, so opening it is not enough
    // to tell it from a collection.
    const QString empty = dir.filePath(QStringLiteral("empty.mpn"));
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_FALSE(isCollectionFile(empty));
    // Looking is all: a file that is no collection is not turned into one.
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

// A file that cannot be a collection now is named as the library browser
// names it; a file of another kind is simply no collection.
TEST(CollectionInstall, TheCheckNamesBusyDamagedAndForeignFiles)
{
    QTemporaryDir dir;
    const QString garden = fixture::path("collection", "garden.mpn");
    const QByteArray bytes = libtest::bytesOf(garden);
    auto writeFile = [&](const QString& name, const QByteArray& content) {
        return libtest::writeFile(dir.path(), name, content);
    };
    const QString busy = writeFile(QStringLiteral("busy.mpn"), bytes);
    // The holder has to live through the loop below, because the busy case needs the lock held
    // while the file is checked. Without the lock that case would prove nothing, hence the
    // assertion.
    libtest::LockHolder holder(busy);
    ASSERT_TRUE(holder.locked());
    const struct
    {
        QString path;
        bool isCollection;
        QString problem; // what the text says after "<path>: "; empty: none
    } cases[] = {
        {garden, true, {}},
        {busy, false, QStringLiteral("the collection is busy: another program is using it")},
        {writeFile(QStringLiteral("scrambled.mpn"), libtest::scrambled(bytes)), false, QStringLiteral("the collection is damaged (")},
        {fixture::path("collection", "other-tables.mpn"), false, QStringLiteral("not a collection file (")},
        {fixture::path("collection", "text.mpn"), false, QStringLiteral("not a collection file (")},
        {writeFile(QStringLiteral("text.dat"), QByteArray(4096, 'x')), false, {}},
        {dir.filePath(QStringLiteral("missing.mpn")), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray before = libtest::bytesOf(c.path);
        // 200 ms instead of the default 1000 keeps the locked file from holding up the test for a
        // full second.
        const CollectionCheck check = checkCollectionFile(c.path, 200);
        EXPECT_EQ(check.isCollection, c.isCollection);
        // The expected text is compared as a prefix, so entries that end in "(" leave the detail
        // after the bracket open. The path in front is expected in absolute form.
        if (c.problem.isEmpty())
            EXPECT_TRUE(check.problem.isEmpty()) << check.problem.toStdString();
        else
            EXPECT_TRUE(check.problem.startsWith(QFileInfo(c.path).absoluteFilePath() + QStringLiteral(": ") + c.problem))
                << check.problem.toStdString();
        EXPECT_EQ(libtest::bytesOf(c.path), before) << "looking changes nothing";
    }
}

TEST(CollectionInstall, ShippedCollectionIsEmptyButValid)
{
    // The installed "data/surfaces.mpn" that start-up looks for.
    const QString shipped = QStringLiteral(QEL_TEST_DATA "/../../share/data/surfaces.mpn");
    ASSERT_TRUE(isCollectionFile(shipped));
    {
        // The connection has a name of its own, apart from the default one. The inner block
        // destroys the handle and both queries before removeDatabase, which Qt wants called when
        // nothing uses the connection any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shipped"));
        db.setDatabaseName(shipped);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ASSERT_TRUE(db.open());
        // Constructing the query with its text runs it at once, so next() moves straight to the
        // first row. "Empty" means here one category, with ID 0 and Parent 0, and no items.
        QSqlQuery q(QStringLiteral("SELECT ID, Parent, Name FROM Category"), db);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        EXPECT_EQ(q.value(1).toInt(), 0);
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("My Favorites"));
        EXPECT_FALSE(q.next());
        QSqlQuery items(QStringLiteral("SELECT COUNT(*) FROM Item"), db);
        ASSERT_TRUE(items.next());
        EXPECT_EQ(items.value(0).toInt(), 0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("shipped"));
}

TEST(CollectionInstall, SecondInstallGetsANameOfItsOwn)
{
    QTemporaryDir lib;
    const QString source = fixture::path("collection", "garden.mpn");
    const CollectionInstall first = installCollection(source, lib.path());
    EXPECT_TRUE(first.isCollection);
    EXPECT_TRUE(first.error.isNull());
    EXPECT_EQ(first.target, lib.filePath(QStringLiteral("garden.mpn")));

    const CollectionInstall second = installCollection(source, lib.path());
    EXPECT_TRUE(second.error.isNull());
    // The number in the second name is random, so the test can fix just the start and the ending
    // of the name.
    EXPECT_NE(second.target, first.target);
    EXPECT_TRUE(QFileInfo(second.target).fileName().startsWith(QStringLiteral("garden")));
    EXPECT_TRUE(second.target.endsWith(QStringLiteral(".mpn")));
    EXPECT_EQ(QDir(lib.path()).entryList(QDir::Files).size(), 2);
    QFile a(source), b(second.target);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST(CollectionInstall, RefusesWhatIsNoCollectionAndReportsCopyErrors)
{
    QTemporaryDir lib;
    const CollectionInstall no = installCollection(fixture::path("collection", "text.mpn"), lib.path());
    EXPECT_FALSE(no.isCollection);
    EXPECT_TRUE(QDir(lib.path()).isEmpty());

    // A library folder that cannot take the file: the copy error comes back.
    const CollectionInstall failed =
        installCollection(fixture::path("collection", "garden.mpn"), lib.filePath(QStringLiteral("gone")));
    // The folder "gone" is not made beforehand, so the copy has nowhere to go. The source was
    // still recognised, so isCollection stays true, which tells a failed copy from a refused file.
    EXPECT_TRUE(failed.isCollection);
    EXPECT_FALSE(failed.error.isNull());
    EXPECT_TRUE(failed.error.startsWith(failed.target)) << failed.error.toStdString();
}
