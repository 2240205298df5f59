#include "modifiers/voronoi/VoronoiGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Voronoi {

namespace detail {

void rangeError(const char* name, double scale, double value)
{
    const double limit = 9223372036854775808.0 / scale;
    throw Error(QString::asprintf("%s:Numeric value out of range: MIN = %f <= (data = %f) <= MAX = %f", name,
                                  -limit, value, limit));
}

} // namespace detail

namespace {

// The exact difference of two fixed-point values, which may not fit 64 bits.
inline __int128 diff(int64_t a, int64_t b)
{
    return __int128(a) - __int128(b);
}

// √((dx·dx/s + dy·dy/s)/s) for differences in a scale s, back in that scale.
template<typename Coord>
Coord fixedDistance(__int128 dx, __int128 dy)
{
    // The squares are taken in 128 bits and kept apart: each one's quotient
    // fits, even when their sum would not.
    auto square = [](__int128 d) {
        const __int128 a = d < 0 ? -d : d;
        // The usual case in 64 bits: the same quotient without a 128-bit
        // division.
        if (a < 3037000499)
            return double(int64_t(a) * int64_t(a) / Coord::scale);
        if (a > __int128(INT64_MAX))
            return double(a) * double(a) / double(Coord::scale);
        return double((a * a) / Coord::scale);
    };
    const double sum = square(dx) + square(dy);
    return Coord(std::sqrt(sum / double(Coord::scale)));
}

inline double gx(const Point2d* p)
{
    return p->x.toDouble();
}
inline double gy(const Point2d* p)
{
    return p->y.toDouble();
}

} // namespace

// ---- records ----

VertexCoord Vertex::distanceTo(const Vertex& o) const
{
    return fixedDistance<VertexCoord>(diff(x.value, o.x.value), diff(y.value, o.y.value));
}

Point2d::~Point2d()
{
    delete m_more;
}

GeneralCoord Point2d::distanceTo(const Vertex& v) const
{
    const double dx = x.toDouble() - v.x.toDouble(), dy = y.toDouble() - v.y.toDouble();
    return GeneralCoord(std::sqrt(dx * dx + dy * dy));
}

GeneralCoord Point2d::distanceTo(const Point2d& p) const
{
    return fixedDistance<GeneralCoord>(diff(x.value, p.x.value), diff(y.value, p.y.value));
}

void Point2d::addEdge(Edge* e)
{
    if (m_count < inlineEdges) {
        m_inline[m_count++] = e;
        return;
    }
    if (!m_more)
        m_more = new std::vector<Edge*>;
    m_more->push_back(e);
    ++m_count;
}

void Point2d::takeEdge(Edge* e)
{
    int kept = 0;
    for (int i = 0; i < m_count; ++i) {
        Edge* f = edgeAt(i);
        if (f == e)
            continue;
        if (kept < inlineEdges)
            m_inline[kept] = f;
        else
            (*m_more)[size_t(kept - inlineEdges)] = f;
        ++kept;
    }
    m_count = kept;
    if (m_more)
        m_more->resize(size_t(std::max(0, kept - inlineEdges)));
}

Edge::Edge(Point2d* s, const Vertex* l, const Vertex* r) : left(l), right(r), start(s)
{
    const double ax = l->y.toDouble() - r->y.toDouble(), ay = r->x.toDouble() - l->x.toDouble();
    const double n = std::sqrt(ax * ax + ay * ay);
    dirX = ax / n;
    dirY = ay / n;
}

// ---- beach-line helpers ----

namespace {
inline int heightOf(const Node* n)
{
    return n ? n->height : 0;
}
} // namespace

int Node::balanceFactor(const Node* n)
{
    return heightOf(n->left) - heightOf(n->right);
}

void Node::updateHeight(Node* n)
{
    n->height = std::max(heightOf(n->left), heightOf(n->right)) + 1;
}

Node* Node::leftParent(Node* n)
{
    Node* p = n->parent;
    while (p && p->left == n) {
        n = p;
        p = p->parent;
    }
    return p;
}

Node* Node::rightParent(Node* n)
{
    Node* p = n->parent;
    while (p && p->right == n) {
        n = p;
        p = p->parent;
    }
    return p;
}

Node* Node::firstLeaf(Node* n)
{
    while (n && n->left)
        n = n->left;
    return n;
}

