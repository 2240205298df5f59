/*
 * Exercises SmCurve, the wrapper around a kernel curve, and SmCompositeCurve, which holds a run of
 * such curves. The tests build curves with the make functions or from poles and knots, then
 * measure, cut, join, save or load them and compare with values worked out by hand. A recurring
 * rule is that the built shapes use arc length as their parameter, so on a line of length 10
 * parameter 4 is the point 4 units along. Failing calls are checked for their result, for what
 * they leave behind and often for the exact warning, which WarningCatcher collects by replacing
 * the Qt message handler.
 */
#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "curves/kernel/IwThreadedContext.h"
#include "foundation/io/Fio.h"

#include "tests/common/TestUtil.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

const double kPi = 3.141592653589793;

struct Pt { double x, y; };

// The point starts at (0, 0) and the success flag is dropped, so a curve without geometry would
// read as the origin.
Pt start(const SmCurve& c) { Pt p{}; c.startPt(p.x, p.y); return p; }
Pt end(const SmCurve& c) { Pt p{}; c.endPt(p.x, p.y); return p; }
double dist(Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Collects the toolkit warnings written while it lives.
struct WarningCatcher
{
    // The handler must be a plain function pointer, so its lambda can capture nothing and reaches
    // the current list through this static. Keep one catcher alive at a time, since a second would
    // redirect the pointer to its own list.
    static QStringList* s_messages;
    QStringList messages;
    QtMessageHandler previous;
    WarningCatcher()
    {
        // Set before the handler is installed, because a message may arrive as soon as it is.
        s_messages = &messages;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            s_messages->append(m);
        });
    }
    // Puts the earlier handler back, so that nothing is appended to the list once it is gone.
    ~WarningCatcher() { qInstallMessageHandler(previous); }
};
QStringList* WarningCatcher::s_messages = nullptr;

// The knots are given in full, with repeats, so there must be as many as poles plus degree plus
// one. EXPECT is used since a gtest ASSERT cannot stand in a function that returns a value.
SmCurve generalCurve(std::vector<IwVector3d> poles, std::vector<double> knots, unsigned long degree)
{
    SmPointArray p;
    for (const IwVector3d& v : poles)
        p.appendPoint(v.x, v.y, v.z);
    SmKnotArray k;
    for (double v : knots)
        k.addKnot(v);
    SmCurve c;
    EXPECT_TRUE(c.createCurve(p, k, degree));
    return c;
}

} // namespace

TEST(SmCurve, ArcAnglesAndEnds)
{
    // A reversed arc keeps both ends but goes round the other way. From -90 to 0 degrees the
    // middle lies at -45 degrees, (7.07, -7.07); reversed it lies opposite, at 135 degrees.
    struct Case { double a0, a1; bool reversed; Pt s, e, through; };
    const Case cases[] = {
        {-kPi / 2, 0, false, {0, -10}, {10, 0}, {7.0710678, -7.0710678}},
        {-kPi / 2, 0, true, {0, -10}, {10, 0}, {-7.0710678, 7.0710678}},
        {0, kPi, false, {10, 0}, {-10, 0}, {0, 10}},
        {0, kPi, true, {10, 0}, {-10, 0}, {0, -10}},
    };
    for (const Case& c : cases) {
        SmCurve arc;
        arc.makeArc(0, 0, 0, 10, c.a0, c.a1, c.reversed);
        ASSERT_EQ(arc.getKind(), SmCurve::Arc);
        EXPECT_LT(dist(start(arc), c.s), 1e-8) << c.a0 << " " << c.reversed;
        EXPECT_LT(dist(end(arc), c.e), 1e-8) << c.a0 << " " << c.reversed;
        Pt mid{};
        arc.midPt(mid.x, mid.y);
        EXPECT_LT(dist(mid, c.through), 1e-6) << c.a0 << " " << c.reversed;
        // Starts at a value that is not the centre, so that a call that writes nothing is noticed.
        double cx = -1, cy = -1;
        EXPECT_TRUE(arc.getCenter(cx, cy));
        EXPECT_EQ(cx, 0.0);
    }
}

TEST(SmCurve, BuildersAreInArcLength)
{
    SmCurve line, circle, bez;
    line.makeLine(1, 1, 0, 4, 5, 0);
    circle.makeCircle(0, 0, 0, 5, 5, 0);
    bez.makeBezier(0, 0, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0);
    struct Case { const SmCurve* c; int kind; double length; };
    // The line from (1, 1) to (4, 5) has sides 3 and 4 and so length 5. The Bezier has no simple
    // length; -1 skips that check, while its end parameter must still equal its measured length.
    for (const Case& c : {Case{&line, SmCurve::Line, 5.0}, Case{&circle, SmCurve::Circle, 10 * kPi},
                          Case{&bez, SmCurve::Bezier, -1}}) {
        EXPECT_EQ(c.c->getKind(), c.kind);
        EXPECT_EQ(c.c->startParam(), 0.0);
        EXPECT_NEAR(c.c->endParam(), c.c->length(), 1e-9);
        if (c.length > 0) {
            EXPECT_NEAR(c.c->length(), c.length, 1e-8);
        }
    }
    double x, y;
    // A Bezier has no centre to give, unlike an arc.
    EXPECT_FALSE(bez.getCenter(x, y));
    EXPECT_NEAR(line.paramAtLength(2.0), 2.0, 1e-12);
    // A length beyond the end gives 0, the same number as the start, so callers cannot tell the
    // two apart by the result.
    EXPECT_EQ(line.paramAtLength(5.5), 0.0);
}

TEST(SmCurve, EllipsesOfFormerlyFailingRatiosBuild)
{
    // 100 x 54 and ratios in the bands that once gave no curve: each builds,
    // as a closed ellipse in arc length through the ends of both axes.
    for (double r2 : {54.0, 52.4, 55.6, 59.9, 91.5, 92.0, 93.2}) {
        SmCurve c;
        ASSERT_TRUE(c.makeCircle(300, 200, 0, 100, r2, kPi / 6)) << r2;
        EXPECT_EQ(c.getKind(), SmCurve::Circle);
        const double L = c.length();
        EXPECT_NEAR(c.endParam(), L, 1e-9 * L);
        double x, y;
        for (int q = 0; q < 4; ++q) {
            // The axes divide an ellipse into four arcs of equal length, so quarters of the length
            // must land on the axis ends.
            ASSERT_TRUE(c.evaluatePt(L * q / 4.0, x, y));
            // Even steps end on the axis of 100 and odd ones on the axis of r2, each a quarter
            // turn on from the tilt of 30 degrees.
            const double r = q % 2 ? r2 : 100.0, a = kPi / 6 + q * kPi / 2;
            EXPECT_NEAR(x, 300 + r * std::cos(a), 1e-6) << r2 << " " << q;
            EXPECT_NEAR(y, 200 + r * std::sin(a), 1e-6) << r2 << " " << q;
        }
    }
}

