// The main window as a new user meets it, through its menus and widgets at
// the program's defaults: the wood stays on the board whatever the View
// menu switches and however the window is resized, the manuals open, tabbed
// windows turn into usable workspace windows and back with the caption
// naming the project, the help window closes as any window does, and the
// tutorial is the one that ships.
#include "dialogs/board/NewDialog.h"
#include "dialogs/samples/SamplesDialog.h"
#include "foundation/settings/QelSettings.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/dock/PatternTools.h"
#include "machine/emulator/exec/Estimate.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "shell/help/HelpWindow.h"
#include "shell/help/ShellHelp.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "views/board/BoardWin.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

BoardWin* openShowcase(Window& t)
{
    return openShown(t, copyInto(t.home, samplesDir() + QStringLiteral("/Showcase.mpc")));
}

// The window resized by a step, once the window system has given it the
// new size.
void resizeBy(QWidget& w, int dx, int dy)
{
    const QSize size(w.width() + dx, w.height() + dy);
    w.resize(size);
    EXPECT_TRUE(waitFor([&] { return w.size() == size; })) << "the window kept its size";
    QCoreApplication::processEvents(); // the layout that follows
}

} // namespace

TEST(NewUser, TheWoodStaysAfterEveryViewToggleAndAResize)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShowcase(t);
    ASSERT_TRUE(canvas);
    ASSERT_GT(warmth(frameOf(canvas)), 20);
    // Every switch of the View menu (the tools and the sub-menus aside),
    // chosen from the menu, then the window resized: the wood is still on
    // the board; chosen again and resized back, it still is.
    int tried = 0;
    for (QAction* a : t.w.viewMenu->actions()) {
        if (!a->isCheckable() || (a->actionGroup() && a->actionGroup()->isExclusive()) || a->menu() || !a->isEnabled())
            continue;
        SCOPED_TRACE(a->objectName().toStdString());
        ++tried;
        ASSERT_TRUE(chooseFromMenus(t.w, {t.w.viewMenu->menuAction(), a}));
        resizeBy(t.w, -80, -50);
        EXPECT_GT(warmth(frameOf(canvas)), 20) << "grey after the switch and a resize";
        if (a == t.w.viewLabelsAction)
            shelltest::screenshot(&t.w, QStringLiteral("new-user-labels-off-resized"));
        ASSERT_TRUE(chooseFromMenus(t.w, {t.w.viewMenu->menuAction(), a}));
        resizeBy(t.w, 80, 50);
        EXPECT_GT(warmth(frameOf(canvas)), 20) << "grey after switching back and a resize";
    }
    EXPECT_GE(tried, 6);
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}

TEST(NewUser, TabbedWindowsBecomeUsableWorkspaceWindowsAndBack)
{
    SKIP_WITHOUT_X();
    Window t;
    BoardWin* canvas = openShowcase(t);
    ASSERT_TRUE(canvas);
    const QString caption = QStringLiteral("Tessellan - [Showcase.mpc]");
    EXPECT_EQ(t.w.windowTitle(), caption);
    QWidget* document = t.w.windows().views().getWidget(canvas->area());
    ASSERT_TRUE(t.w.toggleTabViewAction->isChecked()) << "tabs are the default";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(chooseFromMenus(t.w, {t.w.windowMenu->menuAction(), t.w.toggleTabViewAction}));
        waitFor([&] { return qobject_cast<QMdiSubWindow*>(document->parentWidget()) != nullptr; });
        QCoreApplication::processEvents();
        auto* sub = qobject_cast<QMdiSubWindow*>(document->parentWidget());
        ASSERT_TRUE(sub) << "the project is a workspace window";
        // It fills the workspace, as a new window does.
        const QSize space = sub->mdiArea()->viewport()->size();
        EXPECT_GE(sub->width(), space.width() * 9 / 10) << sub->width() << " of " << space.width();
        EXPECT_GE(sub->height(), space.height() * 9 / 10) << sub->height() << " of " << space.height();
        EXPECT_EQ(t.w.windowTitle(), caption);
        EXPECT_GT(warmth(frameOf(canvas)), 20) << "the board shows in the workspace window";
        if (round == 0)
            shelltest::screenshot(&t.w, QStringLiteral("new-user-workspace-window"));
        ASSERT_TRUE(chooseFromMenus(t.w, {t.w.windowMenu->menuAction(), t.w.toggleTabViewAction}));
        waitFor([&] { return qobject_cast<QMdiSubWindow*>(document->parentWidget()) == nullptr; });
        QCoreApplication::processEvents();
        EXPECT_EQ(qobject_cast<QMdiSubWindow*>(document->parentWidget()), nullptr);
        EXPECT_EQ(t.w.windowTitle(), caption) << "the caption kept after going back to tabs";
        EXPECT_GT(warmth(frameOf(canvas)), 20);
    }
    shelltest::screenshot(&t.w, QStringLiteral("new-user-back-to-tabs"));
    // A second project: the caption follows the active one in the workspace.
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.windowMenu->menuAction(), t.w.toggleTabViewAction}));
    ASSERT_TRUE(t.w.fileOpen(copyInto(t.home, samplesDir() + QStringLiteral("/Plaque.mpc")), true));
    waitFor([&] { return t.w.windowTitle() == QStringLiteral("Tessellan - [Plaque.mpc]"); });
    EXPECT_EQ(t.w.windowTitle(), QStringLiteral("Tessellan - [Plaque.mpc]"));
    t.w.setActiveWin(canvas);
    waitFor([&] { return t.w.windowTitle() == caption; });
    EXPECT_EQ(t.w.windowTitle(), caption);
}

