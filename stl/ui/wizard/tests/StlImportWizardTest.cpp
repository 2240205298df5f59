/*
 * Drives the STL import wizard from reading a file through orientation, slicing and confirming to
 * the files it writes, mostly by calling the wizard's own slots and reading its public fields.
 * Each test gets a fresh wizard with the cube already read, and some build further wizards that
 * share the fixture's scripted file choices and message box answers. Pages must be passed in
 * order: a cut is taken on the slicing page, and the export list is used after the next step.
 * Handlers are often called right after a field is set, and nested dialogs are answered by timers
 * queued before the blocking call.
 */
#include "foundation/io/Fio.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/ui/FileChoice.h"
#include "library/collection/Collection.h"
#include "library/ui/dialogs/CategoryBrowserDialog.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "relief/pattern/Pattern.h"
#include "stl/ui/OrientationWin.h"
#include "stl/ui/STLWin.h"
#include "stl/ui/slices/SliceController.h"
#include "stl/ui/wizard/StlImportWizard.h"
#include "stl/mesh/tests/MeshCheck.h"
#include "stl/ui/wizard/tests/WizardTestUtil.h"
#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"
#include "views/area/ViewArea.h"
#include "views/gl/GLWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QGuiApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QSignalSpy>
#include <QValidator>
#include <QtTest/QTest>
#include <array>
#include <gtest/gtest.h>

using namespace stl;

namespace {

// Both conditions must hold: the platform plugin is xcb and an OpenGL context can be had. With the
// offscreen plugin the answer is false and the tests work on a wizard that was never shown.
bool onScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && GLWin::hasOpenGL();
}

// Blocks until the window system has exposed the window. A timeout is recorded as a failure but
// does not stop the test, since EXPECT is used here.
void showAndWait(QWidget& w)
{
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
}

// The test data macro is a string literal joined to the rest of the path at compile time. The mesh
// is a cube of one inch with 12 facets, which the sizes, plane heights and file lengths expected
// below rest on.
QString cube()
{
    return QStringLiteral(QEL_TEST_DATA "/stl/cube.stl");
}

// QWidget::grab renders the widget into a pixmap, so this also works for a wizard that is not on
// the screen.
void shot(StlImportWizard& w, const char* name)
{
    screenshot::save(w.grab().toImage(), QString::fromLatin1(name));
}

// Lists the direct children in tree order and does not descend. Comparing the result with a list
// therefore checks the order and the number of pieces as well as their names.
QStringList childNames(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// The wizard with the cube read and shown on the orientation page.
struct Wizard : testing::Test, wizardtest::Scripted
{
    // As a member of the derived struct it is destroyed before the Scripted base, so the scripted
    // answers and the temporary folder outlive the wizard.
    std::unique_ptr<StlImportWizard> w;

    void SetUp() override
    {
        w = std::make_unique<StlImportWizard>(StlImportWizard::StlMode);
        // A window holding OpenGL views is shown only where OpenGL is (under
        // a virtual X server); offscreen the pages work unshown.
        if (onScreen())
            showAndWait(*w);
        shot(*w, "StlImportWizard-1-start");
        // Tests in this fixture start after this read, normally on the Import page. A failed read
        // leaves the wizard on the file page, which is why many tests assert the current page
        // first.
        read(*w, cube());
    }
};

} // namespace

TEST_F(Wizard, ReadsTheFileOntoTheOrientationPage)
{
    ASSERT_EQ(w->currentPage(), w->Import) << qPrintable(boxes.shown.join('\n'));
    EXPECT_EQ(w->modelName, "cube");
    // Six sides of two triangles each.
    EXPECT_EQ(w->originalShape.facets.size(), 12);
    EXPECT_EQ(w->inUnits, "inches"); // 1 x 1 stays in inches
    EXPECT_EQ(w->xSizeEdit->text(), "1.000");
    EXPECT_EQ(w->catLineEdit->text(), "Favorites/cube");
    EXPECT_TRUE(w->nextButton->isEnabled());
    ASSERT_EQ(files.asked.size(), 1);
    EXPECT_EQ(files.asked[0].caption, "STL File");
    shot(*w, "StlImportWizard-2-orientation");

    // Output in millimetres: 1 inch shows as 25.400.
    w->selectOutUnitsCombo->setCurrentIndex(2);
    // The factor turns inches into the output unit: 1 inch x 25.4 = 25.400 in the size field. The
    // mesh itself stays in inches.
    w->unitsChanged();
    EXPECT_DOUBLE_EQ(w->conversionFactor, 25.4);
    EXPECT_EQ(w->xSizeEdit->text(), "25.400");

    // Locked aspect: 2 in y scales all three.
    w->yScaleEdit->setText("2");
    // With the aspect locked, the y scale is copied to x and z, so the z size becomes 1 inch x 2 x
    // 25.4 = 50.800.
    w->scaleChanged(StlImportWizard::YAxis, 2);
    EXPECT_EQ(w->xScale, 2);
    EXPECT_EQ(w->zScale, 2);
    EXPECT_EQ(w->zSizeEdit->text(), "50.800");
    // x and y locked: z alone.
    w->lockAspectRatioChanged();
    // One step on from Locked, z no longer carries the others with it: x keeps the 2 set before
    // while z becomes 3.
    w->scaleChanged(StlImportWizard::ZAxis, 3);
    EXPECT_EQ(w->xScale, 2);
    EXPECT_EQ(w->zScale, 3);
    // The lock modes form a cycle of three, so after the one call above these two lead back to
    // Locked. The scales are not evened out on the way: x is still 2 and z still 3.
    w->lockAspectRatioChanged();
    w->lockAspectRatioChanged();
    EXPECT_EQ(w->aspectRatio, StlImportWizard::Locked);
    EXPECT_FALSE(w->nextButton->isEnabled()); // scales out of step with the locked mode
}

