#pragma once
// The rows of the item list, read straight from the workspace: the view
// asks only for the rows it shows, so a drawing of a million shapes costs a
// sorted vector of pointers per container instead of a widget row per item.
//
// Each container that has a row (the two lists, boards and groups) keeps
// its children sorted by name; at the top the deleted list stays last in
// either direction. An index's internal pointer is the node of its parent
// container, so finding a parent needs no look-up per item.
//
// Rows are shown to the view lazily: a container shows its first rows and
// more as the list asks for them (showMore), so that opening a container
// of a million shapes lays out only a step of them. A whole workspace's rows can
// be sorted on a worker thread beforehand (prepareRows) and taken over at
// once (setWorkspace).
#include <QAbstractItemModel>
#include <QItemSelection>

#include <memory>
#include <unordered_map>
#include <vector>

namespace dxf {

class DXFContainer;
class DXFModel;
class DXFModelItem;

class DXFImportListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit DXFImportListModel(QObject* parent = nullptr);
    ~DXFImportListModel() override;

    // Rows per container, sorted, for a workspace not yet shown; made on
    // any thread (it reads names only).
    struct PreparedRows
    {
        Qt::SortOrder order = Qt::AscendingOrder;
        std::vector<DXFModelItem*> top;
        // Every container with the container above it (null at the top),
        // each after the one above it.
        std::vector<std::pair<DXFContainer*, DXFContainer*>> containers;
        std::unordered_map<const DXFModelItem*, std::vector<DXFModelItem*>> children;
    };
    static PreparedRows prepareRows(const DXFModel* model, Qt::SortOrder order);

    // Shows no rows until items are announced.
    void setWorkspace(DXFModel* model);
    // Shows the workspace's rows as prepared (in the order they were
    // prepared for).
    void setWorkspace(DXFModel* model, PreparedRows rows);
    // How many rows a container shows at first, and more at each fetch.
    static constexpr size_t fetchStep = 4096;
    DXFModel* workspace() const { return _model; }

    // Announces one item: its row is added below its container's row (a
    // board or a list without container at the top). False when the
    // container has no row.
    bool addItem(DXFModelItem* item);
    // Takes the item's row (and the rows below it) away.
    void removeItem(DXFModelItem* item);
    // While adding in bulk, addItem only collects; the end sorts every
    // container once and shows the rows in one reset.
    void beginAdding();
    void endAdding();

    // Brings the container's rows in line with its children (items moved in
    // or out); a container that changed is synced later, all at once.
    void containerChanged(DXFContainer* container);
    void syncPending();
    // Names may have changed everywhere: everything is synced and repainted.
    void refreshAll();

    DXFModelItem* itemAt(const QModelIndex& index) const;
    // The item's row; invalid while it (or its container's row) is not
    // shown yet.
    QModelIndex indexOf(const DXFModelItem* item) const;
    // The item's row, showing the rows up to it (and its containers') first.
    QModelIndex reveal(const DXFModelItem* item);
    // Containers that show only part of their rows, and one step more of
    // a container's rows. The list decides when (as they come into sight):
    // the tree view would fetch more at every layout of an open container.
    std::vector<DXFModelItem*> partlyShown() const;
    void showMore(const QModelIndex& container);
    bool hasRow(const DXFModelItem* item) const { return indexOf(item).isValid(); }
    // The number of rows, all levels.
    size_t rowTotal() const;
    // The rows whose items are selected, as ranges of consecutive rows.
    QItemSelection selectedItemRows() const;
    // The containers that have rows.
    std::vector<DXFModelItem*> containers() const;

    Qt::SortOrder sortOrder() const { return _order; }
    // Rows are being added, taken or rebuilt: a selection the view drops
    // with them says nothing about the items.
    bool changingRows() const { return _changing > 0; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void sort(int column, Qt::SortOrder order) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;

    static QString dragMimeType();

signals:
    // Emitted before rows are rebuilt in one reset and after, so that the
    // list can keep which rows were open and selected.
    void rowsAboutToBeRebuilt();
    void rowsRebuilt();
    // Rows that appeared (in bulk or by a sync) whose items are selected.
    void rowsNeedSelection(const QModelIndex& parent, int first, int last);

private:
    struct Node
    {
        DXFContainer* container = nullptr; // null for the top
        Node* parent = nullptr;
        std::vector<DXFModelItem*> rows;
        // The first rows, those the view knows of.
        size_t shown = 0;
        mutable int row = -1; // in the parent's rows; -1 when to be found
        bool dirty = false;
        bool full() const { return shown == rows.size(); }
    };

    bool less(const Node* node, const DXFModelItem* a, const DXFModelItem* b) const;
    static bool less(const DXFModel* model, Qt::SortOrder order, bool top, const DXFModelItem* a,
                     const DXFModelItem* b);
    static void sortItems(std::vector<DXFModelItem*>& rows, const DXFModel* model, Qt::SortOrder order, bool top);
    void sortRows(Node* node);
    // Whether the view knows the node's container row (and so its rows).
    bool exposed(const Node* node) const;
    // Shows rows of the node up to that many (within its rows).
    void showRows(Node* node, size_t count);
    // Rows changed in a node that shows only part of them: the view is
    // told by one reset.
    template <typename Change> void rebuildWith(Change change);
    int rowOf(const Node* node, const DXFModelItem* item) const;
    int nodeRow(const Node* node) const;
    QModelIndex nodeIndex(const Node* node) const;
    Node* nodeOf(const DXFModelItem* container) const;
    Node* makeNode(DXFContainer* container, Node* parent);
    void dropNode(const DXFModelItem* container);
    void childRowsMoved(const Node* node);
    void sync(Node* node);
    void rebuild();

    DXFModel* _model = nullptr;
    Node _top;
    std::unordered_map<const DXFModelItem*, std::unique_ptr<Node>> _nodes;
    Qt::SortOrder _order = Qt::AscendingOrder;
    bool _adding = false;
    bool _syncQueued = false;
    int _changing = 0;
    friend struct RowChange;
};

} // namespace dxf
