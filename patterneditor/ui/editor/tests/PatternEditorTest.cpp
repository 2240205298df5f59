// The pattern editor window driven through its actions: which actions each
// state enables, each tool keeping its own settings, files opened and
// saved (a target that is no file refused, saying why), the question before a
// modified tab closes, filters on the worker as one undo step or cancelled,
// the Adjust Size limits, and a picture of the window.
#include "foundation/runtime/AppHooks.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/ui/DoubleBox.h"
#include "foundation/ui/FileChoice.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/ui/editor/tests/EditorTestUtil.h"
#include "patterneditor/ui/canvas/CanvasView.h"
#include "patterneditor/ui/dialogs/CanvasSizeDialog.h"
#include "patterneditor/ui/dialogs/ColorizationDlg.h"
#include "patterneditor/ui/dialogs/FilterDlg.h"
#include "patterneditor/ui/dialogs/LevelingDlg.h"
#include "patterneditor/ui/dialogs/PatternDiagnosticsDialog.h"
#include "patterneditor/ui/dialogs/PatternSettingsDialog.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "widgets/ComboAction.h"
#include "widgets/CustomizeDialog.h"
#include "views/pattern/PatternWin.h"
#include "tests/common/Fixture.h"
#include "tests/common/Screenshot.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QToolButton>
#include <QDial>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace canvastest;
using namespace editortest;

namespace {

// The names of the enabled actions of the window's menus and toolbars.
QStringList enabled(PatternEditor* w, const QStringList& of)
{
    QStringList out;
    for (const QString& name : of) {
        auto* a = w->findChild<QAction*>(name);
        if (a && a->isEnabled())
            out << name;
    }
    return out;
}

} // namespace


TEST(PatternEditor, ActionStatesFollowTabSelectionFilterAndTool)
{
    SKIP_WITHOUT_X();
    Editor e;
    const QStringList watched = {
        "fileSaveAction",      "fileSaveAsAction",    "fileCloseAction",       "editUndoAction",
        "editCutAction",       "editSelectAllAction", "editSelectNoneAction",  "flipHorizAction",
        "invertAction",        "editSettingsAction",  "pointerAction",         "paintAction",
        "rectSelectAction",    "singleSelectAction",  "fileNewAction",         "fileExportToSTLAction",
        "editPasteAction"};
    // Without a tab only what needs none stays on.
    EXPECT_EQ(enabled(e.w, watched).join(' '), "pointerAction fileNewAction fileExportToSTLAction");
    EXPECT_EQ(e.w->windowTitle(), "Tessellan");

    PatternEditor::launch(dome(), false);
    EXPECT_EQ(e.w->windowTitle(), "Tessellan - [dome]");
    const QString withTab = "fileSaveAsAction fileCloseAction editSelectAllAction flipHorizAction invertAction "
                            "editSettingsAction pointerAction paintAction rectSelectAction fileNewAction "
                            "fileExportToSTLAction";
    EXPECT_EQ(enabled(e.w, watched).join(' '), withTab);

    const struct
    {
        int tool;
        bool selectTypes, height, tolerance, pressure, brushSize;
    } tools[] = {
        {EditorTool::Pointer, false, false, false, false, false},
        {EditorTool::Paint, false, true, false, false, true},
        {EditorTool::Blur, false, false, false, true, true},
        {EditorTool::Carve, false, true, false, true, true},
        {EditorTool::Fill, false, true, true, false, false},
        {EditorTool::Wand, true, false, true, false, false},
        {EditorTool::RectSelect, true, false, false, false, false},
        {EditorTool::Dropper, false, true, false, false, false},
    };
    for (const auto& t : tools) {
        e.w->setTool(t.tool);
        ASSERT_EQ(e.w->tool(), t.tool);
        EXPECT_EQ(e.w->singleSelectAction->isEnabled(), t.selectTypes) << t.tool;
        EXPECT_EQ(e.w->heightDblBox->isEnabled(), t.height) << t.tool;
        EXPECT_EQ(e.w->toleranceDblBox->isEnabled(), t.tolerance) << t.tool;
        EXPECT_EQ(e.w->contiguousBox->isEnabled(), t.tolerance) << t.tool;
        EXPECT_EQ(e.w->toolPressureBox->isEnabled(), t.pressure) << t.tool;
        EXPECT_EQ(e.w->brushSizeBox->isEnabled(), t.brushSize) << t.tool;
    }

    // A selection turns the commands on it on.
    const QPoint middle = e.w->currentCanvas()->canvasRect().center();
    e.w->currentCanvas()->addSelectArea(QRect(middle - QPoint(15, 10), QSize(30, 20)), SelectArea::Add);
    e.w->updateToolbars();
    EXPECT_EQ(enabled(e.w, watched).join(' ').toStdString(),
              "fileSaveAsAction fileCloseAction editCutAction editSelectAllAction editSelectNoneAction "
              "flipHorizAction invertAction editSettingsAction pointerAction paintAction rectSelectAction "
              "fileNewAction fileExportToSTLAction");

    // While a filter runs the menus, toolbars and tabs are off; the size
    // toolbar is not.
    e.w->invertAction->trigger();
    EXPECT_TRUE(e.w->filterRunning());
    EXPECT_FALSE(e.w->menuBar()->isEnabled());
    EXPECT_FALSE(e.w->standardToolbar->isEnabled());
    EXPECT_TRUE(e.w->sizeToolbar->isEnabled());
    waitForFilter(e.w);
    EXPECT_TRUE(e.w->menuBar()->isEnabled());
    EXPECT_TRUE(e.w->fileSaveAction->isEnabled()); // the filter modified the tab
    EXPECT_TRUE(e.w->editUndoAction->isEnabled());
}

