// The pattern editor walked as a new user walks it, through the window's
// menus, its dialogs and the file dialog: the shipped samples opened, the
// depth curve saved and reopened, a pattern file saved again, the kind of
// file chosen in the save dialog.
#include "foundation/ui/DoubleBox.h"
#include "foundation/ui/WidgetMessageService.h"
#include "patterneditor/ui/canvas/CanvasView.h"
#include "patterneditor/ui/dialogs/CanvasSizeDialog.h"
#include "patterneditor/ui/dialogs/DepthCurveView.h"
#include "patterneditor/ui/dialogs/FilterDlg.h"
#include "patterneditor/ui/dialogs/LevelingDlg.h"
#include "patterneditor/ui/dialogs/PatternSettingsDialog.h"
#include "patterneditor/ui/dialogs/tests/DepthCurveDrag.h"
#include "patterneditor/ui/editor/ArtworkOpening.h"
#include "patterneditor/file/tests/ArtworkBytes.h"
#include "patterneditor/ui/editor/tests/EditorTestUtil.h"
#include "patterneditor/ui/editor/tests/EditorWalk.h"
#include "widgets/FractionEdit.h"
#include "tests/common/PeakMemory.h"
#include "tests/common/Screenshot.h"
#include "views/pattern/PatternWin.h"

#include <QDir>
#include <QDeadlineTimer>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <new>
#include <sys/resource.h>

using namespace editortest;

namespace {

Pattern readPattern(const QString& path)
{
    Pattern p;
    EXPECT_TRUE(p.load(path, true)) << path.toStdString();
    return p;
}

// An artwork of one layer holding the pattern, written as the editor
// writes it.
void saveArtwork(const QString& path, const Pattern& pattern)
{
    CanvasEdit art;
    art.padding = false;
    art.name = pattern.name;
    art.addPattern(0, 0, pattern);
    QString error;
    ASSERT_TRUE(art.save(path, &error)) << error.toStdString();
}

// Edit > Pattern Settings, the depth curve's node dragged on the depth page
// to `fraction` of its range, OK; the percent the dialog showed (0 when it
// did not come).
int depthCurveThroughMenu(Editor& e, double fraction)
{
    int percent = 0;
    bool seen = false;
    whenShown<PatternSettingsDialog>(&seen, [&percent, fraction](PatternSettingsDialog* d) {
        QTabBar* tabs = d->settingTabs->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_TRUE(waitUntil([d] { return d->curveView()->isVisible(); }));
        const QPointF node = d->bottomNode()->pos();
        dragInCurve(d->curveView(), node, QPointF(node.x(), 40 + fraction * 255));
        percent = d->depthPercent();
        screenshot::save(d->grab().toImage(), QStringLiteral("pattern-editor-depth-curve"));
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    });
    chooseMenu(e.w, e.w->editMenu, e.w->editSettingsAction);
    return seen ? percent : 0;
}

int floorOf(const Pattern& p)
{
    int low = Pattern::MaxHeight;
    for (size_t i = 0; i < p.data->sampleCount(); ++i)
        if (p.data->heights[i])
            low = std::min(low, int(p.data->heights[i]));
    return low;
}

} // namespace

// The shipped artwork made shallower with the depth curve (Edit > Pattern
// Settings, its node dragged on the depth page), then saved, closed and
// opened again three times through the menus: the depth the Adjust Size
// bar shows and every height stay what the curve made them. Before, each
// reading made the relief deeper (0.185, 0.250, 0.338, 0.457 in).
TEST(PatternEditorWalk, TheDepthCurveKeepsItsDepthThroughThreeSavesAndReopens)
{
    SKIP_WITHOUT_X();
    Editor e;
    const QString rosette = copyOfSample(e, "Rosette.mpw");
    ASSERT_TRUE(openThroughMenu(e, rosette));
    const double before = e.w->depthLineEdit->text().toDouble();
    ASSERT_EQ(depthCurveThroughMenu(e, 0.74), 74);
    const QString depth = e.w->depthLineEdit->text();
    // The curve's rule, worked out apart: the used heights span 74 % of
    // the range they spanned, at the same depth scale.
    EXPECT_NEAR(depth.toDouble(), before * 0.74, 0.003) << depth.toStdString();
    const std::vector<uint16_t> made = heights(e.w->currentCanvas());
    for (int round = 0; round < 3; ++round) {
        // Saved: with Save while there is a change, then over the same
        // file with Save As (the replace question answered Replace).
        if (e.w->fileSaveAction->isEnabled())
            chooseMenu(e.w, e.w->fileMenu, e.w->fileSaveAction);
        else
            ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Artwork"), QStringLiteral("Rosette"))) << round;
        chooseMenu(e.w, e.w->fileMenu, e.w->fileCloseAction);
        ASSERT_TRUE(e.w->panes().isEmpty()) << round;
        ASSERT_TRUE(openThroughMenu(e, rosette)) << round;
        EXPECT_EQ(e.w->depthLineEdit->text(), depth) << round;
        EXPECT_TRUE(heights(e.w->currentCanvas()) == made) << round;
    }
    EXPECT_TRUE(e.questions.isEmpty());
    EXPECT_EQ(e.boxes.seen.size(), 2) << e.boxes.seen.join('\n').toStdString(); // the replace questions
}

// The shipped pattern opened and saved again as a pattern file, chosen as
// such in the save dialog under a bare name: the file is the pattern it
// was (same samples, floor, depth and rise), and the tab never counted as
// changed. After an edit the saved pattern is the editor's own: its used
// heights stretched over the full range, floor 1.
TEST(PatternEditorWalk, APatternFileSavedAgainWithoutAnEditIsThePatternItWas)
{
    SKIP_WITHOUT_X();
    Editor e;
    const QString rosette = copyOfSample(e, "Rosette.ptn");
    ASSERT_TRUE(openThroughMenu(e, rosette, QStringLiteral("pattern-editor-open-dialog")));
    EXPECT_FALSE(e.w->fileSaveAction->isEnabled()) << "the tab counts as changed";
    EXPECT_FALSE(e.w->editUndoAction->isEnabled());

    ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Patterns"), QStringLiteral("walk1b"),
                                  QStringLiteral("pattern-editor-save-as-dialog")));
    ASSERT_TRUE(QFile::exists(e.path("walk1b.ptn"))) << e.boxes.seen.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(e.path("walk1b.mpw")));
    const Pattern before = readPattern(rosette), after = readPattern(e.path("walk1b.ptn"));
    ASSERT_TRUE(before.data && after.data);
    EXPECT_EQ(after.data->w, before.data->w);
    EXPECT_EQ(after.data->h, before.data->h);
    EXPECT_EQ(after.data->depth, before.data->depth);
    EXPECT_EQ(after.data->rise, before.data->rise);
    EXPECT_EQ(floorOf(after), floorOf(before));
    EXPECT_TRUE(std::equal(before.data->heights.get(), before.data->heights.get() + before.data->sampleCount(),
                           after.data->heights.get()));
    EXPECT_FALSE(e.w->fileSaveAction->isEnabled());

    // An edit (a dab of the paint brush, P): the file is the editor's
    // relief, its lowest height 1.
    CanvasEdit* c = e.w->currentCanvas();
    QWidget* view = e.w->currentPane()->view();
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w));
    QTest::keyClick(view, Qt::Key_P);
    ASSERT_EQ(e.w->tool(), EditorTool::Paint);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    ASSERT_TRUE(e.w->fileSaveAction->isEnabled());
    ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Patterns"), QStringLiteral("walk1c")));
    const Pattern edited = readPattern(e.path("walk1c.ptn"));
    ASSERT_TRUE(edited.data);
    EXPECT_EQ(floorOf(edited), 1);
    EXPECT_GT(floorOf(before), 1);

    // Closing the unchanged-then-edited tab asks; the first one did not.
    c->undoStack().setState(false, false, false);
    chooseMenu(e.w, e.w->fileMenu, e.w->fileCloseAction);
    EXPECT_TRUE(e.questions.isEmpty());
}

