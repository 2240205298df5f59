/*
 * Builds a facet test once for a view or a job, then applies it to one facet at a time: flat and
 * rotary turn their angles into a fixed direction or axis, and fails only reads what they stored.
 */
#include "stl/mesh/UndercutTest.h"

#include "foundation/math/Plane.h"

#include <cmath>

namespace stl {

namespace {

constexpr double Pi = 3.14159265358979323846;

} // namespace

TransformMatrix toolTransform(double tiltDegrees, double spinDegrees)
{
    const double spin = spinDegrees * Pi / 180, tilt = tiltDegrees * Pi / 180;
    TransformMatrix t = TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, 0, spin, 0);
    t *= TransformMatrix(tilt, std::cos(spin), 0, std::sin(spin));
    return t.inverse();
}

UndercutTest UndercutTest::flat(double tiltDegrees, double spinDegrees, double bitAngle)
{
    UndercutTest t;
    t.kind = Flat;
    t.direction = toolTransform(tiltDegrees, spinDegrees).transform(Point3d<double>(0, 0, 1));
    // At a bit angle of 0 the limit is 0 and an upright wall passes, since 0 > 0 is false; at 30
    // degrees it is 0.5 and the wall fails.
    t.limit = std::sin(bitAngle);
    return t;
}

UndercutTest UndercutTest::rotary(double tiltDegrees, double spinDegrees, double planeZ,
                                  const Point3d<double>& lo, const Point3d<double>& hi)
{
    const double spin = spinDegrees * Pi / 180, tilt = tiltDegrees * Pi / 180;
    TransformMatrix m2 = TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, 0, -spin, 0);
    // Cosine is even, so only the sine shows the negated spin.
    m2 *= TransformMatrix(tilt, std::cos(spin), 0, std::sin(-spin));
    const Point3d<double> c = (lo + hi) * 0.5;
    UndercutTest t;
    t.kind = Rotary;
    t.axisFrom = m2.transform(Point3d<double>(c.x, 2 * lo.y + c.y, c.z - planeZ));
    t.axisTo = m2.transform(Point3d<double>(c.x, 2 * hi.y + c.y, c.z - planeZ));
    return t;
}

bool UndercutTest::fails(const StlFile::Facet& f) const
{
    switch (kind) {
    case Flat:
        return limit > dot(direction, f.normal);
    case Rotary: {
        const Point3d<double> g = (f.corner1 + f.corner2 + f.corner3) * (1.0 / 3);
        const Point3d<double> q = closestPoint(Vector3d<double>(axisFrom, axisTo), g);
        // The offset is not normalised, so the tolerance is a length; a facet whose plane holds q
        // gives 0 and fails.
        return dot(f.normal, g - q) < 1e-6;
    }
    case Marked:
        break;
    }
    // Pieces from splitFacet carry tag 0, so they lose this mark.
    return f.tag == -1;
}

} // namespace stl
