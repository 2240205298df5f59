// Placement of carvings on their face: centring, mirroring in place,
// alignment of several carvings and moving several in one solve.
#include "geometry/solver/Solver.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/outline/CarvingOutline.h"

#include <cmath>

namespace {
// The placement of a slave copy is decided by its master, so the centring calls below forward to
// it.
bool isSlaveCopy(const Carving* c)
{
    return c->master && c->mirrorType == MirrorSlave;
}

struct Box
{
    double x = 0, y = 0, w = 0, h = 0;
};

Box boxOf(Carving* c)
{
    Dim x, y, w, h;
    c->dimensions(&x, &y, &w, &h);
    return {x.value(), y.value(), w.value(), h.value()};
}

// x and y are moved first, since the sizes are then measured from the new origin. Joining x 10, w
// 20 with x 4, w 10 gives x 4, w 26: the far edge stays at 30.
Box join(Box a, const Box& b)
{
    if (b.x < a.x) {
        a.w += a.x - b.x;
        a.x = b.x;
    }
    if (b.y < a.y) {
        a.h += a.y - b.y;
        a.y = b.y;
    }
    a.w = std::max(a.w, b.x + b.w - a.x);
    a.h = std::max(a.h, b.y + b.h - a.y);
    return a;
}

bool reached(const D<Dim>& got, double dx, double dy, double tol)
{
    return std::fabs(got.x.value() - dx) <= tol && std::fabs(got.y.value() - dy) <= tol;
}
} // namespace

bool Carving::recenter()
{
    if (isSlaveCopy(this))
        return master->recenter();
    if (!hCentered && !vCentered)
        return true;
    return recenter(hCentered, vCentered);
}

bool Carving::recenter(bool horizontally, bool vertically)
{
    if (isSlaveCopy(this))
        return master->recenter(horizontally, vertically);
    if (!m_board)
        return false;
    // Slave copies count towards the box, so the group is centred as a whole. A face 1000 wide and
    // a box at x 100, w 300 give tx 350 and dx 250; an axis not asked for keeps its place.
    Box box = boxOf(this);
    for (Carving* copy : copies)
        if (copy->mirrorType == MirrorSlave)
            box = join(box, boxOf(copy));
    const double fw = m_board->faceWidth(int(m_face)), fh = m_board->faceHeight(int(m_face));
    const double tx = horizontally ? (fw - box.w) / 2 : box.x;
    const double ty = vertically ? (fh - box.h) / 2 : box.y;
    const double dx = tx - box.x, dy = ty - box.y;
    const double tol = 0.005 * m_board->unitsPerInch;
    if (std::fabs(dx) <= tol && std::fabs(dy) <= tol)
        return true;
    // The result is the move actually made, which can fall short of the one wanted; only a move
    // within tol of it counts as success.
    const D<Dim> got = Vertex::offset(m_vertices, D<Dim>(dx, dy));
    setDirty();
    return reached(got, dx, dy, tol);
}

bool Carving::hCenter(bool on)
{
    if (isSlaveCopy(this))
        return master->hCenter(on);
    if (on == hCentered)
        return true;
    // The move comes first, so the flag keeps its value when it fails. The other axis is passed
    // along so that it stays centred too. Switching off moves nothing.
    if (on && !recenter(true, vCentered))
        return false;
    record(new UndoEvent(this, HCenteredToggled));
    hCentered = on;
    return true;
}

bool Carving::vCenter(bool on)
{
    if (isSlaveCopy(this))
        return master->vCenter(on);
    if (on == vCentered)
        return true;
    if (on && !recenter(hCentered, true))
        return false;
    record(new UndoEvent(this, VCenteredToggled));
    vCentered = on;
    return true;
}

bool Carving::bothCenter(bool on)
{
    if (isSlaveCopy(this))
        return master->bothCenter(on);
    if (hCentered == on && vCentered == on)
        return true;
    // One move serves both axes; an event is recorded only for a flag that really changes.
    if (on && !recenter(true, true))
        return false;
    if (hCentered != on) {
        record(new UndoEvent(this, HCenteredToggled));
        hCentered = on;
    }
    if (vCentered != on) {
        record(new UndoEvent(this, VCenteredToggled));
        vCentered = on;
    }
    return true;
}

int Carving::currentAngle() const
{
    if (!hasDrawnPoints(type))
        return angle;
    Vertex *a, *b;
    if (!angleVertices(&a, &b))
        return 0;
    // Half a degree is added away from zero before the truncating cast, so 12.5 gives 13 and -12.5
    // gives -13.
    const double deg = a->angle().value();
    return int(deg < 0 ? deg - 0.5 : deg + 0.5);
}

