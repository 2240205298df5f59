// The bit selection dialog: its lists, the limits of its three fields on a
// board 96 units deep, the OK rule, and what it hands back.
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "dialogs/cut/BitSelectDialog.h"
#include "model/cut/CutLimits.h"
#include "bits/Bit.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

using namespace dialogtest;

namespace {

class BitSelectDialogTest : public DialogTest
{
protected:
    std::unique_ptr<Board> inchBoard = board(128, 96);

    static QList<Bit*> listed(const QListWidget* list)
    {
        QList<Bit*> bits;
        for (int i = 0; i < list->count(); ++i)
            bits.append(static_cast<BitSelectDialog::BitEntry*>(list->item(i))->bit);
        return bits;
    }
    static Bit* composite()
    {
        for (Bit* b : Bit::bits())
            if (b->type == Bit::Composite)
                return b;
        return nullptr;
    }
};

} // namespace

TEST_F(BitSelectDialogTest, ListsTheBitsAndShowsOnlyStraightOnes)
{
    BitSelectDialog d(inchBoard.get(), TopFace);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Select Bit"));
    EXPECT_TRUE(d.isSizeGripEnabled());
    EXPECT_GE(d.width(), 297);
    EXPECT_GE(d.height(), 383);
    ASSERT_EQ(d.tabWidget->count(), 1);
    EXPECT_EQ(d.tabWidget->tabText(0), QStringLiteral("Straight"));
    EXPECT_EQ(d.textLabel1->text(), QStringLiteral("<p align=\"right\">Depth:</p>"));
    EXPECT_EQ(d.textLabel2->text(), QStringLiteral("<p align=\"right\">Inset  :</p>"));
    EXPECT_EQ(d.noBitButton->text(), QStringLiteral("No Bit"));
    EXPECT_EQ(d.maxPassDepthCheckBox->text(), QStringLiteral("Max Pass Depth"));
    for (QLabel* unit : {d.carvingDepthUnitLabel, d.carvingInsetUnitLabel, d.maxPassDepthUnitLabel})
        EXPECT_EQ(unit->text(), QStringLiteral("in"));

    // Every bit of the list in its order, each kind in its own list, the
    // keyhole bits nowhere.
    QList<Bit*> straight, edge, macro;
    for (Bit* b : Bit::bits()) {
        if (b->hidden)
            continue;
        (b->type == Bit::Composite ? macro : b->isEdge() ? edge : straight).append(b);
    }
    EXPECT_EQ(listed(d.straightList), straight);
    EXPECT_EQ(listed(d.profileList), edge);
    EXPECT_EQ(listed(d.macroList), macro);
    EXPECT_EQ(macro.size(), 4);
    EXPECT_FALSE(listed(d.straightList).contains(keyhole3_8));
    EXPECT_EQ(d.straightList->item(0)->text(), straight[0]->name);
    EXPECT_FALSE(d.straightList->item(0)->icon().isNull());

    d.buttonHelp->click();
    EXPECT_EQ(hooks.topics, QList<int>{0});

    d.setBit(st8);
    d.setDepth(0.25 * 128);
    d.setMaxPassDepth(0.125 * 128);
    d.updateLimits();
    EXPECT_TRUE(d.buttonOk->isEnabled());
    picture(d, QStringLiteral("dialogs-bit-selection"));
}

