// What the model raises for the user shows in the window as a box on the
// screen, once for each occasion: a project holding a constraint its points
// do not meet, opened by File > Open and handed over by a later start; a
// project whose carvings are too deep to cut; cut-out switched on on a board
// over an inch thick; an upload whose compile finds carvings that reach the
// jig; a pattern trajectory that places no copy.
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "machineroads/ui/FlashDialog.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "modifiers/common/ModifiersStartup.h"
#include "modifiers/common/tests/ModifiedBoards.h"
#include "shell/mainwindow/tests/LinkFixture.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/CardImage.h"
#include "shell/mainwindow/tests/NoticeBoxes.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "tests/common/FileDialogDriver.h"
#include "tests/common/Fixture.h"
#include "views/board/BoardWin.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

const QString notApplied = QStringLiteral("Constraints Not Applied");
// The constraint of the fixture that its points do not meet, as named.
const QString unmet = QStringLiteral("Horizontal distance from (0.02, 0.08)");

// The board as a project file in the user's home folder, where the file
// dialog starts; its path.
QString savedInHome(const Board& board, const QString& name)
{
    const QString path = QDir::home().filePath(name);
    QString error;
    EXPECT_TRUE(ProjectFile::save(board, path, &error)) << error.toStdString();
    return path;
}

QString copiedInHome(const QString& source, const QString& name)
{
    const QString path = QDir::home().filePath(name);
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(source, path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// File > Open, the file picked in the dialog's list and Open clicked.
bool openByMenu(MainForm& w, const QString& name)
{
    bool picked = false;
    const bool asked = whileShown([] { return filedialog::shown(); },
        [&](QWidget* shown) {
            auto* d = static_cast<QFileDialog*>(shown);
            picked = filedialog::clickFile(d, name) && filedialog::clickOpen(d);
        },
        [&] { EXPECT_TRUE(chooseFromMenus(w, {w.fileMenu->menuAction(), w.fileOpenWithNavigationAction})); });
    return asked && picked;
}

} // namespace

TEST(ModelNotices, AnUnmetConstraintIsNamedByFileOpenAndByAHandOver)
{
    SKIP_WITHOUT_X();
    RuntimeFolder runtime;
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    const QString first = copiedInHome(fixture::path("project", "board-v10.mpc"), QStringLiteral("tied.mpc"));
    const QString second = copiedInHome(fixture::path("project", "board-v10.mpc"), QStringLiteral("handed.mpc"));
    RealBoxes boxes;

    ASSERT_TRUE(openByMenu(t.w, QStringLiteral("tied.mpc")));
    ASSERT_TRUE(opened(t.w, first));
    ASSERT_TRUE(waitFor([&] { return boxes.count(notApplied) == 1; })) << boxes.captions.join('\n').toStdString();
    EXPECT_EQ(settledCount(t.w, boxes, notApplied), 1) << "said once for the open";
    ASSERT_EQ(textsOf(boxes, notApplied).size(), 1);
    EXPECT_TRUE(textsOf(boxes, notApplied)[0].endsWith(QStringLiteral(":\n") + unmet))
        << textsOf(boxes, notApplied)[0].toStdString();

    // A later start hands the other copy over: said again, once, for it.
    Link link;
    ASSERT_TRUE(link.server.waitUntilListening(testutil::patience));
    LaterStart start(second);
    ASSERT_TRUE(waitFor([&] { return start.done(); }));
    EXPECT_EQ(start.process.exitCode(), 0) << qPrintable(start.said());
    ASSERT_TRUE(waitFor([&] { return opened(t.w, second); }));
    ASSERT_TRUE(waitFor([&] { return boxes.count(notApplied) == 2; })) << boxes.captions.join('\n').toStdString();
    EXPECT_EQ(settledCount(t.w, boxes, notApplied), 2);
    EXPECT_TRUE(textsOf(boxes, notApplied).value(1).endsWith(unmet));
    EXPECT_EQ(boxes.captions.size(), 2) << boxes.captions.join('\n').toStdString();
}

TEST(ModelNotices, AProjectWithCarvingsTooDeepSaysSoOnceWhenOpened)
{
    SKIP_WITHOUT_X();
    initStandardBits();
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    {
        auto board = plainBoard(0.75, "deep");
        // Two carvings far deeper than their bit reaches: one warning.
        for (double x : {1.0, 6.0}) {
            Carving* c = rectangle(board.get(), x, 2, x + 3, 5);
            c->cut->bit = bn4;
            c->cut->depth = Dim(5000);
        }
        savedInHome(*board, QStringLiteral("deep.mpc"));
    }
    RealBoxes boxes;
    ASSERT_TRUE(openByMenu(t.w, QStringLiteral("deep.mpc")));
    const QString title = QStringLiteral("Maximum Depth Exceeded");
    ASSERT_TRUE(waitFor([&] { return boxes.count(title) == 1; })) << boxes.captions.join('\n').toStdString();
    EXPECT_EQ(settledCount(t.w, boxes, title), 1);
    EXPECT_EQ(textsOf(boxes, title), QStringList(QStringLiteral(
                                         "One or more carvings in this project are too deep to cut.\n"
                                         "Please check your project before uploading it.")));
}

TEST(ModelNotices, CutOutOnABoardOverAnInchThickSaysWhyItIsRefused)
{
    SKIP_WITHOUT_X();
    initStandardBits();
    Window t;
    auto made = plainBoard(1.5, "thick");
    Carving* square = rectangle(made.get(), 3, 2, 7, 6);
    BoardWin* canvas = showNew(t, std::move(made));
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, pixelOf(canvas, b, 5 * 128, 2 * 128, 2));
    ASSERT_TRUE(waitFor([&] { return square->isSelected(); }));
    ASSERT_TRUE(t.w.cutAction->isEnabled());
    RealBoxes boxes;
    const QString title = QStringLiteral("Board Too Thick To Cut");
    // Each refusal is an occasion of its own.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(chooseFromMenus(t.w, {t.w.toolsMenu->menuAction(), t.w.cutAction}));
        ASSERT_TRUE(waitFor([&] { return boxes.count(title) == n; })) << boxes.captions.join('\n').toStdString();
        EXPECT_EQ(settledCount(t.w, boxes, title), n);
        EXPECT_FALSE(square->isCutOut());
        EXPECT_FALSE(t.w.cutAction->isChecked());
    }
    EXPECT_EQ(textsOf(boxes, title).value(0), QStringLiteral("<p>This board is too thick for the machine to cut.  "
                                                             "The cutting bit is limited to a one-inch depth.</p>"));
}