TEST(NewUser, TheHelpWindowClosesAsAnyWindowAndTheTutorialShips)
{
    SKIP_WITHOUT_X();
    Window t;
    CurrentFolder folder(QStringLiteral(QEL_PROGRAM_DIR));
    ASSERT_TRUE(shownEmpty(t));
    // Help > Tutorials shows the tutorial that ships, in the help window.
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.helpMenu->menuAction(), t.w.helpTutorialsAction}));
    HelpWindow* help = ShellHelp::helpWindow();
    ASSERT_TRUE(help);
    ASSERT_TRUE(waitFor([&] { return help->isVisible(); }));
    EXPECT_EQ(QFileInfo(help->browser()->source().toLocalFile()).fileName(), QStringLiteral("tutorials.htm"));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("your first carving")));
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
    shelltest::screenshot(help, QStringLiteral("new-user-help-tutorial"));
    // Escape, Ctrl+W and the Close button each close it.
    const std::function<void()> closers[] = {
        [&] { QTest::keyClick(help->browser(), Qt::Key_Escape); },
        [&] { QTest::keyClick(help->browser(), Qt::Key_W, Qt::ControlModifier); },
        [&] { QTest::mouseClick(help->closeButton(), Qt::LeftButton); },
    };
    for (const auto& close : closers) {
        ShellHelp::launchHelp(QStringLiteral("index.htm"));
        ASSERT_TRUE(QTest::qWaitForWindowActive(help));
        close();
        EXPECT_TRUE(waitFor([&] { return !help->isVisible(); }));
    }
}

