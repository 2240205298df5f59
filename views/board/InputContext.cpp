/*
 * Turns a mouse position on the canvas into an action, a cursor, a selection or a step in drawing
 * a figure. actionAt() makes the central choice from the tool, the pick record under the pointer
 * and the pending state; setCursorFor() and followMouse() build on it. Changes made during a drag
 * share the mark that beginGesture() stores and applyGesture() passes on, while continueStep()
 * takes a fresh one. An open figure is held in figure, fig, dragged and connect: startFigure()
 * sets it up, followMouse() keeps its join target current, and cancelLineCarving() closes or
 * withdraws it.
 */
#include "views/board/InputContext.h"

#include "geometry/solver/ConsVar.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "relief/pattern/Pattern.h"
#include "views/area/ViewCursors.h"
#include "views/board/CanvasCommands.h"
#include "views/board/CanvasHost.h"
#include "views/board/CanvasSnap.h"
#include "views/board/InputModes.h"
#include "views/gl/GLWin.h"

#include <cmath>

using namespace CanvasTool;
using IM = ViewObject::InputMode;

// Stays squared to avoid a root: points 3 and 4 pixels apart on the two axes give 25. Compare it
// only with squared limits, as movedFar() does.
int InputContext::distance2(const QPoint& a, const QPoint& b)
{
    const QPoint d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

bool InputContext::movedFar(const QPoint& pos) const
{
    return distance2(pos, pressPos) >= InputModes::DragDistance2;
}

// Outside the main window the tool is Pointer whatever the host has chosen, and tools 15 and 16
// also read as Pointer, so callers never receive those two values.
int InputContext::tool() const
{
    if (!inMainWindow())
        return Pointer;
    const int t = view->host()->currentTool();
    return t == 15 || t == 16 ? Pointer : t;
}

// Shrinks as the view is enlarged, so the reach on screen stays roughly even: scale 1 gives 4,
// scale 3 gives 2, and the added 1.5 keeps very large scales from dropping below 1.
int InputContext::pickTolerance() const
{
    return int(3 / view->glWin()->glScale() + 1.5);
}

void InputContext::endTool(bool force)
{
    if (CanvasHost* h = view->host())
        if (force || h->resetToolOn())
            h->setTool(Pointer);
    // Runs whether or not the tool was reset above, so control points that were shown by force are
    // hidden again even when the tool stays active.
    if (controlPointsForced) {
        view->showControlPoints(false);
        controlPointsForced = false;
    }
}

bool InputContext::hasLibraryPattern() const
{
    Pattern p;
    return inMainWindow() && view->host()->selectedPattern(&p) && p.data;
}

// ------------------------------------------------------------ picks

const GLDrawing::PickRecord* InputContext::pickOf(const BoardPixel& at) const
{
    // A negative index means that nothing was picked. The upper bound guards against an index that
    // no longer fits the current pick list.
    if (at.pickIndex < 0 || size_t(at.pickIndex) >= view->glWin()->picks().size())
        return nullptr;
    return &view->glWin()->picks()[size_t(at.pickIndex)];
}

// Gives -1 when there is no record, a value that the comparisons in actionAt() let fall through to
// the tool tests.
int InputContext::pickKind(const BoardPixel& at) const
{
    const GLDrawing::PickRecord* r = pickOf(at);
    return r ? r->id : -1;
}

// The pointer is untyped: check pickKind() before casting, since what it points to depends on the
// kind of record.
void* InputContext::pickData(const BoardPixel& at) const
{
    const GLDrawing::PickRecord* r = pickOf(at);
    return r ? r->data : nullptr;
}

Carving* InputContext::findSelected(const BoardPixel& at)
{
    const int t = pickTolerance();
    if (at.board && at.face >= 0 && at.face < faceCount)
        return at.board->selectionAt(Face(at.face), int(at.x.value()), int(at.y.value()), t, nullptr);
    // With no valid face under the pointer, the same screen point is mapped onto the selected face
    // instead. The result counts only if the mapping really landed on that board and face.
    Board* sel = nullptr;
    int selFace = -1;
    if (view->selFace(&sel, &selFace)) {
        const BoardPixel p = view->mapCoord(at.screenX, at.screenY, sel, selFace);
        if (p.board == sel && p.face == selFace)
            return p.board->selectionAt(Face(p.face), int(p.x.value()), int(p.y.value()), t, nullptr);
    }
    return nullptr;
}

// The order of the tests is the priority, and the first match wins; moving one changes what a
// click does where several apply. The out pointer is written only by carvingActionAt(), so callers
// should set it to null beforehand.
int InputContext::actionAt(const BoardPixel& at, void** out)
{
    using A = InputModes::Action;
    const int T = tool();
    const int K = pickKind(at);
    const bool face = onFace(at);
    if (view->isReadOnly() && !(T >= Rotate && T <= LookAt))
        return A::ReadOnlyRotate;
    if (attachPending)
        return A::FinishAttach;
    if (queryPending)
        return face ? A::QuerySelect : A::Nothing;
    // While a figure is open, a click continues it even over labels, handles or vertices.
    // SmartBezier goes on, because vertexActionAt() must tell a click on the figure's last point
    // from one elsewhere.
    if (T != SmartBezier && figure)
        return A::Create;
    if (T == Magnify)
        return face ? A::MagnifyAction : A::Nothing;
    if (T == LookAt)
        return face ? A::LookAtAction : A::Nothing;
    if (shift() && control())
        return face ? A::LookAtAction : A::Nothing;
    if (T == Pan)
        return face ? A::PanAction : A::Nothing;
    if (T == Rotate)
        return face ? A::RotateAction : A::Nothing;
    if (K == BoardCanvas::PickAttachLabel && T != Trim)
        return T == RemoveAttach ? A::RemoveAttachAction : A::EditAttach;
    if ((K == BoardCanvas::PickAdvAttachX || K == BoardCanvas::PickAdvAttachY) && T != Trim)
        return A::MoveAttachHandle;
    if (K == BoardCanvas::PickLengthLabel && T != Trim)
        return A::EditLength;
    if (K == BoardCanvas::PickAngleLabel && T != Trim)
        return A::EditAngle;
    if (K == BoardCanvas::PickRadiusLabel)
        return A::EditRadius;
    if (K == BoardCanvas::PickVertex && T != Trim)
        return vertexActionAt(at, T);
    // For SmartBezier the two control point cases break out instead of returning, so a click there
    // is judged by the tool tests below and can still place a point.
    switch (K) {
    case BoardCanvas::PickGroupHandle: return A::GroupHandle;
    case BoardCanvas::PickArcMid: return A::ArcMid;
    case BoardCanvas::PickPrevControl: if (T != SmartBezier) return A::PrevControl; break;
    case BoardCanvas::PickNextControl: if (T != SmartBezier) return A::NextControl; break;
    case BoardCanvas::PickArcCentre: return A::ArcCentre;
    case BoardCanvas::PickBoxBottom:
    case BoardCanvas::PickBoxTop: return A::Amplitude;
    case BoardCanvas::PickBoxLeft:
    case BoardCanvas::PickBoxRight: return A::Wavelength;
    default: break;
    }
    // PatternTool without a chosen library pattern has nothing to place, so it falls through and
    // acts on carvings.
    if ((T >= Segments && T <= 16) || T == Text || T == ArcTool || T == Drill || T == KeyholeTool
        || (T == PatternTool && hasLibraryPattern()))
        return face ? A::Create : A::Nothing;
    if (isOutlineTool(T)) {
        if (!face)
            return A::Nothing;
        return at.board->pathAt(Face(at.face), int(at.x.value()), int(at.y.value()), pickTolerance(), true)
                   ? A::OutlineTool
                   : A::EmptyFace;
    }
    return carvingActionAt(at, T, out);
}

int InputContext::vertexActionAt(const BoardPixel& at, int T)
{
    using A = InputModes::Action;
    // The vertex can be null, hence the test before each use. The tool tests run first, and plain
    // dragging is what remains.
    auto* v = static_cast<Vertex*>(pickData(at));
    if (isVertexTool(T))
        return A::VertexTool;
    if (v && v->isEndpoint() && (T == Segments || T == Connected || T == BezierTool || T == SplineTool || T == ArcTool))
        return A::Extend;
    if (v && v->type() == Vertex::VCenter && (T == CanvasTool::CircleTool || T == Oval))
        return A::Extend;
    if (T == SmartBezier) {
        if (!figure)
            return A::Extend;
        // Only the last VDimension vertex of the open figure toggles the join; any other vertex is
        // treated as a place for the next point.
        return v && v == figure->last(Vertex::VDimension) ? A::ToggleJoin : A::Create;
    }
    return A::DragVertexAction;
}

int InputContext::carvingActionAt(const BoardPixel& at, int T, void** out)
{
    using A = InputModes::Action;
    // A selected carving is looked for before the group box, so a hit on one reports that carving,
    // not the first of the group. Route skips this test.
    if (T != Route)
        if (Carving* c = findSelected(at)) {
            if (out)
                *out = c;
            return view->groupBox().carvings.contains(c) ? A::InsideGroup : A::OnCarving;
        }
    const BoardCanvas::GroupBox& box = view->groupBox();
    if (box.count > 0 && box.board) {
        // As in findSelected(), the point is mapped again onto the box's face when it lies on
        // another. The box is widened by 1 on each side, so one from 10 to 50 accepts 9 to 51.
        BoardPixel p = at;
        if (p.board != box.board || p.face != box.face)
            p = view->mapCoord(at.screenX, at.screenY, box.board, box.face);
        if (p.board == box.board && p.face == box.face && p.x >= box.x1 - 1 && p.x <= box.x2 + 1
            && p.y >= box.y1 - 1 && p.y <= box.y2 + 1) {
            // The box may hold no carvings although its count is above zero; the caller then gets
            // null along with InsideGroup.
            if (out)
                *out = box.carvings.isEmpty() ? nullptr : box.carvings.first();
            return A::InsideGroup;
        }
    }
    return onFace(at) ? A::EmptyFace : A::Nothing;
}

void InputContext::setCursorFor(const BoardPixel& at)
{
    // Shift alone takes precedence over whatever action lies under the pointer. With Control held
    // as well, actionAt() decides.
    if (shift() && !control()) {
        view->glWin()->setCursor(viewCursor(ViewCursor::MagZoom));
        return;
    }
    const int a = actionAt(at);
    if (a == InputModes::Create || a == InputModes::Extend) {
        view->glWin()->setCursor(Qt::CrossCursor);
        return;
    }
    ViewCursor role = ViewCursor::Vertex;
    switch (a) {
    case InputModes::Nothing: role = ViewCursor::Forbidden; break;
    case InputModes::OnCarving: case InputModes::InsideGroup: role = ViewCursor::Move; break;
    case InputModes::MagnifyAction: role = control() ? ViewCursor::MagMinus : ViewCursor::MagPlus; break;
    case InputModes::QuerySelect: role = ViewCursor::Query; break;
    case InputModes::RotateAction: role = ViewCursor::Rotate; break;
    case InputModes::PanAction: role = ViewCursor::Pan; break;
    case InputModes::FinishAttach: role = ViewCursor::Attach; break;
    case InputModes::ToggleJoin: role = ViewCursor::ToggleTangent; break;
    case InputModes::EmptyFace: case InputModes::ReadOnlyRotate: case InputModes::LookAtAction:
        role = ViewCursor::Arrow; break;
    // Depends on the order of the Action values: those after ToggleJoin get the arrow, the
    // remaining ones the vertex cursor. Placing a new action in the enum therefore also picks its
    // cursor.
    default: role = a > InputModes::ToggleJoin ? ViewCursor::Arrow : ViewCursor::Vertex; break;
    }
    view->glWin()->setCursor(viewCursor(role));
}

// ------------------------------------------------------------ undo steps

void InputContext::beginGesture(const QString& name)
{
    DocumentController* d = doc();
    mark = d ? d->beginGesture(name) : nullptr;
}

bool InputContext::applyGesture(const std::function<bool()>& change)
{
    // Passes the same mark for each change of a drag, so beginGesture() has to come first. Without
    // a document it returns false and the change is not run.
    DocumentController* d = doc();
    return d && d->gestureStep(mark, change);
}

bool InputContext::continueStep(const std::function<bool()>& change)
{
    DocumentController* d = doc();
    return d && d->gestureStep(d->beginGesture(QString()), change);
}

void InputContext::endDrag()
{
    dragged = nullptr;
    snap.clear();
    mark = nullptr;
    view->update(true);
}

// ------------------------------------------------------------ snapping

CanvasSnap InputContext::snapping(const Board* b) const
{
    // Works on a copy, so the Control key and board sizes set here do not alter the view's own
    // settings. The size of face 0 is used for whichever face is being drawn on; without a board
    // the sizes are zero.
    CanvasSnap s = view->snapping();
    s.control = control();
    s.unitsPerMeasure = b ? b->upm : 0;
    s.faceWidth = b ? b->faceWidth(0) : 0;
    s.faceHeight = b ? b->faceHeight(0) : 0;
    return s;
}

void InputContext::mapToSnap(Board* b, Dim& x, Dim& y, bool relative)
{
    snapping(b).map(x, y, relative);
}

// ------------------------------------------------------------ selection

QList<Carving*> InputContext::selectedOn(Board* b, int face) const
{
    QList<Carving*> list;
    // The face is checked before the cast to Face; a missing board or a face out of range yields
    // an empty list.
    if (!b || face < 0 || face >= faceCount)
        return list;
    CarvingIterator it(b->nodes(Face(face)), CarvingNodeIterator::SelectedOnly);
    for (Carving* c = it.toFirst(); c; c = it.next())
        list.append(c);
    return list;
}

void InputContext::doSelection(Carving* c, bool toggle, const BoardPixel* at)
{
    if (!c)
        return;
    // Without toggle the carving ends up selected whatever it was before. A toggle that deselects
    // it returns below, before a cut is chosen or the view's selection moves.
    c->setSelected(toggle ? !c->isSelected() : true, true);
    if (!c->isSelected())
        return;
    // For an outline shape without a region, the click also selects a cut, at the position
    // closest() reports. Callers that pass no point skip this.
    if (at && isOutlineShape(c->type) && !c->region) {
        int position = 0;
        Dim side;
        if (c->closest(at->x, at->y, &position, &side, nullptr, nullptr))
            c->selectCut(position);
    }
    view->selectionMovedTo(c->board(), int(c->face()));
}

void InputContext::clickSelect(const BoardPixel& at, IM mode)
{
    Carving* c = nullptr;
    if (onFace(at)) {
        // A path near the pointer wins over a carving that merely covers the point, so lines
        // inside a larger carving remain reachable.
        c = at.board->pathAt(Face(at.face), int(at.x.value()), int(at.y.value()), pickTolerance(),
                             !view->linesShown());
        if (!c)
            c = at.board->carvingAt(Face(at.face), int(at.x.value()), int(at.y.value()));
    }
    DocumentController* d = doc();
    if (!d)
        return;
    Board* sel = nullptr;
    int selFace = -1;
    if (c) {
        // Remembered so that the view is redrawn only if the selection really changed, as a click
        // on the sole selected carving may leave it the same.
        const int before = at.board->selectState;
        d->edit(QString(), [&] {
            if (mode != InputModes::PressToggle)
                at.board->clearSelected();
            doSelection(c, mode == InputModes::PressToggle, &at);
            return true;
        });
        // A click that hits nothing clears the selection only in PressEmpty mode; in other modes
        // it is left alone.
        if (at.board->selectState != before)
            view->update(true);
    } else if (mode == InputModes::PressEmpty && view->selFace(&sel, &selFace)) {
        d->edit(QString(), [&] { return sel->clearSelected(); });
        view->update(true);
    }
}

// ------------------------------------------------------------ figures

void InputContext::startFigure(int T, const BoardPixel& at, const BoardPixel* to)
{
    // Opens no document step of its own, so the caller must run it within one. An unknown tool or
    // a missing board leaves everything as it was.
    const DrawingTool* dt = DrawingTool::forTool(T);
    if (!dt || !at.board)
        return;
    // The carving first, then the selection of the others cleared: changes
    // of the selection made first in a step belong to the step before.
    auto* c = new Carving(at.board, Face(at.face), dt->type);
    c->setName(dt->name);
    if (T >= Square && T <= Oval)
        at.board->clearSelected();
    const D<Dim> p(at.x, at.y);
    Vertex* v = nullptr;
    // One point leaves dragged null, so moveDragged() has nothing to move. Circles and ovals are
    // made from the first point alone and return the vertex to drag. SmartBezier starts at the
    // second point and drags its last VDimension vertex; other shapes take both points.
    if (!to) {
        dt->makeCarving(c, &p, nullptr, false, fig);
    } else if (T == CanvasTool::CircleTool || T == Oval) {
        v = dt->makeCarving(c, &p, nullptr, false, fig);
    } else if (T == SmartBezier) {
        const D<Dim> q(to->x, to->y);
        v = dt->makeCarving(c, &q, nullptr, false, fig);
        v = c->last(Vertex::VDimension);
    } else {
        const D<Dim> q(to->x, to->y);
        v = dt->makeCarving(c, &p, &q, false, fig);
    }
    doSelection(c, false, nullptr);
    figure = c;
    dragged = v;
}

void InputContext::constrainToAxis(BoardPixel& p)
{
    if (!control() || !figure)
        return;
    Vertex* from = fig.extend ? fig.extend : figure->last(Vertex::VDimension);
    if (!from)
        return;
    // The larger offset decides the axis: from (10, 10) a pointer at (30, 14) has offsets 20 and
    // 4, so y becomes 10. Equal offsets keep the line horizontal.
    const double dx = p.x.value() - from->x().value(), dy = p.y.value() - from->y().value();
    if (std::fabs(dy) > std::fabs(dx))
        p.x = from->x();
    else
        p.y = from->y();
}

bool InputContext::moveDragged(const BoardPixel& at)
{
    Vertex* v = dragged;
    if (!v)
        return false;
    Dim x = at.x, y = at.y;
    if (v->type() == Vertex::VDimension || v->type() == Vertex::VCenter) {
        mapToSnap(at.board, x, y, false);
        const bool keep = v->keepAspect;
        return keep ? v->move(x, y, &snap) : v->move2(x, y, &snap);
    }
    if (v->type() == Vertex::VMidpoint) {
        // A midpoint is snapped by its offset, together with its neighbours' positions. If x is 50
        // and the pointer 57, the offset is 7; should snapping make it 10, the vertex goes to 60.
        Dim dx = x.value() - v->x().value(), dy = y.value() - v->y().value();
        std::vector<Dim> xs{v->x()}, ys{v->y()};
        for (Vertex* n : {v->prev(), v->next()})
            if (n) {
                xs.push_back(n->x());
                ys.push_back(n->y());
            }
        snapping(at.board).distToGrid(xs, ys, dx, dy);
        return v->move2(Dim(v->x().value() + dx.value()), Dim(v->y().value() + dy.value()), &snap);
    }
    return v->move2(x, y, &snap);
}

bool InputContext::cancelLineCarving()
{
    // The shared state is cleared before anything else, so no path out of here leaves a figure
    // open. The result is true only when the step that placed a single point was taken back whole.
    Carving* ended = figure;
    UndoEvent* step = figureStep;
    figure = nullptr;
    figureStep = nullptr;
    fig = FigureState{};
    setConnect(nullptr);
    if (!ended)
        return false;
    // A figure of one point (a first click, then Escape, another tool, a
    // right click, Undo or Delete) is no figure: the step that placed it is
    // taken back whole, so that it is neither kept nor saved and leaves the
    // project as unchanged as it was.
    const Vertex* first = ended->first(Vertex::VDimension);
    DocumentController* d = doc();
    if (first && first->next(Vertex::VDimension)) {
        if (d)
            d->requestRender();
        return false;
    }
    // The carving is about to go, so a dragged vertex that belongs to it must not be kept.
    if (dragged && dragged->owner() == ended)
        dragged = nullptr;
    if (d && step && d->abandonStep(step, modifiedBeforeFigure))
        return true;
    // Used when there is no step to abandon or abandoning failed: the single point is removed by a
    // further change instead.
    continueStep([ended] { return ended->remove(true); });
    return false;
}

void InputContext::followMouse(const QPoint& pos)
{
    const int T = tool();
    // An open figure fixes the face to map onto, so the preview is updated only while the mapping
    // stays on that face.
    BoardPixel at = figure ? view->mapCoord(pos.x(), pos.y(), figure->board(), int(figure->face()))
                           : view->mapCoord(pos.x(), pos.y());
    if (figure && at.board == figure->board() && at.face == int(figure->face())) {
        ConsPoint* target = nullptr;
        if ((T >= Segments && T <= SplineTool) || T == ArcTool)
            target = view->commands()->findConnectible(at.board, at.face, figure->last(Vertex::VDimension));
        setConnect(target);
        // A join target overrides both the axis and the grid, so the preview ends exactly on the
        // point to be joined. Otherwise the axis comes first and the grid then acts on the
        // constrained point.
        if (target) {
            at.x = target->x;
            at.y = target->y;
        } else {
            constrainToAxis(at);
            mapToSnap(at.board, at.x, at.y, false);
        }
        hover = at;
        view->glWin()->updateGL();
    }
    setCursorFor(at);
    if (actionAt(at) == InputModes::Extend) {
        auto* v = static_cast<Vertex*>(pickData(at));
        if (v != fig.extend) {
            fig.extend = v;
            view->glWin()->updateGL();
        }
    } else if (fig.extend && !figure) {
        // Kept while a figure is open, because constrainToAxis() measures from it.
        fig.extend = nullptr;
        view->glWin()->updateGL();
    }
}

// ------------------------------------------------------------ joins

void InputContext::setConnect(ConsPoint* p)
{
    // The field and the view's marker are set together; assigning connect directly would leave the
    // marker showing an old target.
    connect = p;
    view->setSnapTarget(p);
}

bool InputContext::joinToTarget(ConsPoint* a)
{
    // Copied first, since the next call clears connect. The target is used up even if the join
    // then fails.
    ConsPoint* target = connect;
    setConnect(nullptr);
    return a && target && continueStep([&] { return view->commands()->doConnect(a, target); });
}

bool InputContext::joinSmartBezier(const DrawingTool* dt)
{
    DocumentController* d = doc();
    ConsPoint* target = connect;
    if (!d || !dt || !target || !figure)
        return false;
    Undo* u = d->undoStack();
    auto* targetVertex = dynamic_cast<Vertex*>(target);
    const D<Dim> q(target->x, target->y);
    const bool joined = d->edit(QString(), [&] {
        // Adding the vertex and joining it succeed or fail together: if the join fails, the undo
        // below goes back to this point and takes the added vertex away.
        UndoEvent* checkPoint = u ? u->checkPoint(QString()) : nullptr;
        Vertex* added = dt->makeCarving(figure, nullptr, &q, true, fig);
        const bool ok = added && view->commands()->doConnect(added, target);
        // The curve arrives smoothly: a vertex it joins turns tangent,
        // with control points that line up.
        if (ok && targetVertex) {
            targetVertex->_setIntersect(Vertex::Tangent, true);
            Vertex::fixBezierControlPts(targetVertex);
        }
        if (!ok && checkPoint)
            u->undo(checkPoint, true);
        return ok;
    });
    // On failure figure and connect are untouched, so drawing can go on.
    if (!joined)
        return false;
    // With the joining vertex added, cancelLineCarving() finds a second VDimension vertex and
    // closes the figure without removing it. That call also clears the join target.
    dragged = nullptr;
    cancelLineCarving();
    snap.clear();
    mark = nullptr;
    endTool(false);
    d->requestRender();
    view->update(true);
    return true;
}

void InputContext::endAttach()
{
    // The preview is reset along with the flag; while the flag is set, actionAt() returns
    // FinishAttach for an editable view.
    attachPending = false;
    view->setAttachPreview(BoardCanvas::AttachPreview());
}
