/*
 * Runs the spline fit against an in-memory outline and checks the vertices it leaves behind.
 * Samples go in as a point list; the fit answers by adding vertices and setting their form, join
 * and control points through the SplineFitTarget interface. A vertex's form and next control
 * describe the piece leaving it, and its prev control the piece arriving, so the tests check the
 * two sides separately.
 */
#include "curves/SplineUtil.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A carving outline reduced to what the fit touches.
class FakeOutline : public SplineFitTarget
{
public:
    struct V
    {
        DoublePoint pos, prev, next;
        Form form;
        Join join;
    };

    VertexHandle lastDimensionVertex() override { return verts.empty() ? nullptr : verts.back().get(); }
    VertexHandle addDimensionVertex(const DoublePoint& p, Form form, Join join) override
    {
        // Each V has its own heap block, so handles given out earlier stay valid when the vector
        // grows. Both control points start on the vertex itself, so one that was never set reads
        // back as the position.
        verts.push_back(std::make_unique<V>(V{p, p, p, form, join}));
        return verts.back().get();
    }
    DoublePoint position(VertexHandle v) const override { return at(v).pos; }
    void setJoin(VertexHandle v, Join j) override { at(v).join = j; }
    void setForm(VertexHandle v, Form f) override { at(v).form = f; }
    DoublePoint prevControl(VertexHandle v) const override { return at(v).prev; }
    void setPrevControl(VertexHandle v, const DoublePoint& p) override { at(v).prev = p; }
    void setNextControl(VertexHandle v, const DoublePoint& p) override { at(v).next = p; }

    // The cast is unchecked: v must be a handle from addDimensionVertex, and not the null that
    // lastDimensionVertex returns for an empty outline.
    static V& at(VertexHandle v) { return *static_cast<V*>(v); }
    std::vector<std::unique_ptr<V>> verts;
};

// Gives n + 1 evenly spaced samples including both ends, so n = 30 over a length of 30 puts them 1
// apart. n must not be 0, since t divides by it.
QVector<Point3d<double>> line(DoublePoint a, DoublePoint b, int n)
{
    QVector<Point3d<double>> s;
    for (int i = 0; i <= n; ++i) {
        double t = double(i) / n;
        s.append(Point3d<double>(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0));
    }
    return s;
}

} // namespace

TEST(SplineFitCarving, CollinearSamplesGiveOneStraightBezier)
{
    FakeOutline outline;
    auto samples = line(DoublePoint(0, 0), DoublePoint(30, 0), 30);
    SplineUtil::splineFit(samples, &outline, false);
    ASSERT_EQ(outline.verts.size(), 2u);
    const auto& a = *outline.verts[0];
    const auto& b = *outline.verts[1];
    EXPECT_EQ(a.form, SplineFitTarget::FBezier);
    EXPECT_EQ(a.join, SplineFitTarget::ICorner);
    EXPECT_EQ(b.form, SplineFitTarget::FLine); // until a later fit continues from it
    EXPECT_NEAR(a.pos.x, 0, 1e-9);
    EXPECT_NEAR(b.pos.x, 30, 1e-9);
    EXPECT_NEAR(a.next.x, 10, 1e-9); // inner control points at one and two thirds
    EXPECT_NEAR(b.prev.x, 20, 1e-9);
    EXPECT_NEAR(a.prev.x, 0, 1e-9);  // the arriving side is left alone
}

TEST(SplineFitCarving, AppendContinuesFromTheLastVertexKeepingItsArrivingSide)
{
    FakeOutline outline;
    auto* start = static_cast<FakeOutline::V*>(
        outline.addDimensionVertex(DoublePoint(0, 0), SplineFitTarget::FLine, SplineFitTarget::ICorner));
    // Set away from the vertex position so that any write to the arriving side would show.
    start->prev = DoublePoint(-3, 4);
    // A sharp turn away from the direction 0 the fit starts from.
    auto samples = line(DoublePoint(0, 0), DoublePoint(0, 30), 30);
    SplineUtil::splineFit(samples, &outline, true);
    // With append on, the fit reuses start as its first vertex, so one piece brings the count to
    // 2, not 3.
    ASSERT_EQ(outline.verts.size(), 2u);
    EXPECT_EQ(start->form, SplineFitTarget::FBezier);
    EXPECT_EQ(start->join, SplineFitTarget::ICorner); // the first piece always starts at a corner
    EXPECT_NEAR(start->prev.x, -3, 1e-12);
    EXPECT_NEAR(start->prev.y, 4, 1e-12);
    EXPECT_NEAR(start->next.y, 10, 1e-9);
}

TEST(SplineFitCarving, SmoothCurveJoinsTangentCornerJoinsCorner)
{
    // A long circular arc needs several pieces, each starting along the end
    // tangent of the one before.
    FakeOutline smooth;
    // Half a circle of radius 200 from (200, 0) to (-200, 0), in 401 samples about 1.57 apart.
    QVector<Point3d<double>> arc;
    for (int i = 0; i <= 400; ++i) {
        double a = M_PI * i / 400.0;
        arc.append(Point3d<double>(200 * std::cos(a), 200 * std::sin(a), 0));
    }
    SplineUtil::splineFit(arc, &smooth, false);
    // Needs at least one inner vertex, or the tangent loop below would check nothing.
    ASSERT_GT(smooth.verts.size(), 2u);
    EXPECT_EQ(smooth.verts[0]->join, SplineFitTarget::ICorner);
    // The first vertex is a corner by rule and the last starts no piece, so both are left out.
    // Writing i + 1 < size avoids unsigned wrap-around.
    for (size_t i = 1; i + 1 < smooth.verts.size(); ++i)
        EXPECT_EQ(smooth.verts[i]->join, SplineFitTarget::ITangent) << i;
    EXPECT_NEAR(smooth.verts.back()->pos.x, -200, 1e-6);

    // A right-angle turn in the samples: the piece after it starts at a corner.
    FakeOutline corner;
    auto samples = line(DoublePoint(0, 0), DoublePoint(40, 0), 40);
    auto up = line(DoublePoint(40, 0), DoublePoint(40, 40), 40);
    // The turn point (40, 0) already ends the first leg; dropping it here avoids a repeated sample
    // and leaves 41 + 40 = 81.
    up.removeFirst();
    samples += up;
    SplineUtil::splineFit(samples, &corner, false);
    ASSERT_GE(corner.verts.size(), 3u);
    // Stays false if no inner vertex lands within 1.0, one sample step, of the turn, so a missing
    // split fails as well as a wrong join.
    bool sawCornerAtTurn = false;
    for (size_t i = 1; i + 1 < corner.verts.size(); ++i)
        if (std::fabs(corner.verts[i]->pos.x - 40) < 1.0 && std::fabs(corner.verts[i]->pos.y) < 1.0)
            sawCornerAtTurn = corner.verts[i]->join == SplineFitTarget::ICorner;
    EXPECT_TRUE(sawCornerAtTurn);
}

TEST(SplineFitCarving, FewerThanTwoSamplesAddNothing)
{
    FakeOutline outline;
    QVector<Point3d<double>> one{Point3d<double>(1, 1, 0)};
    SplineUtil::splineFit(one, &outline, false);
    EXPECT_TRUE(outline.verts.empty());
}