// Files that lie about their size, opened through File > Open: a pattern
// of 16384 x 16384 samples (45 times what the editor takes) and an artwork
// of sixteen 4096 x 4096 layers with a wrong checksum. Each ends with a box
// saying why and no tab. (How quickly each is refused is a figure of
// bench_pattern_editor.)
TEST(PatternEditorWalk, OversizedAndCorruptFilesEndAtOnceWithTheReason)
{
    SKIP_WITHOUT_X();
    Editor e;
    const QString regressions = QStringLiteral(QEL_TEST_DATA "/../../fuzz/regressions/");
    const struct
    {
        const char* file;
        const char* reason;
    } cases[] = {
        {"projectopen/pattern-16384-square.ptn",
         "The pattern has 268,435,456 samples (16384 x 16384); the pattern editor takes at most 6,000,000."},
        {"artwork/old-layers-wrong-checksum.mpw", "Checksum failed on CanvasEdit::load"},
        {"artwork/layers-over-the-bound.mpw",
         "The artwork's layers hold 33,554,432 samples together; the layers of the pattern editor's canvas hold at "
         "most 24,000,000."},
    };
    for (const auto& c : cases) {
        const QString path = QDir::cleanPath(regressions + QLatin1String(c.file));
        EXPECT_FALSE(openThroughMenu(e, path)) << c.file;
        EXPECT_EQ(e.boxes.seen.value(0).toStdString(),
                  ("Read Error: " + path + ": " + QLatin1String(c.reason)).toStdString());
        EXPECT_TRUE(e.w->panes().isEmpty()) << c.file;
        e.boxes.seen.clear();
    }

    // A picture of 3000 x 2001 pixels written by ImageMagick: one row more
    // than the editor takes, refused before it is decoded.
    const QString png = e.path("wide.png");
    QProcess convert;
    const QString program = QFileInfo::exists(QStringLiteral("/usr/bin/convert")) ? QStringLiteral("/usr/bin/convert")
                                                                                  : QStringLiteral("convert");
    convert.start(program, {"-size", "3000x2001", "xc:gray50", png});
    if (!convert.waitForFinished(20000) || convert.exitCode() != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    EXPECT_FALSE(openThroughMenu(e, png));
    EXPECT_EQ(e.boxes.seen.value(0).toStdString(),
              ("Read Error: " + png + ": The pattern has 6,003,000 samples (3000 x 2001); the pattern editor "
                                      "takes at most 6,000,000.")
                  .toStdString());
    EXPECT_TRUE(e.w->panes().isEmpty());
}

// A large artwork is read on a worker: the window's thread runs on while
// it reads (its timer ticks while the worker holds the read), a progress
// box with Cancel shows when the read takes a while, and Cancel leaves no
// tab and no box.
TEST(PatternEditorWalk, AnArtworkIsReadOnAWorkerWithProgressAndCancel)
{
    SKIP_WITHOUT_X();
    Editor e;
    saveArtwork(e.path("big.mpw"), dome(2400, 2400));
    // The worker waits until the read is cancelled.
    QThread* const window = QThread::currentThread();
    std::atomic<bool> onWorker{true};
    ArtworkOpening::beforeRead() = [&](const ProgressReporter& progress) {
        onWorker = onWorker && QThread::currentThread() != window;
        while (!progress.wasCancelled())
            QThread::msleep(5);
    };
    bool shown = false;
    whenShown<QProgressDialog>(
        &shown,
        [](QProgressDialog* d) {
            screenshot::save(d->grab().toImage(), QStringLiteral("pattern-editor-open-progress"));
            QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton);
        });
    EXPECT_FALSE(openThroughMenu(e, e.path("big.mpw")));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();

    // Read to the end: one tab holding the layer, read on the worker while
    // the window's thread turned.
    std::atomic<int> turns{0};
    std::atomic<bool> turnedWhileReading{false};
    ArtworkOpening::beforeRead() = [&](const ProgressReporter&) {
        onWorker = onWorker && QThread::currentThread() != window;
        const int from = turns;
        const QDeadlineTimer cap(testutil::patience);
        while (turns <= from && !cap.hasExpired())
            QThread::msleep(2);
        turnedWhileReading = turns > from;
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++turns; });
    tick.start(5);
    ASSERT_TRUE(openThroughMenu(e, e.path("big.mpw")));
    tick.stop();
    ArtworkOpening::beforeRead() = nullptr;
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(turnedWhileReading);
    EXPECT_EQ(e.w->currentCanvas()->firstPattern()->width(), 2400);
    EXPECT_EQ(e.w->currentCanvas()->fileName, e.path("big.mpw"));
}

// The filter dialog's slider dragged with the mouse previews its new value
// on the canvas and in the 3D view before OK; OK keeps that result as one
// step, and Quantize dragged from 128 to 1 flattens the relief.
TEST(PatternEditorWalk, TheFilterDialogPreviewsEveryNewValueBeforeOk)
{
    SKIP_WITHOUT_X();
    Editor e;
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    CanvasEdit* c = e.w->currentCanvas();
    PatternWin* view3d = e.w->currentPane()->preview();
    FilterDlg* d = e.w->filterDlg();
    for (const bool blur : {true, false}) {
        const std::vector<uint16_t> original = heights(c);
        chooseMenu(e.w, e.w->filterMenu, blur ? e.w->blurFilterAction : e.w->quantizeAction);
        ASSERT_TRUE(waitUntil([d] { return d->isVisible(); }));
        // The first preview (Blur 1, Quantize 128) and its picture.
        ASSERT_TRUE(waitUntil([c] { return !c->filterRunning(); }));
        ASSERT_TRUE(waitUntil([view3d] { return view3d->presentedFrames() > 0 && !view3d->refinePending(); }));
        const std::vector<uint16_t> first = heights(c);
        const QImage firstFrame = view3d->grab().toImage();
        dragSlider(d->filterSlider, blur ? 10 : 1);
        EXPECT_EQ(d->value(), blur ? 10 : 1);
        ASSERT_TRUE(waitUntil([c] { return !c->filterRunning(); }));
        const std::vector<uint16_t> moved = heights(c);
        EXPECT_TRUE(moved != first) << "the canvas did not change before OK";
        // The 3D view draws the new relief once it is told of it.
        EXPECT_TRUE(waitUntil([&] { return !view3d->refinePending() && view3d->grab().toImage() != firstFrame; }))
            << "the 3D view did not change before OK";
        // What the preview shows is the effect at the slider's value.
        std::vector<uint16_t> expected = original;
        const Pattern layer = c->firstPattern()->pattern();
        Filter::apply(blur ? Filter::Blur : Filter::Quantize, blur ? 10 : 1, original.data(), expected.data(),
                      layer.data->w, layer.data->h, Mask(), nullptr);
        EXPECT_TRUE(moved == expected);
        if (!blur) {
            int levels = 0;
            std::vector<bool> seen(16385);
            for (uint16_t v : moved)
                levels += !seen[v] && (seen[v] = true);
            EXPECT_LE(levels, 2); // the floor and one level
        }
        screenshot::save(e.w->grab().toImage(),
                         blur ? QStringLiteral("pattern-editor-blur-preview") : QStringLiteral("pattern-editor-quantize-preview"));
        QTest::mouseClick(blur ? d->buttonOk : d->buttonCancel, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([e = e.w] { return !e->filterRunning(); }));
        EXPECT_TRUE(heights(c) == (blur ? moved : original));
    }
}

