/*
 * Turns presses on carvings, on empty canvas and on group handles into selecting, moving, band
 * selecting and scaling. Each press returns an input mode, the moves change the model or advance
 * that mode, and the release reads the mode to tell a click from a drag. Drags are measured in
 * board coordinates from in.press, which therefore has to lie on the board and face being worked
 * on; a press that maps elsewhere is mapped again first. Moving and scaling run inside a gesture
 * opened by the press and closed by endDrag, while band selection edits the selection directly.
 */
#include "views/board/gestures/SelectionDrags.h"

#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "views/board/InputContext.h"
#include "views/board/InputModes.h"
#include "views/gl/GLWin.h"

#include <QMouseEvent>
#include <cmath>
#include <cstdint>

using IM = ViewObject::InputMode;

// ------------------------------------------------------------ moving

IM MoveDrag::press(int A, Vertex*, void* found)
{
    const BoardCanvas::GroupBox& box = in.view->groupBox();
    Carving* target = A == InputModes::OnCarving ? static_cast<Carving*>(found)
                                                 : (box.carvings.isEmpty() ? nullptr : box.carvings.first());
    // A press inside a group's box has no carving of its own, so the group's first carving
    // supplies the board and face; an empty group starts nothing.
    if (!target)
        return IM(0);
    BoardPixel& p = in.press;
    // p refers to in.press itself, so the remapped point is also the origin that later moves
    // measure from.
    if (p.board != target->board() || p.face != int(target->face()))
        p = in.view->mapCoord(p.screenX, p.screenY, target->board(), int(target->face()));
    if (p.board != target->board() || p.face != int(target->face()))
        return IM(0);
    // Control is tested before beginGesture, so a toggling press opens no move gesture.
    if (in.control())
        return IM(InputModes::PressToggle);
    in.beginGesture(QStringLiteral("Move Object"));
    return IM(A == InputModes::OnCarving ? InputModes::PressCarving : InputModes::PressGroup);
}

bool MoveDrag::move(QMouseEvent* e, IM& mode)
{
    // The first move event makes this a drag, with no minimum distance, and release relies on the
    // changed mode to know it was not a click.
    if (mode == InputModes::PressCarving || mode == InputModes::PressGroup)
        mode = IM(mode == InputModes::PressCarving ? InputModes::MoveObject : InputModes::MoveGroup);
    const QPoint pos = e->position().toPoint();
    const BoardPixel at = in.view->mapCoord(pos.x(), pos.y(), in.press.board, in.press.face);
    if (at.board != in.press.board || at.face != in.press.face)
        return true;
    const QList<Carving*> list = mode == InputModes::MoveGroup ? in.view->groupBox().carvings
                                                               : in.selectedOn(in.press.board, in.press.face);
    // The offset is the whole way from the press, not the step since the last event: pressed at x
    // 100, a cursor at 130 and then 135 gives 30 and then 35.
    Dim dx = at.x.value() - in.press.x.value(), dy = at.y.value() - in.press.y.value();
    const CanvasSnap snap = in.snapping(at.board);
    if (snap.snapGrid || snap.snapEdge) {
        std::vector<Dim> xs, ys;
        for (Carving* c : list)
            for (Vertex* v : c->vertices()) {
                xs.push_back(v->x());
                ys.push_back(v->y());
            }
        snap.distToGrid(xs, ys, dx, dy);
    }
    bool moved = false;
    in.applyGesture([&] {
        moved = Carving::offset(list, dx, dy).flag;
        return moved;
    });
    if (moved)
        in.view->glWin()->updateGL();
    return true;
}

bool MoveDrag::release(QMouseEvent*, IM mode)
{
    // A mode that is still a press mode means no move event came, so the press counts as a click
    // that selects.
    if (mode == InputModes::PressCarving || mode == InputModes::PressGroup)
        in.clickSelect(in.press, mode);
    else
        in.endDrag();
    return true;
}

// ------------------------------------------------------------ band selection

IM BandSelection::press(int, Vertex*, void*)
{
    return IM(in.control() ? InputModes::PressToggle : InputModes::PressEmpty);
}

bool BandSelection::move(QMouseEvent* e, IM& mode)
{
    const QPoint pos = e->position().toPoint();
    if (mode == InputModes::PressEmpty || mode == InputModes::PressToggle) {
        // (The status bar follows the mouse when the press was on no board.)
        in.view->mapCoord(pos.x(), pos.y(), in.press.board, in.press.face);
        // Until the mouse has gone far enough the mode stays a press mode, so a slightly shaky
        // click still selects on release. A press off every face never starts a band.
        if (!in.movedFar(pos) || !InputContext::onFace(in.press))
            return true;
        mode = IM(mode == InputModes::PressEmpty ? InputModes::BandSelect : InputModes::BandToggle);
        BoardCanvas::Band band = in.view->band();
        band.face = in.press.face;
        band.x1 = int(in.press.x.value());
        band.y1 = int(in.press.y.value());
        in.view->setBand(band);
        // The list must start empty, or the first stretch of a toggling band would flip carvings
        // left from an earlier band.
        m_band.clear();
        if (mode == InputModes::BandSelect)
            in.doc()->edit(QString(), [&] { return in.press.board->clearSelected(); });
    }
    const BoardPixel at = in.view->mapCoord(pos.x(), pos.y(), in.press.board, in.press.face);
    if (at.board != in.press.board || at.face != in.press.face)
        return true;
    stretch(at, mode);
    return true;
}

