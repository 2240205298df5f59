// Geometry of drawing entities: splitting along a rectangle, mirroring,
// boxes, distances, end-point changes, scaling and spline conversion.
#include "dxf/entity/DXFEntity.h"

#include "foundation/math/BezierUtil.h"

#include <gtest/gtest.h>

#include <dxflib/dl_entities.h>

#include <QString>

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

using namespace dxf;

namespace {

constexpr double deg = M_PI / 180;

DoubleRect rect(double l, double t, double r, double b)
{
    DoubleRect x;
    x._left = l;
    x._top = t;
    x._right = r;
    x._bottom = b;
    return x;
}

void expectPoint(const DoublePoint& p, double x, double y, double tol = 1e-9)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

void expectBox(const DoubleRect& b, double l, double t, double r, double bottom)
{
    EXPECT_NEAR(b._left, l, 1e-9);
    EXPECT_NEAR(b._top, t, 1e-9);
    EXPECT_NEAR(b._right, r, 1e-9);
    EXPECT_NEAR(b._bottom, bottom, 1e-9);
}

} // namespace

TEST(DXFGeometry, LineSplitsAtEveryEdgeLineInTurn)
{
    DXFLine line(DoublePoint(0, 0), 0, DoublePoint(10, 0), 0);
    const DoubleRect r = rect(2, -1, 5, 1);
    const double ends[][2] = {{0, 2}, {2, 5}, {5, 10}};
    for (const auto& e : ends) {
        std::unique_ptr<DXFEntity> piece(line.split(r));
        auto* l = dynamic_cast<DXFLine*>(piece.get());
        ASSERT_TRUE(l);
        expectPoint(l->_startPoint, e[0], 0);
        expectPoint(l->_endPoint, e[1], 0);
        // What stays starts where the piece ends.
        expectPoint(line._startPoint, e[1], 0);
    }
    EXPECT_EQ(line.split(r), nullptr);

    // Touching a corner or running along an edge is no crossing.
    for (DXFLine touching : {DXFLine(DoublePoint(0, 0), 0, DoublePoint(4, 4), 0),
                             DXFLine(DoublePoint(0, 1), 0, DoublePoint(10, 1), 0)}) {
        const DoubleRect corner = touching._startPoint.y == 0 ? rect(2, 2, 5, 5) : rect(2, -1, 5, 1);
        std::unique_ptr<DXFEntity> whole(touching.split(corner));
        ASSERT_TRUE(whole);
        expectPoint(static_cast<DXFLine*>(whole.get())->_endPoint, touching._endPoint.x, touching._endPoint.y);
        EXPECT_EQ(touching.split(corner), nullptr);
    }
}

TEST(DXFGeometry, ArcSplitsForwardReversedAndFullTurn)
{
    const DoubleRect r = rect(0.5, -2, 2, 2);
    {
        DXFCircularArc arc(DoublePoint(0, 0), 0, 1, 0, 90);
        std::unique_ptr<DXFEntity> a(arc.split(r));
        auto* p = static_cast<DXFCircularArc*>(a.get());
        EXPECT_NEAR(p->_angles._startAngle, 0, 1e-12);
        EXPECT_NEAR(p->_angles._endAngle, 60 * deg, 1e-12);
        EXPECT_NEAR(arc._angles._startAngle, 60 * deg, 1e-12);
        // The cut lies on the edge line x = 0.5.
        expectPoint(p->getEndPoints().second, 0.5, std::sqrt(0.75));
        std::unique_ptr<DXFEntity> b(arc.split(r));
        auto* q = static_cast<DXFCircularArc*>(b.get());
        EXPECT_NEAR(q->_angles._startAngle, 60 * deg, 1e-12);
        EXPECT_NEAR(q->_angles._endAngle, 90 * deg, 1e-12);
        EXPECT_EQ(arc.split(r), nullptr);
    }
    {
        DXFCircularArc arc(DoublePoint(0, 0), 0, 1, 0, 90);
        arc.swapEndPoints();
        std::unique_ptr<DXFEntity> a(arc.split(r));
        auto* p = static_cast<DXFCircularArc*>(a.get());
        EXPECT_NEAR(p->_angles._startAngle, 60 * deg, 1e-12);
        EXPECT_NEAR(p->_angles._endAngle, 90 * deg, 1e-12);
        EXPECT_NEAR(arc._angles._endAngle, 60 * deg, 1e-12);
        expectPoint(p->getEndPoints().first, 0, 1);
    }
    {
        // A full turn is cut from its start and ends after the last piece;
        // the pieces cover the whole circle.
        DXFCircularArc circle(DoublePoint(0, 0), 0, 1, 0, 360);
        double covered = 0;
        int pieces = 0;
        while (std::unique_ptr<DXFEntity> piece{circle.split(r)}) {
            covered += static_cast<DXFCircularArc*>(piece.get())->_angles.range();
            ASSERT_LT(++pieces, 10);
        }
        EXPECT_EQ(pieces, 3);
        EXPECT_NEAR(covered, 2 * M_PI, 1e-12);
    }
    {
        // The edge line y = 0 crosses right at the end angle: the piece is
        // the whole arc and nothing is left behind.
        DXFCircularArc arc(DoublePoint(0, 0), 0, 1, 270, 360);
        std::unique_ptr<DXFEntity> piece(arc.split(rect(-2, 0, 2, 2)));
        ASSERT_TRUE(piece);
        EXPECT_NEAR(static_cast<DXFCircularArc*>(piece.get())->_angles.range(), 90 * deg, 1e-12);
        EXPECT_EQ(arc._angles.range(), 0.0);
        EXPECT_EQ(arc.split(rect(-2, 0, 2, 2)), nullptr);
    }
}

