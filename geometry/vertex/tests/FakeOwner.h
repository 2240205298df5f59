/*
 * Implements the vertex owner interface with plain arithmetic over one ordered list of vertices.
 * FakeBoard supplies the undo stack, the anchors and the face size, and each FakeCarving borrows a
 * board and owns the vertices in its list. The list order defines the outline: edits change the
 * list through the vertex's own insert and remove, and updateVertices() derives the _prev and
 * _next links from it. Mirror copies are further carvings joined by master, mirrorType and copies,
 * which have to agree with each other. Counters and flags record what the vertex code asked for,
 * so a test can check it.
 */
#pragma once
// A small board and carving for the vertex tests: straight-line outline
// geometry, a one-level mirror tree and undoable list changes, enough to
// drive the vertex operations through their owner interface.
#include "foundation/io/Fio.h"
#include "foundation/undo/Undo.h"
#include "geometry/solver/Constraint.h"
#include "geometry/solver/Solver.h"
#include "geometry/vertex/Vertex.h"
#include "geometry/vertex/VertexOwner.h"
#include <QList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The board model's cut stands in here as a small counted object.
class Cut
{
public:
    explicit Cut(int t) : tag(t) { ++alive(); }
    ~Cut() { --alive(); }
    // The count lives in a function-local static, so a header can hold it without a separate
    // definition and all sources that include it share one number.
    static int& alive()
    {
        static int n = 0;
        return n;
    }
    int tag;
};

namespace vertextest {

inline double X(const ConsPoint* p)
{
    return double(p->x);
}
inline double Y(const ConsPoint* p)
{
    return double(p->y);
}

class FakeBoard : public VertexBoard
{
public:
    explicit FakeBoard(int undoLimit = 1000) : undo(undoLimit), origin(0, 0, true)
    {
        // Anchors 0 and 1 sit at (500, 0), 2 and 3 at (0, 500): halfway along the 1000 by 1000
        // face. Mirrored there, x = 100 lands at 900.
        for (int i = 0; i < 4; ++i)
            anchors[i] = std::make_unique<ConsPoint>(i < 2 ? 500 : 0, i < 2 ? 0 : 500, true);
    }
    double unitsPerInch() const override { return upi; }
    // The interface method is const but callers record into the stack, hence the cast;
    // originPoint() does the same.
    Undo* undoStack() const override { return const_cast<Undo*>(&undo); }
    int faceWidth(int) const override { return 1000; }
    int faceHeight(int) const override { return 1000; }
    // The enum value is used directly as the index, so it has to lie in 0 to 3.
    ConsPoint* mirrorAnchor(int, Anchor which) const override { return anchors[which].get(); }
    ConsPoint* originPoint() const override { return const_cast<ConsPoint*>(&origin); }
    void setChangedSinceRender() override { changedSinceRender = true; }
    bool holdsDerivedVertices() const override { return derivedHeld; }

    double upi = 128;
    // Members are destroyed in reverse order, so the anchors and the origin go while the undo
    // stack still exists.
    Undo undo;
    ConsPoint origin;
    std::unique_ptr<ConsPoint> anchors[4];
    bool changedSinceRender = false;
    bool derivedHeld = false;
};

// The path of one segment, sampled from the vertex's own curve.
class FakePath : public VertexPath
{
public:
    // Gives the smallest x and y in a and b and the largest in c and d. Without samples it returns
    // false and leaves all four untouched. Testing xs is enough because genSegmentPath() appends
    // to both lists in pairs.
    bool bounds(double* a, double* b, double* c, double* d) const override
    {
        if (xs.isEmpty())
            return false;
        *a = *std::min_element(xs.begin(), xs.end());
        *c = *std::max_element(xs.begin(), xs.end());
        *b = *std::min_element(ys.begin(), ys.end());
        *d = *std::max_element(ys.begin(), ys.end());
        return true;
    }
    QList<double> xs, ys;
};

// Also an UndoTarget, so that its own Closed and Removed events come back to undo().
class FakeCarving : public VertexOwner, public UndoTarget
{
public:
    enum Code { Closed = 9000, Removed = 9001 };

