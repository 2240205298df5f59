// The pattern library's roads through the real window, on a fresh home
// folder, the program run from its own folder: material mode lists the
// shipped "Default" and clones it; the shipped textures and contours are
// listed and change the carving they are applied to; each save into the
// library says why when the favourites cannot take it (another program
// writing, a full disk); a collection opened from the File menu that is
// busy, damaged or no collection is named so; a favourites collection on a
// read-only disk offers no edits; the search window is usable and has help.
#include "dialogs/carving/SurfaceDialog.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "library/collection/Collection.h"
#include "library/tests/LibraryTestUtil.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "library/ui/dock/PatternTools.h"
#include "library/ui/list/DragList.h"
#include "library/ui/search/ColSearchDialog.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "foundation/math/Quat.h"
#include "geometry/vertex/Vertex.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Material.h"
#include "shell/help/HelpWindow.h"
#include "shell/help/ShellHelp.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/ShellHooks.h"
#include "stl/ui/start/StlStart.h"
#include "stl/ui/wizard/StlImportWizard.h"
#include "tests/common/FullDisk.h"
#include "tests/common/LinkClick.h"
#include "views/area/ViewArea.h"

#include <QApplication>
#include <QPointer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <optional>

using namespace shelltest;

namespace {

// The program's window on a fresh home, run from the program's folder. The
// library folder may first be put on a small disk of its own.
struct Program
{
    CurrentFolder folder{QStringLiteral(QEL_PROGRAM_DIR)};
    PrivateHome home;
    BoxRecorder boxes;
    std::unique_ptr<FullDisk> disk;
    std::unique_ptr<MainForm> window;

    // The library folder on a small disk of its own (root only): false,
    // with the reason, when it cannot be mounted.
    bool libraryOnASmallDisk(QString* why)
    {
        disk = std::make_unique<FullDisk>(1024);
        if (!disk->mounted()) {
            *why = disk->reason();
            return false;
        }
        // Where the library folder would be made, a link to the disk.
        QDir().mkpath(QDir::home().filePath(QStringLiteral("Library")));
        QFile::link(disk->folder(), QDir::home().filePath(QStringLiteral("Library/Tessellan")));
        QelSettings::resetCaches();
        return QelSettings::libraryDir() == QDir::home().filePath(QStringLiteral("Library/Tessellan"));
    }
    MainForm& w()
    {
        if (!window) {
            window = std::make_unique<MainForm>(false);
            window->resize(1200, 850);
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        return *window;
    }
    QString favorites() const { return QelSettings::libraryDir() + QStringLiteral("/favorites.mpn"); }
    QString materials() const { return QelSettings::libraryDir() + QStringLiteral("/materials.mpn"); }
};

// A board with one region carving, selected, in a window of its own.
Carving* oneRegion(MainForm& w)
{
    auto board = std::make_unique<Board>(128, 12 * 128, 8 * 128, 128, Inches, QStringLiteral("region"));
    auto* c = new Carving(board.get(), TopFace, Carving::VectorOutline);
    for (auto [x, y] : {std::pair{256.0, 256.0}, {768.0, 256.0}, {768.0, 768.0}, {256.0, 768.0}})
        c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    EXPECT_TRUE(c->setAutoClose(true));
    EXPECT_TRUE(c->setRegion(true));
    c->setSelected(true, false);
    w.createWin(std::move(board), nullptr);
    return c;
}

// The depths of the top face inside the carving's box, as last rendered.
std::vector<int> depthsIn(MainForm& w, Carving* c)
{
    DocumentController* doc = w.activeWin()->document();
    doc->renderNow();
    Board* b = doc->board();
    int x = 0, y = 0, wd = 0, ht = 0;
    c->dimensions(&x, &y, &wd, &ht);
    std::vector<int> out;
    if (!b->hasMaps())
        return out;
    for (int j = std::max(0, y); j < std::min(b->faceHeight(TopFace), y + ht); ++j)
        for (int i = std::max(0, x); i < std::min(b->faceWidth(TopFace), x + wd); ++i)
            out.push_back(b->depthRow(TopFace, j)[i]);
    return out;
}

QStringList rowNames(QTreeWidget* list)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        out << (*it)->text(0);
    return out;
}

QTreeWidgetItem* rowNamed(QTreeWidget* list, const QString& name)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        if ((*it)->text(0) == name)
            return *it;
    return nullptr;
}