TEST(DXFGeometry, BezierSplitsOnlyInsideTheRectangle)
{
    DXFBezierSpline b;
    b._cpts[0] = DoublePoint(0, 0);
    b._cpts[1] = DoublePoint(1, 2);
    b._cpts[2] = DoublePoint(3, 2);
    b._cpts[3] = DoublePoint(4, 0);
    // x = 2 crosses at t = 0.5 (the curve is symmetric), at height 1.5.
    DXFBezierSpline inside = b;
    std::unique_ptr<DXFEntity> piece(inside.split(rect(2, 0, 10, 10)));
    auto* p = static_cast<DXFBezierSpline*>(piece.get());
    expectPoint(p->_cpts[3], 2, 1.5);
    expectPoint(inside._cpts[0], 2, 1.5);
    expectPoint(QelMath::cubicEval(p->_cpts, 0.5), QelMath::cubicEval(b._cpts, 0.25).x,
                QelMath::cubicEval(b._cpts, 0.25).y);

    // The edge line x = 2 crosses at y = 1.5, outside the rectangle's rows.
    DXFBezierSpline outside = b;
    std::unique_ptr<DXFEntity> whole(outside.split(rect(2, 5, 10, 10)));
    expectPoint(static_cast<DXFBezierSpline*>(whole.get())->_cpts[3], 4, 0);
    EXPECT_EQ(outside.split(rect(2, 5, 10, 10)), nullptr);

    DXFBezierSpline closed;
    EXPECT_EQ(closed.split(rect(0, 0, 1, 1)), nullptr);
}

TEST(DXFGeometry, MirrorsKeepOrReverseArcDirection)
{
    DXFCircularArc a(DoublePoint(0, 0), 0, 1, 0, 90);
    DXFCircularArc b = a;
    a.flip(0, DoublePoint::AxisY);
    EXPECT_NEAR(a._angles._startAngle, 270 * deg, 1e-12);
    EXPECT_NEAR(a._angles._endAngle, 360 * deg, 1e-12);
    EXPECT_TRUE(a._reversed);
    expectPoint(a.getEndPoints().first, 1, 0);
    expectPoint(a.getEndPoints().second, 0, -1);

    b.flipY();
    EXPECT_NEAR(b._angles._startAngle, 270 * deg, 1e-12);
    EXPECT_FALSE(b._reversed);
    expectPoint(b.getEndPoints().first, 0, -1);

    DXFLine l(DoublePoint(1, 2), 0, DoublePoint(3, 5), 0);
    l.flip(1, DoublePoint::AxisX);
    expectPoint(l._startPoint, 1, 2);
    expectPoint(l._endPoint, -1, 5);
    l.rotate(DoublePoint(1, 2), M_PI / 2);
    expectPoint(l._endPoint, -2, 0);
}