TEST(SmCurve, BuildersThatCannotBuildSaySoAndChangeNothing)
{
    SmCurve c;
    ASSERT_TRUE(c.makeLine(0, 0, 0, 10, 0, 0));
    // The builders capture c by reference and all work on the same curve, so a failed build that
    // altered it would also show in the cases that follow.
    struct Case { std::function<bool()> build; const char* warning; };
    const Case cases[] = {
        {[&] { return c.makeCircle(0, 0, 0, 10, 0, 0); }, "Error creating SmCurve. IwBSplineCurve::CreateEllipse() failed."},
        {[&] { return c.makeArc(0, 0, 0, -1, 0, 1, false); },
         "Error creating SmCurve. IwBSplineCurve::CreateCircleSegment() failed."},
        {[&] { return c.makeLine(3, 3, 0, 3, 3, 0); }, "Error creating SmCurve. IwBSplineCurve::CreateLineSegment() failed."},
        {[&] { return c.makeSpiral(0, 0, 1, 2, 0); }, "Error creating SmCurve. IwBSplineCurve::CreateSpiral() failed."},
    };
    for (const Case& cs : cases) {
        WarningCatcher w;
        EXPECT_FALSE(cs.build());
        // Comparing whole lists asks for this one warning and no other.
        EXPECT_EQ(w.messages, QStringList{cs.warning});
        // The line made at the start must survive every refused build, with its kind and its
        // length.
        EXPECT_EQ(c.getKind(), SmCurve::Line);
        EXPECT_NEAR(c.length(), 10.0, 1e-12);
    }
}

TEST(SmCurve, EvaluateSamplesUpToTheEnd)
{
    SmCurve line;
    line.makeLine(0, 0, 0, 10, 0, 0);
    QList<double> out;
    // The step is an upper limit: 10 / 3 is rounded up to four equal steps of 2.5, which gives
    // five points of three coordinates, 15 numbers in all.
    ASSERT_TRUE(line.evaluate(out, 3));
    ASSERT_EQ(out.size(), 15);
    ASSERT_EQ(line.getNumberOfParams(), 5);
    const double expect[] = {0, 2.5, 5, 7.5, 10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(line.getParam(unsigned(i)), expect[i], 1e-9);
        EXPECT_NEAR(out[3 * i], expect[i], 1e-9);
    }
    // Compared exactly, as the last sample has to be the end itself and not a sum of steps that
    // comes close to it.
    EXPECT_EQ(line.getParam(4), line.endParam());
    EXPECT_EQ(out[12], end(line).x);
}

TEST(SmCurve, SampledBoundingBox)
{
    // A curve shorter than one unit answers false, but its box holds both
    // ends all the same.
    struct Case { double length; bool answer; double maxX; };
    for (const Case& c : {Case{0.6, false, 2.6}, Case{10, true, 12.0}, Case{10.5, true, 12.5}}) {
        SmCurve line;
        line.makeLine(2, 3, 0, 2 + c.length, 3, 0);
        // The last argument is false, so the box starts afresh. Had the -99 been kept, it would
        // remain as the minimum.
        double minX = -99, minY = -99, maxX = -99, maxY = -99;
        EXPECT_EQ(line.getBoundingBox(minX, minY, maxX, maxY, false), c.answer) << c.length;
        EXPECT_EQ(minX, 2.0);
        EXPECT_NEAR(maxX, c.maxX, 1e-9);
        EXPECT_NEAR(minY, 3.0, 1e-12);
        EXPECT_NEAR(maxY, 3.0, 1e-12);
    }
    // Extending keeps the given box; the end is folded in whether or not it
    // falls on the sampling grid of one unit of length (a line of length
    // 5 sqrt 2 is sampled at lengths 0 to 7, x = 7 / sqrt 2 at most).
    struct Ext { double x1, y1; };
    // The first line is 5 long and ends on a whole unit of length, the second is 7.07 long and
    // does not.
    for (const Ext& e : {Ext{3, 4}, Ext{5, 5}}) {
        SmCurve line;
        line.makeLine(0, 0, 0, e.x1, e.y1, 0);
        // With true the box can only grow: -1 stays as the minimum although the curve begins at 0,
        // and the maximum moves out to the line's end.
        double minX = -1, minY = -1, maxX = 1, maxY = 1;
        EXPECT_TRUE(line.getBoundingBox(minX, minY, maxX, maxY, true));
        EXPECT_EQ(minX, -1.0);
        EXPECT_NEAR(maxX, e.x1, 1e-9);
        EXPECT_NEAR(maxY, e.y1, 1e-9);
        double a, b, c2, d;
        // The tight box is asked for separately and must reach the same end without the help of a
        // given box.
        ASSERT_TRUE(line.getTightBoundingBox(&a, &b, &c2, &d));
        EXPECT_NEAR(c2, e.x1, 1e-12);
    }
    // A segment of an outline: its last sample lies at x = 299.598.
    SmCurve diagonal;
    // The length is 40 times the root of 2, or 56.57, so the last whole unit is 56 and x there is
    // 260 + 56 / 1.4142 = 299.598. The box still has to reach 300.
    diagonal.makeLine(260, 140, 0, 300, 100, 0);
    double minX, minY, maxX, maxY;
    EXPECT_TRUE(diagonal.getBoundingBox(minX, minY, maxX, maxY, false));
    EXPECT_EQ(minX, 260.0);
    EXPECT_NEAR(minY, 100.0, 1e-9);
    EXPECT_NEAR(maxX, 300.0, 1e-9);
    EXPECT_EQ(maxY, 140.0);
}

TEST(SmCurve, SampledBoundingBoxOfAVeryLongCurveIsCapped)
{
    // Nine million units long: the box is sampled at most 2^18 times, so its
    // far end lies within one sample step of the true one.
    SmCurve line;
    line.makeLine(0, 0, 0, 9e6, 0, 0);
    double minX, minY, maxX, maxY;
    EXPECT_TRUE(line.getBoundingBox(minX, minY, maxX, maxY, false));
    EXPECT_EQ(minX, 0.0);
    // One step is 9,000,000 / 262,144, about 34.3 units, and one more unit is allowed for
    // rounding.
    EXPECT_GT(maxX, 9e6 - 9e6 / (1 << 18) - 1);
    EXPECT_LE(maxX, 9e6 + 1e-6);
}

