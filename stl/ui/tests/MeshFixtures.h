#pragma once
// Meshes the STL import's view tests draw.
#include "stl/mesh/StlShape.h"

namespace stltest {

inline stl::StlFile::Facet facet(Point3d<double> a, Point3d<double> b, Point3d<double> c, Point3d<double> n,
                                 int tag = 0)
{
    stl::StlFile::Facet f;
    f.corner1 = a, f.corner2 = b, f.corner3 = c, f.normal = n, f.tag = tag;
    return f;
}

// An axis-aligned box from lo to hi, twelve facets wound outwards with
// their unit normals.
inline stl::StlShape box(Point3d<double> lo, Point3d<double> hi)
{
    using P = Point3d<double>;
    stl::StlShape s;
    auto quad = [&](P a, P b, P c, P d, P n) {
        s.append(facet(a, b, c, n));
        s.append(facet(a, c, d, n));
    };
    const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    quad(P(x0, y0, z1), P(x1, y0, z1), P(x1, y1, z1), P(x0, y1, z1), P(0, 0, 1));
    quad(P(x0, y0, z0), P(x0, y1, z0), P(x1, y1, z0), P(x1, y0, z0), P(0, 0, -1));
    quad(P(x1, y0, z0), P(x1, y1, z0), P(x1, y1, z1), P(x1, y0, z1), P(1, 0, 0));
    quad(P(x0, y0, z0), P(x0, y0, z1), P(x0, y1, z1), P(x0, y1, z0), P(-1, 0, 0));
    quad(P(x0, y1, z0), P(x0, y1, z1), P(x1, y1, z1), P(x1, y1, z0), P(0, 1, 0));
    quad(P(x0, y0, z0), P(x1, y0, z0), P(x1, y0, z1), P(x0, y0, z1), P(0, -1, 0));
    return s;
}

} // namespace stltest
