#include "modifiers/voronoi/VoronoiGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Voronoi;
using QelMath::Point3d;
typedef QVector<QelMath::Point2d> Points;

namespace {

// Samples of a closed polygon every `step` along its sides, as an outline's
// sample points are taken.
Points sampled(const Points& corners, double step)
{
    Points out;
    for (int i = 0; i < corners.size(); ++i) {
        const QelMath::Point2d a = corners[i], b = corners[(i + 1) % corners.size()];
        const double len = a.distanceTo(b);
        const int n = std::max(1, int(std::ceil(len / step)));
        for (int k = 0; k < n; ++k)
            out.append(QelMath::Point2d(a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n));
    }
    return out;
}

Points square(double x0, double y0, double side)
{
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// A random star-shaped polygon of about `size` across, centred at c.
Points randomPolygon(std::mt19937& rng, QelMath::Point2d c, double size)
{
    std::uniform_int_distribution<int> count(5, 14);
    std::uniform_real_distribution<double> radius(0.25, 0.5), unit(0, 1);
    const int n = count(rng);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i)
        angles.push_back(unit(rng) * 2 * M_PI);
    std::sort(angles.begin(), angles.end());
    Points corners;
    for (double a : angles) {
        const double r = radius(rng) * size;
        corners.append(QelMath::Point2d(c.x + r * std::cos(a), c.y + r * std::sin(a)));
    }
    return corners;
}

int chainPoints(const ChainList& chains)
{
    int n = 0;
    for (const auto& c : chains)
        n += c->count();
    return n;
}

} // namespace

TEST(VoronoiFixedPoint, RoundsHalfAwayFromZeroAndRefusesFarValues)
{
    const struct
    {
        double in;
        int64_t vertex;  // × 100
        int64_t general; // × 1000
    } cases[] = {
        {1.234, 123, 1234}, {1.235, 124, 1235}, {-1.235, -124, -1235}, {0.0049, 0, 5},
        {-0.005, -1, -5},   {2.5e-4, 0, 0},     {-2.5e-4, 0, 0},       {12345.6789, 1234568, 12345679},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VertexCoord(c.in).value, c.vertex) << c.in;
        EXPECT_EQ(GeneralCoord(c.in).value, c.general) << c.in;
    }
    // Products are truncated toward zero in the coordinate's scale.
    EXPECT_EQ((VertexCoord(1.5) * VertexCoord(1.01)).value, 151); // 150·101/100 = 151.5
    EXPECT_EQ((VertexCoord(-1.5) * VertexCoord(1.01)).value, -151);

    EXPECT_TRUE(GeneralCoord::rangeCheck(9.2e15));
    EXPECT_FALSE(GeneralCoord::rangeCheck(9.3e15));
    EXPECT_FALSE(GeneralCoord::rangeCheck(std::nan("")));
    try {
        VertexCoord v(1e17);
        FAIL() << v.value;
    } catch (const Error& e) {
        EXPECT_EQ(e.text().toStdString(), "VertexCoord:Numeric value out of range: MIN = "
                                          "-92233720368547760.000000 <= (data = 100000000000000000.000000) <= "
                                          "MAX = 92233720368547760.000000");
    }
    EXPECT_THROW(GeneralCoord(-1e16), Error);
}

TEST(VoronoiSites, DistancesInFixedPoint)
{
    const Vertex a(0, 0), b(3, 4), c(0.01, 0.01);
    EXPECT_EQ(a.distanceTo(b).value, 500);
    // The squares are truncated in the site scale: 1·1/100 is 0.
    EXPECT_EQ(a.distanceTo(c).value, 0);
    EXPECT_EQ(a.distanceTo(Vertex(0.1, 0.1)).value, 14); // √0.02 = 0.1414
    EXPECT_TRUE(a < c);
    EXPECT_TRUE(Vertex(5, 0) < Vertex(0, 1)); // by y first
    Point2d p(3.0, 0.0);
    EXPECT_EQ(p.distanceTo(b).value, 4000);
    Point2d q(0.0, 0.001);
    EXPECT_EQ(q.distanceTo(p).value, 3000); // √(9 + 1e-6) = 3.00000017
}

