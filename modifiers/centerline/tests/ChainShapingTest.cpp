#include "bits/Bit.h"
#include "modifiers/centerline/PathTools.h"
#include "modifiers/voronoi/VoronoiGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using MPoint = QelMath::Point3d;
using QelMath::Point2d;
using Voronoi::CenterlineSegment;
using Voronoi::ChainList;
using Voronoi::SegmentChain;

namespace {

// A 90° V-bit cuts as deep as the half width it spans: depth = z.
Bit* vbit(double radiusUnits)
{
    static std::vector<std::unique_ptr<Bit>> bits;
    bits.push_back(std::make_unique<Bit>(QStringLiteral("V test"), Bit::VGroove, float(2 * radiusUnits / 128), 90));
    return bits.back().get();
}

std::unique_ptr<SegmentChain> chainOf(std::initializer_list<CenterlineSegment> segs)
{
    auto c = std::make_unique<SegmentChain>();
    for (const CenterlineSegment& s : segs)
        c->append(s);
    return c;
}

// A piece along the middle of a horizontal stroke of half width z between
// y - z and y + z.
CenterlineSegment along(double x0, double x1, double y, double z0, double z1)
{
    const double xm = (x0 + x1) / 2, zm = (z0 + z1) / 2;
    return CenterlineSegment(MPoint(x0, y, z0), MPoint(x1, y, z1), Point2d(xm, y - zm), Point2d(xm, y + zm));
}

// A piece from (x0, 0) to (x1, 0) whose two sites lie at siteX, on either
// side, as far from (xRef, 0) as the half width zRef there.
CenterlineSegment piece(double x0, double x1, double z0, double z1, double siteX, double xRef, double zRef)
{
    const double h = std::sqrt(zRef * zRef - (siteX - xRef) * (siteX - xRef));
    return CenterlineSegment(MPoint(x0, 0, z0), MPoint(x1, 0, z1), Point2d(siteX, -h), Point2d(siteX, h));
}

// A straight stroke from x0 to x1 in unit pieces at half width z(x) with
// rounded free ends: the end pieces' sites lie on the end caps, one unit
// beyond the ends.
std::unique_ptr<SegmentChain> stroke(double x0, double x1, const std::function<double(double)>& z)
{
    auto c = std::make_unique<SegmentChain>();
    for (double x = x0; x < x1; x += 1) {
        if (x == x0)
            c->append(piece(x, x + 1, z(x), z(x + 1), x0 - 1, x0, z(x0)));
        else if (x + 1 >= x1)
            c->append(piece(x, x + 1, z(x), z(x + 1), x1 + 1, x1, z(x1)));
        else
            c->append(piece(x, x + 1, z(x), z(x + 1), x + 0.5, x, z(x)));
    }
    return c;
}

QVector<Point2d> circle(Point2d c, double r, double step = 0.4)
{
    QVector<Point2d> out;
    const int n = int(std::ceil(2 * M_PI * r / step));
    for (int i = 0; i < n; ++i)
        out.append(Point2d(c.x + r * std::cos(2 * M_PI * i / n), c.y + r * std::sin(2 * M_PI * i / n)));
    return out;
}

} // namespace

