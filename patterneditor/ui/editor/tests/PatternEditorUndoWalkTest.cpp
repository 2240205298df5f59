// Edits of layer maps and places walked through the window, beside a tab
// holding a Paint click not saved yet: Rotate 90 CW from the Edit menu, a
// width typed in the Adjust Size bar and a Pattern Settings resize of an
// artwork of three layers, each undone with Ctrl+Z and redone with Ctrl+Y
// three times, then saved and opened again; a worker thread the system
// refuses, for a turn, a filter and an artwork's reading; the Adjust Size
// bar after a scale and after a refusal; a relief of zeros saved as a
// pattern file; turns of two and three layers carried round as the screen
// shows them, every road holding the relief the layers hold.
#include "foundation/threads/ThreadStart.h"
#include "patterneditor/file/tests/ArtworkBytes.h"
#include "patterneditor/ui/dialogs/FilterDlg.h"
#include "patterneditor/ui/dialogs/PatternSettingsDialog.h"
#include "patterneditor/ui/editor/tests/EditorTestUtil.h"
#include "patterneditor/ui/editor/tests/EditorWalk.h"
#include "widgets/ComboAction.h"
#include "widgets/FractionEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <condition_variable>
#include <iostream>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

using namespace editortest;

namespace {

using canvastest::LayerState;

std::vector<LayerState> layersOf(const CanvasEdit* c)
{
    return canvastest::layerStates(*c);
}

// The artwork of these tests as an artwork file holds it: 1500 x 1000 at
// the origin, 800 x 800 at (1600, -200), 900 x 300 at (-1000, 100), each a
// relief 20 samples in from its sides, at 128 samples per inch.
void writeThreeLayers(const QString& path)
{
    const std::vector<QPoint> places = {{0, 0}, {1600, -200}, {-1000, 100}};
    const std::vector<QSize> sizes = {{1500, 1000}, {800, 800}, {900, 300}};
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(artworktest::layersAt(places, sizes, [&sizes](Fio& f, size_t i) {
        const int w = sizes[i].width(), h = sizes[i].height();
        Pattern p = makePattern(w, h, [w, h, i](int x, int y) {
            const bool in = x >= 20 && y >= 20 && x < w - 20 && y < h - 20;
            return in ? 1000 + int((x * 7 + y * 13 + int(i) * 101) % 15000) : 0;
        });
        p.name = QStringLiteral("layer");
        p.data->depth = Pattern::MaxHeight;
        p.data->rise = 0.25f;
        p.data->resolution = 128;
        p.save(&f, nullptr);
    }));
}

// The artwork above written to three.mpw and opened by File > Open; its
// canvas, or null when it did not open.
CanvasEdit* openThreeLayers(Editor& e)
{
    writeThreeLayers(e.path("three.mpw"));
    return openThroughMenu(e, e.path("three.mpw")) ? e.w->currentCanvas() : nullptr;
}

QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

// The relief's size on the Adjust Size bar: its non-zero samples at 128
// per inch.
QStringList reliefSize(const CanvasEdit* c)
{
    const QRect b = c->compositeBounds();
    return {fixed3(b.width() / 128.0), fixed3(b.height() / 128.0)};
}

QStringList barSize(const Editor& e)
{
    return {e.w->widthLineEdit->text(), e.w->heightLineEdit->text()};
}

// After a refusal the editor goes on: Rotate 90 CW of the current tab runs
// and Undo takes it back to `before`; the tab holding a Paint click is
// chosen, saved with File > Save, and its file holds the stroke.
void expectTheEditorGoesOn(Editor& e, const std::vector<LayerState>& before, CanvasEdit* painted,
                           const std::vector<uint16_t>& work)
{
    CanvasEdit* c = e.w->currentCanvas();
    chooseSubmenu(e.w, e.w->editMenu, e.w->flipRotateMenu, e.w->rotate90RightAction);
    ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }));
    EXPECT_FALSE(layersOf(c) == before);
    chooseMenu(e.w, e.w->editMenu, e.w->editUndoAction);
    EXPECT_TRUE(layersOf(c) == before);
    QTabBar* tabs = e.w->tabWidget()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(e.w->currentCanvas(), painted);
    EXPECT_TRUE(heights(painted) == work);
    chooseMenu(e.w, e.w->fileMenu, e.w->fileSaveAction);
    EXPECT_FALSE(painted->undoStack().isModified());
    CanvasEdit again;
    QString error, warning;
    ASSERT_TRUE(again.load(painted->fileName, &error, &warning)) << error.toStdString();
    EXPECT_TRUE(heights(&again) == work);
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
}

} // namespace