TEST(PatternEditor, EveryActionFollowsTheStateTable)
{
    SKIP_WITHOUT_X();
    Editor e;
    // The enabled actions by state: those that keep their state, those that
    // need a tab, those that need a selection; undo and save follow the
    // tab's undo stack and Paste is never offered.
    const QStringList keep = {"pointerAction", "patchAction", "fileNewAction", "fileOpenAction",
                              "fileDownloadAction", "fileExitAction", "fileExportToImageAction",
                              "fileExportToSTLAction"};
    const QStringList tab = {
        "fileSaveAsAction", "fileCloseAction", "fileExportAction", "filePrintAction", "editSelectAllAction",
        "flipHorizAction", "flipVertAction", "rotate90RightAction", "rotate90LeftAction", "rotate180Action",
        "editSettingsAction", "raiseLowerAction", "invertAction", "roundEdgesAction", "trimEdgesAction",
        "smoothAction", "blurFilterAction", "denoiseAction", "quantizeAction", "rotateAction", "panAction",
        "zoomAction", "paintAction", "magicPaintAction", "carveToolAction", "eraserAction", "blurAction",
        "fillAction", "dropperAction", "centeringAction", "levelingAction", "rectSelectAction",
        "magicWandAction", "magicWandUprAction", "magicWandLwrAction", "topLeftAction", "topCenterAction",
        "topRightAction", "centerLeftAction", "centerRightAction", "botRightAction", "botCenterAction",
        "botLeftAction", "glTextureAction", "glPerspectiveAction", "frontFaceAction", "isoFrontAction",
        "objectListAction"};
    const QStringList selection = {"editCutAction", "editCopyAction", "editSelectNoneAction", "editDeleteAction",
                                   "editCropAction"};
    const QStringList undo = {"fileSaveAction", "editUndoAction"};
    QStringList all = keep + tab + selection + undo +
                      QStringList{"editPasteAction", "editRedoAction", "singleSelectAction", "addSelectAction",
                                  "minusSelectAction"};
    auto sorted = [](QStringList l) {
        l.sort();
        return l.join(' ').toStdString();
    };
    const struct
    {
        const char* state;
        bool tab, selection, edited;
    } rows[] = {{"no tab", false, false, false},
                {"a tab", true, false, false},
                {"a selection", true, true, false},
                {"an edit", true, true, true}};
    for (const auto& r : rows) {
        if (r.tab && e.w->panes().isEmpty())
            PatternEditor::launch(dome(), false);
        CanvasEdit* c = e.w->currentCanvas();
        if (r.selection && !c->hasSelection()) {
            const QPoint middle = c->canvasRect().center();
            c->addSelectArea(QRect(middle - QPoint(15, 10), QSize(30, 20)), SelectArea::Add);
        }
        if (r.edited) {
            e.w->invertAction->trigger();
            waitForFilter(e.w);
        }
        e.w->updateToolbars();
        QStringList want = keep;
        if (r.tab)
            want += tab;
        if (r.selection)
            want += selection;
        if (r.edited)
            want += undo;
        EXPECT_EQ(sorted(enabled(e.w, all)), sorted(want)) << r.state;
    }
}

TEST(PatternEditor, EachToolKeepsItsOwnSettings)
{
    SKIP_WITHOUT_X();
    Editor e;
    PatternEditor::launch(dome(), false);
    const struct
    {
        int tool, height, pressure, brush, size;
    } fresh[] = {
        {EditorTool::Eraser, 0, 100, 0, 12},
        {EditorTool::Blur, 16384, 50, 1, 12},
        {EditorTool::Carve, 4096, 50, 7, 12},
        {EditorTool::Paint, 16384, 100, 0, 12},
    };
    for (const auto& f : fresh) {
        e.w->setTool(f.tool);
        const ToolOptions o = e.w->toolOptions();
        EXPECT_EQ(o.toolHeight, f.height) << f.tool;
        EXPECT_EQ(o.pressure, f.pressure) << f.tool;
        EXPECT_EQ(o.brush, f.brush) << f.tool;
        EXPECT_EQ(o.brushSize, f.size) << f.tool;
    }
    // The fill tool's tolerance survives a visit to the wand.
    e.w->setTool(EditorTool::Fill);
    e.w->toleranceDblBox->setValue(900);
    e.w->setTool(EditorTool::Wand);
    EXPECT_EQ(e.w->toolOptions().tolerance, 5100);
    e.w->setTool(EditorTool::Fill);
    EXPECT_EQ(e.w->toolOptions().tolerance, 900);
    // The dropper's pick reaches every tool.
    e.w->setToolHeight(1234, true);
    e.w->setTool(EditorTool::Paint);
    EXPECT_EQ(e.w->toolOptions().toolHeight, 1234);
    // Tool height shown in inches at the pattern's full-scale depth.
    const double scalar = e.w->heightDblBox->getScalar();
    EXPECT_EQ(e.w->heightDblBox->value(), 1234);
    EXPECT_NEAR(e.w->heightDblBox->text().toDouble(), 1234 * scalar, 1e-3);
    EXPECT_EQ(e.w->heightDblBox->singleStep(), 163); // a hundredth of the depth
}

