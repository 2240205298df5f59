#include "foundation/math/FitSpline.h"
#include "tests/common/BitDigest.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

typedef Point3d<double> P3;

namespace {

QVector<P3> quarterCircle(int n, double radius, double z0 = 0, double z1 = 0)
{
    QVector<P3> run;
    for (int i = 0; i < n; ++i) {
        const double a = (M_PI / 2) * i / (n - 1);
        run.append(P3(radius * std::cos(a), radius * std::sin(a), z0 + (z1 - z0) * i / (n - 1)));
    }
    return run;
}

struct Piece
{
    int degree;
    P3 ctrl[4];
};

// The calling pattern of every user: fit, emit, drop the covered points.
QVector<Piece> fitAll(QVector<P3> run, double errorLimit, double lineTolerance)
{
    QVector<Piece> pieces;
    P3 tangent;
    while (run.size() > 1) {
        Piece p{};
        ErrorStruct err;
        const int k = fitSpline(run, int(run.size()) - 1, &tangent, errorLimit, lineTolerance, &err, &p.degree, p.ctrl);
        EXPECT_GE(k, 1);
        pieces.append(p);
        run.remove(0, k);
    }
    return pieces;
}

// The largest distance from a point of the run to the nearest sample of the
// fitted chain.
double chainDeviation(const QVector<P3>& run, const QVector<Piece>& pieces)
{
    double worst = 0;
    for (const P3& p : run) {
        double best = 1e300;
        for (const Piece& piece : pieces) {
            // Coarse samples, then fine ones about the nearest.
            int nearest = 0;
            for (int s = 0; s <= 200; ++s) {
                const double d = distance2(p, calcBezier(piece.degree, piece.ctrl, s / 200.0));
                if (d < best) {
                    best = d;
                    nearest = s;
                }
            }
            for (int s = -200; s <= 200; ++s) {
                const double t = std::clamp((nearest + s / 200.0) / 200.0, 0.0, 1.0);
                best = std::min(best, distance2(p, calcBezier(piece.degree, piece.ctrl, t)));
            }
        }
        worst = std::max(worst, best);
    }
    return worst;
}

} // namespace

TEST(FitSpline, CollinearPointsMakeOneLine)
{
    const QVector<P3> run = {P3(0, 0, 0), P3(1, 0, 0), P3(2, 0, 0)};
    P3 tangent, ctrl[4];
    ErrorStruct err;
    err.maxError = 99;
    int degree = 0;
    EXPECT_EQ(fitSpline(run, 2, &tangent, 0.5, 0.1, &err, &degree, ctrl), 2);
    EXPECT_EQ(degree, 1);
    EXPECT_EQ(ctrl[0], run[0]);
    EXPECT_EQ(ctrl[1], run[2]);
    EXPECT_EQ(err.maxError, 0);
    EXPECT_EQ(tangent, P3(1, 0, 0));
}

TEST(FitSpline, QuarterCircleIsOneCubic)
{
    const QVector<P3> run = quarterCircle(10, 1);
    P3 tangent, ctrl[4];
    ErrorStruct err;
    int degree = 0;
    ASSERT_EQ(fitSpline(run, 9, &tangent, 0.5, 0.1, &err, &degree, ctrl), 9);
    EXPECT_EQ(degree, 3);
    EXPECT_EQ(ctrl[0], run[0]);
    EXPECT_EQ(ctrl[3], run[9]);
    EXPECT_LT(err.maxError, 0.5);
    // The out tangent is the estimated unit tangent at the last point.
    EXPECT_EQ(tangent, calcTangent(run, 9));
    EXPECT_NEAR(magnitude2(tangent), 1, 1e-12);
    EXPECT_LT(tangent.x, -0.9);
    // The middle of the curve lies near the circle.
    const P3 mid = calcBezier(3, ctrl, 0.5);
    EXPECT_NEAR(std::hypot(mid.x, mid.y), 1, 0.05);
}

