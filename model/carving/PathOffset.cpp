// Offset carvings: a new carving whose outline runs beside a carving's
// outline at a signed distance. Circles grow or shrink about their centre;
// path carvings have their tool path offset; vector outlines are offset
// segment by segment, the pieces trimmed where they cross and joined by a
// fillet where they part.
#include "model/carving/PathOffset.h"
#include "curves/path/SmPath.h"
#include "foundation/math/BezierUtil.h"
#include "foundation/math/SegmentIntersection.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/paths/Path.h"
#include "relief/paths/PathSpline.h"
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using QelMath::Point2d;

namespace {

// Neighbouring offset pieces closer than this are taken as joined.
constexpr double joinTolerance = 0.1;
// A cubic piece is split in halves at most this often while its offset is
// fitted; a piece that still misses is kept as it is.
constexpr int maxHalvings = 16;

Point2d at(const Vertex* v)
{
    return Point2d(v->x().value(), v->y().value());
}

double norm2(double x, double y)
{
    return std::hypot(x, y);
}

// The unit vector of (x, y), or (0, 0) for a zero vector.
Point2d unit(double x, double y)
{
    const double l = norm2(x, y);
    return l > 0 ? Point2d(x / l, y / l) : Point2d(0, 0);
}

// The part of the cubic c between the parameters t0 < t1.
QelMath::Bezier* piece(const Point2d* c, double t0, double t1)
{
    Point2d head[4], tail[4], part[4];
    QelMath::cubicSplit(c, t1, head, tail);
    if (t0 > 0) {
        QelMath::cubicSplit(head, t0 / t1, tail, part);
        return new QelMath::Bezier(part[0], part[1], part[2], part[3]);
    }
    return new QelMath::Bezier(head[0], head[1], head[2], head[3]);
}

Point2d evalBezier(const QelMath::Bezier& b, double t)
{
    Point2d c[4];
    QelMath::BezierUtil::controlPoints(&b, c);
    return QelMath::cubicEval(c, t);
}

// Shortens s to end at p.
void cutEnd(QelMath::Segment* s, const Point2d& p)
{
    auto keepHead = [&](QelMath::Bezier* b) {
        QelMath::Bezier tail;
        if (!QelMath::BezierUtil::splitBezier(p, b, &tail, 1.0))
            b->setEndPt(p);
    };
    switch (s->kind) {
    case QelMath::Segment::PolyBezierKind: {
        auto* pb = static_cast<QelMath::PolyBezier*>(s);
        const int hit = pb->hitIndex;
        if (hit < 0 || hit >= pb->count()) {
            pb->setEndPt(p);
            return;
        }
        pb->pieces.resize(size_t(hit) + 1);
        keepHead(pb->piece(hit));
        return;
    }
    case QelMath::Segment::BezierKind:
        keepHead(static_cast<QelMath::Bezier*>(s));
        return;
    default:
        s->setEndPt(p);
    }
}

// Shortens s to begin at p.
void cutStart(QelMath::Segment* s, const Point2d& p)
{
    auto keepTail = [&](QelMath::Bezier* b) {
        QelMath::Bezier tail;
        if (QelMath::BezierUtil::splitBezier(p, b, &tail, 1.0)) {
            const int tag = b->tag;
            *b = tail;
            b->tag = tag;
        } else {
            b->setStartPt(p);
        }
    };
    switch (s->kind) {
    case QelMath::Segment::PolyBezierKind: {
        auto* pb = static_cast<QelMath::PolyBezier*>(s);
        const int hit = pb->hitIndex;
        if (hit < 0 || hit >= pb->count()) {
            pb->setStartPt(p);
            return;
        }
        const bool smooth = pb->count() > 0 && isSmoothJoin(pb->piece(0));
        pb->pieces.erase(pb->pieces.begin(), pb->pieces.begin() + hit);
        pb->hitIndex = 0;
        keepTail(pb->piece(0));
        setSmoothJoin(pb->piece(0), smooth);
        return;
    }
    case QelMath::Segment::BezierKind:
        keepTail(static_cast<QelMath::Bezier*>(s));
        return;
    default:
        s->setStartPt(p);
    }
}

using SegmentList = std::vector<std::unique_ptr<QelMath::Segment>>;

void appendFillet(
    SegmentList& out, const QelMath::Segment* a, const QelMath::Segment* b, QelMath::FilletType fillet)
{
    for (QelMath::Segment* f : QelMath::makeFillet(a, b, fillet))
        out.emplace_back(f);
}

// The offset pieces of the Bezier segment v -> n gathered into one run;
// null when its offset folds everywhere.
std::unique_ptr<QelMath::PolyBezier> bezierChain(double d, Vertex* v, Vertex* n)
{
    std::unique_ptr<QelMath::PolyBezier> parts(filterBez(d, v, n));
    if (!parts)
        return nullptr;
    auto chain = std::make_unique<QelMath::PolyBezier>();
    setSmoothJoin(chain.get(), v->intersect() == Vertex::ITangent);
    for (int i = 0; i < parts->count(); ++i) {
        std::unique_ptr<QelMath::PolyBezier> off(offsetBez(d, parts->piece(i)));
        if (!off || off->count() == 0)
            continue;
        if (chain->count() == 0) {
            setSmoothJoin(off->piece(0), v->intersect() == Vertex::ITangent);
        } else {
            setSmoothJoin(off->piece(0), false);
            if (!QelMath::connected(chain.get(), off.get(), joinTolerance)) {
                Point2d x;
                if (QelMath::findIntersection(chain.get(), off.get(), &x)) {
                    cutEnd(chain.get(), x);
                    cutStart(off.get(), x);
                } else {
                    const Point2d e = chain->endPt(), s = off->startPt();
                    const double dx = s.x - e.x, dy = s.y - e.y;
                    chain->append(new QelMath::Bezier(
                        e, Point2d(e.x + dx / 3, e.y + dy / 3), Point2d(s.x - dx / 3, s.y - dy / 3), s));
                }
            }
        }
        for (auto& p : off->pieces)
            chain->pieces.push_back(std::move(p));
    }
    if (chain->count() == 0)
        return nullptr;
    return chain;
}

} // namespace

