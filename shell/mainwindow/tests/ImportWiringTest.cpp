// The main window's imports and side files: a tracing image, cropped and
// sized in its dialog, becomes a new untitled document around the picture,
// a file that is no picture says so and opens nothing, and the
// constraint dump asks for its name and writes the active constraints of
// every open project; Import Image and Paste Image run the image-to-relief
// wizard, as does a picture imported into the pattern library.
#include "dialogs/property/CarvingDialogCommands.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "geometry/solver/ConsVar.h"
#include "library/collection/Collection.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "library/ui/transfer/LibraryTransfer.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/document/DocumentController.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/mainwindow/MainForm.h"
#include "patterneditor/ui/crop/ImageEdit.h"
#include "patterneditor/ui/imports/AImportDialog.h"
#include "patterneditor/ui/imports/ImportTextureDialog.h"
#include "shell/window/tests/ShellTestUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// A 240 x 160 picture at 80 dpi (3150 dots per metre) with a dark cross.
QString tracingPicture(const PrivateHome& home)
{
    QImage image(240, 160, QImage::Format_RGB32);
    image.fill(QColor(250, 245, 230));
    for (int x = 0; x < 240; ++x)
        for (int d = -2; d <= 2; ++d)
            image.setPixel(x, 80 + d, qRgb(40, 40, 120));
    for (int y = 0; y < 160; ++y)
        for (int d = -2; d <= 2; ++d)
            image.setPixel(120 + d, y, qRgb(40, 40, 120));
    image.setDotsPerMeterX(3150);
    image.setDotsPerMeterY(3150);
    const QString path = home.path(QStringLiteral("trace.png"));
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

} // namespace

TEST(ImportWiring, ATracingImageOpensAsANewDocumentAroundIt)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.resize(900, 700);
    t.w.show();
    const QString picture = tracingPicture(t.home);
    const QString junk = t.home.path(QStringLiteral("junk.png"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }

    // The tracing-image dialog: cancelled, then a file that is no picture
    // (the dialog says so and stays), then cancelled: nothing opens.
    ScriptedFileChooser chooser({QString(), junk, picture});
    ImportTextureDialog::textureCaps = [] { return ImportTextureDialog::TextureCaps{true, 8192}; };
    int runs = 0;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto* dialog = qobject_cast<ImportTextureDialog*>(&d);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(QDialog::Rejected);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("Import"));
        dialog->show();
        if (runs++ == 0) {
            dialog->openFile();
            dialog->openFile();
            EXPECT_FALSE(dialog->buttonOk->isEnabled());
            return int(QDialog::Rejected);
        }
        dialog->openFile();
        QTest::mouseClick(dialog->buttonOk, Qt::LeftButton);
        return dialog->result();
    };
    t.w.importTracingImageAction->trigger();
    EXPECT_TRUE(t.w.windows().list().isEmpty());
    ASSERT_EQ(t.boxes.boxes.size(), 1) << t.boxes.boxes.join('\n').toStdString();
    EXPECT_TRUE(t.boxes.boxes[0].startsWith(QStringLiteral("Format Error: "))) << t.boxes.boxes[0].toStdString();
    ASSERT_EQ(chooser.asked.size(), 2);
    EXPECT_EQ(chooser.asked[0].caption, QStringLiteral("Import Image"));
    EXPECT_EQ(chooser.asked[0].mode, FileChooser::Open);
    EXPECT_TRUE(chooser.asked[0].filter.startsWith(QStringLiteral("Images (*.bmp")));

    // The picture, 1.875 x 1.25 inches at 128 pixels per inch, is raised to
    // the smallest printed size (scale 4.8: 9 x 6 inches): one new untitled
    // document, one cell per texture pixel at 128 per inch, 96 cells thick,
    // in inches, nothing to undo.
    t.w.importTracingImageAction->trigger();
    ImportTextureDialog::textureCaps = nullptr;
    ASSERT_EQ(t.w.windows().list().size(), 1);
    BoardWin* canvas = t.w.activeWin();
    ASSERT_NE(canvas, nullptr);
    Board* board = canvas->board();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->upm, 128);
    EXPECT_EQ(board->measureSystem, Inches);
    EXPECT_EQ(board->faceWidth(0), 1152);
    EXPECT_EQ(board->faceHeight(0), 768);
    EXPECT_EQ(board->faceThickness(0), 96);
    EXPECT_TRUE(board->hasTracingImage);
    EXPECT_EQ(board->tracingImage.size(), QSize(1152, 768));
    // The cross's upright bar, in the middle, top to bottom.
    for (int y : {10, 380, 760})
        EXPECT_EQ(board->tracingImage.pixel(576, y), qRgb(40, 40, 120)) << y;
    EXPECT_EQ(board->tracingImage.pixel(100, 100), qRgb(250, 245, 230));
    EXPECT_TRUE(canvas->fileName().isEmpty());
    EXPECT_FALSE(canvas->document()->canUndo());
    EXPECT_EQ(t.boxes.boxes.size(), 1);
    // The next import starts in the picture's folder.
    EXPECT_EQ(QelSettings().getLastDir(QelSettings::FileImage), QFileInfo(picture).absolutePath());
    canvas->scheduleDraw(); // for the picture only
    waitFor([&] { return !canvas->refinePending(); });
    shelltest::screenshot(&t.w, QStringLiteral("tracing-image"));

    // The constraint dump of this document asks for a name to save under.
    const QString dump = t.home.path(QStringLiteral("constraints"));
    ScriptedFileChooser save({dump});
    t.w.dumpConstraintsAction->trigger();
    ASSERT_EQ(save.asked.size(), 1);
    EXPECT_EQ(save.asked[0].mode, FileChooser::Save);
    EXPECT_EQ(save.asked[0].caption, QStringLiteral("Save Constraints"));
    EXPECT_EQ(save.asked[0].filter, QStringLiteral("Constraints (*.mcn)"));
    QFile written(dump + QStringLiteral(".mcn"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(4), QByteArray::fromHex("4a880001"));
}