TEST_F(BitSelectDialogTest, LimitsOnABoard96UnitsDeep)
{
    BitSelectDialog d(inchBoard.get(), TopFace);
    ASSERT_TRUE(d.setBit(st8));
    EXPECT_EQ(d.chosenBit, st8);
    EXPECT_EQ(d.carvingDepthBox->text(), QStringLiteral("0.063")); // the bit's default depth
    d.setMaxPassDepth(CutLimits::noPassDepth);
    d.updateLimits();
    EXPECT_NEAR(d.depthMaximum, 0.8169, 1e-4);
    EXPECT_DOUBLE_EQ(d.passDepthMinimum, 0.0625);
    EXPECT_DOUBLE_EQ(d.insetMinimum, -0.125);
    EXPECT_DOUBLE_EQ(d.insetMaximum, 0.125);
    EXPECT_TRUE(d.buttonOk->isEnabled());

    // Each field refuses its invalid values: red, and OK disabled.
    const struct
    {
        QLineEdit* BitSelectDialog::*field;
        const char* text;
        bool valid;
    } cases[] = {
        {&BitSelectDialog::carvingDepthBox, "0.8", true},
        {&BitSelectDialog::carvingDepthBox, "0.82", false},
        {&BitSelectDialog::carvingDepthBox, "0", false},
        {&BitSelectDialog::carvingDepthBox, "", false},
        {&BitSelectDialog::carvingInsetBox, "0.125", true},
        {&BitSelectDialog::carvingInsetBox, "0.13", false},
        {&BitSelectDialog::carvingInsetBox, "-0.13", false},
        {&BitSelectDialog::maxPassDepthBox, "0.0625", true},
        {&BitSelectDialog::maxPassDepthBox, "0.06", false},
        {&BitSelectDialog::maxPassDepthBox, "0.3", false}, // deeper than the depth
    };
    for (const auto& c : cases) {
        d.carvingDepthBox->setText(QStringLiteral("0.25"));
        d.carvingInsetBox->setText(QStringLiteral("0"));
        d.maxPassDepthCheckBox->setChecked(true);
        d.maxPassDepthBox->setText(QStringLiteral("0.1"));
        ASSERT_TRUE(d.buttonOk->isEnabled());
        QLineEdit* field = d.*c.field;
        field->setText(QLatin1String(c.text));
        EXPECT_EQ(d.buttonOk->isEnabled(), c.valid) << field->objectName().toStdString() << " " << c.text;
        EXPECT_EQ(dialogutil::showsValid(field), c.valid) << field->objectName().toStdString() << " " << c.text;
    }

    // Inset ranges follow the bit: a 1/16 inch bit, a 1/2 inch ballnose.
    d.setBit(st16);
    EXPECT_DOUBLE_EQ(d.insetMinimum, -0.0625);
    EXPECT_DOUBLE_EQ(d.insetMaximum, 0.0625);
    d.setBit(bn2);
    EXPECT_DOUBLE_EQ(d.insetMinimum, -0.25);
    EXPECT_DOUBLE_EQ(d.insetMaximum, 0.2);

    // Pass depth off: empty, disabled, valid, and "no maximum" handed back.
    d.maxPassDepthCheckBox->setChecked(true);
    d.maxPassDepthBox->setText(QStringLiteral("0.1"));
    d.maxPassDepthCheckBox->setChecked(false);
    EXPECT_TRUE(d.maxPassDepthBox->text().isEmpty());
    EXPECT_FALSE(d.maxPassDepthBox->isEnabled());
    EXPECT_TRUE(d.passDepthValid);
    d.carvingDepthBox->setText(QStringLiteral("0.5"));
    d.carvingInsetBox->setText(QStringLiteral("-0.125"));
    const BitSelectDialog::Choice c = d.choice();
    EXPECT_EQ(c.bit, bn2);
    EXPECT_DOUBLE_EQ(*c.depth, 64);
    EXPECT_DOUBLE_EQ(*c.inset, -16);
    EXPECT_EQ(*c.maxPassDepth, CutLimits::noPassDepth);
}