// Tool Height and Tolerance take inches with a decimal point, typed as the
// user types them: a click into the field (which selects it all), the
// number, Return.
TEST(PatternEditorWalk, ToolHeightAndToleranceTakeADecimalPoint)
{
    SKIP_WITHOUT_X();
    Editor e;
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w));
    QWidget* view = e.w->currentPane()->view();
    // Inches of the full-scale depth, 0.25 in for the sample.
    const double scale = e.w->currentCanvas()->depthScale / 16384.0;
    const struct
    {
        Qt::Key tool;
        DoubleBox* box;
        const char* typed;
        const char* shown;
    } cases[] = {
        {Qt::Key_P, e.w->heightDblBox, "0.1", "0.100"},
        {Qt::Key_W, e.w->toleranceDblBox, "0.05", "0.050"},
    };
    for (const auto& c : cases) {
        QTest::keyClick(view, c.tool);
        ASSERT_TRUE(c.box->isEnabled()) << c.typed;
        QLineEdit* field = c.box->findChild<QLineEdit*>();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, QLatin1String(c.typed));
        EXPECT_EQ(field->text().toStdString(), c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text().toStdString(), c.shown);
        // The box's value counts height units: the typed inches at the
        // depth scale, truncated.
        EXPECT_EQ(c.box->value(), int(QString::fromLatin1(c.typed).toDouble() / scale + 1e-6));
    }
    EXPECT_EQ(e.w->toolOptions().tolerance, int(0.05 / scale + 1e-6));
    QTest::keyClick(view, Qt::Key_P); // the paint tool kept its height
    EXPECT_EQ(e.w->toolOptions().toolHeight, int(0.1 / scale + 1e-6));

    // A number far past a box's range is the end of the range (before, it
    // overflowed on its way to height units and gave 0.000).
    for (const auto& c : cases) {
        QTest::keyClick(view, c.tool);
        QLineEdit* field = c.box->findChild<QLineEdit*>();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, QStringLiteral("99999"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(c.box->value(), c.box->maximum()) << c.typed;
        EXPECT_EQ(field->text(), QString::number(c.box->maximum() * scale, 'f', 3)) << c.typed;
    }
}

// The pointer's place on the status line belongs to the tab it was over:
// when another tab becomes current (a click on its tab), the line says
// Ready until the pointer moves over that tab's canvas.
TEST(PatternEditorWalk, TheStatusLineForgetsThePointerWhenAnotherTabBecomesCurrent)
{
    SKIP_WITHOUT_X();
    Editor e;
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.ptn")));
    QTabBar* tabs = e.w->tabWidget()->tabBar();
    for (const int other : {0, 1}) {
        CanvasView* view = e.w->currentPane()->view();
        QTest::mouseMove(view, view->rect().center());
        QTest::mouseMove(view, view->rect().center() + QPoint(5, 5));
        ASSERT_TRUE(e.w->statusText().contains(QLatin1String("in x"))) << e.w->statusText().toStdString();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(other).center());
        ASSERT_EQ(e.w->tabWidget()->currentIndex(), other);
        EXPECT_EQ(e.w->statusText(), QStringLiteral("Ready")) << other;
    }
}

// At the first start every toolbar shows whole at the window's size (no
// action behind an extension button) and every action on a toolbar has a
// picture of the program's, in both sizes and both looks.
TEST(PatternEditorWalk, EveryToolbarShowsWholeAndEveryActionHasAPicture)
{
    SKIP_WITHOUT_X();
    Editor e;
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.w));
    PatternWin* preview = e.w->currentPane()->preview();
    ASSERT_TRUE(waitUntil([preview] { return preview->presentedFrames() > 0 && !preview->refinePending(); }));
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-first-start"));
    QStringList cut, bare;
    for (QToolBar* bar : e.w->findChildren<QToolBar*>()) {
        if (!bar->isVisible())
            continue;
        auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        if (more && more->isVisible())
            cut << bar->windowTitle();
        // What the toolbar shows for each action: a button with a picture
        // (the pull-downs show their current action's).
        for (QAction* a : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            if (button && button->icon().isNull())
                bare << a->objectName() + QStringLiteral(" (") + a->text() + QLatin1Char(')');
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
    EXPECT_TRUE(bare.isEmpty()) << bare.join(", ").toStdString();
    // The pictures the editor names for its tools, filters and selections,
    // each drawn at 22 and 32 pixels, normal and disabled.
    const char* const pictures[] = {
        "crop",        "paintBrush",    "magicPaintBrush", "carvingTool",  "eraser",         "blurTool",
        "paintBucket", "eyedropper",    "rotateCenter",    "level",        "updown",         "roundEdges",
        "trimEdges",   "blurFilter",    "denoiseFilter",   "quantize",     "rectSelect",     "circleSelect",
        "freehandSelect", "magicWand",  "magicWandUpr",    "magicWandLwr", "rectSelectAdd",  "rectSelectMinus",
        "boardtexture", "colorize",     "highlight"};
    for (const char* word : pictures)
        for (const char* kind : {"_22.png", "_22BW.png", "_32.png", "_32BW.png"}) {
            const QImage image(QStringLiteral(":/icons/") + QLatin1String(word) + QLatin1String(kind));
            EXPECT_FALSE(image.isNull()) << word << kind;
            EXPECT_EQ(image.width(), kind[1] == '2' && kind[2] == '2' ? 22 : 32) << word << kind;
        }
}

// The status line, the view and the tab's colours as the window changes:
// a new tab is drawn in the window's colours from its first frame; the
// relief stays in the middle of the view when the window is resized; the
// pointer's place on the status line goes once the last tab closed; the
// brush size box shows the first size of the brushes.
TEST(PatternEditorWalk, ColoursCentreAndStatusFollowTheWindow)
{
    SKIP_WITHOUT_X();
    Editor e;
    EXPECT_EQ(e.w->brushSizeBox->value(), 12);
    ASSERT_TRUE(e.w->colorizationOK());
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    CanvasView* view = e.w->currentPane()->view();
    PatternWin* preview = e.w->currentPane()->preview();
    ASSERT_TRUE(waitUntil([preview] { return preview->presentedFrames() > 0 && !preview->refinePending(); }));
    // The middle of the relief is drawn in a colour, not a grey.
    const QRect r = e.w->currentCanvas()->canvasRect();
    auto middle = [&] { return CanvasEdit::obj2scr(r.center().x(), r.center().y(), e.w->currentCanvas()->viewport()); };
    const QColor c = view->grab().toImage().pixelColor(middle());
    EXPECT_FALSE(c.red() == c.green() && c.green() == c.blue()) << qPrintable(c.name());
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-new-tab-colours"));

    for (const QSize size : {QSize(1000, 700), QSize(1250, 900)}) {
        e.w->resize(size);
        // The window takes its new size when the X server says so.
        waitUntil([&] {
            const QPoint at = middle(), centre = view->rect().center();
            return e.w->size() == size && std::abs(at.x() - centre.x()) <= 2 && std::abs(at.y() - centre.y()) <= 2;
        });
        EXPECT_EQ(e.w->size(), size);
        const QPoint at = middle(), centre = view->rect().center();
        EXPECT_LE(std::abs(at.x() - centre.x()), 2) << size.width();
        EXPECT_LE(std::abs(at.y() - centre.y()), 2) << size.width();
    }

    QTest::mouseMove(view, view->rect().center());
    QTest::mouseMove(view, view->rect().center() + QPoint(5, 5));
    EXPECT_TRUE(e.w->statusText().contains(QLatin1String("in x"))) << e.w->statusText().toStdString();
    chooseMenu(e.w, e.w->fileMenu, e.w->fileCloseAction);
    ASSERT_TRUE(e.w->panes().isEmpty());
    EXPECT_EQ(e.w->statusText(), QStringLiteral("Ready"));
}

// On a canvas of the largest size (3071 x 1535), a stroke of the 99-pixel
// blur brush and five steps of the levelling dialog's slider: the stroke
// blurs the relief, each step of the levelling is handed to the worker
// (still pending when the key returns), and each is one undo step. How
// long one mouse event of the stroke takes is a figure of
// bench_pattern_editor (BM_StrokeTools, the blur at 400 cells).
TEST(PatternEditorWalk, AFullCanvasBlurStrokeAndLevellingKeepTheWindowAnswering)
{
    SKIP_WITHOUT_X();
    Editor e;
    saveArtwork(e.path("full.mpw"), makePattern(3071, 1535, [](int x, int y) {
                    return 1 + (x * 7 + y * 13) % 15000 +
                           int((uint32_t(x) * 374761393u + uint32_t(y) * 668265263u) >> 22);
                }));
    ASSERT_TRUE(openThroughMenu(e, e.path("full.mpw")));
    CanvasEdit* c = e.w->currentCanvas();
    CanvasView* view = e.w->currentPane()->view();
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w));
    // The view shows the whole canvas: a screen pixel is several samples,
    // the 99-pixel brush some 600 samples across.
    ASSERT_LT(c->viewport().scale, 0.25f);
    QTest::keyClick(view, Qt::Key_B);
    ASSERT_EQ(e.w->tool(), EditorTool::Blur);
    QLineEdit* size = e.w->brushSizeBox->findChild<QLineEdit*>();
    QTest::mouseClick(size, Qt::LeftButton);
    QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(size, QStringLiteral("99"));
    QTest::keyClick(size, Qt::Key_Return);
    ASSERT_EQ(e.w->brushSizeBox->value(), 99);
    const std::vector<uint16_t> before = heights(c);

    // The stroke: a press and ten moves of 40 pixels.
    QPoint at = view->rect().center() - QPoint(200, 0);
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    for (int i = 0; i < 10; ++i) {
        at += QPoint(40, i % 2 ? 10 : -10);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, at);
    EXPECT_TRUE(heights(c) != before);
    EXPECT_TRUE(e.w->editUndoAction->isEnabled());
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-full-canvas-blur"));

    // The levelling: the level tool's click on the relief opens the dialog;
    // five steps of its X slider.
    const std::vector<uint16_t> blurred = heights(c);
    QTest::keyClick(view, Qt::Key_L);
    ASSERT_EQ(e.w->tool(), EditorTool::LevelTweak);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    LevelingDlg* level = e.w->levelingDlg();
    ASSERT_TRUE(waitUntil([level] { return level->isVisible(); }));
    level->activateWindow();
    QTest::mouseClick(level->XSlider, Qt::LeftButton, {}, level->XSlider->rect().center());
    for (int i = 0; i < 5; ++i) {
        const int was = level->XSlider->value();
        QTest::keyClick(level->XSlider, Qt::Key_Up);
        EXPECT_NE(level->XSlider->value(), was) << i;
        // The key returned with the levelling still on the worker: the
        // canvas shows it once the worker hands it back.
        EXPECT_TRUE(c->levelingPending()) << i;
    }
    ASSERT_TRUE(waitUntil([c] { return !c->levelingPending(); }));
    EXPECT_TRUE(heights(c) != blurred);
    screenshot::save(level->grab().toImage(), QStringLiteral("pattern-editor-full-canvas-leveling"));
    QTest::mouseClick(level->buttonOk, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([c] { return !c->levelingActive(); }));
    // Two steps: the stroke and the levelling.
    chooseMenu(e.w, e.w->editMenu, e.w->editUndoAction);
    EXPECT_TRUE(heights(c) == blurred);
    chooseMenu(e.w, e.w->editMenu, e.w->editUndoAction);
    EXPECT_TRUE(heights(c) == before);
}

