/*
 * Turns presses, drags and clicks of the drawing tools into figures. A press only settles where
 * the figure starts or which end it continues; move makes the point once the mouse has gone far
 * enough, and release handles a press that never became a drag. The state between events lives in
 * the shared context: its figure decides whether a click adds a point or starts anew, and its
 * dragged vertex is what later moves work on. Circles and ovals stay in FollowCursor until a
 * release fixes their size.
 */
#include "views/board/gestures/FigureDrags.h"

#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "views/board/CanvasCommands.h"
#include "views/board/CanvasPlacement.h"
#include "views/board/CanvasText.h"
#include "views/board/InputContext.h"
#include "views/board/InputModes.h"
#include "views/gl/GLWin.h"

#include <QMouseEvent>

using namespace CanvasTool;
using IM = ViewObject::InputMode;

namespace {

D<Dim> at2(const BoardPixel& p)
{
    return D<Dim>(p.x, p.y);
}

bool sizedByCursor(int tool)
{
    return tool == CanvasTool::CircleTool || tool == Oval;
}

// Whether the point lies on the figure's last point.
bool onLastPoint(const Carving* figure, const BoardPixel& at)
{
    const Vertex* last = figure->last(Vertex::VDimension);
    return last && at.board == figure->board() && at.face == int(figure->face()) && last->x() == at.x
           && last->y() == at.y;
}

} // namespace

IM FigureDraw::press(int A, Vertex* v, void*)
{
    BoardPixel& p = in.press;
    if (A == InputModes::Create) {
        in.mapToSnap(p.board, p.x, p.y, false);
        return IM(InputModes::PressCreate);
    }
    // The press is moved onto the picked vertex, so the new piece starts exactly there and not at
    // the pixel clicked.
    in.fig.extend = v;
    in.fig.extending = true;
    auto* c = static_cast<Carving*>(v->owner());
    p.board = c->board();
    p.face = int(c->face());
    p.x = v->x();
    p.y = v->y();
    if (sizedByCursor(in.tool())) {
        // A circle or oval takes only its position from the vertex, so it goes on as a new figure
        // and not as an extension of the old one.
        in.fig.extend = nullptr;
        return IM(InputModes::PressCreate);
    }
    in.beginGesture(QStringLiteral("Add Figure"));
    in.figure = c;
    return IM(InputModes::PressExtend);
}

// ------------------------------------------------------------ dragging

bool FigureDraw::move(QMouseEvent* e, IM& mode)
{
    const QPoint pos = e->position().toPoint();
    if (mode == InputModes::FollowCursor) {
        in.followMouse(pos);
        return true;
    }
    const int T = in.tool();
    if (!in.movedFar(pos))
        return true;
    BoardPixel at = in.view->mapCoord(pos.x(), pos.y(), in.press.board, in.press.face);
    if (!InputContext::onFace(at))
        return true;
    in.mapToSnap(at.board, at.x, at.y, false);
    // The drill is left out because a hole has no second point to drag; release places it.
    if (at.board != in.press.board || at.face != in.press.face || !DrawingTool::forTool(T) || T == Drill)
        return true;
    Vertex* v = dragPoint(T, at, mode == InputModes::PressExtend);
    // No vertex to drag, for instance after a smart Bezier was joined and ended: mode 0 stops this
    // gesture from taking further moves.
    if (!v) {
        mode = IM(0);
        return true;
    }
    in.dragged = v;
    in.snap.clear();
    // Begun only after dragPoint has made the vertex, so that the moves roll back their own
    // changes and not the new point.
    in.beginGesture(QString());
    if (sizedByCursor(T)) {
        in.hover = in.press;
        // The size comes from the hover point while the cursor is followed, so no vertex is
        // dragged.
        in.dragged = nullptr;
        mode = IM(InputModes::FollowCursor);
        // The first move of the drag sizes the circle at once.
        in.followMouse(pos);
    } else {
        mode = IM(InputModes::DragNewPoint);
        in.applyGesture([&] { return in.moveDragged(at); });
    }
    in.view->glWin()->updateGL();
    return true;
}

Vertex* FigureDraw::dragPoint(int T, const BoardPixel& at, bool extending)
{
    const DrawingTool* dt = DrawingTool::forTool(T);
    Vertex* v = nullptr;
    if (in.figure && (extending || isPointTool(T))) {
        if (T == SmartBezier && in.connect && in.joinSmartBezier(dt))
            return nullptr;
        // The smart Bezier puts its point at the press, not at the cursor, because the rest of the
        // drag pulls the tangent out of that point.
        const D<Dim> q = T == SmartBezier ? at2(in.press) : at2(at);
        in.doc()->edit(QString(), [&] {
            v = dt->makeCarving(in.figure, nullptr, &q, true, in.fig);
            return v != nullptr;
        });
        // The figure is let go while its new point is dragged; for the line tools the release
        // takes it up again from the vertex's owner.
        in.cancelLineCarving();
        return v;
    }
    in.doc()->edit(QStringLiteral("Add Figure"), [&] {
        in.startFigure(T, in.press, &at);
        v = in.dragged;
        return true;
    });
    // Other tools drag on with the vertex alone. A circle or oval keeps its figure and state,
    // which the release in FollowCursor needs to set the final size.
    if (!sizedByCursor(T)) {
        in.figure = nullptr;
        in.fig = FigureState{};
    }
    return v;
}

