// The main window's property bar and carving commands: the input toolbar
// follows the active document's selection both ways, commands send one
// record each as one undo step, and the side-file commands (constraint
// dump, printing, font check).
#include "bits/StandardBits.h"
#include "dialogs/common/DialogUtil.h"
#include "dialogs/cut/BitSelectDialog.h"
#include "dialogs/cut/CarvingCutDialog.h"
#include "dialogs/property/CarvingDialogCommands.h"
#include "dialogs/property/PropertyPanel.h"
#include "dialogs/property/SnapIntervalDlg.h"
#include "dialogs/carving/VFeatherDialog.h"
#include "foundation/settings/QelSettings.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "model/exchange/PatternModeller.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/ShellHooks.h"
#include "widgets/ComboAction.h"
#include "library/collection/Collection.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "shell/mainwindow/ImportCommands.h"
#include "relief/pattern/FontCheck.h"
#include "shell/mainwindow/MainForm.h"
#include "widgets/FractionEdit.h"
#include "shell/window/tests/ShellTestUtil.h"

#include "relief/surface/PuffSurface.h"
#include "relief/ui/PuffDialog.h"
#include "views/board/CanvasTools.h"

#include <QApplication>
#include <QRadioButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>
#include <vector>

using namespace shelltest;

namespace {

Carving* relief(Board* b, int x, int depth)
{
    std::vector<uint16_t> samples(64 * 64, 1);
    Pattern p("relief", 64, 64, samples.data());
    auto* c = new Carving(b, TopFace, p, Dim(x), Dim(10), Dim(64), Dim(64), Dim(depth));
    c->setSelected(true, false);
    return c;
}

// A document window on a 24 x 6 inch board holding two selected reliefs
// 20 and 40 cells deep.
std::pair<Carving*, Carving*> openTwoReliefs(MainForm& w)
{
    auto board = std::make_unique<Board>(128, 24 * 128, 6 * 128, 128, Inches, "wiring");
    Carving* a = relief(board.get(), 10, 20);
    Carving* b = relief(board.get(), 100, 40);
    w.createWin(std::move(board), nullptr);
    return {a, b};
}

TEST(PropertyWiring, TheInputBarFollowsTheActiveSelectionBothWays)
{
    SKIP_WITHOUT_X();
    Window t;
    EXPECT_FALSE(t.w.carvingDepthBox->isEnabled()) << "no document: an empty record";
    auto [a, b] = openTwoReliefs(t.w);
    BoardWin* canvas = t.w.activeWin();
    ASSERT_NE(canvas, nullptr);
    DocumentController* doc = canvas->document();

    // Differing depths: empty and enabled; a depth typed applies to both.
    EXPECT_TRUE(t.w.carvingDepthBox->isEnabled());
    EXPECT_TRUE(t.w.carvingDepthBox->text().isEmpty());
    EXPECT_EQ(t.w.carvingDepthUnitLabel->text(), "in");
    EXPECT_TRUE(t.w.editDeleteAction->isEnabled());
    // The view's own commands: an ordinary flat board.
    EXPECT_TRUE(t.w.edgeRoutAction->isEnabled());
    EXPECT_TRUE(t.w.setSnapIntervalAction->isEnabled());
    EXPECT_TRUE(t.w.dumpConstraintsAction->isEnabled());
    EXPECT_FALSE(t.w.lookAtToolAction->isEnabled()) << "rotary boards only";
    t.w.carvingDepthBox->setText("0.5");
    QTest::keyClick(t.w.carvingDepthBox, Qt::Key_Return);
    EXPECT_EQ(a->selectedCut->depth.value(), 64);
    EXPECT_EQ(b->selectedCut->depth.value(), 64);
    EXPECT_EQ(doc->undoName(), "Edit Carving");
    EXPECT_EQ(t.w.carvingDepthBox->text(), "0.500");
    shelltest::screenshot(t.w.inputToolbar, QStringLiteral("input-bar"));

    // Undo is a document change: the bar shows the differing depths again.
    ASSERT_TRUE(doc->undo());
    EXPECT_TRUE(t.w.carvingDepthBox->text().isEmpty());

    // A command is one record: rotate both by 180 degrees, one step.
    t.w.Rotate180Action->trigger();
    EXPECT_EQ(doc->undoName(), "Edit Carving");

    // Nothing selected: the bar goes empty.
    doc->edit("Deselect", [&] { return canvas->board()->clearSelected(); });
    EXPECT_FALSE(t.w.carvingDepthBox->isEnabled());
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
}

// The depth typed in the bar is held to what Select Bit takes on the same
// board: on a 3/4 inch board at 128 cells an inch, no deeper than
// (96 + 0.5 + 128 x 0.063) / 128 = 0.8169 inch, and deeper than nothing. A
// refused depth turns the field red and changes nothing; a depth taken
// turns it white again.
TEST(PropertyWiring, TheBarsDepthIsCheckedAsTheBitDialogChecksIt)
{
    SKIP_WITHOUT_X();
    initStandardBits();
    Window t;
    auto made = std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, "bar");
    Carving* square = testoutline::polyline(made.get(), TopFace,
        {{3 * 128, 2 * 128}, {7 * 128, 2 * 128}, {7 * 128, 6 * 128}, {3 * 128, 6 * 128}}, true);
    // Carved a quarter inch deep with the 1/8 inch ballnose.
    square->cut->bit = bn8;
    square->cut->depth = Dim(32);
    BoardWin* canvas = showNew(t, std::move(made));
    ASSERT_TRUE(canvas);
    Board* b = canvas->board();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, pixelOf(canvas, b, 5 * 128, 2 * 128, 2));
    ASSERT_TRUE(waitFor([&] { return square->isSelected(); }));
    ASSERT_TRUE(t.w.carvingDepthBox->isEnabled());
    BitSelectDialog bitDialog(b, TopFace, nullptr, "bitSelectDialog", true);
    bitDialog.updateLimits();

    struct Case
    {
        const char* typed;
        bool taken;
    };
    for (const Case k : {Case{"3", false}, Case{"0.82", false}, Case{"0", false}, Case{"0.8", true}}) {
        SCOPED_TRACE(k.typed);
        const Dim before = square->cut->depth;
        const QString step = canvas->document()->undoName();
        QTest::mouseClick(t.w.carvingDepthBox, Qt::LeftButton);
        t.w.carvingDepthBox->selectAll();
        QTest::keyClicks(t.w.carvingDepthBox, QLatin1String(k.typed));
        QTest::keyClick(t.w.carvingDepthBox, Qt::Key_Return);
        // Select Bit says the same of the same depth.
        bitDialog.carvingDepthBox->setText(QLatin1String(k.typed));
        EXPECT_EQ(bitDialog.depthValid, k.taken);
        EXPECT_EQ(dialogutil::showsValid(t.w.carvingDepthBox), k.taken);
        if (k.taken) {
            EXPECT_NEAR(square->cut->depth.value(), 0.8 * 128, 0.5);
            EXPECT_EQ(t.w.carvingDepthBox->text(), "0.800");
        } else {
            EXPECT_EQ(square->cut->depth.value(), before.value());
            EXPECT_EQ(canvas->document()->undoName(), step) << "a refused depth made a step";
            EXPECT_EQ(t.w.carvingDepthBox->text(), QLatin1String(k.typed)) << "the typed depth stays to be mended";
        }
    }
    shelltest::screenshot(t.w.inputToolbar, QStringLiteral("input-bar-depth"));
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
}