// Run on its own (the file types are read once per process): the desktop
// entry's install script registers the program's file types for the user,
// and the program's file dialog then names its files by them, not as the
// audio files that share the ".mpc" name.
TEST(FileTypes, TheOpenDialogNamesTheProgramsFiles)
{
    SKIP_WITHOUT_X();
    Window t;
    const QString data = t.home.path(QStringLiteral("xdg-data"));
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(QEL_PROGRAM_DIR));
    install.setProcessEnvironment(env);
    install.start(QStringLiteral("bash"), {QStringLiteral(QEL_SOURCE_DIR "/scripts/install-desktop-entry.sh")});
    ASSERT_TRUE(install.waitForFinished(testutil::patience));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString folder = t.home.path(QStringLiteral("pieces"));
    QDir().mkpath(folder);
    for (const char* name : {"Showcase.mpc", "Rosette.mpw", "Rosette.ptn"})
        QFile::copy(samplesDir() + QLatin1Char('/') + QLatin1String(name), folder + QLatin1Char('/') + QLatin1String(name));
    // The desktop's own tool names a project by its type, not as the audio
    // file that shares ".mpc" (outside a known desktop it asks a reader
    // that weighs no name pattern: the project's first bytes decide).
    {
        QProcess query;
        QProcessEnvironment queryEnv = QProcessEnvironment::systemEnvironment();
        queryEnv.insert(QStringLiteral("XDG_DATA_HOME"), data);
        queryEnv.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        queryEnv.remove(QStringLiteral("DESKTOP_SESSION"));
        query.setProcessEnvironment(queryEnv);
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"),
                                                 folder + QStringLiteral("/Showcase.mpc")});
        ASSERT_TRUE(query.waitForFinished(testutil::patience)) << "xdg-mime (xdg-utils) is not installed";
        EXPECT_EQ(QString::fromUtf8(query.readAllStandardOutput()).trimmed(),
                  QStringLiteral("application/x-tessellan-project"))
            << query.readAllStandardError().toStdString();
    }
    // The folder the user last opened a project from, where the dialog
    // starts. (Typing its path into the name field is no road here: the
    // field's completer races the key under a slow build.)
    ASSERT_TRUE(QelSettings().setLastFile(QFileInfo(folder + QStringLiteral("/Showcase.mpc")), QelSettings::FileProject));
    ASSERT_TRUE(shownEmpty(t));

    QStringList filters;
    QHash<QString, QString> types;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        look.stop();
        filters = dialog->nameFilters();
        // The detailed list, which has the Type column.
        QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton")), Qt::LeftButton);
        // Every file the program opens: the first of the types offered.
        QTest::keyClick(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")), Qt::Key_Home);
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The list fills in, and finds each file's type, in the background.
        const auto read = [&] {
            types.clear();
            for (int r = 0; list && r < list->model()->rowCount(list->rootIndex()); ++r)
                types.insert(list->model()->index(r, 0, list->rootIndex()).data().toString(),
                             list->model()->index(r, 2, list->rootIndex()).data().toString());
            return types.size() >= 3 && types.value(QStringLiteral("Rosette.ptn")).startsWith(QLatin1String("Tess"));
        };
        waitFor(read);
        shelltest::screenshot(dialog, QStringLiteral("new-user-open-dialog-types"));
        dialog->reject();
    });
    look.start();
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.fileOpenWithNavigationAction}));
    waitFor([&] { return !types.isEmpty() || !look.isActive(); });
    look.stop();
    qputenv("XDG_DATA_HOME", oldData);
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(filters.first(), QStringLiteral("All (*.mpc *.mpw *.ptn *.mpn *.ptr)"));
    EXPECT_FALSE(filters.join(';').contains(QLatin1String("Projects"))) << "Save As names them pieces";
    EXPECT_EQ(types.value(QStringLiteral("Showcase.mpc")), QStringLiteral("Tessellan piece"));
    EXPECT_EQ(types.value(QStringLiteral("Rosette.mpw")), QStringLiteral("Tessellan artwork"));
    EXPECT_EQ(types.value(QStringLiteral("Rosette.ptn")), QStringLiteral("Tessellan relief pattern"));
}