// ------------------------------------------------------------ releasing

bool FigureDraw::release(QMouseEvent*, IM mode)
{
    const int T = in.tool();
    // The press has already set the figure, so a click without a drag leaves it in progress and a
    // later click adds the point.
    if (mode == InputModes::PressExtend)
        return true;
    if (mode == InputModes::FollowCursor) {
        // The circle or oval takes the size the cursor gave it.
        if (in.figure) {
            const D<Dim> q = at2(in.hover);
            // Applied as a gesture change, so the final size replaces the one shown during the
            // last move and is not added to it.
            in.applyGesture([&] {
                const DrawingTool* dt = DrawingTool::forTool(T);
                return dt && dt->makeCarving(in.figure, nullptr, &q, false, in.fig);
            });
            in.cancelLineCarving();
            in.endTool(false);
        }
        in.mark = nullptr;
        in.view->update(true);
        return true;
    }
    if (in.figure) {
        clickPoint(T);
        return true;
    }
    // Asked before clickStart, since these tools are finished by one click and must not open a
    // figure.
    if (clickPlace(T))
        return true;
    if (DrawingTool::forTool(T))
        clickStart(T);
    in.view->update(true);
    return true;
}

void FigureDraw::clickPoint(int T)
{
    Carving* figure = in.figure;
    BoardPixel at = in.press;
    // A click near a free end or an arc centre adds the point there and
    // joins the two.
    ConsPoint* target = nullptr;
    if ((T >= Segments && T <= SplineTool) || T == ArcTool) {
        in.view->mapCoord(in.pressPos.x(), in.pressPos.y(), figure->board(), int(figure->face()));
        target = in.view->commands()->findConnectible(figure->board(), int(figure->face()),
                                                      figure->last(Vertex::VDimension));
    }
    if (target) {
        at.x = target->x;
        at.y = target->y;
    } else {
        // Only without a target: levelling the point would pull it off the one it is to be joined
        // to.
        in.constrainToAxis(at);
    }
    bool ended = false;
    // A click on the point placed last (the first click of a double click
    // that ends the line there) adds no segment of no length.
    if (!target && onLastPoint(figure, at)) {
        // Leaves before any edit, with the figure still in progress.
        in.view->update(true);
        return;
    }
    if (at.board == figure->board() && at.face == int(figure->face())) {
        const D<Dim> q = at2(at);
        const bool added = in.doc()->edit(QString(), [&] {
            return DrawingTool::forTool(T) && DrawingTool::forTool(T)->makeCarving(figure, nullptr, &q, false, in.fig);
        });
        if (target) {
            Vertex* last = added ? figure->last(Vertex::VDimension) : nullptr;
            // joinToTarget works on the context's connect target, so it has to be set first.
            in.setConnect(target);
            auto* targetVertex = dynamic_cast<Vertex*>(target);
            // A refused join to a point of the same figure takes the new point out again, or it
            // would lie unjoined on top of the target. This must come before cancelLineCarving,
            // while the figure is still set. With a target on another carving the point stays.
            if (last && !in.joinToTarget(last) && targetVertex && targetVertex->owner() == last->owner())
                in.continueStep([&] { return in.figure->delVertex(last); });
            in.cancelLineCarving();
            ended = true;
        }
    }
    // These tools go on from click to click; the others end with this point.
    const bool multi = T >= Connected && T <= SplineTool;
    if (ended) {
        in.endTool(false);
        if (DocumentController* d = in.doc())
            d->requestRender();
    } else if (!multi || sizedByCursor(T) || T >= Square) {
        in.cancelLineCarving();
        in.endTool(false);
    }
    in.view->update(true);
}

bool FigureDraw::clickPlace(int T)
{
    const BoardPixel at = in.press;
    const bool onFace = InputContext::onFace(at);
    // Off the face nothing is placed, but the tool still ends and the click counts as handled.
    if (T == Drill || T == KeyholeTool) {
        if (onFace && (T == Drill ? m_placement.placeDrill(at) : m_placement.placeKeyhole(at)))
            in.view->update(true);
        in.endTool(false);
        return true;
    }
    if (T == Text) {
        in.endTool(false);
        // The callback holds its own copies of the pixel and the view pointer, so it does not
        // depend on this call's locals.
        if (onFace)
            runOutsidePaint(in.view->glWin(), [&placement = m_placement, view = in.view, at] {
                if (placement.placeText(at))
                    view->update(true);
            });
        return true;
    }
    if (T == PatternTool) {
        if (onFace && m_placement.placeLibraryPattern(at))
            in.view->update(true);
        in.endTool(false);
        return true;
    }
    return false;
}

void FigureDraw::clickStart(int T)
{
    DocumentController* d = in.doc();
    // Read before the step is opened, as the step itself may mark the document modified.
    in.modifiedBeforeFigure = d->isModified();
    UndoEvent* step = d->beginGesture(QStringLiteral("Add Figure"));
    d->gestureStep(step, [&] {
        in.startFigure(T, in.press, nullptr);
        return true;
    });
    // Kept only when a figure came out of it, because cancelling at the first point takes back
    // exactly this step.
    in.figureStep = in.figure ? step : nullptr;
    in.dragged = nullptr;
    in.hover = in.press;
}
