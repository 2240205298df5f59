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
#include "model/carving/OffsetClearance.h"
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
    return offsetclear::bezierPart(c, t0, t1);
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

Carving::Carving(Carving* source, double d, QelMath::FilletType fillet, int piece)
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
        offsetOutline(source, d, fillet, piece);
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

namespace {

// The outline's segment v -> n itself, as points along it (none for a form
// that is not drawn as a curve).
std::vector<Point2d> railOf(Vertex* v, Vertex* n)
{
    constexpr double step = 0.25;
    switch (v->form()) {
    case Vertex::FLine: {
        std::unique_ptr<QelMath::Line> line(offsetLine(0, v, n));
        return offsetclear::sample(*line, step);
    }
    case Vertex::FArc: {
        std::unique_ptr<QelMath::Arc> arc(offsetArc(0, v, n));
        return arc ? offsetclear::sample(*arc, step) : std::vector<Point2d>();
    }
    case Vertex::FBezier: {
        std::unique_ptr<QelMath::PolyBezier> parts(filterBez(0, v, n));
        std::vector<Point2d> out;
        for (int i = 0; parts && i < parts->count(); ++i) {
            const std::vector<Point2d> more = offsetclear::sample(*parts->piece(i), step);
            out.insert(out.end(), more.begin() + (out.empty() ? 0 : 1), more.end());
        }
        return out;
    }
    default:
        return {};
    }
}

// Whether the offset runs round the outside of the corner where source
// segment a ends and b begins (the outline turns away from the offset's
// side there): its join may lie beside both.
bool outsideCorner(const offsetclear::Rail& rail, int a, int b, double d)
{
    const bool wraps = b == 0 && a == int(rail.size()) - 1 && a > 0;
    if ((b != a + 1 && !wraps) || a < 0 || b >= int(rail.size()))
        return false;
    const std::vector<Point2d>&p = rail[size_t(a)], &q = rail[size_t(b)];
    if (p.size() < 2 || q.size() < 2 || p.back().distanceTo(q.front()) > 1e-6)
        return false;
    const Point2d &p0 = p[p.size() - 2], &p1 = p.back(), &q1 = q[1];
    const double turn = (p1.x - p0.x) * (q1.y - p1.y) - (p1.y - p0.y) * (q1.x - p1.x);
    return turn != 0 && (turn > 0) == (d > 0);
}

// The join from the end of r to the start of s: the fillet, or (when
// `bridge`) a straight bridge where the fillet has none (its rays never
// meet). The pieces lie beside both their segments at an outside corner,
// beside none elsewhere.
std::vector<offsetclear::Piece> joinOf(const offsetclear::Piece& r, const offsetclear::Piece& s,
                                       QelMath::FilletType fillet, const offsetclear::Rail& rail, double d,
                                       bool bridge)
{
    const bool outside = outsideCorner(rail, r.ownLast, s.ownFirst, d);
    const int first = outside ? r.ownLast : 0, last = outside ? s.ownFirst : -1;
    QList<QelMath::Segment*> made = QelMath::makeFillet(r.segment.get(), s.segment.get(), fillet);
    if (made.isEmpty() && bridge)
        made << new QelMath::Line(r.segment->endPt(), s.segment->startPt());
    std::vector<offsetclear::Piece> out;
    for (QelMath::Segment* f : made)
        out.push_back({std::unique_ptr<QelMath::Segment>(f), first, last, outside && last < first});
    return out;
}

// The offset's vertices from its segments: one per segment start, control
// points from the Bezier pieces; the second control point of a Bezier
// waits for the vertex that ends it. An open run ends in a vertex of its
// own.
void addOutline(Carving* c, const SegmentList& run, bool loop)
{
    Point2d pendingPrev;
    bool hasPending = false;
    auto add = [&](const Point2d& p, Vertex::Form form, bool smooth) {
        Vertex* v = c->addVertex(Dim(p.x), Dim(p.y), Vertex::VDimension, form,
            smooth ? Vertex::ITangent : Vertex::ICorner, nullptr);
        if (v && hasPending)
            v->setPrevBezierControlPoint(pendingPrev.x, pendingPrev.y, nullptr);
        hasPending = false;
        return v;
    };
    for (const auto& s : run) {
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
        if (Vertex* first = c->first(Vertex::VDimension); first && hasPending)
            first->setPrevBezierControlPoint(pendingPrev.x, pendingPrev.y, nullptr);
    } else {
        add(run.back()->endPt(), Vertex::FLine, false);
    }
    c->setAutoClose(loop);
    c->updateVertices(false);
}

} // namespace

