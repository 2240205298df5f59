/*
 * Checks rotations, 3x3 matrices and the transform that combines them. A point passes through the
 * rotation, then the matrix, then the translation, while a vector skips the translation; unmapped
 * has to undo these steps in reverse order. Angles are in radians. Divisions that have no answer,
 * such as by a zero norm or a zero determinant, fall back to the identity instead of spreading
 * infinities. Matrices are written row by row in the constructors but stored by column.
 */
#include "foundation/math/Transform3d.h"

#include "foundation/math/tests/GeometryExpect.h"

#include <gtest/gtest.h>
#include <cmath>

using geomtest::expectNear;

using namespace QelMath;

TEST(Quaternion, RotationMapAndEulerAngles)
{
    const Quaternion q(Vector3d(0, 0, 1), M_PI / 2);
    expectNear(q.map(Point3d(1, 0, 0)), Point3d(0, 1, 0));
    const Vector3d e = q.eulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-12);
    EXPECT_NEAR(e.y, 0, 1e-12);
    EXPECT_NEAR(e.z, M_PI / 2, 1e-12);
    expectNear(Quaternion::rotation(M_PI / 2, 0, 0, 1), q);

    // The conjugate, not the inverse: a quaternion of length 2 scales by 4.
    const Quaternion twice = Quaternion(2, 0, 0, 0);
    // The vector is multiplied by q on one side and its conjugate on the other, so the length
    // enters twice: 2 * 2 = 4.
    expectNear(Point3d(twice.rotatedVector(Vector3d(1, 2, 3))), Point3d(4, 8, 12));

    double m[16];
    toMatrix(q, m);
    // This array runs row by row: the 1 at index 4 is row 1, column 0, which sends x to y.
    const double want[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], want[i], 1e-12) << i;
}

