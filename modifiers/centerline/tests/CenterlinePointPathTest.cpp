#include "bits/Bit.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "modifiers/centerline/PathTools.h"
#include "modifiers/centerline/PolylineText.h"
#include "relief/vector/SplineData.h"
#include "tests/common/Fixture.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>

using MPoint = QelMath::Point3d;
using QelMath::Point2d;
typedef PointPath::Polylines Polylines;

namespace {

// A 90° V-bit of the given radius in outline units: it cuts as deep as the
// half width it spans.
Bit* vbit(double radiusUnits)
{
    static std::vector<std::unique_ptr<Bit>> bits;
    bits.push_back(std::make_unique<Bit>(QStringLiteral("V test"), Bit::VGroove, float(2 * radiusUnits / 128), 90));
    return bits.back().get();
}

QVector<Point2d> circle(Point2d c, double r, bool clockwise = false, double step = 0.4)
{
    QVector<Point2d> out;
    const int n = int(std::ceil(2 * M_PI * r / step));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n * (clockwise ? -1 : 1);
        out.append(Point2d(c.x + r * std::cos(a), c.y + r * std::sin(a)));
    }
    return out;
}

// A closed polygon sampled every 0.4 along its sides, as outlines are.
QVector<Point2d> polygon(const QVector<Point2d>& corners, double step = 0.4)
{
    QVector<Point2d> out;
    for (int i = 0; i < corners.size(); ++i) {
        const Point2d a = corners[i], b = corners[(i + 1) % corners.size()];
        const int n = std::max(1, int(std::ceil(a.distanceTo(b) / step)));
        for (int k = 0; k < n; ++k)
            out.append(Point2d(a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n));
    }
    return out;
}

struct PathPoint
{
    double x, y, z;
};

std::vector<PathPoint> allPoints(const PathList& paths)
{
    std::vector<PathPoint> out;
    for (int i = 0; i < paths.count(); ++i) {
        PathIterator it(paths.at(i));
        double x, y, z;
        for (bool ok = it.first(x, y, z); ok; ok = it.next(x, y, z))
            out.push_back({x, y, z});
    }
    return out;
}

int nonEmpty(const PathList& paths)
{
    int n = 0;
    for (int i = 0; i < paths.count(); ++i)
        n += !paths.at(i)->isEmpty();
    return n;
}

// Collects the log lines written while it lives.
class LogCapture
{
public:
    LogCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&handler); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

TEST(CenterlinePointPath, ARingIsCarvedInsideTheRingOnly)
{
    // A ring between radii 10 and 20 (its hole drawn the other way round),
    // with a bit wider than the ring: one groove along its middle, at the
    // depth of the half width, nothing in the hole or outside.
    const Point2d c(40, 40);
    CenterlinePointPath pp(Polylines{circle(c, 20), circle(c, 10, true)}, vbit(16));
    const PathList paths = pp.getPaths(4);
    EXPECT_TRUE(pp.warning().isEmpty());
    ASSERT_GE(nonEmpty(paths), 1);
    const std::vector<PathPoint> points = allPoints(paths);
    ASSERT_GT(points.size(), 200u);
    // The sites sit on the outline.
    const Point2d shifted = c;
    double around = 0;
    for (const PathPoint& p : points) {
        const double r = Point2d(p.x, p.y).distanceTo(shifted);
        EXPECT_GT(r, 10.5) << p.x << "," << p.y;
        EXPECT_LT(r, 19.5) << p.x << "," << p.y;
        EXPECT_GE(p.z, PathTools::HOVER_Z);
        EXPECT_LE(p.z, 5.25);
        around = std::max(around, std::fabs(r - 15));
    }
    EXPECT_LT(around, 1.0);
}

TEST(CenterlinePointPath, AWideDotIsCutAsACircleOfAHundredPieces)
{
    // A round dot of radius 10 and a bit of radius 2: one circle of radius
    // 8 at full depth, in 2·2π·8 = 100.5… → 100 pieces. (Sites on their
    // nearest tenth leave the deepest point a hair short of the radius: a
    // radius of 10.05 gives a half width of 10.)
    CenterlinePointPath pp(Polylines{circle(Point2d(30, 30), 10.05)}, vbit(2));
    const Voronoi::ChainList chains = pp.genCenterlines(pp.polylines());
    const Voronoi::ChainList work = PathTools::divideAtRadius(chains, 2);
    ASSERT_TRUE(PathTools::isCircle(work));
    const Voronoi::ChainList cut = PathTools::genCircle(work, vbit(2));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0]->count(), 100);

    // And the tool path follows that circle, at full depth.
    const PathList paths = pp.getPaths(8);
    ASSERT_EQ(nonEmpty(paths), 1);
    const std::vector<PathPoint> points = allPoints(paths);
    Point2d mean;
    for (const PathPoint& p : points)
        mean = Point2d(mean.x + p.x / points.size(), mean.y + p.y / points.size());
    EXPECT_NEAR(mean.distanceTo(Point2d(30, 30)), 0, 0.1);
    for (const PathPoint& p : points) {
        EXPECT_NEAR(Point2d(p.x, p.y).distanceTo(mean), 8, 0.2);
        EXPECT_EQ(p.z, 2);
    }
}

