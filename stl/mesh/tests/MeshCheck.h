#pragma once
// Test helpers for meshes: a closed sphere and ring of any size, the area of
// a section and of its caps, and the count of edges that keep a mesh from
// being a closed solid.
#include "stl/mesh/SinglePrecision.h"
#include "stl/mesh/StlShape.h"

#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace meshcheck {

inline void addFacet(
    stl::StlShape& s, const Point3d<double>& a, const Point3d<double>& b, const Point3d<double>& c)
{
    stl::StlFile::Facet f;
    f.corner1 = a;
    f.corner2 = b;
    f.corner3 = c;
    s.append(f);
}

// A closed sphere of `stacks` rings by `slices` segments, facing outwards:
// neighbouring facets share their corners exactly. 2 x slices x (stacks - 1)
// facets.
inline stl::StlShape uvSphere(int stacks, int slices, double radius)
{
    using P = Point3d<double>;
    std::vector<P> ring((size_t(stacks) + 1) * size_t(slices));
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const double t = M_PI * i / stacks, p = 2 * M_PI * j / slices;
            const double r = i == 0 || i == stacks ? 0 : radius * std::sin(t);
            ring[size_t(i) * size_t(slices) + size_t(j)] = P(r * std::cos(p), r * std::sin(p),
                i == 0            ? radius
                    : i == stacks ? -radius
                                  : radius * std::cos(t));
        }
    auto at = [&](int i, int j) { return ring[size_t(i) * size_t(slices) + size_t((j + slices) % slices)]; };
    stl::StlShape s;
    auto add = [&](const P& a, const P& b, const P& c) { addFacet(s, a, b, c); };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            if (i > 0)
                add(at(i, j), at(i + 1, j), at(i, j + 1));
            if (i + 1 < stacks)
                add(at(i, j + 1), at(i + 1, j), at(i + 1, j + 1));
        }
    s.transform(TransformMatrix::factory(TransformMatrix::MatrixType::Identity)); // the normals
    return s;
}