// Artworks whose layers span a huge area, opened through File > Open while
// another tab holds painting not saved yet: each is refused with a box
// naming the file and why, at a few megabytes, and the painted tab stays
// as it was. Memory running out while a file opens, on the worker or on
// the window's thread, is refused the same way. Before, the first file
// ended the program with std::bad_alloc and the painting was lost.
TEST(PatternEditorWalk, HugeSpanningArtworksAreRefusedAndTheOtherTabKeepsItsPainting)
{
    SKIP_WITHOUT_X();
    Editor e;
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    CanvasEdit* painted = e.w->currentCanvas();
    QWidget* view = e.w->currentPane()->view();
    chooseMenu(e.w, e.w->toolsMenu, e.w->paintAction);
    ASSERT_EQ(e.w->tool(), EditorTool::Paint);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    ASSERT_TRUE(painted->undoStack().isModified());
    const std::vector<uint16_t> work = heights(painted);

    const QString regressions = QStringLiteral(QEL_TEST_DATA "/../../fuzz/regressions/artwork/");
    const struct
    {
        const char* file;
        const char* reason;
    } cases[] = {
        {"layers-2147483600-apart.mpw", "The artwork's layers span 2,147,483,610 x 2,147,483,610 samples"},
        {"layers-at-both-ends-of-int.mpw", "The artwork's layers span 4,294,967,296 x 4,294,967,296 samples"},
        {"layers-60000-apart.mpw", "The artwork's layers span 60,010 x 60,010 samples"},
        {"layers-20000-apart.mpw", "The artwork's layers span 20,010 x 20,010 samples"},
        {"layer-far-from-the-origin.mpw", "The artwork's layers lie at (2147483600, -2147483600)"},
    };
    for (const auto& c : cases) {
        const QString path = QDir::cleanPath(regressions + QLatin1String(c.file));
        testutil::MemoryGrowth memory;
        EXPECT_FALSE(openThroughMenu(e, path)) << c.file;
        if (memory.kb() >= 0) {
            EXPECT_LT(memory.kb(), 64 * 1024) << c.file << ": kB";
        }
        ASSERT_EQ(e.boxes.seen.size(), 1) << c.file;
        EXPECT_TRUE(e.boxes.seen[0].startsWith(QStringLiteral("Read Error: ") + path + QStringLiteral(": ") +
                                               QLatin1String(c.reason)))
            << e.boxes.seen[0].toStdString();
        e.boxes.seen.clear();
        ASSERT_EQ(e.w->panes().size(), 1) << c.file;
    }

    // Memory running out while a good file opens: on the worker that reads
    // it, then on the window's thread as its tab takes it.
    const QString other = e.path("Other.mpw");
    ASSERT_TRUE(QFile::copy(sample("Rosette.mpw"), other));
    ArtworkOpening::beforeRead() = [](const ProgressReporter&) { throw std::bad_alloc(); };
    EXPECT_FALSE(openThroughMenu(e, other));
    ArtworkOpening::beforeRead() = nullptr;
    ArtworkOpening::beforeTake() = [] { throw std::bad_alloc(); };
    EXPECT_FALSE(openThroughMenu(e, other));
    ArtworkOpening::beforeTake() = nullptr;
    EXPECT_EQ(e.boxes.seen, QStringList({QStringLiteral("Read Error: ") + other +
                                             QStringLiteral(": Not enough memory to open the artwork."),
                                         QStringLiteral("Read Error: ") + other +
                                             QStringLiteral(": Not enough memory to open the file.")}));
    ASSERT_EQ(e.w->panes().size(), 1);
    EXPECT_EQ(e.w->currentCanvas(), painted);
    EXPECT_TRUE(heights(painted) == work);
    EXPECT_TRUE(painted->undoStack().isModified());
    EXPECT_TRUE(e.w->fileSaveAction->isEnabled());
    // The window goes on: the file opens once memory is there.
    EXPECT_TRUE(openThroughMenu(e, other));
}