// Rotate 90 CW (Edit > Flip & Rotate), a width typed in the Adjust Size
// bar, and Edit > Pattern Settings with a new width, on an artwork of three
// layers: each undone with Ctrl+Z and redone with Ctrl+Y three times, every
// layer's samples and place after each key what they were before the edit
// or after it; the artwork then saved, its tab closed, and the file opened
// again holds the same layers; the other tab keeps its stroke. Before, the
// first Ctrl+Z or Ctrl+Y after the turn ended the program (a layer's old
// place was drawn from its new, smaller map).
TEST(PatternEditorUndoWalk, TurnScaleAndResizeOfThreeLayersAreUndoneAndRedoneThreeTimes)
{
    SKIP_WITHOUT_X();
    Editor e;
    const auto [painted, work] = paintedTab(e);
    CanvasEdit* c = openThreeLayers(e);
    ASSERT_TRUE(c) << e.boxes.seen.join('\n').toStdString();
    ASSERT_EQ(c->layers().size(), 3u);
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w, 10000));
    // Whenever the canvas redraws, each layer's place is its map's size (a
    // place put back before its map was drawn from the wrong map, reading
    // past it: the crash, where the memory past the map was not mapped).
    const canvastest::AgreementWatch watch(*c);

    const struct
    {
        const char* what;
        std::function<void()> act;
    } edits[] = {
        {"Rotate 90 CW",
         [&e] {
             chooseSubmenu(e.w, e.w->editMenu, e.w->flipRotateMenu, e.w->rotate90RightAction);
             ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }));
         }},
        {"a width in the Adjust Size bar",
         [&e, c] {
             // Four fifths of the width shown, the height following.
             typeInto(e.w->widthLineEdit, fixed3(e.w->widthLineEdit->text().toDouble() * 0.8));
             // The bar shows the relief as it came out, in whole samples.
             EXPECT_EQ(barSize(e), reliefSize(c));
         }},
        {"Pattern Settings with a new width",
         [&e] {
             bool seen = false;
             whenShown<PatternSettingsDialog>(&seen, [](PatternSettingsDialog* d) {
                 // Nine tenths of the width the dialog shows.
                 const QString width = fixed3(d->widthBox->text().toDouble() * 0.9);
                 QTest::mouseClick(d->widthBox, Qt::LeftButton);
                 QTest::keyClick(d->widthBox, Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClicks(d->widthBox, width);
                 // An artwork needs a name before its settings are taken.
                 if (d->nameBox->text().isEmpty())
                     QTest::keyClicks(d->nameBox, QStringLiteral("three"));
                 QTest::mouseClick(d->buttonOk, Qt::LeftButton);
                 if (d->isVisible())
                     QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
             });
             chooseMenu(e.w, e.w->editMenu, e.w->editSettingsAction);
             EXPECT_TRUE(seen);
         }},
    };
    for (const auto& edit : edits) {
        const std::vector<LayerState> before = layersOf(c);
        edit.act();
        const std::vector<LayerState> after = layersOf(c);
        ASSERT_FALSE(after == before) << edit.what << ": " << e.boxes.seen.join('\n').toStdString();
        EXPECT_TRUE(e.boxes.seen.isEmpty()) << edit.what << ": " << e.boxes.seen.join('\n').toStdString();
        for (int round = 0; round < 3; ++round) {
            QTest::keyClick(e.w, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_TRUE(layersOf(c) == before) << edit.what << " undone " << round;
            QTest::keyClick(e.w, Qt::Key_Y, Qt::ControlModifier);
            EXPECT_TRUE(layersOf(c) == after) << edit.what << " redone " << round;
        }
    }
    EXPECT_EQ(watch.disagreements, 0);
    const std::vector<LayerState> edited = layersOf(c);
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-three-layers-edited"));
    ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Artwork"), QStringLiteral("three-edited")));
    ASSERT_TRUE(QFile::exists(e.path("three-edited.mpw"))) << e.boxes.seen.join('\n').toStdString();
    QTest::mouseClick(e.w->tabWidget()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&e] { return e.w->panes().size() == 1; }));
    ASSERT_TRUE(openThroughMenu(e, e.path("three-edited.mpw"))) << e.boxes.seen.join('\n').toStdString();
    EXPECT_TRUE(layersOf(e.w->currentCanvas()) == edited);
    EXPECT_TRUE(heights(painted) == work);
    EXPECT_TRUE(painted->undoStack().isModified());
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
}

