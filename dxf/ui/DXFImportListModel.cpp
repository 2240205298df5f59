/*
 * Serves a workspace's items to a tree view from one node per container, each holding a sorted
 * vector of item pointers and the number of them shown so far. An index carries the node that
 * holds its row, and rows are found by binary search, so the vectors must keep the order given by
 * less. Changes arrive announced, through addItem and removeItem, or as a container's update
 * signal, which marks its node dirty until syncPending compares it with the workspace. Small
 * changes are told to the view row by row, large ones by a reset between rowsAboutToBeRebuilt and
 * rowsRebuilt.
 */
#include "dxf/ui/DXFImportListModel.h"

#include "dxf/workspace/DXFModel.h"

#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <thread>
#include <unordered_set>

namespace dxf {

namespace {

// More separate runs of rows than this in one sync are shown by one reset:
// each run told on its own costs the view a pass over its rows.
constexpr size_t maxRunsTold = 64;

bool isTopItem(const DXFModel* model, const DXFModelItem* item)
{
    // Having no parent is not enough: a board taken off _boardList is no top item either, and sync
    // relies on that to let its row go.
    if (!model || item->_parent)
        return false;
    if (item == model->_unassignedList || item == model->_deletedList)
        return true;
    for (const DXFBoard* b : model->_boardList)
        if (b == item)
            return true;
    return false;
}

// Runs of consecutive positions, as (first, last).
std::vector<std::pair<int, int>> runsOf(const std::vector<int>& positions)
{
    // Positions must come in ascending order without repeats: 2, 3, 4, 8 gives (2, 4) and (8, 8).
    std::vector<std::pair<int, int>> runs;
    for (int p : positions) {
        if (!runs.empty() && runs.back().second + 1 == p)
            runs.back().second = p;
        else
            runs.emplace_back(p, p);
    }
    return runs;
}

} // namespace

// Marks the rows as changing for the scope.
struct RowChange
{
    // A count and not a flag, because scopes nest: addItem may call removeItem, and sync may call
    // rebuildWith. The view ignores selection changes while it is above zero.
    explicit RowChange(DXFImportListModel* m) : model(m) { ++model->_changing; }
    ~RowChange() { --model->_changing; }
    DXFImportListModel* model;
};

DXFImportListModel::DXFImportListModel(QObject* parent) : QAbstractItemModel(parent) {}

DXFImportListModel::~DXFImportListModel() = default;

QString DXFImportListModel::dragMimeType()
{
    return QStringLiteral("text/dxfTextDrag_subtype");
}

void DXFImportListModel::setWorkspace(DXFModel* model)
{
    // Leaves the list empty, without even the two lists at the top; they come by addItem or by a
    // sync of _top.
    RowChange changing(this);
    beginResetModel();
    // The containers of a workspace being destroyed are gone already, and
    // their connections with them.
    if (model || !_model)
        for (auto& [item, node] : _nodes)
            disconnect(node->container, nullptr, this, nullptr);
    _nodes.clear();
    _top.rows.clear();
    _top.shown = 0;
    _top.dirty = false;
    _adding = false;
    _model = model;
    endResetModel();
}

DXFImportListModel::PreparedRows DXFImportListModel::prepareRows(const DXFModel* model, Qt::SortOrder order)
{
    // Takes all it needs as arguments and only reads the workspace, so rows can be prepared before
    // any view shows them. The workspace must not change until the rows are handed over.
    PreparedRows prepared;
    prepared.order = order;
    prepared.top.push_back(model->_unassignedList);
    prepared.top.push_back(model->_deletedList);
    for (DXFBoard* b : model->_boardList)
        prepared.top.push_back(b);
    sortItems(prepared.top, model, order, true);
    // A null container above marks a row of the top.
    for (DXFModelItem* top : prepared.top)
        prepared.containers.emplace_back(static_cast<DXFContainer*>(top), nullptr);
    // Walks by position because the loop appends to the vector it walks, which would invalidate
    // iterators. Containers are thus listed level by level, each after the one above it, and
    // setWorkspace depends on that.
    for (size_t i = 0; i < prepared.containers.size(); ++i) {
        DXFContainer* container = prepared.containers[i].first;
        const auto& children = container->children();
        std::vector<DXFModelItem*> rows(children.begin(), children.end());
        sortItems(rows, model, order, false);
        for (DXFModelItem* child : rows)
            if (auto* c = qobject_cast<DXFContainer*>(child))
                prepared.containers.emplace_back(c, container);
        prepared.children[container] = std::move(rows);
    }
    return prepared;
}

void DXFImportListModel::setWorkspace(DXFModel* model, PreparedRows prepared)
{
    RowChange changing(this);
    emit rowsAboutToBeRebuilt();
    beginResetModel();
    // The containers of the workspace shown before, if any, must still exist here, since they are
    // disconnected one by one.
    for (auto& [item, node] : _nodes)
        disconnect(node->container, nullptr, this, nullptr);
    _nodes.clear();
    _model = model;
    // The rows were sorted in this order; binary searches would miss them under another.
    _order = prepared.order;
    _adding = false;
    _top.dirty = false;
    _top.rows = std::move(prepared.top);
    _top.shown = _top.rows.size();
    for (auto [container, above] : prepared.containers) {
        // The node above is already there, since prepareRows lists a container after its parent.
        Node* node = makeNode(container, above ? nodeOf(above) : &_top);
        node->rows = std::move(prepared.children[container]);
        node->shown = std::min(node->rows.size(), fetchStep);
    }
    endResetModel();
    emit rowsRebuilt();
}

// ---- order ----

bool DXFImportListModel::less(const DXFModel* model, Qt::SortOrder order, bool top, const DXFModelItem* a,
                              const DXFModelItem* b)
{
    // Sorting and binary search need an order in which no item comes before itself.
    if (a == b)
        return false;
    if (top && model) {
        // The deleted list stays last in either direction.
        if (a == model->_deletedList)
            return false;
        if (b == model->_deletedList)
            return true;
    }
    if (a->_name != b->_name)
        return order == Qt::AscendingOrder ? a->_name < b->_name : b->_name < a->_name;
    // Equal names are told apart by address, in either direction, so that rowOf finds exactly one
    // place for an item even among many of the same name.
    return std::less<const DXFModelItem*>()(a, b);
}

bool DXFImportListModel::less(const Node* node, const DXFModelItem* a, const DXFModelItem* b) const
{
    return less(_model, _order, node == &_top, a, b);
}

void DXFImportListModel::sortRows(Node* node)
{
    sortItems(node->rows, _model, _order, node == &_top);
    // Sorting moves containers too, so the row numbers remembered in their nodes no longer hold.
    childRowsMoved(node);
}

void DXFImportListModel::sortItems(std::vector<DXFModelItem*>& rows, const DXFModel* model, Qt::SortOrder order,
                                   bool top)
{
    // The top goes this way whatever its size, because the keys below know nothing of the deleted
    // list staying last.
    if (top || rows.size() < 4096) {
        std::sort(rows.begin(), rows.end(),
                  [&](const DXFModelItem* a, const DXFModelItem* b) { return less(model, order, top, a, b); });
        return;
    }
    // A whole drawing in one container: the names are gathered beside
    // their items so that comparing touches the text alone, and parts are
    // sorted side by side, then merged.
    struct Key
    {
        QStringView name;
        DXFModelItem* item;
    };
    const bool ascending = order == Qt::AscendingOrder;
    // Must give the same order as less, which later searches these rows.
    auto keyLess = [ascending](const Key& a, const Key& b) {
        const int c = ascending ? a.name.compare(b.name) : b.name.compare(a.name);
        return c != 0 ? c < 0 : std::less<const DXFModelItem*>()(a.item, b.item);
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    // The views point into the items' own names, so no name may change until the sort is done.
    for (DXFModelItem* item : rows)
        keys.push_back({QStringView(item->_name), item});
    // hardware_concurrency may answer 0 when the number is unknown; the clamp makes that one part.
    const size_t parts = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<size_t> bounds;
    // Multiplied before dividing, so the parts cover everything: 4097 keys in 4 parts are cut at
    // 0, 1024, 2048, 3072 and 4097.
    for (size_t i = 0; i <= parts; ++i)
        bounds.push_back(keys.size() * i / parts);
    {
        std::vector<std::thread> workers;
        // Part 0 is left to this thread. The parts do not overlap, so the threads need no lock.
        for (size_t i = 1; i < parts; ++i)
            workers.emplace_back([&, i] { std::sort(keys.begin() + bounds[i], keys.begin() + bounds[i + 1], keyLess); });
        std::sort(keys.begin(), keys.begin() + bounds[1], keyLess);
        // All parts must be finished before the merge reads them.
        for (auto& w : workers)
            w.join();
    }
    // The sorted front grows by one part each time: with the cuts above, up to 2048, then 3072,
    // then 4097.
    for (size_t i = 1; i < parts; ++i)
        std::inplace_merge(keys.begin(), keys.begin() + bounds[i], keys.begin() + bounds[i + 1], keyLess);
    for (size_t i = 0; i < keys.size(); ++i)
        rows[i] = keys[i].item;
}

bool DXFImportListModel::exposed(const Node* node) const
{
    // True when the view can know the node's rows: each container on the way up must itself be
    // among the shown rows of its parent. Whether it is expanded plays no part.
    for (const Node* n = node; n != &_top; n = n->parent) {
        if (!n->parent)
            return false;
        const int r = nodeRow(n);
        if (r < 0 || size_t(r) >= n->parent->shown)
            return false;
    }
    return true;
}

void DXFImportListModel::showRows(Node* node, size_t count)
{
    // Rows are only ever added here. With 100 of 180 rows shown, a count of 250 is cut to 180 and
    // rows 100 to 179 are inserted.
    count = std::min(count, node->rows.size());
    if (count <= node->shown)
        return;
    const int first = int(node->shown), last = int(count) - 1;
    // The view does not know this container yet and will read the new count when it does; telling
    // it of rows under an unknown parent would be wrong.
    if (!exposed(node)) {
        node->shown = count;
        return;
    }
    RowChange changing(this);
    const QModelIndex parent = nodeIndex(node);
    beginInsertRows(parent, first, last);
    node->shown = count;
    endInsertRows();
    // New rows arrive unselected in the view, whatever their items say.
    emit rowsNeedSelection(parent, first, last);
}

template <typename Change> void DXFImportListModel::rebuildWith(Change change)
{
    RowChange changing(this);
    // The listeners need the old indexes to note the open rows, so this comes before the reset
    // starts; rowsRebuilt waits for its end, when indexes are good again.
    emit rowsAboutToBeRebuilt();
    beginResetModel();
    change();
    endResetModel();
    emit rowsRebuilt();
}

int DXFImportListModel::rowOf(const Node* node, const DXFModelItem* item) const
{
    if (!node)
        return -1;
    // Finds where the item would stand, so what is there must still be compared. An item renamed
    // without its row being moved can be missed, giving -1 although it is listed.
    auto it = std::lower_bound(node->rows.begin(), node->rows.end(), item,
                               [&](const DXFModelItem* a, const DXFModelItem* b) { return less(node, a, b); });
    if (it != node->rows.end() && *it == item)
        return int(it - node->rows.begin());
    return -1;
}

void DXFImportListModel::childRowsMoved(const Node* node)
{
    // Only forgets; nodeRow looks a row up again when next asked. The cost goes with the number of
    // containers, not of shapes.
    for (auto& [item, n] : _nodes)
        if (n->parent == node)
            n->row = -1;
}

int DXFImportListModel::nodeRow(const Node* node) const
{
    if (node->row < 0 && node->parent) {
        node->row = rowOf(node->parent, node->container);
        // The binary search misses a container whose name changed while its row stayed put, so the
        // rows are then searched one by one.
        if (node->row < 0) {
            const auto& rows = node->parent->rows;
            auto it = std::find(rows.begin(), rows.end(), node->container);
            if (it != rows.end())
                node->row = int(it - rows.begin());
        }
    }
    return node->row;
}

QModelIndex DXFImportListModel::nodeIndex(const Node* node) const
{
    if (!node || node == &_top || !node->parent)
        return QModelIndex();
    const int r = nodeRow(node);
    // The pointer in the index is the parent's node, where the row number applies, and not the
    // node asked about.
    return r < 0 ? QModelIndex() : createIndex(r, 0, const_cast<Node*>(node->parent));
}

DXFImportListModel::Node* DXFImportListModel::nodeOf(const DXFModelItem* container) const
{
    auto it = _nodes.find(container);
    return it == _nodes.end() ? nullptr : it->second.get();
}

DXFImportListModel::Node* DXFImportListModel::makeNode(DXFContainer* container, Node* parent)
{
    auto node = std::make_unique<Node>();
    node->container = container;
    node->parent = parent;
    // Taken before the node moves into the map. The map holds nodes by pointer, so the address
    // stays good for the indexes that carry it until the node is dropped.
    Node* raw = node.get();
    _nodes[container] = std::move(node);
    connect(container, &DXFModelItem::update, this, [this, container] { containerChanged(container); });
    return raw;
}

void DXFImportListModel::dropNode(const DXFModelItem* container)
{
    Node* node = nodeOf(container);
    if (!node)
        return;
    // Collected first, because the recursion erases from _nodes and would upset a loop over it.
    std::vector<const DXFModelItem*> below;
    for (auto& [item, n] : _nodes)
        if (n->parent == node)
            below.push_back(item);
    for (const DXFModelItem* b : below)
        dropNode(b);
    // The container must still exist when its node is dropped.
    disconnect(node->container, nullptr, this, nullptr);
    _nodes.erase(container);
}

// ---- announcing ----

bool DXFImportListModel::addItem(DXFModelItem* item)
{
    RowChange changing(this);
    if (!item || !_model)
        return false;
    // An item without a parent goes to the top. A parent without a node means its container was
    // never announced, and the item is refused.
    Node* parent = item->_parent ? nodeOf(item->_parent) : &_top;
    if (!parent)
        return false;
    // Announced again (or found by a sync first): the new row replaces the
    // old one. Rows gathered in bulk are not sorted yet; each is announced once.
    if (nodeOf(item) || (!_adding && rowOf(parent, item) >= 0))
        removeItem(item);
    auto* container = qobject_cast<DXFContainer*>(item);
    // Nothing is told to the view until endAdding. Nodes are made at once, though, so that items
    // announced next find their container.
    if (_adding) {
        parent->rows.push_back(item);
        if (container)
            makeNode(container, parent);
        return true;
    }
    auto it = std::lower_bound(parent->rows.begin(), parent->rows.end(), item,
                               [&](const DXFModelItem* a, const DXFModelItem* b) { return less(parent, a, b); });
    const int r = int(it - parent->rows.begin());
    // A row among those shown is told; one beyond them is shown later.
    const bool shownRow = parent->full() || size_t(r) < parent->shown;
    if (!shownRow || !exposed(parent)) {
        parent->rows.insert(it, item);
        // The count grows with a row placed among those shown, so that the last of them is not
        // pushed out.
        parent->shown += shownRow ? 1 : 0;
        childRowsMoved(parent);
        if (container)
            makeNode(container, parent);
        return true;
    }
    beginInsertRows(nodeIndex(parent), r, r);
    parent->rows.insert(it, item);
    ++parent->shown;
    childRowsMoved(parent);
    // Made before endInsertRows, after which the view may ask for the rows below the new one.
    if (container)
        makeNode(container, parent);
    endInsertRows();
    if (item->_selected)
        emit rowsNeedSelection(nodeIndex(parent), r, r);
    return true;
}

void DXFImportListModel::removeItem(DXFModelItem* item)
{
    RowChange changing(this);
    if (!item)
        return;
    Node* parent = item->_parent ? nodeOf(item->_parent) : &_top;
    int r = rowOf(parent, item);
    if (r < 0) {
        // Not where its container says: look in every container.
        parent = nullptr;
        // The workspace may have moved the item already, or its name may no longer match its
        // place, so this search goes by pointer alone.
        auto look = [&](Node* n) {
            auto it = std::find(n->rows.begin(), n->rows.end(), item);
            if (it != n->rows.end()) {
                parent = n;
                r = int(it - n->rows.begin());
            }
        };
        look(&_top);
        for (auto& [key, n] : _nodes)
            if (!parent)
                look(n.get());
    }
    if (!parent || r < 0) {
        // No row is left, but a container may still have a node, and that must not outlive it.
        dropNode(item);
        return;
    }
    const bool shownRow = size_t(r) < parent->shown;
    // While adding, rows are unsorted and the reset in endAdding will tell of everything, so
    // nothing is told here.
    if (_adding || !shownRow || !exposed(parent)) {
        parent->rows.erase(parent->rows.begin() + r);
        parent->shown -= shownRow ? 1 : 0;
        childRowsMoved(parent);
        dropNode(item);
        return;
    }
    beginRemoveRows(nodeIndex(parent), r, r);
    parent->rows.erase(parent->rows.begin() + r);
    --parent->shown;
    childRowsMoved(parent);
    // Dropped with all nodes below it before endRemoveRows, so that the view cannot come back to
    // them afterwards.
    dropNode(item);
    endRemoveRows();
}

void DXFImportListModel::beginAdding()
{
    // Until endAdding the new rows stand unsorted, so binary searches may miss them; syncs are
    // held back for the same time.
    _adding = true;
}

void DXFImportListModel::endAdding()
{
    RowChange changing(this);
    _adding = false;
    emit rowsAboutToBeRebuilt();
    beginResetModel();
    // Everything is sorted anew, as addItem only appended. Each container starts again at one step
    // of rows, and marks left by containerChanged stay for the next syncPending.
    sortRows(&_top);
    _top.shown = _top.rows.size();
    for (auto& [item, node] : _nodes) {
        sortRows(node.get());
        node->shown = std::min(node->rows.size(), fetchStep);
    }
    endResetModel();
    emit rowsRebuilt();
}

// ---- following the workspace ----

void DXFImportListModel::containerChanged(DXFContainer* container)
{
    // A container can still be connected after its node is gone, as when setWorkspace(nullptr)
    // ends a workspace; its signal is then passed over.
    Node* node = nodeOf(container);
    if (!node)
        return;
    node->dirty = true;
    // Many signals in one command lead to one sync, run from the event loop when the command is
    // over. While adding, the mark alone is kept.
    if (!_syncQueued && !_adding) {
        _syncQueued = true;
        QTimer::singleShot(0, this, [this] { syncPending(); });
    }
}

void DXFImportListModel::syncPending()
{
    // Cleared before the work, so that a change coming in during a sync can queue another.
    _syncQueued = false;
    if (_adding || !_model)
        return;
    // A sync marks the nodes it makes as dirty, so each pass goes a level deeper. For a new group
    // holding another group, the first pass finds the outer one, the second the inner one and the
    // third its shapes. The limit ends the loop even if containers keep changing.
    for (int pass = 0; pass < 64; ++pass) {
        // Gathered first, since sync adds and drops nodes while it works.
        std::vector<Node*> dirty;
        if (_top.dirty)
            dirty.push_back(&_top);
        for (auto& [item, node] : _nodes)
            if (node->dirty)
                dirty.push_back(node.get());
        if (dirty.empty())
            return;
        for (Node* node : dirty) {
            // A node synced earlier in this pass may have dropped this one.
            bool alive = node == &_top;
            for (auto& [item, n] : _nodes)
                alive = alive || n.get() == node;
            if (alive)
                sync(node);
        }
    }
}

void DXFImportListModel::sync(Node* node)
{
    RowChange changing(this);
    node->dirty = false;
    // The children now, and which of the rows are still among them.
    std::vector<DXFModelItem*> children;
    if (node == &_top) {
        children.push_back(_model->_unassignedList);
        children.push_back(_model->_deletedList);
        for (DXFBoard* b : _model->_boardList)
            children.push_back(b);
    } else {
        const auto& list = node->container->children();
        children.assign(list.begin(), list.end());
    }
    // Reads the items behind the old rows, so an item must not be destroyed before its row has
    // gone.
    auto stillHere = [&](const DXFModelItem* item) {
        return node == &_top ? isTopItem(_model, item) : item->_parent == node->container;
    };
    std::vector<int> gone;
    for (size_t i = 0; i < node->rows.size(); ++i)
        if (!stillHere(node->rows[i]))
            gone.push_back(int(i));
    std::vector<DXFModelItem*> newcomers;
    // The rows kept are all children, so equal counts mean no newcomers and the set need not be
    // built. With 5 rows, 1 gone and 4 children nothing is new; with 5 children one has to be
    // looked for.
    if (node->rows.size() - gone.size() != children.size()) {
        std::unordered_set<const DXFModelItem*> listed(node->rows.begin(), node->rows.end());
        for (DXFModelItem* c : children)
            if (!listed.count(c))
                newcomers.push_back(c);
    }
    if (gone.empty() && newcomers.empty())
        return;
    std::sort(newcomers.begin(), newcomers.end(),
              [&](const DXFModelItem* a, const DXFModelItem* b) { return less(node, a, b); });
    // For rows A, C, E with C gone and B, D new: kept is A, E and merged is A, B, D, E. The gone
    // run is (1, 1), counted in the old rows, and the added run is (1, 2), counted in merged.
    std::vector<DXFModelItem*> kept;
    kept.reserve(node->rows.size() - gone.size());
    for (DXFModelItem* r : node->rows)
        if (stillHere(r))
            kept.push_back(r);
    std::vector<DXFModelItem*> merged(kept.size() + newcomers.size());
    std::merge(kept.begin(), kept.end(), newcomers.begin(), newcomers.end(), merged.begin(),
               [&](const DXFModelItem* a, const DXFModelItem* b) { return less(node, a, b); });
    std::vector<int> added;
    {
        std::unordered_set<const DXFModelItem*> fresh(newcomers.begin(), newcomers.end());
        for (size_t i = 0; i < merged.size(); ++i)
            if (fresh.count(merged[i]))
                added.push_back(int(i));
    }
    const auto goneRuns = runsOf(gone);
    const auto addedRuns = runsOf(added);
    // Copied now, because the positions in gone mean nothing once the rows change.
    std::vector<DXFModelItem*> goneItems;
    for (int g : gone)
        goneItems.push_back(node->rows[g]);
    auto replaceRows = [&] {
        // As many rows as were shown, at least a step; more come in sight.
        node->rows = std::move(merged);
        node->shown = std::min(node->rows.size(), std::max(node->shown, fetchStep));
        childRowsMoved(node);
        for (DXFModelItem* g : goneItems)
            dropNode(g);
        for (DXFModelItem* c : newcomers)
            if (auto* container = qobject_cast<DXFContainer*>(c))
                if (!nodeOf(container))
                    makeNode(container, node)->dirty = true;
    };
    // Rows the view does not know are changed without a word; a container
    // that shows only part of its rows, or too many separate runs, is
    // told by one reset.
    if (!exposed(node)) {
        replaceRows();
        return;
    }
    // Past this test the node shows all its rows, and what is inserted below is shown in full.
    // More newcomers than one step therefore go by the reset, where replaceRows limits how many
    // are shown.
    if (!node->full() || goneRuns.size() + addedRuns.size() > maxRunsTold
        || (merged.size() > fetchStep && newcomers.size() > fetchStep)) {
        rebuildWith(replaceRows);
        return;
    }
    const QModelIndex parentIndex = nodeIndex(node);
    // From the last run to the first, so that the positions of those still to go stay right: with
    // (1, 1) and (4, 5), taking 4 to 5 away leaves row 1 where it was.
    for (auto run = goneRuns.rbegin(); run != goneRuns.rend(); ++run) {
        beginRemoveRows(parentIndex, run->first, run->second);
        node->rows.erase(node->rows.begin() + run->first, node->rows.begin() + run->second + 1);
        node->shown = node->rows.size();
        childRowsMoved(node);
        endRemoveRows();
    }
    for (DXFModelItem* g : goneItems)
        dropNode(g);
    // From first to last, because the positions count in merged: when a run's turn comes,
    // everything before it is already in place. In A, E the run (1, 2) puts B and D at 1.
    for (const auto& run : addedRuns) {
        beginInsertRows(parentIndex, run.first, run.second);
        node->rows.insert(node->rows.begin() + run.first, merged.begin() + run.first, merged.begin() + run.second + 1);
        node->shown = node->rows.size();
        childRowsMoved(node);
        for (int i = run.first; i <= run.second; ++i)
            if (auto* container = qobject_cast<DXFContainer*>(node->rows[i])) {
                if (Node* old = nodeOf(container)) {
                    // Moved here from a container not yet synced: its old
                    // row goes first.
                    if (old->parent != node)
                        dropNode(container);
                }
                // Marked dirty so that the next pass of syncPending fills in its rows.
                if (!nodeOf(container))
                    makeNode(container, node)->dirty = true;
            }
        endInsertRows();
        emit rowsNeedSelection(parentIndex, run.first, run.second);
    }
}

void DXFImportListModel::refreshAll()
{
    _top.dirty = true;
    for (auto& [item, node] : _nodes)
        node->dirty = true;
    syncPending();
    // Names can change without a row coming or going, so the shown rows are told as changed, in
    // one range for each container.
    auto changed = [&](const Node* node) {
        if (node->shown > 0 && exposed(node))
            emit dataChanged(index(0, 0, nodeIndex(node)), index(int(node->shown) - 1, 0, nodeIndex(node)));
    };
    changed(&_top);
    for (auto& [item, node] : _nodes)
        changed(node.get());
}

// ---- finding rows ----

DXFModelItem* DXFImportListModel::itemAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // The pointer is not checked against the living nodes: an index kept over a reset or a removal
    // must not be passed in.
    const auto* node = static_cast<const Node*>(index.internalPointer());
    if (!node || index.row() < 0 || size_t(index.row()) >= node->shown)
        return nullptr;
    return node->rows[size_t(index.row())];
}

QModelIndex DXFImportListModel::indexOf(const DXFModelItem* item) const
{
    if (!item)
        return QModelIndex();
    const Node* parent = item->_parent ? nodeOf(item->_parent) : &_top;
    const int r = rowOf(parent, item);
    // Does not show or sync anything: an item beyond the rows shown has no index here, and reveal
    // is the way to get one. parent is not null at this point, as rowOf gives -1 for a null node.
    if (r < 0 || size_t(r) >= parent->shown || !exposed(parent))
        return QModelIndex();
    return createIndex(r, 0, const_cast<Node*>(parent));
}

QModelIndex DXFImportListModel::reveal(const DXFModelItem* item)
{
    if (!item)
        return QModelIndex();
    Node* parent = item->_parent ? nodeOf(item->_parent) : &_top;
    const int r = rowOf(parent, item);
    if (r < 0)
        return QModelIndex();
    // From the top down: each container above must be shown before rows below it can be told to
    // the view.
    if (parent != &_top && !reveal(parent->container).isValid())
        return QModelIndex();
    // Whole steps, as the view fetches them.
    showRows(parent, (size_t(r) / fetchStep + 1) * fetchStep);
    return indexOf(item);
}

std::vector<DXFModelItem*> DXFImportListModel::partlyShown() const
{
    std::vector<DXFModelItem*> out;
    for (auto& [item, node] : _nodes)
        if (!node->full())
            out.push_back(node->container);
    return out;
}

void DXFImportListModel::showMore(const QModelIndex& container)
{
    // An invalid index stands for the top. A shape has no node, so nothing happens for it.
    Node* node = container.isValid() ? nodeOf(itemAt(container)) : &_top;
    if (node)
        showRows(node, node->shown + fetchStep);
}

size_t DXFImportListModel::rowTotal() const
{
    // Counts the rows not shown yet as well.
    size_t n = _top.rows.size();
    for (auto& [item, node] : _nodes)
        n += node->rows.size();
    return n;
}

QItemSelection DXFImportListModel::selectedItemRows() const
{
    QItemSelection selection;
    auto collect = [&](const Node* node) {
        const bool top = node == &_top;
        int first = -1;
        if (!exposed(node))
            return;
        const int n = int(node->shown);
        // Goes one past the end to close an open run: with rows 0, 1 and 3 of 4 selected, step 2
        // closes 0 to 1 and step 4 closes 3 to 3.
        for (int i = 0; i <= n; ++i) {
            const DXFModelItem* item = i < n ? node->rows[size_t(i)] : nullptr;
            const bool on = item && item->_selected && (!top || qobject_cast<const DXFBoard*>(item));
            if (on && first < 0)
                first = i;
            if (!on && first >= 0) {
                selection.append(QItemSelectionRange(createIndex(first, 0, const_cast<Node*>(node)),
                                                     createIndex(i - 1, 0, const_cast<Node*>(node))));
                first = -1;
            }
        }
    };
    collect(&_top);
    for (auto& [item, node] : _nodes)
        collect(node.get());
    return selection;
}

std::vector<DXFModelItem*> DXFImportListModel::containers() const
{
    std::vector<DXFModelItem*> out;
    for (auto& [item, node] : _nodes)
        out.push_back(node->container);
    return out;
}

// ---- the item model ----

QModelIndex DXFImportListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    // A shape has no node, so asking for rows below one gives an invalid index.
    const Node* node = parent.isValid() ? nodeOf(itemAt(parent)) : &_top;
    if (!node || size_t(row) >= node->shown)
        return QModelIndex();
    return createIndex(row, 0, const_cast<Node*>(node));
}

