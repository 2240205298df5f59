// Editing a carving's vertex list: adding by position or by distance,
// midpoints, moving between carvings, removing, reordering, relinking and
// closing. Changes on a linked copy go to its master; changes on a master
// are repeated in every sibling at the same list index.
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include <QtDebug>
#include <map>

namespace {
// An index of -1, which indexOf gives for a vertex not in the list, yields null here, so lookups
// across a family can be chained without a check at each step.
Vertex* atIndex(const VertexList& list, int i) { return i >= 0 && i < list.size() ? list[i] : nullptr; }
} // namespace

Vertex* Carving::first(Vertex::Type t) const
{
    for (Vertex* v : m_vertices)
        if (v->type() == t)
            return v;
    return nullptr;
}

Vertex* Carving::last(Vertex::Type t) const
{
    for (int i = int(m_vertices.size()) - 1; i >= 0; --i)
        if (m_vertices[i]->type() == t)
            return m_vertices[i];
    return nullptr;
}

int Carving::lineCount() const
{
    if (!hasDrawnPoints(type))
        return 0;
    // Only VDimension points start a line; midpoints, segment marks and the rest of the list are
    // not counted.
    int n = 0;
    for (Vertex* v : m_vertices)
        if (v->type() == Vertex::VDimension)
            ++n;
    // Each point starts one line on a closed outline, while the last point of an open one starts
    // none: four points give 4 lines closed and 3 open, and an empty list gives 0 either way.
    return autoClose || n == 0 ? n : n - 1;
}

// Succeeds only with exactly two VDimension points. Counting goes on past the second so that three
// or more are refused, and the outputs are left untouched on failure.
bool Carving::angleVertices(Vertex** a, Vertex** b) const
{
    Vertex* found[2] = {nullptr, nullptr};
    int n = 0;
    for (Vertex* v : m_vertices)
        if (v->type() == Vertex::VDimension) {
            if (n < 2)
                found[n] = v;
            ++n;
        }
    if (n != 2)
        return false;
    *a = found[0];
    *b = found[1];
    return true;
}

void Carving::removeConstraints(bool undoable)
{
    // The walk is over a copy of the list, so a change to m_vertices while constraints are removed
    // cannot disturb it.
    const VertexList list = m_vertices;
    for (Vertex* v : list)
        v->removeConstraints(undoable);
}

// Rebuilds the neighbour links from list order, with a separate chain for each vertex type, so a
// VSegment lying between two VDimension points does not come between them. Call it after the list
// or autoClose changes by a path that does not relink.
void Carving::updateVertices(bool refresh)
{
    std::map<int, Vertex*> firstOf, lastOf;
    for (Vertex* v : m_vertices) {
        // A midpoint's own links name the two points it lies between, not its list neighbours, so
        // they must survive this pass; the third loop reads them.
        if (v->type() == Vertex::VMidpoint)
            continue;
        v->_midpoint = nullptr;
        v->_next = nullptr;
        // The map entry is null for the first vertex of a type, which therefore starts its chain
        // with no previous vertex.
        Vertex*& l = lastOf[v->type()];
        v->_prev = l;
        if (l)
            l->_next = v;
        else
            firstOf[v->type()] = v;
        l = v;
    }
    if (autoClose)
        for (auto& [t, f] : firstOf) {
            Vertex* l = lastOf[t];
            // A type with a single vertex is not linked to itself, so its prev and next stay null
            // even on a closed outline.
            if (l && l != f) {
                l->_next = f;
                f->_prev = l;
            }
        }
    // The first loop cleared the points' midpoint links, and they are restored here from the
    // midpoint's side. The contains test keeps a midpoint from being attached to a point that has
    // left this list.
    for (Vertex* v : m_vertices)
        if (v->type() == Vertex::VMidpoint && v->_prev && m_vertices.contains(v->_prev))
            v->_prev->_midpoint = v;
    if (refresh && !master)
        for (Vertex* v : m_vertices)
            v->chkCenter(true);
}

