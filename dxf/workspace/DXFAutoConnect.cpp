// Repairs before conversion: joining the open selected shapes whose ends
// nearly meet, and cutting shapes that cross a board's edge into pieces
// that each lie on one board. Removed shapes are held by their deletion
// events, so undo brings them back as they were.
#include "dxf/workspace/DXFEndPoints.h"
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"

#include "curves/SplineUtil.h"
#include "foundation/runtime/AppHooks.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <memory>

namespace dxf {

// --- End points and surrogates ---------------------------------------------------

EndPointData::~EndPointData()
{
    // A joined end point has a null surrogate and skips this. For the rest, the surrogate goes
    // with the second of its two end points, so destroying the list frees the surrogates still in
    // use.
    if (ShapeSurrogate* s = _surrogate) {
        _surrogate = nullptr;
        s->deleteEndPoint(this);
    }
}

void ShapeSurrogate::deleteEndPoint(EndPointData* p)
{
    if (_start == p)
        _start = nullptr;
    if (_end == p)
        _end = nullptr;
    // Callers must not touch the surrogate after this call; they clear their own pointer to it
    // first.
    if (!_start && !_end)
        delete this;
}

void ShapeSurrogate::swapEndPoints()
{
    // The shape is reversed in place, so this runs on a working copy. Swapping the pointers as
    // well keeps _start at the shape's first point.
    _shape->swapEndPoints();
    std::swap(_start, _end);
}

DXFShape* ShapeSurrogate::combine(ShapeSurrogate* a, ShapeSurrogate* b)
{
    DXFShape* joined = DXFShape::combine(a->_shape, b->_shape);
    if (!joined)
        return nullptr;
    // When a and b are the same, just the shape changes here; both end points stay attached and
    // EndPointData::combine lets them go.
    a->_shape = joined;
    if (a != b) {
        // The two ends that met are used up; a goes on to b's far end.
        if (a->_end)
            a->_end->_surrogate = nullptr;
        if (b->_start)
            b->_start->_surrogate = nullptr;
        a->_end = b->_end;
        // Without this, the far end would still point to b, which is about to be deleted, and the
        // chain could not grow from there.
        if (a->_end)
            a->_end->_surrogate = a;
        delete b;
    }
    return joined;
}

void EndPointDataList::addShape(DXFShape* shape)
{
    auto* surrogate = new ShapeSurrogate(shape);
    const QPair<DoublePoint, DoublePoint> ends = shape->getEndPoints();
    push_back(std::make_unique<EndPointData>(ends.first, surrogate));
    // Raw pointers are enough here: the list holds unique_ptrs, so growing and sorting it move the
    // owners but not the end points.
    surrogate->_start = back().get();
    push_back(std::make_unique<EndPointData>(ends.second, surrogate));
    surrogate->_end = back().get();
}

void EndPointDataList::sort()
{
    // End points with equal coordinates keep the order in which they were added, a shape's start
    // before its end.
    std::stable_sort(begin(), end(), [](const auto& a, const auto& b) { return *a < *b; });
}

DXFShape* EndPointData::combine(EndPointData* p, EndPointData* q)
{
    ShapeSurrogate* sp = p->_surrogate;
    ShapeSurrogate* sq = q->_surrogate;
    if (!sp || !sq)
        return nullptr;
    // Work on copies: the shapes themselves are held by their deletion
    // events, unchanged.
    std::unique_ptr<DXFShape> copyP(new DXFShape(*sp->_shape));
    // If both ends belong to one shape, the second copy is made from this first one and is the one
    // that gets closed.
    sp->_shape = copyP.get();
    std::unique_ptr<DXFShape> copyQ(new DXFShape(*sq->_shape));
    sq->_shape = copyQ.get();
    const bool pStart = sp->_start == p;
    const bool qStart = sq->_start == q;
    if (!pointsCoincide(*p, *q)) {
        const DoublePoint m((p->x + q->x) / 2, (p->y + q->y) / 2);
        copyP->setEndPoint(pStart, m);
        copyQ->setEndPoint(qStart, m);
        // Moving the two points does not upset the sorted order of the list for later searches,
        // since both are used up by this join.
        p->x = q->x = m.x;
        p->y = q->y = m.y;
    }
    DXFShape* joined = nullptr;
    if (sp == sq) {
        // Closing one shape: it closes at P's place.
        DXFShape* s = sp->_shape;
        // Example with P the start at (0,0) and Q the end at (0.2,0): Q's end was moved to the
        // middle (0.1,0) above, and is now put on (0,0). P's end was moved on the other copy, so
        // it still has its old place here.
        const QPair<DoublePoint, DoublePoint> ends = s->getEndPoints();
        if (pStart)
            s->setEndPoint(false, ends.first);
        else
            s->setEndPoint(true, ends.second);
        joined = ShapeSurrogate::combine(sp, sp);
    } else if (pStart && qStart) {
        // The join runs from the first shape's end to the second's start. Two starts need the
        // first shape reversed, two ends the second, and P at a start with Q at an end just needs
        // the order exchanged.
        sp->swapEndPoints();
        joined = ShapeSurrogate::combine(sp, sq);
    } else if (pStart) {
        joined = ShapeSurrogate::combine(sq, sp);
    } else if (!qStart) {
        sq->swapEndPoints();
        joined = ShapeSurrogate::combine(sp, sq);
    } else {
        joined = ShapeSurrogate::combine(sp, sq);
    }
    // An ordinary join has already detached both end points. This serves the shape closed onto
    // itself, whose surrogate is deleted when the second end lets go.
    for (EndPointData* e : {p, q})
        if (ShapeSurrogate* s = e->_surrogate) {
            e->_surrogate = nullptr;
            s->deleteEndPoint(e);
        }
    return joined;
}

// --- Auto-connect ------------------------------------------------------------------

void DXFModel::autoConnectSelectedItems(double threshold, ProgressReporter* progress)
{
    const std::set<DXFModelItem*> selection = _selection;
    EndPointDataList points;
    for (DXFModelItem* item : selection)
        if (auto* shape = qobject_cast<DXFShape*>(item); shape && shape->_enabled && shape->canAutoConnect())
            points.addShape(shape);
    const int total = int(points.size() / 2);
    // The guard keeps the interval at 1 or more, as the modulo below needs: 250 shapes give 2,
    // while 40 would give 0 by division.
    const int interval = total > 100 ? total / 100 : 1;
    if (progress) {
        progress->setTotal(total);
        progress->setCount(0);
    }
    points.sort();
    const double t2 = threshold * threshold;
    auto dist2 = [](const DoublePoint& a, const DoublePoint& b) {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    bool joinedAny = false;
    int counted = 0;
    // Each end point still in use looks just at later ones, because the earlier ones have had
    // their turn. After a join the chain's far ends stay in the list under the surviving
    // surrogate, so one run can build long chains.
    for (size_t i = 0; i < points.size(); ++i) {
        EndPointData* p = points[i].get();
        if (ShapeSurrogate* sp = p->_surrogate) {
            EndPointData* other = sp->_start == p ? sp->_end : sp->_start;
            EndPointData* best = nullptr;
            double bestD2 = 0.0;
            for (size_t j = i + 1; j < points.size(); ++j) {
                EndPointData* q = points[j].get();
                // Used-up points are passed over. A shape of a single entity is not closed onto
                // itself, but a chain of two or more may be.
                if (!q->_surrogate || (q->_surrogate == sp && sp->_shape->_entityList.size() == 1))
                    continue;
                // The list is sorted by x, so the points after this one are at least as far away
                // and the search can stop.
                if (q->x >= p->x + threshold)
                    break;
                const double d2 = dist2(*p, *q);
                // A candidate nearer to this shape's other end is left to that end. With P at
                // (0,0), the other end at (0.3,0), Q at (0.4,0) and a threshold of 0.5, P is near
                // enough (0.16 <= 0.25), but the other end is nearer (0.01), so P passes. The
                // shape's own other end is exempt, which allows closing. On a tie the first in
                // sorted order wins.
                if (d2 <= t2 && (!best || d2 < bestD2)
                    && (!other || !other->_surrogate || q == other || d2 < dist2(*other, *q))) {
                    best = q;
                    bestD2 = d2;
                }
            }
            if (best) {
                DXFShape* first = sp->_shape;
                removeShape(first);
                _undo->append(new DXFDeleteShapeEvent(this, first, false));
                // When the best match is the shape's own other end, there is one shape to remove,
                // not two.
                if (best->_surrogate != sp) {
                    DXFShape* second = best->_surrogate->_shape;
                    removeShape(second);
                    _undo->append(new DXFDeleteShapeEvent(this, second, false));
                }
                // This may delete sp, so nothing below reads it. The original shapes had to be
                // taken from the surrogates before this call, which points them at copies.
                DXFShape* joined = EndPointData::combine(p, best);
                if (!joined)
                    qFatal("NULL pointer. %s %d", __FILE__, __LINE__);
                createShape(joined, nullptr);
                _undo->append(new DXFCreateShapeEvent(this, joined, false));
                emit selectionChanged();
                joinedAny = true;
            }
        }
        // Cancelling stops between end points: joins already made stay, and the steps after the
        // loop still run for them.
        if (progress && progress->wasCancelled())
            break;
        ++counted;
        if (progress && counted % interval == 0)
            progress->setCount(counted);
    }
    if (!joinedAny)
        return;
    // The selection copied at the start may name shapes that were removed by joins; their deletion
    // events hold them, so they can still be read here.
    for (DXFModelItem* item : selection)
        _undo->append(new DXFSelectionEvent(item, item->_selected, true, false));
    if (progress)
        progress->setCount(total);
    updateItemHierarchy(true);
}

// --- Splitting across boards -----------------------------------------------------

namespace {

bool inside(const DoubleRect& s, const DoubleRect& b)
{
    // Cut pieces end on the board's edge, where rounding can put them slightly over: a right side
    // of 100.0000005 still counts as inside a board ending at 100.
    constexpr double tol = 1e-6;
    return s._left >= b._left - tol && s._top >= b._top - tol && s._right <= b._right + tol
        && s._bottom <= b._bottom + tol;
}

// The most pieces taken from one entity at one board.
constexpr int maxPieces = 99;

} // namespace

void DXFModel::splitSelectedItemsAcrossBoards()
{
    const std::set<DXFModelItem*> selection = _selection;
    for (DXFModelItem* item : selection) {
        auto* shape = qobject_cast<DXFShape*>(item);
        if (!shape || !shape->_enabled)
            continue;
        const DoubleRect box = shape->getBoundingBox();
        for (DXFBoard* board : std::as_const(_boardList))
            if (box.intersects(board->_boundingBox) && !inside(box, board->_boundingBox)) {
                splitShapeAcrossBoards(shape);
                // One call deals with all boards and removes the shape, so it must not be made
                // again for a second board the shape crosses.
                break;
            }
    }
    updateItemHierarchy(true);
}

// Boards take their parts out of a working copy in list order, so where boards overlap the earlier
// one gets the piece. What no board takes becomes shapes of its own at the end.
void DXFModel::splitShapeAcrossBoards(DXFShape* shape)
{
    removeShape(shape);
    _undo->append(new DXFDeleteShapeEvent(this, shape, false));
    DXFShape working(*shape);
    if (!working._entityList.isEmpty() && working._entityList.first()->_dxfEntityType == E_DXF_ENTITY_TYPE_ELLIPSE) {
        // Ellipses cannot be cut; Bezier pieces can.
        const auto* e = static_cast<const DXFEllipse*>(working._entityList.first());
        const DoubleRect box = e->getBoundingBox();
        // The step is a thousandth of the box's perimeter: a 60 by 40 box gives 200 / 1000 = 0.2,
        // and half of that goes to the fit. An empty or non-finite box fails the test below and
        // the ellipse stays as it is.
        const double step = ((box._right - box._left) + (box._bottom - box._top)) * 2 / 1000;
        if (step > 0 && std::isfinite(step)) {
            QVector<Point3d<double>> samples;
            SplineUtil::plotEllipse(samples, e->_centerPoint, e->_majorAxisEndPoint, e->_ratio, step);
            QVector<DoublePoint> fitted;
            SplineUtil::splineFit(samples, &fitted, step * 0.5);
            qDeleteAll(working._entityList);
            working._entityList.clear();
            // The fit yields four control points per Bezier piece, with none shared between
            // neighbours; an incomplete last group is dropped.
            for (qsizetype i = 0; i + 3 < fitted.size(); i += 4) {
                auto* b = new DXFBezierSpline;
                for (int k = 0; k < 4; ++k)
                    b->_cpts[k] = fitted.at(i + k);
                b->_name = shape->_name;
                working._entityList.append(b);
            }
        }
    }
    // Taken once: the boards only remove parts from the working copy, so this box still covers
    // whatever remains.
    const DoubleRect box = working.getBoundingBox();
    for (DXFBoard* board : std::as_const(_boardList)) {
        if (working._entityList.isEmpty())
            break;
        if (box.intersects(board->_boundingBox))
            splitShape(&working, board);
    }
    if (!working._entityList.isEmpty())
        splitShape(&working);
}

// Gathers what lies on the board into chains, makes a shape of each, and leaves the rest in the
// working copy for the next board.
void DXFModel::splitShape(DXFShape* working, DXFBoard* board)
{
    const DoubleRect& area = board->_boundingBox;
    DXFShape* current = nullptr;
    DXFShape* first = nullptr;
    DXFShape* last = nullptr;
    QList<DXFEntity*> outside;
    auto finish = [&]() {
        createShape(current, nullptr);
        _undo->append(new DXFCreateShapeEvent(this, current, false));
        if (!first)
            first = current;
        last = current;
        current = nullptr;
    };
    // Takes over the entity. With a chain from (0,0) to (5,0), one starting at (5,0) goes at the
    // end and one ending at (0,0) goes in front; anything else finishes the chain and starts a new
    // one.
    auto offer = [&](DXFEntity* x) {
        if (current) {
            const QPair<DoublePoint, DoublePoint> ends = current->getEndPoints();
            const QPair<DoublePoint, DoublePoint> xe = x->getEndPoints();
            if (pointsCoincide(ends.second, xe.first)) {
                current->addEntity(x, false);
                return;
            }
            if (pointsCoincide(xe.second, ends.first)) {
                current->addEntity(x, true);
                return;
            }
            finish();
        }
        current = new DXFShape(x, working->_parent);
    };
    for (DXFEntity* e : std::as_const(working->_entityList)) {
        const DoubleRect box = e->getBoundingBox();
        if (inside(box, area)) {
            offer(DXFEntity::copyEntity(e));
        } else if (box.intersects(area) && e->_dxfEntityType != E_DXF_ENTITY_TYPE_ELLIPSE) {
            // Cut the leading pieces off until nothing is left.
            for (int n = 1;; ++n) {
                // Splitting changes the entity itself: it keeps what remains after the piece, and
                // null means there is nothing more to cut.
                DXFEntity* piece = e->split(area);
                if (!piece)
                    break;
                // A piece off the board does not finish the current chain directly; the next piece
                // on the board does, if it no longer meets the chain's ends.
                if (inside(piece->getBoundingBox(), area))
                    offer(piece);
                else
                    outside.append(piece);
                if (n == maxPieces) {
                    // Whatever is left stays whole rather than lost.
                    std::unique_ptr<DXFEntity> probe(DXFEntity::copyEntity(e));
                    // Tried on a copy because a split would use up part of the remainder, which is
                    // to be kept in one piece.
                    if (std::unique_ptr<DXFEntity> more{probe->split(area)}) {
                        qWarning("Error: Iteration limit reached while splitting entity %s", qPrintable(e->_name));
                        outside.append(DXFEntity::copyEntity(e));
                    }
                    break;
                }
            }
        } else {
            outside.append(DXFEntity::copyEntity(e));
        }
    }
    if (current)
        finish();
    // An outline that starts in the middle of a board, leaves it and comes back gives a first and
    // a last chain that meet at the starting point; they are one run and become one shape.
    if (first && last && first != last)
        combineAdjacentShapes(first, last);
    // The new shapes and the outside list hold copies and cut pieces, none of the working copy's
    // own entities, so these can be deleted.
    qDeleteAll(working->_entityList);
    working->_entityList = outside;
}

// Turns the leftovers into shapes, starting a new one wherever an entity does not begin at the end
// of the one before. Unlike the board version, it does not add in front or join the first and last
// chains.
void DXFModel::splitShape(DXFShape* working)
{
    DXFShape* current = nullptr;
    for (const DXFEntity* e : std::as_const(working->_entityList)) {
        DXFEntity* copy = DXFEntity::copyEntity(e);
        if (current && pointsCoincide(current->getEndPoints().second, copy->getEndPoints().first)) {
            current->addEntity(copy, false);
            continue;
        }
        if (current) {
            createShape(current, nullptr);
            _undo->append(new DXFCreateShapeEvent(this, current, false));
        }
        current = new DXFShape(copy, working->_parent);
    }
    if (current) {
        createShape(current, nullptr);
        _undo->append(new DXFCreateShapeEvent(this, current, false));
    }
}

void DXFModel::combineAdjacentShapes(DXFShape* a, DXFShape* b)
{
    if (!a || !b || a == b)
        return;
    const QPair<DoublePoint, DoublePoint> ea = a->getEndPoints(), eb = b->getEndPoints();
    bool reverseB = false, bFirst = false;
    if (pointsCoincide(ea.second, eb.first)) {
    } else if (pointsCoincide(ea.second, eb.second)) {
        reverseB = true;
    } else if (pointsCoincide(ea.first, eb.second)) {
        bFirst = true;
    } else if (pointsCoincide(ea.first, eb.first)) {
        // Example: a runs (0,0) to (5,0) and b runs (0,0) to (0,5). Reversed, b ends at (0,0), so
        // b followed by a runs from (0,5) to (5,0).
        reverseB = true;
        bFirst = true;
    } else {
        // Shapes that do not meet are left as they are, with nothing removed or recorded.
        return;
    }
    removeShape(a);
    _undo->append(new DXFDeleteShapeEvent(this, a, false));
    removeShape(b);
    _undo->append(new DXFDeleteShapeEvent(this, b, false));
    // Reversing changes a shape in place, and the deletion events hold the originals for undo, so
    // the join works on copies.
    DXFShape copyA(*a), copyB(*b);
    if (reverseB)
        copyB.swapEndPoints();
    DXFShape* joined = bFirst ? DXFShape::combine(&copyB, &copyA) : DXFShape::combine(&copyA, &copyB);
    createShape(joined, nullptr);
    _undo->append(new DXFCreateShapeEvent(this, joined, false));
}

} // namespace dxf
