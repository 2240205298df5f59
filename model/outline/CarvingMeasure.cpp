// Measures and sizes of a carving: its cached curve outline, box, lengths,
// angle and sizing by bisection through the constraint solver.
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/outline/CarvingOutline.h"
#include "model/outline/ToolPaths.h"

#include <cmath>

namespace {
// Truncation after adding half with the value's own sign rounds ties outwards: 2.5 becomes 3 and
// -2.5 becomes -3.
int roundHalfAway(double v)
{
    return int(v < 0 ? v - 0.5 : v + 0.5);
}

// Depth of nested sizing: a vertex move inside a resize may resize again.
int resizeDepth = 0;
} // namespace

// Hands out the carving's own cached path, rebuilt only when stale. An empty build keeps the
// earlier outline, and the result is null when there has never been one.
SmPath* Carving::getSmPath()
{
    if (!outlineStale)
        return m_outline.get();
    if (isOutlineShape(type)) {
        std::unique_ptr<SmPath> built(buildCarvingOutline(*this, true));
        if (built->count() > 0) {
            if (!m_outline)
                m_outline = std::make_unique<SmPath>();
            *m_outline = *built;
        }
    }
    if (m_outline) {
        m_outline->evaluate(1);
        m_outline->resetBoundingBox();
    }
    outlineStale = false;
    return m_outline.get();
}

// Copies the path into the cache and clears the stale flag, so getSmPath() returns it without
// rebuilding. A null path keeps the present contents.
SmPath* Carving::setSmPath(const SmPath* path)
{
    if (!m_outline)
        m_outline = std::make_unique<SmPath>();
    if (path)
        *m_outline = *path;
    outlineStale = false;
    return m_outline.get();
}

// Adds the straight distances between successive VDimension vertices, so an arc counts by its
// chord and no closing segment is added. Points (0,0), (3,4), (3,10) give 5 + 6 = 11.
double Carving::length() const
{
    if (!hasDrawnPoints(type))
        return 0;
    double sum = 0;
    const Vertex* prev = nullptr;
    for (const Vertex* v : m_vertices) {
        if (v->type() != Vertex::VDimension)
            continue;
        if (prev)
            sum += std::hypot(v->x().value() - prev->x().value(), v->y().value() - prev->y().value());
        prev = v;
    }
    return sum;
}

bool Carving::singleSegment(Vertex::Form form) const
{
    if (!hasDrawnPoints(type) || lineCount() != 1)
        return false;
    const Vertex* a = first(Vertex::VDimension);
    return a && a->form() == form;
}

// Stretches a single segment along its present direction. From (0,0) to (3,4) with length 10, the
// unit vector is (0.6,0.8) and the end goes to (6,8); if that move fails, the start goes to
// (-3,-4) instead.
bool Carving::setLength(const Dim& len)
{
    if (!hasDrawnPoints(type) || lineCount() != 1)
        return false;
    Vertex* a = first(Vertex::VDimension);
    Vertex* b = a ? a->next(Vertex::VDimension) : nullptr;
    if (!b)
        return false;
    const float dx = float(b->x().value() - a->x().value()), dy = float(b->y().value() - a->y().value());
    const float d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 0))
        return false;
    const float ux = dx / d, uy = dy / d, l = float(len.value());
    const float ax = float(a->x().value()), ay = float(a->y().value());
    const float bx = float(b->x().value()), by = float(b->y().value());
    if (b->move(Dim(ax + l * ux), Dim(ay + l * uy), nullptr))
        return true;
    return a->move(Dim(bx - l * ux), Dim(by - l * uy), nullptr);
}

void Carving::dimensions(Dim* x, Dim* y, Dim* width, Dim* height)
{
    if (!isReliefKind(type)) {
        // Forces getSmPath() to rebuild, so the box does not come from a cached curve.
        markOutlineStale();
        SmPath* p = getSmPath();
        if (p && p->count() > 0) {
            p->resetBoundingBox();
            if (x)
                *x = Dim(p->minX);
            if (y)
                *y = Dim(p->minY);
            if (width)
                *width = Dim(p->maxX - p->minX);
            if (height)
                *height = Dim(p->maxY - p->minY);
            return;
        }
    }
    Vertex::dimensions(m_vertices, x, y, width, height);
}

