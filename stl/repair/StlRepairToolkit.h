#pragma once
// Mesh repair: an STL mesh is only a soup of unconnected facets. The
// toolkit welds corners that lie closer than a small radius, drops facets
// that collapse under the welding, builds the shared edges and checks them
// (open edges, edges of three or more facets, disagreeing winding), and when
// errors remain culls facets connected to nothing and counts the shells.
// Every step reports its progress to the debug log.
#include "foundation/math/Point3d.h"
#include "stl/mesh/StlShape.h"

#include <QList>
#include <memory>
#include <vector>

namespace stl {

// Single-precision corners, owned, in ascending (x, y, z) order once sorted,
// with one mark byte each.
class StlVertexList
{
public:
    explicit StlVertexList(unsigned capacity);
    ~StlVertexList();
    StlVertexList(const StlVertexList&) = delete;
    StlVertexList& operator=(const StlVertexList&) = delete;

    // Takes ownership of p (or stores a copy); mark 0. Never beyond the
    // capacity.
    void add(Point3d<float>* p);
    void add(const Point3d<float>& p);

    unsigned capacity() const { return m_capacity; }
    int count() const { return m_count; }
    Point3d<float>* item(int i) const { return m_items[i]; }
    unsigned char mark(int i) const { return m_marks[i]; }
    void setMark(int i, unsigned char m) { m_marks[i] = m; }
    double minEdgeLength() const { return m_minEdgeLength; }
    void setMinEdgeLength(double v) { m_minEdgeLength = v; }

    // Sorts the items (marks travel with them) by compareItems.
    void sort();
    // The (x, y, z) order: negative, 0 or positive.
    static int compareItems(const Point3d<float>* a, const Point3d<float>* b);
    // Binary search: the index of an equal item, otherwise the last index
    // probed (the insertion point or the one before it); 0 when empty.
    int find(const Point3d<float>* p) const;
    // The next unmarked item within radius of p, walking forward from
    // *position (from find(p.x - radius, p.y, p.z) when it is 0) while the
    // item's x <= p.x + radius. Found: *position is its index, true.
    // Otherwise *position is where the walk stopped.
    bool findNear(const Point3d<float>* p, double radius, unsigned* position) const;

private:
    unsigned m_capacity;
    int m_count = 0;
    Point3d<float>** m_items;
    unsigned char* m_marks;
    double m_minEdgeLength = 0.0;
};

struct StlFacet;

class StlEdge
{
public:
    // The corners in ascending (x, y, z) order (identical corners: b first).
    StlEdge(Point3d<float>* a, Point3d<float>* b);
    StlEdge(const StlEdge&) = delete;
    StlEdge& operator=(const StlEdge&) = delete;

    void addRef(StlFacet* f);
    // Adds the other edge's winding and its facet references in order.
    void combine(const StlEdge* other);
    // Every facet reference: first, second, then the further ones.
    std::vector<StlFacet*> facetRefs() const;

    Point3d<float>* first = nullptr;
    Point3d<float>* second = nullptr;
    StlFacet* firstFacet = nullptr;
    StlFacet* secondFacet = nullptr;
    int winding = 0;
    int degree = 0;
    std::unique_ptr<QList<StlFacet*>> moreFacets;
};

struct StlFacet
{
    StlEdge* edges[3] = {nullptr, nullptr, nullptr};
    Point3d<float>* corners[3] = {nullptr, nullptr, nullptr};
    unsigned shell = 0;
};

// Owns and deletes its edges.
class StlEdgeList : public QList<StlEdge*>
{
public:
    StlEdgeList() = default;
    ~StlEdgeList() { qDeleteAll(*this); }
    StlEdgeList(const StlEdgeList&) = delete;
    StlEdgeList& operator=(const StlEdgeList&) = delete;
    // First corner's x, y, z, then the second corner's; equal coordinates
    // compare equal.
    static int compareItems(const StlEdge* a, const StlEdge* b);
};

// Owns and deletes its facets.
class StlFacetList : public QList<StlFacet*>
{
public:
    StlFacetList() = default;
    ~StlFacetList() { qDeleteAll(*this); }
    StlFacetList(const StlFacetList&) = delete;
    StlFacetList& operator=(const StlFacetList&) = delete;
    // One mesh facet per list facet (only shell 1 with the flag), unit
    // normals from the corners, attribute 0, no name, identity transform.
    StlShape createShape(bool firstShellOnly) const;
};

class StlRepairToolkit
{
public:
    StlRepairToolkit(const StlShape& shape, double minimumFeatureSize);
    ~StlRepairToolkit();
    StlRepairToolkit(const StlRepairToolkit&) = delete;
    StlRepairToolkit& operator=(const StlRepairToolkit&) = delete;

    // Welds at the mesh's own shortest edge; when the edges show errors,
    // again at the requested feature size; when errors persist, culls
    // isolated facets and counts the shells. Always true.
    bool autoRepair();
    // The cleaned mesh (empty before any facet pass).
    StlShape repairedShape() const;

    // The passes, in this order; a radius of 0 means the native minimum
    // edge length of the last vertex pass.
    void buildVertexList(double radius);
    void buildFacetList(double radius);
    void buildEdgeList();
    bool checkEdgeList();
    void cullFacets();
    int calculateShells();

    const StlVertexList* vertexList() const { return m_vertices.get(); }
    const StlEdgeList* edgeList() const { return m_edges.get(); }
    const StlFacetList* facetList() const { return m_facets.get(); }

    // Counts of the last edge check and of the last facet and cull passes.
    struct Counts
    {
        int degreeOne = 0;
        int degreeThreePlus = 0;
        int wrongWinding = 0;
        int elided = 0;
        int culled = 0;
    };
    const Counts& counts() const { return m_counts; }

private:
    double searchRadius(double radius) const;
    void floodFill(StlFacet* start, unsigned shell);

    StlShape m_shape;
    std::unique_ptr<StlVertexList> m_vertices;
    std::unique_ptr<StlEdgeList> m_edges;
    std::unique_ptr<StlFacetList> m_facets;
    double m_minimumFeatureSize;
    bool m_firstShellOnly = false;
    Counts m_counts;
};

} // namespace stl
