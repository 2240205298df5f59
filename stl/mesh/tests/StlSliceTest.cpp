#include "foundation/runtime/AppHooks.h"
#include "stl/mesh/CapTessellator.h"
#include "stl/mesh/SlabCheck.h"
#include "stl/mesh/StlShape.h"
#include "stl/mesh/tests/MeshCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using stl::StlFile;
using stl::StlShape;

namespace {

using P = Point3d<double>;

StlFile::Facet tri(P a, P b, P c)
{
    StlFile::Facet f;
    f.corner1 = a;
    f.corner2 = b;
    f.corner3 = c;
    f.normal = normalize(crossProduct(a, b, c));
    f.tag = 3;
    return f;
}

double area(const StlFile::Facet& f)
{
    const P n = crossProduct(f.corner1, f.corner2, f.corner3);
    return std::sqrt(dot(n, n)) / 2;
}

double area(const QList<StlFile::Facet>& fs)
{
    double a = 0;
    for (const StlFile::Facet& f : fs)
        a += area(f);
    return a;
}

// An independent clip of a triangle to z1 <= z <= z2 (one plane after the
// other), measured as the area of the polygon that remains.
double clippedArea(const StlFile::Facet& f, double z1, double z2)
{
    std::vector<P> poly = {f.corner1, f.corner2, f.corner3};
    auto clip = [&](double z, bool keepAbove) {
        std::vector<P> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const P a = poly[i], b = poly[(i + 1) % poly.size()];
            const bool ina = keepAbove ? a.z >= z : a.z <= z;
            const bool inb = keepAbove ? b.z >= z : b.z <= z;
            if (ina)
                out.push_back(a);
            if (ina != inb) {
                const double t = (z - a.z) / (b.z - a.z);
                out.push_back(a + (b - a) * t);
            }
        }
        poly = out;
    };
    clip(z1, true);
    clip(z2, false);
    P sum;
    for (size_t i = 1; i + 1 < poly.size(); ++i)
        sum += crossProduct(poly[0], poly[i], poly[i + 1]);
    return std::sqrt(dot(sum, sum)) / 2;
}

// Side walls of a prism from z0 to z1 over a loop (counter-clockwise seen
// from above for an outline, clockwise for a hole): facing away from the
// material.
void walls(StlShape& s, const std::vector<P>& loop, double z0, double z1)
{
    for (size_t i = 0; i < loop.size(); ++i) {
        const P a = loop[i], b = loop[(i + 1) % loop.size()];
        const P a0(a.x, a.y, z0), b0(b.x, b.y, z0), b1(b.x, b.y, z1), a1(a.x, a.y, z1);
        s.append(tri(a0, b0, b1));
        s.append(tri(a0, b1, a1));
    }
}

const std::vector<P> square = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};

QList<StlFile::Facet> tagged(const StlShape& s, int tag, bool want)
{
    QList<StlFile::Facet> out;
    for (const StlFile::Facet& f : s.facets)
        if ((f.tag == tag) == want)
            out.append(f);
    return out;
}

} // namespace

