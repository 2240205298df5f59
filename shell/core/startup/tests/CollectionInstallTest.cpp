#include "shell/core/startup/CollectionInstall.h"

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
    const QString empty = dir.filePath(QStringLiteral("empty.mpn"));
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_FALSE(isCollectionFile(empty));
    // Looking is all: a file that is no collection is not turned into one.
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

TEST(CollectionInstall, ShippedCollectionIsEmptyButValid)
{
    // The installed "data/surfaces.mpn" that start-up looks for.
    const QString shipped = QStringLiteral(QEL_TEST_DATA "/../../share/data/surfaces.mpn");
    ASSERT_TRUE(isCollectionFile(shipped));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shipped"));
        db.setDatabaseName(shipped);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ASSERT_TRUE(db.open());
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
    EXPECT_TRUE(failed.isCollection);
    EXPECT_FALSE(failed.error.isNull());
    EXPECT_TRUE(failed.error.startsWith(failed.target)) << failed.error.toStdString();
}
