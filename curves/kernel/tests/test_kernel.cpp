/*
 * Checks single kernel operations against answers that can be worked out by hand: closed forms for
 * lines, arcs, ellipses and Bezier curves, or a copy of the curve made before it was changed. The
 * helpers at the top build the inputs through the kernel's own factories, in the calling thread's
 * context, and wrap the raw results in owning pointers. Operations such as splitting, reversing,
 * raising the degree or extending work on the curve in place, so those tests take their reference
 * values first or build a second curve. One test compares recorded checksums instead, and the last
 * two cover contexts per thread and duplicate detection in the array type.
 */
#include "curves/kernel/IwCompositeCurve.h"
#include "curves/kernel/IwCurve.h"
#include "curves/kernel/IwThreadedContext.h"
#include "curves/kernel/tests/UniformCubic.h"

#include "tests/common/BitDigest.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

namespace {

// Asks for the context on each call instead of keeping it, so a call from another thread gets that
// thread's own context.
IwContext& ctx() { return *IwThreadedContext::getContext(); }

// The factory hands its result back through a raw out pointer, and the returned unique_ptr becomes
// its owner. The status is checked with EXPECT because gtest's ASSERT macros return without a
// value and do not compile in a function that returns one.
std::unique_ptr<IwBSplineCurve> line(IwVector3d a, IwVector3d b)
{
    IwBSplineCurve* c = nullptr;
    EXPECT_EQ(IwBSplineCurve::CreateLineSegment(ctx(), 3, a, b, c), IW_SUCCESS);
    return std::unique_ptr<IwBSplineCurve>(c);
}

// n poles make one span of degree n - 1 over 0 to 1, with both end knots repeated n times. Four
// poles give degree 3 and multiplicities 4 and 4, which fits poles = sum of multiplicities -
// degree - 1 = 8 - 4.
std::unique_ptr<IwBSplineCurve> bezier(std::vector<IwVector3d> p)
{
    IwTA<IwVector3d> poles(p);
    IwTA<double> knots(std::vector<double>{0.0, 1.0});
    IwTA<long> mults(std::vector<long>{long(p.size()), long(p.size())});
    IwBSplineCurve* c = nullptr;
    EXPECT_EQ(IwBSplineCurve::CreateCanonical(ctx(), long(p.size()) - 1, poles, nullptr, mults, knots, c),
              IW_SUCCESS);
    return std::unique_ptr<IwBSplineCurve>(c);
}

// Angles are in degrees, counterclockwise from the x axis. Equal angles mean the full circle, and
// an end below the start runs on through 360: 270 to 0 sweeps 90 degrees.
std::unique_ptr<IwBSplineCurve> arc(double cx, double cy, double r, double a0, double a1)
{
    IwAxis2Placement pl(IwVector3d(cx, cy, 0), IwVector3d(1, 0, 0), IwVector3d(0, 1, 0));
    IwBSplineCurve* c = nullptr;
    EXPECT_EQ(IwBSplineCurve::CreateCircleSegment(ctx(), 3, pl, r, a0, a1, c), IW_SUCCESS);
    return std::unique_ptr<IwBSplineCurve>(c);
}

// A smooth cubic with n spans and interior knots of multiplicity 1.
std::unique_ptr<IwBSplineCurve> wave(int spans, double amp, double phase = 0.0)
{
    IwTA<IwVector3d> poles;
    // A cubic with simple interior knots has three more poles than spans, and uniformCubic takes
    // the same three off again. wave(5, ...) therefore has 8 poles and the parameter interval 0 to
    // 5.
    for (int i = 0; i < spans + 3; ++i)
        poles.Add(IwVector3d(i * 2.0, amp * std::sin(i * 1.3 + phase), 0));
    auto c = uniformCubic(ctx(), poles);
    // uniformCubic drops the kernel's status, so a null pointer is the sign that the construction
    // failed.
    EXPECT_TRUE(c);
    return c;
}

} // namespace

