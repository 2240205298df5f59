/*
 * Holds the tree of boards, groups, unassigned list and deleted list, and turns user commands into
 * edits of that tree plus events in an undo history. The selection set follows signals from the
 * items, so commands walk a copy of it while they move things about. A command changes items and
 * appends events, and most end in updateItemHierarchy(true), which re-files shapes by position and
 * closes the undo step. A drag runs start, steps and end: the steps change the tree unrecorded,
 * and the end puts items back under their old parents so that one net change is recorded.
 */
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"

#include "foundation/runtime/AppHooks.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dxf {

// Compares exactly, without tolerance. Boards with the same top and left give 0, and the stable
// sort in adjustBoardPositions then leaves them in their present order.
int DXFBoardList::compareItems(const DXFBoard* a, const DXFBoard* b)
{
    const DoubleRect& ra = a->_boundingBox;
    const DoubleRect& rb = b->_boundingBox;
    if (ra._top != rb._top)
        return ra._top < rb._top ? -1 : 1;
    if (ra._left != rb._left)
        return ra._left < rb._left ? -1 : 1;
    return 0;
}

DXFModel::DXFModel(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE units, DXFEntityList* entities, ProgressReporter* progress)
    : _units(units), _unassignedList(new DXFList(nullptr, QStringLiteral("Unassigned List"))),
      _deletedList(new DXFList(nullptr, QStringLiteral("Deleted List"))), _undo(new DXFUndo)
{
    // A null list is allowed and gives a model with empty lists.
    if (entities) {
        DXFEntityList keep;
        const qsizetype count = entities->size();
        for (qsizetype i = 0; i < count; ++i) {
            DXFEntity* entity = entities->at(i);
            // The reporter is asked at index 0 and then every 4096 entities. A cancel seen at
            // index 8192 leaves the shapes already made in place and hands entities 8192 onwards
            // back to the caller.
            if (progress && i % 4096 == 0) {
                progress->setCount(int(i));
                if (progress->wasCancelled()) {
                    keep.append(entities->mid(i));
                    break;
                }
            }
            if (!entity)
                continue;
            auto* shape = new DXFShape(entity, _unassignedList);
            connect(shape, &DXFModelItem::updateSelection, this, &DXFModel::updateSelection);
            // Membership in the shape's own list shows whether the entity was taken over. One that
            // was not still belongs to the caller, so it must stay in the list handed back.
            if (!shape->_entityList.contains(entity))
                keep.append(entity);
        }
        entities->swap(keep);
    }
    // The extent is not measured here; the first adjustBoardPositions does it and clears the flag.
    _extentPending = true;
}

DXFModel::~DXFModel()
{
    // The history first: it frees the items that only its events hold.
    delete _undo;
    delete _deletedList;
    delete _unassignedList;
    // The member list is emptied before the boards are freed, so it holds no dangling pointers
    // while their destructors run.
    const QList<DXFBoard*> boards = _boardList;
    _boardList.clear();
    qDeleteAll(boards);
}

// --- Queries -------------------------------------------------------------------

bool DXFModel::canFlipRotateSelectedItems() const { return !_selection.empty(); }

// Compares immediate parents. Two shapes in one group pass, but a shape lying directly on a board
// and another inside a group on that board do not.
bool DXFModel::canGroupSelectedItems() const
{
    if (_selection.empty())
        return false;
    const DXFContainer* parent = nullptr;
    bool first = true;
    for (DXFModelItem* item : _selection) {
        if (!DXFModelInfo::isShapeOrGroup(item))
            continue;
        if (first) {
            parent = item->_parent;
            first = false;
        } else if (item->_parent != parent) {
            return false;
        }
    }
    return true;
}

bool DXFModel::selectedItemsAreAllShapesOrGroups() const
{
    if (_selection.empty())
        return false;
    for (DXFModelItem* item : _selection)
        if (!DXFModelInfo::isShapeOrGroup(item))
            return false;
    return true;
}

bool DXFModel::hasSelectedGroups() const
{
    for (DXFGroup* g : _groups)
        if (g->_selected)
            return true;
    return false;
}

// True when exactly one group is selected and each selected item is that group or lies somewhere
// below it. A selected group nested in another selected one makes two, so the answer is false.
bool DXFModel::hasOneSelectedGroup() const
{
    DXFGroup* only = nullptr;
    for (DXFGroup* g : _groups) {
        if (!g->_selected)
            continue;
        if (only)
            return false;
        only = g;
    }
    if (!only)
        return false;
    for (DXFModelItem* item : _selection) {
        bool inside = false;
        // Climbs the parent chain from the item itself, so the group counts as being inside
        // itself.
        for (const DXFModelItem* p = item; p && !inside; p = p->_parent)
            inside = p == only;
        if (!inside)
            return false;
    }
    return true;
}

