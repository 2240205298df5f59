// The main window's board dialogs run through their actions on an open
// project: board settings, copy offsets, surfacing, the tilt panel and the
// samples window. An accepted dialog changes the board in exactly one undo
// step; a cancelled one changes nothing.
#include "dialogs/board/BoardSettingsDialog.h"
#include "dialogs/board/VezozOvEridDialog.h"
#include "dialogs/carving/CarvTiltDialog.h"
#include "dialogs/carving/SurfaceDialog.h"
#include "dialogs/layout/OffsetDialog.h"
#include "dialogs/property/CarvingDialogCommands.h"
#include "dialogs/samples/SamplesDialog.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "geometry/vertex/Vertex.h"
#include "bits/StandardBits.h"
#include "relief/surface/Material.h"
#include "library/collection/Collection.h"
#include "library/tests/LibraryTestUtil.h"
#include "library/ui/browser/ColWidget.h"
#include "model/cut/Cut.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/NoticeBoxes.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "views/board/BoardWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vector>

using namespace shelltest;

namespace {

// A document window on a 24 x 6 x 1 inch board holding one selected relief.
Carving* openOneRelief(MainForm& w)
{
    // Lengths are in cells, 128 to the inch, so 24 * 128 is 24 inches and a depth of 128 is one
    // inch; the settings test reads this board back as "24.000 6.000 1.000".
    auto board = std::make_unique<Board>(128, 24 * 128, 6 * 128, 128, Inches, "dialogs");
    std::vector<uint16_t> samples(64 * 64, 1);
    Pattern p("relief", 64, 64, samples.data());
    // The carving is given the board's address before the board is moved into the window. Moving
    // the unique_ptr hands over ownership but leaves the board where it is, so the address still
    // holds afterwards. The carving is selected before the window is made because the tests
    // trigger actions that work on the selection.
    auto* c = new Carving(board.get(), TopFace, p, Dim(10), Dim(10), Dim(64), Dim(64), Dim(20));
    c->setSelected(true, false);
    w.createWin(std::move(board), nullptr);
    return c;
}

// A document window holding one selected closed outline carved as a
// region (a carving that takes surfaces).
Carving* openOneRegion(MainForm& w)
{
    auto board = std::make_unique<Board>(128, 24 * 128, 6 * 128, 128, Inches, "surfaces");
    auto* c = new Carving(board.get(), TopFace, Carving::VectorOutline);
    // Three corners of a right triangle, (200, 100), (400, 100) and (400, 300). The side back to
    // the first corner is not added as a vertex; setAutoClose supplies it, and the closed outline
    // is then made a region.
    for (auto [px, py] : {std::pair {200.0, 100.0}, {400.0, 100.0}, {400.0, 300.0}})
        c->addVertex(Dim(px), Dim(py), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    EXPECT_TRUE(c->setAutoClose(true));
    EXPECT_TRUE(c->setRegion(true));
    c->setSelected(true, false);
    w.createWin(std::move(board), nullptr);
    return c;
}

// The undo steps that hold a change (an empty step left open by a command
// that changed nothing is reused by the next one, and undoes nothing).
int changeSteps(const Undo& u)
{
    // Counts a check point when the event right after it is a change, looking no further than the
    // cursor, so undone events are left out. With check point, change, check point, check point,
    // change and the cursor at 5, i = 0 and i = 3 count and the result is 2: the empty step at i =
    // 2 is skipped. A cursor of 0 or 1 gives 0.
    int steps = 0;
    for (int i = 0; i + 1 < u.cursor(); ++i)
        if (u.isCheckPoint(u.eventAt(i)) && !u.isCheckPoint(u.eventAt(i + 1)))
            ++steps;
    return steps;
}

// Measures how many undo steps an action adds. The count is taken in the constructor, so an object
// has to be made just before the action it measures. Since changeSteps stops at the undo cursor,
// added() has to be asked before the test calls undo(), or the step would no longer be counted.
struct Steps
{
    DocumentController* doc;
    int before;
    explicit Steps(DocumentController* d) : doc(d), before(changeSteps(*d->undoStack())) {}
    int added() const { return changeSteps(*doc->undoStack()) - before; }
};

} // namespace

// Visits the dialog three times through its action: cancelled, accepted, and refused for a traced
// board. The run hook receives the finished dialog in place of the user, fills it in and returns
// the dialog code, and trigger() comes back after that, so the board can be checked on the next
// line.
TEST(BoardDialogsWiring, BoardSettingsPreloadAndApplyAsOneStep)
{
    SKIP_WITHOUT_X();
    initStandardBits();
    Window t;
    openOneRelief(t.w);
    Board* board = t.w.activeBoard(nullptr);
    DocumentController* doc = t.w.activeWin()->document();
    board->skinTexture = QStringLiteral("Pine_Natural.jpg");

    // Cancel: the dialog showed the board and nothing changes.
    QString shown;
    // The cast is to a reference, so a dialog of another type throws std::bad_cast and fails the
    // test instead of passing unnoticed. A new thickness is typed before reject() to show that
    // Cancel drops an edit already made: had it been applied, the thickness would be 64 cells, not
    // 128.
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto& s = dynamic_cast<BoardSettingsDialog&>(d);
        s.show();
        shown = s.widthBox->text() + " " + s.heightBox->text() + " " + s.depthBox->text();
        s.depthBox->setText("0.5");
        s.reject();
        return int(QDialog::Rejected);
    };
    Steps cancel(doc);
    t.w.boardSettingsAction->trigger();
    EXPECT_EQ(shown, "24.000 6.000 1.000");
    EXPECT_EQ(cancel.added(), 0);
    EXPECT_EQ(board->faceThickness(TopFace), 128);

