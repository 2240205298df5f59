/*
 * Checks what turns mouse drags into a view rotation, and how that rotation is stored. ArcBall
 * maps window pixels to a square from -1 to 1, lifts them onto a sphere and forms a Quat from the
 * grabbed and the dragged point; release makes the result the base of the next drag.
 * Quat::rotation takes degrees, whereas TransformMatrix takes radians. Quat and TransformMatrix
 * also go through Fio, where a failed read must leave the target unchanged.
 */
#include "foundation/math/ArcBall.h"
#include "foundation/io/Fio.h"
#include "foundation/math/Quat.h"
#include "foundation/math/TransformMatrix.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <QBuffer>
#include <QStringList>
#include "foundation/math/tests/GeometryExpect.h"

#include <gtest/gtest.h>
#include <cmath>

using geomtest::expectNear;

using testutil::hex;
using testutil::toHex;
using testutil::written;

namespace {

// Compares entry by entry within eps, because matrices built through sine and cosine rarely match
// exactly. The index in a failure message counts down the columns.
void expectMatrix(const TransformMatrix& a, const TransformMatrix& b, double eps = 1e-12)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], eps) << "entry " << i;
}

} // namespace

TEST(Point3dTemplates, Helpers)
{
    const Point3d<double> a(1, 0, 0), b(0, 1, 0);
    EXPECT_EQ(crossProduct(a, b), Point3d<double>(0, 0, 1));
    // With three points, the product is formed from the edges leaving the first: (1, 0, 0) x (0,
    // 1, 0).
    EXPECT_EQ(crossProduct(Point3d<double>(1, 1, 1), Point3d<double>(2, 1, 1), Point3d<double>(1, 2, 1)),
              Point3d<double>(0, 0, 1));
    EXPECT_DOUBLE_EQ(distance(Point3d<double>(0, 0, 0), Point3d<double>(2, 3, 6)), 7);
    // Six numbers give a start and an end point, and the vector is their difference. No root is
    // taken: 4 + 9 + 36 = 49.
    EXPECT_DOUBLE_EQ(sqrMagnitude(Vector3d<double>(0, 0, 0, 2, 3, 6)), 49);
    Point3d<double> p(2, 4, 6);
    p /= 2;
    EXPECT_EQ(p, Point3d<double>(1, 2, 3));
    EXPECT_EQ(Point3d<double>(3, 6, 9) / 3, Point3d<double>(1, 2, 3));
    Point3d<float> pf(2, 4, 6);
    pf /= 2u;
    EXPECT_EQ(pf, Point3d<float>(1, 2, 3));

    EXPECT_EQ(normalize(Point3d<double>(0, 3, 4)), Point3d<double>(0, 0.6, 0.8));
    EXPECT_EQ(normalize(Point3d<double>()), Point3d<double>()); // zero stays zero
    EXPECT_EQ(normalize(Point3d<float>(0, 3, 4)), Point3d<float>(0, 0.6f, 0.8f));
    // The nines show that a zero input still writes its result to out.
    Point3d<float> out(9, 9, 9);
    normalize(Point3d<float>(), &out);
    EXPECT_EQ(out, Point3d<float>());
}

TEST(Quat, RotationIsInDegrees)
{
    // A quaternion holds half the angle, so 90 degrees appears as the cosine and sine of 45.
    expectNear(Quat::rotation(90, 0, 0, 1), Quat(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4)));
    EXPECT_EQ(Quat(0, 0, 0, 0).normalize(), Quat(1, 0, 0, 0));
    EXPECT_EQ(Quat(2, 0, 0, 0).normalize(), Quat(1, 0, 0, 0));
    // Division by zero gives the identity, the same fallback as normalizing a zero quaternion.
    EXPECT_EQ(Quat(1, 2, 3, 4) / 0, Quat(1, 0, 0, 0));

    const Quat q = Quat::rotation(30, 1, 0, 0);
    // Both signs describe one rotation, so the nearer one is used and nothing remains.
    EXPECT_EQ((-q).minDistance(q), Quat(0, 0, 0, 0));
    // Here the plain difference is already the shorter: w is cos(15 degrees), about 0.97, close to
    // the identity's 1.
    expectNear(q.minDistance(Quat()), q - Quat());

    // Two quarter turns about z make a half turn.
    const Quat h = Quat::rotation(90, 0, 0, 1) * Quat::rotation(90, 0, 0, 1);
    expectNear(h, Quat(0, 0, 0, 1));

    double m[16];
    Quat::rotation(90, 0, 0, 1).toMatrix(m);
    const double want[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], want[i], 1e-12) << i;
}

