// The canvas-size, pattern-settings and diagnostics dialogs through their
// fields, buttons and the depth curve's mouse drags, and what their
// commands leave on the canvas.
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/settings/DepthCurve.h"
#include "patterneditor/settings/PatternSettings.h"
#include "patterneditor/ui/dialogs/CanvasSizeDialog.h"
#include "patterneditor/ui/dialogs/DepthCurveView.h"
#include "patterneditor/ui/dialogs/PatternDiagnosticsDialog.h"
#include "patterneditor/ui/dialogs/PatternSettingsDialog.h"
#include "patterneditor/ui/dialogs/tests/DepthCurveDrag.h"
#include "widgets/FractionEdit.h"
#include "tests/common/Screenshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace canvastest;

namespace {

// A 32 x 16 block of rising heights inside a 64 x 32 map: 0.25 x 0.125 in
// of pattern on a 0.5 x 0.25 in canvas at 128 samples per inch.
int block(int x, int y)
{
    // The block covers columns 8 to 39 and rows 4 to 19, with heights from 1224 at its first
    // corner to 2479 at its last. All else is 0, which counts as empty and so sets the pattern's
    // bounds apart from the canvas's.
    return x >= 8 && x < 40 && y >= 4 && y < 20 ? 900 + 40 * x + y : 0;
}

// Runs act on the modal dialog of type D once its event loop has started.
template <class D>
void whenShown(const std::function<void(D*)>& act)
{
    // Must be called before the dialog's run(), which blocks in its own event loop; the timer
    // fires inside that loop. act is captured by value because the caller's function object is
    // gone by then.
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        act(d);
    });
}