TEST(StlSlice, SplitFacetCoversExactlyTheClippedPartWoundLikeTheFacet)
{
    const double z1 = 1, z2 = 2;
    struct Case
    {
        const char* what;
        StlFile::Facet f;
        int pieces;
    } cases[] = {
        {"all inside", tri(P(0, 0, 1.2), P(1, 0, 1.5), P(0, 1, 1.8)), 1},
        {"one corner on z1, two inside: whole", tri(P(0, 0, 1), P(1, 0, 1.5), P(0, 1, 1.8)), 1},
        {"one inside, two below", tri(P(0, 0, 1.5), P(1, 0, 0), P(0, 1, 0.5)), 1},
        {"one on z1, two below: nothing", tri(P(0, 0, 1), P(1, 0, 0), P(0, 1, 0.5)), 0},
        {"one inside, two above", tri(P(0, 0, 1.5), P(1, 0, 3), P(0, 1, 2.5)), 1},
        {"one inside, one below, one above", tri(P(0, 0, 1.5), P(1, 0, 0), P(0, 1, 3)), 3},
        {"one inside, one above, one below", tri(P(0, 0, 1.5), P(1, 0, 3), P(0, 1, 0)), 3},
        {"one on z1, B below, C above", tri(P(0, 0, 1), P(1, 0, 0), P(0, 1, 3)), 2},
        {"one on z1, B above, C below", tri(P(0, 0, 1), P(1, 0, 3), P(0, 1, 0)), 2},
        {"one on z2, B below, C above", tri(P(0, 0, 2), P(1, 0, 0), P(0, 1, 3)), 2},
        {"two inside, one below", tri(P(0, 0, 0), P(1, 0, 1.5), P(0, 1, 1.8)), 2},
        {"two inside, one above", tri(P(0, 0, 3), P(1, 0, 1.5), P(0, 1, 1.8)), 2},
        {"two inside, N1 on the plane", tri(P(0, 0, 0), P(1, 0, 1), P(0, 1, 1.8)), 1},
        {"two inside, N2 on the plane", tri(P(0, 0, 0), P(1, 0, 1.5), P(0, 1, 1)), 1},
        {"two on the plane, one below: nothing", tri(P(0, 0, 0), P(1, 0, 1), P(0, 1, 1)), 0},
        {"spans the slab, S first", tri(P(0, 0, 0), P(1, 0, 3), P(0, 1, 4)), 2},
        {"spans the slab, S second", tri(P(0, 0, 3), P(1, 0, 0), P(0, 1, 4)), 2},
        {"spans the slab, S third", tri(P(0, 0, 3), P(1, 0, 4), P(0, 1, 0)), 2},
        {"all below", tri(P(0, 0, 0), P(1, 0, 0.5), P(0, 1, 0.9)), 0},
    };
    const StlShape s;
    for (const Case& c : cases) {
        const QList<StlFile::Facet> pieces = s.splitFacet(c.f, z1, z2);
        EXPECT_EQ(pieces.size(), c.pieces) << c.what;
        EXPECT_NEAR(area(pieces), clippedArea(c.f, z1, z2), 1e-12) << c.what;
        const P n = crossProduct(c.f.corner1, c.f.corner2, c.f.corner3);
        for (const StlFile::Facet& p : pieces) {
            EXPECT_EQ(p.tag, 0) << c.what;
            EXPECT_EQ(p.normal, c.f.normal) << c.what;
            EXPECT_GT(dot(crossProduct(p.corner1, p.corner2, p.corner3), n), 0) << c.what;
            for (const P* q : {&p.corner1, &p.corner2, &p.corner3}) {
                EXPECT_GE(q->z, z1) << c.what;
                EXPECT_LE(q->z, z2) << c.what;
            }
        }
    }
    // The tall facet's cut corners lie exactly on the planes: two on each.
    const QList<StlFile::Facet> tall = s.splitFacet(tri(P(0, 0, 1.5), P(1, 0, 0), P(0, 1, 3)), z1, z2);
    int onZ1 = 0, onZ2 = 0;
    for (const StlFile::Facet& p : tall)
        for (const P* q : {&p.corner1, &p.corner2, &p.corner3}) {
            onZ1 += q->z == z1;
            onZ2 += q->z == z2;
        }
    EXPECT_EQ(onZ1, 4); // P1 and P2, P1 used by two pieces
    EXPECT_EQ(onZ2, 4);
}