TEST(Quat, StreamsAsFourReals)
{
    const QByteArray bytes = written([](Fio& f) { EXPECT_TRUE(f.writeQuat(Quat(1, 0, 0.5, -2))); });
    EXPECT_EQ(toHex(bytes), toHex(hex("00 01 31 00 01 30 00 03 30 2E 35 00 02 2D 32")));

    // QBuffer needs a pointer to a modifiable array, which has to outlive it; hence the copy of
    // the const bytes.
    QByteArray data = bytes;
    QBuffer buf(&data);
    Fio f(&buf, Fio::Read);
    Quat q(9, 9, 9, 9);
    ASSERT_TRUE(f.readQuat(q));
    EXPECT_EQ(q, Quat(1, 0, 0.5, -2));

    // A short stream fails and leaves the target alone.
    QByteArray cut = bytes.left(8);
    QBuffer cbuf(&cut);
    Fio cf(&cbuf, Fio::Read);
    // Eight of the fifteen bytes are left, so reading starts well and fails midway. The nines
    // would reveal a target filled in piece by piece.
    Quat keep(9, 9, 9, 9);
    EXPECT_FALSE(cf.readQuat(keep));
    EXPECT_EQ(keep, Quat(9, 9, 9, 9));
}

TEST(ArcBall, WindowMappingAndSteps)
{
    // y is flipped, since window rows grow downward: row 0 maps to 0.98 and row 99 to -1. Column
    // 50 and row 49 are the exact centre, as 2 * 50 / 100 - 1 = 0, which is why the drags below
    // start there.
    struct Case { int x, y; Quat v; } cases[] = {
        {0, 0, Quat(0, -1, 0.98, 0)}, {50, 49, Quat(0, 0, 0, 0)}, {99, 99, Quat(0, 0.98, -1, 0)},
    };
    for (const Case& c : cases)
        expectNear(ArcBall::win2Vec(c.x, c.y, 100, 100), c.v);

    // The size of the change sets the count, whatever its sign: 1 gives 8 steps, -0.5 still gives
    // 4, and 0.06 is too small for one.
    struct Steps { Quat d; int n; } steps[] = {
        {Quat(0.06, 0, 0, 0), 0}, {Quat(1, 0, 0, 0), 8}, {Quat(0, -0.5, 0.2, 0), 4}, {Quat(0.1, 0, 0, 0.07), 1},
    };
    for (const Steps& s : steps)
        EXPECT_EQ(ArcBall::smoothSteps(s.d), s.n);

    ArcBall ball;
    // This point lies 5 from the centre, outside the unit ball, so it is scaled back to the rim
    // with z = 0. The centre itself lifts to the front, z = 1.
    expectNear(ball.onSphere(Quat(0, 3, 4, 0)), Quat(0, 0.6, 0.8, 0)); // rides on the rim
    expectNear(ball.onSphere(Quat(0, 0, 0, 0)), Quat(0, 0, 0, 1));
}