TEST(DXFGeometry, AnglesAWholeNumberOfTurnsApartAreAFullTurn)
{
    // The extent counter-clockwise from a to b, worked out in whole degrees
    // ((b - a) mod 360, a full turn where that is 0 and a != b), against
    // the range the radians give: a + 360 converted rounds below a
    // converted plus 2 pi for most a, which must still be a full turn.
    for (int a = -720; a <= 720; ++a) {
        for (int span : {0, 1, 90, 359, 360, 361, 720, -360, -1}) {
            const int b = a + span;
            const int m = ((b - a) % 360 + 360) % 360;
            const int extent = b == a ? 0 : m == 0 ? 360 : m;
            const DXFArcRange r(a, b, false);
            ASSERT_NEAR(r.range(), extent * deg, 1e-12) << a << " to " << b;
            ASSERT_GE(r._startAngle, 0.0);
            ASSERT_LT(r._startAngle, 2 * M_PI);
            ASSERT_EQ(r.isFullTurn(), extent == 360) << a << " to " << b;
            if (extent == 0)
                ASSERT_EQ(r.range(), 0.0) << a << " to " << b;
        }
    }
    // Parameters in radians as drawing files write ellipses: a turn offset
    // on both ends is a whole ellipse, not an empty one. Values taken as
    // exact keep any difference the arithmetic does not round away; values
    // whose texts rounded them (ten digits here: half a unit of the tenth
    // digit of each) are a whole turn or none within that, and what lies
    // farther is what it is.
    const double tenth = 5e-10;
    const struct
    {
        double start, end, rounding, extent;
    } radians[] = {{2 * M_PI, 4 * M_PI, 0, 2 * M_PI},
                   {-2 * M_PI, 0, 0, 2 * M_PI},
                   {-M_PI, M_PI, 0, 2 * M_PI},
                   {M_PI, 3 * M_PI, 0, 2 * M_PI},
                   {6.283185307179586, 12.566370614359172, 0, 2 * M_PI},
                   {1, 1, 0, 0},
                   {0, 1e-7, 0, 1e-7},
                   {0, 2 * M_PI - 1e-7, 0, 2 * M_PI - 1e-7},
                   {1, 1 + 2 * M_PI + 3e-9, 0, 3e-9},
                   {1, 1 + 2 * M_PI - 3e-9, 0, 2 * M_PI - 3e-9},
                   {1, 1 + 3e-12, 0, 3e-12},
                   // 4.1 + 2 pi to ten digits: 2.8e-9 over a turn, within
                   // the 5.5e-9 the two texts leave open.
                   {4.1, 10.38318531, tenth + 10 * tenth, 2 * M_PI},
                   {1, 1 + 2 * M_PI + 7e-10, 2 * tenth, 2 * M_PI},
                   {1, 1 + 2 * M_PI - 7e-10, 2 * tenth, 2 * M_PI},
                   {1, 1 + 7e-10, 2 * tenth, 0},
                   // On the very edge of the rounding the texts tell the
                   // difference (only a tie rounded both ways lands there).
                   {1, 1 + 2e-9, 2e-9, 2e-9},
                   {1, 1 + 2 * M_PI - 1e-8, 1e-8, 2 * M_PI - 1e-8}};
    for (const auto& c : radians) {
        const DXFArcRange r(c.start, c.end, true, c.rounding);
        EXPECT_NEAR(r.range(), c.extent, 1e-14) << c.start << " to " << c.end;
        EXPECT_EQ(r.isFullTurn(), c.extent == 2 * M_PI) << c.start << " to " << c.end;
    }
    // Degrees with their rounding in degrees: a to a + 360 written with
    // eight digits, and a 359-degree arc at angles of 10^9 degrees, which its
    // texts (a tenth of a degree) tell from a turn; 110.55 to 470.54, on the
    // very edge of its texts' rounding, an arc.
    EXPECT_TRUE(DXFArcRange(848.99138, 1208.9914, false, 5.5e-5).isFullTurn());
    EXPECT_NEAR(DXFArcRange(110.55, 470.54, false, 0.01).range(), 359.99 * deg, 1e-12);
    // Sixteen digits of angles above 30000 degrees are finer than the
    // doubles that hold them: read as doubles, a turn apart in the text
    // comes 3.6e-12 degrees over it, which the doubles cannot tell from
    // none (taken before the angles are reduced to a turn).
    for (const double rounding : {1e-11, 0.0})
        EXPECT_TRUE(DXFArcRange(32596.88352374022, 32956.88352374022, false, rounding).isFullTurn()) << rounding;
    const DXFArcRange far(1000000000.5, 1000000359.5, false, 0.1);
    EXPECT_NEAR(far.range(), 359 * deg, 1e-8);
    EXPECT_FALSE(far.isFullTurn());

    // A full turn stays one when turned and mirrored (its two ends are one
    // point, which alone would give it no extent), and so does an empty one.
    for (int a = 0; a < 360; a += 7) {
        DXFArcRange full(a, a + 360, false);
        full.flip(DoublePoint::AxisY);
        EXPECT_TRUE(full.isFullTurn()) << a;
        full.flip(DoublePoint::AxisX);
        EXPECT_TRUE(full.isFullTurn()) << a;
        full.rotate(a * deg);
        EXPECT_TRUE(full.isFullTurn()) << a;
        EXPECT_NEAR(full.range(), 2 * M_PI, 1e-15) << a;
        DXFArcRange empty(a, a, false);
        empty.flip(DoublePoint::AxisY);
        empty.rotate(1);
        EXPECT_EQ(empty.range(), 0.0) << a;
    }
    // A stored range reads back bit for bit.
    const DXFArcRange stored(10, 370, false);
    const DXFArcRange again(stored._startAngle, stored._endAngle, true);
    EXPECT_EQ(again._startAngle, stored._startAngle);
    EXPECT_EQ(again._endAngle, stored._endAngle);
    const DXFArcRange part(30, 200, false);
    const DXFArcRange partAgain(part._startAngle, part._endAngle, true);
    EXPECT_EQ(partAgain._endAngle, part._endAngle);
}