    explicit FakeCarving(FakeBoard* b, int type = 2) : board(b), kind(type) { }
    ~FakeCarving() override
    {
        // Vertices leave before the carving; their cuts come back here.
        const VertexList l = list;
        // Emptied before the deletes, so the loop runs over a copy that no vertex can change. This
        // has to happen in the destructor body, where virtual calls such as disposeCut() still
        // reach this class.
        list.clear();
        for (Vertex* v : l)
            delete v;
    }

    // Builds and inserts an outline vertex without undo.
    Vertex* add(double x, double y, Vertex::Type t = Vertex::Outline)
    {
        auto* v = new Vertex(this, t, x, y);
        v->insert(-1, false, true, false);
        return v;
    }

    bool undo(UndoEvent* e, bool redo) override
    {
        if (e->code == Closed)
            closed = redo ? !closed : !closed;
        else if (e->code == Removed)
            removed = redo;
        // The links depend on the closed flag, so they are rebuilt; false leaves the arc centres
        // unchecked.
        updateVertices(false);
        return true;
    }

    VertexBoard* vertexBoard() const override { return board; }
    int ownerFace() const override { return face; }
    int ownerType() const override { return kind; }
    VertexList& vertexList() override { return list; }
    bool isFlippedH() const override { return flipH; }
    bool isFlippedV() const override { return flipV; }
    bool outlineClosed() const override { return closed; }
    bool outOfDate() const override { return dirty; }
    bool resizing() const override { return resizeGuard; }
    void setResizing(bool on) override { resizeGuard = on; }
    int tabProfileValue() const override { return tab; }

    // Combines two mirrorings. Two real mirrors are joined by xor: H with V gives both, and equal
    // ones give 0 and cancel out to MirrorSlave. If only a mirrors, a is the answer; otherwise b
    // is, so composing MirrorSlave with a type gives that type.
    static MirrorType compose(MirrorType a, MirrorType b)
    {
        auto m = [](MirrorType t) { return t == MirrorH || t == MirrorV || t == MirrorBoth; };
        if (m(a) && m(b)) {
            const int x = int(a) ^ int(b);
            return x == 0 ? MirrorSlave : MirrorType(x);
        }
        if (m(a))
            return a;
        return b;
    }

    VertexOwner* directMaster() const override { return master; }
    // Goes up one step only, so a master must not have a master itself.
    VertexSibling topMaster() const override
    {
        if (!master)
            return VertexSibling {const_cast<FakeCarving*>(this), MirrorSlave};
        return VertexSibling {master, compose(MirrorSlave, mirrorType)};
    }
    QList<VertexSibling> mirrorSiblings() const override
    {
        QList<VertexSibling> out;
        const FakeCarving* top = master ? master : this;
        if (top != this)
            out.append(VertexSibling {const_cast<FakeCarving*>(top), mirrorType});
        // The path runs from this carving to the top and down to c. From an H copy, a V copy is
        // MirrorBoth and another H copy is MirrorSlave. The top has MirrorNone, which is replaced
        // so that c's own type comes out.
        for (FakeCarving* c : top->copies)
            if (c != this)
                out.append(VertexSibling {
                    c, compose(mirrorType == MirrorNone ? MirrorSlave : mirrorType, c->mirrorType)});
        return out;
    }
    bool isMirror() const override { return master != nullptr; }
    bool isMirrorOf(const VertexOwner* other) const override
    {
        // Types with a value of 4 or more do not count as mirrors here, though mirrorSiblings()
        // still lists them.
        if (master && other == master && mirrorType < 4)
            return true;
        const FakeCarving* top = master ? master : this;
        for (FakeCarving* c : top->copies)
            if (c == other && c->mirrorType < 4)
                return true;
        return false;
    }
    // False for the carving itself, because mirrorSiblings() leaves it out.
    bool isSiblingOf(const VertexOwner* other) const override
    {
        for (const VertexSibling& s : mirrorSiblings())
            if (s.owner == other)
                return true;
        return false;
    }
    Vertex* firstOutline() const
    {
        for (Vertex* v : list)
            if (v->vertexType == Vertex::Outline)
                return v;
        return nullptr;
    }
    // Measures the point from this carving's first outline vertex. For mirrored siblings the
    // offset is flipped and applied to their first outline vertex: with first vertices at x = 900
    // and 100 and MirrorH, 850 is an offset of -50, becomes +50 and maps to 150, while y keeps its
    // offset. The sibling must be a FakeCarving because of the static_cast.
    D<Dim> mapToSibling(const VertexSibling& s, Dim x, Dim y) const override
    {
        Vertex* mine = firstOutline();
        Vertex* theirs = static_cast<FakeCarving*>(s.owner)->firstOutline();
        // The false flag tells the caller that (0, 0) is not a mapped point.
        if (!mine || !theirs)
            return D<Dim>(0, 0, false);
        if (s.type == MirrorH || s.type == MirrorV || s.type == MirrorBoth) {
            double dx = double(x) - X(mine), dy = double(y) - Y(mine);
            if (s.type != MirrorV)
                dx = -dx;
            if (s.type != MirrorH)
                dy = -dy;
            return D<Dim>(X(theirs) + dx, Y(theirs) + dy, true);
        }
        return D<Dim>(X(mine) + double(x) - X(theirs), Y(mine) + double(y) - Y(theirs), true);
    }