// The depth profile dialog, opened from the Tools menu, names the unit of
// the board it is opened over: the window tells the dialogs through the
// hooks the program installs.
TEST(PropertyWiring, TheDepthProfileDialogNamesTheActiveBoardsUnit)
{
    SKIP_WITHOUT_X();
    ShellHooks hooks;
    AppHooks* before = AppHooks::instance();
    AppHooks::install(&hooks);
    Window t;
    QStringList units;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        if (auto* profile = qobject_cast<CarvingCutDialog*>(&d))
            units << profile->unitsLabel->text();
        return int(QDialog::Rejected);
    };
    for (MeasureSystem system : {Centimeters, Inches}) {
        auto made = std::make_unique<Board>(50, 30 * 50, 20 * 50, 100, system, "unit");
        Carving* line = testoutline::polyline(made.get(), TopFace, {{100, 100}, {600, 100}});
        line->setSelected(true, false);
        ASSERT_TRUE(showNew(t, std::move(made)));
        ASSERT_TRUE(chooseFromMenus(t.w, {t.w.toolsMenu->menuAction(), t.w.profileAction}));
    }
    AppHooks::install(before);
    EXPECT_EQ(units, QStringList({"cm", "in"}));
}

// Records shown by the bar set the window's actions: what the selection
// allows, narrowed by the kind of board shown; drop-downs show the value.
TEST(PropertyWiring, ActionsFollowTheRecordAndTheBoardsKind)
{
    Window t;
    CarvingInfo r;
    r.flipHEnabled = r.rotateEnabled = r.mirrorHEnabled = r.hCenterEnabled = true;
    r.mirrorH = true;
    r.mergeTypeEnabled = true;
    r.mergeType = 5;
    r.cutOutEnabled = r.cutOutSet = r.cutOut = true;
    r.bitEnabled = true;
    Board plain(128, 24 * 128, 6 * 128, 128, Inches, "plain");
    Board envelope(128, 24 * 128, 6 * 128, 128, Inches, "envelope");
    envelope.envelopeBoard = true;
    struct Case
    {
        const Board* board;
        bool flip, mirror, merge, cut;
    } cases[] = {
        {nullptr, true, true, true, true},
        {&plain, true, true, true, true},
        // An envelope board: no flips, no layout, no carving options, no
        // cut-outs; the Layout menu's "Flip" entry follows the record alone.
        {&envelope, false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.board ? k.board->name.toStdString() : "no board");
        t.w.propertyPanel()->showCarvingInfo(k.board, r);
        EXPECT_EQ(t.w.FlipHorizAction->isEnabled(), k.flip);
        EXPECT_EQ(t.w.Rotate180Action->isEnabled(), k.flip);
        EXPECT_TRUE(t.w.flipRotateMenu->menuAction()->isEnabled());
        EXPECT_EQ(t.w.MirrorHorizAction->isEnabled(), k.mirror);
        EXPECT_EQ(t.w.MirrorHorizAction->isChecked(), k.mirror);
        EXPECT_FALSE(t.w.MirrorAllAction->isEnabled()) << "only with all three mirrors";
        EXPECT_EQ(t.w.combo("mergeCombo")->isEnabled(), k.merge);
        EXPECT_TRUE(t.w.MergeSubtractiveAction->isChecked());
        EXPECT_EQ(t.w.cutAction->isEnabled(), k.cut);
        EXPECT_EQ(t.w.bitAction->isEnabled(), k.cut);
        EXPECT_FALSE(t.w.combo("cutSizeCombo")->isEnabled()) << "whatever the selection";
    }
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << "showing sends nothing";

    // The trim tool swaps the angle field for Auto-Join.
    auto shown = [&](QWidget* w) {
        for (QAction* a : t.w.inputToolbar->actions())
            if (t.w.inputToolbar->widgetForAction(a) == w)
                return a->isVisible();
        return false;
    };
    EXPECT_TRUE(shown(t.w.carvingAngleBox));
    EXPECT_FALSE(shown(t.w.autojoinCheckBox));
    t.w.trimToolAction->setEnabled(true);
    t.w.trimToolAction->trigger();
    EXPECT_FALSE(shown(t.w.carvingAngleBox));
    EXPECT_TRUE(shown(t.w.autojoinCheckBox));
    EXPECT_TRUE(t.w.autojoinCheckBox->isChecked());
    t.w.setAutoJoin(false);
    EXPECT_FALSE(t.w.autojoinCheckBox->isChecked());
    t.w.autojoinCheckBox->setChecked(true);
    EXPECT_TRUE(t.w.autoJoin()) << "the box sets it while the trim tool is current";
}

