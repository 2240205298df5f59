/*
 * Welds loose facets into shared vertices and links facets and edges by raw pointers, with one
 * owning list in the toolkit for each kind. buildVertexList reads the input shape, buildFacetList
 * reads it again and looks its corners up among the vertices, and buildEdgeList works from the
 * facets alone. The check, cull and shell passes use the linked result. Replacing a list frees
 * what later lists point to, so a new vertex pass needs new facet and edge passes after it.
 * autoRepair runs that sequence at most twice, each time from the unchanged input.
 */
#include "stl/repair/StlRepairToolkit.h"

#include "foundation/math/Plane.h"
#include "foundation/runtime/Util.h"

#include <QDebug>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <deque>

namespace stl {

namespace {

// Both the vertex and the facet pass narrow corners through here, so a corner that was not moved
// by welding is found again even with a search radius of 0.
Point3d<float> toFloat(const Point3d<double>& p)
{
    return Point3d<float>(float(p.x), float(p.y), float(p.z));
}

Point3d<double> toDouble(const Point3d<float>* p)
{
    return Point3d<double>(p->x, p->y, p->z);
}

double sqrLength(const Point3d<float>& a, const Point3d<float>& b)
{
    // Widening before the subtraction keeps the small differences between nearby corners from
    // being rounded to float.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    return dx * dx + dy * dy + dz * dz;
}

// A total order even for corners read as not-a-number (after every number),
// so that sorting stays well defined whatever a file holds.
int compareCoord(float a, float b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    // Reached when neither value is smaller: equal numbers (including 0 and -0) and two
    // not-a-numbers give 0.
    const bool na = std::isnan(a), nb = std::isnan(b);
    return na == nb ? 0 : (na ? 1 : -1);
}

} // namespace

// ---- StlVertexList ----

StlVertexList::StlVertexList(unsigned capacity)
    : m_capacity(capacity), m_items(new Point3d<float>*[capacity ? capacity : 1]),
      m_marks(new unsigned char[capacity ? capacity : 1])
{
}

StlVertexList::~StlVertexList()
{
    for (int i = 0; i < m_count; ++i)
        delete m_items[i];
    delete[] m_items;
    delete[] m_marks;
}

void StlVertexList::add(Point3d<float>* p)
{
    // Q_ASSERT vanishes when QT_NO_DEBUG is defined and the arrays never grow, so callers must
    // work out a sufficient capacity beforehand.
    Q_ASSERT(unsigned(m_count) < m_capacity);
    m_items[m_count] = p;
    m_marks[m_count] = 0;
    ++m_count;
}

void StlVertexList::add(const Point3d<float>& p)
{
    add(new Point3d<float>(p));
}

int StlVertexList::compareItems(const Point3d<float>* a, const Point3d<float>* b)
{
    if (int c = compareCoord(a->x, b->x))
        return c;
    if (int c = compareCoord(a->y, b->y))
        return c;
    return compareCoord(a->z, b->z);
}

void StlVertexList::sort()
{
    // Only pointers are rearranged, so the address of a vertex stays valid across a sort while its
    // index may change.
    std::vector<std::pair<Point3d<float>*, unsigned char>> v;
    v.reserve(size_t(m_count));
    for (int i = 0; i < m_count; ++i)
        v.emplace_back(m_items[i], m_marks[i]);
    std::stable_sort(v.begin(), v.end(),
                     [](const auto& a, const auto& b) { return compareItems(a.first, b.first) < 0; });
    for (int i = 0; i < m_count; ++i) {
        m_items[i] = v[size_t(i)].first;
        m_marks[i] = v[size_t(i)].second;
    }
}

// With x values 0, 1, 1, 2, 3 and a search for 1.5, the probes are 2 and then 3, and 3 is returned
// although nothing matched. Callers that need a real hit must compare the item themselves.
int StlVertexList::find(const Point3d<float>* p) const
{
    int lo = 0, hi = m_count - 1, probe = 0;
    while (lo <= hi) {
        probe = lo + (hi - lo) / 2;
        const int c = compareItems(m_items[probe], p);
        if (c == 0)
            return probe;
        if (c < 0)
            lo = probe + 1;
        else
            hi = probe - 1;
    }
    return probe;
}

bool StlVertexList::findNear(const Point3d<float>* p, double radius, unsigned* position) const
{
    unsigned i = *position;
    // Index 0 doubles as the request for a fresh binary search. The search starts at the lowest x
    // that can lie within the radius; for x = 1 and radius 0.6 that is 0.4.
    if (i == 0) {
        const Point3d<float> low(float(p->x - radius), p->y, p->z);
        i = unsigned(find(&low));
    }
    const double r2 = radius * radius;
    // The x order lets the walk stop at the first item too far right. Not-a-number x values sort
    // last and fail this test too, which also ends it.
    for (; i < unsigned(m_count) && double(m_items[i]->x) <= double(p->x) + radius; ++i) {
        // A hit leaves *position on the item itself, so a caller looking for further hits must
        // mark it first or it gets the same one again. The limit is inclusive, which lets radius 0
        // match identical corners.
        if (m_marks[i] == 0 && sqrLength(*m_items[i], *p) <= r2) {
            *position = i;
            return true;
        }
    }
    *position = i;
    return false;
}

// ---- StlEdge ----

StlEdge::StlEdge(Point3d<float>* a, Point3d<float>* b)
{
    // A fixed corner order makes the edge from A to B and the edge from B to A compare equal, so
    // neighbouring facets meet in one edge; the direction of travel survives only in winding.
    bool aFirst;
    if (a->x != b->x)
        aFirst = a->x < b->x;
    else if (a->y != b->y)
        aFirst = a->y < b->y;
    else
        aFirst = b->z > a->z;
    first = aFirst ? a : b;
    second = aFirst ? b : a;
}

void StlEdge::addRef(StlFacet* f)
{
    // Counts every reference, including those in moreFacets. That list is allocated only from the
    // third facet on, so ordinary edges do without it.
    ++degree;
    if (!firstFacet)
        firstFacet = f;
    else if (!secondFacet)
        secondFacet = f;
    else {
        if (!moreFacets)
            moreFacets = std::make_unique<QList<StlFacet*>>();
        moreFacets->append(f);
    }
}

void StlEdge::combine(const StlEdge* other)
{
    // Opposite directions cancel: +1 and -1 give 0, while two facets running the same way give 2
    // or -2. The degree grows through addRef, not here.
    winding += other->winding;
    for (StlFacet* f : other->facetRefs())
        addRef(f);
}

std::vector<StlFacet*> StlEdge::facetRefs() const
{
    std::vector<StlFacet*> refs;
    if (firstFacet)
        refs.push_back(firstFacet);
    if (secondFacet)
        refs.push_back(secondFacet);
    if (moreFacets)
        refs.insert(refs.end(), moreFacets->begin(), moreFacets->end());
    return refs;
}

int StlEdgeList::compareItems(const StlEdge* a, const StlEdge* b)
{
    if (int c = StlVertexList::compareItems(a->first, b->first))
        return c;
    return StlVertexList::compareItems(a->second, b->second);
}

// ---- StlFacetList ----

StlShape StlFacetList::createShape(bool firstShellOnly) const
{
    StlShape shape;
    for (const StlFacet* f : *this) {
        // Shell numbers stay 0 until calculateShells has run, so asking for the first shell before
        // that yields an empty shape.
        if (firstShellOnly && f->shell != 1)
            continue;
        StlFile::Facet out;
        out.corner1 = toDouble(f->corners[0]);
        out.corner2 = toDouble(f->corners[1]);
        out.corner3 = toDouble(f->corners[2]);
        // Welding may have moved the corners and StlFacet stores no normal, so it is derived
        // afresh. Corners that ended up on one line give a zero normal.
        const Plane3d plane(out.corner1, out.corner2, out.corner3);
        out.normal = Point3d<double>(plane.a, plane.b, plane.c);
        out.tag = 0;
        shape.append(out);
    }
    return shape;
}

// ---- StlRepairToolkit ----

StlRepairToolkit::StlRepairToolkit(const StlShape& shape, double minimumFeatureSize)
    : m_shape(shape), m_minimumFeatureSize(minimumFeatureSize)
{
}

StlRepairToolkit::~StlRepairToolkit() = default;

double StlRepairToolkit::searchRadius(double radius) const
{
    // Exactly 0 is the request for the native length, which is taken from the current vertex list;
    // other values pass through unchanged.
    if (radius != 0.0 || !m_vertices)
        return radius;
    return m_vertices->minEdgeLength();
}

void StlRepairToolkit::buildVertexList(double radius)
{
    perfPrintMillis("Building initial vertex list");
    const auto& facets = m_shape.facets;
    qDebug("Shape has %d facets", int(facets.size()));
    StlVertexList initial{unsigned(facets.size()) * 3};
    // Starts from a real edge, so no artificial maximum is needed; a shape without facets keeps 0.
    double minSqr = 0.0;
    if (!facets.isEmpty())
        minSqr = sqrLength(toFloat(facets.first().corner1), toFloat(facets.first().corner2));
    for (const StlFile::Facet& f : facets) {
        const Point3d<float> c1 = toFloat(f.corner1), c2 = toFloat(f.corner2), c3 = toFloat(f.corner3);
        initial.add(c1);
        initial.add(c2);
        initial.add(c3);
        minSqr = std::min({minSqr, sqrLength(c1, c2), sqrLength(c2, c3), sqrLength(c3, c1)});
    }
    const double nativeMin = std::sqrt(minSqr);
    qDebug("Initial vertex list has %d vertices", initial.count());
    qDebug("Shape has minimum edge length of %f", nativeMin);

    perfPrintMillis("Starting sort...");
    initial.sort();
    perfPrintMillis("Finished sort");

    qDebug("Combining shared vertices");
    // The list has a fixed capacity, so distinct corners are counted before it is created. Sorting
    // has put equal corners side by side, so comparing neighbours is enough: the 12 corners of a
    // tetrahedron give 4.
    int uniqueCount = 0;
    for (int i = 0; i < initial.count(); ++i)
        if (i == 0 || StlVertexList::compareItems(initial.item(i), initial.item(i - 1)) != 0)
            ++uniqueCount;
    StlVertexList unique{unsigned(uniqueCount)};
    for (int i = 0; i < initial.count(); ++i)
        if (unique.count() == 0 || StlVertexList::compareItems(initial.item(i), unique.item(unique.count() - 1)) != 0)
            unique.add(*initial.item(i));
    perfPrintMillis("Finished combining shared vertices");
    qDebug("New vertex list has %d vertices", unique.count());

    // The merge radius comes from this pass's own shortest edge when the
    // caller asks for the native one.
    const double r = radius != 0.0 ? radius : nativeMin;
    // Cluster members lie within 0.4 r of the starting vertex, hence at most 0.8 r apart. With a
    // positive native r, both ends of an edge, at least r apart, therefore cannot fall into one
    // cluster.
    const double mergeRadius = 0.4 * r;
    auto final = std::make_unique<StlVertexList>(unsigned(unique.count()));
    // Stores the native length even when a radius was passed in, since searchRadius falls back on
    // it.
    final->setMinEdgeLength(nativeMin);
    qDebug("Pruning mis-aligned vertices");
    qDebug("Using search radius %f", mergeRadius);
    for (int i = 0; i < unique.count(); ++i) {
        // A mark means the vertex has already gone into an earlier cluster.
        if (unique.mark(i))
            continue;
        // Must come before the search; otherwise the vertex would find itself at distance 0 and be
        // counted twice in the mean.
        unique.setMark(i, 1);
        const Point3d<float>* u = unique.item(i);
        Point3d<double> sum(0, 0, 0);
        int k = 0;
        unsigned pos = 0;
        // Distances are measured from the starting vertex, not from the growing mean, so a chain
        // of close vertices cannot stretch a cluster.
        while (unique.findNear(u, mergeRadius, &pos)) {
            unique.setMark(int(pos), 1);
            sum += toDouble(unique.item(int(pos)));
            ++k;
        }
        if (k == 0)
            final->add(*u);
        else {
            // The starting vertex is not in sum, hence k + 1. Corners at z = 1 and z = 1.02 give k
            // = 1 and a mean of 1.01.
            const Point3d<double> mean = (sum + toDouble(u)) * (1.0 / (k + 1));
            final->add(toFloat(mean));
        }
    }
    // A cluster's mean may move past its neighbour in x; the searches of the
    // facet pass need the list in order.
    final->sort();
    perfPrintMillis("Finished pruning vertex list");
    qDebug("Final vertex list has %d vertices (%d pruned)", final->count(), unique.count() - final->count());
    m_vertices = std::move(final);
}

void StlRepairToolkit::buildFacetList(double radius)
{
    perfPrintMillis("Building Facet list");
    qDebug("Shape has %d facets", int(m_shape.facets.size()));
    // A mean lies within 0.4 r of its starting vertex and so within 0.8 r of each member.
    // Searching 0.9 r reaches it from any original corner, provided both passes are given the same
    // radius.
    const double matchRadius = 0.9 * searchRadius(radius);
    auto list = std::make_unique<StlFacetList>();
    int elided = 0;
    // The marks in this list are all 0 and must stay so: findNear skips marked items, and many
    // facets have to find the same vertex.
    const StlVertexList& v = *m_vertices;
    for (const StlFile::Facet& f : m_shape.facets) {
        const Point3d<float> c[3] = {toFloat(f.corner1), toFloat(f.corner2), toFloat(f.corner3)};
        int index[3];
        for (int k = 0; k < 3; ++k) {
            unsigned pos = 0;
            if (v.findNear(&c[k], matchRadius, &pos)) {
                index[k] = int(pos);
                continue;
            }
            qDebug("no match in vertex list for (%f,%f,%f)", double(c[k].x), double(c[k].y), double(c[k].z));
            // The nearest vertex stands in, so the facet keeps real corners.
            int best = 0;
            // A full scan, used only when the search fails; on equal distances the lower index
            // wins.
            for (int i = 1; i < v.count(); ++i)
                if (sqrLength(*v.item(i), c[k]) < sqrLength(*v.item(best), c[k]))
                    best = i;
            index[k] = best;
        }
        // Two corners on one vertex leave no area. With a feature size of 0.01, a sliver with
        // corners 0.001 apart gets the same index twice and is dropped. Testing the count first
        // keeps an empty list from being indexed below.
        if (v.count() == 0 || index[0] == index[1] || index[1] == index[2] || index[2] == index[0]) {
            ++elided;
            continue;
        }
        auto* facet = new StlFacet;
        for (int k = 0; k < 3; ++k)
            facet->corners[k] = v.item(index[k]);
        list->append(facet);
    }
    perfPrintMillis("Finished building Facet list");
    qDebug("Facet list has %d facets (%d elided)", int(list->size()), elided);
    m_counts.elided = elided;
    m_facets = std::move(list);
}

void StlRepairToolkit::buildEdgeList()
{
    perfPrintMillis("Building initial edge list");
    qDebug("Facet list has %d facets", int(m_facets->size()));
    std::vector<StlEdge*> initial;
    initial.reserve(size_t(m_facets->size()) * 3);
    for (StlFacet* f : *m_facets) {
        for (int k = 0; k < 3; ++k) {
            Point3d<float>* start = f->corners[k];
            // Each side gets its own edge at first, the modulo closing the loop from the third
            // corner to the first; duplicates are merged after sorting.
            auto* e = new StlEdge(start, f->corners[(k + 1) % 3]);
            e->addRef(f);
            // +1 when the facet runs from first to second, -1 when it runs back.
            e->winding = e->first == start ? 1 : -1;
            initial.push_back(e);
        }
    }
    perfPrintMillis("Finished initial edge list");
    qDebug("initial edge list has %d edges", int(initial.size()));
    perfPrintMillis("Starting sort ...");
    // Stability keeps equal edges in facet order, so firstFacet is the earlier facet in the list.
    std::stable_sort(initial.begin(), initial.end(),
                     [](const StlEdge* a, const StlEdge* b) { return StlEdgeList::compareItems(a, b) < 0; });
    perfPrintMillis("Finished sorting");
    qDebug("removing duplicates, and linking final edge list to facets");
    auto list = std::make_unique<StlEdgeList>();
    auto link = [](StlEdge* e) {
        for (StlFacet* f : e->facetRefs()) {
            // Takes the first free slot, so slots follow the sorted edge order and edges[k] need
            // not be the side starting at corners[k]. The facets must arrive with empty slots, as
            // buildFacetList creates them.
            int slot = !f->edges[0] ? 0 : (!f->edges[1] ? 1 : 2);
            f->edges[slot] = e;
        }
    };
    StlEdge* kept = nullptr;
    for (StlEdge* e : initial) {
        if (kept && StlEdgeList::compareItems(kept, e) == 0) {
            // Linking waits until the whole run of equal edges is merged, because only then does
            // kept refer to all its facets. The duplicate can be deleted since no facet points to
            // it yet.
            kept->combine(e);
            delete e;
            continue;
        }
        if (kept)
            link(kept);
        kept = e;
        list->append(e);
    }
    // The last run has no following edge to trigger its linking; without facets, kept is still
    // null.
    if (kept)
        link(kept);
    perfPrintMillis("Finished final edge list");
    qDebug("Final edge list has %d edges", int(list->size()));
    m_edges = std::move(list);
}

bool StlRepairToolkit::checkEdgeList()
{
    perfPrintMillis("Checking for bad / missing edges");
    int one = 0, many = 0, wound = 0;
    for (const StlEdge* e : *m_edges) {
        // Winding is judged only on edges with exactly two facets: an odd number of +1 and -1
        // terms can never sum to 0.
        if (e->degree == 1)
            ++one;
        else if (e->degree >= 3)
            ++many;
        else if (e->degree == 2 && e->winding != 0)
            ++wound;
    }
    perfPrintMillis("Finished edge check");
    qDebug("Found %d degree one edges", one);
    qDebug("Found %d degree 3+ edges", many);
    qDebug("Found %d edges with wrong winding", wound);
    m_counts.degreeOne = one;
    m_counts.degreeThreePlus = many;
    m_counts.wrongWinding = wound;
    return one == 0 && many == 0 && wound == 0;
}

void StlRepairToolkit::cullFacets()
{
    perfPrintMillis("Culling isolated facets");
    int single = 0, two = 0, three = 0;
    QList<StlFacet*> cull;
    QSet<StlFacet*> culled;
    // The walk goes over edges, so a facet is tallied once for each of its open edges: one
    // isolated facet adds 3 to three but enters cull once.
    for (const StlEdge* e : *m_edges) {
        if (e->degree != 1)
            continue;
        StlFacet* f = e->firstFacet;
        int open = 0;
        for (const StlEdge* fe : f->edges)
            if (fe && fe->degree == 1)
                ++open;
        // Three open edges mean that no other facet shares a side with this one.
        if (open == 3) {
            ++three;
            if (!culled.contains(f)) {
                culled.insert(f);
                cull.append(f);
            }
        } else if (open == 2)
            ++two;
        else
            ++single;
    }
    qDebug("cullFacets: %d facets with single degree one edge", single);
    qDebug("cullFacets: %d facets with two degree one edges", two);
    qDebug("cullFacets: %d facets with three degree one edges", three);
    qDebug("culling %d facets", int(cull.size()));
    // Edges of culled facets have degree 1, so no remaining facet refers to them and they can be
    // deleted as well.
    QSet<StlEdge*> deadEdges;
    for (StlFacet* f : cull)
        for (StlEdge* e : f->edges)
            if (e)
                deadEdges.insert(e);
    // Going backwards keeps takeAt from shifting entries not yet visited. takeAt only removes the
    // pointer, so the object is deleted explicitly.
    for (qsizetype i = m_edges->size() - 1; i >= 0; --i)
        if (deadEdges.contains(m_edges->at(i)))
            delete m_edges->takeAt(i);
    for (qsizetype i = m_facets->size() - 1; i >= 0; --i)
        if (culled.contains(m_facets->at(i)))
            delete m_facets->takeAt(i);
    m_counts.culled = int(cull.size());
    perfPrintMillis("Finished culling facets");
}

// Spreads breadth first across shared edges, including those with three or more facets; touching
// at a corner alone does not join shells. Shell 0 means not yet visited.
void StlRepairToolkit::floodFill(StlFacet* start, unsigned shell)
{
    std::deque<StlFacet*> queue;
    start->shell = shell;
    queue.push_back(start);
    while (!queue.empty()) {
        StlFacet* f = queue.front();
        queue.pop_front();
        f->shell = shell;
        for (const StlEdge* e : f->edges) {
            if (!e)
                continue;
            for (StlFacet* n : e->facetRefs())
                if (n->shell == 0) {
                    // Numbered when queued rather than when taken out, so a facet reached over
                    // several edges enters the queue once.
                    n->shell = shell;
                    queue.push_back(n);
                }
        }
    }
}

int StlRepairToolkit::calculateShells()
{
    perfPrintMillis("Starting shell analysis ...");
    unsigned shells = 0;
    // Edges before the one a shell started from already belong to a shell
    // (shell numbers are never taken back), so the scan resumes there.
    for (const StlEdge* e : *m_edges)
        if (e->firstFacet && e->firstFacet->shell == 0)
            floodFill(e->firstFacet, ++shells);
    qDebug("found %d shells", int(shells));
    // One extra entry lets shell numbers, which start at 1, serve as indexes; entry 0 stays
    // unused.
    std::vector<int> sizes(shells + 1, 0);
    for (const StlFacet* f : *m_facets)
        if (f->shell > 0 && f->shell <= shells)
            ++sizes[f->shell];
    for (unsigned s = 1; s <= shells; ++s)
        qDebug("shell %d has %d facets", int(s), sizes[s]);
    perfPrintMillis("Finished shell analysis");
    qDebug("Model has %d shells", int(shells));
    return int(shells);
}

bool StlRepairToolkit::autoRepair()
{
    qDebug("**** Starting STL Repair ****");
    if (m_shape.facets.isEmpty()) {
        // Nothing to weld: an empty mesh repairs to an empty mesh.
        m_vertices = std::make_unique<StlVertexList>(0);
        m_facets = std::make_unique<StlFacetList>();
        m_edges = std::make_unique<StlEdgeList>();
        qDebug("No errors found");
        return true;
    }
    qDebug("Checking model with native minimum feature size");
    buildVertexList(0);
    buildFacetList(0);
    buildEdgeList();
    // A mesh that passes at its native size returns here, so the requested size is never applied
    // to it and its facets keep shell 0.
    if (checkEdgeList()) {
        qDebug("No errors found");
        return true;
    }
    qDebug("Edge connectivity errors found");
    qDebug("Re-checking with requested minimum feature size of %f", m_minimumFeatureSize);
    // Welds the original corners again rather than the first attempt's means, so displacements do
    // not add up.
    buildVertexList(m_minimumFeatureSize);
    buildFacetList(m_minimumFeatureSize);
    buildEdgeList();
    if (checkEdgeList()) {
        qDebug("No errors found");
        return true;
    }
    qDebug("Errors persist with minimum feature size of %f", m_minimumFeatureSize);
    // Culling comes first so that isolated facets are not counted as shells of their own. Open or
    // triple edges may remain afterwards, and counts() still holds the edge figures from before
    // the cull.
    cullFacets();
    calculateShells();
    return true;
}

StlShape StlRepairToolkit::repairedShape() const
{
    // The facet list is null until a facet pass or autoRepair has run. The facets point into the
    // vertex list, so both must come from the same attempt.
    if (!m_facets)
        return StlShape();
    return m_facets->createShape(m_firstShellOnly);
}

} // namespace stl
