// The samples window over a folder of its own: which files get a panel and
// in what order, their pictures, at most ten, and opening one.
#include "tests/common/DialogTestUtil.h"
#include "dialogs/samples/SamplesDialog.h"
#include "model/board/ProjectFile.h"
#include "patterneditor/canvas/CanvasEdit.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace dialogtest;

namespace {

class SamplesDialogTest : public DialogTest
{
protected:
    void touch(const QString& name)
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    void picture(const QString& name, QColor colour)
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(m_dir.filePath(name), "BMP"));
    }
    QDir folder() const
    {
        QDir d(m_dir.path());
        d.setSorting(QDir::Name | QDir::IgnoreCase);
        return d;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SamplesDialogTest, TwoPanelsInNameOrder)
{
    touch(QStringLiteral("Tree.mpc"));
    picture(QStringLiteral("Tree.bmp"), Qt::green);
    touch(QStringLiteral("notes.txt"));
    touch(QStringLiteral("Logo.mpw"));
    touch(QStringLiteral("House.MPC")); // the extension test minds the case
    touch(QStringLiteral("Old.mpc.bak"));
    picture(QStringLiteral("nopreview.bmp"), Qt::gray);

    QStringList opened;
    QPointer<SamplesDialog> w = new SamplesDialog(nullptr, folder(), [&](const QString& path) {
        opened << path;
        return true;
    });
    ASSERT_EQ(w->buttons().size(), 2);
    EXPECT_EQ(w->buttons()[0]->nameLabel()->text(), QStringLiteral("Logo.mpw"));
    EXPECT_EQ(w->buttons()[1]->nameLabel()->text(), QStringLiteral("Tree.mpc"));
    // Pictures cover 100 x 70: 40 x 20 grows to 140 x 70.
    const QImage tree = w->buttons()[1]->previewLabel()->pixmap().toImage();
    EXPECT_EQ(tree.size(), QSize(140, 70));
    EXPECT_EQ(tree.pixelColor(70, 35), QColor(Qt::green));
    const QImage logo = w->buttons()[0]->previewLabel()->pixmap().toImage();
    EXPECT_EQ(logo.pixelColor(70, 35), QColor(Qt::gray));
    w->resize(300, 250);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_FALSE(screenshot::save(w->grab().toImage(), QStringLiteral("dialogs-samples")).isEmpty());

    // "Open" opens the file and closes the window, which deletes itself.
    w->buttons()[1]->openButton()->click();
    EXPECT_EQ(opened, QStringList{QDir(m_dir.path()).absoluteFilePath(QStringLiteral("Tree.mpc"))});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(SamplesDialogTest, AtMostTenAndCopiedOnce)
{
    for (int i = 0; i < 12; ++i)
        touch(QStringLiteral("s%1.mpj").arg(i, 2, 10, QLatin1Char('0')));
    {
        SamplesDialog w(nullptr, folder(), {});
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(w.buttons().size(), 10);
        EXPECT_EQ(w.buttons().last()->nameLabel()->text(), QStringLiteral("s09.mpj"));
        // Without an opener nothing opens, and nothing breaks.
        EXPECT_FALSE(w.buttons()[0]->getFileName(QStringLiteral("s00.mpj")));
    }

    // The library copy: samples and pictures come over once; a file the
    // user changed there is kept.
    QTemporaryDir library;
    picture(QStringLiteral("s00.bmp"), Qt::red);
    touch(QStringLiteral("readme.txt"));
    const QString samples = prepareSamplesFolder(m_dir.path(), library.path());
    ASSERT_FALSE(samples.isEmpty());
    EXPECT_EQ(QDir(samples).entryList(QDir::Files).size(), 13);
    QFile changed(samples + QStringLiteral("/s00.mpj"));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write("mine");
    changed.close();
    EXPECT_EQ(prepareSamplesFolder(m_dir.path(), library.path()), samples);
    ASSERT_TRUE(changed.open(QIODevice::ReadOnly));
    EXPECT_EQ(changed.readAll(), QByteArray("mine"));
}

// The samples shipped with the program: a panel each, each a project the
// program opens.
TEST_F(SamplesDialogTest, ShippedSamplesOpen)
{
    QDir shipped(QStringLiteral(QEL_TEST_DATA "/../../share/samples"));
    shipped.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList opened;
    SamplesDialog w(nullptr, shipped, [&](const QString& path) {
        // Projects open in the main window, artwork in the pattern editor.
        QString error, warning;
        CanvasEdit artwork;
        const bool ok = path.endsWith(QLatin1String(".mpw")) ? artwork.load(path, &error, &warning) && warning.isEmpty()
                                                              : ProjectFile::load(path, &error) != nullptr;
        EXPECT_TRUE(ok) << path.toStdString() << ": " << error.toStdString();
        opened << QFileInfo(path).fileName();
        return ok;
    });
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_GE(w.buttons().size(), 2);
    for (DialogButton* b : w.buttons()) {
        EXPECT_FALSE(b->previewLabel()->pixmap().isNull()) << b->nameLabel()->text().toStdString();
        EXPECT_TRUE(b->getFileName(b->nameLabel()->text()));
    }
    EXPECT_EQ(opened.size(), w.buttons().size());
}