TEST_F(Wizard, BadFileIsReportedAndTheStartPageStays)
{
    // The reason names the file and the line or facet; a mesh whose corners
    // are not numbers never reaches the pages (no "nan" sizes, no Next).
    const QString cases[][2] = {
        {"syntax-error.stl", "\"syntax-error.stl\" is damaged: Syntax error at line 12"},
        {"nan-corner.stl", "\"nan-corner.stl\" is damaged: Facet 2 has a corner that is not a finite number"},
    };
    // Every case gets its own wizard, so the start page is checked from a clean state. The message
    // boxes are shared with the fixture, hence the look at the last one shown.
    for (const auto& c : cases) {
        StlImportWizard fresh(StlImportWizard::StlMode);
        read(fresh, QStringLiteral(QEL_TEST_DATA "/stl/") + c[0]);
        EXPECT_EQ(fresh.currentPage(), fresh.ChooseFilePage);
        ASSERT_FALSE(boxes.shown.isEmpty());
        // A recorded box is its title and its text joined by a bar.
        EXPECT_EQ(boxes.shown.last(), "File Error|Invalid or corrupted Stl file\n\n" + c[1]);
    }
}

// The cube is one inch thick; a slice of a quarter inch off its front.
TEST_F(Wizard, SlicesUndoesAndSavesPatterns)
{
    ASSERT_EQ(w->currentPage(), w->Import);
    w->next();
    ASSERT_EQ(w->currentPage(), w->Adjust);
    SliceController* c = w->sliceController;
    EXPECT_DOUBLE_EQ(c->maxZ, 1);
    // The plane height is counted from the back, while the front field gives a depth from the
    // front face: 1 - 0.75 = 0.25.
    EXPECT_DOUBLE_EQ(c->planeZ, 0.25); // the default thickness, 0.75 inch
    w->frontLineEdit->setText("0.25");
    // Setting the text from code emits neither textEdited nor editingFinished, so the controller
    // is told directly. The plane then lies at 1 - 0.25 = 0.75.
    c->setFront();
    EXPECT_DOUBLE_EQ(c->planeZ, 0.75);
    w->takeSlice();
    // The model's row stays as the root after a cut and changes its type to Split. The two parts
    // hang below it, the rest first and the cut slab second.
    QTreeWidgetItem* root = w->stlDragListView->topLevelItem(0);
    EXPECT_EQ(childNames(root), QStringList({"Working", "Slice1"}));
    auto* working = static_cast<StlSliceItem*>(root->child(0));
    auto* slice = static_cast<StlSliceItem*>(root->child(1));
    EXPECT_NEAR(working->data()->shape->maxCorner.z - working->data()->shape->minCorner.z, 0.75, 1e-9);
    EXPECT_NEAR(slice->data()->shape->maxCorner.z - slice->data()->shape->minCorner.z, 0.25, 1e-9);
    EXPECT_EQ(w->currentSlice, working);
    EXPECT_EQ(static_cast<StlSliceItem*>(root)->data()->type, StlSliceData::Split);
    shot(*w, "StlImportWizard-3-slicing");

    // A second take on Working adds Slice2; undo takes it back in one step.
    w->frontLineEdit->setText("0.25");
    c->setFront();
    // The second cut measures from the front of what is left: Working is 0.75 thick, so a depth of
    // 0.25 puts the plane at 0.5.
    EXPECT_DOUBLE_EQ(c->planeZ, 0.5);
    w->takeSlice();
    EXPECT_EQ(childNames(root), QStringList({"Working", "Slice1", "Slice2"}));
    w->undoSlice();
    EXPECT_EQ(childNames(root), QStringList({"Working", "Slice1"}));
    // The item pointer taken before the second cut is used again here, so undo has to give the
    // existing row its shape back and must not replace the row.
    EXPECT_NEAR(working->data()->shape->maxCorner.z - working->data()->shape->minCorner.z, 0.75, 1e-9);
    w->redoSlice();
    EXPECT_EQ(childNames(root), QStringList({"Working", "Slice1", "Slice2"}));
    // Leaves two pieces in the tree, which is the count the export list and the patterns are
    // checked against.
    w->undoSlice();

    w->next();
    ASSERT_EQ(w->currentPage(), w->ConfirmImport);
    ASSERT_EQ(w->exportListView->topLevelItemCount(), 2);
    EXPECT_TRUE(w->finishButton->isEnabled());
    shot(*w, "StlImportWizard-4-confirm");

    QTemporaryDir out;
    w->patternRadioButton->click();
    w->catLineEdit->setText(QDir(out.path()).filePath("patterns") + "/");
    // The patterns folder has not been made by the test; the path only has a parent that exists. A
    // result of 1 is expected for it, and the files must be found in it after the wizard is
    // accepted.
    EXPECT_EQ(w->validateSaveDir(w->catLineEdit->text()), 1);
    // Builds the patterns in memory, so their sizes can be checked before accept writes one file
    // for each piece under the piece's name.
    const QList<Pattern> pats = w->genPats();
    ASSERT_EQ(pats.size(), 2);
    // One inch square at 128 per inch, with the one-pixel rim on each side.
    EXPECT_EQ(pats[0].name, "Working");
    EXPECT_EQ(pats[0].data->width(), 130);
    EXPECT_EQ(pats[0].data->height(), 130);
    EXPECT_TRUE(pats[0].data->fullDepth);
    w->accept();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(QDir(out.path()).filePath("patterns/Working.ptn")));
    EXPECT_TRUE(QFileInfo::exists(QDir(out.path()).filePath("patterns/Slice1.ptn")));
}