// Adds a vertex in front of `before`, or at the end when that is null, in this carving and all its
// siblings. For a drawn outline it also splits the segment the point falls in and renews the
// midpoints on both sides. Returns this carving's own vertex, or null when the change was refused.
Vertex* Carving::addVertex(Dim x, Dim y, Vertex::Type t, Vertex::Form form, Vertex::Intersect join, Vertex* before,
                           BezierStart bezier)
{
    if (master) {
        Sibling m = masterOf();
        // Carried from this carving's frame into the master's.
        D<Dim> p = m.carving->mapToSibling(Sibling{this, m.type}, x, y);
        // The lists of a family run in parallel, so a vertex is translated between two carvings by
        // its index, here on the way to the master and again for the result.
        int bi = before ? int(m_vertices.indexOf(before)) : -1;
        Vertex* mb = atIndex(m.carving->m_vertices, bi);
        Vertex* nv = m.carving->addVertex(p.x, p.y, t, form, join, mb, bezier);
        return nv ? atIndex(m_vertices, int(m.carving->m_vertices.indexOf(nv))) : nullptr;
    }
    Undo* u = undoStack();
    auto insertEverywhere = [&](Vertex* v, int index) {
        // siblings() leaves out this carving, so its own vertex is inserted separately below. The
        // same index serves every list, which keeps them parallel.
        for (const Sibling& s : siblings()) {
            auto* sv = new Vertex(s.carving, v, s.type, nullptr, nullptr);
            sv->insert(index, u != nullptr, true, true);
        }
        v->insert(index, u != nullptr, true, true);
    };
    // Kinds without drawn points take the bare vertex: form, join, midpoints and recentring do not
    // apply.
    if (!hasDrawnPoints(type)) {
        int index = before ? int(m_vertices.indexOf(before)) : -1;
        auto* v = new Vertex(this, t, x, y);
        insertEverywhere(v, index);
        return v;
    }
    // Midpoints are appended at the end of the list, so their index says nothing about the
    // outline's order. The point that follows the midpoint is used as the place instead.
    if (before && before->type() == Vertex::VMidpoint) {
        Vertex *p = nullptr, *n = nullptr;
        before->findPeers(&p, &n);
        before = n;
    }
    int index = before ? int(m_vertices.indexOf(before)) : -1;
    // Several steps follow that can fail late; the checkpoint lets them be undone as one.
    UndoEvent* mark = u ? u->checkPoint(QString()) : nullptr;
    auto* v = new Vertex(this, t, x, y);
    insertEverywhere(v, index);
    bool formSet = true;
    if (t == Vertex::VDimension) {
        formSet = v->_setForm(form, true);
        v->_setIntersect(join, true);
        Vertex* p = v->prev();
        if (v->form() == Vertex::FBezier && p && bezier != BezierStart::Untouched && v->prevBezPt) {
            if (bezier == BezierStart::OnPoint) {
                v->prevBezPt->moveTo(Dim(0), Dim(0), SolveQuick, u);
                if (p->form() == Vertex::FBezier && !(p->nextBezPt && p->nextBezPt->isSet()))
                    p->updateTangentBezPoint(true, false);
            } else {
                // The handle is given relative to its point and placed a third of the way back to
                // the previous one: with p at x = 0 and the new point at x = 9 it is moved to -3.
                v->prevBezPt->moveTo(Dim((p->x().value() - x.value()) / 3), Dim((p->y().value() - y.value()) / 3),
                                     SolveQuick, u);
                if (p->intersect() == Vertex::ITangent && !(p->nextBezPt && p->nextBezPt->isSet()))
                    p->fixBezierTangent();
            }
        }
        Vertex* n = v->next();
        if (p && n && p != n) {
            // This midpoint belonged to the segment from p to n, which no longer exists. It has to
            // go first, because makeMidpoint returns a midpoint that is already there instead of
            // making one.
            if (Vertex* old = p->midpoint())
                rmVertex(old);
            // The arc that starts at p now ends at the new point, so its centre is set again from
            // its present value.
            if (p->form() == Vertex::FArc && p->centerPt() && p->centerPt()->set) {
                D<Dim> c = p->center();
                p->setCenter(c.x, c.y, true, nullptr, true);
            }
        }
        if (p && p->form() != Vertex::FBezier)
            makeMidpoint(p, v);
        if (n && v->form() != Vertex::FBezier)
            makeMidpoint(v, n);
    }
    if (!recenter() || !formSet) {
        if (u)
            u->undo(mark, true);
        return nullptr;
    }
    return v;
}

