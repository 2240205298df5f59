/*
 * Checks how the double and int rectangles treat edges, rounding and emptiness. Expected values
 * are spelled as four edges, while many inputs use origin plus size, so the comparisons also tie
 * the two forms together. The types part ways on union: the double one lets the zero rectangle
 * count as a point at the origin, the int one replaces a left operand that lacks width or height.
 * They agree that a touching intersection stays flat and a disjoint one gives the default
 * rectangle.
 */
#include "foundation/math/Rect.h"

#include <gtest/gtest.h>

using namespace QelMath;

namespace {
// Goes through setCoords because the four-number constructor takes origin and size: Rect2d(1, 2,
// 3, 4) has the edges 1, 2, 4, 6.
Rect2d edges(double l, double t, double r, double b)
{
    Rect2d x;
    x.setCoords(l, t, r, b);
    return x;
}
Rect2di iedges(int l, int t, int r, int b)
{
    Rect2di x;
    x.setCoords(l, t, r, b);
    return x;
}
} // namespace

TEST(Rect2d, ConstructionAndQueries)
{
    const Rect2d r(1, 2, 3, 4);
    EXPECT_EQ(r, edges(1, 2, 4, 6));
    EXPECT_EQ(r.center(), Point2d(2.5, 4));
    EXPECT_EQ(Rect2d(r, 1), edges(0, 1, 5, 7));
    EXPECT_EQ(Rect2d(Size2d(3, 4)), edges(0, 0, 3, 4));
    // Width and height keep their sign: (0 - 4) * (2 - 0) = -8.
    EXPECT_DOUBLE_EQ(edges(4, 0, 0, 2).area(), -8); // inverted
    EXPECT_EQ(r.padded(1), edges(0, 1, 5, 7));
    EXPECT_EQ(r.centered(Point2d(0, 0)), edges(-1.5, -2, 1.5, 2));
    EXPECT_EQ(r.translated(Vector2d(1, -1)), edges(2, 1, 5, 5));
}

TEST(Rect2d, ContainmentIncludesEdgesButFuzzyIsStrict)
{
    const Rect2d r = edges(0, 0, 10, 10);
    // The tolerance moves the edges outward but the comparison stays strict: with 1, 10.5 < 11
    // passes and 11 fails; with 0, a point on the edge fails.
    struct Case { Point2d p; bool in; bool fuzzy0; bool fuzzy1; } cases[] = {
        {{0, 0}, true, false, true},
        {{10, 5}, true, false, true},
        {{5, 5}, true, true, true},
        {{10.5, 5}, false, false, true},
        {{11, 5}, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.contains(c.p), c.in) << c.p.x;
        EXPECT_EQ(r.fuzzyContains(c.p, 0), c.fuzzy0) << c.p.x;
        EXPECT_EQ(r.fuzzyContains(c.p, 1), c.fuzzy1) << c.p.x;
    }
    EXPECT_TRUE(r.contains(edges(0, 0, 10, 10)));
    EXPECT_FALSE(r.fuzzyContains(edges(0, 0, 10, 10), 0));
    EXPECT_TRUE(r.intersects(edges(10, 10, 20, 20))); // touching counts
    EXPECT_FALSE(r.intersects(edges(10.1, 0, 20, 20)));
}

TEST(Rect2d, UnionAndIntersection)
{
    Rect2d z;
    z |= Rect2d(5, 5, 1, 1);
    EXPECT_EQ(z, edges(0, 0, 6, 6)); // the zero rectangle is not empty
    EXPECT_EQ(edges(1, 1, 2, 2) | Point2d(-1, 5), edges(-1, 1, 2, 5));

    const Rect2d a = edges(0, 0, 10, 10);
    EXPECT_EQ(a & edges(5, 5, 20, 20), edges(5, 5, 10, 10));
    EXPECT_EQ(a & edges(10, 2, 20, 4), edges(10, 2, 10, 4)); // touching: zero width
    EXPECT_EQ(a & edges(11, 2, 20, 4), Rect2d());
    Rect2d b = a;
    b &= edges(20, 20, 30, 30);
    EXPECT_EQ(b, Rect2d());
}

TEST(Rect2d, QRectRoundsOriginAndSize)
{
    // QRect::right() is inclusive, 0 + 10 - 1 = 9, and that value becomes the edge, so the width
    // drops from 10 to 9.
    EXPECT_EQ(Rect2d(QRect(0, 0, 10, 10)).qRect().width(), 9);
    EXPECT_EQ(edges(0.5, 1.49, 10.5, 4).qRect(), QRect(1, 1, 10, 3));
    // Halves round upward, also below zero: -2.5 gives -2, -2.7 gives -3.
    EXPECT_EQ(edges(-2.5, -2.7, 1.5, 0.8).qRect(), QRect(-2, -3, 4, 4));
    // The height is rounded by itself: -0.7 + 1.2 = 0.5 gives 1, where rounding both edges to -1
    // would leave 0.
    EXPECT_EQ(edges(-3.5, -1.2, -0.5, -0.7).qRect(), QRect(-3, -1, 3, 1));
    Rect2d r(1, 2, 3, 4);
    r *= 2;
    EXPECT_EQ(r, edges(2, 4, 8, 12));
    r /= 4;
    EXPECT_EQ(r, edges(0.5, 1, 2, 3));
}