// Deleted means that the topmost container is the deleted list, however deep the item sits. A
// selection mixing deleted and live items fails both this test and canRestoreSelectedItems.
bool DXFModel::canDeleteSelectedItems() const
{
    if (_selection.empty())
        return false;
    for (DXFModelItem* item : _selection)
        if (isDeleted(item))
            return false;
    return true;
}

bool DXFModel::canRestoreSelectedItems() const
{
    if (_selection.empty())
        return false;
    for (DXFModelItem* item : _selection)
        if (!isDeleted(item))
            return false;
    return true;
}

bool DXFModel::canAutoConnectSelectedItems() const
{
    for (DXFModelItem* item : _selection)
        if (auto* shape = qobject_cast<DXFShape*>(item); shape && shape->canAutoConnect())
            return true;
    return false;
}

bool DXFModel::selectedItemsAreAllBoards() const
{
    if (_selection.empty())
        return false;
    for (DXFModelItem* item : _selection)
        if (!qobject_cast<DXFBoard*>(item))
            return false;
    return true;
}

int DXFModel::getNumClosedSelectedItems() const
{
    int n = 0;
    for (DXFModelItem* item : _selection)
        if (auto* shape = qobject_cast<DXFShape*>(item); shape && shape->_closed)
            ++n;
    return n;
}

// Counts direct children only: a group of ten shapes adds one.
int DXFModel::getNumUnassignedItems() const { return int(_unassignedList->children().size()); }

namespace {

// The first accepted box is copied rather than joined to the default one, so the default box
// cannot stretch the result. When nothing qualifies, the default box is returned.
template <typename Pred>
DoubleRect unionOf(const std::set<DXFModelItem*>& items, Pred pred)
{
    DoubleRect box;
    bool any = false;
    for (DXFModelItem* item : items) {
        if (!item->_enabled || !pred(item))
            continue;
        if (any)
            box.unionRect(item->getBoundingBox());
        else
            box = item->getBoundingBox();
        any = true;
    }
    return box;
}

} // namespace

DoubleRect DXFModel::getSelectedItemsBoundingBox() const
{
    return unionOf(_selection, [](DXFModelItem*) { return true; });
}

DoubleRect DXFModel::getSelectedShapesBoundingBox() const
{
    return unionOf(_selection, [](DXFModelItem* item) { return qobject_cast<DXFShape*>(item) != nullptr; });
}

DXFSelectionSummary DXFModel::selectionSummary() const
{
    DXFSelectionSummary s;
    bool anyItem = false, anyShape = false;
    for (DXFModelItem* item : _selection) {
        auto* shape = qobject_cast<DXFShape*>(item);
        if (!shape && qobject_cast<DXFBoard*>(item))
            continue;
        ++s.items;
        if (shape && shape->_closed)
            ++s.closed;
        // Disabled items have been counted by now but add nothing to the boxes. With three
        // selected shapes, one of them disabled, items is 3 and the boxes span two.
        if (!item->_enabled)
            continue;
        const DoubleRect box = item->getBoundingBox();
        if (anyItem)
            s.itemsBox.unionRect(box);
        else
            s.itemsBox = box;
        anyItem = true;
        if (!shape)
            continue;
        if (anyShape)
            s.shapesBox.unionRect(box);
        else
            s.shapesBox = box;
        anyShape = true;
    }
    return s;
}

DoubleRect DXFModel::getAllItemsBoundingBox(bool withBoards) const
{
    DoubleRect box;
    bool any = false;
    DXFFullModelIterator it(this);
    for (DXFModelItem* item = it.toFirst(); item; item = ++it) {
        // A shape counts only while enabled, which leaves out the deleted ones. A board counts on
        // request, whatever its enabled flag, and groups and lists add no box of their own.
        const bool take = qobject_cast<DXFShape*>(item) ? item->_enabled : withBoards && qobject_cast<DXFBoard*>(item);
        if (!take)
            continue;
        if (any)
            box.unionRect(item->getBoundingBox());
        else
            box = item->getBoundingBox();
        any = true;
    }
    return box;
}

// --- Selection -----------------------------------------------------------------

void DXFModel::updateSelection(DXFModelItem* item)
{
    if (!item || qobject_cast<DXFBoard*>(item))
        return;
    // The flag on the item is what decides, so it must be set before the item raises its signal.
    if (item->_selected)
        _selection.insert(item);
    else
        _selection.erase(item);
    emit itemSelectionChanged(item);
    emit selectionChanged();
}

