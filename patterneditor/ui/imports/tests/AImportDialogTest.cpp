// The image import wizard: its form, the sizes it takes from the crop, the
// locked and free size fields, the size and depth checks, raise/lower and
// invert, starting from a pattern, Finish, the file and clipboard roads,
// help, and pictures of both pages.
#include "patterneditor/ui/imports/AImportDialog.h"
#include "tests/common/Wait.h"

#include "tests/common/DialogTestUtil.h"
#include "foundation/ui/FileChoice.h"
#include "patterneditor/canvas/CanvasEdit.h"
#include "patterneditor/imports/ImageRelief.h"
#include "patterneditor/ui/crop/ImageEdit.h"
#include "views/area/ViewArea.h"
#include "views/gl/GLWin.h"
#include "views/gl/GlRecorder.h"
#include "views/pattern/PatternWin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPainter>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace dialogtest;

namespace {

QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A dark disc on a light ground, shaded left to right.
            const int dx = x - w / 2, dy = y - h / 2;
            const bool disc = dx * dx + dy * dy < (h / 3) * (h / 3);
            const int g = disc ? 40 + 100 * x / w : 230;
            img.setPixel(x, y, qRgb(g, g, g));
        }
    return img;
}

std::vector<int> samples(const Pattern& p)
{
    if (!p.data || !p.data->hasSamples())
        return {};
    return std::vector<int>(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

QSize sizeOf(const Pattern& p)
{
    return p.data ? QSize(p.data->w, p.data->h) : QSize();
}

// A grey gradient ImageMagick writes; false when it is not installed.
bool imageMagickGradient(const QString& path, const QString& size)
{
    QProcess convert;
    const QString program = QFileInfo::exists(QStringLiteral("/usr/bin/convert")) ? QStringLiteral("/usr/bin/convert")
                                                                                  : QStringLiteral("convert");
    convert.start(program, {"-size", size, "gradient:", path});
    return convert.waitForFinished(60000) && convert.exitCode() == 0;
}

class ImportDialogTest : public DialogTest
{
protected:
    std::unique_ptr<AImportDialog> dialog()
    {
        auto d = std::make_unique<AImportDialog>(nullptr, "Import", true, std::make_unique<GlRecorder>());
        d->show();
        return d;
    }

    // A picture taken and the crop page left with Next.
    std::unique_ptr<AImportDialog> onSecondPage(const QImage& img)
    {
        auto d = dialog();
        d->set2dImage(img);
        d->next();
        return d;
    }

    static void enter(QLineEdit* field, const QString& text)
    {
        type(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    static QAbstractButton* finishButton(AImportDialog& d) { return d.button(QWizard::FinishButton); }
};

} // namespace

TEST_F(ImportDialogTest, Form)
{
    auto d = dialog();
    EXPECT_EQ(d->objectName(), QStringLiteral("Import"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Import Image"));
    EXPECT_GE(d->width(), 546);
    EXPECT_GE(d->height(), 524);
    EXPECT_FALSE(d->isSizeGripEnabled());
    EXPECT_EQ(d->TwoDPage->title(), QStringLiteral("Select Crop"));
    EXPECT_EQ(d->WizardPage->title(), QStringLiteral("3D View"));
    EXPECT_EQ(d->filePushButton->text(), QStringLiteral("From File"));
    EXPECT_EQ(d->clipboardPushButton->text(), QStringLiteral("From Clipboard"));
    EXPECT_EQ(d->roundEdgesCheckBox->text(), QStringLiteral("Floor Edges"));
    EXPECT_TRUE(d->roundEdgesCheckBox->isChecked());
    EXPECT_TRUE(d->lockAspectButton->isCheckable());
    EXPECT_TRUE(d->lockAspectButton->isChecked());
    EXPECT_EQ(d->lockAspectButton->toolTip(), QStringLiteral("Lock / Unlock aspect ratio"));
    EXPECT_EQ(d->depthTextLabel->text(), QStringLiteral("Depth"));
    EXPECT_EQ(d->depthUnitsLabel->text(), QStringLiteral("in."));
    EXPECT_EQ(d->invertPushButton->toolTip(), QStringLiteral("Invert pattern"));
    EXPECT_EQ(d->raiseLowerSlider->orientation(), Qt::Vertical);
    for (QLineEdit* e : {d->widthEdit, d->heightEdit, d->depthEdit})
        EXPECT_EQ(e->maxLength(), 20);
    EXPECT_EQ(d->preview->view(), d->previewWin());
    EXPECT_EQ(d->previewWin()->objectName(), QStringLiteral("ImportDialog"));
    EXPECT_GE(d->preview->minimumWidth(), 200);
    // No picture yet: Next is off.
    EXPECT_EQ(d->currentId(), int(VAImportDialog::CropPage));
    EXPECT_FALSE(d->button(QWizard::NextButton)->isEnabled());

    // A language change puts every text back and clears the message.
    d->errorTextLabel->setText(QStringLiteral("stale"));
    d->roundEdgesCheckBox->setText(QStringLiteral("x"));
    d->widthEdit->setToolTip(QString());
    d->languageChange();
    EXPECT_TRUE(d->errorTextLabel->text().isEmpty());
    EXPECT_EQ(d->roundEdgesCheckBox->text(), QStringLiteral("Floor Edges"));
    EXPECT_EQ(d->widthEdit->toolTip(), QStringLiteral("Adjust pattern width"));
}

TEST_F(ImportDialogTest, SizesFromTheCropAndTheFirstRelief)
{
    auto d = dialog();
    d->set2dImage(QImage()); // ignored
    EXPECT_FALSE(d->button(QWizard::NextButton)->isEnabled());
    d->set2dImage(picture(512, 256));
    EXPECT_TRUE(d->button(QWizard::NextButton)->isEnabled());
    EXPECT_EQ(d->_2dva->selectedArea(), QRect(0, 0, 512, 256));
    d->next();
    ASSERT_EQ(d->currentId(), int(VAImportDialog::ViewPage));
    // 512 x 256 pixels at 128 per inch.
    EXPECT_EQ(d->widthEdit->text(), QStringLiteral("4"));
    EXPECT_EQ(d->heightEdit->text(), QStringLiteral("2"));
    EXPECT_EQ(d->depthEdit->text(), QStringLiteral("0.25"));
    EXPECT_EQ(sizeOf(d->result()), QSize(512, 256));
    EXPECT_FLOAT_EQ(d->result().data->rise, 0.25f);
    // The slider spans the relief's depth value both ways.
    EXPECT_EQ(d->raiseLowerSlider->minimum(), -16384);
    EXPECT_EQ(d->raiseLowerSlider->maximum(), 16384);
    EXPECT_EQ(d->raiseLowerSlider->singleStep(), 64);
    EXPECT_EQ(d->raiseLowerSlider->pageStep(), 656);
    EXPECT_TRUE(finishButton(*d)->isEnabled());
    // The preview shows the relief as finished (floored edges).
    EXPECT_EQ(samples(d->previewWin()->pattern()), samples(d->makePattern()));
    EXPECT_EQ(samples(d->makePattern()), samples(ImageRelief::finished(d->result(), false, 0, true)));

    // A smaller crop gives a smaller relief.
    d->back();
    d->_2dva->updateSelection(128, 64);
    const QRect crop = d->_2dva->selectedArea(); // 128 x 64 within the view's rounding
    EXPECT_NEAR(crop.width(), 128, 2);
    EXPECT_NEAR(crop.height(), 64, 2);
    d->next();
    EXPECT_EQ(d->widthEdit->text(), ImageRelief::formatNumber(crop.width() / 128.0));
    EXPECT_EQ(d->heightEdit->text(), ImageRelief::formatNumber(crop.height() / 128.0));
    EXPECT_EQ(sizeOf(d->result()), crop.size());
}

TEST_F(ImportDialogTest, LockedAndFreeSizes)
{
    auto d = onSecondPage(picture(512, 256));
    enter(d->widthEdit, QStringLiteral("8"));
    EXPECT_EQ(d->heightEdit->text(), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(d->keptWidth(), 8.0);
    EXPECT_DOUBLE_EQ(d->keptHeight(), 4.0);
    EXPECT_EQ(sizeOf(d->result()), QSize(1024, 512));

    QTest::mouseClick(d->lockAspectButton, Qt::LeftButton);
    EXPECT_FALSE(d->lockAspectButton->isChecked());
    enter(d->heightEdit, QStringLiteral("1"));
    EXPECT_EQ(d->widthEdit->text(), QStringLiteral("8"));
    EXPECT_EQ(sizeOf(d->result()), QSize(1024, 128));

    enter(d->depthEdit, QStringLiteral("0.5"));
    EXPECT_DOUBLE_EQ(d->keptDepth(), 0.5);
    EXPECT_FLOAT_EQ(d->result().data->rise, 0.5f);

    // Back to the crop and on again: the relief keeps the depth shown.
    d->back();
    d->next();
    EXPECT_EQ(d->depthEdit->text(), QStringLiteral("0.5"));
    EXPECT_FLOAT_EQ(d->result().data->rise, 0.5f);
}

TEST_F(ImportDialogTest, SizeAndDepthChecks)
{
    auto d = onSecondPage(picture(512, 256));
    struct Case
    {
        const char* width;
        const char* height;
        const char* depth;
        const char* says; // null: accepted
    };
    const Case cases[] = {
        {"30", "30", "0.25", "Pattern Too Large For Import"}, // 3840 x 3840 samples
        {"0.001", "2", "0.25", "Pattern Too Small For Import"},
        {"abc", "2", "0.25", "Pattern Too Small For Import"},
        {"4", "2", "0", "Pattern Too Shallow For Import"},
        {"4", "2", "2.2", "Pattern Too Deep For Import"},
        {"4", "2", "2.125", nullptr},
    };
    QTest::mouseClick(d->lockAspectButton, Qt::LeftButton); // free sizes
    for (const Case& c : cases) {
        type(d->widthEdit, QString::fromLatin1(c.width));
        type(d->heightEdit, QString::fromLatin1(c.height));
        enter(d->depthEdit, QString::fromLatin1(c.depth));
        if (c.says) {
            EXPECT_EQ(d->errorTextLabel->text(),
                      QStringLiteral("<font color=\"red\">") + QString::fromLatin1(c.says) + QStringLiteral("</font>"))
                << c.width << " " << c.height << " " << c.depth;
            EXPECT_FALSE(finishButton(*d)->isEnabled());
        } else {
            EXPECT_TRUE(d->errorTextLabel->text().isEmpty());
            EXPECT_TRUE(finishButton(*d)->isEnabled());
        }
    }
    // Refused values are not kept.
    EXPECT_DOUBLE_EQ(d->keptWidth(), 4.0);
    EXPECT_DOUBLE_EQ(d->keptDepth(), 2.125);
    // Leaving a field checks it too.
    type(d->depthEdit, QStringLiteral("0"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(d->depthEdit, &out);
    EXPECT_FALSE(finishButton(*d)->isEnabled());
}

TEST_F(ImportDialogTest, RaiseLowerAndInvert)
{
    auto d = onSecondPage(picture(64, 32));
    d->roundEdgesCheckBox->setChecked(false);
    const std::vector<int> plain = samples(d->makePattern());
    EXPECT_EQ(plain, samples(d->result()));

    QTest::mouseClick(d->lowerPushButton, Qt::LeftButton);
    EXPECT_EQ(d->raiseLowerSlider->value(), 64);
    EXPECT_EQ(samples(d->makePattern()), samples(ImageRelief::finished(d->result(), false, 64, false)));
    EXPECT_EQ(samples(d->previewWin()->pattern()), samples(d->makePattern()));
    QTest::mouseClick(d->raisePushButton, Qt::LeftButton);
    QTest::mouseClick(d->raisePushButton, Qt::LeftButton);
    EXPECT_EQ(d->raiseLowerSlider->value(), -64);
    QTest::mouseClick(d->centerPushButton, Qt::LeftButton);
    EXPECT_EQ(d->raiseLowerSlider->value(), 0);

    d->raiseLowerSlider->setValue(100);
    QTest::mouseClick(d->invertPushButton, Qt::LeftButton);
    EXPECT_TRUE(d->inverted());
    EXPECT_EQ(d->raiseLowerSlider->value(), -100);
    EXPECT_EQ(samples(d->makePattern()), samples(ImageRelief::finished(d->result(), true, -100, false)));
    QTest::mouseClick(d->invertPushButton, Qt::LeftButton);
    EXPECT_FALSE(d->inverted());
    EXPECT_EQ(d->raiseLowerSlider->value(), 100);
    d->raiseLowerSlider->setValue(0);
    EXPECT_EQ(samples(d->makePattern()), plain);

    // Floor Edges back on: the preview follows.
    d->roundEdgesCheckBox->setChecked(true);
    EXPECT_EQ(samples(d->previewWin()->pattern()), samples(ImageRelief::finished(d->result(), false, 0, true)));
}

TEST_F(ImportDialogTest, FinishTrimsAndRefusesNothing)
{
    // A white frame around the picture: white is the lowest level, which
    // the relief keeps at 1, so only a lowered relief is trimmed.
    auto d = onSecondPage(picture(64, 32));
    d->roundEdgesCheckBox->setChecked(false);
    d->raiseLowerSlider->setValue(1);
    QTest::mouseClick(finishButton(*d), Qt::LeftButton);
    ASSERT_TRUE(d->result().data);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->QDialog::result(), int(QDialog::Accepted));
    const Pattern& r = d->result();
    EXPECT_LT(r.data->w, 64);
    EXPECT_LT(r.data->h, 32);
    EXPECT_EQ(r.boundsRect(), QRect(0, 0, r.data->w, r.data->h));

    // Lowered until nothing is left: Finish refuses and says so.
    auto e = onSecondPage(picture(64, 32));
    e->raiseLowerSlider->setValue(e->raiseLowerSlider->maximum());
    QTest::mouseClick(finishButton(*e), Qt::LeftButton);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->errorTextLabel->text(), QStringLiteral("<font color=\"red\">Pattern Too Small For Import</font>"));
}

TEST_F(ImportDialogTest, StartingFromAPattern)
{
    std::vector<uint16_t> map(256 * 128, 9000);
    Pattern source(QStringLiteral("rosette"), 256, 128, map.data());
    source.data->resolution = 0; // an old pattern without one
    source.setRise(0.4f);
    auto d = std::make_unique<AImportDialog>(nullptr, "Import", true, std::make_unique<GlRecorder>());
    d->openPattern(source);
    d->show();
    EXPECT_EQ(d->currentId(), int(VAImportDialog::ViewPage));
    EXPECT_FALSE(d->button(QWizard::BackButton)->isVisible() && d->button(QWizard::BackButton)->isEnabled());
    EXPECT_DOUBLE_EQ(d->resolution(), 128.0);
    EXPECT_EQ(source.data->resolution, 0); // the caller's pattern is left alone
    EXPECT_EQ(d->widthEdit->text(), QStringLiteral("2"));
    EXPECT_EQ(d->heightEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(d->depthEdit->text(), QStringLiteral("0.4"));
    EXPECT_FALSE(d->roundEdgesCheckBox->isChecked());
    EXPECT_EQ(sizeOf(d->result()), QSize(256, 128));

    // Resized: rebuilt from the pattern's own picture.
    enter(d->widthEdit, QStringLiteral("4"));
    EXPECT_EQ(sizeOf(d->result()), QSize(512, 256));
    EXPECT_FLOAT_EQ(d->result().data->rise, 0.4f);
    EXPECT_EQ(d->name(), QStringLiteral("rosette"));
    EXPECT_EQ(d->result().name, QStringLiteral("rosette"));
}

TEST_F(ImportDialogTest, FileClipboardAndHelp)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("oak leaf.png"));
    ASSERT_TRUE(picture(40, 20).save(good));
    const QString junk = dir.filePath(QStringLiteral("notes.png"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    auto d = dialog();
    ScriptedFileChooser chooser({QString(), junk, good});
    d->openFile(); // cancelled
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(d->button(QWizard::NextButton)->isEnabled());
    d->openFile();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Format Error"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("The file you selected is not a recognized graphic format."));
    EXPECT_FALSE(d->button(QWizard::NextButton)->isEnabled());
    d->openFile();
    EXPECT_EQ(d->name(), QStringLiteral("oak leaf"));
    EXPECT_EQ(d->_2dva->sourceImage().size(), QSize(40, 20));
    ASSERT_EQ(chooser.asked.size(), 3);
    EXPECT_EQ(chooser.asked[0].caption, QStringLiteral("Import Image"));
    EXPECT_EQ(chooser.asked[0].filter,
              QStringLiteral("Images (*.bmp *.jpg *.jpeg *.png *.mng *.gif *.xpm);;All Files (*)"));
    // The folder is remembered for the next time.
    EXPECT_EQ(QelSettings().getLastDir(QelSettings::FileImage), dir.path());

    QGuiApplication::clipboard()->setImage(picture(30, 60));
    QTest::mouseClick(d->clipboardPushButton, Qt::LeftButton);
    EXPECT_EQ(d->_2dva->sourceImage().size(), QSize(30, 60));
    QGuiApplication::clipboard()->clear();

    d->launchHelp();
    EXPECT_EQ(hooks.topics, QList<int>{7});
}

// A grey gradient of 4096 x 2160 pixels as ImageMagick writes it, chosen
// in the file dialog, the whole picture kept (Next), then Finish: a relief
// within the pattern limit, which the pattern editor opens. Before, the
// crop took it to 3373 x 1779 = 6,000,567 samples and the editor refused
// the relief by its size.
TEST_F(ImportDialogTest, AWidePictureBecomesAReliefTheEditorOpens)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("gradient.png"));
    if (!imageMagickGradient(png, QStringLiteral("4096x2160")))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    auto d = dialog();
    ScriptedFileChooser chooser({png});
    d->openFile();
    ASSERT_EQ(d->_2dva->sourceImage().size(), QSize(4096, 2160));
    QTest::mouseClick(d->button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(d->currentId(), int(VAImportDialog::ViewPage));
    const QSize relief = sizeOf(d->result());
    EXPECT_LE(qint64(relief.width()) * relief.height(), 6000000);
    EXPECT_EQ(relief, QSize(3373, 1778));
    QTest::mouseClick(finishButton(*d), Qt::LeftButton);
    ASSERT_EQ(d->QDialog::result(), int(QDialog::Accepted));
    EXPECT_EQ(CanvasEdit::openRefusal(d->result(), false).toStdString(), "");
}

// The same picture chosen with From File, the whole of it kept (Next): the
// size fields give the relief the wizard builds, 3373 x 1778 samples at
// 128 per inch (26.35 x 13.89 in), not the picture's 32 x 16.88 in. Return
// in either field as it stands is taken: no note, and it reaches Finish
// (the wizard's default button, still on), which hands over that relief,
// floored at its edges. A size typed is read as typed: 26.1 in, the height
// following, makes 3340 x 1761 samples. Before, Return in the width said
// "Pattern Too Large For Import" and turned Finish off.
TEST_F(ImportDialogTest, AWidePictureShowsAndKeepsTheSizeItBuilds)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("gradient.png"));
    if (!imageMagickGradient(png, QStringLiteral("4096x2160")))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const struct
    {
        const char* field;
        const char* typed; // null: Return in the field as it stands
        QSize relief;
    } cases[] = {
        {"width", nullptr, QSize(3373, 1778)},
        {"height", nullptr, QSize(3373, 1778)},
        {"width", "26.1", QSize(3340, 1761)},
    };
    for (const auto& c : cases) {
        auto d = dialog();
        ScriptedFileChooser chooser({png});
        QTest::mouseClick(d->filePushButton, Qt::LeftButton);
        ASSERT_EQ(d->_2dva->sourceImage().size(), QSize(4096, 2160));
        QTest::mouseClick(d->button(QWizard::NextButton), Qt::LeftButton);
        ASSERT_EQ(d->currentId(), int(VAImportDialog::ViewPage));
        ASSERT_EQ(sizeOf(d->result()), QSize(3373, 1778));
        // 3373 / 128 and 1778 / 128, to four digits.
        EXPECT_EQ(d->widthEdit->text(), QStringLiteral("26.35"));
        EXPECT_EQ(d->heightEdit->text(), QStringLiteral("13.89"));
        EXPECT_TRUE(finishButton(*d)->isEnabled());
        const Pattern built(d->result(), true);

        QLineEdit* field = QLatin1String(c.field) == QLatin1String("width") ? d->widthEdit : d->heightEdit;
        if (c.typed)
            enter(field, QString::fromLatin1(c.typed));
        else {
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_Return);
        }
        EXPECT_TRUE(d->errorTextLabel->text().isEmpty()) << c.field << d->errorTextLabel->text().toStdString();
        ASSERT_EQ(d->QDialog::result(), int(QDialog::Accepted)) << c.field;
        EXPECT_EQ(sizeOf(d->result()), c.relief) << c.field;
        if (!c.typed)
            EXPECT_TRUE(samples(d->result()) == samples(ImageRelief::finished(built, false, 0, true).trim()))
                << c.field;
        EXPECT_EQ(CanvasEdit::openRefusal(d->result(), false).toStdString(), "") << c.field;
    }
}

// F1 opens help on either page, as the wizard's Help button does: the key
// outlives the wizard setting its buttons' texts again on every page.
TEST_F(ImportDialogTest, F1OpensHelpOnEachPage)
{
    auto d = dialog();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    const auto pressF1 = [&] {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && d->isAncestorOf(focus) ? focus : d.get(), Qt::Key_F1);
    };
    pressF1();
    EXPECT_EQ(hooks.topics, QList<int>{7});
    d->set2dImage(picture(40, 20));
    QTest::mouseClick(d->button(QWizard::NextButton), Qt::LeftButton);
    ASSERT_EQ(d->currentId(), int(VAImportDialog::ViewPage));
    pressF1();
    EXPECT_EQ(hooks.topics, QList<int>({7, 7}));
    QTest::mouseClick(d->button(QWizard::HelpButton), Qt::LeftButton);
    EXPECT_EQ(hooks.topics, QList<int>({7, 7, 7})) << "the button still opens it once";
}

// The size fields show their whole text ("1.563", not ".563"): each is
// wide enough for the widest size the wizard fills in.
TEST_F(ImportDialogTest, SizeFieldsShowTheirWholeText)
{
    auto d = onSecondPage(picture(200, 100));
    QCoreApplication::processEvents();
    for (const char* typed : {"1.563", "0.5625", "12.35"}) {
        SCOPED_TRACE(typed);
        enter(d->widthEdit, QLatin1String(typed));
        QCoreApplication::processEvents();
        for (QLineEdit* e : {d->widthEdit, d->heightEdit, d->depthEdit}) {
            SCOPED_TRACE(e->objectName().toStdString());
            ASSERT_FALSE(e->text().isEmpty());
            // The room for text: the field less its frame and the line
            // edit's own margins of 2 pixels a side.
            QStyleOptionFrame option;
            option.initFrom(e);
            option.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e);
            const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e)
                                   .marginsRemoved(e->textMargins())
                                   .adjusted(2, 0, -2, 0);
            EXPECT_LT(e->fontMetrics().horizontalAdvance(e->text()), room.width())
                << e->text().toStdString() << " in " << room.width() << " pixels";
        }
    }
}