    // OK with a new thickness, wood and finish: one step "Resize Board";
    // undo brings back the size and the finish together. The view shows
    // the new wood and finish and keeps the way it was turned.
    QTemporaryDir woods;
    const QString wood = woods.filePath(QStringLiteral("Oak.png"));
    QImage grain(4, 4, QImage::Format_RGB32);
    grain.fill(QColor(150, 100, 50));
    ASSERT_TRUE(grain.save(wood));
    BoardWin* canvas = t.w.activeWin();
    // The quaternion has unit length (0.64 + 0.36 = 1), so normalizing it would not alter it and
    // the comparison after the dialog can be tight. It is also a real turn, which tells a kept
    // view from one reset to its start.
    const Quat turned(0.8, 0.6, 0, 0);
    canvas->trackball().setRotation(turned);
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto& s = dynamic_cast<BoardSettingsDialog&>(d);
        s.show();
        s.depthBox->setText("0.75");
        s.finishComboBox->setCurrentIndex(2);
        s.surfaceTexture = wood;
        shelltest::screenshot(&s, QStringLiteral("board-settings"));
        s.accept();
        // Returns the code the dialog itself holds. A QDialog starts as Rejected and accept() sets
        // Accepted, so if the dialog refused its input, the command would see a cancel and the
        // checks below would fail.
        return s.result();
    };
    Steps ok(doc);
    t.w.boardSettingsAction->trigger();
    // 0.75 inch times 128 cells is 96. The width was not touched in the dialog and has to come
    // through unchanged.
    EXPECT_EQ(board->faceThickness(TopFace), 96);
    EXPECT_EQ(board->faceWidth(TopFace), 24 * 128);
    EXPECT_EQ(board->finish, 2);
    EXPECT_EQ(board->skinTexture, wood);
    EXPECT_EQ(canvas->woodName(), wood);
    EXPECT_EQ(int(canvas->finish()), 2);
    const Quat after = canvas->trackball().rotation();
    EXPECT_NEAR(after.w, turned.w, 1e-9);
    EXPECT_NEAR(after.x, turned.x, 1e-9);
    EXPECT_EQ(ok.added(), 1);
    EXPECT_EQ(doc->undoName(), "Resize Board");
    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(board->faceThickness(TopFace), 128);
    EXPECT_EQ(board->finish, 0);
    ASSERT_TRUE(doc->redo());
    EXPECT_EQ(board->faceThickness(TopFace), 96);
    EXPECT_EQ(board->finish, 2);
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();

    // A board traced from an image cannot be changed: the user is told so.
    board->hasTracingImage = true;
    bool ran = false;
    // This hook must not run at all: the refusal comes before the dialog. It would answer
    // Accepted, so a dialog opened in spite of the tracing image would show in the flag and
    // possibly as an added step as well.
    t.w.carvingDialogs()->run = [&](QDialog&) {
        ran = true;
        return int(QDialog::Accepted);
    };
    Steps traced(doc);
    t.w.boardSettingsAction->trigger();
    EXPECT_FALSE(ran);
    EXPECT_EQ(traced.added(), 0);
    ASSERT_EQ(t.boxes.boxes.size(), 1);
    EXPECT_TRUE(t.boxes.boxes.first().startsWith("Custom Board: ")) << t.boxes.boxes.first().toStdString();
}