    // The outline as a polyline through the outline vertices.
    QList<Vertex*> outline() const
    {
        QList<Vertex*> o;
        for (Vertex* v : list)
            if (v->vertexType == Vertex::Outline)
                o.append(v);
        return o;
    }
    // A closed outline has one more segment, from the last vertex back to the first through the
    // modulo: three vertices give 3 segments closed and 2 open. With an empty list the loop does
    // not run and the length is 0.
    double outlineLength(const QList<Vertex*>& o) const
    {
        double len = 0;
        const int n = closed ? o.size() : o.size() - 1;
        for (int i = 0; i < n; ++i)
            len += Vertex::delta(o.at(i), o.at((i + 1) % o.size()));
        return len;
    }
    bool pointAtDistance(int pos, Dim* x, Dim* y, Vertex** before, Vertex** after, Vertex::Type) override
    {
        const QList<Vertex*> o = outline();
        if (o.size() < 2)
            return false;
        // The position counts ten-thousandths of the whole length. On (0,0), (100,0), (100,100),
        // open, 7500 wants 150: the first segment uses up 100, and the other 50 lead to (100, 50).
        double want = outlineLength(o) * pos / 10000.0;
        const int n = closed ? o.size() : o.size() - 1;
        for (int i = 0; i < n; ++i) {
            Vertex* a = o.at(i);
            Vertex* b = o.at((i + 1) % o.size());
            const double l = Vertex::delta(a, b);
            // The last segment takes whatever is left, so rounding or a position above 10000 ends
            // at its far end, held there by the min() below.
            if (want <= l || i == n - 1) {
                const double t = l > 0 ? std::min(want / l, 1.0) : 0;
                *x = X(a) + (X(b) - X(a)) * t;
                *y = Y(a) + (Y(b) - Y(a)) * t;
                if (before)
                    *before = a;
                if (after)
                    *after = b;
                return true;
            }
            want -= l;
        }
        return false;
    }
    // The inverse of pointAtDistance(): projects the point on each segment and keeps the nearest.
    // On the open outline (0,0), (100,0), (100,100), the point (60, 10) is 10 away from the first
    // segment at t = 0.6 and 40 from the second, so the position is 60 of 200, or 3000.
    bool distanceAtPoint(Dim x, Dim y, int* pos) override
    {
        const QList<Vertex*> o = outline();
        if (o.size() < 2)
            return false;
        const double total = outlineLength(o);
        const int n = closed ? o.size() : o.size() - 1;
        double best = 1e300, along = 0, bestAlong = 0;
        for (int i = 0; i < n; ++i) {
            Vertex* a = o.at(i);
            Vertex* b = o.at((i + 1) % o.size());
            const double l = Vertex::delta(a, b);
            // Stays 0 for a segment without length, which would otherwise divide by zero.
            double t = 0;
            if (l > 0)
                t = std::clamp(
                    ((double(x) - X(a)) * (X(b) - X(a)) + (double(y) - Y(a)) * (Y(b) - Y(a))) / (l * l), 0.0,
                    1.0);
            const double px = X(a) + (X(b) - X(a)) * t, py = Y(a) + (Y(b) - Y(a)) * t;
            const double d = std::hypot(px - double(x), py - double(y));
            // Strictly less, so the earlier segment wins a tie: the start of a closed outline
            // gives 0 and not 10000.
            if (d < best) {
                best = d;
                bestAlong = along + t * l;
            }
            along += l;
        }
        *pos = total > 0 ? int(std::lround(bestAlong / total * 10000)) : 0;
        return true;
    }
    bool closestOffset(Dim x, Dim y, int* pos) override { return distanceAtPoint(x, y, pos); }
    // Takes 201 samples including both ends. Only sine and spiral segments follow the vertex's
    // curve; the other forms, arcs included, come out as a straight line. The path is allocated
    // here and not kept, and a vertex without a next one has none.
    VertexPath* genSegmentPath(Vertex* v) override
    {
        if (!v->next())
            return nullptr;
        auto* p = new FakePath;
        const double t1 = v->pos2Theta(X(v), Y(v));
        const double t2 = v->pos2Theta(X(v->next()), Y(v->next()));
        for (int i = 0; i <= 200; ++i) {
            Dim px, py;
            if (v->form() == Vertex::SineForm || v->form() == Vertex::SpiralForm) {
                v->theta2Pos(t1 + (t2 - t1) * i / 200.0, &px, &py);
            } else {
                px = X(v) + (X(v->next()) - X(v)) * i / 200.0;
                py = Y(v) + (Y(v->next()) - Y(v)) * i / 200.0;
            }
            p->xs.append(px);
            p->ys.append(py);
        }
        return p;
    }
    void dimensions(Dim* x, Dim* y, Dim* w, Dim* h) override { Vertex::dimensions(list, x, y, w, h); }
    double aspectRatio() override
    {
        // 0 means not worked out yet. The result is then kept, even if vertices move later, until
        // setAspectRatio() replaces it. A flat or empty extent counts as 1 to avoid a zero ratio
        // or a division by zero.
        if (ratio == 0) {
            Dim w, h;
            dimensions(nullptr, nullptr, &w, &h);
            ratio = (double(w) == 0 || double(h) == 0) ? 1 : double(w) / double(h);
        }
        return ratio;
    }

