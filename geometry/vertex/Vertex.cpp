/*
 * Keeps a vertex consistent with its carving: its place in the carving's list, its neighbour
 * links, its cached path and its share of a cut. Edits change the list or a field first, then
 * record an undo event, then ask the carving to refresh; undo replays those events in either
 * direction, and finalize frees what an event still owns once it is dropped. The queries mostly
 * read the raw solver coordinates, while x() and y() may first bring the carving up to date. Cut
 * ownership is counted in one table shared by all vertices and guarded by a mutex.
 */
#include "geometry/vertex/Vertex.h"
#include "foundation/undo/Undo.h"
#include "geometry/solver/Constraint.h"
#include "geometry/solver/Solver.h"
#include "geometry/vertex/VertexOwner.h"
#include "geometry/vertex/VertexUtil.h"
#include <QHash>
#include <QMutex>
#include <cmath>

bool Vertex::movingVertices = false;

namespace {

// How many vertices hold each cut: a cut is shared by a vertex and its
// copies in the mirror copies of its carving, and only the last holder may
// let the carving dispose of it.
QHash<Cut*, int>& cutHolders()
{
    static QHash<Cut*, int>* h = new QHash<Cut*, int>;
    return *h;
}

QMutex& cutHoldersMutex()
{
    static QMutex m;
    return m;
}

long roundHalfAway(double v)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::lround(v);
}

} // namespace

// ---- construction ----

Vertex::Vertex(VertexOwner* c, Type t)
{
    init(c, t, 0, 0);
}

Vertex::Vertex(VertexOwner* c, Type t, Dim x, Dim y)
{
    init(c, t, x, y);
}

Vertex::Vertex(VertexOwner* c, Type t, int position)
{
    Dim px = 0, py = 0;
    // Without a carving, or when the carving finds no point at this position, the vertex starts at
    // the origin.
    if (!c || !c->pointAtDistance(position, &px, &py, nullptr, nullptr, t)) {
        px = 0;
        py = 0;
    }
    init(c, t, px, py);
    // This must follow init, which resets the offset to 0; setCut below also relies on the carving
    // that init stores.
    _offset = position;
    if (t == Placed && c)
        setCut(c->newCut());
}

// Runs once per object: it overwrites both control point pointers with new allocations and does
// not free earlier ones. The current, saved and target positions start out equal, so the new
// vertex has no pending movement.
void Vertex::init(VertexOwner* c, Type t, Dim x_, Dim y_)
{
    className = "Vertex";
    carving = c;
    ConsPoint::x = savedX = targetX = x_;
    ConsPoint::y = savedY = targetY = y_;
    vertexType = t;
    flags = 0;
    inList = false;
    allowX = allowY = true;
    keepAspect = false;
    _form = LineForm;
    _intersect = Corner;
    _offset = 0;
    legacyHorizBase = false;
    sticky = (t == Outline);
    prevBezPt = new ConsPoint(0, 0);
    nextBezPt = new ConsPoint(0, 0);
    autoCtrlPts = true;
    moveTarget = D<Dim>();
}

Vertex::~Vertex()
{
    forgetLinks(this);
    delete horizBasePt;
    delete vertBasePt;
    delete prevBezPt;
    delete nextBezPt;
    // The centre and the cached path belong to this vertex alone; the cut
    // may be shared with copies and goes only with its last holder.
    delete _center;
    _center = nullptr;
    delete pathCache;
    pathCache = nullptr;
    // Comes last and may call back into the carving, so the carving must still be alive when a
    // vertex with a cut is destroyed.
    setCut(nullptr);
}