TEST(Kernel, BezierEvaluationMatchesBernsteinForm)
{
    auto c = bezier({{0, 0, 0}, {1, 3, 0}, {4, 3, 1}, {5, 0, 0}});
    for (double t : {0.0, 0.2, 0.5, 0.77, 1.0}) {
        double u = 1 - t;
        // The cubic Bernstein sum written out. At t = 0.5 the factors are 1/8, 3/8, 3/8 and 1/8,
        // which gives the point (2.5, 2.25, 0.375).
        IwVector3d e = IwVector3d(0, 0, 0) * (u * u * u) + IwVector3d(1, 3, 0) * (3 * u * u * t)
            + IwVector3d(4, 3, 1) * (3 * u * t * t) + IwVector3d(5, 0, 0) * (t * t * t);
        // The derivative is three times the quadratic Bernstein sum of the pole differences. The
        // first pole is the origin, so the first difference is just the second pole; at t = 0 the
        // result is (3, 9, 0).
        IwVector3d d = (IwVector3d(1, 3, 0) * (u * u) + (IwVector3d(4, 3, 1) - IwVector3d(1, 3, 0)) * (2 * u * t)
                        + (IwVector3d(5, 0, 0) - IwVector3d(4, 3, 1)) * (t * t)) * 3.0
            - IwVector3d(0, 0, 0);
        // One entry more than the derivative order: the point comes first, then the first
        // derivative.
        IwVector3d D[2];
        ASSERT_EQ(c->Evaluate(t, 1, false, D), IW_SUCCESS);
        EXPECT_NEAR(D[0].DistanceBetween(e), 0.0, 1e-12) << t;
        EXPECT_NEAR(D[1].DistanceBetween(d), 0.0, 1e-12) << t;
    }
}

TEST(Kernel, DerivativesFromEitherSideOfACornerKnot)
{
    // Degree 1 polyline with a corner at parameter 1.
    IwTA<IwVector3d> poles(std::vector<IwVector3d>{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}});
    IwTA<double> knots(std::vector<double>{0, 1, 2});
    IwTA<long> mults(std::vector<long>{2, 1, 2});
    IwBSplineCurve* raw = nullptr;
    ASSERT_EQ(IwBSplineCurve::CreateCanonical(ctx(), 1, poles, nullptr, mults, knots, raw), IW_SUCCESS);
    std::unique_ptr<IwBSplineCurve> c(raw);
    IwVector3d l[2], r[2];
    // The third argument picks the side at a knot. True takes the piece that ends there, with
    // derivative (1, 0, 0), and false the piece that starts there, with (0, 2, 0).
    c->Evaluate(1.0, 1, true, l);
    c->Evaluate(1.0, 1, false, r);
    EXPECT_EQ(l[1], IwVector3d(1, 0, 0));
    EXPECT_EQ(r[1], IwVector3d(0, 2, 0));
    IwTA<double> k;
    IwTA<long> codes;
    c->GetKnotContinuities(1.0, k, codes);
    // One code per distinct knot. The interior one is C0 because the two pieces share the point
    // but not the derivative.
    ASSERT_EQ(codes.GetSize(), 3u);
    EXPECT_EQ(codes[0], IW_CONT_NONE);
    EXPECT_EQ(codes[1], IW_CONT_C0);
    EXPECT_EQ(codes[2], IW_CONT_NONE);
}

TEST(Kernel, CanonicalConstructionRejectsBadInput)
{
    // The bad rows break one rule apiece. Where the knots or multiplicities are at fault, the pole
    // count still fits them (4 + 4 + 4 - 3 - 1 = 8 for the high interior multiplicity), so a wrong
    // count cannot be what gets the row rejected.
    struct Case { const char* name; long degree; std::vector<double> knots; std::vector<long> mults; size_t poles; };
    const Case cases[] = {
        {"good", 3, {0, 1, 2}, {4, 1, 4}, 5},
        {"pole count", 3, {0, 1, 2}, {4, 1, 4}, 6},
        {"knots not increasing", 3, {0, 2, 1}, {4, 1, 4}, 5},
        {"interior multiplicity above degree", 3, {0, 1, 2}, {4, 4, 4}, 8},
        {"unclamped end", 3, {0, 1, 2}, {3, 1, 4}, 4},
    };
    for (const Case& cs : cases) {
        IwTA<IwVector3d> poles;
        for (size_t i = 0; i < cs.poles; ++i)
            poles.Add(IwVector3d(double(i), 0, 0));
        IwBSplineCurve* c = nullptr;
        IwStatus s = IwBSplineCurve::CreateCanonical(ctx(), cs.degree, poles, nullptr, IwTA<long>(cs.mults),
                                                     IwTA<double>(cs.knots), c);
        EXPECT_EQ(s == IW_SUCCESS, std::string(cs.name) == "good") << cs.name;
        // c starts out null and deleting null does nothing, so the rejected rows need no branch of
        // their own.
        delete c;
    }
}