// Selects afresh for the band's present size on each move, so carvings that drop out of a
// shrinking band lose the effect it had on them.
void BandSelection::stretch(const BoardPixel& at, IM mode)
{
    BoardCanvas::Band band = in.view->band();
    band.face = at.face;
    band.x2 = int(at.x.value());
    band.y2 = int(at.y.value());
    in.view->setBand(band);
    in.doc()->edit(QString(), [&] {
        // A toggling band first flips back what the previous stretch flipped. A carving selected
        // beforehand is deselected when the band reaches it and selected again when the band
        // leaves it, which is why m_band has to outlive the call.
        if (mode == InputModes::BandSelect)
            at.board->clearSelected(Face(at.face));
        else
            for (Carving* c : m_band)
                in.doSelection(c, true, nullptr);
        m_band.clear();
        // The band may be drawn in any direction, so its corners are sorted: a press at x 300
        // dragged to 120 searches 120 to 300.
        at.board->carvingsIn(Face(at.face), std::min(band.x1, band.x2), std::min(band.y1, band.y2),
                             std::max(band.x1, band.x2), std::max(band.y1, band.y2), m_band);
        for (Carving* c : m_band)
            in.doSelection(c, mode == InputModes::BandToggle, nullptr);
        return true;
    });
    in.view->update(true);
}

bool BandSelection::release(QMouseEvent*, IM mode)
{
    if (mode == InputModes::PressEmpty || mode == InputModes::PressToggle) {
        in.clickSelect(in.press, mode);
        return true;
    }
    // The last stretch already made the selection, so the release just takes the band down by
    // setting its face to -1.
    BoardCanvas::Band band = in.view->band();
    band.face = -1;
    in.view->setBand(band);
    in.view->update(false);
    return true;
}

// ------------------------------------------------------------ group scaling

IM GroupScale::press(int, Vertex*, void*)
{
    const BoardCanvas::GroupBox& box = in.view->groupBox();
    // The pick data carries the handle's angle as a number inside the pointer. It is read before
    // in.press may be remapped below.
    const int angle = int(reinterpret_cast<std::intptr_t>(in.pickData(in.press)));
    BoardPixel& p = in.press;
    if (p.board != box.board || p.face != box.face)
        p = in.view->mapCoord(p.screenX, p.screenY, box.board, box.face);
    if (p.board != box.board || p.face != box.face)
        return IM(1);
    in.beginGesture(QStringLiteral("Scale Figures"));
    in.snap.clear();
    m_pivot = initScale(box, angle, p.x, p.y);
    return IM(InputModes::ScaleGroup);
}

bool GroupScale::move(QMouseEvent* e, IM&)
{
    const QPoint pos = e->position().toPoint();
    const BoardCanvas::GroupBox& box = in.view->groupBox();
    BoardPixel at = in.view->mapCoord(pos.x(), pos.y(), box.board, box.face);
    if (at.board != box.board || at.face != box.face)
        return true;
    const int h = m_pivot.handle;
    // An edge handle scales one axis. Holding the other coordinate at the press makes scaleGroup
    // see no move there and leave that axis unset.
    if (h == 0 || h == 180)
        at.x = in.press.x;
    if (h == 90 || h == 270)
        at.y = in.press.y;
    const bool corner = h % 90 != 0;
    Pivot pivot = m_pivot;
    in.applyGesture([&] {
        // scaleGroup may shift and pin the pivot, so it gets a fresh copy and m_pivot stays as the
        // press set it.
        pivot = m_pivot;
        return scaleGroup(box, pivot, in.press.x, in.press.y, at.x, at.y, corner, in.doc()->undoStack());
    });
    in.view->glWin()->updateGL();
    return true;
}

bool GroupScale::release(QMouseEvent*, IM)
{
    in.endDrag();
    return true;
}

// Handle 0 lies on the y1 edge, 90 on x2, 180 on y2 and 270 on x1, with the corners between them;
// 315 takes the default case. Edge handles use the press's own coordinate on the axis they do not
// scale.
GroupScale::Pivot GroupScale::initScale(const BoardCanvas::GroupBox& box, int handle, Dim x, Dim y)
{
    Pivot p;
    p.handle = handle;
    const Dim x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
    switch (handle) {
    case 0: p.x = x; p.y = y2; break;
    case 45: p.x = x1; p.y = y2; break;
    case 90: p.x = x1; p.y = y; break;
    case 135: p.x = x1; p.y = y1; break;
    case 180: p.x = x; p.y = y1; break;
    case 225: p.x = x2; p.y = y1; break;
    case 270: p.x = x2; p.y = y; break;
    default: p.x = x2; p.y = y2; break;
    }
    // A centred carving has to stay centred, so one of them moves the whole group's pivot to the
    // middle of the face on that axis and pins it: 200 on a face 400 wide.
    for (Carving* c : box.carvings) {
        if (c->hCentered && box.board) {
            p.x = box.board->faceWidth(box.face) / 2.0;
            p.xFixed = true;
        }
        if (c->vCentered && box.board) {
            p.y = box.board->faceHeight(box.face) / 2.0;
            p.yFixed = true;
        }
    }
    return p;
}