// A board carved on a scan: its settings are the scan's depth and
// smoothing, applied as one step with the new thickness.
TEST(BoardDialogsWiring, ScanBoardSettingsAreOneStep)
{
    SKIP_WITHOUT_X();
    Window t;
    auto board = std::make_unique<Board>(128, 4 * 128, 2 * 128, 128, Inches, "scan");
    std::vector<uint16_t> heights(64 * 32, 0);
    // A ramp across the 64 columns, the same in each of the 32 rows: column 0 is 0 and column 63
    // is 63 * 500 = 31500, which fits in 16 bits.
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = uint16_t(i % 64 * 500);
    board->scanBoard = true;
    board->scanSource = Pattern("scan", 64, 32, heights.data());
    // The plain pointer is taken first because the unique_ptr is null once the board has been
    // moved into the window.
    Board* b = board.get();
    t.w.createWin(std::move(board), nullptr);
    DocumentController* doc = t.w.activeWin()->document();

    double shownDepth = 0;
    // The dialog is neither shown nor accepted here; its values are set through its own setters
    // and the returned code stands for OK. The thickness shown is 128 / 128 = 1.0 inch, and the
    // 0.5 set here becomes 64 cells.
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto& scan = dynamic_cast<VezozOvEridDialog&>(d);
        shownDepth = scan.depth();
        scan.setDepth(0.5);
        scan.setFilterSteps(2);
        scan.setConform(true);
        return int(QDialog::Accepted);
    };
    Steps one(doc);
    t.w.boardSettingsAction->trigger();
    EXPECT_DOUBLE_EQ(shownDepth, 1.0);
    EXPECT_EQ(one.added(), 1);
    EXPECT_EQ(doc->undoName(), "Resize Board");
    EXPECT_EQ(b->faceThickness(TopFace), 64);
    EXPECT_EQ(b->scanFilterSteps, 2);
    EXPECT_TRUE(b->conformToScan);
    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(b->faceThickness(TopFace), 128);
    EXPECT_EQ(b->scanFilterSteps, 0);
    EXPECT_FALSE(b->conformToScan);
}

// Opens the same action twice, first cancelled and then accepted with two copies. The copies list
// does not count the carving itself, so a count of 2 gives a size of 2, and a single undo takes
// both away.
TEST(BoardDialogsWiring, CopyOffsetMakesTheCopiesInOneStep)
{
    SKIP_WITHOUT_X();
    Window t;
    Carving* c = openOneRelief(t.w);
    DocumentController* doc = t.w.activeWin()->document();

    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto* o = dynamic_cast<OffsetDialog*>(&d);
        EXPECT_NE(o, nullptr);
        return int(QDialog::Rejected);
    };
    Steps cancel(doc);
    // trigger() is called from code and is not a click, so whether a user could choose the entry
    // with this selection has to be checked separately.
    ASSERT_TRUE(t.w.CopyOffsetAction->isEnabled());
    t.w.CopyOffsetAction->trigger();
    EXPECT_EQ(c->copies.size(), 0);
    EXPECT_EQ(cancel.added(), 0);

    // Two copies along x at the carving's own width.
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto& o = dynamic_cast<OffsetDialog&>(d);
        o.show();
        o.hCheckbox->setChecked(true);
        o.hCountBox->setValue(2);
        shelltest::screenshot(&o, QStringLiteral("copy-offset"));
        o.accept();
        return o.result();
    };
    Steps ok(doc);
    t.w.CopyOffsetAction->trigger();
    EXPECT_EQ(ok.added(), 1);
    EXPECT_EQ(c->copies.size(), 2);
    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(c->copies.size(), 0);
}

