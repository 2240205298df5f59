/*
 * Keeps a frame as an origin and two unit axes, with z worked out from them when needed, so
 * turning or inverting a frame handles just those three vectors.
 */
#include "curves/kernel/IwAxis2Placement.h"

IwAxis2Placement::IwAxis2Placement(const IwVector3d& origin, const IwVector3d& xAxis,
                                   const IwVector3d& yAxis)
    : m_origin(origin), m_x(xAxis.Unit())
{
    IwVector3d y = yAxis - m_x * yAxis.Dot(m_x);
    if (!y.Unitize())
        y = IwVector3d(0, 1, 0);
    m_y = y;
}

IwVector3d IwAxis2Placement::Rotate(const IwVector3d& v, const IwVector3d& axis, double angle)
{
    IwVector3d k = axis.Unit();
    double c = std::cos(angle), s = std::sin(angle);
    return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1.0 - c));
}

void IwAxis2Placement::RotateAboutAxis(double angle, const IwVector3d& point, const IwVector3d& axis)
{
    // The origin turns about the given point; the axes are directions and turn without an offset.
    m_origin = point + Rotate(m_origin - point, axis, angle);
    m_x = Rotate(m_x, axis, angle);
    m_y = Rotate(m_y, axis, angle);
}

IwAxis2Placement IwAxis2Placement::Inverted() const
{
    // Rows of the rotation become the new axes; the origin maps back to 0.
    IwVector3d z = GetZAxis();
    IwVector3d nx(m_x.x, m_y.x, z.x), ny(m_x.y, m_y.y, z.y);
    IwAxis2Placement inv;
    inv.m_x = nx;
    inv.m_y = ny;
    inv.m_origin = IwVector3d(0, 0, 0);
    // TransformVector uses the axes alone, so they must be set first. An unturned frame at (5, 0,
    // 0) inverts to origin (-5, 0, 0).
    inv.m_origin = -inv.TransformVector(m_origin);
    return inv;
}