// The system refuses a worker thread as Rotate 90 CW starts, as the Blur
// filter's dialog starts its preview, and as File > Open starts reading an
// artwork: each says why in a box ("Not enough memory…", the editor's words
// for memory running out), the artwork is as it was with no step left, and
// the editor goes on: the turn runs once threads are there again, undoes,
// and the other tab's stroke is saved and read back. Before, the turn and
// the filter left the editor "running" for good (every menu disabled,
// Escape doing nothing) and the artwork's reading sat at 0 %.
TEST(PatternEditorUndoWalk, AWorkerTheSystemRefusesIsSaidAndTheEditorGoesOn)
{
    SKIP_WITHOUT_X();
    Editor e;
    const auto [painted, work] = paintedTab(e);
    CanvasEdit* c = openThreeLayers(e);
    ASSERT_TRUE(c);
    const std::vector<LayerState> before = layersOf(c);
    const QString noMemory = QStringLiteral("Canvas Too Large: Not enough memory for the canvas.");

    QelThreads::refuseStarts(1);
    chooseSubmenu(e.w, e.w->editMenu, e.w->flipRotateMenu, e.w->rotate90RightAction);
    ASSERT_TRUE(waitUntil([&e] { return !e.boxes.seen.isEmpty(); }));
    EXPECT_EQ(e.boxes.seen, QStringList{noMemory});
    EXPECT_FALSE(e.w->filterRunning());
    EXPECT_TRUE(layersOf(c) == before);
    EXPECT_FALSE(c->undoStack().canUndoFlag());
    EXPECT_TRUE(e.w->rotate90RightAction->isEnabled());
    e.boxes.seen.clear();

    QelThreads::refuseStarts(1);
    chooseMenu(e.w, e.w->filterMenu, e.w->blurFilterAction);
    ASSERT_TRUE(waitUntil([&e] { return !e.boxes.seen.isEmpty(); }));
    EXPECT_EQ(e.boxes.seen, QStringList{noMemory});
    ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }));
    EXPECT_TRUE(layersOf(c) == before);
    EXPECT_FALSE(c->undoStack().canUndoFlag());
    e.boxes.seen.clear();

    writeThreeLayers(e.path("other.mpw"));
    QelThreads::refuseStarts(1);
    EXPECT_FALSE(openThroughMenu(e, e.path("other.mpw")));
    QelThreads::refuseStarts(0);
    EXPECT_EQ(e.boxes.seen, QStringList(QStringLiteral("Read Error: ") + e.path("other.mpw") +
                                        QStringLiteral(": Not enough memory to open the artwork.")));
    EXPECT_EQ(e.w->panes().size(), 2);
    e.boxes.seen.clear();

    // Threads there again.
    ASSERT_EQ(e.w->currentCanvas(), c);
    expectTheEditorGoesOn(e, before, painted, work);
}

// Rotate 90 CW in a program of its own whose address space is then
// bounded to a few megabytes more than it has mapped, fewer than a
// thread's stack, every stack the C library keeps for new threads held by
// threads of the test: the system itself refuses the turn's worker. The
// box says "Not enough memory for the canvas.", nothing changed, and once
// memory is there again the turn runs and the other tab's stroke is saved.
TEST(PatternEditorUndoWalk, ATurnWhoseWorkerTheSystemRefusesUnderAnAddressSpaceLimitIsSaid)
{
    SKIP_WITHOUT_X();
    expectPassingInAProgramOfItsOwn("QEL_REFUSED_WORKER", "PatternEditorRefusedWorker");
}

namespace {

// Threads the system still starts, each waiting until released: made one
// after another until the system refuses one, they hold every stack the C
// library keeps for new threads.
class HeldThreads
{
public:
    HeldThreads()
    {
        for (int i = 0; i < 64; ++i) {
            try {
                m_threads.emplace_back([this] {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_wake.wait(lock, [this] { return m_released; });
                });
            } catch (const std::system_error&) {
                m_refused = true;
                break;
            }
        }
    }
    ~HeldThreads() { release(); }
    bool refused() const { return m_refused; }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            if (t.joinable())
                t.join();
    }

private:
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    bool m_refused = false;
};

// The size of the stack the system gives a new thread.
size_t threadStackBytes()
{
    pthread_attr_t attr;
    size_t bytes = size_t(8) << 20;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &bytes);
        pthread_attr_destroy(&attr);
    }
    return bytes;
}

} // namespace

// The body of the test above, run in a program of its own (it bounds its
// address space).
TEST(PatternEditorRefusedWorker, ATurnWhoseWorkerTheSystemRefuses)
{
    if (qEnvironmentVariableIsEmpty("QEL_REFUSED_WORKER"))
        GTEST_SKIP() << "run in a program of its own by "
                        "PatternEditorUndoWalk.ATurnWhoseWorkerTheSystemRefusesUnderAnAddressSpaceLimitIsSaid";
    SKIP_WITHOUT_X();
    Editor e;
    const auto [painted, work] = paintedTab(e);
    CanvasEdit* c = openThreeLayers(e);
    ASSERT_TRUE(c);
    const std::vector<LayerState> before = layersOf(c);
    for (PatternEditor::EditPane* p : e.w->panes())
        ASSERT_TRUE(waitUntil([p] { return drawnSince(p->preview(), 0) || !p->preview()->isVisible(); }, 120000));
    // The menus shown once, so that showing them again takes no new memory.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(e.w->menuBar(), Qt::LeftButton, {},
                          e.w->menuBar()->actionGeometry(e.w->editMenu->menuAction()).center());
        waitUntil([&e] { return e.w->editMenu->isVisible(); });
        e.w->editMenu->hide();
    }
    e.boxes.seen.clear();
    const qint64 spare = qint64(std::min<size_t>(size_t(4) << 20, threadStackBytes() / 2));
    {
        const AddressSpaceLimit limit(spare);
        HeldThreads held;
        ASSERT_TRUE(held.refused()) << "the system kept starting threads";
        chooseSubmenu(e.w, e.w->editMenu, e.w->flipRotateMenu, e.w->rotate90RightAction);
        ASSERT_TRUE(waitUntil([&e] { return !e.boxes.seen.isEmpty(); }));
        held.release();
    }
    EXPECT_EQ(e.boxes.seen, QStringList(QStringLiteral("Canvas Too Large: Not enough memory for the canvas.")));
    EXPECT_FALSE(e.w->filterRunning());
    EXPECT_TRUE(layersOf(c) == before);
    EXPECT_FALSE(c->undoStack().canUndoFlag());
    e.boxes.seen.clear();

    expectTheEditorGoesOn(e, before, painted, work);
}