TEST(Quaternion, DegenerateDivisionsGiveTheIdentity)
{
    Quaternion zero(0, 0, 0, 0);
    // Normalizing a temporary copy keeps zero intact for the next check.
    EXPECT_EQ(Quaternion(zero).normalize(), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(zero.inverse(), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(Quaternion(2, 4, 6, 8) / 0.0, Quaternion(1, 0, 0, 0));
    EXPECT_EQ(Quaternion(2, 4, 6, 8) / 2.0, Quaternion(1, 2, 3, 4));

    const Quaternion q(Vector3d(1, 0, 0), 0.7);
    expectNear(q * q.inverse(), Quaternion());
    // q and -q are the same rotation, so the difference is taken against whichever sign is nearer,
    // and here it vanishes.
    EXPECT_EQ(q.minDistance(-q), Quaternion(0, 0, 0, 0));
    // Equal rotations give the zero quaternion, not the identity, so the result can't be applied
    // as a rotation.
    EXPECT_EQ(shortestRotation(q, q), Quaternion(0, 0, 0, 0));
    const Quaternion r(0.5, 0.5, 0.5, 0.5);
    EXPECT_EQ(r.minDistance(Quaternion()), r - Quaternion());
}

TEST(Transform3dMatrix, ColumnOrderAndInverse)
{
    const Transform3dMatrix m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const double order[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.m[i], order[i]);
    // The rows are linearly dependent: -3 + 12 - 9 = 0. The inverse then falls back to the
    // identity.
    EXPECT_EQ(m.determinant(), 0);
    EXPECT_EQ(m.inverse(), Transform3dMatrix());
    EXPECT_EQ(Transform3dMatrix(Vector3d(1, 2, 3), Vector3d(4, 5, 6), Vector3d(7, 8, 9)), m);

    const Transform3dMatrix a(2, 1, 0, 0, 3, 1, 1, 0, 4);
    const Transform3dMatrix prod = a * a.inverse();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(prod.m[i], Transform3dMatrix().m[i], 1e-12);
    expectNear(a.mapped(Point3d(1, 1, 1)), Point3d(3, 4, 5));

    // Each shear adds multiples of the other two coordinates to one: 1 + 2 * 1 + 3 * 1 = 6.
    struct Case { Transform3dMatrix f; Point3d p, r; } shears[] = {
        {Transform3dMatrix::shearXFactory(2, 3), {1, 1, 1}, {6, 1, 1}},
        {Transform3dMatrix::shearYFactory(2, 3), {1, 1, 1}, {1, 6, 1}},
        {Transform3dMatrix::shearZFactory(2, 3), {1, 1, 1}, {1, 1, 6}},
        {Transform3dMatrix::scaleFactory(2, 3, 4), {1, 1, 1}, {2, 3, 4}},
    };
    for (const Case& c : shears)
        expectNear(c.f.mapped(c.p), c.r);
}

TEST(Transform3d, RotationComesBeforeTheMatrix)
{
    Transform3d t;
    t.setRotation(Quaternion(Vector3d(0, 0, 1), M_PI / 2));
    t.setMatrix(Transform3dMatrix::scaleFactory(2, 1, 1));
    t.setTranslation(10, 0, 0);
    // The turn takes (1, 0, 0) to (0, 1, 0), which the x scale leaves alone. Scaling first would
    // end at (10, 2, 0).
    expectNear(t.mapped(Point3d(1, 0, 0)), Point3d(10, 1, 0));
    const Vector3d v = t.mapped(Vector3d(1, 0, 0));
    EXPECT_NEAR(v.x, 0, 1e-12);
    EXPECT_NEAR(v.y, 1, 1e-12);

    Transform3d g;
    // The factor 1/3 makes the axis a unit vector, since 1 + 4 + 4 = 9.
    g.setRotation(Quaternion(Vector3d(1, 2, 2) * (1.0 / 3), 0.9));
    g.setMatrix(Transform3dMatrix(2, 0.5, 0, 0, 1, 0.25, 0.1, 0, 3));
    g.setTranslation(-1, 4, 7);
    for (const Point3d& p : {Point3d(1, 2, 3), Point3d(-5, 0, 2), Point3d(0, 0, 0)})
        expectNear(g.unmapped(g.mapped(p)), p, 1e-12);

    Transform3d tilt;
    // Tilt raises z in proportion to one coordinate: 0.5 * 2 = 1 for x, and 2 * 1 = 2 for y below.
    tilt.setTiltX(0.5);
    expectNear(tilt.mapped(Point3d(2, 0, 0)), Point3d(2, 0, 1));
    tilt.setTiltY(2);
    expectNear(tilt.mapped(Point3d(0, 1, 0)), Point3d(0, 1, 2));

    // The part along the normal is removed, and the normal need not have unit length.
    const Vector3d inPlane = t.mappedInPlane(Vector3d(1, 0, 1), Vector3d(0, 0, 3));
    EXPECT_NEAR(inPlane.z, 0, 1e-12);
    EXPECT_NEAR(inPlane.y, 1, 1e-12);
}

TEST(Transform3d, Factories)
{
    // The numbers are the enumerator values, so reordering the enum breaks this table. Types 0, 10
    // and 14 leave the point unchanged when given no parameters.
    struct Case { int type; Point3d r; } cases[] = {
        {0, {1, 2, 3}},   {1, {1, -3, 2}},  {2, {3, 2, -1}},  {3, {-2, 1, 3}},  {4, {1, 3, -2}},
        {5, {-3, 2, 1}},  {6, {2, -1, 3}},  {7, {1, -2, -3}}, {8, {-1, 2, -3}}, {9, {-1, -2, 3}},
        {10, {1, 2, 3}},  {11, {-1, 2, 3}}, {12, {1, -2, 3}}, {13, {1, 2, -3}}, {14, {1, 2, 3}},
    };
    for (const Case& c : cases)
        expectNear(Transform3d::factory(Transform3d::TransformType(c.type)).mapped(Point3d(1, 2, 3)), c.r);

    const Transform3d s = Transform3d::scaleFactory(2, 3, 4);
    expectNear(s.mapped(Point3d(1, 1, 1)), Point3d(2, 3, 4));
    EXPECT_EQ(s.scaleMatrix(), Transform3dMatrix::scaleFactory(2, 3, 4));

    const Transform3d r = Transform3d::rotationfactory(0.3, -0.2, 1.1);
    // The rightmost factor acts first, so the z turn precedes y and x.
    expectNear(r.rotation(), Quaternion(Vector3d(1, 0, 0), 0.3) * Quaternion(Vector3d(0, 1, 0), -0.2)
                                 * Quaternion(Vector3d(0, 0, 1), 1.1));
    EXPECT_EQ(r.matrix(), Transform3dMatrix());

    Transform3d sh;
    sh.scale(Vector3d(2, 2, 2));
    sh.shearX(1, 0);
    // The earlier scale multiplies the shear factor, 1 * 2 = 2, while the diagonal is reported as
    // ones.
    EXPECT_EQ(sh.shearMatrix(), Transform3dMatrix(1, 2, 0, 0, 1, 0, 0, 0, 1));

    Transform3d a, b;
    a.translate(Vector3d(1, 0, 0));
    b.translate(Vector3d(0, 2, 0));
    b.rotate(Quaternion(Vector3d(0, 0, 1), M_PI));
    a.applyTransform(b);
    // The translations add up; b's half turn does not swing a's shift round to (-1, 2, 0).
    EXPECT_EQ(a.translation(), Vector3d(1, 2, 0));
    EXPECT_EQ(a.rotation(), b.rotation());
    EXPECT_NE(a, Transform3d());
}
