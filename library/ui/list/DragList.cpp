// The list itself: its columns' setup, sorting, editability and
// validators, finding and walking rows, the mark / update / delete-the-rest
// / reparent protocol, sums, the cell click that edits, deleting rows by
// key, and the question before a press leaves a modified row.
#include "library/ui/list/DragList.h"
#include "foundation/ui/PopupCalendar.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QValidator>
#include <map>

// The buttons become the numbers mousePressEvent() acts on: Save is 0, Discard 1, and anything
// else 2, so closing the box with Escape counts as a cancel.
std::function<int(QWidget*)> DragList::askToSave = [](QWidget* parent) {
    const auto answer = QMessageBox::question(parent, QObject::tr("Save Changes"),
                                              QObject::tr("Do you want to save your changes?"),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    return answer == QMessageBox::Save ? 0 : answer == QMessageBox::Discard ? 1 : 2;
};

std::function<QDate(QWidget*, const QDate&, const QPoint&)> DragList::pickDate = &PopupCalendar::getDate;

DragList::DragList(QWidget* parent, const char* name, Qt::WindowFlags fl) : QTreeWidget(parent)
{
    setWindowFlags(windowFlags() | fl);
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("DragList"));
    m_editor = new EditPopup(this);
    m_intValidator = new QIntValidator(this);
    m_uintValidator = new QIntValidator(this);
    m_uintValidator->setBottom(0);
    m_doubleValidator = new QDoubleValidator(this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    // A child of the viewport, so showDropLine() can place it with the viewport coordinates that
    // visualItemRect() returns.
    m_dropLine = new QWidget(viewport());
    m_dropLine->setObjectName(QStringLiteral("dropLine"));
    m_dropLine->setAutoFillBackground(true);
    QPalette red = m_dropLine->palette();
    red.setColor(QPalette::Window, Qt::red);
    m_dropLine->setPalette(red);
    m_dropLine->hide();
    connect(this, &QTreeWidget::itemClicked, this, &DragList::editItemClicked);
    connect(header(), &QHeaderView::sectionClicked, this, &DragList::changeSort);
}

DragList::~DragList() = default;

void DragList::setup(QAbstractItemView::SelectionMode mode, bool allColumnsShowFocus, bool showSortIndicator,
                     bool stretchColumns, const QStringList& titles)
{
    header()->setSortIndicatorShown(showSortIndicator);
    QStringList translated;
    for (const QString& t : titles)
        translated << QCoreApplication::translate("DragList", t.toUtf8().constData());
    setColumnCount(int(translated.size()));
    setHeaderLabels(translated);
    setSelectionMode(mode);
    setAllColumnsShowFocus(allColumnsShowFocus);
    header()->setStretchLastSection(true);
    if (stretchColumns)
        header()->setSectionResizeMode(QHeaderView::Stretch);
}

void DragList::setSorting(int column, bool ascending)
{
    m_sortMode = column;
    m_lastSortColumn = -1;
    if (column >= 0) {
        setSortingEnabled(true);
        // Switching sorting on already sorts by whatever the header indicator shows, so the wanted
        // column and order are set right after it.
        sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else {
        setSortingEnabled(false);
        header()->setSortIndicator(-1, Qt::AscendingOrder);
    }
}

int DragList::sortColumn() const
{
    const int c = isSortingEnabled() ? QTreeWidget::sortColumn() : -1;
    return c >= 0 && c < columnCount() ? c : m_sortMode;
}

bool DragList::sortEnabled() const
{
    const int c = isSortingEnabled() ? QTreeWidget::sortColumn() : -1;
    return c >= 0 && c <= columnCount();
}

void DragList::sortOnce(int column, bool ascending)
{
    const bool was = isSortingEnabled();
    const int wasColumn = QTreeWidget::sortColumn();
    sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (was)
        sortByColumn(wasColumn, Qt::AscendingOrder);
}

void DragList::changeSort(int section)
{
    if (m_sortMode == -3) {
        // The first click makes the clicked column the lasting one.
        m_sortMode = section;
        setSortingEnabled(true);
        sortByColumn(section, Qt::AscendingOrder);
        return;
    }
    // Modes 0 and up chosen through setSorting() leave the click to the toolkit's own sorting, and
    // -1 ignores it. A list that left -3 above now holds a column number and ends here on later
    // clicks.
    if (m_sortMode != -2)
        return;
    const int column = header()->logicalIndex(header()->visualIndex(section));
    // A repeated click on the column sorted last flips the order; another column starts ascending.
    // Clicks on columns 2, 2, 2, 1 sort ascending, descending, ascending, ascending.
    const bool ascending = !(column == m_lastSortColumn && m_lastSortAscending);
    m_lastSortColumn = column;
    m_lastSortAscending = ascending;
    sortOnce(column, ascending);
}

void DragList::setColumnEditable(int column, bool flag)
{
    if (column < 0)
        return;
    // The flags grow only as far as needed and the gap is filled with false: setting column 3
    // first makes four flags, with 0 to 2 not editable. isColumnEditable() answers false beyond
    // the end, so both agree.
    if (column >= int(m_editable.size()))
        m_editable.resize(size_t(column) + 1, false);
    m_editable[size_t(column)] = flag;
}

bool DragList::isColumnEditable(int column) const
{
    return column >= 0 && column < int(m_editable.size()) && m_editable[size_t(column)];
}

void DragList::setColumnValidator(int column, QValidator* validator)
{
    if (column < 0)
        return;
    if (column >= int(m_validators.size()))
        m_validators.resize(size_t(column) + 1, nullptr);
    // Only the pointer is kept and the vector does not own it, so the validator must live as long
    // as the column uses it; null takes a validator away.
    m_validators[size_t(column)] = validator;
}

QValidator* DragList::columnValidator(int column) const
{
    return column >= 0 && column < int(m_validators.size()) ? m_validators[size_t(column)] : nullptr;
}

QValidator* DragList::defaultValidator(QMetaType::Type type) const
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return m_intValidator;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return m_uintValidator;
    case QMetaType::Double:
        return m_doubleValidator;
    default:
        return nullptr;
    }
}

