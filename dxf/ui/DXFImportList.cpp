/*
 * Ties a tree view to a workspace: the rows come from DXFImportListModel, while selection, undo,
 * deletion and drops go to DXFModel. Selection travels both ways, through itemsFromRows and
 * rowsFromItem, and _syncing keeps one direction from setting off the other. During a bulk update
 * _bulk holds the row selection back until endBulkUpdate sets it in one go. A rebuild of the rows
 * closes them in the view, so the open containers are noted before it and expanded again after it.
 * A workspace is taken up by initialize and let go by clear.
 */
#include "dxf/ui/DXFImportList.h"

#include "dxf/ui/DXFImportListModel.h"
#include "dxf/workspace/DXFModel.h"

#include <QCursor>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>

namespace dxf {

const char* const DXFImportList::dragSubtype = "dxfTextDrag_subtype";

DXFImportList::DXFImportList(QWidget* parent, const char* name) : QTreeView(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    _rows = new DXFImportListModel(this);
    setModel(_rows);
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
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &DXFImportList::itemsFromRows);
    connect(_rows, &DXFImportListModel::rowsNeedSelection, this, &DXFImportList::selectRowsOfSelectedItems);
    connect(_rows, &DXFImportListModel::rowsAboutToBeRebuilt, this, &DXFImportList::keepOpenRows);
    connect(_rows, &DXFImportListModel::rowsRebuilt, this, &DXFImportList::reopenRows);
}

// Starts with no rows: setWorkspace empties the list, and rows come as the model announces items
// or when updateAll reads the workspace.
void DXFImportList::initialize(DXFModel* model)
{
    _model = model;
    _rows->setWorkspace(model);
    connectWorkspace(model);
}

void DXFImportList::initialize(DXFModel* model, DXFImportListModel::PreparedRows rows)
{
    _model = model;
    _rows->setWorkspace(model, std::move(rows));
    connectWorkspace(model);
    // Each container opens on the rows it shows; its others come as they
    // are scrolled to.
    for (DXFModelItem* c : _rows->containers())
        if (const QModelIndex i = _rows->indexOf(c); i.isValid())
            expand(i);
    selectionFromItems();
}

void DXFImportList::connectWorkspace(DXFModel* model)
{
    // The signal is the view's own, so this connection outlives a workspace. A second initialize
    // must not add another, or one right click would ask for two menus.
    connect(this, &QWidget::customContextMenuRequested, this, &DXFImportList::importListContextMenuRequested,
            Qt::UniqueConnection);
    // These hang on the model and are cut together by clear. Call clear before showing the same
    // model again, or each announcement would arrive twice.
    connect(model, &DXFModel::created, this, &DXFImportList::created);
    connect(model, &DXFModel::removed, this, &DXFImportList::removed);
    connect(model, &DXFModel::itemSelectionChanged, this, &DXFImportList::rowsFromItem);
    // The rows point at the workspace's items: none may outlive it.
    connect(model, &QObject::destroyed, this, [this] {
        _model = nullptr;
        _rows->setWorkspace(nullptr);
    });
}

void DXFImportList::clear()
{
    // Cut first, so that nothing the workspace still emits reaches rows that are about to go.
    if (_model)
        disconnect(_model, nullptr, this, nullptr);
    _model = nullptr;
    // A bulk update given up midway must not hold back the selection of the next workspace.
    _bulk = false;
    _addingRows = false;
    _rows->setWorkspace(nullptr);
}

// More than a lookup: pending syncs run and the rows up to the item are shown, so rows may be
// inserted and plain indexes held by the caller may go stale. Code that must leave the rows alone
// asks _rows->indexOf instead.
QModelIndex DXFImportList::indexOf(DXFModelItem* item) const
{
    _rows->syncPending();
    return _rows->reveal(item);
}

DXFModelItem* DXFImportList::itemAt(const QModelIndex& index) const
{
    return _rows->itemAt(index);
}

bool DXFImportList::isRowSelected(DXFModelItem* item) const
{
    const QModelIndex i = indexOf(item);
    return i.isValid() && selectionModel()->isSelected(i);
}

void DXFImportList::created(DXFModelItem* item)
{
    if (!item)
        return;
    // Fails when no workspace is set or the item's container has no node yet, so a container has
    // to be announced before what it holds.
    if (!_rows->addItem(item)) {
        qWarning("DXFImportList::created: Error! Parent not found in list");
        return;
    }
    // The model tells of other items' selection; a board is made current
    // without telling it.
    if (qobject_cast<DXFBoard*>(item))
        connect(item, &DXFModelItem::updateSelection, this, &DXFImportList::rowsFromItem, Qt::UniqueConnection);
}