void Carving::dimensions(int* x, int* y, int* width, int* height)
{
    Dim dx, dy, dw, dh;
    dimensions(&dx, &dy, &dw, &dh);
    // Each value is rounded by itself, so x + width can differ from the rounded right edge: x 0.4
    // and width 0.4 both give 0, while 0.8 would round to 1.
    if (x)
        *x = roundHalfAway(dx.value());
    if (y)
        *y = roundHalfAway(dy.value());
    if (width)
        *width = roundHalfAway(dw.value());
    if (height)
        *height = roundHalfAway(dh.value());
}

void Carving::dimensions(const QList<Carving*>& list, Dim* x, Dim* y, Dim* width, Dim* height)
{
    double cx = 0, cy = 0, cw = 0, ch = 0;
    bool first = true;
    for (Carving* c : list) {
        Dim bx, by, bw, bh;
        c->dimensions(&bx, &by, &bw, &bh);
        if (first) {
            cx = bx.value();
            cy = by.value();
            cw = bw.value();
            ch = bh.value();
            first = false;
            continue;
        }
        // Moving the left edge out widens the box by the same amount, which keeps the right edge
        // in place. A box at 10 of width 5 joined by one at 4 of width 3 becomes x 4, width 11.
        if (bx.value() < cx) {
            cw += cx - bx.value();
            cx = bx.value();
        }
        if (by.value() < cy) {
            ch += cy - by.value();
            cy = by.value();
        }
        cw = std::max(cw, bx.value() + bw.value() - cx);
        ch = std::max(ch, by.value() + bh.value() - cy);
    }
    if (x)
        *x = Dim(cx);
    if (y)
        *y = Dim(cy);
    if (width)
        *width = Dim(cw);
    if (height)
        *height = Dim(ch);
}