void Vertex::setCut(Cut* c)
{
    // Setting the same cut again must not count this vertex twice.
    if (c == cut)
        return;
    // The cut is only noted under the lock and disposed of after it is released, because the mutex
    // is not recursive and a call back into cutHeld or setCut would block. With two holders, the
    // first release lowers the count from 2 to 1 and the second erases the entry and disposes of
    // the cut.
    Cut* released = nullptr;
    {
        // Projects are also read on the preview thread: the counts are
        // shared by every thread that makes or drops vertices.
        QMutexLocker lock(&cutHoldersMutex());
        if (cut) {
            auto it = cutHolders().find(cut);
            if (it != cutHolders().end() && --it.value() <= 0) {
                cutHolders().erase(it);
                released = cut;
            }
        }
        cut = c;
        if (cut)
            ++cutHolders()[cut];
    }
    if (released && carving)
        carving->disposeCut(released);
}

bool Vertex::cutHeld(const Cut* c)
{
    QMutexLocker lock(&cutHoldersMutex());
    return cutHolders().contains(const_cast<Cut*>(c));
}

// ---- helpers ----

Undo* Vertex::undoStack() const
{
    // A null result means there is nowhere to record; callers still make their edit, only without
    // an undo event.
    VertexBoard* b = carving ? carving->vertexBoard() : nullptr;
    return b ? b->undoStack() : nullptr;
}

void Vertex::markBoardChanged() const
{
    if (VertexBoard* b = carving ? carving->vertexBoard() : nullptr)
        b->setChangedSinceRender();
}

int Vertex::index() const
{
    return carving ? carving->vertexList().indexOf(const_cast<Vertex*>(this)) : -1;
}

// Counterparts are matched by list position alone, so the answer holds only while both lists keep
// the same order. An unlisted vertex or a shorter list gives null.
Vertex* Vertex::sameIndexIn(VertexOwner* other) const
{
    if (!other)
        return nullptr;
    const int i = index();
    const VertexList& l = other->vertexList();
    return (i >= 0 && i < l.size()) ? l.at(i) : nullptr;
}

Vertex* Vertex::masterVertex() const
{
    if (!carving || !carving->isMirror())
        return const_cast<Vertex*>(this);
    VertexSibling top = carving->topMaster();
    Vertex* m = sameIndexIn(top.owner);
    // Falls back to this vertex when the top master has no entry at the same index, so callers
    // need no null check.
    return m ? m : const_cast<Vertex*>(this);
}

// ---- undo ----