TEST(FitSpline, RunsFitWithinTolerance)
{
    struct Case { const char* what; QVector<P3> run; double errorLimit; } cases[] = {
        {"quarter circle, board units", quarterCircle(60, 200), 0.5},
        {"quarter circle, tight", quarterCircle(40, 1, 0, 0), 0.01},
        {"with depth", quarterCircle(30, 50, 0, -2), 0.5},
    };
    for (const Case& c : cases) {
        const QVector<Piece> pieces = fitAll(c.run, c.errorLimit, c.errorLimit / 5);
        ASSERT_FALSE(pieces.isEmpty()) << c.what;
        EXPECT_LT(chainDeviation(c.run, pieces), c.errorLimit) << c.what;
        // The chain is continuous from the first point to the last.
        EXPECT_EQ(pieces.first().ctrl[0], c.run.first()) << c.what;
        const Piece& lastPiece = pieces.last();
        EXPECT_EQ(lastPiece.ctrl[lastPiece.degree], c.run.last()) << c.what;
        for (int i = 1; i < pieces.size(); ++i)
            EXPECT_EQ(pieces[i].ctrl[0], pieces[i - 1].ctrl[pieces[i - 1].degree]) << c.what;
    }
    // A large circle needs more than one piece at a tight tolerance.
    EXPECT_GT(fitAll(quarterCircle(60, 200), 0.01, 0.002).size(), 1);
}

TEST(FitSpline, CubicDepthRunsLinearly)
{
    const QVector<P3> run = quarterCircle(10, 1, 2, -1);
    P3 tangent, ctrl[4];
    ErrorStruct err;
    int degree = 0;
    ASSERT_EQ(fitSpline(run, 9, &tangent, 0.5, 0.1, &err, &degree, ctrl), 9);
    ASSERT_EQ(degree, 3);
    EXPECT_DOUBLE_EQ(ctrl[1].z, 1);
    EXPECT_DOUBLE_EQ(ctrl[2].z, 0);

    // Straight in x and y but turning back in depth: the line test is 3D, and
    // no cubic follows the dip (its depth is linear), so the run shortens.
    const QVector<P3> dip = {P3(0, 0, 0), P3(1, 0, -1), P3(2, 0, 0)};
    EXPECT_EQ(fitSpline(dip, 2, &tangent, 0.5, 2.0, &err, &degree, ctrl), 2);
    EXPECT_EQ(degree, 1);
    tangent = P3();
    EXPECT_EQ(fitSpline(dip, 2, &tangent, 0.5, 0.1, &err, &degree, ctrl), 1);
    EXPECT_EQ(degree, 1);
    EXPECT_EQ(ctrl[1], dip[1]);
}

TEST(FitSpline, ShortAndDegenerateRuns)
{
    P3 tangent, ctrl[4];
    ErrorStruct err;
    err.maxError = 42;
    int degree = 0;
    const QVector<P3> two = {P3(0, 0, 0), P3(3, 4, 0), P3(9, 9, 9)};
    EXPECT_EQ(fitSpline(two, 1, &tangent, 0.5, 0.1, &err, &degree, ctrl), 1);
    EXPECT_EQ(degree, 1);
    EXPECT_EQ(ctrl[1], P3(3, 4, 0));
    EXPECT_EQ(err.maxError, 42); // untouched

    // Coincident points pass the line test over the whole run.
    const QVector<P3> same(5, P3(1, 1, 1));
    tangent = P3();
    EXPECT_EQ(fitSpline(same, 4, &tangent, 0.5, 0.1, &err, &degree, ctrl), 4);
    EXPECT_EQ(degree, 1);

    // A zig-zag shortens step by step; every call makes progress.
    QVector<P3> zig;
    for (int i = 0; i < 12; ++i)
        zig.append(P3(i, (i % 2) * 5.0, 0));
    const QVector<Piece> pieces = fitAll(zig, 0.1, 0.02);
    EXPECT_GT(pieces.size(), 3);
}

TEST(FitSpline, LineTestMeasuresAlongTheChordAgainstTheLineTolerance)
{
    // The middle point lies 0.25 off the chord, but the line test compares it
    // with the chord point at the same distance from the start:
    // sqrt((sqrt(1.0625) - 1)² + 0.0625) = 0.251887...
    const QVector<P3> run = {P3(0, 0, 0), P3(1, 0.25, 0), P3(2, 0, 0)};
    const double d = std::hypot(std::sqrt(1.0625) - 1, 0.25);
    P3 tangent, ctrl[4];
    ErrorStruct err;
    int degree = 0;
    ASSERT_EQ(fitSpline(run, 2, &tangent, 0.001, 0.2520, &err, &degree, ctrl), 2);
    EXPECT_EQ(degree, 1);
    EXPECT_NEAR(err.maxError, d, 1e-12);
    EXPECT_EQ(err.maxIndex, 1);
    // Just below the deviation, and with a generous error limit that the
    // line test must not use instead: no line over the whole run.
    tangent = P3();
    const int k = fitSpline(run, 2, &tangent, 0.3, 0.2515, &err, &degree, ctrl);
    EXPECT_FALSE(k == 2 && degree == 1);
}

