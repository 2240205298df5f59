// The colorization and leveling dialogs through their dial, boxes, sliders
// and buttons, each on a hand-made 8 x 8 map whose expected colours and
// levelled heights are worked out here.
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/settings/tests/LevelingExpect.h"
#include "patterneditor/ui/canvas/CanvasView.h"
#include "patterneditor/ui/dialogs/ColorizationDlg.h"
#include "patterneditor/ui/dialogs/LevelingDlg.h"
#include "foundation/ui/DoubleBox.h"
#include "views/area/ViewArea.h"

#include <QCheckBox>
#include <QDial>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include "tests/common/Wait.h"

#include <gtest/gtest.h>

using namespace canvastest;

namespace {

int hills(int x, int y)
{
    return 300 + 97 * x + 41 * y + (x * y % 5) * 13;
}

// The colour a height shows in, from the palette's rules: its index (0 for
// no height, else a 64th of it less one, at least 1) holds the colour of
// step (index - offset) mod 256: a hue stepping 1.2 degrees when coloured,
// else that grey.
QRgb expectedColour(int height, int offset, bool coloured)
{
    if (height == 0)
        return qRgba(0, 0, 0, 0);
    const int index = std::max(1, height / 64 - 1);
    const int j = ((index - offset) % 256 + 256) % 256;
    if (!coloured)
        return qRgb(j, j, j);
    const double b = j * 1.2 * M_PI / 180;
    return qRgb(0, int((std::cos(b) * 0.5 + 0.5) * 255), int((-std::sin(b) * 0.5 + 0.5) * 255));
}

} // namespace

TEST(ColorizationDlg, DialAndBoxRotateThePaletteOfTheCanvas)
{
    TestCanvas s(8, 8, hills);
    ViewArea area(nullptr, "area");
    area.resize(200, 200);
    CanvasView view(&s.canvas, &area);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ColorizationDlg d;
    d.follow(&view);
    QSignalSpy sent(&d, &ColorizationDlg::colorChanged);
    d.show();
    auto check = [&](int offset, bool coloured) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int h = s.at(x, y);
                ASSERT_EQ(view.colorTable()[CanvasView::indexOf(h)], expectedColour(h, offset, coloured))
                    << x << "," << y << " offset " << offset;
            }
    };

    d.colorizationDial->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(d.colorizationDial, Qt::Key_Right);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.last()[0].toInt(), 3);
    EXPECT_EQ(d.colorizationBox->value(), 3);
    check(3, true);

    QLineEdit* edit = d.colorizationBox->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("200"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(d.colorizationDial->value(), 200);
    check(200, true);

    QTest::mouseClick(d.noColorBox, Qt::LeftButton, {}, QPoint(8, d.noColorBox->height() / 2));
    EXPECT_FALSE(d.isColorOK());
    EXPECT_EQ(sent.last()[0].toInt(), 200);
    check(200, false);

    // Cancel goes back to what the dialog showed when it opened.
    QTest::mouseClick(d.buttonCancel, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.colorizationDial->value(), 0);
    EXPECT_TRUE(d.isColorOK());
    check(0, true);

    d.show();
    d.colorizationDial->setValue(17);
    QTest::mouseClick(d.buttonOk, Qt::LeftButton);
    d.show();
    EXPECT_EQ(d.colorizationDial->value(), 17); // OK keeps it
    sent.clear();
    QTest::mouseClick(d.resetButton, Qt::LeftButton);
    EXPECT_EQ(d.colorizationBox->value(), 0);
    EXPECT_FALSE(d.noColorBox->isChecked());
    EXPECT_EQ(sent.last()[0].toInt(), 0);
    check(0, true);
}

TEST(LevelingDlg, AngleControlsEchoEachOtherAndPreviewOnce)
{
    LevelingDlg d;
    QSignalSpy previews(&d, &LevelingDlg::applyLeveling);
    d.XSlider->setFocus();
    QTest::keyClick(d.XSlider, Qt::Key_Up);
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(d.XSlider->value(), 1);
    EXPECT_EQ(d.XSPinBox->text(), QStringLiteral("0.1"));
    QLineEdit* edit = d.YSPinBox->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("0.7"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(d.YSlider->value(), 7);
    EXPECT_EQ(previews.size(), 2);
    QTest::mouseClick(d.cbDither, Qt::LeftButton, {}, QPoint(8, d.cbDither->height() / 2));
    EXPECT_EQ(previews.size(), 3);
    EXPECT_TRUE(d.getDithering());

    d.setRange(10);
    d.depthSpinBox->setValue(50);
    EXPECT_EQ(d.getOffset(), 10);
    EXPECT_EQ(d.depthSlider->minimum(), -10);
    d.setMaxAngle(2.5);
    EXPECT_EQ(d.XSlider->maximum(), 25);
    EXPECT_EQ(d.YSPinBox->minimum(), -25);
    EXPECT_EQ(d.getMaxAngle(), 2.5);
}

TEST(LevelingDlg, LevelsAHandMadeMapAsOneStepAndCancelRestores)
{
    TestCanvas s(8, 8, hills);
    s.canvas.resolution = 16;
    s.layer->pattern().data->rise = 0.5f;
    const std::vector<uint16_t> before = s.samples();
    LevelingDlg d;
    d.attach(&s.canvas);
    QSignalSpy previews(&d, &LevelingDlg::applyLeveling);

    s.canvas.doLeveling(QPoint(2, 3));
    ASSERT_TRUE(d.isVisible());
    ASSERT_TRUE(s.canvas.levelingActive());
    EXPECT_EQ(previews.size(), 1); // the first preview: a level plane
    EXPECT_DOUBLE_EQ(d.patternDepth, 0.5);
    EXPECT_EQ(d.getPatBounds(), QRect(0, 0, 8, 8));
    EXPECT_EQ(d.getRange(), 10);

    d.XSlider->setFocus();
    for (int i = 0; i < 5; ++i) // half a degree
        QTest::keyClick(d.XSlider, Qt::Key_Up);
    d.depthSlider->setFocus();
    QTest::keyClick(d.depthSlider, Qt::Key_Right);
    QTest::keyClick(d.depthSlider, Qt::Key_Right);
    EXPECT_EQ(previews.size(), 8);
    // The previews are levelled on the worker: the last one shows.
    ASSERT_TRUE(testutil::waitFor([&] { return !s.canvas.levelingPending(); }));
    double stretch = 0;
    const std::vector<double> expected = levelexpect::levelled(before, 2, 3, 5, 0, 2, 0.5, 16, &stretch);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR(s.samples()[size_t(i)], expected[size_t(i)], stretch + 1) << i;
    QTest::mouseClick(d.buttonOk, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(s.canvas.levelingActive());
    const std::vector<uint16_t> levelled = s.samples();
    EXPECT_NE(levelled, before);
    EXPECT_EQ(s.canvas.undoStack().lastCheckPoint(), QStringLiteral("Apply Leveling"));
    ASSERT_TRUE(s.canvas.editUndo());
    EXPECT_EQ(s.samples(), before);

    // A second levelling starts from the controls at rest and the depth of
    // now; Cancel leaves the map as it was.
    s.canvas.doLeveling(QPoint(5, 5));
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.XSlider->value(), 0);
    EXPECT_EQ(d.getOffset(), 0);
    QTest::keyClick(d.YSlider, Qt::Key_Right);
    QTest::mouseClick(d.buttonCancel, Qt::LeftButton);
    EXPECT_TRUE(d.getCanceled());
    EXPECT_FALSE(s.canvas.levelingActive());
    EXPECT_EQ(s.samples(), before);
}
