// Accuracy and bounded work of the kernel's adaptive algorithms: curves far
// from the origin, small and large ellipses, nearest points at corners,
// extensions, fits, crossings and tessellation.
#include "curves/kernel/IwCurve.h"
#include "curves/kernel/IwThreadedContext.h"
#include "curves/kernel/tests/RandomCubicPairs.h"
#include "curves/kernel/tests/UniformCubic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

IwContext& ctx() { return *IwThreadedContext::getContext(); }

using Curve = std::unique_ptr<IwBSplineCurve>;

Curve arcAt(double cx, double cy, double r, double a0, double a1, double tol = 0.0)
{
    IwAxis2Placement pl(IwVector3d(cx, cy, 0), IwVector3d(1, 0, 0), IwVector3d(0, 1, 0));
    IwBSplineCurve* c = nullptr;
    EXPECT_EQ(IwBSplineCurve::CreateCircleSegment(ctx(), 3, pl, r, a0, a1, c, tol), IW_SUCCESS);
    return Curve(c);
}

Curve canonical(long degree, std::vector<IwVector3d> poles, std::vector<double> knots, std::vector<long> mults)
{
    IwBSplineCurve* c = nullptr;
    EXPECT_EQ(IwBSplineCurve::CreateCanonical(ctx(), degree, IwTA<IwVector3d>(poles), nullptr,
                                              IwTA<long>(mults), IwTA<double>(knots), c),
              IW_SUCCESS);
    return Curve(c);
}

Curve bezier(std::vector<IwVector3d> p)
{
    const long n = long(p.size());
    return canonical(n - 1, std::move(p), {0.0, 1.0}, {n, n});
}

// Distance from point to the curve by dense sampling refined by golden
// section: an independent answer to compare nearest points with.
double bruteDistance(const IwBSplineCurve& c, const IwVector3d& q)
{
    const IwExtent1d iv = c.GetNaturalInterval();
    const int n = 4000;
    double best = 1e300;
    int bestK = 0;
    for (int k = 0; k <= n; ++k) {
        double d = c.PointAt(iv.min + iv.GetLength() * k / n).DistanceBetween(q);
        if (d < best) {
            best = d;
            bestK = k;
        }
    }
    double a = iv.min + iv.GetLength() * std::max(0, bestK - 1) / n;
    double b = iv.min + iv.GetLength() * std::min(n, bestK + 1) / n;
    for (int it = 0; it < 100; ++it) {
        double m1 = a + (b - a) * 0.382, m2 = a + (b - a) * 0.618;
        if (c.PointAt(m1).DistanceBetween(q) < c.PointAt(m2).DistanceBetween(q))
            b = m2;
        else
            a = m1;
    }
    return std::min(best, c.PointAt(0.5 * (a + b)).DistanceBetween(q));
}

} // namespace

TEST(KernelRobustness, ArcsCostAndMeasureTheSameFarFromTheOrigin)
{
    // Small arcs and circles far out used to drive the length integration
    // below the rounding of their coordinates, where it never converged.
    struct Case { double r, a0, a1, sweepDeg; };
    for (const Case& cs : {Case{1, 0, 90, 90}, Case{2, 0, 0, 360}, Case{0.5, 30, 10, 340}}) {
        unsigned long long work[3] = {0, 0, 0};
        const IwVector3d centres[3] = {{0, 0, 0}, {1000, 0, 0}, {5000, 3000, 0}};
        for (int i = 0; i < 3; ++i) {
            const unsigned long long before = iwk::evaluationCount();
            Curve c = arcAt(centres[i].x, centres[i].y, cs.r, cs.a0, cs.a1);
            ASSERT_TRUE(c);
            const IwExtent1d iv = c->GetNaturalInterval();
            const double L = c->Length(iv);
            const double half = c->Length(IwExtent1d(iv.min, iv.GetMid()));
            ASSERT_EQ(c->ReparametrizeWithArcLength(), IW_SUCCESS);
            work[i] = iwk::evaluationCount() - before;
            const double expect = cs.r * cs.sweepDeg * M_PI / 180.0;
            EXPECT_NEAR(L / expect, 1.0, 1e-9) << cs.r << " at " << centres[i].x;
            EXPECT_NEAR(half / L, 0.5, 1e-9) << cs.r << " at " << centres[i].x;
            // The arc is the one at the origin moved: same shape everywhere.
            const double th = (cs.a0 + 0.3 * cs.sweepDeg) * M_PI / 180.0;
            const IwVector3d onArc = centres[i] + IwVector3d(cs.r * std::cos(th), cs.r * std::sin(th), 0);
            EXPECT_LT(c->PointAt(iv.min + 0.3 * iv.GetLength()).DistanceBetween(onArc), 1e-8 * cs.r);
        }
        EXPECT_LE(work[1], 2 * work[0]) << cs.r;
        EXPECT_LE(work[2], 2 * work[0]) << cs.r;
    }
}

TEST(KernelRobustness, EllipsePoleCountFollowsTheAccuracyNotTheSize)
{
    IwAxis2Placement pl(IwVector3d(5000, 3000, 0), IwVector3d(1, 0, 0), IwVector3d(0, 1, 0));
    struct Case { double r1, r2; };
    for (const Case& cs : {Case{100, 50}, Case{0.1, 0.05}, Case{20, 5}, Case{3, 2}}) {
        size_t poles[2] = {0, 0};
        const double rel[2] = {1e-6, 0.0}; // 0: the kernel's own accuracy
        for (int i = 0; i < 2; ++i) {
            IwBSplineCurve* raw = nullptr;
            ASSERT_EQ(IwBSplineCurve::CreateEllipse(ctx(), 3, pl, cs.r1, cs.r2, raw, rel[i] * cs.r1), IW_SUCCESS);
            Curve c(raw);
            poles[i] = c->GetNumberOfControlPoints();
            const double tol = i == 0 ? 1e-6 * cs.r1 : 1e-10 * cs.r1;
            const IwExtent1d iv = c->GetNaturalInterval();
            for (int k = 0; k <= 97; ++k) {
                IwVector3d D[2];
                c->Evaluate(iv.min + iv.GetLength() * k / 97.0, 1, false, D);
                const IwVector3d q = D[0] - pl.GetOrigin();
                // Distance to the ellipse, to first order.
                const double g = q.x * q.x / (cs.r1 * cs.r1) + q.y * q.y / (cs.r2 * cs.r2) - 1.0;
                const double grad = 2.0 * std::hypot(q.x / (cs.r1 * cs.r1), q.y / (cs.r2 * cs.r2));
                EXPECT_LT(std::fabs(g) / grad, tol) << cs.r1 << " " << k;
                EXPECT_NEAR(D[1].Length(), 1.0, 1e-3) << cs.r1 << " " << k;
            }
        }
        EXPECT_LT(poles[0], 200u) << cs.r1; // tens of poles at a millionth of the size
        EXPECT_LT(poles[0], poles[1]) << cs.r1;
    }
    // The count depends on the shape only, not on the size.
    IwBSplineCurve *big = nullptr, *small = nullptr;
    ASSERT_EQ(IwBSplineCurve::CreateEllipse(ctx(), 3, pl, 100, 50, big), IW_SUCCESS);
    ASSERT_EQ(IwBSplineCurve::CreateEllipse(ctx(), 3, pl, 0.1, 0.05, small), IW_SUCCESS);
    EXPECT_EQ(big->GetNumberOfControlPoints(), small->GetNumberOfControlPoints());
    delete big;
    delete small;
}