// Presses the row as the user does; false when the list has none.
bool press(QTreeWidget* list, const QString& name)
{
    QTreeWidgetItem* row = rowNamed(list, name);
    if (!row)
        return false;
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    return true;
}

// A small relief in the exchange format at `path`.
void writeRawRelief(const QString& path)
{
    std::vector<uint16_t> heights(24 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            heights[size_t(y * 24 + x)] = uint16_t(std::max(0, 400 - (x - 12) * (x - 12) - (y - 8) * (y - 8)) * 10);
    const Pattern dome(QStringLiteral("dome"), 24, 16, heights.data());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        QDataStream out(&f);
        dome.toPtr(out);
    }
}

// What keeps the favourites from taking a save.
enum class Cause { AnotherWriter, FullDisk };

// The library's favourites as the cause leaves them while a save runs.
struct Obstacle
{
    Cause cause;
    Program& p;
    std::optional<libtest::LockHolder> writer;
    // Sets the obstacle up; false when it cannot be here.
    bool begin()
    {
        if (cause == Cause::FullDisk)
            return p.disk && p.disk->fill();
        // Another program in the middle of a write: others read, none writes.
        writer.emplace(p.favorites(), "BEGIN IMMEDIATE;");
        return writer->locked();
    }
    void end()
    {
        if (writer)
            writer->release();
        writer.reset();
    }
    // The words the box must hold.
    QString says() const { return cause == Cause::FullDisk ? QStringLiteral("full") : QStringLiteral("busy"); }
};

// Sets up the program for the cause: a full disk needs the library folder
// on a disk of its own. False (with a reason) when that cannot be here.
bool prepare(Program& p, Cause cause, QString* why)
{
    return cause != Cause::FullDisk || p.libraryOnASmallDisk(why);
}

const char* nameOf(Cause c)
{
    return c == Cause::FullDisk ? "full disk" : "another writer";
}

} // namespace

namespace {

// The one box a save that stored nothing shows: "Save Error", the
// favourites file, the cause.
void expectOneSaveError(const QStringList& boxes, const QString& favorites, const QString& says)
{
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Save Error: ") + favorites)) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(says)) << boxes[0].toStdString();
}

// Runs `road` up to its save-item dialog, puts the cause in the way and
// saves as the user does: one box says why.
void expectTheSaveToSayWhy(Program& p, Cause cause, const std::function<void()>& road, const QString& shot)
{
    Obstacle obstacle{cause, p, {}};
    bool offered = false;
    whileShown(modalOf<SaveItemDialog>(), [&](QWidget* w) {
        auto* d = static_cast<SaveItemDialog*>(w);
        offered = true;
        ASSERT_TRUE(obstacle.begin());
        shelltest::screenshot(d, shot);
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    }, road);
    obstacle.end();
    EXPECT_TRUE(offered);
    expectOneSaveError(p.boxes.boxes, p.favorites(), obstacle.says());
}

// The test body once for each cause, each in a program of its own; a cause
// that cannot be set up here (a full disk needs root) is skipped, said so.
void forEachCause(const std::function<void(Program&, Cause)>& body)
{
    for (Cause cause : {Cause::AnotherWriter, Cause::FullDisk}) {
        SCOPED_TRACE(nameOf(cause));
        Program p;
        QString why;
        if (!prepare(p, cause, &why)) {
            std::printf("skipped: %s\n", qPrintable(why));
            continue;
        }
        body(p, cause);
    }
}

} // namespace

