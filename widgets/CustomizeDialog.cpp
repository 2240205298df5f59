/*
 * Lets the user compose toolbars by dragging rows between a list of chosen items and a list of
 * available ones, and turns a toolbar's contents into text and back. Rows carry an index into
 * m_actions, which the constructor fills once, so that list has to keep its order for the dialog's
 * life. A drop goes from ToolbarItemList::dropEvent to dropTo, which changes the lists, and on to
 * updateToolbar, which rebuilds the current toolbar from chosenList; reloadLists goes the other
 * way. Reading and rebuilding both stop at the toolbar's first fixed widget, such as a label or a
 * line edit.
 */
#include "widgets/CustomizeDialog.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/AppHooks.h"
#include "widgets/ComboAction.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSizeGrip>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Each row stores here its index into m_actions, or kSeparator for a separator.
const int kIndexRole = Qt::UserRole;
const int kSeparator = -1;

int rowIndex(const QListWidgetItem* row)
{
    // Missing data would read as 0, the first action, so whoever makes a row must set the role.
    return row->data(kIndexRole).toInt();
}

} // namespace

ToolbarItemList::ToolbarItemList(CustomizeDialog* dialog, QWidget* parent) : QListWidget(parent), m_dialog(dialog)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setMinimumSize(100, 200);
}