// Adds a vertex at a distance along the outline. A VDimension point takes the form and join of the
// point before it; a VSegment keeps the distance itself rather than a position. Other types are
// refused with null.
Vertex* Carving::addVertex(Vertex::Type t, int dist)
{
    if (master) {
        Sibling m = masterOf();
        Vertex* nv = m.carving->addVertex(t, dist);
        return nv ? atIndex(m_vertices, int(m.carving->m_vertices.indexOf(nv))) : nullptr;
    }
    Dim x, y;
    Vertex *before = nullptr, *after = nullptr;
    if (!pointAtDistance(dist, &x, &y, &before, &after, t))
        return nullptr;
    if (t == Vertex::VDimension) {
        Vertex::Form f = before ? before->form() : Vertex::FLine;
        Vertex::Intersect j = before ? before->intersect() : Vertex::ICorner;
        return addVertex(x, y, t, f, j, after);
    }
    if (t != Vertex::VSegment)
        return nullptr;
    Undo* u = undoStack();
    // Looked up once before any insertion, so the same slot is used in this list and in each
    // sibling's.
    int index = after ? int(m_vertices.indexOf(after)) : -1;
    auto* v = new Vertex(this, Vertex::VSegment, dist);
    v->insert(index, u != nullptr, true, true);
    for (const Sibling& s : siblings()) {
        auto* sv = new Vertex(s.carving, v, MirrorSegment, nullptr, nullptr);
        sv->insert(index, u != nullptr, true, true);
    }
    return v;
}

// Makes the midpoint of the segment from a to b, with the constraints that hold it, and repeats
// the point in the siblings. Null means the points are missing, equal or not in the list, or that
// a's form has no midpoint.
Vertex* Carving::makeMidpoint(Vertex* a, Vertex* b)
{
    if (!a || !b || a == b)
        return nullptr;
    int ai = int(m_vertices.indexOf(a)), bi = int(m_vertices.indexOf(b));
    if (ai < 0 || bi < 0)
        return nullptr;
    if (a->midpoint())
        return a->midpoint();
    if (master) {
        Sibling m = masterOf();
        Vertex* r = m.carving->makeMidpoint(atIndex(m.carving->m_vertices, ai), atIndex(m.carving->m_vertices, bi));
        return r ? atIndex(m_vertices, int(m.carving->m_vertices.indexOf(r))) : nullptr;
    }
    if (!a->hasMidpoint())
        return nullptr;
    // A spiral's midpoint starts out on a itself; for other forms it starts halfway, so (2, 0) and
    // (6, 4) give (4, 2).
    Dim x = a->x(), y = a->y();
    if (a->form() != Vertex::FSpiral) {
        x = Dim((a->x().value() + b->x().value()) / 2);
        y = Dim((a->y().value() + b->y().value()) / 2);
    }
    Undo* u = undoStack();
    auto* mid = new Vertex(this, Vertex::VMidpoint, x, y);
    // The end points must be set by hand: the midpoint goes to the end of the list, and
    // updateVertices finds its segment through these links alone.
    mid->_prev = a;
    mid->_next = b;
    // Appending leaves ai and bi valid for the sibling lookups below.
    mid->insert(-1, u != nullptr, true, true);
    double upi = m_board ? m_board->unitsPerInch : 1.0;
    if (a->form() == Vertex::FSine) {
        // Amplitude and wavelength are created only when a has none, one inch in board units, so
        // values already set are kept. Both sine constraints share them, which keeps the two ends
        // of the segment in step.
        if (!a->_amplitude)
            a->_amplitude = ConsValue::global(Dim(upi), false);
        if (!a->_wavelength)
            a->_wavelength = ConsValue::global(Dim(upi), false);
        (new SineCons(a, mid, a->_amplitude, a->_wavelength, false, 0.0, u))->activate(SolveNone, u);
        (new SineCons(b, mid, a->_amplitude, a->_wavelength, true, 0.0, u))->activate(SolveNone, u);
    } else if (a->form() == Vertex::FSpiral) {
        if (!a->_amplitude)
            a->_amplitude = ConsValue::global(Dim(upi / 2), false);
        (new SpiralCons(a, mid, a->_amplitude, false, 0.0, u))->activate(SolveNone, u);
        (new SpiralCons(b, mid, a->_amplitude, true, 0.0, u))->activate(SolveNone, u);
    } else {
        (new MidpointCons(mid, a, b, nullptr))->activate(SolveFull, nullptr);
    }
    for (const Sibling& s : siblings()) {
        auto* sv = new Vertex(s.carving, mid, s.type, nullptr, nullptr);
        sv->_prev = atIndex(s.carving->m_vertices, ai);
        sv->_next = atIndex(s.carving->m_vertices, bi);
        sv->insert(-1, u != nullptr, true, true);
    }
    return mid;
}

// Removes the vertex at one index from the whole family. It neither renews midpoints nor
// recentres; delVertex does that around it.
bool Carving::rmVertex(Vertex* v)
{
    // The index is taken before anything is removed, since it is the only tie to the siblings'
    // vertices.
    int idx = int(m_vertices.indexOf(v));
    if (idx < 0)
        return false;
    bool undoable = undoStack() != nullptr;
    for (const Sibling& s : siblings())
        if (Vertex* sv = atIndex(s.carving->m_vertices, idx))
            sv->remove(undoable, true, true);
    v->remove(undoable, true, true);
    return true;
}