TEST(FitSpline, ThreePointCubicAlsoChecksTheFirstHalfSpan)
{
    // The cubic through these three points, leaving along (6, 1), passes
    // exactly through the middle point but bulges between the first two.
    const QVector<P3> run = {P3(0, 0, 0), P3(5, 1, 0), P3(3, -6, 0)};
    const P3 start = normalize2(P3(6, 1, 0));
    P3 tangent = start, ctrl[4];
    ErrorStruct err;
    int degree = 0;
    ASSERT_EQ(fitSpline(run, 2, &tangent, 1e9, 1e-9, &err, &degree, ctrl), 2);
    ASSERT_EQ(degree, 3);
    const double u1 = distance2(run[0], run[1]);
    const double t1 = u1 / (u1 + distance2(run[1], run[2]));
    const double onPoint = distance(calcBezier(3, ctrl, t1), run[1]);
    const double midway = distance(calcBezier(3, ctrl, t1 / 2), (run[0] + run[1]) * 0.5);
    ASSERT_GT(midway, onPoint + 1);
    EXPECT_NEAR(err.maxError, midway, 1e-12);
    EXPECT_NEAR(err.meanError, midway, 1e-12);
    EXPECT_NEAR(err.rmsError, midway, 1e-12);
    EXPECT_EQ(err.maxIndex, 1);

    // So a limit between the two refuses the cubic.
    tangent = start;
    const int k = fitSpline(run, 2, &tangent, 1.0, 1e-9, &err, &degree, ctrl);
    EXPECT_FALSE(k == 2 && degree == 3);
}

TEST(FitSpline, ShortCubicWithALongControlPolygonIsRefused)
{
    // Any cubic fits under this error limit, but leaving along (-5, -6) the
    // control polygon of the three-point piece is more than five times the
    // chord length: the run shortens to a line to the next point.
    const QVector<P3> run = {P3(0, 0, 0), P3(-6, -5, 0), P3(-3, -4, 0)};
    P3 tangent = normalize2(P3(-5, -6, 0)), ctrl[4];
    ErrorStruct err;
    int degree = 0;
    EXPECT_EQ(fitSpline(run, 2, &tangent, 1e9, 1e-9, &err, &degree, ctrl), 1);
    EXPECT_EQ(degree, 1);
    EXPECT_EQ(ctrl[1], run[1]);
    EXPECT_EQ(err.maxIndex, 1);
}

TEST(FitSpline, TangentsAndBezierPoints)
{
    // Reflected points before the start: (-1,0), (-2,-1), (-3,-3).
    const QVector<P3> run = {P3(0, 0, 0), P3(1, 0, 0), P3(2, 1, 0), P3(3, 3, 0)};
    P3 want;
    const P3 pairs[3][2] = {{P3(-1, 0, 0), P3(1, 0, 0)}, {P3(-2, -1, 0), P3(2, 1, 0)}, {P3(-3, -3, 0), P3(3, 3, 0)}};
    const double w[3] = {0.1, 0.6, 0.3};
    for (int j = 0; j < 3; ++j)
        want += normalize2(pairs[j][1] - pairs[j][0]) * w[j];
    want = normalize2(want);
    const P3 got = calcTangent(run, 0);
    EXPECT_NEAR(got.x, want.x, 1e-15);
    EXPECT_NEAR(got.y, want.y, 1e-15);

    // Repeated points give no direction.
    EXPECT_EQ(calcTangent(QVector<P3>(4, P3(2, 2, 0)), 1), P3());

    const P3 ctrl[4] = {P3(0, 0, 0), P3(1, 2, 3), P3(4, 5, 6), P3(7, 8, 9)};
    EXPECT_EQ(calcBezier(3, ctrl, 0), ctrl[0]);
    EXPECT_EQ(calcBezier(3, ctrl, 1), ctrl[3]);
    EXPECT_EQ(calcBezier(1, ctrl, 0.5), P3(0.5, 1, 1.5));
    EXPECT_DOUBLE_EQ(distance2(P3(0, 0, 5), P3(3, 4, -5)), 5);
    EXPECT_EQ(normalize2(P3(3, 4, 7)), P3(0.6, 0.8, 7));
    EXPECT_EQ(normalize2(P3(0, 0, 7)), P3(0, 0, 7));
}

