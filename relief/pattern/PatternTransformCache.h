#pragma once
// What the pattern transforms share: the cached-transform protocol, and the
// test for patterns whose transforms act on their outlines rather than on
// their cells.
#include "relief/pattern/Pattern.h"

namespace patterntransform {

// The cached-transform protocol: a hit is returned as it is; a miss is
// computed, timed and inserted.
template <class Compute>
Pattern cached(const QString& op, const Pattern& source, Compute compute, bool onlyWithData = false)
{
    Pattern hit = PatOpCache::find(op, source);
    if (hit.data)
        return hit;
    const long long start = Cache::getTimer();
    Pattern result = compute();
    const long long cost = Cache::getTimer() - start;
    if (!onlyWithData || result.data)
        PatOpCache::insert(op, source, result, cost);
    return result;
}

// Whether the transforms act on the pattern's outlines (vectors, and text
// with outlines) rather than on its cells.
inline bool outlinePath(const Pattern::Data* d)
{
    return d->isVectorMode() || (d->isText() && d->splines);
}

} // namespace patterntransform