TEST(StlSlice, BoxCutGetsTaggedCapsFacingOutwards)
{
    StlShape box;
    walls(box, square, 0, 1);
    box.append(tri(P(0, 0, 0), P(1, 1, 0), P(1, 0, 0))); // bottom, facing down
    box.append(tri(P(0, 0, 0), P(0, 1, 0), P(1, 1, 0)));
    box.append(tri(P(0, 0, 1), P(1, 0, 1), P(1, 1, 1))); // top, facing up
    box.append(tri(P(0, 0, 1), P(1, 1, 1), P(0, 1, 1)));
    box.matrix = TransformMatrix::factory(TransformMatrix::MatrixType::MirrorX);

    const StlShape open = box.slice(0.25, 0.75, false, 5);
    EXPECT_TRUE(tagged(open, 5, true).isEmpty());
    EXPECT_NEAR(area(open.facets), 4 * 0.5, 1e-12);
    EXPECT_EQ(open.matrix, box.matrix);

    const StlShape slab = box.slice(0.25, 0.75, true, 5);
    const QList<StlFile::Facet> caps = tagged(slab, 5, true);
    double down = 0, up = 0;
    for (const StlFile::Facet& c : caps) {
        const P n = crossProduct(c.corner1, c.corner2, c.corner3);
        EXPECT_GT(n.z * c.normal.z, 0); // the stored normal follows the winding
        if (c.corner1.z == 0.25) {
            EXPECT_EQ(c.normal, P(0, 0, -1));
            down += area(c);
        } else {
            EXPECT_EQ(c.corner1.z, 0.75);
            EXPECT_EQ(c.normal, P(0, 0, 1));
            up += area(c);
        }
    }
    EXPECT_NEAR(down, 1, 1e-12);
    EXPECT_NEAR(up, 1, 1e-12);

    // Cut exactly at the bottom: the bottom face stays and closes the slab
    // there by itself; only the cut at 0.5 gets a cap. Cut exactly at the
    // top, the top face (facing into the slab below it) goes to no slab
    // below, and the cap closes that slab instead.
    const StlShape low = box.slice(0, 0.5, true, 5);
    EXPECT_NEAR(area(tagged(low, 5, true)), 1, 1e-12);
    EXPECT_NEAR(area(tagged(low, 5, false)), 1 + 4 * 0.5, 1e-12);
    const StlShape under = box.slice(-1, 1, true, 5);
    EXPECT_NEAR(area(tagged(under, 5, true)), 0, 1e-12); // both faces stay: nothing to close
    const StlShape beyond = box.slice(1, 2, true, 5);
    EXPECT_TRUE(beyond.facets.isEmpty()); // the top faces up, away from the slab above

    // Two neighbouring slabs joined without their caps give the box again.
    const StlShape joined = StlShape::combine(box.slice(0, 0.5, true, 5), box.slice(0.5, 1, true, 5), 5);
    EXPECT_NEAR(area(joined.facets), 6, 1e-12);
    EXPECT_TRUE(tagged(joined, 5, true).isEmpty());
}

// Which corners move onto a plane depends on their heights alone: a unit
// box from z 1 to 2 at the origin and the same box 10^7 units out in x and
// y are cut alike. A plane whose height rounds to a corner's in single
// precision (within half a unit of its last place) takes that corner onto
// itself, and the slab beyond holds nothing; one a few units of the last
// place off moves nothing; the open bounds move nothing.
TEST(StlSlice, CornersMoveByThePrecisionOfTheirHeightAlone)
{
    struct Case
    {
        const char* what;
        double z;
        double below, above; // the volumes of the slabs either side
    } cases[] = {
        {"half way", 1.5, 0.5, 0.5},
        {"two millionths under the top", 2 - 2e-6, 1 - 2e-6, 2e-6},
        {"two millionths over the bottom", 1 + 2e-6, 2e-6, 1 - 2e-6},
        {"rounding to the top in single precision", 2 - 5e-8, 1 - 5e-8, 0},
        {"rounding to the bottom in single precision", 1 + 5e-8, 0, 1 - 5e-8},
        {"three units of single precision under the top", 2 - 4e-7, 1 - 4e-7, 4e-7},
        {"two units of single precision over the bottom", 1 + 2e-7, 2e-7, 1 - 2e-7},
    };
    for (const P& at : {P(0, 0, 1), P(1e7, 1e7, 1)}) {
        StlShape box;
        std::vector<P> loop;
        for (const P& c : square)
            loop.push_back(c + at);
        walls(box, loop, 1, 2);
        const P up(0, 0, 1);
        box.append(tri(loop[0], loop[2], loop[1]));
        box.append(tri(loop[0], loop[3], loop[2]));
        box.append(tri(loop[0] + up, loop[1] + up, loop[2] + up));
        box.append(tri(loop[0] + up, loop[2] + up, loop[3] + up));
        for (const Case& c : cases) {
            const StlShape low = box.slice(StlShape::Below, c.z, true, 1);
            const StlShape high = box.slice(c.z, StlShape::Above, true, 1);
            EXPECT_NEAR(meshcheck::volume(low, at), c.below, 1e-12) << c.what << " at x " << at.x;
            EXPECT_NEAR(meshcheck::volume(high, at), c.above, 1e-12) << c.what << " at x " << at.x;
            // The open sides keep the box's own bottom and top.
            if (c.below > 0)
                EXPECT_EQ(low.minCorner.z, 1) << c.what;
            if (c.above > 0)
                EXPECT_EQ(high.maxCorner.z, 2) << c.what;
        }
    }
}