// Null for an empty list, and also when the first top-level item is not a ListItem. The walks that
// start here, such as findItem() and setMarked(), then visit nothing.
ListItem* DragList::firstRow() const
{
    return topLevelItemCount() ? dynamic_cast<ListItem*>(topLevelItem(0)) : nullptr;
}

ListItem* DragList::firstSelected() const
{
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        if (r->isSelected())
            return r;
    return nullptr;
}

int DragList::count() const
{
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<DragList*>(this)); *it; ++it)
        ++n;
    return n;
}

ListItem* DragList::findItem(const ListId& id) const
{
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        if (r->id == id)
            return r;
    return nullptr;
}

// Flagging the rows opens a refresh: ListItem::update() clears the flag on a row it finds again,
// deleteMarked() removes the rest, and reparent() then moves rows to where their parentId says.
void DragList::setMarked(bool flag)
{
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        r->marked = flag;
}

void DragList::deleteMarked()
{
    ListItem* r = firstRow();
    while (r) {
        if (!r->marked) {
            r = r->nextItem();
            continue;
        }
        // Skip the subtree, then delete it with its row.
        ListItem* next = r;
        // The next row must be found before the delete, because destroying an item destroys its
        // children. With marked A holding B and C, followed by D, the walk passes B and C and goes
        // on at D.
        while (next && (next == r || next->isChildOf(r)))
            next = next->nextItem();
        delete r;
        r = next;
    }
}

