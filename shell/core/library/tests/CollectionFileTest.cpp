// The collection file: its blob coding against hand-spelled bytes, a new
// file's schema, surfaces written and read back, files that are missing,
// corrupt, foreign or read-only, and values that must stay data.
#include "relief/surface/Material.h"
#include "relief/surface/Surface.h"
#include "shell/core/library/CollectionFile.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

Surface material(const QString& name, double frequency)
{
    Surface s(Surface::Material);
    s.setMaterial(new ::Material(frequency, frequency, 4, true, 0.25, 0, 20, 0, false));
    s.setItemName(name, false);
    s.readOnly = false;
    return s;
}

// Rows of a statement on the file, through a connection of the test's own.
QStringList rows(const QString& path, const QString& statement)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(statement))
                while (q.next()) {
                    QStringList cols;
                    for (int i = 0; i < q.record().count(); ++i)
                        cols << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
                    out << cols.join('|');
                }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return out;
}

} // namespace

TEST(CollectionFile, BlobCodingMatchesHandSpelledText)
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
        EXPECT_EQ(CollectionFile::encode(c.bytes), QLatin1String(c.text));
        EXPECT_EQ(CollectionFile::decode(QLatin1String(c.text)), c.bytes);
    }
    // Malformed text decodes to nothing.
    for (const char* bad : {"", "b", "aywjJaaa", "daaaa", "aywj"})
        EXPECT_TRUE(CollectionFile::decode(QLatin1String(bad)).isEmpty()) << bad;
}