// Follows the user's materials file from its first creation to a stored clone. The file lives
// outside the document: the first use creates it even though the dialog is cancelled, and that
// leaves no undo step, while choosing a material for the carving is one step.
TEST(BoardDialogsWiring, SurfacingMaterialsLiveInTheUsersCollection)
{
    SKIP_WITHOUT_X();
    // The program's folder, with its installed data.
    CurrentFolder program(QStringLiteral(QEL_PROGRAM_DIR));
    Window t;
    Carving* c = openOneRegion(t.w);
    DocumentController* doc = t.w.activeWin()->document();
    ASSERT_TRUE(t.w.SelectMaterialAction->isEnabled());
    const QString materials = QDir(QelSettings::libraryDir()).filePath(QStringLiteral("materials.mpn"));
    // The result is ignored because the file may not be there. Either way it is gone before the
    // action runs, so the existence check further down proves that the action made it.
    QFile::remove(materials);

    t.w.carvingDialogs()->run = [](QDialog&) { return int(QDialog::Rejected); };
    Steps cancel(doc);
    t.w.SelectMaterialAction->trigger();
    EXPECT_EQ(cancel.added(), 0);
    EXPECT_NE(c->surface->type, Surface::Material);
    // The first use made the user's collection from the installed seed,
    // holding the default material.
    ASSERT_TRUE(QFile::exists(materials));
    EXPECT_EQ(libtest::bytesOf(materials), libtest::bytesOf(QStringLiteral(QEL_PROGRAM_DIR "/data/materials.src")));

    // Clone the default material and choose the clone: it is stored in the
    // file and the carving takes it in one step.
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto& s = dynamic_cast<SurfaceDialog&>(d);
        s.show();
        EXPECT_EQ(s.current()->name(), QStringLiteral("Default"));
        // The clone becomes the dialog's current material as it is made, so accept() hands over
        // the clone without a further choice in the list.
        s.cloneButton->click();
        shelltest::screenshot(&s, QStringLiteral("surfacing"));
        s.accept();
        return s.result();
    };
    Steps ok(doc);
    t.w.SelectMaterialAction->trigger();
    EXPECT_EQ(ok.added(), 1);
    ASSERT_EQ(c->surface->type, Surface::Material);
    EXPECT_EQ(c->surface->name(), QStringLiteral("Clone of Default"));

    // The file is opened anew to read what was stored, not what the dialog held; false means that
    // a missing file is not created. The size is asserted before ids[1] is used, and the second
    // entry is the clone, which must be editable.
    CollectionRef file(Collection::open(materials, false));
    ASSERT_TRUE(file);
    const QList<int> ids = file->itemListOfType(QStringLiteral("Material"));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(file->item(ids[1])->name(), QStringLiteral("Clone of Default"));
    EXPECT_FALSE(file->item(ids[1])->readOnly);
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
}