TEST(ChainShaping, ConnectionTestTable)
{
    // (best so far, candidate) in units of s: 1 take, 0 ignore, -1 stop.
    const struct
    {
        double a, b;
        int result;
    } cases[] = {
        // candidate below 0.1
        {0.31, 0.05, 1}, {0.3, 0.05, 0}, {0.2, 0.05, 0}, {0.19, 0.05, -1}, {2.0, 0.0, 1},
        // 0.1 to 0.3
        {0.71, 0.1, 1}, {0.7, 0.2, 0}, {0.5, 0.29, 0}, {0.49, 0.2, -1}, {0.11, 0.2, -1}, {0.1, 0.2, 0}, {0.05, 0.15, 0},
        // 0.3 to 0.5
        {0.81, 0.3, 1}, {0.8, 0.4, 0}, {0.7, 0.4, 0}, {0.69, 0.4, -1}, {0.21, 0.49, -1}, {0.2, 0.4, 0},
        // 0.5 to 1.0
        {1.01, 0.5, 1}, {1.0, 0.9, 0}, {0.5, 0.9, 0}, {0.49, 0.9, -1}, {0.31, 0.6, -1}, {0.3, 0.6, 0},
        // 1.0 and beyond: never taken
        {2.0, 1.0, 0}, {2.0, 1.5, 0}, {0.0, 5.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathTools::connectionTest(c.a, c.b, 1.0), c.result) << c.a << " " << c.b;
    // The distances are measured in units of s.
    EXPECT_EQ(PathTools::connectionTest(0.62, 0.1, 2.0), 1);
    EXPECT_EQ(PathTools::connectionTest(0.62, 0.1, 1.0), 0);
    EXPECT_EQ(PathTools::connectionTest(std::nan(""), 0.1, 1.0), 0);
    EXPECT_EQ(PathTools::connectionTest(2.0, std::nan(""), 1.0), 0);
}

TEST(ChainShaping, DivideDropsCornerPiecesAndSplitsAtTheRadius)
{
    ChainList in;
    auto c = std::make_unique<SegmentChain>();
    // Sites 0.1 apart seen from 2 away subtend about 1.4° (half angle): a
    // corner spur, dropped.
    c->append(CenterlineSegment(MPoint(0, 0, 2), MPoint(0, 2, 1), Point2d(-0.05, 3), Point2d(0.05, 3)));
    // Half width 0.5 to 1.5 crossing R = 1: split at its middle.
    c->append(along(0, 4, 0, 0.5, 1.5));
    in.push_back(std::move(c));
    // A chain left without pieces disappears.
    in.push_back(chainOf({CenterlineSegment(MPoint(9, 9, 1), MPoint(9, 9.2, 1), Point2d(9, 20), Point2d(9.01, 20))}));
    const ChainList out = PathTools::divideAtRadius(in, 1.0);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0]->count(), 2);
    EXPECT_EQ(out[0]->segments()[0].start, MPoint(0, 0, 0.5));
    EXPECT_EQ(out[0]->segments()[0].end, MPoint(2, 0, 1));
    EXPECT_EQ(out[0]->segments()[1].start, MPoint(2, 0, 1));
    EXPECT_EQ(out[0]->segments()[1].end, MPoint(4, 0, 1.5));
    EXPECT_EQ(out[0]->segments()[1].site1, Point2d(2, -1));
}

