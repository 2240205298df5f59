// The marks of the selected carvings on the board canvas: their handles
// and control points, the boxes of sine and spiral segments, the level
// bars, the preview of the figure in progress, lengths, corner angles,
// radii and attachments with their spans, and the spans to the nearest
// reference lines that placement dimensions are picked by.
#include "views/board/BoardWin.h"
#include "views/board/BoardInput.h"
#include "views/board/CarvingWalk.h"
#include "views/gl/GLFont.h"

#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"

#include <QFontMetrics>
#include <cmath>
#include <cstdint>

using BoardWinUtil::roundAway;

namespace {

// Built on first use, when the application object that Qt fonts need is there. drawSpan measures
// with the same font that it passes to drawLabel.
const QFont& labelFont()
{
    static const QFont font(QStringLiteral("Arial"), 10);
    return font;
}

} // namespace

// Goes through groups as well as carvings, so a selected group also sets the selected face. For
// each selected carving it draws the marks, then the path, then the labels and spans, and it fills
// m_advAttach, which advancedAttachment reads afterwards.
void BoardWin::drawSelected(Board* board, int face, bool refine)
{
    const bool rout = currentTool() == 17;
    const double s = glScale();
    const double u = board->upm > 0 ? board->upm : 1;
    Carving* const figure = m_input ? m_input->figure() : nullptr;
    Vertex* const toolVertex = m_input ? m_input->extendVertex() : nullptr;
    forNodes(board->nodes(Face(face)), [&](CarvingNode* n) {
        if (!n->isSelected())
            return;
        // Each selected node overwrites these, so the face of the last one drawn is reported by
        // drawScene.
        if (!refine) {
            m_selBoard = board;
            m_selFace = face;
            m_lastSelection = board->selectState;
        }
        // Groups have no points of their own, and on a trajectory board selected carvings get no
        // marks either; both have been recorded by now.
        if (!n->isCarving() || board->trajectoryBoard)
            return;
        auto* c = static_cast<Carving*>(n);
        // The first selected carving fixes the board and face of the box, and carvings elsewhere
        // are left out.
        if (!refine && (m_groupBox.count == 0 || (m_groupBox.board == board && m_groupBox.face == face)))
            m_groupBox.add(c, board, face);
        Vertex* lastOutline = nullptr;
        for (Vertex* v : c->vertices()) {
            // With tool 17 only the placed points are handled, with other tools all but those. The
            // same test stands in the second loop and in drawHandles, and they must agree.
            if ((v->type() == Vertex::Placed) != rout)
                continue;
            if (v->type() == Vertex::Outline)
                lastOutline = v;
            Dim ex, ey;
            if (v->getExtent(&ex, &ey)) {
                setColor(White);
                drawLine(1.5f, int(v->x().value()), int(v->y().value()), 0, int(ex.value()), int(ey.value()), 0,
                         Solid);
            }
            if (v->hasCenter() && !m_hideConnected) {
                const D<Dim> ctr = v->center();
                endDraw();
                setColor(Yellow);
                drawSphere(float(3 / s), float(ctr.x.value()), float(ctr.y.value()), 0);
                // The pick sphere has the size of the drawn one, so what is seen is what can be
                // caught. It carries the vertex, not the centre point.
                pickSphere(float(3 / s), float(ctr.x.value()), float(ctr.y.value()), 0, PickArcCentre, v,
                           m_faceMatrix);
                Dim mx, my;
                if (v->form() == Vertex::ArcForm && v->arcMidpoint(&mx, &my))
                    drawLine(0.5f, int(ctr.x.value()), int(ctr.y.value()), 0, int(mx.value()), int(my.value()), 0,
                             Dotted);
                // The test for a snap target comes first because a vertex may have no centre
                // point, and two null pointers would compare equal.
                if (m_snapTarget && m_snapTarget == v->centerPt())
                    drawChevrons(int(ctr.x.value()), int(ctr.y.value()));
            }
            // The vertex a tool would extend is marked only while no figure is in progress.
            if (m_snapTarget == v || (v == toolVertex && !figure)) {
                setColor(BoardWinUtil::vertexColor(v));
                drawChevrons(int(v->x().value()), int(v->y().value()));
            }
            drawVertexMarks(c, v);
        }
        if (c->canTilt() && m_showTilt) {
            int x, y, w, h;
            c->dimensions(&x, &y, &w, &h);
            drawTiltQuad(x + w / 2.0f, y + h / 2.0f, 1, float(w), float(h), c->hTilt, c->vTilt);
        }
        setColor(White);
        setLineType(Solid);
        drawPath(c);
        // The figure in progress: what the tool would add from its last
        // point (a circle or an oval has only its centre so far).
        if (c == figure) {
            // Without an outline point the first vertex serves, and value(0) gives null for an
            // empty list, hence the test that follows.
            if (!lastOutline)
                lastOutline = c->vertices().value(0);
            if (lastOutline)
                drawToolPreview(lastOutline);
        }
        // What follows is left off a hidden face, and no entry is made in m_advAttach for its
        // carvings.
        if (!m_visible[size_t(face)])
            return;
        // The spans from the carving to the nearest reference lines, unless
        // an attachment already fixes the carving along that axis.
        bool xMarker = true, yMarker = true;
        // Refers to the entry itself, with x at 0 and y at 1. It is emptied first because a
        // refining pass does not clear the table, and an old span could otherwise win the
        // comparison in advAttach.
        std::array<AdvAttach, 2>& adv = m_advAttach[c];
        adv = {};
        for (Vertex* v : c->vertices()) {
            if ((v->type() == Vertex::Placed) != rout)
                continue;
            // Clears a marker when a constraint already fixes the carving along that axis. This
            // may happen after an earlier vertex has filled adv, so the markers are tested again
            // before the spans are drawn.
            drawAttachments(board, v, &xMarker, &yMarker);
            if (v->centerPt())
                drawAttachments(board, v->centerPt(), &xMarker, &yMarker);
            if (v->type() == Vertex::Outline || v->type() == Vertex::Midpoint || v->type() == Vertex::Reference) {
                if (xMarker)
                    advAttach(v, 1, &adv[0]);
                if (yMarker)
                    advAttach(v, 2, &adv[1]);
            }
            // Length labels of straight segments of vector outlines.
            if (!hasDrawnPoints(c->type) || v->type() != Vertex::Outline || v->form() != Vertex::LineForm
                || !v->next())
                continue;
            Vertex* w = v->next(Vertex::Outline);
            if (!w)
                continue;
            // A constrained length shows the constraint's value; otherwise it is measured: 300
            // across and 400 up with u = 100 gives 5.
            DistanceCons* length = BoardWinUtil::distConstraint(v, w, BoardWinUtil::LengthCons);
            double value;
            if (length) {
                value = length->val(2)->value.value() / u;
            } else {
                const double dx = w->x().value() - v->x().value(), dy = w->y().value() - v->y().value();
                value = std::sqrt(dx * dx + dy * dy) / u;
            }
            const int mx = int((v->x().value() + w->x().value()) / 2), my = int((v->y().value() + w->y().value()) / 2);
            // Yellow marks a value that is read-only, blue one that is not, including a length
            // with no constraint. The label carries the vertex where the segment starts.
            drawLabel(labelFont(), length && length->val(2)->readOnly ? QColor(Qt::yellow) : QColor(Qt::blue),
                      BoardWinUtil::fmtLabel(length ? length->val(2) : nullptr, value, 3), mx, my, 0,
                      PickLengthLabel, v);
        }
        // Comes after the search, so the nearest reference lines are known to advancedAttachment
        // even when no labels are drawn.
        if (!labelsWanted())
            return;
        if (xMarker && adv[0].edge)
            drawAttachment(adv[0].vertex, adv[0].edge, 1, PickAdvAttachX, c, Green, QString());
        if (yMarker && adv[1].edge)
            drawAttachment(adv[1].vertex, adv[1].edge, 2, PickAdvAttachY, c, Green, QString());
    });
}