// Circumference of the ellipse with semi-axes a >= b by the arithmetic-
// geometric mean: 2 pi / M(a, b) (a^2 - sum 2^(n-1) c_n^2), with c_0^2 =
// a^2 - b^2 and c_n = (a_(n-1) - b_(n-1)) / 2.
double ellipseCircumference(double a, double b)
{
    double an = a, bn = b, sum = 0.5 * (a * a - b * b), pow2 = 0.5;
    for (int n = 1; n < 40 && an - bn > 1e-16 * a; ++n) {
        const double cn = 0.5 * (an - bn);
        const double a1 = 0.5 * (an + bn), b1 = std::sqrt(an * bn);
        pow2 *= 2.0;
        sum += pow2 * cn * cn;
        an = a1;
        bn = b1;
    }
    return 2.0 * M_PI / (0.5 * (an + bn)) * (a * a - sum);
}

TEST(KernelRobustness, EllipsesOfEveryAxisRatioBuild)
{
    // Ratios in bands between 0.52 and 0.94 once gave no curve at all: the
    // spans that only just met the tolerance failed one after the other.
    // Every ratio builds, at its tolerance, turned and away from the origin.
    const IwVector3d centre(480, -260, 0);
    IwAxis2Placement pl(centre, IwVector3d(1, 0, 0), IwVector3d(0, 1, 0));
    pl.RotateAboutAxis(0.3, centre, IwVector3d(0, 0, 1));
    const IwVector3d ax = pl.GetXAxis(), ay = pl.GetYAxis();
    const double a = 100.0;
    for (int k = 1; k <= 1000; ++k) {
        const double b = a * k / 1000.0;
        IwBSplineCurve* raw = nullptr;
        ASSERT_EQ(IwBSplineCurve::CreateEllipse(ctx(), 3, pl, a, b, raw), IW_SUCCESS) << "ratio " << k / 1000.0;
        Curve c(raw);
        const IwExtent1d iv = c->GetNaturalInterval();
        const double L = iv.GetLength();
        // The parameter is the length: the interval is the circumference.
        EXPECT_NEAR(L / ellipseCircumference(a, b), 1.0, 1e-9) << k;
        // Symmetry puts the ends of the axes at the quarters of the length.
        const IwVector3d quarter[4] = {ax * a, ay * b, ax * -a, ay * -b};
        for (int q = 0; q < 4; ++q)
            EXPECT_LT(c->PointAt(iv.min + L * q / 4.0).DistanceBetween(centre + quarter[q]), 1e-6 * a)
                << k << " quarter " << q;
        // Points between lie on the ellipse within the kernel's accuracy
        // (distance to first order), at unit speed.
        for (int j = 0; j < 7; ++j) {
            IwVector3d D[2];
            c->Evaluate(iv.min + L * (j + 0.37) / 7.0, 1, false, D);
            const IwVector3d r = D[0] - centre;
            const double x = r.Dot(ax), y = r.Dot(ay);
            const double g = x * x / (a * a) + y * y / (b * b) - 1.0;
            const double grad = 2.0 * std::hypot(x / (a * a), y / (b * b));
            EXPECT_LT(std::fabs(g) / grad, 1e-9 * a) << k << " " << j;
            EXPECT_NEAR(D[1].Length(), 1.0, 1e-4) << k << " " << j;
        }
    }
}

TEST(KernelRobustness, NearestPointFindsCornersAndEnds)
{
    Curve poly = canonical(1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {0, 1, 2}, {2, 1, 2});
    struct Case { IwVector3d q, foot; };
    for (const Case& cs : {Case{{11, -1, 0}, {10, 0, 0}}, Case{{-1, -1, 0}, {0, 0, 0}}, Case{{12, 13, 0}, {10, 10, 0}},
                           Case{{5, 3, 0}, {5, 0, 0}}, Case{{8, 6, 0}, {10, 6, 0}}}) {
        IwTA<IwSolution> sols;
        ASSERT_EQ(poly->DropPoint(cs.q, poly->GetNaturalInterval(), 1e-6, 1.0, IW_PS_NEAREST, sols), IW_SUCCESS)
            << cs.q.x << "," << cs.q.y;
        ASSERT_EQ(sols.GetSize(), 1u);
        EXPECT_LT(sols[0].point.DistanceBetween(cs.foot), 1e-9) << cs.q.x << "," << cs.q.y;
        EXPECT_NEAR(sols[0].distance, cs.q.DistanceBetween(cs.foot), 1e-9);
    }
    // Every local minimum: the corner is one for (11, -1); a smooth knot is
    // never reported on its own.
    IwTA<IwSolution> all;
    ASSERT_EQ(poly->DropPoint({11, -1, 0}, poly->GetNaturalInterval(), 1e-6, 1.0, IW_PS_ALL_MINIMA, all), IW_SUCCESS);
    ASSERT_EQ(all.GetSize(), 1u);
    EXPECT_NEAR(all[0].params[0], 1.0, 1e-12);
    IwTA<IwVector3d> wp;
    for (int i = 0; i < 8; ++i)
        wp.Add(IwVector3d(i * 2.0, (i % 2) * 1.0, 0));
    Curve smooth = uniformCubic(ctx(), wp);
    IwTA<IwSolution> mins;
    ASSERT_EQ(smooth->DropPoint({6, -5, 0}, smooth->GetNaturalInterval(), 1e-6, 1.0, IW_PS_ALL_MINIMA, mins),
              IW_SUCCESS);
    for (const IwSolution& s : mins) {
        IwVector3d D[2];
        smooth->Evaluate(s.params[0], 1, false, D);
        const bool atEnd = s.params[0] <= 0.0 || s.params[0] >= 5.0;
        EXPECT_TRUE(atEnd || std::fabs((D[0] - IwVector3d(6, -5, 0)).Dot(D[1].Unit())) < 1e-8) << s.params[0];
    }
}

