// The preview cache file and the relief shader: a cache of another version
// or no database is made anew; values stay data; shaded pixels against
// values worked out by hand from the lighting formulas.
#include "library/preview/PreviewDB.h"
#include "library/preview/Trace.h"
#include "library/tests/LibraryTestUtil.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using library::PreviewDB;
using preview::Trace;
using preview::Vector;

TEST(PreviewDB, TheCacheIsWrittenWithoutWaitingForTheDisk)
{
    // Made anew whenever it cannot be read, the cache need not wait for
    // each commit to reach the disk (a first start makes it).
    QTemporaryDir dir;
    library::PreviewDB db;
    ASSERT_TRUE(db.openCache(dir.filePath("previewCache")));
    // SQLite reports 0 for synchronous=OFF. The setting belongs to the connection and is not
    // stored in the file, so it is asked through db itself; a second connection would report its
    // own.
    EXPECT_EQ(db.queryItem(QStringLiteral("PRAGMA synchronous")).toInt(), 0);
}

TEST(PreviewDB, ANewCacheHasTheSchemaAndVersion3)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("previewCache");
    {
        // The inner block destroys this PreviewDB before libtest::rows reads the file through a
        // read-only connection of its own, so the checks see what really reached the file.
        PreviewDB db;
        ASSERT_TRUE(db.openCache(path)) << db.lastError().toStdString();
    }
    const QStringList sql = libtest::rows(path, "SELECT sql FROM sqlite_master WHERE type='table' ORDER BY rowid");
    ASSERT_EQ(sql.size(), 8);
    // sqlite_master keeps the text of each CREATE TABLE, so even changed spacing in the schema
    // fails here. Ordering by rowid makes the indices 0, 2 and 7 follow the order of creation.
    EXPECT_EQ(sql[0], "CREATE TABLE item (path VARCHAR(1024) PRIMARY KEY, modified TIMESTAMP, image TEXT)");
    EXPECT_EQ(sql[2], "CREATE TABLE collectionItem (path VARCHAR(1024), modified TIMESTAMP, id INT, image TEXT, "
                      "thumbnail TEXT)");
    EXPECT_EQ(sql[7], "CREATE TABLE blacklist (path VARCHAR(1024) PRIMARY KEY, modified TIMESTAMP)");
    const QStringList info = libtest::rows(path, "SELECT version, created FROM previewInfo");
    ASSERT_EQ(info.size(), 1);
    // Columns are joined with '|', so the row reads 3|yyyy-MM-ddTHH:mm:ss: two characters for
    // version and bar, then 19 for the date.
    EXPECT_TRUE(info[0].startsWith("3|20")) << info[0].toStdString();
    EXPECT_EQ(info[0].size(), 2 + 19) << "the date to the second";
    // Opened again it is kept as it is.
    {
        PreviewDB db;
        ASSERT_TRUE(db.openCache(path));
        // This row is the witness: an open that made the file anew would lose it, and the last
        // check would find an empty list.
        ASSERT_TRUE(db.insert("directory", {{"path", "/x"}}));
    }
    PreviewDB db;
    ASSERT_TRUE(db.openCache(path));
    EXPECT_EQ(db.getValues("directory", "path"), QVariantList({"/x"}));
}

TEST(PreviewDB, AnotherVersionOrNoDatabaseIsMadeAnew)
{
    QTemporaryDir dir;
    const QString old = dir.filePath("old");
    {
        // The handle must be gone before removeDatabase() below, since Qt expects no copy of a
        // connection to be in use when it is removed; hence the inner block.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-cache");
        db.setDatabaseName(old);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE previewInfo (version INT, created TIMESTAMP)");
        // A readable database whose version is 2 instead of 3. The directory row added below shows
        // whether old contents are carried over.
        QSqlQuery(db).exec("INSERT INTO previewInfo VALUES (2, '2001-01-01T00:00:00')");
        QSqlQuery(db).exec("CREATE TABLE directory (path VARCHAR(1024) PRIMARY KEY)");
        QSqlQuery(db).exec("INSERT INTO directory VALUES ('/kept?')");
        db.close();
    }
    QSqlDatabase::removeDatabase("old-cache");
    const QString junk = dir.filePath("junk");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A SQLite file begins with a fixed header text, which 300 times 'j' does not match.
        f.write(QByteArray(300, 'j'));
    }
    for (const QString& path : {old, junk}) {
        PreviewDB db;
        ASSERT_TRUE(db.openCache(path)) << path.toStdString();
        EXPECT_EQ(db.getValues("previewInfo", "version"), QVariantList({3}));
        EXPECT_TRUE(db.getValues("directory", "path").isEmpty());
    }
}