// Returns what the last drawing found, with axis 1 for x and 2 for y. A carving that was not
// recorded or another axis gives an empty result, so callers must test edge. constFind adds no
// entry, as the index operator would.
BoardWin::AdvAttach BoardWin::advancedAttachment(Carving* carving, int axis) const
{
    const auto it = m_advAttach.constFind(carving);
    if (it == m_advAttach.constEnd() || (axis != 1 && axis != 2))
        return AdvAttach();
    return (*it)[size_t(axis - 1)];
}

// Offers a vertex as the start of the span along one axis and returns true if it replaced the best
// so far. As best begins without an edge, the first vertex that has a reference line is taken.
bool BoardWin::advAttach(Vertex* v, int axis, AdvAttach* best) const
{
    auto* carving = dynamic_cast<Carving*>(v->owner());
    ConsPoint* edge = nullptr;
    Dim d = 0.0;
    if (!carving || !BoardWinUtil::closestEdge(carving->board(), int(carving->face()), v->x(), v->y(), axis, &edge, &d))
        return false;
    if (best->edge) {
        // Sizes are compared without sign, but the tie below needs equal signs too: 5 against -5
        // is neither nearer nor a tie, so the earlier vertex stays.
        const double mine = std::fabs(d.value()), theirs = std::fabs(best->distance.value());
        if (!(mine < theirs)) {
            if (!d.isEqual(best->distance))
                return false;
            // A tie goes to a constrainable or reference point over an
            // outline point.
            const bool mineFirm = v->type() == Vertex::Midpoint || v->type() == Vertex::Reference;
            if (!(mineFirm && best->vertex && best->vertex->type() == Vertex::Outline))
                return false;
        }
    }
    best->vertex = v;
    best->edge = edge;
    best->distance = d;
    return true;
}

