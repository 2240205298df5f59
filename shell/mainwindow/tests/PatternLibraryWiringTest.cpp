// The pattern library dock in the main window: made at start-up, shown with
// the pattern tool, its chosen pattern placed by a click of the pattern
// tool on the board ("Add Pattern", one step that undoes to the same
// bytes) and added by the trajectory editor, rescanned after a save.
#include "foundation/io/Fio.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/undo/Undo.h"
#include "library/collection/Collection.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/dock/PatternTools.h"
#include "library/ui/list/DragList.h"
#include "library/ui/search/ColSearchDialog.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "modifiers/trajectory/PatternTrajectory.h"
#include "modifiers/ui/trajectory/PatternTrajectoryWidget.h"
#include "relief/pattern/GlyphGenerator.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/NoticeBoxes.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "foundation/ui/PopupCalendar.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "tests/common/Fixture.h"
#include "tests/common/Screenshot.h"
#include "views/board/BoardInput.h"
#include "views/pattern/PatternWin.h"
#include "views/board/BoardWin.h"
#include "views/board/CanvasTools.h"
#include "views/pattern/PatternWin.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// The favourites of the private library folder hold "Leaf", a 64 x 32
// relief at 128 samples per inch (half an inch by a quarter).
void makeFavorites()
{
    std::vector<uint16_t> h(64 * 32, 4000);
    auto* leaf = new Pattern(QStringLiteral("Leaf"), 64, 32, h.data());
    leaf->setItemName(QStringLiteral("Leaf"), false);
    CollectionRef f(Collection::open(QelSettings::libraryDir() + QStringLiteral("/favorites.mpn"), true));
    ASSERT_TRUE(f);
    // (The window's first scan may have made the file with its category.)
    const int cat = f->catName(1) == QLatin1String("Favorites") ? 1 : f->addCategory(0, QStringLiteral("Favorites"));
    ASSERT_GT(f->addItem(leaf, cat), 0);
}

QTreeWidgetItem* rowNamed(QTreeWidget* list, const QString& name)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        if ((*it)->text(0) == name)
            return *it;
    return nullptr;
}

// A real click on the row.
void clickRow(QTreeWidget* list, const QString& name)
{
    QTreeWidgetItem* row = rowNamed(list, name);
    ASSERT_NE(row, nullptr) << qPrintable(name);
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
}

QByteArray bytesOf(const Board* b)
{
    QByteArray out("");
    QBuffer buffer(&out);
    Fio f(&buffer, Fio::Write);
    const bool ok = b->save(&f) && !f.hasError();
    f.close();
    return ok ? out : QByteArray();
}

int carvingCount(Board* b)
{
    int n = 0;
    CarvingIterator it(b->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        ++n;
    return n;
}

// The canvas point that maps nearest to the cell (x, y) of the top face.
QPoint pointAt(BoardWin* canvas, Board* b, double x, double y)
{
    QPoint at(-1, -1);
    double best = 4;
    for (int py = 0; py < canvas->height(); ++py)
        for (int px = 0; px < canvas->width(); ++px) {
            const BoardPixel p = canvas->mapCoord(px, py, b, 0);
            const double d = std::hypot(p.x.value() - x, p.y.value() - y);
            if (p.board == b && p.face == 0 && d < best) {
                best = d;
                at = QPoint(px, py);
            }
        }
    return at;
}

// The window shown with a 6 x 4 inch board (100 cells per inch) of that
// thickness in a document window and the pattern tool chosen, its dock
// shown; the board's canvas, or null when it did not show.
BoardWin* boardWithPatternTool(Window& t, int thickness)
{
    t.w.rescanPatternLibrary();
    t.w.show();
    t.w.createWin(std::make_unique<Board>(100, 600, 400, thickness, Inches, QStringLiteral("place")), nullptr);
    BoardWin* canvas = t.w.activeWin();
    if (!canvas || !waitFor([&] { return canvas->isVisible() && canvas->width() > 100; }))
        return nullptr;
    canvas->updateGL();
    t.w.patternToolAction->trigger();
    return t.w.patternTools()->isVisible() ? canvas : nullptr;
}

} // namespace