// Filter > Blur, its slider dragged, Cancel: the 3D view and the Adjust
// Size bar show the relief as it was again, and a width typed next gives
// that width. Before, both stayed on the cancelled preview (2.031 in for a
// 1.875 in relief) and 1.000 typed gave 0.930 in.
TEST(PatternEditorWalk, CancelOnAFilterShowsTheReliefAgainIn3DAndInTheSizeBar)
{
    SKIP_WITHOUT_X();
    Editor e;
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    CanvasEdit* c = e.w->currentCanvas();
    PatternWin* view3d = e.w->currentPane()->preview();
    FilterDlg* d = e.w->filterDlg();
    ASSERT_TRUE(waitUntil([view3d] { return drawnSince(view3d, 0); }, 60000));
    const QImage before = view3d->grab().toImage();
    const QStringList bar = {e.w->widthLineEdit->text(), e.w->heightLineEdit->text(), e.w->depthLineEdit->text()};
    const std::vector<uint16_t> original = heights(c);

    chooseMenu(e.w, e.w->filterMenu, e.w->blurFilterAction);
    ASSERT_TRUE(waitUntil([d] { return d->isVisible(); }));
    int frames = view3d->presentedFrames();
    dragSlider(d->filterSlider, 10);
    ASSERT_TRUE(waitUntil([c] { return !c->filterRunning(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return drawnSince(view3d, frames) && e.w->widthLineEdit->text() != bar[0]; },
                          60000));
    EXPECT_TRUE(view3d->grab().toImage() != before);
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-blur-before-cancel"));

    frames = view3d->presentedFrames();
    QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !e.w->filterRunning() && !d->isVisible(); }));
    EXPECT_TRUE(heights(c) == original);
    EXPECT_TRUE(waitUntil([&] { return drawnSince(view3d, frames); }, 60000)) << "the 3D view drew nothing new";
    EXPECT_TRUE(view3d->grab().toImage() == before) << "the 3D view shows the preview";
    EXPECT_EQ(QStringList({e.w->widthLineEdit->text(), e.w->heightLineEdit->text(), e.w->depthLineEdit->text()}),
              bar);
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-blur-cancelled"));

    typeInto(e.w->widthLineEdit, QStringLiteral("1.000"));
    EXPECT_EQ(e.w->widthLineEdit->text().toStdString(), "1.000");
    const QRect relief = c->compositeBounds();
    EXPECT_NEAR(double(relief.width()) / c->resolution, 1.0, 1.5 / c->resolution);
}

// After the depth curve (74 % and 50 %), a depth typed in the Adjust Size
// bar is the relief's depth: in the bar, in the artwork saved and opened
// again, and in the pattern file saved. Before, 0.200 typed gave 0.148
// (at 74 %) and 0.100 (at 50 %), and was saved so.
TEST(PatternEditorWalk, ADepthTypedInTheSizeBarIsTheDepthShownAndSaved)
{
    SKIP_WITHOUT_X();
    Editor e;
    const struct
    {
        double curve;
        int percent;
        const char* typed;
    } cases[] = {{0.74, 74, "0.200"}, {0.74, 74, "0.100"}, {0.50, 50, "0.200"}};
    for (const auto& t : cases) {
        const QString what = QStringLiteral("%1 % then %2").arg(t.percent).arg(QLatin1String(t.typed));
        ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw"))) << what.toStdString();
        ASSERT_EQ(depthCurveThroughMenu(e, t.curve), t.percent) << what.toStdString();
        typeInto(e.w->depthLineEdit, QLatin1String(t.typed));
        const double typed = QString::fromLatin1(t.typed).toDouble();
        EXPECT_EQ(e.w->depthLineEdit->text(), QLatin1String(t.typed)) << what.toStdString();
        EXPECT_NEAR(e.w->currentCanvas()->reliefDepth(), typed, 1e-5) << what.toStdString();

        ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Artwork"), QStringLiteral("typed"))) << what.toStdString();
        ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Patterns"), QStringLiteral("typed")))
            << what.toStdString();
        // The artwork read apart from the editor: its largest height at
        // the depth scale its last layer states.
        artwork::Record record;
        QString error;
        ASSERT_TRUE(artwork::readFile(e.path("typed.mpw"), record, &error, nullptr)) << error.toStdString();
        int largest = 0;
        for (const artwork::Layer& l : record.layers)
            for (size_t i = 0; i < l.pattern.data->sampleCount(); ++i)
                largest = std::max(largest, int(l.pattern.data->heights[i]));
        const Pattern::Data* last = record.layers.back().pattern.data;
        EXPECT_NEAR(largest * (last->rise / last->depth), typed, 1e-5) << what.toStdString();
        // The pattern file: its rise is the depth of its largest height.
        const Pattern saved = readPattern(e.path("typed.ptn"));
        ASSERT_TRUE(saved.data);
        EXPECT_NEAR(saved.data->rise, typed, 1e-5) << what.toStdString();

        e.boxes.seen.clear(); // the replace questions of the later rounds
        e.w->currentCanvas()->undoStack().setState(false, false, false);
        chooseMenu(e.w, e.w->fileMenu, e.w->fileCloseAction);
        ASSERT_TRUE(openThroughMenu(e, e.path("typed.mpw"))) << what.toStdString();
        EXPECT_EQ(e.w->depthLineEdit->text(), QLatin1String(t.typed)) << what.toStdString();
        chooseMenu(e.w, e.w->fileMenu, e.w->fileCloseAction);
        ASSERT_TRUE(e.w->panes().isEmpty());
    }
}

// An artwork of one 6000 x 4000 layer (24,000,000 samples) through File >
// Open: refused under the one limit of what the editor opens, in the words
// a pattern file that large is refused in. Before, it opened (8 s, 350 MB).
TEST(PatternEditorWalk, AnArtworkOfTwentyFourMillionSamplesIsRefusedUnderThePatternLimit)
{
    SKIP_WITHOUT_X();
    Editor e;
    const QString path = QDir::cleanPath(QStringLiteral(QEL_TEST_DATA "/../../fuzz/regressions/artwork/") +
                                         QStringLiteral("relief-6000-by-4000.mpw"));
    testutil::MemoryGrowth memory;
    EXPECT_FALSE(openThroughMenu(e, path));
    if (memory.kb() >= 0) {
        EXPECT_LT(memory.kb(), 192 * 1024) << "kB";
    }
    EXPECT_EQ(e.boxes.seen.value(0).toStdString(),
              ("Read Error: " + path +
               ": The pattern has 24,000,000 samples (6000 x 4000); the pattern editor takes at most 6,000,000.")
                  .toStdString());
    EXPECT_TRUE(e.w->panes().isEmpty());
}

namespace {

// Edit > Canvas Size, each size typed into its field as the user types it,
// then OK clicked; what the dialog's limit line said and whether OK could
// be clicked (the dialog is then cancelled when it is still open).
struct SizeAnswer
{
    bool seen = false, okEnabled = false;
    QString limit;
};

SizeAnswer canvasSizeThroughMenu(Editor& e, const QString& width, const QString& height, const QString& picture = {})
{
    SizeAnswer a;
    whenShown<CanvasSizeDialog>(&a.seen, [&a, width, height, picture](CanvasSizeDialog* d) {
        for (const auto& [box, text] : {std::pair{d->widthBox, width}, std::pair{d->heightBox, height}}) {
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, text);
        }
        a.okEnabled = d->buttonOk->isEnabled();
        a.limit = d->limitLabel->isVisible() ? d->limitLabel->text() : QString();
        if (!picture.isEmpty())
            screenshot::save(d->grab().toImage(), picture);
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
        if (d->isVisible())
            QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
    });
    chooseMenu(e.w, e.w->editMenu, e.w->editCanvasSizeAction);
    return a;
}

} // namespace