// The Adjust Size bar on a relief of 2400 x 2400 samples opened with the
// editor's margin: a width its check allows (19.133 in, 2449 samples a
// side with the lock on, 5,997,601 samples) is taken, and the bar shows
// the relief's real size; a width past the pattern limit gives the red
// "Pattern Too Large" note with the fields showing the relief as it is at
// once. Before, the scaled margin and a sample more each way for rounding
// made the canvas refuse the width the bar allowed ("The pattern has
// 6,002,500 samples"), an accepted scale left the typed size in the bar,
// and the note left the typed values until another tab was chosen.
TEST(PatternEditorUndoWalk, TheSizeBarTakesWhatItsCheckAllowsAndShowsTheRealSize)
{
    SKIP_WITHOUT_X();
    Editor e;
    const QString png = e.path("square.png");
    if (!greyPicture(png, QStringLiteral("2400x2400")))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    ASSERT_TRUE(openThroughMenu(e, png)) << e.boxes.seen.join('\n').toStdString();
    CanvasEdit* c = e.w->currentCanvas();
    ASSERT_EQ(c->compositeBounds().size(), QSize(2400, 2400));
    EXPECT_EQ(barSize(e), QStringList({"18.750", "18.750"}));
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w, 10000));

    typeInto(e.w->widthLineEdit, QStringLiteral("19.133"));
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
    EXPECT_EQ(c->compositeBounds().size(), QSize(2449, 2449));
    EXPECT_EQ(barSize(e), reliefSize(c));
    EXPECT_EQ(barSize(e), QStringList({"19.133", "19.133"}));

    // 17.9 in: 2291 samples wide, the height following in proportion.
    typeInto(e.w->widthLineEdit, QStringLiteral("17.9"));
    EXPECT_EQ(c->compositeBounds().width(), 2291);
    EXPECT_EQ(barSize(e), reliefSize(c));
    const QStringList real = barSize(e);

    typeInto(e.w->widthLineEdit, QStringLiteral("100"));
    EXPECT_TRUE(e.w->errorTextLabel->text().contains(QStringLiteral("Pattern Too Large")));
    EXPECT_EQ(barSize(e), real);
    EXPECT_EQ(c->compositeBounds().width(), 2291);
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-size-bar-after-note"));
}

