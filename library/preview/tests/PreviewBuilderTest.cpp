// The preview builder and its worker: passes driven in step over a folder
// of pattern, project and collection files; what is current, outdated and
// blacklisted; the crash guard across starts; the thumbnail grid's
// geometry; and one run of the real thread.
#include "foundation/io/Fio.h"
#include "library/collection/Collection.h"
#include "library/preview/PreviewBuilder.h"
#include "library/tests/LibraryTestUtil.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "relief/pattern/Pattern.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/time.h>

using library::PreviewBuilder;
using library::WorkerThread;

namespace {

// A 4 x 2 relief with a raised right half.
Pattern* relief(const QString& name)
{
    const uint16_t h[8] = {0, 0, 8000, 16384, 0, 0, 8000, 16384};
    auto* p = new Pattern(name, 4, 2, h);
    p->setItemName(name, false);
    return p;
}

void writePattern(const QString& path)
{
    std::unique_ptr<Pattern> p(relief("p"));
    ASSERT_TRUE(p->save(path));
}

void setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Moves a folder's time past any scan recorded so far (and past the last
// touch, so two touches within a second differ).
void touchFolder(const QString& path)
{
    static int ahead = 30;
    const QDateTime later = QDateTime::currentDateTime().addSecs(ahead++);
    timeval times[2];
    times[0].tv_sec = times[1].tv_sec = later.toSecsSinceEpoch();
    times[0].tv_usec = times[1].tv_usec = 0;
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

struct Fixture
{
    QTemporaryDir dir;
    QString cache() const { return dir.filePath("previewCache"); }
    QString files() const { return dir.filePath("files"); }
    QString file(const QString& name) const { return files() + "/" + name; }
    QStringList rows(const QString& sql) const { return libtest::rows(cache(), sql); }
    Fixture() { QDir(dir.path()).mkdir("files"); }
};

} // namespace

TEST(PreviewGrid, GeometryOfTheThumbnailGrid)
{
    // Columns from the width; a scroll bar's allowance once the rows do not fit.
    EXPECT_EQ(PreviewBuilder::compositeSize({200, 100}, 16, 10), QSize(190, 76));
    EXPECT_EQ(PreviewBuilder::compositeSize({200, 100}, 16, 20), QSize(152, 190));
    EXPECT_EQ(PreviewBuilder::compositeSize({20, 10}, 16, 3), QSize(38, 114)) << "at least one column";
    EXPECT_EQ(PreviewBuilder::seqToPos({190, 76}, 1), QPoint(3, 3));
    EXPECT_EQ(PreviewBuilder::seqToPos({190, 76}, 6), QPoint(3, 41));
    EXPECT_EQ(PreviewBuilder::seqToPos({190, 76}, 5), QPoint(155, 3));
    struct Case
    {
        QSize composite;
        QPoint at;
        int seq;
    };
    const Case cases[] = {
        {{190, 76}, {0, 0}, 1},     {{190, 76}, {40, 40}, 7},  {{190, 76}, {189, 0}, 5},
        {{190, 76}, {500, 40}, 10}, // right of the last column: that row's last column
        {{190, 76}, {0, 500}, 6},   // below the last row: that column's last row
        {{30, 76}, {0, 0}, 0},      // no column
        {{190, 20}, {0, 0}, 0},     // no row
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewBuilder::posToSeq(c.composite, c.at), c.seq) << c.at.x() << "," << c.at.y();
}

TEST(PreviewGrid, BundleBytesAndBrokenBundles)
{
    // Count 2, a null image (marker 0), then an image (marker 1 and PNG).
    QImage one(1, 1, QImage::Format_ARGB32);
    one.fill(Qt::red);
    const QByteArray bytes = PreviewBuilder::encodeBundle({QImage(), one});
    ASSERT_GT(bytes.size(), 16);
    EXPECT_EQ(bytes.left(12).toHex(), QByteArray("000000020000000000000001"));
    EXPECT_EQ(bytes.mid(12, 4), QByteArray("\x89PNG"));
    const QList<QImage> back = PreviewBuilder::decodeBundle(bytes);
    ASSERT_EQ(back.size(), 2);
    EXPECT_TRUE(back[0].isNull());
    EXPECT_EQ(back[1].pixel(0, 0), qRgb(255, 0, 0));
    // A count beyond the bytes, a cut bundle, nothing at all.
    EXPECT_TRUE(PreviewBuilder::decodeBundle(QByteArray::fromHex("7fffffff00000000")).isEmpty());
    EXPECT_TRUE(PreviewBuilder::decodeBundle(bytes.left(24)).isEmpty());
    EXPECT_TRUE(PreviewBuilder::decodeBundle(QByteArray()).isEmpty());
    EXPECT_TRUE(PreviewBuilder::decodeImage(QString()).isNull());
}

TEST(PreviewBuilder, APassPreviewsFilesAndBlacklistsWhatGivesNoPicture)
{
    Fixture f;
    writePattern(f.file("a.ptn"));
    writePattern(f.file("b.b.ptn")); // complete extension "b.ptn": not previewed
    {
        // A surface file named like a project: header type 4.
        Fio s(f.file("c.mpc"), Fio::Write);
        Fio::Header header(Fio::FileSurface, 1);
        ASSERT_TRUE(header.save(&s));
    }
    PreviewBuilder builder(f.cache(), false, QString());
    EXPECT_EQ(builder.worker(), nullptr);
    // Nothing stored yet; the folder is registered for watching.
    EXPECT_TRUE(builder.getPreview(f.file("a.ptn")).isNull());
    EXPECT_EQ(f.rows("SELECT path FROM directory"), QStringList({f.files()}));

    QMutex lock;
    WorkerThread worker(f.cache(), &lock, QString());
    EXPECT_TRUE(worker.checkForChanges());
    worker.requestRescan();
    EXPECT_TRUE(worker.rescanRequested());
    worker.runPass();
    EXPECT_FALSE(worker.rescanRequested());
    EXPECT_FALSE(worker.checkForChanges()) << "the folder's scan is recorded";

    const QImage a = builder.getPreview(f.file("a.ptn"));
    ASSERT_FALSE(a.isNull());
    // The relief's preview is 640 x 320; its zero half shows no wood.
    EXPECT_EQ(a.size(), QSize(640, 320));
    EXPECT_EQ(qAlpha(a.pixel(10, 100)), 0);
    EXPECT_EQ(qAlpha(a.pixel(600, 100)), 255);
    EXPECT_TRUE(builder.getPreview(f.file("b.b.ptn")).isNull());
    EXPECT_EQ(f.rows("SELECT path FROM blacklist ORDER BY path"),
              QStringList({f.file("b.b.ptn"), f.file("c.mpc")}));
    // The work file names the last file taken up (sorted by name).
    EXPECT_EQ(f.rows("SELECT path FROM workfile"), QStringList({f.file("c.mpc")}));
}

TEST(PreviewBuilder, AChangedFileLosesItsPreviewUntilTheWorkerRemakesIt)
{
    Fixture f;
    writePattern(f.file("a.ptn"));
    PreviewBuilder builder(f.cache(), false, QString());
    builder.addDirectory(f.files());
    QMutex lock;
    WorkerThread worker(f.cache(), &lock, QString());
    worker.runPass();
    ASSERT_FALSE(builder.getPreview(f.file("a.ptn")).isNull());
    const QStringList made = f.rows("SELECT modified FROM item");
    ASSERT_EQ(made.size(), 1);

    // Saved again after the preview: no picture until remade.
    setModified(f.file("a.ptn"), QDateTime::currentDateTime().addSecs(5));
    EXPECT_TRUE(builder.getPreview(f.file("a.ptn")).isNull());
    // The folder itself did not change: the pass passes it over.
    worker.runPass();
    EXPECT_TRUE(builder.getPreview(f.file("a.ptn")).isNull());
    // Once the folder changes, the outdated row is replaced.
    setModified(f.file("a.ptn"), QDateTime::currentDateTime().addSecs(-5));
    writePattern(f.file("z.ptn"));
    touchFolder(f.files());
    EXPECT_TRUE(worker.checkForChanges());
    worker.runPass();
    EXPECT_FALSE(builder.getPreview(f.file("a.ptn")).isNull());
    EXPECT_FALSE(builder.getPreview(f.file("z.ptn")).isNull());
    EXPECT_EQ(f.rows("SELECT count(*) FROM item"), QStringList({"2"}));
}

TEST(PreviewBuilder, ACrashAtAFileBlacklistsItAtTheNextStartAndANormalExitNothing)
{
    Fixture f;
    writePattern(f.file("a.ptn"));
    const QDateTime fileTime = QDateTime::currentDateTime().addSecs(-60);
    setModified(f.file("a.ptn"), fileTime);
    // The file's state: its size, then its time in seconds and nanoseconds.
    const QString stamp = QStringLiteral("%1:%2.%3")
                              .arg(QFileInfo(f.file("a.ptn")).size())
                              .arg(fileTime.toSecsSinceEpoch())
                              .arg(fileTime.time().msec() * 1000000, 9, 10, QLatin1Char('0'));
    EXPECT_EQ(library::fileStamp(f.file("a.ptn")), stamp);
    {
        // A run that died while the worker was at a.ptn.
        library::PreviewDB db;
        ASSERT_TRUE(db.openCache(f.cache()));
        ASSERT_TRUE(db.insert("workfile", {{"path", f.file("a.ptn")}, {"modified", stamp}}));
    }
    {
        PreviewBuilder next(f.cache(), false, QString());
        EXPECT_EQ(f.rows("SELECT path, modified FROM blacklist"), QStringList({f.file("a.ptn") + "|" + stamp}));
        EXPECT_TRUE(f.rows("SELECT path FROM workfile").isEmpty());
        next.addDirectory(f.files());
        QMutex lock;
        WorkerThread worker(f.cache(), &lock, QString());
        worker.runPass();
        EXPECT_TRUE(next.getPreview(f.file("a.ptn")).isNull()) << "not tried while blacklisted";
        EXPECT_TRUE(f.rows("SELECT path FROM workfile").isEmpty()) << "a blacklisted file is not taken up";
        // A normal exit leaves no work file.
        next.shutDown();
        EXPECT_TRUE(next.getPreview(f.file("a.ptn")).isNull());
    }
    // Unchanged: still blacklisted at the next start. Changed: tried again.
    { PreviewBuilder again(f.cache(), false, QString()); }
    EXPECT_EQ(f.rows("SELECT count(*) FROM blacklist"), QStringList({"1"}));
    setModified(f.file("a.ptn"), QDateTime::currentDateTime());
    { PreviewBuilder again(f.cache(), false, QString()); }
    EXPECT_EQ(f.rows("SELECT count(*) FROM blacklist"), QStringList({"0"}));
}

TEST(PreviewBuilder, ACollectionGetsAThumbnailGridAndItemPreviews)
{
    Fixture f;
    const QString path = f.file("set.mpn");
    {
        CollectionRef c(Collection::open(path, true));
        ASSERT_TRUE(c);
        ASSERT_EQ(c->addItem(relief("one"), 0), 1);
        ASSERT_EQ(c->addItem(relief("two"), 0), 2);
    }
    setModified(path, QDateTime::currentDateTime().addSecs(-10));
    PreviewBuilder builder(f.cache(), false, QString());
    const auto none = builder.getCompositePreview(path, {200, 100}, 16);
    EXPECT_EQ(none.first, 0);
    EXPECT_TRUE(none.second.isNull());

    QMutex lock;
    WorkerThread worker(f.cache(), &lock, QString());
    worker.runPass();
    EXPECT_EQ(f.rows("SELECT id, seq FROM collectionIdToSequence ORDER BY seq"), QStringList({"1|1", "2|2"}));
    EXPECT_EQ(f.rows("SELECT id FROM collectionItem ORDER BY id"), QStringList({"1", "2"}));

    const auto grid = builder.getCompositePreview(path, {200, 100}, 16);
    EXPECT_EQ(grid.first, 2);
    ASSERT_EQ(grid.second.size(), QSize(190, 38));
    // Black between the cells, the thumbnail's lit half inside the cell.
    EXPECT_EQ(grid.second.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(grid.second.pixel(38 + 34, 20) & 0xffffff, grid.second.pixel(34, 20) & 0xffffff);
    EXPECT_NE(grid.second.pixel(34, 20), qRgb(0, 0, 0));
    // A full item preview, fitted into the asked size.
    const QImage big = builder.getCompositeSubImage(path, 2, {100, 100});
    EXPECT_EQ(big.size(), QSize(100, 50));
    EXPECT_TRUE(builder.getCompositeSubImage(path, 3, {100, 100}).isNull());

    // An unchanged collection is passed over; its item rows are reused.
    const QStringList before = f.rows("SELECT modified FROM collectionItem ORDER BY id");
    {
        library::PreviewDB db;
        ASSERT_TRUE(db.openCache(f.cache()));
        db.queryItem("DELETE FROM collection");
    }
    writePattern(f.file("other.ptn"));
    touchFolder(f.files());
    worker.runPass();
    EXPECT_EQ(builder.getCompositePreview(path, {200, 100}, 16).first, 2);
    EXPECT_EQ(f.rows("SELECT modified FROM collectionItem ORDER BY id"), before);
}

TEST(PreviewBuilder, AProjectIsRenderedAndPreviewed)
{
    Fixture f;
    Board board(16, 64, 32, 16, Inches, "b");
    QString error;
    ASSERT_TRUE(ProjectFile::save(board, f.file("p.mpc"), &error)) << qPrintable(error);
    QMutex lock;
    WorkerThread worker(f.cache(), &lock, QString());
    const QImage preview = worker.makePreview(f.file("p.mpc"));
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.size(), QSize(640, 320));
    EXPECT_TRUE(worker.makePreview(f.file("missing.mpc")).isNull());
}

TEST(PreviewBuilder, TheWorkerThreadMakesPreviewsInTheBackground)
{
    Fixture f;
    writePattern(f.file("a.ptn"));
    // A project is loaded and rendered on the worker's thread too.
    Board board(16, 64, 32, 16, Inches, "b");
    QString error;
    ASSERT_TRUE(ProjectFile::save(board, f.file("p.mpc"), &error)) << qPrintable(error);
    PreviewBuilder builder(f.cache(), true, QString());
    ASSERT_NE(builder.worker(), nullptr);
    EXPECT_TRUE(builder.worker()->isRunning());
    // The first ask registers the folder and wakes the worker.
    QImage shown = builder.getPreview(f.file("a.ptn"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(shown = builder.getPreview(f.file("a.ptn"))).isNull(); }, 60000));
    EXPECT_EQ(shown.size(), QSize(640, 320));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(shown = builder.getPreview(f.file("p.mpc"))).isNull(); }, 60000));
    EXPECT_EQ(shown.size(), QSize(640, 320));
    builder.shutDown();
    EXPECT_FALSE(builder.worker()->isRunning());
    EXPECT_TRUE(f.rows("SELECT path FROM workfile").isEmpty());
}

