// Document windows offscreen: a project opens once whatever the spelling
// of its path, saves and reopens to the same bytes, a rotary project gets a
// split window with a read-only turned view, failed saves and reads change
// nothing and say why, and a closed window goes at once and is deleted
// later.
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/document/DocumentController.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/undo/Undo.h"
#include "dialogs/layout/PathOffsetDialog.h"
#include "dialogs/lists/CarvList.h"
#include "dialogs/lists/VCarvListDialog.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/mainwindow/DocumentCommands.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "tests/common/Fixture.h"
#include "tests/common/FullDisk.h"
#include "views/area/ViewArea.h"
#include "views/board/RotaryBoardWin.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <unistd.h>

using namespace shelltest;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QString copyOf(const PrivateHome& home, const QString& fixtureName, const QString& as)
{
    const QString target = home.path(as);
    QFile::remove(target);
    QFile::copy(fixture::path("project", fixtureName), target);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

} // namespace

TEST(DocumentWindows, AProjectOpensOnceUnderAnySpellingOfItsPath)
{
    SKIP_WITHOUT_X();
    Window t;
    const QString path = copyOf(t.home, QStringLiteral("sample.mpc"), QStringLiteral("sample.mpc"));
    ASSERT_TRUE(t.w.fileOpen(path, true));
    ASSERT_EQ(t.w.windows().list().size(), 1);
    EXPECT_EQ(t.w.activeWin()->fileName(), path);
    EXPECT_TRUE(t.w.fileSaveAsAction->isEnabled());
    EXPECT_FALSE(t.w.fileSaveAction->isEnabled());
    QDir().mkpath(t.home.path(QStringLiteral("sub")));
    EXPECT_TRUE(t.w.fileOpen(t.home.path(QStringLiteral("sub/../sample.mpc")), false));
    EXPECT_TRUE(t.w.fileOpen(t.home.path(QStringLiteral("./sample.mpc")), true));
    EXPECT_EQ(t.w.windows().list().size(), 1);
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << qPrintable(t.boxes.boxes.join(QLatin1Char('\n')));
    // The recent list has it.
    EXPECT_TRUE(QelSettings().recentFilesList().contains(path));
}

TEST(DocumentWindows, OpenSaveReopenSaveIsByteIdentical)
{
    SKIP_WITHOUT_X();
    Window t;
    const QString path = copyOf(t.home, QStringLiteral("sample.mpc"), QStringLiteral("in.mpc"));
    ASSERT_TRUE(t.w.fileOpen(path, true));
    const QString first = t.home.path(QStringLiteral("first.mpc"));
    ASSERT_TRUE(t.w.documents()->saveBoard(t.w.activeWin(), first));
    EXPECT_EQ(t.w.activeWin()->fileName(), first);
    t.w.fileClose();
    EXPECT_TRUE(t.w.windows().list().isEmpty());
    ASSERT_TRUE(t.w.fileOpen(first, true));
    const QString second = t.home.path(QStringLiteral("second.mpc"));
    ASSERT_TRUE(t.w.documents()->saveBoard(t.w.activeWin(), second));
    const QByteArray a = readAll(first), b = readAll(second);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(a, b);
    // Independently: a project file starts with the project header.
    EXPECT_TRUE(a.startsWith(QByteArray::fromHex("51454c42000100")));
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << qPrintable(t.boxes.boxes.join(QLatin1Char('\n')));
}

