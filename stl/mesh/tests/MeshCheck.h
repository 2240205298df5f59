#pragma once
// Test helpers for meshes: a closed sphere of any size, and the count of
// edges that keep a mesh from being a closed solid.
#include "stl/mesh/StlShape.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace meshcheck {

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
            ring[size_t(i) * size_t(slices) + size_t(j)] =
                P(r * std::cos(p), r * std::sin(p), i == 0 ? radius : i == stacks ? -radius : radius * std::cos(t));
        }
    auto at = [&](int i, int j) { return ring[size_t(i) * size_t(slices) + size_t((j + slices) % slices)]; };
    stl::StlShape s;
    auto add = [&](const P& a, const P& b, const P& c) {
        stl::StlFile::Facet f;
        f.corner1 = a;
        f.corner2 = b;
        f.corner3 = c;
        s.append(f);
    };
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

// Edges counted on exact corner positions: an edge of a closed solid
// belongs to exactly two facets, which run along it in opposite directions.
struct Edges
{
    int notTwo = 0;   // edges with fewer or more than two facets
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
        const auto back = directed.find(Key(bx, by, bz, ax, ay, az));
        const int reverse = back == directed.end() ? 0 : back->second;
        if (n + reverse != 2)
            ++e.notTwo;
        if (n != 1 || reverse != 1)
            ++e.unpaired;
    }
    return e;
}

} // namespace meshcheck
