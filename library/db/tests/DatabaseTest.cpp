// The database layer: the blob coding against hand-spelled text, stored
// values, the schema of a new file, and names and values that must stay
// data.
#include "library/db/CollectionDB.h"
#include "library/tests/LibraryTestUtil.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using library::CollectionDB;
using library::Database;

TEST(Database, BlobCodingMatchesHandSpelledText)
{
    const struct
    {
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {QByteArray(), ""},
        {QByteArray("abc"), "aywjJ"},
        {QByteArray("ab"), "cywia"},
        {QByteArray(1, '\0'), "baaaa"},
        {QByteArray(3, '\xff'), "a))))"},
        // 0x00 0x10 0x83 0x10 -> groups 000000 000001 000010 000011, then
        // 000100 000000 with two bytes missing.
        {QByteArray::fromHex("00108310"), "babcdeaaa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Database::binaryEncode(c.bytes), QLatin1String(c.text));
        EXPECT_EQ(Database::binaryDecode(QLatin1String(c.text)), c.bytes);
    }
    EXPECT_FALSE(Database::binaryEncode(QByteArray()).isNull()) << "no bytes is the empty text, not NULL";
    // Malformed text decodes to nothing: wrong length, wrong lead letter,
    // and letters outside the alphabet (which must not slip through as
    // bits).
    for (const char* bad : {"", "b", "aywjJaaa", "daaaa", "aywj", "ayw-J", "a====", "a\xe9wjJ"})
        EXPECT_TRUE(Database::binaryDecode(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST(Database, StoredValues)
{
    const struct
    {
        QVariant in;
        QVariant out;
    } cases[] = {
        {QStringLiteral("O'Brien"), QStringLiteral("O'Brien")},
        {5, QStringLiteral("5")},
        {QStringLiteral(""), QStringLiteral("")},
        {QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7, 250)), QStringLiteral("2024-02-29T13:05:07")},
    };
    for (const auto& c : cases) {
        const QVariant v = Database::sqlValue(c.in);
        EXPECT_FALSE(v.isNull()) << c.in.toString().toStdString();
        EXPECT_EQ(v, c.out);
    }
    for (const QVariant& nullish : {QVariant(), QVariant(QString()), QVariant(QDateTime())})
        EXPECT_TRUE(Database::sqlValue(nullish).isNull());
}

TEST(Database, ANewFileHasTheSchemaAndTheRootOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.mpn");
    {
        CollectionDB db;
        ASSERT_TRUE(db.openDB(QUrl::fromLocalFile(path), true));
        EXPECT_EQ(db.lastID("Item"), -1);
        EXPECT_EQ(db.count("Category"), 1);
    }
    EXPECT_EQ(libtest::rows(path, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              QStringList({"Category", "Item", "Tag"}));
    EXPECT_EQ(libtest::rows(path, "SELECT ID, typeof(ID), Parent, typeof(Parent), Name FROM Category"),
              QStringList({"0|integer|0|integer|My Favorites"}));
    EXPECT_EQ(libtest::rows(path, "SELECT sql FROM sqlite_master ORDER BY rowid"),
              QStringList({"CREATE TABLE Category (ID INTEGER PRIMARY KEY, Parent INTEGER, Name VARCHAR(50))",
                           "CREATE TABLE Item (ID INTEGER PRIMARY KEY, CategoryID INTEGER, Type VARCHAR(50), "
                           "Header TEXT, Detail TEXT, Name VARCHAR(50), Desc VARCHAR(500), "
                           "DateCreated VARCHAR(50), DateChanged VARCHAR(50))",
                           "CREATE TABLE Tag (ID INTEGER PRIMARY KEY, Name VARCHAR(32), Value VARCHAR(500))"}));
    // The schema matches the hand-written fixture's, statement for
    // statement.
    EXPECT_EQ(libtest::rows(path, "SELECT sql FROM sqlite_master ORDER BY rowid"),
              libtest::rows(libtest::fixture("handmade.mpn"), "SELECT sql FROM sqlite_master ORDER BY rowid"));
    // Opening again with create writes no second schema or seed row.
    {
        CollectionDB db;
        ASSERT_TRUE(db.openDB(QUrl::fromLocalFile(path), true));
        EXPECT_EQ(db.count("Category"), 1);
    }
    EXPECT_EQ(libtest::rows(path, "SELECT COUNT(*) FROM Category"), QStringList({"1"}));
}

namespace {

// A database whose new file gets two tables, and which looks at its own
// file from another connection between them.
class TwoTables : public Database
{
public:
    QString path;
    QStringList seenBetween;

protected:
    void createDatabase() override
    {
        createTable(QStringLiteral("A"), {QStringLiteral("ID INTEGER")});
        seenBetween = libtest::rows(path, QStringLiteral("SELECT name FROM sqlite_master"));
        createTable(QStringLiteral("B"), {QStringLiteral("ID INTEGER")});
    }
    const QMap<QString, QStringList>& columns() const override
    {
        static const QMap<QString, QStringList> c = {{QStringLiteral("A"), {QStringLiteral("ID")}},
                                                     {QStringLiteral("B"), {QStringLiteral("ID")}}};
        return c;
    }
};

} // namespace

TEST(Database, ANewFilesSchemaIsOneTransaction)
{
    // Nobody else sees a half-made schema: the first table is not there
    // for another connection until the whole schema is committed.
    QTemporaryDir dir;
    TwoTables db;
    db.path = dir.filePath("two.db");
    ASSERT_TRUE(db.openDB(QUrl::fromLocalFile(db.path), true));
    EXPECT_EQ(db.seenBetween, QStringList());
    EXPECT_EQ(libtest::rows(db.path, "SELECT name FROM sqlite_master ORDER BY name"), QStringList({"A", "B"}));
}

TEST(Database, OpeningRefusesWhatIsNoFileOrHasNoBytes)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.mpn");
    QFile(empty).open(QIODevice::WriteOnly);
    CollectionDB db;
    EXPECT_FALSE(db.openDB(QUrl::fromLocalFile(dir.filePath("missing.mpn")), false));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.mpn")));
    EXPECT_FALSE(db.openDB(QUrl::fromLocalFile(empty), false));
    EXPECT_TRUE(db.lastError().contains("empty.mpn")) << db.lastError().toStdString();
    EXPECT_FALSE(db.openDB(QUrl("http://example.invalid/x.mpn"), true));
    EXPECT_FALSE(db.openDB(QUrl::fromLocalFile(dir.path()), true)) << "a folder";
    EXPECT_FALSE(db.isOpen());
    // A statement without a connection fails quietly.
    EXPECT_EQ(db.lastID("Item"), -1);
    EXPECT_TRUE(db.getIDList("Item").isEmpty());
    EXPECT_FALSE(db.insert("Tag", {{"ID", 1}}));
    // An empty file opened with create gets the schema.
    ASSERT_TRUE(db.openDB(QUrl::fromLocalFile(empty), true));
    EXPECT_EQ(db.getIDList("Category"), QList<int>({0}));
}

TEST(Database, StatementsByIdAndByValue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.mpn");
    CollectionDB db;
    ASSERT_TRUE(db.openDB(QUrl::fromLocalFile(path), true));
    const QString hostile = QStringLiteral("x' OR '1'='1");
    for (int id : {1, 2, 3})
        ASSERT_TRUE(db.insert("Tag", {{"ID", id}, {"Name", id == 2 ? hostile : "k"}, {"Value", QString::number(id * 10)}}));
    // The map's order names the columns; values stay data.
    EXPECT_EQ(libtest::rows(path, "SELECT ID, Name, Value FROM Tag"),
              QStringList({"1|k|10", "2|x' OR '1'='1|20", "3|k|30"}));
    EXPECT_EQ(db.getField("Name", "k", "Tag", "Value"), QVariant("30")) << "the last matching row";
    EXPECT_FALSE(db.getField("Name", "none", "Tag", "Value").isValid());
    EXPECT_EQ(db.findRecords("Tag", "Name", hostile), QList<int>({2}));
    EXPECT_TRUE(db.findRecords("Tag", "Name", QVariant()).isEmpty()) << "NULL matches nothing";
    EXPECT_EQ(db.findRecords("Tag", QMap<QString, QVariant>{}), QList<int>({1, 2, 3}));
    EXPECT_EQ(db.findRecords("Tag", {{"Name", "k"}, {"Value", "30"}}), QList<int>({3}));
    EXPECT_TRUE(db.keyExists("Name", hostile, "Tag"));
    EXPECT_EQ(db.count("Tag"), 3);
    EXPECT_EQ(db.lastID("Tag"), 3);
    EXPECT_TRUE(db.setFieldByID(9, "Tag", "Value", "nothing")) << "no such row: nothing changes";
    EXPECT_TRUE(db.setFieldByID(1, "Tag", "Value", hostile));
    EXPECT_EQ(db.getFieldByID(1, "Tag", "Value"), QVariant(hostile));
    EXPECT_TRUE(db.updateByID("Tag", {{"Name", "n"}, {"Value", QVariant()}}, 3));
    EXPECT_EQ(libtest::rows(path, "SELECT Name, Value FROM Tag WHERE ID=3"), QStringList({"n|NULL"}));
    EXPECT_TRUE(db.deleteRecordByID(3, "Tag"));
    EXPECT_EQ(db.lastID("Tag"), 2) << "the largest ID is reused next";
    // Names outside the schema are refused before anything runs.
    EXPECT_FALSE(db.setFieldByID(1, "Tag", "Value=Name, Name", "x"));
    EXPECT_FALSE(db.setFieldByID(1, "Tag", "ID", "7"));
    EXPECT_FALSE(db.getField("Name", "k", "Tag; DROP TABLE Tag", "Value").isValid());
    EXPECT_TRUE(db.findRecords("sqlite_master", "name", "Tag").isEmpty());
    EXPECT_TRUE(db.getIntList("Tag", "ID", "Value; DROP TABLE Tag").isEmpty());
    EXPECT_EQ(db.getIntList("Tag", "ID", "Value"), QList<int>({2, 1}));
    EXPECT_FALSE(db.insert("Tag", {{"Bogus", 1}}));
    EXPECT_EQ(db.count("Tag"), 2);
    // A table that exists already ends the connection: nothing more runs.
    EXPECT_FALSE(db.createTable("Tag", CollectionDB::tagColumns()));
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.count("Tag"), 0);
}