TEST(ArcBall, DragsRotate)
{
    ArcBall ball;
    // grab has to come first: it fixes the point and rotation that the following drags are
    // measured from. Dragging to that same pixel adds no turn.
    ball.grab(50, 49, 100, 100);
    ball.drag(50, 49, 100, 100);
    expectNear(ball.rotation(), ball.downRotation());

    // Dragging from the centre to the right turns about +y.
    ball.drag(75, 49, 100, 100);
    // Pixel 75 maps to x = 0.5, so the ball points are (0, 0, 1) and (0.5, 0, 0.87). Their cross
    // product points along +y, and the 30 degrees between them turn the view by 60.
    const Quat r = ball.rotation();
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_GT(r.y, 0);
    EXPECT_NEAR(r.z, 0, 1e-12);
    ball.release();
    EXPECT_FALSE(ball.isDragging());
    // After release the finished rotation is the base, so the next drag continues from it instead
    // of jumping back.
    EXPECT_EQ(ball.downRotation(), r);

    // A wider ball turns less for the same drag (twice the angle between
    // the ball points: nearly a full turn on the small ball).
    ArcBall small, wide;
    wide.setRadius(2);
    for (ArcBall* b : {&small, &wide}) {
        b->grab(0, 49, 100, 100);
        b->drag(99, 49, 100, 100);
    }
    EXPECT_LT(small.rotation().w, wide.rotation().w);
    // On radius 2 the ends -1 and 0.98 become -0.5 and 0.49, with z near 0.87. The dot product of
    // the two points is about 0.51, and that is w. On the unit ball it is about -0.98.
    EXPECT_NEAR(wide.rotation().w, 0.5, 0.02);

    // The matrix is the rotation in column order; its inverse undoes it.
    ArcBall turned;
    turned.setRotation(Quat::rotation(90, 0, 0, 1));
    const double* m = turned.matrix();
    EXPECT_NEAR(m[1], 1, 1e-12); // column 0 is the image of x: (0, 1, 0)
    EXPECT_NEAR(m[4], -1, 1e-12);
    const double* inv = turned.invMatrix();
    // The inverse of a rotation is its transpose, so the entries at 1 and 4 trade signs compared
    // with the matrix above.
    EXPECT_NEAR(inv[1], -1, 1e-12);
    EXPECT_NEAR(inv[4], 1, 1e-12);
    EXPECT_EQ(inv[15], 1);

    Quat from, to;
    // The two points are perpendicular and span the xy plane, so the turn is about z and from has
    // to lie in z = 0. The points returned carry 1 in w, unlike those of win2Vec and onSphere.
    ArcBall::quat2Points(ArcBall::points2Quat(Quat(0, 1, 0, 0), Quat(0, 0, 1, 0)), &from, &to);
    EXPECT_EQ(from.w, 1);
    EXPECT_EQ(from.z, 0);
}

TEST(TransformMatrix, Factories)
{
    const Point3d<double> x(1, 0, 0);
    // Positive quarter turns follow the right-hand rule: about z, x goes to y; about x, y goes to
    // z; about y, x goes to -z. EulerAngles without angles is the identity.
    struct Case { TransformMatrix::MatrixType t; Point3d<double> p, r; } cases[] = {
        {TransformMatrix::MatrixType::RotZPos90, x, {0, 1, 0}},
        {TransformMatrix::MatrixType::RotZNeg90, x, {0, -1, 0}},
        {TransformMatrix::MatrixType::RotXNeg90, {0, 1, 0}, {0, 0, -1}},
        {TransformMatrix::MatrixType::RotXPos90, {0, 1, 0}, {0, 0, 1}},
        {TransformMatrix::MatrixType::RotYNeg90, x, {0, 0, 1}},
        {TransformMatrix::MatrixType::RotYPos90, x, {0, 0, -1}},
        {TransformMatrix::MatrixType::RotX180, {1, 2, 3}, {1, -2, -3}},
        {TransformMatrix::MatrixType::RotY180, {1, 2, 3}, {-1, 2, -3}},
        {TransformMatrix::MatrixType::RotZ180, {1, 2, 3}, {-1, -2, 3}},
        {TransformMatrix::MatrixType::EulerAngles, {1, 2, 3}, {1, 2, 3}},
        {TransformMatrix::MatrixType::MirrorX, {1, 2, 3}, {-1, 2, 3}},
        {TransformMatrix::MatrixType::MirrorY, {1, 2, 3}, {1, -2, 3}},
        {TransformMatrix::MatrixType::MirrorZ, {1, 2, 3}, {1, 2, -3}},
    };
    for (const Case& c : cases)
        expectNear(TransformMatrix::factory(c.t).transform(c.p), c.r);
    // The fixed quarter turns agree with the angle-axis constructor.
    expectMatrix(TransformMatrix::factory(TransformMatrix::MatrixType::RotZPos90), TransformMatrix(M_PI / 2, 0, 0, 1));
    expectMatrix(TransformMatrix::factory(TransformMatrix::MatrixType::RotXNeg90), TransformMatrix(-M_PI / 2, 1, 0, 0));
    // The axis is normalized, so a length of 5 changes nothing.
    expectMatrix(TransformMatrix(M_PI, 0, 0, 5), TransformMatrix::factory(TransformMatrix::MatrixType::RotZ180));

    expectNear(TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, 0, M_PI / 2, 0).transform(x), {0, 0, -1});
    // First rx about X, then rz about Z, then ry about Y.
    const TransformMatrix e = TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, 0.3, -0.7, 1.1);
    // Products apply their right operand first, so the factors are listed from the last turn, ry,
    // back to the first, rx.
    TransformMatrix composed(-0.7, 0, 1, 0);
    composed *= TransformMatrix(1.1, 0, 0, 1);
    composed *= TransformMatrix(0.3, 1, 0, 0);
    expectMatrix(e, composed);
    // Passing angles together with a fixed type gives the identity, not the half turn that the
    // same type gives without angles.
    EXPECT_EQ(TransformMatrix::factory(TransformMatrix::MatrixType::RotX180, 0.3, 0.2, 0.1), TransformMatrix());
}

