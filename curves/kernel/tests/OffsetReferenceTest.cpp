// Open and closed offsets checked against an independent reference: the
// polygon clipper's offset of a fine polyline of the same rail (the region
// within the distance of the rail, whose boundary is where every point of
// an offset must lie), and the distance to that polyline measured point by
// point.
#include "curves/kernel/IwCompositeCurve.h"
#include "curves/kernel/IwOffset.h"
#include "curves/kernel/IwThreadedContext.h"

#include <clipper.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

IwContext& ctx() { return *IwThreadedContext::getContext(); }

using Poly = std::vector<IwVector3d>;
using CurvePtr = std::unique_ptr<IwBSplineCurve>;

constexpr double kScale = 1e5;     // clipper coordinates: 1e-5 cell
constexpr double kArcTol = 2e-4;   // the clipper's arcs within this of the circle
constexpr double kOffsetTol = 0.01; // the tolerance the offsets are asked for

CurvePtr line(IwVector3d a, IwVector3d b)
{
    IwBSplineCurve* c = nullptr;
    EXPECT_EQ(IwBSplineCurve::CreateLineSegment(ctx(), 3, a, b, c), IW_SUCCESS);
    return CurvePtr(c);
}

struct Rail
{
    std::vector<CurvePtr> curves;
    Poly fine; // the rail every 0.05 of its length or finer

    void add(CurvePtr c)
    {
        const IwExtent1d iv = c->GetNaturalInterval();
        const double L = c->Length(iv);
        const int n = std::max(2, int(std::ceil(L / 0.05)));
        for (int k = fine.empty() ? 0 : 1; k <= n; ++k)
            fine.push_back(c->PointAt(iv.min + iv.GetLength() * k / n));
        curves.push_back(std::move(c));
    }
    static Rail polyline(const Poly& pts)
    {
        Rail r;
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            r.add(line(pts[i], pts[i + 1]));
        return r;
    }
};

double segmentDistance(const IwVector3d& q, const IwVector3d& a, const IwVector3d& b)
{
    const IwVector3d d = b - a;
    const double len2 = d.x * d.x + d.y * d.y;
    const double t = len2 > 0 ? std::clamp(((q.x - a.x) * d.x + (q.y - a.y) * d.y) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(q.x - a.x - t * d.x, q.y - a.y - t * d.y);
}

// Distances to a polyline, its segments bucketed on a grid of unit cells.
class Nearest
{
public:
    explicit Nearest(const Poly& p) : m_p(p)
    {
        for (size_t i = 0; i + 1 < p.size(); ++i)
            for (long y = cell(std::min(p[i].y, p[i + 1].y)); y <= cell(std::max(p[i].y, p[i + 1].y)); ++y)
                for (long x = cell(std::min(p[i].x, p[i + 1].x)); x <= cell(std::max(p[i].x, p[i + 1].x)); ++x)
                    m_cells[{x, y}].push_back(i);
    }
    // The distance to the polyline when it is below limit, else limit.
    double distance(const IwVector3d& q, double limit) const
    {
        double best = limit;
        for (long y = cell(q.y - limit); y <= cell(q.y + limit); ++y)
            for (long x = cell(q.x - limit); x <= cell(q.x + limit); ++x) {
                auto it = m_cells.find({x, y});
                if (it != m_cells.end())
                    for (size_t i : it->second)
                        best = std::min(best, segmentDistance(q, m_p[i], m_p[i + 1]));
            }
        return best;
    }

private:
    static long cell(double v) { return long(std::floor(v)); }
    const Poly& m_p;
    std::map<std::pair<long, long>, std::vector<size_t>> m_cells;
};

// The clipper's region within r of the open polyline (round joins and ends),
// as its boundary loops in cells.
std::vector<Poly> clipperRegion(const Poly& fine, double r)
{
    ClipperLib::Path path;
    for (const IwVector3d& q : fine)
        path.emplace_back(ClipperLib::cInt(std::llround(q.x * kScale)), ClipperLib::cInt(std::llround(q.y * kScale)));
    ClipperLib::ClipperOffset co(2.0, kArcTol * kScale);
    co.AddPath(path, ClipperLib::jtRound, ClipperLib::etOpenRound);
    ClipperLib::Paths solution;
    co.Execute(solution, r * kScale);
    std::vector<Poly> out;
    for (const ClipperLib::Path& poly : solution) {
        Poly loop;
        for (const ClipperLib::IntPoint& ip : poly)
            loop.emplace_back(double(ip.X) / kScale, double(ip.Y) / kScale, 0.0);
        loop.push_back(loop.front());
        out.push_back(std::move(loop));
    }
    return out;
}

double signedArea(const Poly& p)
{
    double a = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return 0.5 * a;
}

double lengthOf(const Poly& p)
{
    double l = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        l += (p[i + 1] - p[i]).Length();
    return l;
}

// The offset of the rail to its left by d with round corners, through the
// composite-curve entry point, as polylines.
std::vector<Poly> offsetLeft(const Rail& rail, double d)
{
    IwTA<IwBSplineCurve*> curves;
    for (const CurvePtr& c : rail.curves)
        curves.Add(c.get());
    IwTA<IwCompositeCurve*> comps;
    EXPECT_EQ(IwCompositeCurve::CreateCompositeCurves(ctx(), curves, 1e-6, comps), IW_SUCCESS);
    IwTA<long> sides;
    for (size_t i = 0; i < rail.curves.size(); ++i)
        sides.Add(IwOffsetEngine::Left);
    IwTA<IwBSplineCurve*> result;
    EXPECT_EQ(IwOffsetEngine::CreateOffsetsOfManyCurves(ctx(), comps, sides, kOffsetTol, {0, 0, 1},
                                                        IwOffsetEngine::Round, 1, d, result, 0),
              IW_SUCCESS);
    std::vector<Poly> out;
    for (IwBSplineCurve* c : result) {
        IwTA<IwVector3d> poles;
        c->GetControlPoints(poles);
        EXPECT_EQ(c->GetDegree(), 1);
        out.push_back(poles.Items());
        delete c;
    }
    for (IwCompositeCurve* c : comps)
        delete c;
    return out;
}

// Every point of every piece (corners and points between them) lies at the
// distance from the rail and on the boundary of the clipper's region.
void expectOnTheOffset(const std::vector<Poly>& pieces, const Rail& rail, double r, const std::string& what)
{
    const std::vector<Poly> region = clipperRegion(rail.fine, r);
    ASSERT_FALSE(region.empty()) << what;
    const Nearest toRail(rail.fine);
    std::vector<std::unique_ptr<Nearest>> toBoundary;
    for (const Poly& loop : region)
        toBoundary.push_back(std::make_unique<Nearest>(loop));
    double worstRail = 0, worstBoundary = 0;
    for (const Poly& piece : pieces)
        for (size_t i = 0; i < piece.size(); ++i)
            for (double f : {0.0, 0.25, 0.5, 0.75}) {
                if (f > 0 && i + 1 == piece.size())
                    break;
                const IwVector3d q = f > 0 ? piece[i] + (piece[i + 1] - piece[i]) * f : piece[i];
                worstRail = std::max(worstRail, std::fabs(toRail.distance(q, 2 * r) - r));
                double b = 1.0;
                for (const auto& n : toBoundary)
                    b = std::min(b, n->distance(q, 1.0));
                worstBoundary = std::max(worstBoundary, b);
            }
    EXPECT_LE(worstRail, kOffsetTol) << what;
    EXPECT_LE(worstBoundary, kOffsetTol + kArcTol) << what;
}

} // namespace