namespace {

// A value as a record (and a ten-digit writer) gives it back.
double tenDigits(double v) { return QString::number(v, 'g', 10).toDouble(); }

} // namespace

TEST(DXFGeometry, ATurnRoundedToItsTextsDigitsIsOneTurnEverywhere)
{
    // Circles written as a to a + 360 degrees, each rounded alone to ten
    // digits (read with the rounding of ten digits) or to 17: a full turn as
    // read, turned, mirrored and stored. Ranges short of a full turn (or
    // longer than none) by 1e-12, 1e-9 and 1e-7 radians stay what they are
    // through the same roads; a record (ten digits) keeps them within what
    // it rounds away.
    EXPECT_EQ(roundingToDigits(0, 10), 0.0);
    EXPECT_NEAR(roundingToDigits(360.5, 10), 5e-8, 1e-22);
    EXPECT_NEAR(roundingToDigits(-0.0123, 3), 5e-5, 1e-19);
    for (int i = 0; i < 2000; ++i) {
        // Starts that round to ten digits without a tie.
        const double a = i * 0.18033988749894848;
        const std::pair<double, double> written[] = {{tenDigits(a), tenDigits(a + 360)}, {a, a + 360.0}};
        for (const auto& [start, end] : written) {
            SCOPED_TRACE(QString::number(start, 'g', 17).toStdString() + " to "
                         + QString::number(end, 'g', 17).toStdString());
            DXFArcRange full(start, end, false, roundingToDigits(start, 10) + roundingToDigits(end, 10));
            ASSERT_TRUE(full.isFullTurn());
            ASSERT_NEAR(full.range(), 2 * M_PI, 1e-15);
            full.rotate(a);
            full.flip(DoublePoint::AxisY);
            ASSERT_TRUE(full.isFullTurn());
            const double s = tenDigits(full._startAngle), e = tenDigits(full.recordEnd());
            const DXFArcRange stored(s, e, true, DXFArcRange::recordRounding(s, e));
            ASSERT_TRUE(stored.isFullTurn());
        }
        for (const double off : {1e-12, 1e-9, 1e-7}) {
            const double s = a * deg;
            for (const auto& [start, end, range] :
                 {std::tuple{s, s + 2 * M_PI - off, 2 * M_PI - off}, std::tuple{s, s + off, off}}) {
                DXFArcRange part(start, end, true);
                ASSERT_FALSE(part.isFullTurn()) << a << " " << off;
                ASSERT_NEAR(part.range(), range, 1e-14) << a << " " << off;
                part.rotate(1.25);
                ASSERT_NEAR(part.range(), range, 1e-14) << a << " " << off;
                const double rs = tenDigits(part._startAngle), re = tenDigits(part.recordEnd());
                const DXFSpanRounding rounding = DXFArcRange::recordRounding(rs, re);
                const DXFArcRange stored(rs, re, true, rounding);
                ASSERT_FALSE(stored.isFullTurn()) << a << " " << off;
                ASSERT_GT(stored.range(), 0.0) << a << " " << off;
                ASSERT_NEAR(stored.range(), range, 3 * rounding.above) << a << " " << off;
            }
        }
    }
}

