// The drop-down toolbar action: current item, what it emits, and its own
// on state beside its items'.
#include "widgets/ComboAction.h"

#include <QActionGroup>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Builds a ComboAction over three actions that share one QActionGroup, and checks how choosing,
// activating and toggling move between them. A pull-down choice makes the item current and emits
// selected; the connection made in the constructor passes that item to activate, which emits
// activated. Pressing the button goes through trigger and works on the current item. The two flags
// decide whether the items and the drop-down are checkable. The later tests do without this
// fixture or look at the toolbar button and the drawn arrow.
struct Group
{
    explicit Group(bool toggleItems, bool toggleCombo = false)
        : group(&owner), combo(&owner, "combo", toggleCombo)
    {
        for (const char* name : {"normal", "add", "subtract"}) {
            // Parenting the action to the group also enters it there, and a QActionGroup is
            // exclusive by default, so checking one item unchecks the others.
            auto* a = new QAction(QString::fromLatin1(name), &group);
            a->setObjectName(QString::fromLatin1(name));
            a->setCheckable(toggleItems);
            a->setToolTip(QStringLiteral("tip ") + QString::fromLatin1(name));
            // Filled in the same order as the combo, so items[1], combo index 1 and the second
            // pull-down action all mean "add".
            items << a;
            combo.insert(a);
        }
        // Without this connection a pull-down choice would be selected but not activated.
        // qOverload is needed because activate also takes an index.
        QObject::connect(&combo, &ComboAction::selected, &combo, qOverload<QAction*>(&ComboAction::activate));
    }
    // Declared first so that it is destroyed last: group and combo are its children but also
    // members, and must leave it before it deletes its remaining children.
    QObject owner;
    QActionGroup group;
    ComboAction combo;
    QList<QAction*> items;
};

} // namespace

TEST(ComboAction, ChoosingFromThePullDownMakesCurrentAndActivatesOnce)
{
    Group g(true);
    // The first item inserted becomes current without being chosen.
    EXPECT_EQ(g.combo.currentIndex(), 0);
    EXPECT_EQ(g.combo.toolTip(), QStringLiteral("tip normal"));
    QSignalSpy activated(&g.combo, &ComboAction::activated);
    QSignalSpy selected(&g.combo, &ComboAction::selected);
    g.combo.pullDown()->actions()[1]->trigger();
    EXPECT_EQ(g.combo.currentIndex(), 1);
    EXPECT_EQ(g.combo.toolTip(), QStringLiteral("tip add"));
    EXPECT_TRUE(g.items[1]->isChecked());
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].value<QAction*>(), g.items[1]);
    EXPECT_EQ(selected.size(), 1);
    // Choosing the current item again still selects and activates it.
    g.combo.pullDown()->actions()[1]->trigger();
    EXPECT_EQ(selected.size(), 2);
    EXPECT_EQ(activated.size(), 2);
}

TEST(ComboAction, PlainItemsAreTriggeredAndReportedOnce)
{
    Group g(false);
    QSignalSpy activated(&g.combo, &ComboAction::activated);
    QSignalSpy fired(g.items[2], &QAction::triggered);
    // Activating by index triggers the item itself, yet the combo reports it once, not a second
    // time for the item's own signal.
    EXPECT_TRUE(g.combo.activate(2));
    EXPECT_EQ(fired.size(), 1);
    EXPECT_EQ(activated.size(), 1);
    EXPECT_EQ(g.combo.currentIndex(), 2);
    // The button triggers the current item again.
    g.combo.trigger();
    EXPECT_EQ(activated.size(), 2);
    // Three items give indexes 0 to 2, so 7 is refused.
    EXPECT_FALSE(g.combo.activate(7));
}