Node* Node::nextLeaf(Node* n)
{
    Node* p = rightParent(n);
    return p ? firstLeaf(p->right) : nullptr;
}

Node* Node::leftChild(Node* n)
{
    Node* c = n->left;
    while (c && c->right)
        c = c->right;
    return c;
}

Node* Node::rightChild(Node* n)
{
    Node* c = n->right;
    while (c && c->left)
        c = c->left;
    return c;
}

// ---- the generator ----

VoronoiGenerator::VoronoiGenerator(const QVector<QelMath::Point2d>& points)
{
    m_siteStore.reserve(size_t(points.size()));
    for (const QelMath::Point2d& p : points) {
        if (m_siteStore.empty())
            m_bounds = QelMath::Rect2d(p, p);
        m_siteStore.emplace_back(p.x, p.y);
        m_bounds |= p;
    }
    std::sort(m_siteStore.begin(), m_siteStore.end());
    m_sites.reserve(m_siteStore.size());
    for (Vertex& v : m_siteStore)
        m_sites.push_back(&v);
    if (!m_siteStore.empty())
        m_sweep = GeneralCoord(VertexCoord(m_bounds.top).toDouble());
}

VoronoiGenerator::~VoronoiGenerator() = default;

Point2d* VoronoiGenerator::newPoint(GeneralCoord x, GeneralCoord y)
{
    return m_points.make(x, y);
}

Point2d* VoronoiGenerator::newPoint(double x, double y)
{
    return newPoint(GeneralCoord(x), GeneralCoord(y));
}

Edge* VoronoiGenerator::newEdge(Point2d* start, const Vertex* left, const Vertex* right)
{
    Edge* e = m_edges.make(start, left, right);
    m_edgeList.push_back(e);
    start->addEdge(e);
    return e;
}

Node* VoronoiGenerator::newLeaf(const Vertex* site)
{
    return m_nodes.make(site);
}

Node* VoronoiGenerator::newInner(Edge* e)
{
    return m_nodes.make(e);
}

ChainList VoronoiGenerator::generate(double minDistance, bool clipped)
{
    ChainList result;
    if (m_generated)
        return result;
    m_generated = true;
    size_t cursor = 0;
    const Vertex* previous = nullptr;
    for (;;) {
        const Vertex* site = cursor < m_sites.size() ? m_sites[cursor] : nullptr;
        // The site as a computed point, for comparing with event keys.
        GeneralCoord sx, sy;
        if (site) {
            sx = GeneralCoord(site->x.toDouble());
            sy = GeneralCoord(site->y.toDouble());
        }
        while (!m_events.empty()) {
            const QueuedEvent top = m_events.top();
            CircleEvent* e = top.event;
            if (e->deleted) {
                m_events.pop();
                continue;
            }
            // Ties go to the event.
            if (site && (double(site->y.value) < top.y || (double(site->y.value) == top.y && sx.value < top.x)))
                break;
            m_events.pop();
            updateSweepline(e->keyY);
            collapseNode(e);
        }
        if (!site)
            break;
        if (!previous || !(*site == *previous)) {
            updateSweepline(sy);
            insertNode(site);
        }
        previous = site;
        ++cursor;
    }
    const VertexCoord minD(minDistance);
    if (clipped)
        finishEdgesClipped(result, minD);
    else
        finishEdgesNormal(result, minD);
    return result;
}

void VoronoiGenerator::updateSweepline(GeneralCoord y)
{
    if (y >= m_sweep)
        m_sweep = y;
    else if (m_sweep.value - y.value > 5)
        throw Error(QString::asprintf("Can't backup the sweep line: was %f, requested was %f", m_sweep.toDouble(),
                                      y.toDouble()));
}