TEST(KernelRobustness, NearestPointAgreesWithDenseSampling)
{
    // Random cubics, half of them rational, with corners (triple knots),
    // and random points around.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-20, 20);
    int checked = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const int spans = 2 + trial % 4;
        std::vector<IwVector3d> poles;
        std::vector<double> knots;
        std::vector<long> mults;
        for (int s = 0; s <= spans; ++s) {
            knots.push_back(s);
            mults.push_back(s == 0 || s == spans ? 4 : (s % 2 ? 3 : 1));
        }
        long count = 0;
        for (long m : mults)
            count += m;
        std::uniform_real_distribution<double> wd(0.2, 5.0);
        IwTA<double> weights;
        for (long i = 0; i < count - 4; ++i) {
            poles.push_back(IwVector3d(u(rng), u(rng), 0));
            weights.Add(wd(rng));
        }
        // Every other curve rational.
        IwBSplineCurve* raw = nullptr;
        ASSERT_EQ(IwBSplineCurve::CreateCanonical(ctx(), 3, IwTA<IwVector3d>(poles), trial % 2 ? &weights : nullptr,
                                                  IwTA<long>(mults), IwTA<double>(knots), raw),
                  IW_SUCCESS);
        Curve c(raw);
        for (int k = 0; k < 20; ++k) {
            IwVector3d q(u(rng), u(rng), 0);
            IwTA<IwSolution> sols;
            ASSERT_EQ(c->DropPoint(q, c->GetNaturalInterval(), 1e-6, 1.0, IW_PS_NEAREST, sols), IW_SUCCESS);
            // Never farther than sampling finds (sampling may miss a sharp
            // tip, never the other way), and a true point of the curve.
            EXPECT_LE(sols[0].distance, bruteDistance(*c, q) + 1e-7) << trial << " " << k;
            EXPECT_NEAR(sols[0].distance, c->PointAt(sols[0].params[0]).DistanceBetween(q), 1e-12);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 800);
}

TEST(KernelRobustness, ExtensionAddsTheAskedLengthOrFails)
{
    // A strongly bending end: the continued polynomial curls away quickly.
    Curve c = bezier({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 3, 0}});
    for (double want : {0.5, 4.66, 4.76, 10.0, 40.0}) {
        for (bool atEnd : {true, false}) {
            Curve e(c->Copy(ctx()));
            const IwExtent1d before = e->GetNaturalInterval();
            const IwVector3d keep = e->PointAt(atEnd ? before.min : before.max);
            const IwStatus s = e->ExtendByLength(atEnd, want);
            const IwExtent1d after = e->GetNaturalInterval();
            if (s != IW_SUCCESS) {
                EXPECT_EQ(after.min, before.min);
                EXPECT_EQ(after.max, before.max);
                continue;
            }
            // An extension before the start shifts the old part along.
            const double grown = after.GetLength() - before.GetLength();
            const IwExtent1d added = atEnd ? IwExtent1d(before.max, after.max) : IwExtent1d(after.min, after.min + grown);
            EXPECT_NEAR(e->Length(added), want, 1e-8 * want) << want << " " << atEnd;
            EXPECT_LT(e->PointAt(atEnd ? after.min : after.max).DistanceBetween(keep), 1e-9);
        }
    }
}

TEST(KernelRobustness, ARationalPolylineGoesOnStraight)
{
    // A line from (0, 0) to (10, 0) with unequal weights. Its piece
    // continued as it is parametrised would run towards (15, 0) and never
    // pass it (weights 1, 3), or to a pole at one and a half times its
    // parameter span (weights 3, 1): extensions past them failed.
    for (const std::vector<double>& w : {std::vector<double>{1, 3}, std::vector<double>{3, 1}})
        for (const double want : {2.0, 10.0, 100.0})
            for (const bool atEnd : {true, false}) {
                IwBSplineCurve* raw = nullptr;
                IwTA<double> weights(w);
                ASSERT_EQ(IwBSplineCurve::CreateCanonical(ctx(), 1, IwTA<IwVector3d>({{0, 0, 0}, {10, 0, 0}}),
                                                          &weights, IwTA<long>(std::vector<long>{2, 2}),
                                                          IwTA<double>(std::vector<double>{0, 1}), raw),
                          IW_SUCCESS);
                Curve c(raw);
                const IwVector3d middle = c->PointAt(0.5);
                ASSERT_EQ(c->ExtendByLength(atEnd, want), IW_SUCCESS) << w[0] << " " << want << " " << atEnd;
                const IwExtent1d iv = c->GetNaturalInterval();
                const IwVector3d far = atEnd ? IwVector3d(10 + want, 0, 0) : IwVector3d(-want, 0, 0);
                EXPECT_LT(c->PointAt(atEnd ? iv.max : iv.min).DistanceBetween(far), 1e-9 * want);
                EXPECT_LT(c->PointAt(atEnd ? iv.min : iv.max).DistanceBetween(atEnd ? IwVector3d(0, 0, 0)
                                                                                    : IwVector3d(10, 0, 0)),
                          1e-12);
                EXPECT_NEAR(c->Length(iv), 10 + want, 1e-9 * (10 + want));
                // The old part keeps its parametrisation at the end it grew
                // from.
                if (atEnd) {
                    EXPECT_LT(c->PointAt(0.5).DistanceBetween(middle), 1e-12);
                }
            }
}

