#pragma once
// Whether a slab cut from a mesh holds anything, and the words that say
// which cutting plane left one empty: the tool and the import wizard refuse
// such a plane alike.
#include <QString>
#include <vector>

namespace stl {

class StlShape;

// Whether the slab encloses no volume as it would be written: its corners
// in single precision, facets that lose their area there left out. Facets
// lying in a cutting plane (a face of the mesh there, or one of no area that
// an exporter left at a T-junction) and the caps closing them hold nothing.
bool holdsNothing(const StlShape& slab);

// Why slab i (from the bottom) of the slabs that the sorted heights bound
// holds nothing, naming the height or heights that bound it and the mesh's
// own end beyond them.
QString emptySlabReason(const std::vector<double>& planes, size_t i, const StlShape& mesh);

} // namespace stl
