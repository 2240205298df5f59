#include "curves/kernel/IwOffset.h"
#include "curves/kernel/IwThreadedContext.h"
#include "tests/common/BitDigest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

IwContext& ctx() { return *IwThreadedContext::getContext(); }

using Poly = std::vector<IwVector3d>;

Poly square(double s, bool ccw)
{
    Poly p{{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, 0}};
    if (!ccw)
        std::reverse(p.begin(), p.end());
    return p;
}

void box(const Poly& p, double& x0, double& y0, double& x1, double& y1)
{
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    for (const IwVector3d& q : p) {
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
}

// Distance from q to the polyline.
double distanceTo(const Poly& p, const IwVector3d& q)
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const IwVector3d d = p[i + 1] - p[i];
        const double len2 = d.x * d.x + d.y * d.y;
        double t = len2 > 0 ? ((q.x - p[i].x) * d.x + (q.y - p[i].y) * d.y) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, (p[i] + d * t - q).Length());
    }
    return best;
}

TEST(Offset, ClosedOutlineOnBothSides)
{
    struct Case { bool ccw; double d; bool sharp; double x0, x1; };
    // Left of a counter-clockwise square is its inside.
    const Case cases[] = {
        {true, 1, true, 1, 9},   {true, -1, true, -1, 11}, {false, 1, true, -1, 11},
        {false, -1, true, 1, 9}, {true, -1, false, -1, 11},
    };
    for (const Case& c : cases) {
        auto out = IwOffsetEngine::OffsetPolyline(square(10, c.ccw), true, c.d, c.sharp, 0.01);
        ASSERT_EQ(out.size(), 1u);
        double x0, y0, x1, y1;
        box(out[0], x0, y0, x1, y1);
        EXPECT_NEAR(x0, c.x0, 1e-3);
        EXPECT_NEAR(x1, c.x1, 1e-3);
        EXPECT_NEAR(y0, c.x0, 1e-3);
        // Closed, in the input's direction.
        EXPECT_EQ(out[0].front().x, out[0].back().x);
        double area = 0;
        for (size_t i = 0; i + 1 < out[0].size(); ++i)
            area += out[0][i].x * out[0][i + 1].y - out[0][i + 1].x * out[0][i].y;
        EXPECT_EQ(area > 0, c.ccw);
        if (!c.sharp) // round corners stay 1 from the corner
            EXPECT_NEAR(distanceTo(out[0], {0, 0, 0}), 1.0, 0.02);
    }
    // Shrunk away entirely.
    EXPECT_TRUE(IwOffsetEngine::OffsetPolyline(square(10, true), true, 6, true, 0.01).empty());
}

TEST(Offset, OpenRailKeepsItsEndsAndDistance)
{
    // An L-shaped rail: right of it is the outside of the bend.
    const Poly rail{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    for (bool sharp : {true, false}) {
        for (double d : {1.0, -1.0}) {
            auto out = IwOffsetEngine::OffsetPolyline(rail, false, d, sharp, 0.01);
            ASSERT_EQ(out.size(), 1u);
            const Poly& o = out[0];
            EXPECT_NEAR(o.front().x, 0, 1e-9);
            EXPECT_NEAR(o.front().y, d, 1e-9);
            EXPECT_NEAR(o.back().x, 10 - d, 1e-9);
            EXPECT_NEAR(o.back().y, 10, 1e-9);
            // Every point lies at least |d| from the rail (no loops left).
            for (const IwVector3d& q : o)
                EXPECT_GE(distanceTo(rail, q), 1.0 - 1e-6);
            if (d < 0) {
                const IwVector3d corner{10, 0, 0};
                double nearest = 1e300;
                for (const IwVector3d& q : o)
                    nearest = std::min(nearest, (q - corner).Length());
                if (sharp)
                    EXPECT_NEAR(nearest, std::sqrt(2.0), 1e-6); // the miter point (11, -1)
                else
                    EXPECT_NEAR(nearest, 1.0, 1e-6);
            }
        }
    }
}

TEST(Offset, TightBendLeavesNoLoop)
{
    // A narrow U: offsetting toward its inside by more than half its width.
    const Poly rail{{0, 10, 0}, {0, 0, 0}, {2, 0, 0}, {2, 10, 0}};
    auto out = IwOffsetEngine::OffsetPolyline(rail, false, -1.5, true, 0.01);
    ASSERT_EQ(out.size(), 1u);
    for (size_t i = 0; i + 1 < out[0].size(); ++i)
        for (size_t j = i + 2; j + 1 < out[0].size(); ++j) {
            const IwVector3d a = out[0][i], b = out[0][i + 1], c = out[0][j], d = out[0][j + 1];
            const double den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
            if (std::fabs(den) < 1e-12)
                continue;
            const double s = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / den;
            const double t = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / den;
            EXPECT_FALSE(s > 1e-9 && s < 1 - 1e-9 && t > 1e-9 && t < 1 - 1e-9) << i << " " << j;
        }
}

TEST(Offset, WigglesBelowTheToleranceLeaveOnePiece)
{
    // A half circle of radius 40 about the origin, counter-clockwise (its
    // centre on the left), whose radius wiggles by up to 0.15 every 3 units
    // of length, as a spline fitted to grid points does; the wiggles fade
    // out toward the ends, so that the ends' normals are the circle's. At
    // every wiggle the rail bends tighter than the distances below, on both
    // sides, and its offset folds there into slivers far thinner than the
    // tolerance of 1; it once came in over twenty pieces.
    Poly rail;
    const int n = 640;
    for (int i = 0; i <= n; ++i) {
        const double a = M_PI * i / n, rho = 40 + 0.15 * std::pow(std::sin(a), 2) * std::cos(84 * a);
        rail.push_back({rho * std::cos(a), rho * std::sin(a), 0});
    }
    struct Case
    {
        double d, radius;
    };
    // Negative: right of the way, outward.
    for (const Case& c : {Case {-60, 100}, Case {20, 20}, Case {35, 5}}) {
        for (bool sharp : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.d << (sharp ? " sharp" : " round"));
            const auto out = IwOffsetEngine::OffsetPolyline(rail, false, c.d, sharp, 1.0);
            ASSERT_EQ(out.size(), 1u);
            const Poly& o = out[0];
            double worst = 0;
            for (const IwVector3d& q : o)
                worst = std::max(worst, std::fabs(distanceTo(rail, q) - std::fabs(c.d)));
            EXPECT_LE(worst, 1.0);
            // The circle at the distance, once round from the start's normal
            // to the end's: every point of it near the piece, which never
            // turns back (by more than half the tolerance).
            EXPECT_LT((o.front() - IwVector3d(c.radius, 0, 0)).Length(), 1.0);
            EXPECT_LT((o.back() - IwVector3d(-c.radius, 0, 0)).Length(), 1.0);
            for (int k = 0; k <= 90; ++k) {
                const double a = M_PI * k / 90;
                EXPECT_LT(distanceTo(o, {c.radius * std::cos(a), c.radius * std::sin(a), 0}), 1.0) << k;
            }
            double back = 0;
            for (size_t i = 1; i < o.size(); ++i) {
                const double turn = std::remainder(
                    std::atan2(o[i].y, o[i].x) - std::atan2(o[i - 1].y, o[i - 1].x), 2 * M_PI);
                back = std::max(back, -turn * c.radius);
            }
            EXPECT_LT(back, 0.5);
        }
    }
    // Inward past the radius nothing is left.
    EXPECT_TRUE(IwOffsetEngine::OffsetPolyline(rail, false, 41, true, 1.0).empty());
}

