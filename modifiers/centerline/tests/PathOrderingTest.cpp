#include "modifiers/centerline/PathTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using MPoint = QelMath::Point3d;
using QelMath::Point2d;
using Voronoi::CenterlineSegment;
using Voronoi::ChainList;
using Voronoi::SegmentChain;

namespace {

// A chain through the points, one straight piece between each pair.
std::unique_ptr<SegmentChain> through(std::initializer_list<MPoint> points)
{
    auto c = std::make_unique<SegmentChain>();
    const MPoint* previous = nullptr;
    for (const MPoint& p : points) {
        if (previous)
            c->append(CenterlineSegment(*previous, p));
        previous = &p;
    }
    return c;
}

struct Step
{
    double x, y, z;
};

std::vector<Step> pointsOf(const Path* p)
{
    std::vector<Step> out;
    PathIterator it(p);
    double x, y, z;
    for (bool ok = it.first(x, y, z); ok; ok = it.next(x, y, z))
        out.push_back({x, y, z});
    return out;
}

} // namespace

TEST(PathOrdering, NoChainsGiveOneEmptyPath)
{
    MPoint last(-100, -100, -100);
    const PathList paths = PathTools::outputPaths(ChainList(), 4, &last);
    ASSERT_EQ(paths.count(), 1);
    EXPECT_TRUE(paths.at(0)->isEmpty());
    EXPECT_EQ(paths.at(0)->scale(), 4);
    EXPECT_EQ(last, MPoint(-100, -100, -100));
}

TEST(PathOrdering, MovesPutStepsOfOneCellAndHoverAtLeast)
{
    // From depth 0.2 to 1.0 over 1.28 (12.8 cells at scale 10): twelve
    // steps and the end, every depth at or below 0.5 put as 0.5.
    Path p(10);
    PathTools::pathMove(&p, MPoint(0, 0, 0.2), MPoint(1, 0, 1.0), false);
    const std::vector<Step> steps = pointsOf(&p);
    // The moves land on cells 1 to 10 (a, the start, is not put); a cell
    // keeps the depth of the last move into it.
    ASSERT_EQ(steps.size(), 10u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].x, (i + 1) / 10.0);
        EXPECT_GE(steps[i].z, 0.5);
        if (i > 0) {
            EXPECT_GE(steps[i].z, steps[i - 1].z);
        }
    }
    EXPECT_EQ(steps.front().z, 0.5); // 0.2625 put as 0.5
    EXPECT_EQ(steps[3].z, 0.5);      // 0.4875 likewise (the fifth move)
    EXPECT_EQ(steps[4].z, 0.6);      // 0.6375 as it is (the seventh)
    EXPECT_EQ(steps.back().z, 1.0);

    // Exact depths keep the shallow part.
    Path q(10);
    PathTools::pathMove(&q, MPoint(0, 0, 0.2), MPoint(1, 0, 1.0), true);
    EXPECT_EQ(pointsOf(&q).front().z, 0.3);

    // A ramp at the last point, one cell of depth at a time: the path holds
    // the depth the ramp ends at.
    PathTools::rampZ(&q, 0.5);
    EXPECT_EQ(pointsOf(&q).back().z, 0.5);
    Path empty(10);
    PathTools::rampZ(&empty, 3); // nothing to ramp from
    EXPECT_TRUE(empty.isEmpty());
}

TEST(PathOrdering, NearbyEndsAreSnappedAndCarvedInOneWalk)
{
    ChainList chains;
    chains.push_back(through({MPoint(0, 0, 1), MPoint(10, 0, 1)}));
    chains.push_back(through({MPoint(10.005, 0.005, 1), MPoint(10, 10, 1)}));
    MPoint last(-100, -100, -100);
    const PathList paths = PathTools::outputPaths(chains, 1, &last);
    ASSERT_EQ(paths.count(), 1);
    EXPECT_EQ(chains[1]->startPoint(), MPoint(10, 0, 1));
    // Carved from the free end nearest the tool, through the shared end.
    const std::vector<Step> steps = pointsOf(paths.at(0));
    EXPECT_EQ(steps.front().x, 1);
    EXPECT_EQ(steps.front().y, 0);
    EXPECT_EQ(steps.back().x, 10);
    EXPECT_EQ(steps.back().y, 10);
    EXPECT_EQ(last, MPoint(10, 10, 1));
    EXPECT_TRUE(paths.at(0)->marks().empty());
}

