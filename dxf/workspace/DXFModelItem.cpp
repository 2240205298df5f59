/*
 * Implements the workspace tree: linking items into containers, moving and measuring them, passing
 * selection up and down, and walking the descendants. A container owns its children through
 * _childList, while a child holds only a plain _parent pointer that survives its removal from the
 * list. Shapes do their geometry by handing each operation to their entities in chain order, and
 * the two outer ends of the chain decide whether it counts as closed. Changes of place go out
 * through changed(), changes of selection through updateSelection. The iterators walk copies of
 * the child lists rather than the live ones.
 */
#include "dxf/workspace/DXFModelItem.h"

#include <QtDebug>

#include <cmath>

namespace dxf {

// Each axis is tested on its own, so the tolerance is a square, not a circle: a difference of 5e-7
// on both axes still coincides. A NaN coordinate fails the comparisons and never coincides.
bool pointsCoincide(const DoublePoint& a, const DoublePoint& b)
{
    return a.x > b.x - 1e-6 && a.x < b.x + 1e-6 && a.y > b.y - 1e-6 && a.y < b.y + 1e-6;
}

// --- DXFModelItem -------------------------------------------------------------

DXFModelItem::DXFModelItem(DXFModelItem* parent, const QString& name) : _name(name)
{
    // A null parent, or one that is no container, leaves the item outside the tree with _parent
    // null. No QObject parent is set, so ownership rests with the container's list alone.
    if (auto* container = qobject_cast<DXFContainer*>(parent))
        container->insertChildItem(this, nullptr);
}

// QObject cannot be copied, so the copy starts with a fresh one and has none of the original's
// signal connections.
DXFModelItem::DXFModelItem(const DXFModelItem& other)
    : QObject(), _name(other._name), _parent(other._parent), _selected(other._selected), _enabled(other._enabled)
{
}

// Whoever deletes an item takes it out of its container first: an item out
// of the tree (held by an undo step) may name a container that is gone.
DXFModelItem::~DXFModelItem() = default;

DoubleRect DXFModelItem::getBoundingBox() const { return DoubleRect(); }
void DXFModelItem::moveBy(double, double) {}
void DXFModelItem::resize(double, double) {}
void DXFModelItem::sendUpdate() { changed(); }

void DXFModelItem::changed()
{
    emit update();
    // Both tests are needed: an item may have no link at all, or a link whose follower has stopped
    // and emptied it.
    if (_watch && _watch->watcher)
        _watch->watcher->itemChanged(this);
}

bool DXFModelItem::hit(DoublePoint, double* distance, double) const
{
    if (distance)
        *distance = 0.0;
    return false;
}

void DXFModelItem::setSelected(bool selected)
{
    // Stops repeated signals, and also ends the recursion between a group and its members.
    if (_selected == selected)
        return;
    _selected = selected;
    emit updateSelection(this);
    // Deselecting a member of a selected group deselects the group.
    if (!selected) {
        // The call is virtual, so it deselects the other members as well, not just the group.
        if (auto* group = qobject_cast<DXFGroup*>(_parent); group && group->_selected)
            group->setSelected(false);
    }
}

DXFModelItem* DXFModelItem::getTopLevelParent() const
{
    DXFModelItem* top = nullptr;
    // The last non-null ancestor wins: a shape in a group on a board yields the board.
    for (DXFContainer* p = _parent; p; p = p->_parent)
        top = p;
    return top;
}

// --- DXFContainer -------------------------------------------------------------

DXFContainer::DXFContainer(DXFModelItem* parent, const QString& name) : DXFModelItem(parent, name) {}

DXFContainer::~DXFContainer()
{
    // The list is emptied before the children are deleted, so whatever reacts to a child's
    // destruction finds no half-deleted siblings in it.
    const QList<DXFModelItem*> children = _childList;
    _childList.clear();
    qDeleteAll(children);
}

// Ignores the factor and only recomputes the box, so the children must have been scaled
// beforehand.
void DXFContainer::scale(double) { _updateBoundingBox(); }

// Only adds: the caller first takes the item out of its former container, since an item in two
// lists would be deleted twice.
void DXFContainer::insertChildItem(DXFModelItem* item, DXFModelItem* after)
{
    if (!item || item == this)
        return;
    if (!after) {
        _childList.append(item);
    } else {
        const qsizetype i = _childList.indexOf(after);
        if (i < 0)
            return;
        _childList.insert(i + 1, item);
    }
    item->_parent = this;
}

void DXFContainer::takeChildItem(DXFModelItem* item) { _childList.removeOne(item); }

// With children A, B, C, asking for C gives B, for A null, and for an unlisted item C. Passing
// that null on to insertChildItem appends; it does not mean the front.
DXFModelItem* DXFContainer::getPreviousSibling(DXFModelItem* item) const
{
    const qsizetype i = _childList.indexOf(item);
    if (i < 0)
        return _childList.isEmpty() ? nullptr : _childList.last();
    return i == 0 ? nullptr : _childList.at(i - 1);
}

void DXFContainer::_updateBoundingBox()
{
    // An empty container keeps its last box.
    if (_childList.isEmpty())
        return;
    // Seeding with the first child keeps any default rectangle out of the union.
    DoubleRect box = _childList.first()->getBoundingBox();
    for (qsizetype i = 1; i < _childList.size(); ++i)
        box.unionRect(_childList.at(i)->getBoundingBox());
    _boundingBox = box;
}

// --- DXFBoard -----------------------------------------------------------------

DXFBoard::DXFBoard(DXFModelItem* parent, const QString& name, const DoubleRect& area, double marginX, double marginY)
    : DXFRootItem(parent, name), _marginX(marginX), _marginY(marginY)
{
    // For a board the box is the work area itself, not the union of its children; the empty
    // scale() keeps it from being recomputed from them.
    _boundingBox = area;
    changed();
}

void DXFBoard::moveBy(double dx, double dy)
{
    _boundingBox._left += dx;
    _boundingBox._right += dx;
    _boundingBox._top += dy;
    _boundingBox._bottom += dy;
    changed();
}

// Takes absolute sizes, whereas DXFShape::resize takes factors.
void DXFBoard::resize(double w, double h)
{
    _boundingBox._right = _boundingBox._left + w;
    _boundingBox._bottom = _boundingBox._top + h;
    changed();
}

void DXFBoard::setSelected(bool selected)
{
    // _selected is left untouched, and the signal goes out on repeated calls too; deselecting does
    // nothing.
    if (selected)
        emit updateBoardSelection(this);
}

void DXFBoard::moveTo(double x, double y)
{
    // The size must be read before the corner is overwritten: a box from 10 to 110 moved to 0 has
    // to end at 100.
    const double w = _boundingBox._right - _boundingBox._left, h = _boundingBox._bottom - _boundingBox._top;
    _boundingBox._left = x;
    _boundingBox._top = y;
    _boundingBox._right = x + w;
    _boundingBox._bottom = y + h;
    changed();
}

// --- DXFGroup -----------------------------------------------------------------

DoubleRect DXFGroup::getBoundingBox() const
{
    // Recomputed on each call, so members that moved on their own need not tell the group. The
    // cast is needed because the result is stored in _boundingBox.
    const_cast<DXFGroup*>(this)->_updateBoundingBox();
    return _boundingBox;
}

void DXFGroup::setSelected(bool selected)
{
    // Works on a copy because slots of updateSelection may alter the child list. While
    // deselecting, the first selected member calls back into this method as the group is still
    // marked selected; that inner call finishes the work and the outer one finds nothing left to
    // change.
    const QList<DXFModelItem*> children = _childList;
    for (DXFModelItem* child : children)
        child->setSelected(selected);
    DXFModelItem::setSelected(selected);
}

// --- DXFShape -----------------------------------------------------------------

int DXFShape::s_NEXT_COMPOSITE_NUMBER = 1;

// The name initialiser tests for null itself because it runs before the check in the body.
DXFShape::DXFShape(DXFEntity* entity, DXFModelItem* parent) : DXFModelItem(parent, entity ? entity->_name : QString())
{
    if (!entity)
        qFatal("NULL pointer. %s %d", __FILE__, __LINE__);
    switch (entity->_dxfEntityType) {
    case E_DXF_ENTITY_TYPE_POLYLINE: {
        auto* polyline = dynamic_cast<DXFPolyline*>(entity);
        if (!polyline)
            qFatal("NULL pointer. %s %d", __FILE__, __LINE__);
        // The shape takes the members over; the emptied polyline stays
        // with the caller.
        _entityList = polyline->_entityList;
        // Without this, both lists would hold the same entities.
        polyline->_entityList.clear();
        break;
    }
    case E_DXF_ENTITY_TYPE_SPLINE: {
        auto* spline = dynamic_cast<DXFSpline*>(entity);
        if (!spline)
            qFatal("NULL pointer. %s %d", __FILE__, __LINE__);
        // The spline itself stays with the caller.
        for (DXFBezierSpline* b : spline->convertToBeziers())
            _entityList.append(b);
        // A spline that converts to nothing still gives a chain of one entity.
        if (_entityList.isEmpty())
            _entityList.append(new DXFBezierSpline);
        break;
    }
    default: _entityList.append(entity); break;
    }
    updateClosed();
}

// Takes over the entities without copying them; the destructor deletes them, so the caller must
// let go of them.
DXFShape::DXFShape(const QList<DXFEntity*>& entities, DXFModelItem* parent, const QString& name)
    : DXFModelItem(parent, name), _entityList(entities)
{
    updateClosed();
}

// Copies the entities deeply, so both shapes can delete their own. An entity for which copyEntity
// returns null is skipped.
DXFShape::DXFShape(const DXFShape& other) : DXFModelItem(other), _closed(other._closed)
{
    for (const DXFEntity* e : other._entityList)
        if (DXFEntity* copy = DXFEntity::copyEntity(e))
            _entityList.append(copy);
}

DXFShape::~DXFShape() { qDeleteAll(_entityList); }

void DXFShape::updateClosed()
{
    // An empty chain counts as open; otherwise two default points would be compared.
    if (_entityList.isEmpty()) {
        _closed = false;
        return;
    }
    const QPair<DoublePoint, DoublePoint> ends = getEndPoints();
    _closed = pointsCoincide(ends.first, ends.second);
}

QPair<DoublePoint, DoublePoint> DXFShape::getEndPoints() const
{
    if (_entityList.isEmpty())
        return {DoublePoint(), DoublePoint()};
    return {_entityList.first()->getEndPoints().first, _entityList.last()->getEndPoints().second};
}

// Reads the ends afresh instead of using _closed, which the transforms below do not recompute.
bool DXFShape::canAutoConnect() const
{
    const QPair<DoublePoint, DoublePoint> ends = getEndPoints();
    return !pointsCoincide(ends.first, ends.second);
}

void DXFShape::setEndPoint(bool start, DoublePoint p)
{
    if (_entityList.isEmpty())
        return;
    DXFEntity* e = start ? _entityList.first() : _entityList.last();
    e->setEndPoint(start, p);
    // An entity that could reach the point only by changing far more than
    // the distance moved (an arc near a full turn, its end moved across its
    // gap) keeps its end, and a line bridges the gap to the point.
    const QPair<DoublePoint, DoublePoint> ends = e->getEndPoints();
    // Read back from the entity because it may have kept its old end.
    const DoublePoint reached = start ? ends.first : ends.second;
    // The line's direction follows the chain. If the last arc stays at (10, 0) and p is (10, 2), a
    // line from (10, 0) to (10, 2) is appended; at the start it runs from p to the arc. Either way
    // p becomes the chain's outer end.
    if (e->_dxfEntityType == E_DXF_ENTITY_TYPE_CIRCULAR_ARC && !pointsCoincide(reached, p)) {
        if (start)
            _entityList.prepend(new DXFLine(p, 0.0, reached, 0.0));
        else
            _entityList.append(new DXFLine(reached, 0.0, p, 0.0));
    }
    updateClosed();
}

void DXFShape::addEntity(DXFEntity* entity, bool atFront)
{
    if (atFront)
        _entityList.prepend(entity);
    else
        _entityList.append(entity);
    // Comes before changed() so that followers already see the right _closed.
    updateClosed();
    changed();
}

// Both the entities and their order are reversed: A-B, B-C becomes C-B, B-A. Doing only one of the
// two would break the chain.
void DXFShape::swapEndPoints()
{
    QList<DXFEntity*> reversed;
    for (DXFEntity* e : _entityList) {
        e->swapEndPoints();
        reversed.prepend(e);
    }
    _entityList = reversed;
}

DoubleRect DXFShape::getBoundingBox() const { return unionOfBoxes(_entityList); }

void DXFShape::moveBy(double dx, double dy)
{
    for (DXFEntity* e : _entityList)
        e->translate(dx, dy);
    changed();
}

void DXFShape::resize(double sx, double sy)
{
    for (DXFEntity* e : _entityList)
        e->scale(sx, sy);
    changed();
}

// Unlike resize, this does not call changed(), so followers hear nothing until sendUpdate() or
// another change.
void DXFShape::scale(double factor)
{
    for (DXFEntity* e : _entityList)
        e->scale(factor, factor);
}

void DXFShape::flip(double value, DoublePoint::Axis axis)
{
    for (DXFEntity* e : _entityList)
        e->flip(value, axis);
    changed();
}

void DXFShape::rotate(const DoublePoint& centre, double angle)
{
    for (DXFEntity* e : _entityList)
        e->rotate(centre, angle);
    changed();
}

// Reports the nearest hit: entities hit at 0.4 and 0.1 give 0.1. A miss also writes 0.0, so the
// distance counts only when the result is true.
bool DXFShape::hit(DoublePoint p, double* distance, double tolerance) const
{
    if (!distance)
        return false;
    bool any = false;
    double best = 0.0;
    for (const DXFEntity* e : _entityList) {
        double d = 0.0;
        if (e->hit(p, &d, tolerance) && (!any || d < best)) {
            best = d;
            any = true;
        }
    }
    *distance = best;
    return any;
}

// A shape inside a group still counts as on the board, since the outermost ancestor is compared. A
// null board matches only a shape without a parent.
bool DXFShape::itemIsOnBoard(DXFBoard* board) const
{
    if (!_parent)
        return board == nullptr;
    return getTopLevelParent() == board;
}

DXFShape* DXFShape::combine(DXFShape* first, DXFShape* second)
{
    // A mismatch is only logged; the entities are joined all the same.
    if (first != second && !pointsCoincide(first->getEndPoints().second, second->getEndPoints().first))
        qWarning("DXFShape::combine Shapes don't share correct endpoint");
    QList<DXFEntity*> entities = first->_entityList;
    // Cleared before the second list is read, so passing the same shape twice takes its entities
    // once. Both emptied shapes stay in their containers for the caller to deal with.
    first->_entityList.clear();
    entities += second->_entityList;
    second->_entityList.clear();
    const QString name = QStringLiteral("Composite") + QString::number(s_NEXT_COMPOSITE_NUMBER++);
    return new DXFShape(entities, first->_parent, name);
}

bool DXFModelInfo::isShapeOrGroup(const DXFModelItem* item)
{
    return qobject_cast<const DXFShape*>(item) || qobject_cast<const DXFGroup*>(item);
}

// --- iterators ------------------------------------------------------------------

DXFContainerIterator::DXFContainerIterator(const DXFContainer* container)
    : _items(container ? container->children() : QList<DXFModelItem*>())
{
}

// Restarts on the same copy; children added since construction do not appear.
DXFModelItem* DXFContainerIterator::toFirst()
{
    _index = 0;
    return current();
}

DXFModelItem* DXFContainerIterator::operator++()
{
    // At the end the index stays put, so further steps keep returning null.
    if (_index < _items.size())
        ++_index;
    return current();
}

DXFModelItem* DXFContainerIterator::current() const { return _index < _items.size() ? _items.at(_index) : nullptr; }

DXFContainerRecursiveIterator::DXFContainerRecursiveIterator(DXFContainer* container) : _root(container)
{
    toFirst();
}

DXFModelItem* DXFContainerRecursiveIterator::toFirst()
{
    _stack.clear();
    // The root is reported first, while the iterator over its children already waits on the stack.
    _pending = _root;
    if (_root)
        _stack.push_back(std::make_unique<DXFContainerIterator>(_root));
    return _root;
}

// Drops finished levels and steps each parent level past the container just completed; this
// repeats when that container was the last child.
void DXFContainerRecursiveIterator::popFinished()
{
    while (!_stack.empty() && _stack.back()->atEnd()) {
        _stack.pop_back();
        if (!_stack.empty())
            ++*_stack.back();
    }
}

DXFModelItem* DXFContainerRecursiveIterator::operator++()
{
    // A container was just reported and its level already stands on the first child, so advancing
    // here would skip that child. An empty container's level is dropped at once.
    if (_pending) {
        _pending = nullptr;
        popFinished();
    } else if (!_stack.empty()) {
        ++*_stack.back();
        popFinished();
    }
    if (!_stack.empty())
        if (auto* container = qobject_cast<DXFContainer*>(_stack.back()->current())) {
            // Marked as pending so it is reported before its children. A root R holding group G
            // with child a, then b, gives R, G, a, b, null.
            _pending = container;
            _stack.push_back(std::make_unique<DXFContainerIterator>(container));
        }
    return current();
}

DXFModelItem* DXFContainerRecursiveIterator::current() const
{
    // Takes precedence because the top level already points at the pending container's first
    // child.
    if (_pending)
        return _pending;
    return _stack.empty() ? nullptr : _stack.back()->current();
}

} // namespace dxf