// Draws the marks that depend on the segment starting at this vertex: the box of a sine or spiral,
// or the bar of a level or upright line. Other segments get none.
void BoardWin::drawVertexMarks(Carving* c, Vertex* v)
{
    const double s = glScale();
    // The box of a sine or spiral segment: its edges set the amplitude and
    // the wavelength when dragged.
    if (v->form() == Vertex::SineForm || v->form() == Vertex::SpiralForm) {
        double x0, y0, x1, y1;
        VertexPath* path = v->path();
        // A segment without a path or without bounds has no box to draw or to drag.
        if (path && path->bounds(&x0, &y0, &x1, &y1)) {
            const int l = roundAway(x0), r = roundAway(x1), b = roundAway(y0), t = roundAway(y1);
            setColor(Yellow);
            drawLine(1.5f, l, b, 0, r, b, 0, Solid);
            drawLine(1.5f, r, b, 0, r, t, 0, Solid);
            drawLine(1.5f, r, t, 0, l, t, 0, Solid);
            drawLine(1.5f, l, t, 0, l, b, 0, Solid);
            const float w = float(1.5 / s);
            // Each side has a pick kind of its own, so a drag can tell which edge was caught. The
            // width divided by the scale matches the 1.5 of the drawn lines.
            pickLine(w, float(l), float(b), 0, float(r), float(b), 0, PickBoxBottom, v, m_faceMatrix);
            pickLine(w, float(r), float(b), 0, float(r), float(t), 0, PickBoxRight, v, m_faceMatrix);
            pickLine(w, float(r), float(t), 0, float(l), float(t), 0, PickBoxTop, v, m_faceMatrix);
            pickLine(w, float(l), float(t), 0, float(l), float(b), 0, PickBoxLeft, v, m_faceMatrix);
        }
    }
    // A bar beside a segment that is exactly level or upright.
    if (v->form() != Vertex::LineForm || !hasDrawnPoints(c->type) || v->intersect() == Vertex::Smooth)
        return;
    Vertex* w = v->next(Vertex::Outline);
    if (!w)
        return;
    const bool level = v->isHorizontal(), upright = v->isVertical();
    if (!level && !upright)
        return;
    // The bar keeps its length on screen, but its distance is capped at 25 board units: at scale
    // 0.5 it would be 50 and becomes 25, at scale 5 it is 5.
    const int half = roundAway(10 / s), off = std::min(roundAway(25 / s), 25);
    const int mx = roundAway((v->x().value() + w->x().value()) / 2),
              my = roundAway((v->y().value() + w->y().value()) / 2);
    setColor(White);
    if (level) {
        // The bar lies to the right of the direction of travel, taking y as pointing up, so along
        // one outline the bars keep to one side. From (0, 0) to (100, 0) at scale 1 it runs from
        // 40 to 60 at y = -25.
        const int y = w->x().value() > v->x().value() ? my - off : my + off;
        drawLine(1.5f, mx - half, y, 0, mx + half, y, 0, Solid);
    } else {
        const int x = w->y().value() > v->y().value() ? mx + off : mx - off;
        drawLine(1.5f, x, my - half, 0, x, my + half, 0, Solid);
    }
}

