/*
 * Lends out a fixed array of pixmaps and takes the longest unused ones back when free slots run
 * low. A slot goes from the free queue to its borrower, enters the use list at its first stamp,
 * and moves to the tail with each later one. cleanupPass takes slots from the head, tells their
 * owners with the pool's lock released, and only then queues them as free. The slot states and
 * m_telling, both guarded by m_mutex, keep returnPixmap and forgetOwner consistent with a pass
 * that is under way.
 */
#include "foundation/runtime/PixmapPool.h"

#include <chrono>
#include <ctime>
#include <functional>

std::atomic<PixmapManager*> PixmapManager::_pInstance{nullptr};

namespace {

unsigned int systemSeconds()
{
    return unsigned(std::time(nullptr));
}

} // namespace

PixmapManager* PixmapManager::getInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { _pInstance.store(new PixmapManager(nullptr, 1000)); });
    return _pInstance.load();
}

QPixmap* PixmapManager::getPixmapFromPool(const PixmapBorrower* owner)
{
    return getInstance()->borrowPixmap(owner);
}

void PixmapManager::updateTimeStamp(const QPixmap* pixmap)
{
    getInstance()->stampPixmap(pixmap);
}

void PixmapManager::freePixmap(const QPixmap* pixmap)
{
    getInstance()->returnPixmap(pixmap);
}

void PixmapManager::forgetBorrower(const PixmapBorrower* owner)
{
    // Reads the pointer directly, since getInstance would create a pool just to forget a borrower.
    if (PixmapManager* pool = _pInstance.load())
        pool->forgetOwner(owner);
}

PixmapManager::PixmapManager(Clock clock, int intervalMs)
    : m_pixmaps(new QPixmap[PoolSize]), m_slots(new PoolItem[PoolSize]), m_clock(clock ? clock : &systemSeconds)
{
    // The head and tail are sentinels, so a linked slot has two non-null neighbours and linking
    // needs no special case for an empty list.
    m_head.next = &m_tail;
    m_tail.prev = &m_head;
    for (int i = 0; i < PoolSize; ++i) {
        m_slots[i].pixmap = &m_pixmaps[i];
        m_free.push_back(&m_slots[i]);
    }
    // Started last, when the slots and both lists are ready for a pass.
    if (intervalMs > 0) {
        m_thread = std::make_unique<PixmapCleanupThread>(this, intervalMs);
    }
}

PixmapManager::~PixmapManager()
{
    stopCleanup();
}

void PixmapManager::stopCleanup()
{
    m_thread.reset();
}

unsigned int PixmapManager::now() const
{
    return m_clock();
}

PixmapManager::PoolItem* PixmapManager::slotOf(const QPixmap* pixmap) const
{
    int i = pixmapIndex(pixmap);
    return i < 0 ? nullptr : &m_slots[i];
}

int PixmapManager::pixmapIndex(const QPixmap* pixmap) const
{
    const QPixmap* first = &m_pixmaps[0];
    const QPixmap* end = first + PoolSize;
    // std::less gives a total order even for pointers outside the array, where a plain < would be
    // unspecified.
    std::less<const QPixmap*> less;
    if (!pixmap || less(pixmap, first) || !less(pixmap, end))
        return -1;
    return int(pixmap - first);
}

void PixmapManager::unlink(PoolItem* slot)
{
    // A null prev means the slot is not in the use list, as with one that was borrowed but never
    // stamped.
    if (!slot->prev)
        return;
    slot->prev->next = slot->next;
    slot->next->prev = slot->prev;
    slot->prev = slot->next = nullptr;
}

void PixmapManager::linkAtTail(PoolItem* slot)
{
    slot->prev = m_tail.prev;
    slot->next = &m_tail;
    m_tail.prev->next = slot;
    m_tail.prev = slot;
}

QPixmap* PixmapManager::borrowPixmap(const PixmapBorrower* owner)
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (m_free.empty())
        return nullptr;
    PoolItem* slot = m_free.front();
    m_free.pop_front();
    slot->owner = owner;
    // The slot stays off the use list until it is stamped, so a pass cannot reclaim it before
    // then.
    slot->timeStamp = 0;
    slot->prev = slot->next = nullptr;
    slot->state = PoolItem::Lent;
    return slot->pixmap;
}

