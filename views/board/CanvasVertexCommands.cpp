// The canvas's commands on an outline's points and segments: typed
// lengths, angles and radii, a segment's form, a point's join, an arc's
// direction and a segment's orientation; inserting, breaking and removing
// points, trimming an outline at its crossings, and the line tools' own
// commands (the last point taken back, the join switched, the tool ended).
#include "views/board/CanvasCommands.h"
#include "views/board/BoardWinUtil.h"

#include "curves/SplineUtil.h"
#include "curves/path/SmPath.h"
#include "foundation/undo/Undo.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "relief/paths/Path.h"
#include "views/board/BoardCanvas.h"
#include "views/board/CanvasHost.h"
#include "views/gl/GLWin.h"

#include <QList>
#include <cmath>

// Converted by number, so both VCType enums must list their kinds with the same values.
DistanceCons* CanvasCommands::distConstraint(ConsPoint* a, ConsPoint* b, VCType kind)
{
    return BoardWinUtil::distConstraint(a, b, BoardWinUtil::VCType(int(kind)));
}

AngleCons* CanvasCommands::angleConstraint(ConsPoint* a, ConsPoint* b, ConsPoint* c)
{
    return BoardWinUtil::angleConstraint(a, b, c);
}

// Asks for a value and applies it as one step. An existing constraint is moved to the new value;
// without one, or when another variable was chosen, e.make builds a constraint that is then
// activated. Callers fill e with the present value in the constraint's own units and the shown
// value in the user's. Cancelling changes nothing, while a failed step is reported through
// constraintError.
bool CanvasCommands::valueEdit(ValueEdit& e)
{
    CanvasHost* h = m_w->host();
    if (!h)
        return false;
    CanvasHost::ValueAsk ask;
    ask.pos = cursorPos();
    ask.allowVars = true;
    ask.var = e.cons ? e.cons->val(e.valueIndex) : nullptr;
    ask.value = e.shown;
    ask.precision = e.precision;
    ask.defaultValue = e.present;
    if (!h->askValue(ask))
        return false;
    // A chosen variable is enough by itself; the typed number has to be valid only when none was
    // chosen.
    ConsValue* chosen = ask.chosen;
    if (!chosen && !ask.valid)
        return false;
    const float upm = upmOf(e.carving);
    bool ok = command(e.stepName, [&] {
        Undo* u = undoStack();
        Constraint* cons = e.cons;
        // Choosing a different variable replaces the whole constraint, so the old one is removed
        // and the branch below makes its successor. Choosing the variable it already has keeps the
        // constraint.
        if (cons && chosen && chosen != cons->val(e.valueIndex)) {
            cons->remove(u);
            cons = nullptr;
        }
        // Typed lengths are in measure units: 2.5 at 100 cells per unit gives 250. Angles are
        // taken as typed, and a variable already holds the constraint's units.
        const double wanted = chosen ? double(chosen->value)
                                     : (e.length ? double(float(ask.typed) * upm) : ask.typed);
        bool done = false;
        if (cons) {
            ConsValue* value = cons->val(e.valueIndex);
            value->setReadOnly(true, u);
            const double present = double(value->value);
            // The solver is given a difference: from 250 to 300 it moves by 50.
            const Dim moved = value->move(Dim(wanted - present), SolveFull, u);
            // Entering the value already held moves nothing, and the second test makes that count
            // as success.
            done = moved != 0.0 || value->value == wanted;
        } else {
            ConsValue* value = chosen ? chosen : ConsValue::global(Dim(wanted), true, u);
            Constraint* made = e.make(value, u);
            done = made && made->activate(SolveFull, u);
        }
        return done && e.carving->recenter();
    });
    if (!ok) {
        constraintError();
        return false;
    }
    refresh(false);
    return true;
}

// Works on the distance between consA and consC; a nonzero remove deletes its constraint and opens
// no dialog. With no constraint to delete, no step is made.
void CanvasCommands::editLength(int remove)
{
    if (!consA || !consC)
        return;
    Vertex* a = consA;
    Vertex* c = consC;
    DistanceCons* cons = distConstraint(a, c, LengthCons);
    if (remove) {
        if (cons) {
            command(tr("Remove Length"), [&] {
                cons->remove(undoStack());
                return true;
            });
            refresh(false);
        }
        return;
    }
    ValueEdit e;
    e.stepName = tr("Set Length");
    e.cons = cons;
    // Has to be the same index as in val(2) below, since valueEdit reads and moves the value
    // through it.
    e.valueIndex = 2;
    // Without a constraint the dialog starts from the measured distance.
    e.present = cons ? double(cons->val(2)->value) : double(Vertex::delta(a, c));
    e.shown = double(float(e.present) / upmOf(carvingOf(a)));
    e.carving = carvingOf(a);
    e.make = [a, c](ConsValue* value, Undo* u) -> Constraint* {
        return new DistanceCons(a, c, value, Constraint::Both, u);
    };
    valueEdit(e);
}

