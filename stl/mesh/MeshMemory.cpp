/*
 * Turns the memory free at each call into a facet ceiling, unless a positive fixed limit, held in
 * one atomic, takes its place.
 */
#include "stl/mesh/MeshMemory.h"

#include "foundation/runtime/FreeMemory.h"
#include "stl/file/StlFile.h"

#include <atomic>

namespace stl {

namespace {

std::atomic<qint64> fixedLimit {0};

} // namespace

qint64 maxFacets()
{
    const qint64 fixed = fixedLimit.load();
    if (fixed > 0)
        return fixed;
    return freeMemoryBytes() / (FacetCopies * qint64(sizeof(StlFile::Facet)));
}

void setMaxFacets(qint64 limit)
{
    fixedLimit = limit;
}

} // namespace stl
