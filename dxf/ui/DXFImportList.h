#pragma once
// The tree beside the drawing view: the items of the workspace as the model
// holds them (the unassigned list, the deleted list and the boards at the
// top, with their groups and shapes below, sorted by name). Selecting rows
// selects the items and selecting items selects their rows; dragging
// selected rows onto a row moves the model's selection there; rows can be
// renamed in place; Control+Z, Control+Y and Delete reach the model's undo,
// redo and delete.
//
// The rows are read from the workspace by DXFImportListModel, so that a
// drawing of a million shapes opens without a widget row per shape.
#include "dxf/ui/DXFImportListModel.h"

#include <QItemSelection>
#include <QTreeView>

class QMimeData;

namespace dxf {

class DXFModel;
class DXFModelItem;

class DXFImportList : public QTreeView
{
    Q_OBJECT
public:
    explicit DXFImportList(QWidget* parent = nullptr, const char* name = nullptr);

    void initialize(DXFModel* model);
    // Shows the workspace with its rows as prepared (see
    // DXFImportListModel::prepareRows), every container open.
    void initialize(DXFModel* model, DXFImportListModel::PreparedRows rows);
    // Shows no workspace any more (one given up before it was shown).
    void clear();
    DXFModel* model() const { return _model; }
    DXFImportListModel* rows() const { return _rows; }
    // The item's row (after the rows caught up with the workspace, and
    // with the rows up to it shown); invalid when the item has none.
    QModelIndex indexOf(DXFModelItem* item) const;
    DXFModelItem* itemAt(const QModelIndex& index) const;
    bool isRowSelected(DXFModelItem* item) const;
    void startItemRename(DXFModelItem* item);
    // A drop of that data from that source on a row; true when it acted.
    bool dropOn(const QModelIndex& target, const QMimeData* data, QObject* source);
    // Moves the selection into the row's container; false when it did not.
    bool boardDrop(DXFModelItem* target);
    // The data a drag of the selected rows carries.
    QMimeData* dragData() const;

    // Many rows at once (a whole drawing announced, everything selected):
    // between begin and end, rows follow their items' selection only at the
    // end, in one selection of ranges. Rows announced meanwhile
    // (addingRows) are sorted and shown once at the end.
    void beginBulkUpdate(bool addingRows = false);
    void endBulkUpdate();
    bool inBulkUpdate() const { return _bulk; }

    static const char* const dragSubtype;

signals:
    void createContextMenu(const QPoint& globalPos);

public slots:
    void importListContextMenuRequested(const QPoint& pos);
    void created(DXFModelItem* item);
    void updateAll();
    void removed(DXFModelItem* item);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void verticalScrollbarValueChanged(int value) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void rowsFromItem(DXFModelItem* item);
    void itemsFromRows(const QItemSelection& selected, const QItemSelection& deselected);
    void selectRowsOfSelectedItems(const QModelIndex& parent, int first, int last);
    // Every row's selection from its item, in one selection of ranges.
    void selectionFromItems();
    void keepOpenRows();
    void reopenRows();
    // Open containers that show only part of their rows show more once
    // their last shown row comes into sight.
    void fetchRowsInSight();
    void connectWorkspace(DXFModel* model);

    DXFModel* _model = nullptr;
    DXFImportListModel* _rows = nullptr;
    bool _syncing = false;
    bool _bulk = false;
    bool _addingRows = false;
    std::vector<DXFModelItem*> _openRows;
};

} // namespace dxf