void DXFModel::selectAll(bool selected)
{
    DXFFullModelIterator it(this);
    // Walks the tree and not _selection, because setSelected can change that set through
    // updateSelection. Deselecting also reaches disabled shapes, while selecting passes over them.
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        if (qobject_cast<DXFShape*>(item) && (!selected || item->_enabled))
            item->setSelected(selected);
}

// --- Item primitives -----------------------------------------------------------

void DXFModel::createShape(DXFShape* shape, DXFModelItem* parent)
{
    if (auto* container = qobject_cast<DXFContainer*>(parent))
        container->insertChildItem(shape, nullptr);
    // Connected before the shape is selected, so that the selection signal reaches the model and
    // the shape enters _selection.
    connect(shape, &DXFModelItem::updateSelection, this, &DXFModel::updateSelection);
    shape->setSelected(true);
    emit created(shape);
}

void DXFModel::removeShape(DXFShape* shape)
{
    // Deselected while the connection still stands, so that _selection drops the pointer. The
    // shape is only detached and not freed; whoever holds it afterwards, such as an undo event, is
    // responsible for it.
    shape->setSelected(false);
    if (shape->_parent)
        shape->_parent->takeChildItem(shape);
    shape->sendUpdate();
    disconnect(shape, &DXFModelItem::updateSelection, this, &DXFModel::updateSelection);
    emit removed(shape);
}

void DXFModel::createGroup(DXFGroup* group, DXFModelItem* parent)
{
    if (auto* container = qobject_cast<DXFContainer*>(parent))
        container->insertChildItem(group, nullptr);
    connect(group, &DXFModelItem::updateSelection, this, &DXFModel::updateSelection);
    // The set holds the groups that are in the tree; hasSelectedGroups and removeSelectedGroups
    // search it instead of the selection.
    _groups.insert(group);
    emit created(group);
}

void DXFModel::removeGroup(DXFGroup* group)
{
    // Follows the same order as removeShape: deselect, detach, then disconnect. The group object
    // stays alive, so an event can put it back.
    group->setSelected(false);
    if (group->_parent)
        group->_parent->takeChildItem(group);
    group->sendUpdate();
    disconnect(group, &DXFModelItem::updateSelection, this, &DXFModel::updateSelection);
    _groups.remove(group);
    emit removed(group);
}

void DXFModel::reparentItem(DXFModelItem* item, DXFContainer* from, DXFContainer* to, DXFModelItem* after)
{
    // Must be read before the item is detached, since the answer comes from its chain of parents.
    const bool wasDeleted = isDeleted(item);
    if (from)
        from->takeChildItem(item);
    // An item sits in its own container's list only: when a replayed step
    // finds it elsewhere than it was recorded, it leaves where it is.
    if (item->_parent && item->_parent != from)
        item->_parent->takeChildItem(item);
    to->insertChildItem(item, after);
    if (item->_parent != to) {
        // `after` was not a child of `to`: append instead of losing the item.
        to->insertChildItem(item, nullptr);
    }
    const bool nowDeleted = isDeleted(item);
    // Only crossing the border of the deleted list changes the enabled flags, and a group passes
    // the change on to its whole subtree. Moves between boards, groups and the unassigned list
    // leave the flags alone.
    if (wasDeleted != nowDeleted) {
        item->_enabled = !nowDeleted;
        if (auto* group = qobject_cast<DXFGroup*>(item)) {
            DXFContainerRecursiveIterator it(group);
            for (DXFModelItem* inner = it.toFirst(); inner; inner = ++it)
                inner->_enabled = !nowDeleted;
        }
    }
    if (from)
        from->sendUpdate();
    if (to != from)
        to->sendUpdate();
    item->sendUpdate();
    if (after)
        after->sendUpdate();
}

bool DXFModel::moveTo(DXFModelItem* item, DXFContainer* to)
{
    // An item already in the target keeps its place; without this test it would jump to the end of
    // the list.
    if (!to || item->_parent == to)
        return false;
    reparentItem(item, item->_parent, to, nullptr);
    return true;
}

void DXFModel::moveToUnassignedList(DXFModelItem* item) { moveTo(item, _unassignedList); }

void DXFModel::moveToDeletedList(DXFModelItem* item) { moveTo(item, _deletedList); }

// --- Filing shapes onto boards -------------------------------------------------

namespace {

bool inside(const DoubleRect& s, const DoubleRect& b)
{
    // Absorbs rounding at the edges. With a board's right edge at 10, a shape ending at 10.0000005
    // is inside and one ending at 10.00001 is not.
    constexpr double tol = 1e-6;
    return s._left >= b._left - tol && s._top >= b._top - tol && s._right <= b._right + tol &&
           s._bottom <= b._bottom + tol;
}

} // namespace

