// The drill dialog on a board 96 units deep: through holes and holes to a
// depth with each bit, the diameter, the suggestion for wide holes, metric
// boards, and what it hands back.
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "dialogs/cut/DrillDialog.h"
#include "model/cut/CutLimits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace dialogtest;

namespace {

// Checks the drill dialog's limits, which depend on one another: the bit bounds the diameter from
// below and the depth from above, the board bounds the depth too, and the hole's depth bounds the
// pass depth. A test builds the dialog on a board, loads it with setNewHole() or setHole(), and
// calls updateLimits() before it reads any limit or the state of OK. The fields show inches or
// centimetres, while setHole() and choice() work in board units, with a depth of 0 meaning a hole
// through the board.
class DrillDialogTest : public DialogTest
{
protected:
    // Owned by the fixture, so the board outlives the dialogs, which are local to the tests and
    // get a plain pointer to it. At 128 units per inch it is 0.75 inch thick.
    std::unique_ptr<Board> inchBoard = board(128, 96);

    // Chooses a bit as the user does.
    static void chooseBit(DrillDialog& d, int index)
    {
        d.cuttingBitComboBox->setCurrentIndex(index);
        // setCurrentIndex() does not emit textActivated(), which Qt keeps for choices made by the
        // user, so it is sent by hand. The index has to be set first, because the signal carries
        // the new text.
        emit d.cuttingBitComboBox->textActivated(d.cuttingBitComboBox->currentText());
    }
};

} // namespace

TEST_F(DrillDialogTest, Form)
{
    DrillDialog d(inchBoard.get(), TopFace);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Drill Tool"));
    EXPECT_GE(d.width(), 275);
    EXPECT_GE(d.height(), 224);
    EXPECT_EQ(d.buttonGroup1->title(), QStringLiteral("Hole Dimensions"));
    EXPECT_TRUE(d.thruButton->isChecked());
    EXPECT_FALSE(d.depthBox->isEnabled());
    EXPECT_FALSE(d.depthUnitLabel->isEnabled());
    EXPECT_EQ(d.thruLabel->text(), QStringLiteral("Through the Board"));
    // The depth field is disabled while the hole goes through, so the depth is switched on before
    // the tab order that ends in it is read.
    d.depthButton->setChecked(true);
    EXPECT_EQ(tabStops(&d, d.diameterBox, 4), (QList<QWidget*>{d.diameterBox, d.thruButton, d.depthButton, d.depthBox}));
    d.thruButton->setChecked(true);
    d.buttonHelp->click();
    EXPECT_EQ(hooks.topics, QList<int>{12});

    // A new hole: the 1/8 inch bit and diameter, no pass depth.
    d.setNewHole();
    d.updateLimits();
    EXPECT_EQ(d.cuttingBitComboBox->currentIndex(), 0);
    EXPECT_EQ(d.diameterBox->text(), QStringLiteral("0.125"));
    EXPECT_FALSE(d.maxPassDepthCheckBox->isChecked());
    EXPECT_FALSE(d.maxPassDepthFractionEdit->isEnabled());
    EXPECT_TRUE(d.buttonOk->isEnabled());
    // isHidden() gives the label's own state, which can be read before the dialog is on screen.
    EXPECT_TRUE(d.warningTextLabel->isHidden());
    picture(d, QStringLiteral("dialogs-drill"));
    // Radio buttons switch the depth field.
    d.depthButton->click();
    EXPECT_TRUE(d.depthBox->isEnabled());
    EXPECT_FALSE(d.thruLabel->isEnabled());
}