TEST(OffsetReference, HairpinKeepsOnlyTheLoopInsideItsCrossing)
{
    // The legs close in toward the top: offset inside by 0.2, the two legs'
    // offsets cross below the top. Above the crossing they come closer than
    // 0.2 to the other leg; they once stayed (the first and last segments
    // were never tested against each other) and crossed the rail.
    const Rail rail = Rail::polyline({{0.2, 10, 0}, {0, 0, 0}, {0.5, 0, 0}, {0.3, 10, 0}});
    const std::vector<Poly> pieces = offsetLeft(rail, 0.2); // left of the way down is inside
    ASSERT_EQ(pieces.size(), 1u);
    const Poly& loop = pieces[0];
    EXPECT_LT((loop.front() - loop.back()).Length(), 1e-6); // it closes at the crossing
    expectOnTheOffset(pieces, rail, 0.2, "hairpin");
    // The same loop as the clipper's hole.
    double holeLength = 0;
    for (const Poly& p : clipperRegion(rail.fine, 0.2))
        if (signedArea(p) < 0)
            holeLength = lengthOf(p);
    EXPECT_NEAR(lengthOf(loop), holeLength, 0.01);
}

TEST(OffsetReference, ArcBeyondItsRadius)
{
    // A half circle of radius 5 (counter-clockwise: its centre on the left).
    IwAxis2Placement pl(IwVector3d(0, 0, 0), IwVector3d(1, 0, 0), IwVector3d(0, 1, 0));
    IwBSplineCurve* raw = nullptr;
    ASSERT_EQ(IwBSplineCurve::CreateCircleSegment(ctx(), 3, pl, 5, 0, 180, raw), IW_SUCCESS);
    Rail rail;
    rail.add(CurvePtr(raw));
    // Inside by 8: every point of the inside comes within 3 of the centre,
    // so within 8 of the arc (it once kept points 2.0 from it): nothing.
    EXPECT_TRUE(offsetLeft(rail, 8).empty());
    // Outside by 8: the whole half circle of radius 13.
    const std::vector<Poly> out = offsetLeft(rail, -8);
    ASSERT_EQ(out.size(), 1u);
    expectOnTheOffset(out, rail, 8, "arc outside");
    EXPECT_NEAR(lengthOf(out[0]), 13 * M_PI, 0.01);
}

