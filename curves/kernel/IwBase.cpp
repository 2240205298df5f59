/*
 * Stores the context's settings and measures angles between vectors with atan2, which needs no
 * unit-length inputs.
 */
#include "curves/kernel/IwBase.h"

IwContext::IwContext(long cacheSize, long a, long b, long c, long d, long e, long f, long g)
    : m_settings{cacheSize, a, b, c, d, e, f, g}
{
}

double IwVector3d::AngleBetween(const IwVector3d& b) const
{
    double c = Cross(b).Length();
    double d = Dot(b);
    return std::atan2(c, d);
}

double IwVector3d::AngleBetween(const IwVector3d& b, const IwVector3d& refAxis) const
{
    IwVector3d c = Cross(b);
    double a = std::atan2(c.Length(), Dot(b));
    if (c.Dot(refAxis) < 0.0)
        a = 2.0 * M_PI - a;
    // A minute negative angle rounds to exactly 2 pi above; this folds it to 0.
    if (a >= 2.0 * M_PI)
        a -= 2.0 * M_PI;
    return a;
}
