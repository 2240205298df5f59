/*
 * Checks the numbering of neighbouring grid cells, the mask an outline paints into an integer map,
 * and the walks that write a curve into a map of cells. The maps are flat vectors in row order, so
 * cell (x, y) of a map w wide is at y * w + x, less the map's origin when it has one. Outlines are
 * built by square() and painted through SmPath::map, single curves by segment() and painted
 * through SmMap::mapCurve. Several tests set cells around or inside the map beforehand, so that a
 * write that should not happen shows up as a changed value.
 */
#include "curves/path/Indexer.h"
#include "curves/path/SmMap.h"
#include "curves/path/SmPath.h"

#include "curves/kernel/IwThreadedContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {
// Gives a degree 3 straight curve that the caller must delete; the tests hold it in a unique_ptr.
IwBSplineCurve* segment(double x0, double y0, double z0, double x1, double y1, double z1)
{
    IwBSplineCurve* c = nullptr;
    IwBSplineCurve::CreateLineSegment(
        *IwThreadedContext::getContext(), 3, IwVector3d(x0, y0, z0), IwVector3d(x1, y1, z1), c);
    return c;
}

// Joins four sides through (x0, y0), (x1, y0), (x1, y1) and (x0, y1). The first corner is repeated
// as a fifth point so that pts[i + 1] closes the outline when i is 3.
SmPath square(double x0, double y0, double side)
{
    SmPath p;
    const double x1 = x0 + side, y1 = y0 + side;
    const double pts[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 4; ++i) {
        auto* c = new SmCurve();
        c->makeLine(pts[i][0], pts[i][1], 0, pts[i + 1][0], pts[i + 1][1], 0);
        p.append(c);
    }
    p.resetBoundingBox();
    return p;
}
} // namespace

TEST(Indexer, NeighboursOfAThreeByThreeGrid)
{
    // Cells count row by row from 0 at the top left, so cell 4 is the centre and 8 the last.
    Indexer g(3, 3);
    struct Case
    {
        int got, want;
    };
    // A missing neighbour is -1: cell 3 starts a row and has no left, cell 5 ends one and has no
    // right. Cell 9 lies past the grid, so even its left, which would be 8, is refused.
    for (const Case& c : {Case {g.topOf(1), -1}, Case {g.bottomOf(1), 4}, Case {g.leftOf(3), -1},
             Case {g.rightOf(5), -1}, Case {g.topLeftOf(4), 0}, Case {g.bottomRightOf(4), 8},
             Case {g.bottomLeftOf(6), -1}, Case {g.leftOf(9), -1}, Case {g.bottomOf(9), -1},
             Case {g.topRightOf(9), -1}, Case {g.neighborOf(4, Indexer::TopRight), 2}})
        EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(Indexer::oppositeNeighborOf(Indexer::TopLeft), Indexer::BottomRight);
    EXPECT_EQ(Indexer::oppositeNeighborOf(Indexer::TopRight), Indexer::BottomLeft);
    // The step is in columns and rows: cell 4 is at (1, 1) and cell 0 at (0, 0), hence (-1, -1).
    // Cells 0 and 8 do not touch, which gives (0, 0).
    EXPECT_EQ(g.toNeighbor(4, 0), std::make_pair(-1.0, -1.0));
    EXPECT_EQ(g.toNeighbor(0, 8), std::make_pair(0.0, 0.0));
    EXPECT_TRUE(g.areHorizontalNeighbors(3, 4));
    EXPECT_FALSE(g.areHorizontalNeighbors(2, 3)); // across a row end
    EXPECT_TRUE(g.areVerticalNeighbors(1, 4));
    EXPECT_TRUE(g.areDiagonalNeighbors(0, 4));
    EXPECT_TRUE(g.areNeighbors(4, 8));
    EXPECT_FALSE(g.areNeighbors(0, 8));
    // The centre cell has all eight neighbours, so the -1 here comes from a direction value that
    // names none.
    EXPECT_EQ(g.neighborOf(4, Indexer::Neighbors(9)), -1);

    Indexer::NeighborIterator it;
    int n = 0;
    for (; !it.atEnd(); it.next())
        ++n;
    EXPECT_EQ(n, 8);
}