// An artwork whose layer holds no relief (every sample 0), saved as a
// pattern file through File > Save As: a box says there is nothing to
// save and no file is written. Before, the box named the whole canvas as
// the pattern ("16,621,929 samples (4077 x 4077)").
TEST(PatternEditorUndoWalk, AReliefOfZerosSavedAsAPatternFileSaysThereIsNothingToSave)
{
    SKIP_WITHOUT_X();
    Editor e;
    QFile file(e.path("empty.mpw"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    Pattern zeros = makePattern(300, 200, [](int, int) { return 0; });
    zeros.data->depth = Pattern::MaxHeight;
    zeros.data->rise = 0.25f;
    zeros.data->resolution = 128;
    file.write(artworktest::layersAt({QPoint(0, 0)}, zeros));
    file.close();
    ASSERT_TRUE(openThroughMenu(e, e.path("empty.mpw"))) << e.boxes.seen.join('\n').toStdString();
    e.w->currentCanvas()->name = QStringLiteral("empty");
    ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Patterns"), QStringLiteral("empty")));
    EXPECT_EQ(e.boxes.seen, QStringList(QStringLiteral("Save Error: ") + e.path("empty.ptn") +
                                        QStringLiteral(": The pattern has no relief: every sample is 0, so there "
                                                       "is nothing to save.")));
    EXPECT_FALSE(QFile::exists(e.path("empty.ptn")));
}

namespace {

// The relief samples of a map.
qint64 reliefCount(const Pattern& p)
{
    if (!p.data || !p.data->heights)
        return 0;
    return std::count_if(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount(),
                         [](uint16_t v) { return v != 0; });
}

// The relief samples the layers hold where no later layer's relief lies
// over them: each one is relief the canvas shows and a file must hold.
qint64 layersRelief(const CanvasEdit* c)
{
    qint64 n = 0;
    for (const qint64 s : canvastest::samplesShownOfEachLayer(*c))
        n += s;
    return n;
}

// What the canvas shows at the middle of each layer's relief is the relief
// there (a colour of the palette, not the checkerboard), and that is the
// sample of the top layer holding relief there; the composite every saving
// road reads (the 3D view's among them) is the layers drawn.
void expectShownAsTheLayersHoldIt(Editor& e, const CanvasEdit* c, const char* after)
{
    SCOPED_TRACE(after);
    CanvasView* view = e.w->currentPane()->view();
    EXPECT_TRUE(canvastest::compositeIsTheLayers(*c));
    EXPECT_TRUE(canvastest::savedReliefIsTheLayers(*const_cast<CanvasEdit*>(c)));
    const QImage shown = view->backBuffer().toImage();
    for (const CanvasEdit::EditObj* l : c->layers()) {
        const auto* p = static_cast<const CanvasEdit::PatternObj*>(l);
        const QPoint middle = canvastest::reliefMiddle(p) / 2;
        const QPoint inLayer = middle - l->rect().topLeft();
        const int own = p->samples()[size_t(inLayer.y()) * size_t(p->width()) + size_t(inLayer.x())];
        ASSERT_NE(own, 0);
        EXPECT_EQ(c->compositeAt(middle), own);
        // The pixel may show a neighbouring sample at the view's zoom.
        const QPoint at = view->screenCoord(middle.x(), middle.y());
        if (!shown.rect().contains(at))
            continue; // off the view as it is zoomed
        bool seen = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int h = c->compositeAt(middle + QPoint(dx, dy));
                seen |= h && shown.pixel(at) == view->colorTable()[CanvasView::indexOf(h)];
            }
        EXPECT_TRUE(seen) << "the canvas shows the relief at " << middle.x() << "," << middle.y();
    }
}

// The rotate tweak (Tools > Centering) drawn as two clicks on the canvas,
// the line going down to the right at `degrees` below the horizontal: the
// artwork turns by that much, anticlockwise, to make it level.
void tweakThroughTheWindow(Editor& e, double degrees)
{
    chooseMenu(e.w, e.w->toolsMenu, e.w->centeringAction);
    QWidget* view = e.w->currentPane()->view();
    const QPoint from = view->rect().center() - QPoint(100, 0);
    const double a = degrees * M_PI / 180;
    const QPoint to = from + QPoint(int(std::lround(200 * std::cos(a))), int(std::lround(200 * std::sin(a))));
    QTest::mouseClick(view, Qt::LeftButton, {}, from);
    QTest::mouseClick(view, Qt::LeftButton, {}, to);
    ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning() && !e.w->currentCanvas()->editOpen(); }));
}

// File > Save As a pattern file; the artwork, opened without a name, is
// named in the Pattern Settings dialog the save asks for first.
bool saveAsPatternFile(Editor& e, const QString& name)
{
    bool named = false;
    whenShown<PatternSettingsDialog>(&named, [&name](PatternSettingsDialog* d) {
        if (d->nameBox->text().isEmpty())
            QTest::keyClicks(d->nameBox, name);
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    });
    return saveAsThroughMenu(e, QStringLiteral("Patterns"), name);
}

} // namespace