// consB is the corner of the angle and consA and consC lie on its arms. As in editLength, a
// nonzero remove only deletes.
void CanvasCommands::editAngle(int remove)
{
    if (!consA || !consB || !consC)
        return;
    Vertex *a = consA, *b = consB, *c = consC;
    AngleCons* cons = angleConstraint(a, b, c);
    if (remove) {
        if (cons) {
            command(tr("Remove Angle"), [&] {
                cons->remove(undoStack());
                return true;
            });
            refresh(false);
        }
        return;
    }
    ValueEdit e;
    e.stepName = tr("Set Angle");
    e.cons = cons;
    e.valueIndex = 3;
    e.precision = 1;
    // Keeps valueEdit from multiplying the typed degrees by the cells per measure unit.
    e.length = false;
    e.carving = carvingOf(b);
    if (cons) {
        e.present = double(cons->val(3)->value);
    } else {
        e.present = double(AngleCons::angle(a, b, c));
        // A new angle constraint measures at most 180 degrees: the other
        // way round when the geometry measures more.
        if (e.present > 180) {
            // A measured 270 degrees becomes 90 with a and c exchanged.
            e.present = 360 - e.present;
            std::swap(a, c);
        }
    }
    e.shown = e.present;
    // Copies the points, so it must be created after the exchange above; otherwise the constraint
    // would measure the other side of the angle.
    e.make = [a, b, c](ConsValue* value, Undo* u) -> Constraint* { return new AngleCons(a, b, c, value, u); };
    valueEdit(e);
}

void CanvasCommands::editRadius(int remove)
{
    Vertex* v = consA;
    if (!v)
        return;
    if (remove) {
        command(tr("Remove Radius"), [&] {
            // Passing the present radius with false releases it without changing its size.
            v->setRadius(v->radius(), false);
            return true;
        });
        refresh(false);
        return;
    }
    CanvasHost* h = m_w->host();
    if (!h)
        return;
    const float upm = upmOf(carvingOf(v));
    CanvasHost::ValueAsk ask;
    ask.pos = cursorPos();
    ask.value = double(float(v->radius()) / upm);
    ask.precision = 3;
    // A typed value that is no number leaves the radius as it was (it was
    // once taken as 0 and fixed there).
    if (!h->askValue(ask) || !ask.valid)
        return;
    const bool ok = command(tr("Set Radius"), [&] {
        return v->setRadius(Dim(double(float(ask.typed) * upm)), true) && carvingOf(v)->recenter();
    });
    if (!ok) {
        constraintError();
        return;
    }
    refresh(true);
}

// ---------------------------------------------------------------- vertex commands

void CanvasCommands::setForm(int form)
{
    Vertex* v = menuSegVertex;
    if (!v)
        return;
    // A refused form is dropped silently, whereas setIntersect below reports a refused join.
    if (command(tr("Set Form"), [&] { return v->_setForm(Vertex::Form(form), true); }, false))
        refresh(true);
}

void CanvasCommands::setIntersect(int join)
{
    Vertex* v = menuVertex;
    if (!v)
        return;
    const bool ok = command(tr("Set Intersect"), [&] {
        v->autoCtrlPts = false;
        return v->_setIntersect(Vertex::Intersect(join), true);
    });
    if (ok)
        refresh(true);
    else
        constraintError();
}

void CanvasCommands::toggleArcDir()
{
    Vertex* v = menuSegVertex;
    if (!v)
        return;
    if (command(tr("Toggle Arc"), [&] { return v->reverseArc(!v->arcReversed()); }, false))
        refresh(true);
}