TEST(OutlineMask, PaddedSquareIsInsideOutlineOutside)
{
    SmPath p = square(10, 20, 8);
    // The mask spans 7 to 21 in x, three cells beyond the sides at 10 and 18, and does the same in
    // y.
    const int x0 = 10 - 3, y0 = 20 - 3, w = 8 + 7, h = 8 + 7;
    std::vector<unsigned short> mask(size_t(w * h), 0);
    ASSERT_TRUE(p.map(mask.data(), x0, y0, w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int bx = x + x0, by = y + y0;
            const bool onEdge = (bx == 10 || bx == 18) && by >= 20 && by <= 28;
            const bool onEdge2 = (by == 20 || by == 28) && bx >= 10 && bx <= 18;
            const bool inside = bx > 10 && bx < 18 && by > 20 && by < 28;
            // The outline is 1, the interior 0 and the surroundings 2. The mask starts at 0, so
            // the interior must end as it began.
            const int want = onEdge || onEdge2 ? 1 : inside ? 0 : 2;
            ASSERT_EQ(mask[size_t(y * w + x)], want) << bx << "," << by;
        }
    }
}

TEST(OutlineMask, UnpaddedMaskIsRefusedAndNothingIsWrittenOutside)
{
    SmPath p = square(0, 0, 8);
    // Guard cells before and after the mask catch any write beyond it.
    const int w = 6, h = 6;
    // The guards hold 7, a value that is none of the mask's own 0, 1 and 2.
    std::vector<unsigned short> buffer(size_t(w * h) + 2 * 64, 7);
    unsigned short* mask = buffer.data() + 64;
    std::fill(mask, mask + w * h, 0);
    // The square reaches 8 but the mask ends at cell 5 and starts right on the outline, so there
    // is no margin around it.
    EXPECT_FALSE(p.map(mask, 0, 0, w, h));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(buffer[size_t(i)], 7);
        EXPECT_EQ(buffer[buffer.size() - 1 - size_t(i)], 7);
    }
}

TEST(CurveRaster, MarkingWalkGivesAGaplessChain)
{
    struct Case
    {
        double x0, y0, x1, y1;
    };
    // A shallow slope, a level run, and a steeper line that runs backwards in x.
    for (const Case& c : {Case {0.2, 0.1, 37.3, 21.8}, Case {2, 5, 40, 5}, Case {30, 2, 3, 29}}) {
        std::unique_ptr<IwBSplineCurve> curve(segment(c.x0, c.y0, 0, c.x1, c.y1, 0));
        const int w = 45, h = 35;
        std::vector<unsigned short> map(size_t(w * h), 0);
        SmMap().mapCurve(curve.get(), map.data(), 0, 0, w, h);
        // Walk from the start cell: every mark must reach the end cell through
        // 8-neighbours, and a straight horizontal run marks one cell per column.
        int marks = 0;
        for (unsigned short v : map)
            marks += v;
        const int sx = roundCell(c.x0), sy = roundCell(c.y0), ex = roundCell(c.x1), ey = roundCell(c.y1);
        EXPECT_EQ(map[size_t(sy * w + sx)], 1);
        EXPECT_EQ(map[size_t(ey * w + ex)], 1);
        std::vector<int> seen(map.size(), 0);
        std::vector<int> stack {sy * w + sx};
        int reached = 0;
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            // A cell can be pushed by several neighbours before it is popped, so the check is made
            // here to count it once.
            if (seen[size_t(i)] || !map[size_t(i)])
                continue;
            seen[size_t(i)] = 1;
            ++reached;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = i % w + dx, ny = i / w + dy;
                    if (nx >= 0 && nx < w && ny >= 0 && ny < h)
                        stack.push_back(ny * w + nx);
                }
        }
        // The sum of the marks equals the cells reached just when every mark is 1 and no cell is
        // cut off from the start.
        EXPECT_EQ(reached, marks);
        // One step moves at most one column and one row, so from (30, 2) to (3, 29) at least 28
        // cells are needed.
        EXPECT_GE(marks, std::max(std::abs(ex - sx), std::abs(ey - sy)) + 1);
        if (c.y0 == c.y1) {
            EXPECT_EQ(marks, std::abs(ex - sx) + 1);
        }
    }
}

