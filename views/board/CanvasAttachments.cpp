// The canvas's attachments and joins: a point attached at a typed
// distance to a face's edge or reference point, attachments edited and
// removed, and points joined where they meet (two outline ends become one,
// any other pair is tied by a zero-length constraint).
#include "views/board/CanvasCommands.h"
#include "views/board/BoardWinUtil.h"

#include "foundation/undo/Undo.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "views/board/BoardCanvas.h"
#include "views/board/CanvasHost.h"
#include "views/gl/GLWin.h"

#include <QSet>
#include <cmath>

// Finds the carving behind a vertex or behind an arc's centre point. Any other point, and null,
// answers null, which setAttachment takes to mean that this end has nothing to move.
Carving* CanvasCommands::pointToCarving(ConsPoint* p)
{
    if (auto* v = dynamic_cast<Vertex*>(p))
        return carvingOf(v);
    if (auto* c = dynamic_cast<Vertex::CenterPt*>(p))
        return carvingOf(c->vertex);
    return nullptr;
}

// Takes the carving of the first point, or of the second when the first is read-only, so that an
// edit concerns the end that can move.
Carving* CanvasCommands::distConsCarving(DistanceCons* cons)
{
    if (!cons)
        return nullptr;
    ConsPoint* p = cons->point(0);
    return pointToCarving(p && p->readOnly ? cons->point(1) : p);
}

// Measures in the units of a's carving, or of b's when a has none. setAttachment picks its units
// by the same rule, so the two must change together.
double CanvasCommands::attachDist(ConsPoint* a, ConsPoint* b, int axis)
{
    Carving* c = pointToCarving(a);
    if (!c)
        c = pointToCarving(b);
    // The namespace is needed here: the plain name would find this member instead.
    return BoardWinUtil::attachDist(a, b, axis, upmOf(c));
}

// The caller's dist is written only on success and may be null when the distance is not wanted.
ConsPoint* CanvasCommands::closestEdge(Board* b, int face, Dim x, Dim y, int axis, Dim* dist)
{
    ConsPoint* point = nullptr;
    Dim distance = 0.0;
    if (!BoardWinUtil::closestEdge(b, face, x, y, axis, &point, &distance))
        return nullptr;
    if (dist)
        *dist = distance;
    return point;
}

ConsPoint* CanvasCommands::attachmentPoint(Vertex* v, Board* b, int face, Dim x, Dim y, int* axis)
{
    Carving* c = carvingOf(v);
    if (!c || !b || c->board() != b || int(c->face()) != face)
        return nullptr;
    ConsPoint* p = closestEdge(b, face, x, y, 0);
    // The search answers a point, not which of its two lines was nearest, so the smaller offset
    // decides. With the reference at (0, 0) and the position at (4, 9), 4 < 9 gives axis 1; equal
    // offsets give 2.
    if (p && axis)
        *axis = std::fabs(double(p->x) - double(x)) < std::fabs(double(p->y) - double(y)) ? 1 : 2;
    return p;
}

// First half of the attach command: it stores the two points and the axis and sets the pending
// state, and finishAttach later reads them. A nonzero which attaches the vertex's centre point
// instead of the vertex.
void CanvasCommands::attach(int which)
{
    Vertex* v = menuVertex;
    if (!v)
        return;
    Carving* c = carvingOf(v);
    // The target is offered where the command was given: the right click
    // that opened the menu, or the attach tool's press.
    const BoardPixel px = m_w->mapCoord(clickPos.x(), clickPos.y(), c ? c->board() : nullptr, c ? int(c->face()) : -1);
    attachCarving = c;
    attachPoint = which ? static_cast<ConsPoint*>(v->centerPt()) : v;
    attachTarget = attachmentPoint(v, px.board, px.face, px.x, px.y, &attachAxis);
    // The centre point or the target may be null; then no pending state is set and no preview
    // appears.
    if (attachPoint && attachTarget) {
        m_w->inputControl()->setAttachPending();
        m_w->setAttachPreview({attachCarving, attachPoint, attachTarget, attachAxis});
        m_w->update(false);
    }
}

void CanvasCommands::finishAttach(const QPoint& pos)
{
    CanvasInputControl* in = m_w->inputControl();
    if (!in->attachPending())
        return;
    // Ended before the value is asked for, so a cancelled question also leaves the attach mode.
    in->endAttach();
    if (setAttachment(pos, attachPoint, attachTarget, attachAxis))
        refresh(true);
    m_w->update(false);
}

// Makes a real attachment from the one the canvas proposes for the carving along this axis,
// through the same question and solving as the attach tool.
bool CanvasCommands::placementAttachment(Carving* c, int axis, const QPoint& pos)
{
    const BoardCanvas::AdvAttach adv = m_w->advancedAttachment(c, axis);
    if (!adv.vertex || !adv.edge)
        return false;
    if (!setAttachment(pos, adv.vertex, adv.edge, axis))
        return false;
    refresh(true);
    return true;
}