bool isSmoothJoin(const QelMath::Segment* s)
{
    return s && (s->tag & 1);
}

void setSmoothJoin(QelMath::Segment* s, bool on)
{
    if (s)
        s->tag = on ? (s->tag | 1) : (s->tag & ~1);
}

QelMath::Line* offsetLine(double d, Vertex* a, Vertex* b)
{
    const Point2d p = at(a), q = at(b);
    const Point2d n = unit(q.y - p.y, -(q.x - p.x));
    auto* line
        = new QelMath::Line(Point2d(p.x + d * n.x, p.y + d * n.y), Point2d(q.x + d * n.x, q.y + d * n.y));
    setSmoothJoin(line, a->intersect() == Vertex::ITangent);
    return line;
}

QelMath::Arc* offsetArc(double d, Vertex* a, Vertex* b)
{
    const D<Dim> cd = a->center();
    const Point2d c(cd.x.value(), cd.y.value());
    const Point2d p = at(a), q = at(b);
    const double e = a->arcReversed() ? -d : d;
    if (norm2(p.x - c.x, p.y - c.y) + e <= 1)
        return nullptr;
    const Point2d up = unit(p.x - c.x, p.y - c.y), uq = unit(q.x - c.x, q.y - c.y);
    auto* arc = new QelMath::Arc(
        Point2d(p.x + e * up.x, p.y + e * up.y), c, Point2d(q.x + e * uq.x, q.y + e * uq.y));
    arc->reversed = a->arcReversed();
    setSmoothJoin(arc, a->intersect() == Vertex::ITangent);
    return arc;
}