// Two 20 x 20 layers 200 samples apart, the second east of the first,
// opened from an artwork file: Rotate 90 CW (Edit > Flip & Rotate) turns
// the artwork as the screen shows it turning, the east layer coming to lie
// south of the west one and each layer's samples turned clockwise with it
// (the west column of a layer becoming its top row); Ctrl+Z and Ctrl+Y go
// back and forth, the canvas, the composite and the 3D view agreeing after
// each; a 30 degree tweak then, and the pattern file saved after it holds
// every relief sample the layers hold.
TEST(PatternEditorUndoWalk, ATurnCarriesTwoLayersRoundAsTheScreenShowsAndTheFileHoldsTheirRelief)
{
    SKIP_WITHOUT_X();
    Editor e;
    const QString path = e.path("two.mpw");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(artworktest::layersAt({{0, 0}, {200, 0}}, {{20, 20}, {20, 20}}, [](Fio& f, size_t i) {
            Pattern p = makePattern(20, 20, [i](int x, int y) { return 1000 + 600 * x + 20 * y + int(i) * 7; });
            p.name = QStringLiteral("layer");
            p.data->depth = Pattern::MaxHeight;
            p.data->rise = 0.25f;
            p.data->resolution = 128;
            p.save(&f, nullptr);
        }));
    }
    ASSERT_TRUE(openThroughMenu(e, path)) << e.boxes.seen.join('\n').toStdString();
    CanvasEdit* c = e.w->currentCanvas();
    ASSERT_EQ(c->layers().size(), 2u);
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w, 10000));
    const auto* west = static_cast<const CanvasEdit::PatternObj*>(c->layers()[0]);
    const auto* east = static_cast<const CanvasEdit::PatternObj*>(c->layers()[1]);
    expectShownAsTheLayersHoldIt(e, c, "opened");
    // The 3D preview shows the composite the canvas shows, drawn anew after
    // every step.
    const PatternWin* preview = e.w->currentPane()->preview();
    ASSERT_TRUE(waitUntil([preview] { return drawnSince(preview, 0); }));
    int frames = preview->presentedFrames();
    const auto previewShowsIt = [&](const char* step) {
        // (The canvas may copy its composite away from the one the preview
        // holds once it is shared: the samples are compared.)
        const Pattern::Data* shown = preview->pattern().data;
        const Pattern::Data* comp = c->composite().data;
        ASSERT_TRUE(shown && comp) << step;
        ASSERT_EQ(QSize(shown->w, shown->h), QSize(comp->w, comp->h)) << step;
        EXPECT_TRUE(std::equal(shown->heights.get(), shown->heights.get() + size_t(shown->w) * size_t(shown->h), comp->heights.get()))
            << step;
        EXPECT_EQ(preview->pattern().boundsRect(), c->compositeBounds()) << step;
        EXPECT_TRUE(waitUntil([&] { return drawnSince(preview, frames); })) << step;
        frames = preview->presentedFrames();
    };
    const std::vector<LayerState> before = layersOf(c);
    const canvastest::PlacedRelief reliefBefore = canvastest::placedRelief(*c);
    // The west column of the west layer, from south to north.
    std::vector<uint16_t> westColumn;
    for (int y = 19; y >= 0; --y)
        westColumn.push_back(west->samples()[size_t(y) * size_t(west->width())]);

    chooseSubmenu(e.w, e.w->editMenu, e.w->flipRotateMenu, e.w->rotate90RightAction);
    ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }));
    EXPECT_EQ((canvastest::reliefMiddle(east) - canvastest::reliefMiddle(west)) / 2, QPoint(0, 200));
    EXPECT_TRUE(canvastest::turnedAsOne(reliefBefore, canvastest::placedRelief(*c), 3));
    // Turned clockwise, the west column is the top row, west to east.
    const QRect top = west->pattern().boundsRect();
    std::vector<uint16_t> topRow;
    for (int x = top.left(); x <= top.right(); ++x)
        topRow.push_back(west->samples()[size_t(top.top()) * size_t(west->width()) + size_t(x)]);
    EXPECT_TRUE(topRow == westColumn);
    expectShownAsTheLayersHoldIt(e, c, "Rotate 90 CW");
        previewShowsIt("Rotate 90 CW");
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-two-layers-turned-cw"));
    const std::vector<LayerState> turned = layersOf(c);
    for (int round = 0; round < 2; ++round) {
        QTest::keyClick(e.w, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(layersOf(c) == before) << round;
        expectShownAsTheLayersHoldIt(e, c, "undone");
        previewShowsIt("undone");
        QTest::keyClick(e.w, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(layersOf(c) == turned) << round;
        expectShownAsTheLayersHoldIt(e, c, "redone");
        previewShowsIt("redone");
    }
    // Rotate 90 CCW brings every sample back where it was.
    chooseSubmenu(e.w, e.w->editMenu, e.w->flipRotateMenu, e.w->rotate90LeftAction);
    ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }));
    EXPECT_TRUE(canvastest::placedRelief(*c) == reliefBefore);

    tweakThroughTheWindow(e, 30);
    const QPointF d = QPointF(canvastest::reliefMiddle(east) - canvastest::reliefMiddle(west)) / 2;
    // Turned 30 degrees anticlockwise: the east layer rises to the north.
    EXPECT_NEAR(d.x(), 200 * std::cos(M_PI / 6), 2.0);
    EXPECT_NEAR(d.y(), -200 * std::sin(M_PI / 6), 2.0);
    expectShownAsTheLayersHoldIt(e, c, "a 30 degree tweak");
        previewShowsIt("a 30 degree tweak");
    screenshot::save(e.w->grab().toImage(), QStringLiteral("pattern-editor-two-layers-tweaked-30"));
    ASSERT_TRUE(saveAsPatternFile(e, QStringLiteral("two-tweaked")));
    Pattern saved;
    ASSERT_TRUE(saved.load(e.path("two-tweaked.ptn"), true)) << e.boxes.seen.join('\n').toStdString();
    EXPECT_EQ(reliefCount(saved), layersRelief(c));
    std::cout << "[ relief ] two layers after a 30 degree tweak: the pattern file holds " << reliefCount(saved)
              << " of the layers' " << layersRelief(c) << " relief samples\n";
}