bool Vertex::undo(UndoEvent* event, bool redo)
{
    VertexList* list = carving ? &carving->vertexList() : nullptr;
    // Passes false because replaying an event must not record new ones.
    auto refresh = [this]() {
        if (carving) {
            carving->updateVertices(false);
            carving->setDirty();
        }
    };
    switch (event->code) {
    case OffsetChanged: {
        // The event stores a signed difference: going from 2000 to 2500 is kept as 500, which redo
        // adds and undo subtracts. The form and join events below work the same way.
        const int d = static_cast<UndoEv1<int>*>(event)->v1;
        _offset += redo ? d : -d;
        if (carving)
            carving->setDirty();
        break;
    }
    case CenterSetFlipped:
        if (_center)
            _center->set = !_center->set;
        if (carving)
            carving->setDirty();
        break;
    case Inserted:
    case Removed: {
        auto* e = static_cast<UndoEv2<int, bool>*>(event);
        // Undoing an insertion or redoing a removal takes the vertex out.
        const bool takeOut = (event->code == Inserted) != redo;
        if (!list)
            return ConsPoint::undo(event, redo);
        if (takeOut) {
            const int i = list->indexOf(this);
            if (!inList || i < 0)
                return ConsPoint::undo(event, redo);
            list->removeAt(i);
            inList = false;
        } else {
            // The position was recorded when the event was made. An index equal to the list size
            // is valid and appends.
            const int i = e->v1;
            if (inList || i < 0 || i > list->size())
                return ConsPoint::undo(event, redo);
            list->insert(i, this);
            inList = true;
        }
        refresh();
        break;
    }
    case Reinserted: {
        auto* e = static_cast<UndoEv2<int, int>*>(event);
        // Replays through reinsert with undo recording off; v1 is the index first asked for and v2
        // the one that leads back.
        if (!reinsert(redo ? e->v1 : e->v2, false, true))
            return ConsPoint::undo(event, redo);
        break;
    }
    case FormChanged: {
        const int d = static_cast<UndoEv1<int>*>(event)->v1;
        _form = Form(int(_form) + (redo ? d : -d));
        if (carving)
            carving->setDirty();
        break;
    }
    case IntersectChanged: {
        const int d = static_cast<UndoEv1<int>*>(event)->v1;
        _intersect = Intersect(int(_intersect) + (redo ? d : -d));
        if (carving)
            carving->setDirty();
        break;
    }
    case Reparented: {
        // Only the owner pointer changes here, since reparent accepts only a vertex that is in no
        // list.
        auto* e = static_cast<UndoEv2<VertexOwner*, VertexOwner*>*>(event);
        carving = redo ? e->v1 : e->v2;
        break;
    }
    case ArcReversed:
        // Toggling the bit is its own inverse, so undo and redo share this code, as do the swaps
        // below.
        flags ^= VArcRev;
        if (carving)
            carving->setDirty();
        break;
    case MidpointSwapped:
        std::swap(_prev, _next);
        break;
    case HorizBaseDropped: {
        // Ownership moves with the replay: while the drop is in force the event holds the old base
        // point v1, and while it is undone the vertex holds v1 and the event holds any later
        // replacement.
        auto* e = static_cast<vtx::BaseDropEvent*>(event);
        if (redo) {
            horizBasePt = e->replacement;
            e->replacement = nullptr;
            legacyHorizBase = false;
        } else {
            // A base point made after the drop waits in the event for the
            // redo.
            e->replacement = horizBasePt != e->v1 ? horizBasePt : nullptr;
            horizBasePt = e->v1;
            legacyHorizBase = true;
        }
        break;
    }
    case PrevCtrlChanged:
    case NextCtrlChanged:
        // The point's own movement is undone through the solver's events.
        if (carving)
            carving->setDirty();
        break;
    case CtrlPointsSwapped: {
        // Vertices at the same index in the mirror siblings swap as well, so the copies stay in
        // step.
        std::swap(prevBezPt, nextBezPt);
        if (carving)
            for (const VertexSibling& s : carving->mirrorSiblings())
                if (Vertex* v = sameIndexIn(s.owner))
                    std::swap(v->prevBezPt, v->nextBezPt);
        if (carving)
            carving->setDirty();
        break;
    }
    default:
        return ConsPoint::undo(event, redo);
    }
    markBoardChanged();
    return true;
}

void Vertex::finalize(UndoEvent* event, bool undone)
{
    bool dispose = false;
    // The event owns the vertex when it was recorded with the dispose flag and leaves the vertex
    // out of the list: an insertion that was undone, or a removal that was not. The inList test
    // protects a vertex that has since been listed again.
    if ((event->code == Inserted && undone) || (event->code == Removed && !undone))
        dispose = static_cast<UndoEv2<int, bool>*>(event)->v2 && !inList;
    if (event->code == HorizBaseDropped) {
        auto* e = static_cast<vtx::BaseDropEvent*>(event);
        // Deletes the base point that the event holds at this moment; the other one belongs to the
        // vertex.
        delete (undone ? e->replacement : e->v1);
    }
    UndoTarget::finalize(event, undone);
    // Must stay the last statement, since no member may be touched afterwards; the vertex
    // therefore has to come from new.
    if (dispose)
        delete this;
}

// Only marks the carving and the board, and leaves the recomputing to a later request.
void Vertex::changed() const
{
    if (carving)
        carving->setDirty();
    markBoardChanged();
}

// ---- queries ----