void PixmapManager::stampPixmap(const QPixmap* pixmap)
{
    unsigned int t = m_clock();
    std::lock_guard<std::mutex> l(m_mutex);
    PoolItem* slot = slotOf(pixmap);
    // A slot being taken back stays off the use list; a free one was
    // stamped by mistake and must not join it.
    if (!slot || slot->state != PoolItem::Lent)
        return;
    slot->timeStamp = t;
    unlink(slot);
    linkAtTail(slot);
}

void PixmapManager::returnPixmap(const QPixmap* pixmap)
{
    std::lock_guard<std::mutex> l(m_mutex);
    PoolItem* slot = slotOf(pixmap);
    if (!slot)
        return;
    if (slot->state == PoolItem::Reclaiming) {
        // The cleanup thread puts it into the free queue once the owner
        // has been told.
        slot->owner = nullptr;
        return;
    }
    // A second return of a free slot must stop here: queued twice, the slot would be lent to two
    // borrowers.
    if (slot->state != PoolItem::Lent)
        return;
    slot->owner = nullptr;
    slot->state = PoolItem::Free;
    unlink(slot);
    m_free.push_back(slot);
}

void PixmapManager::forgetOwner(const PixmapBorrower* owner)
{
    if (!owner)
        return;
    std::unique_lock<std::mutex> l(m_mutex);
    for (int i = 0; i < PoolSize; ++i) {
        PoolItem* slot = &m_slots[i];
        if (slot->owner != owner)
            continue;
        slot->owner = nullptr;
        // A slot being taken back joins the free queue when its pass is done.
        if (slot->state == PoolItem::Lent) {
            slot->state = PoolItem::Free;
            unlink(slot);
            m_free.push_back(slot);
        }
    }
    // Waiting releases m_mutex, which the pass needs to finish and clear m_telling. The loop above
    // has already cleared this owner from its slots, so a later pass will not find it there.
    m_toldCond.wait(l, [this, owner] { return m_telling != owner; });
}

int PixmapManager::cleanupPass(unsigned int now)
{
    // Held for the whole pass, because m_telling has room for only one owner at a time.
    std::lock_guard<std::mutex> pass(m_passMutex);
    int reclaimed = 0;
    for (;;) {
        PoolItem* slot;
        const PixmapBorrower* owner;
        {
            std::lock_guard<std::mutex> l(m_mutex);
            slot = m_head.next;
            // The head is the slot stamped longest ago. With 498 slots free and enough old ones in
            // use, the pass reclaims two and stops at 500.
            if (slot == &m_tail || int(m_free.size()) >= FreeTarget || slot->timeStamp == now)
                break;
            unlink(slot);
            slot->state = PoolItem::Reclaiming;
            owner = slot->owner;
            // Set in the same locked step that takes the slot, so forgetOwner sees either a slot
            // still lent or an owner being told, with no gap between.
            m_telling = owner;
        }
        if (owner)
            owner->clearCachedPixmap(slot->pixmap);
        {
            std::lock_guard<std::mutex> l(m_mutex);
            slot->owner = nullptr;
            slot->timeStamp = 0;
            slot->state = PoolItem::Free;
            m_free.push_back(slot);
            m_telling = nullptr;
        }
        m_toldCond.notify_all();
        ++reclaimed;
    }
    return reclaimed;
}

int PixmapManager::freeCount() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return int(m_free.size());
}

const PixmapBorrower* PixmapManager::ownerOf(const QPixmap* pixmap) const
{
    std::lock_guard<std::mutex> l(m_mutex);
    PoolItem* slot = slotOf(pixmap);
    return slot ? slot->owner : nullptr;
}

// Runs at the creator's priority.
PixmapManager::PixmapCleanupThread::PixmapCleanupThread(PixmapManager* pool, int intervalMs)
    : m_pool(pool), m_interval(intervalMs), m_thread([this] { run(); })
{
}

PixmapManager::PixmapCleanupThread::~PixmapCleanupThread()
{
    stop();
    m_thread.join();
}

void PixmapManager::PixmapCleanupThread::stop()
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_stop = true;
    m_cond.notify_all();
}

void PixmapManager::PixmapCleanupThread::run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> l(m_mutex);
            // The condition is tested before sleeping too, so a stop requested during a pass is
            // noticed at once. The lock is dropped before the next pass, so stop() does not have
            // to wait for it.
            if (m_cond.wait_for(l, std::chrono::milliseconds(m_interval), [this] { return m_stop; }))
                return;
        }
        m_pool->cleanupPass(m_pool->now());
    }
}