TEST_F(BitSelectDialogTest, TheBitRule)
{
    BitSelectDialog d(inchBoard.get(), TopFace);
    d.bitRequired = true;
    d.setBit(st8);
    d.updateLimits();
    EXPECT_TRUE(d.buttonOk->isEnabled());
    d.noBitButton->click();
    EXPECT_EQ(d.chosenBit, nullptr);
    EXPECT_FALSE(d.buttonOk->isEnabled());
    EXPECT_TRUE(d.straightList->selectedItems().isEmpty());
    // Picking a bit in the list chooses it again.
    d.straightList->setCurrentRow(3);
    EXPECT_EQ(d.chosenBit, static_cast<BitSelectDialog::BitEntry*>(d.straightList->item(3))->bit);
    EXPECT_TRUE(d.buttonOk->isEnabled());

    // Without the rule no bit is fine.
    d.bitRequired = false;
    d.noBitButton->click();
    EXPECT_TRUE(d.buttonOk->isEnabled());
    EXPECT_EQ(d.choice().bit, nullptr);

    // A macro or edge-profile bit is kept although its page is not shown;
    // a bit in no list changes nothing.
    Bit* macro = composite();
    ASSERT_TRUE(macro);
    EXPECT_TRUE(d.setBit(macro));
    EXPECT_EQ(d.chosenBit, macro);
    EXPECT_EQ(d.macroList->currentItem()->isSelected(), true);
    EXPECT_TRUE(d.setBit(ogee8_r));
    EXPECT_EQ(d.chosenBit, ogee8_r);
    EXPECT_TRUE(d.macroList->selectedItems().isEmpty());
    EXPECT_FALSE(d.setBit(keyhole3_8));
    EXPECT_EQ(d.chosenBit, ogee8_r);
    EXPECT_EQ(d.choice().bit, ogee8_r);

    // The entry set goes to the third visible row.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.setBit(st16);
    const int row = d.straightList->row(d.straightList->currentItem());
    const QScrollBar* bar = d.straightList->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), std::min(std::max(0, row - 2), bar->maximum()));
}

TEST_F(BitSelectDialogTest, ADisabledDepthAndADoubleClick)
{
    BitSelectDialog d(inchBoard.get(), TopFace);
    d.setBit(st8);
    d.carvingDepthBox->setEnabled(false);
    d.carvingDepthBox->setText(QStringLiteral("7"));
    d.setMaxPassDepth(0.1 * 128);
    d.updateLimits();
    EXPECT_FALSE(d.maxPassDepthCheckBox->isEnabled());
    EXPECT_FALSE(d.maxPassDepthCheckBox->isChecked());
    EXPECT_TRUE(d.maxPassDepthBox->text().isEmpty());
    EXPECT_FALSE(d.carvingInsetBox->isEnabled());
    EXPECT_TRUE(d.carvingInsetBox->text().isEmpty());
    EXPECT_TRUE(d.buttonOk->isEnabled()); // only the bit rule is left
    EXPECT_FALSE(d.choice().depth);
    EXPECT_FALSE(d.choice().inset);

    // A double click on the chosen row is OK for it: with a depth typed
    // that the field refuses (red, OK disabled) the dialog stays open and
    // hands back nothing; once the depth is one OK takes, it accepts.
    BitSelectDialog e(inchBoard.get(), TopFace);
    e.setBit(st8);
    e.updateLimits();
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    const auto typeDepth = [&](const char* text) {
        e.carvingDepthBox->setFocus();
        e.carvingDepthBox->selectAll();
        QTest::keyClicks(e.carvingDepthBox, QLatin1String(text));
    };
    const auto doubleClickRow = [&] {
        const QRect row = e.straightList->visualItemRect(e.straightList->currentItem());
        // Through the window system, which makes the second press a double
        // click.
        QTest::mouseDClick(e.windowHandle(), Qt::LeftButton, {},
                           e.straightList->viewport()->mapTo(&e, row.center()));
    };
    typeDepth("5");
    ASSERT_EQ(e.carvingDepthBox->text(), QStringLiteral("5"));
    ASSERT_FALSE(e.buttonOk->isEnabled());
    EXPECT_FALSE(dialogutil::showsValid(e.carvingDepthBox)) << "the refused depth is shown red";
    doubleClickRow();
    EXPECT_TRUE(e.isVisible()) << "a double click accepted a depth OK refuses";
    EXPECT_NE(e.result(), QDialog::Accepted);
    EXPECT_EQ(e.carvingDepthBox->text(), QStringLiteral("5")) << "the typed depth stays for the user to mend";
    EXPECT_EQ(e.chosenBit, st8);

    typeDepth("0.25");
    ASSERT_TRUE(e.buttonOk->isEnabled());
    doubleClickRow();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_FALSE(e.isVisible());
    ASSERT_TRUE(e.choice().depth);
    EXPECT_NEAR(*e.choice().depth, 0.25 * 128, 0.01);
}