TEST(Rect2di, ConstructionAndConversions)
{
    EXPECT_EQ(Rect2di(Rect2d(0.2, 0.2, 1.5, 1.5)), iedges(0, 0, 2, 2));
    EXPECT_EQ(Rect2di(Rect2d(0.2, 0.2, 1.5, 1.5), 1), iedges(-1, -1, 3, 3));
    // Left and top round down, right and bottom round up, so the result covers the source: -0.5
    // and -1.5 give -1 and -2, 0.5 and -0.5 give 1 and 0.
    EXPECT_EQ(Rect2di(Rect2d(-0.5, -1.5, 1, 1)), iedges(-1, -2, 1, 0));
    const Rect2di q(QRect(0, 0, 10, 10));
    EXPECT_EQ(q.right, 9);
    EXPECT_EQ(q.qRect().width(), 9);
    EXPECT_EQ(Rect2di(QSize(3, 4)), iedges(0, 0, 3, 4));
    EXPECT_EQ(Rect2di(1, 2, 3, 4).size(), QSize(3, 4));
}

TEST(Rect2di, CentresOfOddAndEvenSizes)
{
    // Half of an odd extent rounds up: 5 gives 3 and 1 gives 1.
    struct Case { Rect2di r; Point2d rel; } cases[] = {
        {Rect2di(0, 0, 5, 4), {3, 2}},
        {Rect2di(10, 20, 4, 4), {2, 2}},
        {Rect2di(0, 0, 1, 1), {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.relCenter(), c.rel);
        EXPECT_EQ(c.r.absCenter(), c.rel.translated(c.r.left, c.r.top));
    }
    // The rounded relative centre (3, 2) is what lands on the target: left is 10 - 3 = 7, top is
    // 10 - 2 = 8.
    EXPECT_EQ(Rect2di(0, 0, 5, 4).centered(Point2d(10, 10)), iedges(7, 8, 12, 12));
}

TEST(Rect2di, UnionReplacesAnEmptyRectangle)
{
    Rect2di z;
    z |= Rect2di(5, 5, 1, 1);
    EXPECT_EQ(z, iedges(5, 5, 6, 6));
    EXPECT_EQ(Rect2di(0, 0, 2, 2) | Rect2di(5, 5, 1, 1), iedges(0, 0, 6, 6));
    // Empty in one direction is empty: a zero height or width is replaced
    // too, while a rectangle with both extents keeps its own edges.
    Rect2di flat = iedges(0, 3, 10, 3);
    flat |= Rect2di(5, 5, 1, 1);
    EXPECT_EQ(flat, iedges(5, 5, 6, 6));
    Rect2di thin = iedges(3, 0, 3, 10);
    thin |= Rect2di(5, 5, 1, 1);
    EXPECT_EQ(thin, iedges(5, 5, 6, 6));
    Rect2di unit = iedges(0, 0, 1, 1);
    unit |= Rect2di(5, 5, 1, 1);
    EXPECT_EQ(unit, iedges(0, 0, 6, 6));
    EXPECT_EQ(Rect2di(0, 0, 2, 2) | QPoint(-1, 4), iedges(-1, 0, 2, 4));
    EXPECT_EQ(Rect2di(0, 0, 10, 10) & Rect2di(10, 0, 5, 5), iedges(10, 0, 10, 5));
    EXPECT_EQ(Rect2di(0, 0, 10, 10) & Rect2di(11, 0, 5, 5), Rect2di());
    EXPECT_TRUE(Rect2di(0, 0, 10, 10).contains(QPoint(10, 10)));
    EXPECT_FALSE(Rect2di(0, 0, 10, 10).intersects(Rect2di(11, 0, 1, 1)));
}

TEST(Rect2di, ArithmeticTruncatesTowardZero)
{
    Rect2di r = iedges(-7, 7, 9, 11);
    r /= 2;
    EXPECT_EQ(r, iedges(-3, 3, 4, 5));
    Rect2di t = iedges(0, 0, 10, 10);
    // The sum is truncated, not the offset: 10 - 0.5 = 9.5 gives 9 while -0.5 gives 0, so the
    // width shrinks by one.
    t.translate(Point2d(-0.5, 0.7));
    EXPECT_EQ(t, iedges(0, 0, 9, 10));
    EXPECT_EQ(Rect2di(0, 0, 2, 2).translated(QPoint(1, 1)), iedges(1, 1, 3, 3));
}

TEST(RectDeathTest, DivisionByZeroIsFatal)
{
    // The statement runs in a child process, and the pattern is a regular expression, hence the
    // escaped parentheses.
    EXPECT_DEATH({ Rect2d r; r /= 0.0; }, "Rect2d::operator /=\\(\\): division by zero!");
    EXPECT_DEATH({ Rect2di r; r /= 0; }, "Rect2di::operator /=\\(\\): division by zero!");
}
