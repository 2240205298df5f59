#pragma once
// The Voronoi diagram of outline sample points by a sweep line (Fortune's
// algorithm) with an AVL-balanced beach line, and its finite edges turned
// into centreline chains. Sites are held at 1/100 and computed points at
// 1/1000 of an outline unit (FixedPoint.h). The sweep advances in y; sites
// are taken by y, then x, and an event ties with a site in its favour.
// The diagram is exact on its sites: the tests that shape it (the turn of
// three sites, the arc above a new site) are decided in integers, and
// events are ordered by their circles' unrounded lowest points; only the
// points it hands out are rounded to their grid.
//
// A generator is built from the points, generate() is called once, and the
// generator is destroyed; it owns every site, point, edge, node and event.
// Geometry it cannot handle throws Voronoi::Error.
#include "foundation/math/QelMath.h"
#include "foundation/math/Rect.h"
#include "modifiers/voronoi/FixedPoint.h"
#include "modifiers/voronoi/SegmentChain.h"

#include <QList>
#include <QVector>
#include <memory>
#include <queue>
#include <vector>

namespace Voronoi {

struct Edge;

// A site.
struct Vertex
{
    Vertex() = default;
    Vertex(double x_, double y_) : x(x_), y(y_) {}

    bool operator==(const Vertex& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vertex& o) const { return !(*this == o); }
    // By y, then x.
    bool operator<(const Vertex& o) const { return y < o.y || (y == o.y && x < o.x); }
    VertexCoord distanceTo(const Vertex& o) const;
    QelMath::Point2d toPoint() const { return QelMath::Point2d(x.toDouble(), y.toDouble()); }

    VertexCoord x;
    VertexCoord y;
};

// A computed point (a breakpoint's origin, a Voronoi vertex, an event's key)
// and the edges that touch it.
struct Point2d
{
    Point2d() = default;
    Point2d(GeneralCoord x_, GeneralCoord y_) : x(x_), y(y_) {}
    Point2d(double x_, double y_) : x(x_), y(y_) {}
    Point2d(const Point2d&) = delete;
    Point2d& operator=(const Point2d&) = delete;
    ~Point2d();

    bool operator<(const Point2d& o) const { return y < o.y || (y == o.y && x < o.x); }
    bool operator>(const Point2d& o) const { return o < *this; }
    // In doubles, returned in the computed scale.
    GeneralCoord distanceTo(const Vertex& v) const;
    GeneralCoord distanceTo(const Point2d& p) const;
    QelMath::Point2d toPoint() const { return QelMath::Point2d(x.toDouble(), y.toDouble()); }

    void addEdge(Edge* e);
    // Removes every occurrence.
    void takeEdge(Edge* e);
    int edgeCount() const { return m_count; }
    Edge* edgeAt(int i) const { return i < inlineEdges ? m_inline[i] : (*m_more)[size_t(i - inlineEdges)]; }

    GeneralCoord x;
    GeneralCoord y;

private:
    // Most points touch three edges or fewer: those are held in place.
    static const int inlineEdges = 3;
    Edge* m_inline[inlineEdges] = {nullptr, nullptr, nullptr};
    std::vector<Edge*>* m_more = nullptr;
    int m_count = 0;
};

struct Edge
{
    Edge(Point2d* s, const Vertex* l, const Vertex* r);

    const Vertex* left;
    const Vertex* right;
    Point2d* start;
    Point2d* end = nullptr; // null while the edge grows
    Edge* twin = nullptr;   // the other half of a pair made together
    double dirX;
    double dirY;
    bool done = false;
};

struct CircleEvent;

// A beach-line node: a leaf is an arc (site, maybe an event), an inner node
// a breakpoint between the rightmost arc of its left subtree and the
// leftmost arc of its right subtree (edge). The tree is always full.
struct Node
{
    explicit Node(const Vertex* s) : site(s) {}
    explicit Node(Edge* e) { setEdge(e); }

    // Makes the node the breakpoint of an edge, keeping its sites'
    // coordinates at hand for the descent that places a new site.
    void setEdge(Edge* e)
    {
        edge = e;
        lx = e->left->x.value;
        ly = e->left->y.value;
        rx = e->right->x.value;
        ry = e->right->y.value;
    }

    Node* parent = nullptr;
    Node* left = nullptr;
    Node* right = nullptr;
    const Vertex* site = nullptr;
    CircleEvent* event = nullptr;
    Edge* edge = nullptr;
    // Neighbours in the beach line's order, which rotations keep: a leaf's
    // are its left and right breakpoints, a breakpoint's the arcs it
    // separates. The same nodes as the tree walks below find.
    Node* prev = nullptr;
    Node* next = nullptr;
    int height = 0;
    // A breakpoint's left and right sites, in hundredths.
    int64_t lx = 0, ly = 0, rx = 0, ry = 0;

