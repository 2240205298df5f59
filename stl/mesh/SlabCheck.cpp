#include "stl/mesh/SlabCheck.h"

#include "stl/mesh/SinglePrecision.h"
#include "stl/mesh/StlShape.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace stl {

namespace {

using P = Point3d<double>;

P single(const P& p)
{
    return inSingle(p);
}

QString shortest(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

bool holdsNothing(const StlShape& slab)
{
    // The volume by the divergence theorem, each corner taken from the
    // lowest corner as written: the differences of single-precision values
    // are exact, and a slab lying in one plane sums to exactly nothing.
    bool first = true;
    P o;
    for (const StlFile::Facet& f : slab.facets)
        for (const P* c : {&f.corner1, &f.corner2, &f.corner3}) {
            const P s = single(*c);
            o = first ? s : P(std::min(o.x, s.x), std::min(o.y, s.y), std::min(o.z, s.z));
            first = false;
        }
    double six = 0, size = 0;
    for (const StlFile::Facet& f : slab.facets) {
        if (StlShape::vanishesInFile(f))
            continue;
        const double d = dot(single(f.corner1) - o, crossProduct(single(f.corner2) - o, single(f.corner3) - o));
        six += d;
        size += std::abs(d);
    }
    // What is left of terms that cancel is rounding, far below this; a slab
    // of one unit of single precision is far above it. Either sign counts:
    // a mesh wound inside out still holds what it holds.
    return !(std::abs(six) > 1e-12 * size);
}

QString emptySlabReason(const std::vector<double>& planes, size_t i, const StlShape& mesh)
{
    if (i == 0)
        return QStringLiteral("the height %1 leaves nothing of the mesh below it (its bottom is at z %2)")
            .arg(shortest(planes.front()), shortest(mesh.minCorner.z));
    if (i == planes.size())
        return QStringLiteral("the height %1 leaves nothing of the mesh above it (its top is at z %2)")
            .arg(shortest(planes.back()), shortest(mesh.maxCorner.z));
    return QStringLiteral("the heights %1 and %2 leave nothing of the mesh between them")
        .arg(shortest(planes[i - 1]), shortest(planes[i]));
}

} // namespace stl