TEST(PatternLibraryWiring, TheDockFollowsThePatternTool)
{
    Window t;
    PatternTools* dock = t.w.patternTools();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), "patternTools");
    EXPECT_EQ(t.w.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock->isHidden());
    EXPECT_TRUE(dock->browser()->isScanned()) << "rescanned at start-up";
    EXPECT_TRUE(QFileInfo::exists(QelSettings::libraryDir() + "/favorites.mpn"));

    // (Without a document the tool actions are disabled: chosen by number.)
    t.w.setTool(CanvasTool::PatternTool);
    EXPECT_EQ(t.w.currentTool(), CanvasTool::PatternTool);
    EXPECT_FALSE(dock->isHidden());
    // Another tool hides the dock and stays chosen.
    t.w.setTool(CanvasTool::Segments);
    EXPECT_TRUE(dock->isHidden());
    EXPECT_EQ(t.w.currentTool(), CanvasTool::Segments);
    // Hiding the dock itself leaves the pattern tool for the pointer.
    t.w.setTool(CanvasTool::PatternTool);
    ASSERT_FALSE(dock->isHidden());
    dock->hide();
    EXPECT_EQ(t.w.currentTool(), CanvasTool::Pointer);
    EXPECT_TRUE(dock->isHidden());

    // The canvas knows drags of the dock's rows by the dock's class name.
    EXPECT_TRUE(BoardInput::fromPatternDock(dock->browser()->itemList->viewport()));
    EXPECT_FALSE(BoardInput::fromPatternDock(t.w.centralWidget()));

    // The canvas reads the browser's check box.
    dock->browser()->scaleToFitCheckBox->setChecked(false);
    EXPECT_FALSE(t.w.scaleToFitBoard());
    dock->browser()->scaleToFitCheckBox->setChecked(true);
    EXPECT_TRUE(t.w.scaleToFitBoard());
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << qPrintable(t.boxes.boxes.join('\n'));
}

TEST(PatternLibraryWiring, ASavedPatternShowsInTheDock)
{
    Window t;
    PatternTools* dock = t.w.patternTools();
    EXPECT_EQ(rowNamed(dock->browser()->itemList, "Stored"), nullptr);
    std::vector<uint16_t> h(16, 100);
    ASSERT_TRUE(t.w.savePatternToLibrary(Pattern(QStringLiteral("Stored"), 4, 4, h.data()), "Stored", "Favorites"));
    t.w.setTool(CanvasTool::PatternTool);
    EXPECT_NE(rowNamed(dock->browser()->itemList, "Stored"), nullptr);
}

TEST(PatternLibraryWiring, ThePatternToolPlacesTheDocksPatternAsOneStep)
{
    SKIP_WITHOUT_X();
    Window t;
    makeFavorites();
    BoardWin* canvas = boardWithPatternTool(t, 50);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    PatternTools* dock = t.w.patternTools();
    ASSERT_NE(dock->previewWin(), nullptr) << "made at the first show of the window";
    // Without a chosen pattern the tool acts as the pointer.
    const QPoint at = pointAt(canvas, b, 300, 200);
    ASSERT_GE(at.x(), 0);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    EXPECT_EQ(carvingCount(b), 0);

    clickRow(dock->browser()->itemList, "Leaf");
    ASSERT_NE(dock->selected().data, nullptr);
    EXPECT_EQ(dock->previewWin()->pattern().data, dock->selected().data);
    shelltest::screenshot(&t.w, QStringLiteral("pattern-dock-in-window"));

    const QByteArray before = bytesOf(b);
    const int steps = b->undoStack()->checkPointCount();
    t.w.patternToolAction->setChecked(true);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    ASSERT_EQ(carvingCount(b), 1);
    EXPECT_EQ(b->undoStack()->checkPointCount(), steps + 1);
    EXPECT_EQ(b->undoStack()->lastCheckPoint(), "Add Pattern");
    EXPECT_EQ(dock->selected().data, nullptr) << "the choice is used once";
    // Half an inch by a quarter at 100 cells per inch, centred on the click
    // (snapped to the grid, a tenth of an inch).
    CarvingIterator it(b->nodes(TopFace));
    int x, y, w, h;
    it.toFirst()->dimensions(&x, &y, &w, &h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 25);
    EXPECT_NEAR(x + w / 2.0, 300, 10);
    EXPECT_NEAR(y + h / 2.0, 200, 10);

    t.w.editUndo();
    EXPECT_EQ(carvingCount(b), 0);
    EXPECT_EQ(bytesOf(b), before) << "undo gives the board back byte for byte";
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << qPrintable(t.boxes.boxes.join('\n'));
}