TEST(PatternEditor, SavesArtworkAndPatternFilesAndRefusesATargetThatIsNoFile)
{
    SKIP_WITHOUT_X();
    Editor e;
    PatternEditor::launch(dome(), true);
    CanvasEdit* c = e.w->currentCanvas();
    const std::vector<uint16_t> before = heights(c);

    // Save as artwork: the tab takes the file, the modified flag clears.
    ScriptedFileChooser chooser({e.path("dome"), e.path("copy.ptn")});
    e.w->fileSave();
    ASSERT_TRUE(QFile::exists(e.path("dome.mpw"))) << e.boxes.seen.join('\n').toStdString();
    EXPECT_EQ(c->fileName, e.path("dome.mpw"));
    EXPECT_FALSE(e.w->fileSaveAction->isEnabled());
    // Saved again: written back to its file without a question.
    e.w->invertAction->trigger();
    waitForFilter(e.w);
    ASSERT_TRUE(e.w->fileSaveAction->isEnabled());
    const int asked = chooser.asked.size();
    const QByteArray first = [&] {
        QFile f(e.path("dome.mpw"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    e.w->fileSaveAction->trigger();
    EXPECT_EQ(chooser.asked.size(), asked);
    EXPECT_FALSE(e.w->fileSaveAction->isEnabled());
    QFile rewritten(e.path("dome.mpw"));
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_NE(rewritten.readAll(), first);
    e.w->editUndoAction->trigger();
    // Save as pattern file: the tab keeps its artwork file name.
    e.w->fileSaveAs();
    ASSERT_TRUE(QFile::exists(e.path("copy.ptn")));
    EXPECT_EQ(c->fileName, e.path("dome.mpw"));
    EXPECT_EQ(chooser.asked.value(0).caption, "Save Artwork");
    EXPECT_EQ(chooser.asked.value(0).filter, "Artwork (*.mpw);;Patterns (*.ptn)");

    // Opening the artwork again shows its tab; the pattern file opens anew.
    EXPECT_TRUE(e.w->fileOpen(e.path("dome.mpw")));
    EXPECT_EQ(e.w->panes().size(), 1);
    ASSERT_TRUE(e.w->fileOpen(e.path("copy.ptn")));
    ASSERT_EQ(e.w->panes().size(), 2);
    // The pattern keeps the name stored in it.
    EXPECT_EQ(e.w->windowTitle(), "Tessellan - [dome]");
    EXPECT_TRUE(e.w->currentCanvas()->fileName.isEmpty());
    const Pattern reread = e.w->currentCanvas()->getPattern(true);
    const Pattern kept = c->getPattern(true);
    ASSERT_TRUE(reread.data && kept.data);
    EXPECT_EQ(reread.data->w, kept.data->w);
    EXPECT_EQ(reread.data->h, kept.data->h);
    int worst = 0;
    for (size_t i = 0; i < reread.data->sampleCount(); ++i)
        worst = std::max(worst, std::abs(int(reread.data->heights[i]) - int(kept.data->heights[i])));
    // The layer made of the file is brought into the canvas's range again:
    // a unit of rounding at most.
    EXPECT_LE(worst, 1);

    // A file that is no pattern: "Read Error" naming it, no tab.
    QFile junk(e.path("junk.mpw"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a pattern at all");
    junk.close();
    EXPECT_FALSE(e.w->fileOpen(e.path("junk.mpw")));
    EXPECT_EQ(e.boxes.seen.last(), "Read Error: " + e.path("junk.mpw") + ": Corrupted or not a recognized format.");
    EXPECT_EQ(e.w->panes().size(), 2);
    // A file that is not there: the system's reason.
    EXPECT_FALSE(e.w->fileOpen(e.path("gone.mpw")));
    EXPECT_TRUE(e.boxes.seen.last().startsWith("Read Error: " + e.path("gone.mpw") + ": "));
    EXPECT_NE(e.boxes.seen.last(), "Read Error: " + e.path("gone.mpw") + ": Corrupted or not a recognized format.");
    EXPECT_EQ(e.w->panes().size(), 2);

    // A target that is not a regular file is refused, and the box says
    // why; the tab stays as it was.
    e.w->showPane(e.w->panes().first());
    ASSERT_TRUE(QDir().mkdir(e.path("folder.ptn")));
    ScriptedFileChooser again({e.path("folder.ptn")});
    e.boxes.answer = 0; // "Replace"
    e.w->fileSaveAs();
    ASSERT_GE(e.boxes.seen.size(), 2);
    EXPECT_TRUE(e.boxes.seen.at(e.boxes.seen.size() - 2).startsWith("File Exists: " + e.path("folder.ptn")));
    EXPECT_TRUE(e.boxes.seen.last().startsWith("Save Error: " + e.path("folder.ptn") + ": "))
        << e.boxes.seen.last().toStdString();
    EXPECT_TRUE(QFileInfo(e.path("folder.ptn")).isDir());
    EXPECT_EQ(heights(c), before);
}

TEST(PatternEditor, ClosingAModifiedTabAsksFirst)
{
    SKIP_WITHOUT_X();
    const struct
    {
        int answer;
        bool closed, saved;
    } cases[] = {{0, false, false}, {2, true, false}, {1, true, true}};
    for (const auto& k : cases) {
        Editor e;
        e.prompt = k.answer;
        PatternEditor::launch(dome(), true);
        ScriptedFileChooser chooser({e.path("kept.mpw")});
        e.w->fileCloseAction->trigger();
        ASSERT_EQ(e.questions.size(), 1);
        EXPECT_EQ(e.questions[0], "Your project has changed.  Do you want to save these changes?");
        EXPECT_EQ(e.w->panes().isEmpty(), k.closed) << k.answer;
        EXPECT_EQ(QFile::exists(e.path("kept.mpw")), k.saved) << k.answer;
    }
    // An unmodified tab closes without a question.
    Editor e;
    PatternEditor::launch(dome(), false);
    e.w->fileClose();
    EXPECT_TRUE(e.questions.isEmpty());
    EXPECT_TRUE(e.w->panes().isEmpty());
    EXPECT_EQ(e.w->windowTitle(), "Tessellan");
}

TEST(PatternEditor, FiltersRunOnTheWorkerAsOneUndoStepOrAreCancelled)
{
    SKIP_WITHOUT_X();
    Editor e;
    PatternEditor::launch(dome(), false);
    CanvasEdit* c = e.w->currentCanvas();
    const std::vector<uint16_t> before = heights(c);
    // A horizontal flip, then undone and redone.
    e.w->flipHorizAction->trigger();
    EXPECT_TRUE(e.w->filterRunning());
    waitForFilter(e.w);
    const std::vector<uint16_t> flipped = heights(c);
    const Pattern p = c->render(false);
    const int w = p.data->w;
    for (int y = 0; y < p.data->h; y += 7)
        for (int x = 0; x < w; x += 5)
            ASSERT_EQ(flipped[size_t(y * w + x)], before[size_t(y * w + (w - 1 - x))]) << x << "," << y;
    EXPECT_EQ(e.w->progressBar()->value(), 0);
    e.w->editUndoAction->trigger();
    EXPECT_EQ(heights(c), before);
    EXPECT_FALSE(e.w->editUndoAction->isEnabled());
    e.w->editRedoAction->trigger();
    EXPECT_EQ(heights(c), flipped);

    // Escape while it runs puts every sample back and records nothing.
    e.w->invertAction->trigger();
    ASSERT_TRUE(e.w->filterRunning());
    QTest::keyClick(e.w, Qt::Key_Escape);
    EXPECT_FALSE(e.w->filterRunning());
    QCoreApplication::processEvents(); // whatever the stopped run had queued
    EXPECT_EQ(heights(c), flipped);
    e.w->editUndoAction->trigger();
    EXPECT_EQ(heights(c), before);

    // With a selection only the selected samples change.
    const QRect bounds = c->compositeBounds();
    const QPoint middle = c->canvasRect().topLeft() + bounds.center();
    c->addSelectArea(QRect(middle, QSize(10, 10)), SelectArea::Add);
    const std::vector<uint16_t> unselected = heights(c);
    e.w->invertAction->trigger();
    waitForFilter(e.w);
    const std::vector<uint16_t> inverted = heights(c);
    const int cw = c->render(false).data->w;
    int changedInside = 0, changedOutside = 0;
    for (size_t i = 0; i < inverted.size(); ++i) {
        const QPoint at(int(i % size_t(cw)), int(i / size_t(cw)));
        const bool inside = QRect(bounds.center(), QSize(10, 10)).contains(at);
        (inside ? changedInside : changedOutside) += inverted[i] != unselected[i];
    }
    EXPECT_GT(changedInside, 50);
    EXPECT_EQ(changedOutside, 0);
    c->editSelectNone();

    // Adjustable filters open their dialog (see below); closing it
    // without OK leaves the samples as they were.
    e.w->blurFilterAction->trigger();
    EXPECT_TRUE(e.w->filterDlg()->isVisible());
    e.w->filterDlg()->reject();
    waitForFilter(e.w);
    EXPECT_EQ(heights(c), inverted);
}

TEST(PatternEditor, AdjustSizeChecksItsLimits)
{
    SKIP_WITHOUT_X();
    Editor e;
    // A plateau of 1 x 0.5 in at 128 samples per inch.
    Pattern block = makePattern(128, 64, [](int, int) { return 5000; });
    block.name = QStringLiteral("block");
    block.data->depth = 16384;
    PatternEditor::launch(block, false);
    EXPECT_EQ(e.w->widthLineEdit->text(), "1.000");
    EXPECT_EQ(e.w->heightLineEdit->text(), "0.500");
    e.w->lockAspectButton->setChecked(false);
    // A field confirmed with Return; the others keep the kept size.
    const struct
    {
        QLineEdit* field;
        const char *text, *error;
    } cases[] = {
        {e.w->widthLineEdit, "800", "Pattern Too Large"}, // 800 x 0.5 in at 128: 6,553,600 samples
        {e.w->widthLineEdit, "0.005", "Pattern Too Small"},
        {e.w->depthLineEdit, "0", "Pattern Too Shallow"},
        {e.w->depthLineEdit, "2.126", "Pattern Too Deep"},
    };
    for (const auto& k : cases) {
        e.w->updateSizeToolbar();
        k.field->setText(k.text);
        QTest::keyClick(k.field, Qt::Key_Return);
        EXPECT_EQ(e.w->errorTextLabel->text(), QStringLiteral("<font color=\"red\">%1</font>").arg(k.error))
            << k.text;
    }
    EXPECT_EQ(e.w->currentCanvas()->compositeBounds().size(), QSize(128, 64)); // nothing applied
    // With the lock on, a new width scales both ways.
    e.w->updateSizeToolbar();
    e.w->lockAspectButton->setChecked(true);
    const QRect was = e.w->currentCanvas()->compositeBounds();
    e.w->widthLineEdit->setText("1.5");
    QTest::keyClick(e.w->widthLineEdit, Qt::Key_Return);
    EXPECT_TRUE(e.w->errorTextLabel->text().isEmpty());
    EXPECT_EQ(e.w->heightLineEdit->text().toStdString(), "0.750");
    const QRect now = e.w->currentCanvas()->compositeBounds();
    EXPECT_NEAR(now.width(), was.width() * 1.5, 2);
    EXPECT_NEAR(now.height(), was.height() * 1.5, 2);
}

TEST(PatternEditor, OpensAHandWrittenPatternFile)
{
    SKIP_WITHOUT_X();
    Editor e;
    // The oldest plain pattern record, spelled out: the pattern magic
    // 47FE version 1, its tag 0 and an ignored 99, the name "legacy"; the
    // data magic 774F version 1, its tag 1, kind 0 (a byte per sample), the
    // rise as the text "0.5", 3 x 1 samples of largest value 9, then the
    // samples 9, 0, 4.
    const QByteArray bytes = fixture::read("patterneditor", "legacy-v1.ptn");
    ASSERT_EQ(bytes.size(), 49);
    EXPECT_EQ(bytes.left(4).toHex(' '), "47 fe 00 01");
    EXPECT_EQ(bytes.right(3).toHex(' '), "09 00 04");
    ASSERT_TRUE(e.w->fileOpen(fixture::path("patterneditor", "legacy-v1.ptn")))
        << e.boxes.seen.join('\n').toStdString();
    EXPECT_EQ(e.w->windowTitle(), "Tessellan - [legacy]");
    // A map of largest value 9 (at most 255) is on the 8-bit scale: the
    // full-scale depth is the rise x 255 / 9 = 14.1667 in. The bar shows the
    // relief's depth, its highest height (16383 once the canvas stretched
    // the heights) at that scale.
    EXPECT_EQ(e.w->depthLineEdit->text(), "14.166");
    EXPECT_EQ(e.w->widthLineEdit->text(), "0.023"); // 3 samples at 128 per inch
    const Pattern p = e.w->currentCanvas()->getPattern(true);
    ASSERT_TRUE(p.data && p.data->hasSamples());
    ASSERT_EQ(QSize(p.data->w, p.data->h), QSize(3, 1));
    const uint16_t* h = p.data->heights.get();
    EXPECT_EQ(h[1], 0);
    // The canvas stretches the heights over its range: the order stays.
    EXPECT_GT(h[0], h[2]);
    EXPECT_GT(h[2], 0);
}

TEST(PatternEditor, APictureFromAnotherProgramOpensAsARelief)
{
    SKIP_WITHOUT_X();
    Editor e;
    // A grey ramp written by ImageMagick: black left, white right.
    const QString png = e.path("ramp.png");
    QProcess convert;
    // The package's own program: a machine may put another "convert" first
    // on the path.
    const QString program = QFileInfo::exists(QStringLiteral("/usr/bin/convert")) ? QStringLiteral("/usr/bin/convert")
                                                                                  : QStringLiteral("convert");
    convert.start(program, {"-size", "30x40", "gradient:white-black", "-rotate", "90", png});
    if (!convert.waitForFinished(testutil::patience) || convert.exitCode() != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    ScriptedFileChooser chooser({png});
    e.w->importImageFileAction->trigger();
    ASSERT_EQ(e.w->panes().size(), 1) << e.boxes.seen.join('\n').toStdString();
    EXPECT_EQ(chooser.asked.value(0).caption, "Import an image file");
    EXPECT_EQ(e.w->windowTitle(), "Tessellan - [ramp]");
    const Pattern p = e.w->currentCanvas()->getPattern(true);
    ASSERT_TRUE(p.data && p.data->hasSamples());
    EXPECT_EQ(QSize(p.data->w, p.data->h), QSize(40, 30));
    // Dark is high: the heights fall from the black left to the white
    // right along a row.
    const uint16_t* row = p.data->heights.get() + 15 * p.data->w;
    EXPECT_GT(row[2], row[20]);
    EXPECT_GT(row[20], row[37]);
}

TEST(PatternEditor, ViewOptionsReachThePreview)
{
    SKIP_WITHOUT_X();
    Editor e;
    PatternEditor::launch(dome(), false);
    PatternWin* view = e.w->currentPane()->preview();
    EXPECT_TRUE(view->isOrtho());
    e.w->glPerspectiveAction->trigger();
    EXPECT_FALSE(view->isOrtho());
    e.w->glTextureAction->trigger();
    EXPECT_TRUE(view->textureEnabled());
    e.w->topRightAction->trigger();
    EXPECT_EQ(GLWin::_lightPos, 2);
    e.w->botLeftAction->trigger();
    EXPECT_EQ(GLWin::_lightPos, 5);
    // The pan and magnify tools set the preview's left button.
    const struct
    {
        QAction* tool;
        int mode;
    } tools[] = {{e.w->panAction, 1}, {e.w->zoomAction, 2}, {e.w->paintAction, 0}};
    for (const auto& t : tools) {
        t.tool->trigger();
        EXPECT_EQ(view->navigationMode, t.mode) << t.tool->objectName().toStdString();
    }
    // A second tab shows the options of its own view.
    PatternEditor::launch(dome(), false);
    EXPECT_FALSE(e.w->glPerspectiveAction->isChecked());
    EXPECT_TRUE(e.w->botLeftAction->isChecked());
    GLWin::_lightPos = -1;
}

TEST(PatternEditor, AnOutlinePatternIsRefused)
{
    SKIP_WITHOUT_X();
    Editor e;
    for (Pattern::RenderMode mode : {Pattern::Vector, Pattern::Centerline}) {
        Pattern p = dome();
        p.data->renderMode = mode;
        EXPECT_EQ(PatternEditor::launch(p, false), nullptr);
        EXPECT_EQ(e.boxes.seen.last(), "Can't Edit: Editing vector patterns not yet supported");
    }
    EXPECT_TRUE(e.w->panes().isEmpty());
}

TEST(PatternEditor, NewPatternAndPicture)
{
    SKIP_WITHOUT_X();
    Editor e;
    e.w->fileNewAction->trigger();
    ASSERT_EQ(e.w->panes().size(), 1);
    EXPECT_EQ(e.w->windowTitle(), "Tessellan - [new]");
    const Pattern p = e.w->currentCanvas()->render(false);
    EXPECT_EQ(e.w->currentCanvas()->compositeBounds().size(), QSize(2, 1));
    EXPECT_FALSE(e.w->tabWidget()->tabBar()->isVisible());
    // The View menu starts with the toolbars, the Filter Toolbar hidden, and
    // the command that customises them.
    auto* bars = e.w->findChild<QMenu*>(QStringLiteral("toolbarsMenu"));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(e.w->viewMenu->actions().value(0), bars->menuAction());
    ASSERT_EQ(bars->actions().size(), 10);
    EXPECT_EQ(bars->actions().last()->text(), QStringLiteral("Customize..."));
    for (QAction* a : bars->actions()) {
        if (a->text() == QLatin1String("Filter Toolbar")) {
            EXPECT_FALSE(a->isChecked());
        }
    }
    PatternEditor::launch(dome(), false);
    e.w->resize(900, 600);
    e.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.w, testutil::patience));
    EXPECT_TRUE(e.w->tabWidget()->tabBar()->isVisible());
    EXPECT_EQ(e.w->statusText(), "Ready");
    EXPECT_FALSE(screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor")).isEmpty());
    // Progress: a part done shows; done (or more) shows an empty bar.
    e.w->setProgress(150, 300);
    EXPECT_EQ(e.w->progressBar()->value(), 150);
    EXPECT_EQ(e.w->progressBar()->maximum(), 300);
    e.w->setProgress(300, 300);
    EXPECT_EQ(e.w->progressBar()->value(), 0);
    // The colorization's palette offset reaches every canvas: colours only
    // while the dialog allows them.
    e.w->setColorizationOK(true);
    e.w->colorizationHandler(0);
    for (PatternEditor::EditPane* p : e.w->panes())
        EXPECT_NE(qGreen(p->view()->colorTable()[200]), qRed(p->view()->colorTable()[200]));
    e.w->setColorizationOK(false);
    e.w->colorizationHandler(0);
    for (PatternEditor::EditPane* p : e.w->panes())
        EXPECT_EQ(p->view()->colorTable()[200], qRgb(200, 200, 200));
    // The highlight shows the background of every tab in translucent red.
    e.w->highlightAction->setChecked(true);
    for (PatternEditor::EditPane* p : e.w->panes())
        EXPECT_EQ(p->view()->colorTable()[0], qRgba(255, 0, 0, 100));
}

// Every filter that takes a value opens the one filter dialog with its
// caption and range while the window's menus and toolbars rest; Cancel puts
// every sample back and records nothing, OK keeps the result as one undo
// step and gives the window back.
TEST(PatternEditor, FilterDialogFromEachFilterActionOkIsOneUndoStepCancelRestores)
{
    SKIP_WITHOUT_X();
    Editor e;
    PatternEditor::launch(dome(), false);
    CanvasEdit* c = e.w->currentCanvas();
    FilterDlg* dlg = e.w->filterDlg();
    const std::vector<uint16_t> before = heights(c);
    const struct
    {
        QAction* action;
        int effect, value;
    } cases[] = {
        {e.w->raiseLowerAction, Filter::RaiseLower, 2000}, {e.w->trimEdgesAction, Filter::TrimEdges, 20},
        {e.w->blurFilterAction, Filter::Blur, 6},          {e.w->denoiseAction, Filter::Denoise, 6},
        {e.w->quantizeAction, Filter::Quantize, 4},        {e.w->smoothAction, Filter::Smooth, 6},
    };
    for (const auto& k : cases) {
        const QString effect = Filter::effectName(k.effect);
        for (const bool ok : {false, true}) {
            k.action->trigger();
            ASSERT_TRUE(dlg->isVisible()) << effect.toStdString();
            EXPECT_FALSE(dlg->isModal());
            EXPECT_EQ(dlg->windowTitle(), effect);
            EXPECT_FALSE(e.w->menuBar()->isEnabled()) << effect.toStdString();
            EXPECT_FALSE(e.w->filterToolbar->isEnabled());
            dlg->setValue(k.value);
            waitForPreview(c);
            if (k.effect == Filter::RaiseLower) { // shown in inches of the pattern's depth
                EXPECT_NEAR(dlg->box()->getScalar(), c->depthScale / 16384, 1e-9);
            }
            if (ok && k.effect == Filter::Blur) {
                EXPECT_FALSE(screenshot::save(dlg->grab().toImage(), QStringLiteral("pattern-editor-filter-dialog"))
                                 .isEmpty());
            }
            QTest::mouseClick(ok ? dlg->buttonOk : dlg->buttonCancel, Qt::LeftButton);
            EXPECT_FALSE(dlg->isVisible());
            waitForFilter(e.w);
            QCoreApplication::processEvents(); // the toolbars are updated after the dialog
            EXPECT_TRUE(e.w->menuBar()->isEnabled()) << effect.toStdString() << ok;
            EXPECT_TRUE(e.w->filterToolbar->isEnabled());
            EXPECT_EQ(e.w->editUndoAction->isEnabled(), ok) << effect.toStdString();
            EXPECT_EQ(heights(c) != before, ok) << effect.toStdString();
            if (!ok)
                continue;
            e.w->editUndoAction->trigger();
            EXPECT_EQ(heights(c), before) << effect.toStdString();
            EXPECT_FALSE(e.w->editUndoAction->isEnabled()) << effect.toStdString(); // one step only
        }
    }
}

// Canvas Size and Settings are modal: OK applies (the canvas grows as one
// undo step; the name reaches the tab and caption), Cancel changes nothing.
// A pattern without a name asks for its settings before it is saved.
TEST(PatternEditor, CanvasSizeAndSettingsDialogsApplyOnOkOnly)
{
    SKIP_WITHOUT_X();
    Editor e;
    PatternEditor::launch(dome(), false);
    CanvasEdit* c = e.w->currentCanvas();
    const QSize size = c->canvasRect().size();
    bool seen = false;
    for (const bool ok : {false, true}) {
        whenShown<CanvasSizeDialog>(&seen, [ok](CanvasSizeDialog* d) {
            d->setWidth(d->width() + 0.5);
            QTest::mouseClick(ok ? d->buttonOk : d->buttonCancel, Qt::LeftButton);
        });
        e.w->editCanvasSizeAction->trigger();
        ASSERT_TRUE(seen);
        EXPECT_EQ(c->canvasRect().size(), ok ? size + QSize(c->resolution / 2, 0) : size) << ok;
        EXPECT_EQ(e.w->editUndoAction->isEnabled(), ok);
    }
    e.w->editUndoAction->trigger();
    EXPECT_EQ(c->canvasRect().size(), size);

    for (const bool ok : {false, true}) {
        whenShown<PatternSettingsDialog>(&seen, [ok](PatternSettingsDialog* d) {
            d->nameBox->setText(QStringLiteral("rose"));
            QTest::mouseClick(ok ? d->buttonOk : d->buttonCancel, Qt::LeftButton);
        });
        e.w->editSettingsAction->trigger();
        ASSERT_TRUE(seen);
        EXPECT_EQ(c->name, ok ? "rose" : "dome");
        EXPECT_EQ(e.w->tabWidget()->tabText(0), c->name);
        EXPECT_TRUE(e.w->windowTitle().contains(c->name));
    }

    // Save of an unnamed pattern: the settings first; cancelled, nothing is
    // asked or written; named there, the save goes on under that name.
    c->name.clear();
    ScriptedFileChooser chooser({e.path("leaf")});
    whenShown<PatternSettingsDialog>(&seen, [](PatternSettingsDialog* d) { d->reject(); });
    e.w->fileSaveAsAction->trigger();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(chooser.asked.isEmpty());
    whenShown<PatternSettingsDialog>(&seen, [](PatternSettingsDialog* d) {
        d->nameBox->setText(QStringLiteral("leaf"));
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    });
    e.w->fileSaveAsAction->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(chooser.asked.size(), 1);
    EXPECT_TRUE(QFile::exists(e.path("leaf.mpw"))) << e.boxes.seen.join('\n').toStdString();
}

// Diagnostics opens a new non-modal dialog each time; Colorization's
// changes reach every canvas's palette at once; the level tool's press
// opens the levelling dialog, whose OK is one undo step and whose Cancel
// leaves the samples alone.
TEST(PatternEditor, DiagnosticsColorizationAndLevelingDialogs)
{
    SKIP_WITHOUT_X();
    Editor e;
    PatternEditor::launch(dome(), false);
    CanvasEdit* c = e.w->currentCanvas();
    CanvasView* view = e.w->currentPane()->view();

    QAction* diagnostics = nullptr;
    for (QAction* a : e.w->viewMenu->actions())
        if (a->text() == QLatin1String("Diagnostics"))
            diagnostics = a;
    ASSERT_TRUE(diagnostics);
    diagnostics->trigger();
    diagnostics->trigger();
    const auto opened = e.w->findChildren<PatternDiagnosticsDialog*>();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0]->isVisible() && !opened[0]->isModal());

    ColorizationDlg* colors = e.w->colorizationDlg();
    e.w->colorizationAction->trigger();
    ASSERT_TRUE(colors->isVisible());
    EXPECT_FALSE(colors->isModal());
    EXPECT_TRUE(e.w->colorizationOK());
    QSignalSpy changed(e.w, &PatternEditor::colorizationChanged);
    const auto grey = [view] {
        return std::all_of(view->colorTable().begin() + 1, view->colorTable().end(),
                           [](QRgb v) { return qRed(v) == qGreen(v) && qGreen(v) == qBlue(v); });
    };
    colors->colorizationDial->setValue(40);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().value(0).toInt(), 40);
    EXPECT_FALSE(grey());
    QCoreApplication::processEvents();
    EXPECT_FALSE(screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-colorized")).isEmpty());
    colors->noColorBox->setChecked(true);
    EXPECT_FALSE(e.w->colorizationOK());
    EXPECT_TRUE(grey());
    colors->reject();

    LevelingDlg* level = e.w->levelingDlg();
    ASSERT_TRUE(e.w->levelingAction->isVisible());
    e.w->levelingAction->trigger();
    const std::vector<uint16_t> before = heights(c);
    const QPoint middle = c->compositeBounds().center();
    for (const bool ok : {false, true}) {
        c->doLeveling(middle);
        ASSERT_TRUE(level->isVisible()) << ok;
        level->XSlider->setFocus();
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(level->XSlider, Qt::Key_Up);
        // Levelled on the worker, shown when done.
        ASSERT_TRUE(waitUntil([c] { return !c->levelingPending(); }));
        EXPECT_NE(heights(c), before);
        if (ok) {
            EXPECT_FALSE(screenshot::save(level->grab().toImage(), QStringLiteral("pattern-editor-leveling")).isEmpty());
        }
        QTest::mouseClick(ok ? level->buttonOk : level->buttonCancel, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([c] { return !c->levelingActive(); }));
        EXPECT_EQ(heights(c) != before, ok);
        EXPECT_EQ(e.w->editUndoAction->isEnabled(), ok);
    }
    e.w->editUndoAction->trigger();
    EXPECT_EQ(heights(c), before);
    EXPECT_FALSE(e.w->editUndoAction->isEnabled());
}

// While the level tool levels, the canvas shows in colour only the heights
// from the picked one up (lower ones grey) and the 3D preview draws its
// translucent base plane under the relief; once the dialog closes, by OK
// or by Cancel, the whole palette is coloured again and the plane is gone.
TEST(PatternEditor, LevellingShowsThePickedBandAndTheBasePlaneUntilItEnds)
{
    SKIP_WITHOUT_X();
    Editor e;
    PatternEditor::launch(dome(), false);
    CanvasEdit* c = e.w->currentCanvas();
    CanvasView* view = e.w->currentPane()->view();
    PatternWin* preview = e.w->currentPane()->preview();
    LevelingDlg* level = e.w->levelingDlg();
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w));
    ASSERT_TRUE(e.w->colorizationOK());
    // Palette indices 1 to 255 shown grey (index 0 is nothing there).
    const auto greys = [view] {
        int n = 0;
        for (int j = 1; j < 256; ++j) {
            const QRgb v = view->colorTable().value(j);
            n += qRed(v) == qGreen(v) && qGreen(v) == qBlue(v);
        }
        return n;
    };
    ASSERT_EQ(greys(), 0);
    EXPECT_FALSE(preview->basePlane);

    QTest::keyClick(view, Qt::Key_L);
    ASSERT_EQ(e.w->tool(), EditorTool::LevelTweak);
    for (QPushButton* close : {level->buttonCancel, level->buttonOk}) {
        SCOPED_TRACE(close->objectName().toStdString());
        // On the dome's flank: part of the palette lies below it.
        const QPoint flank = view->rect().center() + QPoint(int(30 * c->viewport().scale), 0);
        const int frames = preview->presentedFrames();
        QTest::mouseClick(view, Qt::LeftButton, {}, flank);
        ASSERT_TRUE(waitUntil([level] { return level->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] { return preview->presentedFrames() > frames && !preview->refinePending(); }));
        EXPECT_GT(greys(), 20);
        EXPECT_LT(greys(), 240);
        // Every grey index lies below every coloured one.
        int firstColour = 256;
        for (int j = 1; j < 256 && firstColour == 256; ++j) {
            const QRgb v = view->colorTable().value(j);
            if (!(qRed(v) == qGreen(v) && qGreen(v) == qBlue(v)))
                firstColour = j;
        }
        EXPECT_EQ(firstColour, greys() + 1);
        EXPECT_TRUE(preview->basePlane);
        EXPECT_FALSE(screenshot::save(view->grab().toImage(), QStringLiteral("pattern-editor-levelling-band")).isEmpty());
        EXPECT_FALSE(screenshot::save(preview->grabFramebuffer(), QStringLiteral("pattern-editor-levelling-plane")).isEmpty());
        QTest::mouseClick(close, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([c] { return !c->levelingActive(); }));
        EXPECT_EQ(greys(), 0);
        EXPECT_FALSE(preview->basePlane);
        QTest::keyClick(view, Qt::Key_L);
    }
}

// Opens a combo's pull-down from its toolbar button, as a click on the arrow
// does, and picks the entry at `row`; the open menu is kept as a picture.
void pickFromPullDown(QToolBar* bar, ComboAction* combo, int row, const QString& picture)
{
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(combo));
    ASSERT_NE(button, nullptr) << combo->objectName().toStdString();
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    bool shown = false;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = true;
        if (!picture.isEmpty()) {
            EXPECT_FALSE(screenshot::save(menu->grab().toImage(), picture).isEmpty());
        }
        QAction* entry = menu->actions().value(row);
        menu->close();
        if (entry)
            entry->trigger();
    });
    button->showMenu();
    EXPECT_TRUE(shown) << combo->objectName().toStdString();
}

