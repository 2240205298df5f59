// The filter dialog through its slider, box and buttons: one preview per
// new value, its set-up for each effect, and filters driven on a canvas:
// previews on the worker thread while the GUI thread keeps running, OK as
// one undo step with the effect's own result, Cancel restoring every
// sample.
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/ui/dialogs/FilterDlg.h"
#include "foundation/ui/DoubleBox.h"
#include "tests/common/Wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace canvastest;

namespace {

// A textured dome of radius 120 about (200, 150), with a cliff at its rim: the centre is 16000 +
// 3350 % 300 = 16050, the rim falls to about 8800, and outside it is 0. The small term of up to
// 299 makes neighbouring samples differ, so a smoothing or median filter has something to change.
int dome(int x, int y)
{
    const int dx = x - 200, dy = y - 150;
    const int d2 = dx * dx + dy * dy;
    return d2 < 120 * 120 ? 16000 - d2 / 2 + (x * 7 + y * 13) % 300 : 0;
}

// The expected result, made by calling the effect directly with no canvas, dialog or worker
// between. Comparing with it shows that the dialog passes the right effect and value and adds
// nothing of its own.
std::vector<uint16_t> filtered(const std::vector<uint16_t>& source, int effect, int n, int w, int h)
{
    std::vector<uint16_t> out = source;
    Filter::apply(Filter::Effect(effect), n, source.data(), out.data(), w, h, Mask(), nullptr);
    return out;
}

} // namespace

TEST(FilterDlg, OnePreviewPerNewValueAndNoneWhenSetByProgram)
{
    FilterDlg d;
    d.setRange(1, 10, QStringLiteral("Less"), QStringLiteral("More"));
    d.setValue(1);
    QSignalSpy previews(&d, &FilterDlg::preview);
    d.show();
    d.filterSlider->setFocus();
    QTest::keyClick(d.filterSlider, Qt::Key_Right);
    QTest::keyClick(d.filterSlider, Qt::Key_Right);
    QTest::keyClick(d.filterSlider, Qt::Key_End);
    QTest::keyClick(d.filterSlider, Qt::Key_End); // already there
    // From 1 the keys lead to 2, 3 and 10. The second End leaves the value at 10, so it must not
    // add a fourth preview.
    ASSERT_EQ(previews.size(), 3);
    EXPECT_EQ(previews[0][0].toInt(), 2);
    EXPECT_EQ(previews[1][0].toInt(), 3);
    EXPECT_EQ(previews[2][0].toInt(), 10);
    EXPECT_EQ(d.box()->value(), 10);
    // Typing into the box moves the slider and previews.
    auto* edit = d.box()->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("4"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(d.filterSlider->value(), 4);
    ASSERT_EQ(previews.size(), 4);
    // A value set by the program moves the slider and box but must stay silent, so the count
    // remains 4.
    d.setValue(7);
    EXPECT_EQ(previews.size(), 4);
    EXPECT_EQ(d.filterSlider->value(), 7);
    EXPECT_EQ(d.filterSlider->pageStep(), 1);
}

TEST(FilterDlg, SetUpForEachEffect)
{
    TestCanvas s(40, 30, [](int x, int y) { return 500 + x * 10 + y; });
    FilterDlg d;
    const struct
    {
        int effect, lo, hi, value;
        const char *minText, *maxText;
    } cases[] = {
        {Filter::Blur, 1, 10, 1, "Less", "More"},        {Filter::TrimEdges, 1, 25, 1, "Less", "More"},
        {Filter::Quantize, 1, 128, 128, "Levels:", ""},   {Filter::Smooth, 1, 10, 1, "Less", "More"},
        {Filter::RaiseLower, -8192, 8192, 0, "Lower", "Higher"},
    };
    // One dialog and one canvas serve all cases, so from the second case on, start() meets the
    // filter the case before left open. The wait at the end of each round keeps a run from
    // overlapping the next set-up.
    for (const auto& c : cases) {
        ASSERT_TRUE(d.start(&s.canvas, c.effect, 0.25));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.windowTitle(), Filter::effectName(c.effect));
        EXPECT_EQ(d.filterSlider->minimum(), c.lo);
        EXPECT_EQ(d.box()->maximum(), c.hi);
        EXPECT_EQ(d.value(), c.value);
        EXPECT_EQ(d.minLabel->text(), QString::fromLatin1(c.minText));
        // An empty text must hide the label, as for Quantize. isHidden() asks about the label
        // itself, whatever the state of its parents.
        EXPECT_EQ(d.maxLabel->isHidden(), c.maxText[0] == 0) << c.effect;
        ASSERT_TRUE(testutil::waitFor([&] { return !s.canvas.filterRunning(); }));
    }
    // Raise/Lower shows inches of the 0.25 in depth: 8192 is 0.125.
    d.setValue(8192);
    EXPECT_EQ(d.box()->text(), QStringLiteral("0.125"));
    // Closes the Raise/Lower filter first, so the scale below is set with no filter open.
    d.reject();
    d.setScalar(0.00003);
    // One unit is now 0.00003 in, and 33 units make 0.00099 in: a step stays near a thousandth of
    // an inch whatever the scale.
    EXPECT_EQ(d.box()->singleStep(), 33);
}