TEST(ComboAction, ToggleDropDownInAnExclusiveGroupStaysOn)
{
    Group g(true, true);
    g.combo.activate(0);
    EXPECT_TRUE(g.items[0]->isChecked());
    EXPECT_TRUE(g.combo.isChecked());
    // Pressing the button of the on drop-down switches it back on.
    g.combo.trigger();
    EXPECT_TRUE(g.combo.isChecked());
    EXPECT_TRUE(g.items[0]->isChecked());
    // Another tool of the group turned on from elsewhere: the drop-down
    // follows the item it shows.
    auto* other = new QAction(&g.group);
    other->setCheckable(true);
    // The exclusive group unchecks items[0] here, with no call on the combo.
    other->setChecked(true);
    EXPECT_FALSE(g.items[0]->isChecked());
    EXPECT_FALSE(g.combo.isChecked());
    // Pressing it again turns its current item back on.
    QSignalSpy activated(&g.combo, &ComboAction::activated);
    g.combo.trigger();
    EXPECT_TRUE(g.items[0]->isChecked());
    EXPECT_EQ(activated.size(), 1);
}

TEST(ComboAction, DetachedToggleLeavesItsItems)
{
    Group g(true, true);
    g.combo.detachedToggle = true;
    g.combo.activate(2);
    EXPECT_TRUE(g.items[2]->isChecked());
    // Read rather than assumed, so the check holds whichever state activate left.
    const bool before = g.combo.isChecked();
    g.combo.trigger();
    EXPECT_NE(g.combo.isChecked(), before);
    EXPECT_TRUE(g.items[2]->isChecked());
    // Choosing a quality leaves the button's own state alone.
    const bool now = g.combo.isChecked();
    g.combo.pullDown()->actions()[1]->trigger();
    EXPECT_EQ(g.combo.isChecked(), now);
}

TEST(ComboAction, EmptyAndTabbedForms)
{
    QObject owner;
    ComboAction empty(&owner, "empty", true);
    // With no current item, both calls have nothing to act on and must leave the index at -1.
    empty.trigger();
    empty.imToggled(true);
    EXPECT_EQ(empty.currentIndex(), -1);

    ComboAction tabbed(&owner, "tabbed", false, true);
    QActionGroup brushes(&owner);
    tabbed.insertTab(QStringLiteral("Round"), &brushes);
    QAction a(&brushes), b(&brushes), c(&brushes);
    EXPECT_TRUE(tabbed.insert(&a, -1, 0));
    EXPECT_TRUE(tabbed.insert(&b, -1, 0));
    // Index 5 lies past the two items present; the action goes to the end, as with -1.
    EXPECT_TRUE(tabbed.insert(&c, 5, 0));
    EXPECT_EQ(tabbed.items(), (QList<QAction*>{&a, &b, &c}));
    EXPECT_EQ(tabbed.getTabNames(), QStringList{"Round"});
}

TEST(ComboAction, PullDownArrowRows)
{
    QImage blank(22, 22, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; cleared, any pixel with alpha must belong to the arrow.
    blank.fill(Qt::transparent);
    for (auto [place, top] : {std::pair{ComboAction::ArrowBottom, 18}, std::pair{ComboAction::ArrowMiddle, 10}}) {
        const QImage out = ComboAction::drawPulldownArrow(QPixmap::fromImage(blank), Qt::black, place).toImage();
        QList<int> rows;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
                if (qAlpha(out.pixel(x, y)) && !rows.contains(y))
                    rows << y;
        // The bottom arrow fills rows 18 to 21, ending on the image's last row; the middle one
        // fills 10 to 13.
        EXPECT_EQ(rows, (QList<int>{top, top + 1, top + 2, top + 3}));
        // Seven pixels wide at the top row, one at the bottom, from x = 14.
        int width = 0;
        for (int x = 0; x < 22; ++x)
            width += qAlpha(out.pixel(x, top)) ? 1 : 0;
        EXPECT_EQ(width, 7);
        // Seven pixels from x = 14 reach 20, so the tip sits at the centre, 17.
        EXPECT_TRUE(qAlpha(out.pixel(17, top + 3)));
    }
    EXPECT_TRUE(ComboAction::drawPulldownArrow(QPixmap(), Qt::black, ComboAction::ArrowBottom).isNull());
}

TEST(ComboAction, ToolbarButtonCarriesThePullDown)
{
    Group g(true);
    QToolBar bar;
    ComboAction::addToToolBar(&bar, &g.combo);
    auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(&g.combo));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(button->defaultAction()->menu(), g.combo.pullDown());
}