TEST(PatternEditor, PullDownsPickToolsAndLightDirections)
{
    SKIP_WITHOUT_X();
    Editor e;
    PatternEditor::launch(dome(), false);
    e.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.w, testutil::patience));
    // The paint and wand tools stand on their toolbars as one pull-down each.
    EXPECT_TRUE(e.w->toolsToolbar->actions().contains(e.w->paintCombo()));
    EXPECT_FALSE(e.w->toolsToolbar->actions().contains(e.w->magicPaintAction));
    EXPECT_TRUE(e.w->selectionToolbar->actions().contains(e.w->wandCombo()));
    EXPECT_EQ(e.w->wandCombo()->items(),
              (QList<QAction*>{e.w->magicWandAction, e.w->magicWandUprAction, e.w->magicWandLwrAction}));

    pickFromPullDown(e.w->toolsToolbar, e.w->paintCombo(), 1, QStringLiteral("pattern-editor-paint-pulldown"));
    EXPECT_EQ(e.w->tool(), EditorTool::MagicPaint);
    EXPECT_TRUE(e.w->magicPaintAction->isChecked());
    EXPECT_EQ(e.w->paintCombo()->currentItem(), e.w->magicPaintAction);
    // The button then runs the chosen tool again.
    e.w->pointerAction->trigger();
    e.w->paintCombo()->trigger();
    EXPECT_EQ(e.w->tool(), EditorTool::MagicPaint);

    pickFromPullDown(e.w->selectionToolbar, e.w->wandCombo(), 2, QString());
    EXPECT_EQ(e.w->tool(), EditorTool::WandLower);

    // The lighting pull-down is offered for the toolbars; on one, it moves
    // the preview's light.
    e.w->toolsToolbar->addAction(e.w->lightingCombo());
    e.w->lightingCombo()->addedTo(e.w->toolsToolbar->widgetForAction(e.w->lightingCombo()), e.w->toolsToolbar);
    pickFromPullDown(e.w->toolsToolbar, e.w->lightingCombo(), 6, QStringLiteral("pattern-editor-lighting-pulldown"));
    EXPECT_TRUE(e.w->botCenterAction->isChecked());
    EXPECT_EQ(GLWin::_lightPos, 6);
    EXPECT_FALSE(screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-pulldowns")).isEmpty());
    GLWin::_lightPos = -1;
}