void VoronoiGenerator::insertNode(const Vertex* site)
{
    if (!m_root) {
        m_root = newLeaf(site);
        return;
    }
    Node* arc = nodeByX(site->x);
    const Vertex* old = arc->site;
    if (arc->event) {
        arc->event->deleted = true;
        arc->event = nullptr;
    }
    if (site->y == old->y) {
        // Sites of the first row: one vertical edge between the two arcs.
        Point2d* p = newPoint((site->x.toDouble() + old->x.toDouble()) / 2, old->y.toDouble());
        Edge* e = newEdge(p, old, site);
        Node* l = newLeaf(old);
        Node* r = newLeaf(site);
        Node* after = arc->next;
        link(arc->prev, l);
        link(l, arc);
        link(arc, r);
        link(r, after);
        arc->site = nullptr;
        arc->setEdge(e);
        arc->left = l;
        arc->right = r;
        l->parent = r->parent = arc;
        Node::updateHeight(arc);
        if (arc->parent)
            rebalance(arc->parent);
        checkCircle(l);
        return;
    }
    const double x = site->x.toDouble();
    Point2d* p = newPoint(x, evaluateParabola(old, x));
    Edge* e1 = newEdge(p, old, site);
    Edge* e2 = newEdge(p, site, old);
    e1->twin = e2;
    e2->twin = e1;
    Node* inner = newInner(e1);
    Node* leftOld = newLeaf(old);
    Node* middle = newLeaf(site);
    Node* rightOld = newLeaf(old);
    Node* before = arc->prev;
    Node* after = arc->next;
    link(before, leftOld);
    link(leftOld, inner);
    link(inner, middle);
    link(middle, arc);
    link(arc, rightOld);
    link(rightOld, after);
    inner->left = leftOld;
    inner->right = middle;
    leftOld->parent = middle->parent = inner;
    arc->site = nullptr;
    arc->setEdge(e2);
    arc->left = inner;
    arc->right = rightOld;
    inner->parent = rightOld->parent = arc;
    Node::updateHeight(inner);
    rebalance(arc);
    checkCircle(leftOld);
    checkCircle(rightOld);
}

Node* VoronoiGenerator::nodeByX(VertexCoord x) const
{
    // Compared exactly: a site within half a hundredth of a breakpoint must
    // still land on the arc it lies under.
    Node* n = m_root;
    while (n->edge)
        n = breakpointAtOrLeftOf(n, x.value) ? n->right : n->left;
    return n;
}

// Whether the inner node's breakpoint lies at or left of x (hundredths) for
// the current sweep line. With the sweep on a site's row every term of the
// breakpoint's quadratic is an integer, and the comparison is decided
// exactly without its root: with t = x − L.x and u = (dL − dR)·t − dL·g, the
// breakpoint (dL·g − S)/(dL − dR) lies at or left of x exactly when u ≥ −S
// for dL > dR and u ≤ −S for dL < dR, S² being dL·dR·(g² + (dL − dR)²).
bool VoronoiGenerator::breakpointAtOrLeftOf(const Node* n, int64_t x) const
{
    const int64_t sweep = m_sweep.value;
    const int64_t limit = int64_t(1) << 27;
    const int64_t dL = sweep / 10 - n->ly, dR = sweep / 10 - n->ry;
    const int64_t g = n->rx - n->lx, t = x - n->lx;
    auto small = [&](int64_t v) { return v < limit && v > -limit; };
    if (sweep % 10 != 0 || dL <= 0 || dR <= 0 || !small(dL) || !small(dR) || !small(g) || !small(t))
        return breakpointX(n, m_sweep) <= double(x);
    typedef __int128 I;
    const I A = I(dL) - dR;
    if (A == 0)
        return g <= 2 * I(t);
    const I u = A * t - I(dL) * g;
    const I s2 = I(dL) * dR * (I(g) * g + A * A);
    if (A > 0)
        return u >= 0 || u * u <= s2;
    return u <= 0 && u * u >= s2;
}

GeneralCoord VoronoiGenerator::xOfBreakpoint(const Node* n, GeneralCoord sweep) const
{
    return GeneralCoord(breakpointX(n, sweep) / 100);
}

// The x (in site units) where the parabolas of the edge's left site L and
// right site R cross, for a sweep line at `sweep`. With x = L.x + t, the
// heights above the sweep dL and dR, and g = R.x − L.x, the crossings solve
// (dL − dR)·t² − 2·dL·g·t + dL·(g² − dR·(dL − dR)) = 0, whose discriminant
// is 4·dL·dR·(g² + (dL − dR)²). At a site insertion every term but the root
// is an exact integer, and each root is taken in the form that does not
// cancel.
double VoronoiGenerator::breakpointX(const Node* n, GeneralCoord sweep) const
{
    const Vertex* L = n->edge->left;
    const Vertex* R = n->edge->right;
    const double lx = double(L->x.value), rx = double(R->x.value);
    const bool lOn = __int128(L->y.value) * 10 == sweep.value, rOn = __int128(R->y.value) * 10 == sweep.value;
    if (lOn && rOn)
        return (lx + rx) / 2;
    if (lOn)
        return lx;
    if (rOn)
        return rx;
    const double ys = double(sweep.value) / 10;
    const double dL = ys - double(L->y.value), dR = ys - double(R->y.value);
    const double g = rx - lx, A = dL - dR;
    if (A == 0)
        return lx + g / 2;
    const double S = std::sqrt(dL * dR * (g * g + A * A));
    const double far = dL * g + (g >= 0 ? S : -S); // no cancellation
    const double tFar = far / A;
    const double tNear = far == 0 ? 0 : dL * (g * g - dR * A) / far;
    const double t = L->y <= R->y ? std::min(tFar, tNear) : std::max(tFar, tNear);
    return lx + t;
}

