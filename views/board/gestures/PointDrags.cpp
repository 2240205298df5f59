/*
 * Drags what belongs to a point: the vertex itself, an arc's middle or centre, Bezier control
 * points, and the box edges of sines and spirals. A press stores the vertex in the context and
 * opens an undo step; moves ignore a cursor that has left the face. Vertex, arc and box moves
 * reapply the whole change from the step's mark, while control points are simply overwritten.
 * Joins are only proposed during a move and are made on release. The line tools and the smart
 * Bezier do not finish there but hand the dragged vertex back as the end to extend.
 */
#include "views/board/gestures/PointDrags.h"

#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "views/board/CanvasCommands.h"
#include "views/board/InputContext.h"
#include "views/board/InputModes.h"
#include "views/gl/GLWin.h"

#include <QMouseEvent>
#include <cmath>

using namespace CanvasTool;
using IM = ViewObject::InputMode;

namespace {

Carving* ownerOf(const Vertex* v)
{
    return static_cast<Carving*>(v->owner());
}

} // namespace

// ------------------------------------------------------------ a point's handle

IM PointDrag::press(int A, Vertex* v, void*)
{
    in.dragged = v;
    // A Bezier segment's form is kept on the vertex it starts from. The control point before v
    // therefore needs the previous vertex to be of Bezier form, and the one after v needs v itself
    // to be so and to have a next vertex.
    if (!v || (A == InputModes::PrevControl && !(v->prev() && v->prev()->form() == Vertex::BezierForm))
        || (A == InputModes::NextControl && !(v->next() && v->form() == Vertex::BezierForm))) {
        in.dragged = nullptr;
        return IM(0);
    }
    in.beginGesture(QStringLiteral("Move Vertex"));
    in.snap.clear();
    // The moves map the cursor onto the press's board and face, so a handle picked off the face
    // borrows them from the vertex's carving.
    if (!InputContext::onFace(in.press)) {
        Carving* c = ownerOf(v);
        in.press.board = c->board();
        in.press.face = int(c->face());
        in.press.x = v->x();
        in.press.y = v->y();
    }
    switch (A) {
    case InputModes::DragVertexAction: return IM(InputModes::DragVertex);
    case InputModes::ArcMid: return IM(InputModes::DragArcMid);
    case InputModes::ArcCentre: return IM(InputModes::DragArcCentre);
    case InputModes::PrevControl: return IM(InputModes::DragPrevControl);
    default: return IM(InputModes::DragNextControl);
    }
}

void PointDrag::joinOnRelease(bool centre)
{
    // Needs the dragged vertex, so callers must run this before they clear it or call endDrag. For
    // an arc the centre point is joined, not the vertex.
    if (in.connect && in.dragged
        && in.joinToTarget(centre ? static_cast<ConsPoint*>(in.dragged->centerPt()) : in.dragged))
        in.cancelLineCarving();
    in.setConnect(nullptr);
}

// ------------------------------------------------------------ vertices

bool VertexDrag::move(QMouseEvent* e, IM& mode)
{
    const QPoint pos = e->position().toPoint();
    const int T = in.tool();
    Vertex* v = in.dragged;
    if (!v)
        return true;
    BoardPixel at = in.view->mapCoord(pos.x(), pos.y(), in.press.board, in.press.face);
    if (at.board != in.press.board || at.face != in.press.face)
        return true;
    // The point just placed stays where it is. This move only changes the mode, and the following
    // ones pull the tangent.
    if (T == SmartBezier && v->type() == Vertex::VDimension && mode == InputModes::DragNewPoint) {
        mode = IM(InputModes::PullTangent);
        return true;
    }
    // Control keeps the segment level or upright by its longer side. From (100, 100) with the
    // cursor at (130, 110), 10 is not more than 30, so y goes back to 100 and the point lands on
    // (130, 100). A tie comes out level.
    if (in.control() && v->isEndpoint()) {
        Vertex* from = v->prev(Vertex::VDimension) ? v->prev(Vertex::VDimension) : v->next(Vertex::VDimension);
        if (from) {
            const double dx = at.x.value() - from->x().value(), dy = at.y.value() - from->y().value();
            if (std::fabs(dy) > std::fabs(dx))
                at.x = from->x();
            else
                at.y = from->y();
        }
    }
    // A free end snaps onto a point it could be joined to; the join itself
    // is made on release.
    ConsPoint* target = v->type() == Vertex::Outline && v->isEndpoint()
                            ? in.view->commands()->findConnectible(at.board, at.face, v)
                            : nullptr;
    bool snapped = false;
    // The point first follows the cursor and is then tried on the target, so a refused snap still
    // leaves it at the cursor.
    in.applyGesture([&] {
        const bool moved = in.moveDragged(at);
        snapped = target && in.dragged->moveTo(target, SolveQuick, in.doc()->undoStack());
        return moved || snapped;
    });
    // Only a snap that worked is offered to the release, so a join never comes as a jump the user
    // has not seen.
    in.setConnect(snapped ? target : nullptr);
    in.view->glWin()->updateGL();
    return true;
}