TEST(PatternLibraryWiring, TheTrajectoryEditorAddsTheDocksPattern)
{
    SKIP_WITHOUT_X();
    Window t;
    makeFavorites();
    t.w.rescanPatternLibrary();
    const QString path = t.home.path(QStringLiteral("sample.mpc"));
    QFile::copy(fixture::path("project", "sample.mpc"), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(t.w.fileOpen(path, true));
    Board* board = t.w.activeWin()->board();
    auto* target = new Carving(board, TopFace, Carving::VectorOutline);
    target->addVertex(Dim(20), Dim(20), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    target->addVertex(Dim(200), Dim(20), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    CarvingIterator all(board->nodes(TopFace));
    for (Carving* c = all.toFirst(); c; c = all.next())
        c->setSelected(c == target, false);

    t.w.patternToolAction->trigger();
    clickRow(t.w.patternTools()->browser()->itemList, "Leaf");
    ASSERT_NE(t.w.patternTools()->selected().data, nullptr);
    const int steps = board->undoStack()->checkPointCount();

    t.w.patternTrajectoryActivated();
    QPointer<PatternTrajectoryWidget> panel = t.w.findChild<PatternTrajectoryWidget*>();
    ASSERT_FALSE(panel.isNull());
    QTest::mouseClick(panel->addPatternButton, Qt::LeftButton);
    ASSERT_EQ(panel->trajectory()->bundles.size(), 1u) << "the dock's pattern is on the path";
    EXPECT_EQ(t.w.patternTools()->selected().data, nullptr);
    QTest::mouseClick(panel->buttonOk, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    ASSERT_NE(target->trajectory, nullptr);
    EXPECT_EQ(target->trajectory->bundles.size(), 1u);
    EXPECT_EQ(board->undoStack()->checkPointCount(), steps + 1) << "OK is one undo step";
    t.w.editUndo();
    EXPECT_EQ(target->trajectory, nullptr);
}

TEST(PatternLibraryWiring, SearchCollectionsOpensTheOneSearchWindow)
{
    SKIP_WITHOUT_X();
    Window t;
    makeFavorites();
    auto* action = t.w.findChild<QAction*>("searchCollectionsAction");
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(t.w.fileMenu->actions().contains(action));
    EXPECT_EQ(action->text(), "Search Collections...");
    EXPECT_TRUE(action->isEnabled()) << "without a document too";
    t.w.show();
    action->trigger();
    ColSearchDialog* d = ColSearchDialog::instance();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->parentWidget(), &t.w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    clickRow(d->colWidget->itemList, "Leaf");
    EXPECT_EQ(d->shown().name, "Leaf");
    action->trigger();
    EXPECT_EQ(ColSearchDialog::instance(), d) << "one window, shown again";
    // The picture once the preview has drawn the row.
    waitFor([&] { return d->previewWin()->presentedFrames() > 0 && !d->previewWin()->refinePending(); });
    EXPECT_FALSE(screenshot::save(d->grab().toImage(), "window_search_collections").isEmpty());
}

TEST(PatternLibraryWiring, TheLibrarysDateCellsUseTheProgramsCalendar)
{
    Window t;
    QString seen;
    QTimer::singleShot(0, [&] {
        auto* calendar = qobject_cast<PopupCalendar*>(QApplication::activeModalWidget());
        seen = calendar ? calendar->windowTitle() : QStringLiteral("none");
        if (!calendar)
            return;
        QTest::keyClick(calendar, Qt::Key_Right);
        QTest::keyClick(calendar, Qt::Key_Return);
    });
    EXPECT_EQ(DragList::pickDate(&t.w, QDate(2026, 12, 14), QPoint()), QDate(2026, 12, 15));
    EXPECT_EQ(seen, "Date Picker");
}

namespace {

// A favourite of the private library: `pattern` under its name.
void addFavorite(Pattern* pattern)
{
    CollectionRef f(Collection::open(QelSettings::libraryDir() + QStringLiteral("/favorites.mpn"), true));
    ASSERT_TRUE(f);
    const int cat = f->catName(1) == QLatin1String("Favorites") ? 1 : f->addCategory(0, QStringLiteral("Favorites"));
    ASSERT_GT(f->addItem(pattern, cat), 0);
}

// The window's pending work done: the active document shows what it was
// last asked to, and the notices on their way have been shown.
void settle(MainForm& w)
{
    waitFor([&] {
        BoardWin* c = w.activeWin();
        return !c || c->document()->isRenderCurrent();
    });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The dock's choice placed by a click of the pattern tool at (3, 2)
// inches on the board; the window settled after.
void placeChoice(Window& t, BoardWin* canvas)
{
    const QPoint at = pointAt(canvas, canvas->board(), 300, 200);
    ASSERT_GE(at.x(), 0);
    t.w.patternToolAction->setChecked(true);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    settle(t.w);
}

} // namespace

TEST(PatternLibraryWiring, AMissingFontIsSaidOnceForEachChoiceOfItsPattern)
{
    // A text pattern of the library whose font is not installed: each
    // choice in the dock says so once; placing the choice reads nothing
    // again and says nothing more.
    SKIP_WITHOUT_X();
    Window t;
    ProgramHooks hooks;
    // A stored text relief is drawn again from its font when it is read:
    // the program's font helper and glyph generator, as it runs them.
    FontHelper fonts;
    struct Glyphs
    {
        Glyphs() { Runeloomerator::installGlyphGenerator(); }
        ~Glyphs() { GlyphGenerator::install(nullptr); }
    } glyphs;
    addFavorite(new Pattern(textInMissingFont(QStringLiteral("Word"))));
    makeFavorites();
    BoardWin* canvas = boardWithPatternTool(t, 50);
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    PatternTools* dock = t.w.patternTools();

    // The boxes as they show on the screen.
    RealBoxes boxes;
    const QString title = QStringLiteral("Font Not Found");
    for (int choice = 1; choice <= 2; ++choice) {
        SCOPED_TRACE(choice);
        clickRow(dock->browser()->itemList, "Word");
        ASSERT_TRUE(waitFor([&] { return dock->selected().data && dock->selected().data->isText(); }))
            << qPrintable(dock->browser()->findChild<QLabel*>(QStringLiteral("statusLabel"))->text());
        ASSERT_TRUE(waitFor([&] { return boxes.count(title) == choice; })) << qPrintable(boxes.captions.join('\n'));
        EXPECT_EQ(settledCount(t.w, boxes, title), choice);
        // Another pattern chosen between: nothing said for it.
        clickRow(dock->browser()->itemList, "Leaf");
        ASSERT_TRUE(waitFor([&] { return dock->selected().data && !dock->selected().data->isText(); }));
        EXPECT_EQ(settledCount(t.w, boxes, title), choice);
    }
    EXPECT_EQ(textsOf(boxes, title), QStringList({missingFontText(), missingFontText()}));

    clickRow(dock->browser()->itemList, "Word");
    ASSERT_TRUE(waitFor([&] { return dock->selected().data && dock->selected().data->isText(); }));
    ASSERT_TRUE(waitFor([&] { return boxes.count(title) == 3; })) << qPrintable(boxes.captions.join('\n'));
    placeChoice(t, canvas);
    ASSERT_EQ(carvingCount(b), 1);
    EXPECT_EQ(settledCount(t.w, boxes, title), 3);
    EXPECT_EQ(boxes.captions.size(), 3) << qPrintable(boxes.captions.join('\n'));
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << "every box showed on the screen";
}

TEST(PatternLibraryWiring, APatternDeeperThanTheBoardSaysSoOnceWhenPlaced)
{
    // "Leaf" reaches half an inch deep. Clicked onto a board a quarter
    // inch thick it lands too deep: the window says so once, as a paste
    // does; onto a board an inch thick it says nothing.
    SKIP_WITHOUT_X();
    struct Row
    {
        int thickness; // cells, at 100 per inch
        int boxes;
    };
    for (const Row r : {Row{25, 1}, Row{100, 0}}) {
        SCOPED_TRACE(r.thickness);
        Window t;
        RealBoxes boxes; // as they show on the screen
        const QString title = QStringLiteral("Maximum Depth Exceeded");
        std::vector<uint16_t> h(64 * 32, 12000);
        auto* leaf = new Pattern(QStringLiteral("Deep"), 64, 32, h.data());
        leaf->setRise(0.5f);
        leaf->setItemName(QStringLiteral("Deep"), false);
        addFavorite(leaf);
        BoardWin* canvas = boardWithPatternTool(t, r.thickness);
        ASSERT_TRUE(canvas);
        Board* b = canvas->board();
        PatternTools* dock = t.w.patternTools();
        clickRow(dock->browser()->itemList, "Deep");
        ASSERT_TRUE(waitFor([&] { return dock->selected().data != nullptr; }));
        placeChoice(t, canvas);
        ASSERT_EQ(carvingCount(b), 1);
        ASSERT_TRUE(waitFor([&] { return boxes.count(title) == r.boxes; }));
        EXPECT_EQ(settledCount(t.w, boxes, title), r.boxes);
        EXPECT_EQ(boxes.captions.size(), r.boxes) << qPrintable(boxes.captions.join('\n'));
        if (r.boxes)
            EXPECT_EQ(textsOf(boxes, title), QStringList(QStringLiteral("One or more carvings in this project are too "
                                                                        "deep to cut.\nPlease check your project "
                                                                        "before uploading it.")));
        // Independently: the board's own check finds the carving too deep
        // exactly when the box was shown.
        EXPECT_EQ(b->carvingsTooDeep().size(), r.boxes);
        // Edit > Undo and Redo, twice, take the carving away and back
        // without a word.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editUndoAction}));
            EXPECT_EQ(settledCount(t.w, boxes, title), r.boxes);
            EXPECT_EQ(carvingCount(b), 0);
            ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editRedoAction}));
            EXPECT_EQ(settledCount(t.w, boxes, title), r.boxes);
            EXPECT_EQ(carvingCount(b), 1);
        }
        EXPECT_TRUE(t.boxes.boxes.isEmpty()) << "every box showed on the screen";
    }
}
