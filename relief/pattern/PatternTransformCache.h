#pragma once
// What the pattern transforms share: the cached-transform protocol, the
// test for patterns whose transforms act on their outlines rather than on
// their cells, and the kept summaries of maps that turns read.
#include "relief/pattern/MapSummary.h"
#include "relief/pattern/Pattern.h"
#include "foundation/runtime/Cache.h"

#include <memory>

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

// Where a fit reads its source's rows from: a map's own, or rows made as
// the fit asks for them.
class FitSource
{
public:
    virtual ~FitSource() = default;
    // Row r of the source for the reading thread `worker`; it stays valid
    // until that thread has asked for three other rows.
    virtual const uint16_t* row(int worker, int r) = 0;
};

class MapRows final : public FitSource
{
public:
    MapRows(const uint16_t* map, int w) : m_map(map), m_w(w) {}
    const uint16_t* row(int, int r) override { return m_map + size_t(r) * size_t(m_w); }

private:
    const uint16_t* m_map;
    int m_w;
};

// The fit of a sw x sh source to width x height (none of them 0) into t,
// every sample written; with twoLevel a sample is 0, 1 or full height;
// floored, the result's edges are floored as they are written.
void fitRows(FitSource& source, int sw, int sh, uint16_t* t, int width, int height, bool twoLevel,
             bool floored);

// The w x h source with its edges floored, into out (floorEdges of a map).
void floorRows(FitSource& source, int w, int h, uint16_t* out);

// Whether the transforms act on the pattern's outlines (vectors, and text
// with outlines) rather than on its cells.
inline bool outlinePath(const Pattern::Data* d)
{
    return d->isVectorMode() || (d->isText() && d->splines);
}

// The summary of a map that measuring its turns reads, kept beside them.
class SummaryItem : public CacheItem
{
public:
    SummaryItem(const QString& key, long long cost, std::unique_ptr<const MapSummary> summary)
        : CacheItem(key, cost), summary(std::move(summary))
    {
    }
    unsigned int size() const override { return unsigned(summary->bytes()); }
    const std::unique_ptr<const MapSummary> summary;
};

// use(the map's summary): the one kept for the pattern's samples, else one
// made (and kept when there is a cache, at the cost of its first use).
template <class Use>
auto summarized(const Pattern& p, Use use)
{
    const QString key = PatOpCache::genKey(QStringLiteral("sum"), p);
    if (CacheItem* item = renderCache ? renderCache->find(key) : nullptr) {
        const auto result = use(*static_cast<SummaryItem*>(item)->summary);
        item->unlock();
        return result;
    }
    const long long start = Cache::getTimer();
    auto made = std::make_unique<const MapSummary>(p.data->heights.get(), p.data->w, p.data->h);
    const auto result = use(*made);
    if (renderCache)
        renderCache->insert(new SummaryItem(key, Cache::getTimer() - start, std::move(made)));
    return result;
}

// use(the summary kept for the pattern's samples, or null when none is).
template <class Use>
auto withKeptSummary(const Pattern& p, Use use)
{
    CacheItem* item = renderCache ? renderCache->find(PatOpCache::genKey(QStringLiteral("sum"), p)) : nullptr;
    struct Unlock
    {
        CacheItem* item;
        ~Unlock()
        {
            if (item)
                item->unlock();
        }
    } unlock{item};
    return use(item ? static_cast<SummaryItem*>(item)->summary.get() : nullptr);
}


} // namespace patterntransform