TEST(SmCurve, PointAtDistanceBeyondTheEnd)
{
    SmCurve line;
    line.makeLine(0, 0, 0, 10, 0, 0);
    double x = 7, y = 7;
    // Even a thousandth past the end is refused, and the caller's point keeps its old values.
    EXPECT_FALSE(line.getPointAtDistance(line.length() + 0.001, x, y));
    EXPECT_EQ(x, 7.0);
    EXPECT_TRUE(line.getPointAtDistance(4, x, y));
    EXPECT_NEAR(x, 4.0, 1e-12);
}

TEST(SmCurve, NearAndClosestPoints)
{
    SmCurve line;
    line.makeLine(0.3, 0, 0, 10.3, 0, 0);
    struct Case { int x, y, tolerance; bool near; };
    // The tolerance itself is not near: (5, 5) is exactly 5 away and fails. The line ends at x =
    // 10.3, so (12, 0) is 1.7 away and passes with a tolerance of 2.
    for (const Case& c : {Case{5, 3, 5, true}, Case{5, 5, 5, false}, Case{20, 0, 5, false}, Case{12, 0, 2, true}})
        EXPECT_EQ(line.isNear(c.x, c.y, c.tolerance), c.near) << c.x << "," << c.y;

    double t = -1, d = -1;
    ASSERT_TRUE(line.closestPoint(5, 2, t, d));
    // The foot of the point is at x = 5 and the line starts at 0.3, which leaves 4.7 as the
    // parameter.
    EXPECT_NEAR(t, 4.7, 1e-9);
    EXPECT_NEAR(d, 2.0, 1e-9);
    int along = -1;
    double px = 0, py = 1;
    ASSERT_TRUE(line.closestPoint(5, 2, d, &along, &px, &py));
    EXPECT_EQ(along, 4); // 4.7 along the line, truncated
    EXPECT_NEAR(px, 5.0, 1e-9);
    EXPECT_NEAR(py, 0.0, 1e-12);

    // The tangent point continues the curve forwards or backwards.
    struct Tan { bool forward; double x; };
    // Parameter 4.7 is x = 5, so a step of 2 along the tangent gives 7 forwards and 3 backwards.
    for (const Tan& c : {Tan{true, 7.0}, Tan{false, 3.0}}) {
        double x = 0, y = 1;
        EXPECT_TRUE(line.getTangentBezPoint(4.7, c.forward, 2.0, x, y));
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, 0.0, 1e-12);
    }
}

TEST(SmCurve, DepthProfileAlongTheControlPolygon)
{
    // A line of length 10 in a profile of total length 20 that has already
    // walked 5: the control points get depths by the fraction walked.
    struct Case { bool quadratic, forward; std::vector<double> z; };
    // Depth 4 times the fraction walked: the ends lie at 5 / 20 and 15 / 20, giving -1 and -3.
    // Going backwards the fraction counts from the far end, so the two swap. The quadratic form
    // squares the fraction, so its first pole gets -4 * 0.0625 = -0.25.
    const Case cases[] = {
        {false, true, {-1.0, -3.0}},
        {false, false, {-3.0, -1.0}},
        // Knots every quarter of the polygon first: poles at 0, 2.5, 5, 7.5, 10.
        {true, true, {-0.25 * 0.25 * 4, -0.375 * 0.375 * 4, -0.5 * 0.5 * 4, -0.625 * 0.625 * 4, -0.75 * 0.75 * 4}},
    };
    for (const Case& c : cases) {
        SmCurve line;
        line.makeLine(0, 0, 0, 10, 0, 0);
        EXPECT_NEAR(line.polygonLength(), 10.0, 1e-12);
        // The walked length goes in and comes out raised by this curve's own 10, ready for the
        // next curve of the profile.
        double walked = 5, total = 20;
        line.create3dPath(4.0, walked, total, c.quadratic, c.forward);
        EXPECT_NEAR(walked, 15.0, 1e-9);
        SmPointArray cp;
        line.getControlPoints(&cp);
        // Stops the test here when the number of poles differs, as the loop below uses the same
        // index in c.z.
        ASSERT_EQ(cp.getNumberOfPoints(), c.z.size());
        for (unsigned i = 0; i < cp.getNumberOfPoints(); ++i)
            EXPECT_NEAR(cp.z(int(i)), c.z[i], 1e-9) << c.quadratic << c.forward << i;
    }
}

TEST(SmCurve, SplitAtEndsIsRefused)
{
    SmCurve line;
    line.makeLine(0, 0, 0, 10, 0, 0);
    SmCurve second;
    // The pointer is passed by reference and may be changed by split, so it has to be a variable
    // and not &second.
    SmCurve* s = &second;
    EXPECT_FALSE(line.split(line.startParam(), s));
    EXPECT_FALSE(line.split(line.endParam(), s));
    // A refused split must leave the second wrapper empty and the first curve whole.
    EXPECT_EQ(second.getCurve(), nullptr);
    EXPECT_NEAR(line.length(), 10.0, 1e-12);

    // The curve itself is cut down to the first 4 units and the rest goes to the second wrapper,
    // both keeping the kind of the whole.
    ASSERT_TRUE(line.split(4.0, s));
    EXPECT_NEAR(line.endParam(), 4.0, 1e-12);
    EXPECT_EQ(second.getKind(), SmCurve::Line);
    EXPECT_LT(dist(start(second), {4, 0}), 1e-12);
    EXPECT_LT(dist(end(second), {10, 0}), 1e-12);
}

TEST(SmCurve, TrimKeepsOneSideOfTheFirstParameter)
{
    struct Case { double t1, t2; bool ok; Pt s, e; };
    // The cut is made at t1 alone; t2 just picks the side that is kept. With (7, 3) the part
    // before 7 stays, with (3, 7) the part from 3 on. Either parameter at an end is enough for a
    // refusal, as the last two cases show.
    const Case cases[] = {
        {7, 3, true, {0, 0}, {7, 0}},    // t1 > t2: [start, t1]
        {3, 7, true, {3, 0}, {10, 0}},   // otherwise [t1, end]
        {0, 5, false, {0, 0}, {10, 0}},  // at an end: refused
        {5, 10, false, {0, 0}, {10, 0}},
    };
    for (const Case& c : cases) {
        SmCurve line;
        line.makeLine(0, 0, 0, 10, 0, 0);
        EXPECT_EQ(line.trim(c.t1, c.t2), c.ok) << c.t1 << " " << c.t2;
        EXPECT_LT(dist(start(line), c.s), 1e-12) << c.t1 << " " << c.t2;
        EXPECT_LT(dist(end(line), c.e), 1e-12) << c.t1 << " " << c.t2;
    }
}