// Deletes a drawn point or a segment mark, going through the master when called on a copy. Other
// types, midpoints among them, are refused, as they follow from their points.
bool Carving::delVertex(Vertex* v)
{
    int idx = int(m_vertices.indexOf(v));
    if (idx < 0)
        return false;
    if (master) {
        Sibling m = masterOf();
        return m.carving->delVertex(atIndex(m.carving->m_vertices, idx));
    }
    if (v->type() == Vertex::VDimension && hasDrawnPoints(type)) {
        Undo* u = undoStack();
        UndoEvent* mark = u ? u->checkPoint(QString()) : nullptr;
        // Both neighbours are read before the removal, while v is still linked between them.
        Vertex* p = v->prev();
        Vertex* n = v->next();
        if (Vertex* m = v->midpoint())
            rmVertex(m);
        if (p && p->midpoint())
            rmVertex(p->midpoint());
        rmVertex(v);
        // The two old segments become one, which needs its own midpoint. At the end of an open
        // outline one neighbour is null and nothing is made; if p and n are the same point,
        // makeMidpoint declines.
        if (p && n && p->form() != Vertex::FBezier)
            makeMidpoint(p, n);
        if (!recenter()) {
            if (u)
                u->undo(mark, true);
            return false;
        }
        return true;
    }
    if (v->type() == Vertex::VSegment) {
        // The selection falls back to the carving's main cut before the vertex that holds the
        // selected one goes.
        if (selectedCut && selectedCut == v->cut)
            selectedCut = cut;
        return rmVertex(v);
    }
    return false;
}

// Moves the vertex object itself to another carving. The copies of it in the source family are
// removed, and new ones are built for the target's family.
bool Carving::mvVertex(Vertex* v, VertexOwner* targetOwner, Vertex* before)
{
    auto* target = dynamic_cast<Carving*>(targetOwner);
    int idx = int(m_vertices.indexOf(v));
    if (!target || idx < 0)
        return false;
    bool undoable = undoStack() != nullptr;
    v->remove(undoable, true, false);
    for (const Sibling& s : siblings())
        if (Vertex* sv = atIndex(s.carving->m_vertices, idx))
            sv->remove(undoable, true, true);
    if (!v->reparent(target))
        return false;
    // Looked up after the removal, so it also holds when the target is this carving: moving A
    // before C in A B C finds C at 1 and gives B A C.
    int index = before ? int(target->m_vertices.indexOf(before)) : -1;
    if (target->master) {
        Sibling tm = target->masterOf();
        auto* mv = new Vertex(tm.carving, v, tm.type, nullptr, nullptr);
        // The master's siblings include the target, which is skipped because it receives v itself
        // further down.
        for (const Sibling& s : tm.carving->siblings())
            if (s.carving != target)
                (new Vertex(s.carving, mv, s.type, nullptr, nullptr))->insert(index, undoable, true, true);
        mv->insert(index, undoable, true, true);
    } else {
        for (const Sibling& s : target->siblings())
            (new Vertex(s.carving, v, s.type, nullptr, nullptr))->insert(index, undoable, true, true);
    }
    v->insert(index, undoable, true, false);
    return true;
}

bool Carving::reorder(Vertex* v)
{
    int idx = int(m_vertices.indexOf(v));
    if (master) {
        Sibling m = masterOf();
        return m.carving->reorder(atIndex(m.carving->m_vertices, idx));
    }
    // Only a closed outline can start at another point without changing its shape.
    if (!hasDrawnPoints(type) || !autoClose || idx < 0)
        return false;
    bool ok = _reorder(idx);
    for (const Sibling& s : siblings()) {
        if (!ok)
            break;
        ok = s.carving->_reorder(idx);
    }
    return ok;
}

bool Carving::_reorder(int index)
{
    Vertex* target = atIndex(m_vertices, index);
    if (!target)
        return false;
    // Collected before anything moves, because reinserting changes the list being walked. Sending
    // these points to the end in their old order brings the target to the front: A B C D with
    // target C becomes C D A B.
    QList<Vertex*> before;
    for (Vertex* v : m_vertices) {
        if (v == target)
            break;
        if (v->type() == Vertex::VDimension)
            before.append(v);
    }
    bool undoable = undoStack() != nullptr;
    for (Vertex* v : before)
        if (!v->reinsert(-1, undoable, true))
            break;
    return true;
}