// The artwork of three layers: after Rotate 90 CW, its undo and its redo,
// the canvas, the composite and a pattern file saved then hold every
// relief sample the layers show.
TEST(PatternEditorUndoWalk, TurnsOfThreeLayersLoseNoReliefInAnyRoad)
{
    SKIP_WITHOUT_X();
    Editor e;
    CanvasEdit* c = openThreeLayers(e);
    ASSERT_TRUE(c) << e.boxes.seen.join('\n').toStdString();
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w, 10000));
    expectShownAsTheLayersHoldIt(e, c, "opened");
    chooseSubmenu(e.w, e.w->editMenu, e.w->flipRotateMenu, e.w->rotate90RightAction);
    ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }));
    expectShownAsTheLayersHoldIt(e, c, "Rotate 90 CW");
    QTest::keyClick(e.w, Qt::Key_Z, Qt::ControlModifier);
    expectShownAsTheLayersHoldIt(e, c, "undone");
    QTest::keyClick(e.w, Qt::Key_Y, Qt::ControlModifier);
    expectShownAsTheLayersHoldIt(e, c, "redone");
    ASSERT_TRUE(saveAsPatternFile(e, QStringLiteral("three-cw")));
    Pattern saved;
    ASSERT_TRUE(saved.load(e.path("three-cw.ptn"), true)) << e.boxes.seen.join('\n').toStdString();
    EXPECT_EQ(reliefCount(saved), layersRelief(c));
    std::cout << "[ relief ] three layers after Rotate 90 CW: the pattern file holds " << reliefCount(saved)
              << " of the layers' " << layersRelief(c) << " relief samples\n";
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
    // A 30 degree tweak of these three large layers would make a canvas
    // past the editor's bound: it is refused with the sizes, and nothing of
    // the layers or of what is saved changes.
    const std::vector<LayerState> turned = layersOf(c);
    tweakThroughTheWindow(e, 30);
    EXPECT_EQ(e.boxes.seen, QStringList(QStringLiteral("Canvas Too Large: The pattern has 12,014,904 samples "
                                                       "(3124 x 3846); the pattern editor takes at most 6,000,000.")));
    EXPECT_TRUE(layersOf(c) == turned);
    expectShownAsTheLayersHoldIt(e, c, "a refused 30 degree tweak");
    ASSERT_TRUE(saveAsPatternFile(e, QStringLiteral("three-tweaked")));
    Pattern tweaked;
    ASSERT_TRUE(tweaked.load(e.path("three-tweaked.ptn"), true));
    EXPECT_EQ(reliefCount(tweaked), layersRelief(c));
}

// A width typed in the Adjust Size bar, twice (the second time the undo
// stack's flags stay as they were): after each Return the 3D preview holds
// the composite the canvas shows, of the relief's new size, and draws it
// again. Before, the preview kept the relief as it was until the next Undo.
TEST(PatternEditorUndoWalk, AScaleByTheSizeBarShowsInThe3DPreview)
{
    SKIP_WITHOUT_X();
    Editor e;
    CanvasEdit* c = openThreeLayers(e);
    ASSERT_TRUE(c) << e.boxes.seen.join('\n').toStdString();
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w, 10000));
    const PatternWin* preview = e.w->currentPane()->preview();
    ASSERT_TRUE(waitUntil([preview] { return drawnSince(preview, 0); }));
    for (const double factor : {0.8, 0.9}) {
        const std::vector<LayerState> before = layersOf(c);
        const int frames = preview->presentedFrames();
        typeInto(e.w->widthLineEdit, fixed3(e.w->widthLineEdit->text().toDouble() * factor));
        ASSERT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
        ASSERT_FALSE(layersOf(c) == before) << factor;
        // The very composite the canvas shows, its relief as scaled.
        EXPECT_EQ(preview->pattern().data, c->composite().data) << factor;
        EXPECT_EQ(preview->pattern().boundsRect(), c->compositeBounds()) << factor;
        EXPECT_TRUE(waitUntil([preview, frames] { return drawnSince(preview, frames); })) << factor;
        EXPECT_EQ(barSize(e), reliefSize(c)) << factor;
    }
}

// Rotate 90 CW whose worker the system refuses, for the first layer and
// for the second (the first turned already), on a tab just opened and on
// one holding an edit: the box says why, the layers are as they were, the
// tab is marked changed only if it was, and the Adjust Size bar shows what
// it showed.
TEST(PatternEditorUndoWalk, ARefusedTurnChangesNothingTheWindowShows)
{
    SKIP_WITHOUT_X();
    Editor e;
    CanvasEdit* c = openThreeLayers(e);
    ASSERT_TRUE(c) << e.boxes.seen.join('\n').toStdString();
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w, 10000));
    const QString noMemory = QStringLiteral("Canvas Too Large: Not enough memory for the canvas.");
    const struct
    {
        bool edited;
        bool laterLayer; // the first layer's worker runs, the second's is refused
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& k : cases) {
        if (k.edited && !c->undoStack().isModified())
            typeInto(e.w->widthLineEdit, fixed3(e.w->widthLineEdit->text().toDouble() * 0.9));
        const std::vector<LayerState> before = layersOf(c);
        const QStringList bar = barSize(e);
        const QString depth = e.w->depthLineEdit->text();
        ASSERT_EQ(c->undoStack().isModified(), k.edited);
        e.boxes.seen.clear();
        if (!k.laterLayer)
            QelThreads::refuseStarts(1);
        chooseSubmenu(e.w, e.w->editMenu, e.w->flipRotateMenu, e.w->rotate90RightAction);
        // The first layer's worker started as the menu was chosen; the
        // next start is the second layer's.
        if (k.laterLayer)
            QelThreads::refuseStarts(1);
        ASSERT_TRUE(waitUntil([&e] { return !e.boxes.seen.isEmpty(); })) << k.edited << k.laterLayer;
        QelThreads::refuseStarts(0);
        ASSERT_TRUE(waitUntil([&e] { return !e.w->filterRunning(); }));
        QCoreApplication::processEvents();
        const std::string which = (k.edited ? "edited, " : "unedited, ") + std::string(k.laterLayer ? "second" : "first");
        EXPECT_EQ(e.boxes.seen, QStringList{noMemory}) << which;
        EXPECT_TRUE(layersOf(c) == before) << which;
        EXPECT_EQ(c->undoStack().isModified(), k.edited) << which;
        EXPECT_EQ(e.w->fileSaveAction->isEnabled(), k.edited) << which;
        EXPECT_EQ(barSize(e), bar) << which;
        EXPECT_EQ(e.w->depthLineEdit->text(), depth) << which;
        EXPECT_EQ(barSize(e), reliefSize(c)) << which;
    }
}