void Carving::offsetOutline(Carving* source, double d, QelMath::FilletType fillet, int piece)
{
    m_icon = source->m_icon;
    // The offset of every segment, in outline order, each beside its own
    // segment of the outline; the outline itself, segment by segment.
    std::vector<offsetclear::Piece> segments;
    offsetclear::Rail rail;
    Vertex* f = source->first(Vertex::VDimension);
    for (Vertex* v = f; v;) {
        Vertex* n = v->next();
        if (!n)
            break;
        const int index = int(rail.size());
        rail.push_back(railOf(v, n));
        std::unique_ptr<QelMath::Segment> moved;
        switch (v->form()) {
        case Vertex::FLine:
            moved.reset(offsetLine(d, v, n));
            break;
        case Vertex::FArc:
            moved.reset(offsetArc(d, v, n));
            break;
        case Vertex::FBezier:
            moved = bezierChain(d, v, n);
            break;
        default:
            // Sine, spiral and spline segments have no offset of their own;
            // the neighbouring offsets are joined across the gap.
            qWarning("Offset: a segment of form %d is left out", int(v->form()));
            break;
        }
        if (moved)
            segments.push_back({std::move(moved), index, index});
        v = n == f ? nullptr : n;
    }
    const bool loop = source->closed || source->autoClose;
    if (segments.empty())
        return;

    // Trim neighbours where they cross; join them where they part.
    std::vector<offsetclear::Piece> joined;
    offsetclear::Piece r = std::move(segments.front());
    for (size_t i = 1; i < segments.size(); ++i) {
        offsetclear::Piece s = std::move(segments[i]);
        Point2d x;
        if (QelMath::findIntersection(r.segment.get(), s.segment.get(), &x)) {
            cutEnd(r.segment.get(), x);
            cutStart(s.segment.get(), x);
            joined.push_back(std::move(r));
        } else if (QelMath::connected(r.segment.get(), s.segment.get(), joinTolerance)) {
            joined.push_back(std::move(r));
        } else {
            // A closed outline's gap is bridged by the vertex that starts
            // the next piece, as it always was.
            std::vector<offsetclear::Piece> join = joinOf(r, s, fillet, rail, d, !loop);
            joined.push_back(std::move(r));
            for (auto& p : join)
                joined.push_back(std::move(p));
        }
        r = std::move(s);
    }
    joined.push_back(std::move(r));
    if (loop && joined.size() > 1) {
        // The corner where the last segment meets the first.
        QelMath::Segment* last = joined.back().segment.get();
        QelMath::Segment* first = joined.front().segment.get();
        Point2d x;
        if (QelMath::findIntersection(last, first, &x)) {
            cutEnd(last, x);
            cutStart(first, x);
        } else if (!QelMath::connected(last, first, joinTolerance)) {
            for (auto& p : joinOf(joined.back(), joined.front(), fillet, rail, d, false))
                joined.push_back(std::move(p));
        }
    }
    // The offset keeps only what keeps the distance from the whole outline:
    // a leg shorter than the distance, a bend back toward the outline, a
    // closed outline narrower than twice the distance leave parts of the
    // pieces and joins nearer. An open offset falls apart into runs; what is
    // left of a closed one is joined into loops where it crossed itself.
    std::vector<SegmentList> runs = offsetclear::keepClear(std::move(joined), rail, d);
    if (loop)
        runs = offsetclear::linkLoops(std::move(runs));
    if (piece < 0 || size_t(piece) >= runs.size() || runs[size_t(piece)].empty())
        return;
    addOutline(this, runs[size_t(piece)], loop);
}

namespace {

// Whether the circle (or ellipse) c keeps both radii above nothing when
// offset by d.
bool circleOffsetExists(Carving* c, double d)
{
    Dim w, h;
    Vertex::dimensions(c->vertices(), nullptr, nullptr, &w, &h);
    return w.value() / 2 + d > 0 && h.value() / 2 + d > 0;
}

} // namespace

bool Carving::pathOffset(Dim distance, QelMath::FilletType fillet)
{
    // An outline or a path may have no offset at that distance (an arc
    // offset past its centre, legs shorter than the distance, a closed
    // outline narrower than twice the distance): an empty carving would
    // carve nothing. An outline's offset may fall apart into pieces: a
    // carving each.
    auto empty = [](const Carving* c) {
        return c->type == PathCarving ? c->toolPaths.isEmpty() : c->type != Circle && !c->first(Vertex::VDimension);
    };
    // A circle offset inward past its centre has no offset either.
    if (type == Circle && !circleOffsetExists(this, distance.value()))
        return false;
    QList<Carving*> made;
    for (int piece = 0;; ++piece) {
        auto* copy = new Carving(this, distance.value(), fillet, piece);
        if (empty(copy)) {
            copy->remove(true);
            break;
        }
        made << copy;
        // Only an outline's offset falls apart: open, where parts come too
        // near the outline; closed, where it is narrower than twice the
        // distance.
        if (copy->type != VectorOutline)
            break;
    }
    if (made.isEmpty())
        return false;
    setSelected(false, true);
    for (Carving* copy : std::as_const(made))
        copy->setSelected(true, true);
    if (m_board)
        m_board->requestRender();
    return true;
}