TEST(LibraryRoads, MaterialModeListsTheShippedDefaultAndClonesIt)
{
    SKIP_WITHOUT_X();
    Program p;
    Carving* c = oneRegion(p.w());
    // The first start made the user's materials from the installed seed.
    ASSERT_TRUE(QFile::exists(p.materials()));
    EXPECT_EQ(libtest::bytesOf(p.materials()), libtest::bytesOf(QStringLiteral(QEL_PROGRAM_DIR "/data/materials.src")));
    QStringList listed;
    bool defaultReadOnly = false;
    const bool shown = whileShown(modalOf<SurfaceDialog>(), [&](QWidget* w) {
        auto* d = static_cast<SurfaceDialog*>(w);
        listed = rowNames(d->colWidget->itemList);
        EXPECT_EQ(d->current()->name(), QStringLiteral("Default"));
        defaultReadOnly = !d->noiseOptionsGroupBox->isEnabled();
        shelltest::screenshot(d, QStringLiteral("library-roads-select-material"));
        QTest::mouseClick(d->cloneButton, Qt::LeftButton);
        EXPECT_EQ(d->current()->name(), QStringLiteral("Clone of Default"));
        EXPECT_TRUE(d->noiseOptionsGroupBox->isEnabled());
        // One more octave, typed as the user does.
        d->octaveSpinBox->setFocus();
        QTest::keyClick(d->octaveSpinBox, Qt::Key_Up);
        shelltest::screenshot(d, QStringLiteral("library-roads-material-cloned"));
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    }, [&] { p.w().SelectMaterialAction->trigger(); });
    ASSERT_TRUE(shown);
    EXPECT_EQ(listed, QStringList{"Default"});
    EXPECT_TRUE(defaultReadOnly) << "the shipped material is cloned to be edited";
    ASSERT_EQ(c->surface->type, Surface::Material);
    EXPECT_EQ(c->surface->name(), QStringLiteral("Clone of Default"));
    ASSERT_TRUE(c->surface->material);
    // The default's parameters, spelled out: 4 and 4 samples across 256,
    // 4 octaves (one more now), smoothing, 25 %, no threshold, scale 20.
    EXPECT_DOUBLE_EQ(c->surface->material->hFrequency, 4.0 / 256);
    EXPECT_DOUBLE_EQ(c->surface->material->vFrequency, 4.0 / 256);
    EXPECT_EQ(c->surface->material->octaves, 5);
    EXPECT_TRUE(c->surface->material->smoothing);
    EXPECT_DOUBLE_EQ(c->surface->material->persistence, 0.25);
    EXPECT_EQ(c->surface->material->scale, 20);
    // Both kept in the user's collection.
    CollectionRef file(Collection::open(p.materials(), false));
    ASSERT_TRUE(file);
    QStringList stored;
    for (int id : file->itemListOfType(QStringLiteral("Material")))
        stored << file->item(id)->name();
    EXPECT_EQ(stored, (QStringList{"Default", "Clone of Default"}));
    EXPECT_TRUE(p.boxes.boxes.isEmpty()) << p.boxes.boxes.join('\n').toStdString();
}

TEST(LibraryRoads, TheShippedTexturesAndContoursAreListedAndFillTheCarving)
{
    SKIP_WITHOUT_X();
    Program p;
    Carving* c = oneRegion(p.w());
    const std::vector<int> flat = depthsIn(p.w(), c);
    struct Mode
    {
        const char* name;
        QAction* action;
        const char* pick;
        Surface::Type type;
        int number;
        QStringList listed;
    };
    const Mode modes[] = {
        {"texture", p.w().SelectTextureAction, "Weave", Surface::Texture, 4,
         {"Crossed Ridges", "Egg Crate", "Ridge Grid", "Ridges Across", "Ridges Down", "Ripples", "Weave"}},
        {"contour", p.w().SelectSurfaceAction, "Dome", Surface::Contour, 9,
         {"Arch Across", "Arch Down", "Dome", "Framed Panel", "Pillow", "Ring", "Rounded Slope, High Bottom",
          "Rounded Slope, High Left", "Rounded Slope, High Right", "Rounded Slope, High Top",
          "Straight Slope, High Bottom", "Straight Slope, High Left", "Straight Slope, High Right",
          "Straight Slope, High Top", "Wide Ring"}},
    };
    std::vector<int> before = flat;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        QStringList listed;
        bool okBeforeAChoice = true;
        const bool shown = whileShown(modalOf<SurfaceDialog>(), [&](QWidget* w) {
            auto* d = static_cast<SurfaceDialog*>(w);
            listed = rowNames(d->colWidget->itemList);
            // Nothing chosen yet: nothing to apply.
            d->clearButton->click();
            okBeforeAChoice = d->buttonOk->isEnabled();
            EXPECT_TRUE(press(d->colWidget->itemList, QLatin1String(m.pick)));
            EXPECT_FALSE(d->previewImage().isNull());
            shelltest::screenshot(d, QStringLiteral("library-roads-select-") + QLatin1String(m.name));
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
        }, [&] { m.action->trigger(); });
        ASSERT_TRUE(shown);
        listed.sort();
        EXPECT_EQ(listed, m.listed);
        EXPECT_FALSE(okBeforeAChoice);
        ASSERT_TRUE(c->surface);
        EXPECT_EQ(c->surface->type, m.type);
        EXPECT_EQ(c->surface->textureNumber, m.number);
        // The carving's relief is what the surface makes: not flat, and not
        // what it was before.
        const std::vector<int> now = depthsIn(p.w(), c);
        EXPECT_NE(now, flat);
        EXPECT_NE(now, before);
        before = now;
    }
    // The board drawn anew with the dome, seen from an angle.
    BoardWin* canvas = p.w().activeWin();
    c->setSelected(false, false);
    canvas->trackball().setRotation(Quat::rotation(-35, 1, 0, 0));
    const auto frames = canvas->presentedFrames();
    canvas->scheduleDraw();
    waitFor([&] { return canvas->presentedFrames() > frames && !canvas->refinePending(); });
    shelltest::screenshot(&p.w(), QStringLiteral("library-roads-dome-carved"));
    EXPECT_TRUE(p.boxes.boxes.isEmpty()) << p.boxes.boxes.join('\n').toStdString();
}