TEST(ChainShaping, CircularOutlines)
{
    // The Voronoi chains of a sampled circle of radius 10.
    Voronoi::VoronoiGenerator g(circle(Point2d(50, 50), 10));
    ChainList chains = PathTools::divideAtRadius(g.generate(0.8, false), 2);
    ASSERT_FALSE(chains.empty());
    ASSERT_TRUE(PathTools::isCircle(chains));

    // R = 2, zmax = 10: one circle of radius 8 at full depth, 2·2π·8 =
    // 100.5… pieces truncated to 100, counter-clockwise from angle 0.
    const ChainList wide = PathTools::genCircle(chains, vbit(2));
    ASSERT_EQ(wide.size(), 1u);
    ASSERT_EQ(wide[0]->count(), 100);
    double zmax = 0;
    for (const auto& c : chains)
        zmax = std::max({zmax, c->startPoint().z, c->endPoint().z});
    EXPECT_NEAR(zmax, 10, 0.02);
    const MPoint first = wide[0]->startPoint();
    const Point2d centre(first.x - (zmax - 2), first.y);
    for (const CenterlineSegment& s : wide[0]->segments()) {
        EXPECT_NEAR(Point2d(s.end.x, s.end.y).distanceTo(centre), zmax - 2, 1e-9);
        EXPECT_FLOAT_EQ(float(s.end.z), 2.0f); // D: a 90° bit reaches its radius 2 at depth 2
    }
    EXPECT_NEAR(wide[0]->endPoint().xyDistanceTo(first), 0, 1e-9);
    EXPECT_GT(wide[0]->segments()[0].end.y, first.y);

    // A large circle (radius 3000, R = 48): the chains that survive are
    // few and lie to one side, and the sites' rounding to hundredths moves
    // their deepest point some 0.6 off the centre; yet the pass runs round
    // the circle's own centre, 3000 - 48 out, never across the outline.
    Voronoi::VoronoiGenerator big(circle(Point2d(4000, 4000), 3000));
    ChainList rim = PathTools::divideAtRadius(big.generate(0.8, false), 48);
    ASSERT_FALSE(rim.empty());
    const ChainList pass = PathTools::genCircle(rim, vbit(48));
    ASSERT_EQ(pass.size(), 1u);
    ASSERT_GT(pass[0]->count(), 1000);
    for (const CenterlineSegment& s : pass[0]->segments())
        EXPECT_NEAR(Point2d(s.end.x, s.end.y).distanceTo(Point2d(4000, 4000)), 2952, 1.0);

    // A dot narrower than the bit (radius 3, R = 4): one short cut at the
    // depth of its half width.
    Voronoi::VoronoiGenerator small(circle(Point2d(20, 20), 3));
    ChainList dot = PathTools::divideAtRadius(small.generate(0.8, false), 4);
    ASSERT_TRUE(PathTools::isCircle(dot));
    const ChainList narrow = PathTools::genCircle(dot, vbit(4));
    ASSERT_EQ(narrow.size(), 1u);
    ASSERT_EQ(narrow[0]->count(), 1);
    EXPECT_NEAR(narrow[0]->startPoint().z, 3, 0.02);
    EXPECT_EQ(narrow[0]->startPoint().z, narrow[0]->endPoint().z);

    // A stroke is not a dot; nothing is not a circle.
    ChainList stroke;
    stroke.push_back(chainOf({along(0, 10, 0, 1, 1), along(10, 20, 0, 1, 1)}));
    EXPECT_FALSE(PathTools::isCircle(stroke));
    EXPECT_FALSE(PathTools::isCircle(ChainList()));
}

TEST(ChainShaping, JoinsTheNearestEndUnlessTooCloseToCall)
{
    // A chain ending at (10, 0) and two candidates starting 0.05 and 0.15
    // beyond it, in either order.
    auto run = [](bool nearFirst) {
        ChainList in;
        in.push_back(chainOf({along(0, 10, 0, 1, 1)}));
        auto nearer = chainOf({along(10.05, 20, 0, 1, 1)});
        auto farther = chainOf({CenterlineSegment(MPoint(10.15, 0, 1), MPoint(10.15, 30, 1),
                                                  Point2d(9, 15), Point2d(11, 15))});
        if (nearFirst) {
            in.push_back(std::move(nearer));
            in.push_back(std::move(farther));
        } else {
            in.push_back(std::move(farther));
            in.push_back(std::move(nearer));
        }
        return PathTools::connectNearbyEndpoints(in);
    };
    // The 0.05 one first: it is joined and the 0.15 one ignored.
    const ChainList a = run(true);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0]->endPoint(), MPoint(20, 0, 1));
    EXPECT_DOUBLE_EQ(a[0]->length(), 10 + 0.05 + 9.95);
    // The 0.15 one first: the 0.05 one makes the search stop, nothing is
    // joined at that end.
    const ChainList b = run(false);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0]->endPoint(), MPoint(10, 0, 1));

    // A candidate pointing the other way is turned around.
    ChainList in;
    in.push_back(chainOf({along(0, 10, 0, 1, 1)}));
    in.push_back(chainOf({along(20, 10.5, 0, 1, 1)}));
    const ChainList c = PathTools::connectNearbyEndpoints(in);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0]->endPoint(), MPoint(20, 0, 1));
    EXPECT_TRUE(in[0]->flag() && in[1]->flag()); // the inputs are marked used

    // A speck with no other end near it is flagged, and carves nothing; a
    // short stub at a branch (too close to call, so never joined) is kept.
    ChainList specks;
    specks.push_back(chainOf({along(0, 10, 0, 1, 1)}));
    specks.push_back(chainOf({CenterlineSegment(MPoint(10, 0, 1), MPoint(10, 10, 1), Point2d(9, 5), Point2d(11, 5))}));
    specks.push_back(chainOf({along(10, 10.5, 0, 1, 1)}));
    specks.push_back(chainOf({along(30, 30.6, 0, 1, 1)}));
    const ChainList joined = PathTools::connectNearbyEndpoints(specks);
    ASSERT_EQ(joined.size(), 4u);
    EXPECT_FALSE(joined[0]->flag());
    EXPECT_FALSE(joined[1]->flag());
    EXPECT_FALSE(joined[2]->flag());
    EXPECT_TRUE(joined[3]->flag());
    const ChainList cut = PathTools::addPathDepth(joined, PathTools::countEndpoints(joined), vbit(4));
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[2]->endPoint().x, 10.5);
}