// A closed ring of `around` x `across` quads, major radius R and minor r,
// about the z axis, facing outwards.
inline stl::StlShape torus(int around, int across, double R, double r)
{
    using P = Point3d<double>;
    auto at = [&](int i, int j) {
        const double u = 2 * M_PI * ((i + around) % around) / around,
                     v = 2 * M_PI * ((j + across) % across) / across;
        return P((R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u), r * std::sin(v));
    };
    stl::StlShape s;
    auto add = [&](const P& a, const P& b, const P& c) { addFacet(s, a, b, c); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            add(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            add(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    s.transform(TransformMatrix::factory(TransformMatrix::MatrixType::Identity));
    return s;
}

// The area of a closed mesh's section at height z, from the facets
// crossing the plane alone: each gives one segment, turned so that the
// material (behind the facet's outward face) lies on its left; the
// segments' shoelace sums to the enclosed area, holes taken away, whatever
// order they come in.
inline double sectionArea(const stl::StlShape& s, double z)
{
    using P = Point3d<double>;
    double twice = 0;
    for (const stl::StlFile::Facet& f : s.facets) {
        const P c[3] = {f.corner1, f.corner2, f.corner3};
        P hit[2];
        int n = 0;
        for (int i = 0; i < 3 && n < 2; ++i) {
            const P& a = c[i];
            const P& b = c[(i + 1) % 3];
            if ((a.z < z) != (b.z < z)) {
                const double t = (z - a.z) / (b.z - a.z);
                hit[n++] = a + (b - a) * t;
            }
        }
        if (n != 2)
            continue;
        const P out = crossProduct(f.corner1, f.corner2, f.corner3);
        const P d = hit[1] - hit[0];
        if (-d.y * out.x + d.x * out.y > 0)
            std::swap(hit[0], hit[1]);
        twice += hit[0].x * hit[1].y - hit[1].x * hit[0].y;
    }
    return std::abs(twice) / 2;
}

// The area of the caps carrying tag at height z.
inline double capArea(const stl::StlShape& slab, int tag, double z)
{
    double a = 0;
    for (const stl::StlFile::Facet& f : slab.facets)
        if (f.tag == tag && f.corner1.z == z)
            a += crossProduct(f.corner1, f.corner2, f.corner3).z / 2;
    return std::abs(a);
}

// Edges counted on exact corner positions: an edge of a closed solid
// belongs to exactly two facets, which run along it in opposite directions.
// A facet's side from a corner to an equal corner is no edge of a solid: it
// is counted as an edge that keeps the mesh open (it would otherwise be
// taken as its own reverse, and a facet with two equal corners as closed).
struct Edges
{
    int notTwo = 0; // edges with fewer or more than two facets
    int unpaired = 0; // directed edges without their reverse
};

inline Edges countEdges(const stl::StlShape& s)
{
    using P = Point3d<double>;
    using Key = std::tuple<double, double, double, double, double, double>;
    std::map<Key, int> directed;
    for (const stl::StlFile::Facet& f : s.facets) {
        const P c[3] = {f.corner1, f.corner2, f.corner3};
        for (int i = 0; i < 3; ++i) {
            const P& a = c[i];
            const P& b = c[(i + 1) % 3];
            ++directed[Key(a.x, a.y, a.z, b.x, b.y, b.z)];
        }
    }
    Edges e;
    for (const auto& [k, n] : directed) {
        const auto& [ax, ay, az, bx, by, bz] = k;
        if (ax == bx && ay == by && az == bz) {
            ++e.notTwo;
            ++e.unpaired;
            continue;
        }
        const auto back = directed.find(Key(bx, by, bz, ax, ay, az));
        const int reverse = back == directed.end() ? 0 : back->second;
        if (n + reverse != 2)
            ++e.notTwo;
        if (n != 1 || reverse != 1)
            ++e.unpaired;
    }
    return e;
}

// Facets without area: two corners at one point, or all three on a line
// (exactly, as the mesh holds them).
inline int degenerateFacets(const stl::StlShape& s)
{
    int n = 0;
    for (const stl::StlFile::Facet& f : s.facets)
        n += crossProduct(f.corner2 - f.corner1, f.corner3 - f.corner1) == Point3d<double>(0, 0, 0);
    return n;
}

// A slab as a binary file holds it: every corner in single precision, the
// facets two of whose corners become one point there left out (as the
// writer leaves them out); what keeps it from being a clean closed solid.
struct AsWritten
{
    int facets = 0;
    int zeroArea = 0;  // three distinct corners on one line
    int crowded = 0;   // edges of more than two facets
    int notTwo = 0;    // edges of fewer or more than two facets
    int unpaired = 0;  // directed edges without their reverse
};

inline AsWritten asWritten(const stl::StlShape& slab)
{
    using P = Point3d<double>;
    auto single = [](const P& p) { return stl::inSingle(p); };
    stl::StlShape w;
    for (const stl::StlFile::Facet& f : slab.facets) {
        const P a = single(f.corner1), b = single(f.corner2), c = single(f.corner3);
        if (a == b || b == c || c == a)
            continue;
        addFacet(w, a, b, c);
    }
    AsWritten out;
    out.facets = int(w.facets.size());
    out.zeroArea = degenerateFacets(w);
    const Edges e = countEdges(w);
    out.notTwo = e.notTwo;
    out.unpaired = e.unpaired;
    using Key = std::tuple<double, double, double, double, double, double>;
    std::map<Key, int> undirected;
    for (const stl::StlFile::Facet& f : w.facets) {
        const P c[3] = {f.corner1, f.corner2, f.corner3};
        for (int i = 0; i < 3; ++i) {
            P a = c[i], b = c[(i + 1) % 3];
            if (std::tie(b.x, b.y, b.z) < std::tie(a.x, a.y, a.z))
                std::swap(a, b);
            ++undirected[Key(a.x, a.y, a.z, b.x, b.y, b.z)];
        }
    }
    for (const auto& [k, n] : undirected)
        out.crowded += n > 2;
    return out;
}

// The volume a closed mesh encloses, by the divergence theorem, its corners
// taken relative to o (a point near the mesh: one far from the origin keeps
// its precision).
inline double volume(const stl::StlShape& s, const Point3d<double>& o)
{
    double six = 0;
    for (const stl::StlFile::Facet& f : s.facets)
        six += dot(f.corner1 - o, crossProduct(f.corner2 - o, f.corner3 - o));
    return six / 6;
}

// The volume of the part of a closed mesh between the heights z1 and z2
// (either infinite: no bound on that side), worked out without cutting the
// mesh into a closed slab: each facet is clipped to the slab on its own,
// and the volume is the flux of the field (x - o.x, 0, 0), whose divergence
// is 1, through the clipped facets; the flat caps the slab would need lie
// along x and carry none of it.
inline double clippedVolume(const stl::StlShape& s, double z1, double z2, const Point3d<double>& o)
{
    using P = Point3d<double>;
    auto clip = [](const std::vector<P>& in, double z, bool keepAbove) {
        std::vector<P> out;
        if (!std::isfinite(z))
            return in;
        for (size_t i = 0; i < in.size(); ++i) {
            const P& a = in[i];
            const P& b = in[(i + 1) % in.size()];
            const bool aIn = keepAbove ? a.z >= z : a.z <= z, bIn = keepAbove ? b.z >= z : b.z <= z;
            if (aIn)
                out.push_back(a);
            if (aIn != bIn)
                out.push_back(a + (b - a) * ((z - a.z) / (b.z - a.z)));
        }
        return out;
    };
    double flux = 0;
    for (const stl::StlFile::Facet& f : s.facets) {
        const std::vector<P> polygon
            = clip(clip({f.corner1 - o, f.corner2 - o, f.corner3 - o}, z1 - o.z, true), z2 - o.z, false);
        for (size_t i = 1; i + 1 < polygon.size(); ++i) {
            const P& a = polygon[0];
            const P& b = polygon[i];
            const P& c = polygon[i + 1];
            flux += (a.x + b.x + c.x) / 3 * crossProduct(b - a, c - a).x / 2;
        }
    }
    return flux;
}

// A mesh of revolution about z: the profile's points (radius, height) from
// the bottom of the axis to its top, turned in `around` steps, facing
// outwards; the profile's ends on the axis close it.
inline stl::StlShape revolved(const std::vector<std::pair<double, double>>& profile, int around)
{
    using P = Point3d<double>;
    stl::StlShape s;
    auto at = [&](size_t i, int j) {
        const double a = 2 * M_PI * ((j + around) % around) / around, r = profile[i].first;
        return r == 0 ? P(0, 0, profile[i].second) : P(r * std::cos(a), r * std::sin(a), profile[i].second);
    };
    for (size_t i = 0; i + 1 < profile.size(); ++i)
        for (int j = 0; j < around; ++j) {
            const P a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            if (profile[i].first != 0)
                addFacet(s, a, b, c);
            if (profile[i + 1].first != 0)
                addFacet(s, a, c, d);
        }
    s.transform(TransformMatrix::factory(TransformMatrix::MatrixType::Identity));
    return s;
}

} // namespace meshcheck