TEST(TransformMatrix, Algebra)
{
    // The middle row is zero, so no inverse exists and the identity is returned.
    EXPECT_EQ(TransformMatrix(2, 0, 0, 0, 0, 0, 0, 0, 1).inverse(), TransformMatrix());
    expectMatrix(TransformMatrix::scaleFactory(2, 4, 8).inverse(), TransformMatrix::scaleFactory(0.5, 0.25, 0.125));
    const TransformMatrix a(2, 1, 0, 0, 3, 1, 1, 0, 4);
    TransformMatrix p = a;
    p *= a.inverse();
    expectMatrix(p, TransformMatrix());
    // By the first row: 2 * (3 * 4 - 1 * 0) - 1 * (0 * 4 - 1 * 1) = 24 + 1.
    EXPECT_DOUBLE_EQ(a.determinant(), 25);
    EXPECT_EQ(a.at(0, 1), 1);
    EXPECT_EQ(a.m[1], 0); // column order: m1 is a21

    // normal() reduces an entry to its sign: 0.5 gives 1, -3 gives -1 and 0 stays 0.
    EXPECT_EQ(TransformMatrix(0.5, -3, 0, 0, 0, 0, 0, 0, 0).normal(), TransformMatrix(1, -1, 0, 0, 0, 0, 0, 0, 0));
    // Three numbers build the outer product of the vector with itself: row 2, column 3 is 2 * 3 =
    // 6.
    EXPECT_EQ(TransformMatrix(1, 2, 3), TransformMatrix(1, 2, 3, 2, 4, 6, 3, 6, 9));
    TransformMatrix s = TransformMatrix();
    s += TransformMatrix();
    s *= 1.5;
    s -= TransformMatrix();
    // Starting from the identity, the diagonal runs 1 + 1 = 2, 2 * 1.5 = 3, 3 - 1 = 2.
    EXPECT_EQ(s, TransformMatrix::scaleFactory(2, 2, 2));
    // this . b applies b first.
    TransformMatrix rz = TransformMatrix::factory(TransformMatrix::MatrixType::RotZPos90);
    rz *= TransformMatrix::factory(TransformMatrix::MatrixType::MirrorX);
    // The mirror takes x to (-1, 0, 0) and the turn takes that to (0, -1, 0). In the other order
    // the result would be (0, 1, 0).
    expectNear(rz.transform({1, 0, 0}), {0, -1, 0});
}