namespace {

// An artwork of two layers, the first inside the second's rectangle (so
// that cutting the first to its relief leaves the canvas as large as it
// was): 400 x 300 at (300, 200) over 1500 x 1000 at the origin, each a
// relief 20 samples in from its sides.
void writeNestedLayers(const QString& path)
{
    const std::vector<QPoint> places = {{300, 200}, {0, 0}};
    const std::vector<QSize> sizes = {{400, 300}, {1500, 1000}};
    // Both alive while the file is written: the stream knows a pattern's
    // data by its address, and a second one made where the first was
    // would be written as a reference to it.
    std::vector<Pattern> patterns;
    for (const QSize& size : sizes) {
        const int w = size.width(), h = size.height();
        Pattern p = makePattern(w, h, [w, h](int x, int y) {
            const bool in = x >= 20 && y >= 20 && x < w - 20 && y < h - 20;
            return in ? 4000 + (x / 50) * 100 : 0;
        });
        p.name = QStringLiteral("layer");
        p.data->depth = Pattern::MaxHeight;
        p.data->rise = 0.25f;
        p.data->resolution = 128;
        patterns.push_back(p);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(artworktest::layersAt(places, sizes, [&patterns](Fio& f, size_t i) { patterns[i].save(&f, nullptr); }));
}

} // namespace

// Filter > Invert, a wand selection (its toolbar button, a click on the
// relief), then Trim: one undo step. Edit > Undo brings back the layers as
// they were after Invert, Edit > Redo cuts both layers again, each three
// times; the Undo after that takes back Invert (the wand's step, made
// on the canvas before it changed size, is passed over). Before, Trim
// opened a second step as it dropped the selection: Redo cut the first
// layer only. Trim has no menu entry; it is called as the canvas's command.
TEST(PatternEditorUndoWalk, TrimWithAWandSelectionIsOneStep)
{
    SKIP_WITHOUT_X();
    Editor e;
    writeNestedLayers(e.path("nested.mpw"));
    ASSERT_TRUE(openThroughMenu(e, e.path("nested.mpw"))) << e.boxes.seen.join('\n').toStdString();
    CanvasEdit* c = e.w->currentCanvas();
    ASSERT_EQ(c->layers().size(), 2u);
    e.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.w, 10000));
    QWidget* view = e.w->currentPane()->view();
    const std::vector<LayerState> opened = layersOf(c);

    chooseMenu(e.w, e.w->filterMenu, e.w->invertAction);
    waitForFilter(e.w);
    const std::vector<LayerState> painted = layersOf(c);
    ASSERT_FALSE(painted == opened);

    QTest::mouseClick(e.w->selectionToolbar->widgetForAction(e.w->wandCombo()), Qt::LeftButton);
    ASSERT_EQ(e.w->tool(), EditorTool::Wand);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center() - QPoint(30, 0));
    ASSERT_TRUE(c->wandActive());
    ASSERT_TRUE(layersOf(c) == painted);

    c->retrim();
    QCoreApplication::processEvents();
    const std::vector<LayerState> trimmed = layersOf(c);
    ASSERT_EQ(trimmed.size(), 2u);
    // Each cut by its margin of 20 samples.
    EXPECT_EQ(trimmed[0].rect, QRect(opened[0].rect.topLeft() + QPoint(20, 20), QSize(360, 260)));
    EXPECT_EQ(trimmed[1].rect, QRect(opened[1].rect.topLeft() + QPoint(20, 20), QSize(1460, 960)));
    EXPECT_FALSE(c->wandActive());
    for (int round = 0; round < 3; ++round) {
        chooseMenu(e.w, e.w->editMenu, e.w->editUndoAction);
        EXPECT_TRUE(layersOf(c) == painted) << "undone " << round;
        chooseMenu(e.w, e.w->editMenu, e.w->editRedoAction);
        EXPECT_TRUE(layersOf(c) == trimmed) << "redone " << round;
    }
    chooseMenu(e.w, e.w->editMenu, e.w->editUndoAction);
    EXPECT_TRUE(layersOf(c) == painted);
    chooseMenu(e.w, e.w->editMenu, e.w->editUndoAction);
    EXPECT_TRUE(layersOf(c) == opened);
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
}