// Shows what a click at the hover position would add. Squares, rectangles, circles and ovals start
// from the vertex passed in; arcs and lines start from the vertex being extended, if there is one.
void BoardWin::drawToolPreview(Vertex* v)
{
    if (!m_input)
        return;
    const BoardPixel& m = m_input->hoverPixel();
    const int mx = roundAway(m.x.value()), my = roundAway(m.y.value());
    const int vx = roundAway(v->x().value()), vy = roundAway(v->y().value());
    Vertex* from = m_input->extendVertex() ? m_input->extendVertex() : v;
    const int fx = roundAway(from->x().value()), fy = roundAway(from->y().value());
    int dx = mx - vx, dy = my - vy;
    setColor(White);
    setLineType(Solid);
    switch (currentTool()) {
    case 11: // square
    case 12: // rectangle
        if (currentTool() == 11) {
            // The longer side counts for both and each direction keeps its sign: a move of -30, 50
            // becomes -50, 50.
            const int side = std::max(std::abs(dx), std::abs(dy));
            dx = dx < 0 ? -side : side;
            dy = dy < 0 ? -side : side;
        }
        drawLine(1.5f, vx, vy, 0, vx + dx, vy, 0, Solid);
        drawLine(1.5f, vx + dx, vy, 0, vx + dx, vy + dy, 0, Solid);
        drawLine(1.5f, vx + dx, vy + dy, 0, vx, vy + dy, 0, Solid);
        drawLine(1.5f, vx, vy + dy, 0, vx, vy, 0, Solid);
        break;
    case 13: { // circle
        // The squares are taken as doubles, since large distances could overflow an int.
        const int r = roundAway(std::sqrt(double(dx) * dx + double(dy) * dy));
        drawEllipse(1.5f, vx, vy, 0, r, r, Solid);
        break;
    }
    case 14: // oval
        drawEllipse(1.5f, vx, vy, 0, std::abs(dx), std::abs(dy), Solid);
        break;
    case 20: { // arc
        double cx = 0, cy = 0;
        // The result gives the sense of the arc that continues the outline smoothly. For 1 the
        // ends are swapped, so that the arc runs from the mouse to the vertex; for -1 it runs the
        // other way. Otherwise a free arc is tried, and if that fails too, nothing is drawn.
        const int way = from->getCenterForTangentArc(mx, my, &cx, &cy, false);
        if (way == 1) {
            drawArc(Dim(mx), Dim(my), Dim(cx), Dim(cy), fx, fy, 0, 1.5f, Solid);
        } else if (way == -1) {
            drawArc(Dim(fx), Dim(fy), Dim(cx), Dim(cy), mx, my, 0, 1.5f, Solid);
        } else if (m_board
                   && from->getCenterForFreeArc(mx, my, m_board->faceWidth(0), m_board->faceHeight(0), &cx, &cy)) {
            drawArc(Dim(fx), Dim(fy), Dim(cx), Dim(cy), mx, my, 0, 1.5f, Solid);
        }
        break;
    }
    default:
        drawLine(1.5f, fx, fy, 0, mx, my, 0, Solid);
        break;
    }
}

