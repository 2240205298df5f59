#pragma once
// The render cache: results of expensive relief operations, kept by key.
// Each entry costs what computing it took (microseconds); eviction goes by
// priority = cost + an ageing offset, lowest first, and the offset rises to
// the priority of each evicted entry, so entries inserted or hit later
// outrank everything cheap and old while expensive ones survive longer.
//
// Entries are counted holds shared across threads: a lookup hands out a held
// entry, and an evicted entry lives on until its last holder lets go.
// Lock order: the cache's lock before an item's count (the count is atomic
// and never waits).
#include <QHash>
#include <QMutex>
#include <QString>
#include <atomic>
#include <list>

class CacheItem
{
public:
    CacheItem(const QString& key, long long cost);
    virtual ~CacheItem();

    CacheItem(const CacheItem&) = delete;
    CacheItem& operator=(const CacheItem&) = delete;

    // The value's size in bytes.
    virtual unsigned int size() const = 0;

    void lock();
    // Releases one hold; the last one deletes the item.
    void unlock();

    const QString& key() const { return m_key; }
    long long cost() const { return m_cost; }
    long long priority() const { return m_priority.load(std::memory_order_relaxed); }
    int refCount() const { return m_refCount.load(); }

private:
    friend class Cache;

    QString m_key;
    long long m_cost;
    std::atomic<long long> m_priority{0};  // written under the cache's lock
    std::atomic<int> m_refCount{0};
};

class Cache
{
public:
    explicit Cache(unsigned int maxSize);
    ~Cache();

    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Takes a hold for the cache. An item of half the capacity or more is not
    // cached (and deleted here when nobody else holds it).
    void insert(CacheItem* item);
    // A held item, or null; the caller must unlock it when done.
    CacheItem* find(const QString& key);
    // Removes the item only when it is the one stored under its key.
    bool remove(CacheItem* item);
    void clear();
    void setMaxSize(unsigned int bytes);

    unsigned int maxSize() const;
    unsigned int curSize() const;
    long long ageOffset() const;
    int count() const;
    // "key:priority" of every entry, next to be evicted first.
    QString describe() const;

    // The microsecond clock producers use to measure an item's cost.
    static long long getTimer();

private:
    void _remove(const QString& key);
    void _clear();
    void houseClean();
    void resync();

    mutable QMutex m_mutex;
    unsigned int m_curSize = 0;
    unsigned int m_maxSize;
    long long m_ageOffset = 0;
    QHash<QString, CacheItem*> m_dict;
    std::list<CacheItem*> m_list;  // ascending priority
};

// The process-wide cache of rendered relief operations.
extern Cache* renderCache;

inline constexpr unsigned int kRenderCacheDefaultSize = 16u * 1024u * 1024u;
// Settings key of the capacity in bytes; a negative value keeps the default.
inline constexpr const char* kRenderCacheSettingKey = "/state/general/renderCache";

// Creates renderCache (16 MiB) when it does not exist yet and applies the
// capacity stored in the settings. Called once at start-up.
void initCaches();