TEST(KernelRobustness, ApproximationChecksTheCurveBetweenThePoints)
{
    // Whole-cell points of a quarter circle: many poles on rounded points
    // used to swing the curve thousands of units out between the points.
    IwTA<IwVector3d> pts;
    const double r = 41.7;
    for (int i = 0; i < 40; ++i) {
        const double a = M_PI / 2 * i / 39;
        pts.Add(IwVector3d(std::round(r * std::cos(a)), std::round(r * std::sin(a)), 0));
    }
    int succeeded = 0;
    for (long poles : {8L, 20L, 30L, 35L, 38L}) {
        IwBSplineCurve* raw = nullptr;
        const IwStatus s = IwBSplineCurve::ApproximatePoints(ctx(), pts, poles, {0, 1, 0}, {-1, 0, 0}, 0.5, raw);
        Curve c(raw);
        if (s != IW_SUCCESS) {
            EXPECT_EQ(s, IW_ERR_TOLERANCE_NOT_MET);
            EXPECT_FALSE(c);
            continue;
        }
        ++succeeded;
        EXPECT_NEAR(c->Length(c->GetNaturalInterval()), r * M_PI / 2, 0.05 * r * M_PI / 2) << poles;
        IwExtent3d box;
        ASSERT_EQ(c->CalculateTightBoundingBox(c->GetNaturalInterval(), box), IW_SUCCESS);
        EXPECT_GT(box.min.x, -1.0) << poles;
        EXPECT_GT(box.min.y, -1.0) << poles;
        EXPECT_LT(box.max.x, 43.0) << poles;
        EXPECT_LT(box.max.y, 43.0) << poles;
    }
    EXPECT_GT(succeeded, 0);

    // Points that leave their start against the prescribed tangent: a fit,
    // when it succeeds, still leaves along the tangent.
    IwTA<IwVector3d> back;
    for (int i = 0; i <= 30; ++i) {
        const double a = M_PI * i / 30;
        back.Add(IwVector3d(10 * std::cos(a), 10 * std::sin(a), 0));
    }
    for (const IwVector3d& t0 : {IwVector3d(0, 1, 0), IwVector3d(0, -1, 0), IwVector3d(1, 0, 0)}) {
        for (long poles : {6L, 10L, 20L}) {
            IwBSplineCurve* raw = nullptr;
            const IwStatus s = IwBSplineCurve::ApproximatePoints(ctx(), back, poles, t0, {0, -1, 0}, 2.0, raw);
            Curve c(raw);
            if (s != IW_SUCCESS)
                continue;
            IwVector3d D[2];
            c->Evaluate(c->GetNaturalInterval().min, 1, false, D);
            EXPECT_GT(D[1].Dot(t0), 0.0) << t0.y << " " << poles;
            c->Evaluate(c->GetNaturalInterval().max, 1, true, D);
            EXPECT_GT(D[1].Dot(IwVector3d(0, -1, 0)), 0.0) << t0.y << " " << poles;
        }
    }
}

TEST(KernelRobustness, ApproximationNeverRunsBackAlongItself)
{
    // The points a path carving's fit gathers from the tool path of a half
    // circle of radius 40 about (100, 60) (the first one, and then the mean
    // of every three cells or so), with the directions of its ends. With
    // nearly as many poles as points the fit once ran out along the path a
    // cell past its second point and back, a loop that strays from the
    // chain of points by no distance at all.
    IwTA<IwVector3d> pts;
    for (const auto& [x, y] :
        std::initializer_list<std::pair<double, double>> {{140, 60}, {140, 62.5}, {139.3333, 66}, {139, 69},
            {138, 72}, {137, 75}, {135.6667, 78}, {134, 81.25}, {132, 84}, {129.75, 86.75}, {127, 89.75},
            {123.75, 92}, {121, 94.3333}, {118, 95.6667}, {114.75, 97.25}, {112, 98.3333}, {108.5, 99},
            {104.5, 100}, {100.5, 100}, {96.5, 100}, {92.5, 99}, {89, 98.3333}, {86, 97.3333}, {83, 96.3333},
            {80, 94.6667}, {77, 92.3333}, {74, 90.25}, {71.6667, 88}, {69, 84.75}, {67.3333, 82},
            {65.3333, 79}, {64, 76}, {62.6667, 73}, {62, 70}, {61, 66.5}, {60, 61}})
        pts.Add(IwVector3d(x, y, 0));
    const IwVector3d t0 {-0.0233, 0.9903, 0}, t1 {-0.1002, -0.9585, 0};
    int succeeded = 0;
    for (long poles = 20; poles <= 31; ++poles) {
        IwBSplineCurve* raw = nullptr;
        const IwStatus s = IwBSplineCurve::ApproximatePoints(ctx(), pts, poles, t0, t1, 0.5, raw);
        Curve c(raw);
        if (s != IW_SUCCESS)
            continue;
        ++succeeded;
        // The angle about the centre never turns back by more than the
        // tolerance along the circle.
        const IwExtent1d iv = c->GetNaturalInterval();
        double angle = 0, back = 0;
        for (int k = 0; k <= 2000; ++k) {
            const IwVector3d q = c->PointAt(iv.min + iv.GetLength() * k / 2000);
            const double a = std::atan2(q.y - 60, q.x - 100);
            back = std::max(back, (angle - a) * 40);
            angle = std::max(angle, a);
        }
        EXPECT_LT(back, 0.5) << poles;
    }
    EXPECT_GT(succeeded, 0);
}