TEST(PreviewDB, QueriesBindTheirValues)
{
    QTemporaryDir dir;
    PreviewDB db;
    ASSERT_TRUE(db.openCache(dir.filePath("previewCache")));
    const QString quoted = "/home/o'brien/a.ptn";
    for (int id : {1, 2, 3})
        ASSERT_TRUE(db.insert("collectionItem", {{"path", quoted}, {"id", id}, {"image", "aywjJ"}}));
    EXPECT_EQ(db.getValues("path", quoted, "collectionItem", "id"), QVariantList({1, 2, 3}));
    EXPECT_EQ(db.queryItem("SELECT id FROM collectionItem WHERE path=?", {quoted}), QVariant(3)) << "the last row";
    // No matching row gives an invalid QVariant, which a caller can tell from a stored 0 or empty
    // text.
    EXPECT_FALSE(db.queryItem("SELECT id FROM collectionItem WHERE path=?", {"none"}).isValid());
    db.queryItem("DELETE FROM collectionItem WHERE id=?", {2});
    EXPECT_EQ(db.getValues("collectionItem", "id"), QVariantList({1, 3}));
    // Names of columns and tables cannot be bound like values, so these two calls expect an empty
    // list for names outside the schema, even for sqlite_master, which does hold rows.
    EXPECT_TRUE(db.getValues("collectionItem", "id; DROP TABLE item").isEmpty());
    EXPECT_TRUE(db.getValues("sqlite_master", "name").isEmpty());
}

TEST(Trace, VectorsAndNormals)
{
    Vector zero;
    // A zero vector has no direction, and dividing by its length would give NaN; it stays zero.
    EXPECT_EQ(zero.normalize().norm(), 0.0);
    Vector a(1, 2, 3);
    // The product replaces a itself: (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3).
    a.cross(Vector(4, 5, 6));
    EXPECT_DOUBLE_EQ(a.x, -3);
    EXPECT_DOUBLE_EQ(a.y, 6);
    EXPECT_DOUBLE_EQ(a.z, -3);
    Vector n = Trace::reflect(Vector(0, 0, 5), Vector(0, 0, 1));
    EXPECT_DOUBLE_EQ(n.z, 1.0);
}

TEST(Trace, ShadesPixelsAsWorkedOutByHand)
{
    // Heights by row; the border is black and so transparent.
    const int h[4][4] = {{0, 10, 20, 0}, {0, 60, 200, 0}, {0, 30, 90, 0}, {0, 0, 0, 0}};
    QImage relief(4, 4, QImage::Format_RGB32);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            relief.setPixel(c, r, qRgb(h[r][c], h[r][c], h[r][c]));
    QImage wood(4, 4, QImage::Format_RGB32);
    wood.fill(qRgb(200, 100, 50));
    QImage out(4, 4, QImage::Format_ARGB32);
    out.fill(0);
    Trace t(relief, out, wood, Trace::defaultCamera(), Trace::defaultSun(), Trace::defaultPixelSize,
            Trace::defaultHeightScale);
    // At column 2, row 1 the left and right neighbours are 60 and 0, the lower and upper ones 90
    // and 20. The differences 60 and 70 give x and y their ratio of 6 to 7.
    const Vector n = t.normal(2, 1);
    EXPECT_NEAR(n.x, 0.650767065472206, 1e-12);
    EXPECT_NEAR(n.y, 0.7592282430509071, 1e-12);
    EXPECT_NEAR(n.z, 0.008643000088302738, 1e-12);
    EXPECT_EQ(t.normal(0, 2).z, 1.0) << "the border";
    t.doTrace(Trace::defaultAmbient);
    // Shades 0.7418, 0.9430, 0.7711 worked out from the formulas; colours
    // truncated.
    const struct
    {
        int c, r;
        QRgb argb;
    } cases[] = {
        {1, 1, qRgba(148, 74, 37, 255)},
        {2, 1, qRgba(188, 94, 47, 255)},
        {2, 2, qRgba(154, 77, 38, 255)},
        {1, 0, qRgba(136, 68, 34, 255)},
        {0, 0, qRgba(136, 68, 34, 0)},
        {3, 3, qRgba(136, 68, 34, 0)},
    };
    // The wood (200, 100, 50) times 0.7711 is 154.2, 77.1 and 38.6, stored as 154, 77 and 38.
    // Black relief pixels get a colour too, but alpha 0; (1, 0) lies on the border with height 10
    // and stays opaque.
    for (const auto& c : cases)
        EXPECT_EQ(out.pixel(c.c, c.r), c.argb) << c.c << "," << c.r;
    // A flat relief still shades differently across the picture.
    QImage flat(64, 1, QImage::Format_RGB32);
    flat.fill(qRgb(9, 9, 9));
    QImage wide(64, 1, QImage::Format_RGB32);
    wide.fill(qRgb(255, 255, 255));
    QImage shaded(64, 1, QImage::Format_ARGB32);
    // Equal heights leave the position of a pixel as the one thing that differs between the two
    // ends, and white wood makes red follow the shade directly.
    Trace f(flat, shaded, wide, Trace::defaultCamera(), Trace::defaultSun(), 0.05, Trace::defaultHeightScale);
    f.doTrace(0.6);
    EXPECT_NE(qRed(shaded.pixel(0, 0)), qRed(shaded.pixel(63, 0)));
}
