/*
 * Keeps reference-counted items by key within a size limit and evicts those of lowest priority
 * first. The dictionary finds an item, while the list holds the same items in ascending priority,
 * so its front is the next to go. Priority is the item's cost plus an age offset that eviction
 * moves up, which lets long unused items fall behind newer ones. The public methods take the
 * mutex; the helpers _clear, _remove, houseClean and resync rely on it being held already.
 */
#include "foundation/runtime/Cache.h"

#include "foundation/runtime/Util.h"
#include "foundation/settings/QelSettings.h"

#include <QStringList>
#include <vector>

Cache* renderCache = nullptr;

CacheItem::CacheItem(const QString& key, long long cost) : m_key(key), m_cost(cost) {}

CacheItem::~CacheItem() = default;

void CacheItem::lock()
{
    m_refCount.fetch_add(1, std::memory_order_relaxed);
}

void CacheItem::unlock()
{
    // fetch_sub returns the old count, so an old value of 1 means the last reference has gone. The
    // acquire-release order makes other threads' earlier use of the item visible before it is
    // deleted.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0)
        delete this;
}

Cache::Cache(unsigned int maxSize) : m_maxSize(maxSize) {}

Cache::~Cache()
{
    clear();
}

long long Cache::getTimer()
{
    return (long long)hrTimer();
}

void Cache::insert(CacheItem* item)
{
    if (!item)
        return;
    // The cache's own reference, taken before _remove so that inserting an item already held under
    // this key cannot delete it.
    item->lock();
    {
        QMutexLocker l(&m_mutex);
        // An item must be smaller than half the limit: with a limit of 100, size 49 enters and 50
        // is refused.
        if (2ull * item->size() < m_maxSize) {
            _remove(item->key());
            item->m_priority = item->m_cost + m_ageOffset;
            m_dict.insert(item->key(), item);
            auto pos = m_list.begin();
            while (pos != m_list.end() && (*pos)->priority() < item->priority())
                ++pos;
            m_list.insert(pos, item);
            m_curSize += item->size();
            // The new item can itself be evicted here if it sorts first, so a caller that goes on
            // using it needs its own lock.
            if (m_curSize > m_maxSize)
                houseClean();
            return;
        }
    }
    // Reached only by a refused item: gives back the reference taken above, which deletes the item
    // if nobody else holds one.
    item->unlock();
}

CacheItem* Cache::find(const QString& key)
{
    QMutexLocker l(&m_mutex);
    CacheItem* item = m_dict.value(key);
    if (!item)
        return nullptr;
    // Taken for the caller under the mutex, so no eviction can delete the item first; the caller
    // must unlock() it.
    item->lock();
    // A hit renews the priority at the current age: cost 5 stored at offset 0 had 5, and at offset
    // 10 becomes 15.
    item->m_priority = item->m_cost + m_ageOffset;
    auto pos = m_list.begin();
    while (pos != m_list.end() && *pos != item)
        ++pos;
    if (pos == m_list.end()) {
        resync();
        return item;
    }
    // Behind every following entry of equal or lower priority: among equals
    // a recent hit goes last.
    auto next = m_list.erase(pos);
    while (next != m_list.end() && (*next)->priority() <= item->priority())
        ++next;
    m_list.insert(next, item);
    return item;
}

bool Cache::remove(CacheItem* item)
{
    QMutexLocker l(&m_mutex);
    // Compares pointers, so another item that has since taken the same key stays in place.
    if (!item || m_dict.value(item->key()) != item)
        return false;
    _remove(item->key());
    return true;
}

void Cache::clear()
{
    QMutexLocker l(&m_mutex);
    _clear();
}

void Cache::_clear()
{
    const QList<CacheItem*> items = m_dict.values();
    m_dict.clear();
    m_list.clear();
    m_curSize = 0;
    // The offset can restart at 0 because no entry with an older, higher priority remains.
    m_ageOffset = 0;
    for (CacheItem* item : items)
        item->unlock();
}

void Cache::setMaxSize(unsigned int bytes)
{
    QMutexLocker l(&m_mutex);
    m_maxSize = bytes;
    if (m_maxSize < m_curSize)
        houseClean();
}

unsigned int Cache::maxSize() const
{
    QMutexLocker l(&m_mutex);
    return m_maxSize;
}

unsigned int Cache::curSize() const
{
    QMutexLocker l(&m_mutex);
    return m_curSize;
}

long long Cache::ageOffset() const
{
    QMutexLocker l(&m_mutex);
    return m_ageOffset;
}

int Cache::count() const
{
    QMutexLocker l(&m_mutex);
    return int(m_dict.size());
}

QString Cache::describe() const
{
    QMutexLocker l(&m_mutex);
    QStringList parts;
    for (const CacheItem* item : m_list)
        parts << item->key() + ':' + QString::number(item->priority());
    return parts.join(' ');
}

void Cache::_remove(const QString& key)
{
    CacheItem* item = m_dict.take(key);
    if (!item)
        return;
    m_list.remove(item);
    long long left = (long long)m_curSize - (long long)item->size();
    // Held at 0 because an unsigned total would wrap to a huge value and set off needless
    // eviction.
    m_curSize = left < 0 ? 0 : (unsigned int)left;
    item->unlock();
}

void Cache::houseClean()
{
    while (m_curSize > m_maxSize) {
        if (m_list.empty()) {
            resync();
            if (m_list.empty())
                break;
            continue;
        }
        CacheItem* first = m_list.front();
        // The evicted priority becomes the new base: after evicting 15, an item of cost 5 enters
        // at 20.
        m_ageOffset = first->priority();
        _remove(first->key());
        // Still at the front means the dictionary did not hold this entry, so the list is rebuilt
        // from the dictionary; otherwise the loop would not advance.
        if (!m_list.empty() && m_list.front() == first)
            resync();
    }
}

void Cache::resync()
{
    m_curSize = 0;
    m_list.clear();
    for (CacheItem* item : std::as_const(m_dict)) {
        m_curSize += item->size();
        m_list.push_back(item);
    }
    m_list.sort([](const CacheItem* a, const CacheItem* b) { return a->priority() < b->priority(); });
}

void initCaches()
{
    if (!renderCache)
        renderCache = new Cache(kRenderCacheDefaultSize);
    QelSettings settings;
    int bytes = settings.readNumEntry(QString::fromLatin1(kRenderCacheSettingKey), -1);
    // A negative reading keeps the present limit. Zero is accepted and leaves the cache refusing
    // every item, as no size passes the test in insert().
    if (bytes >= 0)
        renderCache->setMaxSize(unsigned(bytes));
}