TEST(ChainShaping, DepthsFollowTheWidthAndWidePartsCutAlongTheEdges)
{
    // A stroke narrow (half width 1) then wide (3) then narrow again, with
    // R = 2: shallow centre cuts at V depth, two full-depth edge passes in
    // the wide stretch.
    ChainList in;
    in.push_back(chainOf({along(0, 10, 0, 1, 1), along(10, 20, 0, 1, 3), along(20, 30, 0, 3, 3),
                          along(30, 40, 0, 3, 1), along(40, 50, 0, 1, 1)}));
    const ChainList split = PathTools::divideAtRadius(in, 2);
    const ChainList out = PathTools::addPathDepth(split, PathTools::countEndpoints(split), vbit(2));
    // shallow (0 to 15), left and right passes (15 to 35), shallow (35 to 50)
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]->startPoint(), MPoint(0, 0, 1));
    EXPECT_EQ(out[0]->endPoint(), MPoint(15, 0, 2));
    const SegmentChain& left = *out[1];
    const SegmentChain& right = *out[2];
    EXPECT_EQ(left.startPoint(), MPoint(15, 0, 2));
    EXPECT_EQ(right.startPoint(), MPoint(15, 0, 2));
    // In the wide stretch each pass runs at full depth where the bit, R
    // from one of the piece's sites, touches the outline; the two passes
    // keep to their own sides.
    ASSERT_EQ(left.count(), 3);
    ASSERT_EQ(right.count(), 3);
    for (int i = 0; i < 2; ++i) {
        for (const auto* pass : {&left, &right}) {
            const CenterlineSegment& s = pass->segments()[i];
            const Point2d e(s.end.x, s.end.y);
            EXPECT_NEAR(std::min(e.distanceTo(s.site1), e.distanceTo(s.site2)), 2, 1e-9);
            EXPECT_EQ(s.end.z, 2);
        }
        EXPECT_LT(left.segments()[i].end.y, 0);
        EXPECT_GT(right.segments()[i].end.y, 0);
    }
    EXPECT_EQ(left.endPoint(), MPoint(35, 0, 2));
    EXPECT_EQ(out[3]->endPoint(), MPoint(50, 0, 1));
}