// Acts on the segment from menuSegVertex to the next point: 1 makes it level, 2 makes it upright,
// 3 asks for an angle, and any other value removes what holds its direction. The last point of an
// open outline starts no segment, so nothing happens there.
void CanvasCommands::orientSelected(int which)
{
    Vertex* v = menuSegVertex;
    Vertex* n = v ? v->next() : nullptr;
    if (!v || !n)
        return;
    DistanceCons* c = distConstraint(v, n, HeldEither);
    if (which == 3) {
        CanvasHost* h = m_w->host();
        if (!h)
            return;
        CanvasHost::ValueAsk ask;
        ask.pos = cursorPos();
        ask.value = double(v->angle());
        ask.precision = 1;
        if (!h->askValue(ask) || !ask.valid)
            return;
        const bool ok = command(tr("Set Angle"), [&] {
            // The old tie goes first, because one that holds the segment level would contradict a
            // typed angle of 30 degrees.
            if (c)
                c->remove(undoStack());
            return v->setAngle(Dim(ask.typed));
        });
        if (ok)
            refresh(true);
        else
            constraintError();
        return;
    }
    if (which == 1 || which == 2) {
        // Equal y values make the segment level and equal x values make it upright, so the axis
        // named is the one whose difference is held at zero.
        const Constraint::Axis axis = which == 1 ? Constraint::Y : Constraint::X;
        // Already held this way, so no step is added to the undo stack.
        if (c && c->axis == axis)
            return;
        const bool ok = command(tr("Constrain Line"), [&] {
            Undo* u = undoStack();
            if (c)
                c->remove(u);
            // A fixed angle and the new tie would both decide the segment's direction.
            if (v->hasAngle())
                v->clrAngle();
            auto* made = new DistanceCons(v, n, ConsValue::zero(), axis, u);
            return made->activate(SolveFull, u) && carvingOf(v)->recenter();
        });
        if (ok)
            refresh(true);
        else
            constraintError();
        return;
    }
    // Tested outside the command so that a free segment adds no step.
    if (c || v->hasAngle())
        command(tr("Remove Constraint"), [&] {
            if (c)
                c->remove(undoStack());
            if (v->hasAngle())
                v->clrAngle();
            return true;
        });
}

// Inserts a point where the outline is nearest to the last click. The path is probed here before
// the step is opened, so that a miss leaves no step; insertOnSegment probes again because
// breakCarving calls it directly. The answer can be null although a point was inserted, namely
// when its Bezier segment could not be divided.
Vertex* CanvasCommands::splitCarving(Carving* c, bool distanceVertex)
{
    if (!c)
        c = menuCarving;
    if (!c || !c->getSmPath())
        return nullptr;
    long index = -1;
    double distance = 0;
    c->getSmPath()->nearestPoint(int(clickX.value()), int(clickY.value()), &index, &distance);
    if (index < 0)
        return nullptr;
    Vertex* added = nullptr;
    command(tr("Insert Vertex"), [&] { return insertOnSegment(c, distanceVertex, &added); });
    refresh(true);
    return added;
}

// Does the insertion for splitCarving and breakCarving and opens no step itself, so it has to run
// inside the caller's command. True with a null out means that the point was added but the curve
// around it was not divided.
bool CanvasCommands::insertOnSegment(Carving* c, bool distanceVertex, Vertex** out)
{
    Vertex*& added = *out;
    added = nullptr;
    SmPath* path = c ? c->getSmPath() : nullptr;
    if (!path)
        return false;
    long index = -1;
    double distance = 0;
    const QPoint nearest = path->nearestPoint(int(clickX.value()), int(clickY.value()), &index, &distance);
    if (index < 0)
        return false;
    // Turns the path's segment index into the ordinal of the outline vertex that starts it. With
    // no flip or both, path and vertices run the same way, so index 2 is the third vertex. A
    // single flip reverses the path: with a count of 5, index 0 is vertex 5 and index 2 is vertex
    // 3.
    const int n = c->hFlipped == c->vFlipped ? int(index) + 1 : path->count() - int(index);
    Vertex* start = nullptr;
    int seen = 0;
    // Other kinds of vertices share this list, so only outline ones are counted.
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::Outline && ++seen == n) {
            start = v;
            break;
        }
    // The control points of the segment being split are remembered and
    // put back before the Bezier split, so that an undo restores them.
    double nx = 0, ny = 0, px = 0, py = 0;
    Vertex* next = start ? start->next() : nullptr;
    const bool bezier = next && start->form() == Vertex::BezierForm;
    if (bezier) {
        start->getNextBezierControlPoint(nx, ny);
        next->getPrevBezierControlPoint(px, py);
    }
    int position = 0;
    // addVertex below wants a position along the outline, not a point on the canvas.
    if (!c->distanceAtPoint(Dim(nearest.x()), Dim(nearest.y()), &position))
        return false;
    added = c->addVertex(distanceVertex ? Vertex::Placed : Vertex::Outline, position);
    if (!added)
        return false;
    // The saved control points are valid only if the segment was a Bezier before the insertion,
    // hence the test of bezier as well as of the new point's form.
    if (added->form() == Vertex::BezierForm && added->prev() && added->next() && bezier) {
        added->prev()->setNextBezierControlPoint(nx, ny, nullptr);
        added->next()->setPrevBezierControlPoint(px, py, nullptr);
        if (!splitBezier(added)) {
            added = nullptr;
            return true; // the vertex stays, as the shape does
        }
    }
    return true;
}