// Asks for the distance, moves the carvings close to it and then lets the solver settle the new
// constraint. False means missing points or host, a cancelled question or a failed solve; only the
// last calls constraintError.
bool CanvasCommands::setAttachment(const QPoint& pos, ConsPoint* a, ConsPoint* b, int axis)
{
    CanvasHost* h = m_w->host();
    if (!h || !a || !b)
        return false;
    Carving* ca = pointToCarving(a);
    Carving* cb = pointToCarving(b);
    // Chosen before the swap below, so that it belongs to the same carving whose units attachDist
    // used for d.
    const float upm = upmOf(ca ? ca : cb);
    double d = attachDist(a, b, axis);
    // The constraint runs from the lower point to the higher one, so that
    // its value is never negative.
    if (d < 0) {
        d = -d;
        std::swap(a, b);
        // The carvings must follow their points, or the placing below would shift the wrong one.
        std::swap(ca, cb);
    }
    CanvasHost::ValueAsk ask;
    ask.pos = m_w->glWin()->mapToGlobal(pos);
    ask.allowVars = true;
    ask.value = d;
    ask.precision = 3;
    // The shown value is in measure units and the default in cells: with 100 cells per unit, a gap
    // of 200 is shown as 2 and its default is 200.
    ask.defaultValue = Dim(d * double(upm));
    if (!h->askValue(ask))
        return false;
    if (!ask.chosen && !ask.valid)
        return false;
    // A chosen variable already holds cells and is used as it is; a typed 2.5 at 100 cells per
    // unit becomes 250.
    const double wanted = ask.chosen ? double(ask.chosen->value) : double(float(ask.typed) * upm);
    DistanceCons* made = nullptr;
    const bool ok = command(QStringLiteral("Set Attachment"), [&] {
        Undo* u = undoStack();
        const auto along = [axis](ConsPoint* p) { return axis == 1 ? double(p->x) : double(p->y); };
        // The shortfall, negative when the points must come closer: a at 10, b at 30 and 50 wanted
        // give 30.
        const double shift = wanted - (along(b) - along(a));
        // Pre-place the carvings so that the solver has little to do: the
        // higher point's carving moves up by the shortfall, the lower one's
        // down.
        const auto place = [&](Carving* c, bool second) {
            // An end without a carving stays where it is, and the other end's carving covers the
            // whole shortfall.
            if (!c)
                return;
            const double by = second ? shift : -shift;
            c->offset(axis == 1 ? Dim(by) : Dim(0.0), axis == 1 ? Dim(0.0) : Dim(by));
        };
        place(ca, false);
        if (cb != ca)
            place(cb, true);
        // The chosen variable itself is handed over, not a copy of its number, so the constraint
        // refers to that same value object.
        ConsValue* value = ask.chosen ? ask.chosen : ConsValue::global(Dim(wanted), true, u);
        made = new DistanceCons(a, b, value, axis == 1 ? Constraint::X : Constraint::Y, u);
        if (!made->activate(SolveFull, u))
            return false;
        // Recentring comes after the solve because activation may still move the carvings; a
        // failure here fails the whole step.
        return (!ca || ca->recenter()) && (!cb || cb->recenter());
    });
    if (!ok) {
        constraintError();
        return false;
    }
    return true;
}

// Describes the edit to valueEdit, which gets the present value both in cells and in measure
// units, and a maker for a constraint with another value.
bool CanvasCommands::editAttachment(const QPoint& pos, DistanceCons* cons)
{
    if (!cons)
        return false;
    ValueEdit e;
    e.stepName = tr("Edit Attachment");
    e.cons = cons;
    e.valueIndex = 2;
    e.carving = distConsCarving(cons);
    e.present = double(cons->val(2)->value);
    e.shown = double(float(e.present) / upmOf(e.carving));
    ConsPoint* a = cons->point(0);
    ConsPoint* b = cons->point(1);
    const Constraint::Axis axis = cons->axis;
    // Points and axis are captured by value, so the maker does not depend on cons still being
    // there when it runs.
    e.make = [a, b, axis](ConsValue* value, Undo* u) -> Constraint* { return new DistanceCons(a, b, value, axis, u); };
    clickPos = pos;
    return e.carving && valueEdit(e);
}

// Serves two kinds of pick. A proposed attachment carries its carving and can only be made real;
// an attachment's label carries the constraint, which is removed or edited. The id must be tested
// first, as it decides what data is cast to.
void CanvasCommands::edAttach(int remove)
{
    const auto& picks = m_w->glWin()->picks();
    if (menuPick < 0 || size_t(menuPick) >= picks.size())
        return;
    const auto& pick = picks[size_t(menuPick)];
    if (pick.id == BoardCanvas::PickAdvAttachX || pick.id == BoardCanvas::PickAdvAttachY) {
        if (!remove)
            placementAttachment(static_cast<Carving*>(pick.data),
                                pick.id == BoardCanvas::PickAdvAttachX ? 1 : 2, clickPos);
        return;
    }
    if (pick.id != BoardCanvas::PickAttachLabel)
        return;
    auto* cons = static_cast<DistanceCons*>(pick.data);
    if (!cons)
        return;
    if (remove) {
        command(tr("Remove Attachment"), [&] {
            cons->remove(undoStack());
            return true;
        });
        refresh(true);
        return;
    }
    editAttachment(clickPos, cons);
}