QModelIndex DXFImportListModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    // The index already carries the node of the container above, so its parent is that node's own
    // index, invalid for the top.
    return nodeIndex(static_cast<const Node*>(index.internalPointer()));
}

int DXFImportListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node* node = parent.isValid() ? nodeOf(itemAt(parent)) : &_top;
    // The rows shown so far, not all there are; the view learns of the rest through showRows.
    return node ? int(node->shown) : 0;
}

int DXFImportListModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant DXFImportListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const DXFModelItem* item = itemAt(index);
    return item ? QVariant(item->_name) : QVariant();
}

bool DXFImportListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    RowChange changing(this);
    DXFModelItem* item = itemAt(index);
    if (!item || role != Qt::EditRole)
        return false;
    // The text as typed: no trimming, empty and repeated names allowed.
    item->_name = value.toString();
    // Told while the index still points at the item, before its row moves.
    emit dataChanged(index, index);
    // The row moves to its place under its new name.
    auto* node = static_cast<Node*>(index.internalPointer());
    const int from = index.row();
    // Taken out before the search, because under its new name it would break the order the search
    // needs.
    node->rows.erase(node->rows.begin() + from);
    auto it = std::lower_bound(node->rows.begin(), node->rows.end(), item,
                               [&](const DXFModelItem* a, const DXFModelItem* b) { return less(node, a, b); });
    const int to = int(it - node->rows.begin());
    // Back in the same place: no other row has moved, so no remembered row numbers need clearing.
    if (to == from) {
        node->rows.insert(it, item);
        return true;
    }
    if (size_t(to) >= node->shown) {
        // Beyond the rows shown: the view is told by one reset.
        rebuildWith([&] {
            node->rows.insert(node->rows.begin() + to, item);
            childRowsMoved(node);
        });
        return true;
    }
    const QModelIndex parentIndex = nodeIndex(node);
    // Put back for the moment, since beginMoveRows must find the rows as the view knows them.
    node->rows.insert(node->rows.begin() + from, item);
    // Qt counts the destination before the row is taken out, hence one more when moving down. In
    // A, B, C, D, renaming B to Cx gives from 1, to 2 and destination 3; renaming D to Aa gives
    // from 3, to 1 and destination 1.
    beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to);
    node->rows.erase(node->rows.begin() + from);
    node->rows.insert(node->rows.begin() + to, item);
    childRowsMoved(node);
    endMoveRows();
    return true;
}

