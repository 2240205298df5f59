#pragma once
// The virtual trackball of the 3D views: mouse drags become rotations
// (Shoemake's arcball). Window positions map to -1..1 with y upward.
#include "foundation/math/Quat.h"

class ArcBall
{
public:
    ArcBall();
    ~ArcBall();

    void setRadius(double r) { radius = r; }
    double getRadius() const { return radius; }
    void setRotation(Quat q);
    void grab(int x, int y, int width, int height);
    void drag(int x, int y, int width, int height);
    void release();
    Quat rotation();
    // The rotation as an OpenGL (column-order) 4x4 matrix.
    const double* matrix();
    const double* invMatrix();
    bool isDragging() const { return dragging; }
    // The rotation when the current drag began.
    const Quat& downRotation() const { return qDown; }

    // Animation steps for turning a view by the difference d.
    static int smoothSteps(const Quat& d);

    static Quat win2Vec(int x, int y, int width, int height);
    Quat onSphere(const Quat& v) const;
    static Quat points2Quat(const Quat& from, const Quat& to);
    static void quat2Points(const Quat& q, Quat* from, Quat* to);
    static Quat hvect(double x, double y, double z) { return Quat(1, x, y, z); }
    void update();

private:
    double radius;
    Quat qNow;
    Quat qDown;
    Quat qDrag;
    Quat vNow;
    Quat vDown;
    double mNow[16];
    double mInv[16];
    bool dragging;
    bool stale;
    bool invStale;
};