TEST(ModelNotices, AnUploadWhoseCarvingsReachTheJigWarnsOnce)
{
    SKIP_WITHOUT_X();
    initStandardBits();
    CardImage card;
    ASSERT_TRUE(card.ready);
    Window t;
    auto made = plainBoard(0.75, "jig");
    // A piece cut out half an inch from the left edge: the board leaves the
    // aux roller under it.
    Carving* piece = rectangle(made.get(), 0.5, 2, 4, 6);
    ASSERT_TRUE(piece->setCutOut(true));
    BoardWin* canvas = showNew(t, std::move(made));
    ASSERT_TRUE(canvas);
    RealBoxes boxes;
    bool offered = false;
    whileShown(modalOf<FlashDialog>(), [&](QWidget* d) {
        offered = true;
        static_cast<QDialog*>(d)->reject();
    }, [&] { ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.fileUploadAction})); });
    EXPECT_TRUE(offered) << "the upload did not get as far as its dialog";
    const QString title = QStringLiteral("Auto-Jig");
    ASSERT_TRUE(waitFor([&] { return boxes.count(title) == 1; })) << boxes.captions.join('\n').toStdString();
    EXPECT_EQ(settledCount(t.w, boxes, title), 1);
    EXPECT_EQ(textsOf(boxes, title), QStringList(Board::jigWarning(16)));
}

