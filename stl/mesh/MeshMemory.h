#pragma once
// How many facets a mesh may hold before reading one: a valid file can
// announce more triangles than the computer can keep, and the reading must
// refuse it with a message rather than run out of memory half way.
#include <QString>
#include <QtGlobal>

namespace stl {

// Each facet is kept a few times over while a mesh is imported (the file's
// mesh, the working copy, the views' buffers and one slab in the making).
constexpr qint64 FacetCopies = 4;

// The largest facet count that fits the memory available now.
qint64 maxFacets();
// A fixed limit instead of the memory's, for tests; 0 returns to it.
void setMaxFacets(qint64 limit);

} // namespace stl