// Works by key events instead of setText(), so the field reacts as it does to a user. An empty
// text leaves the field cleared.
void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(CanvasSizeDialog, ShowsBothSizesAndPadsToTheTypedOne)
{
    TestCanvas s(64, 32, block);
    const std::vector<uint16_t> before = s.samples();
    whenShown<CanvasSizeDialog>([](CanvasSizeDialog* d) {
        EXPECT_EQ(d->patWidthBox->text(), QStringLiteral("0.250"));
        EXPECT_EQ(d->patHeightBox->text(), QStringLiteral("0.125"));
        EXPECT_TRUE(d->patWidthBox->isReadOnly());
        EXPECT_EQ(d->widthBox->text(), QStringLiteral("0.500"));
        EXPECT_EQ(d->heightBox->text(), QStringLiteral("0.250"));
        // Below the pattern's own size is refused.
        retype(d->widthBox, QStringLiteral("0.1"));
        EXPECT_FALSE(d->buttonOk->isEnabled());
        retype(d->widthBox, QStringLiteral("1"));
        EXPECT_TRUE(d->buttonOk->isEnabled());
        retype(d->heightBox, QStringLiteral("0.3"));
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    });
    ASSERT_TRUE(CanvasSizeDialog::run(&s.canvas, nullptr));
    // 1 in at 128 samples per inch is 128 samples; 0.3 in is 38.4, which becomes 38.
    EXPECT_EQ(s.layer->width(), 128);
    EXPECT_EQ(s.layer->height(), 38);
    // The added samples are split between both sides: (128 - 64) / 2 = 32 columns on the left and
    // (38 - 32) / 2 = 3 rows on top. The sample at (20, 10) therefore lands at (52, 13).
    EXPECT_EQ(s.at(32 + 20, 3 + 10), before[10 * 64 + 20]); // centred
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_EQ(s.samples(), before);

    whenShown<CanvasSizeDialog>([](CanvasSizeDialog* d) {
        retype(d->widthBox, QStringLiteral("2"));
        QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(CanvasSizeDialog::run(&s.canvas, nullptr));
    EXPECT_EQ(s.samples(), before);
    // No whenShown() is queued for this call, so run() has to return before it opens a dialog;
    // otherwise the test would wait in the modal loop.
    CanvasEdit empty;
    EXPECT_FALSE(CanvasSizeDialog::run(&empty, nullptr));
}

TEST(PatternSettingsDialog, DepthCurveNodesDragWithinTheirRange)
{
    PatternSettingsDialog d;
    PatternSettings s;
    s.name = QStringLiteral("rose");
    s.depth = 0.4;
    s.histogram = std::vector<int>(256, 0);
    s.histogram[1] = 40;
    s.histogram[255] = 255;
    d.setSettings(s);
    d.show();
    d.settingTabs->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    NodeItem* bottom = d.bottomNode();
    ASSERT_EQ(bottom->pos(), QPointF(40, 295));
    // The percentage reads 0 as long as the bottom node has not been dragged, although the same
    // position reads 100 once a drag has ended there, as the last step of this test shows.
    EXPECT_EQ(d.depthPercent(), 0);
    EXPECT_EQ(d.maxDepthLabel(), QStringLiteral("Max Depth: 0.400\""));

    // The top node stays put.
    dragInCurve(d.curveView(), QPointF(40, 40), QPointF(40, 90));
    EXPECT_EQ(d.topNode()->pos(), QPointF(40, 40));

    dragInCurve(d.curveView(), QPointF(40, 295), QPointF(40, 213));
    EXPECT_EQ(bottom->y(), 213);
    // 173 / 255 is 67.8 percent, cut down to 67: the curve is 255 units high, from y = 40 to y =
    // 295.
    EXPECT_EQ(d.depthPercent(), int((213 - 40) / 255.0 * 100));
    EXPECT_EQ(d.percentLabel(), QString::number(d.depthPercent()));

    dragInCurve(d.curveView(), QPointF(40, 213), QPointF(40, 168)); // the top of its range
    // 128 / 255 is 50.2 percent, cut to 50. The label divides the depth by that whole percentage,
    // 0.4 / 0.50 = 0.800; the uncut fraction would have given 0.797.
    EXPECT_EQ(d.depthPercent(), 50);
    EXPECT_EQ(d.maxDepthLabel(), QStringLiteral("Max Depth: 0.800\""));
    dragInCurve(d.curveView(), QPointF(40, 168), QPointF(40, 100)); // beyond: dropped
    // y = 100 lies above the upper end of the node's range at 168, so the node has not followed
    // the mouse.
    EXPECT_EQ(bottom->y(), 168);
    dragInCurve(d.curveView(), QPointF(40, 168), QPointF(40, 295));
    EXPECT_EQ(d.depthPercent(), 100);
    EXPECT_EQ(d.maxDepthLabel(), QStringLiteral("Max Depth: 0.400\""));
}

TEST(PatternSettingsDialog, RunFillsTheFieldsAndAppliesWhatWasAccepted)
{
    TestCanvas s(64, 32, block);
    s.canvas.name = QStringLiteral("block");
    const std::vector<uint16_t> before = s.samples();
    whenShown<PatternSettingsDialog>([](PatternSettingsDialog* d) {
        EXPECT_EQ(d->nameBox->text(), QStringLiteral("block"));
        // The fields show the size of the pattern, 32 / 128 = 0.25 in wide, not that of the 0.5 in
        // canvas.
        EXPECT_EQ(d->widthBox->text(), QStringLiteral("0.250"));
        EXPECT_EQ(d->heightBox->text(), QStringLiteral("0.125"));
        retype(d->nameBox, QString());
        EXPECT_FALSE(d->buttonOk->isEnabled()); // a pattern needs a name
        QTest::keyClicks(d->nameBox, QStringLiteral("brick"));
        EXPECT_TRUE(d->buttonOk->isEnabled());
        QTest::keyClicks(d->descBox, QStringLiteral("a test"));
        d->settingTabs->setCurrentIndex(1);
        // Brings the bottom node to 50 percent, which is what halves the heights checked after the
        // run.
        dragInCurve(d->curveView(), QPointF(40, 295), QPointF(40, 168));
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    });
    ASSERT_TRUE(PatternSettingsDialog::run(&s.canvas, nullptr));
    EXPECT_EQ(s.canvas.name, QStringLiteral("brick"));
    EXPECT_EQ(s.canvas.description, QStringLiteral("a test"));
    EXPECT_NE(s.samples(), before);
    const std::vector<uint16_t> after = s.samples();
    const int largest = *std::max_element(after.begin(), after.end());
    // 16383 / 2 + 1 is 8192; the added one leaves room for rounding.
    EXPECT_LE(largest, 16383 / 2 + 1); // the used range now spans half the depth
    EXPECT_EQ(s.canvas.undoStack().lastCheckPoint(), QStringLiteral("Pattern Settings"));
    // The undo step covers the samples. The name is not put back by it, and so is still "brick" at
    // the end of this test.
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_EQ(s.samples(), before);

    whenShown<PatternSettingsDialog>([](PatternSettingsDialog* d) {
        // The retyped name must be dropped with the Cancel, so the name accepted before is
        // expected again.
        retype(d->nameBox, QStringLiteral("other"));
        QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(PatternSettingsDialog::run(&s.canvas, nullptr));
    EXPECT_EQ(s.canvas.name, QStringLiteral("brick"));
    EXPECT_EQ(s.samples(), before);
}

TEST(PatternDiagnosticsDialog, ShowsTheCompositeAsATable)
{
    TestCanvas s(64, 32, block);
    s.canvas.name = QStringLiteral("block");
    QWidget window;
    PatternDiagnosticsDialog* d = PatternDiagnosticsDialog::showFor(&s.canvas, &window);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->parent(), &window);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    ASSERT_EQ(d->patTable->rowCount(), 10);
    EXPECT_EQ(d->patTable->item(0, 1)->text(), QStringLiteral("block"));
    EXPECT_EQ(d->patTable->item(8, 0)->text(), QStringLiteral("Bounds Rectangle"));
    // Left, top, width and height of the samples above 0, as block() lays them out.
    EXPECT_EQ(d->patTable->item(8, 1)->text(), QStringLiteral("(8, 4, 32, 16)"));
    QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(PatternDiagnosticsDialog::showFor(nullptr, &window));

    // The values of the largest canvas show whole in their column.
    TestCanvas full(3071, 1535, [](int, int) { return 16000; });
    full.canvas.name = QStringLiteral("a pattern of the full size");
    PatternDiagnosticsDialog* wide = PatternDiagnosticsDialog::showFor(&full.canvas, &window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wide));
    QTableWidget* table = wide->patTable;
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    // Measures each cell's text in the table's own font and asks for 8 pixels beyond it, so that
    // no value is cut short with dots.
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < 2; ++c) {
            const QString text = table->item(r, c)->text();
            EXPECT_LE(table->fontMetrics().horizontalAdvance(text) + 8, table->columnWidth(c)) << text.toStdString();
        }
    screenshot::save(wide->grab().toImage(), QStringLiteral("pattern_diagnostics_full_size"));
    // The canvas was declared after the window and is destroyed before it. Deleting the dialog
    // here ends it while its canvas still exists, instead of leaving it to its parent.
    delete wide;
}