// Draws the span from a to b along one axis with its distance. A text passed in is used as it
// stands; an empty one is replaced by the measured distance.
void BoardWin::drawAttachment(ConsPoint* a, ConsPoint* b, int axis, int pickKind, void* pickData, Color colour,
                              const QString& text)
{
    if (!a || !b)
        return;
    // The end keeps a's other coordinate, so the span runs straight along its axis: from (30, 40)
    // to (100, 0) it ends at (100, 40) for axis 1 and at (30, 0) for axis 2.
    const Dim tx = axis == 2 ? a->x : b->x, ty = axis == 1 ? a->y : b->y;
    QString label = text;
    if (label.isEmpty()) {
        double d = BoardWinUtil::attachDist(a, b, axis, m_board && m_board->upm > 0 ? m_board->upm : 1);
        // Only labels of existing attachments keep the sign; elsewhere the plain distance is
        // shown.
        if (pickKind != PickAttachLabel)
            d = std::fabs(d);
        label = BoardWinUtil::fmtFloat(d, 3);
    }
    drawSpan(a->x, a->y, tx, ty, colour, label, BoardWinUtil::AlignEnd, pickKind, pickData);
}

// Draws the attachments that hold this point and clears the marker of each axis they fix, so that
// drawSelected offers no further span there.
void BoardWin::drawAttachments(Board* board, ConsPoint* p, bool* xMarker, bool* yMarker)
{
    if (!p)
        return;
    const double u = board && board->upm > 0 ? board->upm : 1;
    const bool labels = labelsWanted();
    for (int i = 0; i < p->constraints.count(); ++i) {
        Constraint* k = p->constraints.at(i);
        if (!k || !k->active || k->kind != Constraint::Distance)
            continue;
        auto* d = static_cast<DistanceCons*>(k);
        ConsValue* value = d->val(2);
        // A value that is neither read-only nor named does not count as an attachment, so it
        // leaves the markers alone.
        if (!value->readOnly && value->name.isEmpty())
            continue;
        // One end must be read-only. A distance between two movable points, such as the length of
        // a segment, does not fix the carving on the board.
        if (!d->point(0)->readOnly && !d->point(1)->readOnly)
            continue;
        if (d->axis == Constraint::X)
            *xMarker = false;
        else if (d->axis == Constraint::Y)
            *yMarker = false;
        // The markers are already cleared by now, as the caller needs them whether or not labels
        // are drawn.
        if (!labels)
            continue;
        // The point may be either end of the constraint, so the opposite one is looked up.
        ConsPoint* other = d->point(0) == p ? d->point(1) : d->point(0);
        // The axis goes on as a plain number, so its values must agree with the 1 and 2 that
        // drawAttachment tests for.
        drawAttachment(p, other, int(d->axis), PickAttachLabel, d, value->readOnly ? Yellow : Green,
                       BoardWinUtil::fmtLabel(value, value->value.value() / u, 3));
    }
}

// Marks the corners between two straight segments of selected outlines with an arc and the angle
// in degrees. On a hidden face the label is left out.
void BoardWin::drawCornerAngles(Board* board, int face)
{
    if (!labelsWanted() || board->trajectoryBoard)
        return;
    const float s = glScale();
    forLeaves(board->nodes(Face(face)), [&](Carving* c) {
        if (!c->isSelected() || !hasDrawnPoints(c->type))
            return;
        for (Vertex* v : c->vertices()) {
            if (v->type() != Vertex::Outline || v->form() != Vertex::LineForm || v->intersect() != Vertex::Corner)
                continue;
            Vertex *prev = nullptr, *next = nullptr;
            v->findPeers(&prev, &next);
            // A vertex's form describes the segment that starts there, so the corner is straight
            // on both sides if this vertex and the one before it are lines; the form of the next
            // one does not matter.
            if (!prev || !next || prev->form() != Vertex::LineForm || prev->intersect() == Vertex::Smooth
                || next->intersect() == Vertex::Smooth)
                continue;
            // With a constraint, both the value and the end points come from it, so that arc and
            // number show the same angle even if its points are in another order.
            AngleCons* cons = BoardWinUtil::angleConstraint(prev, v, next);
            ConsPoint* a = prev;
            ConsPoint* b = next;
            double angle;
            if (cons) {
                angle = cons->val(3)->value.value();
                a = cons->point(0);
                b = cons->point(2);
            } else {
                angle = AngleCons::angle(prev, v, next).value();
                // An unconstrained corner shows its smaller angle: 270 becomes 90.
                if (angle > 180)
                    angle = 360 - angle;
            }
            setColor(cons && cons->val(3)->readOnly ? Yellow : Green);
            const float vx = float(v->x().value()), vy = float(v->y().value());
            // The legs are taken relative to the corner, which is passed on its own as the centre.
            Point3d<float> first(float(a->x.value()) - vx, float(a->y.value()) - vy, 0);
            Point3d<float> second(float(b->x.value()) - vx, float(b->y.value()) - vy, 0);
            float lx = 0, ly = 0;
            // drawAngle sets lx and ly to the place for the label, so it has to run before
            // drawAngleLabel.
            drawAngle(lx, ly, 1, vx, vy, 0, 20 / s, first, second, Solid, cons == nullptr);
            if (m_visible[size_t(face)])
                drawAngleLabel(lx, ly, BoardWinUtil::fmtLabel(cons ? cons->val(3) : nullptr, angle, 1), v);
        }
    });
}