TEST_F(DrillDialogTest, ThroughAndToADepth)
{
    DrillDialog d(inchBoard.get(), TopFace);
    d.setNewHole();
    d.updateLimits();
    EXPECT_TRUE(d.buttonOk->isEnabled());

    // The 1/16 inch bit reaches 0.26 inch: not through this board.
    chooseBit(d, 2);
    EXPECT_EQ(d.thruLabel->text(), QStringLiteral("Through the Board (too thick)"));
    EXPECT_EQ(d.thruLabel->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_FALSE(d.buttonOk->isEnabled());
    picture(d, QStringLiteral("dialogs-drill-too-thick"));
    // To a depth it may go 0.26.
    d.depthButton->click();
    EXPECT_EQ(d.thruLabel->text(), QStringLiteral("Through the Board"));
    // Here the bit's reach is the limit, being less than the board's 0.75 inch. With the 1/8 inch
    // bit below, the board's thickness takes over.
    EXPECT_NEAR(d.depthMaximum, 0.26, 1e-6);
    d.depthBox->setText(QStringLiteral("0.26"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    d.depthBox->setText(QStringLiteral("0.27"));
    EXPECT_FALSE(d.buttonOk->isEnabled());

    // The 1/8 inch bit: (96 + 0.05) / 128.
    chooseBit(d, 0);
    EXPECT_NEAR(d.depthMaximum, 0.7504, 1e-4);
    const struct
    {
        QLineEdit* DrillDialog::*field;
        const char* text;
        bool valid;
    } cases[] = {
        {&DrillDialog::depthBox, "0.75", true},
        {&DrillDialog::depthBox, "0.76", false},
        {&DrillDialog::depthBox, "", false}, // 0 is not above 0
        {&DrillDialog::diameterBox, "0.125", true},
        {&DrillDialog::diameterBox, "0.1", false},
        {&DrillDialog::maxPassDepthFractionEdit, "0.0625", true},
        {&DrillDialog::maxPassDepthFractionEdit, "0.06", false},
        {&DrillDialog::maxPassDepthFractionEdit, "0.6", false}, // deeper than the hole
    };
    // Every round begins with a valid hole 0.5 deep and 0.25 wide, cut in passes of 0.1, so that a
    // refusal comes from the one field changed. A diameter of 0.125 just equals the 1/8 inch bit
    // and passes, while 0.1 is narrower than the bit. The pass depth of 0.6 would suit the board
    // but not the 0.5 inch hole.
    for (const auto& c : cases) {
        d.depthBox->setText(QStringLiteral("0.5"));
        d.diameterBox->setText(QStringLiteral("0.25"));
        d.maxPassDepthCheckBox->setChecked(true);
        d.maxPassDepthFractionEdit->setText(QStringLiteral("0.1"));
        ASSERT_TRUE(d.buttonOk->isEnabled());
        QLineEdit* field = d.*c.field;
        field->setText(QLatin1String(c.text));
        EXPECT_EQ(d.buttonOk->isEnabled(), c.valid) << field->objectName().toStdString() << " " << c.text;
        EXPECT_EQ(dialogutil::showsValid(field), c.valid) << field->objectName().toStdString() << " " << c.text;
    }

    // Through the board the pass depth may go to the board's depth.
    d.thruButton->click();
    EXPECT_NEAR(d.passDepthMaximum, 0.7504, 1e-4);
    // 0.7 would be refused for the 0.5 inch hole used above; through the board it is within the
    // limit.
    d.maxPassDepthFractionEdit->setText(QStringLiteral("0.7"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    EXPECT_EQ(d.depth(), 0);
}

TEST_F(DrillDialogTest, DiameterAndTheSuggestion)
{
    DrillDialog d(inchBoard.get(), TopFace);
    d.setNewHole();
    d.updateLimits();
    d.diameterBox->setText(QStringLiteral("0.1"));
    EXPECT_FALSE(dialogutil::showsValid(d.diameterBox));
    d.diameterBox->setText(QStringLiteral("0.125"));
    EXPECT_TRUE(dialogutil::showsValid(d.diameterBox));
    // The text stays 0.125, which was valid a moment ago: choosing another bit must check the
    // diameter again.
    chooseBit(d, 1); // 3/16 inch: the hole is narrower than the bit
    EXPECT_FALSE(dialogutil::showsValid(d.diameterBox));
    EXPECT_FALSE(d.buttonOk->isEnabled());
    d.diameterBox->setText(QStringLiteral("2"));
    EXPECT_FALSE(d.warningTextLabel->isHidden());
    // The suggestion appears at 2 inches but not yet at 1.5.
    d.diameterBox->setText(QStringLiteral("1.5"));
    EXPECT_TRUE(d.warningTextLabel->isHidden());
    d.diameterBox->setText(QStringLiteral("2"));
    d.depthButton->click();
    EXPECT_TRUE(d.warningTextLabel->isHidden()); // only for through holes
    // The validator keeps the diameter from going below 1/8 inch... as the
    // user types a minus sign.
    type(d.diameterBox, QStringLiteral("-1"));
    EXPECT_EQ(d.diameterBox->text(), QStringLiteral("1"));
}

TEST_F(DrillDialogTest, ExistingHolesAndWhatComesBack)
{
    DrillDialog d(inchBoard.get(), TopFace);
    // The arguments are depth, diameter, bit and pass depth, with the lengths in board units.
    // Divided by 128 they give the texts below: 64 is 0.500, 48 is 0.375 and 16 is 0.125.
    d.setHole(64, 48, st3_16, 16);
    d.updateLimits();
    EXPECT_TRUE(d.depthButton->isChecked());
    EXPECT_EQ(d.depthBox->text(), QStringLiteral("0.500"));
    EXPECT_EQ(d.diameterBox->text(), QStringLiteral("0.375"));
    EXPECT_EQ(d.cuttingBitComboBox->currentIndex(), 1);
    EXPECT_TRUE(d.maxPassDepthCheckBox->isChecked());
    EXPECT_EQ(d.maxPassDepthFractionEdit->text(), QStringLiteral("0.125"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    DrillDialog::Choice c = d.choice();
    // An unchanged hole must come back exactly as it went in, so the three decimals shown have to
    // be enough for these values: 0.375 times 128 is 48 again.
    EXPECT_DOUBLE_EQ(c.depth, 64);
    EXPECT_DOUBLE_EQ(c.diameter, 48);
    EXPECT_EQ(c.bit, st3_16);
    EXPECT_DOUBLE_EQ(c.maxPassDepth, 16);

    DrillDialog through(inchBoard.get(), TopFace);
    // A depth of 0 selects the through button, and noPassDepth leaves the pass depth unticked;
    // both come back unchanged from choice().
    through.setHole(0, 32, st8, CutLimits::noPassDepth);
    through.updateLimits();
    EXPECT_TRUE(through.thruButton->isChecked());
    EXPECT_FALSE(through.maxPassDepthCheckBox->isChecked());
    c = through.choice();
    EXPECT_EQ(c.depth, 0);
    EXPECT_EQ(c.maxPassDepth, CutLimits::noPassDepth);
}

TEST_F(DrillDialogTest, MetricBoards)
{
    // 95 units at 50 per centimetre make a board 1.9 cm thick.
    auto metric = board(50, 95, Centimeters);
    DrillDialog d(metric.get(), TopFace);
    for (QLabel* unit : {d.diameterUnitLabel, d.depthUnitLabel, d.maxPassDepthUnitLabel})
        EXPECT_EQ(unit->text(), QStringLiteral("cm"));
    d.setNewHole();
    d.updateLimits();
    // 1/8 inch is 0.3175 cm, shown with three decimals as 0.318. Rounding up keeps the default
    // valid, while 0.317 falls just below the bit's width.
    EXPECT_EQ(d.diameterBox->text(), QStringLiteral("0.318"));
    d.diameterBox->setText(QStringLiteral("0.317"));
    EXPECT_FALSE(dialogutil::showsValid(d.diameterBox));
    d.diameterBox->setText(QStringLiteral("0.318"));
    EXPECT_TRUE(dialogutil::showsValid(d.diameterBox));
    // The least pass depth is 1/16 inch on metric boards too: 0.0625 times 2.54.
    EXPECT_DOUBLE_EQ(d.passDepthMinimum, 0.15875);
    d.depthButton->click();
    d.depthBox->setText(QStringLiteral("1"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    // 1 cm at 50 units per centimetre.
    EXPECT_DOUBLE_EQ(d.choice().depth, 50);
}
