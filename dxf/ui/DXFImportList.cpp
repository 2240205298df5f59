#include "dxf/ui/DXFImportList.h"

#include "dxf/workspace/DXFModel.h"

#include <QCursor>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>

namespace dxf {

const char* const DXFImportList::dragSubtype = "dxfTextDrag_subtype";

namespace {

QString dragMimeType()
{
    return QStringLiteral("text/") + QLatin1String(DXFImportList::dragSubtype);
}

} // namespace

// ---- rows ----

DXFImportListItem::DXFImportListItem(DXFImportList* list, DXFModelItem* item, const QString& text)
    : QTreeWidgetItem(list, RowType), _item(item)
{
    setText(0, text);
    init();
}

DXFImportListItem::DXFImportListItem(DXFImportListItem* parent, DXFModelItem* item, const QString& text)
    : QTreeWidgetItem(parent, RowType), _item(item)
{
    setText(0, text);
    init();
}

void DXFImportListItem::init()
{
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
             Qt::ItemIsEditable);
    connect(_item, &DXFModelItem::update, this, &DXFImportListItem::doUpdate);
    connect(_item, &DXFModelItem::updateSelection, this, &DXFImportListItem::updateSelection);
}

DXFImportList* DXFImportListItem::list() const
{
    return qobject_cast<DXFImportList*>(treeWidget());
}

void DXFImportListItem::doUpdate()
{
    if (text(0) != _item->_name) {
        DXFImportList* l = list();
        const bool was = l ? l->_syncing : false;
        if (l)
            l->_syncing = true;
        setText(0, _item->_name);
        if (l)
            l->_syncing = was;
    }
    updateSelection(_item);
    QTreeWidgetItem* parentRow = QTreeWidgetItem::parent();
    DXFImportList* l = list();
    if (!parentRow || !l)
        return;
    auto* parentItem = static_cast<DXFImportListItem*>(parentRow);
    if (parentItem->_item == _item->_parent)
        return;
    DXFImportListItem* newParent = l->row(_item->_parent);
    if (!newParent)
        return;
    const bool was = l->_syncing;
    l->_syncing = true;
    parentRow->removeChild(this);
    newParent->addChild(this);
    setSelected(_item->_selected);
    l->_syncing = was;
}

void DXFImportListItem::updateSelection(DXFModelItem*)
{
    DXFImportList* l = list();
    if (!l || l->_bulk) {
        return;
    }
    const bool was = l->_syncing;
    l->_syncing = true;
    if (isSelected() != _item->_selected)
        setSelected(_item->_selected);
    l->_syncing = was;
}

void DXFImportListItem::setRowSelected(bool on)
{
    if (_item->_selected != on)
        _item->setSelected(on);
    updateSelection(_item);
}

bool DXFImportListItem::operator<(const QTreeWidgetItem& other) const
{
    // Called n log n times when a whole drawing is sorted: kept cheap.
    if (other.type() != RowType)
        return false;
    const auto* o = static_cast<const DXFImportListItem*>(&other);
    if (!QTreeWidgetItem::parent()) {
        DXFImportList* l = list();
        if (!l || !l->model())
            return false;
        const bool ascending = l->header()->sortIndicatorOrder() == Qt::AscendingOrder;
        DXFModelItem* deleted = l->model()->_deletedList;
        // The deleted list sorts last in either direction.
        if (_item == deleted)
            return !ascending;
        if (o->_item == deleted)
            return ascending;
    }
    // The row's text is its item's name (renaming in place sets both): the
    // list's ordinary text comparison, without going through variants.
    return _item->_name < o->_item->_name;
}

// ---- the list ----

DXFImportList::DXFImportList(QWidget* parent, const char* name) : QTreeWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setColumnCount(1);
    setHeaderLabels({tr("Imported DXF Items")});
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    // Every row is one line of text: the tree need not measure each row to
    // place or repaint a selection of a whole drawing.
    setUniformRowHeights(true);
    setAcceptDrops(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &DXFImportList::selectionFromRows);
}