TEST(Kernel, ArcLengthOfLinesAndCircles)
{
    auto l = line({1, 2, 0}, {4, 6, 0});
    // The ends differ by 3 and 4, so the length is a whole number that a double holds exactly and
    // plain equality can be asked for.
    EXPECT_EQ(l->Length(l->GetNaturalInterval()), 5.0); // straight spans are exact
    struct Case { double r, a0, a1, sweepDeg; };
    // The sweep is listed separately because a1 - a0 does not give it: 0 to 0 is 360 degrees and
    // 270 to 0 is 90.
    for (const Case& cs : {Case{10, 0, 0, 360}, Case{0.5, 270, 0, 90}, Case{1000, 30, 200, 170}}) {
        auto c = arc(3, -2, cs.r, cs.a0, cs.a1);
        double expect = cs.r * cs.sweepDeg * M_PI / 180.0;
        IwExtent1d iv = c->GetNaturalInterval();
        EXPECT_NEAR(c->Length(iv) / expect, 1.0, 1e-9) << cs.r;
        // The parameter is the arc length: compare with the closed form.
        for (double f : {0.0, 0.13, 0.5, 0.91, 1.0}) {
            double s = iv.min + f * iv.GetLength();
            // Dividing s itself by the radius also requires the interval to start at zero. For
            // radius 0.5 from 270 degrees, f = 0.5 gives s = 0.3927, a turn of 45 degrees, and so
            // the point at 315.
            double th = cs.a0 * M_PI / 180.0 + s / cs.r;
            IwVector3d e(3 + cs.r * std::cos(th), -2 + cs.r * std::sin(th), 0);
            EXPECT_LT(c->PointAt(s).DistanceBetween(e), 1e-8 * cs.r) << cs.r << " " << f;
        }
        EXPECT_NEAR(iv.GetLength() / expect, 1.0, 1e-9);
    }
}

TEST(Kernel, EllipseIsInArcLength)
{
    IwAxis2Placement pl(IwVector3d(0, 0, 0), IwVector3d(1, 0, 0), IwVector3d(0, 1, 0));
    IwBSplineCurve* raw = nullptr;
    ASSERT_EQ(IwBSplineCurve::CreateEllipse(ctx(), 3, pl, 20, 5, raw), IW_SUCCESS);
    std::unique_ptr<IwBSplineCurve> c(raw);
    IwExtent1d iv = c->GetNaturalInterval();
    // An ellipse has no elementary formula for its length, so the interval is compared with the
    // kernel's own length integral.
    EXPECT_NEAR(iv.GetLength(), c->Length(iv), 1e-7);
    // Every point lies on the ellipse and the speed is one.
    for (int k = 0; k <= 50; ++k) {
        IwVector3d D[2];
        c->Evaluate(iv.min + iv.GetLength() * k / 50.0, 1, false, D);
        // The implicit equation of the ellipse, with the squared semi-axes 20 * 20 and 5 * 5 as
        // divisors.
        EXPECT_NEAR(D[0].x * D[0].x / 400 + D[0].y * D[0].y / 25, 1.0, 1e-8);
        EXPECT_NEAR(D[1].Length(), 1.0, 1e-6);
    }
    EXPECT_TRUE(c->IsClosed(1e-9));
}