TEST(PathOrdering, LiftsOnlyWhenTheNextChainStartsAway)
{
    for (const double gap : {0.4, 0.6}) {
        ChainList chains;
        chains.push_back(through({MPoint(0, 0, 1), MPoint(10, 0, 1)}));
        chains.push_back(through({MPoint(10, gap, 1), MPoint(10, 10, 1)}));
        MPoint last(-5, 0, 0);
        const PathList paths = PathTools::outputPaths(chains, 8, &last);
        EXPECT_EQ(paths.count(), gap < 0.5 ? 1 : 2) << gap;
        EXPECT_FALSE(paths.at(0)->isEmpty());
    }
}

TEST(PathOrdering, AStarRetracesAtHoverDepthInsteadOfLifting)
{
    // Three arms meeting at (10, 10) at depth 3, free ends at depth 1.
    ChainList chains;
    chains.push_back(through({MPoint(0, 10, 1), MPoint(10, 10, 3)}));
    chains.push_back(through({MPoint(10, 10, 3), MPoint(20, 10, 1)}));
    chains.push_back(through({MPoint(10, 10, 3), MPoint(10, 0, 1)}));
    MPoint last(0, 0, 0);
    const int scale = 4;
    const PathList paths = PathTools::outputPaths(chains, scale, &last);
    ASSERT_EQ(paths.count(), 1);
    const Path* p = paths.at(0);
    // Started at the nearest free end, the earlier of the two 10 away:
    // (0, 10). One retrace, bracketed by two marks of value 0.
    ASSERT_EQ(p->marks().size(), 2u);
    EXPECT_EQ(p->marks()[0].second, 0);
    EXPECT_EQ(p->marks()[1].second, 0);
    const int from = p->marks()[0].first, to = p->marks()[1].first;
    EXPECT_LT(from, to);
    std::vector<Step> steps;
    {
        PathIterator it(p);
        double x, y, z;
        int i = 0;
        for (bool ok = it.first(x, y, z); ok; ok = it.next(x, y, z), ++i)
            if (i >= from && i <= to)
                steps.push_back({x, y, z});
    }
    // The retrace runs back along the carved arm at hover depth and ends at
    // the branch point at its own depth.
    ASSERT_GT(steps.size(), 8u);
    for (size_t i = 1; i + 1 < steps.size(); ++i)
        EXPECT_EQ(steps[i].z, PathTools::HOVER_Z) << i;
    EXPECT_EQ(steps.back().x, 10);
    EXPECT_EQ(steps.back().y, 10);
    EXPECT_EQ(steps.back().z, 3);
    // Everything carved, ending at the last arm's free end.
    const std::vector<Step> all = pointsOf(p);
    EXPECT_EQ(all.front().x, 0.25);
    EXPECT_EQ(all.front().y, 10);
    EXPECT_EQ(last.z, 1);
    EXPECT_TRUE(last == MPoint(20, 10, 1) || last == MPoint(10, 0, 1));
}

TEST(PathOrdering, ALoopGetsTwoEndsAndIsCarvedInOnePass)
{
    ChainList chains;
    chains.push_back(through({MPoint(0, 0, 1), MPoint(10, 0, 1), MPoint(10, 10, 1), MPoint(0, 0, 1)}));
    MPoint last(0, 0, 0);
    const PathList paths = PathTools::outputPaths(chains, 1, &last);
    ASSERT_EQ(paths.count(), 1);
    const std::vector<Step> steps = pointsOf(paths.at(0));
    EXPECT_EQ(steps.back().x, 0);
    EXPECT_EQ(steps.back().y, 0);
    EXPECT_EQ(steps.size(), 10u + 10u + 10u); // the diagonal in ten diagonal steps
    EXPECT_TRUE(paths.at(0)->marks().empty());
}