// A positive feather offers "Feather Control"; its flip button flips the
// feather of the selection.
TEST(PropertyWiring, AFeatherChangeOffersTheFeatherControl)
{
    SKIP_WITHOUT_X();
    Window t;
    auto board = std::make_unique<Board>(128, 24 * 128, 6 * 128, 128, Inches, "feather");
    // Closed outlines carved as regions: they feather, and their feather
    // can be flipped.
    auto region = [&](double x) {
        auto* c = new Carving(board.get(), TopFace, Carving::VectorOutline);
        for (auto [px, py] : {std::pair {x, 100.0}, {x + 200, 100.0}, {x + 200, 300.0}})
            c->addVertex(Dim(px), Dim(py), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        EXPECT_TRUE(c->setAutoClose(true));
        EXPECT_TRUE(c->setRegion(true));
        c->setSelected(true, false);
        return c;
    };
    Carving* a = region(200);
    Carving* b = region(600);
    t.w.createWin(std::move(board), nullptr);
    const bool flippedBefore = a->featherFlip;
    QStringList ran;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        ran << d.windowTitle();
        if (auto* f = qobject_cast<VFeatherDialog*>(&d)) {
            shelltest::screenshot(f, QStringLiteral("feather-control"));
            f->flipButton->click();
        }
        return int(QDialog::Accepted);
    };
    t.w.combo("featherCombo")->activate(t.w.FeatherQuarterInchAction);
    EXPECT_EQ(a->feather, 32);
    EXPECT_EQ(b->feather, 32);
    EXPECT_EQ(ran, QStringList {"Feather Control"});
    EXPECT_NE(a->featherFlip, flippedBefore);
    EXPECT_TRUE(t.w.FeatherQuarterInchAction->isChecked());
}

