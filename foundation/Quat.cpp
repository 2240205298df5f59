/*
 * Arithmetic on quaternions, their conversion from an angle and axis and to a 4x4 matrix, and
 * their storage through Fio. The compound operators do the work; the free operators apply them to
 * a copy.
 */
#include "foundation/Quat.h"

#include "foundation/Fio.h"

#include <cmath>

Quat& Quat::operator*=(const Quat& o)
{
    // All four results are computed before any is stored, as each needs the old components; this
    // also keeps q *= q right.
    const double nw = w * o.w - x * o.x - y * o.y - z * o.z;
    const double nx = w * o.x + x * o.w + y * o.z - z * o.y;
    const double ny = w * o.y + y * o.w + z * o.x - x * o.z;
    const double nz = w * o.z + z * o.w + x * o.y - y * o.x;
    w = nw;
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

Quat& Quat::operator+=(const Quat& o)
{
    w += o.w;
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
}

Quat& Quat::operator-=(const Quat& o)
{
    w -= o.w;
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
}

Quat& Quat::operator/=(double s)
{
    // Dividing by zero resets to a default Quat, so normalize on an all-zero quaternion gives that
    // instead of NaNs.
    if (s == 0.0) {
        *this = Quat();
        return *this;
    }
    w /= s;
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

Quat& Quat::normalize() { return *this /= std::sqrt(magnitude2()); }

Quat Quat::rotation(double angle, double x, double y, double z)
{
    // Degrees to half the angle in radians: 90 gives pi/4. The axis must have length 1 for the
    // result to be a unit quaternion.
    const double half = M_PI * angle / 360.0;
    const double s = std::sin(half);
    return Quat(std::cos(half), x * s, y * s, z * s);
}

Quat Quat::minDistance(const Quat& q) const
{
    // q and -q are the same rotation, so both signs are tried and the shorter difference wins: for
    // (1,0,0,0) and (-1,0,0,0) that is zero, not 2.
    const Quat d1 = *this - q;
    const Quat d2 = -*this - q;
    return d1.magnitude2() > d2.magnitude2() ? d2 : d1;
}

void Quat::toMatrix(double* out) const
{
    // Written row by row for column vectors, and a rotation only for a unit quaternion. A quarter
    // turn about z gives out[1] = -1 and out[4] = 1.
    out[0] = 1 - 2 * (y * y + z * z);
    out[1] = 2 * (x * y - z * w);
    out[2] = 2 * (x * z + y * w);
    out[3] = 0;
    out[4] = 2 * (x * y + z * w);
    out[5] = 1 - 2 * (x * x + z * z);
    out[6] = 2 * (y * z - x * w);
    out[7] = 0;
    out[8] = 2 * (x * z - y * w);
    out[9] = 2 * (y * z + x * w);
    out[10] = 1 - 2 * (x * x + y * y);
    out[11] = 0;
    out[12] = out[13] = out[14] = 0;
    out[15] = 1;
}

Quat operator*(const Quat& a, const Quat& b) { return Quat(a) *= b; }
Quat operator-(const Quat& a, const Quat& b) { return Quat(a) -= b; }
Quat operator/(const Quat& q, double s) { return Quat(q) /= s; }

bool Fio::writeQuat(const Quat& q)
{
    return writeFloat(q.w) && writeFloat(q.x) && writeFloat(q.y) && writeFloat(q.z);
}

bool Fio::readQuat(Quat& q)
{
    // Read into a local first, so q keeps its value if any component fails.
    Quat r;
    if (!readFloat(r.w) || !readFloat(r.x) || !readFloat(r.y) || !readFloat(r.z))
        return false;
    q = r;
    return true;
}