TEST(Offset, ManyCurvesFollowSidesAndSenses)
{
    IwTA<IwBSplineCurve*> lines;
    const IwVector3d pts[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    for (int i = 0; i < 4; ++i) {
        IwBSplineCurve* c = nullptr;
        ASSERT_EQ(IwBSplineCurve::CreateLineSegment(ctx(), 3, pts[i], pts[(i + 1) % 4], c), IW_SUCCESS);
        lines.Add(c);
    }
    IwTA<IwCompositeCurve*> comps;
    ASSERT_EQ(IwCompositeCurve::CreateCompositeCurves(ctx(), lines, 0.01, comps), IW_SUCCESS);
    ASSERT_EQ(comps.GetSize(), 1u);
    IwTA<const IwBSplineCurve*> canon;
    IwTA<long> senses;
    comps[0]->GetCanonicalForm(3, canon, senses);
    for (long side : {1L, 2L}) {
        IwTA<long> codes;
        for (long s : senses)
            codes.Add(s ? (side == 2 ? 2 : 1) : (side == 2 ? 1 : 2));
        IwTA<IwBSplineCurve*> result;
        ASSERT_EQ(IwOffsetEngine::CreateOffsetsOfManyCurves(ctx(), comps, codes, 1.0, {0, 0, 1}, 0, 1, 2.0,
                                                            result, 0),
                  IW_SUCCESS);
        ASSERT_EQ(result.GetSize(), 1u);
        IwExtent3d b;
        result[0]->CalculateTightBoundingBox(result[0]->GetNaturalInterval(), b);
        // Right of the counter-clockwise canonical square is outside.
        EXPECT_NEAR(b.min.x, side == 2 ? -2 : 2, 1e-3);
        EXPECT_NEAR(b.max.x, side == 2 ? 12 : 8, 1e-3);
        for (IwBSplineCurve* c : result)
            delete c;
    }
    for (IwCompositeCurve* c : comps)
        delete c;
    for (IwBSplineCurve* c : lines)
        delete c;
}

} // namespace

// The open offsets of a few rails (zigzag, a U-turn tighter than the
// distance, a spiral), both sides and both corner kinds, as checksums of
// their points' bits: they pin the offset against a change of how it is
// computed. The tests above check what the offsets are.
TEST(Offset, OpenOffsetsStayTheSame)
{
    Poly zigzag, uturn, spiral;
    for (int i = 0; i <= 8; ++i)
        zigzag.emplace_back(10.0 * i, i % 2 ? 7.0 : 0.0, 0.0);
    uturn = {{0, 0, 0}, {40, 0, 0}, {42, 1.5, 0}, {40, 3, 0}, {0, 3, 0}};
    for (int i = 0; i <= 60; ++i) {
        const double a = 0.3 * i, r = 5 + 1.5 * a;
        spiral.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
    struct Case
    {
        const Poly* rail;
        double d;
        bool sharp;
        uint64_t digest;
    };
    const Case cases[] = {
        {&zigzag, 2.5, true, 17901032117798260892ull},
        {&zigzag, -2.5, false, 3786193170573322888ull},
        {&zigzag, 6, true, 18146622682859851002ull},
        {&uturn, 1.2, false, 4681742599679820615ull},
        {&uturn, -2, true, 11533989354462059929ull},
        {&spiral, 3, false, 18401583185725917715ull},
        {&spiral, -4, true, 18308635417074677983ull},
        {&spiral, -9, false, 2638136807094017793ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        SCOPED_TRACE(c.sharp);
        testutil::BitDigest digest;
        for (const Poly& piece : IwOffsetEngine::OffsetPolyline(*c.rail, false, c.d, c.sharp, 0.01)) {
            digest.addBits(piece.size());
            for (const IwVector3d& q : piece)
                for (double v : {q.x, q.y, q.z})
                    digest.add(v);
        }
        EXPECT_EQ(digest.value(), c.digest);
    }
}