// The dump holds every active constraint of the process, not only the
// current project's; inactive ones are left out.
TEST(ImportWiring, AConstraintDumpHoldsTheActiveConstraintsOfEveryOpenProject)
{
    SKIP_WITHOUT_X();
    Window t;
    Constraint::clearAll();
    t.w.createWin(std::make_unique<Board>(16, 64, 32, 8, Inches, QStringLiteral("first")), nullptr);
    t.w.createWin(std::make_unique<Board>(16, 64, 32, 8, Inches, QStringLiteral("second")), nullptr);
    ASSERT_EQ(t.w.windows().list().size(), 2);
    ConsPoint* a = ConsPoint::global(0, 0, false);
    ConsPoint* b = ConsPoint::global(3, 0, false);
    ConsValue* c = ConsValue::global(3, true);
    // Two active constraints and an inactive one in the process-wide list,
    // with both projects open and the second one current.
    ASSERT_TRUE((new DistanceCons(a, b, c, Constraint::X, nullptr))->activate(SolveFull, nullptr));
    ASSERT_TRUE((new DistanceCons(a, b, c, Constraint::Y, nullptr))->activate(SolveFull, nullptr));
    new DistanceCons(a, b, c, Constraint::Both, nullptr); // never activated

    const QString dump = t.home.path(QStringLiteral("both.mcn"));
    ScriptedFileChooser save({dump});
    t.w.dumpConstraintsAction->trigger();
    QFile written(dump);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Magic, version, the zero value's tag, then the count: two.
    EXPECT_EQ(written.read(12), QByteArray::fromHex("4a88000100000000" "00000002"));
    Constraint::clearAll();
}

