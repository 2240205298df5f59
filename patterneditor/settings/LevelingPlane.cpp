/*
 * Tilts a plane by moving two of its three points: angle2Pixel turns an angle and a lever into a
 * height change, which tiltedPlane subtracts from the point after adding the offset.
 */
#include "patterneditor/settings/LevelingPlane.h"

#include <cmath>

int angle2Pixel(int length, double degrees, double patternDepth, int upi)
{
    if (degrees == 0 || patternDepth <= 0 || upi <= 0)
        return 0;
    // Truncated towards zero for either sign: 571.97 gives 571 and -571.97 gives -571.
    return int(16384 / patternDepth * (std::tan(degrees * M_PI / 180) * length / upi));
}

Plane3d tiltedPlane(const LevelingTilt& t)
{
    const Point3d<double>&p0 = t.plane.p1, &p1 = t.plane.p2, &p2 = t.plane.p3;
    const double ay = t.yTenths / 10.0, ax = t.xTenths / 10.0;
    const int o = t.offset;
    if (!t.axisPivot) {
        // The lever is signed: with p0.x = 10 and p1.x = 60 it is -50, so a positive angle makes
        // a1 negative and raises p1.
        const int a1 = angle2Pixel(int(p0.x - p1.x), ay, t.patternDepth, t.upi);
        const int a2 = angle2Pixel(int(p0.y - p2.y), ax, t.patternDepth, t.upi);
        return Plane3d(Point3d<double>(p0.x, p0.y, p0.z + o), Point3d<double>(p1.x, p1.y, p1.z + o - a1),
                       Point3d<double>(p2.x, p2.y, p2.z + o - a2));
    }
    // About the corner both levers are measured from x = 0, the X angle's
    // too (p2 lies on the picked column).
    const int a1 = angle2Pixel(int(p1.x), ay, t.patternDepth, t.upi);
    const int a2 = angle2Pixel(int(p2.x), ax, t.patternDepth, t.upi);
    const double left = t.bounds.left(), top = t.bounds.top();
    return Plane3d(Point3d<double>(left, top, p0.z + o), Point3d<double>(p1.x, top, p1.z + o - a1),
                   Point3d<double>(p2.x, p2.y, p2.z + o - a2));
}