TEST(ChainShaping, WideFreeEndsAreRounded)
{
    // A wide stroke (half width 4, R = 2) with two free ends: edge passes,
    // and an arc of radius 4 - 2 around each end from one pass to the
    // other, the short way (round the end cap).
    ChainList in;
    in.push_back(stroke(0, 20, [](double) { return 4.0; }));
    const ChainList out = PathTools::addPathDepth(in, PathTools::countEndpoints(in), vbit(2));
    ASSERT_EQ(out.size(), 4u);
    const SegmentChain& startArc = *out[2];
    const SegmentChain& endArc = *out[3];
    // Each arc joins the two passes' ends (counter-clockwise from the
    // smaller angle).
    auto joins = [](const SegmentChain& arc, const MPoint& a, const MPoint& b) {
        const MPoint s = arc.startPoint(), e = arc.endPoint();
        return (s.xyDistanceTo(a) < 1e-9 && e.xyDistanceTo(b) < 1e-9) ||
               (s.xyDistanceTo(b) < 1e-9 && e.xyDistanceTo(a) < 1e-9);
    };
    EXPECT_TRUE(joins(startArc, out[0]->startPoint(), out[1]->startPoint()));
    EXPECT_TRUE(joins(endArc, out[0]->endPoint(), out[1]->endPoint()));
    // The cap's sites sit 1 behind the end: the passes start at ±104.5°,
    // the arc spans the 151° round the back.
    const double span = 2 * M_PI - 2 * std::atan2(std::sqrt(15.0), -1);
    for (const auto* arc : {&startArc, &endArc}) {
        const MPoint c = arc == &startArc ? MPoint(0, 0, 4) : MPoint(20, 0, 4);
        EXPECT_EQ(arc->count(), int(2 * 2 * span));
        for (const CenterlineSegment& s : arc->segments()) {
            EXPECT_NEAR(s.end.xyDistanceTo(c), 2, 1e-9);
            EXPECT_EQ(s.end.z, 2);
        }
    }
    EXPECT_LT(startArc.segments()[5].end.x, -1.9);
    EXPECT_GT(endArc.segments()[5].end.x, 21.9);

    // A closed loop (its ends meet) gets no arcs.
    ChainList loop;
    loop.push_back(chainOf({piece(0, 10, 4, 4, 5, 0, 4), CenterlineSegment(MPoint(10, 0, 4), MPoint(5, 8, 4),
                                                                     Point2d(13, 7), Point2d(3, 1)),
                            CenterlineSegment(MPoint(5, 8, 4), MPoint(0.5, 0.5, 4), Point2d(7, 1), Point2d(-3, 7))}));
    EXPECT_EQ(PathTools::addPathDepth(loop, PathTools::countEndpoints(loop), vbit(2)).size(), 2u);

    // Wide at both free ends with a narrow waist: the arc round the start
    // joins the passes that begin there, not those of the last wide stretch.
    ChainList waist;
    waist.push_back(stroke(0, 40, [](double x) { return 1 + 3 * std::fabs(x - 20) / 20; }));
    const ChainList split = PathTools::divideAtRadius(waist, 2);
    const ChainList shaped = PathTools::addPathDepth(split, PathTools::countEndpoints(split), vbit(2));
    // centre cut, two pairs of passes, two arcs
    ASSERT_EQ(shaped.size(), 7u);
    for (int k : {5, 6}) {
        const MPoint centre = k == 5 ? MPoint(0, 0, 0) : MPoint(40, 0, 0);
        ASSERT_GT(shaped[size_t(k)]->count(), 2);
        EXPECT_NEAR(shaped[size_t(k)]->startPoint().xyDistanceTo(centre), 2, 1e-9);
        for (const CenterlineSegment& s : shaped[size_t(k)]->segments())
            EXPECT_NEAR(s.end.xyDistanceTo(centre), 2, 1e-9) << k;
    }
}

TEST(ChainShaping, ArcsTakeTheShortWayRound)
{
    const MPoint c(0, 0, 0);
    // From 350° to 10°: 20° through 0°, not 340°.
    const auto arc = PathTools::genArc(c, MPoint(std::cos(-M_PI / 18) * 10, std::sin(-M_PI / 18) * 10, 1.5),
                                       MPoint(std::cos(M_PI / 18) * 10, std::sin(M_PI / 18) * 10, 0));
    EXPECT_EQ(arc->count(), int(2 * 10 * (M_PI / 9)));
    for (const CenterlineSegment& s : arc->segments()) {
        EXPECT_GT(s.end.x, 9.8);
        EXPECT_EQ(s.end.z, 1.5);
    }
    // Too short for one piece: empty.
    EXPECT_TRUE(PathTools::genArc(c, MPoint(0.1, 0, 0), MPoint(0, 0.1, 0))->isEmpty());
}

TEST(ChainShaping, ABitWithoutADepthGivesNoPathsRatherThanNegativeDepths)
{
    // A composite bit has no single tip profile: findDepth gives -1.
    Bit composite(QStringLiteral("composite test"), Bit::Composite, 0.5f, 0);
    ChainList in;
    in.push_back(chainOf({along(0, 10, 0, 1, 1)}));
    MPoint last(0, 0, 0);
    try {
        PathTools::genPaths(std::move(in), 1, &composite, &last);
        FAIL() << "no error";
    } catch (const Voronoi::Error& e) {
        EXPECT_EQ(e.text().toStdString(), "Bit \"composite test\" has no depth for a stroke 0.01563 inches wide");
    }
}