// Divides the curve between v's outline neighbours at v, so that the two new segments together
// keep its shape. The neighbours' control points must still be those of the undivided curve, which
// is why insertOnSegment puts them back first.
bool CanvasCommands::splitBezier(Vertex* v)
{
    Vertex* p = v ? v->prev(Vertex::Outline) : nullptr;
    Vertex* n = v ? v->next(Vertex::Outline) : nullptr;
    if (!p || !n)
        return false;
    double c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    p->getNextBezierControlPoint(c1x, c1y);
    n->getPrevBezierControlPoint(c2x, c2y);
    // The whole curve: start, its outgoing control point, the end's incoming one, and the end. A
    // successful split leaves the first half in b and puts the second half in second.
    DoublePoint b[4] = {{double(p->x()), double(p->y())}, {c1x, c1y}, {c2x, c2y}, {double(n->x()), double(n->y())}};
    DoublePoint second[4];
    // A failure returns before any vertex has been touched.
    if (!SplineUtil::splitBezier(DoublePoint{double(v->x()), double(v->y())}, b, second, 20))
        return false;
    // v goes to the point where the halves meet. Splitting (0,0), (0,4), (4,4), (4,0) in the
    // middle moves v to (2,3), gives it the control points (1,3) and (3,3), and shortens the
    // neighbours' to (0,2) and (4,2).
    v->move(Dim(b[3].x), Dim(b[3].y), nullptr);
    p->setNextBezierControlPoint(b[1].x, b[1].y, nullptr);
    v->setPrevBezierControlPoint(b[2].x, b[2].y, nullptr);
    v->setNextBezierControlPoint(second[1].x, second[1].y, nullptr);
    n->setPrevBezierControlPoint(second[2].x, second[2].y, nullptr);
    return true;
}

// Opens a closed outline at v, or cuts an open one in two there. It needs a surrounding command,
// as its callers provide.
bool CanvasCommands::doBreak(Vertex* v)
{
    Carving* c = carvingOf(v);
    if (!c)
        return false;
    // A closed outline stays one carving. Auto close is switched off only once the outline has
    // been reordered at v.
    if (c->autoClose)
        return c->reorder(v) && c->setAutoClose(false);
    // An open outline splits at a point between its ends; at an end there
    // is nothing to split (the copy would hold that one point alone).
    if (!v->prev() || !v->next())
        return false;
    auto* copy = new Carving(c, MirrorBroken, D<Dim>(Dim(0.0), Dim(0.0)));
    copy->setSelected(false, true);
    // Both parts need a point at the break: A, B, C, D broken at B leaves A, B here and gives the
    // copy its own B followed by C and D.
    Vertex* first = copy->addVertex(v->x(), v->y(), v->type(), v->form(), v->intersect(), nullptr);
    if (!first)
        return false;
    double x = 0, y = 0;
    // The outgoing control point belongs to the segment that moves to the copy. v becomes an end,
    // so its own is drawn back onto the point.
    if (v->getNextBezierControlPoint(x, y)) {
        first->setNextBezierControlPoint(x, y, nullptr);
        v->setNextBezierControlPoint(double(v->x()), double(v->y()), nullptr);
    }
    // The points beyond v go to the copy, which starts at v's place.
    return v->sendTo(copy, nullptr, true);
}

void CanvasCommands::splitCarving()
{
    // Tool 17 is CanvasTool::Route; with it the click inserts a Placed point instead of an outline
    // one.
    splitCarving(menuCarving, m_w->currentTool() == 17);
}