bool VertexDrag::release(QMouseEvent* e, IM mode)
{
    if (mode == InputModes::DragNewPoint) {
        const int T = in.tool();
        // The line tools keep the figure going after a drag, so they skip the join and endDrag
        // below.
        if (in.dragged && T >= Connected && T <= SplineTool) {
            continueLines(e);
            return true;
        }
        if (!in.figure)
            in.endTool(false);
    }
    joinOnRelease(false);
    in.endDrag();
    return true;
}

void VertexDrag::continueLines(QMouseEvent* e)
{
    if (in.connect && in.joinToTarget(in.dragged)) {
        in.dragged = nullptr;
        in.cancelLineCarving();
        in.snap.clear();
        in.mark = nullptr;
        in.endTool(false);
        in.view->update(true);
        return;
    }
    // The figure was let go when the drag began, so it is found again through the vertex. Both
    // lines must run before the dragged pointer is cleared.
    in.figure = ownerOf(in.dragged);
    in.fig.extend = in.dragged;
    in.hover = in.view->mapCoord(int(e->position().x()), int(e->position().y()), in.press.board, in.press.face);
    in.mapToSnap(in.hover.board, in.hover.x, in.hover.y, false);
    in.dragged = nullptr;
    in.snap.clear();
    in.view->update(true);
}

// ------------------------------------------------------------ arcs

bool ArcDrag::move(QMouseEvent* e, IM& mode)
{
    const QPoint pos = e->position().toPoint();
    Vertex* v = in.dragged;
    // An arc is held by its first vertex; without a next one there is no second end to measure
    // from.
    if (!v || !v->next())
        return true;
    Carving* c = ownerOf(v);
    const BoardPixel at = in.view->mapCoord(pos.x(), pos.y(), c->board(), int(c->face()));
    if (at.board != c->board() || at.face != int(c->face()))
        return true;
    // The cursor is the centre unless findCenter or a snap replaces it.
    double cx = at.x.value(), cy = at.y.value();
    Vertex* n = v->next();
    const double ax = v->x().value(), ay = v->y().value(), bx = n->x().value(), by = n->y().value();
    const double px = at.x.value(), py = at.y.value();
    // Through the arc's ends and the cursor; three points on a line change
    // nothing.
    if (mode == InputModes::DragArcMid && !findCenter(ax, ay, bx, by, px, py, &cx, &cy))
        return true;
    if (mode == InputModes::DragArcCentre) {
        // The centre snaps onto a point it could be joined to.
        ConsPoint* target
            = v->centerPt() ? in.view->commands()->findConnectible(at.board, at.face, v->centerPt()) : nullptr;
        // Set on every move, null included, so that a target the cursor has left is not joined on
        // release.
        in.setConnect(target);
        if (target) {
            cx = target->x.value();
            cy = target->y.value();
        }
    }
    in.applyGesture([&] {
        if (mode == InputModes::DragArcMid) {
            // Both angles are brought above the start angle to tell which side of the chord the
            // cursor is on. With the centre at (0, 0) and ends at (10, 0) and (0, 10), a1 is 0 and
            // a2 is 90 degrees. A cursor at (0, -10) gives -90, raised to 270, which is past 90
            // and so outside.
            double a1 = std::atan2(ay - cy, ax - cx), a2 = std::atan2(by - cy, bx - cx),
                   a3 = std::atan2(py - cy, px - cx);
            if (a1 > a2)
                a2 += 2 * M_PI;
            if (a3 < a1)
                a3 += 2 * M_PI;
            bool outside = a3 < a1 || a3 > a2;
            // One mirroring turns the direction of rotation round, and with it the answer.
            if (c->mirrorType == MirrorH || c->mirrorType == MirrorV)
                outside = !outside;
            v->reverseArc(outside);
        }
        return v->setCenter(Dim(cx), Dim(cy), true, &in.snap, true);
    });
    in.view->glWin()->updateGL();
    return true;
}

bool ArcDrag::release(QMouseEvent*, IM mode)
{
    if (mode == InputModes::DragArcCentre) {
        // Joined while the dragged vertex is still set, since the centre is reached through it.
        joinOnRelease(true);
        in.dragged = nullptr;
    }
    in.endDrag();
    return true;
}

// ------------------------------------------------------------ control points

bool ControlDrag::move(QMouseEvent* e, IM& mode)
{
    const QPoint pos = e->position().toPoint();
    Vertex* v = in.dragged;
    if (!v)
        return true;
    Carving* c = ownerOf(v);
    const BoardPixel at = in.view->mapCoord(pos.x(), pos.y(), c->board(), int(c->face()));
    if (at.board != c->board() || at.face != int(c->face()))
        return true;
    const double px = at.x.value(), py = at.y.value();
    in.doc()->edit(QString(), [&] {
        if (mode == InputModes::PullTangent) {
            v->setNextBezierControlPoint(px, py, nullptr);
            // The opposite control point is the cursor reflected through the vertex, which keeps
            // the curve smooth there: for a vertex at (50, 50) and the cursor at (60, 45) it goes
            // to (40, 55).
            v->setPrevBezierControlPoint(2 * v->x().value() - px, 2 * v->y().value() - py, nullptr);
        } else if (mode == InputModes::DragNextControl) {
            v->setNextBezierControlPoint(px, py, nullptr);
        } else {
            v->setPrevBezierControlPoint(px, py, nullptr);
        }
        return true;
    });
    in.view->glWin()->updateGL();
    return true;
}

