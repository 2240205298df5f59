#pragma once
// A right-handed frame: an origin and two orthonormal axes (z = x cross y).
// Maps local coordinates into the frame's parent space.
#include "curves/kernel/IwBase.h"

class IwAxis2Placement
{
public:
    IwAxis2Placement() = default;
    // The axes are made orthonormal: y loses its part along x.
    IwAxis2Placement(const IwVector3d& origin, const IwVector3d& xAxis, const IwVector3d& yAxis);

    const IwVector3d& GetOrigin() const { return m_origin; }
    const IwVector3d& GetXAxis() const { return m_x; }
    const IwVector3d& GetYAxis() const { return m_y; }
    IwVector3d GetZAxis() const { return m_x.Cross(m_y); }

    void SetOrigin(const IwVector3d& o) { m_origin = o; }
    void Translate(const IwVector3d& v) { m_origin += v; }
    // Turns the frame about the line through point with direction axis by
    // angle radians (counter-clockwise looking down the axis).
    void RotateAboutAxis(double angle, const IwVector3d& point, const IwVector3d& axis);
    // The frame of the inverse mapping.
    IwAxis2Placement Inverted() const;
    void Invert() { *this = Inverted(); }

    IwVector3d TransformPoint(const IwVector3d& local) const
    {
        return m_origin + TransformVector(local);
    }
    IwVector3d TransformVector(const IwVector3d& local) const
    {
        return m_x * local.x + m_y * local.y + GetZAxis() * local.z;
    }

    // Rotates v about axis (unit) by angle, counter-clockwise.
    static IwVector3d Rotate(const IwVector3d& v, const IwVector3d& axis, double angle);

private:
    IwVector3d m_origin{0, 0, 0};
    IwVector3d m_x{1, 0, 0};
    IwVector3d m_y{0, 1, 0};
};