TEST(LibraryRoads, ARawReliefKeptInTheLibrarySaysWhyItCouldNotBe)
{
    SKIP_WITHOUT_X();
    forEachCause([](Program& p, Cause cause) {
        p.w();
        const QString raw = QDir::home().filePath(QStringLiteral("dome.ptr"));
        writeRawRelief(raw);
        expectTheSaveToSayWhy(p, cause, [&] { p.w().fileOpen(raw, true); },
                              QStringLiteral("library-roads-raw-relief-offered"));
    });
}

TEST(LibraryRoads, ThePatternEditorsSaveToTheLibrarySaysWhyItCouldNot)
{
    SKIP_WITHOUT_X();
    forEachCause([](Program& p, Cause cause) {
        const QString ptn = QDir::home().filePath(QStringLiteral("Rosette.ptn"));
        QFile::copy(samplesDir() + QStringLiteral("/Rosette.ptn"), ptn);
        ASSERT_TRUE(p.w().fileOpen(ptn, true));
        PatternEditor* editor = PatternEditor::instance();
        ASSERT_TRUE(editor);
        expectTheSaveToSayWhy(p, cause, [&] { editor->fileExportAction->trigger(); },
                              QStringLiteral("library-roads-pattern-editor-save"));
        for (PatternEditor::EditPane* pane : editor->panes())
            pane->canvas()->undoStack().setState(false, false, false);
        delete editor;
    });
}

TEST(LibraryRoads, TheStlWizardsFinishIntoFavoritesSaysWhyItCouldNot)
{
    SKIP_WITHOUT_X();
    Program p;
    p.w();
    ScriptedFileChooser chooser({QStringLiteral(QEL_TEST_DATA "/stl/cube.stl")});
    Obstacle obstacle{Cause::AnotherWriter, p, {}};
    bool stayedOpen = false, savedOnceFree = false;
    QStringList boxesWhileBusy;
    whileShown(modalOf<stl::StlImportWizard>(), [&](QWidget* w) {
        auto* wizard = static_cast<stl::StlImportWizard*>(w);
        // The start page's Import, then the pages up to the last.
        auto* startPage = wizard->findChild<stl::StlStart*>();
        ASSERT_TRUE(startPage);
        auto* start = startPage->findChild<QTextBrowser*>();
        ASSERT_TRUE(start);
        ASSERT_TRUE(waitFor([&] { return linkclick::linkPoint(start, QStringLiteral("#import")).x() >= 0; }));
        ASSERT_TRUE(linkclick::clickLink(start, QStringLiteral("#import")));
        ASSERT_EQ(wizard->currentPage(), wizard->Import);
        QTest::mouseClick(wizard->nextButton, Qt::LeftButton);
        QTest::mouseClick(wizard->nextButton, Qt::LeftButton);
        ASSERT_EQ(wizard->currentPage(), wizard->ConfirmImport);
        ASSERT_TRUE(wizard->favoritesRadioButton->isChecked());
        ASSERT_TRUE(obstacle.begin());
        QTest::mouseClick(wizard->finishButton, Qt::LeftButton);
        stayedOpen = wizard->isVisible();
        boxesWhileBusy = p.boxes.boxes;
        shelltest::screenshot(wizard, QStringLiteral("library-roads-stl-finish-failed"));
        // Once the other program is done, Finish saves.
        obstacle.end();
        QTest::mouseClick(wizard->finishButton, Qt::LeftButton);
        savedOnceFree = !wizard->isVisible();
        if (wizard->isVisible())
            wizard->reject();
    }, [&] { p.w().importSTLFileAction->trigger(); });
    obstacle.end();
    EXPECT_TRUE(stayedOpen);
    expectOneSaveError(boxesWhileBusy, p.favorites(), QStringLiteral("busy"));
    EXPECT_TRUE(savedOnceFree);
    CollectionRef favorites(Collection::open(p.favorites(), false));
    ASSERT_TRUE(favorites);
    ASSERT_EQ(favorites->itemList().size(), 1);
    EXPECT_EQ(favorites->item(favorites->itemList()[0])->name(), QStringLiteral("cube"));
}