Dim Vertex::x() const
{
    // Handles and placed points take their position from the carving, so a stale carving is
    // updated before the read, unless the board is holding derived vertices. This getter can
    // therefore trigger work despite being const; code that wants the stored value reads
    // ConsPoint::x directly.
    if ((vertexType == Handle || vertexType == Placed) && carving && carving->outOfDate()) {
        VertexBoard* b = carving->vertexBoard();
        if (!b || !b->holdsDerivedVertices())
            carving->updateCarving(0);
    }
    return ConsPoint::x;
}

Dim Vertex::y() const
{
    if ((vertexType == Handle || vertexType == Placed) && carving && carving->outOfDate()) {
        VertexBoard* b = carving->vertexBoard();
        if (!b || !b->holdsDerivedVertices())
            carving->updateCarving(0);
    }
    return ConsPoint::y;
}

void Vertex::findPeers(Vertex** p, Vertex** n) const
{
    if (p)
        *p = _prev;
    if (n)
        *n = _next;
}

// Starts at the neighbour, not at this vertex. The walk ends with null at an open end, or when the
// links of a closed outline lead back here.
Vertex* Vertex::prev(Type t) const
{
    Vertex* v = _prev;
    while (v && v->vertexType != t) {
        v = v->_prev;
        if (v == this)
            return nullptr;
    }
    return v;
}

Vertex* Vertex::next(Type t) const
{
    Vertex* v = _next;
    while (v && v->vertexType != t) {
        v = v->_next;
        if (v == this)
            return nullptr;
    }
    return v;
}

bool Vertex::isConstrainable() const
{
    return vertexType == Outline || vertexType == Midpoint || vertexType == Reference;
}

bool Vertex::hasMidpoint() const
{
    return _form != ArcForm && _form != BezierForm && _form != SplineForm;
}

bool Vertex::canIntersect() const
{
    return carving && carving->ownerType() == 2 && vertexType == Outline;
}