// Sizes one axis by moving extreme vertices and measuring what results. A miss is undone to the
// checkpoint and retried with another displacement. True leaves the fitting shape in place; false
// means no VDimension vertex or a search that ran out. The last parameter is ignored.
bool Carving::setDimension(bool horizontal, Dim size, Vertex* anchor, Vertex::MoveWhich)
{
    if (resizeDepth > 0)
        anchor = nullptr;
    Undo* undo = undoStack();
    UndoEvent* mark = undo ? undo->checkPoint(QString()) : nullptr;
    auto coord = [&](const Vertex* v) { return horizontal ? v->x().value() : v->y().value(); };
    auto extremes = [&](Vertex** lo, Vertex** hi) {
        *lo = *hi = nullptr;
        for (Vertex* v : m_vertices) {
            if (v->type() != Vertex::VDimension)
                continue;
            if (!*lo || coord(v) < coord(*lo))
                *lo = v;
            if (!*hi || coord(v) > coord(*hi))
                *hi = v;
        }
        return *lo != nullptr;
    };
    Vertex *lo, *hi;
    if (!extremes(&lo, &hi))
        return false;
    double current = coord(hi) - coord(lo);
    if (Dim(current) == size)
        return true;
    // Start positions are kept because apply() recognises the extreme vertices by exact equality
    // with them, which relies on the undo between trials.
    const double loAt = coord(lo), hiAt = coord(hi);
    double step = size.value() - current;
    // The bracket runs from no movement to the full difference, negative when shrinking: 10 to 4
    // searches -6 to 0.
    double lower = step > 0 ? 0 : step, upper = step > 0 ? step : 0;

    auto apply = [&](double s) {
        auto moveBy = [&](Vertex* v, double d) {
            return horizontal ? v->move(Dim(v->x().value() + d), v->y(), nullptr)
                              : v->move(v->x(), Dim(v->y().value() + d), nullptr);
        };
        // Moving the high end by s or the low end by -s changes the extent by s either way. An
        // anchor on neither end is dropped for the remaining trials too, since the lambda captures
        // it by reference.
        if (anchor) {
            if (coord(anchor) == hiAt) {
                moveBy(anchor, s);
                return;
            }
            if (coord(anchor) == loAt) {
                moveBy(anchor, -s);
                return;
            }
            anchor = nullptr;
        }
        ++resizeDepth;
        // Both edges are collected before anything moves, because a move can shift other vertices
        // off loAt and hiAt.
        QList<Vertex*> atMax, atMin;
        for (Vertex* v : m_vertices) {
            if (v->type() != Vertex::VDimension)
                continue;
            if (coord(v) == hiAt)
                atMax << v;
            else if (coord(v) == loAt)
                atMin << v;
        }
        bool moved = false;
        // moveBy() stands before the || so that each vertex is tried even after one has moved.
        for (Vertex* v : atMax)
            moved = moveBy(v, s) || moved;
        if (!moved)
            for (Vertex* v : atMin)
                moveBy(v, -s);
        --resizeDepth;
    };

    // Bisection on the displacement, every trial from the starting shape.
    for (int trial = 0; trial < 64; ++trial) {
        apply(step);
        double measured;
        // Ends that crossed over count as too small, so the search goes on towards a larger
        // displacement.
        if (coord(lo) > coord(hi)) {
            measured = -1;
        } else {
            Vertex *l2, *h2;
            extremes(&l2, &h2);
            measured = coord(h2) - coord(l2);
            if (Dim(measured) == size || Dim(measured) == size.next())
                return true;
        }
        if (undo && mark)
            undo->undo(mark, true);
        double next;
        // Too large lowers the upper bound, too small raises the lower one. Growing 10 to 20 first
        // tries 10; if constraints turn that into 30, the next trial is (0 + 10) / 2 = 5.
        if (measured > size.value()) {
            const double old = upper;
            upper = step;
            next = (lower + step) / 2;
            if (next == old)
                next = 0;
        } else {
            const double old = lower;
            lower = step;
            next = (upper + step) / 2;
            if (next == old)
                next = 0;
        }
        // No usable midpoint is left. This also ends the search at once when the full first step
        // falls short while growing, since (10 + 10) / 2 repeats the step.
        if (next == 0 || next == step)
            return false;
        step = next;
    }
    return false;
}

namespace {
// Sizes one axis. Unless the aspect ratio is kept, the carving forgets it
// afterwards (when no enclosing resize is under way), so that the next
// proportional resize takes the new shape's.
bool setExtent(Carving& c, bool horizontal, Dim size, bool keepAspect, Vertex::MoveWhich which)
{
    if (keepAspect)
        return c.setDimension(horizontal, size, nullptr, which);
    const bool was = c.resizing();
    c.setResizing(true);
    const bool ok = c.setDimension(horizontal, size, nullptr, which);
    c.setResizing(was);
    if (!was)
        c.setAspectRatio(0);
    return ok;
}
} // namespace

bool Carving::setWidth(Dim size, bool keepAspect, Vertex::MoveWhich which)
{
    return setExtent(*this, true, size, keepAspect, which);
}

bool Carving::setHeight(Dim size, bool keepAspect, Vertex::MoveWhich which)
{
    return setExtent(*this, false, size, keepAspect, which);
}