QelMath::PolyBezier* filterBez(double d, Vertex* a, Vertex* b)
{
    // The segment's cubic; a control point that is not set lies a tenth of
    // the way toward the other end's control point (or the other end).
    Point2d c[4];
    c[0] = at(a);
    c[3] = at(b);
    double ax = 0, ay = 0, bx = 0, by = 0;
    const bool aSet = a->getNextBezierControlPoint(ax, ay);
    const bool bSet = b->getPrevBezierControlPoint(bx, by);
    const Point2d towardB = bSet ? Point2d(bx, by) : c[3];
    const Point2d towardA = aSet ? Point2d(ax, ay) : c[0];
    c[1] = aSet ? Point2d(ax, ay)
                : Point2d(c[0].x + (towardB.x - c[0].x) / 10, c[0].y + (towardB.y - c[0].y) / 10);
    c[2] = bSet ? Point2d(bx, by)
                : Point2d(c[3].x + (towardA.x - c[3].x) / 10, c[3].y + (towardA.y - c[3].y) / 10);

    auto result = std::make_unique<QelMath::PolyBezier>();
    double t = 0, step = 0.01;
    int doublings = 0;
    Point2d last = c[0];
    // The current run of samples whose offset does not fold: where it
    // starts and how many samples it has. The first run is open from 0.
    double runStart = 0;
    int good = 0;
    bool firstRun = true;
    while (t < 1) {
        const double next = t + step;
        const Point2d p = QelMath::cubicEval(c, next);
        const double e = norm2(p.x - last.x, p.y - last.y);
        if (e < 0.5 && doublings < 4) {
            step *= 2;
            ++doublings;
            continue;
        }
        if (e > 1.5 && step > 1e-9) {
            step /= 2;
            continue;
        }
        // Accepted.
        doublings = 0;
        last = p;
        double k = 0;
        if (next < 1) {
            std::unique_ptr<QelMath::Bezier> rest(piece(c, next, 1));
            k = startCurvature(rest.get());
        }
        const bool folds = k * d < 0 && std::fabs(k) * std::fabs(d) > 1;
        if (!folds) {
            if (good == 0 && !firstRun)
                runStart = t;
            ++good;
        } else {
            if (good >= 3)
                result->append(piece(c, runStart, std::min(next, 1.0)));
            good = 0;
            firstRun = false;
        }
        t = next;
    }
    if (good > 2 && runStart < 1)
        result->append(piece(c, runStart, 1));
    if (result->count() == 0)
        return nullptr;
    return result.release();
}

QelMath::PolyBezier* offsetBez(double d, const QelMath::Bezier* b)
{
    auto result = std::make_unique<QelMath::PolyBezier>();
    struct Item
    {
        QelMath::Bezier bez;
        int depth;
    };
    std::vector<Item> stack;
    stack.push_back({*b, 0});
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        Point2d c[4];
        QelMath::BezierUtil::controlPoints(&it.bez, c);
        double t0x = c[1].x - c[0].x, t0y = c[1].y - c[0].y;
        if (t0x == 0 && t0y == 0) {
            t0x = c[2].x - c[0].x;
            t0y = c[2].y - c[0].y;
        }
        double t1x = c[3].x - c[2].x, t1y = c[3].y - c[2].y;
        if (t1x == 0 && t1y == 0) {
            t1x = c[3].x - c[1].x;
            t1y = c[3].y - c[1].y;
        }
        const Point2d u0 = unit(t0y, -t0x), u1 = unit(t1y, -t1x);
        const Point2d m0(d * u0.x, d * u0.y), m1(d * u1.x, d * u1.y);
        auto* q = new QelMath::Bezier(Point2d(c[0].x + m0.x, c[0].y + m0.y),
            Point2d(c[1].x + m0.x, c[1].y + m0.y), Point2d(c[2].x + m1.x, c[2].y + m1.y),
            Point2d(c[3].x + m1.x, c[3].y + m1.y));
        const Point2d p1 = QelMath::cubicEval(c, 1.0 / 3), p2 = QelMath::cubicEval(c, 2.0 / 3);
        const Point2d q1 = evalBezier(*q, 1.0 / 3), q2 = evalBezier(*q, 2.0 / 3);
        const double e1 = norm2(p1.x - q1.x, p1.y - q1.y) - std::fabs(d);
        const double e2 = norm2(p2.x - q2.x, p2.y - q2.y) - std::fabs(d);
        if (std::sqrt(e1 * e1 + e2 * e2) > 0.5 && it.depth < maxHalvings) {
            delete q;
            Point2d head[4], tail[4];
            QelMath::cubicSplit(c, 0.5, head, tail);
            // The first half is taken next.
            stack.push_back({QelMath::Bezier(tail[0], tail[1], tail[2], tail[3]), it.depth + 1});
            stack.push_back({QelMath::Bezier(head[0], head[1], head[2], head[3]), it.depth + 1});
            continue;
        }
        setSmoothJoin(q, true);
        result->append(q);
    }
    return result.release();
}

