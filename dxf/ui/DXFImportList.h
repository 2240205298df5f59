#pragma once
// The tree beside the drawing view: the items of the workspace as the model
// holds them (the unassigned list, the deleted list and the boards at the
// top, with their groups and shapes below). Selecting rows selects the
// items; dragging selected rows onto a row moves the model's selection
// there; rows can be renamed in place; Control+Z, Control+Y and Delete
// reach the model's undo, redo and delete.
#include <QObject>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <map>

class QMimeData;

namespace dxf {

class DXFModel;
class DXFModelItem;
class DXFImportList;

// One row: mirrors one workspace item and follows its name, selection and
// container.
class DXFImportListItem : public QObject, public QTreeWidgetItem
{
    Q_OBJECT
public:
    // The item type of every row of the list.
    static constexpr int RowType = QTreeWidgetItem::UserType + 61;

    DXFImportListItem(DXFImportList* list, DXFModelItem* item, const QString& text);
    DXFImportListItem(DXFImportListItem* parent, DXFModelItem* item, const QString& text);

    DXFModelItem* item() const { return _item; }
    // The user selects or deselects the row: the item decides.
    void setRowSelected(bool on);
    bool operator<(const QTreeWidgetItem& other) const override;

public slots:
    void doUpdate();
    void updateSelection(DXFModelItem* item);

private:
    void init();
    DXFImportList* list() const;

    DXFModelItem* _item;
};

class DXFImportList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit DXFImportList(QWidget* parent = nullptr, const char* name = nullptr);

    void initialize(DXFModel* model);
    DXFModel* model() const { return _model; }
    DXFImportListItem* row(DXFModelItem* item) const;
    const std::map<DXFModelItem*, DXFImportListItem*>& rows() const { return _items; }
    void startItemRename(DXFModelItem* item);
    // A drop of that data from that source on a row; true when it acted.
    bool dropOn(QTreeWidgetItem* target, const QMimeData* data, QObject* source);
    // Moves the selection into the row's container; false when it did not.
    bool boardDrop(DXFModelItem* target);
    // The data a drag of the selected rows carries.
    QMimeData* dragData() const;

    // Many rows at once (a whole drawing announced, everything selected):
    // between begin and end, rows follow their items' selection only at the
    // end, in one selection of ranges, so that the work grows with the
    // number of rows and not its square. Rows added meanwhile (addingRows)
    // are sorted once at the end.
    void beginBulkUpdate(bool addingRows = false);
    void endBulkUpdate();
    bool inBulkUpdate() const { return _bulk; }

    static const char* const dragSubtype;

signals:
    void createContextMenu(const QPoint& globalPos);

public slots:
    void importListItemRenamed(QTreeWidgetItem* row, int column);
    void importListContextMenuRequested(const QPoint& pos);
    void created(DXFModelItem* item);
    void updateAll();
    void removed(DXFModelItem* item);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

private:
    friend class DXFImportListItem;
    void selectionFromRows();
    void forget(QTreeWidgetItem* row);
    // Adds the runs of rows below the parent whose items are selected.
    void collectSelected(QTreeWidgetItem* parent, const QModelIndex& parentIndex, QItemSelection* selection) const;

    DXFModel* _model = nullptr;
    std::map<DXFModelItem*, DXFImportListItem*> _items;
    bool _syncing = false;
    bool _bulk = false;
    bool _sortAfterBulk = false;
};

} // namespace dxf
