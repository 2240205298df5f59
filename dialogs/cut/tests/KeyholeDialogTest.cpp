// The keyhole dialog: the depth against the bit's reach and the board, the
// slot's direction on each face, and metric boards read and converted in
// centimetres throughout.
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "dialogs/cut/KeyholeDialog.h"
#include "model/cut/CutLimits.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace dialogtest;

using KeyholeDialogTest = DialogTest;

TEST_F(KeyholeDialogTest, FormAndTheDepthLimit)
{
    auto inch = board(128, 96); // 0.75 inch thick
    KeyholeDialog d(inch.get(), TopFace);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Keyhole Tool"));
    EXPECT_FALSE(d.isSizeGripEnabled());
    EXPECT_EQ(d.directionComboBox->count(), 4);
    EXPECT_EQ(d.directionComboBox->itemText(0), QStringLiteral("Up"));
    EXPECT_EQ(d.directionComboBox->itemText(3), QStringLiteral("Right"));
    EXPECT_EQ(d.depthUnitLabel->text(), QStringLiteral("in"));
    EXPECT_FALSE(d.depthUnitLabel->isEnabled());
    EXPECT_EQ(tabStops(&d, d.depthBox, 3), (QList<QWidget*>{d.depthBox, d.buttonOk, d.buttonCancel}));

    d.setNewKeyhole();
    EXPECT_EQ(d.depthBox->text(), QStringLiteral("0.325"));
    EXPECT_EQ(d.directionComboBox->currentIndex(), CutLimits::Up);
    EXPECT_EQ(d.lengthBox->text(), QStringLiteral("0.750"));
    d.updateDepthLimits();
    EXPECT_NEAR(d.depthMaximum, 0.45, 1e-6); // the bit's reach
    EXPECT_TRUE(d.buttonOk->isEnabled());
    picture(d, QStringLiteral("dialogs-keyhole"));

    const struct
    {
        const char* text;
        bool valid;
    } depths[] = {{"0.45", true}, {"0.46", false}, {"0", true}, {"0.2", true}};
    for (const auto& c : depths) {
        d.depthBox->setText(QLatin1String(c.text));
        EXPECT_EQ(d.buttonOk->isEnabled(), c.valid) << c.text;
        EXPECT_EQ(dialogutil::showsValid(d.depthBox), c.valid) << c.text;
    }
    // Neither field takes a minus sign, nor the depth a whole number above
    // its maximum.
    type(d.depthBox, QStringLiteral("-0.3"));
    EXPECT_EQ(d.depthBox->text(), QStringLiteral("0.3"));
    type(d.depthBox, QStringLiteral("1"));
    EXPECT_TRUE(d.depthBox->text().isEmpty());
    type(d.lengthBox, QStringLiteral("-2"));
    EXPECT_EQ(d.lengthBox->text(), QStringLiteral("2"));

    // A thinner board: its thickness is the limit.
    auto thin = board(128, 48);
    KeyholeDialog t(thin.get(), TopFace);
    t.setNewKeyhole();
    t.updateDepthLimits();
    EXPECT_DOUBLE_EQ(t.depthMaximum, 0.375);
    EXPECT_TRUE(t.buttonOk->isEnabled());
}

TEST_F(KeyholeDialogTest, SlotsOnEachFace)
{
    auto inch = board(128, 96);
    const struct
    {
        Face face;
        int direction;
        double x, y;
    } cases[] = {{TopFace, CutLimits::Up, 0, -96},    {TopFace, CutLimits::Down, 0, 96},
                 {TopFace, CutLimits::Left, -96, 0},  {TopFace, CutLimits::Right, 96, 0},
                 {BackFace, CutLimits::Up, 0, 96},    {BackFace, CutLimits::Down, 0, -96}};
    for (const auto& c : cases) {
        KeyholeDialog d(inch.get(), c.face);
        d.setNewKeyhole();
        d.directionComboBox->setCurrentIndex(c.direction);
        const QelMath::Vector2d v = d.slotVector();
        EXPECT_DOUBLE_EQ(v.x, c.x) << c.face << " " << c.direction;
        EXPECT_DOUBLE_EQ(v.y, c.y) << c.face << " " << c.direction;
        // Opened again on that keyhole: the same direction and length, and
        // OK without a change puts the end where it was.
        KeyholeDialog again(inch.get(), c.face);
        again.setKeyhole(d.choice().depth, v);
        EXPECT_EQ(again.directionComboBox->currentIndex(), c.direction);
        EXPECT_EQ(again.lengthBox->text(), QStringLiteral("0.750"));
        EXPECT_DOUBLE_EQ(again.choice().slot.x, c.x);
        EXPECT_DOUBLE_EQ(again.choice().slot.y, c.y);
        EXPECT_DOUBLE_EQ(again.choice().depth, 0.325f * 128);
    }
    KeyholeDialog d(inch.get(), TopFace);
    d.setDirection({30, 30}); // off the axes
    EXPECT_EQ(d.directionComboBox->currentIndex(), CutLimits::Left);
}

TEST_F(KeyholeDialogTest, MetricBoardsStayInCentimetres)
{
    // 1.9 cm thick at 50 units per centimetre.
    auto metric = board(50, 95, Centimeters);
    KeyholeDialog d(metric.get(), TopFace);
    EXPECT_EQ(d.depthUnitLabel->text(), QStringLiteral("cm"));
    EXPECT_EQ(d.lengthUnitLabel->text(), QStringLiteral("cm"));
    d.setNewKeyhole();
    EXPECT_EQ(d.depthBox->text(), QStringLiteral("0.825")); // 0.325 inch (the bit keeps it in single precision)
    EXPECT_EQ(d.lengthBox->text(), QStringLiteral("1.905")); // 0.75 inch
    d.updateDepthLimits();
    // The bit reaches 0.45 inch, 1.143 cm: below the board's 1.9 cm.
    EXPECT_NEAR(d.depthMaximum, 1.143, 1e-6);
    d.depthBox->setText(QStringLiteral("1.1"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    d.depthBox->setText(QStringLiteral("1.2"));
    EXPECT_FALSE(d.buttonOk->isEnabled());
    d.depthBox->setText(QStringLiteral("1"));
    // Centimetres into board units at 50 per centimetre.
    const KeyholeDialog::Choice c = d.choice();
    EXPECT_DOUBLE_EQ(c.depth, 50);
    EXPECT_NEAR(c.slot.y, -95.25, 1e-4);
    EXPECT_EQ(c.slot.x, 0);
    picture(d, QStringLiteral("dialogs-keyhole-metric"));
}
