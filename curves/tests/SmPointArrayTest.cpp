/*
 * Googletest cases that pin which points the arrays accept, refuse or drop, and what they hand
 * back afterwards. Each test builds its own arrays, adds entries in a set order and compares the
 * contents, because whether a point is taken depends on those already held. Later cases cover the
 * text dump, knot reads past the end and splitting a polyline at its corners.
 */
#include "curves/SmPointArray.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {
// Reads back through getPoint, so a whole array can be compared with a vector in one EXPECT_EQ.
std::vector<IwVector3d> points(const SmPointArray& a)
{
    std::vector<IwVector3d> v;
    for (unsigned i = 0; i < a.getNumberOfPoints(); ++i) {
        IwVector3d p;
        a.getPoint(long(i), p);
        v.push_back(p);
    }
    return v;
}
} // namespace

TEST(SmPointArray, AddPointDistanceAndEqualityRules)
{
    // The points in add go into an empty array in order; held is what must remain. Results of
    // addPoint are ignored, so a refusal shows only as a missing point.
    struct Case { const char* name; std::vector<IwVector3d> add; std::vector<IwVector3d> held; };
    const Case cases[] = {
        {"second point may lie close", {{0, 0, 0}, {0.3, 0, 0}}, {{0, 0, 0}, {0.3, 0, 0}}},
        {"closer than 0.5 to the last is dropped", {{0, 0, 0}, {0.3, 0, 0}, {0.6, 0, 0}}, {{0, 0, 0}, {0.3, 0, 0}}},
        {"0.51 from the last is kept", {{0, 0, 0}, {0.3, 0, 0}, {0.81, 0, 0}},
         {{0, 0, 0}, {0.3, 0, 0}, {0.81, 0, 0}}},
        {"exactly 0.5 is kept", {{0, 0, 0}, {1, 0, 0}, {1.5, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {1.5, 0, 0}}},
        {"closing point on the first is appended", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}},
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}},
        {"a held point is not added again", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 0, 0}},
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}},
        {"an equal first point is refused", {{5, 5, 0}, {5, 5, 0}}, {{5, 5, 0}}},
    };
    for (const Case& c : cases) {
        SmPointArray a;
        for (const IwVector3d& p : c.add)
            a.addPoint(p.x, p.y, p.z);
        EXPECT_EQ(points(a), c.held) << c.name;
    }
}

TEST(SmPointArray, OtherAdditionsAndAccess)
{
    SmPointArray a;
    EXPECT_EQ(a.getNumberOfPoints(), 0u);
    EXPECT_EQ(a.getArray(), nullptr);
    EXPECT_TRUE(a.addPointNoDistanceCheck(1, 2, 3));
    EXPECT_TRUE(a.addPointNoDistanceCheck(1.1, 2, 3));
    // A z difference of 1e-14 still counts as equal, so the point is refused, while the one 0.1
    // away was taken.
    EXPECT_FALSE(a.addPointNoDistanceCheck(1, 2, 3 + 1e-14));
    // appendPoint skips the equality test too: this repeat of the first point raises the count
    // from 2 to 3.
    a.appendPoint(1, 2, 3);
    EXPECT_EQ(a.getNumberOfPoints(), 3u);
    EXPECT_EQ(a.z(2), 3.0);
    a.delLast();
    EXPECT_EQ(a.getNumberOfPoints(), 2u);
    a.reset();
    EXPECT_EQ(a.getNumberOfPoints(), 0u);
    // reset drops the points but keeps the backing array, unlike a new array, whose getArray is
    // null.
    EXPECT_NE(a.getArray(), nullptr);

    SmControlPointArray c;
    c.addPoint(0, 0, 0);
    c.addPoint(0, 0, 0);
    c.addPoint(0.1, 0, 0);
    EXPECT_EQ(c.getNumberOfPoints(), 3u);
}

TEST(SmPointArray, DebugDump)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("points.txt");
    SmPointArray empty;
    empty.writeToFile(path.toLocal8Bit().constData());
    EXPECT_FALSE(QFile::exists(path)); // nothing while no backing array exists

    SmPointArray a;
    a.appendPoint(1, 2.5, 7);
    a.appendPoint(-3, 0.125, 0);
    a.writeToFile(path.toLocal8Bit().constData());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The count comes first, then one line per point. The z column reads 0.0 even for the point
    // stored with z 7.
    EXPECT_EQ(f.readAll(), QByteArray("2\n1.000000 2.500000 0.0\n-3.000000 0.125000 0.0\n"));
}

TEST(SmKnotArray, GetKnotOutOfRange)
{
    SmKnotArray k;
    k.addKnot(0.5);
    double v = -1;
    EXPECT_TRUE(k.getKnot(0, &v));
    EXPECT_EQ(v, 0.5);
    EXPECT_FALSE(k.getKnot(1, &v));
    // The failed read overwrote the earlier 0.5 with 0.0, so only the return value tells a miss
    // from a real zero knot.
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(k.getNumberOfKnots(), 1);
}

TEST(SmPointArray, RunsBetweenCorners)
{
    SmPointArray few;
    few.appendPoint(0, 0, 0);
    few.appendPoint(1, 0, 0);
    SmPointArray* out = new SmPointArray();
    EXPECT_FALSE(few.getPointsToNextCorner(out));
    EXPECT_EQ(out->getNumberOfPoints(), 0u);
    delete out;

    // An L: along x, a right-angle corner at (10, 0), then along y.
    SmPointArray l;
    for (int x = 0; x <= 10; x += 2)
        l.appendPoint(x, 0, 0);
    // Starts at y = 2 because (10, 0) is already in, giving 6 + 5 = 11 points with no repeat.
    for (int y = 2; y <= 10; y += 2)
        l.appendPoint(10, y, 0);
    SmPointArray first, second;
    SmPointArray* p = &first;
    ASSERT_TRUE(l.getPointsToNextCorner(p));
    ASSERT_EQ(first.getNumberOfPoints(), 6u);
    EXPECT_EQ(first.x(5), 10.0);
    p = &second;
    // The same call on the same array now yields the second run, so l remembers where the last one
    // stopped.
    ASSERT_TRUE(l.getPointsToNextCorner(p));
    EXPECT_EQ(second.x(0), 10.0); // the next run starts at the corner
    EXPECT_EQ(second.y(0), 0.0);
    EXPECT_EQ(second.y(int(second.getNumberOfPoints()) - 1), 10.0);
}
