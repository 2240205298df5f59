// Height maps generated from profiles: extrusions, revolutions, sweeps and
// the placement queries they rest on.
#include "curves/SmCompositeCurve.h"
#include "curves/Polylines.h"
#include "curves/SmCurve.h"
#include "curves/generate/ProfileMaps.h"
#include "curves/kernel/IwThreadedContext.h"
#include "foundation/runtime/AppHooks.h"
#include "tests/common/BitDigest.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {
// A closed rectangle outline joined into one curve (kind Rectangle).
SmCurve* rectangle(double x0, double y0, double x1, double y1)
{
    return joinedPolyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

struct Map
{
    int w, h;
    std::vector<double> v;
    Map(int width, int height) : w(width), h(height), v(size_t(width) * height, -1.0) { }
    double at(int x, int y) const { return v[size_t(x + y * w)]; }
};

class CancelAfter : public ProgressReporter
{
public:
    explicit CancelAfter(int n) : m_n(n) { }
    void setCount(int c) override
    {
        m_count = c;
        ++m_calls;
    }
    bool wasCancelled() const override { return m_calls > m_n; }
    int m_count = 0, m_calls = 0, m_n;
};
} // namespace

TEST(ProfileLookup, FollowsTheProfileFromTheSeed)
{
    // A profile that doubles back: x = 5 is met twice; the seed decides.
    std::unique_ptr<IwBSplineCurve> p(polylineCurve({{0, 0}, {10, 4}, {0, 8}}));
    p->ReparametrizeWithArcLength();
    const IwExtent1d iv = p->GetNaturalInterval();
    double t = 0;
    ASSERT_TRUE(DropPointOnProfile(p.get(), IwVector3d(5, 0, 0), 0.0, iv.min, t));
    EXPECT_NEAR(p->PointAt(t).y, 2.0, 1e-6);
    ASSERT_TRUE(DropPointOnProfile(p.get(), IwVector3d(5, 0, 0), 0.0, iv.max, t));
    EXPECT_NEAR(p->PointAt(t).y, 6.0, 1e-6);
    EXPECT_FALSE(DropPointOnProfile(p.get(), IwVector3d(11, 0, 0), 0.0, iv.min, t));
}

TEST(Extrude, StraightAnglesFillWholeRowsOrColumns)
{
    // Region 40 x 40; the profile starts above the top (y < 0 gives the
    // depth), falls by half a cell per cell and ends below the bottom
    // (y > depth gives 0).
    struct Case
    {
        double angle;
        bool rows;
        int along;
    };
    for (Case c : {Case {0.0, true, 40}, Case {90.0, false, 40}}) {
        SCOPED_TRACE(c.angle);
        std::unique_ptr<SmCurve> region(rectangle(0, 0, 40, 40));
        std::unique_ptr<SmCurve> profile(polylineSmCurve({{0, -4}, {4, -4}, {40, 14}}));
        Map m(40, 40);
        ASSERT_TRUE(profile->extrude(m.v.data(), region.get(), 0, 0, m.w, m.h, 10, c.angle, nullptr));
        for (int i = 0; i < c.along; ++i) {
            const double want = std::clamp(10.0 - (-4.0 + std::max(0, i - 4) * 0.5), 0.0, 10.0);
            for (int k = 0; k < (c.rows ? m.w : m.h); ++k) {
                const double got = c.rows ? m.at(k, i) : m.at(i, k);
                ASSERT_NEAR(got, want, 1e-6) << "line " << i << " cell " << k;
            }
        }
    }
}

TEST(Extrude, TwoProfilesCombineByMaximumAndPartialProfilesLeaveRowsEmpty)
{
    std::unique_ptr<SmCurve> region(rectangle(0, 0, 30, 30));
    std::unique_ptr<SmCurve> rising(polylineSmCurve({{0, 10}, {20, 0}}));
    std::unique_ptr<SmCurve> falling(polylineSmCurve({{0, 0}, {20, 10}}));
    Map m(30, 30);
    ASSERT_TRUE(rising->extrude(m.v.data(), region.get(), 0, 0, m.w, m.h, 10, 0.0, nullptr));
    ASSERT_TRUE(falling->extrude(m.v.data(), region.get(), 0, 0, m.w, m.h, 10, 0.0, nullptr));
    for (int row = 0; row <= 20; ++row)
        EXPECT_NEAR(m.at(7, row), std::max(row * 0.5, 10 - row * 0.5), 1e-6) << row;
    // The profiles end at x = 20: later rows stay empty.
    EXPECT_EQ(m.at(7, 25), -1.0);
}

