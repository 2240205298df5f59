#include "stl/repair/StlRepairToolkit.h"

#include "foundation/runtime/Util.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using stl::StlEdge;
using stl::StlFacet;
using stl::StlFile;
using stl::StlRepairToolkit;
using stl::StlShape;
using stl::StlVertexList;

namespace {

using P = Point3d<double>;
using F = Point3d<float>;

const P A(0, 0, 0), B(1, 0, 0), C(0, 1, 0), D(0, 0, 1);

StlFile::Facet facet(P a, P b, P c, int tag = 7)
{
    StlFile::Facet f;
    f.corner1 = a, f.corner2 = b, f.corner3 = c;
    f.normal = P(9, 9, 9); // stale on purpose: the repair recomputes it
    f.tag = tag;
    return f;
}

// A tetrahedron wound outwards: four facets, four corners, six edges,
// shortest edge 1.
StlShape tetra(P d = D)
{
    StlShape s;
    s.append(facet(A, C, B));
    s.append(facet(A, B, d));
    s.append(facet(A, D, C));
    s.append(facet(B, C, D));
    return s;
}

// The debug log of one run, line by line, the timing suffixes cut off.
class LogCapture
{
public:
    LogCapture() { initUtilAt(m_dir.filePath("log.txt")); }
    QStringList lines()
    {
        closeUtil();
        QFile f(m_dir.filePath("log.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (QString line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const qsizetype t = line.indexOf(QRegularExpression(": +[0-9.]+ msec\\.$"));
            out << (t >= 0 ? line.left(t) : line);
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
};

// Whether `expected` appears in `lines` in this order (others in between).
bool inOrder(const QStringList& lines, const QStringList& expected)
{
    qsizetype at = 0;
    for (const QString& e : expected) {
        at = lines.indexOf(e, at);
        if (at < 0) {
            ADD_FAILURE() << "missing or out of order: " << e.toStdString();
            return false;
        }
        ++at;
    }
    return true;
}

} // namespace

TEST(StlRepair, ClosedMeshPassesFirstCheckWithFreshNormals)
{
    LogCapture log;
    StlRepairToolkit kit(tetra(), 1.0 / 128);
    EXPECT_TRUE(kit.autoRepair());
    const QStringList lines = log.lines();
    EXPECT_TRUE(inOrder(lines, {"**** Starting STL Repair ****", "Checking model with native minimum feature size",
                                "Building initial vertex list", "Shape has 4 facets",
                                "Initial vertex list has 12 vertices", "Shape has minimum edge length of 1.000000",
                                "New vertex list has 4 vertices", "Using search radius 0.400000",
                                "Final vertex list has 4 vertices (0 pruned)", "Facet list has 4 facets (0 elided)",
                                "initial edge list has 12 edges", "Final edge list has 6 edges",
                                "Found 0 degree one edges", "Found 0 degree 3+ edges",
                                "Found 0 edges with wrong winding", "No errors found"}));
    EXPECT_EQ(lines.last(), "No errors found");
    EXPECT_FALSE(lines.contains("Edge connectivity errors found"));

    const StlShape out = kit.repairedShape();
    ASSERT_EQ(out.facets.size(), 4);
    const P normals[4] = {P(0, 0, -1), P(0, -1, 0), P(-1, 0, 0), P(1, 1, 1) * (1 / std::sqrt(3.0))};
    const StlShape in = tetra();
    for (int i = 0; i < 4; ++i) {
        const StlFile::Facet& f = out.facets[i];
        EXPECT_EQ(f.corner1, in.facets[i].corner1);
        EXPECT_EQ(f.corner2, in.facets[i].corner2);
        EXPECT_EQ(f.corner3, in.facets[i].corner3);
        EXPECT_NEAR(f.normal.x, normals[i].x, 1e-12);
        EXPECT_NEAR(f.normal.y, normals[i].y, 1e-12);
        EXPECT_NEAR(f.normal.z, normals[i].z, 1e-12);
        EXPECT_EQ(f.tag, 0);
    }
    EXPECT_TRUE(out.name.isEmpty());
    EXPECT_EQ(out.maxCorner, P(1, 1, 1));
    for (const StlEdge* e : *kit.edgeList()) {
        EXPECT_EQ(e->degree, 2);
        EXPECT_EQ(e->winding, 0);
    }
}

// A corner 0.02 away from its twin (the shortest edge is about 1, so the
// merge radius is about 0.4): both become one vertex at their mean.
TEST(StlRepair, NearCornersWeldAtTheirMean)
{
    const P d2(0, 0, 1.02);
    StlRepairToolkit kit(tetra(d2), 1.0 / 128);
    kit.autoRepair();
    ASSERT_EQ(kit.vertexList()->count(), 4);
    const float mean = float((double(1.0f) + double(1.02f)) / 2);
    const StlShape out = kit.repairedShape();
    ASSERT_EQ(out.facets.size(), 4);
    EXPECT_EQ(out.facets[1].corner3, P(0, 0, mean));
    EXPECT_EQ(out.facets[2].corner2, P(0, 0, mean));
    EXPECT_EQ(kit.counts().degreeOne, 0);
}

// A sliver (A, B, A') with A' 0.001 from A: its short edges make the native
// radius tiny, so the first check finds the open and triple edges; the
// requested size of 0.01 welds A' into A, the sliver collapses and is
// elided, and the second check passes.
TEST(StlRepair, CollapsedFacetIsElidedOnTheSecondAttempt)
{
    StlShape s = tetra();
    s.append(facet(A, B, P(0.001, 0, 0)));
    LogCapture log;
    StlRepairToolkit kit(s, 0.01);
    kit.autoRepair();
    const QStringList lines = log.lines();
    EXPECT_TRUE(inOrder(lines, {"Shape has minimum edge length of 0.001000", "Facet list has 5 facets (0 elided)",
                                "Found 2 degree one edges", "Found 1 degree 3+ edges", "Edge connectivity errors found",
                                "Re-checking with requested minimum feature size of 0.010000",
                                "Using search radius 0.004000", "Final vertex list has 4 vertices (1 pruned)",
                                "Facet list has 4 facets (1 elided)", "Found 0 degree one edges", "No errors found"}));
    EXPECT_EQ(kit.counts().elided, 1);
    EXPECT_EQ(kit.repairedShape().facets.size(), 4);
}

// A facet with a zero-length edge makes the native radius 0: only
// identical corners weld, and the degenerate facet is elided.
TEST(StlRepair, ZeroLengthEdgeWeldsOnlyIdenticalCorners)
{
    StlShape s = tetra();
    s.append(facet(A, A, B));
    LogCapture log;
    StlRepairToolkit kit(s, 1.0 / 128);
    kit.autoRepair();
    const QStringList lines = log.lines();
    EXPECT_TRUE(inOrder(lines, {"Shape has minimum edge length of 0.000000", "Using search radius 0.000000",
                                "Final vertex list has 4 vertices (0 pruned)", "Facet list has 4 facets (1 elided)",
                                "No errors found"}));
    EXPECT_FALSE(lines.contains("Edge connectivity errors found"));
}

// A facet floating apart survives the first two attempts and is culled;
// the rest is one shell.
TEST(StlRepair, FloatingFacetIsCulledWhenErrorsPersist)
{
    StlShape s = tetra();
    s.append(facet(P(10, 10, 10), P(11, 10, 10), P(10, 11, 10)));
    LogCapture log;
    StlRepairToolkit kit(s, 1.0 / 128);
    kit.autoRepair();
    const QStringList lines = log.lines();
    EXPECT_TRUE(inOrder(lines, {"Found 3 degree one edges", "Edge connectivity errors found",
                                "Found 3 degree one edges", "Errors persist with minimum feature size of 0.007813",
                                "Culling isolated facets", "cullFacets: 0 facets with single degree one edge",
                                "cullFacets: 0 facets with two degree one edges",
                                "cullFacets: 3 facets with three degree one edges", "culling 1 facets",
                                "Starting shell analysis ...", "found 1 shells", "shell 1 has 4 facets",
                                "Model has 1 shells"}));
    EXPECT_FALSE(lines.contains("No errors found"));
    EXPECT_EQ(kit.counts().culled, 1);
    EXPECT_EQ(kit.edgeList()->size(), 6);
    EXPECT_EQ(kit.repairedShape().facets.size(), 4);
}

// Two separate tetrahedra are two shells; shell numbers follow the edge
// order (the one nearer the origin in x first).
TEST(StlRepair, SeparateBodiesAreSeparateShells)
{
    StlShape s = tetra();
    for (const StlFile::Facet& f : tetra().facets) {
        StlFile::Facet g = f;
        for (P* p : {&g.corner1, &g.corner2, &g.corner3})
            p->x += 5;
        s.append(g);
    }
    s.append(facet(P(20, 0, 0), P(21, 0, 0), P(20, 1, 0)));
    StlRepairToolkit kit(s, 1.0 / 128);
    kit.autoRepair();
    ASSERT_EQ(kit.facetList()->size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kit.facetList()->at(i)->shell, i < 4 ? 1u : 2u) << i;
}

// Two facets on edge A-B, both running from A to B: winding 2 on a
// degree-2 edge, the four outer edges open.
TEST(StlRepair, SameWayWoundNeighboursGiveWrongWinding)
{
    StlShape s;
    s.append(facet(A, B, C));
    s.append(facet(A, B, P(0, -1, 0)));
    StlRepairToolkit kit(s, 1.0 / 128);
    kit.buildVertexList(0);
    kit.buildFacetList(0);
    kit.buildEdgeList();
    EXPECT_FALSE(kit.checkEdgeList());
    EXPECT_EQ(kit.counts().degreeOne, 4);
    EXPECT_EQ(kit.counts().degreeThreePlus, 0);
    EXPECT_EQ(kit.counts().wrongWinding, 1);
    int found = 0;
    for (const StlEdge* e : *kit.edgeList())
        if (e->degree == 2) {
            ++found;
            EXPECT_EQ(*e->first, F(0, 0, 0));
            EXPECT_EQ(*e->second, F(1, 0, 0));
            EXPECT_EQ(e->winding, 2);
            EXPECT_EQ(e->firstFacet, kit.facetList()->at(0));
            EXPECT_EQ(e->secondFacet, kit.facetList()->at(1));
        }
    EXPECT_EQ(found, 1);
    // Every facet is linked to its three edges.
    for (const StlFacet* f : *kit.facetList())
        for (const StlEdge* e : f->edges)
            EXPECT_NE(e, nullptr);
}

// Three facets on one edge: one degree-3 edge kept through the culling.
TEST(StlRepair, TripleEdgeIsReportedNotRemoved)
{
    StlShape s;
    s.append(facet(A, B, C));
    s.append(facet(B, A, P(0, -1, 0)));
    s.append(facet(B, A, D));
    LogCapture log;
    StlRepairToolkit kit(s, 1.0 / 128);
    kit.autoRepair();
    const QStringList lines = log.lines();
    EXPECT_TRUE(inOrder(lines, {"Found 1 degree 3+ edges", "cullFacets: 0 facets with single degree one edge",
                                "cullFacets: 6 facets with two degree one edges", "culling 0 facets",
                                "found 1 shells", "shell 1 has 3 facets"}));
    EXPECT_EQ(kit.repairedShape().facets.size(), 3);
    int triple = 0;
    for (const StlEdge* e : *kit.edgeList())
        if (e->degree == 3) {
            ++triple;
            EXPECT_EQ(e->winding, -1); // +1 - 1 - 1
            ASSERT_TRUE(e->moreFacets);
            EXPECT_EQ(e->moreFacets->size(), 1);
        }
    EXPECT_EQ(triple, 1);
}

// (1, 0.01, 0) and (1, -0.01, 0) weld into (1, 0, 0), on the line through
// the facet's other corners: the facet keeps a zero normal.
TEST(StlRepair, CollinearAfterWeldingKeepsZeroNormal)
{
    StlShape s;
    s.append(facet(P(0, 0, 0), P(2, 0, 0), P(1, 0.01, 0)));
    s.append(facet(P(1, -0.01, 0), P(3, -1, 0), P(2, -2, 0)));
    StlRepairToolkit kit(s, 1.0 / 128);
    kit.buildVertexList(0);
    kit.buildFacetList(0);
    const StlShape out = kit.repairedShape();
    ASSERT_EQ(out.facets.size(), 2);
    EXPECT_EQ(out.facets[0].corner3, P(1, 0, 0));
    EXPECT_EQ(out.facets[0].normal, P(0, 0, 0));
    EXPECT_EQ(out.facets[1].corner1, P(1, 0, 0));
}

TEST(StlRepair, EdgeCornerOrder)
{
    struct Case
    {
        F a, b;
        bool aFirst;
    } cases[] = {
        {F(0, 5, 5), F(1, 0, 0), true},  // smaller x
        {F(2, 0, 0), F(1, 9, 9), false}, // larger x
        {F(1, 0, 9), F(1, 1, 0), true},  // equal x: smaller y
        {F(1, 1, 0), F(1, 1, 2), true},  // equal x, y: the second's z greater
        {F(1, 1, 2), F(1, 1, 0), false},
        {F(1, 1, 1), F(1, 1, 1), false}, // identical: the second first
    };
    for (Case& c : cases) {
        StlEdge e(&c.a, &c.b);
        EXPECT_EQ(e.first, c.aFirst ? &c.a : &c.b);
        EXPECT_EQ(e.second, c.aFirst ? &c.b : &c.a);
    }
}

TEST(StlRepair, VertexSearch)
{
    StlVertexList v(5);
    for (F p : {F(3, 0, 0), F(0, 0, 0), F(1, 0, 0), F(1, 0, 0.5f), F(2, 0, 0)})
        v.add(p);
    v.sort();
    EXPECT_EQ(*v.item(2), F(1, 0, 0.5f));
    F q(1, 0, 0.5f);
    EXPECT_EQ(v.find(&q), 2);
    // Absent: an index next to where it would go.
    F between(1.5f, 0, 0);
    const int at = v.find(&between);
    EXPECT_TRUE(at == 2 || at == 3) << at;

    // Within 0.6 of (1, 0, 0.2): items 1 and 2, one after the other; item 3
    // at x 2 stops the walk (beyond x + r).
    F p(1, 0, 0.2f);
    unsigned pos = 0;
    ASSERT_TRUE(v.findNear(&p, 0.6, &pos));
    EXPECT_EQ(pos, 1u);
    v.setMark(1, 1);
    ASSERT_TRUE(v.findNear(&p, 0.6, &pos));
    EXPECT_EQ(pos, 2u);
    v.setMark(2, 1);
    EXPECT_FALSE(v.findNear(&p, 0.6, &pos));
    EXPECT_EQ(pos, 3u);
}

TEST(StlRepair, EmptyMeshRepairsToEmpty)
{
    StlRepairToolkit none(StlShape(), 0.01);
    EXPECT_TRUE(none.repairedShape().facets.isEmpty());
    EXPECT_TRUE(none.autoRepair());
    EXPECT_TRUE(none.repairedShape().facets.isEmpty());
}