TEST(VoronoiGenerator, TooFewOrRepeatedSitesGiveNoChains)
{
    EXPECT_TRUE(VoronoiGenerator(Points()).generate(0.8, false).empty());
    // Two sites: one edge pair without ends, which the finishing drops.
    EXPECT_TRUE(VoronoiGenerator(Points{{0, 0}, {10, 3}}).generate(0.8, false).empty());

    // A repeated site is inserted once: the same diagram as without it.
    const Points tri = sampled({{0, 0}, {20, 0}, {10, 16}}, 0.4);
    Points twice = tri;
    twice.append(tri[3]);
    twice.append(tri[7]);
    VoronoiGenerator once(tri), again(twice);
    once.setRecordVertices(true);
    again.setRecordVertices(true);
    const ChainList a = once.generate(0.8, false), b = again.generate(0.8, false);
    EXPECT_EQ(once.vertices().size(), again.vertices().size());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(chainPoints(a), chainPoints(b));
}

TEST(VoronoiGenerator, FirstRowMakesVerticalEdgesAndNoCircle)
{
    // Collinear sites on one row: vertical edges between neighbours, no
    // Voronoi vertex, nothing finite to keep.
    VoronoiGenerator g(Points{{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    g.setRecordVertices(true);
    EXPECT_TRUE(g.generate(0.8, false).empty());
    EXPECT_TRUE(g.vertices().empty());

    // With a site below the row, the clipped finishing shows the row's
    // edges: vertical segments halfway between neighbours.
    VoronoiGenerator h(Points{{0, 0}, {10, 0}, {20, 0}, {10, 10}});
    const ChainList clipped = h.generate(0.8, true);
    ASSERT_EQ(clipped.size(), 1u);
    int vertical = 0;
    for (const CenterlineSegment& s : clipped[0]->segments()) {
        EXPECT_EQ(s.start.z, 0);
        EXPECT_EQ(s.end.z, 0);
        if (s.start.x == s.end.x && (s.start.x == 5 || s.start.x == 15))
            ++vertical;
        // Everything lies inside the sites' bounds.
        for (const Point3d& p : {s.start, s.end}) {
            EXPECT_GE(p.x, -1e-9);
            EXPECT_LE(p.x, 20 + 1e-9);
            EXPECT_GE(p.y, -1e-9);
            EXPECT_LE(p.y, 10 + 1e-9);
        }
    }
    EXPECT_EQ(vertical, 2);
}

TEST(VoronoiGenerator, SweepLineMayStepBackOnlyByRounding)
{
    VoronoiGenerator g(Points{{0, 1}, {2, 3}});
    EXPECT_EQ(g.sweepline().value, 1000);
    g.updateSweepline(GeneralCoord(2.0));
    g.updateSweepline(GeneralCoord(1.996)); // 0.004 back: ignored
    EXPECT_EQ(g.sweepline().value, 2000);
    g.updateSweepline(GeneralCoord(1.995)); // 0.005 back: still ignored
    EXPECT_EQ(g.sweepline().value, 2000);
    try {
        g.updateSweepline(GeneralCoord(1.994));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Can't backup the sweep line: was 2.000000, requested was 1.994000"));
    }
}

TEST(VoronoiGenerator, ParabolasAndBreakpoints)
{
    VoronoiGenerator g(Points{{0, 0}, {4, 0}, {2, 2}});
    g.updateSweepline(GeneralCoord(2.0));
    const Vertex s(0, 0);
    // Points of the parabola are as far from the site as from the sweep line.
    for (double x : {-3.0, 0.0, 1.5, 5.0}) {
        const double y = g.evaluateParabola(&s, x);
        EXPECT_NEAR(std::hypot(x, y), 2.0 - y, 1e-12) << x;
    }
    // The breakpoint of two arcs lies on both parabolas; which of the two
    // crossings depends on which site is higher.
    const Vertex a(0, 0), b(3, 1);
    Point2d origin(0.0, 0.0);
    Edge ab(&origin, &a, &b), ba(&origin, &b, &a);
    Node nab(&ab), nba(&ba);
    const double x1 = g.xOfBreakpoint(&nab, g.sweepline()).toDouble();
    const double x2 = g.xOfBreakpoint(&nba, g.sweepline()).toDouble();
    EXPECT_LT(x1, x2);
    for (double x : {x1, x2})
        EXPECT_NEAR(g.evaluateParabola(&a, x), g.evaluateParabola(&b, x), 2e-3) << x;
    // A site on the sweep line is a vertical ray at its own x.
    const Vertex on(1, 2);
    Edge aon(&origin, &a, &on);
    Node naon(&aon);
    EXPECT_EQ(g.xOfBreakpoint(&naon, g.sweepline()).value, 1000);
    // Circles are made only where the breakpoints converge.
    const Vertex c(4, 0), d(2, 2);
    EXPECT_EQ(g.edgeIntersection(&a, &d, &c), nullptr);
    Point2d* centre = g.edgeIntersection(&c, &d, &a);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->x.value, 2000);
    EXPECT_EQ(centre->y.value, 0);
    const Vertex between(2, 0);
    EXPECT_EQ(g.edgeIntersection(&a, &between, &c), nullptr); // collinear
    // Collinear on the grid, though not in doubles: the two steps of
    // (-0.3, -0.6) differ in their last bits, and the turn comes out at
    // +1.9e-16. No circle (it would lie some 10^15 units away).
    const Vertex p(1.7, 1.9), q(1.4, 1.3), r(1.1, 0.7);
    EXPECT_EQ(g.edgeIntersection(&p, &q, &r), nullptr);
}

TEST(VoronoiGenerator, StraightSidesSampledOnTheGridGiveChains)
{
    // A quadrilateral whose sides are runs of collinear samples on the 1/10
    // grid (as the centreline engine makes its sites). Taking the turn of
    // three such samples in doubles made circles 10^15 units away whose
    // rounded keys came out of order: "Can't backup the sweep line".
    const Points corners = {{20.71, 105.23}, {36.76, 72.99}, {41.41, 17.56}, {18.7, 75.97}};
    Points sites;
    for (int i = 0; i < corners.size(); ++i) {
        const QelMath::Point2d a = corners[i], b = corners[(i + 1) % corners.size()];
        const int k = int(a.distanceTo(b) / 0.4) + 1;
        for (int j = 0; j < k; ++j)
            sites.append(QelMath::Point2d(std::trunc(10 * (a.x + (b.x - a.x) * j / k) + 5) / 10,
                                          std::trunc(10 * (a.y + (b.y - a.y) * j / k) + 5) / 10));
    }
    VoronoiGenerator g(sites);
    g.setRecordVertices(true);
    ChainList chains;
    ASSERT_NO_THROW(chains = g.generate(0.8, false));
    EXPECT_FALSE(chains.empty());
    for (const auto& rec : g.vertices())
        EXPECT_LT(std::fabs(rec.centre->y.toDouble()), 1e6);
}

TEST(VoronoiGenerator, ChainsEndWhereThreeEdgesMeet)
{
    // A triangle's centreline: three bisectors meeting at its incentre; the
    // chains pass through every point where two edges meet and end at the
    // incentre.
    const Points tri = sampled({{0, 0}, {30, 0}, {15, 26}}, 0.4);
    VoronoiGenerator g(tri);
    const ChainList chains = g.generate(0.8, false);
    ASSERT_EQ(chains.size(), 3u);
    const double r = 30 * 26 / (30 + 2 * std::hypot(15, 26)) ; // area·2 / perimeter
    const QelMath::Point2d incentre(15, r);
    for (const auto& c : chains) {
        const Point3d a = c->startPoint(), b = c->endPoint();
        const Point3d& inner = a.z > b.z ? a : b;
        EXPECT_NEAR(inner.x, incentre.x, 0.3);
        EXPECT_NEAR(inner.y, incentre.y, 0.3);
        EXPECT_NEAR(inner.z, r, 0.3);
        // Consecutive segments join.
        for (int i = 1; i < c->count(); ++i)
            EXPECT_LE(c->segments()[i - 1].end.xyDistanceTo(c->segments()[i].start), 0.005);
    }
    // The three chains share their deep end exactly.
    auto deep = [](const SegmentChain& c) {
        return c.startPoint().z > c.endPoint().z ? c.startPoint() : c.endPoint();
    };
    EXPECT_LT(deep(*chains[0]).xyDistanceTo(deep(*chains[1])), 1e-9);
    EXPECT_LT(deep(*chains[0]).xyDistanceTo(deep(*chains[2])), 1e-9);
}

TEST(VoronoiGenerator, SquareCentrelineRunsAlongTheDiagonals)
{
    VoronoiGenerator g(sampled(square(10, 20, 10), 0.4));
    const ChainList chains = g.generate(0.8, false);
    ASSERT_FALSE(chains.empty());
    double deepest = 0;
    for (const auto& c : chains)
        for (const CenterlineSegment& s : c->segments())
            for (const Point3d& p : {s.start, s.end}) {
                EXPECT_NEAR(std::fabs(p.x - 15), std::fabs(p.y - 25), 0.35) << p.x << "," << p.y;
                deepest = std::max(deepest, p.z);
            }
    EXPECT_NEAR(deepest, 5, 0.05);
}

// The defining property of the diagram, checked from first principles rather
// than against frozen output: every Voronoi vertex is the centre of the
// circle through its three sites, and that circle holds no other site; every
// centreline point carries its distance to the nearest site.
//
// The generator keeps its points on a 1/1000 grid and orders events by keys
// on that grid, allowing the sweep to step back by 0.005: two events closer
// than that may be taken in either order. So the generator's vertex lies
// within half a grid step of the exact centre, and a site may reach into a
// circle by no more than the sweep's 0.005; the exact centre itself is
// equidistant from its sites within 1e-9 of the polygon's size.
TEST(VoronoiGenerator, VerticesAreEmptyCircleCentresOnRandomPolygons)
{
    const double grid = 0.0005, ordering = 0.005;
    std::mt19937 rng(4127);
    int checkedVertices = 0, checkedPoints = 0;
    for (int round = 0; round < 12; ++round) {
        const double size = round % 2 ? 60 : 300;
        const Points outline = sampled(randomPolygon(rng, QelMath::Point2d(size, size), size), 0.4);
        VoronoiGenerator g(outline);
        g.setRecordVertices(true);
        const ChainList chains = g.generate(0.8, false);
        std::vector<QelMath::Point2d> sites;
        for (const Vertex* v : g.sites())
            sites.push_back(v->toPoint());
        const long double tolerance = 1e-9L * size;
        ASSERT_FALSE(g.vertices().empty());
        for (const auto& rec : g.vertices()) {
            // Far centres of nearly collinear sites never reach a chain (the
            // finishing drops what leaves the sites' bounds).
            if (!g.bounds().contains(rec.centre->toPoint()))
                continue;
            // The circle through the three sites, computed apart in long double.
            const long double ax = rec.sites[0]->x.toDouble(), ay = rec.sites[0]->y.toDouble();
            const long double bx = rec.sites[1]->x.toDouble(), by = rec.sites[1]->y.toDouble();
            const long double cx = rec.sites[2]->x.toDouble(), cy = rec.sites[2]->y.toDouble();
            const long double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
            ASSERT_NE(d, 0.0L);
            const long double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
            const long double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
            const long double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
            const long double ra = std::hypot(ux - ax, uy - ay);
            EXPECT_NEAR(double(std::hypot(ux - bx, uy - by)), double(ra), double(tolerance));
            EXPECT_NEAR(double(std::hypot(ux - cx, uy - cy)), double(ra), double(tolerance));
            // The generator's vertex is that centre on its grid, and so as
            // far from each of the three sites within the grid's reach.
            EXPECT_NEAR(rec.centre->x.toDouble(), double(ux), grid + 1e-9 * size);
            EXPECT_NEAR(rec.centre->y.toDouble(), double(uy), grid + 1e-9 * size);
            const double r0 = rec.centre->distanceTo(*rec.sites[0]).toDouble();
            for (int k = 1; k < 3; ++k)
                EXPECT_NEAR(rec.centre->distanceTo(*rec.sites[k]).toDouble(), r0, 2 * (grid * M_SQRT2 + grid) + 1e-12);
            // No site lies inside the circle.
            long double nearest = INFINITY;
            for (const QelMath::Point2d& s : sites)
                nearest = std::min(nearest, std::hypot(ux - s.x, uy - s.y));
            EXPECT_GE(double(nearest), double(ra) - ordering) << "vertex " << double(ux) << "," << double(uy);
            ++checkedVertices;
        }
        // Centreline points: z is the distance to the nearest site.
        for (const auto& c : chains)
            for (const CenterlineSegment& s : c->segments()) {
                double nearest = INFINITY;
                for (const QelMath::Point2d& q : sites)
                    nearest = std::min(nearest, q.distanceTo(QelMath::Point2d(s.start.x, s.start.y)));
                EXPECT_NEAR(s.start.z, nearest, 3 * grid + ordering);
                ++checkedPoints;
            }
    }
    EXPECT_GT(checkedVertices, 10000);
    EXPECT_GT(checkedPoints, 1000);
}

TEST(SegmentChain, JoinsCountGapsAndTurnSegmentsAround)
{
    const Point3d a(0, 0, 0), b(3, 0, 0), c(3, 4, 0), d(10, 4, 0), e(10, 8, 3);
    SegmentChain one;
    one.append(CenterlineSegment(a, b, QelMath::Point2d(1, 1), QelMath::Point2d(2, 2)));
    one.append(CenterlineSegment(b, c));
    EXPECT_EQ(one.length(), 7);

    // (a→b), (b→c) reversed: (c→b), (b→a), sites kept in their order.
    SegmentChain two;
    two.append(CenterlineSegment(d, e));
    two.appendReversed(&one);
    ASSERT_EQ(two.count(), 3);
    EXPECT_EQ(two.segments()[1], CenterlineSegment(c, b));
    EXPECT_EQ(two.segments()[2], CenterlineSegment(b, a));
    EXPECT_EQ(two.segments()[2].site1, QelMath::Point2d(1, 1));
    // 5 (d→e) + gap e→c + 7
    EXPECT_DOUBLE_EQ(two.length(), 5 + e.distanceTo(c) + 7);

    SegmentChain three;
    three.append(CenterlineSegment(d, e));
    three.prepend(&one); // c → d is the gap
    EXPECT_EQ(three.startPoint(), a);
    EXPECT_DOUBLE_EQ(three.length(), 7 + 7 + 5);
    SegmentChain four;
    four.append(CenterlineSegment(d, e));
    four.prependReversed(&one); // reversed one starts at c and ends at a; gap d → a
    EXPECT_EQ(four.startPoint(), c);
    EXPECT_EQ(four.segments()[1].end, a);
    EXPECT_DOUBLE_EQ(four.length(), 5 + d.distanceTo(a) + 7);
    four.append(&one); // gap e → a
    EXPECT_EQ(four.endPoint(), c);
    EXPECT_DOUBLE_EQ(four.length(), 5 + d.distanceTo(a) + 7 + e.distanceTo(a) + 7);

    // A copy shares the segments until one side changes them.
    SegmentChain copy = one;
    copy.setStart(Point3d(-1, 0, 0));
    copy.setEnd(Point3d(3, 5, 0));
    EXPECT_EQ(one.startPoint(), a);
    EXPECT_EQ(one.endPoint(), c);
    EXPECT_EQ(copy.startPoint(), Point3d(-1, 0, 0));
    EXPECT_EQ(copy.length(), 7);

    SegmentChain empty;
    empty.setStart(a); // nothing to move
    EXPECT_THROW(empty.startPoint(), Error);
    try {
        empty.endPoint();
    } catch (const Error& err) {
        EXPECT_EQ(err.text(), QStringLiteral("Attempted to get endPoint of empty SegmentChain"));
    }
}
