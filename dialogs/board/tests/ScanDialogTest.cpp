// The carve-on-scan dialog: its form, the smoothing it previews, and what
// its openers read back; and, under a virtual X server, a picture of it
// with the preview drawn.
#include "dialogs/board/VezozOvEridDialog.h"
#include "tests/common/Wait.h"
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "model/board/ScanSmoothing.h"
#include "views/area/ViewArea.h"
#include "views/gl/GLWin.h"
#include "views/gl/GlRecorder.h"
#include "views/pattern/PatternWin.h"

#include <QApplication>
#include <QCheckBox>
#include <QResizeEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

using namespace dialogtest;

namespace {

std::vector<uint16_t> samples(const Pattern& p)
{
    if (!p.data || !p.data->hasSamples())
        return {};
    return std::vector<uint16_t>(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

Pattern spike()
{
    const std::vector<uint16_t> map{0, 0, 0, 0, 160, 0, 0, 0, 0};
    Pattern p(QStringLiteral("scanned"), 3, 3, map.data());
    p.setRise(0.5f);
    return p;
}

// A rough scanned surface: ridges with noise, 2 by 1.25 inches at 128 per
// inch.
Pattern roughScan()
{
    const int w = 256, h = 160;
    std::vector<uint16_t> map(size_t(w) * h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const double ridge = 0.5 + 0.5 * std::sin(x * 0.08) * std::cos(y * 0.06);
            map[size_t(y) * w + x] = uint16_t(1 + 9000 * ridge + (seed >> 16) % 1500);
        }
    Pattern p(QStringLiteral("scanned"), w, h, map.data());
    p.setRise(0.6f);
    return p;
}

} // namespace

using ScanDialogTest = DialogTest;

TEST_F(ScanDialogTest, FormAndSmoothing)
{
    const Pattern scan = spike();
    VezozOvEridDialog d(nullptr, scan, std::make_unique<GlRecorder>());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("MyDialog"));
    EXPECT_TRUE(d.isSizeGripEnabled());
    EXPECT_GE(d.width(), 619);
    EXPECT_GE(d.height(), 326);
    EXPECT_EQ(d.widthTextLabel->text(), QStringLiteral("X"));
    EXPECT_EQ(d.heightTextLabel->text(), QStringLiteral("Y"));
    for (QLabel* unit : {d.textLabel3_2, d.textLabel3_3, d.textLabel3})
        EXPECT_EQ(unit->text(), QStringLiteral("Inches"));
    EXPECT_EQ(d.textLabel1->text(), QStringLiteral("Smooth"));
    EXPECT_EQ(d.conformCheckBox->text(), QStringLiteral("Conform rasters"));
    EXPECT_EQ(d.smoothSpinBox->maximum(), 9);
    EXPECT_GE(d.scanViewArea->minimumWidth(), 384);
    EXPECT_GE(d.scanViewArea->minimumHeight(), 256);
    ASSERT_TRUE(d.previewWin);
    EXPECT_EQ(d.previewWin->objectName(), QStringLiteral("Preview"));
    EXPECT_EQ(d.scanViewArea->view(), d.previewWin);

    // Built with no passes: the scan as it is, named "scan", shown.
    EXPECT_EQ(d.smoothedPattern.name, QStringLiteral("scan"));
    EXPECT_EQ(samples(d.smoothedPattern), samples(scan));
    EXPECT_EQ(samples(d.previewWin->pattern()), samples(scan));

    d.setFilterSteps(1);
    EXPECT_EQ(d.filterSteps(), 1);
    EXPECT_EQ(samples(d.smoothedPattern), (std::vector<uint16_t>{10, 21, 12, 22, 46, 8, 5, 8, 4}));
    EXPECT_EQ(samples(d.previewWin->pattern()), samples(d.smoothedPattern));
    EXPECT_FLOAT_EQ(d.smoothedPattern.data->rise, 0.5f);
    // Two, then three passes: three from the scan, not one more.
    d.setFilterSteps(2);
    d.setFilterSteps(3);
    EXPECT_EQ(samples(d.smoothedPattern), samples(smoothScan(scan, 3)));
    EXPECT_EQ(samples(d.scanPattern), samples(scan));

    // A resize recomputes with the passes shown. (Offscreen the dialog is
    // not shown: the platform has no OpenGL for its preview.)
    d.smoothedPattern = Pattern();
    QResizeEvent resized(QSize(700, 400), d.size());
    QApplication::sendEvent(&d, &resized);
    EXPECT_EQ(samples(d.smoothedPattern), samples(smoothScan(scan, 3)));

    d.setWidthLabel(12.5);
    d.setHeightLabel(3);
    EXPECT_EQ(d.widthTextLabel->text(), QStringLiteral("12.50"));
    EXPECT_EQ(d.heightTextLabel->text(), QStringLiteral("3.00"));
    d.setDepth(0.6);
    EXPECT_EQ(d.depthFractionEdit->text(), QStringLiteral("0.600"));
    EXPECT_FLOAT_EQ(float(d.depth()), 0.6f);
    d.setConform(true);
    EXPECT_TRUE(d.conform());
    d.setConform(false);
    EXPECT_FALSE(d.conform());
    EXPECT_EQ(d.buttonOk->text(), QStringLiteral("&OK"));
    // Offscreen the preview cannot be shown: the picture of the dialog is
    // taken with the preview hidden, and the one with it drawn comes from
    // the run under a virtual X server below.
    d.previewWin->hide();
    EXPECT_FALSE(screenshot::save(d.grab().toImage(), QStringLiteral("dialogs-carve-on-scan-offscreen")).isEmpty());
    d.buttonOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// Under a virtual X server with Mesa: the dialog with its preview drawn.
TEST_F(ScanDialogTest, PixelsOfTheDialogWithItsPreview)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !GLWin::hasOpenGL())
        GTEST_SKIP() << "no OpenGL windows here (run under xvfb-run with Mesa)";
    const Pattern scan = roughScan();
    VezozOvEridDialog d(nullptr, scan);
    d.setWidthLabel(2);
    d.setHeightLabel(1.25);
    d.setDepth(0.6);
    d.setFilterSteps(2);
    d.setConform(true);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::waitFor(
        [&] { return !d.previewWin->refinePending() && d.previewWin->presentedFrames() > 0; }));
    EXPECT_GE(d.previewWin->presentedFrames(), 1);
    const QImage preview = d.previewWin->grabFramebuffer();
    // Something was drawn: not all the clear colour.
    const QRgb corner = preview.pixel(2, 2);
    int differing = 0;
    for (int y = 0; y < preview.height(); y += 4)
        for (int x = 0; x < preview.width(); x += 4)
            differing += preview.pixel(x, y) != corner;
    EXPECT_GT(differing, 100);
    EXPECT_FALSE(screenshot::save(d.grab().toImage(), QStringLiteral("dialogs-carve-on-scan")).isEmpty());
}