void CanvasCommands::breakCarving()
{
    Carving* c = menuCarving;
    if (!c)
        return;
    // The point is inserted inside this step: a step of its own would
    // take over the empty "Break Figure" step and its name.
    const bool ok = command(QStringLiteral("Break Figure"), [&] {
        // v is tested as well as the result, because insertOnSegment can succeed and still leave
        // it null.
        Vertex* v = nullptr;
        return insertOnSegment(c, false, &v) && v && doBreak(v);
    });
    if (ok)
        refresh(true);
}

// Adds a point beside the menu's vertex. With (0, 0) and a next point at (10, 4) it lands at (5,
// 2); at the last point it goes halfway back to the previous one; a lone point gets a neighbour
// one measure unit along x.
void CanvasCommands::splitVertex()
{
    Vertex* v = menuVertex;
    Carving* c = carvingOf(v);
    if (!c)
        return;
    const bool ok = command(tr("Insert Vertex"), [&] {
        Vertex* added = nullptr;
        if (v->type() == Vertex::Outline) {
            Vertex* n = v->next(Vertex::Outline);
            Vertex* p = v->prev(Vertex::Outline);
            auto mid = [](const Dim& a, const Dim& b) { return Dim((a.value() + b.value()) / 2); };
            if (n)
                added = c->addVertex(mid(v->x(), n->x()), mid(v->y(), n->y()), Vertex::Outline, v->form(),
                                     v->intersect(), n);
            else if (p)
                added = c->addVertex(mid(p->x(), v->x()), mid(p->y(), v->y()), Vertex::Outline, v->form(),
                                     v->intersect(), v);
            else
                added = c->addVertex(Dim(v->x().value() + c->board()->upm), v->y(), Vertex::Outline, v->form(),
                                     v->intersect(), nullptr);
        } else {
            // A vertex of another kind gets an outline corner at its own place, put in before it.
            added = c->addVertex(v->x(), v->y(), Vertex::Outline, Vertex::LineForm, Vertex::Corner, v);
        }
        return added != nullptr;
    }, false);
    if (ok)
        refresh(true);
}

void CanvasCommands::breakVertex()
{
    Vertex* v = menuVertex;
    Carving* c = carvingOf(v);
    if (!c)
        return;
    // An end of an open outline that is joined to nothing: nothing to
    // break, and no step to undo.
    if (!c->autoClose && (!v->prev() || !v->next()) && !v->isConnected())
        return;
    const bool ok = command(QStringLiteral("Break Figure"), [&] {
        // For a connected point, breaking means parting the connection, and the outline itself is
        // not cut.
        if (v->isConnected()) {
            if (!v->disconnect())
                return false;
            // Moves the freed point a quarter inch along both axes, so that it no longer lies on
            // its former partner: 100 cells at 400 per inch.
            const double step = double(c->board()->unitsPerInch) / 4;
            return v->move(Dim(v->x().value() + step), Dim(v->y().value() + step), nullptr);
        }
        return doBreak(v);
    });
    if (ok)
        refresh(true);
}

void CanvasCommands::delVertex()
{
    Vertex* v = menuVertex;
    Carving* c = carvingOf(v);
    if (!c)
        return;
    // Cleared before the deletion so that no later menu command reaches the removed vertex.
    menuVertex = nullptr;
    const bool ok = command(QStringLiteral("Remove Vertex"), [&] {
        if (!c->delVertex(v))
            return false;
        // One outline point makes no figure, so a line of two points disappears entirely when
        // either is deleted.
        int left = 0;
        for (Vertex* w : c->vertices())
            left += w->type() == Vertex::Outline ? 1 : 0;
        if (left <= 1)
            c->remove(true);
        return true;
    }, false);
    if (ok)
        refresh(true);
}

// ---------------------------------------------------------------- trim

