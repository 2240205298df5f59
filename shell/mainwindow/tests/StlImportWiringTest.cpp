// The main window's STL import: the wizard runs on a chosen mesh file; the
// pieces it saves land in the favourites library, a rotary project opens as
// a board window of its own.
#include "dialogs/property/CarvingDialogCommands.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "library/collection/Collection.h"
#include "library/ui/dialogs/CategoryBrowserDialog.h"
#include "model/board/Board.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "stl/ui/wizard/StlImportWizard.h"
#include "views/board/BoardWin.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace shelltest;

TEST(ImportWiring, ImportStlSavesThePiecesIntoFavoritesAndMakesRotaryBoards)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.resize(900, 700);
    t.w.show();
    ScriptedFileChooser chooser({QStringLiteral(QEL_TEST_DATA "/stl/cube.stl")});
    int runs = 0;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto* wizard = qobject_cast<stl::StlImportWizard*>(&d);
        EXPECT_NE(wizard, nullptr);
        if (!wizard)
            return int(QDialog::Rejected);
        ++runs;
        wizard->show();
        wizard->browseFiles(QStringLiteral("stl"));
        EXPECT_EQ(wizard->currentPage(), wizard->Import);
        wizard->next();
        wizard->next();
        EXPECT_EQ(wizard->currentPage(), wizard->ConfirmImport);
        EXPECT_TRUE(wizard->favoritesRadioButton->isChecked());
        // Proposed by the category browser: below the first category of
        // the favourites the window's first scan made.
        EXPECT_EQ(wizard->catLineEdit->text(), QStringLiteral("My Favorites/Favorites/cube"));
        shelltest::screenshot(wizard, QStringLiteral("stl-import-wizard"));
        // The location's button picks the category in the category browser,
        // opened on the field's last category ("cube" is none yet: the
        // browser's first one, Favorites, is taken).
        QString browsed;
        QTimer::singleShot(0, [&] {
            auto* browser = qobject_cast<CategoryBrowserDialog*>(QApplication::activeModalWidget());
            if (!browser)
                return;
            browsed = browser->windowTitle() + " " + browser->getCatPath();
            shelltest::screenshot(browser, QStringLiteral("stl-import-category-browser"));
            browser->buttonOk->click();
        });
        wizard->browseToolButton->click();
        EXPECT_EQ(browsed, "Select Category My Favorites/Favorites");
        EXPECT_EQ(wizard->catLineEdit->text(), QStringLiteral("My Favorites/Favorites"));
        wizard->catLineEdit->setText(QStringLiteral("My Favorites/Favorites/cube"));
        wizard->accept();
        return wizard->QDialog::result();
    };
    t.w.importSTLFileAction->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
    CollectionRef favorites(Collection::open(QelSettings::libraryDir() + "/favorites.mpn", false));
    ASSERT_TRUE(favorites);
    ASSERT_EQ(favorites->itemList().size(), 1);
    CollectionItem* item = favorites->item(favorites->itemList()[0]);
    EXPECT_EQ(item->name(), QStringLiteral("cube"));
    ASSERT_TRUE(item->itemIsPattern());
    EXPECT_EQ(favorites->catName(item->itemCategory()), QStringLiteral("cube"));
    EXPECT_EQ(favorites->catName(favorites->catParent(item->itemCategory())), QStringLiteral("Favorites"));

    // Rotary mode: the cut button makes a rotary board in a window.
    chooser.answers = {QStringLiteral(QEL_TEST_DATA "/stl/cube.stl")};
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto* wizard = qobject_cast<stl::StlImportWizard*>(&d);
        if (!wizard)
            return int(QDialog::Rejected);
        wizard->browseFiles(QStringLiteral("stl"));
        wizard->next();
        wizard->rotaryToolButton->click();
        wizard->takeSlice();
        return int(QDialog::Rejected);
    };
    t.w.importSTLFileAction->trigger();
    ASSERT_EQ(t.w.windows().list().size(), 1);
    BoardWin* canvas = t.w.activeWin();
    ASSERT_NE(canvas, nullptr);
    Board* board = canvas->board();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->rotary);
    EXPECT_EQ(board->faceWidth(TopFace), 1710);
    EXPECT_EQ(board->faceHeight(TopFace), 128 + 127);
    EXPECT_EQ(board->nodes(TopFace).size(), 1);
}

// The car import runs the same wizard in its car mode; Finish there sends
// the car board through the window's upload.
TEST(ImportWiring, ImportCarRunsTheWizardInItsCarMode)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.show();
    ScriptedFileChooser chooser({QStringLiteral(QEL_TEST_DATA "/stl/cube.stl")});
    int runs = 0;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto* wizard = qobject_cast<stl::StlImportWizard*>(&d);
        EXPECT_NE(wizard, nullptr);
        if (!wizard)
            return int(QDialog::Rejected);
        ++runs;
        EXPECT_EQ(wizard->mode, stl::StlImportWizard::Co2CarMode);
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Tessellan Racing Dragster Model Importer"));
        EXPECT_TRUE(bool(wizard->carUpload));
        wizard->show();
        wizard->browseFiles(QStringLiteral("stl"));
        EXPECT_EQ(wizard->currentPage(), wizard->Import);
        EXPECT_EQ(wizard->errorLabel->text(), QStringLiteral("No issues found"));
        wizard->carJobRunner = [](const std::function<void(ProgressReporter*)>& job) {
            job(nullptr);
            return true;
        };
        wizard->next();
        EXPECT_EQ(wizard->currentPage(), wizard->Confirm);
        EXPECT_NE(wizard->carBoard, nullptr);
        shelltest::screenshot(wizard, QStringLiteral("car-import-wizard"));
        return int(QDialog::Rejected);
    };
    t.w.importCO2CarFileAction->trigger();
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(chooser.asked.size(), 1);
    EXPECT_EQ(chooser.asked[0].caption, QStringLiteral("Tessellan Racing Model"));
    // The one box: the cube's body has no axle holes.
    ASSERT_EQ(t.boxes.boxes.size(), 1);
    EXPECT_TRUE(t.boxes.boxes[0].contains(QStringLiteral("No Axle holes were found during import")))
        << t.boxes.boxes.join('\n').toStdString();
    EXPECT_TRUE(t.w.windows().list().isEmpty());
}
