#include "modifiers/voronoi/VoronoiGenerator.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPainterPath>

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
    // Finely sampled, the square's centre is the circle of many sites at
    // once; events taken out of order there left it off by the sweep's
    // allowance. The deepest point is as far from its nearest samples as
    // the centre is: 5 on the 0.01 step, √25.04 on the 0.4 step (no sample
    // at a side's middle).
    const struct
    {
        double step, depth;
    } cases[] = {{0.4, std::sqrt(25.04)}, {0.01, 5}};
    for (const auto& [step, depth] : cases) {
        VoronoiGenerator g(sampled(square(10, 20, 10), step));
        const ChainList chains = g.generate(0.8, false);
        ASSERT_FALSE(chains.empty()) << step;
        double deepest = 0;
        for (const auto& c : chains)
            for (const CenterlineSegment& s : c->segments())
                for (const Point3d& p : {s.start, s.end}) {
                    EXPECT_NEAR(std::fabs(p.x - 15), std::fabs(p.y - 25), 0.35) << p.x << "," << p.y;
                    deepest = std::max(deepest, p.z);
                }
        EXPECT_NEAR(deepest, depth, 0.001) << step;
    }
}

namespace {

// Sites of the kinds the generator must be exact on, all on its 1/100 grid.
Points randomSites(int n, double span)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> coord(0, int(span * 100));
    Points out;
    for (int i = 0; i < n; ++i)
        out.append(QelMath::Point2d(coord(rng) / 100.0, coord(rng) / 100.0));
    return out;
}

// Outline samples taken as the centreline engine takes them: every 0.4
// along the outline, each on its tenth (x + 0.5 rounded down).
Points onTenths(const Points& samples)
{
    Points out;
    for (const QelMath::Point2d& p : samples)
        out.append(QelMath::Point2d(std::trunc(10 * p.x + 5) / 10, std::trunc(10 * p.y + 5) / 10));
    return out;
}

Points glyphSites(const QString& text, double height)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(height));
    QPainterPath path;
    path.addText(10, 10 + height, font, text);
    Points out;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        Points corners;
        for (const QPointF& q : poly)
            corners.append(QelMath::Point2d(q.x(), q.y()));
        out += onTenths(sampled(corners, 0.4));
    }
    return out;
}

Points starSites(int count)
{
    std::mt19937 rng(4127);
    Points out;
    for (int i = 0; i < count; ++i) {
        const double size = i % 2 ? 60 : 300;
        out += sampled(randomPolygon(rng, QelMath::Point2d(700 * i + size, size), size), 0.4);
    }
    return out;
}

// Sites in hundredths, bucketed, for asking which lie near a circle.
class SiteGrid
{
public:
    explicit SiteGrid(const std::vector<Vertex*>& sites) : m_sites(sites)
    {
        for (const Vertex* v : sites) {
            m_x0 = std::min(m_x0, v->x.value);
            m_y0 = std::min(m_y0, v->y.value);
            m_x1 = std::max(m_x1, v->x.value);
            m_y1 = std::max(m_y1, v->y.value);
        }
        const double span = double(std::max(m_x1 - m_x0, m_y1 - m_y0)) + 1;
        m_cell = std::max<int64_t>(1, int64_t(span / std::sqrt(double(sites.size()) + 1)));
        m_w = (m_x1 - m_x0) / m_cell + 1;
        m_h = (m_y1 - m_y0) / m_cell + 1;
        m_cells.resize(size_t(m_w * m_h));
        for (const Vertex* v : sites)
            m_cells[size_t((v->y.value - m_y0) / m_cell * m_w + (v->x.value - m_x0) / m_cell)].push_back(v);
    }
    // Every site within the square of half side r around (x, y).
    template <class F>
    void near(long double x, long double y, long double r, F f) const
    {
        auto cellOf = [&](long double v, int64_t v0, int64_t n) {
            const long double c = std::floor((v - v0) / m_cell);
            return int64_t(std::max<long double>(0, std::min<long double>(c, n - 1)));
        };
        const int64_t cx0 = cellOf(x - r, m_x0, m_w), cx1 = cellOf(x + r, m_x0, m_w);
        const int64_t cy0 = cellOf(y - r, m_y0, m_h), cy1 = cellOf(y + r, m_y0, m_h);
        for (int64_t cy = cy0; cy <= cy1; ++cy)
            for (int64_t cx = cx0; cx <= cx1; ++cx)
                for (const Vertex* v : m_cells[size_t(cy * m_w + cx)])
                    f(v);
    }

private:
    const std::vector<Vertex*>& m_sites;
    int64_t m_x0 = INT64_MAX, m_y0 = INT64_MAX, m_x1 = INT64_MIN, m_y1 = INT64_MIN;
    int64_t m_cell = 1, m_w = 1, m_h = 1;
    std::vector<std::vector<const Vertex*>> m_cells;
};

