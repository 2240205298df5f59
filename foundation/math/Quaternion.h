#pragma once
// Rotation quaternions of the geometry library (angles in radians, w first).
#include "foundation/math/QelMath.h"

namespace QelMath {

class Quaternion
{
public:
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // The identity rotation.
    Quaternion() = default;
    Quaternion(double w_, double x_, double y_, double z_) : w(w_), x(x_), y(y_), z(z_) {}
    // The rotation by angle about the axis; only a unit axis gives a unit
    // quaternion.
    Quaternion(const Vector3d& axis, double angle);
    static Quaternion rotation(double angle, double x, double y, double z);

    Quaternion& operator*=(const Quaternion& q);
    Quaternion& operator+=(const Quaternion& q);
    Quaternion& operator-=(const Quaternion& q);
    // Division by exactly 0 sets the identity instead.
    Quaternion& operator/=(double d);
    Quaternion operator-() const { return Quaternion(-w, -x, -y, -z); }
    bool operator==(const Quaternion& q) const { return w == q.w && x == q.x && y == q.y && z == q.z; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    double magnitude2() const { return w * w + x * x + y * y + z * z; }
    Vector3d vector() const { return Vector3d(x, y, z); }
    // A zero quaternion becomes the identity.
    Quaternion& normalize();
    Quaternion inverse() const;
    // this . (0, v) . conjugate: a quaternion of length m scales by m^2.
    Vector3d rotatedVector(const Vector3d& v) const;
    Point3d map(const Point3d& p) const;
    // Angles about x, y and z, in radians.
    Vector3d eulerAngles() const;
    // The 4x4 rotation matrix, row by row (16 doubles).
    void toMatrix(double* out) const;
    // The shorter of this - q and -this - q.
    Quaternion minDistance(const Quaternion& q) const;
};

Quaternion operator*(const Quaternion& a, const Quaternion& b);
Quaternion operator+(const Quaternion& a, const Quaternion& b);
Quaternion operator-(const Quaternion& a, const Quaternion& b);
Quaternion operator/(const Quaternion& q, double d);
double* toMatrix(const Quaternion& q, double* out);
Quaternion shortestRotation(const Quaternion& a, const Quaternion& b);

} // namespace QelMath
