#include "relief/paths/Path.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

struct P
{
    double x, y, z;
};

Path pathOf(std::initializer_list<P> pts, int scale = 1)
{
    Path p(scale);
    for (const P& q : pts)
        p.put(q.x, q.y, q.z);
    return p;
}

std::vector<std::pair<int, int>> cells(const Path& p)
{
    std::vector<std::pair<int, int>> out;
    PathIterator it(p);
    double x, y;
    for (bool ok = it.first(x, y); ok; ok = it.next(x, y))
        out.emplace_back(int(std::lround(x)), int(std::lround(y)));
    return out;
}

} // namespace

TEST(Path, StepTable)
{
    const struct
    {
        int dx, dy;
        unsigned char code;
        double length;
    } table[] = {
        {-1, -1, 0, 1.4142}, {0, -1, 1, 1}, {1, -1, 2, 1.4142}, {-1, 0, 3, 1},
        {1, 0, 4, 1},        {-1, 1, 5, 1.4142}, {0, 1, 6, 1},  {1, 1, 7, 1.4142},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(int(t.code));
        Path p = pathOf({{5, 5, 0}, {5.0 + t.dx, 5.0 + t.dy, 0}});
        ASSERT_EQ(p.count(), 1);
        EXPECT_EQ(p.steps()[0], t.code);
        EXPECT_EQ(p.gridLength(), t.length);
        // Mirrored walks flip the step about the start point.
        const struct
        {
            int direction, sx, sy;
        } walks[] = {{0, 1, 1}, {1, -1, 1}, {2, 1, -1}, {3, -1, -1}, {9, 1, 1}};
        for (const auto& w : walks) {
            PathIterator it(p, w.direction);
            int x, y;
            ASSERT_TRUE(it.first(x, y));
            EXPECT_EQ(x, 5);
            ASSERT_TRUE(it.next(x, y));
            EXPECT_EQ(x, 5 + w.sx * t.dx) << w.direction;
            EXPECT_EQ(y, 5 + w.sy * t.dy) << w.direction;
            EXPECT_FALSE(it.next(x, y));
        }
    }
}