// Whether s lies strictly inside the circle through a, b and c: the
// in-circle determinant in exact integers (hundredths; coordinates below
// 2^26 keep every product within 128 bits).
bool strictlyInside(const Vertex* a, const Vertex* b, const Vertex* c, const Vertex* s)
{
    typedef __int128 I;
    const I adx = I(a->x.value) - s->x.value, ady = I(a->y.value) - s->y.value;
    const I bdx = I(b->x.value) - s->x.value, bdy = I(b->y.value) - s->y.value;
    const I cdx = I(c->x.value) - s->x.value, cdy = I(c->y.value) - s->y.value;
    const I det = (adx * adx + ady * ady) * (bdx * cdy - bdy * cdx) - (bdx * bdx + bdy * bdy) * (adx * cdy - ady * cdx) +
                  (cdx * cdx + cdy * cdy) * (adx * bdy - ady * bdx);
    const I turn = (I(b->x.value) - a->x.value) * (I(c->y.value) - a->y.value) -
                   (I(b->y.value) - a->y.value) * (I(c->x.value) - a->x.value);
    return turn > 0 ? det > 0 : det < 0;
}

} // namespace

// The defining property of the diagram, checked from first principles rather
// than against frozen output: every Voronoi vertex is the centre of the
// circle through its three sites, and no site lies strictly inside that
// circle (decided exactly, in integers); every centreline point carries its
// distance to the nearest site. The only allowance is the rounding of the
// generator's computed points to its 1/1000 grid.
TEST(VoronoiGenerator, VerticesAreEmptyCircleCentres)
{
    const double grid = 0.0005;
    const struct
    {
        const char* name;
        Points sites;
    } kinds[] = {
        {"random", randomSites(20000, 2000)},
        {"star outlines", starSites(12)},
        {"glyphs 2 inches tall", glyphSites(QStringLiteral("Rag & Bone 8"), 256)},
        {"a square sampled every 0.01", sampled(square(10, 20, 10), 0.01)},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        VoronoiGenerator g(kind.sites);
        g.setRecordVertices(true);
        const ChainList chains = g.generate(0.8, false);
        const SiteGrid near(g.sites());
        ASSERT_GT(g.vertices().size(), 1000u);
        int inside = 0;
        for (const auto& rec : g.vertices()) {
            const Vertex *a = rec.sites[0], *b = rec.sites[1], *c = rec.sites[2];
            // The centre, computed apart in long double (in hundredths).
            const long double ax = a->x.value, ay = a->y.value, bx = b->x.value, by = b->y.value;
            const long double cx = c->x.value, cy = c->y.value;
            const long double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
            ASSERT_NE(d, 0.0L);
            const long double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
            const long double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
            const long double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
            if (std::fabs(double(ux)) < 1e9 && std::fabs(double(uy)) < 1e9) {
                EXPECT_NEAR(rec.centre->x.toDouble(), double(ux / 100), grid + 1e-12 * std::fabs(double(ux)));
                EXPECT_NEAR(rec.centre->y.toDouble(), double(uy / 100), grid + 1e-12 * std::fabs(double(uy)));
            }
            const long double r2 = (ux - ax) * (ux - ax) + (uy - ay) * (uy - ay), r = std::sqrt(r2);
            near.near(ux, uy, r + 1, [&](const Vertex* s) {
                // Sites plainly outside need no exact test.
                const long double dx = s->x.value - ux, dy = s->y.value - uy;
                if (dx * dx + dy * dy > r2 * (1 + 1e-12L) + 1)
                    return;
                if (strictlyInside(a, b, c, s) && ++inside <= 5)
                    ADD_FAILURE() << "site " << s->x.toDouble() << "," << s->y.toDouble() << " inside the circle of "
                                  << double(ux / 100) << "," << double(uy / 100);
            });
        }
        EXPECT_EQ(inside, 0);
        // Centreline points: z is the distance to the nearest site. The point
        // is the vertex rounded (by up to grid·√2), which may bring another
        // site nearer by twice that, and z is rounded once more.
        int checked = 0;
        for (const auto& chain : chains)
            for (const CenterlineSegment& s : chain->segments()) {
                if (++checked > 3000)
                    break;
                double nearest = INFINITY;
                near.near(100 * s.start.x, 100 * s.start.y, 100 * s.start.z + 1, [&](const Vertex* v) {
                    nearest = std::min(nearest, v->toPoint().distanceTo(QelMath::Point2d(s.start.x, s.start.y)));
                });
                EXPECT_NEAR(s.start.z, nearest, grid * (1 + 2 * M_SQRT2) + 1e-9);
            }
    }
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