void ToolbarItemList::dragEnterEvent(QDragEnterEvent* event)
{
    // source() is null for a drag from another program, and the cast then fails too, so only rows
    // of such lists are let in.
    if (qobject_cast<ToolbarItemList*>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ToolbarItemList::dragMoveEvent(QDragMoveEvent* event)
{
    if (qobject_cast<ToolbarItemList*>(event->source())) {
        // The base class runs first for its scrolling and drop indicator; it may ignore the event
        // at some points, so the acceptance has to come after it.
        QListWidget::dragMoveEvent(event);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ToolbarItemList::dropEvent(QDropEvent* event)
{
    auto* source = qobject_cast<ToolbarItemList*>(event->source());
    if (!source) {
        event->ignore();
        return;
    }
    // The row the drop lands after: the one above the drop point.
    QListWidgetItem* at = itemAt(event->position().toPoint());
    // Null means the top of the list. On the lower half of row 3 the drop lands after row 3, on
    // its upper half after row 2; on the upper half of row 0 the index is -1 and null remains.
    // Empty space below the rows means after the last one.
    QListWidgetItem* after = nullptr;
    if (at) {
        const QRect r = visualItemRect(at);
        const bool below = event->position().toPoint().y() > r.center().y();
        const int i = row(at) + (below ? 0 : -1);
        after = i >= 0 ? item(i) : nullptr;
    } else if (count() > 0) {
        after = item(count() - 1);
    }
    m_dialog->dropTo(this, source->selectedItems(), after);
    // dropTo has already moved the rows. If the drag ended as a move, the source view would remove
    // its selected rows itself, so the action is set to ignore before the event is accepted.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

VCustomizeDialog::VCustomizeDialog(QWidget* parent, const char* name, bool modal) : QDialog(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VCustomizeDialog"));
    setModal(modal);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("VCustomizeDialogLayout"));
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(6);

    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    auto* inner1 = new QVBoxLayout(groupBox1);
    inner1->setSpacing(6);
    inner1->setContentsMargins(11, 11, 11, 11);
    auto* layout3 = new QHBoxLayout;
    layout3->setObjectName(QStringLiteral("layout3"));
    layout3->setSpacing(6);
    toolbarBox = new QComboBox(groupBox1);
    toolbarBox->setObjectName(QStringLiteral("toolbarBox"));
    toolbarBox->setEditable(false);
    resetButton = new QPushButton(groupBox1);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    layout3->addWidget(toolbarBox, 1);
    layout3->addWidget(resetButton);
    inner1->addLayout(layout3);
    // The lists stay null until the subclass constructor makes them and calls placeLists; nothing
    // in this constructor may use them.
    chosenList = nullptr;
    availableList = nullptr;
    layout->addWidget(groupBox1, 1);

    groupBox2 = new QGroupBox(this);
    groupBox2->setObjectName(QStringLiteral("groupBox2"));
    auto* inner2 = new QHBoxLayout(groupBox2);
    inner2->setSpacing(6);
    inner2->setContentsMargins(11, 11, 11, 11);
    largeIconsBox = new QCheckBox(groupBox2);
    largeIconsBox->setObjectName(QStringLiteral("largeIconsBox"));
    iconLabelsBox = new QCheckBox(groupBox2);
    iconLabelsBox->setObjectName(QStringLiteral("iconLabelsBox"));
    inner2->addStretch();
    inner2->addWidget(largeIconsBox);
    inner2->addStretch();
    inner2->addWidget(iconLabelsBox);
    inner2->addStretch();
    layout->addWidget(groupBox2);

    auto* layout1 = new QHBoxLayout;
    layout1->setObjectName(QStringLiteral("Layout1"));
    layout1->setSpacing(6);
    buttonHelp = new QPushButton(this);
    buttonHelp->setObjectName(QStringLiteral("buttonHelp"));
    buttonHelp->setAutoDefault(true);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    layout1->addWidget(buttonHelp);
    layout1->addStretch();
    layout1->addWidget(buttonOk);
    layout1->addWidget(buttonCancel);
    layout->addLayout(layout1);

    // The texts come before the resize because minimumSizeHint depends on them. A virtual call
    // from a constructor reaches this class's own version, not an override.
    languageChange();
    resize(QSize(389, 431).expandedTo(minimumSizeHint()));
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // These slots are pure virtual here, and the connections reach the subclass's versions at the
    // time of the signal. No such signal may fire before the subclass is constructed.
    connect(largeIconsBox, &QCheckBox::toggled, this, &VCustomizeDialog::largeIconsToggled);
    connect(iconLabelsBox, &QCheckBox::toggled, this, &VCustomizeDialog::iconLabelsToggled);
    connect(resetButton, &QPushButton::clicked, this, &VCustomizeDialog::resetPressed);
    connect(toolbarBox, qOverload<int>(&QComboBox::activated), this, &VCustomizeDialog::toolbarSelected);
}

void VCustomizeDialog::languageChange()
{
    setWindowTitle(tr("Customize Toolbars"));
    groupBox1->setTitle(tr("Toolbar Items"));
    resetButton->setText(tr("Reset"));
    groupBox2->setTitle(tr("Toolbar Options"));
    largeIconsBox->setText(tr("Use Large Icons"));
    iconLabelsBox->setText(tr("Show Icon Labels"));
    buttonHelp->setText(tr("&Help"));
    // setText replaces a button's shortcut with the one from its ampersand, so F1 has to be set
    // after the text, here and at each change of language.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}

void VCustomizeDialog::placeLists()
{
    // The cast relies on the constructor having given groupBox1 a QVBoxLayout. The lists go in
    // below the toolbar selector and, with stretch 1, take the height that is left.
    auto* inner1 = static_cast<QVBoxLayout*>(groupBox1->layout());
    auto* layout2 = new QHBoxLayout;
    layout2->setObjectName(QStringLiteral("layout2"));
    layout2->setSpacing(6);
    layout2->addWidget(chosenList);
    layout2->addWidget(availableList);
    inner1->addLayout(layout2, 1);
}

CustomizeDialog::CustomizeDialog(QMainWindow* owner, const char* name, bool modal)
    : VCustomizeDialog(owner, name, modal), m_owner(owner)
{
    chosenList = new ToolbarItemList(this, groupBox1);
    chosenList->setObjectName(QStringLiteral("chosenList"));
    availableList = new ToolbarItemList(this, groupBox1);
    availableList->setObjectName(QStringLiteral("availableList"));
    placeLists();
    connect(buttonHelp, &QPushButton::clicked, this, &CustomizeDialog::help);
    // Every change applies at once: there is nothing to cancel.
    buttonCancel->hide();
    {
        // Without the blockers, ticking a box would run its slot and write back to the window: one
        // with icons 48 wide would tick the large icons box and be cut down to 32.
        const QSignalBlocker a(iconLabelsBox);
        const QSignalBlocker b(largeIconsBox);
        iconLabelsBox->setChecked(owner->toolButtonStyle() == Qt::ToolButtonTextUnderIcon);
        largeIconsBox->setChecked(owner->iconSize().width() >= 32);
    }
    chosenList->setToolTip(tr("Selected Items"));
    availableList->setToolTip(tr("Available Items"));
    availableList->setSortingEnabled(true);
    availableList->sortItems(Qt::AscendingOrder);

    // The customisable actions: every named action below the window, in
    // tree order, except the entries that stand for sub-menus and the
    // toolbars' widget holders.
    for (QAction* a : owner->findChildren<QAction*>()) {
        // Unnamed actions are left out because names are what findAction and the stored text go
        // by.
        if (a->objectName().isEmpty() || a->isSeparator() || qobject_cast<QWidgetAction*>(a))
            continue;
        // A ComboAction is kept even when it has a menu, since it is a toolbar item in its own
        // right.
        if (a->menu() && !qobject_cast<ComboAction*>(a))
            continue;
        if (!m_actions.contains(a))
            m_actions << a;
    }
}

bool CustomizeDialog::isUnhandledType(const QObject* o)
{
    // A null object gives false, so an action without a widget on the toolbar counts as
    // customisable.
    return qobject_cast<const QLabel*>(o) || qobject_cast<const QLineEdit*>(o) ||
           qobject_cast<const QAbstractSpinBox*>(o) || qobject_cast<const QCheckBox*>(o) ||
           qobject_cast<const QPushButton*>(o);
}

int CustomizeDialog::findAction(QString name) const
{
    // A name with this ending finds the action without it: "line_action_button" is looked up as
    // "line". The result is the index of the first match, or -1; an empty name matches nothing, as
    // the constructor takes named actions only.
    const QString suffix = QStringLiteral("_action_button");
    if (name.endsWith(suffix))
        name.chop(suffix.size());
    for (int i = 0; i < m_actions.size(); ++i)
        if (m_actions[i]->objectName() == name)
            return i;
    return -1;
}

void CustomizeDialog::addToolbar(QToolBar* bar)
{
    // The position in m_toolbars must equal the position in toolbarBox, because toolbarSelected
    // uses the box's index for both. The combo box emits activated only when the user chooses, so
    // the first toolbar is selected by hand.
    m_toolbars << bar;
    toolbarBox->addItem(bar->windowTitle());
    if (toolbarBox->count() == 1)
        toolbarSelected(0);
}

void CustomizeDialog::toolbarSelected(int index)
{
    // An index outside the list, such as -1, leaves no current toolbar, and reloadLists then just
    // empties both lists.
    m_current = index >= 0 && index < m_toolbars.size() ? m_toolbars[index] : nullptr;
    reloadLists();
}

QString CustomizeDialog::cleanText(QString text)
{
    // Turns a menu text into a plain label: "&Line (L)" loses the ampersand, is cut at the
    // parenthesis to "Line " and ends as "Line". A text that starts with a parenthesis ends up
    // empty.
    text.remove(QLatin1Char('&'));
    const int paren = text.indexOf(QLatin1Char('('));
    if (paren >= 0)
        text.truncate(paren);
    return text.simplified();
}

QListWidgetItem* CustomizeDialog::insertRow(QListWidget* list, QListWidgetItem* after, QListWidgetItem* row)
{
    // The list owns the row from here on. availableList has sorting enabled and puts the row in
    // its sorted place, whatever position is asked for.
    const int at = after ? list->row(after) + 1 : 0;
    list->insertItem(at, row);
    return row;
}

QListWidgetItem* CustomizeDialog::addAction(QListWidget* list, QListWidgetItem* after, int index, bool chosen)
{
    // Returns null when no row was made: for an index out of range, or for an available row that
    // lacks an icon or a text. Chosen rows are made without them too, because updateToolbar
    // rebuilds the toolbar from these rows and a missing row would take its action off.
    QAction* action = m_actions.value(index, nullptr);
    if (!action)
        return nullptr;
    QPixmap picture = action->icon().pixmap(22, 22, QIcon::Normal, QIcon::Off);
    if (!chosen && picture.isNull())
        return nullptr;
    QString text;
    auto* combo = qobject_cast<ComboAction*>(action);
    if (combo) {
        text = combo->groupName;
        if (text.isEmpty() && chosen)
            text = combo->objectName();
        // A drop-down is shown with the icon of its first item, where that item has one, and
        // otherwise with its own.
        if (!combo->items().isEmpty()) {
            const QPixmap first = combo->items().first()->icon().pixmap(22, 22, QIcon::Normal, QIcon::Off);
            if (!first.isNull())
                picture = first;
        }
    } else {
        text = action->text();
    }
    if (!picture.isNull()) {
        // The canvas is 8 pixels wider than the picture, so one of 22 becomes 30; the drop-down
        // arrow has that room, and plain actions get the same width so that the texts line up.
        QPixmap canvas(picture.width() + 8, picture.height());
        canvas.fill(Qt::transparent);
        {
            // The inner block ends the painter before the canvas is handed on or copied; a pixmap
            // should not be copied while it is being painted on.
            QPainter p(&canvas);
            p.drawPixmap(0, 0, picture);
        }
        if (combo)
            canvas = ComboAction::drawPulldownArrow(canvas, Qt::black, ComboAction::ArrowMiddle);
        picture = canvas;
    }
    if (!chosen && text.isEmpty())
        return nullptr;
    auto* row = new QListWidgetItem(QIcon(picture), cleanText(text));
    row->setData(kIndexRole, index);
    insertRow(list, after, row);
    // Hiding works only on a row that is already in a list, so it follows insertRow. The hidden
    // row still counts in updateToolbar, which keeps an invisible action on its toolbar.
    row->setHidden(!action->isVisible());
    return row;
}

QListWidgetItem* CustomizeDialog::addSeparator(QListWidget* list, QListWidgetItem* after)
{
    auto* row = new QListWidgetItem(tr("<Separator>"));
    row->setData(kIndexRole, kSeparator);
    return insertRow(list, after, row);
}

void CustomizeDialog::reloadLists()
{
    chosenList->clear();
    availableList->clear();
    if (!m_current)
        return;
    // The available list first gets one separator and every action that can be shown there; the
    // pass over the toolbar then takes out those already chosen.
    addSeparator(availableList, nullptr);
    for (int i = 0; i < m_actions.size(); ++i)
        addAction(availableList, nullptr, i, false);
    availableList->sortItems(Qt::AscendingOrder);
    QListWidgetItem* last = nullptr;
    for (QAction* a : m_current->actions()) {
        // The fixed widgets begin here, and nothing from this point on is listed, separators
        // included.
        if (isUnhandledType(m_current->widgetForAction(a)))
            break;
        if (a->isSeparator()) {
            last = addSeparator(chosenList, last);
            continue;
        }
        const int i = findAction(a->objectName());
        if (i < 0)
            continue;
        // When no row is made, last keeps its value and the next row still follows the one before.
        if (QListWidgetItem* row = addAction(chosenList, last, i, true))
            last = row;
        // Going backwards, a removal does not shift the rows still to be looked at. takeItem gives
        // up ownership, hence the delete.
        for (int r = availableList->count() - 1; r >= 0; --r)
            if (rowIndex(availableList->item(r)) == i)
                delete availableList->takeItem(r);
    }
    // Wide enough for their longest rows: no name is cut.
    for (QListWidget* list : {static_cast<QListWidget*>(chosenList), static_cast<QListWidget*>(availableList)})
        list->setMinimumWidth(std::min(420, list->sizeHintForColumn(0) + 2 * list->frameWidth()
                                                + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4));
}

void CustomizeDialog::insertIntoToolBar(QToolBar* bar, QAction* before, QAction* action)
{
    // The action has to be inserted first, since the toolbar makes the button that widgetForAction
    // returns only then.
    bar->insertAction(before, action);
    if (auto* combo = qobject_cast<ComboAction*>(action))
        combo->addedTo(bar->widgetForAction(action), bar);
}

void CustomizeDialog::updateToolbar()
{
    if (!m_current)
        return;
    // The toolbar's fixed widgets, and the separators among them, stay
    // after the actions whatever the lists hold.
    const QList<QAction*> now = m_current->actions();
    // Stays null when the toolbar has no fixed widget, and inserting before null appends at the
    // end.
    QAction* firstFixed = nullptr;
    for (QAction* a : now) {
        if (isUnhandledType(m_current->widgetForAction(a))) {
            firstFixed = a;
            break;
        }
        // Removing an action from the toolbar does not delete it, which the shared actions rely
        // on. Separators that belong to the toolbar are deleted, because insertSeparator makes new
        // ones below and the old would pile up with each change.
        m_current->removeAction(a);
        if (a->isSeparator() && a->parent() == m_current)
            delete a;
    }
    for (int r = 0; r < chosenList->count(); ++r) {
        const int i = rowIndex(chosenList->item(r));
        if (i == kSeparator)
            m_current->insertSeparator(firstFixed);
        else if (QAction* a = m_actions.value(i, nullptr))
            insertIntoToolBar(m_current, firstFixed, a);
    }
}

void CustomizeDialog::dropTo(QListWidget* target, const QList<QListWidgetItem*>& rows, QListWidgetItem* after)
{
    // Moves each row to its place after the given one, and lets after follow the row just placed,
    // so several rows keep their order. The toolbar is rebuilt once at the end.
    QListWidget* other = target == chosenList ? static_cast<QListWidget*>(availableList) : chosenList;
    for (QListWidgetItem* row : rows) {
        // A row dropped just after itself is already in place; taking it out would also lose the
        // point to insert after.
        if (row == after)
            continue;
        if (row->listWidget() == target) {
            // after is turned into a position only inside insertRow, once the row is out, so the
            // shift caused by the removal is already counted.
            target->takeItem(target->row(row));
            after = insertRow(target, after, row);
        } else if (rowIndex(row) != kSeparator) {
            other->takeItem(other->row(row));
            // An action is in one list or the other, so its row itself changes lists.
            after = insertRow(target, after, row);
        } else if (target == availableList) {
            // Separators are not moved between lists. One dropped on the available list is
            // deleted, and one dragged from there leaves its row behind and adds a new separator
            // to the chosen list, so the supply does not run out.
            delete other->takeItem(other->row(row));
        } else {
            after = addSeparator(target, after);
        }
    }
    if (target == availableList)
        availableList->sortItems(Qt::AscendingOrder);
    updateToolbar();
}

void CustomizeDialog::largeIconsToggled(bool on)
{
    m_owner->setIconSize(on ? QSize(32, 32) : QSize(22, 22));
}

void CustomizeDialog::iconLabelsToggled(bool on)
{
    m_owner->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void CustomizeDialog::resetPressed()
{
    if (!m_current)
        return;
    // The answer is the position of the button: 0 is Yes, and any other leaves the toolbar as it
    // is.
    const int answer = QelMessageBox::question(this, tr("Reset Toolbar?"),
                                               tr("Reset %1 to its defaults?\n").arg(m_current->windowTitle()),
                                               tr("&Yes"), tr("&No"), QString(), 0, 1);
    if (answer != 0)
        return;
    // The window implements CustomizableWindow beside QMainWindow, so a dynamic_cast is needed to
    // cross over; a window without that interface has no defaults and the reset does nothing. The
    // lists are read anew only after the defaults were really put in.
    auto* owner = dynamic_cast<CustomizableWindow*>(m_owner);
    if (owner && owner->defaultToolbar(m_current))
        reloadLists();
}

void CustomizeDialog::help()
{
    // The help viewer lives in the shell, above these widgets.
    AppHooks::instance()->showHelpTopic(14);
}

void CustomizeDialog::accept()
{
    QDialog::accept();
}

QString CustomizeDialog::saveToolbar(QToolBar* bar)
{
    // Writes the toolbar's items in order, then the known actions it lacks in order of name. A
    // toolbar with line, a separator and arc, in a program that also knows zoom, gives
    // "line:Y,SEP,arc:Y,zoom:N". The N entries let restoreToolbar tell an action the user left off
    // from one that did not exist yet.
    QMap<QString, bool> on;
    for (QAction* a : m_actions)
        on.insert(a->objectName(), false);
    QStringList items;
    for (QAction* a : bar->actions()) {
        if (isUnhandledType(bar->widgetForAction(a)))
            break;
        if (a->isSeparator()) {
            items << QStringLiteral("SEP");
            continue;
        }
        if (findAction(a->objectName()) < 0)
            continue;
        on[a->objectName()] = true;
        items << a->objectName() + QStringLiteral(":Y");
    }
    for (auto it = on.cbegin(); it != on.cend(); ++it)
        if (!it.value())
            items << it.key() + QStringLiteral(":N");
    return items.join(QLatin1Char(','));
}

bool CustomizeDialog::restoreToolbar(QToolBar* bar, const QString& text)
{
    // A colon anywhere marks the newer form, "line:Y,zoom:N"; the older one, "line,SEP,arc", lists
    // only what is shown. Text without any item returns false and leaves the toolbar as it was.
    const bool newForm = text.contains(QLatin1Char(':'));
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (items.isEmpty())
        return false;
    // chosenList serves as working space: the text becomes rows, and updateToolbar makes the
    // toolbar from them.
    chosenList->clear();
    QListWidgetItem* last = nullptr;
    auto append = [&](int i) {
        if (QListWidgetItem* row = addAction(chosenList, last, i, true))
            last = row;
    };
    for (const QString& item : items) {
        // This word stands for no item, but it keeps the list of items from being empty, so the
        // toolbar is cleared instead of the text being refused.
        if (item == QLatin1String("EMPTY"))
            continue;
        if (item == QLatin1String("SEP")) {
            last = addSeparator(chosenList, last);
            continue;
        }
        if (newForm) {
            const QStringList parts = item.split(QLatin1Char(':'));
            // Names the program no longer knows give -1 and are passed over. An entry without a
            // second part reads as not shown.
            const int i = findAction(parts.value(0));
            if (i >= 0 && parts.value(1) == QLatin1String("Y"))
                append(i);
        } else {
            const int i = findAction(item);
            if (i >= 0)
                append(i);
        }
    }
    auto* owner = dynamic_cast<CustomizableWindow*>(m_owner);
    if (newForm && owner) {
        // Actions that came into the program after the text was stored
        // appear where the defaults have them.
        const QList<QAction*> defaults = owner->getToolBarDefaults(bar);
        for (int i = 0; i < m_actions.size(); ++i)
            if (!text.contains(m_actions[i]->objectName()) && defaults.contains(m_actions[i]))
                append(i);
    } else if (owner) {
        // The older form cannot say which actions were left off, so the window names the ones to
        // add, and those already listed are not added twice.
        for (const QString& name : owner->olderFormAdditions(bar)) {
            const int i = findAction(name);
            bool present = false;
            for (int r = 0; r < chosenList->count(); ++r)
                present = present || rowIndex(chosenList->item(r)) == i;
            if (i >= 0 && !present)
                append(i);
        }
    }
    // updateToolbar works on m_current, so the toolbar is set just for that call. Afterwards none
    // is current until toolbarSelected sets one.
    m_current = bar;
    updateToolbar();
    m_current = nullptr;
    return true;
}