double VoronoiGenerator::evaluateParabola(const Vertex* site, double x) const
{
    const double ys = m_sweep.toDouble();
    const double sy = site->y.toDouble(), sx = site->x.toDouble();
    if (GeneralCoord(sy) == m_sweep)
        return ys;
    const double d = 2 * (sy - ys);
    return d / 4 + ys + sx * sx / d + x * x / d - 2 * sx * x / d;
}

bool VoronoiGenerator::circleOf(const Vertex* a, const Vertex* b, const Vertex* c, Circle* out)
{
    return circleOf(a->x.value, a->y.value, b->x.value, b->y.value, c->x.value, c->y.value, out);
}

bool VoronoiGenerator::circleOf(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy, Circle* out)
{
    const __int128 ex1 = diff(bx, ax), ey1 = diff(by, ay);
    const __int128 ex2 = diff(cx, ax), ey2 = diff(cy, ay);
    auto within = [](__int128 v, int bits) { return v < (__int128(1) << bits) && v > -(__int128(1) << bits); };
    auto all = [&](int bits) { return within(ex1, bits) && within(ey1, bits) && within(ex2, bits) && within(ey2, bits); };
    // Whether the breakpoints converge is the exact turn of the three sites:
    // collinear samples on the grid make no circle at all.
    __int128 turn = 0;
    if (all(62)) {
        turn = ex1 * ey2 - ey1 * ex2;
        if (turn <= 0)
            return false;
    } else if (!(double(ex1) * double(ey2) - double(ey1) * double(ex2) > 0)) {
        return false;
    }
    double ux, uy;
    if (all(30)) {
        // The centre relative to a from exact numerators: one rounding each.
        const __int128 b2 = ex1 * ex1 + ey1 * ey1, c2 = ex2 * ex2 + ey2 * ey2;
        const double d = 2 * double(turn);
        ux = double(ey2 * b2 - ey1 * c2) / d;
        uy = double(ex1 * c2 - ex2 * b2) / d;
    } else {
        const double bx = double(ex1), by = double(ey1), cx = double(ex2), cy = double(ey2);
        const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
        const double d = 2 * (bx * cy - by * cx);
        ux = (cy * b2 - by * c2) / d;
        uy = (bx * c2 - cx * b2) / d;
    }
    const double r = std::sqrt(ux * ux + uy * uy);
    // centre + radius, without the cancellation of a centre far above its
    // lowest point: r + uy = ux² / (r − uy) when uy < 0.
    const double rise = uy >= 0 ? uy + r : ux * ux / (r - uy);
    out->x = double(ax) + ux;
    out->y = double(ay) + uy;
    out->bottom = double(ay) + rise;
    return GeneralCoord::rangeCheck(out->x / 100) && GeneralCoord::rangeCheck(out->y / 100) &&
           GeneralCoord::rangeCheck(out->bottom / 100);
}

bool VoronoiGenerator::circleCentre(const Vertex* a, const Vertex* b, const Vertex* c, double* x, double* y)
{
    Circle circle;
    if (!circleOf(a, b, c, &circle))
        return false;
    *x = circle.x / 100;
    *y = circle.y / 100;
    return true;
}

Point2d* VoronoiGenerator::edgeIntersection(const Vertex* a, const Vertex* b, const Vertex* c)
{
    double x, y;
    return circleCentre(a, b, c, &x, &y) ? newPoint(x, y) : nullptr;
}

