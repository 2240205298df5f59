#pragma once
// 3D placement of outlines, text and patterns: a rotation, then a 3x3
// matrix (scale, tilt and shear), then a translation.
#include "foundation/math/Quaternion.h"

namespace QelMath {

// A 3x3 matrix in column order: the entry of row r and column c is at
// index 3c + r.
class Transform3dMatrix
{
public:
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    Transform3dMatrix() = default;
    // The nine values row by row.
    Transform3dMatrix(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                      double m21, double m22);
    // The three vectors become the rows.
    Transform3dMatrix(const Vector3d& r0, const Vector3d& r1, const Vector3d& r2);

    double at(int r, int c) const { return m[3 * c + r]; }
    double& at(int r, int c) { return m[3 * c + r]; }

    bool operator==(const Transform3dMatrix& o) const;
    bool operator!=(const Transform3dMatrix& o) const { return !(*this == o); }
    Transform3dMatrix& operator*=(const Transform3dMatrix& o);
    Transform3dMatrix operator*(const Transform3dMatrix& o) const;
    double determinant() const;
    // The identity when the determinant is exactly 0.
    Transform3dMatrix inverse() const;
    Point3d mapped(const Point3d& p) const;

    static Transform3dMatrix scaleFactory(double sx, double sy, double sz);
    // x' = x + a.y + b.z
    static Transform3dMatrix shearXFactory(double a, double b);
    // y' = a.x + y + b.z
    static Transform3dMatrix shearYFactory(double a, double b);
    // z' = a.x + b.y + z
    static Transform3dMatrix shearZFactory(double a, double b);
};

class Transform3d
{
public:
    // The fixed orientations of factory() (TransformMatrix::MatrixType
    // numbers the quarter turns the other way round).
    enum class TransformType {
        Identity = 0,
        RotXPos90 = 1,
        RotYPos90 = 2,
        RotZPos90 = 3,
        RotXNeg90 = 4,
        RotYNeg90 = 5,
        RotZNeg90 = 6,
        RotX180 = 7,
        RotY180 = 8,
        RotZ180 = 9,
        EulerAngles = 10,
        MirrorX = 11,
        MirrorY = 12,
        MirrorZ = 13,
    };

    Transform3d() = default;

    bool operator==(const Transform3d& o) const;
    bool operator!=(const Transform3d& o) const { return !(*this == o); }

    const Transform3dMatrix& matrix() const { return m_matrix; }
    const Quaternion& rotation() const { return m_rotation; }
    const Vector3d& translation() const { return m_translation; }

    void setMatrix(const Transform3dMatrix& m) { m_matrix = m; }
    void setRotation(const Quaternion& q) { m_rotation = q; }
    void setTranslation(const Vector3d& v) { m_translation = v; }
    void setTranslation(double x, double y, double z) { m_translation = Vector3d(x, y, z); }
    // z' gains t.x (tilt about y) or t.y (tilt about x).
    void setTiltX(double t) { m_matrix.at(2, 0) = t; }
    void setTiltY(double t) { m_matrix.at(2, 1) = t; }

    void rotate(const Quaternion& q);
    void translate(const Vector3d& v);
    void scale(const Vector3d& s);
    void shearX(double a, double b);
    void shearY(double a, double b);
    void shearZ(double a, double b);
    void applyTransform(const Transform3d& t);

    Point3d mapped(const Point3d& p) const;
    // Through rotation and matrix only.
    Vector3d mapped(const Vector3d& v) const;
    // The mapped vector with its component along n removed.
    Vector3d mappedInPlane(const Vector3d& v, const Vector3d& n) const;
    Point3d unmapped(const Point3d& p) const;
    Transform3dMatrix scaleMatrix() const;
    Transform3dMatrix shearMatrix() const;

    static Transform3d scaleFactory(double sx, double sy, double sz);
    // The identity whose rotation is the product of the rotations by a
    // about x, b about y and c about z, in that order of factors.
    static Transform3d rotationfactory(double a, double b, double c);
    static Transform3d factory(TransformType t);

private:
    Transform3dMatrix m_matrix;
    Quaternion m_rotation;
    Vector3d m_translation;
};

} // namespace QelMath