TEST(StlSlice, TubeCapsKeepTheirHole)
{
    StlShape tube;
    walls(tube, {P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(0, 4, 0)}, 0, 2);
    walls(tube, {P(1, 1, 0), P(1, 3, 0), P(3, 3, 0), P(3, 1, 0)}, 0, 2); // the hole, clockwise
    const StlShape slab = tube.slice(0.5, 1.5, true, 9);
    const QList<StlFile::Facet> caps = tagged(slab, 9, true);
    ASSERT_FALSE(caps.isEmpty());
    EXPECT_NEAR(area(caps), 2 * (16 - 4), 1e-9);
    QList<P> wallCorners;
    for (const StlFile::Facet& f : tagged(slab, 9, false))
        wallCorners << f.corner1 << f.corner2 << f.corner3;
    for (const StlFile::Facet& c : caps) {
        // No cap triangle lies inside the hole, and every corner is one of
        // the walls' own: the caps meet the walls edge to edge.
        const P m = (c.corner1 + c.corner2 + c.corner3) / 3;
        EXPECT_FALSE(m.x > 1 && m.x < 3 && m.y > 1 && m.y < 3);
        for (const P& p : {c.corner1, c.corner2, c.corner3})
            EXPECT_TRUE(wallCorners.contains(p));
    }
    // Each side's diagonals add a corner to each edge of the outline: 8 + 8
    // corners and one hole make 8 + 8 + 2 - 2 triangles a side.
    EXPECT_EQ(caps.size(), 2 * 16);
}

TEST(StlSlice, OpenChainsAreDropped)
{
    // A wall missing one side leaves an open chain whose ends are a whole
    // unit apart: no cap.
    StlShape cup;
    walls(cup, square, 0, 1);
    cup.facets.remove(0, 2);
    const StlShape slab = cup.slice(0.25, 0.75, true, 4);
    EXPECT_TRUE(tagged(slab, 4, true).isEmpty());

    // Loops from segments given in any order, with a gap under 1e-6.
    using stl::cap::Segment;
    const QList<Segment> segs = {{P(1, 0, 0), P(1, 1, 0)}, {P(0, 0, 0), P(1, 0, 0)},
                                 {P(0, 1, 0), P(0, 5e-7, 0)}, {P(1, 1, 0), P(0, 1, 0)},
                                 {P(2, 2, 0), P(2, 2, 0)}};
    const auto loops = stl::cap::chainLoops(segs);
    ASSERT_EQ(loops.size(), 1);
    EXPECT_EQ(loops[0].size(), 5);
    EXPECT_EQ(loops[0].first(), loops[0].last());
}

// Slabs of a sphere and a ring turned every which way, as the wizard cuts a
// tilted mesh: every slab is closed (each edge shared by two facets running
// opposite ways) and its caps cover exactly the section, holes left open.
// QEL_STL_TURNS sets how many turns (12 by default; 2000 pass in seconds).
TEST(StlSlice, SlabsOfTurnedMeshesAreClosed)
{
    const StlShape meshes[] = {meshcheck::uvSphere(12, 20, 1), meshcheck::torus(24, 10, 2, 0.7)};
    const int asked = qEnvironmentVariableIntValue("QEL_STL_TURNS");
    const int turns = asked > 0 ? asked : 12;
    for (const StlShape& original : meshes) {
        for (int k = 0; k < turns; ++k) {
            StlShape mesh = original;
            const double a = 0.37 + 1.3 * k, b = 0.11 + 0.7 * k;
            mesh.transform(TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, b, a, 0.3 * k));
            const double lo = mesh.minCorner.z, hi = mesh.maxCorner.z;
            const double z1 = lo + (0.2 + 0.05 * (k % 5)) * (hi - lo), z2 = lo + (0.55 + 0.04 * (k % 7)) * (hi - lo);
            const StlShape slabs[] = {mesh.slice(lo - 1, z1, true, 1), mesh.slice(z1, z2, true, 1),
                                      mesh.slice(z2, hi + 1, true, 1)};
            for (int s = 0; s < 3; ++s) {
                const meshcheck::Edges e = meshcheck::countEdges(slabs[s]);
                EXPECT_EQ(e.notTwo, 0) << "turn " << k << " slab " << s;
                EXPECT_EQ(e.unpaired, 0) << "turn " << k << " slab " << s;
                const double z = s == 2 ? z2 : z1;
                const double section = meshcheck::sectionArea(mesh, z);
                EXPECT_NEAR(meshcheck::capArea(slabs[s], 1, z), section, 1e-9 * (1 + section))
                    << "turn " << k << " slab " << s;
            }
        }
    }
}

