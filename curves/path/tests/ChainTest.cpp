/*
 * Checks how loose spline pieces are ordered, joined, trimmed and grouped, and how a composite of
 * such pieces is offset. The chain tests fill an Owned list with straight pieces from seg, let the
 * function under test edit that list in place, then read the end points back through startOf and
 * endOf. The offset tests feed pieces to a composite and judge the result by its box or its ends,
 * without assuming which side the flag selects.
 */
#include "curves/path/Chain.h"

#include "curves/SmCompositeCurve.h"
#include "curves/kernel/IwThreadedContext.h"

#include <gtest/gtest.h>

namespace {
// Arc length parametrization makes the parameter interval as long as the piece, so a line from 0
// to 10 spans 10. The caller owns the returned curve.
IwBSplineCurve* seg(double x0, double y0, double x1, double y1)
{
    IwBSplineCurve* c = nullptr;
    IwBSplineCurve::CreateLineSegment(
        *IwThreadedContext::getContext(), 3, IwVector3d(x0, y0, 0), IwVector3d(x1, y1, 0), c);
    c->ReparametrizeWithArcLength();
    return c;
}

IwVector3d startOf(const IwBSplineCurve* c)
{
    return c->PointAt(c->GetNaturalInterval().min);
}
IwVector3d endOf(const IwBSplineCurve* c)
{
    return c->PointAt(c->GetNaturalInterval().max);
}

// Deletes whatever the list holds when the test ends. A failing ASSERT returns from the test
// early, and the destructor still runs then.
struct Owned
{
    IwTA<IwBSplineCurve*> list;
    ~Owned()
    {
        for (IwBSplineCurve* c : list)
            delete c;
    }
};

// Every piece starts where the one before ended.
void expectConnected(const IwTA<IwBSplineCurve*>& list, double tol)
{
    // Starting at 1 means an empty or single-piece list passes, and the joint from last back to
    // first is not covered, so closed outlines need their own check.
    for (size_t i = 1; i < list.GetSize(); ++i)
        EXPECT_LT(endOf(list[i - 1]).DistanceBetween(startOf(list[i])), tol) << "joint " << i;
}
} // namespace

// The first piece is shorter than the tolerance and the two do not meet, yet the call returns 0
// and both stay.
TEST(Chain, TwoPiecesAreLeftAsTheyWere)
{
    Owned o;
    o.list.Add(seg(0, 0, 0.01, 0)); // a stub, kept
    o.list.Add(seg(5, 5, 9, 9));
    EXPECT_EQ(chainSplines(o.list, 0.1), 0);
    EXPECT_EQ(o.list.GetSize(), 2u);
}

TEST(Chain, ClosedOutlineOutOfOrderIsChainedAndCloses)
{
    Owned o;
    o.list.Add(seg(0, 0, 10, 0));
    o.list.Add(seg(10, 10, 0, 10));
    o.list.Add(seg(10, 0, 10, 10));
    o.list.Add(seg(0, 10, 0, 0));
    EXPECT_EQ(chainSplines(o.list, 0.1), 1);
    ASSERT_EQ(o.list.GetSize(), 4u);
    expectConnected(o.list, 1e-9);
    EXPECT_LT(endOf(o.list[3]).DistanceBetween(startOf(o.list[0])), 1e-9);
    // The input order was bottom, top, right, left. Starts at y 0 and then y 10 show that the
    // right side has moved ahead of the top.
    EXPECT_NEAR(startOf(o.list[1]).y, 0, 1e-9);
    EXPECT_NEAR(startOf(o.list[2]).y, 10, 1e-9);
}

TEST(Chain, JoinsBySnappingBridgingOrDropping)
{
    struct Case
    {
        double gap;
        size_t pieces;
        bool bridged;
    };
    // Gap 0.05: snapped at the midpoint. Gap 5: bridged with a cubic.
    // Gap 20 (beyond 100 x tolerance): the far piece is dropped.
    for (const Case& c : {Case {0.05, 3, false}, Case {5, 4, true}, Case {20, 2, false}}) {
        Owned o;
        o.list.Add(seg(0, 0, 10, 0));
        o.list.Add(seg(10, 0, 20, 0));
        o.list.Add(seg(20 + c.gap, 0, 60, 0));
        EXPECT_EQ(chainSplines(o.list, 0.1), 1);
        ASSERT_EQ(o.list.GetSize(), c.pieces) << c.gap;
        expectConnected(o.list, 1e-9);
        if (c.bridged) {
            // The bridge sits at index 2, between the second piece and the far one, which moves to
            // index 3.
            EXPECT_EQ(o.list[2]->GetDegree(), 3);
        }
    }
}

// Chaining here does not turn pieces round: the third one touches the chain only with its end, so
// it is dropped. fixListOfCurves reverses a piece in the same position.
TEST(Chain, PieceEndingAtTheChainIsNeverChained)
{
    Owned o;
    o.list.Add(seg(0, 0, 10, 0));
    o.list.Add(seg(10, 0, 20, 0));
    o.list.Add(seg(30, 0, 20, 0)); // arrives where the chain ends
    EXPECT_EQ(chainSplines(o.list, 0.1), 1);
    ASSERT_EQ(o.list.GetSize(), 2u);
    EXPECT_NEAR(endOf(o.list[1]).x, 20, 1e-9);
}