// Draws the points by which selected carvings are dragged, each with a pick sphere of the same
// size that carries its vertex. drawFaceMarks calls it after the outlines, and not for trajectory
// boards.
void BoardWin::drawHandles(Board* board, int face)
{
    const bool rout = currentTool() == 17;
    const float s = glScale();
    const double u = board->upm > 0 ? board->upm : 1;
    forLeaves(board->nodes(Face(face)), [&](Carving* c) {
        if (!c->isSelected())
            return;
        for (Vertex* v : c->vertices()) {
            if ((v->type() == Vertex::Placed) != rout)
                continue;
            // With m_hideConnected set, only the loose ends of open outlines remain, that is,
            // outline points lacking a neighbour on one side.
            if (m_hideConnected && !(v->type() == Vertex::Outline && (!v->prev() || !v->next())))
                continue;
            const float x = float(v->x().value()), y = float(v->y().value());
            const float radius = (v->type() == Vertex::Midpoint || v->type() == Vertex::Reference) ? 4 / s : 5 / s;
            endDraw();
            setColor(BoardWinUtil::vertexColor(v));
            drawSphere(radius, x, y, 0);
            pickSphere(radius, x, y, 0, PickVertex, v, m_faceMatrix);
            Dim mx, my;
            // An arc gets a second handle at its middle. It carries the same vertex under another
            // pick kind, which is how the two are told apart.
            if (v->form() == Vertex::ArcForm && v->arcMidpoint(&mx, &my)) {
                setColor(Green);
                drawSphere(4 / s, float(mx.value()), float(my.value()), 0);
                pickSphere(4 / s, float(mx.value()), float(my.value()), 0, PickArcMid, v, m_faceMatrix);
                if (v->hasCenter() && m_visible[size_t(face)])
                    drawLabel(labelFont(), v->radiusFixed() ? QColor(Qt::yellow) : QColor(Qt::blue),
                              QStringLiteral("R=") + BoardWinUtil::fmtFloat(v->radius().value() / u, 3),
                              int(mx.value()), int(my.value()), 0, PickRadiusLabel, v);
            }
            if (m_controlPoints)
                drawControlPoints(v);
            if (v->intersect() == Vertex::Tangent && m_visible[size_t(face)])
                drawLabel(labelFont(), QColor(Qt::yellow), QStringLiteral("T"), int(x), int(y), 0, PickLabel,
                          nullptr);
        }
    });
}