// Select Texture from the window: the surfacing dialog's browser lists the
// textures of the installed library; the one pressed, with the interval of
// the entry, fills the carving in one step.
TEST(BoardDialogsWiring, TexturesArePickedInTheLibraryBrowser)
{
    SKIP_WITHOUT_X();
    Window t;
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    {
        // The block drops this reference before the window is made, so the library is written and
        // released by the time the browser opens it. Passing true creates the file.
        CollectionRef file(Collection::open(data + QStringLiteral("/woods.mpn"), true));
        ASSERT_TRUE(file);
        // The texture numbers 2 and 6 differ from the list rows 0 and 1, so a row number taken for
        // a texture number would show: clicking row 1 must give texture 6.
        for (int n : {2, 6}) {
            auto* texture = new Surface(n);
            texture->setItemName(QStringLiteral("Grain %1").arg(n), false);
            ASSERT_GT(file->addItem(texture, 0), 0);
        }
    }
    // dataFolder() returns a reference to a setting shared by the whole process. It has to point
    // to the temporary library before the dialog builds its browser, and it is set back to "data"
    // once the action has returned.
    ColWidget::dataFolder() = data;
    Carving* c = openOneRegion(t.w);
    DocumentController* doc = t.w.activeWin()->document();
    ASSERT_TRUE(t.w.SelectTextureAction->isEnabled());
    QStringList listed;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto& s = dynamic_cast<SurfaceDialog&>(d);
        s.show();
        // The list has to be laid out on the screen first, since the click below is aimed at the
        // row's rectangle in the viewport.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&s));
        QTreeWidget* list = s.colWidget->itemList;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed << list->topLevelItem(i)->text(0);
        // A plain condition guards the row, because a fatal gtest assertion cannot be used in a
        // lambda that returns a value. With another number of rows nothing is clicked, and the
        // comparison of the listed names reports it.
        if (list->topLevelItemCount() == 2) {
            QTreeWidgetItem* row = list->topLevelItem(1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        }
        s.intervalEdit->setText(QStringLiteral("0.250"));
        shelltest::screenshot(&s, QStringLiteral("surfacing-textures"));
        s.accept();
        return s.result();
    };
    Steps ok(doc);
    t.w.SelectTextureAction->trigger();
    ColWidget::dataFolder() = QStringLiteral("data");
    EXPECT_EQ(listed, QStringList({"Grain 2", "Grain 6"}));
    EXPECT_EQ(ok.added(), 1);
    ASSERT_EQ(c->surface->type, Surface::Texture);
    EXPECT_EQ(c->surface->textureNumber, 6);
    EXPECT_FLOAT_EQ(c->surface->interval, 0.25f);
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
}

// Puts plain text where the user's materials collection belongs and opens the surfacing dialog on
// it. The dialog still comes up, but with nothing to clone or edit; accepting it must give the
// carving no material, and the file must keep its bytes.
TEST(BoardDialogsWiring, ACorruptMaterialsFileWarnsAndChangesNothing)
{
    SKIP_WITHOUT_X();
    Window t;
    Carving* c = openOneRegion(t.w);
    DocumentController* doc = t.w.activeWin()->document();
    ASSERT_TRUE(t.w.SelectMaterialAction->isEnabled());
    const QString materials = QDir(QelSettings::libraryDir()).filePath(QStringLiteral("materials.mpn"));
    QFile f(materials);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no database at all, just some text of more than a hundred bytes to look like a file .....");
    // Closing flushes the text to the disk, so the reading below gets the complete contents to
    // compare with later.
    f.close();
    const QByteArray bytes = [&] {
        QFile r(materials);
        r.open(QIODevice::ReadOnly);
        return r.readAll();
    }();

    t.w.carvingDialogs()->run = [&](QDialog& d) {
        auto& s = dynamic_cast<SurfaceDialog&>(d);
        s.show();
        EXPECT_FALSE(s.cloneButton->isEnabled());
        EXPECT_FALSE(s.noiseOptionsGroupBox->isEnabled());
        // Calls accept() directly instead of clicking OK, so the test covers an accepted dialog
        // that has no material to give.
        s.accept();
        return s.result();
    };
    Steps ok(doc);
    t.w.SelectMaterialAction->trigger();
    ASSERT_FALSE(t.boxes.boxes.isEmpty());
    EXPECT_TRUE(t.boxes.boxes.join('\n').contains("The materials database is missing or corrupted"))
        << t.boxes.boxes.join('\n').toStdString();
    EXPECT_NE(c->surface->type, Surface::Material);
    QFile r(materials);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), bytes) << "a corrupt collection is never rewritten";
}