// Drawn shapes turn through their vertices, relief kinds through a stored angle plus a resized
// box. Other kinds accept only the angle they already have.
bool Carving::setAngle(int degrees)
{
    if (master)
        return master->setAngle(degrees);
    // The remainder keeps the sign of the input, so -90 needs the added 360 to become 270.
    degrees %= 360;
    if (degrees < 0)
        degrees += 360;
    if (hasDrawnPoints(type)) {
        Vertex *a, *b;
        if (!angleVertices(&a, &b))
            return false;
        return a->setAngle(Dim(degrees));
    }
    if (degrees == angle)
        return true;
    if (!isReliefKind(type))
        return false;
    // The box follows the rotated pattern's proportions: when 100 x 50 turns into 50 x 100, a box
    // of 20 x 10 becomes 10 x 20.
    const QSize oldDim = pattern.rotateDim(angle), newDim = pattern.rotateDim(degrees);
    Dim x, y, w, h;
    dimensions(&x, &y, &w, &h);
    if (oldDim.width() > 0 && oldDim.height() > 0) {
        const double nw = double(float(w.value())) / oldDim.width() * newDim.width();
        const double nh = double(float(h.value())) / oldDim.height() * newDim.height();
        if (Dim(nw) != w || Dim(nh) != h) {
            Undo* undo = undoStack();
            // Width and height succeed together or not at all: this mark takes back a changed
            // width when the height cannot follow.
            UndoEvent* mark = undo ? undo->checkPoint(QString()) : nullptr;
            resizeGuard = true;
            auto at = [&](int i) { return i < m_vertices.size() ? m_vertices[i] : nullptr; };
            bool ok = setDimension(true, Dim(nw), at(1), Vertex::MoveParms)
                || setDimension(true, Dim(nw), at(0), Vertex::MoveParms);
            ok = ok
                && (setDimension(false, Dim(nh), at(3), Vertex::MoveParms)
                    || setDimension(false, Dim(nh), at(0), Vertex::MoveParms));
            resizeGuard = false;
            setAspectRatio(0);
            if (!ok) {
                if (undo && mark)
                    undo->undo(mark, true);
                return false;
            }
        }
    }
    // Reached only after the box fits, so a failed resize leaves the angle unchanged.
    setAngleValue(degrees);
    for (const Sibling& s : siblings())
        if (s.carving != this && s.carving->angle != degrees)
            s.carving->setAngleValue(degrees);
    return true;
}

// ---------------------------------------------------------------------------
// radius and positions on the tool path

Dim Carving::radius()
{
    // A circle's radius is half its box width; other shapes answer with their first arc vertex, or
    // 0 without one.
    if (type == Circle) {
        Dim w;
        dimensions(nullptr, nullptr, &w, nullptr);
        return Dim(w.value() / 2);
    }
    for (Vertex* v : m_vertices)
        if (v->type() == Vertex::VDimension && v->form() == Vertex::FArc)
            return v->radius();
    return Dim(0);
}

bool Carving::setRadius(Dim r)
{
    if (type == Circle)
        return setWidth(Dim(2 * r.value()), true);
    for (Vertex* v : m_vertices)
        if (v->type() == Vertex::VDimension && v->form() == Vertex::FArc)
            return v->setRadius(r, false);
    return false;
}

// Not a pure query: a qualifying carving whose width and height both truncate to 1 or less is
// resized. A Circle qualifies only while width equals height.
bool Carving::hasRadius()
{
    bool qualifies = singleSegment(Vertex::FArc);
    Dim w, h;
    dimensions(nullptr, nullptr, &w, &h);
    if (!qualifies && type == Circle)
        qualifies = w == h;
    if (!qualifies)
        return false;
    // A carving shrunk to a point gets a usable radius back.
    if (std::trunc(w.value()) <= 1 && std::trunc(h.value()) <= 1)
        setRadius(Dim(1));
    return true;
}

namespace {
// The carving's own tool path, when the caller gives no iterator.
struct OwnPath
{
    // Declared before the iterator that walks it, so it is destroyed after it.
    Path path;
    std::unique_ptr<PathIterator> it;
};

bool sameCell(int px, int py, const Vertex* v)
{
    return px == roundHalfAway(v->x().value()) && py == roundHalfAway(v->y().value());
}
} // namespace