TEST_F(Wizard, TheLibraryCategoryIsProposedAndChosenInTheCategoryBrowser)
{
    QTemporaryDir lib;
    const QString favorites = lib.filePath("favorites.mpn");
    {
        // The block ends this reference to the collection before the wizard looks at the same
        // file. The flag is true here, where the file does not exist yet, and false in the later
        // openings.
        CollectionRef c(Collection::open(favorites, true));
        // A category is added below the id given first, with 0 for the top level, and its own id
        // is returned for use as the next parent.
        const int fav = c->addCategory(0, "Favorites");
        const int birds = c->addCategory(fav, "Birds");
        c->addCategory(birds, "Owls");
    }
    // The override is reached through a static function and so outlives this wizard. It has to be
    // in place before the wizard asks for the favorites and is cleared at the end of the test.
    SaveItemDialog::favoritesOverride() = favorites;
    w->favoritesRadioButton->click();
    // A model of no category's name goes below the browser's first one.
    w->initCatName();
    EXPECT_EQ(w->catLineEdit->text(), "My Favorites/Favorites/cube");
    {
        CollectionRef c(Collection::open(favorites, false));
        // Id 2 is Birds, the second category added above, which is why the proposed path below
        // runs through Birds.
        c->addCategory(2, "cube");
    }
    w->initCatName();
    EXPECT_EQ(w->catLineEdit->text(), "My Favorites/Favorites/Birds/cube") << "the category of the model's name";

    // Browsing opens the category browser on the field's last category;
    // its path is taken when the user accepts.
    w->catLineEdit->setText("Favorites\\Birds\\Owls");
    QString opened;
    // Browsing blocks in the modal dialog's own event loop, so the answer is queued before the
    // call. The timer fires inside that loop, notes the title and the selected category, and then
    // accepts.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<CategoryBrowserDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        opened = d->windowTitle() + " " + d->getCat();
        screenshot::save(d->grab().toImage(), "StlImportWizard-category-browser");
        d->buttonOk->click();
    });
    w->setSaveDir();
    EXPECT_EQ(opened, "Select Category Owls");
    EXPECT_EQ(w->catLineEdit->text(), "My Favorites/Favorites/Birds/Owls");
    // The categories the save makes: none new for a path that exists.
    EXPECT_EQ(w->prepCats(), "Owls");
    {
        CollectionRef c(Collection::open(favorites, false));
        // Favorites, Birds, Owls and cube were added by the test; the fifth entry is one the
        // collection holds by itself.
        EXPECT_EQ(c->categoryList().size(), 5);
    }
    // Empties the shared override so that later tests do not use a file in this test's deleted
    // folder. The checks above are all EXPECT, so a failing one does not skip this line.
    SaveItemDialog::favoritesOverride().clear();
}

