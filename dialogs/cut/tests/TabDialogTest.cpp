// The tab dialog: the depth between the tab's height and the board's
// thickness, the OK rule, the reset, the items for lengths, and a board of
// another resolution.
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "dialogs/cut/TabDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace dialogtest;

namespace {

class TabDialogTest : public DialogTest
{
protected:
    // Picks an item as the user does: the list opened and the item clicked.
    static void pick(QComboBox* box, int index) { ASSERT_TRUE(chooseItem(box, index)) << index; }
};

} // namespace

TEST_F(TabDialogTest, Form)
{
    TabDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Create Tabs"));
    EXPECT_TRUE(d.isSizeGripEnabled());
    EXPECT_GE(d.width(), 289);
    EXPECT_GE(d.height(), 209);
    const QStringList styles{"", "None", "Wedge", "Round", "Flat"};
    ASSERT_EQ(d.tabStyleComboBox->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.tabStyleComboBox->itemText(i), styles[i]);
    const QStringList sizes{"", "1/8", "3/16", "1/4"};
    for (QComboBox* c : {d.tabWidthComboBox, d.tabHeightComboBox})
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c->itemText(i), sizes[i]);
    EXPECT_EQ(d.tabUnitsTextLabel->text(), QStringLiteral("in."));
    EXPECT_EQ(d.tabStyleTextLabel->text(), QStringLiteral("<p align=\"center\">Tab Style</p>"));

    // Opened while the style is "None": Wedge, 1/8 by 1/8, the full thickness.
    d.prepare(false, 128, 96, true);
    EXPECT_EQ(d.placeTabProfile(), TabDialog::Wedge);
    EXPECT_EQ(d.placeTabWidth().value(), 16);
    EXPECT_EQ(d.placeTabHeight().value(), 16);
    EXPECT_EQ(d.tabDepthFractionEdit->text(), QStringLiteral("0.750"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    picture(d, QStringLiteral("dialogs-tabs"));
}

TEST_F(TabDialogTest, DepthBetweenTabHeightAndThickness)
{
    TabDialog d;
    d.prepare(false, 128, 96, true);
    const struct
    {
        int height;
        const char* depth;
        bool valid;
    } cases[] = {
        {1, "0.75", true}, {1, "0.76", false}, {1, "0.1", false}, // 12.8 units, shallower than 1/8
        {3, "0.25", true}, {3, "0.24", false}, {2, "0.1875", true},
    };
    for (const auto& c : cases) {
        pick(d.tabHeightComboBox, c.height);
        d.tabDepthFractionEdit->setText(QLatin1String(c.depth));
        EXPECT_EQ(d.depthValid, c.valid) << c.height << " " << c.depth;
        EXPECT_EQ(dialogutil::showsValid(d.tabDepthFractionEdit), c.valid) << c.depth;
        EXPECT_EQ(d.buttonOk->isEnabled(), c.valid) << c.depth;
    }
    // A smaller height makes the shallow depth valid again.
    pick(d.tabHeightComboBox, 3);
    d.tabDepthFractionEdit->setText(QStringLiteral("0.2"));
    EXPECT_FALSE(d.depthValid);
    pick(d.tabHeightComboBox, 1);
    EXPECT_TRUE(d.depthValid);

    // The OK rule: a style; "None" needs nothing else; otherwise width,
    // height and a valid depth.
    pick(d.tabWidthComboBox, 0);
    EXPECT_FALSE(d.buttonOk->isEnabled());
    pick(d.tabStyleComboBox, TabDialog::NoTabs);
    EXPECT_TRUE(d.buttonOk->isEnabled());
    d.tabDepthFractionEdit->setText(QStringLiteral("5"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    pick(d.tabStyleComboBox, TabDialog::NotChosen);
    EXPECT_FALSE(d.buttonOk->isEnabled());
    pick(d.tabStyleComboBox, TabDialog::Round);
    pick(d.tabWidthComboBox, 3);
    d.tabDepthFractionEdit->setText(QStringLiteral("0.5"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    const TabDialog::Choice c = d.choice();
    EXPECT_EQ(c.profile, TabDialog::Round);
    EXPECT_EQ(c.width.value(), 32);
    EXPECT_EQ(c.height.value(), 16);
    EXPECT_DOUBLE_EQ(c.depth, 64);
}

TEST_F(TabDialogTest, ItemsForLengths)
{
    TabDialog d;
    const struct
    {
        double length;
        int item;
    } cases[] = {{0, 0}, {20, 1}, {24, 2}, {40, 3}};
    for (const auto& c : cases) {
        d.setPlaceTabWidth(Dim(c.length));
        d.setPlaceTabHeight(Dim(c.length));
        EXPECT_EQ(d.tabWidthComboBox->currentIndex(), c.item) << c.length;
        EXPECT_EQ(d.tabHeightComboBox->currentIndex(), c.item) << c.length;
    }
    for (int p = 0; p <= 5; ++p) {
        d.setPlaceTabProfile(p);
        EXPECT_EQ(d.placeTabProfile(), p >= 1 && p <= 4 ? p : 0) << p;
    }
    d.setPlaceTabDepth(Dim(0.5));
    EXPECT_EQ(d.tabDepthFractionEdit->text(), QStringLiteral("0.500"));
    EXPECT_FLOAT_EQ(float(d.placeTabDepth().value()), 0.5f);
}

TEST_F(TabDialogTest, AnotherResolutionKeepsTheDepthInBoardUnits)
{
    TabDialog d;
    d.setPlaceTabProfile(TabDialog::Flat);
    d.setPlaceTabWidth(Dim(16));
    d.setPlaceTabHeight(Dim(16));
    // The first run takes the depth the opener filled in as it is.
    d.setPlaceTabDepth(Dim(0.5));
    d.prepare(false, 128, 96, false);
    EXPECT_EQ(d.tabDepthFractionEdit->text(), QStringLiteral("0.500"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    // 64 units: 0.5 at 128 per inch, 1.28 at 50 per centimetre.
    d.prepare(true, 50, 95, false);
    EXPECT_EQ(d.tabDepthFractionEdit->text(), QStringLiteral("1.280"));
    EXPECT_EQ(d.tabUnitsTextLabel->text(), QStringLiteral("cm."));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    picture(d, QStringLiteral("dialogs-tabs-metric"));
    // On a thinner board the same depth is checked again.
    d.prepare(true, 50, 40, false);
    EXPECT_FALSE(d.depthValid);
    EXPECT_FALSE(d.buttonOk->isEnabled());
}