TEST(DXFGeometry, BoxesAndDistances)
{
    expectBox(DXFCircularArc(DoublePoint(0, 0), 0, 1, 80, 100).getBoundingBox(), std::cos(100 * deg),
              std::sin(80 * deg), std::cos(80 * deg), 1);
    expectBox(DXFCircularArc(DoublePoint(0, 0), 0, 1, 350, 370).getBoundingBox(), std::cos(10 * deg),
              -std::sin(10 * deg), 1, std::sin(10 * deg));
    expectBox(DXFEllipse(DL_EllipseData(0, 0, 0, 5, 0, 0, 0.5, 0, 1)).getBoundingBox(), -5, -2.5, 5, 2.5);
    expectBox(DXFEllipse(DL_EllipseData(0, 0, 0, 0, 5, 0, 0.5, 0, 1)).getBoundingBox(), -2.5, -5, 2.5, 5);
    // Turned by 45 degrees: half-widths sqrt((a^2 + b^2) / 2) on both axes.
    const double h = std::sqrt((16.0 + 1.0) / 2);
    expectBox(DXFEllipse(DL_EllipseData(1, 1, 0, 1 + 4 / std::sqrt(2.0), 1 + 4 / std::sqrt(2.0), 0, 0.25, 0, 1))
                  .getBoundingBox(),
              1 - h, 1 - h, 1 + h, 1 + h);

    double d = -1;
    DXFCircularArc arc(DoublePoint(0, 0), 0, 2, 0, 90);
    EXPECT_FALSE(arc.hit(DoublePoint(0, 0), &d, 0.5));
    EXPECT_EQ(d, 2.0);
    EXPECT_TRUE(arc.hit(DoublePoint(1.5, 1.5), &d, 0.5));
    EXPECT_NEAR(d, 1.5 * std::sqrt(2.0) - 2, 1e-12);
    // Outside the range: the nearer end point.
    arc.hit(DoublePoint(3, -1), &d, 0.5);
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-12);
    EXPECT_FALSE(arc.hit(DoublePoint(0, 0), nullptr, 0.5));

    DXFEllipse e(DL_EllipseData(0, 0, 0, 4, 0, 0, 0.5, 0, 1));
    EXPECT_TRUE(e.hit(DoublePoint(0, 2.1), &d, 0.2));
    EXPECT_NEAR(d, 0.1, 1e-12);
    DXFLine l(DoublePoint(0, 0), 0, DoublePoint(4, 0), 0);
    l.hit(DoublePoint(5, 0), &d, 1);
    EXPECT_NEAR(d, 1, 1e-12);
}

TEST(DXFGeometry, EndPointChangesAndScaling)
{
    // A half circle from (1, 0) to (-1, 0) over the top; a new start at
    // (3, 0) keeps a half circle, now over (1, 0)-(3, 0)'s far side.
    DXFCircularArc half(DoublePoint(0, 0), 0, 1, 0, 180);
    half.setEndPoint(true, DoublePoint(3, 0));
    EXPECT_NEAR(half._angles.range(), M_PI, 1e-12);
    expectPoint(half._centerPoint, 1, 0);
    EXPECT_NEAR(half._radius, 2, 1e-12);
    expectPoint(half.getEndPoints().first, 3, 0);
    expectPoint(half.getEndPoints().second, -1, 0);

    DXFEllipse circle(DL_EllipseData(1, 1, 0, 3, 1, 0, 1.0, 0, 2 * M_PI));
    circle.scale(2, 1);
    EXPECT_NEAR(circle._ratio, 0.5, 1e-12);
    expectPoint(circle._majorAxisEndPoint, 6, 1);

    DXFCircularArc arc(DoublePoint(1, 1), 0, 1, 0, 90);
    arc.scale(-3, 2);
    EXPECT_EQ(arc._radius, 3.0);
    expectPoint(arc._centerPoint, -3, 2);

    DXFBezierSpline b;
    for (int i = 0; i < 4; ++i)
        b._cpts[i] = DoublePoint(i, 0);
    b.swapEndPoints();
    expectPoint(b._cpts[0], 3, 0);
    expectPoint(b._cpts[1], 2, 0);
}