TEST(CenterlinePointPath, AThreeArmedStarIsOnePathWithAHoverRetrace)
{
    // A three-pointed star (tips 25 out, inner corners 4 out), narrower
    // than the bit everywhere: its centreline is three chains meeting in
    // the middle, carved in one path that hovers back to the branch once.
    QVector<Point2d> star;
    const Point2d c(50, 50);
    for (int k = 0; k < 3; ++k) {
        const double a = 2 * M_PI * k / 3, b = a + M_PI / 3;
        star << Point2d(c.x + 25 * std::cos(a), c.y + 25 * std::sin(a))
             << Point2d(c.x + 4 * std::cos(b), c.y + 4 * std::sin(b));
    }
    CenterlinePointPath pp(Polylines{polygon(star)}, vbit(8));
    const PathList paths = pp.getPaths(4);
    ASSERT_EQ(nonEmpty(paths), 1);
    const Path* p = paths.at(paths.count() - 1);
    ASSERT_EQ(p->marks().size(), 2u);
    // Between the marks the tool hovers at 0.5 and comes down at the branch.
    PathIterator it(p);
    double x, y, z;
    int i = 0, hovering = 0;
    for (bool ok = it.first(x, y, z); ok; ok = it.next(x, y, z), ++i)
        if (i > p->marks()[0].first && i < p->marks()[1].first)
            hovering += z == PathTools::HOVER_Z;
    EXPECT_GT(hovering, 40); // back along a whole arm
    // The three arm ends are all reached.
    const std::vector<PathPoint> points = allPoints(paths);
    for (int k = 0; k < 3; ++k) {
        const Point2d tip(c.x + std::cos(2 * M_PI * k / 3) * 23, c.y + std::sin(2 * M_PI * k / 3) * 23);
        double nearest = 1e9;
        for (const PathPoint& q : points)
            nearest = std::min(nearest, Point2d(q.x, q.y).distanceTo(tip));
        EXPECT_LT(nearest, 1.5) << k;
    }
}

TEST(CenterlinePointPath, SitesSitOnTheOutline)
{
    // Sites are the points on their nearest tenth (1.23 → 1.2): the centre
    // of a square from 10 to 20 lies at 15, where the board's cell 15 is.
    CenterlinePointPath pp(Polylines{polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}})}, vbit(8));
    const Voronoi::ChainList chains = pp.genCenterlines(pp.polylines());
    ASSERT_FALSE(chains.empty());
    MPoint deepest(0, 0, -1);
    for (const auto& ch : chains)
        for (const auto& s : ch->segments())
            for (const MPoint& q : {s.start, s.end})
                if (q.z > deepest.z)
                    deepest = q;
    EXPECT_NEAR(deepest.x, 15, 0.01);
    EXPECT_NEAR(deepest.y, 15, 0.01);
    EXPECT_NEAR(deepest.z, 5, 0.01);
}

TEST(CenterlinePointPath, HolesAndOutsidesGiveNoChains)
{
    // A fat ring (half width 10): the chains in the ring survive; the star of
    // chains in the hole and the spokes outside do not. Each kept chain's
    // points lie between the radii.
    const Point2d c(60, 60);
    CenterlinePointPath pp(Polylines{circle(c, 40), circle(c, 20, true)}, vbit(4));
    const Voronoi::ChainList chains = pp.genCenterlines(pp.polylines());
    ASSERT_FALSE(chains.empty());
    for (const auto& ch : chains)
        for (const auto& s : ch->segments())
            for (const MPoint& q : {s.start, s.end}) {
                const double r = Point2d(q.x, q.y).distanceTo(c);
                EXPECT_GT(r, 19.8);
                EXPECT_LT(r, 40.2);
            }
    // Without the hole the same outline's inside holds the deep centre.
    CenterlinePointPath disc(Polylines{circle(c, 40)}, vbit(4));
    double deepest = 0;
    for (const auto& ch : disc.genCenterlines(disc.polylines()))
        deepest = std::max({deepest, ch->startPoint().z, ch->endPoint().z});
    EXPECT_NEAR(deepest, 40, 0.2);
}