TEST(Path, StepsAndDepthChanges)
{
    Path p = pathOf({{0, 0, 0}, {3, 0, 0}});
    EXPECT_EQ(std::vector<unsigned char>(p.steps(), p.steps() + p.count()),
              (std::vector<unsigned char>{4, 4, 4}));
    EXPECT_EQ(p.gridLength(), 3);

    // The depth change rides on the last step, clamped to -16..15.
    struct Case
    {
        double z;
        unsigned char byte;
        int endZ;
    };
    const Case cases[] = {{5, 0x2F, 5}, {40, 0x7F, 15}, {-3, 0xEF, -3}, {-40, 0x87, -16}};
    for (const Case& c : cases) {
        Path q = pathOf({{0, 0, 0}, {1, 1, 0}, {1, 1, c.z}});
        ASSERT_EQ(q.count(), 1);
        EXPECT_EQ(q.steps()[0], c.byte) << c.z;
        EXPECT_EQ(q.endZ(), c.endZ);
        EXPECT_EQ(q.gridLength(), 1.4142);
    }
    Path q = pathOf({{0, 0, 0}, {1, 1, 0}, {1, 1, 5}, {1, 1, 40}});
    EXPECT_EQ(q.steps()[0], 0x7F);

    // Before the first step a depth change is lost.
    Path r = pathOf({{0, 0, 0}, {0, 0, 7}});
    EXPECT_EQ(r.startZ(), 0);
    EXPECT_EQ(r.endZ(), 0);
    EXPECT_EQ(r.count(), 0);

    // Long jumps are walked cell by cell, depth spread along them.
    Path s = pathOf({{0, 0, 0}, {4, 2, 4}});
    EXPECT_EQ(cells(s), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    PathIterator it(s);
    double x, y, z;
    ASSERT_TRUE(it.last(x, y, z));
    EXPECT_EQ(z, 4);

    // Real units are scaled and rounded half away from zero.
    Path t = pathOf({{-0.05, 0.05, 0}, {0.26, 0, 0}}, 10);
    EXPECT_EQ(t.startX(), -1);
    EXPECT_EQ(t.startY(), 1);
    EXPECT_EQ(t.endX(), 3);
    EXPECT_EQ(t.minX(), -0.05);
    EXPECT_EQ(t.maxX(), 0.26);
}

TEST(Path, BadPointsAreRefused)
{
    Path p = pathOf({{0, 0, 0}, {NAN, 1, 0}, {1, INFINITY, 0}, {1e300, 0, 0}});
    EXPECT_EQ(p.count(), 0);
    EXPECT_EQ(p.maxX(), 0);

    // A negative radius draws the same arc as its size, and ends.
    Path a(1), b(1);
    a.putArc(0, 0, -20, 0, M_PI);
    b.putArc(0, 0, 20, 0, M_PI);
    EXPECT_EQ(cells(a), cells(b));
    EXPECT_GT(a.count(), 40);
    Path c(1);
    c.putArc(0, 0, NAN, 0, 1);
    c.putArc(0, 0, 1e300, 0, 1); // too fine a step to move the angle
    EXPECT_TRUE(c.isEmpty());
}

TEST(Path, LinesOvalsAndCurves)
{
    // A line puts a point per unit up to, not including, its end.
    Path line(1);
    line.putLine(0, 0, 3, 0);
    EXPECT_EQ(cells(line), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));

    // An ellipse of a = 2, b = 1 takes trunc(pi·sqrt(9.5)) + 1 = 10 points
    // and closes on its first; b lies along x and y is drawn flipped.
    const double s72 = 2 * std::sin(72 * M_PI / 180);
    const struct
    {
        double rotation, firstX, firstY, minX, maxX, minY, maxY;
    } ovals[] = {
        {0, 1, 0, -1, 1, -s72, s72},
        {M_PI / 2, 0, -1, -s72, s72, -1, 1},
    };
    for (const auto& o : ovals) {
        SCOPED_TRACE(o.rotation);
        Path oval(1);
        oval.putOval(0, 0, 2, 1, 3, o.rotation);
        EXPECT_TRUE(oval.isClosed());
        EXPECT_NEAR(oval.lastX(), o.firstX, 1e-9);
        EXPECT_NEAR(oval.lastY(), o.firstY, 1e-9);
        EXPECT_EQ(oval.startZ(), 3);
        EXPECT_NEAR(oval.minX(), o.minX, 1e-9);
        EXPECT_NEAR(oval.maxX(), o.maxX, 1e-9);
        EXPECT_NEAR(oval.minY(), o.minY, 1e-9);
        EXPECT_NEAR(oval.maxY(), o.maxY, 1e-9);
    }
    Path first(1);
    first.putOval(0, 0, 2, 1, 0, 0);
    PathIterator it(first);
    double x, y;
    ASSERT_TRUE(it.first(x, y));
    ASSERT_TRUE(it.next(x, y));
    EXPECT_LT(y, 0); // the second point, at 36 degrees, lies above

    // A cubic from the last point: its top is at t = 0.5, (5, 7.5); depth
    // follows the control depths.
    Path curve(1);
    curve.put(0, 0, 0);
    curve.putBezier(0, 10, 2, 10, 10, 2, 10, 0, 4);
    EXPECT_NEAR(curve.maxY(), 7.5, 1e-9);
    EXPECT_EQ(curve.lastX(), 10);
    EXPECT_EQ(curve.lastY(), 0);
    EXPECT_EQ(curve.maxZ(), 4);
    EXPECT_EQ(curve.endX(), 10);
    EXPECT_EQ(curve.endZ(), 4);

    // Moving a path moves its points and its bounds alike.
    Path moved = pathOf({{0, 0, 0}, {2, 0, 0}});
    moved.offset(3, 4, 0);
    EXPECT_EQ(cells(moved), (std::vector<std::pair<int, int>>{{3, 4}, {4, 4}, {5, 4}}));
    EXPECT_EQ(moved.minX(), 3);
    EXPECT_EQ(moved.maxX(), 5);
    EXPECT_EQ(moved.minY(), 4);
    EXPECT_EQ(moved.lastX(), 5);
}