TEST(DXFGeometry, AnEndMovedALittleMovesTheArcALittle)
{
    // Arcs of radius 1 about the origin of 90, 180, 270 and 359.99
    // degrees, either way round; each end moved by 0.001, 0.025 and 0.1 out,
    // in, along and against the arc. The moved end reaches the point and
    // the arc's box moves by at most twice the distance, or (an end moved
    // across a nearly closed arc's gap) the arc stays as it was; the other
    // end never moves.
    struct Span
    {
        double start, end;
    };
    int refitted = 0, kept = 0;
    for (const Span span : {Span{0, 90}, Span{0, 180}, Span{30, 300}, Span{0.005, 359.995}}) {
        for (const bool reversed : {false, true}) {
            for (const bool start : {false, true}) {
                for (const double d : {0.001, 0.025, 0.1}) {
                    for (int way = 0; way < 4; ++way) {
                        DXFCircularArc arc(DoublePoint(0, 0), 0, 1, span.start, span.end);
                        if (reversed)
                            arc.swapEndPoints();
                        const DXFCircularArc before(arc);
                        const auto ends = arc.getEndPoints();
                        const DoublePoint end = start ? ends.first : ends.second;
                        const DoublePoint out(end.x, end.y), along(-end.y, end.x);
                        const DoublePoint dir = way == 0 ? out
                            : way == 1                  ? DoublePoint(-out.x, -out.y)
                            : way == 2                  ? along
                                                        : DoublePoint(-along.x, -along.y);
                        const DoublePoint p(end.x + d * dir.x, end.y + d * dir.y);
                        SCOPED_TRACE(QStringLiteral("%1 to %2%3, %4 end by %5 way %6")
                                         .arg(span.start)
                                         .arg(span.end)
                                         .arg(reversed ? " reversed" : "")
                                         .arg(start ? "start" : "end")
                                         .arg(d)
                                         .arg(way)
                                         .toStdString());
                        arc.setEndPoint(start, p);
                        const auto now = arc.getEndPoints();
                        expectPoint(start ? now.second : now.first, (start ? ends.second : ends.first).x,
                                    (start ? ends.second : ends.first).y);
                        const DoublePoint moved = start ? now.first : now.second;
                        if (moved.distanceTo(p) < 1e-9) {
                            ++refitted;
                            const DoubleRect a = before.getBoundingBox(), b = arc.getBoundingBox();
                            for (const double change : {a._left - b._left, a._top - b._top, a._right - b._right,
                                                        a._bottom - b._bottom})
                                EXPECT_LE(std::fabs(change), 2 * d + 1e-12);
                            EXPECT_NEAR(arc._radius, 1, 2 * d);
                        } else {
                            ++kept;
                            EXPECT_EQ(arc._radius, 1.0);
                            expectPoint(moved, end.x, end.y);
                        }
                    }
                }
            }
        }
    }
    // Every move of the plain arcs reaches its point; only some across the
    // gap of the nearly full ones do not.
    EXPECT_GT(refitted, 3 * 2 * 2 * 3 * 4);
    EXPECT_GT(kept, 0);

    // The joining run's case: the start of a 359.99-degree arc moved 0.025
    // outward keeps its radius (keeping the included angle gave about 143).
    DXFCircularArc nearly(DoublePoint(3, 3), 0, 1, 0.005, 359.995);
    const DoublePoint s = nearly.getEndPoints().first;
    nearly.setEndPoint(true, DoublePoint(s.x + 0.025, s.y));
    EXPECT_NEAR(nearly._radius, 1, 0.05);
    const DoubleRect box = nearly.getBoundingBox();
    EXPECT_NEAR(box._left, 2, 0.05);
    EXPECT_NEAR(box._top, 2, 0.05);
    EXPECT_NEAR(box._right, 4, 0.05);
    EXPECT_NEAR(box._bottom, 4, 0.05);
}