TEST(Extrude, ObliqueNearZeroMatchesRowsAndCancelStops)
{
    std::unique_ptr<SmCurve> region(rectangle(0, 0, 40, 40));
    Map rows(40, 40), oblique(40, 40);
    std::unique_ptr<SmCurve> a(polylineSmCurve({{0, 0}, {40, 8}}));
    std::unique_ptr<SmCurve> b(polylineSmCurve({{0, 0}, {40, 8}}));
    ASSERT_TRUE(a->extrude(rows.v.data(), region.get(), 0, 0, 40, 40, 10, 0.0, nullptr));
    ASSERT_TRUE(b->extrude(oblique.v.data(), region.get(), 0, 0, 40, 40, 10, 0.5, nullptr));
    int compared = 0;
    for (int y = 2; y < 36; ++y)
        for (int x = 2; x < 30; ++x)
            if (oblique.at(x, y) >= 0) {
                EXPECT_NEAR(oblique.at(x, y), rows.at(x, y), 0.45) << x << "," << y;
                ++compared;
            }
    EXPECT_GT(compared, 500);

    std::unique_ptr<SmCurve> c(polylineSmCurve({{0, 0}, {40, 8}}));
    Map cancelled(40, 40);
    CancelAfter cancel(0);
    EXPECT_FALSE(c->extrude(cancelled.v.data(), region.get(), 0, 0, 40, 40, 10, 0.0, &cancel));
    for (double v : cancelled.v)
        ASSERT_EQ(v, -1.0);
}

TEST(Revolve, RingsTakeTheProfileAtTheirRadiusWhicheverWayItIsDrawn)
{
    Map forward(41, 41), backward(41, 41);
    std::unique_ptr<SmCurve> out(polylineSmCurve({{0, 0}, {20, 10}}));
    std::unique_ptr<SmCurve> in(polylineSmCurve({{20, 10}, {0, 0}}));
    ASSERT_TRUE(out->revolve(forward.v.data(), 0, 0, 41, 41, 10, nullptr));
    ASSERT_TRUE(in->revolve(backward.v.data(), 0, 0, 41, 41, 10, nullptr));
    for (size_t i = 0; i < forward.v.size(); ++i)
        ASSERT_NEAR(forward.v[i], backward.v[i], 1e-9) << i % 41 << "," << i / 41;
    // Centre (20, 20); a cell on the ring of radius 8 holds 10 - 4.
    EXPECT_NEAR(forward.at(28, 20), 6.0, 1e-6);
    EXPECT_NEAR(forward.at(20, 12), 6.0, 1e-6);
    EXPECT_NEAR(forward.at(20, 20), 10.0, 1e-6);
    EXPECT_EQ(forward.at(0, 0), -1.0); // beyond the rim
}

TEST(Placement, BaseLineWidthAndHeightAtStraightAngles)
{
    std::unique_ptr<SmCurve> region(rectangle(10, 20, 70, 50));
    int W = 0, H = 0;
    std::unique_ptr<IwBSplineCurve> up(region->getOrientedWidthAndHeight(0.0, W, H));
    ASSERT_TRUE(up);
    EXPECT_EQ(W, 30);
    EXPECT_EQ(H, 60);
    IwVector3d s = up->PointAt(up->GetNaturalInterval().min);
    EXPECT_NEAR(s.x, 10, 1e-9);
    EXPECT_NEAR(s.y, 20, 1e-9);
    std::unique_ptr<IwBSplineCurve> along(region->getOrientedWidthAndHeight(90.0, W, H));
    EXPECT_EQ(W, 60);
    EXPECT_EQ(H, 30);
    s = along->PointAt(along->GetNaturalInterval().min);
    EXPECT_NEAR(s.y, 50, 1e-9);
}