// ---------------------------------------------------------------- joins

bool CanvasCommands::isConnected(ConsPoint* a, ConsPoint* b)
{
    if (!a || !b)
        return false;
    // Searches breadth first through zero-length ties, so a tied to c and c tied to b counts as
    // connected. The seen set keeps a ring of ties from looping forever.
    QList<ConsPoint*> todo{a};
    QSet<ConsPoint*> seen{a};
    while (!todo.isEmpty()) {
        ConsPoint* p = todo.takeFirst();
        for (int i = 0; i < p->constraints.count(); ++i) {
            Constraint* c = p->constraints.at(i);
            // The value is compared by pointer with the shared zero, so a distance that merely
            // happens to be 0 is no tie. The count is tested before vars[2] is read.
            if (!c->active || c->kind != Constraint::Distance || c->varCount < 3 || c->vars[2] != ConsValue::zero()
                || static_cast<DistanceCons*>(c)->axis != Constraint::Both)
                continue;
            ConsVar* o = c->vars[0] == p ? c->vars[1] : c->vars[1] == p ? c->vars[0] : nullptr;
            if (!o || o->type != ConsVar::Point)
                continue;
            auto* q = static_cast<ConsPoint*>(o);
            if (q == b)
                return true;
            if (!seen.contains(q)) {
                seen.insert(q);
                todo.append(q);
            }
        }
    }
    return false;
}

ConsPoint* CanvasCommands::findConnectible(Board* b, int face, ConsPoint* p) const
{
    const auto onFace = [&](Vertex* v) {
        Carving* c = carvingOf(v);
        return c && c->board() == b && int(c->face()) == face;
    };
    const auto& picks = m_w->glWin()->picks();
    // The first hit that qualifies wins, so the order of the hits decides between overlapping
    // points. Points already tied to p are skipped, as joining them again would add nothing.
    for (const auto& hit : m_w->glWin()->hits()) {
        if (hit.index < 0 || size_t(hit.index) >= picks.size())
            continue;
        const auto& rec = picks[size_t(hit.index)];
        auto* v = static_cast<Vertex*>(rec.data);
        if (!v)
            continue;
        if (rec.id == BoardCanvas::PickVertex) {
            if (v != p && onFace(v) && v->type() == Vertex::Outline && v->isEndpoint() && !isConnected(p, v))
                return v;
        } else if (rec.id == BoardCanvas::PickArcCentre) {
            ConsPoint* centre = v->centerPt();
            if (centre && centre != p && onFace(v) && !isConnected(p, centre))
                return centre;
        }
    }
    return nullptr;
}

bool CanvasCommands::doConnect(ConsPoint* a, ConsPoint* b)
{
    if (!a || !b)
        return false;
    auto* va = dynamic_cast<Vertex*>(a);
    auto* vb = dynamic_cast<Vertex*>(b);
    if (va && vb) {
        Carving* ca = carvingOf(va);
        Carving* cb = carvingOf(vb);
        if (!ca || !cb)
            return false;
        // A mirror copy's ends are its master's: the join is made there and
        // the copies follow.
        if (ca->isMirrorCopy() && ca->master) {
            const MirrorType type = ca->mirrorType;
            // A copy and its master are matched by vertex index. An index out of range yields
            // null, which the test below turns into a refusal.
            va = ca->master->vertices().value(ca->vertices().indexOf(va));
            Carving* mirror = cb->getMirror(type);
            // A carving that answers itself and has no master has no counterpart under this
            // mirror, so the join is refused.
            if (mirror == cb && !cb->master)
                mirror = nullptr;
            vb = mirror ? mirror->vertices().value(cb->vertices().indexOf(vb)) : nullptr;
            if (!va || !vb)
                return false;
            // Both ends may now lie on other carvings, and the check below must compare those.
            ca = carvingOf(va);
            cb = carvingOf(vb);
        }
        const bool neighbours = va->next() == vb || vb->next() == va;
        const bool arc = va->form() == Vertex::ArcForm || vb->form() == Vertex::ArcForm;
        if (ca == cb && arc && neighbours)
            return false;
        return va->connect(vb) != nullptr;
    }
    DistanceCons* existing = distConstraint(a, b, LengthCons);
    // Already tied, so there is nothing to do; false tells the caller that no change was made.
    if (existing && existing->vars[2] == ConsValue::zero())
        return false;
    Undo* u = undoStack();
    // Marked before the old distance is removed, so that undoing to this point after a failed
    // solve brings that distance back too.
    UndoEvent* mark = u ? u->checkPoint(QString()) : nullptr;
    // A plain length between the same points would contradict the zero length about to be set.
    if (existing)
        existing->remove(u);
    auto* made = new DistanceCons(a, b, ConsValue::zero(), Constraint::Both, u);
    if (!made->activate(SolveFull, u)) {
        if (u && mark)
            u->undo(mark, true);
        else
            made->remove(u);
        return false;
    }
    return true;
}