bool CanvasCommands::doTrim(Carving* c)
{
    if (!c || c->type == Carving::Circle || !c->board())
        return false;
    Board* b = c->board();
    const Face f = c->face();
    const bool ok = command(QStringLiteral("Trim Carving"), [&] {
        SmPath* path = c->getSmPath();
        if (!path)
            return false;
        // Crossings from an earlier trim would otherwise be mixed with the ones gathered below.
        path->clearIntersectionInfo();
        QList<Carving*> selected;
        CarvingIterator it(b->nodes(f), CarvingNodeIterator::SelectedOnly);
        for (Carving* o = it.toFirst(); o; o = it.next()) {
            selected.append(o);
            if (o != c)
                if (SmPath* cutter = o->getSmPath())
                    path->intersect(cutter);
        }
        // The loop skipped c, so this call adds the path's crossings with itself.
        path->intersect();
        SmPath before, after;
        if (!path->splitPath(int(clickX.value()), int(clickY.value()), &before, &after))
            return false;
        // split does not hand back the carvings it makes. They are found afterwards as the
        // selected ones that are absent from this list.
        QList<Carving*> old;
        CarvingIterator all(b->nodes(f));
        for (Carving* o = all.toFirst(); o; o = all.next())
            old.append(o);
        if (!c->split(&before, &after, Carving::BezierStart::Untouched))
            return false;
        CarvingIterator now(b->nodes(f));
        for (Carving* o = now.toFirst(); o; o = now.next())
            if (!old.contains(o) && o->isSelected())
                selected.append(o);
        // c leaves the list before it is removed, so the joining below never touches its vertices.
        selected.removeAll(c);
        c->remove(true);
        CanvasHost* h = m_w->host();
        // Without a host the ends are joined as well.
        if (!h || h->autoJoinOn()) {
            // The ends the trim left at one place are joined again.
            QList<Vertex*> ends;
            for (Carving* o : std::as_const(selected)) {
                if (Vertex* first = o->first(Vertex::Outline))
                    ends.append(first);
                if (Vertex* last = o->last(Vertex::Outline))
                    ends.append(last);
            }
            // Each round takes one end and joins it to the first other end at exactly the same
            // place, then drops both, so an end is joined at most once. Ends at P, Q, P, R give
            // one join at P. A carving with a single outline point is listed twice, which the test
            // w == v catches.
            while (ends.size() >= 2) {
                Vertex* v = ends.takeFirst();
                for (int i = 0; i < ends.size(); ++i) {
                    Vertex* w = ends[i];
                    if (w == v || w->x() != v->x() || w->y() != v->y())
                        continue;
                    // Two separate pieces meet here, so a tangent join is turned into a corner
                    // before they are connected.
                    for (Vertex* j : {v, w})
                        if (j->intersect() == Vertex::Tangent)
                            j->_setIntersect(Vertex::Corner, true);
                    v->connect(w);
                    ends.removeAt(i);
                    break;
                }
            }
        }
        return true;
    });
    if (ok)
        refresh(true);
    return ok;
}

// ---------------------------------------------------------------- line tools

void CanvasCommands::undoLastVertex()
{
    CanvasInputControl* in = m_w->inputControl();
    Carving* fig = in->figure();
    Vertex* last = fig ? fig->last(Vertex::Outline) : nullptr;
    if (!last)
        return;
    command(tr("Undo Last Vertex"), [&] {
        if (!fig->delVertex(last))
            return false;
        Vertex* now = fig->last(Vertex::Outline);
        // The tool would otherwise go on from the deleted vertex. This is null when the figure's
        // only point was taken back.
        in->setExtendVertex(now);
        // A smart Bezier click may have set this point to line form for the straight segment just
        // removed; Bezier form lets the next segment curve again.
        if (now && now->form() == Vertex::LineForm)
            now->_setForm(Vertex::BezierForm, true);
        return true;
    }, false);
    refresh(false);
}

void CanvasCommands::toggleIntersect()
{
    Carving* fig = m_w->inputControl()->figure();
    Vertex* v = fig ? fig->last(Vertex::Outline) : nullptr;
    // Smooth joins have no counterpart to switch to, so they are left alone.
    if (!v || (v->intersect() != Vertex::Corner && v->intersect() != Vertex::Tangent))
        return;
    command(tr("Toggle Intersect"), [&] {
        if (v->intersect() == Vertex::Corner) {
            v->_setIntersect(Vertex::Tangent, true);
        } else {
            v->_setIntersect(Vertex::Corner, true);
            // Tool 9 is the smart Bezier. Its corner gets an outgoing control point lying on the
            // point itself, so the tangent's old direction no longer bends the next segment.
            if (m_w->currentTool() == 9)
                v->setNextBezierControlPoint(v->x().value(), v->y().value(), nullptr);
        }
        return true;
    }, false);
    refresh(false);
}

void CanvasCommands::endSmartBezierTool()
{
    cancelAction();
    m_w->inputControl()->endTool(false);
}