namespace {

// The boundary of a disc of cells, as a tracer walks it: a staircase of
// whole-cell points around the circle.
QVector<P3> tracedCircle(double radius)
{
    QVector<P3> run;
    for (int i = 0; i <= 720; ++i) {
        const double a = 2 * M_PI * i / 720;
        const P3 p(std::round(radius * std::cos(a)), std::round(radius * std::sin(a)), 0);
        if (run.isEmpty() || !(run.last() == p))
            run.append(p);
    }
    return run;
}

QVector<P3> zigzag(int n)
{
    QVector<P3> run;
    for (int i = 0; i < n; ++i)
        run.append(P3(i * 0.5, 3.0 * std::abs(i % 20 - 10) / 10.0, 0));
    return run;
}

// A long straight run, then a turn of 30 degrees and a second straight.
QVector<P3> straightWithAKink(int n)
{
    QVector<P3> run;
    for (int i = 0; i < n; ++i)
        run.append(P3(i * 0.5, 0, -0.001 * i));
    const P3 corner = run.last();
    for (int i = 1; i < n / 2; ++i)
        run.append(corner + P3(0.5 * i * std::cos(M_PI / 6), 0.5 * i * std::sin(M_PI / 6), 0));
    return run;
}

QVector<P3> wave(int n)
{
    QVector<P3> run;
    for (int i = 0; i < n; ++i) {
        const double t = i * 0.5;
        run.append(P3(t, 40 * std::sin(t / 25) + 5 * std::sin(t / 4), -0.001 * i));
    }
    return run;
}

// The largest distance from a point of points[first..last] to the nearest
// sample of the piece.
double pieceDeviation(const QVector<P3>& points, int first, int last, const Piece& piece)
{
    return chainDeviation(points.mid(first, last - first + 1), {piece});
}

// Every number each call hands back, folded into one digest (FNV-1a over
// the bytes), and the largest distance of a point from its own piece.
quint64 chainDigest(QVector<P3> run, double errorLimit, double lineTolerance, int* pieces, double* deviation)
{
    quint64 h = 1469598103934665603ull;
    auto fold = [&](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            h ^= static_cast<const unsigned char*>(data)[i];
            h *= 1099511628211ull;
        }
    };
    P3 tangent;
    while (run.size() > 1) {
        Piece p{};
        ErrorStruct err;
        const int k = fitSpline(run, int(run.size()) - 1, &tangent, errorLimit, lineTolerance, &err, &p.degree, p.ctrl);
        fold(&k, sizeof k);
        fold(&p.degree, sizeof p.degree);
        for (int j = 0; j <= p.degree; ++j)
            fold(&p.ctrl[j], sizeof(P3));
        fold(&err.maxError, sizeof(double) * 3);
        fold(&err.maxIndex, sizeof err.maxIndex);
        fold(&tangent, sizeof tangent);
        *deviation = std::max(*deviation, pieceDeviation(run, 0, k, p));
        ++*pieces;
        run.remove(0, k);
    }
    return h;
}

} // namespace

// Long runs fitted as the callers fit them, each call offered the whole
// rest of the run: every piece, error figure and tangent stays as it was
// (digests taken from the plain fit), and the chain lies within the
// tolerance of every point.
TEST(FitSpline, PiecesOfLongRunsStayAsTheyWere)
{
    struct Case
    {
        const char* what;
        QVector<P3> run;
        double errorLimit, lineTolerance;
        int pieces;
        quint64 digest;
    } cases[] = {
        {"traced circle", tracedCircle(60), 0.5, 0.1, 175, 0xc75b1d96a3bfb726ull},
        {"traced circle, fine", tracedCircle(60), 0.1, 0.02, 263, 0x4d4087a3343d6aeaull},
        {"zigzag", zigzag(300), 0.5, 0.1, 29, 0xa1614d9bec04517dull},
        {"straight with a kink", straightWithAKink(400), 0.5, 0.1, 2, 0x63e8fb48f409ad00ull},
        {"wave", wave(1000), 0.5, 0.1, 40, 0x2ffdd27d1705d965ull},
    };
    for (const Case& c : cases) {
        int pieces = 0;
        double deviation = 0;
        const quint64 digest = chainDigest(c.run, c.errorLimit, c.lineTolerance, &pieces, &deviation);
        EXPECT_EQ(pieces, c.pieces) << c.what;
        EXPECT_EQ(digest, c.digest) << c.what;
        EXPECT_LT(deviation, c.errorLimit) << c.what;
    }
}

