// Collections over their files: items stored and read back (patterns and
// surfaces), the caches and who owns the items, categories and tags, a
// hand-written file, folder trees, and files that are missing, corrupt,
// foreign or read-only.
#include "foundation/io/Fio.h"
#include "library/collection/Collection.h"
#include "library/tests/LibraryTestUtil.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Material.h"
#include "relief/surface/Surface.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using library::Database;
using libtest::rows;

namespace {

Surface* material(const QString& name, double frequency)
{
    auto* s = new Surface(Surface::Material);
    s->setMaterial(new ::Material(frequency, frequency, 4, true, 0.25, 0, 20, 0, false));
    s->setItemName(name, false);
    s->readOnly = false;
    return s;
}

Pattern* ramp(const QString& name)
{
    const uint16_t h[6] = {0, 100, 200, 300, 400, 16384};
    auto* p = new Pattern(name, 3, 2, h);
    p->setItemName(name, false);
    return p;
}

// The data record's version inside a coded header: the pattern record
// (magic, version, name) is followed by the data record's magic 0x774F and
// its version.
int dataVersion(const QString& coded)
{
    const QByteArray bytes = Database::binaryDecode(coded);
    const int at = bytes.indexOf(QByteArray::fromHex("774f"));
    return at < 0 ? -1 : (uchar(bytes[at + 2]) << 8 | uchar(bytes[at + 3]));
}

} // namespace

TEST(Collection, SurfacesAreStoredAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("materials.mpn");
    CollectionRef c(Collection::open(path, true));
    ASSERT_TRUE(c);
    Surface* oak = material("Oak grain", 0.02);
    oak->setItemDateCreated(QDateTime(QDate(2023, 4, 5), QTime(6, 7, 8)));
    oak->setItemDateChanged(QDateTime());
    // A quote in a name is data, never statement text.
    Surface* quoted = material("O'Brien's \"walnut\"; DROP TABLE Item", 0.03);
    EXPECT_EQ(c->addItem(oak, 0), 1);
    EXPECT_EQ(oak->id(), 1);
    EXPECT_EQ(Collection::of(oak), c.get());
    EXPECT_EQ(c->item(1), oak) << "the collection owns what it stored";
    EXPECT_EQ(c->addItem(quoted, 0), 2);
    const QString quotedDate = quoted->dateCreated().toString(Qt::ISODate);
    c.reset(); // deletes the items it owns

    EXPECT_EQ(rows(path, "SELECT ID, CategoryID, Type, Name, DateCreated, DateChanged FROM Item"),
              QStringList({"1|0|Material|Oak grain|2023-04-05T06:07:08|NULL",
                           "2|0|Material|O'Brien's \"walnut\"; DROP TABLE Item|" + quotedDate + "|NULL"}));
    // The header blob is the coded surface record: magic 0x8823 and
    // version 3, big-endian, whose coded text starts with the letters of
    // 88 23 00 = 100010 000010 001100 000000.
    const QString header = rows(path, "SELECT Header FROM Item WHERE ID=1").value(0);
    EXPECT_EQ(header.mid(1, 4), QStringLiteral("Icma"));
    EXPECT_EQ(Database::binaryDecode(header).left(4).toHex(), QByteArray("88230003"));
    EXPECT_EQ(rows(path, "SELECT Detail FROM Item WHERE ID=1"), QStringList({""})) << "a material has no detail";

    c.reset(Collection::open(path, false));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->itemListOfType("Material"), QList<int>({1, 2}));
    EXPECT_TRUE(c->itemListOfType("Pattern").isEmpty());
    auto* back = dynamic_cast<Surface*>(c->item(1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name(), QStringLiteral("Oak grain"));
    ASSERT_NE(back->material, nullptr);
    EXPECT_DOUBLE_EQ(back->material->hFrequency, 0.02);
    EXPECT_FALSE(back->readOnly) << "a writable file keeps each item's own flag";
    EXPECT_EQ(back->dateChanged(), back->dateCreated()) << "no change date reads as the creation date";
    EXPECT_TRUE(c->loadDetail(back)) << "an empty detail is a complete item";
    EXPECT_EQ(c->item(1), back) << "items are kept while the file is open";

    // Rewriting from a copy keeps the handed-out item valid and updates it.
    Surface edited(*back);
    edited.setId(1);
    edited.material->hFrequency = 0.5;
    edited.setItemName("Oak, planed", false);
    ASSERT_TRUE(c->updateItem(&edited));
    EXPECT_DOUBLE_EQ(back->material->hFrequency, 0.5);
    EXPECT_EQ(back->name(), QStringLiteral("Oak, planed"));
    // Renaming through the item's own setter writes the row.
    back->setItemName("Renamed");
    EXPECT_EQ(rows(path, "SELECT Name FROM Item WHERE ID=1"), QStringList({"Renamed"}));
    // Items may set only their own fields.
    EXPECT_FALSE(c->setItemField(1, "Header", "x"));
    EXPECT_FALSE(c->setItemField(1, "Name=Desc, Name", "x"));
    std::unique_ptr<Surface> stray(material("no row", 0.1));
    stray->setId(9);
    EXPECT_FALSE(c->updateItem(stray.get()));
}

