/*
 * Checks the geometry that joins path segments: outward end tangents, the ends of composite
 * curves, ray crossings and the fillets built from them. A fillet extends the end tangent of the
 * first segment and the start tangent of the second; where these rays or their normals meet
 * decides the corner point or the arc centre. Tangents therefore have to point away from their
 * segment, and the later tests rest on the direction rules checked first. Fillets come back as raw
 * pointers, which the tests hand to unique_ptr.
 */
#include "foundation/math/Segment.h"

#include <gtest/gtest.h>
#include <memory>

using namespace QelMath;

namespace {

// Compares the direction with its length, so a tangent of (-10, 0) does not pass for (-1, 0).
void expectRay(const Ray& r, Point2d origin, Vector2d dir)
{
    EXPECT_EQ(r.origin, origin);
    EXPECT_EQ(r.direction, dir);
}

// Takes ownership of a fillet's segments.
std::vector<std::unique_ptr<Segment>> own(const QList<Segment*>& list)
{
    // Holding the pointers here frees the segments even when an ASSERT leaves the test early.
    std::vector<std::unique_ptr<Segment>> v;
    for (Segment* s : list)
        v.emplace_back(s);
    return v;
}

} // namespace

TEST(Segment, EndTangentsLeaveTheSegment)
{
    const Line line(Point2d(0, 0), Point2d(10, 0));
    expectRay(line.getStartTangent(), {0, 0}, {-10, 0});
    expectRay(line.getEndTangent(), {10, 0}, {10, 0});

    // An arc's tangent is as long as its radius, here 2, and perpendicular to it. Setting reversed
    // flips both directions but leaves the end points alone.
    Arc arc(Point2d(10, 0), Point2d(10, 2), Point2d(12, 2));
    expectRay(arc.getStartTangent(), {10, 0}, {-2, 0});
    expectRay(arc.getEndTangent(), {12, 2}, {0, 2});
    arc.reversed = true;
    expectRay(arc.getStartTangent(), {10, 0}, {2, 0});
    expectRay(arc.getEndTangent(), {12, 2}, {0, -2});

    const Bezier bez(Point2d(0, 0), Point2d(1, 1), Point2d(2, 1), Point2d(3, 0));
    // A curve's tangent is the end point minus its neighbouring control point: (0, 0) - (1, 1) =
    // (-1, -1).
    expectRay(bez.getStartTangent(), {0, 0}, {-1, -1});
    expectRay(bez.getEndTangent(), {3, 0}, {1, -1});
    const Bezier bare(Point2d(4, 4), Point2d(5, 5));
    EXPECT_EQ(bare.control1, Point2d(0, 0)); // control points at the origin
    EXPECT_EQ(bare.kind, Segment::BezierKind);
}

TEST(Segment, PolyBezierEndsAreThoseOfItsPieces)
{
    // The ends are read from the pieces, so without any the constructor's points do not show.
    PolyBezier empty(Point2d(3, 3), Point2d(4, 4));
    EXPECT_EQ(empty.startPt(), Point2d(0, 0));
    EXPECT_EQ(empty.endPt(), Point2d(0, 0));
    empty.setStartPt(Point2d(9, 9)); // nothing to move
    expectRay(empty.getStartTangent(), {0, 0}, {0, 0});
    EXPECT_EQ(empty.hitIndex, -1);

    PolyBezier run;
    run.append(new Bezier(Point2d(0, 0), Point2d(0, 1), Point2d(1, 1), Point2d(1, 0)));
    run.append(new Bezier(Point2d(1, 0), Point2d(1, -1), Point2d(2, -1), Point2d(2, 0)));
    EXPECT_EQ(run.startPt(), Point2d(0, 0));
    EXPECT_EQ(run.endPt(), Point2d(2, 0));
    // The setters write through to the first and last piece and leave the control points in place,
    // so the end tangent becomes (3, 0) - (2, -1) = (1, 1).
    run.setStartPt(Point2d(-1, 0));
    run.setEndPt(Point2d(3, 0));
    EXPECT_EQ(run.piece(0)->startPt(), Point2d(-1, 0));
    EXPECT_EQ(run.piece(1)->endPt(), Point2d(3, 0));
    EXPECT_EQ(run.piece(1)->control2, Point2d(2, -1));
    expectRay(run.getEndTangent(), {3, 0}, {1, 1});

    Line a(Point2d(0, 0), Point2d(1, 0));
    Line b(Point2d(1.05, 0), Point2d(2, 0));
    // Order matters: the end of the first is compared with the start of the second. The gap is
    // 0.05 one way and 2 the other.
    EXPECT_TRUE(connected(&a, &b, 0.1));
    EXPECT_FALSE(connected(&b, &a, 0.1));
}