TEST(DXFGeometry, BulgeArcs)
{
    DoublePoint c;
    double z = 1, r = 0;
    DXFArcRange range;
    // A bulge of 1 is a half circle counter-clockwise from p1 to p2.
    DXFGeometry::calculateCircularArcData(DoublePoint(0, 0), 1, DoublePoint(2, 0), &c, &z, &r, &range);
    expectPoint(c, 1, 0);
    EXPECT_EQ(z, 0.0);
    EXPECT_NEAR(r, 1, 1e-12);
    EXPECT_NEAR(range._startAngle, M_PI, 1e-12);
    EXPECT_NEAR(range._endAngle, 2 * M_PI, 1e-12);
    // A quarter turn clockwise (bulge -tan(22.5 degrees)) from (0, 1) to
    // (1, 0) around the origin: the range starts at p2.
    DXFGeometry::calculateCircularArcData(DoublePoint(0, 1), -std::tan(M_PI / 8), DoublePoint(1, 0), &c, &z, &r,
                                          &range);
    expectPoint(c, 0, 0);
    EXPECT_NEAR(range._startAngle, 0, 1e-12);
    EXPECT_NEAR(range._endAngle, M_PI / 2, 1e-12);
    // Steep chords solve for the other coordinate first.
    DXFGeometry::calculateCircularArcData(DoublePoint(0, 0), 1, DoublePoint(0.5, 4), &c, &z, &r, &range);
    expectPoint(c, 0.25, 2);
}

TEST(DXFGeometry, SplinesBecomeCubicPieces)
{
    auto spline = [](int degree, QList<double> knots, QList<DoublePoint> points) {
        DXFSpline s(DL_SplineData(degree, int(knots.size()), int(points.size()), 0, 0));
        for (double k : knots)
            s.addKnot(k);
        for (const DoublePoint& p : points)
            s.addControlPoint(DL_ControlPointData(p.x, p.y, 0, 1));
        return s;
    };
    auto eval = [](const DXFBezierSpline* b, double t) { return QelMath::cubicEval(b->_cpts, t); };
    {
        // One cubic span: its own control points.
        const QList<DoublePoint> cp = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
        QList<DXFBezierSpline*> out = spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, cp).convertToBeziers();
        ASSERT_EQ(out.size(), 1);
        for (int i = 0; i < 4; ++i)
            expectPoint(out[0]->_cpts[i], cp[i].x, cp[i].y, 1e-9);
        EXPECT_EQ(out[0]->_name, "BezierSpline");
        qDeleteAll(out);
    }
    {
        // A quadratic span raised to cubic: the same curve, 2 t (1 - t) at the middle.
        QList<DXFBezierSpline*> out = spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 2}, {2, 0}}).convertToBeziers();
        ASSERT_EQ(out.size(), 1);
        expectPoint(eval(out[0], 0.5), 1, 1, 1e-9);
        expectPoint(eval(out[0], 0.25), 0.5, 0.75, 1e-9);
        qDeleteAll(out);
    }
    {
        // A degree-1 spline is a polygon: one straight cubic per side.
        QList<DXFBezierSpline*> out =
            spline(1, {0, 0, 1, 2, 2}, {{0, 0}, {2, 0}, {2, 3}}).convertToBeziers();
        ASSERT_EQ(out.size(), 2);
        expectPoint(out[0]->_cpts[0], 0, 0, 1e-9);
        expectPoint(out[0]->_cpts[3], 2, 0, 1e-9);
        expectPoint(eval(out[1], 0.5), 2, 1.5, 1e-9);
        expectPoint(out[1]->_cpts[3], 2, 3, 1e-9);
        qDeleteAll(out);
    }
    {
        // Two cubic spans meeting at the inner knot.
        QList<DXFBezierSpline*> out =
            spline(3, {0, 0, 0, 0, 1, 2, 2, 2, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}).convertToBeziers();
        ASSERT_EQ(out.size(), 2);
        expectPoint(out[0]->_cpts[3], out[1]->_cpts[0].x, out[1]->_cpts[0].y, 1e-12);
        expectPoint(out[1]->_cpts[3], 4, 0, 1e-9);
        qDeleteAll(out);
    }
    // Knots that do not start and end with four equal values: the curve
    // over its own span, as one Bezier. Uniform knots 0..7 run over [3, 4],
    // whose Bezier points are the uniform B-spline's (P0 + 4 P1 + P2) / 6,
    // (2 P1 + P2) / 3, (P1 + 2 P2) / 3 and (P1 + 4 P2 + P3) / 6; a knot of 0
    // more than the degree asks leaves the first control point no weight.
    const struct
    {
        QList<double> knots;
        QList<DoublePoint> points;
        DoublePoint bezier[4];
    } unclamped[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7}, {{0, 0}, {6, 6}, {12, 0}, {18, 6}}, {{6, 4}, {8, 4}, {10, 2}, {12, 2}}},
        {{0, 0, 0, 0, 0, 1, 1, 1, 1}, {{9, 9}, {0, 0}, {1, 2}, {3, 2}, {4, 0}}, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}},
    };
    for (const auto& c : unclamped) {
        QList<DXFBezierSpline*> out = spline(3, c.knots, c.points).convertToBeziers();
        ASSERT_EQ(out.size(), 1);
        for (int i = 0; i < 4; ++i)
            expectPoint(out[0]->_cpts[i], c.bezier[i].x, c.bezier[i].y, 1e-9);
        qDeleteAll(out);
    }
    // Knots that leave the curve no span give nothing.
    EXPECT_TRUE(spline(3, {0, 0, 0, 0, 0, 0, 0, 0}, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}).convertToBeziers().isEmpty());
    EXPECT_TRUE(spline(3, {1, 1, 1, 1, 1, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}).convertToBeziers().isEmpty());
    // Higher degrees and unusable data give no pieces.
    EXPECT_TRUE(spline(4, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 0}})
                    .convertToBeziers()
                    .isEmpty());
    EXPECT_TRUE(spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, {}).convertToBeziers().isEmpty());
    EXPECT_TRUE(spline(-2, {0, 1}, {{0, 0}, {1, 1}, {2, 2}}).convertToBeziers().isEmpty());
}