TEST(Kernel, ReparametrizeKeepsShapeAndMakesIntervalTheLength)
{
    auto c = bezier({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    // The poles mirror about x = 5, so parameter 0.5 is also the middle of the length. That is
    // what lets this point be compared with the one at L / 2 after the parameter has changed its
    // meaning.
    IwVector3d mid = c->PointAt(0.5);
    double L = c->Length(c->GetNaturalInterval());
    ASSERT_EQ(c->ReparametrizeWithArcLength(), IW_SUCCESS);
    EXPECT_DOUBLE_EQ(c->GetNaturalInterval().min, 0.0);
    EXPECT_NEAR(c->GetNaturalInterval().max, L, 1e-7 * L);
    EXPECT_LT(c->PointAt(L / 2).DistanceBetween(mid), 1e-6 * L);
}

TEST(Kernel, SplitKeepsStartPartAndTrimReverseKeepPoints)
{
    auto c = wave(5, 3.0);
    // Taken before the split, which cuts c down to its first part in place.
    IwVector3d at = c->PointAt(2.3), end = c->PointAt(5), start = c->PointAt(0);
    IwBSplineCurve* second = nullptr;
    ASSERT_EQ(c->Split(ctx(), 2.3, second), IW_SUCCESS);
    std::unique_ptr<IwBSplineCurve> s2(second);
    EXPECT_DOUBLE_EQ(c->GetNaturalInterval().max, 2.3);
    EXPECT_DOUBLE_EQ(s2->GetNaturalInterval().min, 2.3);
    EXPECT_DOUBLE_EQ(s2->GetNaturalInterval().max, 5.0);
    EXPECT_LT(c->PointAt(2.3).DistanceBetween(at), 1e-12);
    EXPECT_LT(s2->PointAt(5).DistanceBetween(end), 1e-12);
    // wave gives the same curve for the same arguments, so a fresh one stands in for the uncut
    // original. The second part keeps the original parameters instead of starting again at zero.
    EXPECT_LT(s2->PointAt(3.7).DistanceBetween(wave(5, 3.0)->PointAt(3.7)), 1e-12);
    // A split needs a parameter strictly inside the curve. Zero is its start, and 2.3 has become
    // its end through the first split.
    EXPECT_NE(c->Split(ctx(), 0.0, second), IW_SUCCESS);
    EXPECT_NE(c->Split(ctx(), 2.3, second), IW_SUCCESS);

    c->Reverse();
    // Reversing swaps the ends: the old split point now comes first and the old start last. The
    // parameters are read from the curve, so nothing is assumed about where the reversed interval
    // lies.
    EXPECT_LT(c->PointAt(c->GetNaturalInterval().min).DistanceBetween(at), 1e-12);
    EXPECT_LT(c->PointAt(c->GetNaturalInterval().max).DistanceBetween(start), 1e-12);
}

TEST(Kernel, TightBoxOfABezierArch)
{
    // Here y = 12t(1 - t), which reaches 3 at t = 0.5, while x rises steadily from 0 to 4. A box
    // around the poles would report a height of 4.
    auto c = bezier({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}});
    IwExtent3d box;
    ASSERT_EQ(c->CalculateTightBoundingBox(c->GetNaturalInterval(), box), IW_SUCCESS);
    EXPECT_NEAR(box.min.x, 0, 1e-12);
    EXPECT_NEAR(box.max.x, 4, 1e-12);
    EXPECT_NEAR(box.min.y, 0, 1e-12);
    EXPECT_NEAR(box.max.y, 3, 1e-12); // the arch peaks at 3/4 of its polygon
}

TEST(Kernel, IntersectionsOfKnownPairs)
{
    struct Case { const char* name; std::unique_ptr<IwBSplineCurve> a, b; std::vector<IwVector3d> expect; };
    // Filled with push_back because a Case holds unique_ptrs and can only be moved, while a braced
    // list of cases would have to copy them.
    std::vector<Case> cases;
    cases.push_back({"crossing lines", line({0, 0, 0}, {10, 10, 0}), line({0, 10, 0}, {10, 0, 0}), {{5, 5, 0}}});
    cases.push_back({"apart", line({0, 0, 0}, {10, 0, 0}), line({0, 1, 0}, {10, 1, 0}), {}});
    // The right-hand crossing lies on the seam, where the circle both starts and ends. It must
    // come back once, not once for either end of the parameter interval.
    cases.push_back({"line through circle", line({-20, 0, 0}, {20, 0, 0}), arc(0, 0, 10, 0, 0),
                     {{-10, 0, 0}, {10, 0, 0}}});
    // The centres are 6 apart, so the crossings lie at x = 3 and, with radius 5, at y = 4 and -4.
    cases.push_back({"two circles", arc(0, 0, 5, 0, 0), arc(6, 0, 5, 0, 0), {{3, 4, 0}, {3, -4, 0}}});
    // A shared stretch is not reported as points, so the expected list is empty although the lines
    // coincide from x = 5 to 10.
    cases.push_back({"overlapping lines", line({0, 0, 0}, {10, 0, 0}), line({5, 0, 0}, {15, 0, 0}), {}});
    for (Case& cs : cases) {
        IwTA<IwSolution> sols;
        ASSERT_EQ(cs.a->Intersect(cs.a->GetNaturalInterval(), *cs.b, cs.b->GetNaturalInterval(), 1e-5, sols),
                  IW_SUCCESS);
        // With equal counts and a hit for each of the well separated expected points, no solution
        // is left over. The order in which solutions arrive does not matter.
        ASSERT_EQ(sols.GetSize(), cs.expect.size()) << cs.name;
        for (const IwVector3d& e : cs.expect) {
            bool hit = false;
            for (const IwSolution& s : sols)
                hit = hit
                    || (cs.a->PointAt(s.params[0]).DistanceBetween(e) < 1e-7
                        && cs.b->PointAt(s.params[1]).DistanceBetween(e) < 1e-7);
            EXPECT_TRUE(hit) << cs.name;
        }
    }
}

TEST(Kernel, SelfIntersectionOfALoop)
{
    // A cubic whose control polygon crosses itself widely makes one loop.
    auto c = bezier({{0, 0, 0}, {15, 10, 0}, {-5, 10, 0}, {10, 0, 0}});
    IwTA<IwSolution> sols;
    c->SelfIntersect(c->GetNaturalInterval(), 1e-5, sols);
    ASSERT_EQ(sols.GetSize(), 1u);
    // Both parameters belong to the same curve here: they are the two passes through the crossing
    // point.
    EXPECT_LT(c->PointAt(sols[0].params[0]).DistanceBetween(c->PointAt(sols[0].params[1])), 1e-7);
    // Replacing x by 10 - x turns the pole list into itself reversed, so the loop is symmetric and
    // must cross on the line x = 5.
    EXPECT_NEAR(c->PointAt(sols[0].params[0]).x, 5.0, 1e-7);

    // The meeting of a closed curve's start and end does not count as a self-intersection.
    auto circle = arc(0, 0, 5, 0, 0);
    IwTA<IwSolution> none;
    circle->SelfIntersect(circle->GetNaturalInterval(), 1e-5, none);
    EXPECT_EQ(none.GetSize(), 0u);
}

TEST(Kernel, DropPointAndCoordinateSolve)
{
    auto c = arc(0, 0, 10, 0, 180);
    IwTA<IwSolution> sols;
    ASSERT_EQ(c->DropPoint(IwVector3d(3, 4, 0), c->GetNaturalInterval(), 0.1, 1.0, IW_PS_NEAREST, sols), IW_SUCCESS);
    ASSERT_EQ(sols.GetSize(), 1u);
    EXPECT_NEAR(sols[0].distance, 5.0, 1e-9);
    // The ray from the centre through (3, 4) meets the circle at (6, 8). A small slip along the
    // arc changes the distance only to second order, so the position is held to a wider tolerance
    // than the distance.
    EXPECT_LT(sols[0].point.DistanceBetween(IwVector3d(6, 8, 0)), 1e-6);

    IwTA<double> ts;
    // Coordinate 0 is x. 10 cos(a) = 5 gives 60 degrees, an arc length of 10 * pi / 3; the half
    // circle leaves out the second solution at -60 degrees.
    ASSERT_EQ(c->SolveCoordinate(0, 5.0, c->GetNaturalInterval(), ts), IW_SUCCESS);
    ASSERT_EQ(ts.GetSize(), 1u);
    EXPECT_NEAR(c->PointAt(ts[0]).x, 5.0, 1e-9);
    EXPECT_NEAR(ts[0], 10 * M_PI / 3, 1e-7);
}

TEST(Kernel, DegreeRaisingKeepsTheShape)
{
    auto c = wave(4, 2.0);
    // A second, identical curve serves as the reference, because raising the degree rewrites c.
    auto orig = wave(4, 2.0);
    // The argument is the degree to reach, not the number of steps: the cubic ends at 5, not 8.
    ASSERT_EQ(c->RaiseDegree(5), IW_SUCCESS);
    EXPECT_EQ(c->GetDegree(), 5);
    for (double t = 0; t <= 4.0; t += 0.1)
        EXPECT_LT(c->PointAt(t).DistanceBetween(orig->PointAt(t)), 1e-10) << t;
}

TEST(Kernel, JoinSubdivideAndBezierSpans)
{
    IwTA<IwBSplineCurve*> list;
    auto a = line({0, 0, 0}, {10, 0, 0});
    // Starts at (10, 0) heading along x, exactly where and how the line ends, so the joint has no
    // corner. The half circle adds 5 * pi to the length.
    auto b = arc(10, 5, 5, 270, 90);
    // The list only borrows the curves; a and b still delete them, and the joined curve is a
    // separate object.
    list.Add(a.get());
    list.Add(b.get());
    IwBSplineCurve* raw = nullptr;
    ASSERT_EQ(IwBSplineCurve::JoinCurves(ctx(), list, 1e-6, false, raw), IW_SUCCESS);
    std::unique_ptr<IwBSplineCurve> j(raw);
    EXPECT_EQ(j->GetDegree(), 3);
    EXPECT_NEAR(j->Length(j->GetNaturalInterval()), 10 + 5 * M_PI, 1e-8);
    IwTA<IwBSplineCurve*> parts;
    j->SubdivideAtDiscontinuities(ctx(), IW_CONT_G1, 5.0, parts);
    EXPECT_EQ(parts.GetSize(), 1u); // the line meets the arc tangentially
    for (auto* p : parts)
        delete p;

    auto w = wave(3, 1.0);
    EXPECT_EQ(w->GetBezierSpanCount(), 3);
    IwTA<IwBSplineCurve*> spans;
    w->CreateBezierSpans(ctx(), spans);
    ASSERT_EQ(spans.GetSize(), 3u);
    // A Bezier span keeps its parameter range from the parent, so the second one is evaluated at
    // 1.5 and not at 0.5.
    EXPECT_LT(spans[1]->PointAt(1.5).DistanceBetween(w->PointAt(1.5)), 1e-12);
    for (auto* s : spans)
        delete s;
}

TEST(Kernel, ExtensionContinuesTheEnd)
{
    auto c = line({0, 0, 0}, {10, 0, 0});
    ASSERT_EQ(c->ExtendByLength(true, 5.0), IW_SUCCESS);
    EXPECT_LT(c->PointAt(c->GetNaturalInterval().max).DistanceBetween(IwVector3d(15, 0, 0)), 1e-9);
    // False extends the start. This works on the curve already lengthened at its end, which then
    // reaches from x = -2 to x = 15.
    ASSERT_EQ(c->ExtendByLength(false, 2.0), IW_SUCCESS);
    EXPECT_LT(c->PointAt(c->GetNaturalInterval().min).DistanceBetween(IwVector3d(-2, 0, 0)), 1e-9);
}

TEST(Kernel, InterpolationPassesThroughPointsWithTangents)
{
    IwTA<IwVector3d> pts(std::vector<IwVector3d>{{0, 0, 0}, {3, 4, 0}, {7, 4, 0}, {10, 0, 0}});
    IwVector3d t0(1, 0, 0), t1(0, -1, 0);
    IwBSplineCurve* raw = nullptr;
    ASSERT_EQ(IwBSplineCurve::InterpolatePoints(ctx(), pts, 3, &t0, &t1, raw), IW_SUCCESS);
    std::unique_ptr<IwBSplineCurve> c(raw);
    IwTA<IwSolution> s;
    for (const IwVector3d& p : pts) {
        // The array is shared by all points, so it is emptied first and s[0] is then the answer
        // for this p.
        s.RemoveAll();
        c->DropPoint(p, c->GetNaturalInterval(), 1e-6, 1.0, IW_PS_NEAREST, s);
        EXPECT_LT(s[0].distance, 1e-9);
    }
    IwVector3d D[2];
    c->Evaluate(c->GetNaturalInterval().min, 1, false, D);
    // Compares directions only, since the length of the derivative depends on the parametrisation.
    EXPECT_LT(D[1].Unit().DistanceBetween(t0), 1e-12);
}

TEST(Kernel, ApproximationMeetsToleranceOrFails)
{
    IwTA<IwVector3d> pts;
    for (int i = 0; i <= 100; ++i) {
        double a = 2 * M_PI * i / 100;
        pts.Add(IwVector3d(50 * std::cos(a), 50 * std::sin(a), 0));
    }
    // The points run once round the circle and end where they began, so the same upward tangent
    // holds at both ends.
    IwVector3d tan(0, 1, 0);
    struct Case { long poles; double tol; bool ok; };
    // The two failing rows fail for different reasons: 4 poles are too few to follow a circle
    // within 0.05, and 102 are more than the 101 points.
    for (const Case& cs : {Case{12, 0.05, true}, Case{4, 0.05, false}, Case{8, 0.5, true}, Case{102, 0.1, false}}) {
        IwBSplineCurve* raw = nullptr;
        double err = -1;
        IwStatus s = IwBSplineCurve::ApproximatePoints(ctx(), pts, cs.poles, tan, tan, cs.tol, raw, &err);
        // Takes ownership before the status is looked at, so leaving the round early cannot leak a
        // curve.
        std::unique_ptr<IwBSplineCurve> c(raw);
        EXPECT_EQ(s == IW_SUCCESS, cs.ok) << cs.poles;
        if (s != IW_SUCCESS)
            continue;
        EXPECT_EQ(c->GetNumberOfControlPoints(), size_t(cs.poles));
        for (const IwVector3d& p : pts) {
            IwTA<IwSolution> d;
            c->DropPoint(p, c->GetNaturalInterval(), 1e-6, 1.0, IW_PS_NEAREST, d);
            EXPECT_LE(d[0].distance, cs.tol + 1e-9);
        }
    }
}

// Fits of a circle, a wave, a chain that doubles back and a noisy run, as
// checksums of the status, the error and every knot and pole: they pin the
// fit against a change of how it is computed. The test above checks what
// a fit is.
TEST(Kernel, ApproximationsStayTheSame)
{
    // The local name wave hides the helper function of that name in this test.
    IwTA<IwVector3d> circle, wave, back, noisy;
    for (int i = 0; i <= 100; ++i) {
        const double a = 2 * M_PI * i / 100;
        circle.Add(IwVector3d(50 * std::cos(a), 50 * std::sin(a), 0));
    }
    for (int i = 0; i <= 60; ++i)
        wave.Add(IwVector3d(i, 8 * std::sin(i * 0.25), 0.1 * i));
    // Runs along y = 0 to x = 19, then turns back while climbing: point 20 is (20, 0.5) and point
    // 30 is (10, 5.5).
    for (int i = 0; i <= 30; ++i)
        back.Add(IwVector3d(i < 20 ? i : 40 - i, i < 20 ? 0.0 : 0.5 * (i - 19), 0));
    // The noise comes from integer arithmetic, so it repeats exactly from run to run. The
    // remainder less 5 lies between -5 and 5, which moves a point by at most 0.25.
    for (int i = 0; i <= 80; ++i)
        noisy.Add(IwVector3d(i * 0.5, 3 * std::cos(i * 0.1) + 0.05 * ((i * 37) % 11 - 5), 0));
    struct Case
    {
        const IwTA<IwVector3d>* points;
        long poles;
        IwVector3d t0, t1;
        double tol;
        uint64_t digest;
    };
    const Case cases[] = {
        {&circle, 12, {0, 1, 0}, {0, 1, 0}, 0.05, 14671319807699851832ull},
        {&circle, 8, {0, 1, 0}, {0, 1, 0}, 0.5, 4341973768269938590ull},
        {&circle, 4, {0, 1, 0}, {0, 1, 0}, 0.05, 10953391648776060219ull},
        {&wave, 14, {1, 2, 0}, {1, -1, 0}, 0.02, 3257511937117412404ull},
        {&wave, 6, {1, 0, 0}, {1, 0, 0}, 0.2, 17727578862663826073ull},
        {&back, 8, {1, 0, 0}, {-1, 0, 0}, 0.3, 17775909003411475342ull},
        {&back, 6, {-1, 0, 0}, {1, 0, 0}, 2.0, 2618840089044175484ull},
        {&noisy, 10, {1, 0, 0}, {1, 0, 0}, 0.1, 950675757300527518ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.poles);
        testutil::BitDigest digest;
        IwBSplineCurve* raw = nullptr;
        double err = -1;
        const IwStatus s = IwBSplineCurve::ApproximatePoints(ctx(), *c.points, c.poles, c.t0, c.t1, c.tol, raw, &err);
        std::unique_ptr<IwBSplineCurve> curve(raw);
        // The recorded numbers belong to this sequence: status, error, knots, then poles. Changing
        // the order or adding a value means recording them anew.
        digest.addBits(uint64_t(s));
        digest.add(err);
        // A fit that yields no curve still has a digest, made of its status and error alone.
        if (curve) {
            for (double k : curve->GetKnots())
                digest.add(k);
            for (size_t i = 0; i < curve->GetNumberOfControlPoints(); ++i) {
                const IwVector3d q = curve->GetControlPoint(i);
                for (double v : {q.x, q.y, q.z})
                    digest.add(v);
            }
        }
        EXPECT_EQ(digest.value(), c.digest);
    }
}

TEST(Kernel, TessellationStaysWithinTolerance)
{
    auto c = arc(0, 0, 100, 0, 90);
    IwTA<double> ts;
    IwTA<IwVector3d> pts, tans;
    ASSERT_EQ(c->Tessellate(c->GetNaturalInterval(), 0.01, 0.0, 1, ts, pts, tans), IW_SUCCESS);
    ASSERT_GE(pts.GetSize(), 3u);
    for (size_t i = 0; i + 1 < pts.GetSize(); ++i) {
        IwVector3d mid = (pts[i] + pts[i + 1]) * 0.5;
        // On a circle the chord's midpoint is where it strays farthest from the arc. With radius
        // 100, a gap of 0.01 allows chords of about 1.62 degrees, so the quarter circle needs at
        // least 56.
        EXPECT_LT(100 - mid.Length(), 0.0101);
        EXPECT_NEAR(tans[i].Length(), 1.0, 1e-12);
    }
    EXPECT_LT(pts.GetLast().DistanceBetween(IwVector3d(0, 100, 0)), 1e-8);
}

TEST(Kernel, CommonNormalAndCanonicalSense)
{
    // A square drawn clockwise, as four loose lines.
    auto a = line({0, 0, 0}, {0, 10, 0});
    auto b = line({0, 10, 0}, {10, 10, 0});
    auto c = line({10, 10, 0}, {10, 0, 0});
    auto d = line({10, 0, 0}, {0, 0, 0});
    IwTA<IwBSplineCurve*> list;
    for (auto* p : {a.get(), b.get(), c.get(), d.get()})
        list.Add(p);
    IwVector3d n;
    ASSERT_EQ(IwBSplineCurve::GetCommonNormal(list, n), IW_SUCCESS);
    // By the right-hand rule a clockwise loop seen from above has its normal along -z.
    EXPECT_LT(n.DistanceBetween(IwVector3d(0, 0, -1)), 1e-12);

    IwTA<IwCompositeCurve*> comps;
    IwCompositeCurve::CreateCompositeCurves(ctx(), list, 0.1, comps);
    ASSERT_EQ(comps.GetSize(), 1u);
    IwTA<const IwBSplineCurve*> curves;
    IwTA<long> senses;
    comps[0]->GetCanonicalForm(3, curves, senses);
    ASSERT_EQ(senses.GetSize(), 4u);
    for (long s : senses)
        EXPECT_EQ(s, 0); // clockwise: every piece runs against the canonical direction
    IwBSplineCurve* joined = nullptr;
    ASSERT_EQ(comps[0]->CreateBSpline(ctx(), joined), IW_SUCCESS);
    EXPECT_NEAR(joined->Length(joined->GetNaturalInterval()), 40.0, 1e-9);
    // The joined curve and the composite are deleted by hand, while the four lines stay with their
    // unique_ptrs.
    delete joined;
    delete comps[0];
}

TEST(Kernel, OneContextPerThread)
{
    IwContext* mine = IwThreadedContext::getContext();
    EXPECT_EQ(mine, IwThreadedContext::getContext());
    IwContext* a = nullptr;
    IwContext* b = nullptr;
    std::thread ta([&] { a = IwThreadedContext::getContext(); EXPECT_EQ(a, IwThreadedContext::getContext()); });
    std::thread tb([&] { b = IwThreadedContext::getContext(); });
    // Joining comes before a and b are read, as the threads write them. The two are not compared
    // with each other: the first thread may end before the second asks, and an address may then be
    // used again.
    ta.join();
    tb.join();
    EXPECT_NE(a, mine);
    EXPECT_NE(b, mine);
    // Threads that ended gave their contexts back.
    EXPECT_EQ(IwThreadedContext::contextCount(), 1u);
}

TEST(Kernel, UniqueAppendUsesRelativeEquality)
{
    IwTA<IwVector3d> a;
    EXPECT_TRUE(a.AddUnique(IwVector3d(1e6, 0, 0)));
    // At 1e6 a gap of 1e-7 is a relative 1e-13 and counts as equal, while the next line's 1e-5 is
    // a relative 1e-11 and counts as new.
    EXPECT_FALSE(a.AddUnique(IwVector3d(1e6 + 1e-7, 0, 0)));
    EXPECT_TRUE(a.AddUnique(IwVector3d(1e6 + 1e-5, 0, 0)));
    IwTA<double> d;
    EXPECT_TRUE(d.AddUnique(1.0));
    EXPECT_FALSE(d.AddUnique(1.0 + 1e-13));
}