TEST(FilterDlg, PreviewsRunOffTheGuiThreadAndOkKeepsTheResultAsOneStep)
{
    // Large enough that a 3 x 3 median over it takes a good many
    // milliseconds: the GUI thread gets its timer in while it runs.
    TestCanvas s(900, 600, [](int x, int y) { return dome(x / 2, y / 2); });
    const std::vector<uint16_t> before = s.samples();
    const int steps = s.canvas.undoStack().checkPointCount();
    FilterDlg d;
    QSignalSpy done(&s.canvas, &CanvasEdit::filterNotify);
    // A timer due at once fires while the first preview is still running:
    // the run does not hold the GUI thread.
    bool runningWhenTimerFired = false;
    // Queued before start() but able to fire only when events are processed, which happens in the
    // wait below. Had start() run the filter to its end itself, filterRunning() would be false by
    // then.
    QTimer::singleShot(0, [&] { runningWhenTimerFired = s.canvas.filterRunning(); });
    ASSERT_TRUE(d.start(&s.canvas, Filter::Denoise, 0.25));
    EXPECT_TRUE(s.canvas.filterRunning());
    ASSERT_TRUE(testutil::waitFor([&] { return done.size() == 1; }));
    EXPECT_TRUE(runningWhenTimerFired);
    EXPECT_EQ(s.samples(), filtered(before, Filter::Denoise, 1, 900, 600));

    d.filterSlider->setFocus();
    QTest::keyClick(d.filterSlider, Qt::Key_Right);
    QTest::keyClick(d.filterSlider, Qt::Key_Right);
    // The click may land while a preview is still running. The dialog hides at once, but the edit
    // closes only when the last result is in, hence the wait on both conditions.
    QTest::mouseClick(d.buttonOk, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    ASSERT_TRUE(testutil::waitFor([&] { return !s.canvas.editOpen() && !s.canvas.filterRunning(); }));
    // Two steps right from 1 give 3. The expected samples are computed from the untouched canvas,
    // so previews must each start from the original and not pile up on one another.
    EXPECT_EQ(s.samples(), filtered(before, Filter::Denoise, 3, 900, 600));
    EXPECT_EQ(s.canvas.undoStack().checkPointCount(), steps + 1);
    EXPECT_EQ(s.canvas.undoStack().lastCheckPoint(), QStringLiteral("Denoise"));
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_EQ(s.samples(), before);
}

TEST(FilterDlg, CancelRestoresEverySampleAndRecordsNothing)
{
    // This window covers x 140 to 259 and y 100 to 189 of the dome, wholly inside its radius, so
    // no sample is empty and the lowest is still above 12900.
    TestCanvas s(120, 90, [](int x, int y) { return dome(x + 140, y + 100); });
    const std::vector<uint16_t> before = s.samples();
    const int events = s.canvas.undoStack().eventCount();
    FilterDlg d;
    ASSERT_TRUE(d.start(&s.canvas, Filter::Quantize, 0.25));
    d.filterSlider->setFocus();
    QTest::keyClick(d.filterSlider, Qt::Key_Home); // 1 level
    ASSERT_TRUE(testutil::waitFor([&] { return !s.canvas.filterRunning(); }));
    // Proves the preview did change the canvas; without this the comparison after Cancel would
    // pass even if nothing had run.
    EXPECT_NE(s.samples(), before);
    QTest::mouseClick(d.buttonCancel, Qt::LeftButton);
    EXPECT_FALSE(s.canvas.editOpen());
    EXPECT_EQ(s.samples(), before);
    EXPECT_EQ(s.canvas.undoStack().eventCount(), events);

    // Another filter started while one is open cancels the first.
    ASSERT_TRUE(d.start(&s.canvas, Filter::Blur, 0.25));
    // Started without waiting for the Blur run, so the first filter may be cancelled in mid-run.
    // Neither of the two may leave a sample or an undo event behind.
    ASSERT_TRUE(d.start(&s.canvas, Filter::Smooth, 0.25));
    EXPECT_EQ(d.effect(), int(Filter::Smooth));
    QTest::mouseClick(d.buttonCancel, Qt::LeftButton);
    ASSERT_TRUE(testutil::waitFor([&] { return !s.canvas.filterRunning(); }));
    EXPECT_EQ(s.samples(), before);
    EXPECT_EQ(s.canvas.undoStack().eventCount(), events);
}

TEST(FilterDlg, EffectsWithoutAValueRunAtOnceAsOneStep)
{
    // Heights rise by 30 per column, so a mirrored row differs from its source: in the top row 100
    // at the left changes places with 1570 at the right.
    TestCanvas s(50, 20, [](int x, int y) { return 100 + x * 30 + y; });
    const std::vector<uint16_t> before = s.samples();
    FilterDlg d;
    ASSERT_TRUE(d.start(&s.canvas, Filter::FlipHorizontally, 0.25));
    EXPECT_FALSE(d.isVisible());
    // No OK is needed here: the edit closes by itself once the run is done.
    ASSERT_TRUE(testutil::waitFor([&] { return !s.canvas.editOpen(); }));
    EXPECT_EQ(s.samples(), filtered(before, Filter::FlipHorizontally, 0, 50, 20));
    EXPECT_EQ(s.canvas.undoStack().lastCheckPoint(), QStringLiteral("Flip Horizontally"));
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_EQ(s.samples(), before);
    // With no canvas, or one without a pattern, start() refuses.
    EXPECT_FALSE(d.start(nullptr, Filter::Blur, 0.25));
    CanvasEdit empty;
    EXPECT_FALSE(d.start(&empty, Filter::Blur, 0.25));
}