TEST(FitSpline, BezierPointsOfEachDegree)
{
    // Bernstein weights worked out by hand: a cubic at 1/2 weighs its points
    // 1/8, 3/8, 3/8, 1/8; a quadratic at 1/4 9/16, 6/16, 1/16.
    const P3 cubic[4] = {P3(0, 0, 0), P3(1, 2, 8), P3(3, 2, 8), P3(4, 0, 0)};
    const P3 quadratic[3] = {P3(0, 0, 0), P3(2, 4, 0), P3(4, 0, 0)};
    const P3 line[2] = {P3(0, 0, 0), P3(4, 8, 0)};
    struct Case
    {
        int degree;
        const P3* ctrl;
        double t;
        P3 expected;
    } cases[] = {{3, cubic, 0.5, P3(2, 1.5, 6)}, {3, cubic, 0, P3(0, 0, 0)},   {3, cubic, 1, P3(4, 0, 0)},
                 {2, quadratic, 0.25, P3(1, 1.5, 0)}, {1, line, 0.25, P3(1, 2, 0)}, {0, line, 0.7, P3(0, 0, 0)}};
    for (const Case& c : cases) {
        const P3 p = calcBezier(c.degree, c.ctrl, c.t);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.degree << " at " << c.t;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.degree << " at " << c.t;
        EXPECT_DOUBLE_EQ(p.z, c.expected.z) << c.degree << " at " << c.t;
    }
}

// Whole runs fitted piece by piece (circles, a wave with depth, a zigzag
// with flat stretches, a run with repeated points), as checksums of every
// piece, tangent and error: they pin the fit against a change of how it is
// computed. The tests above check what the fits are.
TEST(FitSpline, FitsStayTheSame)
{
    QVector<P3> wave, zigzag, repeated;
    for (int i = 0; i < 80; ++i)
        wave.append(P3(i * 2.0, 15 * std::sin(i * 0.2), -0.05 * i));
    for (int i = 0; i < 40; ++i)
        zigzag.append(P3(i, (i / 5) % 2 ? 5.0 : (i % 5) * 1.25, 0));
    for (int i = 0; i < 30; ++i)
        repeated.append(P3(std::floor(i / 3.0) * 4, std::floor(i / 3.0) * std::floor(i / 3.0) * 0.3, 0));
    struct Case
    {
        QVector<P3> run;
        double errorLimit, lineTolerance;
        uint64_t digest;
    } cases[] = {
        {quarterCircle(60, 200), 0.5, 0.1, 17650695621886174394ull},
        {quarterCircle(60, 200), 0.01, 0.002, 2048327592774484744ull},
        {wave, 0.3, 0.06, 6095203372550347871ull},
        {zigzag, 0.2, 0.04, 9555540850286319170ull},
        {repeated, 0.5, 0.1, 2546310466646559458ull},
    };
    for (Case& c : cases) {
        testutil::BitDigest digest;
        auto addPoint = [&digest](const P3& p) {
            digest.add(p.x);
            digest.add(p.y);
            digest.add(p.z);
        };
        P3 tangent;
        while (c.run.size() > 1) {
            P3 ctrl[4];
            int degree = 0;
            ErrorStruct err{};
            const int k = fitSpline(c.run, int(c.run.size()) - 1, &tangent, c.errorLimit, c.lineTolerance, &err,
                                    &degree, ctrl);
            ASSERT_GE(k, 1);
            digest.add(double(k));
            digest.add(double(degree));
            for (int i = 0; i <= degree; ++i)
                addPoint(ctrl[i]);
            addPoint(tangent);
            digest.add(err.maxError);
            digest.add(err.meanError);
            digest.add(err.rmsError);
            digest.add(double(err.maxIndex));
            c.run.remove(0, k);
        }
        EXPECT_EQ(digest.value(), c.digest);
    }
}