TEST(TransformMatrix, PrintWritesLabelAndThreeRows)
{
    // The message handler is a plain function pointer, so the lambda can't capture; a static list
    // is reachable without that. It is cleared because it survives a repeated run of the test.
    static QStringList lines;
    lines.clear();
    auto old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
    const TransformMatrix a(1, 2, 3, 4, 5, 6, 7, 8, -9.5);
    a.print("rotate");
    // A null label is replaced by the class name.
    TransformMatrix().print(nullptr);
    // The old handler goes back before the comparison, so later messages no longer end up in the
    // list.
    qInstallMessageHandler(old);
    EXPECT_EQ(lines, QStringList({"rotate",
                                  "a11 = 1.000000, a12 = 2.000000, a13 = 3.000000",
                                  "a21 = 4.000000, a22 = 5.000000, a23 = 6.000000",
                                  "a31 = 7.000000, a32 = 8.000000, a33 = -9.500000",
                                  "TransformMatrix",
                                  "a11 = 1.000000, a12 = 0.000000, a13 = 0.000000",
                                  "a21 = 0.000000, a22 = 1.000000, a23 = 0.000000",
                                  "a31 = 0.000000, a32 = 0.000000, a33 = 1.000000"}));
}

TEST(TransformMatrix, RecordBytes)
{
    // The record is an eight-byte header followed by the nine entries. A diagonal matrix looks the
    // same by rows and by columns, so these bytes do not settle the entry order.
    const QByteArray bytes = written([](Fio& f) { EXPECT_TRUE(TransformMatrix::scaleFactory(2, 0.5, -1.25).save(&f)); });
    EXPECT_EQ(toHex(bytes), toHex(hex("54 72 61 6E 00 00 00 01"
                                      "00 01 32 00 01 30 00 01 30"
                                      "00 01 30 00 03 30 2E 35 00 01 30"
                                      "00 01 30 00 01 30 00 05 2D 31 2E 32 35")));
}

TEST(TransformMatrix, RecordRoundTripAndRefusals)
{
    // These angles give entries without a short decimal form, so the round trip is compared within
    // a tolerance.
    const TransformMatrix src = TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, 0.123456789, -2.5, 1.0 / 3);
    QByteArray bytes = written([&](Fio& f) { EXPECT_TRUE(src.save(&f)); });
    {
        QBuffer buf(&bytes);
        Fio f(&buf, Fio::Read);
        // Starting from a scale of 7 proves that load replaces the old entries.
        TransformMatrix back = TransformMatrix::scaleFactory(7, 7, 7);
        ASSERT_TRUE(TransformMatrix::load(&f, &back));
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(back.m[i], src.m[i], 1e-10 * std::max(1.0, std::fabs(src.m[i]))) << i;
        EXPECT_FALSE(TransformMatrix::load(&f, nullptr));
    }

    // The header is four bytes of magic, then four of version. Each row damages one thing and
    // keeps the rest valid, so a refusal can be traced to its cause.
    struct Bad { const char* what; QByteArray data; } bad[] = {
        {"newer version", hex("54 72 61 6E 00 00 00 02") + bytes.mid(8)},
        {"other magic", hex("54 72 61 6F") + bytes.mid(4)},
        {"cut short", bytes.left(bytes.size() - 2)},
    };
    for (Bad& b : bad) {
        QBuffer buf(&b.data);
        Fio f(&buf, Fio::Read);
        TransformMatrix keep = TransformMatrix::scaleFactory(7, 7, 7);
        EXPECT_FALSE(TransformMatrix::load(&f, &keep)) << b.what;
        // The cut record fails only near its end, after earlier entries were readable, so load
        // must not store entries in the target before all have arrived.
        EXPECT_EQ(keep, TransformMatrix::scaleFactory(7, 7, 7)) << b.what;
    }
    // A version below the current one is read (compared as a signed int).
    QByteArray old = hex("54 72 61 6E FF FF FF FF") + bytes.mid(8);
    QBuffer obuf(&old);
    Fio of(&obuf, Fio::Read);
    TransformMatrix t;
    // As a signed int the version is -1, below the current 1. An unsigned comparison would make it
    // the largest value and refuse the record.
    EXPECT_TRUE(TransformMatrix::load(&of, &t));
}
