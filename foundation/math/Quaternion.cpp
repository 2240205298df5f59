/*
 * Implements rotation by quaternions: building them from axis and angle, combining them, applying
 * them to vectors and converting them to Euler angles or a matrix. The binary operators copy their
 * left operand and use the compound ones, and normalize() and inverse() both go through
 * operator/=, which turns a division by 0 into the identity. Applying and converting assume unit
 * length, which nothing here enforces.
 */
#include "foundation/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace QelMath {

// The axis has to be of unit length for a unit quaternion. Half the angle is used because
// rotatedVector() multiplies from both sides; a turn by pi about z gives (0, 0, 0, 1).
Quaternion::Quaternion(const Vector3d& axis, double angle)
{
    const double s = std::sin(angle / 2);
    w = std::cos(angle / 2);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
}

Quaternion Quaternion::rotation(double angle, double x, double y, double z)
{
    return Quaternion(Vector3d(x, y, z), angle);
}

Quaternion& Quaternion::operator*=(const Quaternion& q)
{
    // All four results are formed before any component is overwritten, which also lets q be this
    // object. In a product a * b, b turns first.
    const double nw = w * q.w - x * q.x - y * q.y - z * q.z;
    const double nx = w * q.x + x * q.w + y * q.z - z * q.y;
    const double ny = w * q.y + y * q.w + z * q.x - x * q.z;
    const double nz = w * q.z + z * q.w + x * q.y - y * q.x;
    w = nw;
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

Quaternion& Quaternion::operator+=(const Quaternion& q)
{
    w += q.w;
    x += q.x;
    y += q.y;
    z += q.z;
    return *this;
}

Quaternion& Quaternion::operator-=(const Quaternion& q)
{
    w -= q.w;
    x -= q.x;
    y -= q.y;
    z -= q.z;
    return *this;
}

Quaternion& Quaternion::operator/=(double d)
{
    if (d == 0.0) {
        *this = Quaternion();
        return *this;
    }
    w /= d;
    x /= d;
    y /= d;
    z /= d;
    return *this;
}

Quaternion& Quaternion::normalize() { return *this /= std::sqrt(magnitude2()); }

Quaternion Quaternion::inverse() const { return Quaternion(w, -x, -y, -z) / magnitude2(); }

Vector3d Quaternion::rotatedVector(const Vector3d& v) const
{
    // The last factor is the conjugate, equal to the inverse only at unit length; a quaternion of
    // length 2 would stretch the vector fourfold.
    const Quaternion r = *this * Quaternion(0, v.x, v.y, v.z) * Quaternion(w, -x, -y, -z);
    return r.vector();
}

Point3d Quaternion::map(const Point3d& p) const { return Point3d(rotatedVector(Vector3d(p))); }

Vector3d Quaternion::eulerAngles() const
{
    // Angles about x, y and z in radians, applied in that order about fixed axes. The middle one
    // stays within -pi/2 to pi/2.
    return Vector3d(std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y)),
                    std::asin(2 * (w * y - z * x)),
                    std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z)));
}

void Quaternion::toMatrix(double* out) const
{
    // out needs room for 16 doubles. A quarter turn about z gives out[1] = -1 and out[4] = 1, so
    // +x goes to +y.
    out[0] = 1 - 2 * (y * y + z * z);
    out[1] = 2 * (x * y - w * z);
    out[2] = 2 * (x * z + w * y);
    out[3] = 0;
    out[4] = 2 * (x * y + w * z);
    out[5] = 1 - 2 * (x * x + z * z);
    out[6] = 2 * (y * z - w * x);
    out[7] = 0;
    out[8] = 2 * (x * z - w * y);
    out[9] = 2 * (y * z + w * x);
    out[10] = 1 - 2 * (x * x + y * y);
    out[11] = 0;
    out[12] = out[13] = out[14] = 0;
    out[15] = 1;
}

Quaternion Quaternion::minDistance(const Quaternion& q) const
{
    const Quaternion d1 = *this - q;
    const Quaternion d2 = -*this - q;
    // q and -q describe the same rotation, so both signs are tried; a tie keeps d1. The result is
    // a difference of components, not a rotation to apply.
    return d1.magnitude2() > d2.magnitude2() ? d2 : d1;
}

Quaternion operator*(const Quaternion& a, const Quaternion& b) { return Quaternion(a) *= b; }
Quaternion operator+(const Quaternion& a, const Quaternion& b) { return Quaternion(a) += b; }
Quaternion operator-(const Quaternion& a, const Quaternion& b) { return Quaternion(a) -= b; }
Quaternion operator/(const Quaternion& q, double d) { return Quaternion(q) /= d; }

double* toMatrix(const Quaternion& q, double* out)
{
    q.toMatrix(out);
    return out;
}

Quaternion shortestRotation(const Quaternion& a, const Quaternion& b) { return a.minDistance(b); }

Quaternion Vector3d::rotationTo(const Vector3d& v) const
{
    const double ma = magnitude(), mb = v.magnitude();
    // A zero vector has no direction to turn.
    if (ma == 0.0 || mb == 0.0)
        return Quaternion();
    const Vector3d a = *this * (1 / ma);
    const Vector3d b = v * (1 / mb);
    const Vector3d c = a.crossProduct(b);
    const double dot = a.dot(b);
    // For unit vectors this magnitude is the sine of the angle, near 0 for equal and for opposite
    // directions; the sign of dot tells them apart.
    if (c.magnitude() < 1e-12) {
        if (dot > 0)
            return Quaternion();
        // Opposite directions: a half turn about any axis perpendicular to a.
        Vector3d axis = a.crossProduct(std::fabs(a.x) < 0.9 ? Vector3d(1, 0, 0) : Vector3d(0, 1, 0));
        // The helper axis is switched when a lies close to x, since a zero cross product would
        // make normalize() end the program.
        return Quaternion(axis.normalize(), M_PI);
    }
    // Rounding can push dot just past 1, where acos gives NaN, hence the clamp.
    return Quaternion(c.normalized(), std::acos(std::clamp(dot, -1.0, 1.0)));
}

} // namespace QelMath