bool Vertex::canIntersect(Intersect value) const
{
    if (!canIntersect())
        return false;
    switch (value) {
    case Corner:
    case Smooth:
        return true;
    // The incoming segment's form is stored on the previous vertex. A Bezier on either side is
    // enough; otherwise both neighbours must exist and at least one side must be an arc, the other
    // being a line or an arc. Line into arc passes, line into line does not.
    case Tangent: {
        if (_form == BezierForm)
            return true;
        if (_prev && _prev->_form == BezierForm)
            return true;
        if (_prev && _next) {
            const Form in = _prev->_form;
            if (_form == ArcForm && (in == LineForm || in == ArcForm))
                return true;
            if (in == ArcForm && (_form == LineForm || _form == ArcForm))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool Vertex::canForm() const
{
    if (!carving || carving->ownerType() != 2)
        return false;
    const int tab = carving->tabProfileValue();
    if (tab != 0 && tab != 1)
        return false;
    // Sine, spiral and spline segments are refused even on an outline vertex.
    return vertexType == Outline && (_form == LineForm || _form == ArcForm || _form == BezierForm);
}

bool Vertex::isFirst() const
{
    return canIntersect() && !_prev;
}

bool Vertex::isLast() const
{
    return canIntersect() && !_next;
}

// An open end that a coincidence constraint joins to another vertex does not count as an endpoint.
bool Vertex::isEndpoint() const
{
    return canIntersect() && (!_prev || !_next) && !isConnected();
}

// Compares the two ends after rounding to thousandths of an inch, so small differences are
// ignored. At 25400 units per inch, y values of 0 and 12 become 0 and 0.47, both round to 0, and
// the segment counts as horizontal.
bool Vertex::isHorizontal() const
{
    if (vertexType != Outline || !_next || !carving || !carving->vertexBoard())
        return false;
    const float upi = float(carving->vertexBoard()->unitsPerInch());
    const float a = float(double(ConsPoint::y)) * 1000.0f / upi;
    const float b = float(double(_next->ConsPoint::y)) * 1000.0f / upi;
    return roundHalfAway(a) == roundHalfAway(b);
}

bool Vertex::isVertical() const
{
    if (vertexType != Outline || !_next || !carving || !carving->vertexBoard())
        return false;
    const float upi = float(carving->vertexBoard()->unitsPerInch());
    const float a = float(double(ConsPoint::x)) * 1000.0f / upi;
    const float b = float(double(_next->ConsPoint::x)) * 1000.0f / upi;
    return roundHalfAway(a) == roundHalfAway(b);
}

Dim Vertex::delta(const Vertex* a, const Vertex* b)
{
    if (!a || !b)
        return 0;
    return std::hypot(
        double(a->ConsPoint::x) - double(b->ConsPoint::x), double(a->ConsPoint::y) - double(b->ConsPoint::y));
}

void Vertex::dimensions(const VertexList& list, Dim* ox, Dim* oy, Dim* ow, Dim* oh)
{
    bool any = false;
    Dim minX, minY, maxX, maxY;
    for (Vertex* v : list) {
        if (!v || v->vertexType != Outline)
            continue;
        const Dim vx = v->ConsPoint::x, vy = v->ConsPoint::y;
        // The first outline vertex seeds both limits, so an outline far from the origin is not
        // stretched to include 0. Corners at (10, 5) and (30, 25) give origin (10, 5) and size 20
        // by 20.
        if (!any) {
            minX = maxX = vx;
            minY = maxY = vy;
            any = true;
            continue;
        }
        if (vx < minX)
            minX = vx;
        if (vx > maxX)
            maxX = vx;
        if (vy < minY)
            minY = vy;
        if (vy > maxY)
            maxY = vy;
    }
    if (!any)
        minX = minY = maxX = maxY = 0;
    if (ox)
        *ox = minX;
    if (oy)
        *oy = minY;
    if (ow)
        *ow = double(maxX) - double(minX);
    if (oh)
        *oh = double(maxY) - double(minY);
}

bool Vertex::getExtent(Dim* ox, Dim* oy) const
{
    if (!carving)
        return false;
    const int t = carving->ownerType();
    if (t != 1 && t != 6)
        return false;
    const VertexList& l = carving->vertexList();
    // A handle gets the middle of the opposite corners 0 and 2: (0, 0) and (40, 20) give (20, 10).
    if (vertexType == Handle) {
        if (l.size() < 3)
            return false;
        if (ox)
            *ox = (double(l.at(0)->ConsPoint::x) + double(l.at(2)->ConsPoint::x)) / 2;
        if (oy)
            *oy = (double(l.at(0)->ConsPoint::y) + double(l.at(2)->ConsPoint::y)) / 2;
        return true;
    }
    const int i = index();
    if (i < 0 || i > 3 || l.size() < 4)
        return false;
    // Each of the first four vertices gets the position of the one after it, and index 3 wraps
    // round to 0.
    Vertex* o = l.at((i + 1) % 4);
    if (ox)
        *ox = o->ConsPoint::x;
    if (oy)
        *oy = o->ConsPoint::y;
    return true;
}

// Built on first use and kept until clearPath, which also invalidates pointers handed out earlier.
// A null result is not remembered, so the next call asks the carving again.
VertexPath* Vertex::path()
{
    if (!pathCache && carving)
        pathCache = carving->genSegmentPath(this);
    return pathCache;
}

void Vertex::clearPath()
{
    delete pathCache;
    pathCache = nullptr;
}

bool Vertex::carvOffset(int* position) const
{
    return carving && carving->closestOffset(ConsPoint::x, ConsPoint::y, position);
}

void Vertex::allowMotion(bool ax, bool ay, bool keep)
{
    allowX = ax;
    allowY = ay;
    keepAspect = keep;
}

// ---- list membership ----

bool Vertex::insert(int i, bool undoable, bool refresh, bool dispose)
{
    if (inList || !carving)
        return false;
    VertexList& l = carving->vertexList();
    if (i > l.size())
        return false;
    // A negative index means append. It is resolved before the event is recorded, so a redo gets a
    // real position.
    if (i < 0)
        i = l.size();
    l.insert(i, this);
    inList = true;
    Undo* u = undoable ? undoStack() : nullptr;
    // Added before the refresh, so that whatever updateVertices records comes after the insertion
    // itself.
    if (u)
        u->add(new UndoEv2<int, bool>(this, Inserted, i, dispose));
    if (refresh) {
        carving->updateVertices(undoable);
        carving->setDirty();
    }
    return true;
}

bool Vertex::reinsert(int i, bool undoable, bool refresh)
{
    if (!inList || !carving)
        return false;
    VertexList& l = carving->vertexList();
    const int old = l.indexOf(this);
    if (old < 0)
        return false;
    l.removeAt(old);
    // The index counts positions before the vertex was taken out, so a target beyond the old place
    // shifts down by one. In A B C D, moving A to 3 inserts at 2 and gives B C A D.
    int at = i < 0 ? l.size() : (old < i ? i - 1 : i);
    // The vertex is already out of the list here, so a refused index has to put it back first.
    if (at > l.size()) {
        l.insert(old, this);
        return false;
    }
    l.insert(at, this);
    // The return index must allow for the same shift. Moving D from 3 to 1 gives A D B C and
    // records 3 + 1 = 4; on undo, reinsert sees 1 < 4, inserts at 3 and restores A B C D.
    Undo* u = undoable ? undoStack() : nullptr;
    if (u)
        u->add(new UndoEv2<int, int>(this, Reinserted, i, i >= 0 && i < old ? old + 1 : old));
    if (refresh) {
        carving->updateVertices(undoable);
        carving->setDirty();
    }
    return true;
}

bool Vertex::remove(bool undoable, bool refresh, bool dispose)
{
    if (!inList || !carving)
        return false;
    VertexList& l = carving->vertexList();
    const int i = l.indexOf(this);
    if (i < 0)
        return false;
    l.removeAt(i);
    inList = false;
    Undo* u = undoable ? undoStack() : nullptr;
    if (u)
        u->add(new UndoEv2<int, bool>(this, Removed, i, dispose));
    if (refresh) {
        carving->updateVertices(undoable);
        carving->setDirty();
    }
    // Constraints go only when an undo event was recorded with dispose set; in other cases they
    // stay attached, and no event exists or is allowed to delete the vertex.
    if (u && dispose)
        removeConstraints(true);
    return true;
}

void Vertex::removeConstraints(bool undoable)
{
    Undo* u = undoable ? undoStack() : nullptr;
    // Takes the first entry each time, because a removal shortens the list and a running index
    // would skip entries.
    while (constraints.count() > 0) {
        Constraint* c = constraints.at(0);
        const int before = constraints.count();
        c->remove(u);
        // A constraint that is no longer listed leaves the list by itself;
        // make sure the loop always ends.
        if (constraints.count() == before)
            constraints.remove(0);
    }
}

bool Vertex::reparent(VertexOwner* c)
{
    if (c == carving)
        return true;
    // The vertex must be out of its old list first, and the caller inserts it into the new one
    // afterwards. Requiring the same board keeps both owners on one undo stack.
    if (inList || !c || !carving)
        return false;
    if (c->ownerType() != carving->ownerType() || c->vertexBoard() != carving->vertexBoard())
        return false;
    if (Undo* u = undoStack())
        u->add(new UndoEv2<VertexOwner*, VertexOwner*>(this, Reparented, c, carving));
    carving = c;
    return true;
}

void Vertex::swapMidpoint(bool undoable)
{
    // Swapping twice restores the links, so the event needs no data.
    std::swap(_prev, _next);
    if (undoable)
        if (Undo* u = undoStack())
            u->add(new UndoEvent(this, MidpointSwapped));
}