TEST(Segment, RayIntersection)
{
    // A hit needs both ray parameters to be at least zero, the origins included. In the first row
    // they are 0.2 and 0.25.
    struct Case { Ray a, b; bool hit; Point2d at; } cases[] = {
        {Ray({10, 0}, {10, 0}), Ray({12, 2}, {0, -8}), true, {12, 0}},
        {Ray({0, 0}, {1, 0}), Ray({0, 0}, {0, 1}), true, {0, 0}},      // meet at both origins
        {Ray({0, 0}, {1, 0}), Ray({5, 0}, {-1, 0}), false, {}},       // parallel
        {Ray({0, 0}, {1, 0}), Ray({-5, -5}, {0, 1}), false, {}},      // behind a's origin
        {Ray({0, 0}, {1, 1}), Ray({4, 0}, {-1, 1}), true, {2, 2}},
    };
    for (const Case& c : cases) {
        Point2d out(99, 99);
        EXPECT_EQ(findIntersection(c.a, c.b, &out), c.hit);
        if (c.hit) {
            EXPECT_NEAR(out.x, c.at.x, 1e-12);
            EXPECT_NEAR(out.y, c.at.y, 1e-12);
        }
    }
}

TEST(Segment, Fillets)
{
    const Line first(Point2d(0, 0), Point2d(10, 0));
    const Line second(Point2d(12, 2), Point2d(12, 10));

    auto corner = own(makeFillet(&first, &second, Corner));
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_EQ(corner[0]->kind, Segment::LineKind);
    EXPECT_EQ(corner[0]->startPt(), Point2d(10, 0));
    EXPECT_EQ(corner[0]->endPt(), Point2d(12, 0));
    EXPECT_EQ(corner[1]->startPt(), Point2d(12, 0));
    EXPECT_EQ(corner[1]->endPt(), Point2d(12, 2));

    auto bevel = own(makeFillet(&first, &second, Bevel));
    ASSERT_EQ(bevel.size(), 1u);
    EXPECT_EQ(bevel[0]->startPt(), Point2d(10, 0));
    EXPECT_EQ(bevel[0]->endPt(), Point2d(12, 2));

    // The centre is where the normals at the two joined ends cross: x = 10 from the first, y = 2
    // from the second, which gives radius 2.
    auto radius = own(makeFillet(&first, &second, Radius));
    ASSERT_EQ(radius.size(), 1u);
    ASSERT_EQ(radius[0]->kind, Segment::ArcKind);
    const Arc* arc = static_cast<const Arc*>(radius[0].get());
    EXPECT_EQ(arc->startPt(), Point2d(10, 0));
    EXPECT_EQ(arc->center, Point2d(10, 2));
    EXPECT_EQ(arc->endPt(), Point2d(12, 2));
    EXPECT_FALSE(arc->reversed);

    // Turning the other way: the right-hand normals meet, reversed set.
    const Line down(Point2d(12, -2), Point2d(12, -10));
    auto right = own(makeFillet(&first, &down, Radius));
    ASSERT_EQ(right.size(), 1u);
    const Arc* arc2 = static_cast<const Arc*>(right[0].get());
    EXPECT_EQ(arc2->center, Point2d(10, -2));
    EXPECT_TRUE(arc2->reversed);

    // Tangents pointing at each other along one line never meet.
    const Line ahead(Point2d(20, 0), Point2d(30, 0));
    EXPECT_TRUE(makeFillet(&first, &ahead, Corner).isEmpty());
    // A bevel does not need the tangents to meet; it only links an end to a start, here those of
    // the same line.
    auto zero = own(makeFillet(&first, &first, Bevel));
    EXPECT_EQ(zero.size(), 1u);
    EXPECT_TRUE(makeFillet(&first, &second, FilletType(7)).isEmpty());
}
