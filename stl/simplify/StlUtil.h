#pragma once
// Mesh reduction by edge collapse in the order of a quadric error measure,
// and the mesh of a relief pattern. The working mesh is linked: unique
// vertices (kept by exact position), edges shared by the triangles on both
// sides, triangles that know their three edges. Removal only marks.
#include "stl/mesh/StlShape.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

class Pattern;
class ProgressReporter;

namespace stl {

struct StlTriangleEdge;
struct StlTriangle;

struct StlVertex
{
    double x = 0, y = 0, z = 0;
    std::vector<StlTriangleEdge*> edges; // not owned
    // The upper triangle of the symmetric 4x4 error matrix, row by row.
    double errorQuadric[10] = {};

    Point3d<double> point() const { return Point3d<double>(x, y, z); }
    void computeErrorQuadric();
    void unlinkEdge(StlTriangleEdge* edge);
};

struct StlTriangleEdge
{
    StlVertex* vertexA = nullptr;
    StlVertex* vertexB = nullptr;
    Point3d<double> position; // where the merged vertex goes
    double cost = 0;
    std::vector<StlTriangle*> triangles; // not owned
    bool removed = false;

    StlTriangleEdge(StlVertex* a, StlVertex* b) : vertexA(a), vertexB(b) {}
    void quadric(double q[10]) const;
    void computeCost();
    Point3d<double> pickNewVertex() const;
    void setRemoved();
    void unlinkTriangle(StlTriangle* t);
};

struct StlTriangle
{
    StlTriangleEdge* edges[3] = {};
    bool reversed[3] = {};
    Point3d<double> normal;
    double offset = 0;
    bool removed = false;

    StlVertex* v1() const { return corner(0); }
    StlVertex* v2() const { return corner(1); }
    StlVertex* v3() const { return corner(2); }
    StlVertex* corner(int k) const { return reversed[k] ? edges[k]->vertexB : edges[k]->vertexA; }
    // 1, 2 or 3 for the slot holding the edge, 0 when absent.
    int whichEdge(const StlTriangleEdge* edge) const;
    void setRemoved();
};

// Drives a progress through passes of three stages (meshing, linking,
// simplifying: 10, 20 and 70 per cent of a pass).
class ProgressHelper
{
public:
    static constexpr int STEPS[3] = {10, 20, 70};
    ProgressHelper(ProgressReporter* progress, int total);
    void update();
    void nextPass();

    ProgressReporter* progress = nullptr;
    int stage = 0;
    int total = 0;
    int pass = 0;
    double start = 0, end = 1, current = 0;
    bool cancelled = false;
};

class StlUtil
{
public:
    StlUtil();
    ~StlUtil();
    StlUtil(const StlUtil&) = delete;
    StlUtil& operator=(const StlUtil&) = delete;

    // The mesh of a height map, reduced to about `target` triangles within
    // the error maxError (negative: half a pixel). Empty when cancelled or
    // for a pattern without data.
    StlShape fromPattern(const Pattern& pattern, ProgressReporter* progress, double maxError, unsigned target);
    // The mesh reduced to a tenth of its triangles.
    StlShape simplify(const StlShape& shape);

    unsigned appendTriangles(const QList<StlFile::Facet>& facets, ProgressHelper* progress);
    void simplify(unsigned target, double maxCost, ProgressHelper* progress);
    StlShape toStlShape() const;
    void deleteLists();

    void computeEdgeCosts();
    bool checkEdge(StlTriangleEdge* edge);
    int collapseTriangles(StlTriangleEdge* edge);
    StlVertex* collapseEdge(StlTriangleEdge* edge);
    void updateVertexCost(StlVertex* vertex);

    StlVertex* insert(const Point3d<double>& p);
    StlVertex* find(const Point3d<double>& p) const;
    size_t triangleCount() const { return triangleList.size(); }

private:
    StlTriangleEdge* edgeBetween(StlVertex* a, StlVertex* b, bool* reversed);
    void sortEdges();

    using Key = std::tuple<double, double, double>;
    std::map<Key, std::unique_ptr<StlVertex>> vertices;
    std::vector<std::unique_ptr<StlTriangleEdge>> edgeStore;
    std::vector<StlTriangleEdge*> edgeList; // sorted by cost when asked
    std::vector<std::unique_ptr<StlTriangle>> triangleList;
};

} // namespace stl
