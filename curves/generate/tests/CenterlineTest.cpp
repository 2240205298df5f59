// Centre lines of closed outlines and the vein helpers.
#include "curves/generate/Centerline.h"
#include "curves/SmCompositeCurve.h"
#include "curves/Polylines.h"
#include "curves/kernel/IwThreadedContext.h"

#include "tests/common/BitDigest.h"

#include <gtest/gtest.h>
#include <memory>


TEST(Veins, ThreePointsMakeTheLineFromFirstToLast)
{
    IwBSplineCurve* c = nullptr;
    veins::makeCurve({{0, 0}, {5, 9}, {10, 0}}, c);
    std::unique_ptr<IwBSplineCurve> own(c);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->IsLinear(1e-9));
    EXPECT_NEAR(c->PointAt(c->GetNaturalInterval().max).x, 10, 1e-9);
    veins::makeCurve({{0, 0}}, c);
    EXPECT_EQ(c, nullptr);
}

TEST(Veins, CornersOfClosedCurvesAreListedOnce)
{
    std::unique_ptr<IwBSplineCurve> square(polylineCurve({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    veins::Vein corners;
    veins::getDiscontinuities(square.get(), corners);
    EXPECT_EQ(corners.size(), 4u);
    // A closed curve that closes smoothly lists no point where it closes.
    IwBSplineCurve* circle = nullptr;
    IwBSplineCurve::CreateCircleSegment(
        *IwThreadedContext::getContext(), 3, IwAxis2Placement(), 5, 0, 360, circle);
    std::unique_ptr<IwBSplineCurve> own(circle);
    corners.clear();
    veins::getDiscontinuities(circle, corners);
    EXPECT_TRUE(corners.empty());
}

TEST(Veins, VeinsWhoseEndsCoincideMeetWithoutANewPoint)
{
    veins::State s;
    s.growing = {{{0, 0}, {5, 5}}, {{10, 0}, {5, 5}}, {{0, 10}, {2, 8}}};
    ASSERT_TRUE(veins::convergeVeins(s, 0, 1));
    ASSERT_EQ(s.leaves.size(), 2u);
    EXPECT_EQ(s.leaves[0].size(), 2u);
    ASSERT_EQ(s.growing.size(), 1u);
    EXPECT_EQ(s.growing[0].front().y, 10);
    // Veins that run toward each other meet where their lines cross.
    s.growing = {{{0, 0}, {4, 4}}, {{10, 0}, {6, 4}}};
    ASSERT_TRUE(veins::convergeVeins(s, 0, 1));
    EXPECT_NEAR(s.leaves.back().back().x, 5, 0.05);
    EXPECT_NEAR(s.leaves.back().back().y, 5, 0.05);
}

TEST(Centerline, RectangleGrowsVeinsFromItsCornersInward)
{
    SmCompositeCurve outline;
    IwBSplineCurve* r = polylineCurve({{0, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}});
    outline.addCurve(r);
    delete r;
    SmCompositeCurve flat, lifted;
    const int n = outline.centerline(60, &flat, &lifted);
    ASSERT_GT(n, 0);
    EXPECT_EQ(unsigned(n), flat.getNumberOfCurves());
    // Every corner starts a vein running along the corner's bisector.
    int diagonal = 0;
    for (unsigned i = 0; i < flat.getNumberOfCurves(); ++i) {
        std::unique_ptr<SmCurve> c(flat.getCurve(i));
        double sx, sy, ex, ey;
        c->startPt(sx, sy);
        c->endPt(ex, ey);
        const bool atCorner = (sx == 0 || sx == 200) && (sy == 0 || sy == 100);
        if (atCorner && std::fabs(std::fabs(ex - sx) - std::fabs(ey - sy)) < 1.0 && std::fabs(ex - sx) > 10)
            ++diagonal;
    }
    EXPECT_EQ(diagonal, 4);
    // Lifted veins sink as they leave the outline: depth is minus the distance.
    ASSERT_GT(lifted.getNumberOfCurves(), 0u);
    std::unique_ptr<SmCurve> v(lifted.getCurve(0));
    double x, y, z;
    v->startPt(x, y, z);
    EXPECT_NEAR(z, 0, 1e-6);
    v->endPt(x, y, z);
    EXPECT_LT(z, -10);
    EXPECT_NEAR(-z, std::min({x, 200 - x, y, 100 - y}), 0.5);
}

// The centre lines of a rectangle, an L and a triangle, flat and lifted, as
// checksums of their curves' knots and poles: they pin the centre line
// against a change of how it is computed. The test above checks what it is.
TEST(Centerline, CurvesStayTheSame)
{
    struct Case
    {
        std::vector<IwVector3d> outline;
        double maxDistance;
        int count;
        uint64_t digest;
    };
    const Case cases[] = {
        {{{0, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}}, 60, 5, 10935228054230716536ull},
        {{{0, 0}, {120, 0}, {120, 40}, {40, 40}, {40, 140}, {0, 140}, {0, 0}}, 30, 9, 14935863297428987857ull},
        {{{0, 0}, {150, 0}, {60, 90}, {0, 0}}, 50, 4, 4935172479983550363ull},
        {{{0, 0}, {300, 0}, {300, 60}, {0, 60}, {0, 0}}, 40, 6, 7689649509555344144ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDistance);
        SmCompositeCurve outline;
        IwBSplineCurve* r = polylineCurve(c.outline);
        outline.addCurve(r);
        delete r;
        SmCompositeCurve flat, lifted;
        const int n = outline.centerline(c.maxDistance, &flat, &lifted);
        testutil::BitDigest digest;
        for (const SmCompositeCurve* out : {&flat, &lifted}) {
            digest.add(double(out->getNumberOfCurves()));
            for (unsigned i = 0; i < out->getNumberOfCurves(); ++i) {
                std::unique_ptr<SmCurve> curve(out->getCurve(i));
                const IwBSplineCurve* b = curve->getCurve() ? curve->getCurve()->AsBSpline() : nullptr;
                ASSERT_NE(b, nullptr);
                for (double k : b->GetKnots())
                    digest.add(k);
                for (size_t j = 0; j < b->GetNumberOfControlPoints(); ++j) {
                    const IwVector3d q = b->GetControlPoint(j);
                    digest.add(q.x);
                    digest.add(q.y);
                    digest.add(q.z);
                }
            }
        }
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(digest.value(), c.digest);
    }
}
