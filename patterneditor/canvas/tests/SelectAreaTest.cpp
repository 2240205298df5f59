// Selection areas: handle picking and dragging, and writing add and
// subtract areas (rectangles and outlines) into a mask.
#include "patterneditor/canvas/SelectArea.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The mask as rows of '#' (selected) and '.'.
std::string picture(const Mask& m)
{
    std::string s;
    const QRect r = m.data->rect;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            s += m.data->isSet(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

Path closed(std::initializer_list<QPoint> pts)
{
    Path p;
    for (const QPoint& q : pts)
        p.put(q.x(), q.y(), 0);
    p.end();
    return p;
}

} // namespace

TEST(SelectArea, PickTable)
{
    SelectArea a(QRect(QPoint(10, 10), QPoint(40, 30)), SelectArea::Add);
    a.addRect(QRect(QPoint(20, 10), QPoint(60, 50)));
    const struct
    {
        int x, y, code;
    } cases[] = {
        {10, 10, 1},  // top-left corner, exact
        {13, 14, 0},  // exactly 5 from the corner: not nearer than 5
        {12, 13, 1},  // 3.6 from the corner
        {41, 31, 3},  // bottom-right
        {8, 20, 5},   // left edge
        {6, 14, 0},   // 4 beside the left edge but in the corner band, 5.7 from the corner
        {42, 22, 6},  // right edge of the first rect
        {25, 32, 8},  // bottom edge
        {40, 10, 2},  // top-right of the first rect
        {20, 10, 7},  // on the first rect's top edge: distance 0 ends the search
        {39, 12, 17}, // 2.2 from the first's corner, 2 from the second's top edge
        {58, 48, 13}, // bottom-right of the second
        {100, 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(a.pick(c.x, c.y, 5.0).code, c.code) << c.x << "," << c.y;
}

TEST(SelectArea, EqualDistancesPickTheFirstRect)
{
    SelectArea a(QRect(QPoint(0, 0), QPoint(10, 10)), SelectArea::Add);
    a.addRect(QRect(QPoint(12, 0), QPoint(30, 10)));
    EXPECT_EQ(a.pick(11, 10, 5.0).code, 3); // 1 from (10, 10) and from (12, 10)
}

TEST(SelectArea, MoveAndCursors)
{
    SelectArea a(QRect(QPoint(2, 2), QPoint(5, 4)), SelectArea::Add);
    const struct
    {
        int code, x, y;
        QRect result;
        SelectArea::Hit::Cursor cursor;
    } cases[] = {
        {1, 0, 1, QRect(QPoint(0, 1), QPoint(5, 4)), SelectArea::Hit::DiagonalDown},
        {2, 7, 0, QRect(QPoint(2, 0), QPoint(7, 4)), SelectArea::Hit::DiagonalUp},
        {3, 6, 6, QRect(QPoint(2, 2), QPoint(6, 6)), SelectArea::Hit::DiagonalDown},
        {4, 1, 5, QRect(QPoint(1, 2), QPoint(5, 5)), SelectArea::Hit::DiagonalUp},
        {5, 3, 9, QRect(QPoint(3, 2), QPoint(5, 4)), SelectArea::Hit::Horizontal},
        {6, 8, 9, QRect(QPoint(2, 2), QPoint(8, 4)), SelectArea::Hit::Horizontal},
        {7, 9, 1, QRect(QPoint(2, 1), QPoint(5, 4)), SelectArea::Hit::Vertical},
        {8, 9, 7, QRect(QPoint(2, 2), QPoint(5, 7)), SelectArea::Hit::Vertical},
    };
    for (const auto& c : cases) {
        SelectArea b(QRect(QPoint(2, 2), QPoint(5, 4)), SelectArea::Add);
        EXPECT_TRUE(b.move({c.code}, c.x, c.y)) << c.code;
        EXPECT_EQ(b.rects()[0], c.result) << c.code;
        EXPECT_EQ(SelectArea::Hit{c.code}.cursor(), c.cursor) << c.code;
    }
    EXPECT_FALSE(a.move({0}, 1, 1));
    EXPECT_FALSE(a.move({19}, 1, 1)); // no second rect
    EXPECT_EQ(SelectArea::Hit{0}.cursor(), SelectArea::Hit::Vertex);
}

TEST(SelectArea, DraggedPastTheOppositeEdgeSelectsTheMirror)
{
    SelectArea a(QRect(QPoint(1, 1), QPoint(3, 2)), SelectArea::Add);
    ASSERT_TRUE(a.move({5}, 5, 0)); // left edge to x = 5, past the right edge 3
    Mask m(QRect(0, 0, 7, 4));
    a.updateMask(m);
    EXPECT_EQ(picture(m), ".......\n"
                          "...###.\n"
                          "...###.\n"
                          ".......\n");
}

TEST(SelectArea, SubtractThenAddOverridesInListOrder)
{
    Mask m(QRect(0, 0, 6, 3));
    SelectArea(QRect(QPoint(0, 0), QPoint(5, 2)), SelectArea::Add).updateMask(m);
    SelectArea(QRect(QPoint(1, 1), QPoint(4, 1)), SelectArea::Subtract).updateMask(m);
    EXPECT_EQ(picture(m), "######\n"
                          "#....#\n"
                          "######\n");
    SelectArea(QRect(QPoint(2, 0), QPoint(3, 2)), SelectArea::Add).updateMask(m);
    EXPECT_EQ(picture(m), "######\n"
                          "#.##.#\n"
                          "######\n");
}

TEST(SelectArea, OutlineFillsEvenOddAndClipsToTheMask)
{
    // A square outline from (1, 1) to (3, 3) fills its nine samples; the
    // mask's offset moves where they land and clips the part outside.
    Mask m(QRect(0, 0, 5, 5));
    SelectArea p(QRect(QPoint(100, 100), QPoint(100, 100)), SelectArea::Add);
    p.addPath(closed({{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}}));
    p.updateMask(m);
    EXPECT_EQ(picture(m), ".....\n"
                          ".###.\n"
                          ".###.\n"
                          ".###.\n"
                          ".....\n");
    Mask shifted(QRect(0, 0, 5, 5));
    shifted.dx = 2;
    shifted.dy = -1;
    p.updateMask(shifted);
    EXPECT_EQ(picture(shifted), "...##\n"
                                "...##\n"
                                "...##\n"
                                ".....\n"
                                ".....\n");
    // Outlines: one closed five-point path per rect, then the stored paths.
    const PathList outlines = p.paths();
    ASSERT_EQ(outlines.count(), 2);
    EXPECT_EQ(outlines.at(1)->minX(), 1);
    EXPECT_EQ(outlines.at(1)->maxY(), 3);
}

TEST(Mask, HelpersWithAndWithoutData)
{
    Mask none;
    EXPECT_TRUE(none.selects(-50, 7));
    EXPECT_EQ(none.bounds(), QRect(QPoint(0, 0), QPoint(-1, -1)));
    EXPECT_TRUE(none.paths().isEmpty());

    Mask wand(QRect(0, 0, 4, 3));
    wand.data->row(1)[2] = 7;
    wand.data->row(2)[1] = 1;
    EXPECT_EQ(wand.bounds(), QRect(QPoint(1, 1), QPoint(2, 2)));
    EXPECT_TRUE(wand.data->isSet(2, 1));
    EXPECT_FALSE(wand.data->isSet(4, 1)); // outside the rect
    EXPECT_EQ(wand.paths().count(), 1);

    Mask sel(QRect(0, 0, 4, 3));
    sel.bitblt(Mask::Copy, 0, 0, wand, wand.data->rect);
    EXPECT_EQ(picture(sel), "....\n..#.\n.#..\n");
    EXPECT_EQ(sel.data->row(1)[2], 7); // copied as it stands
    sel.bitblt(Mask::Set, 1, 0, wand, QRect(1, 1, 2, 2)); // one up
    EXPECT_EQ(picture(sel), "..#.\n.##.\n.#..\n");
    sel.bitblt(Mask::Clear, 0, 0, wand, wand.data->rect);
    EXPECT_EQ(picture(sel), "..#.\n.#..\n....\n");
    Mask shifted = wand; // shares the data, seen one sample further right
    shifted.dx = -1;
    EXPECT_TRUE(shifted.selects(3, 1));
    EXPECT_FALSE(shifted.selects(2, 1));
}