void VoronoiGenerator::checkCircle(Node* leaf)
{
    Node* lp = leaf->prev;
    Node* rp = leaf->next;
    if (!lp || !rp)
        return;
    // The breakpoints' own copies of their sites' coordinates: the left
    // breakpoint's left site and the right one's right site. Sites are
    // distinct, so equal coordinates are one site.
    if (lp->lx == rp->rx && lp->ly == rp->ry)
        return;
    Circle circle;
    if (!circleOf(lp->lx, lp->ly, leaf->site->x.value, leaf->site->y.value, rp->rx, rp->ry, &circle))
        return;
    const GeneralCoord cx(circle.x / 100), cy(circle.y / 100);
    const GeneralCoord kx(leaf->site->x.toDouble()), ky(circle.bottom / 100);
    CircleEvent* e = m_eventStore.make(CircleEvent{cx, cy, kx, ky, leaf, false});
    leaf->event = e;
    m_events.push(QueuedEvent{circle.bottom, kx.value, e});
}

void VoronoiGenerator::link(Node* a, Node* b)
{
    if (a)
        a->next = b;
    if (b)
        b->prev = a;
}

void VoronoiGenerator::replaceChild(Node* parent, Node* from, Node* to)
{
    to->parent = parent;
    if (!parent)
        m_root = to;
    else if (parent->left == from)
        parent->left = to;
    else
        parent->right = to;
}

void VoronoiGenerator::collapseNode(CircleEvent* event)
{
    Node* leaf = event->node;
    leaf->event = nullptr;
    Node* lp = leaf->prev;
    Node* rp = leaf->next;
    if (!lp || !rp)
        throw Error(QStringLiteral("Error: an arc at the end of the beach line vanished"));
    Node* leftArc = lp->prev;
    Node* rightArc = rp->next;
    if (leftArc == rightArc)
        throw Error(QStringLiteral("Error: left and right parabolas have the same focus"));
    for (Node* n : {leftArc, rightArc})
        if (n->event) {
            n->event->deleted = true;
            n->event = nullptr;
        }
    Point2d* centre = newPoint(event->centreX, event->centreY);
    lp->edge->end = centre;
    centre->addEdge(lp->edge);
    rp->edge->end = centre;
    centre->addEdge(rp->edge);
    if (m_record)
        m_vertexRecords.push_back(VertexRecord{centre, {leftArc->site, leaf->site, rightArc->site}});

    // A leaf's parent is one of its two breakpoints, the lower one; the
    // other, higher up, stays and carries the new edge.
    Node* higher = leaf->parent == lp ? rp : lp;
    Edge* e = newEdge(centre, leftArc->site, rightArc->site);
    higher->setEdge(e);
    link(leftArc, higher);
    link(higher, rightArc);

    Node* parent = leaf->parent;
    Node* sibling = parent->left == leaf ? parent->right : parent->left;
    Node* grand = parent->parent;
    replaceChild(grand, parent, sibling);
    if (grand)
        rebalance(grand);
    checkCircle(leftArc);
    checkCircle(rightArc);
}

void VoronoiGenerator::rotateLeft(Node* n)
{
    Node* r = n->right;
    Node* parent = n->parent;
    n->right = r->left;
    if (n->right)
        n->right->parent = n;
    replaceChild(parent, n, r);
    r->left = n;
    n->parent = r;
    Node::updateHeight(n);
    Node::updateHeight(r);
    if (r->parent)
        Node::updateHeight(r->parent);
}

void VoronoiGenerator::rotateRight(Node* n)
{
    Node* l = n->left;
    Node* parent = n->parent;
    n->left = l->right;
    if (n->left)
        n->left->parent = n;
    replaceChild(parent, n, l);
    l->right = n;
    n->parent = l;
    Node::updateHeight(n);
    Node::updateHeight(l);
    if (l->parent)
        Node::updateHeight(l->parent);
}

void VoronoiGenerator::rebalance(Node* n)
{
    int before = n ? n->height : 0;
    while (n) {
        Node* up = n->parent;
        // A rotation also updates the height of the subtree's parent: keep
        // what it was, for the test below on the next step.
        const int upBefore = up ? up->height : 0;
        Node::updateHeight(n);
        const int bf = Node::balanceFactor(n);
        if (bf == 2) {
            if (Node::balanceFactor(n->left) == -1)
                rotateLeft(n->left);
            rotateRight(n);
            n = n->parent; // the subtree's new root
        } else if (bf == -2) {
            if (Node::balanceFactor(n->right) == 1)
                rotateRight(n->right);
            rotateLeft(n);
            n = n->parent;
        }
        // A subtree as high as before changes nothing above it: every
        // ancestor keeps its height and balance.
        if (n->height == before)
            return;
        n = up;
        before = upBefore;
    }
}

