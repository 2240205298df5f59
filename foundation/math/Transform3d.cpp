/*
 * Places points in 3D through three separately held parts: a point is rotated first, then
 * multiplied by the 3x3 matrix, then translated, and unmapped() goes back through them in reverse.
 * The matrix class hands its nine doubles to the Matrix3 routines for products, inverses and
 * mapping. rotate(), translate() and scale() each change a different part, so their order among
 * themselves does not matter. Scales and shears share the matrix, and there the order of calls
 * counts.
 */
#include "foundation/math/Transform3d.h"

#include "foundation/math/Matrix3.h"

#include <cmath>

namespace QelMath {

// The arguments come by rows but m is stored by columns, so the list is transposed here: m01, the
// second argument, lands in m[3], where at(0, 1) reads it.
Transform3dMatrix::Transform3dMatrix(double m00, double m01, double m02, double m10, double m11, double m12,
                                     double m20, double m21, double m22)
    : m{m00, m10, m20, m01, m11, m21, m02, m12, m22}
{
}

Transform3dMatrix::Transform3dMatrix(const Vector3d& r0, const Vector3d& r1, const Vector3d& r2)
    : Transform3dMatrix(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z)
{
}

bool Transform3dMatrix::operator==(const Transform3dMatrix& o) const { return Matrix3::equal(m, o.m); }

Transform3dMatrix Transform3dMatrix::operator*(const Transform3dMatrix& o) const
{
    Transform3dMatrix r;
    Matrix3::multiply(m, o.m, r.m);
    return r;
}

Transform3dMatrix& Transform3dMatrix::operator*=(const Transform3dMatrix& o)
{
    // m is both the left operand and the target, so this relies on Matrix3::multiply accepting an
    // output that is also an input.
    Matrix3::multiply(m, o.m, m);
    return *this;
}

double Transform3dMatrix::determinant() const { return Matrix3::determinant(m); }

Transform3dMatrix Transform3dMatrix::inverse() const
{
    Transform3dMatrix r;
    Matrix3::inverse(m, r.m);
    return r;
}

Point3d Transform3dMatrix::mapped(const Point3d& p) const
{
    double r[3];
    Matrix3::map(m, p.x, p.y, p.z, r);
    return Point3d(r[0], r[1], r[2]);
}

Transform3dMatrix Transform3dMatrix::scaleFactory(double sx, double sy, double sz)
{
    return Transform3dMatrix(sx, 0, 0, 0, sy, 0, 0, 0, sz);
}

Transform3dMatrix Transform3dMatrix::shearXFactory(double a, double b)
{
    Transform3dMatrix r;
    r.at(0, 1) = a;
    r.at(0, 2) = b;
    return r;
}

Transform3dMatrix Transform3dMatrix::shearYFactory(double a, double b)
{
    Transform3dMatrix r;
    r.at(1, 0) = a;
    r.at(1, 2) = b;
    return r;
}

Transform3dMatrix Transform3dMatrix::shearZFactory(double a, double b)
{
    Transform3dMatrix r;
    r.at(2, 0) = a;
    r.at(2, 1) = b;
    return r;
}

bool Transform3d::operator==(const Transform3d& o) const
{
    // Compares the parts, not their effect: RotZ180 from factory() differs from a half turn held
    // in the quaternion, though both map points alike.
    return m_matrix == o.m_matrix && m_rotation == o.m_rotation && m_translation == o.m_translation;
}

void Transform3d::rotate(const Quaternion& q) { m_rotation *= q; }
void Transform3d::translate(const Vector3d& v) { m_translation += v; }
// The new factor goes on the right, so it meets a point before the scales and shears already
// there. scale (2, 1, 1) followed by shearX(3, 0) sends (0, 1, 0) to (6, 1, 0); the other order of
// calls gives (3, 1, 0).
void Transform3d::scale(const Vector3d& s) { m_matrix *= Transform3dMatrix::scaleFactory(s.x, s.y, s.z); }
void Transform3d::shearX(double a, double b) { m_matrix *= Transform3dMatrix::shearXFactory(a, b); }
void Transform3d::shearY(double a, double b) { m_matrix *= Transform3dMatrix::shearYFactory(a, b); }
void Transform3d::shearZ(double a, double b) { m_matrix *= Transform3dMatrix::shearZFactory(a, b); }

void Transform3d::applyTransform(const Transform3d& t)
{
    // Each part is combined with its counterpart alone. The translations simply add: with a scale
    // of 2 and an offset of 1 in x, a t that moves by 3 gives an offset of 4, not 7.
    m_matrix *= t.m_matrix;
    m_rotation *= t.m_rotation;
    m_translation += t.m_translation;
}

Point3d Transform3d::mapped(const Point3d& p) const
{
    return m_matrix.mapped(m_rotation.map(p)) + m_translation;
}

Vector3d Transform3d::mapped(const Vector3d& v) const
{
    // The origin's image is the translation, so the subtraction cancels it.
    return mapped(Point3d(v)) - mapped(Point3d());
}

Vector3d Transform3d::mappedInPlane(const Vector3d& v, const Vector3d& n) const
{
    const Vector3d m = mapped(v);
    const Vector3d u = n.normalized();
    // For a unit u this equals m - (m.u)u, hence the normalising above. With m = (1, 2, 3) and n =
    // (0, 0, 5) it gives (1, 2, 0). n is used as given, not mapped along with v.
    return u.crossProduct(m.crossProduct(u));
}

Point3d Transform3d::unmapped(const Point3d& p) const
{
    const Point3d q = m_matrix.inverse().mapped(Point3d(p - Point3d(m_translation)));
    return m_rotation.inverse().map(q);
}

Transform3dMatrix Transform3d::scaleMatrix() const
{
    return Transform3dMatrix::scaleFactory(m_matrix.at(0, 0), m_matrix.at(1, 1), m_matrix.at(2, 2));
}

Transform3dMatrix Transform3d::shearMatrix() const
{
    // Entries off the diagonal stay as accumulated, including any scale multiplied into them:
    // after scale (2, 1, 1) and shearX(3, 0), entry (0, 1) is 6, not 3.
    Transform3dMatrix r = m_matrix;
    r.at(0, 0) = r.at(1, 1) = r.at(2, 2) = 1;
    return r;
}

Transform3d Transform3d::scaleFactory(double sx, double sy, double sz)
{
    Transform3d t;
    t.scale(Vector3d(sx, sy, sz));
    return t;
}

Transform3d Transform3d::rotationfactory(double a, double b, double c)
{
    Transform3d t;
    t.setRotation(Quaternion(Vector3d(1, 0, 0), a) * Quaternion(Vector3d(0, 1, 0), b)
                  * Quaternion(Vector3d(0, 0, 1), c));
    return t;
}

Transform3d Transform3d::factory(TransformType type)
{
    static const Vector3d axes[3] = {Vector3d(1, 0, 0), Vector3d(0, 1, 0), Vector3d(0, 0, 1)};
    Transform3d t;
    switch (type) {
    case TransformType::RotXPos90:
    case TransformType::RotYPos90:
    case TransformType::RotZPos90:
        // The subtraction turns the type into an axis index 0 to 2, so the X, Y and Z values of
        // each group must stay consecutive in the enum.
        t.setRotation(Quaternion(axes[int(type) - int(TransformType::RotXPos90)], M_PI / 2));
        break;
    case TransformType::RotXNeg90:
    case TransformType::RotYNeg90:
    case TransformType::RotZNeg90:
        t.setRotation(Quaternion(axes[int(type) - int(TransformType::RotXNeg90)], -M_PI / 2));
        break;
    case TransformType::RotX180:
        // Half turns and mirrors go into the matrix as exact signs, so rotation() stays the
        // identity for them.
        t.scale(Vector3d(1, -1, -1));
        break;
    case TransformType::RotY180:
        t.scale(Vector3d(-1, 1, -1));
        break;
    case TransformType::RotZ180:
        t.scale(Vector3d(-1, -1, 1));
        break;
    case TransformType::MirrorX:
        t.scale(Vector3d(-1, 1, 1));
        break;
    case TransformType::MirrorY:
        t.scale(Vector3d(1, -1, 1));
        break;
    case TransformType::MirrorZ:
        t.scale(Vector3d(1, 1, -1));
        break;
    // EulerAngles also ends here as the identity, since no angles are passed; rotationfactory()
    // takes them.
    default:
        break;
    }
    return t;
}

} // namespace QelMath
