// Filter runs on the canvas: every layer filtered on the worker thread and
// the result checked against the effect's rule, previews restarting from
// the untouched samples, cancel putting them back, a rotation by 0 leaving
// the relief where it was, and the selection limiting the effect.
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "tests/common/Wait.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace canvastest;

namespace {

// Lets the worker's result arrive; false when it does not come.
bool waitForRun(CanvasEdit& canvas)
{
    bool done = false;
    auto c = QObject::connect(&canvas, &CanvasEdit::filterNotify, [&] { done = true; });
    testutil::waitFor([&] { return done; });
    QObject::disconnect(c);
    return done;
}

int ramp(int x, int y)
{
    return x < 3 ? 0 : 1000 + 90 * x + 13 * y;
}

std::vector<uint16_t> samplesOf(const CanvasEdit::EditObj* l)
{
    auto* p = static_cast<const CanvasEdit::PatternObj*>(l);
    return std::vector<uint16_t>(p->samples(), p->samples() + size_t(p->width()) * p->height());
}

} // namespace

TEST(CanvasFilter, EveryLayerFilteredThenOneStep)
{
    TestCanvas s(40, 30, ramp);
    s.canvas.addPattern(50, 10, makePattern(20, 20, ramp));
    std::vector<std::vector<uint16_t>> before;
    for (auto* l : s.canvas.layers())
        before.push_back(samplesOf(l));
    ASSERT_TRUE(s.canvas.beginFilter(Filter::Invert));
    ASSERT_TRUE(s.canvas.applyFilter(Filter::Invert, 0));
    EXPECT_TRUE(s.canvas.filterRunning());
    EXPECT_EQ(s.canvas.mousePress({QPoint(5, 5), Qt::LeftButton, {}}), CanvasInput::Handled);
    ASSERT_TRUE(waitForRun(s.canvas));
    for (size_t i = 0; i < before.size(); ++i) {
        const auto after = samplesOf(s.canvas.layers()[i]);
        for (size_t k = 0; k < after.size(); ++k)
            ASSERT_EQ(after[k], before[i][k] ? 16385 - before[i][k] : 0) << i << " " << k;
    }
    EXPECT_EQ(s.host.progressDone, 100); // finished: 100 of 100
    EXPECT_EQ(s.host.progressTotal, 100);
    ASSERT_TRUE(s.canvas.acceptFilter());
    EXPECT_EQ(s.canvas.undoStack().lastCheckPoint(), Filter::effectName(Filter::Invert));
    ASSERT_TRUE(s.canvas.editUndo());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(samplesOf(s.canvas.layers()[i]), before[i]) << i;
}

TEST(CanvasFilter, PreviewsRestartAndCancelPutsBack)
{
    TestCanvas s(40, 30, ramp);
    const std::vector<uint16_t> before = s.samples();
    const int events = s.canvas.undoStack().eventCount();
    s.canvas.beginFilter(Filter::RaiseLower);
    s.canvas.applyFilter(Filter::RaiseLower, 100);
    s.canvas.applyFilter(Filter::RaiseLower, 200.4f); // at once: only this one counts
    ASSERT_TRUE(waitForRun(s.canvas));
    for (size_t k = 0; k < before.size(); ++k)
        ASSERT_EQ(s.samples()[k], before[k] ? std::min(before[k] + 200, 16384) : 0) << k;
    // The samples put back are told as a change, as the preview was.
    int told = 0;
    QObject::connect(&s.canvas, &CanvasEdit::patternChanged, [&told] { ++told; });
    s.canvas.endFilter(false);
    EXPECT_EQ(s.samples(), before);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(s.canvas.undoStack().eventCount(), events); // no pixels, and no empty step left
}

TEST(CanvasFilter, SelectionLimitsTheEffect)
{
    TestCanvas s(40, 30, ramp);
    s.canvas.addSelectArea(QRect(QPoint(10, 10), QPoint(19, 19)), SelectArea::Add);
    const std::vector<uint16_t> before = s.samples();
    s.canvas.beginFilter(Filter::Invert);
    s.canvas.applyFilter(Filter::Invert, 0);
    ASSERT_TRUE(waitForRun(s.canvas));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const int b = before[size_t(y) * 40 + x];
            const bool in = x >= 10 && x <= 19 && y >= 10 && y <= 19;
            ASSERT_EQ(s.at(x, y), in && b ? 16385 - b : b) << x << "," << y;
        }
    s.canvas.acceptFilter();
}

TEST(CanvasFilter, RotationByZeroKeepsTheReliefInPlace)
{
    Host host;
    CanvasEdit canvas(&host);
    canvas.paddingMargin = 20;
    auto* layer = canvas.addPattern(0, 0, makePattern(30, 16, [](int x, int y) { return 500 + 37 * x + 11 * y; }));
    const QRect content = layer->pattern().boundsRect().translated(layer->rect().topLeft());
    const QRect rect = layer->rect();
    std::vector<int> before;
    for (int y = content.top(); y <= content.bottom(); ++y)
        for (int x = content.left(); x <= content.right(); ++x)
            before.push_back(canvas.compositeAt({x, y}));
    canvas.beginFilter(Filter::Rotate);
    canvas.applyFilter(Filter::Rotate, 0, true); // accepts itself when done
    ASSERT_TRUE(waitForRun(canvas));
    EXPECT_FALSE(canvas.editOpen());
    // The new pattern: the bounds of the rotated samples and the margin.
    const QRect b = layer->pattern().boundsRect();
    EXPECT_EQ(layer->width(), b.width() + 40);
    EXPECT_EQ(layer->height(), b.height() + 40);
    size_t i = 0;
    for (int y = content.top(); y <= content.bottom(); ++y)
        for (int x = content.left(); x <= content.right(); ++x, ++i)
            ASSERT_EQ(canvas.compositeAt({x, y}), before[i]) << x << "," << y;
    ASSERT_TRUE(canvas.editUndo());
    EXPECT_EQ(layer->rect(), rect);
}

TEST(CanvasFilter, ACanvasGoesAwayInTheMiddleOfARun)
{
    // A slow effect on a large map, abandoned at once: nothing may run on.
    auto s = std::make_unique<TestCanvas>(1500, 1000, ramp);
    s->canvas.beginFilter(Filter::Median);
    s->canvas.applyFilter(Filter::Median, 6);
    s.reset();
    SUCCEED();
}