    // The flag is cleared by updateCarving(), but the counter keeps running.
    void setDirty() override
    {
        ++dirtyCalls;
        dirty = true;
    }
    // Chains every non-midpoint vertex to the previous one of its type,
    // closes the chains of a closed outline and links the midpoints.
    void updateVertices(bool recheck) override
    {
        QList<Vertex*> lastOf[8];
        for (Vertex* v : list) {
            // The links of a midpoint name the two ends it lies between. addMidpoint() sets them,
            // and they cannot be derived from the list order.
            if (v->vertexType == Vertex::Midpoint)
                continue;
            v->_prev = v->_next = nullptr;
        }
        for (Vertex* v : list) {
            if (v->vertexType == Vertex::Midpoint)
                continue;
            // The mask keeps the index inside the array of eight.
            QList<Vertex*>& chain = lastOf[int(v->vertexType) & 7];
            if (!chain.isEmpty()) {
                v->_prev = chain.last();
                chain.last()->_next = v;
            }
            chain.append(v);
        }
        if (closed)
            for (auto& chain : lastOf)
                if (chain.size() >= 2) {
                    // Needs two vertices, so a lone vertex is not linked to itself.
                    chain.first()->_prev = chain.last();
                    chain.last()->_next = chain.first();
                }
        // Cleared for all first, so a midpoint that has left the list leaves no pointer behind.
        for (Vertex* v : list)
            v->_midpoint = nullptr;
        // The start may belong to another carving after a move, and its midpoint must not be set
        // from here.
        for (Vertex* v : list)
            if (v->vertexType == Vertex::Midpoint && v->_prev && v->_prev->carving == this)
                v->_prev->_midpoint = v;
        // Copies are left out because the centre of a mirrored arc is held by the master's vertex.
        if (recheck && !master)
            for (Vertex* v : list)
                v->chkCenter(true);
    }
    void updateCarving(int) override
    {
        dirty = false;
        for (Vertex* v : list)
            v->clearPath();
    }
    D<Dim> offset(Dim dx, Dim dy) override
    {
        VertexList movers;
        for (Vertex* v : list)
            if (v->isConstrainable())
                movers.append(v);
        return Vertex::offset(movers, D<Dim>(dx, dy));
    }
    // Only notes the ratio for aspectRatio(); no vertex moves.
    bool setAspectRatio(double r) override
    {
        ratio = r;
        return true;
    }
    // Only notes the requested size; -1 in either field means it was never asked for.
    bool setDimension(bool width, Dim size, Vertex*, Vertex::MoveWhich) override
    {
        (width ? askedWidth : askedHeight) = double(size);
        return true;
    }
    bool setAngle(int a) override
    {
        // The remainder can be negative in C++, so a turn is added and reduced again: -90 gives
        // 270, 450 gives 90.
        angle = ((a % 360) + 360) % 360;
        return true;
    }
    // Setting failRecenter makes the last step of delVertex() fail, which drives its rollback.
    bool recenter() override
    {
        ++recenters;
        return !failRecenter;
    }
    bool setAutoClose(bool close) override
    {
        // No change means false and no undo event.
        if (close == closed || kind != 2)
            return false;
        closed = close;
        board->undo.add(new UndoEvent(this, Closed));
        updateVertices(true);
        return true;
    }
    // Puts a midpoint between a and b with the constraints that hold it, then repeats the vertex
    // in the copies. An existing midpoint counts as success.
    bool addMidpoint(Vertex* a, Vertex* b) override
    {
        if (a->midpoint())
            return true;
        Undo* u = &board->undo;
        auto* m = new Vertex(this, Vertex::Midpoint, (X(a) + X(b)) / 2, (Y(a) + Y(b)) / 2);
        // Set before the insert, because updateVertices() does not link midpoints itself but finds
        // the start vertex through _prev.
        m->_prev = a;
        m->_next = b;
        if (!m->insert(list.indexOf(a) + 1, true, true, true)) {
            delete m;
            return false;
        }
        if (a->form() == Vertex::SineForm) {
            // A vertex without the value gets one inch in board units; an existing value is kept.
            // Both constraints below share the same value objects, so the two ends cannot differ.
            if (!a->_amplitude)
                a->_amplitude = ConsValue::global(board->upi, false);
            if (!a->_wavelength)
                a->_wavelength = ConsValue::global(board->upi, false);
            for (Vertex* e : {a, b})
                (new SineCons(e, m, a->_amplitude, a->_wavelength, false, 0, u))->activate(SolveNone, u);
        } else if (a->form() == Vertex::SpiralForm) {
            if (!a->_amplitude)
                a->_amplitude = ConsValue::global(board->upi / 2, false);
            for (Vertex* e : {a, b})
                (new SpiralCons(e, m, a->_amplitude, false, 0, u))->activate(SolveNone, u);
        } else {
            // Unlike the curve constraints above, this one is solved at once and can fail. The
            // insert is then already recorded, so the caller needs a checkpoint to undo to, as
            // delVertex() has.
            auto* c = new MidpointCons(m, a, b, u);
            if (!c->activate(SolveFull, u))
                return false;
        }
        // Uses the index from the master's list, since rmVertex() pairs master and copy vertices
        // by index alone.
        for (FakeCarving* c : copies) {
            auto* copy = new Vertex(c, m, c->mirrorType, nullptr, nullptr);
            copy->insert(list.indexOf(m), true, true, true);
        }
        return true;
    }
    bool rmVertex(Vertex* v) override
    {
        // Read before v leaves the list, and the copies go first. The range test skips a copy
        // whose list is shorter.
        const int i = list.indexOf(v);
        for (FakeCarving* c : copies)
            if (i >= 0 && i < c->list.size())
                c->list.at(i)->remove(true, true, true);
        return v->remove(true, true, true);
    }
    bool delVertex(Vertex* v) override
    {
        if (v->vertexType != Vertex::Outline || kind != 2)
            return false;
        Undo* u = &board->undo;
        // Everything below is undone to this mark if one step fails, so a refused delete leaves no
        // half-changed outline.
        UndoEvent* mark = u->checkPoint(QString());
        // Both neighbours are read now, because removing v changes the links.
        Vertex* p = v->prev();
        Vertex* n = v->next();
        bool ok = true;
        // A midpoint belongs to the start of its segment: v's own lies towards n, and p's lies
        // towards v. Both segments vanish, so both midpoints go before v does.
        if (v->midpoint())
            ok = rmVertex(v->midpoint());
        if (ok && p && p->midpoint())
            ok = rmVertex(p->midpoint());
        ok = ok && rmVertex(v);
        // The joined segment from p to n gets a new midpoint. In a closed outline of two vertices
        // p and n are the same one, and no segment is left.
        if (ok && p && n && p != n && p->form() != Vertex::BezierForm)
            ok = addMidpoint(p, n);
        ok = ok && recenter();
        if (!ok)
            u->undo(mark, true);
        return ok;
    }
    bool mvVertex(Vertex* v, VertexOwner* dest, Vertex* before) override
    {
        if (!v->remove(true, true, false))
            return false;
        if (!v->reparent(dest)) {
            v->insert(-1, true, true, false);
            return false;
        }
        // Looked up after the removal, so it also fits a move within one list: taking A out of A,
        // B, C leaves C at 1, and A goes in between B and C.
        const int at = before ? dest->vertexList().indexOf(before) : -1;
        return v->insert(at, true, true, false);
    }
    // Only sets a flag; the object stays alive, so undo can clear it again.
    bool removeOwner(bool undoable) override
    {
        removed = true;
        if (undoable)
            board->undo.add(new UndoEvent(this, Removed));
        return true;
    }