DXFBoard* DXFModel::boardHolding(const DXFShape* shape) const
{
    const DoubleRect box = shape->getBoundingBox();
    // List order breaks ties: when the tolerance lets a shape fit two touching boards, the earlier
    // one gets it.
    for (DXFBoard* board : _boardList)
        if (inside(box, board->_boundingBox))
            return board;
    return nullptr;
}

bool DXFModel::file(DXFShape* shape, DXFContainer* to, bool record)
{
    // Compares immediate parents, so a move into a copied group on the same board counts as a move
    // too.
    const DXFContainer* before = shape->_parent;
    if (record)
        reparentToClonedHierarchy(shape, to);
    else
        reparentItem(shape, to, false);
    return shape->_parent != before;
}

void DXFModel::updateItemHierarchy(bool record)
{
    bool moved = false;
    // Copied because filing can empty a group, and removing that group deselects it, which changes
    // _selection during the loop.
    const std::set<DXFModelItem*> selection = _selection;
    for (DXFModelItem* item : selection) {
        auto* shape = qobject_cast<DXFShape*>(item);
        if (!shape || isDeleted(shape))
            continue;
        // First pass: selected shapes at any depth. One already on its board is left alone, which
        // keeps it inside its group there.
        if (DXFBoard* board = boardHolding(shape)) {
            if (!shape->itemIsOnBoard(board))
                moved |= file(shape, board, record);
        } else if (shape->getTopLevelParent() != _unassignedList) {
            moved |= file(shape, _unassignedList, record);
        }
    }
    // Second pass: shapes lying directly on a board that no longer fit it. They go to the
    // unassigned list even if another board would hold them, because the third pass picks them up
    // from there.
    for (DXFBoard* board : std::as_const(_boardList)) {
        const QList<DXFModelItem*> children = board->children();
        for (DXFModelItem* child : children)
            if (auto* shape = qobject_cast<DXFShape*>(child))
                if (!inside(shape->getBoundingBox(), board->_boundingBox))
                    moved |= file(shape, _unassignedList, record);
    }
    // Third pass: shapes lying directly in the unassigned list. It runs last so that it also sees
    // those the second pass has just put there.
    const QList<DXFModelItem*> unassigned = _unassignedList->children();
    for (DXFModelItem* child : unassigned)
        if (auto* shape = qobject_cast<DXFShape*>(child))
            if (DXFBoard* board = boardHolding(shape))
                moved |= file(shape, board, record);
    // Appended even when nothing moved, because callers rely on it to close the step holding the
    // events they added before.
    if (record)
        _undo->append(new DXFDummyEvent);
    if (moved)
        emit hierarchyChanged();
}

// --- Moving with bookkeeping ---------------------------------------------------

void DXFModel::reparentItem(DXFModelItem* item, DXFModelItem* to, bool record)
{
    // The item must already be in a container. A detached item or a target that is no container
    // ends the program.
    DXFContainer* from = item->_parent;
    auto* target = qobject_cast<DXFContainer*>(to);
    if (!from || !target)
        qFatal("NULL pointer. %s %d", __FILE__, __LINE__);
    if (record)
        _undo->append(new DXFReparentItemEvent(this, item, from, target, false));
    // Only the first move of a drag is remembered. If an item goes from A to B to C while
    // dragging, A is kept, and restoreDragStartParents returns it there.
    if ((_translating || _rotating) && !_dragStartParents.count(item))
        _dragStartParents[item] = from;
    reparentItem(item, from, target, nullptr);
    // Unrecorded moves leave emptied groups in place, so the containers in _dragStartParents are
    // still in the tree when the drag ends.
    if (!record)
        return;
    for (DXFContainer* c = from; c && c->children().isEmpty(); c = c->_parent)
        if (auto* group = qobject_cast<DXFGroup*>(c)) {
            // The event is made while the group still hangs under its parent; removeGroup then
            // detaches it.
            _undo->append(new DXFDeleteGroupEvent(this, group, false));
            removeGroup(group);
        }
}