QVariant DXFImportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Imported DXF Items");
    return QVariant();
}

Qt::ItemFlags DXFImportListModel::flags(const QModelIndex& index) const
{
    const DXFModelItem* item = itemAt(index);
    if (!item)
        return Qt::ItemIsDropEnabled;
    // DXFImportList asks for the selectable flag set below before it selects a row from its item;
    // selectedItemRows applies the same rule on its own.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEditable;
    // The view need not ask a shape for rows below it.
    if (!qobject_cast<const DXFContainer*>(item))
        f |= Qt::ItemNeverHasChildren;
    // At the top only boards can be selected, not the two lists.
    if (item->_parent || qobject_cast<const DXFBoard*>(item))
        f |= Qt::ItemIsSelectable;
    return f;
}

void DXFImportListModel::sort(int column, Qt::SortOrder order)
{
    RowChange changing(this);
    if (column != 0 || order == _order)
        return;
    emit rowsAboutToBeRebuilt();
    beginResetModel();
    // Set before sorting, as sortRows and every later search compare by it. The shown counts stay,
    // so other items may now be the ones shown.
    _order = order;
    sortRows(&_top);
    for (auto& [item, node] : _nodes)
        sortRows(node.get());
    endResetModel();
    emit rowsRebuilt();
}

QStringList DXFImportListModel::mimeTypes() const
{
    return {QStringLiteral("text/plain"), dragMimeType()};
}

QMimeData* DXFImportListModel::mimeData(const QModelIndexList&) const
{
    // A drop acts on the workspace's selection: the data names no rows.
    auto* data = new QMimeData;
    // The text is what dragEnterEvent and dragMoveEvent ask for; dropOn also demands the list's
    // own type.
    data->setText(QStringLiteral("dxfTextDrag"));
    data->setData(dragMimeType(), QByteArrayLiteral("dxfTextDrag"));
    return data;
}

Qt::DropActions DXFImportListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

} // namespace dxf