TEST(CollectionFile, ANewFileHasTheSchemaAndTheRootOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("materials.mpn");
    CollectionFile file(path);
    ASSERT_TRUE(file.open(true));
    file.close();
    EXPECT_EQ(rows(path, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              QStringList({"Category", "Item", "Tag"}));
    EXPECT_EQ(rows(path, "SELECT ID, Parent, Name FROM Category"), QStringList({"0|0|My Favorites"}));
    EXPECT_TRUE(rows(path, "SELECT * FROM Item").isEmpty());
    EXPECT_EQ(rows(path, "SELECT sql FROM sqlite_master WHERE name='Item'"),
              QStringList({"CREATE TABLE Item (ID INTEGER PRIMARY KEY, CategoryID INTEGER, Type VARCHAR(50), "
                           "Header TEXT, Detail TEXT, Name VARCHAR(50), Desc VARCHAR(500), "
                           "DateCreated VARCHAR(50), DateChanged VARCHAR(50))"}));
    // Opening it again, even with create, changes nothing.
    ASSERT_TRUE(file.open(true));
    file.close();
    EXPECT_EQ(rows(path, "SELECT ID, Parent, Name FROM Category"), QStringList({"0|0|My Favorites"}));
}

TEST(CollectionFile, SurfacesAreStoredAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("materials.mpn");
    CollectionFile file(path);
    ASSERT_TRUE(file.open(true));
    Surface oak = material("Oak grain", 0.02);
    // A quote in a name is data, never statement text.
    Surface quoted = material("O'Brien's \"walnut\"; DROP TABLE Item", 0.03);
    EXPECT_EQ(file.addSurface(&oak, 0), 1);
    EXPECT_EQ(oak.id(), 1);
    EXPECT_EQ(oak.collection(), &file);
    EXPECT_EQ(file.addSurface(&quoted, 0), 2);
    file.close();
    EXPECT_EQ(rows(path, "SELECT ID, CategoryID, Type, Name FROM Item"),
              QStringList({"1|0|Material|Oak grain", "2|0|Material|O'Brien's \"walnut\"; DROP TABLE Item"}));
    // The header blob is the coded surface record: magic 0x8823 and
    // version 3, big-endian, whose coded text starts with the letters of
    // 88 23 00 = 100010 000010 001100 000000.
    const QString header = rows(path, "SELECT Header FROM Item WHERE ID=1").value(0);
    EXPECT_EQ(header.mid(1, 4), QStringLiteral("Icma"));
    EXPECT_EQ(CollectionFile::decode(header).left(4).toHex(), QByteArray("88230003"));
    EXPECT_EQ(rows(path, "SELECT Detail FROM Item WHERE ID=1"), QStringList({""})) << "a material has no detail";

    ASSERT_TRUE(file.open(false));
    EXPECT_EQ(file.itemIds("Material"), QList<int>({1, 2}));
    EXPECT_TRUE(file.itemIds("Pattern").isEmpty());
    Surface* back = file.surface(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name(), QStringLiteral("Oak grain"));
    ASSERT_NE(back->material, nullptr);
    EXPECT_DOUBLE_EQ(back->material->hFrequency, 0.02);
    EXPECT_FALSE(back->readOnly) << "a writable file keeps each item's own flag";
    EXPECT_EQ(file.surface(1), back) << "items are kept while the file is open";

    // Rewriting keeps the handed-out item valid and updates it.
    Surface edited(*back);
    edited.setId(1);
    edited.material->hFrequency = 0.5;
    edited.setItemName("Oak, planed", false);
    ASSERT_TRUE(file.updateSurface(edited));
    EXPECT_DOUBLE_EQ(back->material->hFrequency, 0.5);
    EXPECT_EQ(back->name(), QStringLiteral("Oak, planed"));
    // Renaming through the item's own setter writes the row.
    back->setItemName("Renamed");
    file.close();
    EXPECT_EQ(rows(path, "SELECT Name FROM Item WHERE ID=1"), QStringList({"Renamed"}));
    // Only the item's own fields may be set by name.
    ASSERT_TRUE(file.open(false));
    EXPECT_FALSE(file.setFieldByID(1, "Item", "Header", "x"));
    EXPECT_FALSE(file.setFieldByID(1, "Category", "Name", "x"));
    EXPECT_FALSE(file.updateSurface(material("no row", 0.1)));
}

TEST(CollectionFile, MissingCorruptForeignAndReadOnlyFiles)
{
    QTemporaryDir dir;
    QString error;
    {
        CollectionFile missing(dir.filePath("none.mpn"));
        EXPECT_FALSE(missing.open(false, &error));
        EXPECT_TRUE(error.contains("none.mpn")) << error.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("none.mpn"))) << "opening without create makes nothing";
    }
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return dir.filePath(name);
    };
    for (const QString& path : {write("empty.mpn", QByteArray()), write("text.mpn", QByteArray(200, 'x'))}) {
        CollectionFile bad(path);
        error.clear();
        EXPECT_FALSE(bad.open(true, &error)) << path.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(bad.itemIds().isEmpty());
        EXPECT_EQ(bad.surface(1), nullptr);
    }
    // A database of another kind is no collection, and is left as it was.
    const QString foreign = dir.filePath("foreign.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(foreign);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE Other (ID INTEGER)");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    CollectionFile other(foreign);
    EXPECT_FALSE(other.open(true, &error));
    EXPECT_EQ(rows(foreign, "SELECT name FROM sqlite_master WHERE type='table'"), QStringList({"Other"}));

    // A read-only file lists its items read-only and takes no writes.
    const QString path = dir.filePath("shipped.mpn");
    {
        CollectionFile file(path);
        ASSERT_TRUE(file.open(true));
        Surface oak = material("Oak grain", 0.02);
        ASSERT_EQ(file.addSurface(&oak, 0), 1);
    }
    CollectionFile shipped(path);
    shipped.setReadOnly(true);
    ASSERT_TRUE(shipped.open(false));
    ASSERT_NE(shipped.surface(1), nullptr);
    EXPECT_TRUE(shipped.surface(1)->readOnly);
    Surface more = material("More", 0.1);
    EXPECT_EQ(shipped.addSurface(&more, 0), 0);
    EXPECT_FALSE(shipped.updateSurface(*shipped.surface(1)));
}