TEST_F(Wizard, ExistingFilesAskBeforeOverwriting)
{
    // No cut is taken, so the whole model is the one piece to export and its file is cube.stl.
    w->next();
    w->next();
    ASSERT_EQ(w->currentPage(), w->ConfirmImport);
    QTemporaryDir out;
    QFile old(QDir(out.path()).filePath("cube.stl"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    // Closing flushes the three bytes to disk, so the size check after a No has real content to
    // compare with.
    old.close();
    w->stlFileRadioButton->click();
    // An answer is the index of the button: 0 is Yes and 1 is No.
    boxes.answers = {1}; // No
    EXPECT_FALSE(w->saveStlSlices(out.path()));
    ASSERT_FALSE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.shown.last(),
              "Overwrite file ?|" + QDir::toNativeSeparators(QDir(out.path()).filePath("cube.stl"))
                  + "Exists, Overwrite File ?");
    EXPECT_EQ(QFileInfo(old).size(), 3);
    boxes.answers = {0}; // Yes
    EXPECT_TRUE(w->saveStlSlices(out.path()));
    // A binary STL file has an 80-byte header, a 4-byte count and 50 bytes for each facet: 84 + 12
    // x 50 = 684.
    EXPECT_EQ(QFileInfo(old.fileName()).size(), 84 + 12 * 50);
}

// Finishing over files that exist asks once a file: Yes writes it, No stops
// there with the old file kept and the wizard still open, All writes it and
// every later one without asking again. The same for patterns and for STL
// files.
TEST_F(Wizard, FinishingOverExistingFilesAsksOnceAFileOrOnceForAll)
{
    w->next();
    // Uses the default thickness, which is less than the cube's inch, so both parts exist and two
    // files will be in the way.
    w->takeSlice(); // Working and Slice1
    w->next();
    ASSERT_EQ(w->currentPage(), w->ConfirmImport);
    struct Case
    {
        QRadioButton* mode;
        const char* suffix;
        QList<int> answers; // 0 Yes, 1 No, 2 All
        // How many times the overwrite question must appear. Two files with Yes twice give 2,
        // while a No or an All at the first file gives 1.
        int asked;
        bool written;
    };
    const Case cases[] = {
        {w->patternRadioButton, ".ptn", {0, 0}, 2, true}, {w->patternRadioButton, ".ptn", {1}, 1, false},
        {w->patternRadioButton, ".ptn", {2}, 1, true},    {w->stlFileRadioButton, ".stl", {0, 0}, 2, true},
        {w->stlFileRadioButton, ".stl", {1}, 1, false},   {w->stlFileRadioButton, ".stl", {2}, 1, true},
    };
    for (const Case& c : cases) {
        const QString what = QString::fromLatin1(c.suffix) + " answers " + QString::number(c.answers.first());
        // A new folder for each case, so files written by one case cannot count as the old files
        // of the next.
        QTemporaryDir out;
        QStringList paths;
        for (const char* name : {"Working", "Slice1"}) {
            paths << QDir(out.path()).filePath(QString::fromLatin1(name) + QString::fromLatin1(c.suffix));
            // The file object goes out of scope at the end of each round, which closes it and
            // writes out the three bytes before Finish is clicked.
            QFile old(paths.last());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QTest::mouseClick(c.mode, Qt::LeftButton);
        // The typed path replaces the selection; without this the keys would be added to the
        // folder left by the case before.
        w->catLineEdit->selectAll();
        QTest::keyClicks(w->catLineEdit, out.path());
        boxes.shown.clear();
        boxes.answers = c.answers;
        // The result of a dialog stays until it is set again. Without this reset a No after an
        // accepted case would still read as Accepted.
        w->setResult(QDialog::Rejected);
        QTest::mouseClick(w->finishButton, Qt::LeftButton);
        EXPECT_EQ(boxes.shown.filter("Overwrite file ?").size(), c.asked) << qPrintable(what);
        EXPECT_EQ(w->result(), c.written ? QDialog::Accepted : QDialog::Rejected) << qPrintable(what);
        // The old content is three bytes long, so any other size means the file was written. With
        // No, the second file must be untouched too.
        for (const QString& path : paths)
            EXPECT_EQ(QFileInfo(path).size() != 3, c.written) << qPrintable(what + " " + path);
    }
}

TEST_F(Wizard, WorkspaceKeepsTheSlices)
{
    w->next();
    w->takeSlice();
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath("part");
    // The chosen path has no suffix, and the workspace must still appear as part.sws.
    files.answers = {path};
    w->save();
    ASSERT_TRUE(QFileInfo::exists(path + ".sws"));

    StlImportWizard again(StlImportWizard::StlMode);
    read(again, path + ".sws", "sws");
    ASSERT_EQ(again.currentPage(), again.Import) << qPrintable(boxes.shown.join('\n'));
    EXPECT_EQ(childNames(again.stlDragListView->topLevelItem(0)), QStringList({"Working", "Slice1"}));
    EXPECT_TRUE(again.hasSlices);
    // The number goes on after Slice1 from the workspace, so a further cut in the reopened wizard
    // does not reuse that name.
    EXPECT_EQ(again.nextSliceNumber, 2);
    // The workspace also brings back the uncut model, beside the pieces made from it.
    EXPECT_EQ(again.originalShape.facets.size(), 12);
}

// ---- the views, their tools and the naming of pieces ----

namespace {

// Compares component by component. A quaternion and its negative turn a mesh the same way but
// would fail here, so the sign has to match as well.
void expectQuat(const Quat& a, const Quat& b, const char* what)
{
    EXPECT_NEAR(a.w, b.w, 1e-9) << what;
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

// Asks a list for its context menu at a point of its viewport, as a right
// click does.
void rightClick(QTreeWidget* list, const QPoint& pos)
{
    // Emits the signal itself, so no mouse event is sent. The position is in viewport coordinates,
    // as visualItemRect and itemAt use them.
    emit list->customContextMenuRequested(pos);
}

// Takes the first action whose text matches exactly, so an ampersand in a menu text would count.
// Gives null when there is none, which callers test or rely on.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Types a name into the open in-place editor of the list and presses Return.
bool typeName(QTreeWidget* list, const QString& text)
{
    // The in-place editor is a child of the viewport while it is open. False is returned both when
    // no editor was open and when it is still there after Return.
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    if (!editor)
        return false;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on its next turn of the event loop, and the
    // editor goes after that.
    QCoreApplication::processEvents();
    // processEvents does not deliver deferred deletes, so they are sent here. Otherwise the closed
    // editor would still be found by the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return list->viewport()->findChild<QLineEdit*>() == nullptr;
}

} // namespace

TEST_F(Wizard, ViewsShowTheMeshesOfTheirPages)
{
    EXPECT_EQ(w->importView->shape().facets.size(), 12);
    EXPECT_EQ(w->stlViewAreaImport->view(), w->importView);
    EXPECT_EQ(w->stlViewAreaAdjust->view(), w->adjustView);
    EXPECT_EQ(w->stlViewAreaConfirmImport->view(), w->confirmView);
    for (ViewArea* a : {w->stlViewAreaImport, w->stlViewAreaAdjust, w->stlViewAreaConfirmImport})
        EXPECT_EQ(a->zoomSensitivity, 10.0f);
    // Guides of the STL import.
    EXPECT_FALSE(w->importView->planeVisible());
    EXPECT_TRUE(w->importView->refAxisVisible());
    EXPECT_TRUE(w->adjustView->planeVisible());
    EXPECT_TRUE(w->adjustView->positionVisible());
    EXPECT_TRUE(w->adjustView->refPlaneVisible());
    EXPECT_TRUE(w->adjustView->undercutVisible());
    EXPECT_TRUE(w->confirmView->undercutVisible());
    // The thumbnail is made on a worker: asked for while reading, shown
    // once it comes.
    EXPECT_GT(w->thumbnailsPending(), 0);
    ASSERT_TRUE(testutil::waitFor([&] { return w->thumbnailsPending() == 0; }));
    EXPECT_FALSE(w->stlDragListView->topLevelItem(0)->icon(0).isNull());

    // The slicing page shows the piece from a fixed slant.
    w->next();
    ASSERT_EQ(w->currentPage(), w->Adjust);
    expectQuat(w->adjustView->trackball().rotation(), Quat(0.916, 0.1206, -0.3794, -0.05), "slicing view");
    EXPECT_EQ(w->adjustView->shape().facets.size(), 12);

    // The plane follows the slice controller, in model units.
    w->frontLineEdit->setText("0.25");
    w->sliceController->setFront();
    EXPECT_DOUBLE_EQ(w->adjustView->planeZ(), 0.75);
    // The two distances add up to the cube's thickness: 0.25 in front of the plane and 0.75 behind
    // it.
    EXPECT_DOUBLE_EQ(w->adjustView->frontDistance(), 0.25);
    EXPECT_DOUBLE_EQ(w->adjustView->backDistance(), 0.75);
    // The view takes the tilt with the opposite sign: -30 here is shown as 30.
    w->absTilt(-30, false);
    EXPECT_DOUBLE_EQ(w->adjustView->tiltAngle(), 30);

    // The last page's plane lies at the bottom of the piece.
    w->absTilt(0, false);
    w->takeSlice();
    w->next();
    ASSERT_EQ(w->currentPage(), w->ConfirmImport);
    // The height is that of the current piece and not of the model, so it follows whichever piece
    // the tree has selected.
    EXPECT_DOUBLE_EQ(w->confirmView->planeZ(), w->currentSlice->data()->shape->minCorner.z);
    EXPECT_EQ(w->confirmView->shape().facets.size(), w->currentSlice->data()->shape->facets.size());
}

TEST_F(Wizard, CubeAndMeshViewTurnTogether)
{
    // Each direction is tested with its own rotation, about different axes, so a view that kept
    // the earlier turn cannot pass the second check.
    OrientationWin* cube = w->orientationWidgetImport->win;
    const Quat a = Quat::rotation(30, 1, 0, 0);
    emit cube->orientationChanged(a);
    expectQuat(w->importView->trackball().rotation(), a, "the mesh follows the cube");
    const Quat b = Quat::rotation(50, 0, 1, 0);
    emit w->importView->orientationChanged(b);
    expectQuat(cube->trackball().rotation(), b, "the cube follows the mesh");
}

TEST_F(Wizard, ViewToolsGoToEveryView)
{
    struct Case
    {
        QToolButton* button;
        ViewObject::InputMode mode;
        // The matching buttons of the four pages, the clicked one included. Clicking any of them
        // must check the whole group.
        std::array<QToolButton*, 4> same;
    };
    const Case cases[] = {
        {w->panToolButtonAdjust, ViewObject::PanDrag,
         {w->panToolButtonImport, w->panToolButtonAdjust, w->panToolButtonConfirm, w->panToolButtonConfirmImport}},
        {w->zoomToolButtonImport, ViewObject::ZoomDrag,
         {w->zoomToolButtonImport, w->zoomToolButtonAdjust, w->zoomToolButtonConfirm,
          w->zoomToolButtonConfirmImport}},
        {w->rotateToolButtonConfirmImport, ViewObject::RotatePress,
         {w->rotateToolButtonImport, w->rotateToolButtonAdjust, w->rotateToolButtonConfirm,
          w->rotateToolButtonConfirmImport}},
        {w->pointerToolButtonConfirm, ViewObject::NoInput,
         {w->pointerToolButtonImport, w->pointerToolButtonAdjust, w->pointerToolButtonConfirm,
          w->pointerToolButtonConfirmImport}},
    };
    EXPECT_TRUE(w->pointerToolButtonImport->isChecked());
    // Each case clicks on a different page. The second loop then looks through every tool button
    // for one outside the group that is still checked, picking pan, zoom, pointer and rotate tools
    // by the start of their object names.
    for (const Case& c : cases) {
        const QString name = c.button->objectName();
        c.button->click();
        for (QToolButton* b : c.same)
            EXPECT_TRUE(b->isChecked()) << qPrintable(name + " -> " + b->objectName());
        // One tool at a time on each page.
        for (QToolButton* b : w->findChildren<QToolButton*>())
            if (b->isChecked() && b->objectName().contains("ToolButton")
                && std::find(c.same.begin(), c.same.end(), b) == c.same.end()
                && (b->objectName().startsWith("pan") || b->objectName().startsWith("zoom")
                    || b->objectName().startsWith("pointer") || b->objectName().startsWith("rotateTool")))
                ADD_FAILURE() << qPrintable(name + " left " + b->objectName() + " on");
        for (STLWin* v : {w->importView, w->adjustView, w->confirmView})
            EXPECT_EQ(v->mode(), c.mode) << qPrintable(name);
    }
}

TEST_F(Wizard, VisibilityBoxesAndUndercutAngle)
{
    w->next();
    w->showBaseCheckBox->setChecked(false);
    EXPECT_FALSE(w->adjustView->refPlaneVisible());
    w->showAxesCheckBox->setChecked(false);
    EXPECT_FALSE(w->adjustView->refAxisVisible());
    EXPECT_FALSE(w->importView->refAxisVisible());
    w->showPlaneCheckBox->setChecked(false);
    EXPECT_FALSE(w->adjustView->planeVisible());
    EXPECT_FALSE(w->adjustView->positionVisible());
    EXPECT_FALSE(w->sliceToolButton->isEnabled()); // no plane, no cut
    w->showPlaneCheckBox->setChecked(true);
    EXPECT_TRUE(w->sliceToolButton->isEnabled());

    EXPECT_EQ(w->showUndercutComboBox->count(), 5);
    EXPECT_EQ(w->showUndercutComboBox->currentText(), "7");
    struct Case
    {
        QString text;
        bool colour;
        double degrees;
        int index;
    };
    // The fixed items are Off, 0, 6 and 7 at indexes 0 to 3; any other angle goes into the fifth
    // item, so 12 and 35 both land at index 4. Off hides the colouring but keeps the angle of 7
    // degrees from before.
    const Case cases[] = {{"Off", false, 7, 0}, {"6", true, 6, 2}, {"12", true, 12, 4}, {"0", true, 0, 1},
                          {"35", true, 35, 4}, {"7", true, 7, 3}};
    for (const Case& c : cases) {
        w->setUndercutAngle(c.text);
        for (QComboBox* box : {w->showUndercutComboBox, w->showUndercutComboBoxConfirm}) {
            EXPECT_EQ(box->currentText(), c.text) << qPrintable(c.text);
            EXPECT_EQ(box->currentIndex(), c.index) << qPrintable(c.text);
            EXPECT_EQ(box->count(), 5);
        }
        EXPECT_EQ(w->adjustView->undercutVisible(), c.colour) << qPrintable(c.text);
        EXPECT_EQ(w->confirmView->undercutVisible(), c.colour) << qPrintable(c.text);
        // The view holds the angle in radians: 6 degrees is about 0.105.
        EXPECT_NEAR(w->adjustView->bitAngle(), c.degrees * 3.141592653589793 / 180, 1e-12) << qPrintable(c.text);
    }
    // The typed angle stays as the custom item.
    EXPECT_EQ(w->showUndercutComboBox->itemText(4), "35");

    // Return in the box applies what was typed, within 0 to 90.
    w->showUndercutComboBoxConfirm->setEditText("45");
    // The angle is typed in the confirm page's box and read from the slicing page's box, so this
    // also checks that the two stay in step.
    QTest::keyClick(w->showUndercutComboBoxConfirm->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(w->showUndercutComboBox->currentText(), "45");
    EXPECT_NEAR(w->confirmView->bitAngle(), 45 * 3.141592653589793 / 180, 1e-12);
    // The validator takes both arguments by reference and may change them, so they have to be
    // variables.
    int pos = 0;
    QString big = "91";
    EXPECT_NE(w->showUndercutComboBox->validator()->validate(big, pos), QValidator::Acceptable);
}

TEST_F(Wizard, RenameThroughTheContextMenuWithUndo)
{
    w->next();
    w->takeSlice(); // Working and Slice1 under the root
    QTreeWidget* list = w->stlDragListView;
    QTreeWidgetItem* root = list->topLevelItem(0);
    auto* slice = static_cast<StlSliceItem*>(root->child(1));
    ASSERT_EQ(slice->text(0), "Slice1");
    // visualItemRect gives a usable point only for a row that is scrolled into the viewport and
    // has its parents expanded.
    list->scrollToItem(slice);

    rightClick(list, list->visualItemRect(slice).center());
    ASSERT_TRUE(w->sliceMenu->isVisible());
    EXPECT_EQ(w->currentSlice, slice);
    ASSERT_NE(menuAction(w->sliceMenu, "Save"), nullptr);
    QAction* rename = menuAction(w->sliceMenu, "Rename");
    ASSERT_NE(rename, nullptr);
    // The popup is closed first and the action triggered directly. The action outlives the
    // closing, and triggering it opens the editor that typeName then looks for.
    w->sliceMenu->hide();
    rename->trigger();
    ASSERT_TRUE(typeName(list, "Nose"));
    EXPECT_EQ(slice->text(0), "Nose");
    EXPECT_EQ(slice->data()->name, "Nose");
    // The name is kept in three places, the row, the slice data and the mesh, and a rename has to
    // reach each of them.
    EXPECT_EQ(slice->data()->shape->name, "Nose");
    shot(*w, "StlImportWizard-5-renamed");

    // An empty name changes nothing.
    rightClick(list, list->visualItemRect(slice).center());
    w->sliceMenu->hide();
    menuAction(w->sliceMenu, "Rename")->trigger();
    // The editor closes normally on an empty name, so typeName succeeds; what is refused is the
    // change of the name.
    ASSERT_TRUE(typeName(list, ""));
    EXPECT_EQ(slice->text(0), "Nose");
    EXPECT_EQ(slice->data()->name, "Nose");

    // The rename is one step of the history.
    w->undoSlice();
    // One undo goes straight to Slice1, so the refused empty name has left no step of its own in
    // the history.
    EXPECT_EQ(slice->text(0), "Slice1");
    w->redoSlice();
    EXPECT_EQ(slice->text(0), "Nose");

    // On the last page the export item is renamed, and its piece with it.
    w->next();
    ASSERT_EQ(w->currentPage(), w->ConfirmImport);
    QTreeWidget* out = w->exportListView;
    // value(0) gives null for an empty result, which the assertion below catches; indexing the
    // list would not allow that.
    QTreeWidgetItem* exported = out->findItems("Nose", Qt::MatchExactly).value(0);
    ASSERT_NE(exported, nullptr);
    rightClick(out, out->visualItemRect(exported).center());
    EXPECT_EQ(w->currentCheck, exported);
    w->sliceMenu->hide();
    menuAction(w->sliceMenu, "Rename")->trigger();
    ASSERT_TRUE(typeName(out, "Tail"));
    EXPECT_EQ(exported->text(0), "Tail");
    EXPECT_EQ(slice->text(0), "Tail");
    EXPECT_EQ(slice->data()->shape->name, "Tail");
}

TEST_F(Wizard, ContextMenuOnEmptySpaceOpensNone)
{
    w->next();
    QTreeWidget* list = w->stlDragListView;
    // A point three pixels above the bottom edge. With the single row of the model at the top, the
    // assertion confirms that no item lies there.
    const QPoint below(5, list->viewport()->height() - 3);
    ASSERT_EQ(list->itemAt(below), nullptr);
    rightClick(list, below);
    EXPECT_FALSE(w->sliceMenu->isVisible());
    EXPECT_TRUE(w->sliceMenu->actions().isEmpty());
}

TEST_F(Wizard, ContextMenuSaveWritesTheSliceBesideTheModel)
{
    // A copy of the model in a folder of the test's own.
    QTemporaryDir dir;
    const QString model = QDir(dir.path()).filePath("part.stl");
    ASSERT_TRUE(QFile::copy(cube(), model));
    StlImportWizard fresh(StlImportWizard::StlMode);
    read(fresh, model);
    fresh.next();
    ASSERT_EQ(fresh.currentPage(), fresh.Adjust);
    fresh.takeSlice();
    auto* slice = static_cast<StlSliceItem*>(fresh.stlDragListView->topLevelItem(0)->child(1));
    // Opens the menu for the slice directly, in column 0, so the row's place on the screen does
    // not matter.
    fresh.contextMenu(slice, QPoint(0, 0), 0);
    fresh.sliceMenu->hide();
    // The slice goes into the folder of the model that was read. With the shared cube this would
    // write into the test data.
    menuAction(fresh.sliceMenu, "Save")->trigger();
    const QFileInfo written(QDir(dir.path()).filePath("Slice1.stl"));
    ASSERT_TRUE(written.exists());
    // The number of facets is taken from the slice itself, since a cut adds new ones. The cast
    // makes the product 64 bits wide, like the file size.
    EXPECT_EQ(written.size(), 84 + qint64(slice->data()->shape->facets.size()) * 50);
}

TEST_F(Wizard, EscapeInRotaryMode)
{
    // With only the model in the tree, Escape closes the wizard.
    w->next();
    w->rotaryToolButton->click();
    ASSERT_TRUE(w->rotaryToolButton->isChecked());
    EXPECT_TRUE(w->adjustView->minDiameterVisible());
    EXPECT_TRUE(w->adjustView->refCylinderVisible());
    EXPECT_FALSE(w->adjustView->planeVisible());
    EXPECT_EQ(w->cancelButton->text(), "Done");
    QSignalSpy closed(w.get(), &QDialog::finished);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    // The spy must have seen finished exactly once before its first argument, the dialog's result,
    // is read.
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0][0].toInt(), int(QDialog::Rejected));

    // With slices, Escape leaves rotary mode and the wizard stays.
    StlImportWizard fresh(StlImportWizard::StlMode);
    if (onScreen())
        showAndWait(fresh);
    read(fresh, cube());
    fresh.next();
    fresh.takeSlice();
    // A copy of the shape, not a reference, so it still holds the old height if rotary mode
    // changes the piece.
    const StlShape before = *fresh.currentSlice->data()->shape;
    QSignalSpy freshClosed(&fresh, &QDialog::finished);
    fresh.rotaryToolButton->click();
    ASSERT_TRUE(fresh.rotaryToolButton->isChecked());
    fresh.finishTimer();
    EXPECT_GT(fresh.adjustView->minDiameter(), 0);
    QTest::keyClick(&fresh, Qt::Key_Escape);
    EXPECT_FALSE(fresh.rotaryToolButton->isChecked());
    EXPECT_TRUE(freshClosed.isEmpty());
    EXPECT_EQ(fresh.cancelButton->text(), "&Cancel");
    EXPECT_TRUE(fresh.adjustView->planeVisible());
    EXPECT_FALSE(fresh.adjustView->minDiameterVisible());
    EXPECT_EQ(fresh.currentSlice->data()->shape->minCorner.z, before.minCorner.z);
}

TEST_F(Wizard, RepairStartsAFreshTree)
{
    w->next();
    w->takeSlice();
    // Shows that there is a step to undo beforehand; otherwise finding the button disabled after
    // the repair would prove nothing.
    ASSERT_TRUE(w->undoSliceToolButton->isEnabled());
    w->repair();
    ASSERT_EQ(w->stlDragListView->topLevelItemCount(), 1);
    EXPECT_EQ(w->stlDragListView->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(w->stlDragListView->topLevelItem(0)->text(0), "cube");
    EXPECT_EQ(w->workingShape.facets.size(), 12);
    EXPECT_FALSE(w->hasSlices);
    // The history of the old tree is gone with it.
    EXPECT_FALSE(w->undoSliceToolButton->isEnabled());
    // Called directly, past the disabled button: with an empty history it must leave the new tree
    // alone.
    w->undoSlice();
    EXPECT_EQ(w->stlDragListView->topLevelItem(0)->childCount(), 0);
}

// A big mesh is cut on a worker: the window's events go on while it cuts
// (a timer fires before the cut returns), Cancel leaves the tree as it was,
// and every slab the wizard writes is a closed solid.
TEST_F(Wizard, SlicingRunsOffTheWindowThreadAndCanBeCancelled)
{
    const QString path = QDir(folder.path()).filePath("sphere.stl");
    // With 300 bands of 400 segments, the two bands at the poles have one triangle for each
    // segment and the other 298 have two: 800 + 298 x 800 = 239,200.
    ASSERT_TRUE(meshcheck::uvSphere(300, 400, 0.5).saveBinary(path, nullptr)); // 239,200 facets
    StlImportWizard w(StlImportWizard::StlMode);
    if (onScreen())
        showAndWait(w);
    read(w, path);
    ASSERT_EQ(w.currentPage(), w.Import) << qPrintable(boxes.shown.join('\n'));
    w.next();
    ASSERT_EQ(w.currentPage(), w.Adjust);
    QTreeWidgetItem* root = w.stlDragListView->topLevelItem(0);

    // The flag is true just while takeSlice is on the stack, so a timer that sees it true ran
    // inside the call. Both the timer and the cut's caller are on this thread, so plain variables
    // are enough.
    bool cutting = false, ranDuringCut = false;
    auto takeSlice = [&](bool cancel) {
        QTimer::singleShot(0, &w, [&] {
            ranDuringCut = cutting;
            // The progress window is found by its object name, and its one looked-up push button
            // is Cancel. If the window is not found, the timer still records whether it ran during
            // the cut.
            auto* d = w.findChild<QProgressDialog*>(QStringLiteral("Stl Slice"));
            if (auto* button = d ? d->findChild<QPushButton*>() : nullptr; button && cancel)
                button->click();
        });
        cutting = true;
        w.takeSlice();
        cutting = false;
    };
    // The cancelled cut comes first and on the same wizard, so the next cut also shows that no
    // number was used up: its slab is still called Slice1.
    takeSlice(true);
    EXPECT_TRUE(ranDuringCut);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_FALSE(w.hasSlices);

    // Cleared so that the second cut has to prove the point again and cannot pass on the result of
    // the first.
    ranDuringCut = false;
    takeSlice(false);
    EXPECT_TRUE(ranDuringCut);
    ASSERT_EQ(childNames(root), QStringList({"Working", "Slice1"}));
    shot(w, "StlImportWizard-6-sphere-sliced");

    w.next();
    ASSERT_EQ(w.currentPage(), w.ConfirmImport);
    QTemporaryDir out;
    w.stlFileRadioButton->click();
    ASSERT_TRUE(w.saveStlSlices(out.path()));
    for (const char* name : {"Working.stl", "Slice1.stl"}) {
        QString error;
        // The slabs are read back from disk, not taken from memory. Binary STL holds corners as
        // 32-bit floats, so the edges are checked after that rounding.
        const StlShape slab = StlShape::readFile(QDir(out.path()).filePath(name), nullptr, &error);
        // A failed read would give no facets, and a mesh without facets has no bad edges to count,
        // so this has to be ruled out first.
        ASSERT_FALSE(slab.facets.isEmpty()) << name << qPrintable(error);
        const meshcheck::Edges e = meshcheck::countEdges(slab);
        EXPECT_EQ(e.notTwo, 0) << name;
        EXPECT_EQ(e.unpaired, 0) << name;
    }
}