TEST_F(ImportDialogTest, Pictures)
{
    auto d = dialog();
    d->resize(700, 560);
    d->set2dImage(picture(480, 320));
    screenshot::save(d->grab().toImage(), QStringLiteral("image_import_crop"));
    d->next();
    enter(d->depthEdit, QStringLiteral("3"));
    screenshot::save(d->grab().toImage(), QStringLiteral("image_import_size"));
    EXPECT_FALSE(d->errorTextLabel->text().isEmpty());
}

TEST_F(ImportDialogTest, PixelsOfThePreview)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !GLWin::hasOpenGL())
        GTEST_SKIP() << "no OpenGL windows here (run under xvfb-run with Mesa)";
    AImportDialog d(nullptr, "Import", true);
    d.resize(760, 600);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.set2dImage(picture(256, 160));
    d.next();
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::waitFor(
        [&] { return !d.previewWin()->refinePending() && d.previewWin()->presentedFrames() > 0; }));
    EXPECT_GE(d.previewWin()->presentedFrames(), 1);
    const QImage preview = d.previewWin()->grabFramebuffer();
    const QRgb corner = preview.pixel(2, 2);
    int differing = 0;
    for (int y = 0; y < preview.height(); y += 4)
        for (int x = 0; x < preview.width(); x += 4)
            differing += preview.pixel(x, y) != corner;
    EXPECT_GT(differing, 100);
    // The dialog with the preview's frame laid in where the view sits.
    QImage shot = d.grab().toImage();
    {
        QPainter p(&shot);
        p.drawImage(d.previewWin()->mapTo(&d, QPoint(0, 0)), preview);
    }
    EXPECT_FALSE(screenshot::save(shot, QStringLiteral("image_import_preview")).isEmpty());
}