TEST(ModelNotices, ATrajectoryThatPlacesNoCopySaysSoOnce)
{
    SKIP_WITHOUT_X();
    initStandardBits();
    initModifiers();
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    {
        auto board = plainBoard(0.75, "trajectory");
        Carving* line = testoutline::polyline(board.get(), TopFace, {{2 * 128, 4 * 128}, {10 * 128, 4 * 128}});
        modifiedboards::trajectoryPlacingNothing(line);
        savedInHome(*board, QStringLiteral("trajectory.mpc"));
    }
    RealBoxes boxes;
    ASSERT_TRUE(openByMenu(t.w, QStringLiteral("trajectory.mpc")));
    const QString title = QStringLiteral("Pattern Trajectory");
    ASSERT_TRUE(waitFor([&] { return boxes.count(title) == 1; })) << boxes.captions.join('\n').toStdString();
    EXPECT_EQ(settledCount(t.w, boxes, title), 1);
    EXPECT_EQ(textsOf(boxes, title),
              QStringList(QStringLiteral("Pattern trajectory: the spacing is 0; no copies are placed")));
}

TEST(ModelNotices, AReadersQuestionIsAskedOnceAndItsAnswerTaken)
{
    // A project cut with a bit this program does not know: opening it asks
    // whether to keep the bit or convert it, once; "Continue" (the first
    // button) keeps it, though the reader went on converting first.
    SKIP_WITHOUT_X();
    initStandardBits();
    Window t;
    ASSERT_TRUE(shownEmpty(t));
    const QString odd = QStringLiteral("3/16\" Odd Ballnose");
    {
        Bit unknown(odd, Bit::Ballnose, 0.19f, 0);
        auto board = plainBoard(0.75, "odd bit");
        Carving* c = rectangle(board.get(), 3, 2, 7, 6);
        c->cut->bit = &unknown;
        savedInHome(*board, QStringLiteral("odd.mpc"));
    }
    RealBoxes boxes;
    ASSERT_TRUE(openByMenu(t.w, QStringLiteral("odd.mpc")));
    const QString title = QStringLiteral("Unknown Bit");
    ASSERT_TRUE(waitFor([&] { return boxes.count(title) == 1; })) << boxes.captions.join('\n').toStdString();
    EXPECT_EQ(settledCount(t.w, boxes, title), 1) << "asked again after the answer";
    EXPECT_TRUE(textsOf(boxes, title).value(0).contains(QStringLiteral("contains a '") + odd + QStringLiteral("' bit")));
    BoardWin* canvas = t.w.activeWin();
    ASSERT_TRUE(canvas);
    const QList<Carving*> carvings = topFaceCarvings(canvas->board());
    ASSERT_EQ(carvings.size(), 1);
    ASSERT_TRUE(carvings[0]->cut->bit);
    EXPECT_EQ(carvings[0]->cut->bit->name, odd) << "the bit was converted against the answer";
    EXPECT_EQ(boxes.captions, QStringList(title));
}

TEST(ModelNotices, AProjectWithTextInAMissingFontSaysSoOnceWhenOpened)
{
    // Two text carvings in a font not installed here: File > Open says so
    // once, and the renders, undo and redo that follow say nothing more.
    SKIP_WITHOUT_X();
    initStandardBits();
    Window t;
    ProgramHooks hooks;
    ASSERT_TRUE(shownEmpty(t));
    {
        auto board = plainBoard(0.75, "lettering");
        for (double x : {1.0, 6.0})
            new Carving(board.get(), TopFace, textInMissingFont(QStringLiteral("O")), Dim(x * 128), Dim(2 * 128),
                        Dim(2 * 128), Dim(2 * 128), Dim(16));
        savedInHome(*board, QStringLiteral("lettering.mpc"));
    }
    RealBoxes boxes;
    ASSERT_TRUE(openByMenu(t.w, QStringLiteral("lettering.mpc")));
    const QString title = QStringLiteral("Font Not Found");
    ASSERT_TRUE(waitFor([&] { return boxes.count(title) == 1; })) << boxes.captions.join('\n').toStdString();
    EXPECT_EQ(settledCount(t.w, boxes, title), 1);
    EXPECT_EQ(textsOf(boxes, title), QStringList(missingFontText()));
    // The next steps: Select All, Delete, Undo, Redo.
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editSelectAllAction}));
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editDeleteAction}));
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editUndoAction}));
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.editMenu->menuAction(), t.w.editRedoAction}));
    EXPECT_EQ(settledCount(t.w, boxes, title), 1);
    EXPECT_EQ(boxes.captions.size(), 1) << boxes.captions.join('\n').toStdString();
}
