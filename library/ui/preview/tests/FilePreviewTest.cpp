// The file dialog's preview pane over a preview cache filled by one worker
// pass: single previews scaled to the pane, the thumbnail grid of a
// collection with its click-to-enlarge, the "No preview Avaliable" label,
// and the grid reflowing on resize.
#include "library/collection/Collection.h"
#include "library/preview/PreviewBuilder.h"
#include "library/ui/preview/FilePreview.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/FileDialogDriver.h"
#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using library::PreviewBuilder;

namespace {

Pattern* dome(const QString& name, int w, int h)
{
    std::vector<uint16_t> s(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            const double r = 1 - dx * dx - dy * dy;
            s[size_t(y) * w + x] = r > 0 ? uint16_t(1 + r * 16000) : 0;
        }
    auto* p = new Pattern(name, w, h, s.data());
    p->setItemName(name, false);
    return p;
}

// A folder with one pattern, a collection of five, an empty collection and
// a pattern without a preview; the cache filled by one pass.
struct PreviewFolder
{
    QTemporaryDir dir;
    std::unique_ptr<PreviewBuilder> builder;
    QString file(const QString& name) const { return dir.filePath("files/" + name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(file(name)); }
    PreviewFolder()
    {
        QDir(dir.path()).mkdir("files");
        std::unique_ptr<Pattern> p(dome("dome", 40, 20));
        p->save(file("dome.ptn"));
        {
            CollectionRef c(Collection::open(file("set.mpn"), true));
            for (int i = 0; i < 5; ++i)
                c->addItem(dome(QString("d%1").arg(i), 20 + 10 * i, 20), 0);
        }
        {
            CollectionRef c(Collection::open(file("empty.mpn"), true));
        }
        builder = std::make_unique<PreviewBuilder>(dir.filePath("previewCache"), false, QString());
        builder->addDirectory(dir.filePath("files"));
        QMutex lock;
        library::WorkerThread worker(builder->cachePath(), &lock, QString());
        worker.runPass();
        // Written after the pass: no preview stored for it.
        p->save(file("later.ptn"));
        // The empty collection's stored bundle is dropped: none stored.
        library::PreviewDB db;
        db.openCache(builder->cachePath());
        db.deleteRecord("collection", "path", file("empty.mpn"));
        PreviewBuilder::setInstance(builder.get());
    }
    ~PreviewFolder() { PreviewBuilder::setInstance(nullptr); }
};

} // namespace

TEST(FilePreview, APatternsPreviewFitsThePaneAndAMissingOneSaysSo)
{
    PreviewFolder cache;
    QWidget host;
    host.resize(600, 400);
    auto* pane = new FilePreview(&host);
    EXPECT_EQ(pane->minimumSize(), QSize(300, 320));
    pane->setGeometry(0, 0, 300, 320);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    pane->previewUrl(cache.url("dome.ptn"));
    ImageScrollView* view = pane->stack()->imageView();
    EXPECT_EQ(pane->stack()->currentWidget(), view);
    EXPECT_TRUE(pane->label()->isHidden());
    const QSize room = view->viewport()->size();
    const QImage shown = view->image();
    ASSERT_FALSE(shown.isNull());
    // 2:1 picture fitted into the viewport.
    EXPECT_EQ(shown.width(), std::min(room.width(), 2 * room.height()));
    EXPECT_NEAR(shown.height(), shown.width() / 2, 1);
    screenshot::save(host.grab().toImage(), "library-file-preview-pattern");

    pane->previewUrl(cache.url("later.ptn"));
    EXPECT_TRUE(view->image().isNull());
    EXPECT_FALSE(pane->label()->isHidden());
    EXPECT_EQ(pane->label()->text(), QStringLiteral("No preview Avaliable"));
    screenshot::save(host.grab().toImage(), "library-file-preview-none");
}

TEST(FilePreview, ACollectionShowsItsGridAndAClickEnlargesAnItem)
{
    PreviewFolder cache;
    QWidget host;
    host.resize(400, 400);
    auto* pane = new FilePreview(&host);
    pane->setGeometry(0, 0, 200, 320);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    PreviewStack* stack = pane->stack();
    CollectionScrollView* grid = stack->collectionView();

    pane->previewUrl(cache.url("set.mpn"));
    EXPECT_EQ(stack->currentWidget(), grid);
    EXPECT_TRUE(pane->label()->isHidden());
    EXPECT_EQ(grid->itemCount, 5);
    const QSize composite = grid->image().size();
    // Whole cells, as many columns as fit beside the scroll bar's room.
    const int cols = composite.width() / PreviewBuilder::cell;
    EXPECT_EQ(composite.width() % PreviewBuilder::cell, 0);
    EXPECT_EQ(cols, 4) << "190 wide inside the pane's margins";
    EXPECT_LE(composite.width(), grid->viewport()->width());
    EXPECT_EQ(composite.height(), 2 * PreviewBuilder::cell);
    screenshot::save(host.grab().toImage(), "library-file-preview-grid");

    // The third thumbnail enlarged; the next click goes back to the grid.
    const QPoint third = PreviewBuilder::seqToPos(composite, 3) + QPoint(10, 10);
    QTest::mouseClick(grid->contents(), Qt::LeftButton, {}, third);
    EXPECT_TRUE(stack->isZoomed());
    EXPECT_EQ(stack->currentWidget(), stack->imageView());
    const QImage big = stack->imageView()->image();
    ASSERT_FALSE(big.isNull());
    EXPECT_LE(big.width(), grid->viewport()->width());
    EXPECT_NEAR(double(big.width()) / big.height(), 40.0 / 20.0, 0.05) << "item d2 is 40 x 20";
    screenshot::save(host.grab().toImage(), "library-file-preview-item");
    QTest::mouseClick(stack->imageView()->contents(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(stack->isZoomed());
    EXPECT_EQ(stack->currentWidget(), grid);

    // Below the last thumbnail: nothing.
    const int columns = composite.width() / PreviewBuilder::cell;
    if (columns < 5 && 5 % columns != 0) {
        const QPoint past = PreviewBuilder::seqToPos(composite, 5) + QPoint(PreviewBuilder::cell + 5, 5);
        QTest::mouseClick(grid->contents(), Qt::LeftButton, {}, past);
        EXPECT_FALSE(stack->isZoomed());
    }

    // Resizing reflows the grid.
    pane->setGeometry(0, 0, 380, 320);
    EXPECT_EQ(grid->image().size(), QSize(9, 1) * PreviewBuilder::cell) << "nine columns in 368, one row";

    // A collection without a stored bundle: empty white pane, the label, and
    // clicks do nothing.
    pane->previewUrl(cache.url("empty.mpn"));
    EXPECT_EQ(grid->itemCount, 0);
    EXPECT_TRUE(grid->image().isNull());
    EXPECT_FALSE(pane->label()->isHidden());
    QTest::mouseClick(grid->contents(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(stack->isZoomed());
    screenshot::save(host.grab().toImage(), "library-file-preview-empty-collection");
}

TEST(FilePreview, AFileDialogGetsAPaneThatFollowsTheFileClickedInIt)
{
    PreviewFolder cache;
    QFileDialog dialog(nullptr, "Open", cache.file(""));
    FilePreview* pane = FilePreview::attach(&dialog);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.resize(900, 500);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The row clicked in the dialog's own list.
    ASSERT_TRUE(filedialog::clickFile(&dialog, "dome.ptn"));
    EXPECT_TRUE(testutil::waitFor([&] { return !pane->stack()->imageView()->image().isNull(); }));
    EXPECT_TRUE(pane->label()->isHidden());
    screenshot::save(dialog.grab().toImage(), "library-file-dialog-with-preview");
    // Then a collection's row: its grid.
    ASSERT_TRUE(filedialog::clickFile(&dialog, "set.mpn"));
    EXPECT_TRUE(testutil::waitFor([&] { return pane->stack()->collectionView()->itemCount == 5; }));
}

TEST(FilePreview, APreviewTheBuilderMakesLaterShowsWhenItIsThere)
{
    PreviewFolder cache;
    QFileDialog dialog(nullptr, "Open", cache.file(""));
    FilePreview* pane = FilePreview::attach(&dialog);
    ASSERT_NE(pane, nullptr);
    dialog.resize(900, 500);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // No preview yet: the label, until a pass of the builder made it.
    ASSERT_TRUE(filedialog::clickFile(&dialog, "later.ptn"));
    EXPECT_TRUE(testutil::waitFor([&] { return !pane->label()->isHidden(); }));
    QMutex lock;
    library::WorkerThread worker(cache.builder->cachePath(), &lock, QString());
    worker.runPass();
    EXPECT_TRUE(testutil::waitFor([&] { return !pane->stack()->imageView()->image().isNull(); }));
    EXPECT_TRUE(pane->label()->isHidden());
}