// Finds the point at a position given in ten-thousandths of the path length, shifted sideways by
// side. A caller's iterator is restarted and moved along. In this body type means the vertex kind
// asked for, hiding the carving's own type.
bool Carving::closest(int position, double* x, double* y, Dim side, PathIterator* given, Vertex** before,
    Vertex** after, Vertex::Type type)
{
    if (before)
        *before = nullptr;
    if (after)
        *after = nullptr;
    OwnPath own;
    PathIterator* it = given;
    if (!it) {
        CarvingToolPaths(*this).genPath(&own.path, 1, 0);
        own.it = std::make_unique<PathIterator>(&own.path);
        it = own.it.get();
    }
    const Path* path = it->path();
    if (!path || path->isEmpty())
        return false;
    double s = side.value();
    // A negative position flips the side: -2500 with side 3 acts as 2500 with side -3.
    if (position < 0) {
        position = -position;
        s = -s;
    }
    // Widened before multiplying, so long paths do not overflow int. Position 2500 on a length of
    // 2000 gives 500.
    const long long target = (long long)position * path->length() / 10000;
    Vertex* cur = first(type);
    Vertex* prev = cur ? cur->prev() : nullptr;
    int px, py;
    if (!it->first(px, py))
        return false;
    for (int guard = 0; guard < 1 << 26; ++guard) {
        // Vertices are consumed without advancing the path, so several in one cell are passed at
        // the same point. After the last one cur is null, which stops matching from starting over.
        if (cur && sameCell(px, py, cur)) {
            prev = cur;
            cur = cur->next(type);
            if (cur == first(type))
                cur = nullptr;
            continue;
        }
        if (it->length() >= target || !it->next(px, py))
            break;
    }
    double rx = px, ry = py;
    if (s != 0) {
        const double a = it->arcTangent() + M_PI / 2;
        rx += s * std::cos(a);
        ry += s * std::sin(a);
    }
    if (x)
        *x = rx;
    if (y)
        *y = ry;
    if (before)
        *before = prev;
    if (after)
        *after = cur;
    return true;
}

// The reverse lookup: walks the whole path and keeps the point nearest to (x, y), the earliest one
// on a tie.
bool Carving::closest(Dim x, Dim y, int* position, Dim* side, PathIterator* given, Vertex** before)
{
    OwnPath own;
    PathIterator* it = given;
    if (!it) {
        CarvingToolPaths(*this).genPath(&own.path, 1, 0);
        own.it = std::make_unique<PathIterator>(&own.path);
        it = own.it.get();
    }
    const Path* path = it->path();
    if (!path || path->isEmpty())
        return false;
    const double qx = x.value(), qy = y.value();
    Vertex* cur = first(Vertex::VDimension);
    Vertex* start = cur;
    int px, py;
    if (!it->first(px, py))
        return false;
    long long best = -1;
    std::unique_ptr<PathIterator> at;
    int bx = 0, by = 0;
    Vertex* bestVertex = nullptr;
    for (bool ok = true; ok; ok = it->next(px, py)) {
        while (cur && sameCell(px, py, cur)) {
            cur = cur->next(Vertex::VDimension);
            if (cur == start)
                cur = nullptr;
        }
        const long long dx = (long long)std::llround(qx) - px, dy = (long long)std::llround(qy) - py;
        const long long d2 = dx * dx + dy * dy;
        if (best < 0 || d2 < best) {
            best = d2;
            // The iterator is copied because length and tangent at the best point are needed after
            // the walk has moved on.
            at = std::make_unique<PathIterator>(*it);
            bx = px;
            by = py;
            bestVertex = cur;
        }
    }
    const int length = path->length();
    if (position)
        *position = length < 1 ? 0 : int((long long)at->length() * 10000 / length);
    if (side) {
        const double a = at->arcTangent() + M_PI / 2;
        const double nx = std::cos(a), ny = std::sin(a);
        // The sign tells on which side of the path the query lies. With point (0,0), normal (0,1)
        // and query (0,3), the compared squares are 4 and 16, so side is +3.5. The added half
        // means a query on the path itself yields 0.5, not 0.
        const double d = std::sqrt(double(best)) + 0.5;
        const double ax = (bx - qx) + nx, ay = (by - qy) + ny;
        const double cx = (qx - bx) + nx, cy = (qy - by) + ny;
        *side = Dim(ax * ax + ay * ay > cx * cx + cy * cy ? -d : d);
    }
    if (before)
        *before = bestVertex ? bestVertex->prev(Vertex::VDimension) : nullptr;
    return true;
}