// Select Puffing runs the puffing options over the selection: Cancel
// changes nothing; OK puffs the outline as one step; a second change of an
// existing puff is a step of its own, and undo brings the first puff back.
TEST(PropertyWiring, ThePuffingOptionsPuffTheSelectionAsOneStep)
{
    SKIP_WITHOUT_X();
    Window t;
    auto board = std::make_unique<Board>(128, 24 * 128, 6 * 128, 128, Inches, "puff");
    auto* c = new Carving(board.get(), TopFace, Carving::VectorOutline);
    FigureState st;
    const D<Dim> from(100.0, 100.0), to(300.0, 200.0);
    DrawingTool::forTool(CanvasTool::Rectangle)->makeCarving(c, &from, &to, false, st);
    c->setSelected(true, false);
    t.w.createWin(std::move(board), nullptr);
    DocumentController* doc = t.w.activeWin()->document();
    ASSERT_TRUE(c->canPuff());

    int shown = 0;
    t.w.carvingDialogs()->run = [&](QDialog& d) {
        ++shown;
        EXPECT_NE(qobject_cast<PuffDialog*>(&d), nullptr);
        return int(QDialog::Rejected);
    };
    t.w.SelectPuffingAction->setEnabled(true);
    t.w.SelectPuffingAction->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(dynamic_cast<PuffSurface*>(c->surface.data()));

    auto choose = [&](QRadioButton* PuffDialog::*button, double height) {
        t.w.carvingDialogs()->run = [&, button, height](QDialog& d) {
            auto& puff = dynamic_cast<PuffDialog&>(d);
            (puff.*button)->setChecked(true);
            puff.setHeightValue(height);
            shelltest::screenshot(&puff, QStringLiteral("puffing-options"));
            return int(QDialog::Accepted);
        };
        t.w.SelectPuffingAction->trigger();
    };
    choose(&PuffDialog::bevelButton, 0.5);
    auto* first = dynamic_cast<PuffSurface*>(c->surface.data());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mode, int(PuffSurface::Wedge));
    EXPECT_FLOAT_EQ(first->height, 0.5f);
    ASSERT_TRUE(doc->canUndo());

    choose(&PuffDialog::flatButton, 0.25);
    auto* second = dynamic_cast<PuffSurface*>(c->surface.data());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->mode, int(PuffSurface::Flat));
    EXPECT_FLOAT_EQ(second->height, 0.25f);
    // The first puff was not changed in place: undo brings it back as it was.
    EXPECT_FLOAT_EQ(first->height, 0.5f);
    ASSERT_TRUE(doc->undo());
    auto* back = dynamic_cast<PuffSurface*>(c->surface.data());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mode, int(PuffSurface::Wedge));
    EXPECT_FLOAT_EQ(back->height, 0.5f);
    ASSERT_TRUE(doc->undo());
    EXPECT_FALSE(dynamic_cast<PuffSurface*>(c->surface.data()));
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join('\n').toStdString();
}

// The snap dialog's answer goes to the view and the grid actions; a
// cancelled one leaves them.
TEST(PropertyWiring, TheSnapIntervalDialogSetsTheViewAndItsToggles)
{
    SKIP_WITHOUT_X();
    Window t;
    openTwoReliefs(t.w);
    t.w.snapGridAction->setChecked(false);
    t.w.carvingDialogs()->run = [](QDialog& d) {
        auto& snap = dynamic_cast<SnapIntervalDlg&>(d);
        snap.snapInterval->setText("0.25");
        snap.snapToGrid_ckBox->setChecked(true);
        return int(QDialog::Accepted);
    };
    t.w.setSnapInterval();
    EXPECT_DOUBLE_EQ(t.w.activeWin()->snapInterval(), 0.25);
    EXPECT_TRUE(t.w.snapGridAction->isChecked());
    t.w.carvingDialogs()->run = [](QDialog& d) {
        dynamic_cast<SnapIntervalDlg&>(d).snapInterval->setText("2");
        return int(QDialog::Rejected);
    };
    t.w.setSnapInterval();
    EXPECT_DOUBLE_EQ(t.w.activeWin()->snapInterval(), 0.25);
}

