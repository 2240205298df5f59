/*
 * Carries out the views' quaternion operations by converting the operands to QelMath::Quaternion,
 * calculating there and copying the four components back. Zero handling therefore comes from that
 * class too: normalising a zero value or dividing by 0 gives the identity. The Fio members store
 * and load the same four components in the order w, x, y, z.
 */
#include "foundation/math/Quat.h"

#include "foundation/io/Fio.h"
#include "foundation/math/Quaternion.h"

#include <cmath>

// The arithmetic is that of the geometry library's quaternion; only the
// angle unit of rotation() differs.
namespace {
QelMath::Quaternion toQ(const Quat& q) { return QelMath::Quaternion(q.w, q.x, q.y, q.z); }
Quat fromQ(const QelMath::Quaternion& q) { return Quat(q.w, q.x, q.y, q.z); }
} // namespace

Quat& Quat::operator*=(const Quat& o) { return *this = fromQ(toQ(*this) * toQ(o)); }
Quat& Quat::operator+=(const Quat& o) { return *this = fromQ(toQ(*this) + toQ(o)); }
Quat& Quat::operator-=(const Quat& o) { return *this = fromQ(toQ(*this) - toQ(o)); }
Quat& Quat::operator/=(double s) { return *this = fromQ(toQ(*this) / s); }
Quat& Quat::normalize() { return *this = fromQ(toQ(*this).normalize()); }

Quat Quat::rotation(double angle, double x, double y, double z)
{
    // Degrees become radians here: 180 gives pi.
    return fromQ(QelMath::Quaternion::rotation(M_PI * angle / 180.0, x, y, z));
}

Quat Quat::minDistance(const Quat& q) const { return fromQ(toQ(*this).minDistance(toQ(q))); }
void Quat::toMatrix(double* out) const { toQ(*this).toMatrix(out); }

Quat operator*(const Quat& a, const Quat& b) { return Quat(a) *= b; }
Quat operator-(const Quat& a, const Quat& b) { return Quat(a) -= b; }
Quat operator/(const Quat& q, double s) { return Quat(q) /= s; }

bool Fio::writeQuat(const Quat& q)
{
    return writeFloat(q.w) && writeFloat(q.x) && writeFloat(q.y) && writeFloat(q.z);
}

bool Fio::readQuat(Quat& q)
{
    // Reading into a local leaves q untouched when one of the four reads fails.
    Quat r;
    if (!readFloat(r.w) || !readFloat(r.x) || !readFloat(r.y) || !readFloat(r.z))
        return false;
    q = r;
    return true;
}