TEST(NewUser, EverySampleHasARealPictureAndEveryProjectCarves)
{
    SKIP_WITHOUT_X();
    Window t;
    CurrentFolder folder(QStringLiteral(QEL_PROGRAM_DIR));
    ASSERT_TRUE(shownEmpty(t));
    const QImage placeholder = QPixmap(QStringLiteral(QEL_PROGRAM_DIR "/samples/nopreview.bmp"))
                                   .scaled(100, 70, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                   .toImage();
    ASSERT_FALSE(placeholder.isNull());
    const auto samplesWindow = [&]() -> SamplesDialog* {
        if (!chooseFromMenus(t.w, {t.w.helpMenu->menuAction(), t.w.helpSamplesAction}))
            return nullptr;
        SamplesDialog* d = nullptr;
        waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<SamplesDialog*>(w); s && s->isVisible())
                    d = s;
            return d != nullptr;
        });
        return d;
    };
    SamplesDialog* window = samplesWindow();
    ASSERT_TRUE(window);
    QStringList names;
    for (DialogButton* row : window->buttons()) {
        const QString name = row->nameLabel()->text();
        names << name;
        const QImage picture = row->previewLabel()->pixmap().toImage();
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_NE(picture.convertToFormat(placeholder.format()), placeholder) << name.toStdString() << " has no picture";
    }
    EXPECT_EQ(names, (QStringList{"Plaque.mpc", "Rosette.mpw", "Showcase.mpc"}));
    shelltest::screenshot(window, QStringLiteral("new-user-samples-window"));
    window->close();
    // Each project, opened from the window with its Open button, compiles
    // to a program that keeps the machine busy.
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".mpc")))
            continue;
        SCOPED_TRACE(name.toStdString());
        window = samplesWindow();
        ASSERT_TRUE(window);
        DialogButton* row = nullptr;
        for (DialogButton* r : window->buttons())
            if (r->nameLabel()->text() == name)
                row = r;
        ASSERT_TRUE(row);
        QTest::mouseClick(row->openButton(), Qt::LeftButton);
        BoardWin* canvas = t.w.activeWin();
        ASSERT_TRUE(canvas && canvas->board());
        EXPECT_EQ(t.w.windowTitle(), QStringLiteral("Tessellan - [%1]").arg(name));
        ASSERT_TRUE(waitFor([&] { return canvas->presentedFrames() > 0 && !canvas->refinePending(); }));
        EXPECT_GT(warmth(frameOf(canvas)), 20);
        shelltest::screenshot(&t.w, QStringLiteral("new-user-sample-") + QFileInfo(name).baseName());
        QString error;
        canvas->document()->renderNow();
        const QByteArray program = canvas->board()->compile(false, &error);
        ASSERT_FALSE(program.isEmpty()) << error.toStdString();
        const emu::EstimateReport e =
            emu::estimateProgram(reinterpret_cast<const uint8_t*>(program.constData()), size_t(program.size()), 0);
        EXPECT_EQ(e.code, 0);
        EXPECT_GT(e.seconds, 60.0f) << "the program carves";
    }
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}

TEST(NewUser, AShippedPatternIsPlacedFromTheLibraryOnANewBoard)
{
    SKIP_WITHOUT_X();
    // The program runs in its folder, where the installed library lies.
    CurrentFolder folder(QStringLiteral(QEL_PROGRAM_DIR));
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    // File > New: a 12 x 8 inch board, 3/4 inch thick, typed in.
    QTimer answer;
    answer.setInterval(30);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<NewDialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            answer.stop();
            for (const auto& [field, text] : {std::pair{d->widthBox, "12"}, {d->heightBox, "8"}, {d->depthBox, "0.75"}}) {
                field->selectAll();
                QTest::keyClicks(field, QLatin1String(text));
            }
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
            if (d->isVisible()) {
                ADD_FAILURE() << "the new board was refused";
                d->reject();
            }
        }
    });
    answer.start();
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.fileNewAction}));
    ASSERT_TRUE(waitFor([&] { return t.w.activeWin() != nullptr; }));
    answer.stop();
    BoardWin* canvas = t.w.activeWin();
    Board* board = canvas->board();
    ASSERT_EQ(board->upm, 128) << "a new board's resolution";
    ASSERT_TRUE(waitFor([&] { return canvas->presentedFrames() > 0 && !canvas->refinePending(); }));

    // Carving > Pattern Tool shows the library: the shipped patterns are in it.
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.carvingMenu->menuAction(), t.w.patternToolAction}));
    PatternTools* dock = t.w.patternTools();
    ASSERT_TRUE(waitFor([&] { return dock->isVisible(); }));
    QTreeWidget* list = dock->browser()->itemList;
    QStringList shipped;
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        shipped << (*it)->text(0);
    for (const char* name : {"Rosette", "Shell", "Star", "Oak Leaf", "Heart"})
        EXPECT_TRUE(shipped.contains(QLatin1String(name))) << name << " not in " << shipped.join(", ").toStdString();
    QTreeWidgetItem* star = nullptr;
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        if ((*it)->text(0) == QLatin1String("Star"))
            star = *it;
    ASSERT_TRUE(star);
    list->scrollToItem(star);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(star).center());
    ASSERT_NE(dock->selected().data, nullptr);

    // A click on the board places it, carved into the wood.
    const QImage before = frameOf(canvas);
    const QPoint middle = pixelOf(canvas, board, board->faceWidth(TopFace) / 2.0, board->faceHeight(TopFace) / 2.0, 2);
    ASSERT_GE(middle.x(), 0);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, middle);
    const QList<Carving*> placed = topFaceCarvings(board);
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed[0]->type, Carving::ReliefPattern);
    EXPECT_EQ(placed[0]->name(), QStringLiteral("Star"));
    canvas->document()->renderNow();
    const QImage after = frameOf(canvas);
    EXPECT_NE(after, before) << "the star shows on the board";
    EXPECT_GT(warmth(after), 20);
    shelltest::screenshot(&t.w, QStringLiteral("new-user-shipped-pattern-placed"));
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}

