/*
 * Turns mouse positions into a rotation and keeps it as a quaternion and as two matrices. grab()
 * stores the start point, drag() only stores the latest point and marks the result stale, and the
 * getters or release() call update() when it is needed. The rotation during a drag is the arc
 * between both points applied on top of qDown, which release() then sets to the result.
 */
#include "foundation/math/ArcBall.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
const double mId[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
} // namespace

ArcBall::ArcBall()
    : radius(1.0), qNow(), qDown(), qDrag(), vNow(1, 0, 0, 0), vDown(1, 0, 0, 0),
      dragging(false), stale(false), invStale(false)
{
    // Both matrices start as the identity because neither flag is set, so a getter called first
    // returns them as they are.
    std::memcpy(mNow, mId, sizeof mNow);
    std::memcpy(mInv, mId, sizeof mInv);
}

ArcBall::~ArcBall() = default;

void ArcBall::setRotation(Quat q)
{
    qNow = qDown = q;
    stale = true;
}

void ArcBall::grab(int x, int y, int width, int height)
{
    dragging = true;
    vDown = vNow = win2Vec(x, y, width, height);
}

void ArcBall::drag(int x, int y, int width, int height)
{
    vNow = win2Vec(x, y, width, height);
    stale = true;
}

void ArcBall::release()
{
    // This must precede clearing the flag: update() applies the drag only while dragging is set,
    // so the last movement would be lost.
    if (stale)
        update();
    dragging = false;
    qDown = qNow;
}

Quat ArcBall::rotation()
{
    if (stale)
        update();
    return qNow;
}

const double* ArcBall::matrix()
{
    if (stale)
        update();
    return mNow;
}

const double* ArcBall::invMatrix()
{
    // update() sets invStale, so it has to run before that flag is tested.
    if (stale)
        update();
    if (invStale) {
        // mNow is a rotation plus translation: transpose the rotation and
        // turn the translation back.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                mInv[4 * c + r] = mNow[4 * r + c];
        mInv[3] = mInv[7] = mInv[11] = 0;
        const double* t = mNow + 12;
        for (int c = 0; c < 3; ++c)
            mInv[12 + c] = -(t[0] * mNow[4 * c] + t[1] * mNow[4 * c + 1] + t[2] * mNow[4 * c + 2]);
        mInv[15] = 1;
        invStale = false;
    }
    return mInv;
}

int ArcBall::smoothSteps(const Quat& d)
{
    // For a unit quaternion the largest component lies between 0.5 and 1, which gives 4 to 8
    // steps; no turn at all, (1, 0, 0, 0), gives 8.
    const double m = std::max({std::fabs(d.w), std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    return int(8 * m + 0.5);
}

Quat ArcBall::win2Vec(int x, int y, int width, int height)
{
    // Width and height must not be zero. At height 100, row 99 maps to -1 and row 0 to 0.98.
    return Quat(0, 2.0 * x / width - 1, 2.0 * (height - y - 1) / height - 1, 0);
}

Quat ArcBall::onSphere(const Quat& v) const
{
    double x = v.x / radius, y = v.y / radius, z;
    const double m = x * x + y * y;
    // Points outside the ball move to its rim: (1.2, 0.9) at radius 1 becomes (0.8, 0.6, 0).
    // Inside, (0.6, 0) gets z = 0.8.
    if (m > 1) {
        const double s = 1 / std::sqrt(m);
        x *= s;
        y *= s;
        z = 0;
    } else {
        z = std::sqrt(1 - m);
    }
    return Quat(0, x, y, z);
}

Quat ArcBall::points2Quat(const Quat& from, const Quat& to)
{
    // Dot and cross product without halving the angle, so the turn is twice the arc: from (0, 0,
    // 1) to (1, 0, 0) gives a half turn about y.
    return Quat(from.x * to.x + from.y * to.y + from.z * to.z,
                from.y * to.z - from.z * to.y,
                from.z * to.x - from.x * to.z,
                from.x * to.y - from.y * to.x);
}

void ArcBall::quat2Points(const Quat& q, Quat* from, Quat* to)
{
    const double s = std::sqrt(q.x * q.x + q.y * q.y);
    // Without an x or y part the division would fail, so (0, 1, 0) serves as the start point.
    if (s != 0) {
        from->x = -q.y / s;
        from->y = q.x / s;
    } else {
        from->x = 0;
        from->y = 1;
    }
    from->z = 0;
    to->x = q.w * from->x - q.z * from->y;
    to->y = q.w * from->y + q.z * from->x;
    to->z = q.x * from->y - q.y * from->x;
    if (q.w < 0) {
        from->x = -from->x;
        from->y = -from->y;
        from->z = 0;
    }
    from->w = 1;
}

void ArcBall::update()
{
    if (dragging) {
        qDrag = points2Quat(onSphere(vDown), onSphere(vNow));
        qNow = qDrag * qDown;
    }
    Quat(qNow.w, -qNow.x, -qNow.y, -qNow.z).toMatrix(mNow);
    stale = false;
    invStale = true;
}