// Shows the Bezier control points on both sides of a vertex, each joined to it by a dotted line.
void BoardWin::drawControlPoints(Vertex* v)
{
    const float s = glScale();
    const float vx = float(v->x().value()), vy = float(v->y().value());
    const auto show = [&](double x, double y, int kind) {
        // A control point lying on its vertex is left out; its handle would cover the vertex and
        // be picked in its place.
        if (Dim(x - vx).isEqual(Dim(0.0)) && Dim(y - vy).isEqual(Dim(0.0)))
            return;
        endDraw();
        setColor(LightBlue);
        drawSphere(4 / s, float(x), float(y), 0);
        pickSphere(4 / s, float(x), float(y), 0, kind, v, m_faceMatrix);
        setColor(Black);
        drawLine(2, roundAway(vx), roundAway(vy), 0, roundAway(x), roundAway(y), 0, Dotted);
    };
    double x, y;
    if (v->form() == Vertex::BezierForm) {
        v->getNextBezierControlPoint(x, y);
        show(x, y, PickNextControl);
    }
    Vertex* prev = v->prev(Vertex::Outline);
    // The segment arriving here belongs to the vertex before, so its form is read there, while its
    // control point near this vertex is asked of v.
    if (prev && prev->form() == Vertex::BezierForm) {
        v->getPrevBezierControlPoint(x, y);
        show(x, y, PickPrevControl);
    }
}

// Four arrowheads point at the spot from the sides, leaving a gap for the mark itself: at scale 1,
// c is 5 and d is 10, so the right one has its tip at x + 5 and its ends at x + 10.
void BoardWin::drawChevrons(int x, int y)
{
    const int c = int(5 / glScale() + 0.5), d = 2 * c;
    drawLine(1.5f, x + d, y - c, 0, x + c, y, 0, Solid);
    drawLine(1.5f, x + d, y + c, 0, x + c, y, 0, Solid);
    drawLine(1.5f, x - d, y - c, 0, x - c, y, 0, Solid);
    drawLine(1.5f, x - d, y + c, 0, x - c, y, 0, Solid);
    drawLine(1.5f, x - c, y - d, 0, x, y - c, 0, Solid);
    drawLine(1.5f, x + c, y - d, 0, x, y - c, 0, Solid);
    drawLine(1.5f, x - c, y + d, 0, x, y + c, 0, Solid);
    drawLine(1.5f, x + c, y + d, 0, x, y + c, 0, Solid);
}

// Draws a dimension line with a head at both ends and its text. The text is measured first,
// because spanLayout needs its size to place line and label; an empty text counts as 0 by 0.
void BoardWin::drawSpan(Dim x1, Dim y1, Dim x2, Dim y2, Color colour, const QString& text, TextAlign align,
                        int pickKind, void* pickData)
{
    int tw = 0, th = 0;
    if (!text.isEmpty() && m_labelFonts[0]) {
        tw = int(m_labelFonts[0]->width(text, 1));
        th = m_labelFonts[0]->glyphHeight();
    } else if (!text.isEmpty()) {
        // Stands in while the label fonts have not been made.
        const QFontMetrics fm(labelFont());
        tw = fm.horizontalAdvance(text);
        th = fm.height();
    }
    const BoardWinUtil::SpanLayout l =
        BoardWinUtil::spanLayout(x1.value(), y1.value(), x2.value(), y2.value(), glScale(), tw, th, align);
    setColor(colour);
    drawLine(2, l.x1, l.y1, 0, l.x2, l.y2, 0, Solid);
    // p and q are the strokes of the head at the first end. They are subtracted at the second end,
    // so that the two heads face opposite ways.
    drawLine(2, l.x1, l.y1, 0, l.x1 + l.p.x(), l.y1 + l.p.y(), 0, Solid);
    drawLine(2, l.x1, l.y1, 0, l.x1 + l.q.x(), l.y1 + l.q.y(), 0, Solid);
    drawLine(2, l.x2, l.y2, 0, l.x2 - l.p.x(), l.y2 - l.p.y(), 0, Solid);
    drawLine(2, l.x2, l.y2, 0, l.x2 - l.q.x(), l.y2 - l.q.y(), 0, Solid);
    if (text.isEmpty())
        return;
    drawLabel(labelFont(), colour == Green ? QColor(Qt::green) : QColor(Qt::yellow), text, l.labelX, l.labelY, 1,
              pickKind, pickData);
}

// Takes the colour set last, so drawCornerAngles must choose yellow or green before it calls this.
void BoardWin::drawAngleLabel(float x, float y, const QString& text, Vertex* v)
{
    drawLabel(labelFont(), qcolor(currentColor()), text, int(x), int(y), 0, PickAngleLabel, v);
}
