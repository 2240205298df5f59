/*
 * Records, per thread, the render cache keys noted during a run, and drops the earlier keys from
 * the cache once a run starts with other inputs. note fills the current Run's list, and the Run's
 * destructor merges it into the owner's.
 */
#include "relief/pattern/KeptResults.h"
#include "foundation/runtime/Cache.h"

namespace {
thread_local QStringList* recording = nullptr;
constexpr qsizetype keptAtMost = 32;

void forget(const QStringList& keys)
{
    if (!renderCache)
        return;
    for (const QString& key : keys)
        if (CacheItem* item = renderCache->find(key)) {
            renderCache->remove(item);
            item->unlock();
        }
}
} // namespace

KeptResults::Run::Run(KeptResults& owner, const QString& inputs) : m_owner(owner), m_outer(recording)
{
    QStringList gone;
    {
        std::lock_guard<std::mutex> l(owner.m_lock);
        if (owner.m_inputs != inputs) {
            gone.swap(owner.m_keys);
            owner.m_inputs = inputs;
        }
    }
    // Done after the owner's lock is released, so the cache is not called with it held.
    forget(gone);
    recording = &m_keys;
}

KeptResults::Run::~Run()
{
    recording = m_outer;
    std::lock_guard<std::mutex> l(m_owner.m_lock);
    QStringList& kept = m_owner.m_keys;
    for (const QString& key : std::as_const(m_keys)) {
        // Moving a repeated key to the end keeps the list oldest first: 30 kept and 5 new make 35,
        // and the trim drops the first 3.
        kept.removeOne(key);
        kept.append(key);
    }
    // A box resized at one angle makes a result for every size: the oldest
    // are left to the cache's own aging.
    if (kept.size() > keptAtMost)
        kept.erase(kept.begin(), kept.end() - keptAtMost);
}

QStringList KeptResults::keys() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_keys;
}

void KeptResults::note(const QString& key)
{
    if (recording && !recording->contains(key))
        recording->append(key);
}