void DXFImportList::initialize(DXFModel* model)
{
    _model = model;
    connect(this, &QWidget::customContextMenuRequested, this, &DXFImportList::importListContextMenuRequested);
    connect(this, &QTreeWidget::itemChanged, this, &DXFImportList::importListItemRenamed);
    connect(model, &DXFModel::created, this, &DXFImportList::created);
    connect(model, &DXFModel::removed, this, &DXFImportList::removed);
}

DXFImportListItem* DXFImportList::row(DXFModelItem* item) const
{
    auto it = _items.find(item);
    return it == _items.end() ? nullptr : it->second;
}

void DXFImportList::created(DXFModelItem* item)
{
    if (!item)
        return;
    DXFImportListItem* r = nullptr;
    const bool was = _syncing;
    _syncing = true;
    if (item->_parent) {
        DXFImportListItem* parentRow = row(item->_parent);
        if (!parentRow) {
            qWarning("DXFImportList::created: Error! Parent not found in list");
            _syncing = was;
            return;
        }
        r = new DXFImportListItem(parentRow, item, item->_name);
    } else {
        r = new DXFImportListItem(this, item, item->_name);
        if (!qobject_cast<DXFBoard*>(item))
            r->setFlags(r->flags() & ~Qt::ItemIsSelectable);
    }
    if (DXFImportListItem* old = row(item)) {
        // Announced again: the new row replaces the old one.
        forget(old);
        delete static_cast<QTreeWidgetItem*>(old);
    }
    _items[item] = r;
    _syncing = was;
    r->doUpdate();
}

void DXFImportList::forget(QTreeWidgetItem* r)
{
    for (int i = 0; i < r->childCount(); ++i)
        forget(r->child(i));
    auto* row = static_cast<DXFImportListItem*>(r);
    auto it = _items.find(row->item());
    if (it != _items.end() && it->second == row)
        _items.erase(it);
}

void DXFImportList::removed(DXFModelItem* item)
{
    DXFImportListItem* r = row(item);
    if (!r)
        return;
    const bool was = _syncing;
    _syncing = true;
    // Rows still hanging below go with it; none of their entries may stay.
    forget(r);
    delete static_cast<QTreeWidgetItem*>(r);
    _syncing = was;
}

void DXFImportList::updateAll()
{
    if (!_model)
        return;
    DXFFullModelIterator it(_model);
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        if (DXFImportListItem* r = row(item))
            r->doUpdate();
}

void DXFImportList::startItemRename(DXFModelItem* item)
{
    if (DXFImportListItem* r = row(item)) {
        scrollToItem(r);
        editItem(r, 0);
    }
}

void DXFImportList::importListItemRenamed(QTreeWidgetItem* r, int column)
{
    if (_syncing || column != 0 || !r)
        return;
    auto* row = static_cast<DXFImportListItem*>(r);
    row->item()->_name = r->text(0);
}

void DXFImportList::beginBulkUpdate(bool addingRows)
{
    _bulk = true;
    // Sorted as each row comes, a whole drawing would be sorted again and
    // again.
    _sortAfterBulk = addingRows && isSortingEnabled();
    if (_sortAfterBulk)
        setSortingEnabled(false);
}

void DXFImportList::endBulkUpdate()
{
    _bulk = false;
    const bool was = _syncing;
    _syncing = true;
    if (_sortAfterBulk)
        setSortingEnabled(true);
    _sortAfterBulk = false;
    QItemSelection selection;
    collectSelected(invisibleRootItem(), QModelIndex(), &selection);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    _syncing = was;
}