double startCurvature(const QelMath::Bezier* b)
{
    Point2d c[4];
    QelMath::BezierUtil::controlPoints(b, c);
    const double ax = c[1].x - c[0].x, ay = c[1].y - c[0].y;
    const double bx = c[2].x - c[1].x, by = c[2].y - c[1].y;
    const double l = norm2(ax, ay);
    if (l == 0)
        return 0;
    return 2.0 / 3.0 * (ax * by - ay * bx) / (l * l * l);
}

bool isTangent(double x1, double y1, double x2, double y2, double* slope)
{
    const double s = x2 == x1 ? 1000.0 : (y2 - y1) / (x2 - x1);
    const bool tangent = std::fabs(s - *slope) < 0.005;
    *slope = s;
    return tangent;
}

// ------------------------------------------------------------ the carving

Carving::Carving(Carving* source, double d, QelMath::FilletType fillet)
    : CarvingNode(CarvingNodeType, source->board(), source->face())
{
    m_name = QStringLiteral("Offset");
    init(source->type == Circle || source->type == PathCarving ? source->type : VectorOutline);
    if (m_board)
        cut = selectedCut = m_ownCut = new Cut(this, nullptr, 0, 0, 0);
    // Placed first, so that the vertices below are added inside the tree and
    // on the board's undo stack like any later edit.
    finishConstruction();
    switch (source->type) {
    case Circle:
        offsetCircle(source, d);
        break;
    case PathCarving:
        offsetPathCarving(source, d, fillet);
        break;
    case VectorOutline:
        offsetOutline(source, d, fillet);
        break;
    default:
        break;
    }
}

void Carving::offsetCircle(Carving* source, double d)
{
    Vertex* centre = source->first(Vertex::VCenter);
    if (!centre)
        return;
    // The size from the circle's own points: the box of its curve outline
    // is sampled, and would make a round circle's offset slightly oval.
    Dim w, h;
    Vertex::dimensions(source->vertices(), nullptr, nullptr, &w, &h);
    const double cx = centre->x().value(), cy = centre->y().value();
    const double rx = std::max(w.value() / 2 + d, 1.0), ry = std::max(h.value() / 2 + d, 1.0);
    const bool round = w == h;
    if (round)
        m_aspectRatio = 1;
    auto add = [&](Vertex::Type t, double x, double y) {
        auto* v = new Vertex(this, t, Dim(x), Dim(y));
        v->insert(-1, false, false, false);
        return v;
    };
    Vertex* c = add(Vertex::VCenter, cx, cy);
    Vertex* right = add(Vertex::VDimension, cx + rx, cy);
    Vertex* bottom = add(Vertex::VDimension, cx, cy + ry);
    Vertex* left = add(Vertex::VDimension, cx - rx, cy);
    Vertex* top = add(Vertex::VDimension, cx, cy - ry);
    updateVertices(false);
    Undo* u = undoStack();
    Constraint* ties[]
        = {new MidpointCons(c, left, right, nullptr), new MidpointCons(c, top, bottom, nullptr),
            new DistanceCons(left, right, ConsValue::zero(), Constraint::Y, nullptr),
            new DistanceCons(top, bottom, ConsValue::zero(), Constraint::X, nullptr)};
    for (Constraint* k : ties)
        k->activate(SolveFull, u);
    right->allowMotion(true, false, round);
    left->allowMotion(true, false, round);
    top->allowMotion(false, true, round);
    bottom->allowMotion(false, true, round);
    m_icon = source->m_icon;
}