// Edit > Canvas Size on the shipped artwork while another tab holds
// painting not saved yet: 999 x 999 in and 100 x 100 in are refused in the
// dialog naming the canvas's bound (OK cannot be clicked), the canvas and
// the painting stay; the largest size taken is saved and opens again.
// Before, 40 x 40 in made an artwork the editor could not open again, 100
// x 100 in froze the window and 999 x 999 in ended the program.
TEST(PatternEditorWalk, CanvasSizePastTheBoundIsRefusedByNameAndTheLargestTakenOpensAgain)
{
    SKIP_WITHOUT_X();
    Editor e;
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    CanvasEdit* painted = e.w->currentCanvas();
    QWidget* paintView = e.w->currentPane()->view();
    chooseMenu(e.w, e.w->toolsMenu, e.w->paintAction);
    QTest::mouseClick(paintView, Qt::LeftButton, {}, paintView->rect().center());
    ASSERT_TRUE(painted->undoStack().isModified());
    const std::vector<uint16_t> work = heights(painted);

    const QString other = e.path("Other.mpw");
    ASSERT_TRUE(QFile::copy(sample("Rosette.mpw"), other));
    ASSERT_TRUE(openThroughMenu(e, other));
    CanvasEdit* c = e.w->currentCanvas();
    ASSERT_EQ(c->resolution, 128);
    const QRect before = c->canvasRect();
    const struct
    {
        const char* size;
        const char* span;
    } refused[] = {{"999", "127,872 x 127,872"}, {"100", "12,800 x 12,800"}, {"38.28", "4,899 x 4,899"}};
    for (const auto& r : refused) {
        const SizeAnswer a = canvasSizeThroughMenu(e, QLatin1String(r.size), QLatin1String(r.size),
                                                   r.size == refused[0].size ? QStringLiteral("pattern-editor-canvas-size-refused") : QString());
        ASSERT_TRUE(a.seen) << r.size;
        EXPECT_FALSE(a.okEnabled) << r.size;
        EXPECT_TRUE(a.limit.startsWith(QStringLiteral("The canvas's layers would span ") + QLatin1String(r.span) +
                                       QStringLiteral(" samples; the pattern editor's canvas holds at most "
                                                      "24,000,000 samples, 65,536 on a side.")))
            << a.limit.toStdString();
        EXPECT_EQ(c->canvasRect(), before) << r.size;
    }
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
    ASSERT_EQ(e.w->panes().size(), 2);
    EXPECT_TRUE(heights(painted) == work);
    EXPECT_TRUE(painted->undoStack().isModified());

    // 38.27 in: 4,898 samples a side, 23,990,404 samples in all.
    const SizeAnswer taken = canvasSizeThroughMenu(e, QStringLiteral("38.27"), QStringLiteral("38.27"));
    ASSERT_TRUE(taken.seen);
    EXPECT_TRUE(taken.okEnabled) << taken.limit.toStdString();
    ASSERT_EQ(c->canvasRect().size(), QSize(4898, 4898));
    ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Artwork"), QStringLiteral("largest")));
    ASSERT_TRUE(QFile::exists(e.path("largest.mpw"))) << e.boxes.seen.join('\n').toStdString();
    c->undoStack().setState(false, false, false);
    chooseMenu(e.w, e.w->fileMenu, e.w->fileCloseAction);
    ASSERT_TRUE(openThroughMenu(e, e.path("largest.mpw"))) << e.boxes.seen.join('\n').toStdString();
    EXPECT_EQ(e.w->currentCanvas()->canvasRect().size(), QSize(4898, 4898));
    EXPECT_TRUE(heights(painted) == work);
}

// A pattern file of a relief made shallower with the depth curve (74 %)
// and given 0.100 in typed in the Adjust Size bar, saved as a pattern
// file, opened again, saved as an artwork and opened again, then saved as
// a pattern file once more: the depth is 0.100 in the bar each time and in
// every file, read apart from the editor. Before, the pattern file opened
// 0.135 in deep and the artwork saved from it kept that.
TEST(PatternEditorWalk, APatternFilesDepthSurvivesEveryOpenAndSave)
{
    SKIP_WITHOUT_X();
    Editor e;
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    ASSERT_EQ(depthCurveThroughMenu(e, 0.74), 74);
    typeInto(e.w->depthLineEdit, QStringLiteral("0.100"));
    ASSERT_EQ(e.w->depthLineEdit->text(), QStringLiteral("0.100"));
    ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Patterns"), QStringLiteral("gd100")));
    // The pattern file: its largest height below the full range, its rise
    // the depth of that height.
    const Pattern first = readPattern(e.path("gd100.ptn"));
    ASSERT_TRUE(first.data);
    int top = 0;
    for (size_t i = 0; i < first.data->sampleCount(); ++i)
        top = std::max(top, int(first.data->heights[i]));
    EXPECT_LT(top, 16384 * 3 / 4);
    EXPECT_NEAR(top * double(first.data->rise) / first.data->depth, 0.1, 1e-6);

    auto closeAll = [&e] {
        for (PatternEditor::EditPane* p : e.w->panes())
            p->canvas()->undoStack().setState(false, false, false);
        while (!e.w->panes().isEmpty())
            chooseMenu(e.w, e.w->fileMenu, e.w->fileCloseAction);
    };
    closeAll();
    ASSERT_TRUE(openThroughMenu(e, e.path("gd100.ptn")));
    EXPECT_EQ(e.w->depthLineEdit->text(), QStringLiteral("0.100"));
    ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Artwork"), QStringLiteral("gd100")));
    artwork::Record record;
    QString error;
    ASSERT_TRUE(artwork::readFile(e.path("gd100.mpw"), record, &error, nullptr)) << error.toStdString();
    int largest = 0;
    for (const artwork::Layer& l : record.layers)
        for (size_t i = 0; i < l.pattern.data->sampleCount(); ++i)
            largest = std::max(largest, int(l.pattern.data->heights[i]));
    const Pattern::Data* last = record.layers.back().pattern.data;
    EXPECT_NEAR(largest * (double(last->rise) / last->depth), 0.1, 1e-6);

    closeAll();
    ASSERT_TRUE(openThroughMenu(e, e.path("gd100.mpw")));
    EXPECT_EQ(e.w->depthLineEdit->text(), QStringLiteral("0.100"));
    ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Patterns"), QStringLiteral("gd100b")));
    const Pattern again = readPattern(e.path("gd100b.ptn"));
    ASSERT_TRUE(again.data);
    EXPECT_NEAR(again.data->rise, 0.1, 1e-6);
    closeAll();
}