void DragList::reparent()
{
    // Rows are collected before any is moved, since moving them would change the order nextItem()
    // follows. For a duplicate id emplace() keeps the first row, and later ones are not moved by
    // their own parentId.
    std::map<ListId, ListItem*> rows;
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        rows.emplace(r->id, r);
    for (auto& [id, row] : rows) {
        auto* current = dynamic_cast<ListItem*>(row->parent());
        if (current && current->id == row->parentId)
            continue;
        // The null id means the top level, even if some row carries that id. A parentId that no
        // row has is treated the same way.
        const auto target = row->parentId == ListId::null ? rows.end() : rows.find(row->parentId);
        if (target != rows.end()) {
            ListItem* p = target->second;
            // A row never goes under itself or its own subtree.
            if (p == row || p->isChildOf(row))
                continue;
            if (QTreeWidgetItem* old = row->parent())
                old->takeChild(old->indexOfChild(row));
            else
                takeTopLevelItem(indexOfTopLevelItem(row));
            p->insertItem(row);
        } else if (QTreeWidgetItem* old = row->parent()) {
            old->takeChild(old->indexOfChild(row));
            insertItem(row);
        }
    }
}

void DragList::insertItem(QTreeWidgetItem* row, QTreeWidgetItem* after)
{
    if (!row)
        return;
    // Without `after`, or with one that is not a top-level row, the row goes last. moveItem()
    // differs: there a null `after` means first.
    const int index = after ? indexOfTopLevelItem(after) : -1;
    if (index >= 0)
        insertTopLevelItem(index + 1, row);
    else
        addTopLevelItem(row);
}

QVariant DragList::sum(int column, bool store)
{
    if (!topLevelItemCount())
        return 0;
    QVariant total;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        auto* r = dynamic_cast<ListItem*>(topLevelItem(i));
        if (!r)
            continue;
        const QVariant s = r->sum(column, store);
        // The first total is taken over as it is, since adding to an empty QVariant would give an
        // invalid value. Its type then decides how the next row is added.
        if (i == 0)
            total = s;
        else
            total += s;
    }
    return total;
}

QRect DragList::cellRect(ListItem* row, int column) const
{
    QRect r = visualItemRect(row);
    const int left = column == 0 ? row->indentPixels() : header()->sectionViewportPosition(column);
    const int right = header()->sectionViewportPosition(column) + header()->sectionSize(column);
    r.setLeft(left);
    // QRect's right edge is inclusive: a section at 100 with size 80 spans 100 to 179, hence the
    // minus one.
    r.setRight(right - 1);
    return r;
}

void DragList::editItemClicked(QTreeWidgetItem* item, int column)
{
    auto* row = dynamic_cast<ListItem*>(item);
    if (!row || !isColumnEditable(column))
        return;
    const QVariant v = row->editValue(column, QCursor::pos());
    // QVariant can call values of different types equal, such as Int 1 and Double 1.0, so the type
    // is compared as well. A cancelled edit returns the old value and emits nothing.
    if (v != row->value(column) || v.metaType() != row->value(column).metaType()) {
        row->setValue(column, v);
        emit itemChanged(row, column);
    }
}

void DragList::keyPressEvent(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Delete)
        return;
    // The last selected deletable row first, so children go before their
    // parents.
    QList<ListItem*> doomed;
    for (ListItem* r = firstRow(); r; r = r->nextItem())
        if (r->isSelected() && r->deletable)
            doomed.prepend(r);
    while (!doomed.isEmpty()) {
        ListItem* r = doomed.takeFirst();
        // Deleting a row destroys its subtree, so queued rows below it must leave the queue first
        // or they would be deleted twice.
        for (auto it = doomed.begin(); it != doomed.end();)
            it = (*it)->isChildOf(r) ? doomed.erase(it) : it + 1;
        delete r;
    }
}

void DragList::mousePressEvent(QMouseEvent* e)
{
    auto* current = dynamic_cast<ListItem*>(currentItem());
    if (!current) {
        // A list without a current row takes its first press to get one.
        QTreeWidget::mousePressEvent(e);
        return;
    }
    if (current->modified) {
        const int answer = askToSave(this);
        if (answer == 2)
            return;
        // Saving and discarding both clear the flag, so the next press does not ask again for this
        // edit. Cancel returned above without passing the press on, and the current row stays
        // current.
        current->modified = false;
        // The save may list the rows afresh: the row is not used after it.
        if (answer == 0)
            emit saveModifications();
    }
    QTreeWidget::mousePressEvent(e);
}