TEST(PatternEditor, CustomizeArrangesTheActionToolbarsAndResetRestoresTheDefaults)
{
    SKIP_WITHOUT_X();
    Editor e;
    PatternEditor::launch(dome(), false);
    const QList<QAction*> defaults = e.w->toolsToolbar->actions();
    QStringList offered;
    bool ran = false;
    // The dialog's Help button reaches the program's help viewer.
    struct HelpHooks : AppHooks
    {
        bool showHelpTopic(int topic) override
        {
            topics << topic;
            return true;
        }
        QList<int> topics;
    } hooks;
    AppHooks* before = AppHooks::instance();
    AppHooks::install(&hooks);
    PatternEditor::shell().runDialog = [&](QDialog& d) {
        auto* dialog = qobject_cast<CustomizeDialog*>(&d);
        if (!dialog)
            return 0;
        ran = true;
        for (int i = 0; i < dialog->toolbarBox->count(); ++i)
            offered << dialog->toolbarBox->itemText(i);
        dialog->toolbarBox->setCurrentIndex(offered.indexOf(QStringLiteral("Tools Toolbar")));
        dialog->toolbarSelected(dialog->toolbarBox->currentIndex());
        EXPECT_EQ(dialog->chosenList->count(), defaults.size());
        EXPECT_FALSE(screenshot::save(dialog->grab().toImage(), QStringLiteral("pattern-editor-customize")).isEmpty());
        // The first entry taken off applies to the toolbar at once.
        dialog->dropTo(dialog->availableList, {dialog->chosenList->item(0)}, nullptr);
        EXPECT_FALSE(e.w->toolsToolbar->actions().contains(e.w->pointerAction));
        // Reset, answered Yes, refills the toolbar with its defaults.
        e.boxes.answer = 0;
        dialog->resetPressed();
        QTest::mouseClick(dialog->buttonHelp, Qt::LeftButton);
        return 1;
    };
    QMenu* bars = e.w->findChild<QMenu*>(QStringLiteral("toolbarsMenu"));
    ASSERT_NE(bars, nullptr);
    QAction* customize = nullptr;
    for (QAction* a : bars->actions())
        if (a->text() == QStringLiteral("Customize..."))
            customize = a;
    ASSERT_NE(customize, nullptr);
    customize->trigger();
    AppHooks::install(before);
    ASSERT_TRUE(ran);
    EXPECT_EQ(hooks.topics, QList<int>{14});
    // The toolbars of fields are not offered.
    EXPECT_EQ(offered, (QStringList{"Standard Toolbar", "Tools Toolbar", "Selection Toolbar", "Filter Toolbar",
                                    "Flip/Rotate Toolbar"}));
    EXPECT_EQ(e.w->toolsToolbar->actions(), defaults);
    EXPECT_EQ(e.w->toolsToolbar->actions().value(5), e.w->paintCombo());
    auto* button = qobject_cast<QToolButton*>(e.w->toolsToolbar->widgetForAction(e.w->paintCombo()));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
}