TEST(KernelRobustness, ReparametrisationMakesParameterStepsLengths)
{
    IwTA<double> rk(std::vector<double>{0, 1});
    IwTA<long> rm(std::vector<long>{3, 3});
    IwTA<double> rw(std::vector<double>{1, std::sqrt(0.5), 1});
    IwBSplineCurve* quarter = nullptr;
    ASSERT_EQ(IwBSplineCurve::CreateCanonical(ctx(), 2, IwTA<IwVector3d>(std::vector<IwVector3d>{{10, 0, 0}, {10, 10, 0}, {0, 10, 0}}),
                                              &rw, rm, rk, quarter),
              IW_SUCCESS);
    struct Case { const char* name; Curve c; bool keepsPoles; };
    Case cases[] = {
        {"uneven Bezier", bezier({{0, 0, 0}, {90, 40, 0}, {100, 40, 0}, {100, 0, 0}}), false},
        {"cubic with a corner", canonical(3, {{0, 0, 0}, {3, 4, 0}, {6, 4, 0}, {10, 0, 0}, {10, 5, 0}, {12, 9, 0}, {20, 9, 0}},
                                          {0, 1, 3}, {4, 3, 4}), false},
        {"rational quarter circle", Curve(quarter), false},
        {"polyline", canonical(1, {{0, 0, 0}, {1, 0, 0}, {1, 30, 0}, {4, 34, 0}}, {0, 1, 2, 3}, {2, 1, 1, 2}), true},
        {"arc", arcAt(5000, 3000, 2, 10, 200), true},
        {"long wave", nullptr, false},
    };
    IwTA<IwVector3d> wp;
    for (int i = 0; i < 33; ++i)
        wp.Add(IwVector3d(i * 3.0, 10.0 * std::sin(i * 0.7), 0));
    cases[5].c = uniformCubic(ctx(), wp);
    for (Case& cs : cases) {
        Curve before(cs.c->Copy(ctx()));
        const double L = before->Length(before->GetNaturalInterval());
        const size_t poles = cs.c->GetNumberOfControlPoints();
        ASSERT_EQ(cs.c->ReparametrizeWithArcLength(), IW_SUCCESS) << cs.name;
        const IwExtent1d iv = cs.c->GetNaturalInterval();
        EXPECT_EQ(iv.min, 0.0) << cs.name;
        EXPECT_NEAR(iv.max, L, 1e-7 * L) << cs.name;
        EXPECT_EQ(cs.c->GetNumberOfControlPoints() == poles, cs.keepsPoles) << cs.name;
        for (int k = 1; k < 20; ++k) {
            const double t = iv.max * k / 20.0;
            EXPECT_NEAR(cs.c->Length(IwExtent1d(0, t)), t, 1e-4 * L) << cs.name << " " << k;
            IwTA<IwSolution> foot;
            ASSERT_EQ(before->DropPoint(cs.c->PointAt(t), before->GetNaturalInterval(), 1e-9, 1.0, IW_PS_NEAREST, foot),
                      IW_SUCCESS);
            EXPECT_LT(foot[0].distance, 1e-6 * L) << cs.name << " " << k;
        }
        // Corners stay corners; a second call changes nothing.
        IwTA<double> k0, k1;
        IwTA<long> c0, c1;
        before->GetKnotContinuities(1.0, k0, c0);
        cs.c->GetKnotContinuities(1.0, k1, c1);
        long corners0 = 0, corners1 = 0;
        for (long c : c0.Items())
            corners0 += c == IW_CONT_C0;
        for (long c : c1.Items())
            corners1 += c == IW_CONT_C0;
        EXPECT_EQ(corners1, corners0) << cs.name;
        const size_t after = cs.c->GetNumberOfControlPoints();
        const IwVector3d mid = cs.c->PointAt(iv.GetMid());
        ASSERT_EQ(cs.c->ReparametrizeWithArcLength(), IW_SUCCESS);
        EXPECT_EQ(cs.c->GetNumberOfControlPoints(), after) << cs.name;
        EXPECT_LT(cs.c->PointAt(cs.c->GetNaturalInterval().GetMid()).DistanceBetween(mid), 1e-4 * L) << cs.name;
    }
}

TEST(KernelRobustness, ReparametrisationOfAPolylineWithARepeatedPoint)
{
    Curve c = canonical(1, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 30, 0}}, {0, 1, 2, 3}, {2, 1, 1, 2});
    ASSERT_EQ(c->ReparametrizeWithArcLength(), IW_SUCCESS);
    const IwExtent1d iv = c->GetNaturalInterval();
    EXPECT_NEAR(iv.max, 31.0, 1e-6);
    for (double t : {0.5, 1.0, 7.0, 30.5})
        EXPECT_NEAR(c->Length(IwExtent1d(0, t)), t, 1e-4 * 31.0) << t;
    // The record it gives is one the kernel accepts again.
    IwCurveRecord rec;
    c->GetRecord(rec);
    IwBSplineCurve* again = nullptr;
    EXPECT_EQ(IwBSplineCurve::CreateFromRecord(ctx(), rec, "test", again), IW_SUCCESS);
    delete again;
}