TEST(Chain, StubsAreRemovedFromTheEnds)
{
    Owned o;
    o.list.Add(seg(0, 0, 0.05, 0));
    // About 0.014 long, so both pieces fall below the tolerance of 0.1 and the list ends up empty.
    o.list.Add(seg(0, 0, 0.01, 0.01));
    removeSmallEndPieces(o.list, false, 0.1);
    EXPECT_TRUE(o.list.IsEmpty());

    o.list.Add(seg(0, 0, 10, 0));
    o.list.Add(seg(10, 0, 10.02, 0));
    removeSmallEndPieces(o.list, true, 0.1);
    EXPECT_EQ(o.list.GetSize(), 1u);
}

TEST(Chain, GroupingReversesAndDropsDuplicates)
{
    for (bool drop : {true, false}) {
        Owned o;
        o.list.Add(seg(0, 0, 10, 0));
        o.list.Add(seg(10, 0, 0, 0)); // the same piece reversed
        EXPECT_EQ(fixListOfCurves(o.list, 0.1, drop), 1);
        EXPECT_EQ(o.list.GetSize(), drop ? 1u : 2u);
    }
    // The chain grows from 10..20 at both ends to 0..30 and fills indices 0 to 2. The lone piece
    // counts as the second group and comes last.
    Owned o;
    o.list.Add(seg(10, 0, 20, 0));
    o.list.Add(seg(50, 50, 60, 60)); // a chain of its own
    o.list.Add(seg(10, 0, 0, 0)); // prepended, reversed
    o.list.Add(seg(30, 0, 20, 0)); // appended, reversed
    EXPECT_EQ(fixListOfCurves(o.list, 0.1, true), 2);
    ASSERT_EQ(o.list.GetSize(), 4u);
    expectConnected(
        IwTA<IwBSplineCurve*>(std::vector<IwBSplineCurve*> {o.list[0], o.list[1], o.list[2]}), 1e-9);
    EXPECT_NEAR(startOf(o.list[0]).x, 0, 1e-9);
    EXPECT_NEAR(endOf(o.list[2]).x, 30, 1e-9);
}

TEST(CompositeOffset, EmptyGivesNothing)
{
    SmCompositeCurve empty, out;
    EXPECT_EQ(empty.offset(2, true, true, &out), 0);
    EXPECT_EQ(out.getNumberOfCurves(), 0u);
}

TEST(CompositeOffset, ClosedOutlineClosesOnEitherSide)
{
    double widths[2];
    for (int side = 0; side < 2; ++side) {
        SmCompositeCurve square, out;
        const double p[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
        for (int i = 0; i < 4; ++i) {
            // The unique_ptr keeps ownership and frees the segment at the end of each pass, before
            // offset runs.
            std::unique_ptr<IwBSplineCurve> c(seg(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]));
            square.addCurve(c.get());
        }
        ASSERT_GT(square.offset(2, side == 1, true, &out), 0);
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        out.updateBoundingBox(minX, minY, maxX, maxY);
        widths[side] = maxX - minX;
        const IwBSplineCurve* first = out.pieces()[0];
        const IwBSplineCurve* last = out.pieces().GetLast();
        EXPECT_LT(startOf(first).DistanceBetween(endOf(last)), 1e-6);
    }
    // A side of 10 offset by 2 gives 10 + 2 + 2 = 14 outwards and 10 - 2 - 2 = 6 inwards. Taking
    // max and min leaves open which flag value means outwards.
    EXPECT_NEAR(std::max(widths[0], widths[1]), 14, 0.05);
    EXPECT_NEAR(std::min(widths[0], widths[1]), 6, 0.05);
}

TEST(CompositeOffset, OpenRailKeepsItsEndsAndReversingFlipsTheSide)
{
    double ys[2];
    for (int reversed = 0; reversed < 2; ++reversed) {
        SmCompositeCurve rail, out;
        std::unique_ptr<IwBSplineCurve> a(reversed ? seg(20, 0, 10, 0) : seg(0, 0, 10, 0));
        std::unique_ptr<IwBSplineCurve> b(reversed ? seg(10, 0, 0, 0) : seg(10, 0, 20, 0));
        rail.addCurve(a.get());
        rail.addCurve(b.get());
        ASSERT_GT(rail.offset(3, true, true, &out), 0);
        const IwVector3d s = startOf(out.pieces()[0]);
        const IwVector3d e = endOf(out.pieces().GetLast());
        EXPECT_NEAR(std::fabs(s.y), 3, 1e-6);
        EXPECT_NEAR(std::min(s.x, e.x), 0, 1e-6);
        EXPECT_NEAR(std::max(s.x, e.x), 20, 1e-6);
        ys[reversed] = s.y;
    }
    // The same flag on the same rail run backwards must land on the opposite side, so the two
    // heights are 3 and -3 in either order.
    EXPECT_NEAR(ys[0], -ys[1], 1e-6);
}