bool Carving::setAutoClose(bool close)
{
    if (master)
        return masterOf().carving->setAutoClose(close);
    if (autoClose == close || !hasDrawnPoints(type))
        return false;
    int count = 0;
    Vertex *firstPt = nullptr, *lastPt = nullptr;
    for (Vertex* v : m_vertices) {
        if (v->type() != Vertex::VDimension)
            continue;
        // A curved segment can enclose an area with fewer points, so a set arc or a Bezier counts
        // as two. An arc and a line make 3 and may close; two straight points make 2 and may not.
        bool two = (v->form() == Vertex::FArc && v->centerPt() && v->centerPt()->set) ||
                   v->form() == Vertex::FBezier;
        count += two ? 2 : 1;
        if (!firstPt)
            firstPt = v;
        lastPt = v;
    }
    Undo* u = undoStack();
    UndoEvent* mark = u ? u->checkPoint(QString()) : nullptr;
    auto fail = [&]() {
        if (u)
            u->undo(mark, true);
        return false;
    };
    if (close) {
        if (count < 3)
            return fail();
        // The closing segment runs from the last point back to the first and needs a midpoint like
        // any other, unless it is a Bezier.
        if (lastPt->form() != Vertex::FBezier)
            makeMidpoint(lastPt, firstPt);
        record(new UndoEvent(this, AutoCloseToggled));
        autoClose = true;
        setDirty();
    } else {
        setRegion(false);
        // On a closed outline the last point's midpoint belongs to the closing segment, which is
        // about to disappear.
        if (firstPt != lastPt && lastPt && lastPt->midpoint())
            rmVertex(lastPt->midpoint());
        autoClose = false;
        setDirty();
        record(new UndoEvent(this, AutoCloseToggled));
    }
    if (!recenter())
        return fail();
    // Ties the last point to the first, or parts them, according to the new autoClose.
    updateVertices(true);
    for (const Sibling& s : siblings()) {
        // A sibling already in the new state gets no event, since the event stands for a toggle.
        if (s.carving->autoClose == autoClose)
            continue;
        s.carving->record(new UndoEvent(s.carving, AutoCloseToggled));
        s.carving->autoClose = autoClose;
        s.carving->setDirty();
        s.carving->updateVertices(false);
    }
    return true;
}

namespace {
const char* typeName(int t)
{
    static const char* names[] = {"VDimension", "VMidpoint", "VRotate", "VSegment", "VCenter", "VCutout", "VAnchor"};
    // Types count from 1, so 3 reads entry 2, VRotate; a value outside 1 to 7 gives the error text
    // instead of reading past the table.
    return t >= 1 && t <= 7 ? names[t - 1] : "*** ERROR Invalid Vertex Type ***";
}
const char* formName(int f)
{
    static const char* names[] = {"FLine", "FSine", "FSpiral", "FOldArc", "FArc", "FBezier", "FSpline"};
    return f >= 1 && f <= 7 ? names[f - 1] : "*** ERROR Invalid Vertex Form ***";
}
const char* joinName(int j)
{
    static const char* names[] = {"ICorner", "ISpline", "ITangent", "IBezier"};
    return j >= 1 && j <= 4 ? names[j - 1] : "*** ERROR Invalid Vertex Intersect ***";
}
} // namespace

void Carving::dumpVertices() const
{
    QByteArray flipped = QByteArray("(H:") + (hFlipped ? "yes" : "no") + ") | (V:" + (vFlipped ? "yes" : "no") + ")";
    qDebug("Vertices for Carving %p: Flipped %.18s", static_cast<const void*>(this), flipped.constData());
    static const char* flagNames[] = {"VSticky", "VArcRev", "VMovingX", "VMovingY", "VHilite"};
    for (Vertex* v : m_vertices) {
        QByteArray flags = "Flags: ";
        bool firstFlag = true;
        // Bit b of the flags goes with entry b of the names, so flags of 5 print VSticky and
        // VMovingX.
        for (int b = 0; b < 5; ++b)
            if (v->flags & (1 << b)) {
                if (!firstFlag)
                    flags += ", ";
                flags += flagNames[b];
                firstFlag = false;
            }
        // The precisions cut long texts: VSticky, VArcRev and VMovingX together end as "VMovi" at
        // 30 characters, and an invalid form shows only "*** ERROR In".
        qDebug("Vertex (%p): type %s, (%8.3f, %8.3f), form %.12s, intersect %.12s, flags %.30s",
               static_cast<const void*>(v), typeName(v->type()), v->x().value(), v->y().value(),
               formName(v->form()), joinName(v->intersect()), flags.constData());
    }
    qDebug("********************");
}