// Checks the link between tool and panel both ways. Choosing the tilt tool creates the panel on
// first use and shows it, and choosing another tool hides it; closing the panel itself makes the
// pointer tool current. The view's tilt display goes on and off along with them.
TEST(BoardDialogsWiring, TiltPanelFollowsTheToolAndTiltsInOneStep)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.show();
    Carving* c = openOneRelief(t.w);
    DocumentController* doc = t.w.activeWin()->document();
    EXPECT_EQ(t.w.tiltDialog(), nullptr);

    t.w.tiltToolAction->trigger();
    CarvTiltDialog* tilt = t.w.tiltDialog();
    ASSERT_NE(tilt, nullptr);
    EXPECT_TRUE(tilt->isVisible());
    EXPECT_TRUE(t.w.activeWin()->showTilt());

    Steps one(doc);
    // The slider counts in steps and the carving stores degrees, hence the division by
    // tiltStepsPerDegree in the check. One change of the slider must make one undo step, and
    // undoing it also moves the panel back to 0.
    tilt->hSlider->setValue(50);
    EXPECT_EQ(one.added(), 1);
    EXPECT_FLOAT_EQ(c->hTilt, 50 / CarvingInfo::tiltStepsPerDegree);
    shelltest::screenshot(tilt, QStringLiteral("tilt-panel"));
    ASSERT_TRUE(doc->undo());
    EXPECT_FLOAT_EQ(c->hTilt, 0);
    EXPECT_EQ(tilt->horizontalTilt(), 0) << "the panel follows the selection";

    // Another tool hides the panel and the view's tilt display; closing the
    // panel goes back to the pointer tool.
    t.w.pointerToolAction->trigger();
    EXPECT_FALSE(tilt->isVisible());
    EXPECT_FALSE(t.w.activeWin()->showTilt());
    t.w.tiltToolAction->trigger();
    EXPECT_TRUE(tilt->isVisible());
    tilt->close();
    EXPECT_FALSE(tilt->isVisible());
    EXPECT_TRUE(t.w.pointerToolAction->isChecked());
    EXPECT_FALSE(t.w.activeWin()->showTilt());
}

// Builds a small install folder, opens the samples window over it and opens one sample. There are
// two projects with a picture each and one picture without a project, so two buttons are expected:
// a picture alone makes none.
TEST(BoardDialogsWiring, SamplesWindowListsAndOpensTheShippedSamples)
{
    SKIP_WITHOUT_X();
    Window t;
    QTemporaryDir install;
    ASSERT_TRUE(QDir(install.path()).mkdir("samples"));
    for (const char* name : {"Plaque.mpc", "Plaque.bmp", "Showcase.mpc", "Showcase.bmp", "nopreview.bmp"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QEL_SHARE_DIR "/samples/") + name,
                                install.filePath(QStringLiteral("samples/") + name)));
    const QString old = QDir::currentPath();
    // The samples folder is looked up relative to the current folder, so that is switched just for
    // the action and put back before the first check, which could end the test early.
    QDir::setCurrent(install.path());
    t.w.helpSamplesAction->trigger();
    QDir::setCurrent(old);

    const QList<SamplesDialog*> windows = t.w.findChildren<SamplesDialog*>();
    ASSERT_EQ(windows.size(), 1);
    // A QPointer turns null when its object is deleted. The samples window goes away by itself
    // after opening a project, so a plain pointer would be left dangling and could not be waited
    // on.
    QPointer<SamplesDialog> samples = windows.first();
    ASSERT_EQ(samples->buttons().size(), 2);
    EXPECT_TRUE(samples->isWindow());
    EXPECT_EQ(samples->windowTitle(), QStringLiteral("Sample Projects"));
    EXPECT_EQ(samples->maximumSize(), QSize(600, 800));
    shelltest::screenshot(samples, QStringLiteral("samples"));
    const int open = int(t.w.windows().list().size());
    samples->buttons().first()->openButton()->click();
    EXPECT_EQ(t.w.windows().list().size(), open + 1);
    EXPECT_TRUE(waitFor([&] { return samples.isNull(); })) << "the window closes itself after opening";
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
}