// Import Image: the wizard takes a picture from a file, its relief is
// offered to the pattern library through the save-item dialog; a relief
// that was not saved brings the wizard back, one that was ends the import.
// Paste with a picture on the clipboard opens the same wizard on that
// picture.
TEST(ImportWiring, ImportImageRunsTheReliefWizardAndOffersTheRelief)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.resize(900, 700);
    t.w.show();
    const QString picture = t.home.path(QStringLiteral("leaf.png"));
    {
        QImage image(96, 64, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 16; y < 48; ++y)
            for (int x = 24; x < 72; ++x)
                image.setPixel(x, y, qRgb(30, 30, 30));
        ASSERT_TRUE(image.save(picture));
    }
    ScriptedFileChooser chooser({picture});
    QList<QSize> reliefs;
    int runs = 0;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto* wizard = qobject_cast<AImportDialog*>(&d);
        EXPECT_NE(wizard, nullptr);
        if (!wizard || runs++ > 1)
            return int(QDialog::Rejected);
        if (runs == 2) {
            // Back after the relief was not saved: the same relief again.
            wizard->accept();
            reliefs.append(QSize(wizard->result().data->w, wizard->result().data->h));
            return wizard->QDialog::result();
        }
        EXPECT_EQ(wizard->objectName(), QStringLiteral("Import"));
        EXPECT_TRUE(wizard->isModal());
        wizard->show();
        wizard->openFile();
        wizard->next();
        // The program's own pictures on the size labels and small buttons.
        EXPECT_FALSE(wizard->widthTextLabel->pixmap().isNull());
        EXPECT_FALSE(wizard->raisePushButton->icon().isNull());
        shelltest::screenshot(wizard, QStringLiteral("image-import-wizard"));
        wizard->accept();
        reliefs.append(QSize(wizard->result().data->w, wizard->result().data->h));
        return wizard->QDialog::result();
    };
    // The save-item dialog: cancelled the first time (the wizard comes
    // back), saved as "Leaf" the second time (the import ends).
    int offers = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<SaveItemDialog*>(QApplication::activeModalWidget())) {
            if (offers++ == 0) {
                d->reject();
                return;
            }
            d->file_textbox->setText(QStringLiteral("Leaf"));
            d->buttonOk->click();
        }
    });
    answer.start(20);
    t.w.importImageFileAction->trigger();
    answer.stop();
    // Accepted twice: the relief (white is the lowest height, still part of
    // it, so nothing is trimmed) was offered each time and kept the second.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(offers, 2);
    ASSERT_EQ(reliefs.size(), 2);
    EXPECT_EQ(reliefs[0], QSize(96, 64));
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
    CollectionRef favorites(Collection::open(QelSettings::libraryDir() + "/favorites.mpn", false));
    ASSERT_TRUE(favorites);
    ASSERT_EQ(favorites->itemList().size(), 1);
    EXPECT_EQ(favorites->item(favorites->itemList()[0])->name(), QStringLiteral("Leaf"));
    EXPECT_TRUE(favorites->item(favorites->itemList()[0])->itemIsPattern());
    EXPECT_EQ(chooser.asked.size(), 1);
    EXPECT_EQ(reliefs[1], QSize(96, 64));
    EXPECT_TRUE(t.w.windows().list().isEmpty());

    // Paste with a picture on the clipboard, in an open document.
    t.w.createWin(std::make_unique<Board>(16, 64, 32, 8, Inches, QStringLiteral("doc")), nullptr);
    QImage clip(40, 30, QImage::Format_RGB32);
    clip.fill(Qt::darkGray);
    QApplication::clipboard()->setImage(clip);
    QSize shown;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        if (auto* wizard = qobject_cast<AImportDialog*>(&d))
            shown = wizard->_2dva->sourceImage().size();
        return int(QDialog::Rejected);
    };
    t.w.editPasteAction->trigger();
    EXPECT_EQ(shown, QSize(40, 30));
    // A picture dropped on the canvas: the same wizard on that picture.
    shown = QSize();
    Pattern relief;
    EXPECT_FALSE(t.w.importDroppedImage(QImage(50, 20, QImage::Format_RGB32), &relief));
    EXPECT_EQ(shown, QSize(50, 20));
    EXPECT_TRUE(t.boxes.boxes.isEmpty());
    QApplication::clipboard()->clear();
}

TEST(ImportWiring, ALibraryImportOfAPictureRunsTheReliefWizard)
{
    SKIP_WITHOUT_X();
    Window t;
    const QString picture = t.home.path(QStringLiteral("oak.leaf.png"));
    {
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 8; y < 24; ++y)
            for (int x = 12; x < 36; ++x)
                image.setPixel(x, y, qRgb(30, 30, 30));
        ASSERT_TRUE(image.save(picture));
    }
    // A picture imported into the library goes through the image-to-relief
    // wizard, which starts with the picture.
    int runs = 0;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto* wizard = qobject_cast<AImportDialog*>(&d);
        EXPECT_NE(wizard, nullptr);
        if (!wizard)
            return int(QDialog::Rejected);
        ++runs;
        EXPECT_TRUE(wizard->isModal());
        wizard->show();
        wizard->next();
        wizard->accept();
        return wizard->QDialog::result();
    };
    const QString path = t.home.path(QStringLiteral("set.mpn"));
    CollectionRef set(Collection::open(path, true));
    ASSERT_TRUE(set);
    QString lastDir = t.home.path(QString());
    ScriptedFileChooser chooser({picture});
    const int id = library::importItem(&t.w, set.get(), 0, lastDir);
    EXPECT_EQ(runs, 1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(set->item(id)->name(), QStringLiteral("oak.leaf"));
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();

    // "Open with Preview" asks for a file with the preview pane.
    ScriptedFileChooser open({QString()});
    t.w.fileOpenWithPreviewAction->trigger();
    ASSERT_EQ(open.asked.size(), 1);
    EXPECT_TRUE(open.asked[0].preview);
    MainForm::setPreviewBuilderRunning(true);
    EXPECT_TRUE(t.w.fileOpenWithPreviewAction->isVisible());
    MainForm::setPreviewBuilderRunning(false);
    EXPECT_FALSE(t.w.fileOpenWithPreviewAction->isVisible());
}
