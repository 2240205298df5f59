/*
 * Keeps a list of actions with one of them current, and mirrors that one's look and check state on
 * a single button. Inserting an item rebuilds the pull-down and connects the item's signals, so a
 * choice in the menu, a press of the button and a change made to the item elsewhere all meet in
 * the current index and the check states. Check states travel both ways between button and item;
 * the loop ends because setting a state that already holds emits nothing. Tabs have to be added
 * before the items that go on them, since adding a tab rebuilds nothing.
 */
#include "widgets/ComboAction.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

ComboAction::ComboAction(QObject* parent, const char* name, bool toggle, bool tabbed)
    : QAction(parent), m_menu(new QMenu), m_tabbed(tabbed)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setCheckable(toggle);
    setMenu(m_menu);
    connect(this, &QAction::triggered, this, &ComboAction::imActivated);
    connect(this, &QAction::toggled, this, qOverload<bool>(&ComboAction::imToggled));
}

ComboAction::~ComboAction()
{
    // The pull-down has no parent widget (the owner may go first).
    delete m_menu;
}

// Call this once the item is in the list: the first item is recognised by the list's size of 1 and
// becomes current without a signal.
void ComboAction::connectItem(QAction* item)
{
    connect(item, &QAction::triggered, this, &ComboAction::itemActivated);
    connect(item, &QAction::toggled, this, &ComboAction::itemToggled);
    if (m_items.items.size() == 1)
        setCurrent(0, EmitNever);
}

bool ComboAction::insert(QAction* item, int index)
{
    if (index == -1)
        m_items.items.append(item);
    else if (index < 0 || index > m_items.items.size())
        return false;
    else
        m_items.items.insert(index, item);
    // The bool argument picks the plain overload of makeMenu; the tabbed insert passes the int 0
    // to get the other one.
    makeMenu(true);
    connectItem(item);
    return true;
}

bool ComboAction::insert(QAction* item, int index, int tab)
{
    if (index < 0 || index >= m_items.items.size()) {
        m_items.items.append(item);
        m_items.tabs.push_back(tab);
    } else {
        m_items.items.insert(index, item);
        // The tab list has to grow in step with the item list, because makeMenu(int) reads both
        // with the same index.
        m_items.tabs.insert(m_items.tabs.begin() + index, tab);
    }
    makeMenu(0);
    connectItem(item);
    return true;
}

void ComboAction::insertTab(const QString& name, QActionGroup* group)
{
    m_tabNames << name;
    m_tabGroups << group;
}

// Enables each tab whose group exists and is enabled, then shows the first such tab: with groups
// off, on, on that is tab 1. With none enabled, no tab is picked here.
void ComboAction::updateTabs()
{
    if (!m_tabbed || !m_tabWidget)
        return;
    int first = -1;
    for (int t = 0; t < m_tabGroups.size() && t < m_tabWidget->count(); ++t) {
        const bool on = m_tabGroups[t] && m_tabGroups[t]->isEnabled();
        m_tabWidget->setTabEnabled(t, on);
        if (on && first < 0)
            first = t;
    }
    if (first >= 0)
        m_tabWidget->setCurrentIndex(first);
}

void ComboAction::makeMenu(bool all)
{
    m_menu->clear();
    // Clearing the menu deletes the tabbed page set with its holder action, so the pointer must
    // not outlive it.
    m_tabWidget = nullptr;
    for (int i = 0; i < m_items.items.size(); ++i) {
        QAction* item = m_items.items[i];
        if (!all && !item->isVisible())
            continue;
        QAction* entry = m_menu->addAction(item->icon(), item->text());
        // The entry keeps the item's index in the list, not its place in the menu. If item 1 is
        // hidden, item 2 is the second entry and still selects 2.
        connect(entry, &QAction::triggered, this, [this, i] { setCurrent(i); });
    }
}

// The argument carries no information; its type selects this overload.
void ComboAction::makeMenu(int)
{
    m_menu->clear();
    auto* holder = new QWidgetAction(m_menu);
    m_tabWidget = new QTabWidget;
    for (int t = 0; t < m_tabNames.size(); ++t) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(1, 1, 1, 1);
        grid->setSpacing(1);
        auto* buttons = new QButtonGroup(page);
        int k = 0;
        for (int i = 0; i < m_items.items.size(); ++i) {
            if (m_items.tabs[size_t(i)] != t)
                continue;
            QAction* item = m_items.items[i];
            auto* b = new QPushButton(page);
            b->setFlat(true);
            b->setFixedSize(35, 35);
            b->setIcon(item->icon());
            b->setToolTip(item->text());
            // The button's id is the item's list index, which is what idClicked hands back below.
            buttons->addButton(b, i);
            // Three to a row: the fifth button of a page has k = 4 and lands in row 1, column 1.
            grid->addWidget(b, k / 3, k % 3, Qt::AlignCenter);
            ++k;
        }
        connect(buttons, &QButtonGroup::idClicked, this, [this](int id) {
            setCurrent(id);
            imToggled(id != 0);
        });
        m_tabWidget->addTab(page, m_tabNames[t]);
    }
    // The holder takes ownership of the tab widget, and the menu owns the holder.
    holder->setDefaultWidget(m_tabWidget);
    m_menu->addAction(holder);
}

void ComboAction::refresh()
{
    QAction* item = currentItem();
    if (!item)
        return;
    setText(item->text());
    setIconText(item->iconText());
    setToolTip(item->toolTip());
    setStatusTip(item->statusTip());
    setWhatsThis(item->whatsThis());
    setIcon(item->icon());
    // This may emit toggled and enter imToggled, which finds the item already in that state and
    // returns.
    if (isCheckable() && !detachedToggle)
        setChecked(item->isCheckable() && item->isChecked());
}