// The surfacing dialog over the materials collection of a temporary file:
// a clone is stored as "Clone of X"; OK on an unedited material rewrites
// nothing; a missing file is a warning, never an exit, and is not made.
TEST(BoardDialogsWiring, MaterialsOfATemporaryFile)
{
    // This test calls the dialog without a main window, so it sets up its own home folder and box
    // recorder, which the other tests get from the window fixture.
    PrivateHome home;
    BoxRecorder boxes;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("materials.mpn"));
    {
        CollectionRef file(Collection::open(path, true));
        ASSERT_TRUE(file);
        auto* oak = new Surface(Surface::Material);
        oak->setMaterial(new ::Material(0.02, 0.02, 4, true, 0.25, 0, 20, 0, false));
        oak->setItemName(QStringLiteral("Oak grain"), false);
        // An old, fixed change time: if the dialog stored the material again with the current
        // time, the row text compared below would differ.
        oak->setItemDateChanged(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        oak->readOnly = false;
        ASSERT_EQ(file->addItem(oak, 0), 1);
    }
    // Opens the file again on each call and so reports what is stored, as the name and change time
    // in one text. The text is built while the file is still open. A missing item gives an empty
    // string.
    const auto row = [&](int id) {
        CollectionRef file(Collection::open(path, false));
        EXPECT_TRUE(file);
        CollectionItem* s = file ? file->item(id) : nullptr;
        return s ? s->name() + QStringLiteral(" ") + s->dateChanged().toString(Qt::ISODate) : QString();
    };
    const QString oakRow = row(1);
    // The browser's installed library and materials collection: the
    // temporary folder's.
    ColWidget::dataFolder() = dir.filePath(QStringLiteral("data"));
    ColWidget::materialsPath = path;
    {
        // ask() blocks in the dialog's own event loop. The timer is queued beforehand and fires
        // inside that loop, where the dialog is the active modal widget and can be clicked.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<SurfaceDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->buttonOk->click();
        });
        // The surface passed in names no material, and the timer does nothing but click OK, so the
        // result also shows that the dialog starts with the file's material chosen.
        const QelPtr<Surface> chosen = SurfaceDialog::ask(Surface::Material, Surface());
        ASSERT_FALSE(chosen.isNull());
        EXPECT_EQ(chosen->name(), QStringLiteral("Oak grain"));
    }
    EXPECT_EQ(row(1), oakRow) << "an unedited material is not rewritten";
    {
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<SurfaceDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->cloneButton->click();
            d->buttonOk->click();
        });
        const QelPtr<Surface> chosen = SurfaceDialog::ask(Surface::Material, Surface());
        ASSERT_FALSE(chosen.isNull());
        EXPECT_EQ(chosen->name(), QStringLiteral("Clone of Oak grain"));
    }
    EXPECT_TRUE(row(2).startsWith(QStringLiteral("Clone of Oak grain "))) << row(2).toStdString();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join('\n').toStdString();

    const QString missing = dir.filePath(QStringLiteral("gone.mpn"));
    ColWidget::materialsPath = missing;
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<SurfaceDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->cloneButton->isEnabled());
        // Nothing chosen: OK is off, Cancel closes.
        EXPECT_FALSE(d->buttonOk->isEnabled());
        d->buttonCancel->click();
    });
    const QelPtr<Surface> none = SurfaceDialog::ask(Surface::Material, Surface());
    EXPECT_TRUE(none.isNull());
    // Both settings are shared by the whole process, so they are put back before the assertion
    // below, which leaves the test when it fails.
    ColWidget::dataFolder() = QStringLiteral("data");
    ColWidget::materialsPath.clear();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes.first().contains(QStringLiteral("The materials database is missing or corrupted")));
    EXPECT_TRUE(boxes.boxes.first().contains(missing)) << "the reason names the file";
    EXPECT_FALSE(QFile::exists(missing));
}