// An artwork of one 300 x 300 layer at (1073741000, 1073741000), opened
// through File > Open: the canvas shows it, the status line gives the
// pointer's place in inches from the canvas's corner, and a Paint click changes the relief
// where it was clicked. Before, the canvas was blank, the status line read
// -8388601.562in and the stroke changed nothing.
TEST(PatternEditorWalk, ALayerFarFromTheOriginIsShownAndPainted)
{
    SKIP_WITHOUT_X();
    Editor e;
    const int far = 1073741000;
    Pattern relief = makePattern(300, 300, [](int x, int y) { return std::hypot(x - 150, y - 150) < 100 ? 8000 : 0; });
    relief.data->depth = 16384; // heights on the full 16-bit scale
    QFile file(e.path("far.mpw"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(artworktest::layersAt({QPoint(far, far)}, relief));
    file.close();
    ASSERT_TRUE(openThroughMenu(e, e.path("far.mpw"))) << e.boxes.seen.join('\n').toStdString();
    CanvasEdit* c = e.w->currentCanvas();
    CanvasView* view = e.w->currentPane()->view();
    ASSERT_EQ(c->canvasRect(), QRect(far, far, 300, 300));
    // The view's middle is the relief's middle, and the relief is drawn
    // there (the canvas is not one colour).
    const QPoint middle = view->rect().center();
    const QPoint at = c->scr2obj(middle);
    EXPECT_LE(std::abs(at.x() - (far + 150)), 2);
    EXPECT_LE(std::abs(at.y() - (far + 150)), 2);
    const QImage shown = view->grab().toImage();
    EXPECT_NE(shown.pixel(middle), shown.pixel(view->rect().topLeft() + QPoint(2, 2)));
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-far-layer"));

    QTest::mouseMove(view, middle);
    QTest::mouseMove(view, middle + QPoint(1, 1));
    // The place is given from the canvas's corner: 150 samples, 1.172 in.
    const QString status = e.w->statusText();
    EXPECT_NEAR(status.section(QStringLiteral("in"), 0, 0).toDouble(), 150.0 / 128, 0.03) << status.toStdString();
    EXPECT_FALSE(status.contains(QLatin1Char('-'))) << status.toStdString();

    const std::vector<uint16_t> before = heights(c);
    chooseMenu(e.w, e.w->toolsMenu, e.w->paintAction);
    QTest::mouseClick(view, Qt::LeftButton, {}, middle);
    const std::vector<uint16_t> after = heights(c);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after[150 * 300 + 150], before[150 * 300 + 150]);
}

namespace {

// The Rotate Tweak tool chosen from the Tools menu and a line dragged on
// the current tab's canvas by (dx, dy) through the places between: the
// canvas turns so that the line lies level or upright.
void rotateTweak(Editor& e, int dx, int dy)
{
    chooseMenu(e.w, e.w->toolsMenu, e.w->centeringAction);
    QWidget* view = e.w->currentPane()->view();
    const QPoint from = view->rect().center() - QPoint(dx / 2, dy / 2);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 8; ++i) {
        const QPoint at = from + QPoint(dx * i / 8, dy * i / 8);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(dx, dy));
}

} // namespace

// A picture of 2000 x 2000 pixels (15.6 in square) opened beside a tab
// holding a Paint click not saved yet, turned 45 degrees with the Rotate
// Tweak tool: refused before the turn, naming the pattern limit the
// turned relief would pass, nothing changed. Rotate 90 CW from the Edit
// menu turns it; saved as an artwork it opens again with the same samples;
// the other tab keeps its stroke. Before, the 45-degree turn showed 22.094
// in on the size bar and was saved without a word as a file the editor
// refused to open ("The pattern has 7,997,584 samples (2828 x 2828)").
TEST(PatternEditorWalk, ATurnPastThePatternLimitIsRefusedByNameAndTheOtherTabKeepsItsStroke)
{
    SKIP_WITHOUT_X();
    Editor e;
    const auto [painted, work] = paintedTab(e);
    const QString png = e.path("square.png");
    if (!greyPicture(png, QStringLiteral("2000x2000")))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    ASSERT_TRUE(openThroughMenu(e, png)) << e.boxes.seen.join('\n').toStdString();
    CanvasEdit* c = e.w->currentCanvas();
    ASSERT_EQ(c->compositeBounds().size(), QSize(2000, 2000));
    const std::vector<uint16_t> before = heights(c);
    const QRect rect = c->canvasRect();
    const QString bar = e.w->widthLineEdit->text();

    rotateTweak(e, 120, 120);
    // The relief turned would be 2828 or 2829 samples square (as its
    // edges are sampled).
    ASSERT_EQ(e.boxes.seen.size(), 1) << e.boxes.seen.join('\n').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Canvas Too Large: The pattern has [0-9,]+ samples \\(282[89] x "
                                                  "282[89]\\); the pattern editor takes at most 6,000,000\\.$"))
                    .match(e.boxes.seen[0])
                    .hasMatch())
        << e.boxes.seen[0].toStdString();
    EXPECT_FALSE(e.w->filterRunning());
    EXPECT_EQ(c->canvasRect(), rect);
    EXPECT_TRUE(heights(c) == before);
    EXPECT_EQ(e.w->widthLineEdit->text(), bar);
    EXPECT_FALSE(c->undoStack().canUndoFlag());
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-turn-refused"));
    e.boxes.seen.clear();

    chooseSubmenu(e.w, e.w->editMenu, e.w->flipRotateMenu, e.w->rotate90RightAction);
    ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }, 120000));
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
    ASSERT_TRUE(c->undoStack().canUndoFlag());
    const std::vector<uint16_t> turned = heights(c);
    EXPECT_FALSE(turned == before);
    ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Artwork"), QStringLiteral("turned")));
    ASSERT_TRUE(QFile::exists(e.path("turned.mpw"))) << e.boxes.seen.join('\n').toStdString();
    // The tab closed with its close control, the saved file opened again.
    QTest::mouseClick(e.w->tabWidget()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&e] { return e.w->panes().size() == 1; }));
    ASSERT_TRUE(openThroughMenu(e, e.path("turned.mpw")))
        << e.boxes.seen.join('\n').toStdString();
    EXPECT_TRUE(heights(e.w->currentCanvas()) == turned);
    EXPECT_TRUE(heights(painted) == work);
    EXPECT_TRUE(painted->undoStack().isModified());
}

// Turns of a layer of 60,000 x 100 samples and of the thinnest canvas
// Canvas Size takes (293.4 x 4.992 in), each beside a tab holding a Paint
// click not saved yet, in a program of their own whose address space is
// then bounded: the long layer's Rotate 90 CW is refused naming the
// canvas's bound; the thin canvas's turn by 45 degrees, with a few
// megabytes to spare, says "Not enough memory for the canvas." and changes
// nothing; with a gigabyte to spare (less than the 2.8 GB the turn took
// before) it turns, saves and opens again. The program stays, and the
// painted tab keeps its stroke. Before, both turns ended the program with
// std::bad_alloc.
TEST(PatternEditorWalk, TurnsOfLongAndThinCanvasesUnderAnAddressSpaceLimitLeaveTheProgramRunning)
{
    SKIP_WITHOUT_X();
    expectPassingInAProgramOfItsOwn("QEL_TURNS_UNDER_A_LIMIT", "PatternEditorUnderALimit");
}