TEST(Collection, PatternsStoreTheirDataRecordVersionAndDetail)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("favorites.mpn");
    CollectionRef c(Collection::open(path, true));
    ASSERT_TRUE(c);
    Pattern* p = ramp("Ramp");
    ASSERT_EQ(c->addItem(p, 0), 1);
    EXPECT_EQ(dataVersion(rows(path, "SELECT Header FROM Item").value(0)), 7) << "a new row: version 7";
    ASSERT_TRUE(c->updateItem(p));
    EXPECT_GT(dataVersion(rows(path, "SELECT Header FROM Item").value(0)), 7) << "a rewrite: the current version";
    EXPECT_FALSE(rows(path, "SELECT Detail FROM Item").value(0).isEmpty());
    c.reset(Collection::open(path, false));
    auto* back = dynamic_cast<Pattern*>(c->item(1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, QStringLiteral("Ramp"));
    EXPECT_EQ(back->itemName, QStringLiteral("Ramp"));
    ASSERT_TRUE(back->itemLoadDetail());
    ASSERT_TRUE(back->data && back->data->heights);
    EXPECT_EQ(back->data->heights.get()[5], 16384);
    EXPECT_EQ(back->data->heights.get()[1], 100);
    // A rename drops the cached item: the next read carries the new name.
    ASSERT_TRUE(c->renameItem(1, "Slope"));
    CollectionItem* renamed = c->item(1);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->name(), QStringLiteral("Slope"));
    EXPECT_EQ(c->item("Slope", 0), renamed);
    EXPECT_EQ(c->item("Slope", 1), nullptr);
    // The detail that does not decode is a failure, not an empty item.
    {
        CollectionRef raw(Collection::open(path, false));
        raw->db()->setFieldByID(1, "Item", "Detail", "not a coding");
    }
    EXPECT_FALSE(c->loadDetail(renamed));
}