// Resizes one board four times and follows a running count of warnings. The relief stays 80 cells
// deep while the board goes to 96, 64, 70 and 128 cells, so the limit is crossed once, at 64. The
// later checks still expect 1 because the count is never reset.
TEST(BoardDialogsWiring, BoardSettingsMakingTheBoardThinnerThanItsCarvingSaysSoOnce)
{
    // A relief 80 cells (0.625 inch) deep on a board an inch thick. Edit >
    // Board Settings, the thickness typed and OK clicked: a board made
    // thinner than the relief says "Maximum Depth Exceeded" once; made
    // thinner still, or thicker again, it says nothing more.
    SKIP_WITHOUT_X();
    initStandardBits();
    Window t;
    auto made = std::make_unique<Board>(128, 24 * 128, 6 * 128, 128, Inches, "deep relief");
    std::vector<uint16_t> samples(64 * 64, 16000);
    Pattern p("relief", 64, 64, samples.data());
    auto* relief = new Carving(made.get(), TopFace, p, Dim(10), Dim(10), Dim(64), Dim(64), Dim(80));
    t.w.createWin(std::move(made), nullptr);
    t.w.resize(1100, 800);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    Board* board = t.w.activeBoard(nullptr);
    RealBoxes boxes; // as they show on the screen
    const QString title = QStringLiteral("Maximum Depth Exceeded");
    ASSERT_FALSE(relief->tooDeepToCut()) << "the relief's bit reaches it";
    const auto resize = [&](const char* inches) {
        // The first function finds the dialog, the second acts on it and the third opens it from
        // the menu. Ctrl+A selects the old thickness so that the typed digits replace it instead
        // of being added to it.
        whileShown(modalOf<BoardSettingsDialog>(), [&](QWidget* d) {
            auto* s = static_cast<BoardSettingsDialog*>(d);
            s->depthBox->setFocus();
            QTest::keyClick(s->depthBox, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(s->depthBox, QString::fromLatin1(inches));
            QTest::mouseClick(s->buttonOk, Qt::LeftButton);
        }, [&] { ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.boardSettingsAction})); });
    };
    const auto said = [&] { return settledCount(t.w, boxes, title); };
    resize("0.75");
    EXPECT_EQ(board->faceThickness(TopFace), 96);
    EXPECT_EQ(said(), 0);
    EXPECT_FALSE(relief->tooDeepToCut());
    resize("0.5");
    EXPECT_EQ(board->faceThickness(TopFace), 64);
    // Two checks with different aims: the first waits until the box has appeared, the second lets
    // the window settle and makes sure that no further one follows.
    EXPECT_TRUE(waitFor([&] { return boxes.count(title) == 1; })) << boxes.captions.join('\n').toStdString();
    EXPECT_EQ(said(), 1);
    EXPECT_EQ(textsOf(boxes, title), QStringList(QStringLiteral("One or more carvings in this project are too deep "
                                                                "to cut.\nPlease check your project before "
                                                                "uploading it.")));
    // Independently: deeper than the board and the allowance beside it
    // (0.027 inch, 3 cells).
    EXPECT_GT(relief->cut->depth.value(), 64 + 3);
    EXPECT_TRUE(relief->tooDeepToCut());
    resize("0.55");
    // 0.55 * 128 is 70.4, stored as 70 cells. With the 3 cells of allowance that makes 73, still
    // less than the relief's 80, so the relief remains too deep, but the user has already been
    // told.
    EXPECT_EQ(board->faceThickness(TopFace), 70);
    EXPECT_EQ(said(), 1);
    resize("1.0");
    EXPECT_EQ(board->faceThickness(TopFace), 128);
    EXPECT_EQ(said(), 1);
    EXPECT_FALSE(relief->tooDeepToCut());
    // Counts boxes of every title, so a warning under another caption would fail here although the
    // counts above look for one title.
    EXPECT_EQ(boxes.captions.size(), 1) << boxes.captions.join('\n').toStdString();
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << "every box showed on the screen";
}