TEST(OffsetReference, LBeyondItsLeg)
{
    // Legs of 10 and 20, offset 12 inside: the short leg's offset lies
    // within 10 of the long leg and goes; the long leg's offset keeps the
    // part more than 12 from the corner's start (y from sqrt(140)).
    const Rail rail = Rail::polyline({{0, 0, 0}, {10, 0, 0}, {10, 20, 0}});
    const std::vector<Poly> pieces = offsetLeft(rail, 12);
    ASSERT_EQ(pieces.size(), 1u);
    expectOnTheOffset(pieces, rail, 12, "L inside");
    EXPECT_NEAR(pieces[0].front().x, -2, 1e-6);
    EXPECT_NEAR(pieces[0].front().y, std::sqrt(140.0), 0.01);
    EXPECT_NEAR(pieces[0].back().y, 20, 1e-6);
    // Outside: the long way round the corner.
    const std::vector<Poly> out = offsetLeft(rail, -12);
    ASSERT_EQ(out.size(), 1u);
    expectOnTheOffset(out, rail, 12, "L outside");
    EXPECT_NEAR(lengthOf(out[0]), 10 + 20 + 6 * M_PI, 0.01);
}

TEST(OffsetReference, SpiralArmsCloserThanTwiceTheDistance)
{
    // Three turns of pitch 3.1 offset by 2 to either side: where an arm's
    // offset comes within 2 of its neighbour (once within 1.1) it goes.
    IwBSplineCurve* raw = nullptr;
    ASSERT_EQ(IwBSplineCurve::CreateSpiral(ctx(), 1.0, 4.0, 4.0 + 3 * 3.1, 3.0, 1e-4, raw), IW_SUCCESS);
    Rail rail;
    rail.add(CurvePtr(raw));
    for (double d : {2.0, -2.0}) {
        // Inside only the innermost turn's offset, outside only the
        // outermost's, keeps clear of every other arm.
        const std::vector<Poly> pieces = offsetLeft(rail, d);
        ASSERT_EQ(pieces.size(), 1u) << d;
        expectOnTheOffset(pieces, rail, 2.0, d > 0 ? "spiral inside" : "spiral outside");
    }
}

TEST(OffsetReference, ClosedOffsetHolesRunAgainstTheirOuterLoop)
{
    // A C whose 6 x 6 cavity opens through a slot 1 wide: grown by 1, the
    // slot closes and the cavity, shrunk to the square [3, 7] x [3, 7], is a
    // hole of the grown outline. It runs against the outer loop.
    const Poly c{{0, 0, 0},   {10, 0, 0}, {10, 10, 0}, {5.5, 10, 0}, {5.5, 8, 0}, {8, 8, 0},   {8, 2, 0},
                 {2, 2, 0},   {2, 8, 0},  {4.5, 8, 0}, {4.5, 10, 0}, {0, 10, 0},  {0, 0, 0}};
    for (bool ccw : {true, false}) {
        Poly input = c;
        if (!ccw)
            std::reverse(input.begin(), input.end());
        // Outward is right of a counter-clockwise loop.
        const auto loops = IwOffsetEngine::OffsetPolyline(input, true, ccw ? -1.0 : 1.0, false, 0.01);
        ASSERT_EQ(loops.size(), 2u) << ccw;
        const double a0 = signedArea(loops[0]), a1 = signedArea(loops[1]);
        const bool firstOuter = std::fabs(a0) > std::fabs(a1);
        const double outer = firstOuter ? a0 : a1, hole = firstOuter ? a1 : a0;
        EXPECT_EQ(outer > 0, ccw);
        EXPECT_EQ(hole > 0, !ccw);
        // Where the slot's corners were, arcs of radius 1 meet at x = 5,
        // 0.134 above the hole's top and below the outline's: each adds to
        // the hole and takes from the outline twice the integral of
        // 1 - sqrt(1 - u^2) over [0, 1/2], 0.043388. The clipper's arcs lie
        // within 0.01 inside the circles.
        const double notch = 2 * (0.5 - (0.25 * std::sqrt(0.75) + std::asin(0.5) / 2));
        EXPECT_NEAR(std::fabs(hole), 16.0 + notch, 0.015);
        // 12 x 12 with its corners rounded by a quarter circle of radius 1.
        EXPECT_NEAR(std::fabs(outer), 144.0 - 4.0 + M_PI - notch, 0.07);
    }
}