TEST(NewUser, TheManualsOpenFromTheHelpMenu)
{
    SKIP_WITHOUT_X();
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) reads the manuals";
    CurrentFolder folder(QStringLiteral(QEL_PROGRAM_DIR));
    Window t;
    // A PDF viewer that writes down where it runs and what it was given.
    const QString record = t.home.path(QStringLiteral("viewer.txt"));
    const QString viewer = t.home.path(QStringLiteral("viewer.sh"));
    QFile script(viewer);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$(pwd)/$1\" >> %1\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray oldBrowser = qgetenv("BROWSER");
    qputenv("BROWSER", viewer.toUtf8());
    ASSERT_TRUE(shownEmpty(t));
    // The hardware manuals sit in a sub-menu of their own.
    QAction* hardware = nullptr;
    for (QAction* a : t.w.helpMenu->actions())
        if (a->menu() && a->menu()->actions().contains(t.w.helpHardwareManualNewerAction))
            hardware = a;
    ASSERT_TRUE(hardware);
    const struct
    {
        QList<QAction*> path;
        const char* says;
        const char* alsoSays; // from a page in a folder of its own
    } manuals[] = {
        {{t.w.helpMenu->menuAction(), t.w.helpSoftwareManualAction}, "Start a new project: choose the size and thickness of your board.",
         "The pattern editor changes a relief pattern"},
        {{t.w.helpMenu->menuAction(), hardware, t.w.helpHardwareManualNewerAction}, "serial number begins with N.", nullptr},
        {{t.w.helpMenu->menuAction(), hardware, t.w.helpHardwareManualOlderAction}, "serial number begins with OA.", nullptr},
    };
    int opened = 0;
    for (const auto& m : manuals) {
        SCOPED_TRACE(m.path.last()->objectName().toStdString());
        ASSERT_TRUE(chooseFromMenus(t.w, m.path));
        ++opened;
        ASSERT_TRUE(waitFor([&] {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') == opened;
        }, 10000)) << "no viewer was started";
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString shown = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
        ASSERT_TRUE(QFileInfo(shown).isFile()) << shown.toStdString();
        // Read by an independent reader: a PDF holding the help pages' words.
        QProcess read;
        read.start(pdftotext, {shown, QStringLiteral("-")});
        ASSERT_TRUE(read.waitForFinished(testutil::patience));
        EXPECT_EQ(read.exitCode(), 0) << read.readAllStandardError().toStdString();
        const QString text = QString::fromUtf8(read.readAllStandardOutput()).simplified();
        EXPECT_TRUE(text.contains(QLatin1String(m.says))) << text.left(400).toStdString();
        if (m.alsoSays) {
            EXPECT_TRUE(text.contains(QLatin1String(m.alsoSays))) << "a page missing from the manual";
        }
        EXPECT_FALSE(text.contains(QLatin1String("Back to the contents"))) << "a link that leads nowhere on paper";
        EXPECT_TRUE(text.contains(QStringLiteral("Tessellan"))) << "the title page";
    }
    qputenv("BROWSER", oldBrowser);
    if (oldBrowser.isEmpty())
        qunsetenv("BROWSER");
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}

TEST(NewUser, AManualThatIsNotInstalledIsNamed)
{
    SKIP_WITHOUT_X();
    QTemporaryDir bare;
    CurrentFolder folder(bare.path());
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.helpMenu->menuAction(), t.w.helpSoftwareManualAction}));
    ASSERT_EQ(t.boxes.boxes.size(), 1);
    EXPECT_EQ(t.boxes.boxes[0], QStringLiteral("Manual missing: The manual Tessellan_Software_Manual.pdf is not "
                                               "installed: %1/Tessellan_Software_Manual.pdf was not found.")
                                    .arg(QDir(bare.path()).canonicalPath()));
}