TEST(CenterlinePointPath, OutlinesInNegativeCoordinatesAreCarvedLikeAnyOther)
{
    // The crossing rule orders each row's boundary by x; outlines above and
    // left of the origin must not lose their chains.
    const QVector<Point2d> bar = polygon({{0, 0}, {30, 0}, {30, 3}, {0, 3}});
    auto moved = [&](double dx, double dy) {
        QVector<Point2d> out;
        for (const Point2d& p : bar)
            out.append(Point2d(p.x + dx, p.y + dy));
        return out;
    };
    CenterlinePointPath here(Polylines{moved(100, 100)}, vbit(8));
    CenterlinePointPath there(Polylines{moved(-200, -50)}, vbit(8));
    const std::vector<PathPoint> a = allPoints(here.getPaths(4)), b = allPoints(there.getPaths(4));
    ASSERT_GT(a.size(), 100u);
    EXPECT_NEAR(double(b.size()), double(a.size()), 3);
}

TEST(CenterlinePointPath, DegenerateOutlinesGivePathsOrNothingButNeverFail)
{
    const QVector<Point2d> line = {{0, 0}, {5, 0}, {10, 0}, {20, 0}};
    const QVector<Point2d> point = {{5, 5}};
    const QVector<Point2d> repeated = {{5, 5}, {5, 5}, {5, 5}, {6, 5}, {6, 5}};
    const QVector<Point2d> flat = polygon({{0, 0}, {20, 0}, {0, 0}}); // zero area
    const QVector<Point2d> square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const QVector<Point2d> neighbour = polygon({{10.3, 0}, {20, 0}, {20, 10}, {10.3, 10}}); // touches it
    const QVector<Point2d> twice = square + square;
    const struct
    {
        const char* name;
        Polylines lines;
        bool paths;
    } cases[] = {
        {"nothing", {}, false},
        {"an empty polyline", {QVector<Point2d>()}, false},
        {"one point", {point}, false},
        {"repeated points", {repeated}, false},
        {"collinear points", {line}, false},
        {"a zero-area loop", {flat}, false},
        {"touching loops", {square, neighbour}, true},
        {"a loop drawn twice", {twice}, true},
        {"a loop and a lone point", {square, point}, true},
    };
    for (const auto& c : cases) {
        LogCapture log;
        CenterlinePointPath pp(c.lines, vbit(8));
        const PathList paths = pp.getPaths(4);
        EXPECT_EQ(nonEmpty(paths) > 0, c.paths) << c.name;
        EXPECT_TRUE(pp.warning().isEmpty()) << c.name << ": " << pp.warning().toStdString();
        EXPECT_TRUE(log.lines().isEmpty()) << c.name;
    }
}