void DXFImportList::removed(DXFModelItem* item)
{
    // Rows still hanging below go with it.
    _rows->removeItem(item);
}

void DXFImportList::updateAll()
{
    _rows->refreshAll();
    // In a bulk update this waits for endBulkUpdate, which selects for all rows at once.
    if (!_bulk)
        selectionFromItems();
}

void DXFImportList::startItemRename(DXFModelItem* item)
{
    // indexOf shows the rows up to the item, so one far down a large container can be renamed too.
    // The typed name comes back through DXFImportListModel::setData.
    const QModelIndex i = indexOf(item);
    if (!i.isValid())
        return;
    scrollTo(i);
    edit(i);
}

// ---- selection both ways ----

void DXFImportList::rowsFromItem(DXFModelItem* item)
{
    if (_bulk || !item)
        return;
    // No sync here: the workspace may be in the middle of a command. A row
    // not there yet takes its item's state when it comes.
    const QModelIndex i = _rows->indexOf(item);
    // The two lists at the top have rows that cannot be selected, whatever their items say.
    if (!i.isValid() || !(i.flags() & Qt::ItemIsSelectable))
        return;
    if (selectionModel()->isSelected(i) == item->_selected)
        return;
    // Put back rather than cleared: this can run inside itemsFromRows, when setSelected makes the
    // model tell of further items, and clearing the flag there would let the rest of that work
    // start itemsFromRows again.
    const bool was = _syncing;
    _syncing = true;
    selectionModel()->select(i, item->_selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    _syncing = was;
}

void DXFImportList::itemsFromRows(const QItemSelection& selected, const QItemSelection& deselected)
{
    // A row taken out of the model also loses its selection in the view. That says nothing about
    // the item, so it must not be deselected while rows change.
    if (_syncing || !_model || _rows->changingRows())
        return;
    _syncing = true;
    // The items decide: selecting a group selects its members, a board row
    // stays selected while its board is the current one.
    std::vector<DXFModelItem*> touched;
    auto apply = [&](const QItemSelection& ranges, bool on) {
        for (const QItemSelectionRange& r : ranges)
            for (int row = r.top(); row <= r.bottom(); ++row)
                if (DXFModelItem* item = _rows->itemAt(_rows->index(row, 0, r.parent()))) {
                    touched.push_back(item);
                    if (item->_selected != on)
                        item->setSelected(on);
                }
    };
    // Deselection goes first so that selection has the last word. Clicking from shape A to the
    // group holding it gives A as deselected and the group as selected: A goes off, then comes on
    // again with its group. The other way round it would end up off.
    apply(deselected, false);
    apply(selected, true);
    // Compared only after both passes, when the items have settled; a row that disagrees with its
    // item gives way.
    for (DXFModelItem* item : touched) {
        const QModelIndex i = _rows->indexOf(item);
        if (i.isValid() && selectionModel()->isSelected(i) != item->_selected)
            selectionModel()->select(i, item->_selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    }
    _syncing = false;
}

void DXFImportList::selectRowsOfSelectedItems(const QModelIndex& parent, int first, int last)
{
    if (_bulk)
        return;
    // Ranges of consecutive selected rows (a whole step of a drawing is
    // one range).
    QItemSelection selection;
    int from = -1;
    // Runs one step past the last row, where the item is null, to close a run still open. With
    // rows 3 to 7 and 4, 5 and 7 selected, row 6 closes the range 4 to 5 and the extra step at 8
    // closes 7 to 7.
    for (int row = first; row <= last + 1; ++row) {
        const QModelIndex i = row <= last ? _rows->index(row, 0, parent) : QModelIndex();
        DXFModelItem* item = _rows->itemAt(i);
        const bool on = item && item->_selected && (i.flags() & Qt::ItemIsSelectable);
        if (on && from < 0)
            from = row;
        if (!on && from >= 0) {
            selection.select(_rows->index(from, 0, parent), _rows->index(row - 1, 0, parent));
            from = -1;
        }
    }
    if (selection.isEmpty())
        return;
    const bool was = _syncing;
    _syncing = true;
    selectionModel()->select(selection, QItemSelectionModel::Select);
    _syncing = was;
}

void DXFImportList::selectionFromItems()
{
    const bool was = _syncing;
    _syncing = true;
    // ClearAndSelect also drops rows whose items are no longer selected; _syncing keeps that
    // clearing from deselecting items.
    selectionModel()->select(_rows->selectedItemRows(), QItemSelectionModel::ClearAndSelect);
    _syncing = was;
}

// Not counted: calls do not nest, and the first endBulkUpdate ends the update.
void DXFImportList::beginBulkUpdate(bool addingRows)
{
    _bulk = true;
    _addingRows = addingRows;
    if (addingRows)
        _rows->beginAdding();
}

void DXFImportList::endBulkUpdate()
{
    // Done while _bulk is still set: the rebuild then reopens rows without selecting, and the
    // selection is made once, below. Without addingRows there is nothing to sort and the reset is
    // spared.
    if (_addingRows)
        _rows->endAdding();
    _addingRows = false;
    _bulk = false;
    _rows->syncPending();
    selectionFromItems();
}

void DXFImportList::keepOpenRows()
{
    // Must run before the reset, while the indexes still tell which rows are expanded. Items are
    // kept instead of indexes, since the reset makes every index stale.
    _openRows.clear();
    for (DXFModelItem* c : _rows->containers()) {
        const QModelIndex i = _rows->indexOf(c);
        if (i.isValid() && isExpanded(i))
            _openRows.push_back(c);
    }
}

void DXFImportList::reopenRows()
{
    for (DXFModelItem* c : _openRows) {
        // A container that lost its row, or now lies beyond the rows shown, gives an invalid index
        // and stays closed.
        const QModelIndex i = _rows->indexOf(c);
        if (i.isValid())
            expand(i);
    }
    _openRows.clear();
    if (!_bulk)
        selectionFromItems();
}

// ---- rows shown as they come into sight ----

void DXFImportList::fetchRowsInSight()
{
    for (DXFModelItem* c : _rows->partlyShown()) {
        const QModelIndex container = _rows->indexOf(c);
        if (!container.isValid() || !isExpanded(container))
            continue;
        // A container with no row shown yet has no last row to measure, so it gets its first step
        // at once. Otherwise a last row at or above the bottom edge counts: in a viewport 400
        // high, a top of 390 fetches more and a top of 900 waits.
        const int shown = _rows->rowCount(container);
        const QRect last = visualRect(_rows->index(shown - 1, 0, container));
        if (shown == 0 || (last.isValid() && last.top() <= viewport()->height()))
            _rows->showMore(container);
    }
}

void DXFImportList::verticalScrollbarValueChanged(int value)
{
    // The base class scrolls first, so that the row positions measured next are the new ones.
    QTreeView::verticalScrollbarValueChanged(value);
    fetchRowsInSight();
}

void DXFImportList::resizeEvent(QResizeEvent* e)
{
    // A taller viewport can bring a last row into sight without any scrolling.
    QTreeView::resizeEvent(e);
    fetchRowsInSight();
}

// ---- menus, keys, drags ----

void DXFImportList::importListContextMenuRequested(const QPoint&)
{
    emit createContextMenu(QCursor::pos());
}

void DXFImportList::keyPressEvent(QKeyEvent* e)
{
    // Every key ends here and QTreeView's own handling is not called, so keys other than the three
    // below do nothing in the tree.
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

QMimeData* DXFImportList::dragData() const
{
    return _rows->mimeData({});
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
    if (e->mimeData()->hasText() && indexAt(e->position().toPoint()).isValid())
        e->acceptProposedAction();
    else
        e->ignore();
}

void DXFImportList::dropEvent(QDropEvent* e)
{
    const QModelIndex target = indexAt(e->position().toPoint());
    if (dropOn(target, e->mimeData(), e->source())) {
        // The workspace has already acted and the rows follow it. Reported as a move, the drop
        // would have QAbstractItemView set about removing the dragged rows itself.
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

bool DXFImportList::dropOn(const QModelIndex& t, const QMimeData* data, QObject* source)
{
    DXFModelItem* target = _rows->itemAt(t);
    // Only a drag begun in this view counts, because the data names no items and the drop acts on
    // this workspace's selection.
    if (!_model || !target || !data || !data->hasText() || source != this ||
        !data->hasFormat(DXFImportListModel::dragMimeType()))
        return false;
    // Selected rows are the ones being dragged, so a drop on one is no move. A board is excepted,
    // as its row is selected merely for being the current board.
    if (selectionModel()->isSelected(t) && !qobject_cast<DXFBoard*>(target))
        return false;
    // The two lists are asked for before boardDrop, which would treat them as plain containers and
    // reparent into them.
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
        // A drop on a shape means the container around it: on a shape in group G, the selection
        // moves into G. If G's row is itself selected, G would be both moved and destination, so
        // nothing is done.
        const QModelIndex parentRow = indexOf(target).parent();
        if (!parentRow.isValid() || selectionModel()->isSelected(parentRow))
            return false;
        destination = _rows->itemAt(parentRow);
    }
    _model->reparentSelectedItems(destination, false);
    return true;
}

} // namespace dxf