TEST(KernelRobustness, CrossingsOnUnevenPiecesAndNearTangency)
{
    // Straight rational pieces: the parameter is far from the chord
    // fraction, which used to start the refinement in the wrong place.
    IwTA<double> w3(std::vector<double>{1, 20, 1}), w4(std::vector<double>{1, 0.05, 9, 1});
    IwBSplineCurve *quad = nullptr, *cubic = nullptr;
    ASSERT_EQ(IwBSplineCurve::CreateCanonical(ctx(), 2, IwTA<IwVector3d>(std::vector<IwVector3d>{{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}),
                                              &w3, IwTA<long>(std::vector<long>{3, 3}), IwTA<double>(std::vector<double>{0, 1}), quad),
              IW_SUCCESS);
    ASSERT_EQ(IwBSplineCurve::CreateCanonical(ctx(), 3, IwTA<IwVector3d>(std::vector<IwVector3d>{{0, 0, 0}, {2, 0, 0}, {7, 0, 0}, {10, 0, 0}}),
                                              &w4, IwTA<long>(std::vector<long>{4, 4}), IwTA<double>(std::vector<double>{0, 1}), cubic),
              IW_SUCCESS);
    for (IwBSplineCurve* straight : {quad, cubic}) {
        Curve own(straight);
        for (int i = 0; i < 10; ++i) {
            IwBSplineCurve* cut = nullptr;
            ASSERT_EQ(IwBSplineCurve::CreateLineSegment(ctx(), 3, {i + 0.5, -1, 0}, {i + 0.37, 2, 0}, cut), IW_SUCCESS);
            Curve line(cut);
            IwTA<IwSolution> sols;
            own->Intersect(own->GetNaturalInterval(), *line, line->GetNaturalInterval(), 1e-5, sols);
            ASSERT_EQ(sols.GetSize(), 1u) << i;
            EXPECT_LT(own->PointAt(sols[0].params[0]).DistanceBetween(line->PointAt(sols[0].params[1])), 1e-9) << i;
            EXPECT_NEAR(sols[0].point.y, 0.0, 1e-9) << i;
        }
    }

    // A line touching a circle, passing 1e-7 from it, and missing it by
    // more than the tolerance: one contact, one contact, none.
    Curve circle = arcAt(0, 0, 10, 0, 0);
    struct Case { double gap; size_t found; };
    for (const Case& cs : {Case{0.0, 1}, Case{1e-7, 1}, Case{-1e-7, 2}, Case{2e-5, 0}, Case{-0.01, 2}}) {
        IwBSplineCurve* raw = nullptr;
        ASSERT_EQ(IwBSplineCurve::CreateLineSegment(ctx(), 3, {-20, 10 + cs.gap, 0}, {20, 10 + cs.gap, 0}, raw), IW_SUCCESS);
        Curve line(raw);
        IwTA<IwSolution> sols;
        circle->Intersect(circle->GetNaturalInterval(), *line, line->GetNaturalInterval(), 1e-5, sols);
        if (cs.gap == -1e-7) {
            // Crossing points 0.003 apart but within the tolerance all the
            // way between: one touching region, one answer.
            EXPECT_EQ(sols.GetSize(), 1u) << cs.gap;
            continue;
        }
        EXPECT_EQ(sols.GetSize(), cs.found) << cs.gap;
        for (const IwSolution& s : sols)
            EXPECT_LE(circle->PointAt(s.params[0]).DistanceBetween(line->PointAt(s.params[1])), 1e-5) << cs.gap;
    }
}

namespace {

Curve cubicBezier(std::vector<IwVector3d> p, const std::vector<double>* weights)
{
    IwBSplineCurve* c = nullptr;
    IwTA<double> w;
    if (weights)
        w = IwTA<double>(*weights);
    EXPECT_EQ(IwBSplineCurve::CreateCanonical(ctx(), 3, IwTA<IwVector3d>(std::move(p)), weights ? &w : nullptr,
                                              IwTA<long>(std::vector<long>{4, 4}), IwTA<double>(std::vector<double>{0, 1}), c),
              IW_SUCCESS);
    return Curve(c);
}

// Crossing points of two curves from fine polylines of both (n chords of
// equal parameter steps each), by plain segment intersection.
std::vector<IwVector3d> polylineCrossings(const IwBSplineCurve& a, const IwBSplineCurve& b, int n)
{
    std::vector<IwVector3d> pa, pb, out;
    const IwExtent1d ia = a.GetNaturalInterval(), ib = b.GetNaturalInterval();
    for (int i = 0; i <= n; ++i) {
        pa.push_back(a.PointAt(ia.min + ia.GetLength() * i / n));
        pb.push_back(b.PointAt(ib.min + ib.GetLength() * i / n));
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const IwVector3d r = pa[i + 1] - pa[i], q = pb[j + 1] - pb[j], w = pb[j] - pa[i];
            const double den = r.x * q.y - r.y * q.x;
            if (den == 0.0)
                continue;
            const double s = (w.x * q.y - w.y * q.x) / den, t = (w.x * r.y - w.y * r.x) / den;
            if (s >= 0 && s < 1 && t >= 0 && t < 1)
                out.push_back(pa[i] + r * s);
        }
    return out;
}

void expectSameCrossings(const IwBSplineCurve& a, const IwBSplineCurve& b, const std::string& what,
                         double tolerance = 1e-5)
{
    IwTA<IwSolution> sols;
    a.Intersect(a.GetNaturalInterval(), b, b.GetNaturalInterval(), tolerance, sols);
    const std::vector<IwVector3d> ref = polylineCrossings(a, b, 1200);
    ASSERT_EQ(sols.GetSize(), ref.size()) << what;
    for (const IwVector3d& q : ref) {
        double best = 1e300;
        for (const IwSolution& s : sols)
            best = std::min(best, s.point.DistanceBetween(q));
        EXPECT_LT(best, 1e-3) << what;
    }
    for (const IwSolution& s : sols)
        EXPECT_LE(a.PointAt(s.params[0]).DistanceBetween(b.PointAt(s.params[1])), tolerance) << what;
}

} // namespace

TEST(KernelRobustness, CrossingsAgreeWithFinePolylines)
{
    // Straight rational spans met at a shallow angle: minimising the
    // distance from the chords' meeting point crawled along the long
    // valley of the distance and stopped short of the crossing.
    const std::vector<double> w1{1, 12.812900252422001, 15.480842063359249, 1};
    const std::vector<double> w2{1, 18.136823038687549, 9.9107719047672997, 1};
    struct Case { std::vector<IwVector3d> line; const std::vector<double>* w; std::vector<IwVector3d> other; };
    const Case cases[] = {
        {{{0.36900820923264988, 6.322076512501134, 0}, {-0.95964759576345515, 3.0597126350507855, 0},
          {-4.2812871082537169, -5.0961970585750844, 0}, {-6.274270815747875, -9.9897428747506076, 0}},
         &w1,
         {{-5.1882698420671609, -2.0376555351826049, 0}, {7.6639403341090038, 3.9587345849262316, 0},
          {0.40228915469325166, 9.7418395385531582, 0}, {-5.6802515687583055, -8.8765386290177126, 0}}},
        {{{4.2767319102844166, -2.0159844509313185, 0}, {1.7480347596627266, -1.2857560681293827, 0},
          {-4.5737081168914973, 0.53981488887545703, 0}, {-8.366753842824032, 1.635157463078361, 0}},
         &w2,
         {{5.6344134539873032, 0.40883218753868888, 0}, {-2.914031395520742, -3.4244714365704185, 0},
          {-0.62623406825701444, 1.9102893171040858, 0}, {4.9521469887014735, -3.6526185501773192, 0}}},
    };
    for (const Case& cs : cases) {
        Curve a = cubicBezier(cs.line, cs.w), b = cubicBezier(cs.other, nullptr);
        expectSameCrossings(*a, *b, "shallow");
    }
    // And random pairs of cubics, rational and straight ones among them.
    const std::vector<CubicPairPoles> pairs = randomCubicPairs(11, 120);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const CubicPairPoles& pp = pairs[i];
        Curve a = cubicBezier(pp.first, pp.rational ? &pp.weights : nullptr), b = cubicBezier(pp.second, nullptr);
        expectSameCrossings(*a, *b, "random " + std::to_string(i));
    }
}

TEST(KernelRobustness, TwoShallowCrossingsCloseTogetherStayTwoAtEveryTolerance)
{
    // A rational cubic crossing a plain one twice, 0.01 of its parameter
    // apart, the curves within 1e-3 of each other along much of the way
    // between: at 1e-3 the search finds a cloud of points along the stretch,
    // which the merge must tell apart as two places, not one touch.
    const std::vector<double> w{1, 1.4414108842391931, 13.498382077859569, 1};
    Curve a = cubicBezier({{-7.5515050377762911, -8.3072627859567234, 0},
                           {1.5031847297686376, -0.99537494896411793, 0},
                           {-4.081876564656401, -1.3109405313212523, 0},
                           {-4.5495730069229099, 5.0679289642128573, 0}},
                          &w);
    Curve b = cubicBezier({{-1.6498288131397114, 7.8911941762298596, 0},
                           {-8.5887183918549503, -4.8440275315645431, 0},
                           {-0.17100908472213305, -2.2826987715595326, 0},
                           {8.3787737009652794, 7.027419474619883, 0}},
                          nullptr);
    for (double tol : {1e-3, 1e-5, 1e-7, 1e-9})
        expectSameCrossings(*a, *b, "shallow pair at " + std::to_string(tol), tol);
}