// ---- finishing ----

void VoronoiGenerator::removeEdge(Edge* e)
{
    e->start->takeEdge(e);
    if (e->end)
        e->end->takeEdge(e);
    e->done = true;
}

void VoronoiGenerator::finishEdgesNormal(ChainList& result, VertexCoord minDistance)
{
    // 1. Open edges, edges between sites closer than the minimum, and edges
    //    reaching outside the points' bounds go.
    for (Edge* e : m_edgeList) {
        if (!e->end) {
            e->start->takeEdge(e);
            e->done = true;
        } else if (e->left->distanceTo(*e->right) < minDistance) {
            removeEdge(e);
        } else if (!m_bounds.contains(e->start->toPoint()) || !m_bounds.contains(e->end->toPoint())) {
            removeEdge(e);
        }
    }
    // 2. Only the kept edges stay listed.
    m_edgeList.erase(std::remove_if(m_edgeList.begin(), m_edgeList.end(), [](const Edge* e) { return e->done; }),
                     m_edgeList.end());

    // 3. An end where the two sites subtend 30° or less belongs to a corner
    //    spur, unless every edge meeting there is short beside the sites'
    //    distance.
    const double k = std::sqrt(2 - 2 * std::cos(M_PI / 6));
    auto allShort = [](const Point2d* p, double limit) {
        for (int i = 0; i < p->edgeCount(); ++i) {
            const Edge* f = p->edgeAt(i);
            if (f->start->distanceTo(*f->end).toDouble() > limit)
                return false;
        }
        return true;
    };
    for (Edge* e : m_edgeList) {
        if (e->done)
            continue;
        const double sd = e->left->distanceTo(*e->right).toDouble();
        const double rs = e->start->distanceTo(*e->left).toDouble();
        const double re = e->end->distanceTo(*e->left).toDouble();
        const bool startOk = sd > k * rs || allShort(e->start, sd / 8);
        const bool endOk = sd > k * re || allShort(e->end, sd / 8);
        if (!startOk || !endOk)
            removeEdge(e);
    }

    // 4. Chains run through points where exactly two kept edges meet.
    auto continuation = [](const Point2d* p) -> Edge* {
        if (!p || p->edgeCount() != 2)
            return nullptr;
        for (int i = 0; i < 2; ++i)
            if (!p->edgeAt(i)->done)
                return p->edgeAt(i);
        return nullptr;
    };
    auto chainError = [](int line, double a, double b) {
        return Error(QString::asprintf("FinishEdges(): internal error: line %d, start dist = %f, end dist = %f",
                                       line, a, b));
    };
    auto chain = std::make_unique<SegmentChain>();
    Point2d* startVertex = nullptr;
    Point2d* endVertex = nullptr;
    size_t cursor = 0;
    for (;;) {
        Edge* e = nullptr;
        int where = 0; // 0 a new chain, 1 at the start, 2 at the end
        if (!chain->isEmpty()) {
            if ((e = continuation(startVertex)))
                where = 1;
            else if ((e = continuation(endVertex)))
                where = 2;
            else {
                result.push_back(std::move(chain));
                chain = std::make_unique<SegmentChain>();
            }
        }
        if (!e) {
            while (cursor < m_edgeList.size() && m_edgeList[cursor]->done)
                ++cursor;
            if (cursor == m_edgeList.size())
                break;
            e = m_edgeList[cursor++];
        }
        e->done = true;
        const QelMath::Point3d S(gx(e->start), gy(e->start), e->start->distanceTo(*e->left).toDouble());
        const QelMath::Point3d E(gx(e->end), gy(e->end), e->end->distanceTo(*e->left).toDouble());
        if (where == 0) {
            chain->append(CenterlineSegment(S, E, e->left->toPoint(), e->right->toPoint()));
            startVertex = e->start;
            endVertex = e->end;
        } else if (where == 1) {
            const QelMath::Point3d& cs = chain->startPoint();
            const double ds = S.xyDistanceTo(cs), de = E.xyDistanceTo(cs);
            if (ds <= 0.005) {
                chain->prepend(CenterlineSegment(E, S, e->left->toPoint(), e->right->toPoint()));
                startVertex = e->end;
            } else if (de <= 0.005) {
                chain->prepend(CenterlineSegment(S, E, e->left->toPoint(), e->right->toPoint()));
                startVertex = e->start;
            } else {
                throw chainError(1119, ds, de);
            }
        } else {
            const QelMath::Point3d& ce = chain->endPoint();
            const double ds = S.xyDistanceTo(ce), de = E.xyDistanceTo(ce);
            if (ds <= 0.005) {
                chain->append(CenterlineSegment(S, E, e->left->toPoint(), e->right->toPoint()));
                endVertex = e->end;
            } else if (de <= 0.005) {
                chain->append(CenterlineSegment(E, S, e->left->toPoint(), e->right->toPoint()));
                endVertex = e->start;
            } else {
                throw chainError(1133, ds, de);
            }
        }
    }
    if (!chain->isEmpty())
        result.push_back(std::move(chain));
}