    static int balanceFactor(const Node* n);
    static void updateHeight(Node* n);
    static Node* leftParent(Node* n);
    static Node* rightParent(Node* n);
    static Node* firstLeaf(Node* n);
    static Node* nextLeaf(Node* n);
    static Node* leftChild(Node* n);
    static Node* rightChild(Node* n);
};

// The centre becomes a point of the diagram only when the event happens:
// most events are cancelled first.
struct CircleEvent
{
    GeneralCoord centreX, centreY;
    GeneralCoord keyX, keyY; // the vanishing arc's site x, and where the sweep leaves the circle
    Node* node;
    bool deleted = false;
};

// Objects made one by one and freed together: storage in large blocks, so
// that a sweep over a million sites does not allocate each point, edge and
// node on its own.
template <class T>
class Pool
{
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool()
    {
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const size_t n = b + 1 == m_blocks.size() ? m_used : blockSize;
            T* items = reinterpret_cast<T*>(m_blocks[b].get());
            for (size_t i = 0; i < n; ++i)
                items[i].~T();
        }
    }
    template <class... Args>
    T* make(Args&&... args)
    {
        if (m_blocks.empty() || m_used == blockSize) {
            m_blocks.emplace_back(new Storage[blockSize]);
            m_used = 0;
        }
        T* item = reinterpret_cast<T*>(m_blocks.back().get()) + m_used;
        new (item) T(std::forward<Args>(args)...);
        ++m_used;
        return item;
    }

private:
    static constexpr size_t blockSize = 4096;
    struct alignas(T) Storage
    {
        unsigned char bytes[sizeof(T)];
    };
    std::vector<std::unique_ptr<Storage[]>> m_blocks;
    size_t m_used = 0;
};

class VoronoiGenerator
{
public:
    explicit VoronoiGenerator(const QVector<QelMath::Point2d>& points);
    ~VoronoiGenerator();
    VoronoiGenerator(const VoronoiGenerator&) = delete;
    VoronoiGenerator& operator=(const VoronoiGenerator&) = delete;

    // Runs the sweep and returns the centreline chains of the edges whose
    // two sites lie at least minDistance apart. clipped: every kept edge as
    // a loose segment at z 0, clipped to the points' bounds, in one chain.
    ChainList generate(double minDistance, bool clipped);

    // For checks of the diagram itself: when asked before generate, every
    // Voronoi vertex is recorded with the three sites whose circle it is the
    // centre of (the vanished arc's in the middle).
    struct VertexRecord
    {
        const Point2d* centre;
        const Vertex* sites[3];
    };
    void setRecordVertices(bool on) { m_record = on; }
    const std::vector<VertexRecord>& vertices() const { return m_vertexRecords; }
    const std::vector<Vertex*>& sites() const { return m_sites; }
    const QelMath::Rect2d& bounds() const { return m_bounds; }
    GeneralCoord sweepline() const { return m_sweep; }

    // Parts of the sweep, public for their own tests.
    void updateSweepline(GeneralCoord y);
    GeneralCoord xOfBreakpoint(const Node* n, GeneralCoord sweep) const;
    double evaluateParabola(const Vertex* site, double x) const;
    // The centre of the circle through three sites when the breakpoints
    // between them converge; null otherwise (a point the generator owns).
    Point2d* edgeIntersection(const Vertex* a, const Vertex* b, const Vertex* c);
    // The same centre without making a point; false for none.
    static bool circleCentre(const Vertex* a, const Vertex* b, const Vertex* c, double* x, double* y);

private:
    // A queued event with a copy of its key, so that ordering the queue
    // does not visit the events themselves.
    // The key's y is the circle's unrounded lowest point in site units
    // (hundredths), so that events closer than the computed grid are still
    // taken in their true order; x is the vanishing arc's site x.
    struct QueuedEvent
    {
        double y;
        int64_t x;
        CircleEvent* event;
    };
    struct CompareEventVertex
    {
        // The smallest key point, by y then x, on top.
        bool operator()(const QueuedEvent& a, const QueuedEvent& b) const
        {
            return b.y < a.y || (b.y == a.y && b.x < a.x);
        }
    };
    // The circle through three sites whose breakpoints converge, in site
    // units: its centre and its lowest point (where the sweep leaves it).
    struct Circle
    {
        double x, y, bottom;
    };
    static bool circleOf(const Vertex* a, const Vertex* b, const Vertex* c, Circle* out);
    static bool circleOf(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy, Circle* out);
    double breakpointX(const Node* n, GeneralCoord sweep) const;
    bool breakpointAtOrLeftOf(const Node* n, int64_t x) const;

    void insertNode(const Vertex* site);
    Node* nodeByX(VertexCoord x) const;
    void checkCircle(Node* leaf);
    void collapseNode(CircleEvent* event);
    void rotateLeft(Node* n);
    void rotateRight(Node* n);
    void rebalance(Node* n);
    void replaceChild(Node* parent, Node* from, Node* to);
    static void link(Node* a, Node* b);
    void finishEdgesNormal(ChainList& result, VertexCoord minDistance);
    void finishEdgesClipped(ChainList& result, VertexCoord minDistance);
    QelMath::Point2d clipStartToBounds(const Edge* e) const;
    QelMath::Point2d clipEndToBounds(const Edge* e) const;
    QelMath::Point2d clipToBounds(const QelMath::Point2d& p, const Edge* e, const char* what) const;
    QelMath::Point2d castRay(const QelMath::Point2d& from, const Edge* e) const;
    void removeEdge(Edge* e);

    Point2d* newPoint(GeneralCoord x, GeneralCoord y);
    Point2d* newPoint(double x, double y);
    Edge* newEdge(Point2d* start, const Vertex* left, const Vertex* right);
    Node* newLeaf(const Vertex* site);
    Node* newInner(Edge* e);

    std::priority_queue<QueuedEvent, std::vector<QueuedEvent>, CompareEventVertex> m_events;
    Node* m_root = nullptr;
    std::vector<Vertex*> m_sites;
    std::vector<Edge*> m_edgeList;
    QelMath::Rect2d m_bounds;
    GeneralCoord m_sweep;

    // Storage: stable addresses, freed together.
    std::vector<Vertex> m_siteStore;
    Pool<Point2d> m_points;
    Pool<Edge> m_edges;
    Pool<Node> m_nodes;
    Pool<CircleEvent> m_eventStore;
    std::vector<VertexRecord> m_vertexRecords;
    bool m_record = false;
    bool m_generated = false;
};

} // namespace Voronoi
