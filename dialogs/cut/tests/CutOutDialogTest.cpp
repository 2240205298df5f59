// The cut-out dialog: "Board Too Thick", the field limits in either unit,
// the lists that change their texts but not their values on metric boards,
// values the selection's carvings differ in, and what it hands back.
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "dialogs/cut/CutOutDialog.h"
#include "model/cut/CutLimits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace dialogtest;

namespace {

// Checks the cut-out dialog from loading to the Choice it hands back. The setters load the values
// of the selected carvings together with the board's units per inch or centimetre, prepare() then
// fits limits, labels and list texts to a board, and choice() converts the result back into board
// units. Calling prepare() again with another board must renew the limits and texts but keep what
// is chosen. In a Choice, a value left undecided is empty, so it can be told apart from a chosen
// one.
class CutOutDialogTest : public DialogTest
{
protected:
    static QStringList texts(const QComboBox* box)
    {
        QStringList t;
        for (int i = 0; i < box->count(); ++i)
            t.append(box->itemText(i));
        return t;
    }
};

} // namespace

TEST_F(CutOutDialogTest, Form)
{
    CutOutDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Cut-Out Control"));
    EXPECT_GE(d.width(), 291);
    EXPECT_GE(d.height(), 291);
    // The bits are not listed by size: index 1 is 3/16 inch and index 2 is 1/16 inch, which the
    // tests below rely on when they set an index.
    EXPECT_EQ(texts(d.cuttingBitComboBox),
              (QStringList{"1/8 inch", "3/16 inch", "1/16 inch"}));
    EXPECT_EQ(texts(d.minimumTabsCombo), (QStringList{"None", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(texts(d.tabSpacingCombo),
              (QStringList{"1 Tab / Foot", "2 Tabs / Foot", "3 Tabs / Foot", "4 Tabs / Foot", "5 Tabs / Foot",
                           "6 Tabs / Foot", "7 Tabs / Foot", "8 Tabs / Foot"}));
    EXPECT_EQ(texts(d.tabHeightCombo), (QStringList{"1 / 16 Inch", "1 / 8 Inch", "3 / 16 Inch", "1 / 4 Inch"}));
    EXPECT_EQ(d.buttonGroup1->title(), QStringLiteral("Tab Settings"));
    EXPECT_EQ(d.buttonOk->text(), QStringLiteral("Accept"));
    EXPECT_EQ(d.flipButton->text(), QStringLiteral("Flip Cut"));
    EXPECT_EQ(d.hideButton->text(), QStringLiteral("Hide Cut-Out"));
    EXPECT_TRUE(d.hideButton->isCheckable());
    EXPECT_GE(d.boardTooThickLabel->minimumWidth(), 90);
    EXPECT_EQ(d.boardTooThickLabel->text(), QStringLiteral("<font color=\"#ff0000\">Board Too Thick</font>"));
    // No Cancel: closing the window rejects.
    for (QPushButton* b : d.findChildren<QPushButton*>())
        EXPECT_FALSE(b->text().contains(QLatin1String("Cancel")));
    d.show();
    d.close();
    EXPECT_EQ(d.result(), QDialog::Rejected);

    auto inch = board(128, 96);
    d.setMinimumTabs(3);
    d.setTabSpacing(2);
    d.setTabHeight(1);
    d.setInset(0, 128);
    // 32 units at 128 per inch make a pass depth of 0.25 inch.
    d.setMaxPassDepth(32, 128);
    d.prepare(inch.get(), TopFace);
    picture(d, QStringLiteral("dialogs-cut-out"));
}

TEST_F(CutOutDialogTest, BoardTooThickAndTheFieldLimits)
{
    CutOutDialog d;
    d.setInset(0, 128);
    d.setMaxPassDepth(CutLimits::noPassDepth, 128);
    auto thick = board(128, 192); // 1.5 inch
    d.cuttingBitComboBox->setCurrentIndex(2); // 1/16 inch, reaching 0.26 inch
    d.prepare(thick.get(), TopFace);
    // isHidden() reads the label's own state, whereas isVisible() would be false for any child of
    // a dialog that is not on screen yet.
    EXPECT_FALSE(d.boardTooThickLabel->isHidden());
    EXPECT_FALSE(d.buttonOk->isEnabled());
    // The longer reach of one inch is still short of the 1.5 inch board, so changing the bit must
    // not clear the warning.
    ASSERT_TRUE(chooseItem(d.cuttingBitComboBox, 0)); // 1/8 inch: an inch
    EXPECT_FALSE(d.boardTooThickLabel->isHidden());
    EXPECT_FALSE(d.buttonOk->isEnabled());
    picture(d, QStringLiteral("dialogs-cut-out-too-thick"));

    auto inch = board(128, 96);
    d.prepare(inch.get(), TopFace);
    EXPECT_TRUE(d.boardTooThickLabel->isHidden());
    EXPECT_TRUE(d.buttonOk->isEnabled());
    // The limit lies slightly above the board's 0.75 inch: (96 + 0.05) / 128 = 0.75039. The small
    // allowance keeps a pass of exactly the board's thickness valid.
    EXPECT_NEAR(d.passDepthMaximum, 0.75039, 1e-5);
    EXPECT_DOUBLE_EQ(d.passDepthMinimum, 0.0625);

    const struct
    {
        QLineEdit* CutOutDialog::*field;
        const char* text;
        bool valid;
    } cases[] = {
        {&CutOutDialog::insetFractionEdit, "0.125", true},  {&CutOutDialog::insetFractionEdit, "0.126", false},
        {&CutOutDialog::insetFractionEdit, "-0.125", true}, {&CutOutDialog::insetFractionEdit, "-0.2", false},
        {&CutOutDialog::maxPassDepthFractionEdit, "0.75", true},
        {&CutOutDialog::maxPassDepthFractionEdit, "0.76", false},
        {&CutOutDialog::maxPassDepthFractionEdit, "0.05", false},
        {&CutOutDialog::maxPassDepthFractionEdit, "", false},
    };
    // Each round starts from values that are valid together, so a disabled OK can be put down to
    // the one field under test. The member pointer picks that field. setText() goes past a
    // QLineEdit's validator, which lets out-of-range text reach the dialog's own check.
    for (const auto& c : cases) {
        d.insetFractionEdit->setText(QStringLiteral("0"));
        d.maxPassDepthCheckBox->setChecked(true);
        d.maxPassDepthFractionEdit->setText(QStringLiteral("0.25"));
        ASSERT_TRUE(d.buttonOk->isEnabled());
        QLineEdit* field = d.*c.field;
        field->setText(QLatin1String(c.text));
        EXPECT_EQ(d.buttonOk->isEnabled(), c.valid) << field->objectName().toStdString() << " " << c.text;
        EXPECT_EQ(dialogutil::showsValid(field), c.valid) << field->objectName().toStdString() << " " << c.text;
    }

    // Unticking the pass depth empties and disables it; no maximum goes back.
    d.maxPassDepthCheckBox->setChecked(false);
    EXPECT_TRUE(d.maxPassDepthFractionEdit->text().isEmpty());
    EXPECT_FALSE(d.maxPassDepthFractionEdit->isEnabled());
    EXPECT_TRUE(d.buttonOk->isEnabled());
    d.insetFractionEdit->setText(QStringLiteral("0.0625"));
    d.cuttingBitComboBox->setCurrentIndex(1);
    const CutOutDialog::Choice c = d.choice();
    // An unticked box gives back the noPassDepth value rather than an empty optional, which would
    // mean that the carvings keep their own depths.
    EXPECT_EQ(*c.maxPassDepth, CutLimits::noPassDepth);
    // 0.0625 inch times 128 units per inch is 8 units.
    EXPECT_DOUBLE_EQ(*c.inset, 8);
    EXPECT_EQ(c.cutBit, st3_16);
}

TEST_F(CutOutDialogTest, MetricBoardsReadInTheirOwnUnits)
{
    CutOutDialog d;
    d.setMinimumTabs(2);
    d.setTabSpacing(3, true); // the selection's carvings differ
    d.setTabHeight(2);
    d.setInset(0, 50);
    d.setMaxPassDepth(CutLimits::noPassDepth, 50);
    // The eight spacings plus the empty item that stands in front while the carvings differ.
    ASSERT_EQ(d.tabSpacingCombo->count(), 9);
    EXPECT_TRUE(d.tabSpacingCombo->itemText(0).isEmpty());
    EXPECT_EQ(d.tabSpacingCombo->currentIndex(), 0);

    auto metric = board(50, 95, Centimeters);
    d.prepare(metric.get(), TopFace);
    EXPECT_EQ(d.insetUnitLabel->text(), QStringLiteral("cm"));
    EXPECT_EQ(d.maxPassDepthUnitLabel->text(), QStringLiteral("cm"));
    EXPECT_DOUBLE_EQ(d.insetMinimum, -0.3175);
    // The inch limits times 2.54: 0.125 becomes 0.3175 for the inset, and 0.0625 becomes 0.15875
    // for the pass depth.
    EXPECT_DOUBLE_EQ(d.insetMaximum, 0.3175);
    EXPECT_DOUBLE_EQ(d.passDepthMinimum, 0.15875);
    // The empty item and the current choices survive the new texts.
    EXPECT_EQ(texts(d.tabSpacingCombo),
              (QStringList{"", "3 Tabs / meter", "7 Tabs / meter", "10 Tabs / meter", "13 Tabs / meter",
                           "16 Tabs / meter", "20 Tabs / meter", "23 Tabs / meter", "26 Tabs / meter"}));
    EXPECT_EQ(d.tabSpacingCombo->currentIndex(), 0);
    // Sixteenths of an inch in millimetres, rounded to one decimal: 3/16 inch is 4.7625 mm and
    // reads 4.8.
    EXPECT_EQ(texts(d.tabHeightCombo), (QStringList{"1.6 mm", "3.2 mm", "4.8 mm", "6.4 mm"}));
    EXPECT_EQ(d.tabHeightCombo->currentIndex(), 2);
    picture(d, QStringLiteral("dialogs-cut-out-metric"));

    // Left on the empty item, the spacing stays as each carving has it.
    CutOutDialog::Choice c = d.choice();
    EXPECT_EQ(*c.minimumTabs, 2);
    EXPECT_FALSE(c.tabSpacing);
    EXPECT_EQ(*c.tabHeight, 2);
    d.tabSpacingCombo->setCurrentIndex(4);
    // With the empty item at index 0, index 4 is "13 Tabs / meter", which stands for 4 tabs per
    // foot, so the value is 4 too.
    EXPECT_EQ(*d.choice().tabSpacing, 4);
    // Back on an inch board: inch texts at the same indices.
    auto inch = board(128, 96);
    d.prepare(inch.get(), TopFace);
    EXPECT_EQ(d.tabSpacingCombo->currentText(), QStringLiteral("4 Tabs / Foot"));
    // The carvings agree again: the empty item goes.
    d.setTabSpacing(5);
    EXPECT_EQ(d.tabSpacingCombo->count(), 8);
    // The value must not shift when the empty item goes, although each text moves up by one index.
    EXPECT_EQ(*d.choice().tabSpacing, 5);

    // Defaults for new projects go to the settings store.
    c = d.choice();
    c.globalDefault = true;
    CutOutDialog::storeGlobalDefaults(c);
    QelSettings s;
    // The stored numbers are the values of the Choice, not the list texts: 2 tabs at least,
    // spacing 5 as set last, and height 2, which is the zero-based index of 3/16 inch.
    EXPECT_EQ(s.readNumEntry(QStringLiteral("defaultMinimumTabs"), -1), 2);
    EXPECT_EQ(s.readNumEntry(QStringLiteral("defaultTabSpacing"), -1), 5);
    EXPECT_EQ(s.readNumEntry(QStringLiteral("defaultTabHeight"), -1), 2);
}