void Carving::offsetPathCarving(Carving* source, double d, QelMath::FilletType fillet)
{
    const Path* from = source->paths().at(0);
    if (!from || from->isEmpty())
        return;
    const SmPath outline(*from);
    auto* out = new Path(from->scale());
    outline.offset(std::fabs(d), d >= 0, out, fillet == QelMath::Corner, false);
    if (out->isEmpty()) {
        delete out;
        return;
    }
    // An offset of a closed path that stops just short of its start is
    // closed by repeating the start.
    const double gx = out->endX() - out->startX(), gy = out->endY() - out->startY();
    if (source->closed && (gx != 0 || gy != 0) && gx * gx + gy * gy <= 24) {
        const double s = double(out->scale());
        out->put(out->startX() / s, out->startY() / s, out->lastZ());
    }
    toolPaths.append(out);
    PathIterator it(out);
    delete pathSpline;
    pathSpline = new PathSpline(it, 1.5, 32);
    closed = pathSpline->closed;
    m_icon = out->toImage(16, 16);
    addCorners(Dim(out->minX()), Dim(out->minY()), Dim(out->maxX() - out->minX()),
        Dim(out->maxY() - out->minY()), false);
    initPattern();
}

void Carving::offsetOutline(Carving* source, double d, QelMath::FilletType fillet)
{
    // The offset of every segment, in outline order.
    SegmentList segments;
    Vertex* f = source->first(Vertex::VDimension);
    for (Vertex* v = f; v;) {
        Vertex* n = v->next();
        if (!n)
            break;
        switch (v->form()) {
        case Vertex::FLine:
            segments.emplace_back(offsetLine(d, v, n));
            break;
        case Vertex::FArc:
            if (QelMath::Arc* a = offsetArc(d, v, n))
                segments.emplace_back(a);
            break;
        case Vertex::FBezier:
            if (auto chain = bezierChain(d, v, n))
                segments.push_back(std::move(chain));
            break;
        default:
            // Sine, spiral and spline segments have no offset of their own;
            // the neighbouring offsets are joined across the gap.
            qWarning("Offset: a segment of form %d is left out", int(v->form()));
            break;
        }
        v = n == f ? nullptr : n;
    }
    const bool loop = source->closed || source->autoClose;
    if (segments.empty()) {
        m_icon = source->m_icon;
        return;
    }

    // Trim neighbours where they cross; bridge them where they part.
    SegmentList joined;
    std::unique_ptr<QelMath::Segment> r = std::move(segments.front());
    for (size_t i = 1; i < segments.size(); ++i) {
        std::unique_ptr<QelMath::Segment> s = std::move(segments[i]);
        Point2d x;
        if (QelMath::findIntersection(r.get(), s.get(), &x)) {
            cutEnd(r.get(), x);
            cutStart(s.get(), x);
            joined.push_back(std::move(r));
        } else if (QelMath::connected(r.get(), s.get(), joinTolerance)) {
            joined.push_back(std::move(r));
        } else {
            const QelMath::Segment* a = r.get();
            joined.push_back(std::move(r));
            appendFillet(joined, a, s.get(), fillet);
        }
        r = std::move(s);
    }
    joined.push_back(std::move(r));
    if (loop && joined.size() > 1) {
        QelMath::Segment* last = joined.back().get();
        QelMath::Segment* first = joined.front().get();
        Point2d x;
        if (QelMath::findIntersection(last, first, &x)) {
            cutEnd(last, x);
            cutStart(first, x);
        } else if (!QelMath::connected(last, first, joinTolerance)) {
            appendFillet(joined, last, first, fillet);
        }
    }

    // Back into vertices: one per segment start, control points from the
    // Bezier pieces; the second control point of a Bezier waits for the
    // vertex that ends it.
    Point2d pendingPrev;
    bool hasPending = false;
    auto add = [&](const Point2d& p, Vertex::Form form, bool smooth) {
        Vertex* v = addVertex(Dim(p.x), Dim(p.y), Vertex::VDimension, form,
            smooth ? Vertex::ITangent : Vertex::ICorner, nullptr);
        if (v && hasPending)
            v->setPrevBezierControlPoint(pendingPrev.x, pendingPrev.y, nullptr);
        hasPending = false;
        return v;
    };
    for (const auto& s : joined) {
        const bool smooth = isSmoothJoin(s.get());
        switch (s->kind) {
        case QelMath::Segment::LineKind:
            add(s->startPt(), Vertex::FLine, smooth);
            break;
        case QelMath::Segment::ArcKind: {
            const auto* a = static_cast<const QelMath::Arc*>(s.get());
            Vertex* v = add(a->startPt(), Vertex::FArc, smooth);
            if (v) {
                const Point2d st = a->startPt();
                v->setRadius(Dim(norm2(st.x - a->center.x, st.y - a->center.y)), false);
                v->setCenter(Dim(a->center.x), Dim(a->center.y), false, nullptr, true);
                v->reverseArc(a->reversed);
            }
            break;
        }
        case QelMath::Segment::BezierKind: {
            const auto* b = static_cast<const QelMath::Bezier*>(s.get());
            if (Vertex* v = add(b->startPt(), Vertex::FBezier, smooth))
                v->setNextBezierControlPoint(b->control1.x, b->control1.y, nullptr);
            pendingPrev = b->control2;
            hasPending = true;
            break;
        }
        case QelMath::Segment::PolyBezierKind: {
            const auto* pb = static_cast<const QelMath::PolyBezier*>(s.get());
            Vertex* v = add(s->startPt(), Vertex::FBezier, smooth);
            if (pb->count() == 0) {
                if (v)
                    v->setNextBezierControlPoint(pb->start.x, pb->start.y, nullptr);
                pendingPrev = pb->end;
                hasPending = true;
                break;
            }
            if (v)
                v->setNextBezierControlPoint(pb->piece(0)->control1.x, pb->piece(0)->control1.y, nullptr);
            for (int i = 1; i < pb->count(); ++i) {
                const QelMath::Bezier* p = pb->piece(i);
                pendingPrev = pb->piece(i - 1)->control2;
                hasPending = true;
                if (Vertex* w = add(p->startPt(), Vertex::FBezier, true))
                    w->setNextBezierControlPoint(p->control1.x, p->control1.y, nullptr);
            }
            pendingPrev = pb->piece(pb->count() - 1)->control2;
            hasPending = true;
            break;
        }
        default:
            break;
        }
    }
    if (loop) {
        if (Vertex* first = this->first(Vertex::VDimension); first && hasPending)
            first->setPrevBezierControlPoint(pendingPrev.x, pendingPrev.y, nullptr);
    } else {
        add(joined.back()->endPt(), Vertex::FLine, false);
    }
    setAutoClose(loop);
    updateVertices(false);
    m_icon = source->m_icon;
}

bool Carving::pathOffset(Dim distance, QelMath::FilletType fillet)
{
    auto* copy = new Carving(this, distance.value(), fillet);
    // A circle always has its offset; an outline or a path may have none at
    // that distance (an arc offset past its centre, legs shorter than the
    // distance): an empty carving would carve nothing.
    const bool empty = copy->type == PathCarving ? copy->toolPaths.isEmpty()
                                                 : copy->type != Circle && !copy->first(Vertex::VDimension);
    if (empty) {
        copy->remove(true);
        return false;
    }
    setSelected(false, true);
    copy->setSelected(true, true);
    if (m_board)
        m_board->requestRender();
    return true;
}