QelMath::Point2d VoronoiGenerator::clipToBounds(const QelMath::Point2d& p, const Edge* e, const char* what) const
{
    if (m_bounds.contains(p))
        return p;
    double t[2] = {0, 0};
    const double pos[2] = {p.x, p.y}, dir[2] = {e->dirX, e->dirY};
    const double lo[2] = {m_bounds.left, m_bounds.top}, hi[2] = {m_bounds.right, m_bounds.bottom};
    for (int axis = 0; axis < 2; ++axis) {
        if (GeneralCoord(dir[axis]).value == 0)
            continue;
        if (pos[axis] < lo[axis])
            t[axis] = (lo[axis] - pos[axis]) / dir[axis];
        else if (pos[axis] > hi[axis])
            t[axis] = (hi[axis] - pos[axis]) / dir[axis];
    }
    if (t[0] * t[1] < 0)
        throw Error(QString::asprintf("Can't move %s into bounds along vector", what));
    const double move = (t[0] > 0 || t[1] > 0) ? std::max(t[0], t[1]) : std::min(t[0], t[1]);
    return QelMath::Point2d(p.x + move * e->dirX, p.y + move * e->dirY);
}

QelMath::Point2d VoronoiGenerator::clipStartToBounds(const Edge* e) const
{
    return clipToBounds(e->start->toPoint(), e, "Start");
}

QelMath::Point2d VoronoiGenerator::clipEndToBounds(const Edge* e) const
{
    return clipToBounds(e->end->toPoint(), e, "End");
}

QelMath::Point2d VoronoiGenerator::castRay(const QelMath::Point2d& from, const Edge* e) const
{
    double t = DBL_MAX;
    const double pos[2] = {from.x, from.y}, dir[2] = {e->dirX, e->dirY};
    const double lo[2] = {m_bounds.left, m_bounds.top}, hi[2] = {m_bounds.right, m_bounds.bottom};
    bool any = false;
    for (int axis = 0; axis < 2; ++axis) {
        if (GeneralCoord(dir[axis]).value == 0)
            continue;
        const double side = dir[axis] <= 0 ? lo[axis] : hi[axis];
        const double ta = (side - pos[axis]) / dir[axis];
        if (ta < t) {
            t = ta;
            any = true;
        }
    }
    if (!any)
        throw Error(QStringLiteral("Bad Edge"));
    return QelMath::Point2d(from.x + t * e->dirX, from.y + t * e->dirY);
}

void VoronoiGenerator::finishEdgesClipped(ChainList& result, VertexCoord minDistance)
{
    auto chain = std::make_unique<SegmentChain>();
    for (Edge* e : m_edgeList) {
        if (e->done)
            continue;
        e->done = true;
        if (e->left->distanceTo(*e->right) < minDistance) {
            if (e->twin)
                e->twin->done = true;
            continue;
        }
        QelMath::Point2d start = clipStartToBounds(e);
        const QelMath::Point2d end = e->end ? clipEndToBounds(e) : castRay(start, e);
        if (e->twin && !e->twin->done) {
            Edge* t = e->twin;
            t->done = true;
            const QelMath::Point2d twinStart = clipStartToBounds(t);
            start = t->end ? clipEndToBounds(t) : castRay(twinStart, t);
        }
        chain->append(CenterlineSegment(QelMath::Point3d(start, 0), QelMath::Point3d(end, 0)));
    }
    result.push_back(std::move(chain));
}

} // namespace Voronoi