TEST(Collection, ReadsAHandWrittenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("handmade.mpn");
    ASSERT_TRUE(QFile::copy(libtest::fixture("handmade.mpn"), path));
    CollectionRef c(Collection::open(path, false));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->categoryList(), QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(c->categoryList(0), QList<int>({0, 1, 3})) << "the root is its own child";
    EXPECT_EQ(c->catName(2), QStringLiteral("Oak"));
    EXPECT_EQ(c->catParent(2), 1);
    EXPECT_EQ(c->findCat(7), nullptr);
    EXPECT_TRUE(c->catName(7).isNull());
    EXPECT_EQ(c->itemList(2), QList<int>({2, 3}));
    // A kind never read back gives no item, every time.
    EXPECT_EQ(c->item(1), nullptr);
    EXPECT_EQ(c->item(1), nullptr);
    EXPECT_EQ(c->item(99), nullptr);
    // Dates: an empty or NULL creation date is 1 January 2000; an empty
    // change date is the creation date.
    const QDateTime y2k(QDate(2000, 1, 1), QTime(0, 0));
    const QDateTime made(QDate(2021, 5, 6), QTime(7, 8, 9));
    CollectionItem* leaf = c->item(2);
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->itemIsContour());
    EXPECT_EQ(leaf->name(), QStringLiteral("Leaf"));
    EXPECT_EQ(leaf->dateCreated(), made);
    EXPECT_EQ(leaf->dateChanged(), made);
    CollectionItem* bark = c->item(3);
    ASSERT_NE(bark, nullptr);
    EXPECT_EQ(bark->dateCreated(), y2k);
    EXPECT_EQ(bark->dateChanged(), y2k);
    EXPECT_FALSE(c->loadDetail(bark));
    // By name: the larger ID wins across categories.
    EXPECT_EQ(c->item(QStringLiteral("Leaf")), c->item(4));
    EXPECT_EQ(c->item(QStringLiteral("Leaf"), 2), leaf);
    // Tags: the newest row of a name.
    EXPECT_EQ(c->getTag(QStringLiteral("Publisher")), QStringLiteral("second"));
    EXPECT_TRUE(c->getTag(QStringLiteral("Nobody")).isNull());
    EXPECT_EQ(c->getTag(2).name, QStringLiteral("Other"));
    EXPECT_TRUE(c->getTag(9).name.isNull());
}

TEST(Collection, CategoriesItemsAndTagsAreEdited)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("edit.mpn");
    CollectionRef c(Collection::open(path, true));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->addCategory(0, "Leaves"), 1);
    EXPECT_EQ(c->addCategory(1, "Oak"), 2);
    ASSERT_EQ(c->addItem(ramp("a"), 1), 1);
    ASSERT_EQ(c->addItem(ramp("b"), 2), 2);
    ASSERT_EQ(c->addItem(ramp("c"), 1), 3);
    const Collection::Cat* oak = c->findCat(2);
    ASSERT_NE(oak, nullptr);
    EXPECT_EQ(oak->name, QStringLiteral("Oak"));
    ASSERT_TRUE(c->setCatName(2, "Oak's"));
    ASSERT_TRUE(c->setCatParent(2, 0));
    EXPECT_EQ(c->catName(2), QStringLiteral("Oak's"));
    EXPECT_EQ(rows(path, "SELECT Parent, typeof(Parent) FROM Category WHERE ID=2"), QStringList({"0|integer"}));
    // Deleting the items of a category leaves those of other categories.
    ASSERT_TRUE(c->deleteItembyCategory(1));
    EXPECT_EQ(c->itemList(), QList<int>({2}));
    EXPECT_EQ(c->item(1), nullptr);
    // Deleting a category leaves its items.
    ASSERT_TRUE(c->deleteCategory(2));
    EXPECT_EQ(c->itemList(2), QList<int>({2}));
    EXPECT_EQ(c->findCat(2), nullptr);
    // The largest ID is reused after a delete.
    ASSERT_TRUE(c->deleteItem(2));
    EXPECT_EQ(c->addItem(ramp("d"), 0), 1);
    // Tags: one row per name.
    c->setTag("Publisher", "a");
    c->setTag("Publisher", "b's");
    EXPECT_EQ(rows(path, "SELECT ID, Name, Value FROM Tag"), QStringList({"1|Publisher|b's"}));
    EXPECT_EQ(c->tagList(), QList<int>({1}));
}