// Mirrors the vertices in place through the solver, with one retry about another axis. Relief
// kinds report success with nothing moved, which lets the callers still toggle their flag.
bool Carving::flipVertices(bool horizontal)
{
    if (isReliefKind(type))
        return true;
    auto coord = [&](const ConsPoint* p) { return horizontal ? p->x.value() : p->y.value(); };
    double axis;
    Vertex* pivot = nullptr;
    for (Vertex* v : m_vertices)
        if (v->type() == Vertex::VCenter) {
            pivot = v;
            break;
        }
    if (pivot) {
        axis = coord(pivot);
    } else {
        const Box b = boxOf(this);
        axis = horizontal ? b.x + b.w / 2 : b.y + b.h / 2;
    }

    // Arcs keep their sense on the mirrored shape by running the other way.
    QList<QPair<Vertex*, D<Dim>>> centres;
    // Centres are saved before anything moves, because the new ones are mirrored from these old
    // positions at the end.
    for (Vertex* v : m_vertices)
        if (v->type() == Vertex::VDimension && v->hasCenter())
            centres.append({v, v->center()});
    for (auto& c : centres)
        c.first->reverseArc(!c.first->arcReversed());

    Undo* undo = undoStack();
    // Taken after the arcs were reversed, so rolling back to it between attempts leaves them
    // reversed for the second one.
    UndoEvent* mark = undo ? undo->checkPoint(QString()) : nullptr;
    bool ok = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        Solver solver(m_vertices.isEmpty() ? nullptr : m_vertices.first());
        for (int i = 1; i < m_vertices.size(); ++i)
            solver.addVar(m_vertices[i]);
        if (!solver.reset())
            break;
        Vertex* stuck = nullptr;
        for (Vertex* v : m_vertices) {
            const double tx = horizontal ? 2 * axis - v->x().value() : v->x().value();
            const double ty = horizontal ? v->y().value() : 2 * axis - v->y().value();
            v->moveTarget = D<Dim>(tx, ty);
            solver.set(v, Dim(tx), Dim(ty));
            // A vertex that does not take its target right away ends this attempt and becomes the
            // axis of the retry.
            if (Dim(v->x().value()) != Dim(tx) || Dim(v->y().value()) != Dim(ty)) {
                stuck = v;
                break;
            }
        }
        bool done = !stuck && solver.solve(SolveFull);
        // A solve can succeed and still leave vertices elsewhere, so each is checked against its
        // moveTarget to within half a unit.
        if (done)
            for (Vertex* v : m_vertices)
                if (std::fabs(v->x().value() - v->moveTarget.x.value()) > 0.5
                    || std::fabs(v->y().value() - v->moveTarget.y.value()) > 0.5) {
                    stuck = v;
                    done = false;
                    break;
                }
        solver.finish(done, undo);
        ok = done;
        if (!ok) {
            // The retry needs a vertex that refused to move, since an axis through it makes its
            // target its own position. With the axis at 50 a vertex at 20 should go to 80; with
            // the axis at 20 it maps to 2 * 20 - 20 = 20.
            if (!stuck || attempt == 1)
                break;
            // Mirror about the vertex that would not move instead.
            axis = coord(stuck);
            if (undo && mark)
                undo->undo(mark, true);
        }
    }
    if (!ok) {
        for (auto& c : centres)
            c.first->reverseArc(!c.first->arcReversed());
        if (undo && mark)
            undo->undo(mark, true);
        return false;
    }
    // Reached only on success. Arc centres are mirrored about the axis that finally worked: an old
    // centre at x 30 with the axis at 50 lands at 70.
    for (Vertex* v : m_vertices)
        v->flipBezControlPoints(horizontal);
    for (auto& c : centres) {
        const double cx = horizontal ? 2 * axis - c.second.x.value() : c.second.x.value();
        const double cy = horizontal ? c.second.y.value() : 2 * axis - c.second.y.value();
        c.first->setCenter(Dim(cx), Dim(cy), true, nullptr, false);
    }
    setDirty();
    return true;
}

bool Carving::hFlip(bool on)
{
    if (on == hFlipped)
        return true;
    // A copy hands the flip to its master, with the master's flag inverted so that the call there
    // is not taken for a repeat.
    if (master)
        return master->hFlip(!master->hFlipped);
    const bool hc = hCentered, vc = vCentered;
    // Centring is suspended while the vertices are mirrored and restored before the result is
    // looked at, so a failed flip keeps it too.
    hCentered = vCentered = false;
    const bool ok = flipVertices(true);
    hCentered = hc;
    vCentered = vc;
    if (!ok)
        return false;
    record(new UndoEvent(this, HFlipToggled));
    hFlipped = !hFlipped;
    setDirty();
    // Siblings mirror about their own axis and toggle their own flag; one that cannot is passed
    // over without changing the result.
    if (!isOutlineShape(type))
        for (const Sibling& s : siblings())
            if (s.carving != this && s.carving->flipVertices(true)) {
                s.carving->record(new UndoEvent(s.carving, HFlipToggled));
                s.carving->hFlipped = !s.carving->hFlipped;
                s.carving->setDirty();
            }
    return true;
}