// The bit is chosen with the mouse as with the keys: a click on a row fills
// the depth with the bit's own and enables OK. A dialog that opened without
// a bit keeps OK disabled until a bit is clicked or "No Bit" is pressed, so
// that OK never hands back "no bit" the user did not ask for.
TEST_F(BitSelectDialogTest, AClickOnARowChoosesItsBit)
{
    BitSelectDialog d(inchBoard.get(), TopFace);
    d.setBit(nullptr);
    d.carvingDepthBox->clear();
    d.setMaxPassDepth(CutLimits::noPassDepth);
    d.updateLimits();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_FALSE(d.buttonOk->isEnabled());
    // A depth typed is not enough: no bit is chosen yet.
    QTest::keyClicks(d.carvingDepthBox, QStringLiteral("0.25"));
    EXPECT_FALSE(d.buttonOk->isEnabled());
    EXPECT_FALSE(d.buttonOk->toolTip().isEmpty()) << "the disabled OK says what it waits for";

    const int rowNumber = 2;
    auto* entry = static_cast<BitSelectDialog::BitEntry*>(d.straightList->item(rowNumber));
    const QRect row = d.straightList->visualItemRect(entry);
    ASSERT_TRUE(d.straightList->viewport()->rect().contains(row.center()));
    QTest::mouseClick(d.straightList->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(d.chosenBit, entry->bit);
    // The bit's default depth (in inches, shown to three places).
    EXPECT_NE(d.carvingDepthBox->text(), QStringLiteral("0.25"));
    EXPECT_NEAR(lengthField::value(d.carvingDepthBox), entry->bit->defaultDepth(), 0.0005);
    EXPECT_TRUE(d.buttonOk->isEnabled());
    EXPECT_TRUE(d.buttonOk->toolTip().isEmpty());
    picture(d, QStringLiteral("dialogs-bit-selection-clicked"));

    // The next row by the key, as before.
    QTest::keyClick(d.straightList, Qt::Key_Down);
    EXPECT_EQ(d.chosenBit, static_cast<BitSelectDialog::BitEntry*>(d.straightList->item(rowNumber + 1))->bit);

    // "No Bit" is a choice of its own: OK hands back no bit.
    QTest::mouseClick(d.noBitButton, Qt::LeftButton);
    EXPECT_EQ(d.chosenBit, nullptr);
    EXPECT_TRUE(d.buttonOk->isEnabled());
    QTest::mouseClick(d.buttonOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.choice().bit, nullptr);
}

TEST_F(BitSelectDialogTest, MetricBoards)
{
    // 1.9 cm thick at 50 units per centimetre (127 per inch).
    auto metric = board(50, 95, Centimeters);
    BitSelectDialog d(metric.get(), TopFace);
    for (QLabel* unit : {d.carvingDepthUnitLabel, d.carvingInsetUnitLabel, d.maxPassDepthUnitLabel})
        EXPECT_EQ(unit->text(), QStringLiteral("cm"));
    d.setBit(st8);
    EXPECT_EQ(d.carvingDepthBox->text(), QStringLiteral("0.159")); // 1/16 inch in centimetres
    d.updateLimits();
    EXPECT_DOUBLE_EQ(d.passDepthMinimum, 0.15875);
    EXPECT_DOUBLE_EQ(d.insetMaximum, 0.125 * 2.54);
    // (95 + 0.5 + 127 x 0.063) / 50
    EXPECT_NEAR(d.depthMaximum, (95.5 + 127 * 0.063) / 50, 1e-9);
    d.carvingDepthBox->setText(QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(*d.choice().depth, 75);
}