TEST(CenterlinePointPath, FailuresGiveNoPathsAndAWarning)
{
    const QVector<Point2d> square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Bit composite(QStringLiteral("composite test"), Bit::Composite, 0.5f, 0);
    QVector<Point2d> far = square;
    far.append(Point2d(1e20, 5));
    const struct
    {
        const char* name;
        Polylines lines;
        Bit* bit;
        const char* warning;
    } cases[] = {
        {"no bit", {square}, nullptr, "Can't centerline without Bit!"},
        {"a bit without a depth", {square}, &composite,
         "Bit \"composite test\" has no depth for a stroke"},
        {"a point far off", {far}, vbit(8), "The outline lies too far out to carve along its centreline"},
        {"not a number", {QVector<Point2d>{{0, 0}, {std::nan(""), 1}, {5, 5}}}, vbit(8),
         "The outline lies too far out"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        CenterlinePointPath pp(c.lines, c.bit);
        const PathList paths = pp.getPaths(4);
        EXPECT_EQ(paths.count(), 0) << c.name;
        EXPECT_TRUE(pp.warning().startsWith(QLatin1String(c.warning))) << c.name << ": " << pp.warning().toStdString();
        ASSERT_EQ(log.lines().size(), 1) << c.name;
        EXPECT_EQ(log.lines()[0], pp.warning());
        // The failure is kept with the paths: asking again does not run again.
        LogCapture again;
        EXPECT_EQ(pp.getPaths(4).count(), 0);
        EXPECT_TRUE(again.lines().isEmpty());
    }
}

TEST(CenterlinePointPath, PathsAreCachedPerScale)
{
    CenterlinePointPath pp(Polylines{polygon({{0, 0}, {30, 0}, {30, 3}, {0, 3}})}, vbit(8));
    const PathList a = pp.getPaths(4);
    const PathList b = pp.getPaths(4);
    ASSERT_GT(a.count(), 0);
    EXPECT_EQ(a.at(0), b.at(0));
    const PathList c = pp.getPaths(8);
    EXPECT_NE(c.at(0), a.at(0));
    EXPECT_EQ(c.at(0)->scale(), 8);
    // A copy shares the cache.
    CenterlinePointPath copy(pp);
    EXPECT_EQ(copy.getPaths(8).at(0), c.at(0));
    EXPECT_EQ(copy.bit(), pp.bit());
}

TEST(CenterlinePointPath, GroupsAreTheLoopsBetweenSpacers)
{
    // Glyph one: an outer loop and a hole; glyph two: one loop, an open run
    // and a marker. Open runs are not counted.
    SplineData sd;
    auto loop = [&](double x0, double y0, double w, double h) {
        const MPoint p0(x0, y0, 0), p1(x0 + w, y0, 0), p2(x0 + w, y0 + h, 0), p3(x0, y0 + h, 0);
        sd.append(new VLinearSpline(p0, p1));
        sd.append(new VLinearSpline(p1, p2));
        sd.append(new VLinearSpline(p2, p3));
        sd.append(new VLinearSpline(p3, p0));
    };
    loop(0, 0, 20, 30);
    loop(5, 5, 10, 20);
    sd.append(new VSpacerSpline);
    loop(30, 0, 20, 30);
    sd.append(new VMarkerSpline(MPoint(0, 0, 0), MPoint(60, 40, 0)));
    sd.append(new VLinearSpline(MPoint(60, 0, 0), MPoint(70, 0, 0)));
    EXPECT_EQ(CenterlinePointPath::initGroupCounts(&sd), QVector<int>({2, 1}));

    // The two glyphs make two groups; the open run after them is not carved.
    CenterlinePointPath pp(&sd, vbit(8));
    ASSERT_EQ(pp.polylines().size(), 4);
    const PathList paths = pp.getPaths(2);
    EXPECT_TRUE(pp.warning().isEmpty());
    double maxX = 0;
    for (const PathPoint& p : allPoints(paths))
        maxX = std::max(maxX, p.x);
    EXPECT_GT(maxX, 45);
    EXPECT_LT(maxX, 51);

    // Outlines that ask for it get this point path once it is installed.
    CenterlinePointPath::install();
    sd.setBit(vbit(8));
    sd.setCenterline(1);
    sd.update();
    EXPECT_NE(dynamic_cast<CenterlinePointPath*>(sd.pointPath()), nullptr);
    PointPath::setCenterlineMaker(nullptr);
}

TEST(CenterlinePointPath, APentagramsMiddleIsOutsideByTheEvenOddRule)
{
    // One self-crossing outline: its five points are carved, the pentagon
    // in the middle (inner radius 38.2 around 150, 150) is not.
    PolylineText::Input in;
    QString error;
    ASSERT_TRUE(PolylineText::parse(fixture::read(QStringLiteral("vcarve"), QStringLiteral("pentagram.txt")), &in,
                                    &error))
        << error.toStdString();
    const std::unique_ptr<SplineData> outline = PolylineText::outline(in);
    CenterlinePointPath pp(outline.get(), vbit(8));
    const std::vector<PathPoint> points = allPoints(pp.getPaths(1));
    ASSERT_FALSE(points.empty());
    const Point2d centre(150, 150);
    for (const PathPoint& p : points)
        EXPECT_GT(Point2d(p.x, p.y).distanceTo(centre), 30) << p.x << "," << p.y << " depth " << p.z;
    for (int k = 0; k < 5; ++k) {
        const double a = (90 + 72 * k) * M_PI / 180;
        const Point2d arm(centre.x + 65 * std::cos(a), centre.y + 65 * std::sin(a));
        double nearest = 1e9;
        for (const PathPoint& p : points)
            nearest = std::min(nearest, Point2d(p.x, p.y).distanceTo(arm));
        EXPECT_LT(nearest, 6) << "arm " << k;
    }
}

TEST(CenterlinePointPath, AnIslandInAHoleIsLeftAloneAtEverySize)
{
    // A target: a disc with a hole and an island in the hole. Only the ring
    // between the disc's edge and the hole holds centrelines; the island
    // (nested a level deeper) and the hole do not, whether the region mask
    // has a cell per unit (small) or coarser cells (an outline thousands of
    // units across).
    for (const double k : {1.0, 110.0}) {
        SCOPED_TRACE(k);
        const Point2d c(50 * k, 50 * k);
        CenterlinePointPath pp(Polylines{circle(c, 40 * k), circle(c, 20 * k, true), circle(c, 10 * k)}, vbit(4));
        const Voronoi::ChainList chains = pp.genCenterlines(pp.polylines());
        ASSERT_FALSE(chains.empty());
        double deepest = 0;
        for (const auto& ch : chains)
            for (const auto& s : ch->segments())
                for (const MPoint& q : {s.start, s.end}) {
                    const double r = Point2d(q.x, q.y).distanceTo(c);
                    EXPECT_GT(r, 20 * k - 0.2) << q.x << "," << q.y << " depth " << q.z;
                    EXPECT_LT(r, 40 * k + 0.2) << q.x << "," << q.y << " depth " << q.z;
                    deepest = std::max(deepest, q.z);
                }
        // The ring's middle is carved at its half width.
        EXPECT_NEAR(deepest, 10 * k, 0.2 * k);
    }
}