namespace {

// The mesh as a binary file holds it: corners in single precision.
StlShape throughFile(const StlShape& mesh, const QString& path, qsizetype* written = nullptr)
{
    EXPECT_TRUE(mesh.saveBinary(path, nullptr, nullptr, written));
    QString error;
    StlShape again = StlShape::readFile(path, nullptr, &error);
    EXPECT_TRUE(error.isEmpty() || mesh.facets.isEmpty()) << qPrintable(error);
    return again;
}

} // namespace

// A cutting plane within single precision of a ring of corners: cut points
// beside those corners fall onto them when written. Every slab, as written
// and read again, is a closed solid without facets of no area. The meshes
// come from single-precision files, as imported ones do.
TEST(StlSlice, SlabsCutBesideCornersAreClosedAsWritten)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.stl"), slabFile = dir.filePath("slab.stl");
    const StlShape sphere = throughFile(meshcheck::uvSphere(24, 32, 10), source);
    // A millimetre model with rings every 6.35 mm (a quarter inch).
    std::vector<std::pair<double, double>> profile = {{0, 0}};
    for (int k = 0; k <= 4; ++k)
        profile.emplace_back(k % 2 ? 12.0 : 10.0, 6.35 * k);
    profile.emplace_back(0, 25.4);
    const StlShape rings = throughFile(meshcheck::revolved(profile, 40), source);
    // A ring of the sphere away from its poles, as the file holds it.
    const double ring = sphere.facets[400].corner1.z;
    ASSERT_GT(std::abs(ring), 1);
    ASSERT_LT(std::abs(ring), 9);

    struct Case
    {
        const char* what;
        const StlShape& mesh;
        double z;
    } cases[] = {
        {"sphere cut 1e-13 above a ring", sphere, ring + 1e-13},
        {"sphere cut 1e-13 below a ring", sphere, ring - 1e-13},
        {"sphere cut through a ring", sphere, ring},
        {"sphere cut a few units of single precision off a ring", sphere, ring * (1 + 5e-7)},
        {"sphere cut beyond single precision off a ring", sphere, ring + 3e-5},
        // The front of the model less a quarter inch, worked out in double:
        // 19.05 in double is not the single 19.05 of the ring.
        {"rings cut a quarter inch from the front", rings, rings.maxCorner.z - 0.25 * 25.4},
        {"rings cut 1e-13 from a ring", rings, double(float(12.7)) + 1e-13},
    };
    for (const Case& c : cases) {
        const StlShape slabs[] = {c.mesh.slice(c.z, c.mesh.maxCorner.z + 1, true, 1),
                                  c.mesh.slice(c.mesh.minCorner.z - 1, c.z, true, 1)};
        for (int k = 0; k < 2; ++k) {
            qsizetype written = -1;
            const StlShape again = throughFile(slabs[k], slabFile, &written);
            EXPECT_EQ(again.facets.size(), written) << c.what;
            EXPECT_GT(again.facets.size(), 100) << c.what;
            EXPECT_EQ(meshcheck::degenerateFacets(again), 0) << c.what << ", slab " << k;
            const meshcheck::Edges e = meshcheck::countEdges(again);
            EXPECT_EQ(e.notTwo, 0) << c.what << ", slab " << k;
            EXPECT_EQ(e.unpaired, 0) << c.what << ", slab " << k;
        }
    }
}