TEST(Path, GridWalkNeedsScaleOne)
{
    Path p = pathOf({{0, 0, 0}, {1, 0, 0}}, 10);
    PathIterator it(p);
    int x, y;
    EXPECT_FALSE(it.first(x, y));
    EXPECT_FALSE(it.next(x, y));
    double dx, dy;
    EXPECT_TRUE(it.first(dx, dy));
    EXPECT_TRUE(it.next(dx, dy));
    EXPECT_DOUBLE_EQ(dx, 0.1);
    EXPECT_TRUE(it.prev(dx, dy));
    EXPECT_EQ(dx, 0);
    EXPECT_FALSE(it.prev(dx, dy));

    Path empty;
    PathIterator e(empty);
    EXPECT_FALSE(e.first(dx, dy));
    EXPECT_FALSE(e.last(dx, dy));
}

TEST(Path, CopyMarksAndEnd)
{
    Path p(1);
    p.put(0, 0, 0);
    for (int i = 1; i <= 300; ++i)
        p.put(i, 0, 0);
    p.setMark(7);
    p.setMark(3, 1);
    p.setMark(3, 2);
    EXPECT_EQ(p.getMark(300), 7);
    EXPECT_EQ(p.getMark(3), 2);
    EXPECT_EQ(p.getMark(4), -1);
    EXPECT_EQ(p.capacity(), 320);
    p.end();
    EXPECT_EQ(p.capacity(), 320); // 20 spare: kept
    p.put(301, 0, 0);
    p.clear();
    EXPECT_TRUE(p.isEmpty());
    EXPECT_EQ(p.getMark(300), -1);

    Path q = pathOf({{0, 0, 0}, {200, 0, 0}});
    EXPECT_EQ(q.capacity(), 320);
    q.setMark(5);
    q.end();
    EXPECT_EQ(q.capacity(), 250);
    Path copy(q);
    EXPECT_EQ(copy.capacity(), 200);
    EXPECT_EQ(copy.getMark(200), 5);
    EXPECT_EQ(cells(copy), cells(q));
    EXPECT_EQ(copy.length(), 200);
}

TEST(Path, TrimKeepsAPieceThroughTheStartWhole)
{
    // A closed square from (0,0) to (10,10); the rectangle holds its left
    // half, and the start (0,0) lies inside.
    Path sq = pathOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    ASSERT_TRUE(sq.isClosed());
    PathList pieces = sq.trim(-1, -1, 6, 12);
    ASSERT_EQ(pieces.count(), 1);
    const auto c = cells(*pieces.at(0));
    EXPECT_EQ(c.front(), std::make_pair(5, 10));
    EXPECT_EQ(c.back(), std::make_pair(5, 0));
    EXPECT_EQ(c.size(), 6u + 9u + 6u);

    // An open path cut in the middle gives two pieces, in walking order.
    Path line = pathOf({{0, 0, 0}, {10, 0, 0}});
    PathList two = line.trim(-1, -1, 3, 2).count() == 1 ? line.trim(3.5, -1, 3, 2) : PathList();
    ASSERT_EQ(two.count(), 1);
    EXPECT_EQ(cells(*two.at(0)).front(), std::make_pair(4, 0));
    Path bend = pathOf({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}});
    PathList both = bend.trim(-1, -1, 4, 10);
    ASSERT_EQ(both.count(), 2);
    EXPECT_EQ(cells(*both.at(0)).size(), 4u);
    EXPECT_EQ(cells(*both.at(1)).front(), std::make_pair(3, 5));

    // Inside as a whole: one copy; empty: nothing.
    EXPECT_EQ(sq.trim(-1, -1, 20, 20).count(), 1);
    EXPECT_EQ(Path().trim(0, 0, 1, 1).count(), 0);
}