TEST(LibraryRoads, ACollectionThatCannotBeUsedIsNamedSoWhenOpened)
{
    SKIP_WITHOUT_X();
    Program p;
    p.w();
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.mpn"));
    {
        CollectionRef c(Collection::open(good, true));
        ASSERT_TRUE(c);
        for (int i = 0; i < 40; ++i) {
            std::vector<uint16_t> h(64 * 64, uint16_t(100 + i));
            auto* item = new Pattern(QStringLiteral("p%1").arg(i), 64, 64, h.data());
            item->setItemName(QStringLiteral("p%1").arg(i), false);
            ASSERT_GT(c->addItem(item, 0), 0);
        }
    }
    const QByteArray bytes = libtest::bytesOf(good);
    auto writeFile = [&](const QString& name, const QByteArray& content) {
        return libtest::writeFile(dir.path(), name, content);
    };
    const QString busy = writeFile(QStringLiteral("busy.mpn"), bytes);
    libtest::LockHolder holder(busy);
    ASSERT_TRUE(holder.locked());
    struct Case
    {
        QString path;
        QString says; // after "Read Error: <path>: "
    };
    const Case cases[] = {
        {busy, QStringLiteral("the collection is busy: another program is using it")},
        {writeFile(QStringLiteral("scrambled.mpn"), libtest::scrambled(bytes)), QStringLiteral("the collection is damaged (")},
        {writeFile(QStringLiteral("cut.mpn"), bytes.left(bytes.size() / 2)), QStringLiteral("the collection is damaged (")},
        {writeFile(QStringLiteral("noise.mpn"), QByteArray(4096, 'x')), QStringLiteral("not a collection file (")},
        // Not named as a collection and no database: the open routine's own words.
        {writeFile(QStringLiteral("noise.dat"), QByteArray(4096, 'x')), QStringLiteral("Not a recognized project file")},
    };
    const QStringList installed = QDir(QelSettings::libraryDir()).entryList({QStringLiteral("*.mpn")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        p.boxes.boxes.clear();
        const QByteArray before = libtest::bytesOf(c.path);
        EXPECT_FALSE(p.w().fileOpen(c.path, true));
        ASSERT_EQ(p.boxes.boxes.size(), 1);
        EXPECT_TRUE(p.boxes.boxes[0].startsWith(QStringLiteral("Read Error: ") + c.path + QStringLiteral(": ") + c.says))
            << p.boxes.boxes[0].toStdString();
        EXPECT_EQ(libtest::bytesOf(c.path), before) << "left as it was";
    }
    // Nothing was installed; a good collection still is.
    EXPECT_EQ(QDir(QelSettings::libraryDir()).entryList({QStringLiteral("*.mpn")}), installed);
    p.boxes.boxes.clear();
    EXPECT_TRUE(p.w().fileOpen(good, true));
    EXPECT_TRUE(p.boxes.boxes.isEmpty()) << p.boxes.boxes.join('\n').toStdString();
    EXPECT_TRUE(QDir(QelSettings::libraryDir()).entryList({QStringLiteral("*.mpn")}).contains(QStringLiteral("good.mpn")));
}

TEST(LibraryRoads, FavouritesOnAReadOnlyDiskOfferNoEdits)
{
    SKIP_WITHOUT_X();
    Program p;
    QString why;
    if (!p.libraryOnASmallDisk(&why))
        GTEST_SKIP() << why.toStdString();
    {
        CollectionRef c(Collection::open(p.favorites(), true));
        ASSERT_TRUE(c);
        const int cat = c->addCategory(0, QStringLiteral("Favorites"));
        std::vector<uint16_t> h(32 * 32, 2000);
        auto* item = new Pattern(QStringLiteral("Leaf"), 32, 32, h.data());
        item->setItemName(QStringLiteral("Leaf"), false);
        ASSERT_GT(c->addItem(item, cat), 0);
    }
    ASSERT_TRUE(p.disk->setReadOnly());
    const QByteArray before = libtest::bytesOf(p.favorites());
    // The pattern tool on a board shows the dock.
    oneRegion(p.w());
    p.w().patternToolAction->trigger();
    PatternTools* dock = p.w().patternTools();
    ASSERT_TRUE(dock && dock->isVisible());
    ColWidget* browser = dock->browser();
    DragList* list = browser->itemList;
    ASSERT_TRUE(waitFor([&] { return rowNamed(list, QStringLiteral("Leaf")) != nullptr; }));
    list->expandAll();
    for (const char* name : {"Favorites", "Leaf"}) {
        SCOPED_TRACE(name);
        QTreeWidgetItem* row = rowNamed(list, QLatin1String(name));
        ASSERT_TRUE(row);
        const QPoint at = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // The right button, and the menu event the platform sends with it.
        QStringList offered;
        whileShown([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                   [&](QWidget* w) {
                       for (QAction* a : w->actions())
                           offered << a->text();
                       static_cast<QMenu*>(w)->close();
                   },
                   [&] {
                       QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
                       QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
                       QApplication::sendEvent(list->viewport(), &menu);
                       // A menu that opened is seen and closed by the watch.
                       QCoreApplication::processEvents();
                       if (QApplication::activePopupWidget())
                           waitFor([] { return !QApplication::activePopupWidget(); });
                   });
        // No Delete, no Rename (names are edited only from the menu).
        EXPECT_TRUE(offered.isEmpty()) << offered.join(", ").toStdString();
    }
    const QString note = browser->findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
    EXPECT_TRUE(note.contains(p.favorites()) && note.contains(QStringLiteral("read-only"))) << note.toStdString();
    shelltest::screenshot(&p.w(), QStringLiteral("library-roads-read-only-favourites"));
    EXPECT_EQ(libtest::bytesOf(p.favorites()), before);
}

TEST(LibraryRoads, TheSearchWindowShowsWholeNamesAndHasHelp)
{
    SKIP_WITHOUT_X();
    Program p;
    AppHooks* hooks = AppHooks::instance();
    ShellHooks::installDefault();
    auto* search = p.w().findChild<QAction*>(QStringLiteral("searchCollectionsAction"));
    ASSERT_TRUE(search);
    search->trigger();
    ColSearchDialog* d = ColSearchDialog::instance();
    ASSERT_TRUE(d && d->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_GE(d->width(), 700);
    EXPECT_GE(d->height(), 450);
    // The installed library is listed, every name whole.
    DragList* list = d->colWidget->itemList;
    ASSERT_TRUE(waitFor([&] { return rowNamed(list, QStringLiteral("Rounded Slope, High Bottom")) != nullptr; }));
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        // Room in the row for its picture and its whole name.
        QTreeWidgetItem* row = *it;
        list->scrollToItem(row);
        const int needed = row->icon(0).actualSize(list->iconSize()).width()
                           + QFontMetrics(list->font()).horizontalAdvance(row->text(0)) + 8;
        EXPECT_GE(list->visualItemRect(row).width(), needed) << row->text(0).toStdString();
    }
    EXPECT_GE(d->preview->width(), 200);
    shelltest::screenshot(d, QStringLiteral("library-roads-search-window"));
    QTest::mouseClick(d->buttonHelp, Qt::LeftButton);
    HelpWindow* help = ShellHelp::helpWindow();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->browser()->source().toLocalFile().endsWith(QStringLiteral("Patterns.htm")));
    EXPECT_EQ(help->browser()->source().fragment(), QStringLiteral("_Pattern_Library"));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("The pattern library")));
    shelltest::screenshot(help, QStringLiteral("library-roads-search-help"));
    AppHooks::install(hooks);
}