TEST(KernelRobustness, CrossingsOfPolylinesBesideTheirCorners)
{
    // Two polylines of two pieces, the second rational. The search from
    // the crossing of one pair of pieces went on past a corner onto the
    // crossing of the next pair, and the first crossing was lost at every
    // tolerance.
    const std::vector<IwVector3d> pa{{2.7643742037947643, 4.9785673656172857, 0},
                                     {5.6436362998812744, -1.4887722810915776, 0},
                                     {-8.397927008569404, -3.9983791062500043, 0}};
    const std::vector<IwVector3d> pb{{-4.0903541914733736, 1.9425460384532371, 0},
                                     {6.7054320629266115, -8.877179197324331, 0},
                                     {-2.5969165149495756, 8.0926200378507787, 0}};
    IwTA<double> wb(std::vector<double>{18.908903465917017, 7.9321825382167743, 9.9076194767680388});
    IwBSplineCurve *ra = nullptr, *rb = nullptr;
    const IwTA<long> mults(std::vector<long>{2, 1, 2});
    const IwTA<double> knots(std::vector<double>{0, 1, 2});
    ASSERT_EQ(IwBSplineCurve::CreateCanonical(ctx(), 1, IwTA<IwVector3d>(pa), nullptr, mults, knots, ra), IW_SUCCESS);
    ASSERT_EQ(IwBSplineCurve::CreateCanonical(ctx(), 1, IwTA<IwVector3d>(pb), &wb, mults, knots, rb), IW_SUCCESS);
    Curve a(ra), b(rb);
    // The crossings of the straight pieces (weights move the parameter
    // along a piece, never the piece): a's second with each of b's.
    std::vector<IwVector3d> expected;
    for (int j = 0; j < 2; ++j) {
        const IwVector3d r = pa[2] - pa[1], q = pb[j + 1] - pb[j], w = pb[j] - pa[1];
        const double den = r.x * q.y - r.y * q.x;
        expected.push_back(pa[1] + r * ((w.x * q.y - w.y * q.x) / den));
    }
    for (double tol : {1e-9, 1e-5}) {
        IwTA<IwSolution> sols;
        a->Intersect(a->GetNaturalInterval(), *b, b->GetNaturalInterval(), tol, sols);
        ASSERT_EQ(sols.GetSize(), 2u) << tol;
        for (const IwVector3d& x : expected) {
            double best = 1e300;
            for (const IwSolution& sol : sols)
                best = std::min(best, sol.point.DistanceBetween(x));
            EXPECT_LT(best, 1e-9) << tol;
        }
        for (const IwSolution& sol : sols)
            EXPECT_LE(a->PointAt(sol.params[0]).DistanceBetween(b->PointAt(sol.params[1])), tol);
    }
}

TEST(KernelRobustness, StraightRationalSpansAcrossCurvedOnesAtFineTolerances)
{
    // A straight span kept whole while the curved one was split until flat
    // to the tolerance: every bit of it inside the straight span's box was
    // solved, seconds per pair at 1e-9. The crossings are those of fine
    // polylines at every tolerance.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> at(-10, 10), weight(0.05, 20);
    for (int i = 0; i < 16; ++i) {
        std::vector<IwVector3d> p, q;
        const std::vector<double> w{1, weight(rng), weight(rng), 1};
        const IwVector3d s(at(rng), at(rng), 0), e(at(rng), at(rng), 0);
        for (int k = 0; k < 4; ++k) {
            p.push_back(s + (e - s) * (k / 3.0 + (k == 1 ? -0.1 : k == 2 ? 0.1 : 0.0)));
            q.emplace_back(at(rng), at(rng), 0);
        }
        Curve a = cubicBezier(p, &w), b = cubicBezier(q, nullptr);
        for (double tol : {1e-9, 1e-7})
            expectSameCrossings(*a, *b, "straight " + std::to_string(i) + " at " + std::to_string(tol), tol);
    }
}

TEST(KernelRobustness, ATouchIsOneSolutionAtAnyTolerance)
{
    // Near a touch every pair of pieces finds a point within the
    // tolerance, over a stretch about sqrt(tolerance x radius) long: at
    // 1e-9 five points a millionth apart came back. One does now, at the
    // touch, also where the touch lies on the seam of a closed circle.
    Curve circle = arcAt(0, 0, 10, 0, 0);        // starts at (10, 0)
    Curve upper = arcAt(0, 0, 10, 0, 180);       // touched at its top
    Curve other = arcAt(20, 0, 10, 90, 270);     // touches circle at (10, 0)
    Curve parabola = canonical(2, {{-2, 4, 0}, {0, -4, 0}, {2, 4, 0}}, {0, 1}, {3, 3}); // y = x^2
    IwBSplineCurve *top = nullptr, *axis = nullptr;
    ASSERT_EQ(IwBSplineCurve::CreateLineSegment(ctx(), 3, {-20, 10, 0}, {20, 10, 0}, top), IW_SUCCESS);
    ASSERT_EQ(IwBSplineCurve::CreateLineSegment(ctx(), 3, {-3, 0, 0}, {3, 0, 0}, axis), IW_SUCCESS);
    Curve topLine(top), axisLine(axis);
    struct Case { const char* name; const IwBSplineCurve* a; const IwBSplineCurve* b; IwVector3d touch; double radius; };
    const Case cases[] = {
        {"arc and line", upper.get(), topLine.get(), {0, 10, 0}, 10},
        {"parabola and axis", parabola.get(), axisLine.get(), {0, 0, 0}, 0.5},
        {"circles on the seam", circle.get(), other.get(), {10, 0, 0}, 5},
    };
    for (const Case& cs : cases)
        for (double tol : {1e-9, 1e-7, 1e-5, 1e-3}) {
            IwTA<IwSolution> sols;
            cs.a->Intersect(cs.a->GetNaturalInterval(), *cs.b, cs.b->GetNaturalInterval(), tol, sols);
            ASSERT_EQ(sols.GetSize(), 1u) << cs.name << " " << tol;
            EXPECT_LE(sols[0].distance, tol) << cs.name;
            // Within the stretch where the curves are within the tolerance.
            EXPECT_LT(sols[0].point.DistanceBetween(cs.touch), std::sqrt(2 * cs.radius * tol) + 1e-12)
                << cs.name << " " << tol;
        }
}