void DXFModel::reparentToClonedHierarchy(DXFModelItem* item, DXFModelItem* target)
{
    if (!qobject_cast<DXFShape*>(item))
        return;
    QList<DXFGroup*> groups;
    // Climbs from the innermost group and prepends, so the list runs from the outermost group
    // inwards, the order in which the copies must be nested.
    for (DXFContainer* c = item->_parent; auto* g = qobject_cast<DXFGroup*>(c); c = c->_parent)
        groups.prepend(g);
    auto* current = qobject_cast<DXFContainer*>(target);
    if (!current)
        qFatal("NULL pointer. %s %d", __FILE__, __LINE__);
    // Goes down the target one level per group. A shape in group B inside group A, sent to a
    // board, lands in the board's A and then that group's B. The next shape from the same group
    // finds both by name and makes no second copy.
    for (const DXFGroup* g : std::as_const(groups)) {
        DXFContainer* next = nullptr;
        for (DXFModelItem* child : current->children())
            if (auto* same = qobject_cast<DXFGroup*>(child); same && same->_name == g->_name) {
                next = same;
                break;
            }
        if (!next) {
            auto* copy = new DXFGroup(nullptr, g->_name);
            createGroup(copy, current);
            // Noted before the shape's own move, so that going back through the history takes the
            // shape out before its group goes.
            _undo->append(new DXFCreateGroupEvent(this, copy, false));
            next = copy;
        }
        current = next;
    }
    reparentItem(item, current, true);
}

// --- Commands --------------------------------------------------------------------

void DXFModel::reparentSelectedItems(DXFModelItem* target, bool keepHierarchy)
{
    auto* container = qobject_cast<DXFContainer*>(target);
    if (!container)
        qFatal("NULL pointer. %s %d", __FILE__, __LINE__);
    const bool topLevel = qobject_cast<DXFBoard*>(container) || qobject_cast<DXFList*>(container);
    // The recorded moves below remove emptied groups and deselect them, which would upset a loop
    // over the live set.
    const std::set<DXFModelItem*> selection = _selection;
    for (DXFModelItem* item : selection) {
        // A group removed earlier in this loop is still in the copy but has no parent, and
        // reparentItem would end the program on it.
        if (!DXFModelInfo::isShapeOrGroup(item) || !item->_parent)
            continue;
        // Copies of the groups are needed only when the item comes from elsewhere. One already
        // under this top-level container is lifted straight into it instead.
        if (keepHierarchy && !(topLevel && item->getTopLevelParent() == container)) {
            reparentToClonedHierarchy(item, container);
        } else {
            // An item whose own group is selected stays in it and travels along; moving it
            // separately would take the group apart.
            const auto* group = qobject_cast<DXFGroup*>(item->_parent);
            if (!(group && group->_selected))
                reparentItem(item, container, true);
        }
    }
    updateItemHierarchy(true);
}

void DXFModel::unassignSelectedItems() { reparentSelectedItems(_unassignedList, false); }

// Items land ungrouped in the unassigned list, which enables them again. The re-filing that ends
// the command then puts shapes that fit a board onto it.
void DXFModel::restoreSelectedItems() { reparentSelectedItems(_unassignedList, false); }

void DXFModel::deleteSelectedItems()
{
    // The groups are rebuilt by name under the deleted list. The selection is cleared only
    // afterwards, since the move works from it.
    reparentSelectedItems(_deletedList, true);
    selectAll(false);
}

bool DXFModel::groupSelectedItems()
{
    if (_selection.empty())
        return false;
    // Takes the parent of whichever selected item has the lowest address, so the result is well
    // defined only when all share one parent, which canGroupSelectedItems tests.
    DXFContainer* parent = (*_selection.begin())->_parent;
    auto* group = new DXFGroup(nullptr, QStringLiteral("NewGroup") + QString::number(_nextGroupNumber++));
    createGroup(group, parent);
    _undo->append(new DXFCreateGroupEvent(this, group, false));
    reparentSelectedItems(group, false);
    return true;
}

bool DXFModel::removeSelectedGroups()
{
    QList<DXFGroup*> groups;
    // Keeps the outermost selected groups: one inside another selected group is left whole. A
    // board's selected flag only marks the current board, so it does not count as an enclosing
    // selection.
    for (DXFGroup* g : std::as_const(_groups))
        if (g->_selected && g->_parent && (!g->_parent->_selected || qobject_cast<DXFBoard*>(g->_parent)))
            groups << g;
    for (DXFGroup* g : std::as_const(groups)) {
        if (!g->_selected)
            continue;
        DXFContainer* parent = g->_parent;
        const QList<DXFModelItem*> members = g->children();
        // No explicit removal is needed: recording the move of the last member removes the emptied
        // group.
        for (DXFModelItem* member : members)
            reparentItem(member, parent, true);
    }
    _undo->append(new DXFDummyEvent);
    return true;
}

// --- Drags and whole-selection moves ----------------------------------------------

QList<DXFModelItem*> DXFModel::selectedEnabledItems() const
{
    // A separate list, so callers can move items and re-file them without disturbing their loop.
    // Deleted items are disabled and therefore left out.
    QList<DXFModelItem*> items;
    for (DXFModelItem* item : _selection)
        if (item->_enabled)
            items << item;
    return items;
}