TEST(DXFGeometry, RationalSplinesFollowTheirCurve)
{
    // The whole circle of radius 5 about (1, 2) as a rational quadratic of
    // nine control points (the square's corners weighted sqrt(1/2)) and
    // double interior knots: four spans, one per quarter.
    const double w = std::sqrt(0.5);
    const double pts[9][3] = {{6, 2, 1}, {6, 7, w}, {1, 7, 1}, {-4, 7, w}, {-4, 2, 1},
                              {-4, -3, w}, {1, -3, 1}, {6, -3, w}, {6, 2, 1}};
    const QList<double> knots = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
    DXFSpline circle(DL_SplineData(2, int(knots.size()), 9, 0, 0));
    for (double k : knots)
        circle.addKnot(k);
    for (const auto& p : pts)
        circle.addControlPoint(DL_ControlPointData(p[0], p[1], 0, p[2]));
    ASSERT_TRUE(circle.isRational());
    const QList<DXFBezierSpline*> pieces = circle.convertToBeziers();
    ASSERT_GE(pieces.size(), 4);
    double worst = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        const DXFBezierSpline* b = pieces.at(i);
        // Pieces join end to start, and the last ends where the first begins.
        const DoublePoint next = pieces.at((i + 1) % pieces.size())->_cpts[0];
        EXPECT_NEAR(b->_cpts[3].distanceTo(next), 0, 1e-12) << i;
        for (int s = 0; s <= 40; ++s) {
            const double t = s / 40.0, u = 1 - t;
            const double x = u * u * u * b->_cpts[0].x + 3 * u * u * t * b->_cpts[1].x + 3 * u * t * t * b->_cpts[2].x
                + t * t * t * b->_cpts[3].x;
            const double y = u * u * u * b->_cpts[0].y + 3 * u * u * t * b->_cpts[1].y + 3 * u * t * t * b->_cpts[2].y
                + t * t * t * b->_cpts[3].y;
            worst = std::max(worst, std::fabs(std::hypot(x - 1, y - 2) - 5));
        }
    }
    EXPECT_LT(worst, 1e-5);
    qDeleteAll(pieces);

    // Lists that do not fit the degree give no pieces (and no crash).
    DXFSpline broken(circle);
    broken._knotValueList.removeLast();
    EXPECT_TRUE(broken.convertToBeziers().isEmpty());
}