TEST(Path, CrossingsOfASquare)
{
    Path sq = pathOf({{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}, {1, 1, 0}});
    std::vector<unsigned short> map(25, 0);
    sq.crossHoriz(map.data(), 0, 0, 5, 5);
    const std::vector<unsigned short> expected = {
        0, 0,    0,    0,    0,
        0, 0x80, 0x80, 0x80, 0,
        0, 1,    0,    1,    0,
        0, 0x80, 0x80, 0x80, 0,
        0, 0,    0,    0,    0,
    };
    EXPECT_EQ(map, expected);

    // The vertical form is the same with x and y exchanged, column-major.
    std::vector<unsigned short> vmap(25, 0);
    Path tr = pathOf({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}, {1, 1, 0}});
    tr.crossVert(vmap.data(), 0, 0, 5, 5);
    EXPECT_EQ(vmap, expected);
}

TEST(Path, ArcTangent)
{
    const struct
    {
        double dx, dy, angle;
    } cases[] = {{1, 0, 0}, {0, 1, M_PI / 2}, {-1, 0, M_PI}, {0, -1, 3 * M_PI / 2}, {1, 1, M_PI / 4}};
    for (const auto& c : cases) {
        Path p = pathOf({{0, 0, 0}, {10 * c.dx, 10 * c.dy, 0}});
        PathIterator it(p);
        double x, y;
        it.first(x, y);
        for (int i = 0; i < 5; ++i)
            it.next(x, y);
        EXPECT_NEAR(it.arcTangent(), c.angle, 1e-9) << c.dx << "," << c.dy;
    }
}

TEST(Path, Picture)
{
    Path p = pathOf({{0, 0, 0}, {10, 0, 0}});
    const QImage img = p.toImage(20, 20);
    EXPECT_EQ(img.pixel(0, 9), 0xff1090d0u);
    EXPECT_EQ(img.pixel(19, 9), 0xff1090d0u);
    EXPECT_EQ(img.pixel(0, 8), qRgba(0x10, 0x90, 0xd0, 30));
    EXPECT_EQ(img.pixel(5, 8), qRgba(0x10, 0x90, 0xd0, 15)); // columns 4 and 6 are not drawn
    EXPECT_EQ(img.pixel(0, 0), 0x00ffffffu);
}

TEST(Path, MeetingPoints)
{
    Path h = pathOf({{0, 5, 0}, {10, 5, 0}});
    Path v = pathOf({{5, 0, 0}, {5, 4, 0}});
    Path out;
    out.pathIntersection(h, v);
    ASSERT_NE(out.intersections(), nullptr);
    // The shorter path is the mask; three cells of the line touch its end.
    ASSERT_EQ(out.intersections()->size(), 3u);
    for (const Path::Point& p : *out.intersections()) {
        EXPECT_EQ(p.x, 5);
        EXPECT_EQ(p.y, 4);
    }
}

TEST(PathList, SharingAndWalking)
{
    PathList empty;
    EXPECT_EQ(empty.first(), nullptr);
    EXPECT_EQ(empty.next(), nullptr);

    PathList a;
    Path* p1 = new Path(pathOf({{0, 0, 0}, {1, 0, 0}}));
    Path* p2 = new Path(pathOf({{0, 0, 0}, {2, 0, 0}}));
    a.append(p1);
    a.append(p2);
    {
        PathList copy(a);
        EXPECT_EQ(copy.first(), p1);
        EXPECT_EQ(copy.next(), p2);
        EXPECT_EQ(copy.next(), nullptr);
        copy.clear();
        EXPECT_EQ(copy.count(), 0);
    }
    EXPECT_EQ(a.first(), p1);
    EXPECT_EQ(a.first()->count(), 1); // still alive

    PathList b;
    b.append(new Path(1));
    b.absorb(a);
    EXPECT_EQ(b.count(), 3);
    EXPECT_EQ(b.at(1), p1);
    EXPECT_EQ(a.count(), 0);
}