TEST(Collection, PopulateReadsAFolderTreeBreadthFirst)
{
    QTemporaryDir dir;
    const QString tree = dir.filePath("tree");
    QDir().mkpath(tree + "/A/B");
    std::unique_ptr<Pattern> z(ramp("stored name"));
    ASSERT_TRUE(z->save(tree + "/z.PTN"));
    ASSERT_TRUE(z->save(tree + "/A/x.ptn"));
    QFile(tree + "/A/notes.txt").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QEL_TEST_DATA "/surface/oak.mps"), tree + "/A/B/y.mps"));
    ASSERT_TRUE(Surface::load(tree + "/A/B/y.mps", true));
    // A link back up the tree is read once.
    QFile::link(tree, tree + "/A/B/loop");
    CollectionRef c(Collection::open(dir.filePath("p.mpn"), true));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->populate(dir.filePath("missing")));
    ASSERT_TRUE(c->populate(tree));
    EXPECT_EQ(rows(dir.filePath("p.mpn"), "SELECT ID, Parent, Name FROM Category"),
              QStringList({"0|0|My Favorites", "1|0|A", "2|1|B", "3|2|loop"}));
    const QStringList items = rows(dir.filePath("p.mpn"), "SELECT ID, CategoryID, Type, Name FROM Item");
    EXPECT_EQ(items[0], "1|0|Pattern|z");
    EXPECT_EQ(items[1], "2|1|Pattern|x");
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[2].startsWith("3|2|")) << items[2].toStdString();
}

TEST(Collection, MissingCorruptForeignAndReadOnlyFiles)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_EQ(Collection::open(dir.filePath("none.mpn"), false, &error), nullptr);
    EXPECT_TRUE(error.contains("none.mpn")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("none.mpn"))) << "opening without create makes nothing";
    {
        QFile f(dir.filePath("text.mpn"));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(200, 'x'));
    }
    for (bool create : {false, true}) {
        error.clear();
        EXPECT_EQ(Collection::open(dir.filePath("text.mpn"), create, &error), nullptr);
        EXPECT_TRUE(error.contains("text.mpn")) << error.toStdString();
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
    EXPECT_EQ(Collection::open(foreign, true, &error), nullptr);
    EXPECT_EQ(rows(foreign, "SELECT name FROM sqlite_master WHERE type='table'"), QStringList({"Other"}));

    // A read-only collection lists its items read-only and takes no writes.
    const QString path = dir.filePath("shipped.mpn");
    {
        CollectionRef file(Collection::open(path, true));
        ASSERT_EQ(file->addItem(material("Oak grain", 0.02), 0), 1);
    }
    CollectionRef shipped(Collection::open(path, false, nullptr, true));
    ASSERT_TRUE(shipped);
    ASSERT_NE(shipped->item(1), nullptr);
    EXPECT_TRUE(shipped->item(1)->readOnly);
    std::unique_ptr<Surface> more(material("More", 0.1));
    EXPECT_EQ(shipped->addItem(more.get(), 0), 0);
    EXPECT_FALSE(shipped->updateItem(shipped->item(1)));
    EXPECT_FALSE(shipped->renameItem(1, "x"));
    EXPECT_EQ(rows(path, "SELECT Name FROM Item"), QStringList({"Oak grain"}));
}

// The user's own collections keep SQLite's default: every commit waits
// until the disk holds it, so that a power cut loses no saved item. (Only
// the preview cache, made anew whenever it cannot be read, does not.)
TEST(Collection, EveryCommitWaitsForTheDisk)
{
    QTemporaryDir dir;
    const QStringList before = QSqlDatabase::connectionNames();
    CollectionRef c(Collection::open(dir.filePath("mine.mpn"), true));
    ASSERT_TRUE(c);
    QStringList added = QSqlDatabase::connectionNames();
    for (const QString& name : before)
        added.removeAll(name);
    ASSERT_EQ(added.size(), 1);
    QSqlQuery q(QSqlDatabase::database(added[0], false));
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2) << "FULL";
}