TEST(Placement, RectangularRailsGetTheMiddleLineOrACircle)
{
    struct Case
    {
        double w, h;
        int inDist;
        bool segment;
        bool horizontal;
    };
    for (Case c : {Case {200, 100, 50, true, true}, Case {100, 200, 50, true, false},
             Case {120, 120, 60, false, false}}) {
        SCOPED_TRACE(c.w);
        std::unique_ptr<SmCurve> rail(rectangle(100, 100, 100 + c.w, 100 + c.h));
        ASSERT_EQ(rail->getKind(), SmCurve::Rectangle);
        int w = 600, h = 600, in = 0, out = 0;
        bool reversed = false;
        SmCompositeCurve inner, outer;
        ASSERT_TRUE(rail->getBoardDimensions(true, w, h, in, out, &inner, &outer, reversed));
        EXPECT_EQ(in, c.inDist);
        EXPECT_NEAR(out, 100, 1); // the nearest face edge along a corner's outward normal
        ASSERT_EQ(inner.getNumberOfCurves(), 1u);
        std::unique_ptr<SmCurve> mid(inner.getCurve(0));
        double ax, ay, bx, by;
        mid->startPt(ax, ay);
        mid->endPt(bx, by);
        if (!c.segment) {
            double x0, y0, x1, y1;
            mid->getBoundingBox(x0, y0, x1, y1, false);
            EXPECT_NEAR((x0 + x1) / 2, 160, 0.05);
            EXPECT_NEAR((y0 + y1) / 2, 160, 0.05);
            EXPECT_NEAR(x1 - x0, 20, 0.05); // radius 10
        } else if (c.horizontal) {
            EXPECT_NEAR(ax, 150, 1e-6);
            EXPECT_NEAR(bx, 250, 1e-6);
            EXPECT_NEAR(ay, 150, 1e-6);
        } else {
            EXPECT_NEAR(ay, 150, 1e-6);
            EXPECT_NEAR(by, 250, 1e-6);
            EXPECT_NEAR(ax, 150, 1e-6);
        }
        EXPECT_GT(outer.getNumberOfCurves(), 0u);
    }
}

