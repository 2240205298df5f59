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
#include <QItemSelection>
#include <QTreeView>

class QMimeData;

namespace dxf {

class DXFImportListModel;
class DXFModel;
class DXFModelItem;

class DXFImportList : public QTreeView
{
    Q_OBJECT
public:
    explicit DXFImportList(QWidget* parent = nullptr, const char* name = nullptr);

    void initialize(DXFModel* model);
    // Shows no workspace any more (one given up before it was shown).
    void clear();
    DXFModel* model() const { return _model; }
    DXFImportListModel* rows() const { return _rows; }
    // The item's row (after the rows caught up with the workspace); invalid
    // when the item has none.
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

    DXFModel* _model = nullptr;
    DXFImportListModel* _rows = nullptr;
    bool _syncing = false;
    bool _bulk = false;
    bool _addingRows = false;
    std::vector<DXFModelItem*> _openRows;
};

} // namespace dxf