void DXFModel::restoreDragStartParents()
{
    // The map is emptied first and a local copy is walked. Callers clear their drag flag
    // beforehand, or these moves would be remembered as new drag starts. Items return to the end
    // of their old container, not to their old position.
    const auto parents = std::exchange(_dragStartParents, {});
    for (const auto& [item, parent] : parents)
        if (item->_parent != parent)
            reparentItem(item, parent, false);
}

void DXFModel::startTranslate()
{
    _translateDelta[0] = _translateDelta[1] = 0.0;
    _dragStartParents.clear();
    _translating = true;
}

void DXFModel::translateSelectedItemsBy(double dx, double dy, bool update)
{
    // The sum grows only during a drag. Steps of (2, 0) and (3, 1) leave (5, 1), which
    // endTranslate records as one move per item.
    if (_translating) {
        _translateDelta[0] += dx;
        _translateDelta[1] += dy;
    }
    for (DXFModelItem* item : selectedEnabledItems())
        item->moveBy(dx, dy);
    if (update)
        updateItemHierarchy(false);
}

void DXFModel::endTranslate()
{
    _translating = false;
    for (DXFModelItem* item : selectedEnabledItems())
        _undo->append(new DXFMoveEvent(item, _translateDelta[0], _translateDelta[1], false));
    // Back to the old parents first, so that the recorded re-filing notes one move from the
    // original container to the final one and not from a stop along the way.
    restoreDragStartParents();
    updateItemHierarchy(true);
}

DoubleRect DXFModel::startRotate()
{
    const DoubleRect box = getSelectedItemsBoundingBox();
    // Fixed for the whole drag, because the box changes as items turn. Edges 2 and 6 across and 1
    // and 5 down give the centre (4, 3).
    _rotateCenter = DoublePoint((box._left + box._right) / 2, (box._top + box._bottom) / 2);
    _rotateAngle = 0.0;
    _dragStartParents.clear();
    _rotating = true;
    return box;
}

void DXFModel::rotateSelectedItemsBy(double angle, bool update)
{
    if (_rotating)
        _rotateAngle += angle;
    for (DXFModelItem* item : selectedEnabledItems())
        item->rotate(_rotateCenter, angle);
    if (update)
        updateItemHierarchy(false);
}

void DXFModel::endRotate()
{
    _rotating = false;
    const bool turned = !(_rotateAngle == 0.0); // a NaN counts as turned
    if (turned)
        for (DXFModelItem* item : selectedEnabledItems())
            _undo->append(new DXFRotateEvent(item, _rotateCenter, _rotateAngle, false));
    // Needed even after a net turn of zero, since the steps may have re-filed items. In that case
    // no event is added and no step is closed.
    restoreDragStartParents();
    if (turned)
        updateItemHierarchy(true);
}

void DXFModel::rotateSelectedItems()
{
    // Measured once before the loop, because turning the first item already changes the box.
    const DoubleRect box = getSelectedItemsBoundingBox();
    const DoublePoint centre((box._left + box._right) / 2, (box._top + box._bottom) / 2);
    constexpr double quarter = 1.5707963267948966;
    for (DXFModelItem* item : selectedEnabledItems()) {
        item->rotate(centre, quarter);
        _undo->append(new DXFRotateEvent(item, centre, quarter, false));
    }
    updateItemHierarchy(true);
}

void DXFModel::flipSelectedItems(DoublePoint::Axis axis)
{
    const DoubleRect box = getSelectedItemsBoundingBox();
    // Axis value 0 mirrors across a vertical line: with edges at 2 and 10 the line is x = 6, and
    // an edge at 2 lands on 10. Other values use the middle height.
    const double line = int(axis) == 0 ? (box._left + box._right) / 2 : (box._top + box._bottom) / 2;
    for (DXFModelItem* item : selectedEnabledItems()) {
        item->flip(line, axis);
        _undo->append(new DXFFlipEvent(item, line, axis, false));
    }
    updateItemHierarchy(true);
}

void DXFModel::scale(double factor, bool record)
{
    if (record)
        _undo->append(new DXFScaleEvent(this, factor, true));
    // Covers boards and the deleted list as well, so that a shape restored later matches the
    // scaled drawing.
    DXFFullModelIterator it(this);
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        item->scale(factor);
    emit updateAll();
    emit updateScale(factor);
}

void DXFModel::updateMeasurementUnits(int oldUnits, int newUnits, bool record)
{
    if (record)
        _undo->append(new DXFChangeUnitsEvent(this, oldUnits, newUnits, true));
    // Coordinates stay as they are; in this class the unit affects only the gap used by
    // adjustBoardPositions.
    _units = newUnits;
    emit unitsChanged(newUnits);
}