bool Carving::vFlip(bool on)
{
    if (on == vFlipped)
        return true;
    if (master)
        return master->vFlip(!master->vFlipped);
    // Follows hFlip() step for step on the other axis; change the two together.
    const bool hc = hCentered, vc = vCentered;
    hCentered = vCentered = false;
    const bool ok = flipVertices(false);
    hCentered = hc;
    vCentered = vc;
    if (!ok)
        return false;
    record(new UndoEvent(this, VFlipToggled));
    vFlipped = !vFlipped;
    setDirty();
    if (!isOutlineShape(type))
        for (const Sibling& s : siblings())
            if (s.carving != this && s.carving->flipVertices(false)) {
                s.carving->record(new UndoEvent(s.carving, VFlipToggled));
                s.carving->vFlipped = !s.carving->vFlipped;
                s.carving->setDirty();
            }
    return true;
}

bool Carving::align(const QList<Carving*>& list, Alignment how)
{
    if (!m_board)
        return false;
    // The group moves as one body, with a joined box and one offset over all the vertices. This
    // carving belongs to it whether or not list holds it.
    if (how == CenterGroupHorizontally || how == CenterGroupVertically) {
        Box box = boxOf(this);
        VertexList all = m_vertices;
        for (Carving* c : list) {
            if (c == this)
                continue;
            box = join(box, boxOf(c));
            all.append(c->m_vertices);
        }
        double dx = 0, dy = 0;
        if (how == CenterGroupHorizontally)
            dx = (m_board->faceWidth(int(m_face)) - box.w) / 2 - box.x;
        else
            dy = (m_board->faceHeight(int(m_face)) - box.h) / 2 - box.y;
        const D<Dim> got = Vertex::offset(all, D<Dim>(dx, dy));
        return got.flag || got.x != 0 || got.y != 0;
    }
    // Relies on the enum order: the alignments handled below lie between these two.
    if (how < AlignTops || how > AlignCentersVertical)
        return false;
    Undo* undo = undoStack();
    UndoEvent* mark = undo ? undo->checkPoint(QString()) : nullptr;
    // Round one lines the others up with this carving. If one cannot move all the way, round two
    // takes that carving as the reference, and this one then moves to it if list holds it.
    Carving* reference = this;
    for (int round = 0; round < 2; ++round) {
        const Box r = boxOf(reference);
        Carving* failed = nullptr;
        for (Carving* c : list) {
            if (c == reference)
                continue;
            const Box b = boxOf(c);
            double dx = 0, dy = 0;
            switch (how) {
            case AlignTops:
                dy = r.y - b.y;
                break;
            case AlignBottoms:
                dy = (r.y + r.h) - (b.y + b.h);
                break;
            case AlignLefts:
                dx = r.x - b.x;
                break;
            case AlignRights:
                dx = (r.x + r.w) - (b.x + b.w);
                break;
            // The centres are brought onto one horizontal line, hence a move in y: r.y 100, r.h 40
            // and b.y 10, b.h 20 give dy 100.
            case AlignCentersHorizontal:
                dy = (r.y + r.h / 2) - (b.y + b.h / 2);
                break;
            case AlignCentersVertical:
                dx = (r.x + r.w / 2) - (b.x + b.w / 2);
                break;
            default:
                break;
            }
            if (dx == 0 && dy == 0)
                continue;
            const D<Dim> got = c->offset(Dim(dx), Dim(dy));
            if (got.x != Dim(dx) || got.y != Dim(dy)) {
                failed = c;
                break;
            }
        }
        if (!failed)
            return true;
        if (undo && mark)
            undo->undo(mark, true);
        if (reference != this)
            return false;
        reference = failed;
    }
    return false;
}

D<Dim> Carving::offset(const QList<Carving*>& list, Dim dx, Dim dy)
{
    if (list.isEmpty())
        return D<Dim>(0, 0, false);
    if (list.size() == 1)
        return list.first()->offset(dx, dy);
    VertexList all;
    // One centred carving blocks its axis for the whole group: with one hCentered among three, a
    // move of (40, 10) becomes (0, 10). All vertices then share a single offset.
    for (Carving* c : list) {
        if (c->hCentered)
            dx = 0;
        if (c->vCentered)
            dy = 0;
        all.append(c->m_vertices);
    }
    return Vertex::offset(all, D<Dim>(dx, dy));
}