// An index outside the list keeps the current item and returns false, yet EmitAlways still emits
// selected, with a null item. The result tells whether the item exists, not whether the choice
// changed.
bool ComboAction::setCurrent(int index, EmitCondition condition)
{
    QAction* item = m_items.items.value(index, nullptr);
    const bool changed = item && index != m_current;
    if (changed) {
        m_current = index;
        refresh();
    }
    if (condition == EmitAlways || (condition == EmitOnChange && changed))
        emit selected(item);
    // The button's own state follows the current item; a detached one
    // stands for something else (automatic re-rendering), which choosing an
    // item leaves alone.
    if (isCheckable() && !detachedToggle) {
        QAction* now = currentItem();
        setChecked(now && now->isCheckable() && now->isChecked());
    }
    // A click on a button in the tabbed grid does not close the menu by itself.
    m_menu->hide();
    return item != nullptr;
}

bool ComboAction::setCurrent(QAction* item)
{
    const int i = m_items.items.indexOf(item);
    return i >= 0 && setCurrent(i, EmitAlways);
}

bool ComboAction::activate(int index)
{
    QAction* item = m_items.items.value(index, nullptr);
    if (!item)
        return false;
    // Made current first and silently, so that itemToggled, run by setChecked below, sees no
    // change and emits no selected.
    setCurrent(index, EmitNever);
    if (item->isCheckable()) {
        item->setChecked(true);
        // setChecked emits toggled but not triggered, so activated is sent by hand. In the other
        // branch trigger() reaches itemActivated, which sends it.
        emit activated(item);
    } else {
        item->trigger();
    }
    return true;
}

bool ComboAction::activate(QAction* item)
{
    const int i = m_items.items.indexOf(item);
    return i >= 0 && activate(i);
}

void ComboAction::itemActivated()
{
    auto* item = qobject_cast<QAction*>(sender());
    // Checkable items are followed through itemToggled instead.
    if (!item || item->isCheckable())
        return;
    const int i = m_items.items.indexOf(item);
    if (i < 0)
        return;
    setCurrent(i, EmitNever);
    emit activated(item);
}

void ComboAction::itemToggled(bool on)
{
    auto* item = qobject_cast<QAction*>(sender());
    const int i = m_items.items.indexOf(item);
    if (i < 0)
        return;
    if (on)
        setCurrent(i, EmitOnChange);
    // An item going off matters to the button only while it is the current one.
    if (i == m_current && isCheckable() && !detachedToggle)
        setChecked(on);
}

void ComboAction::imActivated()
{
    QAction* item = currentItem();
    if (item && !item->isCheckable())
        emit activated(item);
}

void ComboAction::imToggled(bool on)
{
    QAction* item = currentItem();
    if (!item || !item->isCheckable() || detachedToggle)
        return;
    if (on) {
        if (!item->isChecked()) {
            item->setChecked(true);
            emit activated(item);
        }
        return;
    }
    if (!item->isChecked())
        return;
    auto* group = item->actionGroup();
    if (group && group->exclusionPolicy() != QActionGroup::ExclusionPolicy::None) {
        // In an exclusive group the checked item cannot be switched off by pressing it again, so
        // the button is put back on. Without the blocker this would emit toggled and run this slot
        // again.
        const QSignalBlocker block(this);
        setChecked(true);
    } else {
        item->setChecked(false);
    }
}

void ComboAction::addedTo(QWidget* actionWidget, QWidget*)
{
    if (auto* button = qobject_cast<QToolButton*>(actionWidget))
        button->setPopupMode(QToolButton::MenuButtonPopup);
}

void ComboAction::addToToolBar(QToolBar* bar, QAction* action)
{
    // The tool button exists only after the action is added, so widgetForAction has to come
    // second.
    bar->addAction(action);
    if (auto* combo = qobject_cast<ComboAction*>(action))
        combo->addedTo(bar->widgetForAction(action), bar);
}

QPixmap ComboAction::drawPulldownArrow(const QPixmap& pixmap, const QColor& color, ArrowPlace place)
{
    if (pixmap.isNull())
        return pixmap;
    const int w = pixmap.width();
    const int h = pixmap.height();
    // For a 24 x 24 picture x0 is 15 and y0 is 19: the rows are 7, 5, 3 and 1 pixels wide, from y
    // = 20 to the last row, 23. In the middle place y0 is 10 and the rows are 11 to 14.
    const int y0 = place == ArrowBottom ? h - 5 : h / 2 - 2;
    const int x0 = w - 9;
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setPen(color);
    p.drawLine(x0 + 1, y0 + 1, x0 + 7, y0 + 1);
    p.drawLine(x0 + 2, y0 + 2, x0 + 6, y0 + 2);
    p.drawLine(x0 + 3, y0 + 3, x0 + 5, y0 + 3);
    p.drawPoint(x0 + 4, y0 + 4);
    p.end();
    return QPixmap::fromImage(image);
}

// Each call adds one mode's picture to the spare icon, with a gray arrow for the disabled mode and
// a black one otherwise.
void ComboAction::makeIcon(const QIcon& icon, QIcon::Mode mode, int side)
{
    const QPixmap picture = icon.pixmap(side, side, mode, QIcon::Off);
    const QColor colour = mode == QIcon::Disabled ? Qt::gray : Qt::black;
    m_spare.addPixmap(drawPulldownArrow(picture, colour, ArrowBottom), mode, QIcon::Off);
}