TEST(DocumentWindows, ARotaryProjectGetsASplitWindowWithAReadOnlyTurnedView)
{
    SKIP_WITHOUT_X();
    Window t;
    const QString path = copyOf(t.home, QStringLiteral("sample.mpc"), QStringLiteral("rotary.mpc"));
    ASSERT_TRUE(t.w.fileOpen(path, true));
    ASSERT_TRUE(t.w.activeWin()->board()->rotary);
    auto* split = qobject_cast<QSplitter*>(t.w.windows().list().value(0));
    ASSERT_TRUE(split);
    EXPECT_EQ(split->count(), 2);
    auto* slave = qobject_cast<RotaryBoardWin*>(t.w.slaveWin());
    ASSERT_TRUE(slave);
    EXPECT_TRUE(slave->isReadOnly());
    EXPECT_FALSE(t.w.activeWin()->isReadOnly());
    EXPECT_EQ(slave->board(), t.w.activeWin()->board());
    EXPECT_EQ(t.w.windows().views().getViewArea(split), t.w.activeWin()->area());
    EXPECT_EQ(t.w.windows().views().getSlaveView(t.w.activeWin()->area()), slave->area());
    EXPECT_TRUE(t.w.lookAtToolAction->isVisible());

    // A flat board: one container, no turned view.
    auto flat = std::make_unique<Board>(16, 64, 32, 8, Inches, QString());
    t.w.createWin(std::move(flat), nullptr);
    ASSERT_EQ(t.w.windows().list().size(), 2);
    EXPECT_TRUE(qobject_cast<ViewArea*>(t.w.windows().list().value(1)));
    EXPECT_EQ(t.w.slaveWin(), nullptr);
    EXPECT_FALSE(t.w.lookAtToolAction->isVisible());
    // Two documents: next and previous cycle between them.
    BoardWin* flatCanvas = t.w.activeWin();
    t.w.windows().next();
    EXPECT_TRUE(t.w.activeWin()->board()->rotary);
    t.w.windows().next();
    EXPECT_EQ(t.w.activeWin(), flatCanvas);
    t.w.windows().previous();
    EXPECT_TRUE(t.w.activeWin()->board()->rotary);

    // Closing the split window: out at once, its parts deleted on a later
    // tick.
    QPointer<QSplitter> gone(split);
    QPointer<BoardWin> turned(slave);
    t.w.fileClose();
    EXPECT_EQ(t.w.windows().list().size(), 1);
    EXPECT_EQ(t.w.windows().pendingDeletions(), 1);
    EXPECT_TRUE(gone);
    QTRY_VERIFY_WITH_TIMEOUT(!gone, testutil::patience);
    EXPECT_FALSE(turned);
    EXPECT_EQ(t.w.windows().pendingDeletions(), 0);
}

