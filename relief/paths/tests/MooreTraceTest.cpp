#include "relief/paths/MooreTrace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Cells = std::vector<std::pair<int, int>>;

Cells cells(const Path& p)
{
    Cells out;
    PathIterator it(p);
    int x, y;
    for (bool ok = it.first(x, y); ok; ok = it.next(x, y))
        out.emplace_back(x, y);
    return out;
}

std::vector<unsigned short> mapOf(int w, int h, std::initializer_list<std::pair<int, int>> set)
{
    std::vector<unsigned short> m(size_t(w * h), 0);
    for (auto [x, y] : set)
        m[size_t(y * w + x)] = 100;
    return m;
}

} // namespace

TEST(MooreTrace, BlockIsTracedAlongItsBorder)
{
    const std::vector<unsigned short> block(9, 1);
    PathList paths = mooreTrace(block.data(), 3, 3, 0, 10, 20, -1);
    ASSERT_EQ(paths.count(), 1);
    const Path& p = *paths.at(0);
    EXPECT_EQ(p.scale(), 1);
    EXPECT_EQ(cells(p), (Cells{{10, 20}, {11, 20}, {12, 20}, {12, 21}, {12, 22},
                               {11, 22}, {10, 22}, {10, 21}, {10, 20}}));
}

TEST(MooreTrace, SingleCell)
{
    const auto m = mapOf(3, 3, {{1, 1}});
    EXPECT_EQ(mooreTrace(m.data(), 3, 3, 0, 0, 0, -1).count(), 0);

    PathList ring = mooreTrace(m.data(), 3, 3, 1, 0, 0, -1);
    ASSERT_EQ(ring.count(), 1);
    const Cells c = cells(*ring.at(0));
    EXPECT_EQ(c.front(), c.back());
    EXPECT_EQ(c.size(), 9u);
    for (auto [x, y] : c)
        EXPECT_EQ(std::max(std::abs(x - 1), std::abs(y - 1)), 1) << x << "," << y;
}

TEST(MooreTrace, LimitAndRetrace)
{
    // Two figures; the first met in row order is the right-hand one.
    const auto m = mapOf(9, 6, {{6, 1}, {7, 1}, {6, 2}, {7, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}});
    EXPECT_EQ(mooreTrace(m.data(), 9, 6, 0, 0, 0, -1).count(), 2);
    EXPECT_EQ(mooreTrace(m.data(), 9, 6, 0, 0, 0, 0).count(), 0);
    PathList one = mooreTrace(m.data(), 9, 6, 0, 0, 0, 1);
    ASSERT_EQ(one.count(), 1);
    EXPECT_EQ(cells(*one.at(0)).front(), std::make_pair(6, 1));

    std::vector<unsigned short> flags(m.size());
    for (size_t i = 0; i < m.size(); ++i)
        flags[i] = m[i] ? MooreFigure : 0;
    EXPECT_EQ(mooreTrace2(flags.data(), 9, 6, 0, 0, 0, -1).count(), 2);
    EXPECT_EQ(mooreTrace2(flags.data(), 9, 6, 0, 0, 0, -1).count(), 0);
}

TEST(MooreTrace, PensTouchWithoutOverlap)
{
    Pen empty;
    const auto m = mapOf(3, 3, {{0, 1}, {1, 0}, {1, 1}, {2, 1}, {1, 2}});
    std::vector<unsigned short> f(m.size());
    for (size_t i = 0; i < m.size(); ++i)
        f[i] = m[i] ? MooreFigure : 0;
    EXPECT_TRUE(inFigure(f.data(), 3, 3, 1, 1, empty, MooreFigure));
    EXPECT_FALSE(inFigure(f.data(), 3, 3, 0, 1, empty, MooreFigure));
    Pen pen;
    pen.add(1, 1);
    EXPECT_TRUE(inFigure(f.data(), 3, 3, 0, 0, pen, MooreFigure));
    EXPECT_FALSE(inFigure(f.data(), 3, 3, 1, 1, pen, MooreFigure));
    EXPECT_FALSE(inFigure(f.data(), 3, 3, 2, 2, pen, MooreFigure)); // off the map
}

