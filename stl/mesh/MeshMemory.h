#pragma once
// How many facets a mesh may hold before reading one: a valid file can
// announce more triangles than the computer can keep, and the reading must
// refuse it with a message rather than run out of memory half way.
#include <QString>
#include <QtGlobal>

namespace stl {

// Each facet is kept a few times over while a mesh is imported: the mesh as
// read (shared with the working copy until it is turned), the pieces a cut
// makes of it, the buffers of the view that shows it (60 bytes a facet) and
// what a cut holds while it runs. Finish makes the reliefs of the pieces as
// they are held, turning corners as it goes, and adds no copy. bench_stl
// measures the most alive at once through reading, showing, cutting and
// Finish in the wizard at under three facets' worth a facet; the wizard's
// test keeps it below this bound.
constexpr qint64 FacetCopies = 4;

// The largest facet count that fits the memory available now.
qint64 maxFacets();
// A fixed limit instead of the memory's, for tests; 0 returns to it.
void setMaxFacets(qint64 limit);

} // namespace stl