// The body of the test above, run in a program of its own (it bounds its
// address space).
TEST(PatternEditorUnderALimit, TurnsOfLongAndThinCanvases)
{
    if (qEnvironmentVariableIsEmpty("QEL_TURNS_UNDER_A_LIMIT"))
        GTEST_SKIP() << "run in a program of its own by "
                        "PatternEditorWalk.TurnsOfLongAndThinCanvasesUnderAnAddressSpaceLimitLeaveTheProgramRunning";
    SKIP_WITHOUT_X();
    Editor e;
    const auto [painted, work] = paintedTab(e);
    // The long layer, as an artwork holds it (no margin), about 330 MB
    // once open.
    Pattern longRelief = makePattern(60000, 100, [](int x, int y) { return 2000 + (x * 7 + y * 13) % 9000; });
    longRelief.data->depth = 16384; // heights on the full 16-bit scale
    QFile file(e.path("long.mpw"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(artworktest::layersAt({QPoint(0, 0)}, longRelief));
    file.close();
    ASSERT_TRUE(openThroughMenu(e, e.path("long.mpw"))) << e.boxes.seen.join('\n').toStdString();
    CanvasEdit* longCanvas = e.w->currentCanvas();
    const std::vector<uint16_t> longBefore = heights(longCanvas);
    // The thinnest canvas: the shipped artwork given 293.4 x 4.992 in.
    const QString thinPath = e.path("Thin.mpw");
    ASSERT_TRUE(QFile::copy(sample("Rosette.mpw"), thinPath));
    ASSERT_TRUE(openThroughMenu(e, thinPath));
    CanvasEdit* thin = e.w->currentCanvas();
    ASSERT_TRUE(canvasSizeThroughMenu(e, QStringLiteral("293.4"), QStringLiteral("4.992")).okEnabled);
    ASSERT_EQ(thin->canvasRect().size(), QSize(37555, 639));
    const std::vector<uint16_t> thinBefore = heights(thin);
    const int thinSteps = thin->undoStack().eventCount();
    for (PatternEditor::EditPane* p : e.w->panes())
        ASSERT_TRUE(waitUntil([p] { return drawnSince(p->preview(), 0) || !p->preview()->isVisible(); }, 120000));
    e.boxes.seen.clear();

    {
        const AddressSpaceLimit limit(16 << 20);
        e.w->tabWidget()->setCurrentWidget(e.w->panes()[1]);
        ASSERT_EQ(e.w->currentCanvas(), longCanvas);
        chooseSubmenu(e.w, e.w->editMenu, e.w->flipRotateMenu, e.w->rotate90RightAction);
        ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }));
        e.w->tabWidget()->setCurrentWidget(e.w->panes()[2]);
        ASSERT_EQ(e.w->currentCanvas(), thin);
        rotateTweak(e, 120, 120);
        ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }));
    }
    EXPECT_EQ(e.boxes.seen,
              QStringList({QStringLiteral("Canvas Too Large: The canvas's layers would span 500 x 60,400 samples; the "
                                          "pattern editor's canvas holds at most 24,000,000 samples, 65,536 on a "
                                          "side."),
                           QStringLiteral("Canvas Too Large: Not enough memory for the canvas.")}));
    EXPECT_TRUE(heights(longCanvas) == longBefore);
    EXPECT_TRUE(heights(thin) == thinBefore);
    EXPECT_EQ(thin->undoStack().eventCount(), thinSteps);
    e.boxes.seen.clear();

    {
        const AddressSpaceLimit limit(qint64(1) << 30);
        rotateTweak(e, 120, 120);
        ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }, 120000));
    }
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
    EXPECT_LT(thin->canvasRect().width(), 1000);
    const std::vector<uint16_t> turned = heights(thin);
    ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Artwork"), QStringLiteral("thin")));
    ASSERT_TRUE(QFile::exists(e.path("thin.mpw"))) << e.boxes.seen.join('\n').toStdString();
    const int open = e.w->panes().size();
    QTest::mouseClick(e.w->tabWidget()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&e, open] { return e.w->panes().size() == open - 1; }));
    ASSERT_TRUE(openThroughMenu(e, e.path("thin.mpw"))) << e.boxes.seen.join('\n').toStdString();
    EXPECT_TRUE(heights(e.w->currentCanvas()) == turned);
    EXPECT_TRUE(heights(painted) == work);
    EXPECT_TRUE(painted->undoStack().isModified());
}

// The Adjust Size bar: a width past the canvas's bound typed and confirmed
// with Return shows one "Canvas Too Large" box (a box on screen, which
// takes the focus from the field), and the bar then shows the relief's
// size; a "Pattern Too Large" note for one tab goes when another tab is
// chosen. Before, the focus leaving the field for the box confirmed the
// width again (two boxes), the bar kept 15.000 x 14.937 for a relief of
// 1.891 x 1.883 in, and the red note stayed over the other tab.
TEST(PatternEditorWalk, TheSizeBarShowsOneBoxPerRefusalAndTheReliefsSize)
{
    SKIP_WITHOUT_X();
    Editor e;
    ASSERT_TRUE(openThroughMenu(e, copyOfSample(e, "Rosette.mpw")));
    const QString other = e.path("Other.mpw");
    ASSERT_TRUE(QFile::copy(sample("Rosette.mpw"), other));
    ASSERT_TRUE(openThroughMenu(e, other));
    // The canvas made 38 in square (4864 samples): a scale keeps its
    // margin, so a relief 15 in wide makes a canvas past the bound.
    ASSERT_TRUE(canvasSizeThroughMenu(e, QStringLiteral("38"), QStringLiteral("38")).okEnabled);
    ASSERT_EQ(e.w->currentCanvas()->canvasRect().size(), QSize(4864, 4864));
    const QStringList size = {e.w->widthLineEdit->text(), e.w->heightLineEdit->text()};
    ASSERT_LT(size[0].toDouble(), 2.0) << size[0].toStdString();
    // The window has the keyboard, as the user's window does.
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w, 10000));
    {
        ShownBoxes boxes(&e.boxes);
        typeInto(e.w->widthLineEdit, QStringLiteral("15"));
        waitUntil([&boxes] { return !boxes.seen.isEmpty(); });
        // A second box would come with the focus leaving the field for the
        // box, or for the canvas once the box is gone.
        QLineEdit* field = e.w->widthLineEdit;
        ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }));
        QTest::mouseClick(e.w->currentPane()->view(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([field] { return !field->hasFocus(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.seen.size(), 1) << boxes.seen.join('\n').toStdString();
        EXPECT_TRUE(boxes.seen[0].startsWith(QStringLiteral("Canvas Too Large: The canvas's layers would span ")))
            << boxes.seen[0].toStdString();
    }
    EXPECT_EQ(QStringList({e.w->widthLineEdit->text(), e.w->heightLineEdit->text()}), size);

    typeInto(e.w->widthLineEdit, QStringLiteral("100"));
    EXPECT_TRUE(e.w->errorTextLabel->text().contains(QStringLiteral("Pattern Too Large")));
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-pattern-too-large"));
    QTabBar* tabs = e.w->tabWidget()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(e.w->tabWidget()->currentIndex(), 0);
    EXPECT_TRUE(e.w->errorTextLabel->text().isEmpty()) << e.w->errorTextLabel->text().toStdString();
    EXPECT_EQ(QStringList({e.w->widthLineEdit->text(), e.w->heightLineEdit->text()}), size);
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
}

// Pattern files whose rise or resolution no writer makes, through File >
// Open: each refused naming the value, as the pattern reader names it.
// Before, the box said "Corrupted or not a recognized format."
TEST(PatternEditorWalk, APatternFilesHeaderFaultIsNamedInTheBox)
{
    SKIP_WITHOUT_X();
    Editor e;
    const QString regressions = QStringLiteral(QEL_TEST_DATA "/../../fuzz/regressions/pattern/");
    const struct
    {
        const char* file;
        const char* reason;
    } cases[] = {
        {"file-rise-nan", "The pattern's rise, nan, is not a height in inches (0 to 100)."},
        {"file-rise-inf", "The pattern's rise, inf, is not a height in inches (0 to 100)."},
        {"file-rise-minus-1", "The pattern's rise, -1, is not a height in inches (0 to 100)."},
        {"file-rise-1e30", "The pattern's rise, 1e+30, is not a height in inches (0 to 100)."},
        {"file-resolution-minus-1",
         "The pattern's resolution, -1, is not a number of samples per inch (1 to 65,536)."},
        {"file-resolution-int-max",
         "The pattern's resolution, 2147483647, is not a number of samples per inch (1 to 65,536)."},
        {"file-resolution-int-min",
         "The pattern's resolution, -2147483648, is not a number of samples per inch (1 to 65,536)."},
    };
    for (const auto& c : cases) {
        // The pattern file of the regression input (its first byte picks
        // the fuzz target's way in: a file on disk), named as a user's
        // pattern file is.
        QFile input(regressions + QLatin1String(c.file));
        ASSERT_TRUE(input.open(QIODevice::ReadOnly)) << c.file;
        const QString path = e.path(c.file) + QStringLiteral(".ptn");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.file;
        file.write(input.readAll().mid(1));
        file.close();
        EXPECT_FALSE(openThroughMenu(e, path)) << c.file;
        EXPECT_EQ(e.boxes.seen.value(0).toStdString(),
                  ("Read Error: " + path + ": " + QLatin1String(c.reason)).toStdString());
        EXPECT_TRUE(e.w->panes().isEmpty()) << c.file;
        e.boxes.seen.clear();
    }
}