void DXFImportList::collectSelected(QTreeWidgetItem* parent, const QModelIndex& parentIndex,
                                    QItemSelection* selection) const
{
    const QAbstractItemModel* m = QTreeWidget::model();
    int first = -1;
    const int n = parent->childCount();
    for (int i = 0; i <= n; ++i) {
        auto* r = i < n ? static_cast<DXFImportListItem*>(parent->child(i)) : nullptr;
        const bool on = r && r->item()->_selected && (r->flags() & Qt::ItemIsSelectable);
        if (on && first < 0)
            first = i;
        if (!on && first >= 0) {
            selection->append(QItemSelectionRange(m->index(first, 0, parentIndex), m->index(i - 1, 0, parentIndex)));
            first = -1;
        }
        if (r && r->childCount() > 0)
            collectSelected(r, m->index(i, 0, parentIndex), selection);
    }
}

void DXFImportList::importListContextMenuRequested(const QPoint&)
{
    emit createContextMenu(QCursor::pos());
}

void DXFImportList::selectionFromRows()
{
    if (_syncing)
        return;
    _syncing = true;
    // Copy first: selecting an item can make the model announce changes.
    std::vector<std::pair<DXFModelItem*, DXFImportListItem*>> rows(_items.begin(), _items.end());
    for (auto& [item, r] : rows) {
        if (row(item) != r)
            continue;
        if (r->isSelected() != item->_selected)
            r->setRowSelected(r->isSelected());
    }
    for (auto& [item, r] : _items)
        if (r->isSelected() != item->_selected)
            r->setSelected(item->_selected);
    _syncing = false;
}

void DXFImportList::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    if (!_model)
        return;
    const bool control = e->modifiers() & Qt::ControlModifier;
    if (control && e->key() == Qt::Key_Z)
        _model->undo();
    else if (control && e->key() == Qt::Key_Y)
        _model->redo();
    else if (e->key() == Qt::Key_Delete && _model->canDeleteSelectedItems())
        _model->deleteSelectedItems();
}

QStringList DXFImportList::mimeTypes() const
{
    return {QStringLiteral("text/plain"), dragMimeType()};
}

QMimeData* DXFImportList::dragData() const
{
    auto* data = new QMimeData;
    data->setText(QStringLiteral("dxfTextDrag"));
    data->setData(dragMimeType(), QByteArrayLiteral("dxfTextDrag"));
    return data;
}

QMimeData* DXFImportList::mimeData(const QList<QTreeWidgetItem*>&) const
{
    return dragData();
}

void DXFImportList::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasText())
        e->acceptProposedAction();
    else
        e->ignore();
}

void DXFImportList::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasText() && itemAt(e->position().toPoint()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void DXFImportList::dropEvent(QDropEvent* e)
{
    QTreeWidgetItem* target = itemAt(e->position().toPoint());
    if (dropOn(target, e->mimeData(), e->source())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

bool DXFImportList::dropOn(QTreeWidgetItem* t, const QMimeData* data, QObject* source)
{
    if (!_model || !t || !data || !data->hasText() || source != this || !data->hasFormat(dragMimeType()))
        return false;
    auto* targetRow = static_cast<DXFImportListItem*>(t);
    DXFModelItem* target = targetRow->item();
    if (targetRow->isSelected() && !qobject_cast<DXFBoard*>(target))
        return false;
    if (target == _model->_deletedList) {
        _model->deleteSelectedItems();
        return true;
    }
    if (target == _model->_unassignedList) {
        _model->unassignSelectedItems();
        return true;
    }
    return boardDrop(target);
}

bool DXFImportList::boardDrop(DXFModelItem* target)
{
    DXFModelItem* destination = nullptr;
    if (qobject_cast<DXFContainer*>(target)) {
        destination = target;
    } else {
        DXFImportListItem* r = row(target);
        QTreeWidgetItem* parentRow = r ? r->QTreeWidgetItem::parent() : nullptr;
        if (!parentRow || parentRow->isSelected())
            return false;
        destination = static_cast<DXFImportListItem*>(parentRow)->item();
    }
    _model->reparentSelectedItems(destination, false);
    return true;
}

} // namespace dxf