// --- Boards ----------------------------------------------------------------------

int DXFModel::validateBoardIndex(int index) const
{
    // With three boards, -1 gives 0 and 5 gives 2. An empty list also gives 0, which is no valid
    // index, so currentBoard tests for emptiness first.
    const int count = int(_boardList.size());
    if (index < 0)
        return 0;
    if (index < count)
        return index;
    return count > 0 ? count - 1 : 0;
}

DXFBoard* DXFModel::currentBoard() const
{
    return _boardList.isEmpty() ? nullptr : _boardList.at(validateBoardIndex(_currentBoardIndex));
}

DoublePoint DXFModel::getNextBoardPosition() const
{
    double bottom = 0.0;
    bool any = false;
    for (const DXFBoard* board : _boardList) {
        // The first board sets the value whatever its sign, so boards that all end above zero, say
        // at -4, give -4 and not 0.
        if (!any || board->_boundingBox._bottom > bottom)
            bottom = board->_boundingBox._bottom;
        any = true;
    }
    return DoublePoint(0.0, bottom);
}

DXFBoard* DXFModel::selectBoard(int index)
{
    // The qualified call runs the base class version and bypasses any override in DXFBoard.
    for (DXFBoard* board : std::as_const(_boardList))
        board->DXFModelItem::setSelected(false);
    _currentBoardIndex = validateBoardIndex(index);
    DXFBoard* board = currentBoard();
    if (board)
        board->DXFModelItem::setSelected(true);
    return board;
}

void DXFModel::updateBoardSelection(DXFModelItem* item)
{
    auto* board = qobject_cast<DXFBoard*>(item);
    if (!board)
        return;
    // A board missing from the list gives -1, which selectBoard turns into index 0.
    selectBoard(int(_boardList.indexOf(board)));
    emit boardSelectionChanged();
}

void DXFModel::createBoard(DXFBoard* board, unsigned int index)
{
    // An index past the end appends, which is why addBoard can pass the largest unsigned value.
    const int at = index >= unsigned(_boardList.size()) ? int(_boardList.size()) : int(index);
    _boardList.insert(at, board);
    connect(board, &DXFBoard::updateBoardSelection, this, &DXFModel::updateBoardSelection);
    emit created(board);
    selectBoard(at);
}

void DXFModel::removeBoard(DXFBoard* board)
{
    // The items leave before the board does, so none stays behind under a board outside the tree.
    // These moves are not recorded.
    const QList<DXFModelItem*> children = board->children();
    for (DXFModelItem* child : children)
        reparentItem(child, _unassignedList, false);
    _boardList.removeAll(board);
    disconnect(board, nullptr, this, nullptr);
    // The old index is clamped to the shortened list: removing the last of three boards selects
    // the second.
    selectBoard(_currentBoardIndex);
    emit removed(board);
}

void DXFModel::adjustBoardPositions()
{
    const double gap = DXFCommon::s_rInstance().getMeasurementUnitConversionFactor(0, _units);
    // Measured once, from shapes alone, and kept. The column therefore does not chase its own
    // boards, and moving shapes later does not shift it.
    if (_extentPending) {
        _extent = getAllItemsBoundingBox(false);
        _extentPending = false;
    }
    std::stable_sort(_boardList.begin(), _boardList.end(),
                     [](const DXFBoard* a, const DXFBoard* b) { return DXFBoardList::compareItems(a, b) < 0; });
    // With the extent's right edge at 10, its top at 0 and a gap of 1, boards 4 and 5 high go to
    // (11, 0) and (11, 4). A board already in place gets no event.
    double left = _extent._right + gap, top = _extent._top;
    for (DXFBoard* board : std::as_const(_boardList)) {
        const double dx = left - board->_boundingBox._left, dy = top - board->_boundingBox._top;
        if (dx != 0.0 || dy != 0.0) {
            board->moveBy(dx, dy);
            _undo->append(new DXFMoveEvent(board, dx, dy, false));
        }
        left = board->_boundingBox._left;
        top = board->_boundingBox._bottom;
    }
}

