// Cutting a mesh into horizontal slabs and closing the cuts. A corner whose
// height is a cutting plane's in single precision is moved onto it first:
// slabs are written in single precision, where a cut point beside such a
// corner would fall onto it or leave a sliver of no height. After that heights are compared exactly: cut points
// get exactly the plane's height, which is what lets the cap find the cut
// edges again.
#include "foundation/math/Plane.h"
#include "stl/mesh/CapTessellator.h"
#include "stl/mesh/ProgressSteps.h"
#include "stl/mesh/StlShape.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace stl {

namespace {

using P3 = Point3d<double>;

// Where the edge p-q meets the plane at height z; false when both ends lie
// strictly on one side. The ends are taken in one fixed order, so that the
// two facets sharing an edge get exactly the same point, and the walls of a
// slab meet each other and its cap without gaps.
bool cut(P3 p, P3 q, double z, P3* out)
{
    if (std::tie(q.z, q.x, q.y) < std::tie(p.z, p.x, p.y))
        std::swap(p, q);
    if (!planeIntersect(Vector3d<double>(p, q), Plane3d(0, 0, 1, -z), out))
        return false;
    out->z = z;
    return true;
}

// A corner whose height is the plane's own in single precision, the
// precision of STL files, is one height with it there: written, the
// corner would lie in the plane anyway, and a cut point beside it would
// fall onto it. Any other corner lies off the plane as written too, and
// stays where it is, however far from the origin the mesh stands.
bool sameInSingle(double z, double plane)
{
    return float(z) == float(plane);
}

// Moves corners near the cutting planes onto them. An infinite plane bounds
// nothing and moves nothing.
class Snap
{
public:
    Snap(double z1, double z2) : m_z1(z1), m_z2(z2) {}
    double operator()(double z) const
    {
        if (std::isfinite(m_z1) && sameInSingle(z, m_z1))
            return m_z1;
        if (std::isfinite(m_z2) && sameInSingle(z, m_z2))
            return m_z2;
        return z;
    }
    // The move depends on the corner alone, so every facet sharing a corner
    // moves it alike and the slab stays closed.
    StlFile::Facet operator()(StlFile::Facet f) const
    {
        f.corner1.z = (*this)(f.corner1.z);
        f.corner2.z = (*this)(f.corner2.z);
        f.corner3.z = (*this)(f.corner3.z);
        return f;
    }

private:
    double m_z1, m_z2;
};

// Room for all a slab can hold, so that its list never grows by copying
// itself (holding a big slab twice for a moment): a facet inside is kept
// whole; one that reaches a plane gives up to three pieces, and the caps
// at most a triangle for each edge a piece lays on a plane.
qsizetype slabRoom(const QList<StlFile::Facet>& facets, const Snap& snap, double z1, double z2)
{
    qsizetype room = 0;
    for (const StlFile::Facet& f : facets) {
        const double a = snap(f.corner1.z), b = snap(f.corner2.z), c = snap(f.corner3.z);
        if ((a < z1 && b < z1 && c < z1) || (a > z2 && b > z2 && c > z2))
            continue;
        room += (a > z1 && a < z2 && b > z1 && b < z2 && c > z1 && c < z2) ? 1 : 6;
    }
    return room;
}

} // namespace

QList<StlFile::Facet> StlShape::splitFacet(const StlFile::Facet& facet, double z1, double z2) const
{
    QList<StlFile::Facet> pieces;
    auto piece = [&](const P3& a, const P3& b, const P3& c) {
        StlFile::Facet f;
        f.normal = facet.normal;
        f.corner1 = a;
        f.corner2 = b;
        f.corner3 = c;
        f.tag = 0;
        pieces.append(f);
    };
    const P3 v[3] = {facet.corner1, facet.corner2, facet.corner3};
    auto in = [&](const P3& p) { return z1 <= p.z && p.z <= z2; };
    auto below = [&](const P3& p) { return p.z < z1; };
    const int inside = int(in(v[0])) + int(in(v[1])) + int(in(v[2]));

    if (inside == 3) {
        StlFile::Facet f = facet;
        f.tag = 0;
        pieces.append(f);
        return pieces;
    }
    if (inside == 1) {
        const int ia = in(v[0]) ? 0 : in(v[1]) ? 1 : 2;
        const P3 A = v[ia], B = v[(ia + 1) % 3], C = v[(ia + 2) % 3];
        if (below(B) == below(C)) {
            const double P = below(B) ? z1 : z2;
            if (A.z == P)
                return pieces;
            P3 p1, p2;
            if (!cut(A, B, P, &p1) || !cut(C, A, P, &p2))
                return pieces;
            piece(A, p1, p2);
            return pieces;
        }
        const double QB = below(B) ? z1 : z2, QC = below(C) ? z1 : z2;
        if (A.z != z1 && A.z != z2) {
            P3 p1, p2, p3, p4;
            if (!cut(A, B, QB, &p1) || !cut(B, C, QB, &p2) || !cut(B, C, QC, &p3) || !cut(C, A, QC, &p4))
                return pieces;
            piece(A, p1, p4);
            piece(p1, p2, p3);
            piece(p3, p4, p1);
            return pieces;
        }
        const double QA = A.z, QO = A.z == z1 ? z2 : z1;
        // F lies beyond the other plane.
        const bool fIsC = (QO == z2) ? !below(C) : below(C);
        const P3 F = fIsC ? C : B;
        P3 p1, p2, p3;
        if (!cut(B, C, QA, &p1) || !cut(B, C, QO, &p2) || !cut(A, F, QO, &p3))
            return pieces;
        if (fIsC) {
            piece(p3, A, p1);
            piece(p1, p2, p3);
        } else {
            piece(A, p3, p1);
            piece(p3, p2, p1);
        }
        return pieces;
    }
    if (inside == 2) {
        const int io = !in(v[0]) ? 0 : !in(v[1]) ? 1 : 2;
        const P3 O = v[io], N1 = v[(io + 1) % 3], N2 = v[(io + 2) % 3];
        const double Q = below(O) ? z1 : z2;
        const bool on1 = N1.z == Q, on2 = N2.z == Q;
        P3 p1, p2;
        if (on1 && on2)
            return pieces;
        if (on1) {
            if (cut(N2, O, Q, &p1))
                piece(N1, N2, p1);
            return pieces;
        }
        if (on2) {
            if (cut(O, N1, Q, &p1))
                piece(N1, N2, p1);
            return pieces;
        }
        if (!cut(N2, O, Q, &p1) || !cut(O, N1, Q, &p2))
            return pieces;
        piece(N1, N2, p1);
        piece(p1, p2, N1);
        return pieces;
    }
    // No corner inside: either all on one side, or the facet spans the slab.
    if ((below(v[0]) && below(v[1]) && below(v[2])) || (!below(v[0]) && !below(v[1]) && !below(v[2])))
        return pieces;
    const int is = below(v[0]) == below(v[1]) ? 2 : below(v[0]) == below(v[2]) ? 1 : 0;
    const P3 S = v[is], N1 = v[(is + 1) % 3], N2 = v[(is + 2) % 3];
    const double QS = below(S) ? z1 : z2, QO = below(S) ? z2 : z1;
    P3 p1, p2, p3, p4;
    if (!cut(S, N1, QS, &p1) || !cut(S, N1, QO, &p2) || !cut(S, N2, QO, &p3) || !cut(S, N2, QS, &p4))
        return pieces;
    piece(p1, p2, p3);
    piece(p3, p4, p1);
    return pieces;
}