// Tries the scaling in passes. A point that does not take its target becomes the pivot of that
// axis, and if the axis is already pinned its move is given up. Each axis can thus restart the
// loop at most twice, so it ends.
bool GroupScale::scaleGroup(const BoardCanvas::GroupBox& box, Pivot& pivot, Dim sx, Dim sy, Dim x, Dim y,
                            bool keepAspect, Undo* undo)
{
    struct Point
    {
        ConsPoint* p;
        bool control;
    };
    // The order counts, because the first point found stuck becomes the pivot.
    std::vector<Point> points;
    for (Carving* c : box.carvings)
        for (Vertex* v : c->vertices()) {
            if (v->type() == Vertex::VDimension) {
                if (v->centerPt())
                    points.push_back({v->centerPt(), false});
                // The control points are offsets from their vertex: they
                // scale about the vertex, not about the pivot.
                for (ConsPoint* ctrl : {v->prevBezPt, v->nextBezPt})
                    if (ctrl && ctrl->isSet())
                        points.push_back({ctrl, true});
                points.push_back({v, false});
            } else if (v->type() == Vertex::VMidpoint || v->type() == Vertex::VCenter) {
                points.push_back({v, false});
            }
        }
    bool solved = false;
    for (;;) {
        if (x == sx && y == sy)
            return false;
        // With the pivot at 100, the press at 200 and the cursor at 250 the factor is 1.5: a point
        // at 160 goes to 190, and a control offset of 20 becomes 30.
        double fx = (x.value() - pivot.x.value()) / (sx.value() - pivot.x.value());
        double fy = (y.value() - pivot.y.value()) / (sy.value() - pivot.y.value());
        if (keepAspect) {
            // One axis alone cannot keep the aspect, so this also ends the scaling once a stuck
            // axis has been given up below.
            if (x == sx || y == sy)
                return false;
            const double f = std::fabs(fx) > std::fabs(fy) ? fx : fy;
            fx = fy = f;
        }
        Solver solver;
        for (const Point& pt : points)
            solver.addVar(pt.p);
        if (!solver.reset())
            return false;
        solver.findConstants();
        bool restart = false;
        for (const Point& pt : points) {
            const double px = pt.p->x.value(), py = pt.p->y.value();
            const double tx = pt.control ? fx * px : pivot.x.value() + (px - pivot.x.value()) * fx;
            const double ty = pt.control ? fy * py : pivot.y.value() + (py - pivot.y.value()) * fy;
            if (x == sx)
                solver.sety(pt.p, Dim(ty));
            else if (y == sy)
                solver.setx(pt.p, Dim(tx));
            else
                solver.set(pt.p, Dim(tx), Dim(ty));
            if (x != sx && pt.p->x != Dim(tx)) {
                if (pivot.xFixed) {
                    x = sx;
                } else {
                    pivot.x = pt.p->x;
                    pivot.xFixed = true;
                }
                restart = true;
            } else if (y != sy && pt.p->y != Dim(ty)) {
                if (pivot.yFixed) {
                    y = sy;
                } else {
                    pivot.y = pt.p->y;
                    pivot.yFixed = true;
                }
                restart = true;
            }
            if (restart)
                break;
        }
        if (restart) {
            // An abandoned pass is closed without the undo stack; the final pass alone is given
            // it.
            solver.finish(false, nullptr);
            continue;
        }
        solved = solver.solve(SolveQuick);
        solver.finish(solved, undo);
        break;
    }
    if (!solved)
        return false;
    for (Carving* c : box.carvings) {
        if (!c->recenter())
            solved = false;
        // The control points of Bezier segments were scaled with them;
        // those beside any other segment follow its new shape.
        for (Vertex* v : c->vertices())
            if (v->type() == Vertex::VDimension) {
                // A vertex's form describes the segment after it, so the segment before is read
                // from prev(). An open end counts as plain on its missing side, and a vertex
                // between two Beziers is left alone.
                const bool plainAfter = !v->next() || v->form() != Vertex::BezierForm;
                const bool plainBefore = !v->prev() || v->prev()->form() != Vertex::BezierForm;
                if (v->next() && plainAfter)
                    Vertex::fixHiddenControlPts(v, v->next());
                if (plainAfter || plainBefore)
                    Vertex::fixBezierControlPts(v);
            }
    }
    return solved;
}