TEST(CurveRaster, MarkingWalkWritesOnlyInsideTheMap)
{
    // The line runs in from x = -20 and out to x = 40, while the map has columns 0 to 9.
    std::unique_ptr<IwBSplineCurve> curve(segment(-20, 3, 0, 40, 3, 0));
    const int w = 10, h = 6;
    std::vector<unsigned short> buffer(size_t(w * h) + 200, 0);
    SmMap().mapCurve(curve.get(), buffer.data() + 100, 0, 0, w, h);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(buffer[size_t(i)], 0);
        EXPECT_EQ(buffer[buffer.size() - 1 - size_t(i)], 0);
    }
    int marks = 0;
    for (int x = 0; x < w; ++x)
        marks += buffer[size_t(100 + 3 * w + x)];
    EXPECT_EQ(marks, w);
}

TEST(CurveRaster, ValuedWalkRaisesOnlyLowerOrEmptyCells)
{
    const int w = 8, h = 3;
    // Here -1 means an empty cell, which is why -2 may replace it although it is lower.
    std::vector<double> cells(size_t(w * h), -1.0);
    cells[size_t(1 * w + 2)] = 5.0;
    cells[size_t(1 * w + 3)] = -3.0;
    double* map = cells.data();
    std::unique_ptr<IwBSplineCurve> curve(segment(-4, 1, 0, 20, 1, 0));
    SmMap().mapCurve(curve.get(), -2.0, map, 0, 0, w, h);
    EXPECT_DOUBLE_EQ(cells[size_t(1 * w + 0)], -2.0); // empty takes even a negative value
    EXPECT_DOUBLE_EQ(cells[size_t(1 * w + 2)], 5.0); // higher stays
    EXPECT_DOUBLE_EQ(cells[size_t(1 * w + 3)], -2.0); // lower is raised
    EXPECT_DOUBLE_EQ(cells[size_t(0 * w + 0)], -1.0);
    // A second walk with the same value must change nothing.
    std::vector<double> once = cells;
    SmMap().mapCurve(curve.get(), -2.0, map, 0, 0, w, h);
    EXPECT_EQ(cells, once);
}

TEST(CurveRaster, HeightWalkRoundsHalfAwayFromZero)
{
    const int w = 6, h = 2;
    std::vector<double> cells(size_t(w * h), -1.0);
    // A cell below the coming height, so that the rounding of a negative one can be seen: -2.5
    // becomes -3, which is above -5.
    cells[size_t(w + 4)] = -5.0;
    double* map = cells.data();
    std::unique_ptr<IwBSplineCurve> up(segment(0, 0, 2.5, 5, 0, 2.5));
    SmMap().mapCurve(up.get(), map, 0, 0, w, h);
    EXPECT_DOUBLE_EQ(cells[0], 3.0);
    std::unique_ptr<IwBSplineCurve> down(segment(0, 1, -2.5, 5, 1, -2.5));
    SmMap().mapCurve(down.get(), map, 0, 0, w, h);
    EXPECT_DOUBLE_EQ(cells[size_t(w + 0)], -1.0); // empty (-1) is not below -2.5
    EXPECT_DOUBLE_EQ(cells[size_t(w + 4)], -3.0);
}
