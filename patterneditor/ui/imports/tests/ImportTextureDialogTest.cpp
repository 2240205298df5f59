// The tracing-image dialog: its form, the crop held to its ratio limits
// with the note in red, the size bounds through the width, height and scale
// fields, OK building the texture or refusing one too large for OpenGL, the
// file and clipboard roads, help, and a picture of it.
#include "patterneditor/ui/imports/ImportTextureDialog.h"
#include "foundation/help/HelpLinks.h"

#include "tests/common/DialogTestUtil.h"
#include "foundation/ui/FileChoice.h"
#include "patterneditor/ui/crop/ImageEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace dialogtest;

namespace {

QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    return img;
}

class TextureDialogTest : public DialogTest
{
protected:
    TextureDialogTest()
    {
        ImportTextureDialog::textureCaps = [this] { return caps; };
    }
    ~TextureDialogTest() override { ImportTextureDialog::textureCaps = nullptr; }

    std::unique_ptr<ImportTextureDialog> dialog()
    {
        auto d = std::make_unique<ImportTextureDialog>(nullptr, "Import", true);
        d->show();
        return d;
    }

    static void press(QLineEdit* field, const QString& text, Qt::Key key = Qt::Key_Return)
    {
        type(field, text);
        QTest::keyClick(field, key);
    }

    ImportTextureDialog::TextureCaps caps;
};

} // namespace

TEST_F(TextureDialogTest, Form)
{
    auto d = dialog();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Import Tracing Image"));
    EXPECT_TRUE(d->isSizeGripEnabled());
    EXPECT_GE(d->width(), 696);
    EXPECT_GE(d->height(), 587);
    EXPECT_EQ(d->msgTextLabel->text(),
              QStringLiteral("Please select a file to import and drag yellow selection grid to choose the desired area."));
    EXPECT_EQ(d->buttonHelp->text(), QStringLiteral("&Help"));
    EXPECT_EQ(d->buttonOk->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(d->buttonOk->isDefault());
    EXPECT_EQ(d->buttonCancel->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(d->widthEdit->toolTip(), QStringLiteral("Adjust pattern width"));
    EXPECT_EQ(d->heightEdit->maxLength(), 20);
    EXPECT_GE(d->widthEdit->minimumWidth(), 60);
    // No picture: OK waits for one (nothing to divide by), Cancel rejects.
    EXPECT_FALSE(d->buttonOk->isEnabled());
    d->setImage(QImage());
    EXPECT_FALSE(d->buttonOk->isEnabled());
    QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
    EXPECT_EQ(d->result(), int(QDialog::Rejected));
}

TEST_F(TextureDialogTest, CropNoteAndSizeBounds)
{
    auto d = dialog();
    // Ratio 5: a centred crop of ratio 7/3, and the note in red.
    d->setImage(picture(2000, 400));
    const QRect crop = d->_2dva->selectedArea();
    EXPECT_NEAR(double(crop.width()) / crop.height(), 7.0 / 3, 0.05); // cut in display pixels
    EXPECT_NEAR(crop.center().x(), 1000, 4);
    EXPECT_EQ(d->msgTextLabel->text(), QStringLiteral("Note: Image was cropped to achieve an allowable aspect ratio"));
    EXPECT_EQ(d->msgTextLabel->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_TRUE(d->buttonOk->isEnabled());

    // The scale carries over to the next picture: a fresh dialog.
    d = dialog();
    // 1280 x 1024 pixels: 10 x 8 inches, left alone.
    d->setImage(picture(1280, 1024));
    EXPECT_EQ(d->msgTextLabel->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(d->widthEdit->text(), QStringLiteral("10"));
    EXPECT_EQ(d->heightEdit->text(), QStringLiteral("8"));
    EXPECT_EQ(d->scaleEdit->text(), QStringLiteral("1"));
    // A width of 12 for a 10-inch selection: scale 1.2, height 9.6.
    press(d->widthEdit, QStringLiteral("12"));
    EXPECT_EQ(d->scaleEdit->text(), QStringLiteral("1.2"));
    EXPECT_EQ(d->heightEdit->text(), QStringLiteral("9.6"));
    // Enter works like Return; the maxima win: scale 3 would be 30 x 24.
    press(d->scaleEdit, QStringLiteral("3"), Qt::Key_Enter);
    EXPECT_DOUBLE_EQ(d->scale(), 1.75);
    EXPECT_EQ(d->heightEdit->text(), QStringLiteral("14"));
    // Not a number: read as 0, raised to the minimum.
    press(d->heightEdit, QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(d->scale(), 0.75);
    EXPECT_EQ(d->widthEdit->text(), QStringLiteral("7.5"));

    // 256 x 256: scale 3 (6 x 6 inches).
    d = dialog();
    d->setImage(picture(256, 256));
    EXPECT_EQ(d->scaleEdit->text(), QStringLiteral("3"));
}

TEST_F(TextureDialogTest, OkBuildsTheTextureOrRefusesIt)
{
    auto d = dialog();
    d->setImage(picture(1280, 1024));
    caps = {false, 0}; // powers of two only
    QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(d->texture().size(), QSize(2048, 1024));
    EXPECT_EQ(d->texture().depth(), 32);
    EXPECT_DOUBLE_EQ(d->resolution(), 128.0);

    auto e = dialog();
    e->setImage(picture(1280, 1024));
    caps = {true, 1024};
    QTest::mouseClick(e->buttonOk, Qt::LeftButton);
    EXPECT_EQ(e->result(), int(QDialog::Rejected));
    EXPECT_TRUE(e->texture().isNull());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Texture too big."));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("The selected texture size exceeds your video cards capabilities."));

    // Any size allowed: the crop's own pixels.
    auto f = dialog();
    f->setImage(picture(1280, 1024));
    caps = {true, 4096};
    QTest::mouseClick(f->buttonOk, Qt::LeftButton);
    ASSERT_EQ(f->texture().size(), QSize(1280, 1024));
    EXPECT_EQ(f->texture(), picture(1280, 1024));
}

TEST_F(TextureDialogTest, FileClipboardHelpAndPicture)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("fern.png"));
    ASSERT_TRUE(picture(900, 600).save(good));
    auto d = dialog();
    ScriptedFileChooser chooser({dir.filePath(QStringLiteral("missing.png")), good});
    d->openFile();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Format Error"));
    EXPECT_FALSE(d->buttonOk->isEnabled());
    d->openFile();
    EXPECT_EQ(d->_2dva->sourceImage().size(), QSize(900, 600));
    EXPECT_EQ(chooser.asked[1].caption, QStringLiteral("Import Image"));

    QGuiApplication::clipboard()->setImage(picture(300, 200));
    QTest::mouseClick(d->clipboardPushButton, Qt::LeftButton);
    EXPECT_EQ(d->_2dva->sourceImage().size(), QSize(300, 200));
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(d->clipboardPushButton, Qt::LeftButton); // empty: nothing changes
    EXPECT_EQ(d->_2dva->sourceImage().size(), QSize(300, 200));

    // Its own part of the import page, not the picture import's.
    QTest::mouseClick(d->buttonHelp, Qt::LeftButton);
    EXPECT_EQ(hooks.topics, QList<int>{Help::TracingImage});
    screenshot::save(d->grab().toImage(), QStringLiteral("tracing_image_import"));
}