bool DXFModel::addBoard(DoublePoint size, bool moveSelection, double marginX, double marginY)
{
    const QString name = QStringLiteral("Board") + QString::number(_nextBoardNumber++);
    DoublePoint corner(0.0, 0.0);
    for (const DXFBoard* b : std::as_const(_boardList)) {
        const double right = b->_boundingBox._right, bottom = b->_boundingBox._bottom;
        if (right > corner.x || bottom > corner.y)
            corner = DoublePoint(right, bottom);
    }
    auto* board = new DXFBoard(nullptr, name,
                               DoubleRect(corner, DoublePoint(corner.x + size.x, corner.y + size.y)), marginX,
                               marginY);
    createBoard(board, 0xFFFFFFFFu);
    // Runs before the selection is centred, because the target area must be the board's final
    // position.
    adjustBoardPositions();
    _undo->append(new DXFCreateBoardEvent(this, board, false));
    if (moveSelection) {
        const DoubleRect sel = getSelectedItemsBoundingBox();
        const DoubleRect& area = board->_boundingBox;
        double dx = (area._left + area._right) / 2 - (sel._left + sel._right) / 2;
        double dy = (area._top + area._bottom) / 2 - (sel._top + sel._bottom) / 2;
        // A selection larger than the board is aligned to its left and top edges. For a board from
        // 0 to 10 and a selection from 0 to 14, centring gives -2, and the correction brings it
        // back to 0.
        if (sel._left + dx < area._left)
            dx += area._left - (sel._left + dx);
        if (sel._top + dy < area._top)
            dy += area._top - (sel._top + dy);
        for (DXFModelItem* item : selectedEnabledItems()) {
            item->moveBy(dx, dy);
            _undo->append(new DXFMoveEvent(item, dx, dy, false));
        }
    }
    board->setSelected(true);
    updateItemHierarchy(true);
    return true;
}

void DXFModel::resizeBoard(DXFBoard* board, double width, double height)
{
    // Copied by value, since resize changes the board's own box and the event needs both areas.
    const DoubleRect oldArea = board->_boundingBox;
    board->resize(width, height);
    const DoubleRect newArea = board->_boundingBox;
    // Closes up the column: a board growing from 4 to 6 high pushes those below it down by 2.
    adjustBoardPositions();
    _undo->append(new DXFResizeBoardEvent(board, oldArea, newArea, false));
    updateItemHierarchy(true);
}

void DXFModel::deleteCurrentBoard()
{
    DXFBoard* board = currentBoard();
    if (!board)
        return;
    // Read before removeBoard, which picks a new current board and may change the index.
    const int index = _currentBoardIndex;
    removeBoard(board);
    adjustBoardPositions();
    _undo->append(new DXFDeleteBoardEvent(this, board, unsigned(index), false));
    updateItemHierarchy(true);
}

// --- Undo ----------------------------------------------------------------------

void DXFModel::undo()
{
    selectAll(false);
    // selectAll addresses shapes only; this also drops groups and other entries before the history
    // takes items out of the tree.
    _selection.clear();
    _undo->undo();
    // Re-files without recording, because new events here would alter the history being stepped
    // through.
    updateItemHierarchy(false);
}

void DXFModel::redo()
{
    selectAll(false);
    _selection.clear();
    _undo->redo();
    updateItemHierarchy(false);
}

void DXFModel::updateUndoState() { _undo->updateState(); }

// --- Iterators -----------------------------------------------------------------

DXFConcreteModelIterator::DXFConcreteModelIterator(const DXFModel* model)
{
    if (!model)
        return;
    _tops << model->_unassignedList << model->_deletedList;
    for (DXFBoard* board : model->_boardList)
        _tops << board;
    // A blank model has null lists; they are dropped here because a null entry would look like the
    // end of the walk.
    _tops.removeAll(nullptr);
}

DXFModelItem* DXFConcreteModelIterator::toFirst()
{
    _index = 0;
    return current();
}

DXFModelItem* DXFConcreteModelIterator::operator++()
{
    // Stops at the end, so further steps keep returning null instead of running past the list.
    if (_index < _tops.size())
        ++_index;
    return current();
}

DXFModelItem* DXFConcreteModelIterator::current() const { return _index < _tops.size() ? _tops.at(_index) : nullptr; }

// Placed on the first item at once, so current() works without a call to toFirst().
DXFFullModelIterator::DXFFullModelIterator(const DXFModel* model) : _tops(model) { toFirst(); }

void DXFFullModelIterator::startAt(DXFModelItem* top)
{
    auto* container = qobject_cast<DXFContainer*>(top);
    // A null top clears the inner iterator, and that is how the whole walk signals its end.
    _inner = container ? std::make_unique<DXFContainerRecursiveIterator>(container) : nullptr;
}

DXFModelItem* DXFFullModelIterator::toFirst()
{
    startAt(_tops.toFirst());
    return current();
}

DXFModelItem* DXFFullModelIterator::operator++()
{
    if (!_inner)
        return nullptr;
    // When one container is used up, the walk enters the next. Since a container is itself
    // visited, an empty board does not cut the walk short.
    if (!++*_inner)
        startAt(++_tops);
    return current();
}

DXFModelItem* DXFFullModelIterator::current() const { return _inner ? _inner->current() : nullptr; }

} // namespace dxf