// A facet two of whose corners are one point in single precision is left
// out of a binary file, and the count says so; the other facets are written
// as they are.
TEST(StlSlice, FacetsWithoutAreaInSinglePrecisionAreNotWritten)
{
    const P a(1, 2, 3), b(4, 2, 3), c(1, 6, 3);
    struct Case
    {
        const char* what;
        StlFile::Facet facet;
        bool vanishes;
    } cases[] = {
        {"an ordinary facet", tri(a, b, c), false},
        {"two corners 1e-12 apart", tri(a, b, a + P(1e-12, 0, 0)), true},
        {"two corners one unit of single precision apart", tri(a, b, P(std::nextafter(1.0f, 2.0f), 2, 3)), false},
        {"all three corners at one point", tri(a, a, a), true},
        {"three distinct corners on a line", tri(a, b, P(7, 2, 3)), false},
    };
    StlShape mesh;
    int kept = 0;
    for (const Case& k : cases) {
        EXPECT_EQ(StlShape::vanishesInFile(k.facet), k.vanishes) << k.what;
        mesh.append(k.facet);
        kept += !k.vanishes;
    }
    QTemporaryDir dir;
    qsizetype written = -1;
    ASSERT_TRUE(mesh.saveBinary(dir.filePath("m.stl"), nullptr, nullptr, &written));
    EXPECT_EQ(written, kept);
    QFile file(dir.filePath("m.stl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 84 + 50 * kept);
    EXPECT_EQ(bytes.mid(80, 4), QByteArray("\x03\x00\x00\x00", 4));
}

// With a progress, a cut counts its facets twice: once cutting, once
// closing the cuts; the count rises while the caps are built and ends at
// the total, and a Cancel while they are built is obeyed there (an empty
// slab). The outlines left open are counted.
TEST(StlSlice, CapsReportProgressAndStopOnCancel)
{
    class Recorder : public ProgressReporter
    {
    public:
        explicit Recorder(int total, int cancelAt) : m_total(total), m_cancelAt(cancelAt) {}
        int getTotal() const override { return m_total; }
        int getCount() const override { return counts.empty() ? 0 : counts.back(); }
        void setCount(int c) override { counts.push_back(c); }
        bool wasCancelled() const override { return m_cancelAt > 0 && getCount() >= m_cancelAt; }
        std::vector<int> counts;

    private:
        int m_total, m_cancelAt;
    };
    // A squat sphere whose band between two rings every plane between them
    // crosses: 40,000 cut segments.
    const StlShape mesh = meshcheck::uvSphere(4, 20000, 1.0);
    const int facets = int(mesh.facets.size());
    Recorder all(2 * facets, 0);
    int open = -1;
    const StlShape slab = mesh.slice(-2, 0.3, true, 1, &all, &open);
    EXPECT_FALSE(slab.facets.isEmpty());
    EXPECT_EQ(open, 0);
    ASSERT_FALSE(all.counts.empty());
    EXPECT_EQ(all.counts.back(), 2 * facets);
    EXPECT_TRUE(std::is_sorted(all.counts.begin(), all.counts.end()));
    // Reports while the caps are built, not one jump at the end.
    EXPECT_GT(std::count_if(all.counts.begin(), all.counts.end(),
                            [&](int c) { return c > facets && c < 2 * facets; }),
              100);

    Recorder cancelling(2 * facets, facets + facets / 2);
    EXPECT_TRUE(mesh.slice(-2, 0.3, true, 1, &cancelling).facets.isEmpty());
    EXPECT_LT(cancelling.counts.back(), 2 * facets);

    // A cup without one wall: its cut outlines (one a plane) do not close.
    StlShape cup;
    walls(cup, square, 0, 1);
    cup.facets.remove(0, 2);
    Recorder some(2 * int(cup.facets.size()), 0);
    (void)cup.slice(0.25, 0.75, true, 4, &some, &open);
    EXPECT_GE(open, 2);
}

namespace {

// A closed cube of 10 whose top is split at a T-junction on its front edge
// (5, 0, 10), as exporters leave it: three facets and one of no area along
// that edge, which the front wall meets in one piece.
StlShape cubeWithZeroAreaTop()
{
    const P A(0, 0, 10), M(5, 0, 10), B(10, 0, 10), C(10, 10, 10), D(0, 10, 10);
    const P A0(0, 0, 0), B0(10, 0, 0), C0(10, 10, 0), D0(0, 10, 0);
    StlShape s;
    for (const auto& t : {std::array<P, 3>{A, M, D}, {M, C, D}, {M, B, C}, {A, B, M}, {A0, B0, B}, {A0, B, A},
                          {B0, C0, C}, {B0, C, B}, {C0, D0, D}, {C0, D, C}, {D0, A0, A}, {D0, A, D}, {A0, C0, B0},
                          {A0, D0, C0}})
        meshcheck::addFacet(s, t[0], t[1], t[2]);
    return s;
}

} // namespace

// A slab is judged by the volume it encloses as written, not by the facets
// it holds: the cube with a facet of no area in its top, cut at a height
// that rounds to its top in single precision, leaves a slab above holding
// that facet and its caps, and nothing; so do two planes one height in
// single precision. A plane four units of single precision under the top
// (which moves no corner) leaves a thin slab that holds what it should;
// so does one at the bottom of an inside-out cube. The refusal names the
// height and the mesh's end.
TEST(StlSlice, SlabsAreJudgedByTheVolumeTheyEnclose)
{
    const StlShape cube = cubeWithZeroAreaTop();
    ASSERT_EQ(meshcheck::countEdges(cube).notTwo, 0);
    StlShape inside = cube;
    for (StlFile::Facet& f : inside.facets)
        std::swap(f.corner2, f.corner3);
    struct Case
    {
        const char* what;
        const StlShape& mesh;
        double z1, z2;
        bool nothing;
        double volume; // as written
    } cases[] = {
        {"above a height rounding to the top", cube, 10 - 1e-8, StlShape::Above, true, 0},
        {"below that height", cube, StlShape::Below, 10 - 1e-8, false, 1000},
        {"between two heights one in single precision", cube, 5, 5 + 1e-7, true, 0},
        {"above 9.999996", cube, 9.999996, StlShape::Above, false, 100 * (10 - double(float(9.999996)))},
        {"below 9.999996", cube, StlShape::Below, 9.999996, false, 100 * double(float(9.999996))},
        {"an inside-out cube above 9.999996", inside, 9.999996, StlShape::Above, false,
         -100 * (10 - double(float(9.999996)))},
    };
    for (const Case& c : cases) {
        const StlShape slab = c.mesh.slice(c.z1, c.z2, true, 1);
        EXPECT_EQ(stl::holdsNothing(slab), c.nothing) << c.what;
        const meshcheck::AsWritten w = meshcheck::asWritten(slab);
        if (!c.nothing)
            EXPECT_EQ(w.notTwo, 0) << c.what; // (the mesh's own facet of no area may be in it)
        // The volume of the slab as written, independently of the check.
        StlShape written;
        for (const StlFile::Facet& f : slab.facets)
            if (!StlShape::vanishesInFile(f))
                meshcheck::addFacet(written, stl::inSingle(f.corner1), stl::inSingle(f.corner2),
                                    stl::inSingle(f.corner3));
        EXPECT_NEAR(meshcheck::volume(written, P(0, 0, 0)), c.volume, 1e-9) << c.what;
    }
    EXPECT_EQ(stl::emptySlabReason({10 - 1e-8}, 1, cube),
              "the height 9.99999999 leaves nothing of the mesh above it (its top is at z 10)");
    EXPECT_EQ(stl::emptySlabReason({0.5}, 0, cube),
              "the height 0.5 leaves nothing of the mesh below it (its bottom is at z 0)");
    EXPECT_EQ(stl::emptySlabReason({5, 5.0000001}, 1, cube),
              "the heights 5 and 5.0000001 leave nothing of the mesh between them");
}

// The closed-mesh check of the slab tests: a closed tetrahedron has every
// edge twice, once each way; a single facet with two equal corners is
// open (its side from the corner to itself used to count as its own
// reverse, and the facet's other two sides as each other's, so the check
// took it for a closed solid and expected closed slabs of it).
TEST(StlSlice, TheClosedMeshCheckTakesNoSideFromAPointToItselfForAnEdge)
{
    const P a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(0, 0, 1);
    StlShape tetrahedron;
    meshcheck::addFacet(tetrahedron, a, c, b);
    meshcheck::addFacet(tetrahedron, a, b, d);
    meshcheck::addFacet(tetrahedron, a, d, c);
    meshcheck::addFacet(tetrahedron, b, c, d);
    const meshcheck::Edges closed = meshcheck::countEdges(tetrahedron);
    EXPECT_EQ(closed.notTwo, 0);
    EXPECT_EQ(closed.unpaired, 0);

    StlShape pinched;
    meshcheck::addFacet(pinched, a, a, P(1, 0, 1));
    const meshcheck::Edges open = meshcheck::countEdges(pinched);
    EXPECT_EQ(open.notTwo, 1);
    EXPECT_EQ(open.unpaired, 1);
}