StlShape StlShape::slice(double z1, double z2, bool patch, unsigned tag) const
{
    return slice(z1, z2, patch, tag, nullptr);
}

StlShape StlShape::slice(double z1, double z2, bool patch, unsigned tag, ProgressReporter* progress,
                         int* openCuts) const
{
    if (openCuts)
        *openCuts = 0;
    ProgressSteps steps(progress);
    StlShape out;
    out.matrix = matrix;
    QList<StlFile::Facet> atZ1, atZ2;
    const Snap snap(z1, z2);
    out.facets.reserve(slabRoom(facets, snap, z1, z2));
    auto onPlanes = [](const StlFile::Facet& f, double z) {
        return int(f.corner1.z == z) + int(f.corner2.z == z) + int(f.corner3.z == z);
    };
    for (const StlFile::Facet& source : facets) {
        if (!steps.advance())
            return StlShape();
        const StlFile::Facet f = snap(source);
        const double a = f.corner1.z, b = f.corner2.z, c = f.corner3.z;
        if ((a < z1 && b < z1 && c < z1) || (a > z2 && b > z2 && c > z2))
            continue;
        if (a > z1 && a < z2 && b > z1 && b < z2 && c > z1 && c < z2) {
            out.append(f);
            continue;
        }
        const bool flatAtZ1 = a == z1 && b == z1 && c == z1, flatAtZ2 = a == z2 && b == z2 && c == z2;
        if (flatAtZ1 || flatAtZ2) {
            // A face lying in a cutting plane belongs to the slab only where
            // it faces out of it (down at z1, up at z2); one facing into the
            // slab is the top or bottom of material beyond the plane. With
            // the cap it closes the cut: their shared edges cancel.
            if (!patch) {
                out.append(f);
                continue;
            }
            const double up = crossProduct(f.corner1, f.corner2, f.corner3).z;
            if (flatAtZ1 && up <= 0) {
                out.append(f);
                atZ1.append(f);
            } else if (flatAtZ2 && up >= 0) {
                out.append(f);
                atZ2.append(f);
            }
            continue;
        }
        for (const StlFile::Facet& p : splitFacet(f, z1, z2)) {
            out.append(p);
            if (patch) {
                if (onPlanes(p, z1) >= 2)
                    atZ1.append(p);
                if (onPlanes(p, z2) >= 2)
                    atZ2.append(p);
            }
        }
    }
    if (!steps.finish())
        return StlShape();
    // The caps take as many steps again as the facets did.
    ProgressShare share(progress ? &steps : nullptr, facets.size(), 3 * (atZ1.size() + atZ2.size()));
    if (!out.patch(z1, z2, atZ1, atZ2, tag, &share, openCuts) || !share.finish() || !steps.finish())
        return StlShape();
    return out;
}

void StlShape::patch(double z1, double z2, const QList<StlFile::Facet>& atZ1, const QList<StlFile::Facet>& atZ2,
                     unsigned tag)
{
    patch(z1, z2, atZ1, atZ2, tag, nullptr, nullptr);
}

bool StlShape::patch(double z1, double z2, const QList<StlFile::Facet>& atZ1, const QList<StlFile::Facet>& atZ2,
                     unsigned tag, ProgressShare* share, int* openCuts)
{
    const std::pair<double, const QList<StlFile::Facet>*> planes[] = {{z1, &atZ1}, {z2, &atZ2}};
    for (const auto& [z, pieces] : planes) {
        if (pieces->isEmpty())
            continue;
        int open = 0;
        const auto loops = cap::chainLoops(cap::edgesInPlane(*pieces, z, share), share, &open);
        const QList<StlFile::Facet> lids = cap::triangulate(loops, int32_t(tag), share);
        if (share && share->wasCancelled())
            return false;
        if (openCuts)
            *openCuts += open;
        facets.append(lids);
    }
    return true;
}

} // namespace stl