// The view drawn into a PDF page (the printing road without a printer).
TEST(PropertyWiring, AViewPrintsItsPicture)
{
    SKIP_WITHOUT_X();
    Window t;
    openTwoReliefs(t.w);
    const QString pdf = t.home.path("view.pdf");
    {
        QPdfWriter writer(pdf);
        ASSERT_TRUE(ImportCommands::printView(t.w.activeWin(), &writer));
    }
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    EXPECT_GT(f.size(), 1000);
}

// The dump's name and the questions around it; the bytes start with the
// list record's magic and version.
TEST(PropertyWiring, TheConstraintDumpAsksAndWritesWhole)
{
    Window t;
    EXPECT_FALSE(t.w.imports()->writeConstraintDump(QString("")));
    EXPECT_EQ(t.boxes.boxes.last(), "Save Error: You did not enter a file name to save.");

    const QString base = t.home.path("constraints");
    ASSERT_TRUE(t.w.imports()->writeConstraintDump(base));
    QFile f(base + ".mcn");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(4).toHex(' '), "4a 88 00 01");
    f.close();

    // An existing file is replaced only when the user says so.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    t.boxes.answer = 1; // Cancel
    EXPECT_FALSE(t.w.imports()->writeConstraintDump(base + ".mcn"));
    EXPECT_EQ(
        t.boxes.boxes.last(), "File Exists: " + base + ".mcn already exists.  Do you want to replace it?");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep");
}

// "Launch Pattern Embossa" hands a new relief to the configured modeller;
// its result comes back to be saved in the pattern library through the
// save-item dialog, into the favourites collection. Both exchange files are
// gone afterwards.
TEST(PropertyWiring, TheModellerCommandRunsTheConfiguredProgram)
{
    PrivateHome home;
    BoxRecorder boxes;
    const QString program = home.path("modeller");
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ncp \"$1\" \"$2\"\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QelSettings().writeEntry(QStringLiteral("modellerPath"), program);
    MainForm::setPatternModellerPath(QString());
    MainForm w(false);
    ASSERT_TRUE(w.launchPatternEmbossaAction->isEnabled());
    // The save-item dialog that comes up gets a name and is saved.
    QString proposed;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<SaveItemDialog*>(QApplication::activeModalWidget())) {
            proposed = d->file_textbox->text();
            d->file_textbox->setText(QStringLiteral("Modelled"));
            d->buttonOk->click();
        }
    });
    answer.start(20);
    w.launchPatternEmbossaAction->trigger();
    ASSERT_NE(w.patternModeller(), nullptr);
    EXPECT_EQ(w.patternModeller()->jobCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.patternModeller()->jobCount() == 0; }, testutil::patience));
    answer.stop();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join('\n').toStdString();
    EXPECT_EQ(proposed, QStringLiteral("newPat"));
    CollectionRef favorites(Collection::open(QelSettings::libraryDir() + "/favorites.mpn", false));
    ASSERT_TRUE(favorites);
    ASSERT_EQ(favorites->itemList(), QList<int>({1}));
    EXPECT_EQ(favorites->item(1)->name(), QStringLiteral("Modelled"));
    EXPECT_TRUE(favorites->item(1)->itemIsPattern());
    EXPECT_TRUE(QDir(QelSettings::libraryDir()).entryList({"*Embossa_*"}).isEmpty());
    MainForm::setPatternModellerPath(QString());
}

TEST(PropertyWiring, AMissingFontIsNamed)
{
    Window t;
    const QFont missing(QStringLiteral("No Such Family 37"));
    showNotice(fontNotice(missing), &t.w);
    ASSERT_EQ(t.boxes.boxes.size(), 1);
    EXPECT_EQ(t.boxes.boxes.first(),
        "Font Not Found: A font used in this project [No Such Family 37] isn't installed on this computer.\n"
        "A best guess substitution was made from the available fonts.\n");
}

} // namespace