bool ControlDrag::release(QMouseEvent*, IM mode)
{
    // Pulling a tangent belongs to a figure still being drawn, so it does not go through endDrag.
    if (mode != InputModes::PullTangent) {
        in.endDrag();
        return true;
    }
    // The smart Bezier goes on from the point whose tangent was pulled.
    if (in.dragged) {
        in.figure = ownerOf(in.dragged);
        in.fig.extend = in.dragged;
    }
    in.dragged = nullptr;
    return true;
}

// ------------------------------------------------------------ sine and spiral boxes

IM BoxEdgeDrag::press(int A, Vertex* v, void*)
{
    // Mode 1 is one of the container's own modes, so none of the canvas's drags begins.
    if (!v)
        return IM(1);
    in.dragged = v;
    // Remembered from the press, because the cursor need not be over the edge on later moves.
    m_edge = in.pickKind(in.press);
    Carving* c = ownerOf(v);
    in.press.board = c->board();
    in.press.face = int(c->face());
    in.beginGesture(A == InputModes::Amplitude ? QStringLiteral("Set Amplitude")
                                               : QStringLiteral("Set Wavelength"));
    return IM(A == InputModes::Amplitude ? InputModes::SetAmplitude : InputModes::SetWavelength);
}

bool BoxEdgeDrag::move(QMouseEvent* e, IM&)
{
    const QPoint pos = e->position().toPoint();
    Vertex* v = in.dragged;
    if (!v)
        return true;
    const BoardPixel at = in.view->mapCoord(pos.x(), pos.y(), in.press.board, in.press.face);
    if (at.board != in.press.board || at.face != in.press.face)
        return true;
    // The rollback before each change restores the box as it was at the press. Without it the
    // factor would be taken from an already scaled box and would compound with every move.
    if (in.applyGesture([&] { return BoxEdgeDrag::moveConsLine(v, m_edge, at.x, at.y); }))
        in.view->glWin()->updateGL();
    return true;
}

bool BoxEdgeDrag::release(QMouseEvent*, IM)
{
    in.endDrag();
    return true;
}

bool BoxEdgeDrag::moveConsLine(Vertex* v, int kind, Dim x, Dim y)
{
    if (!v || !v->next() || (v->form() != Vertex::SineForm && v->form() != Vertex::SpiralForm))
        return false;
    VertexPath* path = v->path();
    double minX, minY, maxX, maxY;
    if (!path || !path->bounds(&minX, &minY, &maxX, &maxY))
        return false;
    // The edges are rounded to whole cells, and the + 1 below counts both of them, so a flat box
    // still has a size of 1 and nothing divides by zero.
    const double x1 = std::round(minX), y1 = std::round(minY), x2 = std::round(maxX), y2 = std::round(maxY);
    const double px = x.value(), py = y.value();
    float f;
    Vertex::MoveWhich keep;
    switch (kind) {
    case BoardCanvas::PickBoxBottom:
        // Each edge scales the box against the opposite one, which is kept in place. With y1 = 10
        // and y2 = 29, dragging the bottom to 20 gives (29 - 20 + 1) / 20 = 0.5.
        f = float((y2 - py + 1) / (y2 - y1 + 1));
        keep = Vertex::KeepMaxY;
        break;
    case BoardCanvas::PickBoxTop:
        f = float((py - y1 + 1) / (y2 - y1 + 1));
        keep = Vertex::KeepMinY;
        break;
    case BoardCanvas::PickBoxLeft:
        f = float((x2 - px + 1) / (x2 - x1 + 1));
        keep = Vertex::KeepMaxX;
        break;
    case BoardCanvas::PickBoxRight:
        f = float((px - x1 + 1) / (x2 - x1 + 1));
        keep = Vertex::KeepMinX;
        break;
    default:
        return false;
    }
    // Zero or less means the cursor has passed the opposite edge; the box is left alone and does
    // not collapse or flip.
    if (!(f > 0))
        return false;
    const bool height = kind == BoardCanvas::PickBoxBottom || kind == BoardCanvas::PickBoxTop;
    // A spiral is sized by its amplitude whichever edge is dragged; only a sine's left and right
    // edges change the wavelength. The old value loses its fraction first, so 12.7 at a factor of
    // 0.5 becomes 6.
    if (height || v->form() == Vertex::SpiralForm)
        return v->setAmplitude(Dim(std::trunc(v->amplitude().value()) * f), keep);
    return v->setWavelength(Dim(std::trunc(v->wavelength().value()) * f), keep);
}