TEST(DocumentWindows, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    SKIP_WITHOUT_X();
    Window t;
    const QString path = copyOf(t.home, QStringLiteral("sample.mpc"), QStringLiteral("keep.mpc"));
    ASSERT_TRUE(t.w.fileOpen(path, true));
    BoardWin* canvas = t.w.activeWin();
    // Changed since it was opened.
    canvas->document()->undoStack()->setState(false, false, true);
    ASSERT_TRUE(canvas->document()->isModified());

    // A file on a disk that is full (a small file system of its own; its
    // mount needs root, as in CI).
    FullDisk disk;
    if (disk.mounted()) {
        const QString full = disk.path(QStringLiteral("keep.mpc"));
        {
            QFile old(full);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old project");
        }
        ASSERT_TRUE(disk.fill());
        EXPECT_FALSE(t.w.documents()->saveBoard(canvas, full));
        EXPECT_EQ(readAll(full), QByteArray("old project"));
        EXPECT_EQ(disk.names(), QStringList{QStringLiteral("keep.mpc")}) << "no temporary left";
        ASSERT_EQ(t.boxes.boxes.size(), 1);
        EXPECT_TRUE(t.boxes.boxes.first().startsWith(QStringLiteral("Save Error: ") + full + QStringLiteral(": ")))
            << qPrintable(t.boxes.boxes.first());
        // Nothing saved: still modified, still under its old name, and Save
        // is on offer again.
        EXPECT_TRUE(canvas->document()->isModified());
        EXPECT_EQ(canvas->fileName(), path);
        EXPECT_TRUE(t.w.fileSaveAction->isEnabled());
    }

    // A folder without write permission (not for root, who may write
    // anywhere).
    if (::geteuid() != 0) {
        QDir().mkpath(t.home.path(QStringLiteral("ro")));
        const QString inside = t.home.path(QStringLiteral("ro/p.mpc"));
        QFile f(inside);
        f.open(QIODevice::WriteOnly);
        f.write("old");
        f.close();
        QFile::setPermissions(t.home.path(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(t.w.documents()->saveBoard(canvas, inside));
        QFile::setPermissions(t.home.path(QStringLiteral("ro")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(readAll(inside), QByteArray("old"));
        EXPECT_EQ(t.boxes.boxes.size(), disk.mounted() ? 2 : 1);
    }
}

TEST(DocumentWindows, CorruptOrTruncatedProjectsSayWhyAndOpenNothing)
{
    SKIP_WITHOUT_X();
    Window t;
    const QString truncated = copyOf(t.home, QStringLiteral("truncated.mpc"), QStringLiteral("cut.mpc"));
    const QByteArray before = readAll(truncated);
    EXPECT_FALSE(t.w.fileOpen(truncated, true));
    ASSERT_EQ(t.boxes.boxes.size(), 1);
    EXPECT_TRUE(t.boxes.boxes.first().startsWith(QStringLiteral("Read Error: ") + truncated + QStringLiteral(": ")));
    EXPECT_TRUE(t.w.windows().list().isEmpty());
    EXPECT_EQ(readAll(truncated), before);

    const QString garbage = t.home.path(QStringLiteral("garbage.mpc"));
    QFile g(garbage);
    g.open(QIODevice::WriteOnly);
    g.write("not a project at all");
    g.close();
    EXPECT_FALSE(t.w.fileOpen(garbage, true));
    ASSERT_EQ(t.boxes.boxes.size(), 2);
    EXPECT_EQ(t.boxes.boxes[1], QStringLiteral("Read Error: ") + garbage + QStringLiteral(": Not a recognized project file"));
    EXPECT_TRUE(t.w.windows().list().isEmpty());
    // Failed files never enter the recent list.
    EXPECT_FALSE(QelSettings().recentFilesList().contains(garbage));

    // A pattern file whose rise no writer makes is refused naming it, not
    // as no project at all (the pattern file of the regression input,
    // whose first byte picks the fuzz target's way in).
    QFile input(QStringLiteral(QEL_TEST_DATA "/../../fuzz/regressions/pattern/file-rise-nan"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const QString nan = t.home.path(QStringLiteral("nan.ptn"));
    QFile file(nan);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(input.readAll().mid(1));
    file.close();
    EXPECT_FALSE(t.w.fileOpen(nan, true));
    ASSERT_EQ(t.boxes.boxes.size(), 3);
    EXPECT_EQ(t.boxes.boxes[2], QStringLiteral("Read Error: ") + nan +
                                    QStringLiteral(": The pattern's rise, nan, is not a height in inches (0 to 100)."));
    EXPECT_TRUE(t.w.windows().list().isEmpty());
}

TEST(DocumentWindows, CompileWritesTheProgramBesideTheProject)
{
    SKIP_WITHOUT_X();
    Window t;
    const QString path = copyOf(t.home, QStringLiteral("sample.mpc"), QStringLiteral("c.MPC"));
    const QByteArray before = readAll(path);
    ASSERT_TRUE(t.w.compile(path));
    const QByteArray program = readAll(t.home.path(QStringLiteral("c.cod")));
    EXPECT_FALSE(program.isEmpty());
    EXPECT_EQ(readAll(path), before);
    // The same bytes as rendering and compiling the board directly.
    QString error;
    std::unique_ptr<Board> direct = ProjectFile::load(path, &error);
    ASSERT_TRUE(direct);
    direct->synchronousRender = true;
    direct->render();
    EXPECT_EQ(direct->compile(false, &error), program);
}

// The carving list dock follows the active window's board; the path offset
// dialog works on the active board and Cancel leaves its undo stack as it
// was.
TEST(DocumentWindows, CarvingListAndPathOffsetFollowTheActiveBoard)
{
    SKIP_WITHOUT_X();
    Window t;
    const QString path = copyOf(t.home, QStringLiteral("sample.mpc"), QStringLiteral("sample.mpc"));
    ASSERT_TRUE(t.w.fileOpen(path, true));
    Board* board = t.w.activeWin()->board();
    ASSERT_NE(board, nullptr);
    t.w.carvListAction->trigger();
    auto* dock = t.w.findChild<CarvListDialog*>();
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->list()->board(), board);
    EXPECT_EQ(dock->list()->topLevelItemCount(), board->nodes(TopFace).size());
    t.w.carvListAction->trigger();
    EXPECT_FALSE(dock->isVisible());

    DocumentController* doc = t.w.activeWin()->document();
    const QString before = doc->undoName();
    t.w.pathOffset();
    auto* dialog = t.w.findChild<PathOffsetDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->buttonCancel->click();
    EXPECT_EQ(doc->undoName(), before);
}

// Switching to tabs and back puts each workspace window where it was, as it
// was; a maximised one brings the current window back maximised.
TEST(DocumentWindows, WorkspaceWindowsComeBackWhereTheyWereAfterTabs)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.resize(1000, 760);
    t.w.show();
    t.w.toggleTabView(false);
    t.w.createWin(std::make_unique<Board>(16, 64, 32, 8, Inches, QStringLiteral("first")), nullptr);
    t.w.createWin(std::make_unique<Board>(16, 64, 32, 8, Inches, QStringLiteral("second")), nullptr);
    const QList<QWidget*> docs = t.w.windows().list();
    ASSERT_EQ(docs.size(), 2);
    const auto frame = [](QWidget* doc) { return qobject_cast<QMdiSubWindow*>(doc->parentWidget()); };
    ASSERT_TRUE(frame(docs[0]) && frame(docs[1]));
    frame(docs[0])->showNormal();
    frame(docs[0])->setGeometry(10, 20, 300, 200);
    frame(docs[1])->showNormal();
    frame(docs[1])->setGeometry(120, 90, 340, 260);
    BoardWin* second = t.w.activeWin();

    t.w.toggleTabView(true);
    EXPECT_EQ(frame(docs[0]), nullptr);
    t.w.toggleTabView(false);
    ASSERT_TRUE(frame(docs[0]) && frame(docs[1]));
    EXPECT_EQ(frame(docs[0])->geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(frame(docs[1])->geometry(), QRect(120, 90, 340, 260));
    EXPECT_FALSE(frame(docs[1])->isMaximized());
    EXPECT_EQ(t.w.activeWin(), second);

    // A window maximised: the current one returns maximised.
    frame(docs[0])->showMaximized();
    BoardWin* current = t.w.activeWin();
    t.w.toggleTabView(true);
    t.w.toggleTabView(false);
    ASSERT_EQ(t.w.activeWin(), current);
    QMdiSubWindow* currentFrame = frame(t.w.windows().views().getWidget(current->area()));
    ASSERT_TRUE(currentFrame);
    EXPECT_TRUE(currentFrame->isMaximized());
}

// Full-window editing: an editor takes the central area and gives it back
// with the document windows as they were.
TEST(DocumentWindows, AnEditorTakesTheWholeWindowAndGivesItBack)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.show();
    t.w.createWin(std::make_unique<Board>(16, 64, 32, 8, Inches, QStringLiteral("doc")), nullptr);
    QWidget* central = t.w.centralWidget();
    BoardWin* canvas = t.w.activeWin();
    auto* editor = new QWidget;
    t.w.windows().hideWindow(editor);
    EXPECT_NE(t.w.centralWidget(), central);
    EXPECT_EQ(editor->parentWidget(), t.w.centralWidget());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(central->isVisible());
    // The tab view can still be switched meanwhile.
    t.w.toggleTabView(false);
    t.w.toggleTabView(true);
    // The editor hands the window back as it goes.
    QObject::connect(editor, &QObject::destroyed, &t.w, [&] { t.w.windows().showWindow(); });
    delete editor;
    EXPECT_EQ(t.w.centralWidget(), central);
    EXPECT_TRUE(central->isVisible());
    EXPECT_EQ(t.w.activeWin(), canvas);
    t.w.windows().showWindow(); // a second call changes nothing
    EXPECT_EQ(t.w.centralWidget(), central);
}

// Opening many boards at once: each window is made hidden, then shown and
// made active with the window's view options; in tabs and in the workspace
// alike, and a rotary board gets a single view this way.
TEST(DocumentWindows, AWindowMadeForAnImportShowsOnlyWhenFinished)
{
    SKIP_WITHOUT_X();
    for (const bool tabs : {true, false}) {
        SCOPED_TRACE(tabs ? "tabs" : "workspace");
        Window t;
        t.w.show();
        t.w.toggleTabView(tabs);
        t.w.createWin(std::make_unique<Board>(16, 64, 32, 8, Inches, QStringLiteral("open")), nullptr);
        BoardWin* before = t.w.activeWin();
        ASSERT_TRUE(before);
        BoardWindows& windows = t.w;
        EXPECT_EQ(windows.startCreateBoardWin(nullptr), nullptr);
        auto* board = new Board(16, 64, 32, 8, Inches, QStringLiteral("imported"));
        board->rotary = true;
        BoardWin* canvas = windows.startCreateBoardWin(board);
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->board(), board);
        QWidget* window = t.w.windows().views().getWidget(canvas->area());
        ASSERT_TRUE(window);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(t.w.windows().list().size(), 1);
        EXPECT_EQ(t.w.activeWin(), before);
        EXPECT_EQ(t.w.windows().views().getSlaveView(canvas->area()), nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled Project"));

        t.w.viewGridAction->setChecked(!canvas->getOptions().grid);
        windows.finishCreateBoardWin(canvas);
        EXPECT_EQ(t.w.windows().list().size(), 2);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(t.w.activeWin(), canvas);
        EXPECT_EQ(t.w.slaveWin(), nullptr);
        EXPECT_EQ(canvas->getOptions().grid, t.w.viewGridAction->isChecked());
        if (tabs) {
            auto* tabWidget = qobject_cast<QTabWidget*>(window->parentWidget()->parentWidget());
            ASSERT_TRUE(tabWidget) << "a page of the tab widget";
            EXPECT_EQ(tabWidget->currentWidget(), window);
        }
        else
            EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(window->parentWidget())->isMaximized());
        windows.finishCreateBoardWin(canvas); // a second call adds nothing
        EXPECT_EQ(t.w.windows().list().size(), 2);
    }
}

// The Window menu lists the documents after its own entries, rebuilt each
// time it opens, and each entry makes its window the current one, in tabs
// and in the workspace.
TEST(DocumentWindows, TheWindowMenuEntriesMakeTheirWindowCurrent)
{
    SKIP_WITHOUT_X();
    for (const bool tabs : {true, false}) {
        SCOPED_TRACE(tabs ? "tabs" : "workspace");
        Window t;
        t.w.show();
        t.w.toggleTabView(tabs);
        for (const char* name : {"one", "two", "three"})
            t.w.createWin(std::make_unique<Board>(16, 64, 32, 8, Inches, QString::fromLatin1(name)), nullptr);
        const QList<QWidget*> docs = t.w.windows().list();
        ASSERT_EQ(docs.size(), 3);
        const auto documentEntries = [&] {
            QList<QAction*> entries;
            for (QAction* a : t.w.windowMenu->actions())
                if (a->isCheckable() && a->text().startsWith(QLatin1Char('&')) && a->text().contains(QStringLiteral(":  ")))
                    entries << a;
            return entries;
        };
        // The menu is rebuilt each time it opens; its fixed entries (and the
        // separators the menu owns) stay as they were.
        const QList<QAction*> fixed = t.w.windowMenu->actions();
        ASSERT_TRUE(fixed.contains(t.w.tileWindowsAction));
        for (int i = 0; i < 3; ++i)
            emit t.w.windowMenu->aboutToShow();
        const QList<QAction*> after = t.w.windowMenu->actions();
        ASSERT_EQ(after.size(), fixed.size() + 4); // a separator and three documents
        EXPECT_EQ(after.mid(0, fixed.size()), fixed);
        EXPECT_TRUE(after[fixed.size()]->isSeparator());
        const QList<QAction*> entries = documentEntries();
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(entries[0]->text(), QStringLiteral("&1:  Untitled Project ")); // number, caption, no change mark
        EXPECT_TRUE(entries[2]->isChecked());
        for (int i : {0, 1, 2, 0}) {
            entries[i]->trigger();
            EXPECT_EQ(t.w.windows().views().getWidget(t.w.activeWin()->area()), docs[i]) << i;
        }
        // Directly, as other code calls it.
        t.w.windows().setCurrent(docs[1]);
        EXPECT_EQ(t.w.windows().views().getWidget(t.w.activeWin()->area()), docs[1]);
        t.w.windows().setCurrent(nullptr);
        EXPECT_EQ(t.w.windows().views().getWidget(t.w.activeWin()->area()), docs[1]);
    }
}

// The Window menu's own commands, chosen from the menu by clicks: next and
// previous go round the documents in creation order, tile lays the
// workspace's windows side by side and cascade lays them stepwise.
TEST(DocumentWindows, TheWindowMenuCyclesTilesAndCascadesTheDocuments)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.resize(1000, 760);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    // The workspace, through its own toggle in the Window menu.
    ASSERT_TRUE(t.w.windows().tabView());
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.windowMenu->menuAction(), t.w.toggleTabViewAction}));
    ASSERT_FALSE(t.w.windows().tabView());
    for (const char* name : {"one", "two", "three"})
        t.w.createWin(std::make_unique<Board>(16, 64, 32, 8, Inches, QString::fromLatin1(name)), nullptr);
    const QList<QWidget*> docs = t.w.windows().list();
    ASSERT_EQ(docs.size(), 3);
    const auto current = [&] { return t.w.windows().views().getWidget(t.w.activeWin()->area()); };
    const auto choose = [&](QAction* a) { return chooseFromMenus(t.w, {t.w.windowMenu->menuAction(), a}); };
    ASSERT_EQ(current(), docs[2]);
    ASSERT_TRUE(choose(t.w.nextWindowAction));
    EXPECT_EQ(current(), docs[0]);
    ASSERT_TRUE(choose(t.w.nextWindowAction));
    EXPECT_EQ(current(), docs[1]);
    ASSERT_TRUE(choose(t.w.previousWindowAction));
    EXPECT_EQ(current(), docs[0]);

    const auto frame = [](QWidget* doc) { return qobject_cast<QMdiSubWindow*>(doc->parentWidget()); };
    ASSERT_TRUE(choose(t.w.tileWindowsAction));
    // Side by side: none maximised, no two overlapping, all inside the area.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(frame(docs[i]));
        EXPECT_FALSE(frame(docs[i])->isMaximized()) << i;
        EXPECT_TRUE(frame(docs[i])->mdiArea()->rect().contains(frame(docs[i])->geometry())) << i;
        for (int j = i + 1; j < 3; ++j)
            EXPECT_FALSE(frame(docs[i])->geometry().intersects(frame(docs[j])->geometry())) << i << j;
    }
    shelltest::screenshot(&t.w, QStringLiteral("document-windows-tiled"));

    ASSERT_TRUE(choose(t.w.cascadeWindowsAction));
    // Stepwise: each window a step down and right of the one before.
    QList<QPoint> corners;
    for (QMdiSubWindow* sub : frame(docs[0])->mdiArea()->subWindowList(QMdiArea::StackingOrder))
        corners << sub->pos();
    ASSERT_EQ(corners.size(), 3);
    std::sort(corners.begin(), corners.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    for (int i = 1; i < 3; ++i) {
        EXPECT_GT(corners[i].x(), corners[i - 1].x()) << i;
        EXPECT_GT(corners[i].y(), corners[i - 1].y()) << i;
    }
    // From the back window to the front one, each a step down and right, so
    // every title shows; the front window is the one that was active.
    QMdiArea* mdi = frame(docs[0])->mdiArea();
    QMdiSubWindow* active = mdi->activeSubWindow();
    const QList<QMdiSubWindow*> stack = mdi->subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(stack.last(), active);
    for (int i = 1; i < stack.size(); ++i) {
        EXPECT_GT(stack[i]->x(), stack[i - 1]->x()) << i;
        EXPECT_GT(stack[i]->y(), stack[i - 1]->y()) << i;
    }
    // Each window big enough to work in (windows shown maximised before the
    // cascade once shrank to their small preferred size) and inside the area.
    const QRect area = frame(docs[0])->mdiArea()->viewport()->rect();
    for (QMdiSubWindow* sub : frame(docs[0])->mdiArea()->subWindowList()) {
        EXPECT_GE(sub->width(), area.width() / 2);
        EXPECT_GE(sub->height(), area.height() / 2);
        EXPECT_TRUE(area.contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y();
    }
    shelltest::screenshot(&t.w, QStringLiteral("document-windows-cascaded"));
}

// Tile, then Cascade, then back to tabs, each chosen from the Window menu
// by clicks, then a larger window: every board is drawn at the size it had
// (none shrinks to a few pixels), and the caption names the project
// throughout.
TEST(DocumentWindows, TileCascadeAndTabsLeaveEveryBoardAtItsSize)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.resize(1000, 760);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    for (int i = 0; i < 3; ++i)
        t.w.createWin(std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, QString()), nullptr);
    const QList<QWidget*> docs = t.w.windows().list();
    ASSERT_EQ(docs.size(), 3);
    const auto choose = [&](QAction* a) { return chooseFromMenus(t.w, {t.w.windowMenu->menuAction(), a}); };
    // The board's extent on the screen, in the view's pixels.
    const auto drawn = [&](QWidget* doc) {
        ViewArea* a = t.w.windows().views().getViewArea(doc);
        return a && a->view() ? a->view()->objectRect(a->scale(), a->panX, a->panY).size() : QSize();
    };
    const QString caption = QStringLiteral("Tessellan - [Untitled Project]");
    ASSERT_TRUE(choose(t.w.toggleTabViewAction));
    ASSERT_FALSE(t.w.windows().tabView());
    // Each window shown once in the workspace, as the user goes round them.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(choose(t.w.nextWindowAction));
    QList<QSize> sizes;
    for (QWidget* doc : docs) {
        sizes << drawn(doc);
        EXPECT_GE(sizes.last().width(), 300) << "a board fitted to a window of a few pixels";
    }
    EXPECT_EQ(t.w.windowTitle().toStdString(), caption.toStdString());
    // The board's corners are rounded to whole pixels, and a view moved to
    // another place in the workspace may put them a fraction of a pixel
    // elsewhere: the same scale draws the board within a pixel of its size.
    const auto sameSize = [](QSize a, QSize b) {
        return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
    };
    const auto expectSizesKept = [&](const char* step) {
        // Once the window has laid itself out (a cap, not a pause).
        waitFor([&] {
            for (int i = 0; i < 3; ++i)
                if (!sameSize(drawn(docs[i]), sizes[i]))
                    return false;
            return t.w.windowTitle() == caption;
        }, 10000);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(sameSize(drawn(docs[i]), sizes[i]))
                << step << ": board " << i << " drawn " << drawn(docs[i]).width() << "x" << drawn(docs[i]).height()
                << ", was " << sizes[i].width() << "x" << sizes[i].height();
        EXPECT_EQ(t.w.windowTitle().toStdString(), caption.toStdString()) << step;
    };
    ASSERT_TRUE(choose(t.w.tileWindowsAction));
    expectSizesKept("tiled");
    shelltest::screenshot(&t.w, QStringLiteral("document-windows-tiled-boards"));
    ASSERT_TRUE(choose(t.w.cascadeWindowsAction));
    expectSizesKept("cascaded");
    ASSERT_TRUE(choose(t.w.toggleTabViewAction));
    ASSERT_TRUE(t.w.windows().tabView());
    expectSizesKept("tabs");
    t.w.resize(1100, 820);
    expectSizesKept("a larger window");
    // Each tab, clicked, shows its board as large as before.
    auto* tabs = t.w.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    ASSERT_TRUE(tabs);
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(docs[i])).center());
        EXPECT_TRUE(sameSize(drawn(docs[i]), sizes[i])) << "tab " << i;
    }
    shelltest::screenshot(&t.w, QStringLiteral("document-windows-tabs-after-cascade"));
}