TEST(KernelRobustness, SelfCrossingsPastSpansThatDoNotMove)
{
    // A polyline with a repeated point and a cubic with a span whose poles
    // coincide: the span of no length met its neighbours everywhere and the
    // search split it without end (25 s). Each has one crossing.
    Curve polyline = canonical(1, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, -5, 0}},
                               {0, 1, 2, 3, 4, 5}, {2, 1, 1, 1, 1, 2});
    Curve cubic = canonical(3, {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, 5, 0}, {5, 5, 0}, {5, 5, 0}, {5, 5, 0},
                                {0, 5, 0}, {5, -5, 0}, {8, -2, 0}},
                            {0, 1, 2, 3, 4, 5, 6, 7}, {4, 1, 1, 1, 1, 1, 1, 4});
    for (const IwBSplineCurve* c : {polyline.get(), cubic.get()}) {
        const unsigned long long before = iwk::evaluationCount();
        IwTA<IwSolution> sols;
        ASSERT_EQ(c->SelfIntersect(c->GetNaturalInterval(), 1e-5, sols), IW_SUCCESS);
        EXPECT_LT(iwk::evaluationCount() - before, 200000u);
        ASSERT_EQ(sols.GetSize(), 1u);
        EXPECT_LT(c->PointAt(sols[0].params[0]).DistanceBetween(c->PointAt(sols[0].params[1])), 1e-5);
        EXPECT_GT(sols[0].params[1] - sols[0].params[0], 1.0);
    }
    // The polyline's last leg, from (0, 10) to (5, -5), meets the first at
    // two thirds of its way: x = 10 / 3.
    IwTA<IwSolution> sols;
    polyline->SelfIntersect(polyline->GetNaturalInterval(), 1e-5, sols);
    ASSERT_EQ(sols.GetSize(), 1u);
    EXPECT_NEAR(sols[0].point.x, 10.0 / 3.0, 1e-9);
    EXPECT_NEAR(sols[0].point.y, 0.0, 1e-9);
}

TEST(KernelRobustness, TessellationNeverExceedsItsTolerance)
{
    IwTA<IwVector3d> wp;
    for (int i = 0; i < 12; ++i)
        wp.Add(IwVector3d(i * 3.0, 8.0 * std::sin(i * 1.7), 0));
    struct Case { const char* name; Curve c; double tol; };
    Case cases[] = {
        {"S-shaped Bezier", bezier({{0, 0, 0}, {40, 30, 0}, {-30, 30, 0}, {10, 0, 0}}), 0.01},
        {"wave", uniformCubic(ctx(), wp), 0.003},
        {"arc", arcAt(0, 0, 100, 0, 90), 0.01},
        {"flat quartic", bezier({{0, 0, 0}, {10, 0.2, 0}, {20, -0.3, 0}, {30, 0.25, 0}, {40, 0, 0}}), 0.02},
        // Sharp turns that the three probes of a step used to miss.
        {"cusp-like turn", bezier({{7.156, -9.485, 0}, {5.774, -0.069, 0}, {1.773, 16.429, 0}, {8.181, -11.667, 0}}), 0.05},
        {"tight loop", bezier({{-3.487, 2.601, 0}, {-9.826, 8.289, 0}, {12.290, -11.309, 0}, {-9.043, 5.464, 0}}), 0.05},
    };
    for (Case& cs : cases) {
        IwTA<double> ts;
        IwTA<IwVector3d> pts, tans;
        ASSERT_EQ(cs.c->Tessellate(cs.c->GetNaturalInterval(), cs.tol, 0.0, 1, ts, pts, tans), IW_SUCCESS);
        double worst = 0;
        for (size_t i = 0; i + 1 < ts.GetSize(); ++i) {
            const IwVector3d a = pts[i], d = pts[i + 1] - pts[i];
            for (int k = 1; k < 64; ++k) {
                const IwVector3d q = cs.c->PointAt(ts[i] + (ts[i + 1] - ts[i]) * k / 64.0);
                const double f = std::clamp((q - a).Dot(d) / d.LengthSquared(), 0.0, 1.0);
                worst = std::max(worst, q.DistanceBetween(a + d * f));
            }
        }
        EXPECT_LE(worst, cs.tol) << cs.name;
    }
}

TEST(KernelRobustness, QueriesOnPartOfACurveMatchATrimmedCopy)
{
    // Queries take the Bezier pieces of the asked part span by span; a
    // trimmed copy is the reference.
    IwTA<IwVector3d> wp;
    for (int i = 0; i < 9; ++i)
        wp.Add(IwVector3d(i * 2.0, 3.0 * std::sin(i * 1.1), 0));
    Curve c = uniformCubic(ctx(), wp);
    for (const IwExtent1d part : {IwExtent1d(1.3, 4.6), IwExtent1d(0.0, 2.0), IwExtent1d(2.5, 2.75), IwExtent1d(3.0, 6.0)}) {
        Curve trimmed(c->Copy(ctx()));
        ASSERT_EQ(trimmed->Trim(part), IW_SUCCESS);
        for (const IwVector3d& q : {IwVector3d(3, 5, 0), IwVector3d(9, -4, 0), IwVector3d(-2, 0, 0)}) {
            IwTA<IwSolution> a, b;
            ASSERT_EQ(c->DropPoint(q, part, 1e-9, 1.0, IW_PS_NEAREST, a), IW_SUCCESS);
            ASSERT_EQ(trimmed->DropPoint(q, trimmed->GetNaturalInterval(), 1e-9, 1.0, IW_PS_NEAREST, b), IW_SUCCESS);
            EXPECT_NEAR(a[0].distance, b[0].distance, 1e-9) << part.min;
            EXPECT_NEAR(a[0].params[0], b[0].params[0], 1e-7) << part.min;
            EXPECT_TRUE(part.Contains(a[0].params[0]));
        }
        IwTA<double> ra, rb;
        c->SolveCoordinate(1, 0.5, part, ra);
        trimmed->SolveCoordinate(1, 0.5, trimmed->GetNaturalInterval(), rb);
        ASSERT_EQ(ra.GetSize(), rb.GetSize()) << part.min;
        for (size_t i = 0; i < ra.GetSize(); ++i)
            EXPECT_NEAR(ra[i], rb[i], 1e-9);
        IwExtent3d ba, bb;
        c->CalculateTightBoundingBox(part, ba);
        trimmed->CalculateTightBoundingBox(trimmed->GetNaturalInterval(), bb);
        EXPECT_LT(ba.min.DistanceBetween(bb.min) + ba.max.DistanceBetween(bb.max), 1e-9) << part.min;
    }
}