TEST(SmCurve, JoinAppendsACopyOfTheOther)
{
    struct Case { const char* name; bool empty; Pt a, b; bool ok; double length; };
    // In the third case the ends (10, 0) and (10, 0.3) meet halfway at (10, 0.15). The first line
    // stays about 10 long and the other becomes 4.85, hence 14.85. In the last case the ends are 5
    // apart and the curve keeps its length of 10.
    const Case cases[] = {
        {"into an empty wrapper", true, {10, 0}, {10, 5}, true, 5},
        {"end to start", false, {10, 0}, {10, 5}, true, 15},
        {"other drawn the other way, ends 0.3 apart", false, {10, 5}, {10, 0.3}, true, 14.85},
        {"too far apart", false, {15, 0}, {15, 5}, false, 10},
    };
    for (const Case& c : cases) {
        SmCurve curve;
        if (!c.empty)
            curve.makeLine(0, 0, 0, 10, 0, 0);
        SmCurve other;
        other.makeLine(c.a.x, c.a.y, 0, c.b.x, c.b.y, 0);
        EXPECT_EQ(curve.join(&other), c.ok) << c.name;
        // The two wrappers must not share one kernel curve, or deleting either would pull it away
        // from the other.
        EXPECT_NE(curve.getCurve(), other.getCurve()) << c.name;
        EXPECT_NEAR(curve.length(), c.length, 0.01) << c.name;
        // The other curve is left as it was, even where its copy had to be turned round and its
        // end moved.
        EXPECT_NEAR(other.length(), dist(c.a, c.b), 1e-9) << c.name;
    }
}