    // Tags run 1, 2, 3 for each carving, so its new cuts can be told apart.
    Cut* newCut() override { return new Cut(++cutsMade); }
    bool saveCut(Fio* f, const Cut* c) const override
    {
        return f->writeMagic(0x7E66, 3) && f->writeInt(c->tag);
    }
    // Mirrors saveCut(): the same two magic arguments first, then the tag. A mismatch or a failed
    // read gives null and creates no cut.
    Cut* loadCut(Fio* f) override
    {
        if (!f->readVerifyMagic(0x7E66, 3))
            return nullptr;
        int tag = 0;
        return f->readInt(tag) ? new Cut(tag) : nullptr;
    }
    // Takes over the cut and deletes it, which also lowers Cut::alive().
    void disposeCut(Cut* c) override
    {
        ++cutsDisposed;
        delete c;
    }

    FakeBoard* board;
    int kind;
    int face = 0;
    VertexList list;
    bool flipH = false, flipV = false, closed = false, dirty = false, resizeGuard = false;
    int tab = 1;
    // Neither master nor copies is owned. A copy needs its master set and must be in the master's
    // copies, as the sibling methods read both.
    FakeCarving* master = nullptr;
    MirrorType mirrorType = MirrorNone;
    QList<FakeCarving*> copies;
    double ratio = 0;
    double askedWidth = -1, askedHeight = -1;
    int angle = 0;
    int dirtyCalls = 0, recenters = 0, cutsMade = 0, cutsDisposed = 0;
    bool failRecenter = false, removed = false;
};

} // namespace vertextest