TEST(Placement, OutsideFollowsTheCrossingRule)
{
    std::unique_ptr<IwBSplineCurve> square(polylineCurve({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    struct Case
    {
        double x, y;
        bool outside;
    };
    for (Case c : {Case {5, 5, false}, Case {15, 5, true}, Case {-1, 5, true}, Case {15, 10, true},
             Case {5, 10, false}, Case {0, 0, true}}) {
        EXPECT_EQ(IsOutside(square.get(), IwVector3d(c.x, c.y, 0)), c.outside) << c.x << "," << c.y;
    }
}

namespace {
// A straight rail across a 60 x 41 map at y = 20.5 and a tent-shaped
// profile 16 cells wide whose peak lies on the rail.
Map sweepStraight(bool normals, bool side)
{
    SmCompositeCurve rail;
    IwBSplineCurve* line = polylineCurve({{0, 20.5}, {60, 20.5}});
    rail.addCurve(line);
    delete line;
    std::unique_ptr<SmCurve> profile(polylineSmCurve({{0, 8}, {8, 0}, {16, 8}}));
    Map m(60, 41);
    double* map = m.v.data();
    int x0 = 0, y0 = 0, w = m.w, h = m.h;
    bool ok = normals ? rail.sweepNormal(profile.get(), true, 8.0, 8, side, map, x0, y0, w, h, nullptr)
                      : rail.sweepOffset(profile.get(), true, 8.0, 8, side, map, x0, y0, w, h, nullptr);
    EXPECT_TRUE(ok);
    return m;
}
} // namespace

TEST(SweepNormal, StraightRailIsSymmetricAndLeavesTheRailEmpty)
{
    const Map m = sweepStraight(true, false);
    for (int x = 5; x < 55; ++x) {
        EXPECT_EQ(m.at(x, 20), -1.0) << x; // the rail's own cells
        for (int k = 1; k < 8; ++k) {
            const double above = m.at(x, 20 + k), below = m.at(x, 20 - k);
            ASSERT_GE(above, 0) << x << " " << k;
            ASSERT_GE(below, 0) << x << " " << k;
            // Half-cell steps land in whole cells: a mirror pair differs by
            // at most one step of the profile (slope 1).
            EXPECT_NEAR(above, below, 1.0) << x << " " << k;
            EXPECT_NEAR(above, 8 - k, 1.0);
            // Every station along a straight rail writes the same heights.
            EXPECT_EQ(m.at(x, 20 + k), m.at(30, 20 + k));
        }
    }
    // The side flag does not change the map.
    EXPECT_EQ(sweepStraight(true, true).v, m.v);
}

TEST(SweepOffset, StraightRailPutsEachHalfOfTheProfileOnItsSide)
{
    // An asymmetric profile: high on its low-x side, low on the other.
    SmCompositeCurve rail;
    IwBSplineCurve* line = polylineCurve({{0, 20}, {60, 20}});
    rail.addCurve(line);
    delete line;
    Map maps[2] = {Map(60, 41), Map(60, 41)};
    for (int side = 0; side < 2; ++side) {
        std::unique_ptr<SmCurve> profile(polylineSmCurve({{0, 0}, {20, 8}}));
        double* map = maps[side].v.data();
        int x0 = 0, y0 = 0, w = 60, h = 41;
        ASSERT_TRUE(rail.sweepOffset(profile.get(), true, 10.0, 8, side != 0, map, x0, y0, w, h, nullptr));
    }
    // Offsets every 2 cells: the heights on one side rise toward 8 - 0, on
    // the other fall toward 0; toggling side swaps them.
    for (int side = 0; side < 2; ++side) {
        const Map& m = maps[side];
        const double nearHigh = m.at(30, side ? 28 : 12), nearLow = m.at(30, side ? 12 : 28);
        EXPECT_NEAR(nearHigh, 8 - 2 * 0.4, 0.01) << side;
        EXPECT_NEAR(nearLow, 8 - 18 * 0.4, 0.01) << side;
    }
    EXPECT_NEAR(maps[0].at(30, 20), 4.0, 0.01); // the station on the rail
}

TEST(Sweep, CancelReturnsFalseAtTheNextStation)
{
    SmCompositeCurve rail;
    IwBSplineCurve* line = polylineCurve({{0, 20}, {60, 20}});
    rail.addCurve(line);
    delete line;
    std::unique_ptr<SmCurve> profile(polylineSmCurve({{0, 0}, {20, 8}}));
    Map m(60, 41);
    double* map = m.v.data();
    int x0 = 0, y0 = 0, w = 60, h = 41;
    CancelAfter cancel(0);
    EXPECT_FALSE(rail.sweepOffset(profile.get(), true, 10.0, 8, false, map, x0, y0, w, h, &cancel));
    EXPECT_FALSE(rail.sweepNormal(profile.get(), true, 10.0, 8, false, map, x0, y0, w, h, &cancel));
    for (double v : m.v)
        ASSERT_EQ(v, -1.0);
}

TEST(SweepNormal, SharpCornerGetsAMitreAndRoundCornerAnArc)
{
    // An L-shaped open rail turning by a right angle; the convex side gets
    // filled around the corner with the profile's height there.
    for (bool sharp : {true, false}) {
        SCOPED_TRACE(sharp);
        SmCompositeCurve rail;
        IwBSplineCurve* l = polylineCurve({{10, 30.5}, {40.5, 30.5}, {40.5, 5}});
        rail.addCurve(l);
        delete l;
        std::unique_ptr<SmCurve> profile(polylineSmCurve({{0, 0}, {10, 5}, {20, 10}}));
        Map m(60, 60);
        double* map = m.v.data();
        int x0 = 0, y0 = 0, w = 60, h = 60;
        ASSERT_TRUE(rail.sweepNormal(profile.get(), sharp, 10.0, 10, false, map, x0, y0, w, h, nullptr));
        // Diagonally out from the corner (convex side: up and right).
        EXPECT_GE(m.at(44, 34), 0);
        // Farther out than the profile reaches along the diagonal, only the
        // mitre fills: its offset line at 9 cells runs on to the bisector.
        if (sharp)
            EXPECT_NEAR(m.at(48, 39), 0.5, 1e-6);
        else
            EXPECT_EQ(m.at(48, 39), -1.0);
    }
}

// Sweeps along the normals of an L-shaped rail, a closed square and a
// bent zigzag, with mitred and round corners, as checksums of every cell's
// bits: they pin the sweep against a change of how it is computed. The
// tests above check what the maps are.
TEST(SweepNormal, MapsStayTheSame)
{
    const std::vector<std::vector<IwVector3d>> rails = {
        {{10, 30.5}, {40.5, 30.5}, {40.5, 5}},
        {{12.5, 12.5}, {47.5, 12.5}, {47.5, 47.5}, {12.5, 47.5}, {12.5, 12.5}},
        {{5, 20}, {20, 35}, {32, 18}, {45, 40}, {55, 25}},
    };
    struct Case
    {
        size_t rail;
        bool sharp;
        double s;
        uint64_t digest;
    };
    const Case cases[] = {
        {0, true, 10.0, 6936002081529814ull},
        {0, false, 10.0, 2085578535512902594ull},
        {1, true, 6.0, 18306247882250692438ull},
        {1, false, 14.0, 11837496250900135129ull},
        {2, true, 10.0, 11665085559722742601ull},
        {2, false, 4.0, 18047768115014890193ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rail);
        SCOPED_TRACE(c.sharp);
        SmCompositeCurve rail;
        IwBSplineCurve* l = polylineCurve(rails[c.rail]);
        rail.addCurve(l);
        delete l;
        std::unique_ptr<SmCurve> profile(polylineSmCurve({{0, 0}, {6, 7}, {10, 5}, {20, 10}}));
        Map m(60, 60);
        double* map = m.v.data();
        int x0 = 0, y0 = 0, w = 60, h = 60;
        ASSERT_TRUE(rail.sweepNormal(profile.get(), c.sharp, c.s, 10, false, map, x0, y0, w, h, nullptr));
        testutil::BitDigest digest;
        for (double v : m.v)
            digest.add(v);
        EXPECT_EQ(digest.value(), c.digest);
    }
}

TEST(SweepSingleRail, CellsTakeTheProfileAtTheirDistanceOnTheirSide)
{
    // A straight rail along y = 20 and a profile rising from x = 0 to 20
    // whose x = 10 lies on the rail; side picks which half lands above.
    for (bool side : {true, false}) {
        SCOPED_TRACE(side);
        std::unique_ptr<SmCurve> rail(polylineSmCurve({{0, 20}, {60, 20}}));
        std::unique_ptr<SmCurve> profile(polylineSmCurve({{0, 0}, {20, 8}}));
        Map m(60, 41);
        double* map = m.v.data();
        int x0 = 0, y0 = 0, w = 60, h = 41;
        ASSERT_TRUE(rail->sweep(profile.get(), 10.0, 8, side, map, x0, y0, w, h, nullptr));
        const double above = m.at(30, 25), below = m.at(30, 15);
        EXPECT_NEAR(side ? above : below, 8 - 0.4 * 5, 1e-6);
        EXPECT_NEAR(side ? below : above, 8 - 0.4 * 15, 1e-6);
        EXPECT_EQ(m.at(30, 40), -1.0); // beyond the profile's reach
    }
    // Without a profile curve the map's size comes back zero.
    std::unique_ptr<SmCurve> rail(polylineSmCurve({{0, 20}, {60, 20}}));
    SmCurve empty;
    double* map = nullptr;
    int x0 = 1, y0 = 1, w = 1, h = 1;
    EXPECT_FALSE(rail->sweep(&empty, 10.0, 8, true, map, x0, y0, w, h, nullptr));
    EXPECT_EQ(w, 0);
}

TEST(SweepOffset, ClosedRailSweptInwardPastItsRadiusLeavesTheCentreEmpty)
{
    // A 40 x 40 square and a profile reaching 30 cells inside it.
    SmCompositeCurve rail;
    addPolylineSegments(rail, {{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}});
    std::unique_ptr<SmCurve> profile(polylineSmCurve({{0, 0}, {30, 10}}));
    Map m(60, 60);
    double* map = m.v.data();
    int x0 = 0, y0 = 0, w = 60, h = 60;
    for (bool side : {false, true}) {
        std::fill(m.v.begin(), m.v.end(), -1.0);
        ASSERT_TRUE(rail.sweepOffset(profile.get(), true, 30.0, 10, side, map, x0, y0, w, h, nullptr));
        int written = 0;
        for (double v : m.v)
            written += v >= 0;
        EXPECT_GT(written, 300) << side;
        // The whole profile lies on one side of s: one run lands outside
        // the square, the other inside it.
        const bool inward = m.at(30, 4) == -1.0;
        EXPECT_EQ(inward, side);
        EXPECT_EQ(m.at(30, 12) >= 0, inward);
        // Inward, the stations beyond the half width (20) find no offsets.
        EXPECT_EQ(m.at(30, 30), -1.0);
    }
}