TEST(SmCurve, BezierSplitGivesHalvesOfTheControlPolygon)
{
    SmCurve bez;
    bez.makeBezier(0, 0, 0, 0, 30, 0, 1, 30, 0, 10, 0, 0);
    // Taken before the split, which shortens bez in place.
    const double L = bez.length();
    SmCurve second;
    SmCurve* s = &second;
    // The middle of the parameter range must cut the control polygon at one half, so both halves
    // are again exact Beziers of four points.
    ASSERT_TRUE(bez.split((bez.startParam() + bez.endParam()) / 2, s));
    SmPointArray a, b;
    bez.getControlPoints(&a);
    second.getControlPoints(&b);
    ASSERT_EQ(a.getNumberOfPoints(), 4u);
    ASSERT_EQ(b.getNumberOfPoints(), 4u);
    // de Casteljau at 1/2 of (0,0) (0,30) (1,30) (10,0).
    const Pt ea[4] = {{0, 0}, {0, 15}, {0.25, 22.5}, {1.625, 22.5}};
    // The second half starts with the last point of the first, (1.625, 22.5), which is the middle
    // of (0.25, 22.5) and (3, 22.5).
    const Pt eb[4] = {{1.625, 22.5}, {3, 22.5}, {5.5, 15}, {10, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(dist({a.x(i), a.y(i)}, ea[i]), 1e-12) << i;
        EXPECT_LT(dist({b.x(i), b.y(i)}, eb[i]), 1e-12) << i;
    }
    EXPECT_EQ(bez.getKind(), SmCurve::Bezier);
    EXPECT_EQ(second.getKind(), SmCurve::Bezier);
    // The speed varies, so the shared point is not at half the length.
    EXPECT_GT(std::fabs(bez.length() - L / 2), 0.5);
}

TEST(SmCurve, LineCrossingsNearAnEndAreNotReported)
{
    struct Case { const char* name; double crossX; bool reported; };
    // Crossings close to an end of a curve are dropped; the limit lies somewhere between 0.05 and
    // 0.15 units.
    for (const Case& c : {Case{"middle", 5.0, true}, Case{"0.05 from the end", 9.95, false},
                          Case{"0.15 from the end", 9.85, true}}) {
        SmCurve a, b;
        a.makeLine(0, 0, 0, 10, 0, 0);
        // The second line is crossed at its own middle, 5 units from both ends, so what is
        // reported depends on the first line alone.
        b.makeLine(c.crossX, -5, 0, c.crossX, 5, 0);
        QList<double> mine, theirs;
        EXPECT_EQ(a.intersect(&b, mine, theirs), c.reported) << c.name;
        EXPECT_EQ(mine.size(), c.reported ? 1 : 0) << c.name;
        EXPECT_EQ(theirs.size(), c.reported ? 1 : 0) << c.name;
        if (c.reported) {
            EXPECT_NEAR(mine[0], c.crossX, 1e-9);
            EXPECT_NEAR(theirs[0], 5.0, 1e-9);
        }
    }
}

TEST(SmCurve, SelfCrossingOfALoop)
{
    SmCurve loop;
    // The two inner control points are swapped in x, which makes the curve cross itself once. That
    // one crossing is listed once, although the curve passes it at two parameters.
    loop.makeBezier(0, 0, 0, 15, 10, 0, -5, 10, 0, 10, 0, 0);
    QList<double> mine;
    EXPECT_TRUE(loop.intersectSelf(mine));
    EXPECT_EQ(mine.size(), 1);
    SmCurve line;
    line.makeLine(0, 0, 0, 1, 1, 0);
    mine.clear();
    EXPECT_FALSE(line.intersectSelf(mine));
}

TEST(SmCurve, EditPoints)
{
    // Interval 100 in every case; the step is the interval over the segments.
    struct Case { int poles; unsigned points; };
    // A cubic with four poles has one span, one with ten poles has seven. The single span still
    // gives three points, so that there is one between the ends.
    for (const Case& c : {Case{4, 3u}, Case{10, 7u}}) {
        std::vector<IwVector3d> poles;
        std::vector<double> knots(4, 0.0);
        for (int i = 0; i < c.poles; ++i)
            poles.push_back(IwVector3d(i * 20.0, (i % 2) * 15.0, 0));
        // Spreads the inner knots evenly: none for four poles, six for ten poles. With four at
        // either end that makes 14, which is ten poles plus degree plus one.
        for (int i = 1; i < c.poles - 3; ++i)
            knots.push_back(100.0 * i / (c.poles - 3));
        knots.insert(knots.end(), 4, 100.0);
        SmCurve curve = generalCurve(poles, knots, 3);
        SmPointArray out;
        curve.getEditPoints(&out);
        EXPECT_EQ(out.getNumberOfPoints(), c.points) << c.poles;
        EXPECT_LT(dist({out.x(0), out.y(0)}, start(curve)), 1e-12);
    }
}

TEST(SmCurve, BezierControlPointsOfSpans)
{
    struct Case { std::vector<double> knots; int poles; unsigned spans; };
    // The spans lie between distinct knots: 0 and 1 bound one span, while 0, 1, 2 and 3 bound
    // three.
    const Case cases[] = {{{0, 0, 0, 0, 1, 1, 1, 1}, 4, 1u}, {{0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, 6, 3u}};
    for (const Case& c : cases) {
        std::vector<IwVector3d> poles;
        for (int i = 0; i < c.poles; ++i)
            poles.push_back(IwVector3d(i, i * i % 3, 0));
        SmCurve curve = generalCurve(poles, c.knots, 3);
        SmControlPointArray out;
        EXPECT_EQ(curve.getBezierControlPoints(&out), c.spans);
        // Four points are stored for every span, so the point where two spans meet appears twice.
        EXPECT_EQ(out.getNumberOfPoints(), 4 * c.spans);
        EXPECT_LT(dist({out.x(0), out.y(0)}, start(curve)), 1e-12);
    }
}

TEST(SmCurve, CreateCurveCompressesKnots)
{
    std::vector<IwVector3d> poles = {{0, 0, 0}, {1, 2, 0}, {2, 2, 0}, {3, 0, 0}, {4, 1, 0}};
    // Nine knots for five poles of degree 3. The kernel stores distinct values with counts, so the
    // repeats at the ends have to be turned into 4, 1 and 4.
    SmCurve curve = generalCurve(poles, {0, 0, 0, 0, 1, 2, 2, 2, 2}, 3);
    EXPECT_EQ(curve.getKind(), SmCurve::General);
    IwTA<double> knots;
    IwTA<long> mults;
    curve.getCurve()->AsBSpline()->GetKnotsAndMultiplicities(knots, mults);
    EXPECT_EQ(knots.Items(), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(mults.Items(), (std::vector<long>{4, 1, 4}));
    EXPECT_EQ(curve.endParam(), 2.0); // not reparametrised

    // Degree 2 is raised to 3; bad knots are refused with a warning.
    SmCurve quad = generalCurve({{0, 0, 0}, {1, 2, 0}, {3, 0, 0}}, {0, 0, 0, 1, 1, 1}, 2);
    EXPECT_EQ(quad.getCurve()->AsBSpline()->GetDegree(), 3);
    WarningCatcher w;
    // One pole and one knot cannot carry a cubic, and the attempt must report exactly one warning.
    SmPointArray p;
    p.appendPoint(0, 0, 0);
    SmKnotArray k;
    k.addKnot(0);
    SmCurve bad;
    EXPECT_FALSE(bad.createCurve(p, k, 3));
    EXPECT_EQ(w.messages, QStringList{"Error creating SmCurve. IwBSplineCurve::CreateCanonical() failed."});
}

TEST(SmCurve, FitCurveToPoints)
{
    // Three points are too few for the fit, which then returns false and leaves the target without
    // a curve.
    SmPointArray three;
    for (int i = 0; i < 3; ++i)
        three.appendPoint(i, i, 0);
    SmCurve target;
    SmCurve* out = &target;
    SmCurve unused;
    EXPECT_FALSE(unused.fitCurveToPoints(&three, false, out));
    EXPECT_EQ(target.getCurve(), nullptr);

    SmPointArray circle;
    for (int i = 0; i < 100; ++i) {
        // Dividing by 99 puts the last of the 100 points back on the first, so the ring is closed
        // as the flag in the call says.
        double a = 2 * kPi * i / 99;
        circle.appendPoint(50 * std::cos(a), 50 * std::sin(a), 0);
    }
    ASSERT_TRUE(unused.fitCurveToPoints(&circle, true, out));
    EXPECT_EQ(target.getKind(), SmCurve::General);
    EXPECT_EQ(target.getCurve()->AsBSpline()->GetNumberOfControlPoints(), 57u);
    EXPECT_NEAR(target.length(), 2 * kPi * 50, 0.5);
    // The fitted curve must also have arc length as its parameter, as the built shapes do.
    EXPECT_NEAR(target.endParam(), target.length(), 1e-9);
}

TEST(SmCurve, FitPolesStayInProportionToTheFit)
{
    // The arc-length refit of a fitted curve keeps to a tenth of the fit's
    // tolerance: 40 points of a wave gave 439 poles when it was held to a
    // ten-millionth of the length (35 before the refit).
    SmPointArray pts;
    std::vector<std::pair<double, double>> xy;
    for (int i = 0; i < 40; ++i) {
        // Two waves of different pace, so that the points cannot be met by a few poles.
        xy.emplace_back(i * 5.0, 20 * std::sin(i * 0.3) + 3 * std::cos(i * 1.1));
        pts.appendPoint(xy.back().first, xy.back().second, 0);
    }
    SmCurve unused, fitted;
    SmCurve* out = &fitted;
    ASSERT_TRUE(unused.fitCurveToPoints(&pts, false, out));
    const size_t poles = fitted.getCurve()->AsBSpline()->GetNumberOfControlPoints();
    EXPECT_LE(poles, 100u);
    // Still within the fit's tolerance (and the tenth) of every point ...
    for (auto [x, y] : xy) {
        IwTA<IwSolution> foot;
        // Finds the nearest place on the curve for the point. A failed search stops the test
        // before foot[0] is read.
        ASSERT_EQ(fitted.getCurve()->AsBSpline()->DropPoint(IwVector3d(x, y, 0),
                      fitted.getCurve()->GetNaturalInterval(), 1e-9, 1, IW_PS_NEAREST, foot),
            IW_SUCCESS);
        // The fit may be off by its whole tolerance and the refit by a tenth of it, which together
        // make 1.1.
        EXPECT_LT(foot[0].distance, 1.1 * SmCurve::fitTolerance) << x;
    }
    // ... and in arc length within the same tenth.
    const double L = fitted.length();
    EXPECT_NEAR(fitted.endParam(), L, 1e-9 * L);
    auto* b = fitted.getCurve()->AsBSpline();
    for (double f : {0.1, 0.37, 0.5, 0.81}) {
        // In arc length the curve measured from 0 to parameter t is t long. It is checked at inner
        // places because a matching end does not show that the way there is even.
        const double t = f * L;
        EXPECT_NEAR(b->Length(IwExtent1d(0, t)), t, SmCurve::fitTolerance / 10) << f;
    }
}

TEST(SmCurve, FailedReparametrisationStopsTheMapMakers)
{
    // A cubic that jumps 20 units over 1e-12 of its parameter (two double
    // knots that nearly meet): it cannot be put in arc length, and the
    // callers that need arc length fail with a warning instead of walking
    // a curve whose parameter is no length.
    SmCurve jump = generalCurve({{0, 0, 0}, {10, -5, 0}, {20, 2, 0}, {30, -5, 0}, {40, 9, 0}, {50, -5, 0},
                                    {60, 2, 0}, {70, -5, 0}},
        {0, 0, 0, 0, 1, 1, 1 + 1e-12, 1 + 1e-12, 2, 2, 2, 2}, 3);
    ASSERT_NE(jump.getCurve(), nullptr);
    // Tried on a copy, so that the curve used below is still the untouched one. The copy belongs
    // to the test and is deleted.
    IwBSplineCurve* copy = jump.getCurve()->AsBSpline()->Copy(*IwThreadedContext::getContext());
    EXPECT_NE(copy->ReparametrizeWithArcLength(), IW_SUCCESS);
    delete copy;
    std::vector<double> map(50 * 50, -1.0);
    {
        WarningCatcher w;
        // Assignment gives a curve of its own, so whatever revolve does to it cannot affect the
        // extrude case.
        SmCurve profile = jump;
        EXPECT_FALSE(profile.revolve(map.data(), 0, 0, 50, 50, 10, nullptr));
        EXPECT_EQ(w.messages, QStringList{"Error in SmCurve::revolve(), ReparametrizeWithArcLength() failed."});
    }
    {
        WarningCatcher w;
        SmCurve profile = jump, region;
        // A sound line serves as the region, so the failure can come from the profile alone.
        region.makeLine(0, 0, 0, 40, 30, 0);
        EXPECT_FALSE(profile.extrude(map.data(), &region, 0, 0, 50, 50, 10, 0, nullptr));
        EXPECT_EQ(w.messages, QStringList{"Error in SmCurve::extrude(), ReparametrizeWithArcLength() failed."});
    }
    // Both calls must give up before they write, so the map still holds -1 throughout. ASSERT
    // stops at the first bad cell instead of reporting up to 2500.
    for (double v : map)
        ASSERT_EQ(v, -1.0);
}

TEST(SmCurve, InterpolatePointsPassesThroughThem)
{
    SmPointArray pts;
    const double xy[][2] = {{0, 0}, {10, 5}, {20, 0}, {30, 5}};
    for (auto& p : xy)
        pts.appendPoint(p[0], p[1], 0);
    SmCurve c;
    ASSERT_TRUE(c.interpolatePoints(&pts));
    EXPECT_EQ(c.getKind(), SmCurve::General);
    for (auto& p : xy) {
        double t, d;
        // The coordinates are whole numbers, so the casts lose nothing and the distance shows how
        // far the curve misses the point.
        ASSERT_TRUE(c.closestPoint(int(p[0]), int(p[1]), t, d));
        EXPECT_LT(d, 1e-9);
    }
    // A single point gives no curve, and the call says so.
    SmPointArray one;
    one.appendPoint(0, 0, 0);
    EXPECT_FALSE(c.interpolatePoints(&one));
}

TEST(SmCurve, CurveRecordBytes)
{
    SmCurve line;
    line.makeLine(0, 0, 0, 3, 4, 0);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer before the buffer's bytes are compared.
        Fio f(&buf, Fio::Write);
        ASSERT_TRUE(line.save(&f));
    }
    const QByteArray expect = testutil::hex(
        "00000001 00000001 00000000 00000003"
        " 000130 000130 000130 000133 000134 000130"
        " 000130 000130 000135 000135");
    // Compared as hex text, so that a failure prints readable bytes.
    EXPECT_EQ(testutil::toHex(buf.data()), testutil::toHex(expect));

    QBuffer in;
    // Reads the expected bytes and not those just written, so an error shared by writer and reader
    // cannot cancel out.
    in.setData(expect);
    in.open(QIODevice::ReadOnly);
    Fio f(&in, Fio::Read);
    SmCurve back;
    ASSERT_TRUE(back.load(&f));
    EXPECT_EQ(back.getKind(), SmCurve::Line);
    EXPECT_LT(dist(end(back), {3, 4}), 1e-12);
}

TEST(SmCurve, RationalCurveRecordRoundTrip)
{
    // A quadratic arch with a lighter middle pole: weights follow each pole.
    const QByteArray record = testutil::hex(
        "00000002 00000002 00000001 00000003"
        " 000130 000130 000130 000131"
        " 000131 000131 000130 0003302E35"
        " 000132 000130 000130 000131"
        " 000130 000130 000130 000131 000131 000131");
    QBuffer in;
    in.setData(record);
    in.open(QIODevice::ReadOnly);
    Fio rf(&in, Fio::Read);
    SmCurve curve;
    ASSERT_TRUE(curve.load(&rf));
    double x, y;
    ASSERT_TRUE(curve.midPt(x, y));
    // (0.25 * 0 + 0.5 * 0.5 * 1 + 0.25 * 2) / (0.25 + 0.25 + 0.25) for x.
    EXPECT_NEAR(x, 1.0, 1e-12);
    // The outer poles have y = 0, so the middle pole alone counts: 0.5 * 0.5 * 1 over the same
    // weight sum of 0.75.
    EXPECT_NEAR(y, 0.25 / 0.75, 1e-12);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        Fio wf(&out, Fio::Write);
        ASSERT_TRUE(curve.save(&wf));
    }
    // Saving must give back the bytes that were read, so loading may not change the poles, weights
    // or knots.
    EXPECT_EQ(testutil::toHex(out.data()), testutil::toHex(record));
}

TEST(SmCurve, BadCurveRecordsFail)
{
    struct Case { const char* name; const char* hex; };
    const Case cases[] = {
        {"truncated", "00000001 00000001 00000000 00000003 000130"},
        {"huge count", "7FFFFFFF 00000001 00000000 00000003"},
        {"bad degree", "00000001 00000000 00000000 00000003"},
        {"knots decrease",
         "00000001 00000001 00000000 00000002 000130 000130 000133 000134 000130 000130 000135 000131"},
        // A pole at 10^12: the sampled box would take 10^12 samples.
        {"far pole",
         "00000001 00000001 00000000 00000002 000130 000130 000431653132 000134 000130 000130 000135 000135"},
        {"endless knot",
         "00000001 00000001 00000000 00000002 000130 000130 000133 000134 000130 000130 000135 00053165333030"},
        {"zero weight",
         "00000001 00000001 00000001 00000002 000130 000130 000130 000133 000134 000131"
         " 000130 000130 000135 000135"},
    };
    for (const Case& c : cases) {
        QBuffer in;
        in.setData(testutil::hex(c.hex));
        in.open(QIODevice::ReadOnly);
        Fio f(&in, Fio::Read);
        SmCurve curve;
        EXPECT_FALSE(curve.load(&f)) << c.name;
        // The reader must be in error as well, also where the bytes could be read but their values
        // were refused.
        EXPECT_TRUE(f.hasError()) << c.name;
        // No half-built curve may remain after a failed load.
        EXPECT_EQ(curve.getCurve(), nullptr) << c.name;
    }
}

TEST(SmCurve, WarningsWithoutACurve)
{
    SmCurve none;
    // All start at 1, so that an output set to 0 by a failing call can be told from one left
    // alone.
    double x = 1, y = 1, z = 1, t = 1, d = 1;
    QList<double> l1, l2;
    SmPointArray pts;
    struct Case { std::function<void()> call; const char* warning; };
    // The texts are matched letter for letter, with their small differences in wording. The calls
    // share these variables, so some set them back to 1 first, because an earlier call may already
    // have cleared them. Saving to a null stream works here since the missing curve is noticed
    // first.
    const Case cases[] = {
        {[&] { EXPECT_EQ(none.length(), 0.0); }, "Error in SmCurve::length(), getCurve() failed."},
        {[&] { none.startParam(); }, "Error in SmCurve::startParam(), startParam() failed."},
        {[&] { none.endParam(); }, "Error in SmCurve::endParam(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.evaluatePt(0, x, y, z)); EXPECT_EQ(x, 0.0); },
         "Error in SmCurve::evaluatePt(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.evaluate(l1, 1)); }, "Error in SmCurve::evaluate(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.closestPoint(0, 0, t, d)); EXPECT_EQ(t, 0.0); },
         "Error in SmCurve::closestPoint(), getCurve() failed."},
        {[&] { none.getEditPoints(&pts); }, "Error in SmCurve::getEditPoints(), getCurve() failed."},
        {[&] { SmCurve* s = &none; EXPECT_FALSE(none.split(1, s)); EXPECT_EQ(s, nullptr); },
         "Error in SmCurve::split(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.intersect(&none, l1, l2)); }, "Error1 in SmCurve::intersect(), getCurve() failed."},
        {[&] { SmCurve l; l.makeLine(0, 0, 0, 1, 0, 0); EXPECT_FALSE(l.intersect(&none, l1, l2)); },
         "Error2 in SmCurve::intersect(), getCurve() failed."},
        {[&] { EXPECT_EQ(none.getParam(3), 0.0); }, "Error in SmCurve::getParam(index = 3), index out of bounds (0,0)."},
        {[&] { EXPECT_FALSE(none.startPt(x, y)); EXPECT_EQ(y, 0.0); }, "Error in SmCurve::startPt(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.endPt(x, y)); }, "Error in SmCurve::endPt(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.midPt(x, y)); }, "Error in SmCurve::midPt(), getCurve() failed."},
        {[&] { x = y = 1; EXPECT_FALSE(none.getPointAtDistance(1, x, y)); EXPECT_EQ(x, 0.0); },
         "Error in SmCurve::getPointAtDistance(), getCurve() failed."},
        {[&] { EXPECT_EQ(none.paramAtLength(1), 0.0); }, "Error in SmCurve::paramAtLength(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.isNear(0, 0, 1)); }, "Error in SmCurve::isNear(), getCurve() failed."},
        {[&] { x = y = z = t = 1; EXPECT_FALSE(none.getBoundingBox(x, y, z, t, true)); EXPECT_EQ(t, 0.0); },
         "Error in SmCurve::getBoundingBox(), getCurve() failed."},
        {[&] { x = 1; EXPECT_FALSE(none.getTightBoundingBox(&x, &y, &z, &t)); EXPECT_EQ(x, 0.0); },
         "Error in SmCurve::getTightBoundingBox(). IwCurve::getCurve() failed."},
        {[&] { EXPECT_FALSE(none.trim(1, 2)); }, "Error in SmCurve::trim(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.join(&none)); }, "Error in SmCurve::join(), getCurve() failed."},
        {[&] { none.transform(0, 0, 1, 1, 1, 1); }, "Error in SmCurve::transform(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.intersectSelf(l1)); }, "Error in SmCurve::intersectSelf(), getCurve() failed."},
        {[&] { SmControlPointArray cp; EXPECT_EQ(none.getBezierControlPoints(&cp), 0u); },
         "Error in SmCurve::getBezierControlPoints(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.tesselate(0.1, 1, &pts)); }, "Error in SmCurve::tesselate(), getCurve() failed."},
        {[&] { EXPECT_EQ(none.polygonLength(), 0.0); }, "Error in SmCurve::polygonLength(), getCurve() failed."},
        {[&] { none.create3dPath(1, t, d, false, true); }, "Error in SmCurve::create3dPath(), getCurve() failed."},
        {[&] { EXPECT_FALSE(none.save(nullptr)); }, "Error in SmCurve::save(), getCurve() failed."},
        {[&] { none.writeToFile("/nonexistent/curve"); }, "Error in SmCurve::writeToFile(), getCurve() failed."},
    };
    for (const Case& c : cases) {
        // A new catcher for every call keeps its warnings apart from those of the call before.
        WarningCatcher w;
        c.call();
        EXPECT_EQ(w.messages, QStringList{c.warning});
    }
}

TEST(SmCurve, AssignmentAndSetCurve)
{
    SmCurve arc;
    arc.makeArc(1, 2, 0, 5, 0, kPi / 2, false);
    SmCurve copy;
    copy = arc;
    EXPECT_EQ(copy.getKind(), SmCurve::Arc);
    // A copy has its own kernel curve but keeps the kind and the centre.
    EXPECT_NE(copy.getCurve(), arc.getCurve());
    double cx, cy;
    EXPECT_TRUE(copy.getCenter(cx, cy));
    EXPECT_EQ(cx, 1.0);

    SmCurve empty;
    // Assigning an empty wrapper changes nothing: the copy is still the arc. Setting a null curve
    // is ignored in the same way.
    copy = empty;
    EXPECT_EQ(copy.getKind(), SmCurve::Arc);
    copy.setCurve(nullptr);
    EXPECT_NE(copy.getCurve(), nullptr);

    // The kind is decided once.
    SmCurve c;
    IwBSplineCurve* l = nullptr;
    IwContext ctx;
    IwBSplineCurve::CreateLineSegment(ctx, 3, IwVector3d(0, 0, 0), IwVector3d(1, 0, 0), l);
    c.setCurve(l);
    EXPECT_EQ(c.getKind(), SmCurve::Line);
    // Hands over a copy, so that the arc and this wrapper do not hold the same curve. The kind
    // stays Line although the new geometry is an arc.
    c.setCurve(arc.getCurve()->Copy(ctx));
    EXPECT_EQ(c.getKind(), SmCurve::Line);
}

TEST(SmCurve, TransformMovesAndScales)
{
    SmCurve line;
    line.makeLine(1, 1, 0, 3, 1, 0);
    // The point (1, 1) is moved to (10, 20) and distances from it are scaled. The end lies 2 to
    // its right, so x becomes 10 + 2 * 2 = 14, while y has no distance to scale and stays at 20.
    line.transform(1, 1, 10, 20, 2, 3);
    EXPECT_LT(dist(start(line), {10, 20}), 1e-12);
    EXPECT_LT(dist(end(line), {14, 20}), 1e-12);
}

TEST(SmCompositeCurve, PiecesBoxAndRectangleJoin)
{
    SmCompositeCurve empty;
    EXPECT_EQ(empty.getCurve(0), nullptr);
    double minX = 1, minY = 2, maxX = 3, maxY = 4;
    // With no pieces the given box is left as it is.
    empty.updateBoundingBox(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 1.0);
    EXPECT_EQ(maxY, 4.0);

    // A curved piece's box holds its end, which the unit steps along it do
    // not reach (a quarter circle of radius 10 is 15.708 long; the last
    // sample at length 15 lies at x = 0.7075).
    {
        SmCurve arc;
        arc.makeArc(0, 0, 0, 10, 0, kPi / 2, false);
        SmCompositeCurve quarter;
        quarter.addCurve(arc.getCurve());
        // An inside-out box, larger at its minimum than at its maximum, so the first point folded
        // in replaces all four values.
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        quarter.updateBoundingBox(x0, y0, x1, y1);
        EXPECT_NEAR(x0, 0.0, 1e-9);
        EXPECT_NEAR(y1, 10.0, 1e-9);
    }

    // The kind is used as a yes or no: Rectangle is expected as such, Line just stands for a
    // result that is not one. Five pieces do not count as a rectangle although they draw the same
    // shape, while a side drawn backwards does no harm.
    struct Case { const char* name; std::vector<std::pair<Pt, Pt>> sides; int kind; };
    const Case cases[] = {
        {"four sides", {{{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}, {{10, 5}, {0, 5}}, {{0, 5}, {0, 0}}},
         SmCurve::Rectangle},
        {"one side split", {{{0, 0}, {5, 0}}, {{5, 0}, {10, 0}}, {{10, 0}, {10, 5}}, {{10, 5}, {0, 5}}, {{0, 5}, {0, 0}}},
         SmCurve::Line},
        {"first piece drawn backwards", {{{10, 0}, {0, 0}}, {{10, 0}, {10, 5}}, {{10, 5}, {0, 5}}, {{0, 5}, {0, 0}}},
         SmCurve::Rectangle},
    };
    for (const Case& c : cases) {
        SmCompositeCurve comp;
        for (auto& s : c.sides) {
            SmCurve l;
            l.makeLine(s.first.x, s.first.y, 0, s.second.x, s.second.y, 0);
            comp.addCurve(l.getCurve());
        }
        EXPECT_EQ(comp.getNumberOfCurves(), c.sides.size());
        // One past the last piece is answered with null.
        EXPECT_EQ(comp.getCurve(comp.getNumberOfCurves()), nullptr);
        std::unique_ptr<SmCurve> piece(comp.getCurve(1));
        ASSERT_TRUE(piece);
        // The wrapper is the caller's to delete, but the curve in it is the composite's own piece
        // and not a copy.
        EXPECT_EQ(piece->getCurve(), comp.pieces()[1]);
        double bx0 = 1e9, by0 = 1e9, bx1 = -1e9, by1 = -1e9;
        comp.updateBoundingBox(bx0, by0, bx1, by1);
        EXPECT_EQ(bx0, 0.0);
        EXPECT_NEAR(bx1, 10.0, 1e-9);
        EXPECT_NEAR(by1, 5.0, 1e-9);
        SmCurve* joined = nullptr;
        ASSERT_TRUE(comp.join(joined)) << c.name;
        std::unique_ptr<SmCurve> keep(joined);
        EXPECT_EQ(joined->getKind() == SmCurve::Rectangle, c.kind == SmCurve::Rectangle) << c.name;
        // Twice 10 plus 5, whichever way the sides were split or drawn.
        EXPECT_NEAR(joined->length(), 30.0, 1e-9) << c.name;
    }
}

TEST(SmCompositeCurve, GapsAreClosedOnlyBelowOne)
{
    struct Case { double gap; bool closed; };
    // The second line starts at 10.5 or at 11. A gap below one unit is closed by moving that start
    // to 10; a gap of exactly one is left open.
    for (const Case& c : {Case{0.5, true}, Case{1.0, false}}) {
        SmCompositeCurve comp;
        SmCurve a, b;
        a.makeLine(0, 0, 0, 10, 0, 0);
        b.makeLine(10 + c.gap, 0, 0, 20, 0, 0);
        comp.addCurve(a.getCurve());
        comp.addCurve(b.getCurve());
        IwTA<IwCompositeCurve*> out;
        // Succeeds in both cases, so the result does not tell whether a gap remains.
        EXPECT_TRUE(comp.buildCompositeCurve(out));
        // The move is looked for in the composite's own pieces, as the build changes them in
        // place.
        IwVector3d s = comp.pieces()[1]->PointAt(comp.pieces()[1]->GetNaturalInterval().min);
        EXPECT_EQ(s.x == 10.0, c.closed) << c.gap;
        // The curves in the output array belong to the caller.
        for (IwCompositeCurve* k : out)
            delete k;
    }
}

TEST(SmCompositeCurve, SenseFlagsFollowTheDrawingDirection)
{
    struct Case { bool clockwise; long sense; };
    for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
        std::vector<Pt> corners = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        // The corners are listed counterclockwise; turning the list round draws the same square
        // clockwise.
        if (c.clockwise)
            std::reverse(corners.begin(), corners.end());
        SmCompositeCurve comp;
        for (size_t i = 0; i < corners.size(); ++i) {
            // The remainder leads from the last corner back to the first and closes the square.
            Pt a = corners[i], b = corners[(i + 1) % corners.size()];
            SmCurve l;
            l.makeLine(a.x, a.y, 0, b.x, b.y, 0);
            comp.addCurve(l.getCurve());
        }
        IwTA<IwCompositeCurve*> out;
        ASSERT_TRUE(comp.buildCompositeCurve(out));
        // Four sides that meet must come out as one curve, and the index 0 below relies on it.
        ASSERT_EQ(out.GetSize(), 1u);
        IwTA<const IwBSplineCurve*> curves;
        IwTA<long> senses;
        out[0]->GetCanonicalForm(3, curves, senses);
        ASSERT_EQ(senses.GetSize(), 4u);
        // All four sides carry the same flag, 1 for a square drawn counterclockwise and 0 for one
        // drawn clockwise.
        for (long s : senses)
            EXPECT_EQ(s, c.sense) << c.clockwise;
        delete out[0];
    }
}