TEST(PreviewBuilder, PreviewsFollowEveryChangeAndForgetWhatIsGone)
{
    Fixture f;
    const QString ptn = f.file("a.ptn"), set = f.file("set.mpn");
    writePattern(ptn);
    {
        CollectionRef c(Collection::open(set, true));
        ASSERT_EQ(c->addItem(relief("one"), 0), 1);
        ASSERT_EQ(c->addItem(relief("two"), 0), 2);
    }
    const QDateTime second = QDateTime::currentDateTime().addSecs(-20);
    setModified(ptn, second);
    PreviewBuilder builder(f.cache(), false, QString());
    builder.addDirectory(f.files());
    QMutex lock;
    WorkerThread worker(f.cache(), &lock, QString());
    worker.runPass();
    ASSERT_FALSE(builder.getPreview(ptn).isNull());
    const QStringList thumbs = f.rows("SELECT id, thumbnail FROM collectionItem ORDER BY id");
    ASSERT_EQ(thumbs.size(), 2);

    // Saved again within the same second (same size too): not current.
    setModified(ptn, second.addMSecs(400));
    EXPECT_TRUE(builder.getPreview(ptn).isNull()) << "a save within the second is a change";

    // Item 2 replaced by another item under the same ID, its date unchanged.
    {
        CollectionRef c(Collection::open(set, false));
        const QDateTime date = c->item(2)->dateChanged();
        ASSERT_TRUE(c->deleteItem(2));
        const uint16_t flat[8] = {16384, 16384, 16384, 16384, 0, 0, 0, 0};
        auto* other = new Pattern("two", 4, 2, flat);
        other->setItemName("two", false);
        other->setItemDateChanged(date);
        ASSERT_EQ(c->addItem(other, 0), 2);
    }
    touchFolder(f.files());
    worker.runPass();
    const QStringList after = f.rows("SELECT id, thumbnail FROM collectionItem ORDER BY id");
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], thumbs[0]) << "the unchanged item keeps its preview";
    EXPECT_NE(after[1], thumbs[1]) << "the new item under the old ID gets its own";
    EXPECT_FALSE(builder.getPreview(ptn).isNull());

    // Deleted files and items lose their rows at the next pass.
    {
        CollectionRef c(Collection::open(set, false));
        ASSERT_TRUE(c->deleteItem(1));
    }
    ASSERT_TRUE(QFile::remove(ptn));
    touchFolder(f.files());
    worker.runPass();
    EXPECT_EQ(f.rows("SELECT count(*) FROM item"), QStringList({"0"}));
    EXPECT_EQ(f.rows("SELECT id FROM collectionItem"), QStringList({"2"}));
    ASSERT_TRUE(QFile::remove(set));
    touchFolder(f.files());
    worker.runPass();
    for (const char* table : {"item", "collection", "collectionItem", "collectionIdToSequence", "blacklist"})
        EXPECT_EQ(f.rows(QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringList({"0"})) << table;
}