TEST(MooreTrace, ExcludedCellsAreNotCovered)
{
    // A single cell traced at distance 1, with one corner of its ring
    // excluded: the path goes round it by the diagonal.
    std::vector<unsigned short> f(25, 0);
    f[2 * 5 + 2] = MooreFigure;
    f[3 * 5 + 3] = MooreExcluded;
    PathList ring = mooreTrace2(f.data(), 5, 5, 1, 0, 0, -1);
    ASSERT_EQ(ring.count(), 1);
    const Cells c = cells(*ring.at(0));
    EXPECT_EQ(c.front(), c.back());
    EXPECT_EQ(c.size(), 8u);
    EXPECT_EQ(std::count(c.begin(), c.end(), std::make_pair(3, 3)), 0);
    EXPECT_EQ(f[3 * 5 + 3], MooreExcluded); // left as the caller set it
}

namespace {

std::vector<unsigned short> discs(int w, int h, std::initializer_list<std::array<int, 3>> list)
{
    std::vector<unsigned short> m(size_t(w) * h, 0);
    for (const auto& [cx, cy, r] : list)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    m[size_t(y) * w + x] = 1;
    return m;
}

int closedCount(const PathList& paths)
{
    int n = 0;
    for (int i = 0; i < paths.count(); ++i)
        n += paths.at(i)->isClosed() ? 1 : 0;
    return n;
}

} // namespace

// One closed path per outline and per hole, whatever the pen: a band of
// cells at the pen's distance is wider than one cell in places, and neither
// its spare cells nor a cell the walk passes twice may split it.
TEST(MooreTrace, OneClosedPathPerOutlineAndHole)
{
    const auto disc = discs(15, 15, {{7, 7, 3}});
    for (int pen : {0, 1, 2, 3, 4}) {
        PathList paths = mooreTrace(disc.data(), 15, 15, pen, 0, 0, -1);
        EXPECT_EQ(paths.count(), 1) << "pen " << pen;
        EXPECT_EQ(closedCount(paths), paths.count()) << "pen " << pen;
    }
    // Four overlapping discs enclose a hole whose widest inscribed circle
    // has a radius of about 22.
    const int side = 300;
    const auto four = discs(side, side, {{85, 85, 70}, {215, 85, 70}, {85, 215, 70}, {215, 215, 70}});
    for (int pen : {0, 4, 16, 20}) {
        PathList paths = mooreTrace(four.data(), side, side, pen, 0, 0, -1);
        EXPECT_EQ(paths.count(), 2) << "pen " << pen;
        EXPECT_EQ(closedCount(paths), paths.count()) << "pen " << pen;
    }
    // A pen wider than the hole leaves only the outline.
    PathList wide = mooreTrace(four.data(), side, side, 30, 0, 0, -1);
    EXPECT_EQ(wide.count(), 1);
    EXPECT_EQ(closedCount(wide), 1);
}

// Every traced cell is one a pen of that radius may stand on: it touches a
// figure cell with its rim and covers no figure or excluded cell.
TEST(MooreTrace, TracedCellsTouchWithoutCovering)
{
    const int w = 40, h = 30;
    auto m = discs(w, h, {{12, 12, 5}, {27, 16, 7}, {20, 24, 3}});
    std::vector<unsigned short> base(m.size());
    for (size_t i = 0; i < m.size(); ++i)
        base[i] = m[i] ? MooreFigure : 0;
    base[size_t(3) * w + 30] = MooreExcluded;
    base[size_t(12) * w + 20] = MooreExcluded;
    for (int radius : {1, 2, 3, 5}) {
        Pen rim, disc;
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x) {
                const int d = int(std::trunc(std::sqrt(double(x * x + y * y)) + 0.5));
                if (d == radius)
                    rim.add(x, y);
                else if (d < radius)
                    disc.add(x, y);
            }
        std::vector<unsigned short> f = base;
        PathList paths = mooreTrace2(f.data(), w, h, radius, 0, 0, -1);
        ASSERT_GT(paths.count(), 0) << radius;
        for (int i = 0; i < paths.count(); ++i)
            for (auto [x, y] : cells(*paths.at(i))) {
                EXPECT_TRUE(inFigure(base.data(), w, h, x, y, rim, MooreFigure)) << x << "," << y;
                EXPECT_FALSE(inFigure(base.data(), w, h, x, y, disc, MooreFigure | MooreExcluded))
                    << x << "," << y << " radius " << radius;
            }
    }
}
